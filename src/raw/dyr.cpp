#include "raw/dyr.h"

namespace vavuriv {}  // namespace vavuriv
