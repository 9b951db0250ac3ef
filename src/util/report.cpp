#include "util/report.h"

#include <cstdio>

namespace vavuriv {

void writeToStandardOutput(std::string_view line) {
  std::fwrite(line.data(), 1, line.size(), stdout);
  std::fputc('\n', stdout);
  std::fflush(stdout);
}

namespace {
std::string_view kindName(WarningKind kind) {
  switch (kind) {
    case WarningKind::malformedEscape: return "malformed escape";
    case WarningKind::blankLine: return "blank line";
    case WarningKind::truncatedRecord: return "truncated record";
    case WarningKind::shortHeader: return "short header";
    case WarningKind::carriageReturns: return "carriage return";
    case WarningKind::shortCostCurveRow: return "short cost-curve row";
    case WarningKind::refusedCostCurveRow: return "refused cost-curve row";
    case WarningKind::unnamedRecord: return "passed-over record line";
    case WarningKind::unwritableText: return "unwritable text";
    case WarningKind::headerVersion: return "header version";
    case WarningKind::noBuses: return "no bus";
    case WarningKind::recordLineCount: return "record line count";
    case WarningKind::sectionEnd: return "section end";
    case WarningKind::changeCase: return "change case";
    case WarningKind::extraFields: return "extra fields";
    case WarningKind::versionAssumed: return "version assumed";
    case WarningKind::overlongRecord: return "overlong record";
    case WarningKind::firstField: return "first field";
    case WarningKind::unbalancedQuote: return "unbalanced quote";
    case WarningKind::unknownModel: return "unknown model";
    case WarningKind::staleRecord: return "record naming nothing of the case";
    case WarningKind::count: break;
  }
  return "other";
}

// The closing line of a kind of note: "WHERE: N more messages of WHAT not shown".
struct NoteClosing {
  std::string_view where;
  std::string_view what;
};
NoteClosing closingOf(NoteKind kind) {
  switch (kind) {
    case NoteKind::generatorBusNotInCase: return {"OPF data", "generators at buses not in the case"};
    case NoteKind::generatorWithoutTemplate:
      return {"OPF data", "generators without a cost-curve template of their size class"};
    case NoteKind::elementBusNotInCase: return {"PSLF OPF data", "elements on buses not in the case"};
    case NoteKind::count: break;
  }
  return {"Notes", "other kinds"};
}
}  // namespace

std::string_view warningKindKey(WarningKind kind) {
  switch (kind) {
    case WarningKind::malformedEscape: return "malformed_escape";
    case WarningKind::blankLine: return "blank_line";
    case WarningKind::truncatedRecord: return "truncated_record";
    case WarningKind::shortHeader: return "short_header";
    case WarningKind::carriageReturns: return "carriage_returns";
    case WarningKind::shortCostCurveRow: return "short_cost_curve_row";
    case WarningKind::refusedCostCurveRow: return "refused_cost_curve_row";
    case WarningKind::unnamedRecord: return "unnamed_record";
    case WarningKind::unwritableText: return "unwritable_text";
    case WarningKind::headerVersion: return "header_version";
    case WarningKind::noBuses: return "no_buses";
    case WarningKind::recordLineCount: return "record_line_count";
    case WarningKind::sectionEnd: return "section_end";
    case WarningKind::changeCase: return "change_case";
    case WarningKind::extraFields: return "extra_fields";
    case WarningKind::versionAssumed: return "version_assumed";
    case WarningKind::overlongRecord: return "overlong_record";
    case WarningKind::firstField: return "first_field";
    case WarningKind::unbalancedQuote: return "unbalanced_quote";
    case WarningKind::unknownModel: return "unknown_model";
    case WarningKind::staleRecord: return "stale_record";
    case WarningKind::count: break;
  }
  return "other";
}

std::string_view noteKindKey(NoteKind kind) {
  switch (kind) {
    case NoteKind::generatorBusNotInCase: return "generator_bus_not_in_case";
    case NoteKind::generatorWithoutTemplate: return "generator_without_template";
    case NoteKind::elementBusNotInCase: return "element_bus_not_in_case";
    case NoteKind::count: break;
  }
  return "other";
}

void Reporter::holdWarnings(std::vector<HeldWarning>& held) {
  observer_ = [&held](std::string_view kind, std::string_view file, long line, std::string_view text) {
    held.push_back({kind, std::string(file), line, std::string(text)});
  };
}

void Reporter::passOn(const std::vector<HeldWarning>& held) const {
  if (!observer_) return;
  for (const HeldWarning& w : held) observer_(w.kind, w.file, w.line, w.text);
}

void Reporter::warn(WarningKind kind, std::string_view file, long line, std::string_view text) {
  if (observer_) observer_(warningKindKey(kind), file, line, text);
  if (++counts_[static_cast<int>(kind)] > kCapPerKind) return;
  std::string s = "Warning: ";
  s.append(file);
  if (line > 0) {
    s.push_back(':');
    s.append(std::to_string(line));
  }
  s.append(": ");
  s.append(text);
  sink_(s);
}

void Reporter::finishFile(std::string_view file) {
  for (int k = 0; k < static_cast<int>(WarningKind::count); ++k) {
    if (counts_[k] > kCapPerKind) {
      std::string s = "Warning: ";
      s.append(file);
      s.append(": ");
      s.append(std::to_string(counts_[k] - kCapPerKind));
      s.append(" more ");
      s.append(kindName(static_cast<WarningKind>(k)));
      s.append(" warnings not shown");
      sink_(s);
    }
    counts_[k] = 0;
  }
}

void Reporter::note(NoteKind kind, std::string_view text) {
  if (observer_) observer_(noteKindKey(kind), {}, 0, text);
  if (++noteCounts_[static_cast<int>(kind)] > kCapPerKind) return;
  sink_(text);
}

void Reporter::finishNotes() {
  for (int k = 0; k < static_cast<int>(NoteKind::count); ++k) {
    if (noteCounts_[k] > kCapPerKind) {
      const NoteClosing c = closingOf(static_cast<NoteKind>(k));
      std::string s(c.where);
      s.append(": ");
      s.append(std::to_string(noteCounts_[k] - kCapPerKind));
      s.append(" more messages of ");
      s.append(c.what);
      s.append(" not shown");
      sink_(s);
    }
    noteCounts_[k] = 0;
  }
}

}  // namespace vavuriv
