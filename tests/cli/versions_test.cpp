// `vavuriv convert` on RAW versions 30 to 35 as a person runs it: fragments of several
// versions joined, what is refused and what is warned of in bad input, the written
// version, and restoring a version 35 output in version 35.
#include <gtest/gtest.h>

#include <string>

#include "cli/child_process.h"
#include "support/test_support.h"

namespace vavuriv::test {
namespace {

namespace fs = std::filesystem;

std::string terminators(int n) {
  std::string s;
  for (int k = 0; k < n; ++k) s += "0\n";
  return s;
}

// One bus each, the branches tying them in a chain; version 30 without Q, its bus shunt
// a fixed shunt; version 35 with a named branch of twelve ratings, a breaker back to the
// first bus and a switched shunt with a block out of service.
const std::string kV30 = "0, 100.0, 30 / PSS/E-30\nT\nT\n101,'A',138.0,1,0.0,5.0,1,1,1.0,0.0,1\n0\n"
                         "101,'1',1,1,1,5.0,1.0,0,0,0,0,1\n" + terminators(15);
const std::string kV32 = "0, 100.0, 32\nT\nT\n102,'B',138.0,1,1,1,1,1.0,0.0\n0\n0\n0\n0\n"
                         "101,102,'1',0.01,0.1,0.0,100,100,100,0,0,0,0,1,1,0,1,1\n" + terminators(14) + "Q\n";
const std::string kV33 = "0, 100.0, 33\nT\nT\n103,'C',138.0,1,1,1,1,1.0,0.0,1.1,0.9,1.1,0.9\n0\n0\n0\n0\n"
                         "102,103,'1',0.01,0.1,0.0,100,100,100,0,0,0,0,1,1,0,1,1\n" + terminators(15) + "Q\n";
const std::string kRates = "100,100,100,100,100,100,100,100,100,100,100,100";
const std::string kV35 = "0, 100.0, 35\nT\nT\n0 / END OF SYSTEM-WIDE DATA\n"
                         "104,'D',138.0,1,1,1,1,1.0,0.0,1.1,0.9,1.1,0.9\n0\n0\n0\n0\n"
                         "103,104,'1',0.01,0.1,0.0,'NORTH TIE'," + kRates + ",0,0,0,0,1,1,0,1,1\n0\n"
                         "104,101,'1',0.0001," + kRates + ",1,1,1,2,'BRK'\n0\n" + terminators(11) +
                         "104,'1',1,0,1,1.05,0.95,0,0,100.0,'',0.0,1,1,10.0,0,1,20.0\n0\n0\n0\nQ\n";

TEST(Versions, FragmentsOfVersions30To35AreJoinedIntoOneVersion33Case) {
  TempDir dir;
  writeFile(dir.file("a30.raw"), kV30);
  writeFile(dir.file("b32.raw"), kV32);
  writeFile(dir.file("c33.raw"), kV33);
  writeFile(dir.file("d35.raw"), kV35);
  const Finished r = runCli({"convert", "-q", "--join", "--complete", "-o", "out", "a30.raw", "b32.raw", "c33.raw",
                             "d35.raw"},
                            dir.path().string());
  ASSERT_EQ(r.exitStatus, 0) << r.out << r.err;
  // Every tie resolved; the breaker is a branch, the version 30 bus shunt a fixed shunt.
  EXPECT_NE(r.out.find("  references resolved across fragments: 4\n"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("  branch: 4\n"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("  fixed shunt: 1\n"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("Islands of the combined case: 1\n"), std::string::npos) << r.out;
  const std::string combo = readFile(dir.path() / "out" / "Out_combo.raw");
  EXPECT_EQ(writtenLines(combo).front(), "0,\t100.000000,\t33,\t0,\t0,\t60.000000");
  EXPECT_NE(combo.find("10003,\t10000,\t'@1',\t0.000000,\t0.000100"), std::string::npos) << combo;
  EXPECT_NE(combo.find("10000,\t'1',\t1,\t0.000000,\t5.000000"), std::string::npos) << combo;
  // What version 33 cannot hold, by column and count.
  EXPECT_NE(r.out.find("d35.raw: 1 branch record with data in NAME, RATE4, RATE5, RATE6, RATE7, RATE8, RATE9, "
                       "RATE10, RATE11, RATE12 (version 33 has no place for it)"),
            std::string::npos)
      << r.out;
  EXPECT_NE(r.out.find("d35.raw: 1 switched shunt record with a block out of service"), std::string::npos) << r.out;
}

// Two buses that only a breaker joins stay one island: the breaker is a branch.
TEST(Versions, SwitchingDevicesKeepTheNetworkWhole) {
  TempDir dir;
  writeFile(dir.file("s.raw"), "0, 100.0, 35\nT\nT\n0 / END OF SYSTEM-WIDE DATA\n101,'A',138.0,3\n102,'B',138.0,1\n" +
                                   terminators(5) + "101,102,'@1',0.0001," + kRates + ",1,1,1,2,'BRK'\n" +
                                   terminators(16) + "Q\n");
  const Finished r = runCli({"convert", "-q", "--join", "-o", "out", "s.raw"}, dir.path().string());
  ASSERT_EQ(r.exitStatus, 0) << r.err;
  EXPECT_NE(r.out.find("Islands of the combined case: 1\n"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("  branch: 1\n"), std::string::npos) << r.out;
}

TEST(Versions, BadInputIsToldAndWhatWasReadIsKept) {
  const std::string v35Head = "0, 100.0, 35\nT\nT\n0 / END OF SYSTEM-WIDE DATA\n101,'A',138.0,3\n0\n";
  const struct {
    const char* what;
    std::string text;
    int exitStatus;
    const char* message;
    const char* summary;  // a line the summary holds ("" for none)
  } cases[] = {
      {"a truncated system-wide block", "0, 100.0, 35\nT\nT\nGENERAL, THRSHZ=0.0001\n", 0,
       "the file ends inside the system-wide data", ""},
      {"an impedance table without its closing point",
       v35Head + terminators(9) + "1, 0.9, 1.1, 0.0, 1.1, 1.2, 0.0\n0 / END OF IMPEDANCE CORRECTION DATA\n0\n0\n"
                                   "7,'Z'\n" + terminators(9) + "Q\n",
       0, "impedance correction table 1 ends without its point 0, 0, 0", "  zone: 1\n"},
      {"a version 36 file", "0, 100.0, 36\nT\nT\n101,'A',138.0\n0\nQ\n", 1,
       "a.raw is RAW version 36, which is not read: save it as version 35 or older", ""},
      {"an unknown quoted bus name",
       "0, 100.0, 33\nT\nT\n101,'A',138.0\n0\n'NOPE',1,1,1,1,5.0,1.0\n" + terminators(17) + "Q\n", 1,
       "a.raw:6: I of a load names the bus 'NOPE', which no bus of the case is called", ""},
      // A bus line whose first field reads 0 is passed over: its name is no bus's (a load at
      // bus 0 would be written as a line that ends its section).
      {"a name that only a line numbered 0 carries",
       "0, 100.0, 33\nT\nT\nTITLE,'GHOST',138.0\n101,'A',138.0\n0\n'GHOST',1,1,1,1,5.0,1.0\n" + terminators(17) + "Q\n",
       1, "a.raw:7: I of a load names the bus 'GHOST', which no bus of the case is called", ""},
      {"a change case", "1, 100.0, 33\nT\nT\n101,'A',138.0\n" + terminators(19) + "Q\n", 0,
       "marked as a change case (IC = 1)", ""},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(k.what);
    TempDir dir;
    writeFile(dir.file("a.raw"), k.text);
    const Finished r = runCli({"convert", "-q", "-o", "out", "a.raw"}, dir.path().string());
    EXPECT_EQ(r.exitStatus, k.exitStatus) << r.out << r.err;
    EXPECT_NE(r.err.find(k.message), std::string::npos) << r.err;
    if (*k.summary != '\0') {
      EXPECT_NE(r.out.find(k.summary), std::string::npos) << r.out;
    }
  }
  // A quoted name of a bus of the case is that bus; --strict makes a change case fail.
  TempDir dir;
  writeFile(dir.file("a.raw"), "1, 100.0, 33\nT\nT\n101,'A',138.0\n0\n'A',1,1,1,1,5.0,1.0\n" + terminators(17) + "Q\n");
  const Finished strict = runCli({"convert", "-q", "--strict", "-o", "out", "a.raw"}, dir.path().string());
  EXPECT_EQ(strict.exitStatus, 1) << strict.err;
  EXPECT_NE(readFile(dir.path() / "out" / "Out_fragment_1_a.raw").find("\n10000,\t'1',\t1,"), std::string::npos);
}

// A blank field takes its column's default in the complete form (a blank ownership
// fraction 1.0, a blank QT 9999); the standard form reads 0, as its stored outputs have it,
// and counts them.
TEST(Versions, BlankFieldsAreDefaultsInTheCompleteFormAndCountedInTheStandardForm) {
  TempDir dir;
  writeFile(dir.file("b.raw"), "0, 100.0, 33\nT\nT\n101,'A',138.0,3\n0\n0\n0\n"
                               "101,'1',50.0,0.0,,,1.02,0,100.0,0.0,1.0,0.0,0.0,1.0,1,100.0,,,1,\n" +
                                   terminators(16) + "Q\n");
  const Finished standard = runCli({"convert", "-q", "-o", "standard", "b.raw"}, dir.path().string());
  ASSERT_EQ(standard.exitStatus, 0) << standard.err;
  EXPECT_NE(standard.out.find("b.raw: 5 blank fields read as 0 (--complete reads a blank field as its column's "
                              "default)"),
            std::string::npos)
      << standard.out;
  EXPECT_NE(readFile(dir.path() / "standard" / "Out_fragment_1_b.raw")
                .find("10000,\t'1',\t50.000000,\t0.000000,\t0.000000,\t0.000000,"),
            std::string::npos);
  const Finished complete = runCli({"convert", "-q", "--complete", "-o", "complete", "b.raw"}, dir.path().string());
  ASSERT_EQ(complete.exitStatus, 0) << complete.err;
  const std::string out = readFile(dir.path() / "complete" / "Out_fragment_1_b.raw");
  EXPECT_NE(out.find("10000,\t'1',\t50.000000,\t0.000000,\t9999.000000,\t-9999.000000,\t1.020000,"),
            std::string::npos)
      << out;
  EXPECT_NE(out.find("100.000000,\t9999.000000,\t-9999.000000,\t1,\t1.000000"), std::string::npos) << out;
}

TEST(Versions, TheOutputVersionIs33Or35) {
  TempDir dir;
  writeFile(dir.file("d35.raw"), kV35);
  const Finished refused = runCli({"convert", "--output-version", "34", "d35.raw"}, dir.path().string());
  EXPECT_EQ(refused.exitStatus, 2);
  EXPECT_NE(refused.err.find("version 34 output is not written"), std::string::npos) << refused.err;
  const Finished bad = runCli({"convert", "--input-version", "5=33", "d35.raw"}, dir.path().string());
  EXPECT_EQ(bad.exitStatus, 2);

  const Finished r = runCli({"convert", "-q", "--complete", "--output-version", "35", "-o", "out", "d35.raw"},
                            dir.path().string());
  ASSERT_EQ(r.exitStatus, 0) << r.err;
  const std::string out = readFile(dir.path() / "out" / "Out_fragment_1_d35.raw");
  const std::vector<std::string> lines = writtenLines(out);
  EXPECT_EQ(lines[0], "@!IC,SBASE,REV,XFRRAT,NXFRAT,BASFRQ");
  EXPECT_EQ(lines[1].substr(0, 19), "0,\t100.000000,\t35,\t");
  EXPECT_NE(out.find("'NORTH TIE'"), std::string::npos);
  EXPECT_NE(out.find("0 / END OF BRANCH DATA, BEGIN SYSTEM SWITCHING DEVICE DATA"), std::string::npos);
  EXPECT_NE(out.find("\t'BRK'"), std::string::npos);
  EXPECT_EQ(r.out.find("Not carried over:\n  "), std::string::npos) << r.out;
}

TEST(Versions, AnAnonymisedVersion35OutputIsRestoredInVersion35) {
  TempDir dir;
  writeFile(dir.file("d35.raw"), kV35);
  const Finished converted = runCli({"convert", "-q", "--complete", "--anonymise", "--output-version", "35",
                                     "--private", "keep", "--name-map", "names.csv", "-o", "share", "d35.raw"},
                                    dir.path().string());
  ASSERT_EQ(converted.exitStatus, 0) << converted.err;
  const std::string shared = readFile(dir.path() / "share" / "Out_fragment_1.raw");
  EXPECT_EQ(shared.find("NORTH TIE"), std::string::npos);
  EXPECT_EQ(shared.find("'BRK'"), std::string::npos);
  const Finished restored = runCli({"restore", "--map", "keep/Out_global_mapper.csv", "--names", "keep/names.csv",
                                    "--fragment", "1", "share/Out_fragment_1.raw", "-o", "back.raw"},
                                   dir.path().string());
  ASSERT_EQ(restored.exitStatus, 0) << restored.out << restored.err;
  const std::string back = readFile(dir.path() / "back.raw");
  EXPECT_EQ(writtenLines(back)[0], "@!IC,SBASE,REV,XFRRAT,NXFRAT,BASFRQ");
  EXPECT_NE(back.find("'NORTH TIE'"), std::string::npos) << back;
  EXPECT_NE(back.find("\t'BRK'"), std::string::npos) << back;
  EXPECT_NE(back.find("104,\t101,\t'1',"), std::string::npos) << back;
}

}  // namespace
}  // namespace vavuriv::test
