#include "raw/companion.h"

#include "util/numbers.h"

namespace vavuriv {

void appendReplacedNumber(std::string& out, int original, int renumbered) {
  // The new number of a negative field is the bus's, kept negative.
  appendInt(out, original < 0 && renumbered > 0 ? -renumbered : renumbered);
}

}  // namespace vavuriv
