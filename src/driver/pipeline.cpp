#include "driver/pipeline.h"

#include <algorithm>
#include <climits>
#include <cstdio>
#include <exception>
#include <filesystem>
#include <memory>
#include <optional>
#include <system_error>
#include <thread>
#include <unordered_map>

#include "raw/case_stream.h"
#include "util/cores.h"
#include "util/file_identity.h"
#include "util/file_io.h"
#include "util/folder_lock.h"
#include "util/line_writer.h"
#include "util/random_source.h"

namespace vavuriv {

std::atomic<int>& convertedFileCounter() {
  static std::atomic<int> counter{0};
  return counter;
}

std::atomic<bool>& conversionCancelFlag() {
  static std::atomic<bool> flag{false};
  return flag;
}

std::string fragmentStem(std::string_view fileName) {
  const std::size_t slash = fileName.find_last_of("/\\");
  std::string_view base = slash == std::string_view::npos ? fileName : fileName.substr(slash + 1);
  if (base.size() >= 4) base.remove_suffix(4);
  return std::string(base);
}

std::string fragmentOutputName(std::size_t number, std::string_view fileName, bool anonymised) {
  std::string name("Out_fragment_");
  name.append(std::to_string(number));
  if (!anonymised) {
    name.push_back('_');
    name.append(fragmentStem(fileName));
  }
  name.append(".raw");
  return name;
}

std::string outputPath(std::string_view folder, std::string_view name) {
#ifdef _WIN32
  constexpr char kSeparator = '\\';
  const bool endsWithSeparator = !folder.empty() && (folder.back() == '\\' || folder.back() == '/');
#else
  constexpr char kSeparator = '/';
  const bool endsWithSeparator = !folder.empty() && folder.back() == '/';
#endif
  std::string path(folder);
  if (!folder.empty() && !endsWithSeparator) path.push_back(kSeparator);
  path.append(name);
  return path;
}

PrivateFileKind privateFileAt(const std::string& path) {
  std::error_code why;
  if (!mayReplace(path, why)) return PrivateFileKind::none;
  std::FILE* f = std::fopen(path.c_str(), "rb");
  if (f == nullptr) return PrivateFileKind::none;
  char start[96] = {};
  const std::size_t n = std::fread(start, 1, sizeof start - 1, f);
  std::fclose(f);
  std::string_view line(start, n);
  if (line.starts_with("\xEF\xBB\xBF")) line.remove_prefix(3);  // a spreadsheet's "CSV UTF-8"
  line = line.substr(0, line.find_first_of("\r\n"));
  if (line.starts_with("Input Fragment, Original Bus Number, New Assigned Bus Number")) return PrivateFileKind::busTable;
  if (line.starts_with("Input Fragment,Original Bus Number,Original Bus Name") ||
      line.starts_with("Family,Input Fragment,Key,Original Name,New Name"))
    return PrivateFileKind::nameMap;
  if (line.starts_with(kTieTableHeader)) return PrivateFileKind::tieTable;
  if (line.starts_with(kAreaTableHeader)) return PrivateFileKind::areaTable;
  if (line.starts_with(kOrderSeedHeader)) return PrivateFileKind::orderSeed;
  if (line.starts_with(kFragmentTableHeader)) return PrivateFileKind::fragmentTable;
  return PrivateFileKind::none;
}

std::string_view privateFileKindName(PrivateFileKind kind) {
  switch (kind) {
    case PrivateFileKind::busTable: return "a bus-number table";
    case PrivateFileKind::nameMap: return "a name map";
    case PrivateFileKind::tieTable: return "a tie table";
    case PrivateFileKind::areaTable: return "an area table";
    case PrivateFileKind::orderSeed: return "a bus order seed";
    case PrivateFileKind::fragmentTable: return "a fragment table";
    case PrivateFileKind::none: break;
  }
  return "nothing private";
}

std::string outputRefusal(const std::string& path, PrivateFileKind own, std::string_view who) {
  std::error_code why;
  if (!mayReplace(path, why)) return why == FileError::notRegularOutput ? path + " is not a regular file" : std::string();
  const PrivateFileKind there = privateFileAt(path);
  if (there == PrivateFileKind::none || there == own) return {};
  return path + " holds " + std::string(privateFileKindName(there)) + ", which " + std::string(who) + " never replaces";
}

namespace {

// The bus-number table: fragments in order, within one its buses in the order of
// their first record.
TextBuffer formatBusNumberTable(const ConversionResult& r) {
  LineWriter w(",");
  w.line("Input Fragment, Original Bus Number, New Assigned Bus Number");
  for (const FragmentOutcome& f : r.fragments) {
    if (!f.read) continue;
    for (const auto& [original, renumbered] : r.cases[f.number - 1].getMapperInOrder()) {
      w.field(f.number);
      w.field(original);
      w.field(renumbered);
      w.endLine();
    }
  }
  return w.take();
}

// The area table: per fragment, per kind (areas, zones, owners), the originals ascending.
TextBuffer formatAreaTable(const std::vector<AreaRow>& rows) {
  LineWriter w(",");
  w.line(kAreaTableHeader);
  for (const AreaRow& r : rows) {
    w.field(r.fragment);
    w.field(areaKindRow(r.kind).name);
    w.field(r.original);
    w.field(r.renumbered);
    w.endLine();
  }
  return w.take();
}

// The identity of every fragment that exists (none for a null name or a missing file).
std::vector<std::optional<FileIdentity>> fragmentIdentities(const std::vector<const char*>& names) {
  std::vector<std::optional<FileIdentity>> identities;
  identities.reserve(names.size());
  for (const char* name : names) identities.push_back(name != nullptr ? fileIdentity(name) : std::nullopt);
  return identities;
}

// The number of the fragment that `path` names (the same file), or 0; a path that does
// not exist replaces nothing.
int fragmentAt(const std::string& path, const std::vector<std::optional<FileIdentity>>& fragments) {
  return static_cast<int>(positionOfFile(path, fragments));
}

// A reading of the bus section alone, for each version: the numbers a fragment defines.
std::span<const Section> busSectionOnly(int version) {
  static const auto tables = [] {
    std::array<std::array<Section, kMostSections>, kRawVersionCount> t{};
    for (int v = kFirstRawVersion; v <= kLastRawVersion; ++v) {
      const auto all = sectionsOf(v, CaseForm::standard);
      auto& mine = t[static_cast<std::size_t>(versionIndex(v))];
      for (std::size_t k = 0; k < all.size(); ++k)
        mine[k] = all[k].family != nullptr && all[k].family->family == Family::bus ? all[k]
                                                                                     : Section{all[k].terminator, nullptr, nullptr};
    }
    return t;
  }();
  return std::span<const Section>(tables[static_cast<std::size_t>(versionIndex(version))]).first(sectionsOf(version, CaseForm::standard).size());
}

// The bus records of a text as a reading of its version would number them on from
// `first` (the numbers it would give: a duplicate number uses one up too).
int busRecordCount(std::string_view text, std::string_view name, int givenVersion, int first,
                   const BusNumberMap* kept = nullptr) {
  Reporter quiet([](std::string_view) {});  // the whole reading tells what there is to tell
  RawReader reader;
  reader.setReporter(&quiet);
  reader.setKeptNumbers(kept);
  const int told = versionToRead(text, givenVersion);
  const int version = isReadVersion(told) ? told : 33;
  reader.setVersion(version);
  RawCase buses;
  buses.numbering.next = first;
  reader.readText(buses, text, name, busSectionOnly(version));
  return buses.numbering.next - first;
}

// The host's progress of fragment k's reading, for its next reading.
void followReading(VELT& c, std::size_t k, const ConversionOptions& options) {
  if (!options.readProgress) return;
  c.setReadProgress([&options, k](std::size_t done, std::size_t total) {
    options.readProgress(static_cast<int>(k + 1), done, total);
  });
}

// Reads one fragment into `c`, numbering its buses from `first`; `why` tells why it
// could not be read.
void prepareReading(VELT& c, int first, int version, const ConversionOptions& options, Reporter& reporter) {
  c.setReporter(&reporter);
  c.setKeepOriginalNames(options.keepOriginalNames);
  c.setForm(options.form);
  c.setInputVersion(version);
  c.setOutputVersion(options.outputVersion);
  c.setIBeginBus(first);
}
bool readFragment(VELT& c, const std::string& fileName, int first, int version, const ConversionOptions& options,
                  Reporter& reporter, TextBuffer& text, std::error_code& why) {
  prepareReading(c, first, version, options, reporter);
  return c.readPTI33Raw(fileName, text, why);
}

// A fragment read on a thread of its own while the one before it is formatted and
// written. Its messages are held until finish(); one that is never finished (a failure
// of the fragment before it) is discarded, its case emptied again. The constructor
// throws std::system_error when the thread cannot be started; the case is untouched.
class ReadAhead {
 public:
  ReadAhead(VELT& c, std::string fileName, int first, int version, const ConversionOptions& options)
      : case_(c), held_([this](std::string_view line) { messages_.emplace_back(line); }) {
    held_.holdWarnings(warnings_);
    if (options.startingReadAheadThread) options.startingReadAheadThread();
    thread_ = std::thread([this, fileName = std::move(fileName), first, version, &options] {
      try {
        read_ = readFragment(case_, fileName, first, version, options, held_, text_, why_);
      } catch (...) {
        failure_ = std::current_exception();
      }
    });
  }
  ReadAhead(const ReadAhead&) = delete;
  ReadAhead& operator=(const ReadAhead&) = delete;
  ~ReadAhead() {
    if (thread_.joinable()) thread_.join();
    if (!finished_) case_ = VELT();
  }

  // Waits for the reading, passes its messages on to `reporter` in order and hands
  // over its text; returns whether the fragment could be read, and if not `why`. A
  // failure of the reading is thrown here, after its messages.
  bool finish(Reporter& reporter, TextBuffer& text, std::error_code& why) {
    thread_.join();
    finished_ = true;
    case_.setReporter(&reporter);
    for (const std::string& m : messages_) reporter.message(m);
    reporter.passOn(warnings_);
    if (failure_) std::rethrow_exception(failure_);
    text = std::move(text_);
    why = why_;
    return read_;
  }

 private:
  VELT& case_;
  std::vector<std::string> messages_;
  std::vector<HeldWarning> warnings_;
  Reporter held_;
  TextBuffer text_;
  bool read_ = false;
  std::error_code why_;
  bool finished_ = false;
  std::exception_ptr failure_;
  std::thread thread_;
};

// One conversion, step by step: the fragments (each read, then formatted and written),
// then the combined case and the bus-number table.
class Conversion {
 public:
  Conversion(const std::vector<const char*>& names, std::string_view outputDir, const ConversionOptions& options,
             Reporter& reporter)
      : names_(names), outputDir_(outputDir), options_(options), reporter_(reporter), sections_(names.size()),
        streams_(names.size()), written_(names.size()), streamOpenErrors_(names.size()),
        // With more than one core, fragment k + 1 is read while fragment k is formatted
        // and written. It is opened only once fragment k has been read and the cancel
        // check has passed, its messages are held until fragment k is done, and the
        // counter and the callbacks follow fragment order: a run looks as it would one
        // fragment at a time.
        // An anonymised plain run reads every text before the first fragment (countOwnBuses).
        threads_(options.threads != 0 ? options.threads : threadsFromEnvironment()),
        readAhead_(options.readAhead && threads_ != 1 && names.size() > 1 && availableCores() > 1 &&
                   !(options.anonymise && !options.join)) {}

  // Every fragment in order, up to a cancel or a failure; first, which outputs would
  // replace a fragment.
  void convertFragments();
  // Joined: every fragment read (its text and its buses, then all of it), then every
  // fragment's own file; nothing is written when their base MVA differ.
  void convertJoined();
  // The first fragment's case identification (none when it was not read), then every
  // section's records fragment after fragment; nothing is renumbered again.
  void writeCombinedCase();
  void writeBusNumberTable();
  // Anonymised: the references to buses their fragment (joined: no fragment) defines, and
  // the new numbers they took (kTieTableName), for the owner alone.
  void writeTieTable();
  void writeAreaTable();
  // The secret order's seed, beside the table.
  void writeOrderSeed();
  // Each fragment's stem and buses (writeFragmentTable), beside the table.
  void writeFragmentTable();
  // Every output of the run put in place, or none.
  void commitOutputs();
  // The result made whole, before the commit: the host's outputs are made of it.
  void completeResult() {
    result_.form = options_.form;
    result_.outputVersion = options_.outputVersion;
    result_.anonymised = options_.anonymise;
    result_.replacedNames = anonymiser_.takeReplaced();
    // Fragment by fragment (a joined conversion's references follow after all names).
    std::stable_sort(result_.replacedNames.begin(), result_.replacedNames.end(),
                     [](const ReplacedName& a, const ReplacedName& b) { return a.fragment < b.fragment; });
    result_.namesGiven = anonymiser_.given();
    if (options_.anonymise) {
      result_.firstTieBus = firstTieBus_;
      result_.nextTieBus = tieNext_;
    }
    result_.areasRenumbered = options_.renumberAreas;
    countEdition();
    result_.areaRows = areaPlan_.takeRows();
    result_.sharedAreaNumbers = sharedAreas_.differing();
  }
  ConversionResult takeResult() { return std::move(result_); }

 private:
  bool cancelRequested() const {
    return conversionCancelFlag().load() || (options_.cancelRequested && options_.cancelRequested());
  }
  std::string nameAt(std::size_t k) const { return std::string(names_[k] != nullptr ? names_[k] : ""); }
  std::string tablePath() const {
    return outputPath(options_.tableDir.empty() ? outputDir_ : std::string_view(options_.tableDir),
                      "Out_global_mapper.csv");
  }
  std::string areaTablePath() const {
    return outputPath(options_.tableDir.empty() ? outputDir_ : std::string_view(options_.tableDir), kAreaTableName);
  }
  std::string seedPath() const {
    return outputPath(options_.tableDir.empty() ? outputDir_ : std::string_view(options_.tableDir), kOrderSeedFileName);
  }
  std::string fragmentOutputPath(std::size_t k) const {
    return outputPath(outputDir_, fragmentOutputName(k + 1, nameAt(k), options_.anonymise));
  }
  std::string fragmentTablePath() const {
    return outputPath(options_.tableDir.empty() ? outputDir_ : std::string_view(options_.tableDir), kFragmentTableName);
  }
  std::string tieTablePath() const {
    return outputPath(options_.tableDir.empty() ? outputDir_ : std::string_view(options_.tableDir), kTieTableName);
  }
  // The closing files are left out: nothing was read and the host asked for that.
  bool closingFilesLeftOut() const;
  // The start of a run: a case per name, the counter and the cancel flag cleared, and
  // which outputs would replace a fragment.
  // False: the run is refused (result_.refusal says why) and writes nothing.
  bool begin() {
    result_.cases.resize(names_.size());
    convertedFileCounter().store(0);
    conversionCancelFlag().store(false);
    if (!seedTaken()) return false;
    if (!pairedCompanions()) return false;
    matchEdition();
    if (!claimFolders()) return false;
    findCollisions();
    if (!refused_) readCompanionsAhead();
    return !refused_;
  }
  // Fragment k as it starts, its buses numbered on from base_.
  FragmentOutcome outcomeAt(std::size_t k) const {
    FragmentOutcome outcome;
    outcome.number = static_cast<int>(k + 1);
    outcome.fileName = nameAt(k);
    outcome.firstNewBus = base_;
    return outcome;
  }
  void findCollisions();
  // Each companion with its fragment; false: one pairs with none or several (the run is
  // refused).
  bool pairedCompanions() {
    companions_ = options_.companions;
    if (companions_.empty()) return true;
    std::vector<std::string> names;
    for (std::size_t k = 0; k < names_.size(); ++k) names.push_back(nameAt(k));
    if (std::string why = pairCompanions(companions_, names); !why.empty()) {
      refused_ = true;
      result_.refusal = why;
      return false;
    }
    return true;
  }
 public:
  // The companions renumbered and staged, after every other output.
  void writeCompanions();
 private:
  // The secret order's seed: the one given, or drawn from the system's random source;
  // false: the system has none (result_.refusal says so).
  bool seedTaken();
  TextBuffer read(std::size_t k, FragmentOutcome& outcome);
  bool readAheadAfter(std::size_t k);
  // `threads`: as formatSections takes it.
  void formatAndWrite(std::size_t k, FragmentOutcome& outcome, TextBuffer text, unsigned threads = 0);
  bool readBuses(std::size_t k, FragmentOutcome& outcome, TextBuffer& text, JoinedBuses& joined, double& sbase);
  void writeJoinedCombinedCase();
  bool stageCombinedFromFiles(const CaseIdentity* identity);
  // Names the combined case's path; whether it is written (not when the closing files
  // are left out or it would replace a fragment).
  bool combinedCaseToBeWritten() {
    result_.combinedPath = outputPath(outputDir_, "Out_combo.raw");
    if (closingFilesLeftOut()) {
      result_.closingFilesLeftOut = true;
      return false;
    }
    result_.combinedIsFragment = combinedIs_;
    if (combinedIs_ == 0 && writeFailed_.load()) result_.combinedError = FileError::notPutInPlace;
    return combinedIs_ == 0 && !writeFailed_.load();
  }
  void readJoined(std::vector<TextBuffer>& texts, const JoinedBuses& joined);
  // A new edition: each fragment's earlier fragment (by stem) and the numbers it keeps.
  void matchEdition();
  const BusNumberMap* keptFor(std::size_t k) const {
    if (options_.edition == nullptr) return nullptr;
    if (options_.join) return &keptJoined_;
    return k < kept_.size() ? &kept_[k] : nullptr;
  }
  // The first new number of the run: after the earlier edition's largest.
  int firstNumber() const {
    return options_.edition != nullptr && options_.edition->largest >= options_.firstBus ? options_.edition->largest + 1
                                                                                          : options_.firstBus;
  }
  void countEdition();
  // Anonymised and not joined: every fragment's text and the numbers of its buses, before
  // the first fragment is read whole, so that the references to buses a fragment does not
  // define are numbered after every fragment's own numbers.
  void countOwnBuses();
  // Anonymised: fragment k's names replaced (and its references followed unless joined,
  // where they follow once every fragment's names are known).
  void replaceNames(std::size_t k);
  // Fragment k's areas, zones and owners given numbers of the plan (options_.renumberAreas),
  // or its area records noted (kept numbers, not joined); false: the plan has no more
  // numbers, and the run is refused.
  bool planAreas(std::size_t k);
  void failed(const std::string& message);
  // Takes the locks of the output and table folders and removes what a run ended by
  // force left there; false: another run is writing there (result_.refusal says so).
  bool claimFolders();
  // An output that could not be staged: the run stops and replaces nothing.
  void stagingFailed() { writeFailed_.store(true); }
  // Stages a private file of the run (`what`, in messages) at `at`, for its owner alone:
  // its path, whether it was staged and why not go into `path`, `written` and `error`.
  // Not when the closing files are left out, or `isFragment` (when given) is told that
  // `fragment` of this call is at that path, or an earlier output could not be staged.
  // `text()` makes its content (TextBuffer or std::string).
  template <class Text>
  void stagePrivateFile(std::string_view what, const std::string& at, std::string& path, bool& written,
                        std::error_code& error, int* isFragment, int fragment, Text&& text);

  const std::vector<const char*>& names_;
  std::string_view outputDir_;
  const ConversionOptions& options_;
  Reporter& reporter_;
  ConversionResult result_;
  // The formatted sections of every fragment read: its own file is made of them, and
  // so is the combined case, which holds every fragment's records in fragment order.
  std::vector<VELT::SectionTexts> sections_;
  // A plain run writes each fragment's own file while it reads it (a fragment whose
  // output would replace an input excepted); the combined case is then made of parts of
  // those files.
  struct FragmentStream {
    std::unique_ptr<StagedOutput> output;
    std::unique_ptr<CaseStream> stream;
  };
  struct WrittenFragment {
    StagedCopy copy;
    std::array<CaseStream::Span, kFamilyCount> spans{};
  };
  bool streaming() const {
    return !options_.keepRecords && !options_.join && options_.companions.empty() && !options_.anonymise &&
           !options_.renumberAreas;
  }
  // Begins fragment k's own file, to be written while it is read.
  void beginStream(std::size_t k);
  std::vector<FragmentStream> streams_;
  std::vector<std::optional<WrittenFragment>> written_;
  std::vector<std::error_code> streamOpenErrors_;
  const unsigned threads_;  // 0: chosen by size
  const bool readAhead_;
  std::unique_ptr<ReadAhead> ahead_;
  int base_ = kFirstNewBusNumber;  // the next new bus number
  bool refused_ = false;           // joined: nothing is written
  // The fragment that each output would replace (0: none), decided before the first
  // fragment is read: per fragment's own file, then the combined case and the table.
  std::vector<int> fragmentOutputIs_;
  int combinedIs_ = 0;
  int mapIs_ = 0;
  int seedIs_ = 0;
  OrderSeed seed_;
  // Joined, in the secret order: each fragment's order of its new numbers.
  std::vector<NewNumberOrder> orders_;
  bool collisionsKnown_ = false;  // false: the closing files are not written either
  Anonymiser anonymiser_{options_.join};
  AreaPlan areaPlan_{options_.join};
  SharedAreaRecords sharedAreas_;
  int areaTableIs_ = 0;
  // The outputs of the run, put in place together at the end.
  OutputBatch batch_{options_.writing};
  std::atomic<bool> writeFailed_{false};
  std::vector<FolderLock> locks_;
  // Anonymised: the next number for a reference to a bus that its fragment (joined: no
  // fragment) defines, counted on after every fragment's own numbers; where it began.
  int tieNext_ = 0;
  int firstTieBus_ = 0;
  int tieIs_ = 0;  // the fragment the tie table would replace (0: none)
  // Anonymised and not joined: each fragment's text as countOwnBuses read it, whether it
  // could be opened, why not and its messages then (told when the fragment's turn comes).
  std::vector<TextBuffer> countedTexts_;
  std::vector<char> counted_;
  std::vector<std::error_code> countedWhy_;
  std::vector<std::vector<std::string>> countedMessages_;
  std::vector<std::vector<HeldWarning>> countedWarnings_;
  // Anonymised: the original number of each new one given so far (from firstBus on;
  // INT_MIN: none), for the keys of the name map.
  std::vector<int> originals_;
  std::vector<int> earlierOf_;        // per fragment: its earlier fragment (0: a new fragment)
  std::vector<BusNumberMap> kept_;    // per fragment: the numbers it keeps (original -> number)
  BusNumberMap keptJoined_;           // joined: the numbers every fragment keeps
  int fragmentTableIs_ = 0;
  std::vector<CompanionInput> companions_;  // options_.companions, each with its fragment
  // The companions read (and their records found) on a thread of their own while the
  // fragments are converted; what it has not read is read when they are renumbered.
  std::vector<ReadCompanion> companionsRead_;
  std::thread companionReader_;

 public:
  ~Conversion() {
    if (companionReader_.joinable()) companionReader_.join();
  }
  // The companions' reading started, when there are cores to spare.
  void readCompanionsAhead() {
    if (companions_.empty() || refused_ || availableCores() < 2) return;
    try {
      companionReader_ = std::thread([this] {
        try {
          companionsRead_ = readCompanions(companions_);
        } catch (...) {
          companionsRead_.clear();  // read again when renumbered
        }
      });
    } catch (const std::system_error&) {
      // No thread to give: they are read when renumbered.
    }
  }
};

void Conversion::matchEdition() {
  if (options_.edition == nullptr) return;
  const EarlierEdition& e = *options_.edition;
  result_.followedEdition = true;
  earlierOf_.assign(names_.size(), 0);
  kept_.assign(options_.join ? 0 : names_.size(), BusNumberMap());
  std::vector<char> taken(e.fragments.size(), 0);
  std::unordered_map<int, std::size_t> matched;  // earlier fragment -> this run's (from 0)
  for (std::size_t k = 0; k < names_.size(); ++k) {
    if (names_[k] == nullptr) continue;
    const std::string stem = fragmentStem(nameAt(k));
    for (std::size_t j = 0; j < e.fragments.size(); ++j)
      if (taken[j] == 0 && e.fragments[j].stem == stem) {
        taken[j] = 1;
        earlierOf_[k] = e.fragments[j].fragment;
        matched.emplace(e.fragments[j].fragment, k);
        break;
      }
  }
  for (const BusTableRow& r : e.buses) {
    const auto it = matched.find(r.fragment);
    if (it == matched.end()) continue;
    if (options_.join) {
      keptJoined_.tryEmplace(r.original, r.renumbered);
    } else {
      kept_[it->second].tryEmplace(r.original, r.renumbered);
    }
  }
  for (std::size_t j = 0; j < e.fragments.size(); ++j)
    if (taken[j] == 0) result_.edition.goneFragments.push_back(e.fragments[j]);
  // Anonymised: the devices and texts of a matched fragment keep their earlier names.
  if (options_.anonymise && !e.namesPath.empty())
    anonymiser_.followEdition(e.names, [&matched](int earlier) {
      const auto it = matched.find(earlier);
      return it == matched.end() ? 0 : static_cast<int>(it->second + 1);
    });
  // The areas, zones and owners of a matched fragment keep their numbers too.
  if (!options_.renumberAreas || !e.hasAreaTable) return;
  areaPlan_.numberAfter(e.areas);
  for (std::size_t k = 0; k < names_.size(); ++k) {
    if (earlierOf_[k] == 0) continue;
    std::vector<AreaRow> rows;
    for (const AreaRow& r : e.areas)
      if (r.fragment == earlierOf_[k]) rows.push_back(r);
    areaPlan_.keepNumbers(static_cast<int>(k + 1), rows);
  }
}

void Conversion::countEdition() {
  if (options_.edition == nullptr) return;
  const EarlierEdition& e = *options_.edition;
  EditionCounts& counts = result_.edition;
  counts.folder = e.folder;
  counts.largestKept = e.largest;
  if (options_.anonymise) {
    counts.namesPath = e.namesPath;
    counts.namesKept = anonymiser_.namesKept();
    counts.namesFresh = anonymiser_.namesFresh();
  }
  std::unordered_map<int, std::vector<int>> rowsOf;  // earlier fragment -> its originals
  for (const BusTableRow& r : e.buses) rowsOf[r.fragment].push_back(r.original);
  for (const FragmentOutcome& f : result_.fragments) {
    if (!f.read) continue;
    const std::size_t k = static_cast<std::size_t>(f.number - 1);
    const VELT& c = result_.cases[k];
    const BusNumbering& numbering = c.numbering();
    EditionFragment row;
    row.fragment = f.number;
    row.earlierFragment = k < earlierOf_.size() ? earlierOf_[k] : 0;
    row.kept = static_cast<std::size_t>(c.readStats().keptBuses);
    row.fresh = numbering.map.size() - row.kept - static_cast<std::size_t>(c.readStats().joinedBuses);
    if (row.earlierFragment != 0)
      for (const int original : rowsOf[row.earlierFragment])
        if (numbering.map.find(original) == nullptr && numbering.referenced.find(original) == nullptr) ++row.gone;
    counts.kept += row.kept;
    counts.fresh += row.fresh;
    if (!options_.join) counts.gone += row.gone;
    counts.fragments.push_back(row);
  }
  if (options_.join) {
    std::unordered_map<int, char> earlier;
    for (const BusTableRow& r : e.buses) earlier.emplace(r.original, 1);
    // Gone: an earlier bus whose number no fragment of this run keeps (a bus of an
    // earlier fragment that no fragment matched takes a new number, if it is there).
    for (const auto& entry : earlier) {
      const int original = entry.first;  // a plain variable: lambdas may not capture bindings everywhere
      const auto holds = [&](const FragmentOutcome& f) {
        return f.read && result_.cases[static_cast<std::size_t>(f.number - 1)].numbering().map.find(original) != nullptr;
      };
      if (keptJoined_.find(original) == nullptr ||
          std::none_of(result_.fragments.begin(), result_.fragments.end(), holds))
        ++counts.gone;
    }
  } else {
    for (const FragmentTableRow& g : counts.goneFragments) counts.gone += static_cast<std::size_t>(g.buses);
  }
}

void Conversion::replaceNames(std::size_t k) {
  if (!options_.anonymise) return;
  VELT& c = result_.cases[k];
  // A new edition keeps numbers that may lie below firstBus.
  const int first = options_.edition != nullptr && options_.edition->smallest > 0
                        ? std::min(options_.firstBus, options_.edition->smallest)
                        : options_.firstBus;
  // The tie numbers too: a key names buses by their original numbers.
  for (const auto* pairs : {&c.getMapperInOrder(), &c.getTiesInOrder()})
    for (const auto& [original, renumbered] : *pairs) {
      const auto at = static_cast<std::size_t>(renumbered - first);
      if (at >= originals_.size()) originals_.resize(at + 1, INT_MIN);
      originals_[at] = original;
    }
  const auto originalOf = [this, first](int n) {
    const auto at = static_cast<std::size_t>(static_cast<long long>(n) - first);
    return n >= first && at < originals_.size() && originals_[at] != INT_MIN ? originals_[at] : n;
  };
  const int fragment = static_cast<int>(k + 1);
  // The names of renumbered areas follow their new numbers; the name map's keys are the originals.
  std::array<std::unordered_map<int, int>, kAreaKindCount> areaOriginals;
  for (const AreaRow& r : areaPlan_.rows())
    if (r.fragment == fragment) areaOriginals[static_cast<std::size_t>(r.kind)].emplace(r.renumbered, r.original);
  const auto areaOriginalOf = [&areaOriginals](NameKind kind, int n) {
    const auto& back = areaOriginals[kind == NameKind::area ? 0 : kind == NameKind::zone ? 1 : 2];
    const auto it = back.find(n);
    return it == back.end() ? n : it->second;
  };
  anonymiser_.replaceNames(fragment, c.recordLists(), originalOf,
                           options_.renumberAreas ? std::function<int(NameKind, int)>(areaOriginalOf)
                                                  : std::function<int(NameKind, int)>());
  if (!options_.join) anonymiser_.followReferences(fragment, c.recordLists());
}

bool Conversion::planAreas(std::size_t k) {
  VELT& c = result_.cases[k];
  const int fragment = static_cast<int>(k + 1);
  if (options_.renumberAreas) {
    std::string why;
    if (areaPlan_.renumber(fragment, c.recordLists(), why)) return true;
    refused_ = true;
    result_.refusal = why;
    return false;
  }
  if (options_.join) return true;  // one plan: the same number is the same area
  const auto& areas = c.recordLists().get<Family::area>();
  if (std::none_of(areas.begin(), areas.end(), [](const Area& a) { return a.isw != 0; })) {
    sharedAreas_.add(fragment, c.recordLists(), [](int n) { return n; });
    return true;
  }
  // An area's slack bus is compared by its original number.
  std::unordered_map<int, int> originals;
  for (const auto& [original, renumbered] : c.getMapperInOrder()) originals.emplace(renumbered, original);
  sharedAreas_.add(fragment, c.recordLists(), [&originals](int n) {
    const auto it = originals.find(n);
    return it == originals.end() ? n : it->second;
  });
  return true;
}

// The inputs are those that exist now; an output path that does not exist yet names none.
// An output path that holds something other than a regular file, or a private file of
// another kind, refuses the run before anything is read.
void Conversion::findCollisions() {
  const std::vector<std::optional<FileIdentity>> fragments = fragmentIdentities(names_);
  fragmentOutputIs_.assign(names_.size(), 0);
  for (std::size_t k = 0; k < names_.size(); ++k) fragmentOutputIs_[k] = fragmentAt(fragmentOutputPath(k), fragments);
  combinedIs_ = fragmentAt(outputPath(outputDir_, "Out_combo.raw"), fragments);
  mapIs_ = fragmentAt(tablePath(), fragments);
  if (options_.renumberAreas) areaTableIs_ = fragmentAt(areaTablePath(), fragments);
  if (options_.secretOrder) seedIs_ = fragmentAt(seedPath(), fragments);
  const auto refuse = [this](const std::string& why) {
    if (refused_) return;
    refused_ = true;
    result_.refusal = why;
  };
  const auto look = [&](const std::string& path, PrivateFileKind own) {
    if (const std::string why = outputRefusal(path, own, "an output of another kind"); !why.empty()) refuse(why);
  };
  for (std::size_t k = 0; k < names_.size(); ++k) look(fragmentOutputPath(k), PrivateFileKind::none);
  look(outputPath(outputDir_, "Out_combo.raw"), PrivateFileKind::none);
  look(tablePath(), PrivateFileKind::busTable);
  if (options_.anonymise) {
    tieIs_ = fragmentAt(tieTablePath(), fragments);
    look(tieTablePath(), PrivateFileKind::tieTable);
  }
  if (options_.renumberAreas) look(areaTablePath(), PrivateFileKind::areaTable);
  if (options_.secretOrder) {
    look(seedPath(), PrivateFileKind::orderSeed);
    if (seedIs_ != 0) refuse(seedPath() + " is input " + std::to_string(seedIs_) + " of this run");
  }
  if (options_.writeFragmentTable) {
    fragmentTableIs_ = fragmentAt(fragmentTablePath(), fragments);
    look(fragmentTablePath(), PrivateFileKind::fragmentTable);
  }
  if (!companions_.empty()) {
    // No output replaces a companion, and a companion's outputs replace no input.
    std::vector<std::optional<FileIdentity>> inputs;
    for (const CompanionInput& c : companions_) inputs.push_back(fileIdentity(c.path));
    std::vector<std::string> outputs;
    for (std::size_t k = 0; k < names_.size(); ++k) outputs.push_back(fragmentOutputPath(k));
    outputs.push_back(outputPath(outputDir_, "Out_combo.raw"));
    outputs.push_back(tablePath());
    const std::vector<int> parts = companionParts(companions_);
    bool kinds[2] = {false, false};
    for (std::size_t i = 0; i < companions_.size(); ++i) {
      const CompanionInput& c = companions_[i];
      kinds[static_cast<std::size_t>(c.kind)] = true;
      outputs.push_back(outputPath(outputDir_, companionOutputName(c, parts[i], nameAt(static_cast<std::size_t>(c.fragment - 1)),
                                                                   options_.anonymise)));
      look(outputs.back(), PrivateFileKind::none);
      if (const int f = fragmentAt(outputs.back(), fragments); f != 0)
        refuse(outputs.back() + " is fragment " + std::to_string(f) + " of this run");
    }
    for (std::size_t k = 0; k < 2; ++k)
      if (kinds[k]) {
        outputs.push_back(outputPath(outputDir_, "Out_combo." + std::string(companionExtension(static_cast<CompanionKind>(k)))));
        look(outputs.back(), PrivateFileKind::none);
        if (const int f = fragmentAt(outputs.back(), fragments); f != 0)
          refuse(outputs.back() + " is fragment " + std::to_string(f) + " of this run");
      }
    for (const std::string& path : outputs)
      if (const int c = fragmentAt(path, inputs); c != 0)
        refuse(path + " is the " + std::string(companionKindName(companions_[static_cast<std::size_t>(c - 1)].kind)) +
               " " + companions_[static_cast<std::size_t>(c - 1)].path + " of this run");
  }
  collisionsKnown_ = !refused_;
  if (refused_) return;
  // The cases this run replaces hold as much cached memory as the run is about to take:
  // given back now, it is what the run's own memory comes from.
  for (std::size_t k = 0; k < names_.size(); ++k)
    if (fragmentOutputIs_[k] == 0) releaseCachedPages(fragmentOutputPath(k));
  if (combinedIs_ == 0) releaseCachedPages(outputPath(outputDir_, "Out_combo.raw"));
}

bool Conversion::claimFolders() {
  std::vector<std::string> folders{std::string(outputDir_)};
  if (!options_.tableDir.empty()) {
    const auto a = fileIdentity(outputDir_.empty() ? "." : std::string(outputDir_));
    const auto b = fileIdentity(options_.tableDir);
    if (!a || !b || *a != *b) folders.push_back(options_.tableDir);
  }
  for (const std::string& folder : folders) {
    FolderLock lock;
    bool busy = false;
    std::error_code why;
    if (!lock.take(folder, busy, why)) {
      if (!busy) continue;  // a folder that cannot be opened: its writes will say why
      refused_ = true;
      result_.refusal = "another run is writing into " + (folder.empty() ? std::string("the current directory") : folder) +
                        ": the outputs of two runs would mix";
      return false;
    }
    locks_.push_back(std::move(lock));
    for (const std::string& name : removeLeftTemporaryFiles(folder)) {
      result_.leftTemporariesRemoved.push_back(outputPath(folder, name));
      reporter_.message("Removed " + result_.leftTemporariesRemoved.back() +
                        ", a temporary file left by a run that was ended by force");
    }
  }
  return true;
}

void Conversion::commitOutputs() {
  if (!collisionsKnown_ || refused_) return;
  try {
    if (!writeFailed_.load() && !result_.failedUnexpectedly && options_.stageHostOutputs &&
        !options_.stageHostOutputs(result_, batch_))
      stagingFailed();
  } catch (...) {
    stagingFailed();
  }
  const auto inPlace = [&](const std::string& path) {
    return result_.committed || std::find(result_.replacedBeforeFailure.begin(), result_.replacedBeforeFailure.end(),
                                          path) != result_.replacedBeforeFailure.end();
  };
  if (writeFailed_.load() || result_.failedUnexpectedly) {
    batch_.discard();
    result_.nothingReplaced = true;
  } else {
    if (options_.puttingInPlace) options_.puttingInPlace(true);
    OutputBatch::Commit done = batch_.commit();
    if (options_.puttingInPlace) options_.puttingInPlace(false);
    result_.committed = done.complete;
    if (!done.complete) {
      result_.commitFailedPath = done.failedPath;
      result_.commitError = done.why;
      result_.replacedBeforeFailure = std::move(done.replaced);
      result_.nothingReplaced = result_.replacedBeforeFailure.empty();
    }
  }
  // What is in place now; a file that was staged and is not: why.
  const auto settle = [&](const std::string& path, bool& written, std::error_code& error) {
    if (!written) return;
    written = inPlace(path);
    if (written) return;
    error = path == result_.commitFailedPath ? result_.commitError : std::error_code(FileError::notPutInPlace);
  };
  for (FragmentOutcome& f : result_.fragments) settle(f.outputPath, f.written, f.writeError);
  for (CompanionOutcome& c : result_.companions.files) settle(c.outputPath, c.written, c.writeError);
  for (std::size_t k = 0; k < 2; ++k)
    if (!result_.companions.combinedPath[k].empty())
      settle(result_.companions.combinedPath[k], result_.companions.combinedWritten[k],
             result_.companions.combinedError[k]);
  settle(result_.combinedPath, result_.combinedWritten, result_.combinedError);
  settle(result_.mapPath, result_.mapWritten, result_.mapError);
  if (!result_.tiePath.empty()) settle(result_.tiePath, result_.tieWritten, result_.tieError);
  settle(result_.areaTablePath, result_.areaTableWritten, result_.areaTableError);
  settle(result_.seedPath, result_.seedWritten, result_.seedError);
  if (!result_.fragmentTablePath.empty())
    settle(result_.fragmentTablePath, result_.fragmentTableWritten, result_.fragmentTableError);
  if (!options_.tellWriteFailures) return;
  const auto tell = [&](const std::string& path, const std::error_code& why) {
    if (why && why != FileError::notPutInPlace) reporter_.message("could not write " + path + ": " + why.message());
  };
  for (const FragmentOutcome& f : result_.fragments)
    if (f.read) tell(f.outputPath, f.writeError);
  tell(result_.combinedPath, result_.combinedError);
  tell(result_.mapPath, result_.mapError);
  if (!result_.tiePath.empty()) tell(result_.tiePath, result_.tieError);
  if (!result_.areaTablePath.empty()) tell(result_.areaTablePath, result_.areaTableError);
  if (result_.secretOrder) tell(result_.seedPath, result_.seedError);
  if (!result_.fragmentTablePath.empty()) tell(result_.fragmentTablePath, result_.fragmentTableError);
  for (const CompanionOutcome& c : result_.companions.files) tell(c.outputPath, c.writeError);
  for (std::size_t k = 0; k < 2; ++k)
    if (!result_.companions.combinedPath[k].empty())
      tell(result_.companions.combinedPath[k], result_.companions.combinedError[k]);
  if (result_.nothingReplaced) {
    reporter_.message("Nothing was replaced: the outputs of an earlier run stay as they were");
  } else if (!result_.committed) {
    std::string replaced;
    for (const std::string& path : result_.replacedBeforeFailure) replaced += (replaced.empty() ? "" : ", ") + path;
    reporter_.message("Files already replaced when " + result_.commitFailedPath + " could not be: " + replaced);
  }
}

bool Conversion::closingFilesLeftOut() const {
  if (options_.closingFilesWhenNothingRead) return false;
  return std::none_of(result_.fragments.begin(), result_.fragments.end(),
                      [](const FragmentOutcome& f) { return f.read; });
}

void Conversion::convertFragments() {
  base_ = firstNumber();
  result_.firstNewBus = base_;
  result_.joined = options_.join;
  if (options_.join) {
    convertJoined();
    return;
  }
  try {
    if (!begin()) return;
    if (options_.anonymise) countOwnBuses();
    for (std::size_t k = 0; k < names_.size(); ++k) {
      if (ahead_ == nullptr && cancelRequested()) {
        result_.cancelled = true;
        break;
      }
      FragmentOutcome outcome = outcomeAt(k);
      TextBuffer text = read(k, outcome);
      const bool stopAfterThis = readAheadAfter(k);
      if (outcome.read && !planAreas(k)) {
        ahead_.reset();
        break;
      }
      if (outcome.read) {
        replaceNames(k);
        formatAndWrite(k, outcome, std::move(text));
      }
      VELT& c = result_.cases[k];
      c.setCaseStream(nullptr);
      streams_[k] = {};  // a fragment not read: its file is not kept
      c.setReporter(nullptr);  // the reporter may not outlive this call
      result_.fragments.push_back(outcome);
      if (options_.fragmentDone) options_.fragmentDone(outcome, c);
      if (writeFailed_.load()) break;  // nothing of this run will be put in place
      if (stopAfterThis) {
        result_.cancelled = true;
        break;
      }
    }
    result_.nextNewBus = base_;
  } catch (const std::exception& e) {
    ahead_.reset();  // a fragment under way is done with before the message
    failed(std::string("Unexpected failure during the conversion: ") + e.what());
  } catch (...) {
    ahead_.reset();
    failed("Unexpected failure during the conversion");
  }
}


// Reads fragment k, or takes it from the reading ahead, numbering its buses on from
// base_; returns its text.
TextBuffer Conversion::read(std::size_t k, FragmentOutcome& outcome) {
  TextBuffer text;
  VELT& c = result_.cases[k];
  if (ahead_ != nullptr) {
    outcome.read = ahead_->finish(reporter_, text, outcome.readError);
    ahead_.reset();
  } else if (k < counted_.size()) {
    // Anonymised: the text that countOwnBuses read, or why it could not be.
    for (const std::string& m : countedMessages_[k]) reporter_.message(m);
    reporter_.passOn(countedWarnings_[k]);
    if (counted_[k] != 0) {
      prepareReading(c, base_, options_.inputVersionOf(k), options_, reporter_);
      c.setTieNumbers(&tieNext_);
      c.setKeptNumbers(keptFor(k));
      // The secret order: its buses take their numbers in a permutation drawn for it, and
      // its records are put in the order of those numbers.
      NewNumberOrder order;
      if (options_.secretOrder) {
        order = shuffledNumbers(seed_, static_cast<int>(k + 1), base_,
                                busRecordCount(countedTexts_[k].view(), outcome.fileName, options_.inputVersionOf(k), base_,
                                               keptFor(k)));
        c.setNewNumberOrder(&order);
      }
      followReading(c, k, options_);
      outcome.read = c.readPTI33RawText(countedTexts_[k].view(), outcome.fileName);
      if (!outcome.read) outcome.readError = CaseError::notARawCase;
      if (outcome.read && options_.secretOrder) c.putInNewNumberOrder();
      c.setNewNumberOrder(nullptr);
      c.setTieNumbers(nullptr);
      c.setKeptNumbers(nullptr);
      text = std::move(countedTexts_[k]);
    } else {
      outcome.readError = countedWhy_[k];
    }
  } else {
    c.setKeptNumbers(keptFor(k));
    followReading(c, k, options_);
    beginStream(k);
    outcome.read = readFragment(c, outcome.fileName, base_, options_.inputVersionOf(k), options_, reporter_, text,
                                outcome.readError);
  }
  c.setKeptNumbers(nullptr);
  if (outcome.read) base_ = c.getIBeginBus();
  outcome.nextNewBus = base_;
  return text;
}

void Conversion::countOwnBuses() {
  const std::size_t n = names_.size();
  countedTexts_.resize(n);
  counted_.assign(n, 0);
  countedWhy_.resize(n);
  countedMessages_.resize(n);
  countedWarnings_.resize(n);
  int next = base_;
  for (std::size_t k = 0; k < n; ++k) {
    if (cancelRequested()) break;  // the run stops before fragment k + 1 anyway
    std::vector<std::string>& held = countedMessages_[k];
    Reporter opening([&held](std::string_view line) { held.emplace_back(line); });
    opening.holdWarnings(countedWarnings_[k]);
    VELT file;
    file.setReporter(&opening);
    file.setInputVersion(options_.inputVersionOf(k));
    if (!file.openPTI33Raw(nameAt(k), countedTexts_[k], countedWhy_[k])) continue;
    counted_[k] = 1;
    Reporter quiet([](std::string_view) {});  // the whole reading tells what there is to tell
    RawReader reader;
    reader.setReporter(&quiet);
    const int told = versionToRead(countedTexts_[k].view(), options_.inputVersionOf(k));
    const int version = isReadVersion(told) ? told : 33;
    reader.setVersion(version);
    reader.setKeptNumbers(keptFor(k));
    RawCase buses;
    buses.numbering.next = next;
    reader.readText(buses, countedTexts_[k].view(), nameAt(k), busSectionOnly(version));
    next = buses.numbering.next;
  }
  counted_.resize(n);
  tieNext_ = next;
  firstTieBus_ = next;
}

// Reading ahead, starts fragment k + 1 now that fragment k has been read, unless a
// cancel came; returns whether the run stops after fragment k.
bool Conversion::readAheadAfter(std::size_t k) {
  if (!readAhead_ || k + 1 >= names_.size()) return false;
  if (cancelRequested()) return true;
  try {
    result_.cases[k + 1].setKeptNumbers(keptFor(k + 1));
    followReading(result_.cases[k + 1], k + 1, options_);
    beginStream(k + 1);
    ahead_ = std::make_unique<ReadAhead>(result_.cases[k + 1], nameAt(k + 1), base_, options_.inputVersionOf(k + 1),
                                         options_);
  } catch (const std::system_error&) {
    // No thread to be had: fragment k + 1 is read on this thread once fragment k is done.
    ahead_.reset();
  }
  return false;
}

void Conversion::beginStream(std::size_t k) {
  if (!streaming() || fragmentOutputIs_[k] != 0 || writeFailed_.load()) return;
  FragmentStream& s = streams_[k];
  s.output = batch_.open(fragmentOutputPath(k), streamOpenErrors_[k]);
  if (s.output == nullptr) return;  // told once the fragment is read
  s.stream = std::make_unique<CaseStream>(*s.output, options_.form, options_.outputVersion, threads_);
  s.stream->textMayBeDropped = true;  // the text is let go of once the fragment is read
  // The areas, zones and owners are compared across fragments once the fragment is read.
  for (const Family f : {Family::area, Family::zone, Family::owner}) s.stream->keep(f);
  result_.cases[k].setCaseStream(s.stream.get());
}

// Formats fragment k into its sections and writes its own file from them (or finishes
// the file written while it was read); it counts, written or not.
void Conversion::formatAndWrite(std::size_t k, FragmentOutcome& outcome, TextBuffer text, unsigned threads) {
  VELT& c = result_.cases[k];
  outcome.outputPath = fragmentOutputPath(k);
  c.setCaseStream(nullptr);
  // Written while read (or its file could not be begun): only finished here.
  if (FragmentStream& s = streams_[k]; s.stream != nullptr || streamOpenErrors_[k]) {
    text = TextBuffer();  // read: its memory is given back
    for (int f = 0; f < kFamilyCount; ++f) {
      const auto family = static_cast<Family>(f);
      outcome.records[f] = s.stream != nullptr ? s.stream->records(c.recordLists(), family) : c.recordCount(family);
    }
    c.releaseRecords();
    std::error_code why = streamOpenErrors_[k];
    WrittenFragment w;
    if (s.stream != nullptr) {
      why = s.stream->finished() ? s.stream->why() : std::make_error_code(std::errc::io_error);
      w.spans = s.stream->spans();
      s.stream.reset();
    }
    if (!why && !writeFailed_.load() && batch_.close(std::move(s.output), why, &w.copy)) {
      outcome.written = true;
      written_[k] = std::move(w);
    } else {
      s.output.reset();
      outcome.writeError = why;
      stagingFailed();
    }
    convertedFileCounter().fetch_add(1);
    return;
  }
  sections_[k] = c.formatSections(threads != 0 ? threads : threads_, std::move(text));
  for (int f = 0; f < kFamilyCount; ++f) outcome.records[f] = c.recordCount(static_cast<Family>(f));
  // Before writing: the files can use the memory. A joined conversion's combined case
  // is made of the records.
  if (!options_.keepRecords && !options_.join && options_.companions.empty()) c.releaseRecords();
  // Never replace an input: such an output is not written.
  outcome.outputIsFragment = fragmentOutputIs_[k];
  if (outcome.outputIsFragment == 0 && !writeFailed_.load()) {
    const auto& ids = c.caseIdentities();
    outcome.written = stageAssembledRaw(batch_, outcome.outputPath, ids.empty() ? nullptr : &ids.front(),
                                        {&sections_[k]}, outcome.writeError);
    if (!outcome.written) stagingFailed();
  }
  convertedFileCounter().fetch_add(1);
}


// Reads fragment k's text and its bus records, numbering them on from base_ as the
// whole reading will; the numbers it defines first go into `joined`.
bool Conversion::readBuses(std::size_t k, FragmentOutcome& outcome, TextBuffer& text, JoinedBuses& joined,
                           double& sbase) {
  VELT opening;
  opening.setReporter(&reporter_);
  const std::string name = nameAt(k);
  if (!opening.openPTI33Raw(name, text, outcome.readError)) return false;
  Reporter quiet([](std::string_view) {});  // the whole reading tells what there is to tell
  RawReader reader;
  reader.setReporter(&quiet);
  reader.setJoinedBuses(&joined, static_cast<int>(k));
  reader.setKeptNumbers(keptFor(k));
  const int told = versionToRead(text.view(), options_.inputVersionOf(k));
  const int version = isReadVersion(told) ? told : 33;
  reader.setVersion(version);
  RawCase buses;
  buses.numbering.next = base_;
  reader.readText(buses, text.view(), name, busSectionOnly(version));
  // In the secret order the numbers it gives first are drawn anew; its whole reading
  // gives them in that order too.
  NewNumberOrder none;
  if (options_.secretOrder) orders_[k] = shuffledNumbers(seed_, static_cast<int>(k + 1), base_, buses.numbering.next - base_);
  const NewNumberOrder& order = options_.secretOrder ? orders_[k] : none;
  const auto& records = buses.records.get<Family::bus>();
  for (const auto& [original, renumbered] : buses.numbering.order) {
    const int number = order.numberOf(renumbered);
    if (!joined.numbers.tryEmplace(original, number)) continue;
    joined.definedIn.tryEmplace(original, static_cast<int>(k));
    if (const int* at = buses.numbering.recordOf.find(original)) {
      joined.busAt.tryEmplace(original, static_cast<int>(joined.buses.size()));
      joined.buses.push_back(records[static_cast<std::size_t>(*at)]);
      if (number != renumbered) {
        Bus& b = joined.buses.back();
        b.i = number;
        b.name = "'BUS" + std::to_string(number) + "'";
      }
    }
  }
  base_ = buses.numbering.next;
  sbase = buses.records.caseIdentity.empty() ? defaultCaseIdentity().sbase : buses.records.caseIdentity.front().sbase;
  return true;
}

// The whole of every fragment read, its references moved across fragments: the
// fragments are independent now that every bus number is known, so they are read on the
// cores there are, each one's messages held and told in fragment order.
void Conversion::readJoined(std::vector<TextBuffer>& texts, const JoinedBuses& joined) {
  std::vector<std::size_t> toRead;
  for (const FragmentOutcome& f : result_.fragments)
    if (f.read) toRead.push_back(static_cast<std::size_t>(f.number - 1));
  std::vector<std::vector<std::string>> held(toRead.size());
  std::vector<std::vector<HeldWarning>> heldWarnings(toRead.size());
  std::vector<Reporter> reporters;
  reporters.reserve(toRead.size());
  for (std::size_t i = 0; i < toRead.size(); ++i) {
    reporters.emplace_back([&held, i](std::string_view line) { held[i].emplace_back(line); });
    reporters.back().holdWarnings(heldWarnings[i]);
  }
  std::exception_ptr failure;
  std::vector<char> unreadable(result_.fragments.size(), 0);
  try {
    const auto readOne = [&](std::size_t i) {
      const std::size_t k = toRead[i];
      const FragmentOutcome& outcome = result_.fragments[k];
      VELT& c = result_.cases[k];
      c.setReporter(&reporters[i]);
      c.setKeepOriginalNames(options_.keepOriginalNames);
      c.setForm(options_.form);
      c.setInputVersion(options_.inputVersionOf(k));
      c.setOutputVersion(options_.outputVersion);
      c.setJoinedBuses(&joined, static_cast<int>(k));
      c.setIBeginBus(outcome.firstNewBus);
      // Anonymised, the references to buses of no fragment are numbered in fragment
      // order: the fragments are read one after another.
      c.setTieNumbers(options_.anonymise ? &tieNext_ : nullptr);
      c.setNewNumberOrder(options_.secretOrder ? &orders_[k] : nullptr);
      c.setKeptNumbers(keptFor(k));
      followReading(c, k, options_);
      if (!c.readPTI33RawText(texts[k].view(), outcome.fileName)) {
        unreadable[k] = 1;
      } else if (options_.secretOrder) {
        c.putInNewNumberOrder();
      }
      c.setNewNumberOrder(nullptr);
      c.setKeptNumbers(nullptr);
      c.setJoinedBuses(nullptr, 0);
      c.setTieNumbers(nullptr);
    };
    if (options_.anonymise) {
      for (std::size_t i = 0; i < toRead.size(); ++i) readOne(i);
    } else {
      onThreads(toRead.size(), readOne);
    }
  } catch (...) {
    failure = std::current_exception();  // after the messages of what was read
  }
  for (std::size_t i = 0; i < toRead.size(); ++i) {
    for (const std::string& line : held[i]) reporter_.message(line);
    reporter_.passOn(heldWarnings[i]);
    result_.cases[toRead[i]].setReporter(&reporter_);
    // A fragment that names a bus it does not hold by name is not converted.
    if (unreadable[toRead[i]] != 0) {
      result_.fragments[toRead[i]].read = false;
      result_.fragments[toRead[i]].readError = CaseError::notARawCase;
    }
  }
  if (failure) std::rethrow_exception(failure);
}

void Conversion::convertJoined() {
  try {
    const std::size_t n = names_.size();
    if (!begin()) return;
    std::vector<TextBuffer> texts(n);
    std::vector<double> sbase(n, 0.0);
    JoinedBuses joined;
    if (options_.secretOrder) orders_.resize(n);
    // Every text and the buses it defines; a cancel joins what has been read.
    for (std::size_t k = 0; k < n; ++k) {
      if (cancelRequested()) {
        result_.cancelled = true;
        break;
      }
      FragmentOutcome outcome = outcomeAt(k);
      outcome.read = readBuses(k, outcome, texts[k], joined, sbase[k]);
      outcome.nextNewBus = base_;
      result_.fragments.push_back(outcome);
      if (options_.fragmentRead) options_.fragmentRead(result_.fragments.back());
    }
    result_.nextNewBus = base_;
    tieNext_ = base_;
    firstTieBus_ = base_;
    // Per-unit values on different bases cannot be joined by renumbering.
    const FragmentOutcome* first = nullptr;
    for (const FragmentOutcome& f : result_.fragments) {
      if (!f.read) continue;
      if (first == nullptr) {
        first = &f;
      } else if (sbase[static_cast<std::size_t>(f.number - 1)] != sbase[static_cast<std::size_t>(first->number - 1)]) {
        const auto mva = [&](const FragmentOutcome& g) {
          char text[32];
          std::snprintf(text, sizeof text, "%g", sbase[static_cast<std::size_t>(g.number - 1)]);
          return g.fileName + " has " + text + " MVA";
        };
        result_.refusal = "fragments of different base MVA cannot be joined: " + mva(*first) + ", " + mva(f);
        refused_ = true;
        return;
      }
    }
    readJoined(texts, joined);
    for (const FragmentOutcome& f : result_.fragments)
      if (f.read && !planAreas(static_cast<std::size_t>(f.number - 1))) return;
    if (options_.anonymise) {
      for (const FragmentOutcome& f : result_.fragments)
        if (f.read) replaceNames(static_cast<std::size_t>(f.number - 1));
      for (const FragmentOutcome& f : result_.fragments)
        if (f.read) anonymiser_.followReferences(f.number, result_.cases[static_cast<std::size_t>(f.number - 1)].recordLists());
    }
    // Every fragment's own file, on the cores there are (each fragment's sections on one);
    // the combined case is made of their records.
    std::vector<std::size_t> toWrite;
    for (const FragmentOutcome& f : result_.fragments)
      if (f.read) toWrite.push_back(static_cast<std::size_t>(f.number - 1));
    onThreads(toWrite.size(), [&](std::size_t i) {
      const std::size_t k = toWrite[i];
      formatAndWrite(k, result_.fragments[k], std::move(texts[k]), toWrite.size() > 1 ? 1 : 0);
    });
    for (const std::size_t k : toWrite) {
      result_.cases[k].setReporter(nullptr);
      if (options_.fragmentDone) options_.fragmentDone(result_.fragments[k], result_.cases[k]);
    }
  } catch (const std::exception& e) {
    failed(std::string("Unexpected failure during the conversion: ") + e.what());
  } catch (...) {
    failed("Unexpected failure during the conversion");
  }
}

// The combined case of a joined conversion: the fragments' records moved into one case,
// each element once (the fragments keep their counts, their tables and what their
// reading found).
void Conversion::writeJoinedCombinedCase() {
  if (!collisionsKnown_ || refused_) return;
  try {
    std::vector<FragmentRecords> parts;
    std::vector<const RecordLists*> lists;
    for (const FragmentOutcome& f : result_.fragments) {
      if (!f.read) continue;
      VELT& c = result_.cases[static_cast<std::size_t>(f.number - 1)];
      result_.combinedCounts.add(c.getSizeGlobals());
      parts.push_back({f.fileName, &c.recordLists()});
      lists.push_back(&c.recordLists());
    }
    const LeftOut leftOut = combineFragments(parts, result_.combineFindings);
    for (const FamilyDescriptor& family : kFamilies) {
      const std::size_t index = static_cast<std::size_t>(family.family);
      for (std::size_t k = 0; k < lists.size(); ++k)
        result_.combinedRecords[index] += family.size(*lists[k]) - leftOut[k][index].size();
    }
    result_.islands = islandsOf(lists, &leftOut, options_.form == CaseForm::complete);
    if (!combinedCaseToBeWritten()) return;
    // The combined case is the fragments' own sections where it holds all their records
    // as they are; a section of a fragment that it leaves records out of, or holds
    // otherwise (renamed devices and the references that follow them, renumbered tables
    // and the transformers that use them), is written anew from the records it holds.
    const CaseIdentity identity = lists.empty() || lists.front()->caseIdentity.empty()
                                      ? defaultCaseIdentity()
                                      : lists.front()->caseIdentity.front();
    std::vector<const VELT::SectionTexts*> pieces;
    std::size_t part = 0;
    for (const FragmentOutcome& f : result_.fragments) {
      if (!f.read) continue;
      VELT::SectionTexts& own = sections_[static_cast<std::size_t>(f.number - 1)];
      for (const FamilyDescriptor& family : kFamilies) {
        const std::size_t index = static_cast<std::size_t>(family.family);
        if (!writesFamily(family.family, options_.form, options_.outputVersion)) continue;
        if (leftOut[part][index].empty() && !result_.combineFindings.changed[part][index]) continue;
        LineWriter w;
        w.setCompleteForm(options_.form == CaseForm::complete);
        w.setVersion(options_.outputVersion);
        family.writeAllBut(w, *lists[part], leftOut[part][index]);
        own.replace(family.section, w.take());
      }
      pieces.push_back(&own);
      ++part;
    }
    if (!options_.keepRecords)
      for (const FragmentOutcome& f : result_.fragments)
        if (f.read) result_.cases[static_cast<std::size_t>(f.number - 1)].releaseRecords();
    result_.combinedWritten = stageAssembledRaw(batch_, result_.combinedPath, &identity, pieces, result_.combinedError);
    if (!result_.combinedWritten) stagingFailed();
  } catch (const std::exception& e) {
    failed("Unexpected failure while writing the combined case " + result_.combinedPath + ": " + e.what());
  } catch (...) {
    failed("Unexpected failure while writing the combined case " + result_.combinedPath);
  }
}

void Conversion::writeCombinedCase() {
  if (options_.join) {
    writeJoinedCombinedCase();
    return;
  }
  if (!collisionsKnown_) return;  // nothing is written that might replace a fragment
  try {
    std::vector<const VELT::SectionTexts*> parts;
    for (std::size_t k = 0; k < result_.cases.size(); ++k) {
      result_.combinedCounts.add(result_.cases[k].getSizeGlobals());
      parts.push_back(&sections_[k]);
    }
    for (const FragmentOutcome& f : result_.fragments)
      for (int family = 0; family < kFamilyCount; ++family) result_.combinedRecords[family] += f.records[family];
    const CaseIdentity* identity = nullptr;
    if (!result_.cases.empty() && !result_.cases.front().caseIdentities().empty())
      identity = &result_.cases.front().caseIdentities().front();
    if (!combinedCaseToBeWritten()) return;
    if (std::any_of(written_.begin(), written_.end(), [](const auto& w) { return w.has_value(); })) {
      result_.combinedWritten = stageCombinedFromFiles(identity);
    } else {
      result_.combinedWritten = stageAssembledRaw(batch_, result_.combinedPath, identity, parts, result_.combinedError);
    }
    if (!result_.combinedWritten) stagingFailed();
  } catch (const std::exception& e) {
    failed("Unexpected failure while writing the combined case " + result_.combinedPath + ": " + e.what());
  } catch (...) {
    failed("Unexpected failure while writing the combined case " + result_.combinedPath);
  }
}

// Every section of every fragment in order, each fragment's either from its own file
// as written (its bytes copied) or from its texts.
bool Conversion::stageCombinedFromFiles(const CaseIdentity* identity) {
  std::unique_ptr<StagedOutput> out = batch_.open(result_.combinedPath, result_.combinedError);
  if (out == nullptr) return false;
  forEachAssembledPart(
      headerLines(identity, options_.form, options_.outputVersion), options_.outputVersion, result_.cases.size(),
      [&out](std::string_view text) { out->append(text); },
      [&](Family f, std::size_t k) {
        const auto at = static_cast<std::size_t>(f);
        if (written_[k].has_value()) {
          const CaseStream::Span& span = written_[k]->spans[at];
          out->appendCopy(written_[k]->copy, span.offset, span.length);
        } else {
          out->append(sections_[k][at]);
        }
      });
  return batch_.close(std::move(out), result_.combinedError);
}

namespace {

std::string_view textOf(const TextBuffer& t) { return t.view(); }
std::string_view textOf(const std::string& t) { return t; }

}  // namespace

template <class Text>
void Conversion::stagePrivateFile(std::string_view what, const std::string& at, std::string& path, bool& written,
                                  std::error_code& error, int* isFragment, int fragment, Text&& text) {
  try {
    path = at;
    if (closingFilesLeftOut()) return;
    if (isFragment != nullptr) {
      *isFragment = fragment;
      if (fragment != 0) return;
    }
    if (writeFailed_.load()) {
      error = FileError::notPutInPlace;
      return;
    }
    const auto content = text();
    written = batch_.stage(path, textOf(content), error, FileAccess::ownerOnly);
    if (!written) stagingFailed();
  } catch (const std::exception& e) {
    failed("Unexpected failure while writing the " + std::string(what) + " " + path + ": " + e.what());
  } catch (...) {
    failed("Unexpected failure while writing the " + std::string(what) + " " + path);
  }
}

void Conversion::writeBusNumberTable() {
  if (!collisionsKnown_ || refused_) return;  // nothing is written that might replace a fragment
  stagePrivateFile("bus-number table", tablePath(), result_.mapPath, result_.mapWritten, result_.mapError,
                   &result_.mapIsFragment, mapIs_, [&] { return formatBusNumberTable(result_); });
}

void Conversion::writeTieTable() {
  if (!options_.anonymise || !collisionsKnown_ || refused_) return;
  stagePrivateFile("tie table", tieTablePath(), result_.tiePath, result_.tieWritten, result_.tieError,
                   &result_.tieIsFragment, tieIs_, [&] {
                     LineWriter w(",");
                     w.line(kTieTableHeader);
                     for (const FragmentOutcome& f : result_.fragments) {
                       if (!f.read) continue;
                       for (const auto& [original, renumbered] : result_.cases[f.number - 1].getTiesInOrder()) {
                         w.field(f.number);
                         w.field(original);
                         w.field(renumbered);
                         w.endLine();
                       }
                     }
                     return w.take();
                   });
}

void Conversion::writeAreaTable() {
  if (!options_.renumberAreas || !collisionsKnown_ || refused_) return;
  stagePrivateFile("area table", areaTablePath(), result_.areaTablePath, result_.areaTableWritten,
                   result_.areaTableError, &result_.areaTableIsFragment, areaTableIs_,
                   [&] { return formatAreaTable(areaPlan_.rows()); });
}

bool Conversion::seedTaken() {
  result_.secretOrder = options_.secretOrder;
  if (!options_.secretOrder) return true;
  if (!options_.orderSeed.empty()) {
    seed_ = options_.orderSeed;
    return true;
  }
  seed_.assign(kOrderSeedBytes, 0);
  std::string why;
  if (systemRandomBytes(seed_.data(), seed_.size(), why)) return true;
  refused_ = true;
  result_.refusal = "the secret order needs a seed: " + why + " (a seed file gives one)";
  return false;
}

void Conversion::writeOrderSeed() {
  if (!options_.secretOrder || !collisionsKnown_ || refused_) return;
  // The seed gives the order back (a seed at an input's path refuses the run before).
  stagePrivateFile("bus order seed", seedPath(), result_.seedPath, result_.seedWritten, result_.seedError, nullptr, 0,
                   [&] { return formatOrderSeed(seed_); });
}

void Conversion::writeFragmentTable() {
  if (!options_.writeFragmentTable || !collisionsKnown_ || refused_) return;
  stagePrivateFile("fragment table", fragmentTablePath(), result_.fragmentTablePath, result_.fragmentTableWritten,
                   result_.fragmentTableError, &result_.fragmentTableIsFragment, fragmentTableIs_, [&] {
                     // As many buses as the bus-number table has rows of the fragment.
                     LineWriter w(",");
                     w.line(kFragmentTableHeader);
                     for (const FragmentOutcome& f : result_.fragments) {
                       if (!f.read) continue;
                       w.field(f.number);
                       w.field(fragmentStemField(fragmentStem(f.fileName)));
                       w.field(static_cast<int>(result_.cases[f.number - 1].getMapperInOrder().size()));
                       w.endLine();
                     }
                     return w.take();
                   });
}

void Conversion::writeCompanions() {
  if (companions_.empty() || !collisionsKnown_ || refused_ || result_.failedUnexpectedly || cancelRequested()) return;
  try {
    ConversionOptions paired = options_;
    paired.companions = companions_;
    std::vector<std::string> names;
    for (std::size_t k = 0; k < names_.size(); ++k) names.push_back(nameAt(k));
    if (companionReader_.joinable()) companionReader_.join();
    if (!stageCompanions(result_, paired, outputDir_, reporter_, batch_, names, &companionsRead_, result_.companions))
      stagingFailed();
  } catch (const std::exception& e) {
    failed(std::string("Unexpected failure while renumbering the companion files: ") + e.what());
  } catch (...) {
    failed("Unexpected failure while renumbering the companion files");
  }
}

// A step that failed unexpectedly; `message` (unless empty) is told.
void Conversion::failed(const std::string& message) {
  result_.failedUnexpectedly = true;
  if (!message.empty()) reporter_.message(message);
}

// Only one conversion runs at a time in a process: they share the counter and the flag.
std::atomic<bool> gRunning{false};

}  // namespace

ConversionResult runConversion(const std::vector<const char*>& names, std::string_view outputDir,
                               const ConversionOptions& options) {
  Reporter lost([](std::string_view) {});
  Reporter& reporter = options.reporter != nullptr ? *options.reporter : lost;
  if (gRunning.exchange(true)) {
    ConversionResult refused;
    refused.refusedWhileRunning = true;
    reporter.message("Another conversion is running in this process; this one was not started");
    return refused;
  }
  struct Release {
    ~Release() { gRunning.store(false); }
  } release;
  Conversion conversion(names, outputDir, options, reporter);
  conversion.convertFragments();
  // The closing steps run after the last fragment, a cancel or a failure alike.
  conversion.writeCombinedCase();
  conversion.writeBusNumberTable();
  conversion.writeTieTable();
  conversion.writeAreaTable();
  conversion.writeOrderSeed();
  conversion.writeFragmentTable();
  conversion.completeResult();
  conversion.writeCompanions();
  conversion.commitOutputs();
  return conversion.takeResult();
}

}  // namespace vavuriv
