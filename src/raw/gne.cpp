// GNE device records (being written).
#include "raw/columns.h"
#include "raw/families.h"

namespace vavuriv {

std::size_t takeGneDevice(ReadContext&, const FieldList&, std::size_t) { return 1; }
void writeGneDevice(LineWriter&, const GneDevice&) {}

}  // namespace vavuriv
