// How many cores this process may run on.
#pragma once

namespace vavuriv {

// The cores of the process's affinity mask where the system tells them (taskset, a
// container's CPU set), else the hardware's threads; at least 1.
unsigned availableCores();

}  // namespace vavuriv
