// fuzz_opf: the cost-curve reader, the OPF generation and the PSLF writer. The input is
// cut at its first 0xFF byte: before it a cost-curve file, after it a case (all of it
// the case when there is none). The case is read with new numbers from 10000, the
// templates from a file of this process's scratch folder; std::srand(1), then
// GenerateOPFData and formatPSLFGenCost.
//
// Checks: no crash; the OPF generator table and the cost-curve table have the same
// length; every generator is counted once, as given a record from a template, as an
// equivalent generator, or as left out for want of a template, and exactly the first
// two kinds have records; every record names its generator's bus and id, in generator
// order; the generation is repeatable (a second container gives the same text).
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "case/velt.h"
#include "fuzz_support.h"

namespace {

fuzzing::ScratchFolder& scratch() {
  static fuzzing::ScratchFolder folder;
  return folder;
}

std::string generate(const std::string& costs, std::string_view caseText, vavuriv::VELT& c,
                     vavuriv::VELT::OpfGenerationSummary& summary) {
  c.setReporter(&fuzzing::silentReporter());
  c.setIBeginBus(10000);
  c.readPTI33RawText(caseText, "case.raw");
  c.readGenCostCurve(costs);
  std::srand(1);
  summary = c.GenerateOPFData();
  return c.formatPSLFGenCost();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  const std::size_t cut = input.find('\xFF');
  const std::string_view costText = cut == std::string_view::npos ? std::string_view{} : input.substr(0, cut);
  const std::string_view caseText = cut == std::string_view::npos ? input : input.substr(cut + 1);
  const std::string costs = scratch().path() + "/costs.csv";
  fuzzing::writeFile(costs, costText);

  vavuriv::VELT c;
  vavuriv::VELT::OpfGenerationSummary s;
  const std::string text = generate(costs, caseText, c, s);

  const auto& gens = c.generators();
  const std::size_t given = static_cast<std::size_t>(s.fromTemplates) + static_cast<std::size_t>(s.equivalent);
  FUZZ_CHECK(c.opfGenerators().size() == c.opfCostCurves().size(),
             std::to_string(c.opfGenerators().size()) + " OPF generators, " + std::to_string(c.opfCostCurves().size()) +
                 " cost curves");
  FUZZ_CHECK(c.opfGenerators().size() == given, "records for " + std::to_string(c.opfGenerators().size()) +
                                                    " generators, counted " + std::to_string(given));
  FUZZ_CHECK(given + static_cast<std::size_t>(s.withoutTemplate) == gens.size(),
             std::to_string(gens.size()) + " generators; " + std::to_string(given) + " given records, " +
                 std::to_string(s.withoutTemplate) + " left out");
  FUZZ_CHECK(s.busNotInCase >= 0 && static_cast<std::size_t>(s.busNotInCase) <= gens.size(), "busNotInCase");
  // The records follow the generators that have them, in order.
  std::size_t g = 0;
  for (std::size_t k = 0; k < c.opfGenerators().size(); ++k) {
    const auto& rec = c.opfGenerators()[k];
    while (g < gens.size() && !(gens[g].i == rec.bus && gens[g].id == rec.id)) ++g;
    FUZZ_CHECK(g < gens.size(), "OPF record " + std::to_string(k) + " names no generator in order");
    FUZZ_CHECK(c.opfCostCurves()[k].bus == rec.bus && c.opfCostCurves()[k].id == rec.id,
               "cost curve " + std::to_string(k) + " is not its generator's");
    ++g;
  }

  vavuriv::VELT again;
  vavuriv::VELT::OpfGenerationSummary s2;
  FUZZ_CHECK(generate(costs, caseText, again, s2) == text, "the OPF text is not repeatable");
  return 0;
}
