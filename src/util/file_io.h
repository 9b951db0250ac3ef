// Whole-file input and output.
#pragma once
#include <filesystem>
#include <span>
#include <string>
#include <string_view>

#include "util/text_buffer.h"

namespace vavuriv {

enum class OpenResult { ok, cannotOpen, notAFile, utf16 };

// The file-system path of a narrow (8-bit) file name, naming the file that the C
// library's fopen opens under that name. On Windows the name is text of the ANSI code
// page (of the OEM code page after SetFileApisToOEM), as for every narrow Windows
// function; std::filesystem::path would read its bytes otherwise. Elsewhere the bytes
// are the name.
std::filesystem::path nativePath(std::string_view name);

// Reads the whole of a regular file or a named pipe into `content`. A directory,
// a device or anything else that is not a readable file gives notAFile or cannotOpen;
// UTF-16 text (a byte-order mark, or a first line of ASCII characters each with a zero
// byte) gives utf16, since read as 8-bit text it would be a case full of zeros.
OpenResult readWholeFile(const std::string& path, std::string& content);
// The same into a buffer, which keeps as much room again after the text (untouched), so
// that a formatted text of about the file's size can be written into it afterwards.
OpenResult readWholeFile(const std::string& path, TextBuffer& content);

// Writes `content` under a temporary name in the same folder and renames it over `path`
// once it is complete, so no reader ever sees half a file and an older file of the same
// name stays as it was when writing fails. Returns whether the file was written.
bool writeFileAtomically(const std::string& path, std::string_view content);
// The same for a file made of pieces, written one after the other.
bool writeFileAtomically(const std::string& path, std::span<const std::string_view> pieces);

// For tests of failing writes: the next file written fails after `bytes` bytes, as on a
// full disk (a negative count: no failure).
void failNextWriteAfter(long long bytes);

// The temporary file being written at this moment, or an empty text: for a host that
// must remove it when the process is ended from a signal handler.
const char* temporaryFileInProgress();

}  // namespace vavuriv
