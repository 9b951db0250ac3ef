// FACTS device and induction machine records (being written).
#include "raw/columns.h"
#include "raw/families.h"

namespace vavuriv {

std::size_t takeFactsDevice(ReadContext&, const FieldList&, std::size_t) { return 1; }
void writeFactsDevice(LineWriter&, const FactsDevice&) {}

std::size_t takeInductionMachine(ReadContext&, const FieldList&, std::size_t) { return 1; }
void writeInductionMachine(LineWriter&, const InductionMachine&) {}

}  // namespace vavuriv
