/*
 * Turns the outcome of a conversion into the text a user reads: progress lines, warnings, failures
 * and the closing summary. The functions print nothing themselves and keep no state; they read the
 * ConversionResult they are given and return strings or lines for the caller. Several section
 * builders return an empty text when they have nothing to tell, so summaryText can join them in a
 * fixed order without testing them. The warning builders append to one shared vector instead,
 * fragment by fragment. Fragment numbers count from 1 while the vectors they index count from 0,
 * and bus ranges leave out their upper end.
 */
#include "cli/report_text.h"

#include <algorithm>
#include <cstdio>
#include <map>
#include <set>
#include <climits>
#include <cstdint>
#include <unordered_map>
#include <unordered_set>
#include <utility>

namespace vavuriv::cli {

namespace {

constexpr std::size_t kNumbersListed = 10;  // bus numbers listed in one warning line

// What ends a folder in a name, as fragmentStem reads it.
constexpr const char* kSeparators = "/\\";

// Only 1 takes the singular, so 0 reads "0 buses". The two forms may hold a verb as well, which
// lets a caller keep subject and verb in agreement.
std::string count(std::size_t n, std::string_view one, std::string_view many) {
  std::string s = std::to_string(n);
  s.push_back(' ');
  s.append(n == 1 ? one : many);
  return s;
}

// The pointer leads into the outcome's own string, so it holds only while that outcome lives
// unchanged.
const char* nameOf(const FragmentOutcome& f) { return f.fileName.empty() ? "(no name)" : f.fileName.c_str(); }

// Appends `lines`, capped: after kWarningCap of them, one line counts the rest.
void appendCapped(std::vector<std::string>& out, std::vector<std::string>& lines, const std::string& prefix,
                  std::string_view restText) {
  // The shown lines are moved out, so `lines` is of no further use to the caller. With three lines
  // more than kWarningCap the closing line says "3 more ... not shown"; at the cap or below it
  // there is no such line.
  const std::size_t shown = std::min<std::size_t>(lines.size(), kWarningCap);
  for (std::size_t k = 0; k < shown; ++k) out.push_back(std::move(lines[k]));
  if (lines.size() > shown)
    out.push_back(prefix + std::to_string(lines.size() - shown) + " more " + std::string(restText) + " not shown");
}

// The fragment read whose new numbers include `number`, or null.
const FragmentOutcome* fragmentGiving(const ConversionResult& r, int number) {
  // The range is half open: a fragment with firstNewBus 101 and nextNewBus 151 gave 101 to 150.
  // Fragments that were not read are passed over, whatever their range holds.
  for (const FragmentOutcome& g : r.fragments)
    if (g.read && number >= g.firstNewBus && number < g.nextNewBus) return &g;
  return nullptr;
}

// "bus 102 of a.raw (fragment 1)", or "bus 102 of this fragment", or less when the
// original numbers were not kept.
std::string busGiven(const ConversionResult& r, const FragmentOutcome& self, int number) {
  const FragmentOutcome* g = fragmentGiving(r, number);
  if (g == nullptr) return "another bus";
  std::string s = "a bus";
  const VELT& giving = r.cases[g->number - 1];
  // Without shared buses or an earlier edition, the distance from the fragment's first new number
  // is the place of the original in the list: 105 with firstNewBus 101 gives index 4, the fifth
  // bus. An index past the end means that the original is not at hand, and the text stays "a bus".
  if (giving.readStats().joinedBuses == 0 && !r.followedEdition) {
    const std::vector<int>& originals = giving.readStats().originalBusNumbers;
    const std::size_t index = static_cast<std::size_t>(number - g->firstNewBus);
    if (index < originals.size()) s = "bus " + std::to_string(originals[index]);
  } else {
    // Buses that share another fragment's number leave gaps: the table tells.
    for (const auto& [original, renumbered] : giving.getMapperInOrder())
      if (renumbered == number) {
        // The first match ends the search; without a match the text stays "a bus" here too.
        s = "bus " + std::to_string(original);
        break;
      }
  }
  // The comparison is by address, so `self` has to be an element of r.fragments and not a copy, or
  // its own bus would be told as another fragment's.
  if (g == &self) return s + " of this fragment";
  return s + " of " + nameOf(*g) + " (fragment " + std::to_string(g->number) + ")";
}

// References to buses that are not in the fragment, per family; the loud ones among them.
void appendReferenceWarnings(std::vector<std::string>& out, const ConversionResult& r, const FragmentOutcome& f) {
  const ReadStats& stats = r.cases[f.number - 1].readStats();
  const std::string file = nameOf(f);
  std::vector<std::string> loud;
  for (int family = 0; family < kFamilyCount; ++family) {
    const std::vector<int>& references = stats.unresolved[family];
    if (references.empty()) continue;
    const std::string familyText(familyName(static_cast<Family>(family)));
    // Counts the references per distinct number, in ascending order: references 7, 3, 7 give 3
    // once and 7 twice, so the line speaks of 3 references and lists "3, 7". The loud warnings
    // below use the same counts.
    std::map<int, std::size_t> perNumber;
    for (int n : references) ++perNumber[n];

    // Two counts steer the grammar: the verb follows the number of references, the nouns "bus" and
    // "number" the number of distinct buses. Three references to one missing bus read "3
    // references ... to a bus not in this fragment keep their original number".
    std::string line = "Warning: " + file + ": " + count(references.size(), "reference", "references") + " in " +
                       familyText + " records to " + (perNumber.size() == 1 ? "a bus" : "buses") +
                       (r.joined ? " of no fragment " : " not in this fragment ") +
                       (r.anonymised ? (references.size() == 1 ? "takes a new number" : "take new numbers") +
                                           std::string(" of the tie table, after every fragment's own numbers; originals")
                                     : std::string(references.size() == 1 ? "keeps its" : "keep their") +
                                           " original number" + (perNumber.size() == 1 ? "" : "s")) +
                       ": ";
    std::size_t listed = 0;
    for (const auto& [number, times] : perNumber) {
      // Tested before a number is added, so ten numbers end without a remainder and twelve end in
      // "... (2 more)".
      if (listed == kNumbersListed) {
        line += ", ... (" + std::to_string(perNumber.size() - listed) + " more)";
        break;
      }
      if (listed++ > 0) line += ", ";
      line += std::to_string(number);
    }
    out.push_back(std::move(line));

    // A second pass looks for kept numbers that fall among the new ones. If the run gave 1 to 500
    // and a reference still says 102, it now names whichever bus received 102 instead of the
    // missing one, and a reader of the output could not tell; hence a louder warning for each such
    // number.
    for (const auto& [number, times] : perNumber) {
      // Anonymised, the reference took a number of its own: it names no bus of this run.
      if (r.anonymised || number < r.firstNewBus || number >= r.nextNewBus) continue;
      loud.push_back("WARNING: " + file + ": bus " + std::to_string(number) + ", referred to by " + familyText +
                     " records (" + count(times, "reference", "references") +
                     "), is not in this fragment and keeps its number, which this run gave to " +
                     busGiven(r, f, number) + ": " + (times == 1 ? "the reference now names" : "they now name") +
                     " that bus");
    }
  }
  // The prefix is in capitals like the lines it closes, so the count of those not shown stays as
  // loud as they are. The per-family lines above went straight to `out` and are not capped here.
  appendCapped(out, loud, "WARNING: " + file + ": ", "references to bus numbers given in this run");
}

// Bus numbers that an earlier bus record of the fragment already carries.
void appendRepeatedBusWarnings(std::vector<std::string>& out, const ConversionResult& r, const FragmentOutcome& f) {
  const VELT& c = r.cases[f.number - 1];
  const ReadStats& stats = c.readStats();
  const std::string file = nameOf(f);
  std::vector<std::string> repeated;
  // The new number is looked up for the original one; when the lookup gives null, the number in
  // brackets is left out.
  const auto firstRecord = [&](int original) {
    std::string s = " the bus-number table and the references of this fragment use its first record";
    if (const int* first = c.newNumberOf(original)) s += " (" + std::to_string(*first) + ")";
    return s;
  };
  if (stats.duplicateBuses.empty()) {
    // No bus number occurs twice: nothing to look for.
  } else if (stats.originalBusNumbers.size() == stats.newBusNumbers.size()) {
    // The two lists have the same length here and are read in parallel: originals 5, 8, 5 with new
    // numbers 1, 2, 3 report that 5 occurs again with new number 3. When the lengths differ, a
    // place no longer pairs an original with its new number, and the branch below names the
    // repeated number alone.
    std::unordered_set<int> seen;
    for (std::size_t k = 0; k < stats.originalBusNumbers.size(); ++k) {
      const int original = stats.originalBusNumbers[k];
      // The insertion succeeds for the first record, which is no repetition. A number held by
      // three records therefore gives two lines.
      if (seen.insert(original).second) continue;
      repeated.push_back("Warning: " + file + ": bus number " + std::to_string(original) + " occurs again (new number " +
                         std::to_string(stats.newBusNumbers[k]) + ");" + firstRecord(original));
    }
  } else {
    for (int original : stats.duplicateBuses)
      repeated.push_back("Warning: " + file + ": bus number " + std::to_string(original) + " occurs again;" +
                         firstRecord(original));
  }
  appendCapped(out, repeated, "Warning: " + file + ": ", "repeated bus numbers");
}

// The format keeps six significant digits and drops trailing zeros, so 100.0 reads "100". The
// identity check compares these texts, so two values that agree to six digits count as equal.
std::string numberText(double value) {
  char text[32];
  std::snprintf(text, sizeof text, "%g", value);
  return text;
}

// The case identification fields in which fragment f differs from the combined case's:
// those of `first`, or the default ones when null.
void appendCaseIdentityWarnings(std::vector<std::string>& out, const ConversionResult& r, const FragmentOutcome* first,
                                const FragmentOutcome& f) {
  // A fragment without a case identification has nothing to compare, and the same goes below for
  // the fragment it would be compared with: both cases return without a warning.
  const auto& mine = r.cases[f.number - 1].caseIdentities();
  if (mine.empty()) return;
  // The values compared with and the words that name their source have to change together: both
  // start as the default case's and both are replaced when `first` is given.
  CaseIdentity combined = defaultCaseIdentity();
  std::string where = "the combined case (fragment 1 not read) has its default ";
  if (first != nullptr) {
    const auto& theirs = r.cases[first->number - 1].caseIdentities();
    if (theirs.empty()) return;
    combined = theirs.front();
    where = std::string(nameOf(*first)) + " (fragment " + std::to_string(first->number) + ") has ";
  }
  // Compares the texts that would be printed, so a warning cannot show two values that look alike.
  // Equal values add no line, and a fragment can get up to four lines, one per field.
  const auto differs = [&](std::string_view field, const std::string& value, const std::string& held) {
    if (value == held) return;
    out.push_back("Warning: " + std::string(nameOf(f)) + " (fragment " + std::to_string(f.number) + ") has " +
                  std::string(field) + " " + value + " where " + where + held + "; the combined case holds " + held +
                  ", so the per-unit values and ratings of " + nameOf(f) + " mean something else there");
  };
  const CaseIdentity& a = mine.front();
  differs("base MVA", numberText(a.sbase), numberText(combined.sbase));
  differs("base frequency", numberText(a.basfrq), numberText(combined.basfrq));
  differs("XFRRAT", std::to_string(a.xfrrat), std::to_string(combined.xfrrat));
  differs("NXFRAT", std::to_string(a.nxfrat), std::to_string(combined.nxfrat));
}

void appendFragmentWarnings(std::vector<std::string>& out, const ConversionResult& r, const FragmentOutcome& f) {
  appendReferenceWarnings(out, r, f);
  appendRepeatedBusWarnings(out, r, f);
}

// An error code that is not set gives an empty text, not the system's message for success.
std::string reason(const std::error_code& e) { return e ? e.message() : std::string(); }
// An empty reason stays empty, so that a line without a known reason ends with no dangling colon.
std::string withReason(const std::string& why) { return why.empty() ? why : ": " + why; }

// Why an output was not written: it is an input, or the system's reason when known.
std::string whyNotWritten(int isFragment, const std::error_code& e) {
  // A nonzero value is the number, counted from 1, of the input that lies at the output path. It
  // goes before the system's error, which is only asked when the path is no input.
  if (isFragment != 0) return "it is input " + std::to_string(isFragment) + " of this run";
  return reason(e);
}
std::string whyNotWritten(const FragmentOutcome& f) { return whyNotWritten(f.outputIsFragment, f.writeError); }

// "Fragments: 2 converted, 1 failed (of 3)" and a line per fragment that failed.
std::string fragmentsSummary(const ConversionResult& r) {
  std::size_t converted = 0;
  std::string failures;
  for (const FragmentOutcome& f : r.fragments) {
    // Reading is tested first, so a fragment that could not be read is told once, with the read
    // error, and not as a failed write.
    if (!f.read) {
      failures += "  could not be read: " + std::string(nameOf(f)) + withReason(reason(f.readError)) + "\n";
    } else if (!f.written) {
      failures += "  output not written: " + std::string(nameOf(f)) + withReason(whyNotWritten(f)) + "\n";
    } else {
      ++converted;
    }
  }
  // The cases count the fragments given, the outcomes those the run came to. The difference is
  // unsigned and relies on there being no more outcomes than cases. With 5 given, 3 outcomes and 2
  // of them converted, the line reads "2 converted, 1 failed, 2 not read (of 5)".
  const std::size_t given = r.cases.size();
  const std::size_t notRead = given - r.fragments.size();
  std::string s = "Fragments: " + std::to_string(converted) + " converted, " +
                  std::to_string(r.fragments.size() - converted) + " failed";
  if (notRead > 0) s += ", " + std::to_string(notRead) + (r.cancelled ? " not read after the cancel" : " not read");
  s += " (of " + std::to_string(given) + ")\n" + failures;
  if (r.failedUnexpectedly) s += "  the conversion failed unexpectedly (see its message on standard error)\n";
  return s;
}

// A new edition: per fragment and in all, the buses that kept their numbers, the new
// ones and those gone; the earlier fragments no fragment matched.
std::string editionSummary(const ConversionResult& r) {
  if (!r.followedEdition) return {};
  const EditionCounts& e = r.edition;
  const auto counts = [](std::size_t kept, std::size_t fresh, std::size_t gone) {
    return std::to_string(kept) + " kept, " + std::to_string(fresh) + " new, " + std::to_string(gone) + " gone";
  };
  // These totals count buses over the whole edition; the lines that follow split them by fragment.
  // An empty folder name stands for the current directory and is shown as ".".
  std::string s = "Numbers of the earlier edition in " + (e.folder.empty() ? std::string(".") : e.folder) + ": " +
                  counts(e.kept, e.fresh, e.gone) + " (buses)";
  s += e.fresh > 0 || e.gone > 0 ? "; new buses are numbered after " + std::to_string(e.largestKept) +
                                       ", the largest it gave: the numbers are not gapless\n"
                                 : "\n";
  for (const EditionFragment& f : e.fragments) {
    // The place is not checked, so the edition's fragment numbers must lie between 1 and the
    // number of outcomes.
    const FragmentOutcome& o = r.fragments[static_cast<std::size_t>(f.fragment - 1)];
    s += "  fragment " + std::to_string(f.fragment) + " (" + nameOf(o) + "): ";
    s += f.earlierFragment == 0 ? "a new fragment (no earlier fragment has its stem), "
                                : "earlier fragment " + std::to_string(f.earlierFragment) + ", ";
    s += counts(f.kept, f.fresh, f.gone) + "\n";
  }
  // An earlier fragment without a successor appears in none of the lines above, as those go by the
  // fragments of this run; its buses are told here.
  for (const FragmentTableRow& g : e.goneFragments)
    s += "  earlier fragment " + std::to_string(g.fragment) + " (stem " + g.stem + "): no fragment has its stem, " +
         count(static_cast<std::size_t>(g.buses), "bus", "buses") + " gone\n";
  // Device and text names are replaced in an anonymised run alone, so a plain run gets neither of
  // the two texts. Without an earlier name map there is nothing to carry the names over from.
  if (r.anonymised && e.namesPath.empty())
    s += "No name map of the earlier edition in " + (e.folder.empty() ? std::string(".") : e.folder) +
         " (--names-from FILE): device and text names (T<n>, ..., TEXT<n>) are generated afresh\n";
  else if (r.anonymised)
    s += "Names of the earlier edition from " + e.namesPath + ": " + std::to_string(e.namesKept) + " kept, " +
         std::to_string(e.namesFresh) + " new (devices and texts); new names are numbered after the largest of "
         "their kind\n";
  return s;
}

std::string busNumbersSummary(const ConversionResult& r) {
  // nextNewBus is one past the last number given, so equal ends mean that no bus got a new number;
  // from 1001 to 1051 the line reads "1001 to 1050 (50 buses)". The edition's text follows in both
  // cases, because an edition that kept its numbers still has something to tell when no new one
  // was given.
  if (r.nextNewBus <= r.firstNewBus) return "New bus numbers: none\n" + editionSummary(r);
  return "New bus numbers: " + std::to_string(r.firstNewBus) + " to " + std::to_string(r.nextNewBus - 1) + " (" +
         count(static_cast<std::size_t>(r.nextNewBus - r.firstNewBus), "bus", "buses") + ")\n" + editionSummary(r);
}

// Anonymised: the new numbers that references to buses their fragment (joined: no
// fragment) does not define took.
std::string tieNumbersSummary(const ConversionResult& r) {
  // These numbers form a half-open range of their own beside the fragments' numbers: firstTieBus
  // 501 and nextTieBus 504 read "501 to 503 (3 numbers, in the tie table)".
  if (!r.anonymised || r.nextTieBus <= r.firstTieBus) return {};
  return "New numbers of buses referred to and not defined" + std::string(r.joined ? " in any fragment: " : " in their fragment: ") +
         std::to_string(r.firstTieBus) + " to " + std::to_string(r.nextTieBus - 1) + " (" +
         count(static_cast<std::size_t>(r.nextTieBus - r.firstTieBus), "number", "numbers") + ", in the tie table)\n";
}

std::string recordsSummary(const ConversionResult& r) {
  std::string s = "Records in the combined case:\n";
  for (const auto& [family, n] : combinedRecordCounts(r)) s += "  " + std::string(familyName(family)) + ": " + std::to_string(n) + "\n";
  return s;
}

std::string filesSummary(const std::vector<OutputFile>& files) {
  // One pass fills two texts and two counts, so the files written come before those not written
  // whatever their order in `files`, and each count can stand ahead of its list.
  std::string written, notWritten;
  std::size_t writtenCount = 0, notWrittenCount = 0;
  for (const OutputFile& file : files) {
    if (file.written) {
      written += "  " + file.path + (file.about.empty() ? "" : " (" + file.about + ")") + "\n";
      ++writtenCount;
    } else {
      notWritten += "  " + file.path + (file.about.empty() ? "" : " (" + file.about + ")") + withReason(file.whyNot) + "\n";
      ++notWrittenCount;
    }
  }
  std::string s = "Files written: " + std::to_string(writtenCount) + "\n" + written;
  if (notWrittenCount > 0) s += "Files not written: " + std::to_string(notWrittenCount) + "\n" + notWritten;
  return s;
}

// What the fragments held that the outputs do not, and in the standard form, when the
// complete form would have kept some of it, a line that says so.
std::string notCarriedOver(const ConversionResult& r) {
  // Holds the lines of what was lost, collected over the fragments that were read; it is tested at
  // the end to choose between the list and "nothing".
  std::string lost;
  bool completeKeeps = false;
  for (const FragmentOutcome& f : r.fragments) {
    if (!f.read) continue;
    const ReadStats& stats = r.cases[f.number - 1].readStats();
    const std::string file = std::string("  ") + nameOf(f) + ": ";
    for (int section = 0; section < kSkippedSectionCount; ++section) {
      const int lines = stats.skippedLines[section];
      // Only sections not read and dropped columns raise this flag. The findings further down
      // leave it as it is, so the closing hint to --complete does not appear on their account
      // alone.
      completeKeeps = completeKeeps || lines > 0;
      if (lines > 0)
        lost += file + count(static_cast<std::size_t>(lines), "line", "lines") + " of " +
                std::string(skippedSectionName(static_cast<SkippedSection>(section))) + " data (section not read)\n";
    }
    // Adds a line for columns dropped from n records, or nothing when n is 0, so the three calls
    // below need no test of their own.
    const auto dropped = [&](int n, std::string_view family, std::string_view columns) {
      completeKeeps = completeKeeps || n > 0;
      if (n > 0)
        lost += file + std::to_string(n) + " " + std::string(family) +
                (n == 1 ? " record" : " records") + " with data in dropped columns (" + std::string(columns) + ")\n";
    };
    dropped(stats.droppedGenerators, "generator", "second to fourth owners, WMOD, WPF");
    dropped(stats.droppedBranches, "branch", "second to fourth owners");
    dropped(stats.droppedXfmrs, "transformer", "second to fourth owners, vector group");
    // One line per family and count: "1 branch record with data in NAME, RATE4, ...".
    std::vector<bool> told(stats.notCarried.size(), false);
    // Each entry not yet told opens a group and gathers the later ones of the same family, the
    // same record count and the same kind of ending. Two branch entries with one record each, NAME
    // and RATE4, become one line; with counts 1 and 2 they stay two, since one count could not
    // speak for both. `told` keeps a gathered entry from opening a line again.
    for (std::size_t k = 0; k < stats.notCarried.size(); ++k) {
      if (told[k]) continue;
      const ReadStats::NotCarried& n = stats.notCarried[k];
      // A line's fields beyond its version's columns are lost whatever version is written.
      const auto longLine = [](const ReadStats::NotCarried& x) { return x.what.substr(0, 7) == "a line "; };
      std::string columns, things;
      for (std::size_t j = k; j < stats.notCarried.size(); ++j) {
        const ReadStats::NotCarried& m = stats.notCarried[j];
        if (told[j] || m.family != n.family || m.records != n.records || longLine(m) != longLine(n)) continue;
        told[j] = true;
        // Texts that begin with "a " or "points " name a thing and read well straight after
        // "with"; the others are column names and need "data in" before them. The test goes by the
        // wording, so a changed wording of `what` can change the sentence.
        const bool thing = m.what.substr(0, 2) == "a " || m.what.substr(0, 7) == "points ";
        std::string& into = thing ? things : columns;
        if (!into.empty()) into += thing ? " and " : ", ";
        into += m.what;
      }
      // Columns NAME and RATE4 give "data in NAME, RATE4"; things found besides are joined with "
      // and ", and things alone stand without "data in".
      std::string what = columns.empty() ? things : "data in " + columns + (things.empty() ? "" : " and " + things);
      lost += file + std::to_string(n.records) + " " + std::string(familyName(n.family)) +
              (n.records == 1 ? " record" : " records") + " with " + what +
              (longLine(n) ? "\n" : " (version 33 has no place for it)\n");
    }
    // These two sections are missing from version 33 as a whole, so the fragment's full record
    // count is what is lost, not a count kept while reading.
    if (r.outputVersion == 33)
      for (const Family gone : {Family::systemWide, Family::substation}) {
        const std::size_t n = f.records[static_cast<std::size_t>(gone)];
        if (n > 0)
          lost += file + count(n, "record", "records") + " of " + std::string(familyName(gone)) +
                  " data (version 33 has no such section; --output-version 35 carries it)\n";
      }
    if (stats.sharedShuntBuses > 0)
      lost += file + count(static_cast<std::size_t>(stats.sharedShuntBuses), "switched shunt", "switched shunts") +
              " on a bus another switched shunt is on: written as records of their own, which version 33 readers "
              "take as one shunt a bus\n";
    if (stats.blankFields > 0)
      lost += file + count(static_cast<std::size_t>(stats.blankFields), "blank field", "blank fields") +
              " read as 0 (--complete reads a blank field as its column's default)\n";
    if (stats.skippedRecordLines > 0)
      lost += file +
              count(static_cast<std::size_t>(stats.skippedRecordLines), "record line whose", "record lines whose") +
              " first field names no bus or number (passed over)\n";
  }
  if (lost.empty()) return "Not carried over: nothing\n";
  std::string s = "Not carried over:\n" + lost;
  if (completeKeeps)
    s += "vavuriv convert --complete carries these sections and columns over\n";
  return s;
}

// GNE records carried over: their integer data is kept as read, and some models hold
// bus numbers there.
std::string gneNote(const ConversionResult& r) {
  std::size_t gne = 0;
  // Sums the counts of the fragments' outcomes; with none the note is left out altogether.
  for (const FragmentOutcome& f : r.fragments) gne += f.records[static_cast<int>(Family::gne)];
  if (gne == 0) return {};
  if (r.anonymised) {
    // Character data are found among the replaced names. The kind alone is not enough to tell
    // them: the key has to be the GNE family name as well.
    std::size_t texts = 0;
    for (const ReplacedName& n : r.replacedNames)
      texts += n.kind == NameKind::text && n.key == familyName(Family::gne) ? 1 : 0;
    return count(gne, "GNE record", "GNE records") + " carried over: their names and " +
           count(texts, "character datum", "character data") +
           " replaced; their MODEL names are kept (they name the model, not the network), and so is their integer "
           "data, as read: where a model holds bus numbers there, they are the original numbers\n";
  }
  return count(gne, "GNE record", "GNE records") +
         " carried over; GNE integer data is kept as read: where a model holds bus numbers there, they are the "
         "original numbers\n";
}

}  // namespace

// Gives a line such as "fragment 2 of 5: a.raw, 120 buses, 1.3 s", without a line end. busCount is
// passed over when the fragment could not be read.
std::string progressLine(const FragmentOutcome& fragment, std::size_t busCount, std::size_t fragmentCount,
                         double seconds) {
  std::string s = "fragment " + std::to_string(fragment.number) + " of " + std::to_string(fragmentCount) + ": " +
                  nameOf(fragment) + ", ";
  s += fragment.read ? count(busCount, "bus", "buses") : std::string("could not be read");
  // snprintf cuts a text that does not fit instead of writing past the buffer, so an absurdly long
  // duration would lose its tail and do no other harm.
  char elapsed[32];
  std::snprintf(elapsed, sizeof elapsed, ", %.1f s", seconds);
  return s + elapsed;
}

// Differs from progressLine in that it gives no bus count: after a good read the time follows the
// name directly, as in "fragment 2 of 5: a.raw, 1.3 s".
std::string readingLine(const FragmentOutcome& fragment, std::size_t fragmentCount, double seconds) {
  std::string s = "fragment " + std::to_string(fragment.number) + " of " + std::to_string(fragmentCount) + ": " +
                  nameOf(fragment);
  if (!fragment.read) s += ", could not be read";
  char elapsed[32];
  std::snprintf(elapsed, sizeof elapsed, ", %.1f s", seconds);
  return s + elapsed;
}

// Gives the percentage to show, or -1 for nothing to show: not on a terminal, a text too small to
// be worth it, or the percentage already on the line. A caller that starts with `shown` at -1, as
// ReadingProgress does, gets 0 % shown as well.
int readingPercent(bool terminal, std::size_t done, std::size_t total, int shown) {
  if (!terminal || total < kProgressTextBytes) return -1;
  // Rounded down: 1000 of 3000 bytes give 33. Taking the smaller of the two keeps the result at
  // 100 when more bytes are reported than the total.
  const int percent = static_cast<int>(std::min(done, total) * 100 / total);
  return percent == shown ? -1 : percent;
}

// Has no line end, because the line is rewritten in place: ReadingProgress puts a carriage return
// into `what` and ends the line itself. As long as the percentage does not fall, the new text is
// no shorter than the old one and covers it.
std::string readingPercentLine(std::string_view what, int percent) {
  return std::string(what) + ", reading " + std::to_string(percent) + " %";
}

std::vector<OutputFile> conversionOutputs(const ConversionResult& r) { return conversionOutputFiles(r); }

// The cases are tested in order: a name map that was not staged failed for its own reason; one
// that was staged is either in place, or the very file at which the commit failed, or held back
// because of another file's failure.
OutputFile nameMapOutput(const std::string& path, bool staged, const std::error_code& why, const ConversionResult& r) {
  if (!staged) return {path, false, reason(why), false, {}};
  // A commit that failed part of the way may still have put this file in place, so the list of
  // files replaced before the failure is asked too. Without it such a map would be told as not
  // written although it is there.
  const bool inPlace = r.committed || std::find(r.replacedBeforeFailure.begin(), r.replacedBeforeFailure.end(), path) !=
                                          r.replacedBeforeFailure.end();
  if (inPlace) return {path, true, {}, false, {}};
  if (path == r.commitFailedPath) return {path, false, reason(r.commitError), false, {}};
  // Marked as held back, which keeps failureLines from telling it as a failure of its own.
  return {path, false, reason(FileError::notPutInPlace), true, {}};
}

// Gathers what went wrong in the order inputs, companions, outputs, and last what it means for the
// files already there. `files` has to hold the outputs of the same run as `r`, since the closing
// lines draw on both.
std::vector<std::string> failureLines(const ConversionResult& r, const std::vector<OutputFile>& files) {
  std::vector<std::string> lines;
  for (const FragmentOutcome& f : r.fragments)
    if (!f.read) lines.push_back("vavuriv: could not read " + std::string(nameOf(f)) + withReason(reason(f.readError)));
  for (const CompanionOutcome& c : r.companions.files)
    if (!c.failure.empty()) lines.push_back("vavuriv: " + c.failure);
  // Files held back get no line each, as they failed only because of another one; that there were
  // some is remembered for the closing line below.
  bool heldBack = false;
  for (const OutputFile& file : files) {
    heldBack = heldBack || file.heldBack;
    if (!file.written && !file.heldBack) lines.push_back("vavuriv: could not write " + file.path + withReason(file.whyNot));
  }
  // At most one of the two closing lines is added. The first needs that nothing was replaced; the
  // second needs a commit that stopped after some files were replaced, and lists them because the
  // folder then holds outputs of two runs.
  if (r.nothingReplaced && heldBack) {
    lines.push_back("vavuriv: nothing was replaced: the outputs of an earlier run stay as they were");
  } else if (!r.committed && !r.nothingReplaced && !r.replacedBeforeFailure.empty()) {
    std::string replaced;
    for (const std::string& path : r.replacedBeforeFailure) replaced += (replaced.empty() ? "" : ", ") + path;
    lines.push_back("vavuriv: files already replaced when " + r.commitFailedPath + " could not be: " + replaced);
  }
  return lines;
}

// Goes through the fragments read in their order, with the identity warnings ahead of the bus
// numbers, references and repetitions, and adds the findings between fragments at the end, the
// loud ones first.
std::vector<std::string> warningLines(const ConversionResult& r) {
  std::vector<std::string> out;
  constexpr int kLargestPsseBus = 999997;
  // Set at the first fragment whose numbers pass the limit, so a long run of later fragments does
  // not repeat the warning.
  bool passed = false;
  // The fragment whose case identification the combined case holds: fragment 1, or null
  // when it was not read (the combined case then holds the default one); joined, the
  // first fragment read.
  const FragmentOutcome* first = !r.fragments.empty() && r.fragments.front().read ? &r.fragments.front() : nullptr;
  // A joined run falls back on the first fragment that was read. Otherwise `first` stays null when
  // fragment 1 was not read, and the others are compared with the default identity.
  if (r.joined && first == nullptr) {
    const auto read = std::find_if(r.fragments.begin(), r.fragments.end(), [](const FragmentOutcome& f) { return f.read; });
    if (read != r.fragments.end()) first = &*read;
  }
  for (const FragmentOutcome& f : r.fragments) {
    if (!f.read) continue;
    // Compared by address: the fragment that gave the identity is not compared with itself.
    if (&f != first) appendCaseIdentityWarnings(out, r, first, f);
    // nextNewBus is one past the last number, hence the 1 taken off: 999998 means that the last
    // bus is 999997, which is still accepted, and 999999 brings the warning.
    if (!passed && f.nextNewBus - 1 > kLargestPsseBus) {
      passed = true;
      out.push_back("WARNING: " + std::string(nameOf(f)) + " (fragment " + std::to_string(f.number) +
                    "): its new bus numbers pass " + std::to_string(kLargestPsseBus) +
                    ", the largest bus number PSS/E accepts (they run to " + std::to_string(f.nextNewBus - 1) + ")");
    }
    appendFragmentWarnings(out, r, f);
  }
  for (const std::string& line : r.combineFindings.loudConflicts.lines) out.push_back("WARNING: " + line);
  for (const std::string& line : r.combineFindings.conflicts.lines) out.push_back("Warning: " + line);
  return out;
}

// What joining did: buses shared, references resolved, elements merged, tables and
// devices renamed, conflicts, references left unresolved, and the islands.
std::string joinSummary(const ConversionResult& r) {
  if (!r.joined) return {};
  const JoinTotals totals = joinTotals(r);
  const std::size_t joinedBuses = totals.boundaryBuses, resolved = totals.resolved, unresolved = totals.unresolved,
                    merged = totals.merged;
  const CombineFindings& found = r.combineFindings;
  std::string s = "Joined:\n";
  s += "  boundary buses defined in more than one fragment: " + std::to_string(joinedBuses) + "\n";
  s += "  references resolved across fragments: " + std::to_string(resolved) + "\n";
  s += "  duplicate elements written once: " + std::to_string(merged);
  // The line on duplicates above is still open: the families with a count are collected first, and
  // the line is then closed with the list in brackets or with a bare line end.
  std::string perFamily;
  for (int family = 0; family < kFamilyCount; ++family) {
    if (found.merged[static_cast<std::size_t>(family)] == 0) continue;
    perFamily += (perFamily.empty() ? "" : ", ") + std::string(familyName(static_cast<Family>(family))) + " " +
                 std::to_string(found.merged[static_cast<std::size_t>(family)]);
  }
  s += perFamily.empty() ? "\n" : " (" + perFamily + ")\n";
  for (const std::string& line : found.renumberedTables.lines) s += "  renumbered in the combined case: " + line + "\n";
  for (const std::string& line : found.renamedDevices.lines) s += "  renamed in the combined case: " + line + "\n";
  // Adds the totals instead of counting the lines, so the number does not depend on how many
  // conflicts were written out as text.
  s += "  conflicts: " + std::to_string(found.conflicts.total + found.loudConflicts.total) + "\n";
  s += "  references to buses of no fragment: " + std::to_string(unresolved) + "\n";
  const Islands& islands = r.islands;
  s += "Islands of the combined case: " + std::to_string(islands.count) + "\n";
  // The first few of each kind, then how many more.
  constexpr std::size_t kIslandsListed = 10;
  // Tells what the lists below leave out: 13 islands give ten lines and then "... and 3 more
  // islands", while ten or fewer add nothing.
  const auto more = [&](std::size_t all, std::string_view what) {
    if (all > kIslandsListed)
      s += "  ... and " + std::to_string(all - kIslandsListed) + " more islands " + std::string(what) + "\n";
  };
  // The bus and the size of an island stand at the same place in two lists, so both need the same
  // length; the island is named by that one bus. The list of islands with several swing buses
  // below works the same way with three.
  for (std::size_t k = 0; k < islands.withoutSwing.size() && k < kIslandsListed; ++k)
    s += "  without a swing bus: the island of bus " + std::to_string(islands.withoutSwing[k]) + " (" +
         count(islands.withoutSwingSizes[k], "bus", "buses") + ")\n";
  more(islands.withoutSwing.size(), "without a swing bus");
  for (std::size_t k = 0; k < islands.severalSwings.size() && k < kIslandsListed; ++k)
    s += "  with " + std::to_string(islands.severalSwingsCounts[k]) + " swing buses: the island of bus " +
         std::to_string(islands.severalSwings[k]) + " (" + count(islands.severalSwingsSizes[k], "bus", "buses") +
         ")\n";
  more(islands.severalSwings.size(), "with more than one swing bus");
  return s;
}

// Weighs whether joining suits these fragments. A joined run is checked for too many conflicts, a
// run that was not joined for references that joining could resolve, so at most one of the two
// pieces of advice is set.
JoinAdvice joinAdvice(const ConversionResult& r) {
  JoinAdvice a;
  // Of each number that a fragment refers to and does not hold: the first two fragments
  // read that hold it (their places in r.fragments), found in one pass over every
  // fragment's buses rather than by asking every fragment for every reference.
  constexpr std::size_t kNone = SIZE_MAX;
  // Keyed by the original bus number. Two places per number are enough: if one holder is the
  // referring fragment itself, the second tells whether another one has the bus as well.
  std::unordered_map<int, std::pair<std::size_t, std::size_t>> holders;
  if (!r.joined) {
    // First enters the numbers that are asked for, so the pass over the buses stores nothing for
    // the many that no reference misses. A number referred to again leaves its entry as it is.
    for (const FragmentOutcome& f : r.fragments) {
      if (!f.read) continue;
      for (const auto& references : r.cases[f.number - 1].readStats().unresolved)
        for (const int n : references) holders.try_emplace(n, kNone, kNone);
    }
    if (!holders.empty())
      for (std::size_t g = 0; g < r.fragments.size(); ++g) {
        if (!r.fragments[g].read) continue;
        // Looks up original numbers and ignores the new ones, because the references in question
        // still speak in original numbers.
        r.cases[r.fragments[g].number - 1].numbering().map.forEach([&](int original, int) {
          const auto it = holders.find(original);
          if (it == holders.end()) return;
          if (it->second.first == kNone)
            it->second.first = g;
          else if (it->second.second == kNone)
            it->second.second = g;
        });
      }
  }
  for (std::size_t k = 0; k < r.fragments.size(); ++k) {
    const FragmentOutcome& f = r.fragments[k];
    if (!f.read) continue;
    const ReadStats& stats = r.cases[f.number - 1].readStats();
    a.boundaryBuses += static_cast<std::size_t>(stats.joinedBuses);
    a.references += stats.busReferences;
    // A joined run has to stop here: its `holders` was not filled, and the lookup with at() below
    // would throw.
    if (r.joined) continue;
    for (const auto& references : stats.unresolved)
      for (const int n : references) {
        // at() finds the number, as the first pass entered the same references of the same
        // fragments.
        const auto& [first, second] = holders.at(n);
        // Counts a reference when a fragment other than k holds the bus. If the first holder is k
        // itself, a second holder has to be another fragment; if fragment 0 alone holds the bus, a
        // reference from fragment 0 does not count and one from fragment 2 does.
        if ((first != kNone && first != k) || second != kNone) ++a.acrossReferences;
      }
  }
  a.conflicts = r.combineFindings.conflicts.total + r.combineFindings.loudConflicts.total;
  // Fragments cut from one plan should agree on most shared buses, so more conflicts than boundary
  // buses speak against it: 12 conflicts with 9 boundary buses set this, 9 with 9 do not.
  a.notOnePlan = r.joined && a.conflicts > a.boundaryBuses;
  // Above this number the advice is given whatever the share. Up to it, at least one reference in
  // a hundred has to cross: 3 of 250 are enough (300 against 250), 3 of 400 are not (300 against
  // 400).
  constexpr std::size_t kAcrossReferences = 10;
  a.joinWouldResolve = !r.joined && (a.acrossReferences > kAcrossReferences ||
                                     (a.acrossReferences > 0 && a.acrossReferences * 100 >= a.references));
  return a;
}

// The line of the summary that JoinAdvice gives, or none.
std::string joinAdviceLine(const ConversionResult& r) {
  // The two kinds of advice exclude each other, since one needs a joined run and the other a run
  // that was not joined, so the order of the tests does not matter.
  const JoinAdvice a = joinAdvice(r);
  if (a.notOnePlan)
    return "The fragments seem not to share one numbering plan: more conflicts (" + std::to_string(a.conflicts) +
           ") than boundary buses (" + std::to_string(a.boundaryBuses) +
           "); without --join the buses of each fragment stay its own\n";
  if (a.joinWouldResolve)
    return "References to buses of other fragments (by their original numbers): " + std::to_string(a.acrossReferences) +
           " of " + count(a.references, "bus reference", "bus references") +
           ", kept as they were; if the fragments share one numbering plan, --join resolves them\n";
  return {};
}

// Anonymised: the names replaced per kind, and whether the originals are kept anywhere.
std::string namesSummary(const ConversionResult& r, const PrivateFiles& privateFiles) {
  if (!r.anonymised) return {};
  std::string s = "Names replaced:\n";
  // A new edition's kept numbers lie outside the run's new ones.
  s += "  bus: " + std::to_string(r.followedEdition ? r.edition.kept + r.edition.fresh
                                                    : static_cast<std::size_t>(r.nextNewBus - r.firstNewBus)) + "\n";
  // Buses were counted above from the number ranges, so their row is passed over here, as are
  // kinds of which no name was given.
  for (const NameKindRow& row : kNameKinds) {
    const std::size_t given = r.namesGiven[static_cast<std::size_t>(row.kind)];
    if (row.kind != NameKind::bus && given > 0) s += "  " + std::string(row.family) + ": " + std::to_string(given) + "\n";
  }
  if (!privateFiles.nameMapAsked)
    s += "No name map was asked for (--name-map FILE): the original names are kept nowhere and cannot be restored\n";
  return s;
}

// Areas kept: the numbers that fragments share with different records; areas
// renumbered: how many numbers were given.
std::string areasSummary(const ConversionResult& r) {
  std::string s;
  if (r.areasRenumbered) {
    // One set of new numbers per kind: several rows can carry the same new number, and it should
    // count once. Rows with new numbers 1, 2, 2 count as 2.
    std::array<std::set<int>, kAreaKindCount> given;
    for (const AreaRow& row : r.areaRows) given[static_cast<std::size_t>(row.kind)].insert(row.renumbered);
    s += "Areas, zones and owners renumbered (the area table holds the originals):";
    for (const AreaKindRow& kind : kAreaKinds)
      s += (kind.kind == AreaKind::area ? " " : ", ") + std::string(kind.plural) + " " +
           std::to_string(given[static_cast<std::size_t>(kind.kind)].size());
    return s + "\n";
  }
  constexpr std::size_t kListedNumbers = 20;
  for (const AreaKindRow& kind : kAreaKinds) {
    // Areas that kept their numbers get one line per kind, and only where fragments share numbers.
    // Of 23 shared numbers 20 are listed, followed by "and 3 more", while the count in the line
    // gives all 23.
    const std::vector<int>& shared = r.sharedAreaNumbers[static_cast<std::size_t>(kind.kind)];
    if (shared.empty()) continue;
    std::string list;
    for (std::size_t k = 0; k < shared.size() && k < kListedNumbers; ++k)
      list += (k == 0 ? "" : ", ") + std::to_string(shared[k]);
    if (shared.size() > kListedNumbers) list += " and " + std::to_string(shared.size() - kListedNumbers) + " more";
    std::string plural(kind.plural);
    // Turns the first letter into a capital by its distance from 'a'. This needs a name that is
    // not empty and begins with a small ASCII letter.
    plural[0] = static_cast<char>(plural[0] - 'a' + 'A');
    s += plural + " shared by number between fragments with different records: " + std::to_string(shared.size()) +
         " (" + list + "): readers merge them; --renumber-areas gives each its own\n";
  }
  return s;
}

// The last line of a run whose table or name map lies among the cases to share.
static std::string tableOrNameMapLine(const PrivateFiles& p);
// The note on the seed is added to the other one and does not replace it, since the seed gives the
// order of the numbers away even when neither table nor name map lies in the folder.
std::string privateFilesLine(const PrivateFiles& p) {
  std::string line = tableOrNameMapLine(p);
  if (p.seedInOutput)
    line += "Out_order_seed.txt in the output folder gives the order of the new bus numbers back: do not share it "
            "with the cases\n";
  return line;
}
static std::string tableOrNameMapLine(const PrivateFiles& p) {
  // The tests go from the fullest combination down to a single file, and their order matters: with
  // both tables and a name map in the folder, the later tests on the table would hold too and
  // would leave the tie table out.
  if (p.tiesInOutput && p.tableInOutput)
    return std::string("Out_global_mapper.csv and ") + std::string(kTieTableName) +
           (p.nameMapInOutput.empty() ? "" : " and the name map " + p.nameMapInOutput) +
           " in the output folder hold the original bus numbers" + (p.nameMapInOutput.empty() ? "" : " and names") +
           ": do not share them with the cases (--private DIR writes them into a folder of their own)\n";
  if (p.tableInOutput && !p.nameMapInOutput.empty())
    return "Out_global_mapper.csv and the name map " + p.nameMapInOutput +
           " in the output folder hold the original bus numbers and names: do not share them with the cases "
           "(--private DIR writes them into a folder of their own)\n";
  if (p.tableInOutput)
    return "Out_global_mapper.csv in the output folder holds the original bus numbers: do not share it with the "
           "cases (--private DIR writes it into a folder of its own)\n";
  if (!p.nameMapInOutput.empty())
    return "The name map " + p.nameMapInOutput +
           " in the output folder holds the original names: do not share it with the cases\n";
  return {};
}

// What each companion file held and what became of it.
std::string companionsSummary(const ConversionResult& r) {
  const CompanionResults& c = r.companions;
  if (!c.given()) return {};
  std::string s = "Companion files:\n";
  for (const CompanionOutcome& o : c.files) {
    s += "  " + o.input + " (" + std::string(companionKindName(o.kind)) + " of fragment " + std::to_string(o.fragment);
    if (o.kind == CompanionKind::seq && o.version != 0) s += ", version " + std::to_string(o.version);
    s += "): ";
    // Says only that there is no output; the failure itself is told by failureLines. Counts would
    // mean nothing for such a file, so the rest of its line is skipped.
    if (!o.read || !o.failure.empty()) {
      s += "not written\n";
      continue;
    }
    // The parts that follow are added only where they have something to tell, so a plain companion
    // ends after the bus fields.
    s += count(o.records, "record", "records") + ", " + count(o.busesRenumbered, "bus field", "bus fields") +
         " renumbered";
    // Both forms passed here include the verb, so 1 reads "1 record names nothing of the case" and
    // 2 reads "2 records name nothing of the case".
    if (o.stale != 0) s += "; " + count(o.stale, "record names", "records name") + " nothing of the case (listed above)";
    if (o.busesNotFound != 0 && !r.anonymised)
      s += "; " + count(o.busesNotFound, "bus field keeps its number", "bus fields keep their numbers") +
           " (no bus of the case)";
    if (o.subsystemsRenumbered != 0)
      s += ", " + count(o.subsystemsRenumbered, "area, zone or owner number", "area, zone and owner numbers") +
           " renumbered";
    if (o.namesReplaced != 0) s += ", " + count(o.namesReplaced, "device name", "device names") + " replaced";
    if (r.anonymised) s += ", comments left out";
    if (o.leftOut != 0)
      s += "; " + count(o.leftOut, "record", "records") + " left out (they would tell original numbers or names)";
    if (!o.unknownModels.empty()) {
      std::string list;
      for (const std::string& m : o.unknownModels) list += (list.empty() ? "" : ", ") + m;
      s += "; parameters not renumbered of " + list;
    }
    std::size_t notCarried = 0;
    // The counts of records without a place in the output version are kept in several parts and
    // told here as one sum.
    for (const std::size_t n : o.seq.notCarried) notCarried += n;
    if (notCarried != 0)
      s += "; " + count(notCarried, "record", "records") + " not carried over into version " +
           std::to_string(r.outputVersion);
    s += "\n";
  }
  if (c.mergedRecords != 0)
    s += "  The combined files hold " + count(c.mergedRecords, "record", "records") +
         " once that several companions hold (models of an area, zone, owner or the whole system" +
         (r.joined ? std::string(", and elements of several fragments") : std::string()) + ")\n";
  // conflictCount can be larger than the number of lines kept in `conflicts`; the difference is
  // told at the end, so the reader knows that the list is not complete.
  if (c.conflictCount != 0) {
    s += "  " + count(c.conflictCount, "copy differs", "copies differ") + " from the first, which is kept:\n";
    for (const std::string& line : c.conflicts) s += "    " + line + "\n";
    if (c.conflictCount > c.conflicts.size())
      s += "    " + std::to_string(c.conflictCount - c.conflicts.size()) + " more not shown\n";
  }
  return s;
}

std::string summaryText(const ConversionResult& r, const std::vector<OutputFile>& files, const OtherRunFiles& others,
                        const PrivateFiles& privateFiles) {
  // The order of these calls is the order of the sections in the summary. Those on ties, joining
  // and advice are empty when they do not apply, and the notes on files not to be shared come
  // last.
  std::string s = fragmentsSummary(r) + busNumbersSummary(r) + tieNumbersSummary(r) + recordsSummary(r) + joinSummary(r) +
                  joinAdviceLine(r) + filesSummary(files);
  if (r.closingFilesLeftOut)
    s += "No fragment could be read: no combined case, bus-number table or name map written (those of an earlier "
         "run stay as they were)\n";
  // Files left by another run are easily taken for outputs of this one when the folder is passed
  // on, so they are counted here with their folder.
  if (others.fragmentFiles > 0)
    s += "Other files in " + (others.folder.empty() ? std::string("the current directory") : others.folder) +
         " from another run: " + count(others.fragmentFiles, "Out_fragment_* file", "Out_fragment_* files") + "\n";
  s += notCarriedOver(r) + gneNote(r) + areasSummary(r) + companionsSummary(r);
  if (privateFiles.areaTableInOutput)
    s += std::string(kAreaTableName) +
         " in the output folder holds the original area, zone and owner numbers: do not share it with the cases "
         "(--private DIR writes it into a folder of its own)\n";
  return s + namesSummary(r, privateFiles) + privateFilesLine(privateFiles);
}

// Goes by the name alone, without looking at the file, and cuts the folder off at either kind of
// slash on every platform. "runs\Out_fragment_1.raw" matches, "Out_fragment_1/a.raw" does not; the
// combined case has to match in full.
bool namedLikeAnOutput(std::string_view fileName) {
  const std::size_t slash = fileName.find_last_of(kSeparators);
  const std::string_view base = slash == std::string_view::npos ? fileName : fileName.substr(slash + 1);
  return base.rfind("Out_fragment_", 0) == 0 || base == "Out_combo.raw";
}

std::vector<std::string> inputWarningLines(const std::vector<std::string>& fragments,
                                           const std::vector<std::optional<FileIdentity>>& identities) {
  std::vector<std::string> out;
  // Shows the input's number counted from 1, which tells two inputs apart when the same path was
  // given twice.
  const auto input = [&](std::size_t k) { return fragments[k] + " (input " + std::to_string(k + 1) + ")"; };
  for (std::size_t k = 0; k < fragments.size(); ++k) {
    if (namedLikeAnOutput(fragments[k]))
      out.push_back("Warning: " + input(k) +
                    " is named like an output of vavuriv, perhaps of an earlier run; it is converted as a fragment, "
                    "and no output of this run replaces it");
    // Identities may be fewer than the fragments or missing for some of them; such an input is not
    // compared, as nothing shows which file it is.
    if (k >= identities.size() || !identities[k]) continue;
    // Looks at the earlier inputs only and stops at the first match, so a pair is told once: if
    // inputs 1, 2 and 4 are one file, 2 and 4 are both told as the same as input 1. An earlier
    // input without an identity cannot match, because this one has a value.
    for (std::size_t j = 0; j < k; ++j) {
      if (identities[j] != identities[k]) continue;
      out.push_back("Warning: " + input(k) + " is the same file as " + input(j) + "; it is converted again");
      break;
    }
  }
  return out;
}

}  // namespace vavuriv::cli
