/*
 * Renumbers the dynamics and sequence files that go with the fragments of a case, and stages one
 * output for each file and one combined file for each kind. pairCompanions has to come first,
 * since the rest uses the fragment numbers as indexes without checking them; readCompanions may
 * then read and parse ahead of time. stageCompanions works through the files in the given order,
 * looks up new numbers and names in the finished conversion, and drops or reports records that the
 * case does not bear out. The renumbered dynamics records and the parsed sequence files are kept
 * until the end, because the combined files are built from them. Files are only staged in the
 * caller's batch here, and after the first staging failure no further one is tried.
 */
#include "driver/companions.h"

#include <algorithm>
#include <numeric>
#include <string>
#include <unordered_map>
#include <unordered_set>

#include "case/identity.h"
#include "driver/pipeline.h"
#include "raw/dyr.h"
#include "util/text_buffer.h"

namespace vavuriv {

// Serves both as the extension of the output files and as the name of the option that
// pairCompanions suggests in its messages.
std::string_view companionExtension(CompanionKind kind) { return kind == CompanionKind::dyr ? "dyr" : "seq"; }

std::string_view companionKindName(CompanionKind kind) {
  return kind == CompanionKind::dyr ? "dynamics file" : "sequence file";
}

// Fills in each fragment number that is 0 by comparing file stems, and checks the numbers that are
// given. Returns an empty text when every file is paired; at the first problem it stops with a
// message, and entries before that one may already have been changed.
std::string pairCompanions(std::vector<CompanionInput>& companions, const std::vector<std::string>& fragmentNames) {
  for (CompanionInput& c : companions) {
    if (c.fragment != 0) {
      // Fragments count from 1: with 3 fragments, 1 to 3 pass, while -1 and 4 are refused.
      if (c.fragment < 1 || static_cast<std::size_t>(c.fragment) > fragmentNames.size())
        return "the " + std::string(companionKindName(c.kind)) + " " + c.path + " is given to fragment " +
               std::to_string(c.fragment) + ", but the fragments are 1 to " + std::to_string(fragmentNames.size());
      continue;
    }
    const std::string stem = fragmentStem(c.path);
    // All the matches are gathered instead of stopping at the first, because fragments from
    // different folders may share a stem, and picking one of them silently could renumber the file
    // by the wrong case.
    std::vector<int> matches;
    for (std::size_t k = 0; k < fragmentNames.size(); ++k)
      if (fragmentStem(fragmentNames[k]) == stem) matches.push_back(static_cast<int>(k + 1));
    if (matches.empty())
      return "the " + std::string(companionKindName(c.kind)) + " " + c.path + " pairs with no fragment (none is named " +
             stem + ".raw); give its fragment's number: --" + std::string(companionExtension(c.kind)) + " K=" + c.path;
    if (matches.size() > 1)
      return "the " + std::string(companionKindName(c.kind)) + " " + c.path + " pairs with fragments " +
             std::to_string(matches[0]) + " and " + std::to_string(matches[1]) + " (the same stem " + stem +
             "); give its fragment's number: --" + std::string(companionExtension(c.kind)) + " K=" + c.path;
    c.fragment = matches.front();
  }
  return {};
}

// Numbers the files that share both kind and fragment, in the order given, so that their outputs
// get different names. Three dynamics files for fragments 1, 1 and 2 give 1, 2 and 0, where 0
// means that the file is alone and needs no suffix.
std::vector<int> companionParts(const std::vector<CompanionInput>& companions) {
  std::vector<int> parts(companions.size(), 0);
  for (std::size_t a = 0; a < companions.size(); ++a) {
    int n = 0, of = 0;
    for (std::size_t b = 0; b < companions.size(); ++b) {
      if (companions[b].kind != companions[a].kind || companions[b].fragment != companions[a].fragment) continue;
      ++of;
      // Counts the file itself and those before it, which makes the first of several number 1.
      if (b <= a) ++n;
    }
    if (of > 1) parts[a] = n;
  }
  return parts;
}

// Takes the name of the fragment's own output and changes its ending, so a companion sits beside
// its case under the same stem: a case X.raw gives X.dyr, or X_2.dyr for the second of several
// files.
std::string companionOutputName(const CompanionInput& c, int part, std::string_view fragmentName, bool anonymised) {
  std::string name = fragmentOutputName(static_cast<std::size_t>(c.fragment), fragmentName, anonymised);
  name.resize(name.size() - 4);  // ".raw"
  if (part != 0) {
    name += '_';
    name += std::to_string(part);
  }
  name += '.';
  name += companionExtension(c.kind);
  return name;
}

std::vector<ReadCompanion> readCompanions(const std::vector<CompanionInput>& companions) {
  // Sized once, in the order of the input: the reporter below holds a reference to its element,
  // and CompanionRun finds a file's reading by the same index.
  std::vector<ReadCompanion> out(companions.size());
  for (std::size_t i = 0; i < companions.size(); ++i) {
    ReadCompanion& r = out[i];
    // Messages and warnings are kept with the file and not told here. CompanionRun::run passes
    // them on when it comes to the file, so their order does not depend on when the reading was
    // done.
    Reporter held([&r](std::string_view line) { r.messages.emplace_back(line); });
    held.holdWarnings(r.warnings);
    r.read = readWholeFile(companions[i].path, r.text, r.why) == OpenResult::ok;
    // The records' places are 32-bit offsets.
    if (!r.read || r.text.size() > kLargestCompanion) continue;
    if (companions[i].kind == CompanionKind::dyr) {
      r.dyr = readDyr(r.text.view(), companions[i].path, held);
    } else {
      r.seq = readSeq(r.text.view(), companions[i].path, held);
    }
  }
  return out;
}

namespace {

// A bus and an id as the case compares them, in one number (ids are at most two
// characters in RAW; the first four are kept).
std::uint64_t deviceKey(int bus, std::string_view id) {
  // The id passes through idKey here for stored devices and for questions alike; doing it on one
  // side only would make equal ids miss each other.
  const std::string_view k = idKey(id);
  std::uint32_t packed = 0;
  for (std::size_t i = 0; i < k.size() && i < 4; ++i)
    packed |= static_cast<std::uint32_t>(static_cast<unsigned char>(k[i])) << (8 * i);
  return (static_cast<std::uint64_t>(static_cast<std::uint32_t>(bus)) << 32) | packed;
}

// Changes the letters a to z only and ignores the locale, so model and device names compare the
// same on each machine.
std::string upper(std::string_view s) {
  std::string u(s);
  for (char& c : u)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return u;
}

// Takes off blanks at both ends and leaves tabs and other characters; a text of nothing but blanks
// becomes empty.
std::string trimmed(std::string_view s) {
  const std::size_t a = s.find_first_not_of(' ');
  if (a == std::string_view::npos) return {};
  return std::string(s.substr(a, s.find_last_not_of(' ') - a + 1));
}

// Joins the two enumerations: device names are asked for by DeviceKind, while the conversion lists
// its replaced names by NameKind.
NameKind nameKindOf(DeviceKind d) {
  switch (d) {
    case DeviceKind::twoTerminalDc: return NameKind::twoTerminalDc;
    case DeviceKind::vscDc: return NameKind::vscDc;
    case DeviceKind::multiTerminalDc: return NameKind::multiTerminalDc;
    case DeviceKind::facts: return NameKind::facts;
  }
  return NameKind::twoTerminalDc;
}

// What the case holds, for the cross-checks: generators and loads by new bus and id,
// sorted (looked up by halves).
struct CaseDevices {
  std::vector<std::uint64_t> generators;
  std::vector<std::uint64_t> loads;
  // Kept apart from `loads` for the question whether a bus has any load at all, which a record
  // with the id * asks.
  std::vector<int> loadBuses;
  // May be called for several cases, one after another; sort has to follow the last call, since
  // the lookups are binary searches.
  void add(RecordLists& records) {
    for (const Generator& g : records.get<Family::generator>()) generators.push_back(deviceKey(g.i, g.id));
    for (const Load& l : records.get<Family::load>()) {
      loads.push_back(deviceKey(l.i, l.id));
      loadBuses.push_back(l.i);
    }
  }
  void sort() {
    std::sort(generators.begin(), generators.end());
    std::sort(loads.begin(), loads.end());
    std::sort(loadBuses.begin(), loadBuses.end());
  }
  bool generator(int bus, std::string_view id) const {
    return std::binary_search(generators.begin(), generators.end(), deviceKey(bus, id));
  }
  bool load(int bus, std::string_view id) const {
    return std::binary_search(loads.begin(), loads.end(), deviceKey(bus, id));
  }
  bool loadAt(int bus) const { return std::binary_search(loadBuses.begin(), loadBuses.end(), bus); }
};

// A digest (FNV-1a) of a record's fields after its first, as read: the copies of one
// element in several fragments (one numbering plan, or a model of no bus) are the same
// record when their digests are.
std::uint64_t fieldsDigest(std::string_view text, const DyrRecord& r) {
  // The first field is left out because it holds the original number, which may differ between two
  // fragments although the element is the same; the record's key already covers it.
  std::uint64_t h = 14695981039346656037ull;
  const std::vector<std::string_view> fields = dyrFields(text, r);
  for (std::size_t k = 1; k < fields.size(); ++k) {
    for (const char c : fields[k]) h = (h ^ static_cast<unsigned char>(c)) * 1099511628211ull;
    // Without a mark between them, the fields 1 and 23 would give the same digest as 12 and 3.
    h = (h ^ 0x1fu) * 1099511628211ull;  // between fields
  }
  return h;
}

// An area, zone or owner number in one key.
long long subsystemKey(Subsystem kind, int number) { return static_cast<long long>(kind) * (1LL << 32) + number; }

// The answers of one fragment's numbers and names.
struct FragmentAnswers {
  const BusNumbering* own = nullptr;
  // Null unless the fragments are joined; then it holds the numbers of all the cases.
  const BusNumberMap* joint = nullptr;
  std::unordered_map<long long, int> subsystems;  // kind * 2^32 + original -> new
  std::array<std::unordered_map<std::string, std::string>, 4> devices;  // original -> written
  bool findBus(int original, int& renumbered) const {
    // The order matters when one original number stands for different buses: the fragment's own
    // bus wins over one of a joined fragment, and the tie map comes last. If none knows the
    // number, `renumbered` is left as it was.
    const int* p = own->map.find(original);
    if (p == nullptr && joint != nullptr) p = joint->find(original);
    if (p == nullptr) p = own->tieMap.find(original);
    if (p == nullptr) return false;
    renumbered = *p;
    return true;
  }
  // The functions of the map keep a pointer to this object, so it must not move or end before the
  // map does. CompanionRun holds its answers behind unique_ptr for that reason.
  CompanionMap map(bool dropComments) const {
    CompanionMap m;
    m.bus = [this](int original, int& renumbered) { return findBus(original, renumbered); };
    // With nothing renumbered the function is left unset, so callers have to test it before they
    // call it.
    if (!subsystems.empty())
      m.subsystem = [this](Subsystem kind, int original, int& renumbered) {
        const auto it = subsystems.find(subsystemKey(kind, original));
        if (it == subsystems.end()) return false;
        renumbered = it->second;
        return true;
      };
    m.deviceName = [this](DeviceKind kind, std::string_view original, std::string& renamed) {
      const auto& names = devices[static_cast<std::size_t>(kind)];
      // The names were trimmed when they were stored, so the question is trimmed as well; upper
      // and lower case stay different here.
      const auto it = names.find(trimmed(original));
      if (it == names.end()) return false;
      renamed = it->second;
      return true;
    };
    m.dropComments = dropComments;
    return m;
  }
};

// The new number a record of a companion is ordered by (anonymised): its first bus's.
constexpr int kAfterBuses = 0x7fffffff;

// Holds places and indexes instead of pointers, because the vectors it refers to still grow while
// later files are read.
struct WrittenRecord {
  std::uint32_t begin = 0, end = 0;  // in its renumbered text
  int order = kAfterBuses;
  std::uint32_t companion = 0;  // index of its file
  std::uint32_t text = 0;       // index of its renumbered text
  std::int32_t key = -1;        // joined and subsystem records: what makes it one element (-1: none)
  std::int32_t line = 0;
  bool subsystem = false;
  bool lineEnd = true;  // it ends with a line end (the last record of a file may not)
};

// The pieces of a file made of records: each record's bytes, with a line end after one
// that has none (the last of a file), so that records of several files, or in another
// order, stay apart; records that follow each other in their text are one piece.
class RecordPieces {
 public:
  void add(std::string_view text, const WrittenRecord& w) {
    const std::string_view bytes = text.substr(w.begin, w.end - w.begin);
    // Four things must hold to join two records: a piece is there, the text is the same, this
    // record starts where the last ended, and the last had its own line end. Records at 0 to 40
    // and 40 to 95 then become one piece of 95 bytes.
    if (!pieces_.empty() && lastText_ == text.data() && lastEnd_ == w.begin && lastEnded_) {
      pieces_.back() = std::string_view(pieces_.back().data(), pieces_.back().size() + bytes.size());
    } else {
      pieces_.push_back(bytes);
    }
    lastText_ = text.data();
    lastEnd_ = w.end;
    lastEnded_ = w.lineEnd;
    // The added line end is a piece of its own, outside the text, which is why the next record
    // must not be joined to the one before it.
    if (!w.lineEnd) pieces_.push_back("\n");
  }
  std::span<const std::string_view> pieces() const { return pieces_; }

 private:
  std::vector<std::string_view> pieces_;
  const char* lastText_ = nullptr;
  std::size_t lastEnd_ = 0;
  bool lastEnded_ = true;
};

// The work of one stageCompanions call. It borrows everything it is given and keeps what several
// files share: lookups made when first needed, the models already told, and the records for the
// combined files.
class CompanionRun {
 public:
  CompanionRun(ConversionResult& result, const ConversionOptions& options, std::string_view outputDir,
               Reporter& reporter, OutputBatch& batch, const std::vector<std::string>& fragmentNames,
               std::vector<ReadCompanion>* read)
      : result_(result), options_(options), outputDir_(outputDir), reporter_(reporter), batch_(batch),
        names_(fragmentNames), read_(read) {}

  bool run(CompanionResults& out);

 private:
  const FragmentAnswers& answersOf(int fragment);
  const CaseDevices& devicesOf(int fragment);
  void dyr(std::size_t index, CompanionOutcome& outcome, std::string_view text, const DyrReading& reading);
  void seq(CompanionOutcome& outcome, TextBuffer text, SeqReading reading);
  bool stage(const std::string& path, std::span<const std::string_view> pieces, std::error_code& why);
  bool stage(const std::string& path, std::string_view text, std::error_code& why) {
    return stage(path, std::span<const std::string_view>(&text, 1), why);
  }
  void stageCombinedDyr(CompanionResults& out);
  void stageCombinedSeq(CompanionResults& out);
  std::string staleWhy(const DyrRecord& r, int fragment, bool busFound, int bus);

  ConversionResult& result_;
  const ConversionOptions& options_;
  std::string_view outputDir_;
  Reporter& reporter_;
  OutputBatch& batch_;
  const std::vector<std::string>& names_;
  std::vector<ReadCompanion>* read_;
  // One slot for each case, filled when the first companion of that fragment asks; the pointers
  // keep each object at its address for the maps that refer to it.
  std::vector<std::unique_ptr<FragmentAnswers>> answers_;
  std::vector<std::unique_ptr<CaseDevices>> devices_;
  BusNumberMap joint_;
  bool jointMade_ = false;
  std::unique_ptr<CaseDevices> jointDevices_;
  std::unordered_set<std::string> unknownTold_;
  // Once set it stays set: it stops further staging and becomes the return value of run.
  bool stagingFailed_ = false;
  // The renumbered text of every dynamics file and its records, for the combined one.
  std::vector<std::string> dyrTexts_;
  std::vector<WrittenRecord> dyrRecords_;
  // Of the records that have a key: the key, and a digest of their fields after the
  // first (copies that differ are told apart by it).
  std::vector<std::string> keys_;
  std::vector<std::uint64_t> digests_;
  // Every sequence file read, for the combined one.
  struct SeqFile {
    std::string input;
    TextBuffer text;
    SeqReading reading;
    // Behind a pointer so that its address stays the same when the SeqFile is moved into
    // seqFiles_.
    std::unique_ptr<CompanionMap> map;
    int fragment = 0;
    std::vector<std::uint32_t> records;
    bool all = true;
  };
  std::vector<SeqFile> seqFiles_;
  // Set at the start of run; dyr uses it to report failures and unknown models that concern the
  // whole run.
  CompanionResults* out_ = nullptr;
};

const FragmentAnswers& CompanionRun::answersOf(int fragment) {
  if (answers_.empty()) answers_.resize(result_.cases.size());
  auto& slot = answers_[static_cast<std::size_t>(fragment - 1)];
  if (slot) return *slot;
  slot = std::make_unique<FragmentAnswers>();
  FragmentAnswers& a = *slot;
  a.own = &result_.cases[static_cast<std::size_t>(fragment - 1)].numbering();
  if (options_.join) {
    if (!jointMade_) {
      for (const VELT& c : result_.cases)
        for (const auto& [original, renumbered] : c.numbering().order) joint_.tryEmplace(original, renumbered);
      jointMade_ = true;
    }
    a.joint = &joint_;
  }
  // When joined, the rows of all fragments go in, and the first for a given kind and original
  // number stays.
  for (const AreaRow& r : result_.areaRows)
    if (r.fragment == fragment || options_.join) {
      a.subsystems.try_emplace(subsystemKey(subsystemOf(r.kind), r.original), r.renumbered);
    }
  for (const ReplacedName& n : result_.replacedNames) {
    if (n.fragment != fragment && !options_.join) continue;
    // Names of other kinds match none of these four and are skipped. Both sides are stored without
    // outer blanks, the form in which deviceName looks them up.
    for (DeviceKind d : {DeviceKind::twoTerminalDc, DeviceKind::vscDc, DeviceKind::multiTerminalDc, DeviceKind::facts})
      if (n.kind == nameKindOf(d))
        a.devices[static_cast<std::size_t>(d)].try_emplace(trimmed(n.original), trimmed(n.replaced));
  }
  return a;
}

const CaseDevices& CompanionRun::devicesOf(int fragment) {
  // Joined fragments share one list, because a record may name a device that belongs to another
  // fragment; otherwise each case is checked against its own devices.
  if (options_.join) {
    if (!jointDevices_) {
      jointDevices_ = std::make_unique<CaseDevices>();
      for (VELT& c : result_.cases) jointDevices_->add(c.recordLists());
      jointDevices_->sort();
    }
    return *jointDevices_;
  }
  if (devices_.empty()) devices_.resize(result_.cases.size());
  auto& slot = devices_[static_cast<std::size_t>(fragment - 1)];
  if (!slot) {
    slot = std::make_unique<CaseDevices>();
    slot->add(result_.cases[static_cast<std::size_t>(fragment - 1)].recordLists());
    slot->sort();
  }
  return *slot;
}

bool CompanionRun::stage(const std::string& path, std::span<const std::string_view> pieces, std::error_code& why) {
  // The file that failed first keeps its own error; those after it get this one and are not tried.
  if (stagingFailed_) {
    why = FileError::notPutInPlace;
    return false;
  }
  if (batch_.stage(path, pieces, why)) return true;
  stagingFailed_ = true;
  return false;
}

// Checks a bus record against the case and returns the words for a warning, or an empty text when
// there is nothing to tell. Lookups use the new bus number, while the words give the original one,
// which is what the reader finds in the file.
std::string CompanionRun::staleWhy(const DyrRecord& r, int fragment, bool busFound, int bus) {
  if (!busFound) return "names bus " + std::to_string(r.number) + ", which the case does not hold";
  const CaseDevices& d = devicesOf(fragment);
  switch (r.level) {
    case DyrLevel::machine:
      // For a model that is not known it is not certain that the second field is a machine id, so
      // only the bus is checked.
      if (r.row == nullptr) return {};
      if (!d.generator(bus, r.id))
        return "names machine '" + std::string(r.id) + "' at bus " + std::to_string(r.number) +
               ", which the case does not hold";
      return {};
    case DyrLevel::load:
      // An id of * or none means all the loads of the bus, so a single load there is enough.
      if (r.id == "*" || r.id.empty()) {
        if (!d.loadAt(bus)) return "names the loads of bus " + std::to_string(r.number) + ", which has none";
      } else if (!d.load(bus, r.id)) {
        return "names load '" + std::string(r.id) + "' at bus " + std::to_string(r.number) +
               ", which the case does not hold";
      }
      return {};
    default: return {};
  }
}

void CompanionRun::dyr(std::size_t index, CompanionOutcome& outcome, std::string_view text,
                       const DyrReading& reading) {
  outcome.records = reading.records.size();
  const bool anonymised = options_.anonymise;
  // Models whose parameters are copied: told once per model in the run.
  std::vector<std::string> unknown;
  for (const std::string_view m : reading.unknownModels) unknown.push_back(upper(m));
  bool textKeys = false;
  for (const DyrRecord& r : reading.records) textKeys = textKeys || r.firstFieldIsText;
  outcome.unknownModels = unknown;
  if (!unknown.empty()) out_->unknownModels = true;
  for (const std::string& m : unknown) {
    // The set lasts for the whole run, so a model found in several files is told once, at its
    // first record in the first of them.
    if (!unknownTold_.insert(m).second) continue;
    long line = 0;
    for (const DyrRecord& r : reading.records)
      if (r.row == nullptr && upper(r.model) == m) {
        line = r.line;
        break;
      }
    reporter_.warn(WarningKind::unknownModel, outcome.input, line,
                   "model " + m + " is not known: its first field was renumbered as a bus, its parameters were "
                                  "copied as they are and may hold bus numbers");
  }
  // Comes before anything is added to the shared lists, so a file refused here leaves no text or
  // record behind for the combined file.
  if (anonymised && !options_.keepUnknownModels && (!unknown.empty() || textKeys)) {
    std::string list;
    for (const std::string& m : unknown) list += (list.empty() ? "" : ", ") + m;
    outcome.failure = outcome.input + " holds " +
                      (unknown.empty() ? std::string("records whose first field is not a number")
                                       : "models whose parameters are not known (" + list + ")") +
                      ", which may hold original bus numbers and names: not written (--keep-unknown-models writes "
                      "them as they are)";
    out_->failed = true;
    return;
  }
  const FragmentAnswers& answers = answersOf(outcome.fragment);
  const CompanionMap map = answers.map(anonymised);
  std::string renumbered;
  renumbered.reserve(text.size() + text.size() / 8);
  // Marks where this file's records begin in the list shared by all dynamics files; the sorting
  // and the count at the end work on that tail alone.
  const std::size_t firstRecord = dyrRecords_.size();
  dyrRecords_.reserve(firstRecord + reading.records.size());
  // The index the text will have once it is appended at the end of this function. Nothing between
  // here and there adds to dyrTexts_ or returns.
  const auto textIndex = static_cast<std::uint32_t>(dyrTexts_.size());
  std::size_t copied = 0;  // of the text: the bytes before it are handled
  for (const DyrRecord& r : reading.records) {
    // The text between records: comments and blank lines, kept unless anonymised.
    if (!anonymised) renumbered.append(text.substr(copied, r.begin - copied));
    copied = r.end;
    WrittenRecord w;
    w.companion = static_cast<std::uint32_t>(index);
    w.line = static_cast<std::int32_t>(r.line);
    // The first field: its new number, for the order, the checks and the key.
    int bus = 0;
    bool busFound = false;
    // A negative number is looked up by its absolute value. Zero names no bus, so it is not looked
    // up and counts as not found.
    if (r.key == DyrKey::bus && !r.firstFieldIsText && r.number != 0)
      busFound = answers.findBus(r.number < 0 ? -r.number : r.number, bus);
    int subsystemNumber = r.number;
    Subsystem kind = Subsystem::area;
    // If the map has no subsystem function, the record is of no subsystem or the number is
    // unknown, subsystemNumber keeps the original, which the key below then uses.
    if (map.subsystem && subsystemOfKey(r.key, kind) && map.subsystem(kind, r.number, subsystemNumber))
      ++outcome.subsystemsRenumbered;
    if (r.key == DyrKey::bus && !r.firstFieldIsText) {
      const std::string why = staleWhy(r, outcome.fragment, busFound, bus);
      if (!why.empty()) {
        // Stale by itself is a warning and not a reason to drop: a record with an unknown machine
        // is still written, in an anonymised run too as long as its buses are known.
        ++outcome.stale;
        reporter_.warn(WarningKind::staleRecord, outcome.input, r.line, std::string(r.model) + " " + why);
      }
    }
    // Anonymised, a record that would tell an original name (a device the case lacks) or
    // number (a bus it lacks) is left out.
    if (r.key == DyrKey::device && anonymised) {
      std::string renamed;
      if (!map.deviceName(r.row != nullptr ? r.row->device : DeviceKind::twoTerminalDc, r.name, renamed)) {
        ++outcome.leftOut;
        continue;
      }
      ++outcome.namesReplaced;
    }
    // Notes where the record starts, so that it can be taken back. If it starts at byte 1200 and
    // one of its buses is unknown in an anonymised run, the text is cut to 1200 again and no trace
    // of the original number stays.
    w.begin = static_cast<std::uint32_t>(renumbered.size());
    const std::size_t missing = appendRenumberedDyr(renumbered, text, r, map);
    if (anonymised && missing != 0) {
      renumbered.resize(w.begin);
      ++outcome.leftOut;
      continue;
    }
    outcome.busesNotFound += missing;
    outcome.busesRenumbered += r.buses.size() - missing;
    w.end = static_cast<std::uint32_t>(renumbered.size());
    w.lineEnd = w.end > w.begin && renumbered[w.end - 1] == '\n';
    // Records whose bus is not known, and those that belong to no bus, share the highest value and
    // so sort to the end.
    if (r.key == DyrKey::bus) w.order = busFound ? bus : kAfterBuses;
    w.subsystem = r.key == DyrKey::area || r.key == DyrKey::zone || r.key == DyrKey::owner || r.key == DyrKey::system;
    // One element: the model, its first field (a device by its name, a bus or subsystem by
    // its new number) and its id; a record whose first field is a text is none that can be
    // told apart, nor is one of an instance number.
    if ((w.subsystem || options_.join) && !r.firstFieldIsText && r.key != DyrKey::instance) {
      // The parts are joined with | so that they cannot run into each other. A model genrou at new
      // bus 1201 gives GENROU, the number of its key kind, 1201 and its id; another fragment's
      // record of the same machine gives the same text.
      std::string key = upper(r.model);
      key += '|';
      key += std::to_string(static_cast<int>(r.key));
      key += '|';
      if (r.key == DyrKey::device) {
        key += upper(trimmed(r.name));
      } else {
        key += std::to_string(r.key == DyrKey::bus && busFound ? bus : subsystemNumber);
      }
      key += '|';
      key += idKey(r.id);
      // The key and the digest are added together, so one index serves both lists.
      w.key = static_cast<std::int32_t>(keys_.size());
      keys_.push_back(std::move(key));
      digests_.push_back(fieldsDigest(text, r));
    }
    w.text = textIndex;
    dyrRecords_.push_back(w);
  }
  if (!anonymised) renumbered.append(text.substr(copied));
  // Taken after the loop, because adding records may have moved the list. The sort below changes
  // the shared list itself, so the combined file meets these records in the sorted order.
  const auto records = std::span<WrittenRecord>(dyrRecords_).subspan(firstRecord);
  outcome.recordsWritten = records.size();
  outcome.read = true;
  if (anonymised) {
    // In the order of the new numbers of the buses the records belong to; then those of
    // areas, zones, owners, the system and devices, as they came.
    std::stable_sort(records.begin(), records.end(),
                     [](const WrittenRecord& a, const WrittenRecord& b) { return a.order < b.order; });
    RecordPieces pieces;
    for (const WrittenRecord& w : records) pieces.add(renumbered, w);
    outcome.written = stage(outcome.outputPath, pieces.pieces(), outcome.writeError);
  } else {
    outcome.written = stage(outcome.outputPath, renumbered, outcome.writeError);
  }
  // For the combined file: the records as written.
  dyrTexts_.push_back(std::move(renumbered));
}

void CompanionRun::seq(CompanionOutcome& outcome, TextBuffer text, SeqReading reading) {
  SeqFile file;
  file.input = outcome.input;
  file.text = std::move(text);
  file.reading = std::move(reading);
  file.fragment = outcome.fragment;
  outcome.records = file.reading.records.size();
  outcome.version = file.reading.version;
  const FragmentAnswers& answers = answersOf(outcome.fragment);
  file.map = std::make_unique<CompanionMap>(answers.map(options_.anonymise));
  const bool anonymised = options_.anonymise;
  // The record's index goes along with its bus, so sorting leaves the parsed records in place and
  // the result can be used as a list of what to write.
  std::vector<std::pair<int, std::uint32_t>> order;  // (first new bus, record)
  for (std::uint32_t k = 0; k < file.reading.records.size(); ++k) {
    const SeqRecord& r = file.reading.records[k];
    std::size_t missing = 0, found = 0;
    int first = kAfterBuses;
    for (std::size_t b = 0; b < r.busCount; ++b) {
      const int n = r.buses[b].number < 0 ? -r.buses[b].number : r.buses[b].number;
      int m = 0;
      // Zero stands for no bus here, so it counts neither as found nor as missing.
      if (n == 0) continue;
      if (!answers.findBus(n, m)) {
        ++missing;
        continue;
      }
      ++found;
      // Only the bus in first place decides the position of the record; if it is zero or unknown,
      // the record goes after the others of its section.
      if (b == 0) first = m;
    }
    if (missing != 0) {
      ++outcome.stale;
      reporter_.warn(WarningKind::staleRecord, outcome.input, r.line,
                     std::string(seqSectionName(r.section)) + " record names a bus the case does not hold");
      // Anonymised, the unknown number would be an original one in the output, so the record is
      // dropped. Otherwise it is written and the warning is enough.
      if (anonymised) {
        ++outcome.leftOut;
        continue;
      }
    }
    outcome.busesRenumbered += found;
    order.emplace_back(first, k);
  }
  if (anonymised) {
    std::stable_sort(order.begin(), order.end(), [&](const auto& a, const auto& b) {
      // Sections come first because a sequence file is made of sections in a fixed order; buses
      // order the records within one. Section 2 with bus 900 thus goes before section 3 with bus
      // 5.
      const auto sa = file.reading.records[a.second].section, sb = file.reading.records[b.second].section;
      return sa != sb ? sa < sb : a.first < b.first;
    });
  }
  file.all = !anonymised && order.size() == file.reading.records.size();
  for (const auto& [first, k] : order) file.records.push_back(k);
  SeqPart part{file.text.view(), &file.reading, file.map.get(), file.records, file.all};
  // The part points into `file`, so writing has to be done before `file` is moved into seqFiles_
  // below.
  const std::string written = writeSeq(std::span<const SeqPart>(&part, 1), options_.outputVersion, outcome.seq);
  outcome.busesNotFound = outcome.seq.busesNotRenumbered;
  outcome.recordsWritten = order.size();
  outcome.read = true;
  outcome.written = stage(outcome.outputPath, written, outcome.writeError);
  seqFiles_.push_back(std::move(file));
}

// Brings the records of all dynamics files together and keeps the first of those with equal keys.
// The pointers into dyrRecords_ hold because the list no longer grows at this point.
void CompanionRun::stageCombinedDyr(CompanionResults& out) {
  const std::size_t kind = static_cast<std::size_t>(CompanionKind::dyr);
  std::vector<const WrittenRecord*> kept;
  kept.reserve(dyrRecords_.size());
  std::unordered_map<std::string, const WrittenRecord*> first;
  for (const WrittenRecord& w : dyrRecords_) {
    // Records without a key cannot be recognised as copies, so they are all kept. When the
    // fragments are not joined, this leaves only subsystem records to be merged.
    if (w.key < 0 || (!w.subsystem && !options_.join)) {
      kept.push_back(&w);
      continue;
    }
    const auto [at, fresh] = first.emplace(keys_[static_cast<std::size_t>(w.key)], &w);
    if (fresh) {
      kept.push_back(&w);
      continue;
    }
    ++out.mergedRecords;
    // Copies with the same digest are merged without a word. Different ones are a conflict: the
    // first still wins, and the text names both places.
    if (digests_[static_cast<std::size_t>(at->second->key)] != digests_[static_cast<std::size_t>(w.key)]) {
      ++out.conflictCount;
      // The texts stop at the cap, while conflictCount goes on, so the total stays true.
      if (out.conflicts.size() < static_cast<std::size_t>(Reporter::kCapPerKind)) {
        const CompanionOutcome& a = out.files[at->second->companion];
        const CompanionOutcome& b = out.files[w.companion];
        out.conflicts.push_back(b.input + ": line " + std::to_string(w.line) + ": its record differs from that of " +
                                a.input + ": line " + std::to_string(at->second->line) + "; the first is kept");
      }
    }
  }
  if (options_.anonymise)
    std::stable_sort(kept.begin(), kept.end(),
                     [](const WrittenRecord* a, const WrittenRecord* b) { return a->order < b->order; });
  RecordPieces pieces;
  // Records left next to each other in their text become one piece again here; those taken from
  // different files stay apart.
  for (const WrittenRecord* w : kept) pieces.add(dyrTexts_[w->text], *w);
  out.combinedRecords[kind] = kept.size();
  out.combinedWritten[kind] = stage(out.combinedPath[kind], pieces.pieces(), out.combinedError[kind]);
}

void CompanionRun::stageCombinedSeq(CompanionResults& out) {
  const std::size_t kind = static_cast<std::size_t>(CompanionKind::seq);
  std::vector<SeqPart> parts;
  // Of each element: the file and record of its first copy.
  std::unordered_map<std::string, std::pair<const SeqFile*, std::uint32_t>> seen;
  // A record's fields other than its buses (copies may give the buses in another order).
  const auto dataOf = [](const SeqFile& f, std::uint32_t k) {
    const SeqRecord& r = f.reading.records[k];
    const std::string_view text = f.text.view();
    std::vector<std::string_view> data;
    for (const std::string_view field : seqFields(text, r)) {
      // The fields are views into the text, so the distance from its start is their offset. One
      // that begins inside a bus's span is that bus: a span at 100 of length 3 covers 100 to 102.
      const auto at = static_cast<std::uint32_t>(field.data() - text.data());
      bool bus = false;
      for (std::size_t b = 0; b < r.busCount; ++b)
        bus = bus || (r.buses[b].span.offset <= at && at < r.buses[b].span.offset + r.buses[b].span.length);
      if (!bus) data.push_back(field);
    }
    return data;
  };
  std::size_t total = 0;
  for (SeqFile& f : seqFiles_) {
    // The records are always listed one by one for the combined file, with the flag for all of
    // them off, because merging may leave some out.
    SeqPart p{f.text.view(), &f.reading, f.map.get(), {}, false};
    std::vector<std::uint32_t> all;
    if (f.all) {
      all.resize(f.reading.records.size());
      std::iota(all.begin(), all.end(), 0u);
    }
    for (const std::uint32_t k : f.all ? all : f.records) {
      if (options_.join) {
        // One element: its section, its buses (new numbers, in any order) and ids.
        const SeqRecord& r = f.reading.records[k];
        std::vector<int> buses;
        for (std::size_t b = 0; b < r.busCount; ++b) {
          const int n = r.buses[b].number < 0 ? -r.buses[b].number : r.buses[b].number;
          // Starts as the original number, so a bus that cannot be found still takes part in the
          // key.
          int m = n;
          if (n != 0) f.map->bus(n, m);
          buses.push_back(m);
        }
        // A branch given from 12 to 7 in one file and from 7 to 12 in another is one element;
        // sorted, both give 7 and 12.
        std::sort(buses.begin(), buses.end());
        std::string key = std::to_string(static_cast<int>(r.section));
        for (const int b : buses) {
          key += '|';
          key += std::to_string(b);
        }
        for (const std::string_view id : r.ids) {
          key += '|';
          key += idKey(id);
        }
        // The stored pointer refers to an element of seqFiles_, which does not grow in this loop.
        // If the key was there before, `first` leads to the earlier copy, which is kept.
        const auto [first, fresh] = seen.try_emplace(std::move(key), &f, k);
        if (!fresh) {
          ++out.mergedRecords;
          const SeqFile& a = *first->second.first;
          const std::uint32_t ak = first->second.second;
          if (dataOf(a, ak) != dataOf(f, k)) {
            ++out.conflictCount;
            if (out.conflicts.size() < static_cast<std::size_t>(Reporter::kCapPerKind))
              out.conflicts.push_back(f.input + ": line " + std::to_string(r.line) + ": its record differs from that of " +
                                      a.input + ": line " + std::to_string(a.reading.records[ak].line) +
                                      "; the first is kept");
          }
          continue;
        }
      }
      p.records.push_back(k);
    }
    // Counted after merging, so it is the number of records handed to the writer.
    total += p.records.size();
    parts.push_back(std::move(p));
  }
  const std::string text = writeSeq(parts, options_.outputVersion, out.combinedSeq);
  out.combinedRecords[kind] = total;
  out.combinedWritten[kind] = stage(out.combinedPath[kind], text, out.combinedError[kind]);
}

// Stages the outputs file by file, then the combined ones. The return value tells only whether
// staging worked; files that could not be read or were refused are told in `out`, and the others
// still go on.
bool CompanionRun::run(CompanionResults& out) {
  out_ = &out;
  const std::vector<int> parts = companionParts(options_.companions);
  bool kinds[2] = {false, false};
  // All outcomes are made before any file is handled. This way the references taken below stay
  // valid, a record's file index fits out.files, and a file that fails still has its entry with an
  // output path.
  for (std::size_t i = 0; i < options_.companions.size(); ++i) {
    const CompanionInput& c = options_.companions[i];
    CompanionOutcome o;
    o.kind = c.kind;
    o.input = c.path;
    o.fragment = c.fragment;
    o.part = parts[i];
    o.outputPath = outputPath(outputDir_, companionOutputName(c, o.part, names_[static_cast<std::size_t>(c.fragment - 1)],
                                                             options_.anonymise));
    out.files.push_back(std::move(o));
  }
  for (std::size_t i = 0; i < out.files.size(); ++i) {
    CompanionOutcome& o = out.files[i];
    kinds[static_cast<std::size_t>(o.kind)] = true;
    const FragmentOutcome* fragment = nullptr;
    for (const FragmentOutcome& f : result_.fragments)
      if (f.number == o.fragment) fragment = &f;
    // Without its fragment there are no new numbers to apply, so the companion is given up before
    // it is opened.
    if (fragment == nullptr || !fragment->read) {
      o.failure = "its fragment " + std::to_string(o.fragment) + " was not read";
      out.failed = true;
      continue;
    }
    // Read ahead, or now.
    ReadCompanion here;
    // A reading made ahead is used in place; without one for this index the file is read now into
    // `here`, which lasts for this round of the loop.
    ReadCompanion& r = read_ != nullptr && i < read_->size() ? (*read_)[i] : here;
    if (&r == &here) here = std::move(readCompanions({options_.companions[i]}).front());
    for (const std::string& m : r.messages) reporter_.message(m);
    reporter_.passOn(r.warnings);
    if (!r.read) {
      o.failure = "cannot read " + o.input + (r.why ? ": " + r.why.message() : std::string());
      out.failed = true;
      continue;
    }
    // readCompanions left such a file unparsed, so its empty list of records must not be taken for
    // an empty file.
    if (r.text.size() > kLargestCompanion) {
      o.failure = o.input + " is larger than 4 GiB, which no " + std::string(companionKindName(o.kind)) +
                  " of a case is: not read";
      out.failed = true;
      continue;
    }
    if (o.kind == CompanionKind::dyr) {
      dyr(i, o, r.text.view(), r.dyr);
      // The parsed records are no longer needed once dyr has made its renumbered copy; giving them
      // up here saves memory while further files are handled.
      r.dyr = {};
    } else {
      // The text and the reading are handed over for good, since the combined file needs them
      // later. A list of readings can therefore serve one run only.
      seq(o, std::move(r.text), std::move(r.seq));
    }
    reporter_.finishFile(o.input);
  }
  for (std::size_t k = 0; k < 2; ++k) {
    // No combined file is made for a kind of which no companion was given, and its path stays
    // empty, which tells the caller not to expect one.
    if (!kinds[k]) continue;
    const CompanionKind kind = static_cast<CompanionKind>(k);
    out.combinedPath[k] = outputPath(outputDir_, "Out_combo." + std::string(companionExtension(kind)));
    if (kind == CompanionKind::dyr) {
      stageCombinedDyr(out);
    } else {
      stageCombinedSeq(out);
    }
  }
  return !stagingFailed_;
}

}  // namespace

// The result is not const because the records of its cases are reached through a call that is not.
// False means that a file could not be staged, and the caller's batch is then incomplete.
bool stageCompanions(ConversionResult& result, const ConversionOptions& options, std::string_view outputDir,
                     Reporter& reporter, OutputBatch& batch, const std::vector<std::string>& fragmentNames,
                     std::vector<ReadCompanion>* read, CompanionResults& out) {
  CompanionRun run(result, options, outputDir, reporter, batch, fragmentNames, read);
  return run.run(out);
}

}  // namespace vavuriv
