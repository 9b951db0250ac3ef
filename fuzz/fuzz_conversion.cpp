// fuzz_conversion: the whole conversion. The first byte chooses one to three fragments
// (its value modulo 3, plus 1); the rest is cut into them at the first 0xFF bytes (a
// fragment without its own piece is an empty file). The fragments are written to a
// private folder and converted by runConversion into another.
//
// Checks, on the records in memory (ConversionResult::cases):
//  - the call neither refuses nor fails; every fragment is handled; every fragment read
//    has its file written, and so are the combined case and the bus-number table;
//  - the bus records' new numbers run without gaps from 10000 across the fragments read,
//    in fragment order, and agree with each outcome's [firstNewBus, nextNewBus);
//  - every bus reference (load, fixed shunt and generator I and IREG; branch I, J;
//    transformer I, J, K, CONT1-3; area ISW; multi-section I, J and dummies; switched
//    shunt I and SWREM) is a new number of a bus of its own fragment (for a negative
//    CONT, its magnitude), a 0 where 0 means none (IREG, SWREM, ISW, CONT, K, and the
//    second bus J of a branch, transformer or multi-section line: an omitted J takes
//    the default 0, a value that is never renumbered, and 0 is no PSS/E bus number), or
//    a number that its fragment's bus section does not hold (original numbers, from
//    readStats with keepOriginalNames);
// and on the files: each fragment's file is its case's formatted text, and the combined
// case is the assembly of the fragments' sections.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "case/velt.h"
#include "driver/pipeline.h"
#include "fuzz_support.h"

namespace {

fuzzing::ScratchFolder& scratch() {
  static fuzzing::ScratchFolder folder;
  return folder;
}

struct FragmentBuses {
  std::unordered_set<long long> renumbered;  // new numbers of its bus records
  std::unordered_set<long long> original;    // original numbers of its bus records
  int fragment = 0;

  void check(long long ref, bool zeroMeansNone, const char* what) const {
    if (renumbered.count(ref) != 0) return;
    if (zeroMeansNone && ref == 0) return;
    FUZZ_CHECK(original.count(ref) == 0, std::string("fragment ") + std::to_string(fragment) + ": " + what + " " +
                                             std::to_string(ref) + " names a bus of its own fragment by its original number");
  }
  // A controlled bus: a negative one names the bus of its magnitude.
  void checkControlled(int cont, const char* what) const {
    check(cont < 0 ? -static_cast<long long>(cont) : cont, true, what);
  }
};

void checkReferences(const vavuriv::VELT& c, const FragmentBuses& b) {
  for (const auto& r : c.loads()) b.check(r.i, false, "load I");
  for (const auto& r : c.fixedShunts()) b.check(r.i, false, "fixed shunt I");
  for (const auto& r : c.generators()) {
    b.check(r.i, false, "generator I");
    b.check(r.ireg, true, "generator IREG");
  }
  for (const auto& r : c.branches()) {
    b.check(r.i, false, "branch I");
    b.check(r.j, true, "branch J");
  }
  for (const auto& x : c.xfmrs()) {
    b.check(x->i, false, "transformer I");
    b.check(x->j, true, "transformer J");
    b.check(x->k, true, "transformer K");
    b.checkControlled(x->cont1, "transformer CONT1");
    b.checkControlled(x->cont2, "transformer CONT2");
    b.checkControlled(x->cont3, "transformer CONT3");
  }
  for (const auto& r : c.areas()) b.check(r.isw, true, "area ISW");
  for (const auto& r : c.multisections()) {
    b.check(r.i, false, "multi-section I");
    b.check(r.j, true, "multi-section J");
    for (int d : r.dum) b.check(d, false, "multi-section dummy bus");
  }
  for (const auto& r : c.switchedShunts()) {
    b.check(r.i, false, "switched shunt I");
    b.check(r.swrem, true, "switched shunt SWREM");
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const std::size_t count = data[0] % 3 + 1;
  std::string_view rest(reinterpret_cast<const char*>(data) + 1, size - 1);
  std::vector<std::string> paths;
  std::vector<const char*> names;
  const std::string& dir = scratch().path();
  for (std::size_t k = 0; k < count; ++k) {
    std::string_view piece = rest;
    if (k + 1 < count) {
      const std::size_t cut = rest.find('\xFF');
      piece = rest.substr(0, cut);
      rest = cut == std::string_view::npos ? std::string_view{} : rest.substr(cut + 1);
    }
    paths.push_back(dir + "/frag" + std::to_string(k + 1) + ".raw");
    fuzzing::writeFile(paths.back(), piece);
  }
  for (const auto& p : paths) names.push_back(p.c_str());
  const std::string out = dir + "/out";
  std::filesystem::create_directories(out);

  vavuriv::ConversionOptions options;
  options.reporter = &fuzzing::silentReporter();
  options.keepOriginalNames = true;
  const vavuriv::ConversionResult r = vavuriv::runConversion(names, out, options);

  FUZZ_CHECK(!r.refusedWhileRunning, "refused");
  FUZZ_CHECK(!r.failedUnexpectedly, "the conversion failed unexpectedly");
  FUZZ_CHECK(!r.cancelled, "cancelled");
  FUZZ_CHECK(r.fragments.size() == count && r.cases.size() == count, "not every fragment was handled");
  FUZZ_CHECK(r.combinedWritten && r.mapWritten, "the combined case or the table was not written");

  long long expected = vavuriv::kFirstNewBusNumber;
  std::vector<const vavuriv::VELT::SectionTexts*> parts;
  std::vector<vavuriv::VELT::SectionTexts> sections(count);
  for (std::size_t k = 0; k < count; ++k) {
    const vavuriv::FragmentOutcome& o = r.fragments[k];
    const vavuriv::VELT& c = r.cases[k];
    FUZZ_CHECK(o.number == static_cast<int>(k + 1), "fragment numbers");
    FUZZ_CHECK(o.firstNewBus == expected, "fragment " + std::to_string(k + 1) + " starts at " +
                                              std::to_string(o.firstNewBus) + ", not " + std::to_string(expected));
    FragmentBuses buses;
    buses.fragment = static_cast<int>(k + 1);
    for (const vavuriv::Bus& b : c.buses()) {
      FUZZ_CHECK(b.i == expected, "fragment " + std::to_string(k + 1) + ": bus numbered " + std::to_string(b.i) +
                                      " where " + std::to_string(expected) + " comes next");
      buses.renumbered.insert(b.i);
      ++expected;
    }
    FUZZ_CHECK(o.nextNewBus == expected, "fragment " + std::to_string(k + 1) + " ends at " +
                                             std::to_string(o.nextNewBus) + ", not " + std::to_string(expected));
    if (!o.read) {
      FUZZ_CHECK(c.buses().empty(), "a fragment not read has buses");
      sections[k] = {};
    } else {
      const auto& originals = c.readStats().originalBusNumbers;
      FUZZ_CHECK(originals.size() == c.buses().size(), "original numbers kept for every bus record");
      buses.original.insert(originals.begin(), originals.end());
      checkReferences(c, buses);

      FUZZ_CHECK(o.written, "fragment " + std::to_string(k + 1) + " was read but its file not written");
      std::string file;
      FUZZ_CHECK(fuzzing::readFile(o.outputPath, file), "cannot read back " + o.outputPath);
      FUZZ_CHECK(file == c.formatPTI33Raw(), "fragment " + std::to_string(k + 1) + "'s file is not its formatted case");
      sections[k] = c.formatSections(1);
    }
    parts.push_back(&sections[k]);
  }
  FUZZ_CHECK(r.nextNewBus == expected, "nextNewBus " + std::to_string(r.nextNewBus));

  const auto& ids = r.cases.front().caseIdentities();
  const std::string combined = vavuriv::VELT::assemblePTI33Raw(ids.empty() ? nullptr : &ids.front(), parts);
  std::string file;
  FUZZ_CHECK(fuzzing::readFile(r.combinedPath, file), "cannot read back " + r.combinedPath);
  FUZZ_CHECK(file == combined, "the combined case is not the assembly of the fragments");
  return 0;
}
