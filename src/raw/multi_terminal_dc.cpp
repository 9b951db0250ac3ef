// Multi-terminal DC line records (being written).
#include "raw/columns.h"
#include "raw/families.h"

namespace vavuriv {

std::size_t takeMultiTerminalDc(ReadContext&, const FieldList&, std::size_t) { return 1; }
void writeMultiTerminalDc(LineWriter&, const MultiTerminalDc&) {}

}  // namespace vavuriv
