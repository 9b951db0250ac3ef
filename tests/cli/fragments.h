// Record lines of small fragments for the tests of the command-line host.
#pragma once
#include <algorithm>
#include <filesystem>
#include <initializer_list>
#include <map>
#include <sstream>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "support/test_support.h"

namespace vavuriv::test {

inline std::string busLine(int number, std::string_view name = "BUS") {
  return std::to_string(number) + ",'" + std::string(name) + "',138.0,1,1,1,1,1.0,0.0,1.1,0.9,1.1,0.9\n";
}

inline std::string busLines(std::initializer_list<int> numbers) {
  std::string s;
  for (int n : numbers) s += busLine(n);
  return s;
}

inline std::string loadLine(int bus) { return std::to_string(bus) + ",'1',1,1,1,10.0,5.0,0,0,0,0,1,1,0\n"; }

inline std::string branchLine(int from, int to) {
  return std::to_string(from) + "," + std::to_string(to) + ",'1',0.01,0.1,0.0,100.0,100.0,100.0,0,0,0,0,1,1,0.0,1,1.0\n";
}

// A progress line with its elapsed time (", 12.3 s" at its end) as ", # s".
inline std::string withoutSeconds(const std::string& line) {
  const std::size_t end = line.rfind(" s");
  const std::size_t start = end == std::string::npos ? std::string::npos : line.rfind(", ", end);
  if (start == std::string::npos) return line;
  const std::string number = line.substr(start + 2, end - start - 2);
  if (number.empty() || number.find_first_not_of("0123456789.") != std::string::npos) return line;
  return line.substr(0, start + 2) + "#" + line.substr(end);
}

// A cost-curve template file of one template (size class 1), for `vavuriv opf`.
inline std::string oneTemplateFile() {
  return "curveLabel,refCapacity,auxValueA,typeNumber,sizeClass,auxCode,scaleFactor,auxValueB,baseHeat,"
         "width1,incr1,width2,incr2,width3,incr3,width4,incr4,width5,incr5\n"
         "11,50,0,1,1,0,1.0,0,100,10,11,10,11,10,11,10,11,10,11\n";
}

// A fragment of bus records only.
inline std::string busFragment(std::initializer_list<int> numbers) { return rawCase({busLines(numbers)}); }

// A bus-number table as written: (fragment, original) -> new number.
using Table = std::map<std::pair<int, int>, int>;
inline Table readTable(const std::filesystem::path& path) {
  Table t;
  std::istringstream in(readFile(path));
  std::string line;
  std::getline(in, line);  // the header
  while (std::getline(in, line)) {
    int fragment = 0, original = 0, renumbered = 0;
    char comma = 0;
    std::istringstream row(line);
    if (row >> fragment >> comma >> original >> comma >> renumbered) t[{fragment, original}] = renumbered;
  }
  return t;
}

// The first field of every bus record of a RAW text (after the three header lines),
// ascending.
inline std::vector<int> busNumbersOf(const std::string& text) {
  std::vector<int> numbers;
  std::istringstream in(text);
  std::string line;
  for (int k = 0; k < 3; ++k) std::getline(in, line);
  while (std::getline(in, line)) {
    const std::size_t start = line.find_first_not_of(" \t");
    if (start == std::string::npos || line[start] == '0' || line[start] == 'Q') break;
    numbers.push_back(std::stoi(line.substr(start)));
  }
  std::sort(numbers.begin(), numbers.end());
  return numbers;
}

// The last line of the summary of a run whose bus-number table lies in the output folder.
inline constexpr const char* kTableInOutputLine =
    "Out_global_mapper.csv in the output folder holds the original bus numbers: do not share it with the cases "
    "(--private DIR writes it into a folder of its own)\n";
// The same of an anonymised run, which writes the tie table beside the table.
inline constexpr const char* kTablesInOutputLine =
    "Out_global_mapper.csv and Out_tie_mapper.csv in the output folder hold the original bus numbers: do not share "
    "them with the cases (--private DIR writes them into a folder of their own)\n";

}  // namespace vavuriv::test
