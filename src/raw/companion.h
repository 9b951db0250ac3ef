// The companion files of a case: its dynamics data (.dyr) and its sequence data (.seq).
// Both name the case's buses by number (and the dynamics data some devices by name and
// some models by area, zone or owner); a renumbered case's companions are renumbered
// through what the host answers here, and restored through the same answers reversed.
#pragma once
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

namespace vavuriv {

enum class CompanionKind : unsigned char { dyr, seq };

// The numberings a companion refers to besides the buses'.
enum class Subsystem : unsigned char { area, zone, owner };
// The devices a companion names (the dynamics models of DC lines and FACTS devices are
// keyed by the device's name).
enum class DeviceKind : unsigned char { twoTerminalDc, vscDc, multiTerminalDc, facts };

// One field of a companion's text: where it is (its quotes included, when quoted).
struct TextSpan {
  std::uint32_t offset = 0;
  std::uint32_t length = 0;
  std::string_view of(std::string_view text) const { return text.substr(offset, length); }
};

struct CompanionMap {
  // The new number of the case's bus `original` (> 0: a sign is the file's and is kept,
  // 0 means none and stays 0). False: the case holds no bus of that number, and the
  // field is written as it is.
  std::function<bool(int original, int& renumbered)> bus;
  // The new number of an area, zone or owner. Empty, or false: written as it is.
  std::function<bool(Subsystem kind, int original, int& renumbered)> subsystem;
  // The name the case's outputs give the device named `original` (without its quotes
  // and outer blanks). Empty, or false: written as it is.
  std::function<bool(DeviceKind kind, std::string_view original, std::string& renamed)> deviceName;
  // Leave out the comments: the text after a record's end on its line, and comment lines.
  bool dropComments = false;
};

// Appends the text of `renumbered` (printf's %d) in place of a number field: the field's
// sign is the file's, so a field written "-12" for bus 12 gives "-" and the new number.
// `original` is the number the field read as.
void appendReplacedNumber(std::string& out, int original, int renumbered);

}  // namespace vavuriv
