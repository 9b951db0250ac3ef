// Two-terminal DC and VSC DC line records: three lines each, a line of the DC line's own
// data, then one line per converter.
#pragma once
#include <cstddef>
#include <string>
#include <vector>

#include "raw/description.h"

namespace vavuriv {

class FieldList;
class LineWriter;
class ReadContext;

// One end of a two-terminal DC line: the rectifier (IPR ... XCAPR) or the inverter
// (IPI ... XCAPI).
struct TwoTerminalDcEnd {
  int ip;  // the converter's AC bus
  int nb;  // bridges in series
  double anmx, anmn;  // firing (rectifier) or extinction (inverter) angle limits
  double rc, xc, ebas, tr, tap, tmx, tmn, stp;
  int ic;             // firing angle measuring bus; 0: none
  int ifrom, ito;     // the buses of the two-winding transformer that controls it; 0: none
  std::string id;     // that transformer's circuit, quoted
  double xcap;
  int nd = 0;  // versions 34 and 35: the node of the firing angle measuring bus

  bool operator==(const TwoTerminalDcEnd&) const = default;
};

struct TwoTerminalDc {
  std::string name;  // quoted
  int mdc;
  double rdc, setvl, vschd, vcmod, rcomp, delti;
  std::string meter;  // quoted: I or R
  double dcvmin;
  int cccitmx;
  double cccacc;
  TwoTerminalDcEnd rectifier, inverter;

  bool operator==(const TwoTerminalDc&) const = default;
};

// One converter of a VSC DC line.
struct VscConverter {
  int ibus;
  int type, mode;
  double dcset, acset, aloss, bloss, minloss, smax, imax, pwf, maxq, minq;
  int remot;  // the bus whose voltage it holds; 0: its own
  double rmpct;
  int nreg = 0;  // versions 34 and 35: the node it holds

  bool operator==(const VscConverter&) const = default;
};

struct VscDc {
  std::string name;  // quoted
  int mdc;
  double rdc;
  int o1;
  double f1;
  int o2;
  double f2;
  int o3;
  double f3;
  int o4;
  double f4;
  VscConverter converter1, converter2;

  bool operator==(const VscDc&) const = default;
};

// The families' readers of one record line and writers of one record (raw/families.h).
std::size_t takeTwoTerminalDc(ReadContext& context, const FieldList& fields, std::size_t line);
void writeTwoTerminalDc(LineWriter& w, const TwoTerminalDc& r);
std::size_t takeVscDc(ReadContext& context, const FieldList& fields, std::size_t line);
void writeVscDc(LineWriter& w, const VscDc& r);
std::vector<LineDescription> describeTwoTerminalDc();
std::vector<LineDescription> describeVscDc();

// Visits the texts of a record whose columns have a role (raw/description.h).
void textsTwoTerminalDc(TwoTerminalDc& r, Role role, const TextVisitor& visit);
void textsVscDc(VscDc& r, Role role, const TextVisitor& visit);

// Visits the integer members of a record whose columns have a role (an area, zone or
// owner number), every line of it.
void numbersTwoTerminalDc(TwoTerminalDc& r, Role role, const NumberVisitor& visit);
void numbersVscDc(VscDc& r, Role role, const NumberVisitor& visit);

// Joins the buses the record connects while in service (raw/description.h).
void connectsTwoTerminalDc(const TwoTerminalDc& r, const BusJoiner& join);
void connectsVscDc(const VscDc& r, const BusJoiner& join);

// What makes the record one element (raw/description.h).
void identityTwoTerminalDc(const TwoTerminalDc& r, Identity& id);
void identityVscDc(const VscDc& r, Identity& id);

}  // namespace vavuriv
