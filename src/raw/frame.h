// The RAW version 33 file as a whole: the reading of a text (RawReader::readText, in
// frame.cpp) and the writing of one or more cases' records as one file.
#pragma once
#include <array>
#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <system_error>
#include <string_view>
#include <vector>

#include "raw/families.h"
#include "util/file_io.h"
#include "util/text_buffer.h"

namespace vavuriv {

// Why a text is not read as a case: it is not a RAW case (its first line is not a case
// identification line: IC 0 or 1, SBASE a number), a case of a version that is not read
// (before 30, after 35, or RAWX), or no case at all: an empty text (a byte-order mark
// alone included) or one of blanks, tabs and line ends only. A text whose header is
// there is read, however little follows it.
enum class CaseError { notARawCase = 1, otherVersion, emptyText, blankText };
const std::error_category& caseErrorCategory();
std::error_code make_error_code(CaseError e);
struct CaseRefusal {
  CaseError error;
  std::string reason;  // for the user: "version 35 cases are not read; save it as version 33"
  bool namesFile = false;  // the reason begins with the file's name
};
// `givenVersion` 0: the version is the header's (REV, else the one its comment names,
// else 33); versions 30 to 35 are read. `filename` names the file in the reason.
std::optional<CaseRefusal> refusalOf(std::string_view text, int givenVersion = 0, std::string_view filename = "the file");

// The version a header tells: by REV (its third field), by the version its comment
// names ("PSS/E-33.2", "rawd32"), or not at all.
struct HeaderVersion {
  enum Told { notTold, byRev, byComment } told = notTold;
  int version = 0;
};
HeaderVersion versionOf(std::string_view text);
// The version a text is read as: `given` when not 0, else the one its header tells, else 33.
int versionToRead(std::string_view text, int given);

// The written record lines of each section of a case, in file order (the sections
// that are passed over are empty).
class SectionTexts {
 public:
  static constexpr std::size_t kCount = kSectionCount;
  std::string_view operator[](std::size_t k) const { return texts_[k]; }
  static constexpr std::size_t size() { return kCount; }
  bool operator==(const SectionTexts& other) const {
    return form_ == other.form_ && version_ == other.version_ && texts_ == other.texts_;
  }
  // The form they are written in, and the RAW version.
  CaseForm form() const { return form_; }
  int version() const { return version_; }
  // Section k's text becomes `text`'s (which the texts then hold).
  void replace(std::size_t k, TextBuffer text) {
    buffers_.push_back(std::move(text));
    texts_[k] = buffers_.back().view();
  }

 private:
  friend SectionTexts formatSections(const RecordLists&, unsigned, TextBuffer, CaseForm, int);
  friend void formatOnThisThread(SectionTexts&, const RecordLists&, std::size_t, TextBuffer);
  friend void formatInParallel(SectionTexts&, const RecordLists&, const std::array<std::size_t, kCount>&, unsigned);
  std::vector<TextBuffer> buffers_;  // the texts are views into these
  std::array<std::string_view, kCount> texts_{};
  CaseForm form_ = CaseForm::standard;
  int version_ = 33;
};

// Formats the sections of `records`. `threads` 0 formats large cases on the cores the
// process may use, small ones on the calling thread; any other number uses that many
// threads. The texts are the same. `reuse` is a buffer whose text is no longer needed
// (a file already read): its memory holds formatted text again. `form`: the sections
// and columns written and how reals are (raw/families.h).
SectionTexts formatSections(const RecordLists& records, unsigned threads = 0, TextBuffer reuse = {},
                            CaseForm form = CaseForm::standard, int version = 33);

// A section as it is written: the families whose records it holds, in order (a version
// 33 output's branch section also holds the switching devices), and its terminator line
// with its line end.
struct WrittenSection {
  std::vector<Family> families;
  std::string headings;    // the column headings (@! lines) of version 35
  std::string terminator;  // with its line end
};
// The sections of a version `version` file as it is written (33 or 35), in order.
const std::vector<WrittenSection>& writtenSections(int version);
// The line that ends a file, "Q", with its line end.
const std::string& quitLine();
// The header lines: the case identification (the defaults when null) and the two fixed
// titles (with version 35, the identification's column headings before them).
std::string headerLines(const CaseIdentity* identity, CaseForm form, int version);
// The parts of a whole version `version` text of `cases` cases in order: `text` is given
// the header, each section's headings and terminator and "Q"; `body` is asked for the
// records of family f of case k (from 0) where they go.
void forEachAssembledPart(std::string_view header, int version, std::size_t cases,
                          const std::function<void(std::string_view)>& text,
                          const std::function<void(Family, std::size_t)>& body);

// Whether a version `version` output in `form` writes the records of family `f`.
bool writesFamily(Family f, CaseForm form, int version);

// A whole RAW text assembled from the sections of one or more cases: the first line
// from `identity` (the defaults when null), the two fixed titles, then per section the
// bodies of every case in order and the section's terminator, and "Q". The first line
// is written in the form of the first case's texts.
std::string assembleRaw(const CaseIdentity* identity, const std::vector<const SectionTexts*>& cases);
// Writes that text to a file (temporary name, then rename) without joining it first.
bool writeAssembledRaw(const std::string& filename, const CaseIdentity* identity,
                       const std::vector<const SectionTexts*>& cases);
// The same through a host's write options, with the reason when it was not written.
bool writeAssembledRaw(const std::string& filename, const CaseIdentity* identity,
                       const std::vector<const SectionTexts*>& cases, const WriteOptions& options,
                       std::error_code& why, FileAccess access = FileAccess::shared);
// The same into a batch of outputs, put in place with the others of the run.
bool stageAssembledRaw(OutputBatch& batch, const std::string& filename, const CaseIdentity* identity,
                       const std::vector<const SectionTexts*>& cases, std::error_code& why);

}  // namespace vavuriv

namespace std {
template <>
struct is_error_code_enum<vavuriv::CaseError> : true_type {};
}  // namespace std
