/*
 * Turns the reader's progress into a queue of text jobs that stand in output order. The reader
 * calls begin first, then chunk, handOverText and passed as it goes, then finish; before begin
 * those calls do nothing. A cursor over the written sections halts at the first family that is not
 * final, and handOver turns that family's records into jobs. Workers may finish formatting out of
 * order, but writeReady appends from the front only. The cursor and the per-family flags belong to
 * the reading thread, while lock_ guards the queue, claimed_, stopping_ and why_ once workers run.
 */
#include "raw/case_stream.h"

#include <algorithm>
#include <utility>

#include "raw/frame.h"
#include "raw/reader.h"
#include "util/cores.h"
#include "util/line_writer.h"

namespace vavuriv {

namespace {

// Formatting keeps up with the reading on this many threads.
constexpr unsigned kMostWorkers = 3;

std::size_t at(Family f) { return static_cast<std::size_t>(f); }

}  // namespace

CaseStream::CaseStream(StagedOutput& output, CaseForm form, int version, unsigned threads)
    : output_(output), form_(form), version_(version), threads_(threads) {}

CaseStream::~CaseStream() { stop(); }

// A worker leaves only after claiming what is still queued, with the formatting skipped. The joins
// precede the clearing because a job, or the case list it points to, may be in use until then, and
// they run without lock_, which the workers need to finish.
void CaseStream::stop() noexcept {
  {
    const std::lock_guard<std::mutex> hold(lock_);
    stopping_ = true;
  }
  changed_.notify_all();
  for (std::thread& t : workers_) t.join();
  workers_.clear();
  jobs_.clear();
  claimed_ = 0;
}

std::error_code CaseStream::why() const {
  const std::lock_guard<std::mutex> hold(lock_);
  return why_;
}

void CaseStream::begin(RawCase& c, std::span<const Section> sections, std::size_t textSize) {
  for (const Section& s : sections)
    if (s.family != nullptr) inText_[at(s.family->family)] = true;
  unsigned workers = threads_;
  // With 0 asked and a large text, 8 cores give min(3, 7) = 3 workers and 2 cores give 1. A result
  // of 1 starts no thread, so workers_ stays empty and submit formats on the spot.
  if (workers == 0) workers = textSize < kThreadsPayFrom ? 1 : std::min(kMostWorkers, std::max(1u, availableCores() - 1));
  if (workers > 1 || threads_ > 1) {
    for (unsigned k = 0; k < workers; ++k) {
      try {
        workers_.emplace_back([this] { work(); });
      } catch (const std::system_error&) {
        break;  // no more threads to be had: those there are do the work
      }
    }
  }
  const auto& ids = c.records.caseIdentity;
  begun_ = true;
  submitText(headerLines(ids.empty() ? nullptr : &ids.front(), form_, version_));
  advance(c);  // the first section's headings; no records are final yet
}

bool CaseStream::beingWritten(Family f) const {
  const auto& sections = writtenSections(version_);
  return cursor_ < sections.size() && familyAt_ < sections[cursor_].families.size() &&
         sections[cursor_].families[familyAt_] == f;
}

void CaseStream::chunk(RawCase& c, Family f) {
  // Records that stay are written whole, once final.
  if (begun_ && !kept_[at(f)] && beingWritten(f)) handOver(c, f);
}

void CaseStream::handOverText(RawCase& c, Family f, TextBuffer text, std::size_t records) {
  if (!begun_) return;
  // Counted even when this form or version leaves the family out, so that records() still tells
  // what was read.
  written_[at(f)] += records;
  if (!writesFamily(f, form_, version_)) return;
  pending_[at(f)].push_back(std::move(text));
  if (beingWritten(f)) handOver(c, f);
}

void CaseStream::passed(RawCase& c, Family f) {
  if (!begun_) return;
  final_[at(f)] = true;
  // A family no section of the text holds is made, if at all, of bus records (a version
  // 30 bus's shunt).
  if (f == Family::bus)
    for (std::size_t k = 0; k < kFamilyCount; ++k)
      if (!inText_[k]) final_[k] = true;
  advance(c);
}

void CaseStream::finish(RawCase& c) {
  if (!begun_) return;
  final_.fill(true);
  advance(c);
  submitText(quitLine());
  if (!workers_.empty()) {
    std::unique_lock<std::mutex> hold(lock_);
    // Jobs may point into the case's kept lists, so the queue must drain before the caller has the
    // case back. The workers themselves live on until stop.
    changed_.wait(hold, [this] { return jobs_.empty(); });
  }
  finished_ = true;
}

// Resumable: if the second family of a section is not final, this returns with familyAt_ at 1, and
// the next call goes on there without repeating the headings or the first family.
void CaseStream::advance(RawCase& c) {
  const auto& sections = writtenSections(version_);
  while (cursor_ < sections.size()) {
    const WrittenSection& s = sections[cursor_];
    if (familyAt_ == 0 && !entered_) {
      entered_ = true;
      if (!s.headings.empty()) submitText(s.headings);
    }
    for (; familyAt_ < s.families.size(); ++familyAt_) {
      const Family f = s.families[familyAt_];
      if (!final_[at(f)]) return;
      handOver(c, f);
    }
    submitText(s.terminator);
    ++cursor_;
    familyAt_ = 0;
    entered_ = false;
  }
}

void CaseStream::handOver(RawCase& c, Family f) {
  // Texts formatted by the reading go ahead of the records still in the list.
  for (TextBuffer& text : pending_[at(f)]) {
    auto job = std::make_unique<Job>();
    job->body = true;
    job->family = f;
    job->text = std::move(text);
    job->formatted = true;
    submit(std::move(job));
  }
  pending_[at(f)].clear();
  const FamilyDescriptor& d = kFamilies[at(f)];
  const std::size_t n = d.size(c.records);
  if (kept_[at(f)]) {
    // With 10000 records and none handed over, the jobs cover 0 to 4096, 4096 to 8192 and 8192 to
    // 10000. The remembered end keeps a later call from writing them again.
    const std::size_t from = keptHandedOver_[at(f)];
    keptHandedOver_[at(f)] = std::max(from, n);
    if (!writesFamily(f, form_, version_)) return;
    // A chunk a job: the formatted text of a million buses at once would take as much
    // memory again.
    for (std::size_t k = from; k < n; k += kChunkRecords) {
      auto job = std::make_unique<Job>();
      job->shared = &c.records;
      job->from = k;
      job->to = std::min(n, k + kChunkRecords);
      job->body = true;
      job->family = f;
      submit(std::move(job));
    }
    return;
  }
  if (n == 0) return;
  written_[at(f)] += n;
  auto job = std::make_unique<Job>();
  d.moveOut(c.records, job->records, final_[at(f)] ? 0 : kChunkRecords);
  if (!writesFamily(f, form_, version_)) return;  // the records are given back with the job
  job->body = true;
  job->family = f;
  job->to = n;
  submit(std::move(job));
}

std::size_t CaseStream::records(const RecordLists& lists, Family f) const {
  // After 4096 records are handed over and 904 are still listed, the answer is 5000; a kept list
  // already holds its own.
  const std::size_t listed = kFamilies[at(f)].size(lists);
  return kept_[at(f)] ? listed : written_[at(f)] + listed;
}

// Workers run this without lock_, so it touches only its own job, the fixed settings and a shared
// list that must not change meanwhile.
void CaseStream::format(Job& job) const {
  if (!job.body) return;
  const FamilyDescriptor& d = kFamilies[at(job.family)];
  LineWriter w;
  w.setCompleteForm(form_ == CaseForm::complete);
  w.setVersion(version_);
  w.reserve((job.to - job.from) * d.lineBudget);
  d.writeRange(w, job.shared != nullptr ? *job.shared : job.records, job.from, job.to);
  job.text = w.take();
  job.records = RecordLists();  // given back as soon as they are written
}

void CaseStream::submitText(std::string text) {
  auto job = std::make_unique<Job>();
  job->literal = std::move(text);
  submit(std::move(job));
}

void CaseStream::submit(std::unique_ptr<Job> job) {
  if (!job->body) job->formatted = true;
  if (workers_.empty()) {
    // On the reading thread: formatted and written at once.
    if (!job->formatted && !why_) {
      try {
        format(*job);
      } catch (...) {
        why_ = std::make_error_code(std::errc::not_enough_memory);
      }
    }
    // Set after a failure too, since an unformatted job at the front would block the queue.
    job->formatted = true;
    jobs_.push_back(std::move(job));
    writeReady();
    return;
  }
  std::unique_lock<std::mutex> hold(lock_);
  // A few jobs ahead of the writing at most: the memory of a chunk or two a thread.
  const std::size_t most = 2 * workers_.size() + 2;
  // Holds the reader back: with 3 workers it waits while 8 jobs are queued.
  changed_.wait(hold, [&] { return jobs_.size() < most; });
  jobs_.push_back(std::move(job));
  if (jobs_.back()->formatted) writeReady();
  changed_.notify_all();
}

void CaseStream::writeReady() {
  // If the second job is ready before the first, nothing is written; the first one's completion
  // then writes both. After an error jobs are still removed, so that waiting threads go on.
  while (!jobs_.empty() && jobs_.front()->formatted) {
    Job& j = *jobs_.front();
    const std::string_view text = j.body ? j.text.view() : std::string_view(j.literal);
    if (!why_) {
      if (j.body && !text.empty()) {
        Span& s = spans_[at(j.family)];
        if (s.length == 0) s.offset = output_.size();
        s.length += text.size();
      }
      if (!output_.append(text)) why_ = output_.why();
    }
    jobs_.pop_front();
    // claimed_ is an index from the front, so it shifts with each removal; it is 0 when a ready
    // job is written before a worker claims it.
    if (claimed_ > 0) --claimed_;
  }
}

void CaseStream::work() {
  std::unique_lock<std::mutex> hold(lock_);
  for (;;) {
    changed_.wait(hold, [this] { return stopping_ || claimed_ < jobs_.size(); });
    if (claimed_ >= jobs_.size()) return;  // stopping, nothing left to do
    // The reference outlives the unlocking below: the queue holds pointers, and writeReady cannot
    // remove a job that is not yet formatted.
    Job& job = *jobs_[claimed_];
    ++claimed_;
    if (!job.formatted) {
      const bool skip = why_ || stopping_;
      hold.unlock();
      bool failed = false;
      if (!skip) {
        try {
          format(job);
        } catch (...) {
          failed = true;
        }
      }
      hold.lock();
      if (failed && !why_) why_ = std::make_error_code(std::errc::not_enough_memory);
      job.formatted = true;
    }
    writeReady();
    // Wakes a reader waiting for room or for the empty queue, as well as idle workers.
    changed_.notify_all();
  }
}

}  // namespace vavuriv
