#include "cli/output_guard.h"

#include <filesystem>
#include <system_error>

#include "cli/output.h"
#include "driver/pipeline.h"
#include "util/file_io.h"

namespace vavuriv::cli {

std::string outputRefusal(const std::string& path) {
  std::error_code why;
  if (!mayReplace(path, why) && why == FileError::notRegularOutput) return path + " is not a regular file";
  switch (privateFileAt(path)) {
    case PrivateFileKind::busTable: return path + " holds a bus-number table, which this output never replaces";
    case PrivateFileKind::nameMap: return path + " holds a name map, which this output never replaces";
    case PrivateFileKind::tieTable: return path + " holds a tie table, which this output never replaces";
    case PrivateFileKind::areaTable: return path + " holds an area table, which this output never replaces";
    case PrivateFileKind::orderSeed: return path + " holds a bus order seed, which this output never replaces";
    case PrivateFileKind::fragmentTable: return path + " holds a fragment table, which this output never replaces";
    case PrivateFileKind::none: break;
  }
  return {};
}

bool lockFolderOf(const std::string& path, FolderLock& lock) {
  const std::string folder = nativePath(path).parent_path().string();
  bool busy = false;
  std::error_code why;
  if (lock.take(folder, busy, why) || !busy) return true;  // a folder that cannot be opened: the write says why
  writeError("vavuriv: another run is writing into " + (folder.empty() ? std::string("the current directory") : folder) +
             "; nothing was written\n");
  return false;
}

}  // namespace vavuriv::cli
