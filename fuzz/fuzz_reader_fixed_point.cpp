// fuzz_reader_fixed_point: arbitrary bytes as a case file. It is read with new bus
// numbers from 10000 (readPTI33RawText), written (formatPTI33Raw), the written text is
// read again from 10000 and written again: the second text must equal the first, byte
// for byte. The written form is a fixed point of reading and writing, in both
// forms: the standard one, and the complete one, which also reads and writes the
// sections the standard form passes over (DC lines, FACTS devices, GNE devices,
// induction machines), every column of every record.
//
// No input is passed over: a record line whose first field reads 0 is passed over by
// the reader (so no record is written "0,..."), and a text is stored and written with
// blanks for what RAW text cannot carry (a quote, a line end, a backslash that would
// read back as an escape).
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "case/velt.h"
#include "fuzz_support.h"

namespace {

// The first position where two texts differ, with a little of each around it.
std::string firstDifference(const std::string& a, const std::string& b) {
  std::size_t k = 0;
  while (k < a.size() && k < b.size() && a[k] == b[k]) ++k;
  const std::size_t from = k > 40 ? k - 40 : 0;
  return "at byte " + std::to_string(k) + ": first '" + a.substr(from, 120) + "' second '" + b.substr(from, 120) + "'";
}

void checkFixedPoint(std::string_view input, vavuriv::CaseForm form, const char* formName) {
  vavuriv::VELT first;
  first.setForm(form);
  first.setReporter(&fuzzing::silentReporter());
  first.setIBeginBus(10000);
  first.readPTI33RawText(input, "input.raw");
  const std::string written = first.formatPTI33Raw();

  vavuriv::VELT second;
  second.setForm(form);
  second.setReporter(&fuzzing::silentReporter());
  second.setIBeginBus(10000);
  second.readPTI33RawText(written, "written.raw");
  const std::string again = second.formatPTI33Raw();
  FUZZ_CHECK(again == written, std::string(formName) + " form, " + firstDifference(written, again));
  FUZZ_CHECK(second.getIBeginBus() == first.getIBeginBus(),
             std::string(formName) + " form: the second reading gave another count of new numbers");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  checkFixedPoint(input, vavuriv::CaseForm::standard, "standard");
  checkFixedPoint(input, vavuriv::CaseForm::complete, "complete");
  return 0;
}
