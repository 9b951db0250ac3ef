// Sequence data (.seq), versions 33 to 35: a first line "IC, REV", in versions 34 and 35
// "@!" heading lines and a system-wide block ("RPTFORMAT", "MOV", "SCMODEL" lines closed
// by "0 / END OF SYSTEM-WIDE DATA"), then sections of one-line records, each ended by a
// line that begins with 0, and "Q". The sections' bus fields: generator (machine
// impedance), load, switched and fixed shunt, induction machine and non-conventional
// source I; zero-sequence branch I, J; mutual I, J and K, L; transformer I, J, K (K = 0:
// two windings).
#pragma once
#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "raw/companion.h"
#include "util/report.h"

namespace vavuriv {

enum class SeqSection : unsigned char {
  machine,        // MACHINE IMPEDANCE (GENERATOR)
  load,
  branch,         // ZERO SEQ. NON-TRANSFORMER BRANCH
  mutual,
  transformer,
  switchedShunt,
  fixedShunt,
  induction,
  ncSource,       // NON CONVENTIONAL SOURCE FAULT CONTRIBUTION (versions 33, 34)
  ncTable,        // NON-CONVENTIONAL SOURCE TABLE (35; its first field is a table name)
  ncMachine,      // NON-CONVENTIONAL SOURCE MACHINE (35)
  count
};
inline constexpr std::size_t kSeqSectionCount = static_cast<std::size_t>(SeqSection::count);
// The section's name in messages and summaries ("zero sequence mutual").
std::string_view seqSectionName(SeqSection section);

struct SeqBusField {
  TextSpan span;
  int number = 0;  // as read (a sign kept)
};

struct SeqRecord {
  std::size_t begin = 0;  // its line (a table's lines), the line end included
  std::size_t end = 0;
  long line = 0;
  SeqSection section = SeqSection::machine;
  std::uint8_t busCount = 0;  // the bus fields that are there (a 0 third bus counted)
  std::array<SeqBusField, 4> buses{};
  // The identifier(s) without quotes and outer blanks: a machine's, a load's, a
  // shunt's or a circuit's ID; a mutual coupling's two circuits; empty where none.
  std::array<std::string_view, 2> ids{};
};

struct SeqReading {
  int version = 33;  // the first line's REV (33 when it gives none; 33 to 35 as read)
  // The parts of the text around the records (length 0: none there). The column
  // headings (@! lines) before the first line; the first line ("IC, REV", its line end
  // excluded); the system-wide lines (versions 34 and 35: from the line after the first
  // line to its end, both excluded) and that end's line.
  TextSpan prologue;
  TextSpan firstLine;
  TextSpan systemWide;
  TextSpan systemWideEnd;
  // Per section: the column headings (@! and comment lines) before its first record,
  // and the line that ends it (its line end included), where the text has them.
  std::array<TextSpan, kSeqSectionCount> headings{};
  std::array<TextSpan, kSeqSectionCount> ends{};
  std::vector<SeqRecord> records;  // in file order
};

// Reads `text` (named `file` in messages); warnings name the file and the line.
SeqReading readSeq(std::string_view text, std::string_view file, Reporter& reporter);

// The fields of a record, without their quotes (for comparisons: the same record
// renumbered twice gives the same fields); a record of several lines (a
// non-conventional source table) gives those of all its lines.
std::vector<std::string_view> seqFields(std::string_view text, const SeqRecord& record);

// The records a written sequence file is made of: a reading of one text, renumbered
// through its map, with those of its records that `records` lists (their indices in the
// reading, in the order to write; empty: all, in file order).
struct SeqPart {
  std::string_view text;
  const SeqReading* reading = nullptr;
  const CompanionMap* map = nullptr;
  std::vector<std::uint32_t> records;
  bool all = true;  // false: exactly `records`
};

// What writing could not carry into the output's version: per section, the records (or
// their fields) left out.
struct SeqWritten {
  std::array<std::size_t, kSeqSectionCount> records{};      // written, per section
  std::array<std::size_t, kSeqSectionCount> notCarried{};   // not carried over, per section
  std::size_t busesNotRenumbered = 0;                       // bus fields without a new number
};

// Writes the parts as one sequence file of `version` (33 or 35; 34 is written too): the
// first part's first line and system-wide block (for version 35 from a first part of 33,
// the block's end alone: the options stay PSS/E's own), then each section's records
// part after part, each record's line with its bus fields replaced in place and every
// other byte kept when the part's version is `version` (otherwise rewritten field by
// field into that version's layout: a switched shunt's ID left out, or '1' given), the
// section ends ("0 / END OF ... DATA, BEGIN ... DATA"; the text's own when a single part
// is written in its version), "Q". Versions 33 and 34 have no section for version 35's
// source tables and machines, 35 none for their fault contributions: those records are
// counted as not carried, and so is a switched shunt whose ID (other than 1) is left out.
// The first part's map decides whether the comments of the first line, the system-wide
// block and the headings are left out; each part's map, those of its records.
std::string writeSeq(std::span<const SeqPart> parts, int version, SeqWritten& written);

}  // namespace vavuriv
