// The dynamics-data reader and renumberer: a fixture per row of the table of models with
// its bus fields written out, the odd records (over lines, run together, without '/',
// broken quotes, first fields that are no bus), renumbering byte for byte, and the real
// files beside the clone read and renumbered whole.
#include <gtest/gtest.h>

#include <functional>
#include <set>
#include <string>
#include <vector>

#include "raw/dyr.h"
#include "support/test_support.h"

namespace vavuriv {
namespace {

std::vector<std::string> busTexts(std::string_view text, const DyrRecord& r) {
  std::vector<std::string> out;
  for (const DyrBusField& b : r.buses) out.emplace_back(b.span.of(text));
  return out;
}

struct Read {
  test::CapturedMessages messages;
  DyrReading reading;
  explicit Read(std::string_view text) : reading(readDyr(text, "case.dyr", messages.reporter)) {}
};

TEST(DyrModels, EveryRowReadsItsFirstFieldAndBusParameters) {
  const struct {
    const char* text;
    DyrKey key;
    std::vector<std::string> buses;  // the record's bus fields, in order
  } cases[] = {
      {"101 'GENROU' 1 6.5 0.06 /", DyrKey::bus, {"101"}},
      {"102 'gensal' '1 ' 7.5 /", DyrKey::bus, {"102"}},  // a name in lower case
      {"103 'GENCLS' 1 3.0 0.0 /", DyrKey::bus, {"103"}},
      {"104 'GENROE' 1 6.5 /", DyrKey::bus, {"104"}},
      {"105 'GENSAE' 1 6.5 /", DyrKey::bus, {"105"}},
      {"106 'SEXS' 1 0.1 /", DyrKey::bus, {"106"}},
      {"107 'SCRX' 1 0.1 /", DyrKey::bus, {"107"}},
      {"108 'EXST1' 1 0.1 /", DyrKey::bus, {"108"}},
      {"109 'ESST3A' 1 0.1 /", DyrKey::bus, {"109"}},
      {"110 'IEEET2' 1 0.1 /", DyrKey::bus, {"110"}},
      {"111 'EXDC2' 1 0.1 /", DyrKey::bus, {"111"}},
      {"112 'IEEEX1' 1 0.1 /", DyrKey::bus, {"112"}},
      {"113 'ESDC2A' 1 0.1 /", DyrKey::bus, {"113"}},
      {"114 'IEEET1' 1 0.1 /", DyrKey::bus, {"114"}},
      {"115 'ESST1A' 1 0 0 0.1 /", DyrKey::bus, {"115"}},
      {"116 'ESST4B' 1 0.1 /", DyrKey::bus, {"116"}},
      {"117 'ESDC1A' 1 0.1 /", DyrKey::bus, {"117"}},
      {"118 'ESAC1A' 1 0.1 /", DyrKey::bus, {"118"}},
      {"119 'ESAC6A' 1 0.1 /", DyrKey::bus, {"119"}},
      {"120 'ESAC8B' 1 0.1 /", DyrKey::bus, {"120"}},
      {"121 'EXAC1' 1 0.1 /", DyrKey::bus, {"121"}},
      {"122 'EXAC1A' 1 0.1 /", DyrKey::bus, {"122"}},
      {"123 'EXAC2' 1 0.1 /", DyrKey::bus, {"123"}},
      {"124 'EXPIC1' 1 0.1 /", DyrKey::bus, {"124"}},
      {"125 'ST6B' 1 0.1 /", DyrKey::bus, {"125"}},
      {"126 'TGOV1' 1 0.05 /", DyrKey::bus, {"126"}},
      {"127 'IEEEG1' 1 227 '2' 25.0 /", DyrKey::bus, {"127", "227"}},
      {"128 'IEEEG3' 1 0.2 /", DyrKey::bus, {"128"}},
      {"129 'HYGOV' 1 0.06 /", DyrKey::bus, {"129"}},
      {"130 'IEESGO' 1 0.01 /", DyrKey::bus, {"130"}},
      {"131 'GAST' G 0.05 /", DyrKey::bus, {"131"}},
      {"132 'GGOV1' 1 1 1 0.05 /", DyrKey::bus, {"132"}},
      {"133 'TGOV1DU' 1 0.05 /", DyrKey::bus, {"133"}},
      {"134 'DEGOV1' 1 0.05 /", DyrKey::bus, {"134"}},
      {"135 'PIDGOV' 1 0.05 /", DyrKey::bus, {"135"}},
      {"136 'WPIDHY' 1 0.05 /", DyrKey::bus, {"136"}},
      {"137 'IEEEST' 1 1 237 0.0 /", DyrKey::bus, {"137", "237"}},
      {"138 'ST2CUT' 1 1 238 3 338 1.0 /", DyrKey::bus, {"138", "238", "338"}},
      {"139 'STAB2A' 1 1.0 /", DyrKey::bus, {"139"}},
      {"140 'STAB1' 1 1.0 /", DyrKey::bus, {"140"}},
      {"141 'PSS2A' 1 1 241 2 341 5 1 10.0 /", DyrKey::bus, {"141", "241", "341"}},
      {"142 'PSS2B' 1 1 242 3 -342 5 1 10.0 /", DyrKey::bus, {"142", "242", "-342"}},
      {"143 'PSSSIM' 1 9 201 202 203 204 205 206 0.5 /", DyrKey::bus,
       {"143", "201", "202", "203", "204", "205", "206"}},
      {"144 'REGCA1' 1 1 0.02 /", DyrKey::bus, {"144"}},
      {"145 'REECA1' 1 245 0 0 1 0 0 0.9 /", DyrKey::bus, {"145", "245"}},
      {"146 'REPCA1' 1 246 346 446 '1 ' 0 1 0 0.02 /", DyrKey::bus, {"146", "246", "346", "446"}},
      {"147 'REPCTA1' 1 247 347 447 'B2' 0 /", DyrKey::bus, {"147", "247", "347", "447"}},
      {"148 'WTDTA1' 1 4.0 /", DyrKey::bus, {"148"}},
      {"149 'DERA1' GF 1.0 /", DyrKey::bus, {"149"}},
      // IBUS JBUS ID RS MTYPE BMON IBUS1 JBUS1 ID1 IBUS2 JBUS2 ID2 IBUS3 JBUS3 ID3
      {"150 'DISTR1' 250 '1' 1 1 150 151 251 '1' 152 252 '2' 153 253 '3' 0.5 /", DyrKey::bus,
       {"150", "250", "150", "151", "251", "152", "252", "153", "253"}},
      {"154 'LVSHBL' * 254 0.8 /", DyrKey::bus, {"154", "254"}},
      {"1 'FRQTPAT' 155 255 '1' 59.5 /", DyrKey::instance, {"155", "255"}},
      {"2 'VTGTPAT' 156 256 '1' 0.8 /", DyrKey::instance, {"156", "256"}},
      {"'DC 1' 'CDC4T' 15.0 18.0 /", DyrKey::device, {}},
      {"\"DC 2\" 'CDC6T' 15.0 /", DyrKey::device, {}},
      {"'VSC 1' 'VSCDCT' 0.02 /", DyrKey::device, {}},
      {"3 'CIM6AR' 1 0.5 /", DyrKey::area, {}},
      {"4 'UFLSZN' * 0.5 /", DyrKey::zone, {}},
      {"5 'IEELOW' * 0.5 /", DyrKey::owner, {}},
      {"0 'IEELAL' * 0.4 /", DyrKey::system, {}},
      {"157 'CIM6BL' 1 0.5 /", DyrKey::bus, {"157"}},
  };
  std::set<const DyrModel*> covered;
  for (const auto& k : cases) {
    SCOPED_TRACE(k.text);
    const Read r(k.text);
    ASSERT_EQ(r.reading.records.size(), 1u);
    const DyrRecord& rec = r.reading.records[0];
    ASSERT_NE(rec.row, nullptr);
    covered.insert(rec.row);
    EXPECT_EQ(rec.key, k.key);
    EXPECT_EQ(busTexts(k.text, rec), k.buses);
    EXPECT_TRUE(r.messages.lines.empty()) << r.messages.lines.front();
  }
  for (const DyrModel& m : dyrModels()) EXPECT_TRUE(covered.count(&m) == 1) << "no fixture for " << m.name;

  // A model's full record is not too long; one more parameter is.
  for (const DyrModel& m : dyrModels()) {
    if (m.parameters < 0) continue;
    SCOPED_TRACE(m.name);
    std::string record = "7 '" + std::string(m.name) + "' 1";
    for (int p = 0; p < m.parameters; ++p) record += " 0.5";
    EXPECT_TRUE(Read(record + " /").messages.lines.empty());
    EXPECT_TRUE(Read(record + " 0.5 /").messages.contains("more than the model's " + std::to_string(m.parameters)));
  }
}

TEST(DyrRead, OddRecords) {
  using Check = std::function<void(std::string_view, const DyrReading&)>;
  const struct {
    const char* what;
    std::string text;
    const char* warning;  // a message the reading gives ("": none)
    Check holds;
  } cases[] = {
      {"a record over lines, its comment after '/', CRLF",
       "// machines\n  101 'GENROU' 1  6.5 0.06,\n\t0.2, 0.05 / machine 1\r\n\n", "",
       [](std::string_view t, const DyrReading& d) {
         ASSERT_EQ(d.records.size(), 1u);
         const DyrRecord& r = d.records[0];
         EXPECT_EQ(r.begin, t.find("  101"));
         EXPECT_EQ(r.end, t.find("\r\n") + 2);
         EXPECT_EQ(t.substr(r.slash + 1, r.commentEnd - r.slash - 1), " machine 1");
         EXPECT_EQ(r.line, 2);
         EXPECT_EQ(r.id, "1");
         EXPECT_EQ(r.parameters, 4u);
         EXPECT_EQ(busTexts(t, r), std::vector<std::string>{"101"});
       }},
      {"empty fields between commas", "101,'GENROU',1,,0.5,, /\n", "",
       [](std::string_view t, const DyrReading& d) {
         ASSERT_EQ(d.records.size(), 1u);
         EXPECT_EQ(d.records[0].parameters, 3u);
         EXPECT_EQ(dyrFields(t, d.records[0]), (std::vector<std::string_view>{"101", "GENROU", "1", "", "0.5", ""}));
       }},
      {"a plant controller: its regulated bus and monitored branch, the circuit quoted",
       "146 'REPCA1' 'W1' 246 346 446 '1 ' 0 1 0 /\n", "",
       [](std::string_view t, const DyrReading& d) {
         ASSERT_EQ(d.records.size(), 1u);
         EXPECT_EQ(busTexts(t, d.records[0]), (std::vector<std::string>{"146", "246", "346", "446"}));
         EXPECT_EQ(dyrFields(t, d.records[0])[6], "1 ");
         EXPECT_EQ(d.records[0].id, "W1");
       }},
      {"a user model: not in the table, its bus first, a quoted parameter holding '/' and ','",
       "5 'USRLOD' 1 'ACM/TBL, 1' 12 1 /\n6 'usrlod' 2 'X' /\n", "",
       [](std::string_view t, const DyrReading& d) {
         ASSERT_EQ(d.records.size(), 2u);
         EXPECT_EQ(d.records[0].row, nullptr);
         EXPECT_EQ(d.records[0].level, DyrLevel::machine);
         EXPECT_EQ(busTexts(t, d.records[0]), std::vector<std::string>{"5"});
         EXPECT_EQ(busTexts(t, d.records[1]), std::vector<std::string>{"6"});
         EXPECT_EQ(dyrFields(t, d.records[0])[3], "ACM/TBL, 1");
         EXPECT_EQ(d.unknownModels, std::vector<std::string_view>{"USRLOD"});
       }},
      {"an area load model and a whole-system one", "3 'CIM6AR' 1 0.5 /\n0 'IEELAL' * 0.4 /\n", "",
       [](std::string_view, const DyrReading& d) {
         ASSERT_EQ(d.records.size(), 2u);
         EXPECT_EQ(d.records[0].key, DyrKey::area);
         EXPECT_EQ(d.records[0].level, DyrLevel::subsystem);
         EXPECT_EQ(d.records[0].number, 3);
         EXPECT_TRUE(d.records[0].buses.empty());
         EXPECT_EQ(d.records[1].key, DyrKey::system);
         EXPECT_EQ(d.records[1].id, "*");
         EXPECT_TRUE(d.records[1].buses.empty());
       }},
      {"a DC line keyed by its name", "'DC LINE 1 ' 'CDC4T' 15.0 /\n", "",
       [](std::string_view, const DyrReading& d) {
         ASSERT_EQ(d.records.size(), 1u);
         EXPECT_EQ(d.records[0].key, DyrKey::device);
         EXPECT_EQ(d.records[0].row->device, DeviceKind::twoTerminalDc);
         EXPECT_EQ(d.records[0].name, "DC LINE 1");
         EXPECT_TRUE(d.records[0].buses.empty());
       }},
      {"a stabiliser's remote bus, signed", "4 'IEEEST' 1 1 -9 0.5 /\n", "",
       [](std::string_view, const DyrReading& d) {
         ASSERT_EQ(d.records.size(), 1u);
         ASSERT_EQ(d.records[0].buses.size(), 2u);
         EXPECT_EQ(d.records[0].buses[1].number, -9);
         EXPECT_FALSE(d.records[0].buses[1].first);
       }},
      {"two records run together before one '/'",
       "1 'SEXS' 1 0.1 10 200 0 0 3\n1 'TGOV1' 1 0.05 0.5 1 0.3 1 2 0 /\n",
       "case.dyr:1: the SEXS record has 16 parameters, more than the model's 6",
       [](std::string_view, const DyrReading& d) { EXPECT_EQ(d.records.size(), 1u); }},
      {"a record that the text ends before its '/'", "1 'GENROU' 1 6.5 /\n2 'GENROU' 1\n  6.5",
       "case.dyr:2: the text ends before the '/'",
       [](std::string_view t, const DyrReading& d) {
         ASSERT_EQ(d.records.size(), 2u);
         EXPECT_EQ(d.records[1].slash, std::string_view::npos);
         EXPECT_EQ(d.records[1].end, t.size());
         EXPECT_EQ(busTexts(t, d.records[1]), std::vector<std::string>{"2"});
       }},
      {"a quote that its line does not close, the record's '/' after it",
       "1 'GENROU 1 6.5 / one\n2 'SEXS' 1 0.1 /\n", "case.dyr:1: a quote (') that its line does not close",
       [](std::string_view t, const DyrReading& d) {
         ASSERT_EQ(d.records.size(), 2u);
         EXPECT_EQ(d.records[0].model, "GENROU 1 6.5");
         EXPECT_EQ(d.records[0].end, t.find('2'));
         EXPECT_EQ(d.records[1].model, "SEXS");
         EXPECT_EQ(busTexts(t, d.records[1]), std::vector<std::string>{"2"});
       }},
      {"a quote that its line does not close, the record going on",
       "1 'GENROU' 'G1\n  6.5 0.06 /\n2 'SEXS' 1 /\n", "case.dyr:1: a quote (') that its line does not close",
       [](std::string_view, const DyrReading& d) {
         ASSERT_EQ(d.records.size(), 2u);
         EXPECT_EQ(d.records[0].id, "G1");
         EXPECT_EQ(d.records[0].parameters, 2u);
         EXPECT_EQ(d.records[1].model, "SEXS");
       }},
      {"a first field that is text (ANDES's toggler)", "  Line  'Toggle'  Line_1  1.0 /\n",
       "case.dyr:1: the first field Line of this Toggle record is neither a number nor a quoted name",
       [](std::string_view, const DyrReading& d) {
         ASSERT_EQ(d.records.size(), 1u);
         EXPECT_TRUE(d.records[0].firstFieldIsText);
         EXPECT_TRUE(d.records[0].buses.empty());
         EXPECT_EQ(d.unknownModels, std::vector<std::string_view>{"Toggle"});
       }},
      {"a bus model's first field quoted", "'BUS A' 'GENROU' 1 6.5 /\n",
       "the first field 'BUS A' of this GENROU record is a quoted name where the model takes a bus number",
       [](std::string_view, const DyrReading& d) {
         ASSERT_EQ(d.records.size(), 1u);
         EXPECT_TRUE(d.records[0].firstFieldIsText);
         EXPECT_TRUE(d.records[0].buses.empty());
       }},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(k.what);
    const Read r(k.text);
    if (*k.warning != '\0') {
      EXPECT_TRUE(r.messages.contains(k.warning)) << (r.messages.lines.empty() ? "" : r.messages.lines.front());
      EXPECT_EQ(r.messages.lines.size(), 1u);
    } else {
      EXPECT_TRUE(r.messages.lines.empty()) << r.messages.lines.front();
    }
    k.holds(k.text, r.reading);
  }
}

// New bus numbers: 10000 more, except bus 9, which the case lacks; areas and zones ten
// times theirs; the DC line "DC 1" renamed.
CompanionMap testMap(bool dropComments) {
  CompanionMap map;
  map.bus = [](int original, int& renumbered) {
    renumbered = original + 10000;
    return original != 9;
  };
  map.subsystem = [](Subsystem kind, int original, int& renumbered) {
    renumbered = original * 10;
    return kind != Subsystem::owner;
  };
  map.deviceName = [](DeviceKind kind, std::string_view original, std::string& renamed) {
    renamed = "DC10000";
    return kind == DeviceKind::twoTerminalDc && original == "DC 1";
  };
  map.dropComments = dropComments;
  return map;
}

TEST(DyrRenumber, ReplacesOnlyTheNumbersAndNames) {
  const struct {
    const char* text;
    bool dropComments;
    const char* renumbered;
    std::size_t missing;
  } cases[] = {
      {"  4 'IEEEST' 1 1 -12 0.5 / stab\n", false, "  10004 'IEEEST' 1 1 -10012 0.5 / stab\n", 0},
      {"+7,'IEEEG1',1,12.0,0,1.0/\n", false, "+10007,'IEEEG1',1,10012.0,0,1.0/\n", 0},  // 0 stays 0
      {"4 'IEEEST' 1 1 9 /", false, "10004 'IEEEST' 1 1 9 /", 1},                    // no bus 9
      {"3 'CIM6AR' 1 0.5 /\n", false, "30 'CIM6AR' 1 0.5 /\n", 0},
      {"4 'UFLSZN' * 0.5 /\n", false, "40 'UFLSZN' * 0.5 /\n", 0},
      {"5 'IEELOW' * 0.5 /\n", false, "5 'IEELOW' * 0.5 /\n", 0},  // no new owner number
      {"0 'IEELAL' * 0.4 /\n", false, "0 'IEELAL' * 0.4 /\n", 0},
      {"\"DC 1\"  'CDC4T' 15.0 /\n", false, "\"DC10000\"  'CDC4T' 15.0 /\n", 0},
      {"'DC 2' 'CDC4T' 15.0 /\n", false, "'DC 2' 'CDC4T' 15.0 /\n", 0},
      {"'DC 1' 'USRDC' 15.0 /\n", false, "'DC 1' 'USRDC' 15.0 /\n", 0},  // a model the table lacks
      {"1 'FRQTPAT' 155 255 '1' 59.5 /\n", false, "1 'FRQTPAT' 10155 10255 '1' 59.5 /\n", 0},
      {"1 'GENROU' 1\r\n 6.5 / machine one\r\n", true, "10001 'GENROU' 1\r\n 6.5 /\r\n", 0},
      {"1 'GENROU' 1 6.5 / machine one\n", false, "10001 'GENROU' 1 6.5 / machine one\n", 0},
      {"  Line  'Toggle'  Line_1  1.0 /\n", false, "  Line  'Toggle'  Line_1  1.0 /\n", 0},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(k.text);
    const Read r(k.text);
    ASSERT_EQ(r.reading.records.size(), 1u);
    std::string out;
    EXPECT_EQ(appendRenumberedDyr(out, k.text, r.reading.records[0], testMap(k.dropComments)), k.missing);
    EXPECT_EQ(out, k.renumbered);
  }
}

// The real files beside the clone: read with the counts of their README, and renumbered
// with every bus 100000 higher, a text equal to the file but for those numbers.
TEST(DyrCorpus, RealFilesReadAndRenumberWhole) {
  const struct {
    const char* file;
    std::size_t records;
    std::size_t firstFieldWarnings;  // ANDES's toggler records
  } cases[] = {
      {"kundur-twoarea_v33.dyr", 12, 0},
      {"IEEE9.dyr", 10, 0},
      {"N44_BC.dyr", 293, 0},
      {"ieee14.dyr", 20, 2},
  };
  constexpr int kOffset = 100000;
  CompanionMap map;
  map.bus = [](int original, int& renumbered) {
    renumbered = original + kOffset;
    return true;
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(k.file);
    const std::string path = std::string(VAVURIV_SOURCE_DIR) + "/../shared/corpus-versions/dyr/" + k.file;
    if (!test::exists(path)) GTEST_SKIP() << path << " is absent (../shared/corpus-versions beside the clone)";
    const std::string text = test::readFile(path);
    const Read r(text);
    const DyrReading& d = r.reading;
    ASSERT_EQ(d.records.size(), k.records);
    EXPECT_EQ(r.messages.lines.size(), k.firstFieldWarnings);
    for (const std::string& line : r.messages.lines) EXPECT_NE(line.find("neither a number nor a quoted name"), std::string::npos) << line;
    EXPECT_EQ(d.unknownModels.size(), k.firstFieldWarnings > 0 ? 1u : 0u);

    // Other text and records rebuild the file; the other text is blank or comment lines.
    std::string out;
    std::size_t at = 0;
    for (const DyrRecord& rec : d.records) {
      ASSERT_LE(at, rec.begin);
      const std::string_view other(text.data() + at, rec.begin - at);
      for (const char c : other) EXPECT_TRUE(c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '/');
      out.append(other);
      EXPECT_EQ(appendRenumberedDyr(out, text, rec, map), 0u);
      at = rec.end;
    }
    out.append(text, at);

    // Walk both texts: equal but for the bus fields, each of which maps back.
    std::size_t i = 0;
    std::size_t j = 0;
    std::size_t busFields = 0;
    for (const DyrRecord& rec : d.records) {
      if (rec.key == DyrKey::bus && !rec.firstFieldIsText) {  // a machine's bus first
        EXPECT_TRUE(!rec.buses.empty() && rec.buses[0].first) << rec.line;
      }
      for (const DyrBusField& b : rec.buses) {
        ASSERT_EQ(std::string_view(text).substr(i, b.span.offset - i), std::string_view(out).substr(j, b.span.offset - i));
        j += b.span.offset - i;
        i = b.span.offset + b.span.length;
        std::size_t end = j + (out[j] == '-' ? 1 : 0);
        while (end < out.size() && out[end] >= '0' && out[end] <= '9') ++end;
        const int back = std::stoi(out.substr(j, end - j));
        EXPECT_EQ(back < 0 ? back + kOffset : back - kOffset, b.number);
        j = end;
        ++busFields;
      }
    }
    EXPECT_EQ(std::string_view(text).substr(i), std::string_view(out).substr(j));
    EXPECT_GT(busFields, 0u);

    // Read again: the same records, the same fields but for the bus fields.
    const Read again(out);
    ASSERT_EQ(again.reading.records.size(), d.records.size());
    for (std::size_t n = 0; n < d.records.size(); ++n) {
      const DyrRecord& a = d.records[n];
      const DyrRecord& b = again.reading.records[n];
      EXPECT_EQ(a.model, b.model);
      ASSERT_EQ(a.buses.size(), b.buses.size());
      std::set<std::size_t> busAt;
      for (const DyrBusField& f : b.buses) busAt.insert(f.span.offset);
      const auto fa = dyrFields(text, a);
      const auto fb = dyrFields(out, b);
      ASSERT_EQ(fa.size(), fb.size());
      for (std::size_t f = 0; f < fa.size(); ++f) {
        if (busAt.count(static_cast<std::size_t>(fb[f].data() - out.data())) == 0) {
          EXPECT_EQ(fa[f], fb[f]);
        }
      }
    }
  }
}

}  // namespace
}  // namespace vavuriv
