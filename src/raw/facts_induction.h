// FACTS device and induction machine records.
#pragma once
#include <cstddef>
#include <string>

namespace vavuriv {

class FieldList;
class LineWriter;
class ReadContext;

struct FactsDevice {
  std::string name;
};

struct InductionMachine {
  std::string name;
};

// The families' readers of one record line and writers of one record (raw/families.h).
std::size_t takeFactsDevice(ReadContext& context, const FieldList& fields, std::size_t line);
void writeFactsDevice(LineWriter& w, const FactsDevice& r);
std::size_t takeInductionMachine(ReadContext& context, const FieldList& fields, std::size_t line);
void writeInductionMachine(LineWriter& w, const InductionMachine& r);

}  // namespace vavuriv
