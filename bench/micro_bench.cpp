// Micro-benchmarks of the per-field hot paths, so that a regression in one of them
// shows by itself: the tokenizer, the number conversions and the line writer.
//   build/bin/vavuriv_micro_bench [--benchmark_filter=REGEX]
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "util/line_writer.h"
#include "util/numbers.h"
#include "raw/tokenizer.h"

namespace {

// Lines as real files carry them: a bus, a generator of 28 columns, a branch.
const std::vector<std::string> kLines = {
    "   101,'NTH GEN 1   ',  18.0000,3,   1,   1,   1,1.02000,   0.0000,1.10000,0.90000,1.10000,0.90000",
    "   101,'1 ',   421.300,    96.800,   250.000,  -120.000,1.02000,     0,   500.000, 0.00000E+0, 2.20000E-1, "
    "0.00000E+0, 0.00000E+0,1.00000,1,  100.0,   450.000,   100.000,   1,1.0000,   0,1.0000,   0,1.0000,   0,1.0000,0,"
    "1.0000",
    "   103,   106,'&1', 7.80000E-3, 3.89000E-2,   0.00990,  240.00,  265.00,  290.00,  0.00000,  0.00000,  0.00000,  "
    "0.00000,1,1,  18.50,   1,1.0000",
};

void TokenizerScanFields(benchmark::State& state) {
  vavuriv::FieldList fields;
  std::size_t bytes = 0;
  for (auto _ : state) {
    for (const auto& line : kLines) {
      benchmark::DoNotOptimize(vavuriv::scanFields(line, fields));
      bytes += line.size();
    }
  }
  state.SetBytesProcessed(static_cast<int64_t>(bytes));
}
BENCHMARK(TokenizerScanFields);

void TokenizerBoost(benchmark::State& state) {
  std::vector<std::string> fields;
  std::size_t bytes = 0;
  for (auto _ : state) {
    for (const auto& line : kLines) {
      vavuriv::splitRawLine(fields, line);
      benchmark::DoNotOptimize(fields.data());
      bytes += line.size();
    }
  }
  state.SetBytesProcessed(static_cast<int64_t>(bytes));
}
BENCHMARK(TokenizerBoost);

const std::vector<std::string> kDoubles = {"  18.0000", "-120.000", " 2.20000E-1", "1.02000", "   0.00990",
                                           "  265.00", "0.00000E+0", "-3.2150", "1.1", "138.0"};
const std::vector<std::string> kInts = {"   101", "1", "   1", "-102", "  33", "0", "999997"};

void NumbersToDouble(benchmark::State& state) {
  for (auto _ : state)
    for (const auto& s : kDoubles) benchmark::DoNotOptimize(vavuriv::toDouble(s.c_str()));
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * kDoubles.size()));
}
BENCHMARK(NumbersToDouble);

// As the column readers call it, with the field's length known.
void NumbersToDoubleWithLength(benchmark::State& state) {
  for (auto _ : state)
    for (const auto& s : kDoubles) benchmark::DoNotOptimize(vavuriv::toDouble(s.c_str(), s.size()));
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * kDoubles.size()));
}
BENCHMARK(NumbersToDoubleWithLength);

void NumbersAtof(benchmark::State& state) {
  for (auto _ : state)
    for (const auto& s : kDoubles) benchmark::DoNotOptimize(std::atof(s.c_str()));
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * kDoubles.size()));
}
BENCHMARK(NumbersAtof);

void NumbersToInt(benchmark::State& state) {
  for (auto _ : state)
    for (const auto& s : kInts) benchmark::DoNotOptimize(vavuriv::toInt(s.c_str()));
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * kInts.size()));
}
BENCHMARK(NumbersToInt);

const std::vector<double> kValues = {18.0, -120.0, 0.22, 1.02, 0.0099, 265.0, 0.0, -3.215, 1.05599999, 1e9 + 0.25};

void NumbersAppendDouble(benchmark::State& state) {
  std::string out;
  for (auto _ : state) {
    out.clear();
    for (double v : kValues) vavuriv::appendDouble(out, v);
    benchmark::DoNotOptimize(out.data());
  }
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * kValues.size()));
}
BENCHMARK(NumbersAppendDouble);

// Each value formatted into a buffer of `room` characters, as the line writer calls
// the formatting functions.
template <std::size_t room, class T, class Format>
void formatEach(benchmark::State& state, const std::vector<T>& values, Format format) {
  char buffer[room];
  for (auto _ : state)
    for (T v : values) {
      benchmark::DoNotOptimize(format(buffer, v));
      benchmark::ClobberMemory();
    }
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * values.size()));
}

void NumbersFormatDouble(benchmark::State& state) {
  formatEach<vavuriv::kMaxDoubleChars>(state, kValues, vavuriv::formatDouble);
}
BENCHMARK(NumbersFormatDouble);

// The same values as the complete form writes them: six decimals where they read back
// (all but 1.05599999 here), the shortest exact text elsewhere.
void NumbersFormatExactDouble(benchmark::State& state) {
  formatEach<vavuriv::kMaxDoubleChars>(state, kValues, vavuriv::formatExactDouble);
}
BENCHMARK(NumbersFormatExactDouble);

const std::vector<int> kIntValues = {101, 1, -102, 33, 0, 999997, 10000, 7, -1, 2147483647};

void NumbersFormatInt(benchmark::State& state) { formatEach<vavuriv::kMaxIntChars>(state, kIntValues, vavuriv::formatInt); }
BENCHMARK(NumbersFormatInt);

void NumbersSnprintf(benchmark::State& state) {
  char buffer[512];
  for (auto _ : state)
    for (double v : kValues) benchmark::DoNotOptimize(std::snprintf(buffer, sizeof buffer, "%f", v));
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * kValues.size()));
}
BENCHMARK(NumbersSnprintf);

// One branch record line of 18 columns into a growing buffer.
void LineWriterBranchLine(benchmark::State& state) {
  vavuriv::LineWriter w;
  for (auto _ : state) {
    w.clear();
    w.field(10000);
    w.field(10001);
    w.field(std::string_view("'1 '"));
    for (double v : {0.0078, 0.0389, 0.0099, 240.0, 265.0, 290.0, 0.0, 0.0, 0.0, 0.0}) w.field(v);
    w.field(1);
    w.field(1);
    w.field(18.5);
    w.field(1);
    w.field(1.0);
    w.endLine();
    benchmark::DoNotOptimize(w.text().data());
  }
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations()));
}
BENCHMARK(LineWriterBranchLine);

}  // namespace

BENCHMARK_MAIN();
