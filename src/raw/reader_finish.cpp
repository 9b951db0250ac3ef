// What a reading does beyond its records, kept apart from the record readers: finding a
// bus by its name, and what is settled once the whole case has been read.
#include <algorithm>
#include <cstdlib>
#include <set>
#include <string>
#include <tuple>

#include "raw/reader.h"

#include "raw/case_stream.h"
#include "util/lines.h"
#include "util/numbers.h"
#include "util/text.h"

namespace vavuriv {

int RawReader::busByName(std::string_view name, Family f, std::string_view column) {
  if (!busNamesMade_) {
    busNamesMade_ = true;
    Lines lines(busSection_);
    std::string_view line;
    FieldList fields;
    while (lines.next(line)) {
      const std::size_t k = line.find_first_not_of(" \t");
      if (k == std::string_view::npos || line[k] == '@' || line[k] == '/') continue;
      scanFields(line, fields, false);
      if (fields.size() < 2) continue;
      // A line whose number is 0 is no bus (the reading passes it over): no name finds it.
      const int number = toInt(fields.cstr(0));
      if (number == 0) continue;
      const double kv = fields.size() > 2 ? toDouble(fields.cstr(2)) : 0.0;
      busNames_.emplace_back(std::string(trimmedBlanks(fields.text(1))), kv, number);
    }
  }
  const std::string_view wanted = trimmedBlanks(name);
  // The name alone, or the name and its base voltage (the extended name).
  const auto find = [&](std::string_view n, const double* kv) {
    int found = 0, matches = 0;
    for (const auto& [busName, busKv, number] : busNames_)
      if (busName == n && (kv == nullptr || busKv == *kv)) {
        found = number;
        ++matches;
      }
    return std::pair{found, matches};
  };
  auto [number, matches] = find(wanted, nullptr);
  if (matches == 0) {
    const std::size_t cut = wanted.find_last_of(" \t");
    if (cut != std::string_view::npos) {
      const std::string kvText(wanted.substr(cut + 1));
      char* end = nullptr;
      const double kv = std::strtod(kvText.c_str(), &end);
      if (end != kvText.c_str() && *end == '\0') std::tie(number, matches) = find(trimmedBlanks(wanted.substr(0, cut)), &kv);
    }
  }
  if (matches == 1) return number;
  if (failure_.empty())
    failure_ = std::string(currentFile_) + ":" + std::to_string(currentLine_) + ": " + std::string(column) + " of a " +
               std::string(familyName(f)) + " names the bus '" + std::string(wanted) + "', which " +
               (matches == 0 ? "no bus of the case is called" : "several buses of the case are called") +
               "; the fragment is not converted";
  return 0;
}

void RawReader::nameDeviceCircuits(RawCase& c) {
  devicesNamed_ = true;
  // A switching device's circuit as a branch must differ from every branch's between
  // the same buses.
  auto& devices = c.records.get<Family::switchingDevice>();
  if (devices.empty()) return;
  std::set<std::tuple<int, int, std::string>> taken;
  const auto key = [](int a, int b, const std::string& ckt) { return std::tuple{std::min(a, b), std::max(a, b), ckt}; };
  for (const Branch& b : c.records.get<Family::branch>()) taken.insert(key(b.i, std::abs(b.j), b.ckt));
  static constexpr std::string_view kOthers = "123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ";
  for (SwitchingDevice& d : devices) {
    std::string ckt = branchCircuitOf(d);
    // The character after @ or * takes the other values (a circuit of @ alone gains one).
    for (std::size_t k = 0; taken.count(key(d.i, d.j, ckt)) != 0 && k < kOthers.size(); ++k) {
      if (ckt.size() < 4) ckt.insert(2, 1, kOthers[k]);
      else ckt[2] = kOthers[k];
    }
    if (ckt != branchCircuitOf(d)) {
      ++stats_.renamedDeviceCircuits;
      deviceNotes_.push_back("the switching device " + std::to_string(d.i) + " " + std::to_string(d.j) + " " + d.ckt +
                             " becomes the branch " + ckt + " in a version 33 output: a branch between its buses has " +
                             branchCircuitOf(d));
    }
    taken.insert(key(d.i, d.j, ckt));
    d.branchCkt = std::move(ckt);
  }
}

void RawReader::finishCase(RawCase& c) {
  if (!devicesNamed_) nameDeviceCircuits(c);
  for (const std::string& note : deviceNotes_) warn(WarningKind::sectionEnd, 0, note);
  deviceNotes_.clear();
}

void RawReader::sectionPassed(RawCase& c, Family f) {
  if (f == Family::branch) branchesPassed_ = true;
  if (f == Family::switchingDevice && (branchesPassed_ || !branchesInText_)) nameDeviceCircuits(c);
  if (stream_ != nullptr) stream_->passed(c, f);
}

bool RawReader::mayHandOver(Family f) const {
  // The devices' circuits are named against every branch, once every device is read.
  if (f == Family::branch || f == Family::switchingDevice) return devicesNamed_ || !devicesInText_;
  return true;
}

}  // namespace vavuriv
