#include "driver/pipeline.h"

#include <exception>
#include <filesystem>
#include <memory>
#include <system_error>
#include <thread>

#include "util/cores.h"
#include "util/file_io.h"
#include "util/line_writer.h"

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

}  // namespace

namespace {

// Whether `path` names the same file as one of `names` from position `from` on.
int laterFragmentAt(const std::string& path, const std::vector<const char*>& names, std::size_t from) {
  std::error_code ec;
  const std::filesystem::path out = nativePath(path);
  if (!std::filesystem::exists(out, ec)) return 0;
  for (std::size_t j = from; j < names.size(); ++j) {
    if (names[j] == nullptr) continue;
    if (std::filesystem::equivalent(out, nativePath(names[j]), ec) && !ec) return static_cast<int>(j + 1);
  }
  return 0;
}

// Reads one fragment into `c`, numbering its buses from `first`.
bool readFragment(VELT& c, const std::string& fileName, int first, const ConversionOptions& options,
                  Reporter& reporter, TextBuffer& text) {
  c.setReporter(&reporter);
  c.setKeepOriginalNames(options.keepOriginalNames);
  c.setIBeginBus(first);
  return c.readPTI33Raw(fileName, text);
}

// A fragment read on a thread of its own while the one before it is formatted and
// written. Its messages are held until finish(); one that is never finished (a failure
// of the fragment before it) is discarded, its case emptied again.
class ReadAhead {
 public:
  ReadAhead(VELT& c, std::string fileName, int first, const ConversionOptions& options)
      : case_(c), held_([this](std::string_view line) { messages_.emplace_back(line); }) {
    thread_ = std::thread([this, fileName = std::move(fileName), first, &options] {
      try {
        read_ = readFragment(case_, fileName, first, options, held_, text_);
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
  // over its text; returns whether the fragment could be read. A failure of the
  // reading is thrown here, after its messages.
  bool finish(Reporter& reporter, TextBuffer& text) {
    thread_.join();
    finished_ = true;
    case_.setReporter(&reporter);
    for (const std::string& m : messages_) reporter.message(m);
    if (failure_) std::rethrow_exception(failure_);
    text = std::move(text_);
    return read_;
  }

 private:
  VELT& case_;
  std::vector<std::string> messages_;
  Reporter held_;
  TextBuffer text_;
  bool read_ = false;
  bool finished_ = false;
  std::exception_ptr failure_;
  std::thread thread_;
};

// Only one conversion runs at a time in a process: they share the counter and the flag.
std::atomic<bool> gRunning{false};

}  // namespace

ConversionResult runConversion(const std::vector<const char*>& names, std::string_view outputDir,
                               const ConversionOptions& options) {
  ConversionResult result;
  if (gRunning.exchange(true)) {
    result.refusedWhileRunning = true;
    Reporter standardOutput(writeToStandardOutput);
    (options.reporter != nullptr ? *options.reporter : standardOutput)
        .message("Another conversion is running in this process; this one was not started");
    return result;
  }
  struct Release {
    ~Release() { gRunning.store(false); }
  } release;
  std::atomic<int>& counter = convertedFileCounter();
  std::atomic<bool>& cancelFlag = conversionCancelFlag();
  Reporter standardOutput(writeToStandardOutput);
  Reporter& reporter = options.reporter != nullptr ? *options.reporter : standardOutput;
  // The formatted sections of every fragment read: its own file is made of them, and
  // so is the combined case, which holds every fragment's records in fragment order.
  std::vector<VELT::SectionTexts> sections(names.size());
  try {
    result.cases.resize(names.size());
    counter.store(0);
    cancelFlag.store(false);

    const auto cancelRequested = [&] {
      return cancelFlag.load() || (options.cancelRequested && options.cancelRequested());
    };
    // With more than one core, fragment k + 1 is read while fragment k is formatted and
    // written. It is opened only once fragment k has been read and the cancel check has
    // passed, its messages are held until fragment k is done, and the counter and the
    // callbacks follow fragment order: a run looks as it would one fragment at a time.
    const bool readAhead = options.readAhead && names.size() > 1 && availableCores() > 1;
    std::unique_ptr<ReadAhead> ahead;
    const auto nameAt = [&](std::size_t k) { return std::string(names[k] != nullptr ? names[k] : ""); };

    int base = kFirstNewBusNumber;
    for (std::size_t k = 0; k < names.size(); ++k) {
      const bool wasReadAhead = ahead != nullptr;
      if (!wasReadAhead && cancelRequested()) {
        result.cancelled = true;
        break;
      }
      FragmentOutcome outcome;
      outcome.number = static_cast<int>(k + 1);
      outcome.fileName = nameAt(k);
      outcome.firstNewBus = base;
      VELT& c = result.cases[k];
      TextBuffer text;
      if (wasReadAhead) {
        outcome.read = ahead->finish(reporter, text);
        ahead.reset();
      } else {
        outcome.read = readFragment(c, outcome.fileName, base, options, reporter, text);
      }
      if (outcome.read) base = c.getIBeginBus();
      outcome.nextNewBus = base;
      bool stopAfterThis = false;
      if (readAhead && k + 1 < names.size()) {
        if (cancelRequested()) {
          stopAfterThis = true;
        } else {
          ahead = std::make_unique<ReadAhead>(result.cases[k + 1], nameAt(k + 1), base, options);
        }
      }
      if (outcome.read) {
        outcome.outputPath = outputPath(
            outputDir, "Out_fragment_" + std::to_string(k + 1) + "_" + fragmentStem(outcome.fileName) + ".raw");
        sections[k] = c.formatSections(0, std::move(text));
        for (int f = 0; f < kFamilyCount; ++f) outcome.records[f] = c.recordCount(static_cast<Family>(f));
        if (!options.keepRecords) c.releaseRecords();  // before writing: the files can use the memory
        const auto& ids = c.caseIdentities();
        // Never replace an input before it is read: such an output is not written.
        outcome.outputIsFragment = laterFragmentAt(outcome.outputPath, names, k + 1);
        outcome.written = outcome.outputIsFragment == 0 &&
                          VELT::printAssembledPTI33Raw(outcome.outputPath, ids.empty() ? nullptr : &ids.front(),
                                                       {&sections[k]});
        counter.fetch_add(1);
      }
      c.setReporter(nullptr);  // the reporter may not outlive this call
      result.fragments.push_back(outcome);
      if (options.fragmentDone) options.fragmentDone(outcome, c);
      if (stopAfterThis) {
        result.cancelled = true;
        break;
      }
    }
    result.nextNewBus = base;
  } catch (const std::exception& e) {
    result.failedUnexpectedly = true;
    reporter.message(std::string("Unexpected failure during the conversion: ") + e.what());
  } catch (...) {
    result.failedUnexpectedly = true;
    reporter.message("Unexpected failure during the conversion");
  }

  // The closing steps run after the last fragment, a cancel or a failure alike.
  try {
    // The first fragment's case identification (none when it was not read), then every
    // section's records fragment after fragment; nothing is renumbered again.
    std::vector<const VELT::SectionTexts*> parts;
    for (std::size_t k = 0; k < result.cases.size(); ++k) {
      result.combinedCounts.add(result.cases[k].getSizeGlobals());
      parts.push_back(&sections[k]);
    }
    for (const FragmentOutcome& f : result.fragments)
      for (int family = 0; family < kFamilyCount; ++family) result.combinedRecords[family] += f.records[family];
    const auto& first = result.cases.empty() ? std::vector<CaseIdentity>{} : result.cases.front().caseIdentities();
    result.combinedPath = outputPath(outputDir, "Out_combo.raw");
    result.combinedWritten =
        VELT::printAssembledPTI33Raw(result.combinedPath, first.empty() ? nullptr : &first.front(), parts);
  } catch (const std::exception& e) {
    result.failedUnexpectedly = true;
    reporter.message(std::string("Unexpected failure while writing the combined case: ") + e.what());
  } catch (...) {
    result.failedUnexpectedly = true;
  }
  try {
    result.mapPath = outputPath(outputDir, "Out_global_mapper.csv");
    result.mapWritten = writeFileAtomically(result.mapPath, formatBusNumberTable(result).view());
  } catch (const std::exception& e) {
    result.failedUnexpectedly = true;
    reporter.message(std::string("Unexpected failure while writing the bus-number table: ") + e.what());
  } catch (...) {
    result.failedUnexpectedly = true;
  }
  return result;
}

}  // namespace vavuriv
