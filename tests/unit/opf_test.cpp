// OPF cost data: the cost-curve templates, the OPF records and heat curves of every
// generator, and the PSLF OPF data file.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <limits>

#include "opf/opf.h"
#include "util/line_writer.h"
#include "support/test_support.h"

namespace vavuriv {
namespace {

using test::CapturedMessages;
using test::rawCase;
using test::readRaw;
using test::TempDir;
using test::writeFile;

constexpr const char* kHeader =
    "curveLabel,refCapacity,auxValueA,typeNumber,sizeClass,auxCode,scaleFactor,auxValueB,baseHeat,"
    "width1,incr1,width2,incr2,width3,incr3,width4,incr4,width5,incr5\n";

// A template row: size class, type, reference capacity, scale factor, base heat, one
// width and one increment for all five segments.
std::string row(int sizeClass, int type = 1, double ref = 200, double scale = 1, double base = 100, double width = 10,
                double incr = 5) {
  std::string s = "1";
  const auto add = [&s](auto v) {
    s += ',';
    s += std::to_string(v);
  };
  add(ref);
  add(0);
  add(type);
  add(sizeClass);
  add(0);
  add(scale);
  add(0);
  add(base);
  for (int k = 0; k < 5; ++k) {
    add(width);
    add(incr);
  }
  s += '\n';
  return s;
}

struct Templates {
  TempDir dir;
  std::string path;
  explicit Templates(const std::string& content) : path(dir.file("costs.csv")) { writeFile(path, content); }
};

// A case of buses 1 (138 kV) and 2, and one generator per (id, pt, pb).
struct Machine {
  std::string id;
  double pt;
  double pb;
};
VELT caseWith(const std::vector<Machine>& machines) {
  std::string gens;
  for (const Machine& m : machines) {
    gens += "1,'";
    gens += m.id;
    gens += "',0,0,0,0,1.0,0,100,0,1,0,0,1,1,100,";
    gens += std::to_string(m.pt);
    gens += ',';
    gens += std::to_string(m.pb);
    gens += '\n';
  }
  return readRaw(rawCase({"1,'A',138.0\n2,'B',345.0", "", "", gens}));
}

// Records as a case holds them, every column named.
Bus busRecord(int i, std::string name, double baskv) {
  return Bus{.i = i, .name = std::move(name), .baskv = baskv, .ide = 1, .area = 1, .zone = 1, .owner = 1,
             .vm = 1, .va = 0, .nvhi = 1.1, .nvlo = 0.9, .evhi = 1.1, .evlo = 0.9};
}
Generator generatorRecord(int bus, std::string id, double pt, double pb) {
  return Generator{.i = bus, .id = std::move(id), .pg = 0, .qg = 0, .qt = 0, .qb = 0, .pt = pt, .pb = pb,
                   .mbase = 100, .zr = 0, .zx = 1, .rt = 0, .xt = 0, .gtap = 1, .rmpct = 100, .f1 = 1,
                   .vs = 1, .stat = 1, .o1 = 1, .ireg = 0};
}
Load loadRecord(int bus, std::string id) {
  return Load{.i = bus, .id = std::move(id), .status = 1, .area = 1, .zone = 1, .owner = 1, .pl = 10, .ql = 5,
              .ip = 0, .iq = 0, .yp = 0, .yq = 0, .scale = 1, .intrpt = 0};
}

// ---- the cost-curve templates ----

TEST(OpfCostCurves, RowsAreReadUpToTheFirstEmptyLine) {
  struct Case {
    const char* what;
    std::string content;
    std::size_t rows;
  } cases[] = {
      {"header only", kHeader, 0},
      {"header without a line end", "curveLabel,refCapacity", 0},
      {"three rows", std::string(kHeader) + row(1) + row(2) + row(3), 3},
      {"last row without a line end", std::string(kHeader) + row(1) + "2,100,0,1,2,0,1,0,50,1,1,1,1,1,1,1,1,1,1", 2},
      {"an empty line ends the reading", std::string(kHeader) + row(1) + "\n" + row(2), 1},
      {"a line of blanks does not (a row of reference capacity 0, refused)",
       std::string(kHeader) + row(1) + "   \n" + row(2), 2},
      {"line ends of a carriage return and a line feed", "h\r\n1,1,0,1,1,0,1,0,1,1,1,1,1,1,1,1,1,1,1\r\n\r\nx", 1},
      {"a line of a lone carriage return is empty", std::string(kHeader) + row(1) + "\r\n" + row(2), 1},
      {"an empty file", "", 0},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    Templates t(k.content);
    CapturedMessages m;
    VELT c;
    c.setReporter(&m.reporter);
    c.readGenCostCurve(t.path);
    EXPECT_EQ(c.genCostCurves().size(), k.rows);
  }
}

TEST(OpfCostCurves, FieldsAreTakenByPositionAsAtoiAndAtofRead) {
  Templates t(std::string(kHeader) +
              "7,12x,2.5,3.7,4,9,1.5,x12,100,1,2,3,4,5,6,7,8,9,10,99,99\n"  // 21 fields: the last two ignored
              "8,50,,,5\n");                                                // adjacent commas, then a short row
  CapturedMessages m;
  VELT c;
  c.setReporter(&m.reporter);
  c.readGenCostCurve(t.path);
  c.readGenCostCurve(t.path);  // a second call appends
  ASSERT_EQ(c.genCostCurves().size(), 4u);
  const GenCostCurve& a = c.genCostCurves()[0];
  EXPECT_EQ(a.curveLabel, 7);
  EXPECT_EQ(a.refCapacity, 12.0);  // "12x"
  EXPECT_EQ(a.auxValueA, 2.5);
  EXPECT_EQ(a.auxValueB, 0.0);  // "x12"
  EXPECT_EQ(a.typeNumber, 3);  // "3.7"
  EXPECT_EQ(a.sizeClass, 4);
  EXPECT_EQ(a.auxCode, 9);
  EXPECT_EQ(a.scaleFactor, 1.5);
  EXPECT_EQ(a.baseHeat, 100.0);
  EXPECT_EQ(a.width1, 1.0);
  EXPECT_EQ(a.incr5, 10.0);
  const GenCostCurve& b = c.genCostCurves()[1];
  EXPECT_EQ(b.curveLabel, 8);
  EXPECT_EQ(b.refCapacity, 50.0);
  EXPECT_EQ(b.auxValueA, 0.0);  // empty
  EXPECT_EQ(b.sizeClass, 5);
  EXPECT_EQ(b.incr5, 0.0);
  EXPECT_TRUE(m.contains("Warning: " + t.path + ":3: cost-curve row of 5 fields; its missing fields read as 0"));
}

TEST(OpfCostCurves, MissingFileIsReported) {
  CapturedMessages m;
  VELT c;
  c.setReporter(&m.reporter);
  c.readGenCostCurve("/no/such/costs.csv");
  EXPECT_TRUE(c.genCostCurves().empty());
  EXPECT_EQ(m.lines, std::vector<std::string>({"Failed to open generator cost curve files: /no/such/costs.csv"}));
}

// Fields are split at every comma and nothing else: quotes, backslashes and blanks are
// part of a field, read as atoi and atof read it.
TEST(OpfCostCurves, FieldsAreSplitAtEveryCommaAlone) {
  // A row of 19 fields: the label, the reference capacity, 16 ones and zeros, the last increment.
  const auto row19 = [](std::string_view label, std::string_view ref, std::string_view incr5) {
    return std::string(label) + "," + std::string(ref) + ",0,1,1,0,1,0,100,1,1,1,1,1,1,1,1,1," + std::string(incr5);
  };
  struct Case {
    const char* what;
    std::string rows;  // after the header line
    int curveLabel;
    double refCapacity;
    double incr5;
    bool shortRow;
  } cases[] = {
      {"plain", row19("7", "5.5", "9") + "\n", 7, 5.5, 9, false},
      {"single quotes group nothing", row19("'7", "5'", "9") + "\n", 0, 5, 9, false},
      {"double quotes neither", row19("\"7", "5\"", "9") + "\n", 0, 5, 9, false},
      {"a backslash escapes nothing", row19("7\\", "5", "9") + "\n", 7, 5, 9, false},
      {"blanks stay in the field", row19(" 7", " 5.5 ", "9 ") + "\n", 7, 5.5, 9, false},
      {"a tab is no separator", row19("7\t8", "5", "9") + "\n", 7, 5, 9, false},
      {"a carriage return stays in a last line without a line end", row19("7", "5", "9\r"), 7, 5, 9, false},
      {"a row of two fields", "7,5\n", 7, 5, 0, true},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    CapturedMessages m;
    std::vector<GenCostCurve> templates;
    readCostCurveText("header\n" + k.rows, "costs.csv", templates, m.reporter);
    EXPECT_EQ(m.contains("Warning: costs.csv:2: cost-curve row of "), k.shortRow);
    ASSERT_EQ(templates.size(), 1u);
    EXPECT_EQ(templates[0].curveLabel, k.curveLabel);
    EXPECT_EQ(templates[0].refCapacity, k.refCapacity);
    EXPECT_EQ(templates[0].incr5, k.incr5);
  }
}

// A row whose reference capacity is not a positive finite number, or one of whose real
// values is not finite, would give a heat curve of inf or nan: it is refused with a
// warning naming its file, line and value, and is not among the templates.
TEST(OpfCostCurves, RowsThatCannotMakeAFiniteCurveAreRefused) {
  // A row of 19 fields with the reference capacity, the second width and the last increment given.
  const auto row19 = [](std::string_view ref, std::string_view width2 = "10", std::string_view incr5 = "5") {
    return "1," + std::string(ref) + ",0,1,1,0,1,0,100,10,5," + std::string(width2) + ",5,10,5,10,5,10," +
           std::string(incr5) + "\n";
  };
  struct Case {
    const char* what;
    std::string row;
    std::string warning;  // after "Warning: costs.csv:2: "; empty for a row kept
  } cases[] = {
      {"a good row", row19("200"), ""},
      {"a small positive reference capacity", row19("1e-300"), ""},
      {"reference capacity 0", row19("0"), "cost-curve row refused: its reference capacity is 0; it is never chosen"},
      {"an empty reference capacity", row19(""),
       "cost-curve row refused: its reference capacity is empty; it is never chosen"},
      {"one of blanks", row19("  "), "cost-curve row refused: its reference capacity is empty; it is never chosen"},
      {"one that is no number", row19("x12"),
       "cost-curve row refused: its reference capacity is x12; it is never chosen"},
      {"a negative one", row19("-5"), "cost-curve row refused: its reference capacity is -5; it is never chosen"},
      {"minus zero", row19("-0"), "cost-curve row refused: its reference capacity is -0; it is never chosen"},
      {"an infinite one", row19("inf"), "cost-curve row refused: its reference capacity is inf; it is never chosen"},
      {"one too large for a double", row19("1e999"),
       "cost-curve row refused: its reference capacity is 1e999; it is never chosen"},
      {"a NaN one", row19("nan"), "cost-curve row refused: its reference capacity is nan; it is never chosen"},
      {"a NaN width", row19("200", "nan"), "cost-curve row refused: its width 2 is nan; it is never chosen"},
      {"an infinite increment", row19("200", "10", "-inf"),
       "cost-curve row refused: its increment 5 is -inf; it is never chosen"},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    CapturedMessages m;
    std::vector<GenCostCurve> templates;
    readCostCurveText("header\n" + k.row + row19("300"), "costs.csv", templates, m.reporter);
    const bool kept = k.warning.empty();
    ASSERT_EQ(templates.size(), kept ? 2u : 1u);
    EXPECT_EQ(templates.back().refCapacity, 300.0);  // the row after it is read
    EXPECT_EQ(m.lines, kept ? std::vector<std::string>{} : std::vector<std::string>{"Warning: costs.csv:2: " + k.warning});
  }
  // A short row lacks its reference capacity: both warnings.
  CapturedMessages m;
  std::vector<GenCostCurve> templates;
  readCostCurveText("header\n7\n", "costs.csv", templates, m.reporter);
  EXPECT_TRUE(templates.empty());
  EXPECT_EQ(m.lines, (std::vector<std::string>{
                         "Warning: costs.csv:2: cost-curve row of 1 fields; its missing fields read as 0",
                         "Warning: costs.csv:2: cost-curve row refused: its reference capacity is empty; it is never "
                         "chosen"}));
  // The warnings are capped as the others of a file: 20, then one line counting the rest.
  CapturedMessages many;
  std::string rows = "header\n";
  for (int k = 0; k < 25; ++k) rows += row19("0");
  readCostCurveText(rows, "costs.csv", templates, many.reporter);
  EXPECT_TRUE(templates.empty());
  ASSERT_EQ(many.lines.size(), 21u);
  EXPECT_EQ(many.lines[19], "Warning: costs.csv:21: cost-curve row refused: its reference capacity is 0; it is never chosen");
  EXPECT_EQ(many.lines[20], "Warning: costs.csv: 5 more refused cost-curve row warnings not shown");
}

// A refused row is never a candidate: the OPF data and the random numbers drawn are
// those of the same file without it, and a size class whose only row is refused has no
// template (its generator is left out and draws nothing).
TEST(OpfCostCurves, ARefusedRowDrawsNoRandomNumber) {
  // Three templates of class 1 told apart by their scale factors; refused, one more of
  // class 1 and the only one of class 2.
  const std::string refused = row(1, 1, 0, 2) + row(2, 1, -100, 4);
  const std::string withRefused = kHeader + row(1, 1, 200, 1) + refused + row(1, 1, 200, 3) + row(1, 1, 200, 5);
  const std::string without = kHeader + row(1, 1, 200, 1) + row(1, 1, 200, 3) + row(1, 1, 200, 5);
  struct Run {
    std::string pslf;
    std::size_t templates;
    int nextDraw;
    OpfGenerationSummary summary;
  };
  const auto run = [](const std::string& content) {
    Templates t(content);
    CapturedMessages m;
    VELT c = caseWith({{"1", 50, 10}, {"2", 200, 0}, {"3", 80, 20}, {"4", 60, 0}, {"5", 99, 1}});
    c.setReporter(&m.reporter);
    c.readGenCostCurve(t.path);
    std::srand(11);
    const auto s = c.GenerateOPFData();
    const int next = std::rand();
    return Run{c.formatPSLFGenCost(), c.genCostCurves().size(), next,
               OpfGenerationSummary{s.fromTemplates, s.equivalent, s.withoutTemplate, s.busNotInCase}};
  };
  const Run a = run(withRefused), b = run(without);
  EXPECT_EQ(a.templates, 3u);
  EXPECT_EQ(b.templates, 3u);
  EXPECT_EQ(a.pslf, b.pslf);
  EXPECT_EQ(a.nextDraw, b.nextDraw);
  EXPECT_EQ(a.summary.fromTemplates, 4);
  EXPECT_EQ(a.summary.withoutTemplate, 1);  // the generator of 200 MW: class 2 has no template
  // The draws themselves: one per generator given a template, in generator order.
  std::srand(11);
  for (int k = 0; k < 4; ++k) std::rand();
  EXPECT_EQ(a.nextDraw, std::rand());
}

// ---- the OPF records ----

TEST(OpfGeneration, WorkedExampleOfOneTemplate) {
  Templates t(std::string(kHeader) + row(2, 3, 200, 3, 100, 10, 5));
  VELT c = caseWith({{"1", 100, 50}});
  c.readGenCostCurve(t.path);
  const auto summary = c.GenerateOPFData();
  EXPECT_EQ(summary.fromTemplates, 1);
  ASSERT_EQ(c.opfGenerators().size(), 1u);
  const PSLFOPFGen& g = c.opfGenerators()[0];
  EXPECT_EQ(g.bus, 10000);
  EXPECT_EQ(g.name, "'1'");
  EXPECT_EQ(g.id, "'1'");
  EXPECT_EQ(g.kv, 138.0);
  EXPECT_EQ(g.kindCode, "T");
  EXPECT_EQ(g.typeCode, "c");
  EXPECT_EQ(g.curveFlag, 1);
  EXPECT_EQ(g.scaleFactor, 3.0);
  EXPECT_EQ(g.unitFactor, 1.0);
  EXPECT_EQ(g.totalHeat, 125.0);  // not scaled
  EXPECT_EQ(g.pmax, 100.0);
  EXPECT_EQ(g.pmin, 50.0);
  EXPECT_EQ(g.tableFlag, 1);
  EXPECT_EQ(g.blankText, " ");
  EXPECT_EQ(g.lastFlag, 1);
  const PSLFOPFCostCurve& k = c.opfCostCurves()[0];
  const double mw[6] = {k.mw1, k.mw2, k.mw3, k.mw4, k.mw5, k.mw6};
  const double heat[6] = {k.heat1, k.heat2, k.heat3, k.heat4, k.heat5, k.heat6};
  const double expectedMw[6] = {50, 60, 70, 80, 90, 100};
  const double expectedHeat[6] = {150, 157.5, 165, 172.5, 180, 187.5};
  for (int p = 0; p < 6; ++p) {
    EXPECT_DOUBLE_EQ(mw[p], expectedMw[p]) << p;
    EXPECT_DOUBLE_EQ(heat[p], expectedHeat[p]) << p;
  }
}

TEST(OpfGeneration, SizeClassesOf200MW) {
  // One template per class, told apart by its scale factor.
  std::string rows = kHeader;
  for (int sc = 1; sc <= 7; ++sc) rows += row(sc, 1, 200, sc);
  Templates t(rows);
  const double inf = std::numeric_limits<double>::infinity();
  const struct {
    double pt;
    int sizeClass;
  } cases[] = {{99.9, 1}, {100, 2}, {299.9, 2}, {300, 3}, {1099.99, 6}, {1100, 7}, {0, 1}, {-99.9, 1}, {-100, 7},
               {1e12, 7}, {std::nan(""), 7}, {inf, 7}, {-inf, 7}};
  for (const auto& k : cases) {
    SCOPED_TRACE(k.pt);
    VELT c = caseWith({{"1", k.pt, 0}});
    c.readGenCostCurve(t.path);
    c.GenerateOPFData();
    ASSERT_EQ(c.opfGenerators().size(), 1u);
    EXPECT_EQ(c.opfGenerators()[0].scaleFactor, k.sizeClass);
  }
}

TEST(OpfGeneration, EquivalentGeneratorsAreFlatAndDrawNoNumber) {
  Templates t(std::string(kHeader) + row(1, 1, 200, 1) + row(1, 1, 200, 2) + row(1, 1, 200, 3));
  VELT c = caseWith({{"99", 50, 10}, {"1", 50, 10}, {"EQ", 80, 20}, {"eq", 50, 10}, {"X99", 60, 0}});
  c.readGenCostCurve(t.path);
  std::srand(7);
  const int first = std::rand(), second = std::rand(), third = std::rand();
  std::srand(7);
  const auto summary = c.GenerateOPFData();
  EXPECT_EQ(std::rand(), third);  // two draws: one per generator that is not an equivalent
  EXPECT_EQ(summary.equivalent, 3);
  EXPECT_EQ(summary.fromTemplates, 2);
  ASSERT_EQ(c.opfGenerators().size(), 5u);
  EXPECT_EQ(c.opfGenerators()[1].scaleFactor, 1 + first % 3);
  EXPECT_EQ(c.opfGenerators()[3].scaleFactor, 1 + second % 3);  // 'eq' is not an equivalent
  for (int k : {0, 2, 4}) {
    SCOPED_TRACE(k);
    const PSLFOPFGen& g = c.opfGenerators()[k];
    EXPECT_EQ(g.kindCode, "EQ");
    EXPECT_EQ(g.typeCode, "NO");
    EXPECT_EQ(g.curveFlag, 0);
    EXPECT_EQ(g.scaleFactor, 0.0);
    EXPECT_EQ(g.unitFactor, 1.0);
    EXPECT_EQ(g.totalHeat, 0.0);
    EXPECT_EQ(g.tableFlag, 0);
    EXPECT_EQ(g.lastFlag, 1);
    const PSLFOPFCostCurve& curve = c.opfCostCurves()[k];
    EXPECT_EQ(curve.mw1, g.pmin);
    EXPECT_EQ(curve.heat1, 0.0);
    for (double mw : {curve.mw2, curve.mw3, curve.mw4, curve.mw5, curve.mw6}) EXPECT_EQ(mw, g.pmax);
    for (double h : {curve.heat2, curve.heat3, curve.heat4, curve.heat5, curve.heat6}) EXPECT_EQ(h, 0.0);
  }
}

TEST(OpfGeneration, TemplateWithoutWidthsIsFlatAtTheMaximum) {
  Templates t(std::string(kHeader) + row(1, 1, 100, 2, 40, 0, 7));
  VELT c = caseWith({{"1", 50, 10}});
  c.readGenCostCurve(t.path);
  c.GenerateOPFData();
  const PSLFOPFCostCurve& k = c.opfCostCurves()[0];
  EXPECT_EQ(k.mw1, 10.0);
  EXPECT_EQ(k.heat1, 40.0);  // 40 * (50 / 100) * 2
  for (double mw : {k.mw2, k.mw3, k.mw4, k.mw5, k.mw6}) EXPECT_EQ(mw, 50.0);
  for (double h : {k.heat2, k.heat3, k.heat4, k.heat5, k.heat6}) EXPECT_EQ(h, 40.0);
}

// A NaN of a template keeps its sign through the curve: in each sum and product the
// first operand that is not a number is the result, so the file tells "nan" from "-nan"
// as the formulas are written, whatever order the compiler adds in.
TEST(OpfGeneration, NaNsFollowTheFormulasAsWritten) {
  // Base heat -nan; the increments 1, 1, 1, 1 and nan. The reader refuses such a row, so
  // the template is given to the generation as it stands.
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const GenCostCurve t{.curveLabel = 1, .refCapacity = 200, .auxValueA = 0, .typeNumber = 1, .sizeClass = 1,
                       .auxCode = 0, .scaleFactor = 1, .auxValueB = 0, .baseHeat = std::copysign(nan, -1.0),
                       .width1 = 10, .incr1 = 1, .width2 = 10, .incr2 = 1, .width3 = 10, .incr3 = 1,
                       .width4 = 10, .incr4 = 1, .width5 = 10, .incr5 = std::copysign(nan, 1.0)};
  const std::vector<Bus> buses{busRecord(1, "'A'", 138.0)};
  const std::vector<Generator> generators{generatorRecord(1, "'1'", 50, 0)};
  std::vector<PSLFOPFGen> opfGenerators;
  std::vector<PSLFOPFCostCurve> costCurves;
  CapturedMessages m;
  generateOpfData(buses, generators, std::span(&t, 1), opfGenerators, costCurves, m.reporter);
  ASSERT_EQ(costCurves.size(), 1u);
  const PSLFOPFGen& g = opfGenerators[0];
  EXPECT_TRUE(std::isnan(g.totalHeat) && std::signbit(g.totalHeat));
  const PSLFOPFCostCurve& k = costCurves[0];
  for (double h : {k.heat1, k.heat2, k.heat3, k.heat4, k.heat5}) EXPECT_TRUE(std::isnan(h) && std::signbit(h)) << h;
  EXPECT_TRUE(std::isnan(k.heat6) && !std::signbit(k.heat6));  // nan + -nan
  EXPECT_EQ(k.mw6, 50.0);
}

TEST(OpfGeneration, TypeLetters) {
  const struct {
    int type;
    const char* letter;
  } cases[] = {{1, "g"}, {2, "o"}, {3, "c"}, {4, "n"}, {5, "b"}, {6, "t"}, {7, "o"}, {0, ""}, {8, ""}, {-1, ""}};
  for (const auto& k : cases) {
    Templates t(std::string(kHeader) + row(1, k.type));
    VELT c = caseWith({{"1", 50, 0}});
    c.readGenCostCurve(t.path);
    c.GenerateOPFData();
    EXPECT_EQ(c.opfGenerators()[0].typeCode, k.letter) << k.type;
  }
}

TEST(OpfGeneration, SecondCallAppendsASecondPair) {
  Templates t(std::string(kHeader) + row(1));
  VELT c = caseWith({{"1", 50, 0}, {"EQ", 50, 0}});
  c.readGenCostCurve(t.path);
  c.GenerateOPFData();
  c.GenerateOPFData();
  EXPECT_EQ(c.opfGenerators().size(), 4u);
  EXPECT_EQ(c.opfCostCurves().size(), 4u);
}

TEST(OpfGeneration, GeneratorWithoutATemplateOfItsClassIsLeftOutAndDrawsNothing) {
  Templates t(std::string(kHeader) + row(1));
  VELT c = caseWith({{"1", 50, 0}, {"2", 500, 0}, {"3", 60, 0}});
  CapturedMessages m;
  c.setReporter(&m.reporter);
  c.readGenCostCurve(t.path);
  std::srand(3);
  std::rand();
  std::rand();
  const int third = std::rand();
  std::srand(3);
  const auto summary = c.GenerateOPFData();
  EXPECT_EQ(std::rand(), third);
  EXPECT_EQ(summary.withoutTemplate, 1);
  ASSERT_EQ(c.opfGenerators().size(), 2u);
  ASSERT_EQ(c.opfCostCurves().size(), 2u);
  EXPECT_EQ(c.opfGenerators()[1].id, "'3'");
  EXPECT_EQ(c.opfCostCurves()[1].id, "'3'");
  EXPECT_EQ(m.lines, std::vector<std::string>({"No cost-curve template of size class 4 for the generator at bus 10000 "
                                               "with id '2'; it gets no OPF data"}));
  // An empty table leaves every such generator out.
  VELT empty = caseWith({{"1", 50, 0}, {"EQ", 50, 0}});
  empty.setReporter(&m.reporter);
  EXPECT_EQ(empty.GenerateOPFData().withoutTemplate, 1);
  EXPECT_EQ(empty.opfGenerators().size(), 1u);
}

TEST(OpfGeneration, GeneratorOnABusNotInTheCaseHasKvZero) {
  Templates t(std::string(kHeader) + row(1));
  VELT c = readRaw(rawCase({"1,'A',138.0", "", "", "777,'1',0,0,0,0,1.0,0,100,0,1,0,0,1,1,100,50,0"}));
  CapturedMessages m;
  c.setReporter(&m.reporter);
  c.readGenCostCurve(t.path);
  EXPECT_EQ(c.GenerateOPFData().busNotInCase, 1);
  EXPECT_EQ(c.opfGenerators()[0].kv, 0.0);
  EXPECT_EQ(c.opfCostCurves()[0].kv, 0.0);
  EXPECT_TRUE(m.contains("The generator at bus 777 with id '1' names a bus that is not in the case; its kv is 0.0"));
}

// ---- the PSLF OPF data file ----

// tests/golden/opf/small_case.opf was written by hand from the line formats: two
// generators (one from its class's only template, one equivalent), a load, a branch,
// a two-winding and a three-winding transformer.
TEST(OpfPslfFile, SmallCaseMatchesTheHandWrittenGolden) {
  VELT c;
  c.setIBeginBus(10000);
  ASSERT_TRUE(c.readPTI33Raw(test::fixturePath("opf/small_case.raw")));
  c.readGenCostCurve(test::fixturePath("opf/one_template_per_class.csv"));
  c.GenerateOPFData();
  TempDir dir;
  ASSERT_TRUE(c.printPSLFGenCost(dir.file("small_case.opf")));
  EXPECT_EQ(test::readFile(dir.file("small_case.opf")),
            test::withPlatformLineEnds(test::readFile(test::sourcePath("tests/golden/opf/small_case.opf"))));
}

TEST(OpfPslfFile, EmptySectionsFollowEachOther) {
  const auto lines = test::writtenLines(VELT().formatPSLFGenCost());
  EXPECT_EQ(lines, std::vector<std::string>({"# OPF data Fri May 26 11:11:11 2017", " ", "bus", "generator",
                                             "linear incremental heat curve", "cubic heat curve", "load", "svd",
                                             "branch", "transformer", "end"}));
}

TEST(OpfPslfFile, ElementsOnBusesNotInTheCaseGetAnEmptyNameAndKvZero) {
  const VELT c = readRaw(rawCase({"1,'A',138.0", "5,'L1'", "", "", "1,6,'C1'", "7,1,0,'T1'\n0,0.1,100\n1.0\n1.0"}));
  CapturedMessages m;
  VELT copy = c;
  copy.setReporter(&m.reporter);
  const auto lines = test::writtenLines(copy.formatPSLFGenCost());
  EXPECT_EQ(lines[8], "5\t\"\"\t0.000000\t\"L1\"\t:\t1");
  EXPECT_EQ(lines[11], "10000\t\"BUS10000\"\t138.000000\t6\t\"\"\t0.000000\t\"C1\"\t1\t:\t1\t0\t1000.000000");
  EXPECT_EQ(lines[13], "7\t\"\"\t0.000000\t10000\t\"BUS10000\"\t138.000000\t\"T1\"\t:\t1\t0\t1000.000000\t1");
  EXPECT_EQ(m.lines.size(), 3u);
  EXPECT_TRUE(m.contains("PSLF OPF data: the load at bus 5 with id 'L1' names bus 5, which is not in the case"));
}

TEST(OpfPslfFile, QuoteCleanUpRemovesAtMostTwoQuotes) {
  VELT c;
  c.setVpBus(0, {busRecord(1, "'O'HARE'", 1), busRecord(2, "'ONE", 1), busRecord(3, "NONE", 1)});
  const auto lines = test::writtenLines(c.formatPSLFGenCost());
  EXPECT_EQ(lines[3], "1\t\"OHARE'\"\t1.000000\t:\t1");
  EXPECT_EQ(lines[4], "2\t\"ONE\"\t1.000000\t:\t1");
  EXPECT_EQ(lines[5], "3\t\"NONE\"\t1.000000\t:\t1");
}

TEST(OpfPslfFile, WriterReportsWhetherTheFileWasWritten) {
  TempDir dir;
  const VELT c;
  EXPECT_FALSE(c.printPSLFGenCost(dir.file("missing/x.opf")));
  writeFile(dir.file("x.opf"), std::string(10000, 'x'));
  EXPECT_TRUE(c.printPSLFGenCost(dir.file("x.opf")));
  EXPECT_EQ(test::readFile(dir.file("x.opf")), c.formatPSLFGenCost());
}

// ---- the messages of one per record, capped ----

// Generators at buses that are not in the case, without a template of their size class:
// two messages each, the first 20 of each kind shown and the rest counted after them.
// The cap hides messages only; every generator is counted.
TEST(OpfMessages, GenerationShowsTwentyOfEachKindAndCountsTheRest) {
  const struct {
    int generators;
    std::vector<std::string> closing;
  } cases[] = {
      {20, {}},
      {21,
       {"OPF data: 1 more messages of generators at buses not in the case not shown",
        "OPF data: 1 more messages of generators without a cost-curve template of their size class not shown"}},
      {200000,
       {"OPF data: 199980 more messages of generators at buses not in the case not shown",
        "OPF data: 199980 more messages of generators without a cost-curve template of their size class not shown"}},
  };
  const std::vector<Bus> buses{busRecord(1, "'A'", 138.0)};
  for (const auto& k : cases) {
    SCOPED_TRACE(k.generators);
    std::vector<Generator> generators;
    for (int g = 0; g < k.generators; ++g) generators.push_back(generatorRecord(1000 + g, "'1'", 50, 0));
    CapturedMessages m;
    std::vector<PSLFOPFGen> opfGenerators;
    std::vector<PSLFOPFCostCurve> curves;
    const OpfGenerationSummary summary = generateOpfData(buses, generators, {}, opfGenerators, curves, m.reporter);
    EXPECT_EQ(summary.busNotInCase, k.generators);
    EXPECT_EQ(summary.withoutTemplate, k.generators);
    ASSERT_EQ(m.lines.size(), 40 + k.closing.size());
    EXPECT_EQ(m.lines[0], "The generator at bus 1000 with id '1' names a bus that is not in the case; its kv is 0.0");
    EXPECT_EQ(m.lines[1], "No cost-curve template of size class 1 for the generator at bus 1000 with id '1'; it gets "
                          "no OPF data");
    EXPECT_EQ(m.lines[39], "No cost-curve template of size class 1 for the generator at bus 1019 with id '1'; it gets "
                           "no OPF data");
    EXPECT_EQ(std::vector<std::string>(m.lines.begin() + 40, m.lines.end()), k.closing);
  }
}

// 200,000 loads on buses that are not in the case: every one is written, 20 messages
// name one each and one line counts the rest; the next file shows its first 20 again.
TEST(OpfMessages, PslfFileShowsTwentyAndCountsTheRest) {
  constexpr int kLoads = 200000;
  const std::vector<Bus> buses{busRecord(1, "'A'", 138.0)};
  std::vector<Load> loads;
  for (int l = 0; l < kLoads; ++l) loads.push_back(loadRecord(1000 + l, "'L'"));
  const PslfOpfInput input{.buses = buses, .generators = {}, .costCurves = {}, .loads = loads, .branches = {},
                           .xfmrs = {}};
  CapturedMessages m;
  for (int file = 0; file < 2; ++file) {
    SCOPED_TRACE(file);
    m.lines.clear();
    const TextBuffer text = formatPslfOpfData(input, m.reporter);
    EXPECT_EQ(std::count(text.view().begin(), text.view().end(), '\n'), 12 + kLoads);  // 11 fixed lines, one bus
    ASSERT_EQ(m.lines.size(), 21u);
    EXPECT_EQ(m.lines[0], "PSLF OPF data: the load at bus 1000 with id 'L' names bus 1000, which is not in the case; "
                          "written with an empty name and kv 0.0");
    EXPECT_EQ(m.lines[20], "PSLF OPF data: 199980 more messages of elements on buses not in the case not shown");
  }
}

}  // namespace
}  // namespace vavuriv
