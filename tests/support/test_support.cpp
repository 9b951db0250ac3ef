#include "support/test_support.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <fstream>
#include <memory>
#include <sstream>
#include <type_traits>
#include <utility>

#ifdef _WIN32
#include <process.h>
#define VAVURIV_TEST_GETPID _getpid
#else
#include <unistd.h>
#define VAVURIV_TEST_GETPID getpid
#endif

#include "util/line_writer.h"

namespace vavuriv::test {

namespace fs = std::filesystem;

TempDir::TempDir() {
  static std::atomic<int> counter{0};
  path_ = fs::temp_directory_path() /
          ("vavuriv-test-" + std::to_string(VAVURIV_TEST_GETPID()) + "-" + std::to_string(counter.fetch_add(1)));
  fs::remove_all(path_);
  fs::create_directories(path_);
}

std::string TempDir::file(std::string_view name) const {
  std::string s = path_.string();
  s += static_cast<char>(fs::path::preferred_separator);
  s += name;
  return s;
}

TempDir::~TempDir() {
  std::error_code ec;
  fs::remove_all(path_, ec);
}

std::string readFile(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

std::vector<std::string> writeNumberedFragments(const TempDir& dir, int count, std::string_view content) {
  std::vector<std::string> paths;
  for (int k = 0; k < count; ++k) {
    std::string name = "f";
    name += std::to_string(k);
    name += ".raw";
    paths.push_back(dir.file(name));
    writeFile(paths.back(), content);
  }
  return paths;
}

std::vector<const char*> cStrings(const std::vector<std::string>& texts) {
  std::vector<const char*> out;
  out.reserve(texts.size());
  for (const auto& t : texts) out.push_back(t.c_str());
  return out;
}

void writeFile(const fs::path& p, std::string_view content) {
  std::ofstream out(p, std::ios::binary | std::ios::trunc);
  out.write(content.data(), static_cast<std::streamsize>(content.size()));
}

bool exists(const fs::path& p) { return fs::exists(p); }

std::vector<std::string> listFolder(const fs::path& p) {
  std::vector<std::string> names;
  for (const auto& e : fs::directory_iterator(p)) names.push_back(e.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

std::string fixturePath(std::string_view name) {
  return (fs::path(VAVURIV_SOURCE_DIR) / "tests" / "fixtures" / name).string();
}

std::string sourcePath(std::string_view relative) { return (fs::path(VAVURIV_SOURCE_DIR) / relative).string(); }

fs::path corpusDir() {
  const fs::path p(VAVURIV_CORPUS_DIR);
  return fs::is_directory(p) ? p : fs::path();
}

std::vector<std::string> corpusFiles() {
  std::vector<std::string> files;
  const fs::path dir = corpusDir();
  if (dir.empty()) return files;
  for (const auto& e : fs::directory_iterator(dir))
    if (e.path().extension() == ".raw") files.push_back(e.path().string());
  std::sort(files.begin(), files.end());
  return files;
}

CapturedMessages::CapturedMessages() : reporter([this](std::string_view l) { lines.emplace_back(l); }) {}

bool CapturedMessages::contains(std::string_view text) const {
  return std::any_of(lines.begin(), lines.end(), [&](const std::string& l) { return l.find(text) != std::string::npos; });
}

VELT readRaw(std::string_view text, int firstBus, Reporter* reporter, std::string_view name, CaseForm form) {
  VELT c;
  c.setForm(form);
  c.setIBeginBus(firstBus);
  if (reporter != nullptr) c.setReporter(reporter);
  c.readPTI33RawText(text, name);
  c.setReporter(nullptr);
  return c;
}

std::string writeRaw(const VELT& c) { return c.formatPTI33Raw(); }

std::string recordLine(std::string_view fields) {
  std::string out;
  for (std::size_t k = 0; k < fields.size(); ++k) {
    out += fields[k];
    if (fields[k] == ',' && k + 1 < fields.size() && fields[k + 1] == ' ') {
      out += '\t';
      ++k;
    }
  }
  return out;
}

namespace {
constexpr const char* kInputTerminators[19] = {
    "0 / END OF BUS DATA, BEGIN LOAD DATA",
    "0 / END OF LOAD DATA, BEGIN FIXED SHUNT DATA",
    "0 / END OF FIXED SHUNT DATA, BEGIN GENERATOR DATA",
    "0 / END OF GENERATOR DATA, BEGIN BRANCH DATA",
    "0 / END OF BRANCH DATA, BEGIN TRANSFORMER DATA",
    "0 / END OF TRANSFORMER DATA, BEGIN AREA DATA",
    "0 / END OF AREA DATA, BEGIN TWO-TERMINAL DC DATA",
    "0 / END OF TWO-TERMINAL DC DATA, BEGIN VSC DC LINE DATA",
    "0 / END OF VSC DC LINE DATA, BEGIN IMPEDANCE CORRECTION DATA",
    "0 / END OF IMPEDANCE CORRECTION DATA, BEGIN MULTI-TERMINAL DC DATA",
    "0 / END OF MULTI-TERMINAL DC DATA, BEGIN MULTI-SECTION LINE DATA",
    "0 / END OF MULTI-SECTION LINE DATA, BEGIN ZONE DATA",
    "0 / END OF ZONE DATA, BEGIN INTER-AREA TRANSFER DATA",
    "0 / END OF INTER-AREA TRANSFER DATA, BEGIN OWNER DATA",
    "0 / END OF OWNER DATA, BEGIN FACTS DEVICE DATA",
    "0 / END OF FACTS DEVICE DATA, BEGIN SWITCHED SHUNT DATA",
    "0 / END OF SWITCHED SHUNT DATA, BEGIN GNE DATA",
    "0 / END OF GNE DATA, BEGIN INDUCTION MACHINE DATA",
    "0 / END OF INDUCTION MACHINE DATA",
};
}  // namespace

std::string rawCase(const std::vector<std::string>& sections, std::string_view firstLine) {
  std::string s(firstLine);
  s += "\nFIRST TITLE LINE\nSECOND TITLE LINE\n";
  for (int k = 0; k < 19; ++k) {
    if (k < static_cast<int>(sections.size()) && !sections[k].empty()) {
      s += sections[k];
      if (s.back() != '\n') s += '\n';
    }
    s += kInputTerminators[k];
    s += '\n';
  }
  s += "Q\n";
  return s;
}

std::string withPlatformLineEnds(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (char c : text) {
    if (c == '\n') {
      out.append(kLineEnd);
    } else {
      out.push_back(c);
    }
  }
  return out;
}

namespace {
std::vector<std::string> splitAt(std::string_view text, std::string_view lineEnd) {
  std::vector<std::string> lines;
  while (!text.empty()) {
    const std::size_t end = text.find(lineEnd);
    lines.emplace_back(text.substr(0, end));
    if (end == std::string_view::npos) break;
    text.remove_prefix(end + lineEnd.size());
  }
  return lines;
}
}  // namespace

std::vector<std::string> splitLines(std::string_view text) { return splitAt(text, "\n"); }

std::vector<std::string> writtenLines(std::string_view text) { return splitAt(text, kLineEnd); }

std::vector<std::string> writtenSection(const std::string& rawText, int section) {
  const auto lines = writtenLines(rawText);
  std::vector<std::string> out;
  int current = 0;
  for (std::size_t k = 3; k < lines.size(); ++k) {
    if (lines[k].rfind("0 / END OF", 0) == 0) {
      if (current == section) return out;
      ++current;
      continue;
    }
    if (current == section) out.push_back(lines[k]);
  }
  return out;
}

std::string writtenField(const std::string& line, std::size_t k) {
  std::size_t start = 0;
  for (std::size_t n = 0; n < k; ++n) {
    start = line.find(",\t", start);
    if (start == std::string::npos) return {};
    start += 2;
  }
  return line.substr(start, line.find(",\t", start) - start);
}

namespace {

template <std::size_t... K>
std::string differingFamilyOf(const RecordLists& a, const RecordLists& b, std::index_sequence<K...>) {
  std::string differs;
  const auto check = [&]<std::size_t F>(std::integral_constant<std::size_t, F>) {
    const auto& x = a.get<static_cast<Family>(F)>();
    const auto& y = b.get<static_cast<Family>(F)>();
    bool same = x.size() == y.size();
    for (std::size_t i = 0; same && i < x.size(); ++i) {
      if constexpr (std::is_same_v<std::remove_cvref_t<decltype(x[i])>, std::shared_ptr<Xfmr>>) {
        same = *x[i] == *y[i];
      } else {
        same = x[i] == y[i];
      }
    }
    if (!same && differs.empty()) differs = std::string(kFamilies[F].name);
  };
  (check(std::integral_constant<std::size_t, K>{}), ...);
  if (differs.empty() && a.caseIdentity != b.caseIdentity) differs = "case identification";
  return differs;
}

}  // namespace

std::string differingFamily(const RecordLists& a, const RecordLists& b) {
  return differingFamilyOf(a, b, std::make_index_sequence<kFamilyCount>{});
}

}  // namespace vavuriv::test
