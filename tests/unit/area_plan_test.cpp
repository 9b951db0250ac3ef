// Areas, zones and owners numbered anew per fragment: every field whose role is one of
// them, in every family, holds a number of the plan; the area table gives the originals
// back field for field; a conversion that keeps them tells the numbers fragments share.
#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>
#include <vector>

#include "case/area_plan.h"
#include "driver/pipeline.h"
#include "driver/restore.h"
#include "support/test_support.h"

namespace vavuriv {
namespace {

using test::rawCase;

// A fragment of buses base+1 .. base+3 holding every family of version 33 whose columns
// name an area, a zone or an owner, each repeated group once (a three-winding
// transformer, one converter, DC bus and DC link of a multi-terminal line), numbering
// its areas, zones and owners from 1, under names beginning with `name`.
std::string fragment(int base, const std::string& name, int slack = 1) {
  const auto b = [base](int k) { return std::to_string(base + k); };
  return rawCase({
      b(1) + ",'" + name + " 1',230.0,3,1,1,1,1.0,0.0,1.1,0.9,1.1,0.9\n" +
          b(2) + ",'" + name + " 2',230.0,1,2,2,2,1.0,0.0,1.1,0.9,1.1,0.9\n" +
          b(3) + ",'" + name + " 3',115.0,1,3,1,4,1.0,0.0,1.1,0.9,1.1,0.9\n",
      b(2) + ",'1',1,2,1,10.0,5.0,0,0,0,0,3,1,0\n",
      b(3) + ",'1',1,0.0,5.0\n",
      b(1) + ",'1',50.0,0.0,99.0,-99.0,1.0,0,100.0,0.0,1.0,0.0,0.0,1.0,1,100.0,200.0,0.0,1,0.4,2,0.3,3,0.2,4,0.1,0,1.0\n",
      b(1) + "," + b(2) + ",'1',0.01,0.1,0.0,100.0,100.0,100.0,0,0,0,0,1,1,0.0,4,0.4,3,0.3,2,0.2,1,0.1\n",
      b(1) + "," + b(2) + "," + b(3) + ",'1',1,1,1,0.0,0.0,2,'" + name + " T',1,2,0.5,3,0.5,0,1.0,0,1.0,''\n"
          "0.0,0.1,100.0,0.0,0.1,100.0,0.0,0.1,100.0,1.0,0.0\n"
          "1.0,230.0,0.0,100.0,100.0,100.0,0,0,1.1,0.9,1.1,0.9,33,0,0.0,0.0,0.0\n"
          "1.0,230.0,0.0,100.0,100.0,100.0,0,0,1.1,0.9,1.1,0.9,33,0,0.0,0.0,0.0\n"
          "1.0,115.0,0.0,100.0,100.0,100.0,0,0,1.1,0.9,1.1,0.9,33,0,0.0,0.0,0.0\n",
      "1," + b(slack) + ",0.0,10.0,'" + name + " A1'\n2,0,0.0,10.0,'" + name + " A2'\n",
      "",
      "'" + name + " VSC',1,0.71,2,0.5,4,0.5,0,1.0,0,1.0\n" + b(1) +
          ",2,1,100.0,1.0,110.0,2.5,50.0,200.0,600.0,1.0,80.0,-80.0\n" + b(2) +
          ",1,1,320.0,1.01,110.0,2.5,50.0,200.0,600.0,1.0,80.0,-80.0,0,100.0\n",
      "",
      "'" + name + " MTDC',1,1,1,1,100.0,100.0,100.0\n" + b(1) +
          ",2,20.5,5.5,0.5,12.5,230.0,0.5,1.0125,1.2,0.8,0.005,500.0,1.5,0.25,1\n"
          "1," +
          b(1) + ",3,2,'" + name + " DC 1',0,0.0,4\n1,1,'1',1,5.5,0.25\n",
      "",
      "1,'" + name + " Z1'\n2,'" + name + " Z2'\n",
      "1,2,'1',10.0\n3,1,'2',5.0\n",
      "1,'" + name + " O1'\n2,'" + name + " O2'\n3,'" + name + " O3'\n4,'" + name + " O4'\n",
      "'" + name + " FACTS'," + b(3) + ",0,1,0.0,0.0,1.0,100.0,9999.0,0.9,1.1,1.0,0.0,0.05,100.0,3,0.0,0.0,0,0,''\n",
      "",
      "'" + name + " GNE','GMODEL',1," + b(2) + ",0,0,0\n1,2\n",
      b(3) + ",'1',1,1,1,2,2,1,0.0,10.0,1.0,0.0,0.0,0.0,1.0,0.0,0.0,0.0,0.0,0.0,0.0,0.0,0.0,0.0,0.0,0.0,0.0,0.0,0.0,0.0,0.0,0.0,0.0\n",
  });
}

// Every area, zone and owner number of a case, per kind, as fields in family order.
std::array<std::vector<int>, kAreaKindCount> fieldsOf(RecordLists& records) {
  std::array<std::vector<int>, kAreaKindCount> fields;
  forEachAreaNumber(records, [&](AreaKind kind, int& n) { fields[static_cast<std::size_t>(kind)].push_back(n); });
  return fields;
}

VELT readComplete(const std::string& path) {
  return test::readRaw(test::readFile(path), 1, nullptr, path, CaseForm::complete);
}

// The numbers visited are those of the columns the description gives the roles, in every
// family: a family whose lines gain such a column, or whose visit leaves a line out, fails.
TEST(AreaPlan, EveryColumnOfTheRolesIsVisitedInEveryFamily) {
  VELT c = test::readRaw(fragment(100, "N"), 10000, nullptr, "case.raw", CaseForm::complete);
  for (const FamilyDescriptor& family : kFamilies) {
    if (!versionHolds(33, family.family)) continue;
    SCOPED_TRACE(std::string(family.name));
    for (const AreaKindRow& kind : kAreaKinds) {
      std::size_t described = 0;
      for (const LineDescription& line : family.describe())
        for (const ColumnInfo* column : columnsIn(line, 33)) described += column->role == kind.role ? 1 : 0;
      std::size_t visited = 0;
      family.forEachNumber(c.recordLists(), kind.role, [&](int&) { ++visited; });
      const std::size_t records = family.size(c.recordLists());
      if (described > 0) {
        EXPECT_GT(records, 0u) << "the fixture holds a record of every family with " << kind.plural;
      }
      EXPECT_EQ(visited, described * records) << kind.plural;
    }
  }
}

struct Converted {
  test::TempDir dir;
  ConversionResult result;
  std::vector<std::string> inputs;
  std::string out() const { return (dir.path() / "out").string(); }
  std::string file(const std::string& name) const { return (dir.path() / "out" / name).string(); }
};

void convert(Converted& c, const std::vector<std::string>& texts, bool join, bool renumber, bool anonymise = false) {
  std::filesystem::create_directories(c.dir.path() / "out");
  for (std::size_t k = 0; k < texts.size(); ++k) {
    std::string name = std::to_string(k + 1);
    name.insert(0, 1, 'f');
    name += ".raw";
    c.inputs.push_back(c.dir.file(name));
    test::writeFile(c.inputs.back(), texts[k]);
  }
  test::CapturedMessages messages;
  ConversionOptions options;
  options.reporter = &messages.reporter;
  options.form = CaseForm::complete;
  options.join = join;
  options.renumberAreas = renumber;
  options.anonymise = anonymise;
  c.result = runConversion(test::cStrings(c.inputs), c.out(), options);
}

std::string fragmentFile(const Converted& c, int k) {
  return c.result.fragments.at(static_cast<std::size_t>(k - 1)).outputPath;  // anonymised: no stem
}

// Two fragments that both number their areas, zones and owners from 1: plain, each gets
// numbers of its own; joined, one plan, a number they share is one. Every field of the
// fragments' files and of the combined case holds a number of the table, the combined
// case's area records are distinct, and restore gives every field its original back.
TEST(AreaPlan, FragmentsNumberingFromOneGetNumbersOfTheirOwnAndComeBack) {
  struct Case {
    const char* label;
    bool join;
    bool anonymise;
    std::size_t combinedAreas;  // area records of the combined case
    int lastArea;               // the highest new area number
  };
  const Case cases[] = {
      {"plain", false, false, 4, 6},
      {"plain, anonymised", false, true, 4, 6},
      {"joined", true, false, 2, 3},
      {"joined, anonymised", true, true, 2, 3},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.label);
    Converted c;
    // Joined: bus 102 is the boundary, in both; plain: their own buses.
    convert(c, {fragment(100, "NORTH"), fragment(k.join ? 101 : 200, "SOUTH", k.join ? 2 : 1)}, k.join, true,
            k.anonymise);
    ASSERT_TRUE(c.result.committed);
    std::vector<AreaRow> rows;
    std::string why;
    ASSERT_TRUE(readAreaTable(c.file(std::string(kAreaTableName)), rows, why)) << why;
    EXPECT_EQ(rows, c.result.areaRows);
    int lastArea = 0;
    for (const AreaRow& r : rows)
      if (r.kind == AreaKind::area) lastArea = std::max(lastArea, r.renumbered);
    EXPECT_EQ(lastArea, k.lastArea);

    const auto numbersOf = [&](int fragment, AreaKind kind) {
      std::set<int> s;
      for (const AreaRow& r : rows)
        if ((fragment == 0 || r.fragment == fragment) && r.kind == kind) s.insert(r.renumbered);
      return s;
    };
    for (int f = 0; f <= 2; ++f) {
      SCOPED_TRACE("fragment " + std::to_string(f));
      const std::string path = f == 0 ? c.file("Out_combo.raw") : fragmentFile(c, f);
      VELT written = readComplete(path);
      const auto fields = fieldsOf(written.recordLists());
      for (const AreaKindRow& kind : kAreaKinds) {
        const std::set<int> plan = numbersOf(f, kind.kind);
        for (const int n : fields[static_cast<std::size_t>(kind.kind)])
          EXPECT_TRUE(n == 0 || plan.count(n) == 1) << kind.name << " " << n << " is not a number of the plan";
      }
      if (f != 0) continue;
      std::set<int> areas;
      for (const Area& a : written.recordLists().get<Family::area>()) areas.insert(a.i);
      EXPECT_EQ(written.recordLists().get<Family::area>().size(), k.combinedAreas);
      EXPECT_EQ(areas.size(), k.combinedAreas) << "the combined case's area records are distinct";
    }

    // Back to the originals, field for field: each fragment's file from its rows, the
    // combined case from all of them (the names stay as written unless anonymised).
    for (int f = 0; f <= 2; ++f) {
      SCOPED_TRACE("restored fragment " + std::to_string(f));
      RestoreRequest request;
      request.input = f == 0 ? c.file("Out_combo.raw") : fragmentFile(c, f);
      request.output = c.dir.file("back.raw");
      request.table = c.file("Out_global_mapper.csv");
      request.areas = c.file(std::string(kAreaTableName));
      request.fragment = f;
      test::CapturedMessages messages;
      const RestoreResult back = restoreFile(request, messages.reporter);
      ASSERT_TRUE(back.written) << back.failure;
      for (const auto& unknown : back.unknownAreas) EXPECT_TRUE(unknown.empty());
      VELT restored = readComplete(request.output);
      if (f == 0 && k.join) {
        // One plan: each field of the combined case is the original of its new number.
        VELT combined = readComplete(c.file("Out_combo.raw"));
        std::map<std::pair<AreaKind, int>, int> original;
        for (const AreaRow& r : rows) original[{r.kind, r.renumbered}] = r.original;
        auto expected = fieldsOf(combined.recordLists());
        for (std::size_t kind = 0; kind < kAreaKindCount; ++kind)
          for (int& n : expected[kind])
            if (n != 0) n = original.at({static_cast<AreaKind>(kind), n});
        EXPECT_EQ(fieldsOf(restored.recordLists()), expected);
        continue;
      }
      if (f == 0) {
        // Family after family, the first fragment's records, then the second's.
        VELT north = readComplete(c.inputs[0]);
        VELT south = readComplete(c.inputs[1]);
        for (const FamilyDescriptor& family : kFamilies)
          for (const AreaKindRow& kind : kAreaKinds) {
            std::vector<int> want;
            family.forEachNumber(north.recordLists(), kind.role, [&](int& n) { want.push_back(n); });
            family.forEachNumber(south.recordLists(), kind.role, [&](int& n) { want.push_back(n); });
            std::vector<int> got;
            family.forEachNumber(restored.recordLists(), kind.role, [&](int& n) { got.push_back(n); });
            EXPECT_EQ(got, want) << family.name << " " << kind.plural;
          }
        continue;
      }
      // A fragment's file: every field as the fragment had it (the buses restored too;
      // names generated when anonymised, which the name map puts back).
      VELT original = readComplete(c.inputs[static_cast<std::size_t>(f - 1)]);
      EXPECT_EQ(fieldsOf(restored.recordLists()), fieldsOf(original.recordLists()));
      if (!k.anonymise) {
        EXPECT_EQ(test::differingFamily(restored.recordLists(), original.recordLists()), "");
      }
    }
  }
}

}  // namespace
}  // namespace vavuriv
