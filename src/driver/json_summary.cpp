/*
 * Turns the outcome of a convert, restore or opf run into a JSON text. Small helpers each make the
 * value for one part of the result; conversionJson, restoreJson and opfJson assemble the parts,
 * append the warnings last and serialise through dump. Keys come out in the order they are
 * assigned, so moving an assignment changes the document. Parts that do not apply to a conversion,
 * such as join, edition or companions, stay as null. WarningLog gathers warnings through its
 * observer during a run and is read here through a pointer that may be null.
 */
#include "driver/json_summary.h"

#include <set>

#include <nlohmann/json.hpp>

#include "driver/host_outputs.h"

namespace vavuriv {

// The keys in the order written: schema_version first.
using json = nlohmann::ordered_json;

namespace {

// A zero error code gives an empty text, which textOrNull turns into null; its message() would
// otherwise put a text for success where a reason is expected.
std::string reason(const std::error_code& e) { return e ? e.message() : std::string(); }

// Why an output was not written: it is an input, or the system's reason when known.
std::string whyNotWritten(int isFragment, const std::error_code& e) {
  // An output that is also an input is explained by that alone, whatever the error code holds. The
  // number counts from 1 and 0 means no input, so 3 gives "it is input 3 of this run".
  if (isFragment != 0) return "it is input " + std::to_string(isFragment) + " of this run";
  return reason(e);
}

// This one error code marks an output as held back; its message still appears as the reason
// through whyNotWritten.
bool heldBack(const std::error_code& e) { return e == FileError::notPutInPlace; }

// A text, or null when empty.
json textOrNull(const std::string& s) { return s.empty() ? json(nullptr) : json(s); }

// [first, next) as {"first", "last", "count"}, or null when empty.
json numberRange(int first, int next) {
  // The upper end is exclusive: first 1 and next 101 give last 100 and count 100. Equal ends mean
  // that no number was given.
  if (next <= first) return nullptr;
  return {{"first", first}, {"last", next - 1}, {"count", next - first}};
}

// The position in counts is the Family value, so the keys follow the order of that enumeration.
// With zeros false a family without records has no key, and a reader must take a missing key as 0.
json familyCounts(const std::array<std::size_t, kFamilyCount>& counts, bool zeros) {
  json out = json::object();
  for (int f = 0; f < kFamilyCount; ++f)
    if (zeros || counts[static_cast<std::size_t>(f)] != 0)
      out[std::string(familyName(static_cast<Family>(f)))] = counts[static_cast<std::size_t>(f)];
  return out;
}

// Sets the three warning keys on the document itself. They are set for a null log too, with empty
// values, so the shape of the document does not depend on whether a log was kept.
json warningsOf(const WarningLog* log, json& document) {
  json warnings = json::array();
  json totals = json::object();
  json messages = json::array();
  if (log != nullptr) {
    for (const WarningLog::Entry& e : log->entries())
      warnings.push_back({{"kind", e.kind},
                          {"file", textOrNull(e.file)},
                          {"line", e.line > 0 ? json(e.line) : json(nullptr)},
                          {"record", nullptr},
                          {"message", e.message}});
    // The totals count every warning added, while the entries above stop at a limit per kind
    // (WarningLog::add), so a total can be larger than the number of entries listed for its kind.
    for (const auto& [kind, n] : log->totals()) totals[kind] = n;
    for (const std::string& m : log->messages()) messages.push_back(m);
  }
  document["warnings"] = std::move(warnings);
  document["warning_totals"] = std::move(totals);
  document["messages"] = std::move(messages);
  return document;
}

// The reason is dropped for a file that was written, even if whyNot holds a text, since
// conversionOutputFiles fills whyNot without looking at the written flag.
json filesOf(const std::vector<OutputFileFacts>& files) {
  json out = json::array();
  for (const OutputFileFacts& f : files)
    out.push_back({{"path", f.path},
                   {"written", f.written},
                   {"reason", f.written ? json(nullptr) : textOrNull(f.whyNot)},
                   {"held_back", f.heldBack},
                   {"about", textOrNull(f.about)}});
  return out;
}

// What fragment f held that its output does not: one entry per kind of loss.
void notCarriedOf(const ConversionResult& r, const FragmentOutcome& f, json& out) {
  const ReadStats& stats = r.cases[static_cast<std::size_t>(f.number - 1)].readStats();
  // A count of 0 adds no entry, so a fragment that lost nothing counted here does not appear in
  // the list at all. The calls below can therefore pass their counts unchecked.
  const auto add = [&](std::string what, std::size_t n, std::string unit) {
    if (n == 0) return;
    out.push_back({{"fragment", f.number}, {"what", std::move(what)}, {"count", n}, {"of", std::move(unit)}});
  };
  for (int section = 0; section < kSkippedSectionCount; ++section)
    add(std::string(skippedSectionName(static_cast<SkippedSection>(section))) + " data (section not read)",
        static_cast<std::size_t>(stats.skippedLines[static_cast<std::size_t>(section)]), "lines");
  add("generator data in dropped columns", static_cast<std::size_t>(stats.droppedGenerators), "records");
  add("branch data in dropped columns", static_cast<std::size_t>(stats.droppedBranches), "records");
  add("transformer data in dropped columns", static_cast<std::size_t>(stats.droppedXfmrs), "records");
  for (const ReadStats::NotCarried& n : stats.notCarried)
    add(std::string(familyName(n.family)) + ": " + std::string(n.what), static_cast<std::size_t>(n.records), "records");
  // These two families were read into the case, so their losses come from the fragment's record
  // counts and not from the read statistics. They are lost only because a version 33 output has no
  // place for them.
  if (r.outputVersion == 33)
    for (const Family gone : {Family::systemWide, Family::substation})
      add(std::string(familyName(gone)) + " data (version 33 has no such section)",
          f.records[static_cast<std::size_t>(gone)], "records");
  add("switched shunts sharing a bus", static_cast<std::size_t>(stats.sharedShuntBuses), "records");
  add("blank fields read as 0", static_cast<std::size_t>(stats.blankFields), "fields");
  add("record lines whose first field names no bus or number", static_cast<std::size_t>(stats.skippedRecordLines),
      "lines");
}

json fragmentOf(const ConversionResult& r, const FragmentOutcome& f) {
  json j = {{"number", f.number},
            {"file", f.fileName},
            {"read", f.read},
            {"read_error", f.read ? json(nullptr) : textOrNull(reason(f.readError))},
            {"written", f.written},
            {"output", textOrNull(f.outputPath)}};
  // Not read is tested first, so a fragment that could not be read is never reported as merely not
  // written.
  j["outcome"] = !f.read ? "not read" : f.written ? "converted" : "not written";
  // Filled only for a fragment that was read but not written; for one that was not read the cause
  // stands in read_error.
  j["write_error"] = f.read && !f.written ? textOrNull(whyNotWritten(f.outputIsFragment, f.writeError)) : json(nullptr);
  // The entry of a fragment that was not read ends here: the keys below are absent from it, not
  // null, and its statistics are not looked at.
  if (!f.read) return j;
  j["new_bus_numbers"] = numberRange(f.firstNewBus, f.nextNewBus);
  j["buses"] = f.records[static_cast<std::size_t>(Family::bus)];
  j["records"] = familyCounts(f.records, false);
  const ReadStats& stats = r.cases[static_cast<std::size_t>(f.number - 1)].readStats();
  json unresolved = json::object();
  for (int family = 0; family < kFamilyCount; ++family) {
    const std::vector<int>& refs = stats.unresolved[static_cast<std::size_t>(family)];
    if (refs.empty()) continue;
    // The set removes repeats and sorts: references to buses 7, 3 and 7 give "references" 3 and
    // "buses" [3, 7].
    const std::set<int> distinct(refs.begin(), refs.end());
    unresolved[std::string(familyName(static_cast<Family>(family)))] = {
        {"references", refs.size()}, {"buses", std::vector<int>(distinct.begin(), distinct.end())}};
  }
  j["references_not_resolved"] = std::move(unresolved);
  j["repeated_bus_numbers"] = stats.duplicateBuses.size();
  j["change_case"] = stats.changeCase;
  return j;
}

json joinOf(const ConversionResult& r) {
  const JoinTotals totals = joinTotals(r);
  const CombineFindings& found = r.combineFindings;
  json conflicts = json::array();
  // Loud conflicts are listed before the others and carry a flag, so both kinds share one list.
  // conflict_count below adds the totals kept with the lines instead of measuring this list.
  for (const std::string& line : found.loudConflicts.lines) conflicts.push_back({{"loud", true}, {"message", line}});
  for (const std::string& line : found.conflicts.lines) conflicts.push_back({{"loud", false}, {"message", line}});
  return {{"boundary_buses", totals.boundaryBuses},
          {"references_resolved", totals.resolved},
          {"duplicates_written_once", totals.merged},
          {"duplicates_per_family", familyCounts(found.merged, false)},
          {"renumbered_tables", found.renumberedTables.lines},
          {"renamed_devices", found.renamedDevices.lines},
          {"conflict_count", found.conflicts.total + found.loudConflicts.total},
          {"conflicts", std::move(conflicts)},
          {"references_to_no_fragment", totals.unresolved}};
}

// The bus, size and swing count vectors are parallel: entry k of each describes the same island,
// so they must have equal lengths. The bus stands for its island in the output.
json islandsOf(const Islands& islands) {
  json without = json::array(), several = json::array();
  for (std::size_t k = 0; k < islands.withoutSwing.size(); ++k)
    without.push_back({{"bus", islands.withoutSwing[k]}, {"buses", islands.withoutSwingSizes[k]}});
  for (std::size_t k = 0; k < islands.severalSwings.size(); ++k)
    several.push_back({{"bus", islands.severalSwings[k]},
                       {"buses", islands.severalSwingsSizes[k]},
                       {"swing_buses", islands.severalSwingsCounts[k]}});
  return {{"count", islands.count}, {"without_swing", std::move(without)}, {"several_swings", std::move(several)}};
}

// Which key follows "renumbered" depends on its value: "given" when the numbers were replaced,
// "shared_numbers" when they were kept. A reader has to test the flag first.
json areasOf(const ConversionResult& r) {
  json j = {{"renumbered", r.areasRenumbered}};
  if (r.areasRenumbered) {
    // Sets, because several rows may lead to the same new number: rows giving 1, 1 and 2 count as
    // 2 numbers given.
    std::array<std::set<int>, kAreaKindCount> given;
    for (const AreaRow& row : r.areaRows) given[static_cast<std::size_t>(row.kind)].insert(row.renumbered);
    json counts = json::object();
    for (const AreaKindRow& kind : kAreaKinds) counts[std::string(kind.plural)] = given[static_cast<std::size_t>(kind.kind)].size();
    j["given"] = std::move(counts);
  } else {
    json shared = json::object();
    for (const AreaKindRow& kind : kAreaKinds)
      shared[std::string(kind.plural)] = r.sharedAreaNumbers[static_cast<std::size_t>(kind.kind)];
    j["shared_numbers"] = std::move(shared);
  }
  return j;
}

json namesOf(const ConversionResult& r, const ConversionHostFacts& host) {
  if (!r.anonymised) return nullptr;
  json perKind = json::object();
  // After an earlier edition the numbers can have gaps where buses have gone, so the buses are
  // counted as kept plus new. Otherwise the numbers form one range and its length is the count;
  // the max keeps a negative difference from becoming a huge unsigned value.
  perKind["bus"] = r.followedEdition ? r.edition.kept + r.edition.fresh
                                     : static_cast<std::size_t>(std::max(0, r.nextNewBus - r.firstNewBus));
  for (const NameKindRow& row : kNameKinds) {
    const std::size_t given = r.namesGiven[static_cast<std::size_t>(row.kind)];
    // The bus entry was set above from the bus numbers and must not be overwritten here. Other
    // kinds appear only when at least one name was given.
    if (row.kind != NameKind::bus && given > 0) perKind[std::string(row.family)] = given;
  }
  return {{"per_kind", std::move(perKind)}, {"name_map_asked", host.nameMapAsked}};
}

json companionsOf(const ConversionResult& r) {
  const CompanionResults& c = r.companions;
  json files = json::array();
  for (const CompanionOutcome& o : c.files) {
    // The losses of a companion file are kept as separate counts; the summary gives only their
    // sum.
    std::size_t notCarried = 0;
    for (const std::size_t n : o.seq.notCarried) notCarried += n;
    files.push_back({{"input", o.input},
                     {"kind", o.kind == CompanionKind::dyr ? "dyr" : "seq"},
                     {"fragment", o.fragment},
                     {"version", o.version != 0 ? json(o.version) : json(nullptr)},
                     {"output", textOrNull(o.outputPath)},
                     {"read", o.read},
                     {"written", o.written},
                     {"failure", textOrNull(o.failure)},
                     {"records", o.records},
                     {"records_written", o.recordsWritten},
                     {"bus_fields_renumbered", o.busesRenumbered},
                     {"bus_fields_not_found", o.busesNotFound},
                     {"records_naming_nothing", o.stale},
                     {"records_left_out", o.leftOut},
                     {"names_replaced", o.namesReplaced},
                     {"areas_zones_owners_renumbered", o.subsystemsRenumbered},
                     {"unknown_models", o.unknownModels},
                     {"records_not_carried_over", notCarried}});
  }
  json combined = json::array();
  // Index 0 is the dyr file and 1 the seq file in all the combined arrays. A kind with an empty
  // path gets no entry.
  for (std::size_t k = 0; k < 2; ++k)
    if (!c.combinedPath[k].empty())
      combined.push_back({{"kind", k == 0 ? "dyr" : "seq"},
                          {"path", c.combinedPath[k]},
                          {"written", c.combinedWritten[k]},
                          {"records", c.combinedRecords[k]}});
  return {{"files", std::move(files)},
          {"combined", std::move(combined)},
          {"merged_records", c.mergedRecords},
          {"conflict_count", c.conflictCount},
          {"conflicts", c.conflicts},
          {"failed", c.failed}};
}

// The records of the combined case per family, as the text summary counts them.
json combinedRecordsOf(const ConversionResult& r) {
  // Unlike the records of a single fragment, a family of the output's sections is listed here even
  // when its count is 0.
  json out = json::object();
  for (const auto& [family, n] : combinedRecordCounts(r)) out[std::string(familyName(family))] = n;
  return out;
}

// The indent is two spaces, and the false leaves characters outside ASCII as they are instead of
// escaping them.
std::string dump(const json& document) {
  // Texts of the input that are not UTF-8 are replaced, never a failure.
  return document.dump(2, ' ', false, json::error_handler_t::replace) + "\n";
}

}  // namespace

// Lists the outputs in a fixed order: fragments, the closing files, then the companions. Each
// entry gets a reason and a held-back flag from its error code whether or not it was written;
// filesOf decides whether the reason is shown.
std::vector<OutputFileFacts> conversionOutputFiles(const ConversionResult& r) {
  std::vector<OutputFileFacts> files;
  for (const FragmentOutcome& f : r.fragments) {
    if (!f.read) continue;
    files.push_back({f.outputPath, f.written, whyNotWritten(f.outputIsFragment, f.writeError), heldBack(f.writeError), {}});
    // An anonymised fragment's file name does not tell which fragment it is.
    if (r.anonymised)
      files.back().about = "fragment " + std::to_string(f.number) + ": " + (f.fileName.empty() ? "(no name)" : f.fileName);
  }
  // Leaving out the closing files ends the list here, so the companion files are not listed
  // either.
  if (r.closingFilesLeftOut) return files;
  // The combined case and the bus-number table are listed unconditionally; the tables after them
  // only when they have a path.
  files.push_back({r.combinedPath, r.combinedWritten, whyNotWritten(r.combinedIsFragment, r.combinedError),
                   heldBack(r.combinedError), {}});
  files.push_back({r.mapPath, r.mapWritten, whyNotWritten(r.mapIsFragment, r.mapError), heldBack(r.mapError), {}});
  if (!r.tiePath.empty())
    files.push_back({r.tiePath, r.tieWritten, whyNotWritten(r.tieIsFragment, r.tieError), heldBack(r.tieError), {}});
  if (!r.areaTablePath.empty())
    files.push_back({r.areaTablePath, r.areaTableWritten, whyNotWritten(r.areaTableIsFragment, r.areaTableError),
                     heldBack(r.areaTableError), {}});
  // The seed file is listed only for a secret order. The 0 says it is no input, so its reason can
  // come only from the error code.
  if (r.secretOrder && !r.seedPath.empty())
    files.push_back({r.seedPath, r.seedWritten, whyNotWritten(0, r.seedError), heldBack(r.seedError), {}});
  if (!r.fragmentTablePath.empty())
    files.push_back({r.fragmentTablePath, r.fragmentTableWritten,
                     whyNotWritten(r.fragmentTableIsFragment, r.fragmentTableError), heldBack(r.fragmentTableError), {}});
  for (const CompanionOutcome& c : r.companions.files) {
    // A companion that was not read or that failed has no entry among the files; companionsOf
    // reports it with its failure.
    if (!c.read || !c.failure.empty()) continue;
    files.push_back({c.outputPath, c.written, whyNotWritten(0, c.writeError), heldBack(c.writeError), {}});
    if (r.anonymised) files.back().about = "fragment " + std::to_string(c.fragment) + ": " + c.input;
  }
  for (std::size_t k = 0; k < 2; ++k)
    if (!r.companions.combinedPath[k].empty())
      files.push_back({r.companions.combinedPath[k], r.companions.combinedWritten[k],
                       whyNotWritten(0, r.companions.combinedError[k]), heldBack(r.companions.combinedError[k]), {}});
  return files;
}

void WarningLog::add(std::string_view kind, std::string_view file, long line, std::string_view text) {
  // A kind seen for the first time starts at 0. The total is raised before the test, so exactly
  // the first kMaxPerKind warnings of a kind are kept with their texts and later ones are only
  // counted.
  std::size_t& total = totals_[std::string(kind)];
  if (++total <= kMaxPerKind) entries_.push_back({std::string(kind), std::string(file), line, std::string(text)});
}

WarningObserver WarningLog::observer() {
  // The observer holds a pointer to this log, so the log must outlive it and stay at the same
  // address while warnings can still arrive.
  return [this](std::string_view kind, std::string_view file, long line, std::string_view text) {
    add(kind, file, line, text);
  };
}

std::string conversionJson(const ConversionResult& result, int exitStatus) {
  // With empty host facts the list of files is worked out from the result by
  // conversionOutputFiles.
  return conversionJson(result, exitStatus, ConversionHostFacts{});
}

std::string conversionJson(const ConversionResult& r, int exitStatus, const ConversionHostFacts& host) {
  json d;
  d["schema_version"] = kSummarySchemaVersion;
  d["command"] = "convert";
  d["exit_status"] = exitStatus;
  d["form"] = r.form == CaseForm::complete ? "complete" : "standard";
  d["output_version"] = r.outputVersion;
  d["joined"] = r.joined;
  d["anonymised"] = r.anonymised;
  d["secret_order"] = r.secretOrder;
  d["cancelled"] = r.cancelled;
  d["failed_unexpectedly"] = r.failedUnexpectedly;
  d["refused_while_running"] = r.refusedWhileRunning;
  d["refusal"] = textOrNull(r.refusal);

  json fragments = json::array();
  std::size_t converted = 0;
  for (const FragmentOutcome& f : r.fragments) {
    fragments.push_back(fragmentOf(r, f));
    // Converted means both read and written, the same test that gives the outcome "converted" in
    // fragmentOf.
    converted += f.read && f.written ? 1 : 0;
  }
  // Cases count the fragments given, r.fragments those that have an outcome. With 5 cases, 4
  // outcomes and 3 converted, failed is 1 and not_read is 1. A fragment whose reading failed has
  // an outcome and so counts as failed, not under not_read. The subtraction is unsigned and needs
  // at least as many cases as outcomes.
  d["fragment_counts"] = {{"given", r.cases.size()},
                          {"converted", converted},
                          {"failed", r.fragments.size() - converted},
                          {"not_read", r.cases.size() - r.fragments.size()}};
  d["fragments"] = std::move(fragments);
  d["new_bus_numbers"] = numberRange(r.firstNewBus, r.nextNewBus);
  d["tie_numbers"] = r.anonymised ? numberRange(r.firstTieBus, r.nextTieBus) : json(nullptr);
  // A new fragment, one without an earlier fragment of the same stem, has earlierFragment 0 and is
  // written as null, so that 0 is not taken for a fragment number.
  if (r.followedEdition) {
    const EditionCounts& e = r.edition;
    json perFragment = json::array();
    for (const EditionFragment& f : e.fragments)
      perFragment.push_back({{"fragment", f.fragment},
                             {"earlier_fragment", f.earlierFragment != 0 ? json(f.earlierFragment) : json(nullptr)},
                             {"kept", f.kept},
                             {"new", f.fresh},
                             {"gone", f.gone}});
    d["edition"] = {{"folder", e.folder},   {"kept", e.kept},          {"new", e.fresh},
                    {"gone", e.gone},       {"largest_kept", e.largestKept}, {"fragments", std::move(perFragment)},
                    {"names_from", textOrNull(e.namesPath)}, {"names_kept", e.namesKept}, {"names_new", e.namesFresh}};
  } else {
    d["edition"] = nullptr;
  }
  d["records"] = combinedRecordsOf(r);

  // A list from the host replaces the computed one entirely. A host that adds files of its own
  // must therefore also pass the pipeline's, or they vanish from both the list and the counts.
  const std::vector<OutputFileFacts> files = host.files.empty() ? conversionOutputFiles(r) : host.files;
  std::size_t written = 0;
  for (const OutputFileFacts& f : files) written += f.written ? 1 : 0;
  d["files"] = filesOf(files);
  d["file_counts"] = {{"written", written}, {"not_written", files.size() - written}};
  d["closing_files_left_out"] = r.closingFilesLeftOut;
  d["other_run_fragment_files"] = host.otherRunFragmentFiles;

  json notCarried = json::array();
  // Only fragments that were read, as notCarriedOf goes straight to the read statistics of the
  // case.
  for (const FragmentOutcome& f : r.fragments)
    if (f.read) notCarriedOf(r, f, notCarried);
  d["not_carried_over"] = std::move(notCarried);
  d["join"] = r.joined ? joinOf(r) : json(nullptr);
  d["islands"] = r.joined ? islandsOf(r.islands) : json(nullptr);
  d["areas"] = areasOf(r);
  d["names_replaced"] = namesOf(r, host);
  d["companions"] = r.companions.given() ? companionsOf(r) : json(nullptr);
  warningsOf(host.log, d);
  return dump(d);
}

// Describes a restore from its request and, if there is one, its result. The request's fields are
// written in either case; a null result gives "written" false with "failure" and "restored" null,
// which differs from a result that carries a failure text.
std::string restoreJson(const RestoreRequest& request, const RestoreResult* result, int exitStatus,
                        const WarningLog* log) {
  json d;
  d["schema_version"] = kSummarySchemaVersion;
  d["command"] = "restore";
  d["exit_status"] = exitStatus;
  d["input"] = request.input;
  d["output"] = request.output;
  d["table"] = request.table;
  d["names"] = textOrNull(request.names);
  d["areas"] = textOrNull(request.areas);
  d["fragment"] = request.fragment != 0 ? json(request.fragment) : json(nullptr);
  // The CSV test comes first and so wins over the value of as; whatever is neither CSV, dyr nor
  // seq is reported as raw.
  d["as"] = request.csv() ? "csv"
            : request.as == RestoreRequest::As::dyr ? "dyr"
            : request.as == RestoreRequest::As::seq ? "seq"
                                                    : "raw";
  if (result == nullptr) {
    d["written"] = false;
    d["failure"] = nullptr;
    d["restored"] = nullptr;
  } else {
    d["written"] = result->written;
    d["failure"] = textOrNull(result->failure);
    json unknownAreas = json::object();
    // Every kind of area number gets a key, including those with a count of 0.
    for (const AreaKindRow& kind : kAreaKinds)
      unknownAreas[std::string(kind.plural)] = result->unknownAreas[static_cast<std::size_t>(kind.kind)];
    d["restored"] = {{"numbers", result->numbers},
                     {"names", result->names},
                     {"bus_names_only", result->busNamesOnly},
                     {"numbers_not_in_table", result->unknown},
                     {"other_fragments_numbers", result->othersNumbers},
                     {"header_rows", result->headerRows},
                     {"other_rows", result->otherRows},
                     {"renamed", result->renamed},
                     {"tie_table", textOrNull(result->tiePath)},
                     {"area_numbers", result->areaNumbers},
                     {"area_numbers_not_in_table", std::move(unknownAreas)}};
  }
  warningsOf(log, d);
  return dump(d);
}

// Copies the facts of an opf run into nested objects, one each for the case, the costs, the
// generators and the output. No count is worked out or checked here, so the caller must have
// filled them in, also for a run that stopped early.
std::string opfJson(const OpfSummaryFacts& f, int exitStatus, const WarningLog* log) {
  json d;
  d["schema_version"] = kSummarySchemaVersion;
  d["command"] = "opf";
  d["exit_status"] = exitStatus;
  d["case"] = {{"path", f.casePath}, {"read", f.caseRead}, {"first_bus", f.firstBus}};
  d["costs"] = {{"path", f.costsPath},
                {"read", f.costsRead},
                {"templates", f.templates},
                {"per_size_class", f.templatesPerSizeClass},
                {"other_size_classes", f.templatesOfOtherClasses}};
  d["generators"] = {{"count", f.generators},
                     {"from_templates", f.fromTemplates},
                     {"equivalent", f.equivalent},
                     {"without_template", f.withoutTemplate},
                     {"bus_not_in_case", f.busNotInCase}};
  // As in filesOf, a reason is given only when the output was not written, and null when none is
  // known.
  d["output"] = {{"path", f.output}, {"written", f.written}, {"reason", f.written ? json(nullptr) : textOrNull(f.whyNot)}};
  warningsOf(log, d);
  return dump(d);
}

}  // namespace vavuriv
