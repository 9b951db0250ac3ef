/*
 * Passes on to the library the question whether an output path may be replaced, and takes the lock
 * of that path's folder before a command writes there.
 */
#include "cli/output_guard.h"

#include <filesystem>
#include <system_error>

#include "cli/output.h"
#include "driver/pipeline.h"
#include "util/file_io.h"

namespace vavuriv::cli {

std::string outputRefusal(const std::string& path) {
  return vavuriv::outputRefusal(path, PrivateFileKind::none, "this output");
}

bool lockFolderOf(const std::string& path, FolderLock& lock) {
  // A bare file name has an empty parent path, which the message below calls the current
  // directory.
  const std::string folder = nativePath(path).parent_path().string();
  bool busy = false;
  std::error_code why;
  if (lock.take(folder, busy, why) || !busy) return true;  // a folder that cannot be opened: the write says why
  writeError("vavuriv: another run is writing into " + (folder.empty() ? std::string("the current directory") : folder) +
             "; nothing was written\n");
  return false;
}

}  // namespace vavuriv::cli
