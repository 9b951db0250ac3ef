// The exit statuses of the command-line host.
#pragma once

namespace vavuriv::cli {

inline constexpr int kExitSuccess = 0;    // every fragment converted, every file written
inline constexpr int kExitFailure = 1;    // a fragment could not be read or a file not written
inline constexpr int kExitUsage = 2;      // the command line could not be parsed
inline constexpr int kExitCancelled = 130;  // Ctrl-C; wins over kExitFailure

}  // namespace vavuriv::cli
