// fuzz_reader_fixed_point: arbitrary bytes as a case file. It is read with new bus
// numbers from 10000 (readPTI33RawText), written (formatPTI33Raw), the written text is
// read again from 10000 and written again: the second text must equal the first, byte
// for byte. The written form is a fixed point of reading and writing.
//
// Inputs whose written form cannot read back the same are passed over; which they are
// is decided from the records of the first reading, never from the input bytes:
//  - a record whose first column reads 0 (a load at bus 0, an area numbered 0, ...):
//    it is written "0,..." and that line reads back as the end of its section;
//  - a text (an id, a circuit, a name) holding a backslash, a line feed or a single
//    quote: the writer puts texts between quotes as they are, without escapes, so such
//    a text reads back otherwise (a backslash starts an escape, a quote closes the text,
//    a line feed ends the line).
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "case/velt.h"
#include "fuzz_support.h"

namespace {

// A text as stored, quotes included: whether its inside would read back the same.
bool writableText(const std::string& quoted) {
  std::string_view inside = quoted;
  if (inside.size() >= 2 && inside.front() == '\'' && inside.back() == '\'') inside = inside.substr(1, inside.size() - 2);
  return inside.find_first_of("\\\n'") == std::string_view::npos;
}

template <class List, class First, class... Texts>
bool familyWritable(const List& list, First first, Texts... texts) {
  for (const auto& r : list) {
    if (r.*first == 0) return false;
    if (!(writableText(r.*texts) && ...)) return false;
  }
  return true;
}

bool readsBackTheSame(const vavuriv::VELT& c) {
  using namespace vavuriv;
  for (const Bus& b : c.buses())
    if (b.i == 0 || !writableText(b.name)) return false;
  for (const auto& x : c.xfmrs())
    if (x->i == 0 || !writableText(x->ckt) || !writableText(x->name)) return false;
  for (const ImpTable& t : c.impTables())
    if (t.i == 0) return false;
  return familyWritable(c.loads(), &Load::i, &Load::id) &&
         familyWritable(c.fixedShunts(), &FixedShunt::i, &FixedShunt::id) &&
         familyWritable(c.generators(), &Generator::i, &Generator::id) &&
         familyWritable(c.branches(), &Branch::i, &Branch::ckt) &&
         familyWritable(c.areas(), &Area::i, &Area::arname) &&
         familyWritable(c.multisections(), &Multisection::i, &Multisection::id) &&
         familyWritable(c.zones(), &Zone::i, &Zone::zoname) &&
         familyWritable(c.interareaTransfers(), &InterareaTransfer::arfrom, &InterareaTransfer::trid) &&
         familyWritable(c.owners(), &Owner::i, &Owner::owname) &&
         familyWritable(c.switchedShunts(), &SwitchedShunt::i, &SwitchedShunt::rmidnt);
}

// The first position where two texts differ, with a little of each around it.
std::string firstDifference(const std::string& a, const std::string& b) {
  std::size_t k = 0;
  while (k < a.size() && k < b.size() && a[k] == b[k]) ++k;
  const std::size_t from = k > 40 ? k - 40 : 0;
  return "at byte " + std::to_string(k) + ": first '" + a.substr(from, 120) + "' second '" + b.substr(from, 120) + "'";
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view input(reinterpret_cast<const char*>(data), size);

  vavuriv::VELT first;
  first.setReporter(&fuzzing::silentReporter());
  first.setIBeginBus(10000);
  first.readPTI33RawText(input, "input.raw");
  const std::string written = first.formatPTI33Raw();
  if (!readsBackTheSame(first)) return 0;

  vavuriv::VELT second;
  second.setReporter(&fuzzing::silentReporter());
  second.setIBeginBus(10000);
  second.readPTI33RawText(written, "written.raw");
  const std::string again = second.formatPTI33Raw();
  FUZZ_CHECK(again == written, firstDifference(written, again));
  FUZZ_CHECK(second.getIBeginBus() == first.getIBeginBus(), "the second reading gave another count of new numbers");
  return 0;
}
