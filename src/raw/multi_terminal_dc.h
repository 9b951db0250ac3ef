// Multi-terminal DC line records: a header line, then one line per converter, per DC
// bus and per DC link.
#pragma once
#include <cstddef>
#include <string>
#include <vector>

#include "raw/description.h"

namespace vavuriv {

class FieldList;
class LineWriter;
class ReadContext;

// A converter line: its AC bus and its data.
struct MtdcConverter {
  int ib;
  int n;
  double angmx;
  double angmn;
  double rc;
  double xc;
  double ebas;
  double tr;
  double tap;
  double tpmx;
  double tpmn;
  double tstp;
  double setvl;
  double dcpf;
  double marg;
  int cnvcod;

  bool operator==(const MtdcConverter&) const = default;
};

// A DC bus line. IDC and IDC2 are numbers of the line's own DC network, 1 to NDCBS.
struct MtdcDcBus {
  int idc;
  int ib;  // AC converter bus; 0: none
  int area;
  int zone;
  std::string dcname;  // quoted
  int idc2;
  double rgrnd;
  int owner;

  bool operator==(const MtdcDcBus&) const = default;
};

// A DC link line, between two DC buses of the line's own network.
struct MtdcDcLink {
  int idc;
  int jdc;
  std::string dcckt;  // quoted
  int met;
  double rdc;
  double ldc;

  bool operator==(const MtdcDcLink&) const = default;
};

// NCONV, NDCBS and NDCLN are the sizes of the three lists.
struct MultiTerminalDc {
  std::string name;  // quoted
  int mdc;
  int vconv;   // AC bus controlling the positive pole's DC voltage; 0: none
  double vcmod;
  int vconvn;  // the same for the negative pole; 0: none
  std::vector<MtdcConverter> converters;
  std::vector<MtdcDcBus> dcBuses;
  std::vector<MtdcDcLink> dcLinks;

  bool operator==(const MultiTerminalDc&) const = default;
};

// The family's reader of one record line and its writer of one record (raw/families.h).
std::size_t takeMultiTerminalDc(ReadContext& context, const FieldList& fields, std::size_t line);
void writeMultiTerminalDc(LineWriter& w, const MultiTerminalDc& r);
std::vector<LineDescription> describeMultiTerminalDc();

// Visits the texts of a record whose columns have a role (raw/description.h).
void textsMultiTerminalDc(MultiTerminalDc& r, Role role, const TextVisitor& visit);

// Visits the integer members of a record whose columns have a role (an area, zone or
// owner number), every line of it.
void numbersMultiTerminalDc(MultiTerminalDc& r, Role role, const NumberVisitor& visit);

// Joins the buses the record connects while in service (raw/description.h).
void connectsMultiTerminalDc(const MultiTerminalDc& r, const BusJoiner& join);

// What makes the record one element (raw/description.h).
void identityMultiTerminalDc(const MultiTerminalDc& r, Identity& id);

}  // namespace vavuriv
