#include "raw/seq.h"

namespace vavuriv {}  // namespace vavuriv
