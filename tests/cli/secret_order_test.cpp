// The secret order of an anonymised conversion: over a 10,000-bus set of the bench's
// generator (a fixed seed file), the new numbers are not ranked like the file order,
// every section of every output is in the order of its new numbers, the generated names
// follow the written order, the same seed gives the same bytes and every fragment
// restores to its records; the seed file is checked, kept for its owner alone and never
// replaced by another output.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "case/bus_order.h"
#include "case/velt.h"
#include "cli/case_records.h"
#include "cli/child_process.h"
#include "raw/bus_number_map.h"
#include "support/test_support.h"
#include "util/line_writer.h"

namespace vavuriv::test {
namespace {

namespace fs = std::filesystem;

constexpr const char* kSeed = "0123456789abcdef0123456789abcdef0123456789abcdef0123456789abcdef\n";

// A case read on its own numbers and names, in the complete form.
VELT readAsWritten(const std::string& path) {
  CapturedMessages m;
  return readOnItsOwnNumbers(path, m.reporter);
}

// The bus a record is written by: its own, a branch's or transformer's first end, a
// device's first AC terminal.
template <Family F>
int orderingBus(const RecordOf<F>& r) {
  if constexpr (F == Family::xfmr) {
    return std::abs(r.i);
  } else if constexpr (F == Family::twoTerminalDc) {
    return r.rectifier.ip;
  } else if constexpr (F == Family::vscDc) {
    return r.converter1.ibus;
  } else if constexpr (F == Family::multiTerminalDc) {
    return r.converters.empty() ? 0 : r.converters.front().ib;
  } else if constexpr (F == Family::gne) {
    return r.buses.empty() ? 0 : r.buses.front();
  } else {
    return std::abs(r.i);
  }
}

// Every family that belongs to a bus is in ascending order of that bus's number.
template <Family... F>
void expectAscending(const VELT& c, const std::string& file) {
  const auto check = [&]<Family G>() {
    int last = 0;
    std::size_t k = 0;
    for (const auto& r : c.records<G>()) {
      const int bus = orderingBus<G>(detail::recordOf(r));
      EXPECT_GE(bus, last) << file << ": " << familyName(G) << " record " << k + 1 << " is out of order";
      if (bus < last) return;
      last = bus;
      ++k;
    }
  };
  (check.template operator()<F>(), ...);
}
void expectSectionsAscending(const std::string& path) {
  const VELT c = readAsWritten(path);
  expectAscending<Family::bus, Family::load, Family::fixedShunt, Family::generator, Family::branch, Family::xfmr,
                  Family::twoTerminalDc, Family::vscDc, Family::multiTerminalDc, Family::multisection, Family::facts,
                  Family::switchedShunt, Family::gne, Family::inductionMachine>(c, path);
}

// The generated names of the element kinds, in the order of their first appearance in a
// text: each kind's numbers rise.
void expectNamesInWrittenOrder(const std::string& text, const std::string& file) {
  std::map<std::string, int> lastOf;  // prefix -> the last number seen first
  std::set<std::string> seen;
  for (std::size_t at = text.find('\''); at != std::string::npos; at = text.find('\'', at)) {
    const std::size_t end = text.find('\'', at + 1);
    if (end == std::string::npos) break;
    const std::string q = text.substr(at + 1, end - at - 1);
    at = end + 1;
    std::size_t digits = q.size();
    while (digits > 0 && std::isdigit(static_cast<unsigned char>(q[digits - 1])) != 0) --digits;
    const std::string prefix = q.substr(0, digits);
    if (digits == q.size() || !(prefix == "T" || prefix == "DC" || prefix == "VSC" || prefix == "MTDC" ||
                                prefix == "DCB" || prefix == "FACTS" || prefix == "GNE"))
      continue;
    if (!seen.insert(q).second) continue;
    const int n = std::stoi(q.substr(digits));
    EXPECT_GT(n, lastOf[prefix]) << file << ": '" << q << "' is written after '" << prefix << lastOf[prefix] << "'";
    lastOf[prefix] = n;
  }
}

// Spearman's rank correlation of the new numbers of fragment k's buses (rows in the order
// of their bus records) with that order.
double rankCorrelation(const std::vector<int>& numbers) {
  const double n = static_cast<double>(numbers.size());
  std::vector<int> sorted = numbers;
  std::sort(sorted.begin(), sorted.end());
  double d2 = 0;
  for (std::size_t k = 0; k < numbers.size(); ++k) {
    const double rank = static_cast<double>(std::lower_bound(sorted.begin(), sorted.end(), numbers[k]) - sorted.begin());
    d2 += (rank - static_cast<double>(k)) * (rank - static_cast<double>(k));
  }
  return 1.0 - 6.0 * d2 / (n * (n * n - 1.0));
}

// The table's new numbers of each fragment's own buses, in its row order.
std::map<int, std::vector<int>> tableNumbers(const std::string& table) {
  std::map<int, std::vector<int>> out;
  const std::vector<std::string> lines = splitLines(table);
  for (std::size_t k = 1; k < lines.size(); ++k) {
    int fragment = 0, original = 0, renumbered = 0;
    if (std::sscanf(lines[k].c_str(), "%d,%d,%d", &fragment, &original, &renumbered) == 3)
      out[fragment].push_back(renumbered);
  }
  return out;
}

mode_t modeOf(const std::string& path) {
  struct stat st {};
  EXPECT_EQ(::stat(path.c_str(), &st), 0) << path;
  return st.st_mode & 07777;
}

class SecretOrderGenerated : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
#ifdef VAVURIV_GEN_PATH
    set_ = new TempDir;
    const std::string command = std::string("\"") + VAVURIV_GEN_PATH + "\" --buses 10000 --fragments 2 --out \"" +
                                set_->path().string() + "\" > /dev/null 2>&1";
    if (std::system(command.c_str()) != 0) {
      delete set_;
      set_ = nullptr;
    }
#endif
  }
  static void TearDownTestSuite() {
    delete set_;
    set_ = nullptr;
  }
  static TempDir* set_;
};
TempDir* SecretOrderGenerated::set_ = nullptr;

// convert --complete --anonymise into `share` and `keep`; the seed file is seed.txt
// (none: the system's), `extra` more options.
Finished convertGenerated(const TempDir& set, const std::string& share, const std::string& keep,
                          std::vector<std::string> extra) {
  std::vector<std::string> args{"convert", "-q", "--complete", "--anonymise", "--private", keep, "--name-map",
                                "names.csv", "-o", share};
  args.insert(args.end(), extra.begin(), extra.end());
  args.insert(args.end(), {"frag_01.raw", "frag_02.raw"});
  return runCli(args, set.path().string());
}

TEST_F(SecretOrderGenerated, NumbersAreShuffledSectionsSortedNamesInOrderAndEveryFragmentRestores) {
  if (set_ == nullptr) GTEST_SKIP() << "vavuriv_gen is not built (VAVURIV_BUILD_BENCH=OFF)";
  const TempDir& set = *set_;
  writeFile(set.file("seed.txt"), kSeed);
  const Finished r = convertGenerated(set, "share", "keep", {"--seed-file", "seed.txt"});
  ASSERT_EQ(r.exitStatus, 0) << r.err;

  // Not ranked like the file order (in file order the correlation is 1).
  const std::map<int, std::vector<int>> numbers = tableNumbers(readFile(set.path() / "keep/Out_global_mapper.csv"));
  ASSERT_EQ(numbers.size(), 2u);
  for (const auto& [fragment, n] : numbers) {
    ASSERT_GT(n.size(), 4000u);
    EXPECT_LT(std::abs(rankCorrelation(n)), 0.1) << "fragment " << fragment;
  }
  // The same numbers as in file order: fragment 1's the first, no gaps.
  std::vector<int> first = numbers.at(1);
  std::sort(first.begin(), first.end());
  for (std::size_t k = 0; k < first.size(); ++k) ASSERT_EQ(first[k], 10000 + static_cast<int>(k));

  for (const std::string& f : listFolder(set.path() / "share")) {
    SCOPED_TRACE(f);
    const std::string path = (set.path() / "share" / f).string();
    expectSectionsAscending(path);
    expectNamesInWrittenOrder(readFile(path), f);
  }
  EXPECT_EQ(readFile(set.path() / "keep/Out_order_seed.txt"), std::string(kOrderSeedHeader) + "\n" + kSeed);

  // The same seed, the same bytes.
  ASSERT_EQ(convertGenerated(set, "share2", "keep2", {"--seed-file", "seed.txt"}).exitStatus, 0);
  for (const std::string& f : listFolder(set.path() / "share"))
    EXPECT_TRUE(readFile(set.path() / "share" / f) == readFile(set.path() / "share2" / f)) << f;
  for (const std::string& f : listFolder(set.path() / "keep"))
    EXPECT_TRUE(readFile(set.path() / "keep" / f) == readFile(set.path() / "keep2" / f)) << f;

  // Each fragment back to its original numbers and names: its records, as sets.
  for (const std::string k : {"1", "2"}) {
    const std::string shared = "share/Out_fragment_" + k + ".raw";
    const Finished back = runCli({"restore", "--map", "keep/Out_global_mapper.csv", "--names", "keep/names.csv",
                                  "--fragment", k, shared, "-o", "back_" + k + ".raw"},
                                 set.path().string());
    ASSERT_EQ(back.exitStatus, 0) << back.err;
    expectSameRecordSets(readAsWritten(set.file("frag_0" + k + ".raw")), readAsWritten(set.file("back_" + k + ".raw")),
                         "fragment " + k, std::make_index_sequence<kFamilyCount>{});
  }
}

TEST_F(SecretOrderGenerated, JoinedFragmentsAreShuffledWithinTheNumbersEachGives) {
  if (set_ == nullptr) GTEST_SKIP() << "vavuriv_gen is not built (VAVURIV_BUILD_BENCH=OFF)";
  const TempDir& set = *set_;
  writeFile(set.file("seed.txt"), kSeed);
  const Finished r = convertGenerated(set, "joined", "keep-joined", {"--join", "--seed-file", "seed.txt"});
  ASSERT_EQ(r.exitStatus, 0) << r.err;
  const std::map<int, std::vector<int>> numbers =
      tableNumbers(readFile(set.path() / "keep-joined/Out_global_mapper.csv"));
  for (const auto& [fragment, n] : numbers) EXPECT_LT(std::abs(rankCorrelation(n)), 0.1) << "fragment " << fragment;
  for (const std::string& f : listFolder(set.path() / "joined")) {
    SCOPED_TRACE(f);
    expectSectionsAscending((set.path() / "joined" / f).string());
  }
  const Finished back = runCli({"restore", "--map", "keep-joined/Out_global_mapper.csv", "--names",
                                "keep-joined/names.csv", "--fragment", "1", "joined/Out_fragment_1.raw", "-o",
                                "joined_back_1.raw"},
                               set.path().string());
  ASSERT_EQ(back.exitStatus, 0) << back.err;
  expectSameRecordSets(readAsWritten(set.file("frag_01.raw")), readAsWritten(set.file("joined_back_1.raw")),
                       "joined fragment 1", std::make_index_sequence<kFamilyCount>{});
}

// Three buses in file order 101, 102, 103, a load and a transformer at each.
constexpr const char* kSmall =
    "0, 100.0, 33, 0, 0, 60.0 /\n"
    "TITLE\n"
    "\n"
    "101,'ALPHA ONE',138.0,3,1,1,1\n"
    "102,'ALPHA TWO',138.0,1,1,1,1\n"
    "103,'ALPHA THREE',138.0,1,1,1,1\n"
    "104,'ALPHA FOUR',138.0,1,1,1,1\n"
    "0 / END OF BUS DATA\n"
    "0 / END OF LOAD DATA\n"
    "0 / END OF FIXED SHUNT DATA\n"
    "0 / END OF GENERATOR DATA\n"
    "0 / END OF BRANCH DATA\n"
    "0 / END OF TRANSFORMER DATA\n"
    "0 / END OF AREA DATA\n"
    "0 / END OF TWO-TERMINAL DC DATA\n"
    "0 / END OF VSC DC DATA\n"
    "0 / END OF IMPEDANCE CORRECTION DATA\n"
    "0 / END OF MULTI-TERMINAL DC DATA\n"
    "0 / END OF MULTI-SECTION LINE DATA\n"
    "0 / END OF ZONE DATA\n"
    "0 / END OF INTER-AREA TRANSFER DATA\n"
    "0 / END OF OWNER DATA\n"
    "0 / END OF FACTS DEVICE DATA\n"
    "0 / END OF SWITCHED SHUNT DATA\n"
    "0 / END OF GNE DATA\n"
    "0 / END OF INDUCTION MACHINE DATA\n"
    "Q\n";

TEST(SecretOrderCli, ASeedFileThatHoldsNoSeedIsRefusedNamingIt) {
  struct Case {
    const char* label;
    std::string content;  // empty: no file
    int exitStatus;
    const char* message;
  };
  const Case cases[] = {
      {"no such file", "", 1, "cannot read the seed file"},
      {"120 bits", std::string(30, 'a') + "\n", 2, "holds 120 bits; a seed has at least 128"},
      {"an odd number of digits", std::string(33, 'a'), 2, "odd number of hexadecimal digits"},
      {"not hexadecimal", std::string(32, 'a') + "g\n", 2, "line 1: 'g' is not a hexadecimal digit"},
      {"more than 256 bits", std::string(66, 'a'), 2, "more than 256 bits"},
      {"a table, not a seed", "Input Fragment, Original Bus Number, New Assigned Bus Number\n1,101,10000\n", 2,
       "is not a hexadecimal digit"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    TempDir dir;
    writeFile(dir.file("a.raw"), kSmall);
    if (!c.content.empty()) writeFile(dir.file("seed.txt"), c.content);
    const Finished r =
        runCli({"convert", "-q", "--anonymise", "--seed-file", "seed.txt", "-o", "out", "a.raw"}, dir.path().string());
    EXPECT_EQ(r.exitStatus, c.exitStatus) << r.err;
    EXPECT_NE(r.err.find("seed.txt"), std::string::npos) << r.err;
    EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
    EXPECT_FALSE(fs::exists(dir.path() / "out" / "Out_combo.raw"));
  }
  // A seed of 128 bits, in capitals and blanks, after the header line, is one.
  TempDir dir;
  writeFile(dir.file("a.raw"), kSmall);
  writeFile(dir.file("seed.txt"), std::string(kOrderSeedHeader) + "\r\n0123 4567 89AB CDEF\r\n0123456789ABCDEF\r\n");
  const Finished r =
      runCli({"convert", "-q", "--anonymise", "--seed-file", "seed.txt", "-o", "out", "a.raw"}, dir.path().string());
  EXPECT_EQ(r.exitStatus, 0) << r.err;
}

TEST(SecretOrderCli, OptionsOfTheOrderGoWithAnonymiseAlone) {
  const std::vector<std::vector<std::string>> cases = {
      {"--seed-file", "seed.txt"},
      {"--keep-bus-order"},
      {"--anonymise", "--keep-bus-order", "--seed-file", "seed.txt"},
  };
  for (const auto& options : cases) {
    TempDir dir;
    writeFile(dir.file("a.raw"), kSmall);
    writeFile(dir.file("seed.txt"), kSeed);
    std::vector<std::string> args{"convert", "-q", "-o", "out"};
    args.insert(args.end(), options.begin(), options.end());
    args.push_back("a.raw");
    const Finished r = runCli(args, dir.path().string());
    EXPECT_EQ(r.exitStatus, 2) << options.back() << "\n" << r.err;
    EXPECT_FALSE(fs::exists(dir.path() / "out" / "Out_combo.raw"));
  }
}

// The seed drawn is kept in the private folder for its owner alone; it reproduces the
// run; neither the name map nor restore's output replaces it; without --private the
// summary says it lies among the cases.
TEST(SecretOrderCli, TheSeedIsPrivateReproducesTheRunAndNoOtherOutputReplacesIt) {
  TempDir dir;
  writeFile(dir.file("a.raw"), kSmall);
  const Finished first = runCli({"convert", "-q", "--anonymise", "--private", "keep", "-o", "share", "a.raw"},
                                dir.path().string());
  ASSERT_EQ(first.exitStatus, 0) << first.err;
  const std::string seedPath = dir.file("keep/Out_order_seed.txt");
  EXPECT_EQ(modeOf(seedPath), 0600u);
  const std::string seed = readFile(seedPath);
  OrderSeed parsed;
  std::string why;
  ASSERT_TRUE(parseOrderSeed(seed, parsed, why)) << why;
  EXPECT_EQ(parsed.size(), kOrderSeedBytes);
  EXPECT_NE(first.out.find("keep/Out_order_seed.txt"), std::string::npos) << "the summary names the seed file:\n" << first.out;

  const std::string drawn = readFile(dir.path() / "share/Out_fragment_1.raw");

  // Another draw, another seed; the seed of the first run gives its outputs again.
  ASSERT_EQ(runCli({"convert", "-q", "--anonymise", "--private", "keep2", "-o", "share2", "a.raw"}, dir.path().string())
                .exitStatus,
            0);
  EXPECT_NE(readFile(dir.path() / "keep2/Out_order_seed.txt"), seed);
  ASSERT_EQ(runCli({"convert", "-q", "--anonymise", "--seed-file", "keep/Out_order_seed.txt", "--private", "keep", "-o",
                    "share", "a.raw"},
                   dir.path().string())
                .exitStatus,
            0);
  EXPECT_EQ(readFile(seedPath), seed);
  const std::string shared = readFile(dir.path() / "share/Out_fragment_1.raw");
  EXPECT_EQ(shared, drawn) << "the seed kept is the one the first run's order was drawn from";
  ASSERT_EQ(runCli({"convert", "-q", "--anonymise", "--seed-file", "keep/Out_order_seed.txt", "--private", "keep3",
                    "-o", "share3", "a.raw"},
                   dir.path().string())
                .exitStatus,
            0);
  EXPECT_EQ(readFile(dir.path() / "share3/Out_fragment_1.raw"), shared);

  const std::vector<std::vector<std::string>> overSeed = {
      {"convert", "-q", "--anonymise", "--keep-bus-order", "--name-map", seedPath, "-o", "share4", "a.raw"},
      {"restore", "--map", "keep/Out_global_mapper.csv", "share/Out_fragment_1.raw", "-o", seedPath},
  };
  for (const auto& args : overSeed) {
    const Finished r = runCli(args, dir.path().string());
    EXPECT_NE(r.exitStatus, 0) << args.front();
    EXPECT_NE(r.err.find("holds a bus order seed"), std::string::npos) << r.err;
    EXPECT_EQ(readFile(seedPath), seed) << args.front();
  }

  // Without --private it lies among the cases, and the summary's last line says so.
  const Finished plain = runCli({"convert", "-q", "--anonymise", "-o", "out", "a.raw"}, dir.path().string());
  ASSERT_EQ(plain.exitStatus, 0) << plain.err;
  EXPECT_TRUE(fs::exists(dir.path() / "out/Out_order_seed.txt"));
  const std::string last = "Out_order_seed.txt in the output folder gives the order of the new bus numbers back: do "
                           "not share it with the cases\n";
  ASSERT_GE(plain.out.size(), last.size());
  EXPECT_EQ(plain.out.substr(plain.out.size() - last.size()), last);
  // And a later run with --private refuses the output folder that holds it.
  const Finished later =
      runCli({"convert", "-q", "--anonymise", "--private", "keep5", "-o", "out", "a.raw"}, dir.path().string());
  EXPECT_EQ(later.exitStatus, 2);
  EXPECT_NE(later.err.find("Out_order_seed.txt"), std::string::npos) << later.err;
}

}  // namespace
}  // namespace vavuriv::test
