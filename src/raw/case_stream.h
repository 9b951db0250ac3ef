// A case written while it is read. The reader hands each family's records over as soon
// as nothing it reads later can change them (raw/reader.h, RawReader::setStream); they
// are formatted, on threads of their own for a large text, and written in the order of
// the written sections, and their memory is given back. The text is the one that
// formatSections and stageAssembledRaw give for the whole case, byte for byte.
#pragma once
#include <array>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <span>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

#include "raw/families.h"
#include "util/file_io.h"
#include "util/text_buffer.h"

namespace vavuriv {

struct RawCase;

class CaseStream {
 public:
  // Records handed over at a time while a section is read.
  static constexpr std::size_t kChunkRecords = 4096;

  // Writes into `output` a version `version` case in `form`. `threads` 0: a text from
  // 4 MB on is formatted on a few threads beside the reading, a smaller one on the
  // reading thread; 1: on the reading thread; any other number: that many threads.
  CaseStream(StagedOutput& output, CaseForm form, int version, unsigned threads = 0);
  ~CaseStream();
  CaseStream(const CaseStream&) = delete;
  CaseStream& operator=(const CaseStream&) = delete;

  // The records of `f` stay in the case's lists too (the buses always do): they are
  // written once final, and not given back. Before the reading.
  void keep(Family f) { kept_[static_cast<std::size_t>(f)] = true; }
  bool keeps(Family f) const { return kept_[static_cast<std::size_t>(f)]; }
  // The text read may be given back as it is read (its owner does not look at it again).
  bool textMayBeDropped = false;
  // The threads asked for (0: chosen by size).
  unsigned threads() const { return threads_; }

  // Where a family's records lie in the output (its bytes from `offset`).
  struct Span {
    std::uint64_t offset = 0;
    std::uint64_t length = 0;
  };
  // Once finished: each family's place in the output, its records written, and whether
  // everything was written (else the write's error).
  const std::array<Span, kFamilyCount>& spans() const { return spans_; }
  // The records of `f` the reading has read so far: those handed over and those still
  // in the case's list.
  std::size_t records(const RecordLists& lists, Family f) const;
  bool finished() const { return finished_; }
  std::error_code why() const;

  // ---- the reader's calls ----
  // The reading begins: its sections in file order (the families a later section cannot
  // add to are final once theirs is passed), the size of its text, the case with its
  // identification read.
  void begin(RawCase& c, std::span<const Section> sections, std::size_t textSize);
  // The records of `f` read so far may be handed over now, if their section is the one
  // being written (the reader reads on with an empty list).
  void chunk(RawCase& c, Family f);
  // Records of `f` already formatted (`records` of them, in `text`), which follow those
  // handed over before.
  void handOverText(RawCase& c, Family f, TextBuffer text, std::size_t records);
  // The reader has passed the section of `f`: its records are final.
  void passed(RawCase& c, Family f);
  // The whole text is read: every record is final. Waits until all is written.
  void finish(RawCase& c);
  // The reading failed: nothing more is written, and nothing of the case is looked at
  // once this returns.
  void stop() noexcept;

 private:
  struct Job {
    RecordLists records;               // records handed over (or none)
    const RecordLists* shared = nullptr;  // the case's own list (the buses, which stay)
    Family family = Family::bus;
    bool body = false;                 // a family's records (else `literal`)
    std::size_t from = 0, to = 0;      // of the list formatted
    std::string literal;
    TextBuffer text;
    bool formatted = false;
  };
  void advance(RawCase& c);
  // Hands the records of family `f` over (the buses: the part not yet handed over).
  void handOver(RawCase& c, Family f);
  // Whether `f` is the family of the written section being written now.
  bool beingWritten(Family f) const;
  void submit(std::unique_ptr<Job> job);
  void submitText(std::string text);  // the layout's own text: a header, headings, an end
  void format(Job& job) const;
  void writeReady();  // with lock_ held
  void work();

  StagedOutput& output_;
  CaseForm form_;
  int version_;
  unsigned threads_;
  std::array<bool, kFamilyCount> final_{};     // no later record can change its records
  std::array<bool, kFamilyCount> inText_{};    // a section of the text holds the family
  std::array<std::size_t, kFamilyCount> written_{};
  std::array<Span, kFamilyCount> spans_{};
  std::array<bool, kFamilyCount> kept_{true};  // the buses'
  std::array<std::size_t, kFamilyCount> keptHandedOver_{};
  std::array<std::vector<TextBuffer>, kFamilyCount> pending_;  // texts formatted by the reading
  std::size_t cursor_ = 0;  // the written section being written
  std::size_t familyAt_ = 0;  // the family of that section being written
  bool entered_ = false;      // that section's headings are written
  bool begun_ = false;
  bool finished_ = false;

  // The jobs, in the order of their text; the workers format them and write the text of
  // those at the front that are formatted.
  mutable std::mutex lock_;
  std::condition_variable changed_;
  std::deque<std::unique_ptr<Job>> jobs_;
  std::size_t claimed_ = 0;  // jobs_ from the front claimed by a worker or written
  bool stopping_ = false;
  bool writing_ = false;
  std::error_code why_;
  std::vector<std::thread> workers_;
};

}  // namespace vavuriv
