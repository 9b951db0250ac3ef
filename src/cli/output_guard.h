// What every command checks before it writes a file of its own (restore -o, opf -o):
// what is at the path may be replaced, and no other run is writing into its folder.
#pragma once
#include <string>

#include "util/folder_lock.h"

namespace vavuriv::cli {

// Why the file at `path` may not be replaced by an output ("FILE is not a regular file",
// "FILE holds a bus-number table, ..."), or an empty text.
std::string outputRefusal(const std::string& path);

// Takes the lock of the folder of `path` for the command's run; false, with the message
// on standard error, when another run holds it.
bool lockFolderOf(const std::string& path, FolderLock& lock);

}  // namespace vavuriv::cli
