// Two-terminal DC and VSC DC line records (being written).
#include "raw/columns.h"
#include "raw/families.h"

namespace vavuriv {

std::size_t takeTwoTerminalDc(ReadContext&, const FieldList&, std::size_t) { return 1; }
void writeTwoTerminalDc(LineWriter&, const TwoTerminalDc&) {}

std::size_t takeVscDc(ReadContext&, const FieldList&, std::size_t) { return 1; }
void writeVscDc(LineWriter&, const VscDc&) {}

}  // namespace vavuriv
