/*
 * Derives from a finished ConversionResult what a host reports beside the pipeline's outputs:
 * record counts per family, join totals, the strict verdict and the name map's CSV text. The
 * result is only read, and writing the text anywhere is left to the caller. Functions that need a
 * fragment's statistics walk r.fragments, pass over those not read, and take the case at number -
 * 1, because fragment numbers start at 1.
 */
#include "driver/host_outputs.h"

#include "case/names.h"

namespace vavuriv {

std::vector<std::pair<Family, std::size_t>> combinedRecordCounts(const ConversionResult& r) {
  std::vector<std::pair<Family, std::size_t>> counts;
  // Any output version other than 35 is counted by the sections of version 33.
  const int version = r.outputVersion == 35 ? 35 : 33;
  for (const Family f : sectionFamilies(version)) {
    const std::size_t k = static_cast<std::size_t>(f);
    if (r.form != CaseForm::complete && kFamilies[k].completeOnly) continue;
    std::size_t n = r.combinedRecords[k];
    // With 120 branches and 5 switching devices, a version 33 output reports 125 branches.
    if (version == 33 && f == Family::branch) n += r.combinedRecords[static_cast<std::size_t>(Family::switchingDevice)];
    counts.emplace_back(f, n);
  }
  return counts;
}

JoinTotals joinTotals(const ConversionResult& r) {
  JoinTotals t;
  for (const FragmentOutcome& f : r.fragments) {
    if (!f.read) continue;
    const ReadStats& stats = r.cases[static_cast<std::size_t>(f.number - 1)].readStats();
    t.boundaryBuses += static_cast<std::size_t>(stats.joinedBuses);
    t.resolved += static_cast<std::size_t>(stats.resolvedAcross);
    for (const auto& references : stats.unresolved) t.unresolved += references.size();
  }
  // Merged elements are a finding of combining, not of any one fragment, so they are summed
  // outside the loop.
  for (const std::size_t n : r.combineFindings.merged) t.merged += n;
  return t;
}

bool strictFailure(const ConversionResult& r) {
  if (!r.combineFindings.conflicts.empty() || !r.combineFindings.loudConflicts.empty()) return true;
  for (const FragmentOutcome& f : r.fragments) {
    if (!f.read) continue;
    for (const auto& references : r.cases[f.number - 1].readStats().unresolved)
      if (!references.empty()) return true;
    if (r.cases[f.number - 1].readStats().changeCase) return true;
  }
  return false;
}

std::string quotedCsvField(std::string_view text) {
  std::string s = "\"";
  // A text a"b comes out as "a""b"; an empty text still gives a pair of quotes.
  for (char ch : text) {
    if (ch == '"') s.push_back('"');
    s.push_back(ch);
  }
  s.push_back('"');
  return s;
}

std::string nameMapText(const ConversionResult& r) {
  std::string s = r.anonymised ? "Family,Input Fragment,Key,Original Name,New Name\n"
                               : "Input Fragment,Original Bus Number,Original Bus Name,New Assigned Bus Number\n";
  // One cursor runs through replacedNames alongside the fragments. It moves on only while the
  // row's fragment matches, so a row out of fragment order would stop it and the rows behind it
  // would be missing from the map.
  auto replaced = r.replacedNames.begin();
  for (const FragmentOutcome& f : r.fragments) {
    if (!f.read) continue;
    const ReadStats& stats = r.cases[f.number - 1].readStats();
    for (std::size_t k = 0; k < stats.originalBusNumbers.size(); ++k) {
      // The list of names may be shorter than the list of numbers; a bus beyond its end gets an
      // empty name.
      const std::string_view name = k < stats.originalBusNames.size() ? stats.originalBusNames[k] : std::string_view();
      // The bus record's own new number: one that another fragment of a joined
      // conversion defines leaves a gap in this fragment's.
      const int renumbered = k < stats.newBusNumbers.size() ? stats.newBusNumbers[k] : f.firstNewBus + static_cast<int>(k);
      const std::string original = std::to_string(stats.originalBusNumbers[k]);
      // Every text as a spreadsheet shows it (spreadsheetText): a name may begin with "=".
      if (r.anonymised) {
        s += "bus," + std::to_string(f.number) + "," + quotedCsvField(original) + "," +
             quotedCsvField(spreadsheetText(name)) + "," + quotedCsvField("BUS" + std::to_string(renumbered)) + "\n";
      } else {
        s += std::to_string(f.number) + "," + original + "," + quotedCsvField(spreadsheetText(name)) + "," +
             std::to_string(renumbered) + "\n";
      }
    }
    // The rows come fragment by fragment, and only of fragments read.
    for (; replaced != r.replacedNames.end() && replaced->fragment == f.number; ++replaced) {
      s += std::string(nameKindRow(replaced->kind).family) + "," + std::to_string(f.number) + "," +
           quotedCsvField(spreadsheetText(replaced->key)) + "," + quotedCsvField(spreadsheetText(replaced->original)) +
           "," + quotedCsvField(spreadsheetText(replaced->replaced)) + "\n";
    }
  }
  return s;
}

}  // namespace vavuriv
