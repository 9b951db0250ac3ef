// Dynamics data (.dyr): records "IBUS 'MODEL' ID p1 p2 ... /". A record ends at the
// first '/' outside quotes and may span lines; fields are separated by blanks, tabs
// and/or commas (a comma after a comma, with only blanks or line ends between, gives an
// empty field); quoted strings (single or double quotes, opened at a field's start) stay
// whole; the text after the '/' on its line, and lines whose first non-blank character is
// '/' ("//" comments), are comments. What the first field is, and which parameters are
// bus numbers, depends on the model: the table of models (dyrModels()) says it.
//
// A quote that its line does not close (a warning) ends before the first '/' after it on
// its line, which ends the record, or, without one, at the line end, and the record goes
// on with its next line: a broken name takes neither the next record nor the rest of the
// file. A record that the text ends before its '/' is kept (a warning).
#pragma once
#include <array>
#include <cstddef>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "raw/companion.h"
#include "util/report.h"

namespace vavuriv {

// What a record's first field is.
enum class DyrKey : unsigned char {
  bus,       // a bus of the case (machine, exciter, governor, stabiliser, renewable, bus and load models)
  area,      // an area number (load models of suffix AR)
  zone,      // a zone number (ZN)
  owner,     // an owner number (OW)
  system,    // 0: the whole system (AL)
  device,    // a device's name in quotes (DC line, VSC, FACTS models)
  instance,  // an instance number of the model (not a bus)
};

// What a record's model applies to, for the cross-checks against the case.
enum class DyrLevel : unsigned char {
  machine,    // a generator: the first field its bus, the ID its machine id
  load,       // a load of the bus (ID: the load's id, or '*' for every load of the bus)
  bus,        // the bus itself
  branch,     // a branch (relays)
  subsystem,  // an area, a zone, an owner or the whole system
  device,     // a DC line, VSC or FACTS device
  other,      // anything else (instance-keyed models)
};

// One row of the table of models: a model name, or a suffix of names (the load models
// "..AR", "..ZN", "..OW", "..AL", "..BL").
struct DyrModel {
  std::string_view name;
  bool suffix = false;
  DyrKey key = DyrKey::bus;
  DyrLevel level = DyrLevel::machine;
  DeviceKind device = DeviceKind::twoTerminalDc;  // key device: which device
  // The parameters that are bus numbers, by position counted from 1 after the record's
  // first three fields (IBUS, 'MODEL', ID); 0 ends the list.
  std::array<unsigned char, 12> busParameters{};
  // The third field (the ID's place) is a bus number: the far bus of a branch relay
  // ("IBUS 'DISTR1' JBUS ID ..."), the measured bus of FRQTPAT.
  bool idIsBus = false;
  // How many parameters the model has (ICONs, CONs, VARs given in the record); -1:
  // it varies (then no record is too long).
  int parameters = -1;
};

// The numbering a first field of `key` belongs to (area, zone, owner); false for the
// other keys.
bool subsystemOfKey(DyrKey key, Subsystem& kind);

// The table (name rows before suffix rows; a name is looked up upper-cased, exactly).
std::span<const DyrModel> dyrModels();
// The row of `model` (as written, without quotes), or null: a model the table lacks.
const DyrModel* findDyrModel(std::string_view model);

// A field of a record that is a bus number (a field reading 0, "none" or "the own bus",
// is not one: it stays 0). A bus number is an integer, optionally signed, optionally
// followed by a point and zeros ("12", "-12", "12.0"); other texts at a bus's place are
// not bus fields.
struct DyrBusField {
  TextSpan span;
  int number = 0;           // as read (a sign kept)
  bool first = false;       // the record's first field
};

struct DyrRecord {
  // The record's bytes: from the start of the line of its first field to the end of the
  // line that holds its '/', the line end included (or the end of the text).
  std::size_t begin = 0;
  std::size_t end = 0;
  // Its '/' (npos: the text ended first; a warning was given), and where the comment
  // after it ends (its line end excluded).
  std::size_t slash = std::string_view::npos;
  std::size_t commentEnd = 0;    // the comment is [slash + 1, commentEnd); end when npos
  long line = 0;                 // of its first field, from 1
  std::string_view model;        // as written (its case kept), without quotes and outer blanks
  std::string_view id;           // the third field, without quotes and outer blanks
  const DyrModel* row = nullptr; // null: a model the table lacks (its first field, when a
                                 // number, is taken for a bus of a machine; when quoted,
                                 // for a device's name, written as it is)
  DyrKey key = DyrKey::bus;
  DyrLevel level = DyrLevel::machine;
  TextSpan firstField;           // quotes included
  int number = 0;                // the first field's number (a key other than device)
  std::string_view name;         // key device: the device's name, without quotes and outer blanks
  bool firstFieldIsText = false; // neither a number nor a quoted name (copied as it is)
  std::size_t parameters = 0;    // the fields after the third
  std::vector<DyrBusField> buses;
};

struct DyrReading {
  std::vector<DyrRecord> records;  // in file order; the bytes between them are other text
  // The models the table lacks, each once, in order of first appearance.
  std::vector<std::string_view> unknownModels;
};

// Reads `text` (named `file` in messages). Warnings (through `reporter`, naming the file
// and the line): a record longer than its model's parameters (two records run together
// before one '/'), a first field that is neither a number nor a quoted name, a record
// that the text ends before its '/' (kept as a record), an unbalanced quote.
DyrReading readDyr(std::string_view text, std::string_view file, Reporter& reporter);

// The fields of a record, without their quotes (for comparisons: the same record
// renumbered twice gives the same fields).
std::vector<std::string_view> dyrFields(std::string_view text, const DyrRecord& record);

// Appends the record renumbered through `map` to `out`: every bus field its new number
// (a sign kept, 0 stays 0), an area, zone or owner first field map.subsystem's, a device
// name map.deviceName's (in quotes), every other byte as it is; with map.dropComments
// the comment after its '/' is left out (its line end kept). Returns how many bus fields
// had no new number (written as they are).
std::size_t appendRenumberedDyr(std::string& out, std::string_view text, const DyrRecord& record,
                                const CompanionMap& map);

}  // namespace vavuriv
