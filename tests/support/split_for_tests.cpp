// vavuriv_split_for_tests CASE LAYOUT DIR [--complete]
// Writes the fragments of CASE by area (support/split.h) as DIR/<stem>_area<A>.raw and
// prints their paths, one a line, in order. LAYOUT: oneSide, bothSides or
// bothSidesWithBoundaryBuses. Exit status: 0 written, 1 a file could not be read or
// written, 2 usage, 3 the case cannot be cut (why on standard error), 4 it has one area.
#include <cstdio>
#include <filesystem>
#include <string>
#include <string_view>

#include "support/split.h"
#include "support/test_support.h"

int main(int argc, char** argv) {
  namespace fs = std::filesystem;
  using namespace vavuriv;
  const bool complete = argc == 5 && std::string_view(argv[4]) == "--complete";
  const auto layout = argc >= 4 ? test::layoutNamed(argv[2]) : std::nullopt;
  if ((argc != 4 && !complete) || !layout) {
    std::fprintf(stderr, "usage: %s CASE oneSide|bothSides|bothSidesWithBoundaryBuses DIR [--complete]\n", argv[0]);
    return 2;
  }
  const fs::path input(argv[1]);
  if (!fs::is_regular_file(input)) {
    std::fprintf(stderr, "%s: cannot read %s\n", argv[0], argv[1]);
    return 1;
  }
  const test::SplitCase split =
      test::splitByArea(test::readFile(input), *layout, complete ? CaseForm::complete : CaseForm::standard);
  if (!split.refusal.empty()) {
    std::fprintf(stderr, "%s: %s cannot be cut by area: %s\n", argv[0], argv[1], split.refusal.c_str());
    return 3;
  }
  if (split.fragments.size() < 2) {
    std::fprintf(stderr, "%s: %s has one area\n", argv[0], argv[1]);
    return 4;
  }
  const fs::path dir(argv[3]);
  std::error_code ec;
  fs::create_directories(dir, ec);
  for (std::size_t k = 0; k < split.fragments.size(); ++k) {
    const fs::path out = dir / (input.stem().string() + "_area" + std::to_string(split.areas[k]) + ".raw");
    test::writeFile(out, split.fragments[k]);
    if (!fs::is_regular_file(out) || fs::file_size(out) != split.fragments[k].size()) {
      std::fprintf(stderr, "%s: cannot write %s\n", argv[0], out.string().c_str());
      return 1;
    }
    std::printf("%s\n", out.string().c_str());
  }
  return 0;
}
