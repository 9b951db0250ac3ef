// The sections of versions 34 and 35 that earlier versions lack: the system-wide data
// (solution parameters and rating set names, kept line by line) and the substations
// (node-breaker detail of buses: nodes, switching devices between nodes, terminals of
// equipment on nodes).
#pragma once
#include <cstddef>
#include <string>
#include <vector>

#include "raw/description.h"

namespace vavuriv {

class FieldList;
class LineWriter;
class ReadContext;

// A line of the system-wide data, as read.
struct SystemWideLine {
  std::string text;

  bool operator==(const SystemWideLine&) const = default;
};

struct SubstationNode {
  int ni = 0;  // the node's number in its substation
  std::string name = "''";  // quoted
  int i = 0;   // its bus
  int status = 1;
  double vm = 1.0;
  double va = 0.0;

  bool operator==(const SubstationNode&) const = default;
};

struct SubstationSwitch {
  int ni = 0, nj = 0;  // the nodes it connects
  std::string ckt = "'1'";  // quoted
  std::string name = "''";  // quoted
  int type = 1;
  int status = 1;
  int nstat = 1;
  double x = 0.0001;
  double rate1 = 0.0, rate2 = 0.0, rate3 = 0.0;

  bool operator==(const SubstationSwitch&) const = default;
};

// Equipment on a node: its bus I (and J, K for a branch or transformer), the node, the
// equipment's type and its ID.
struct SubstationTerminal {
  int i = 0;
  int ni = 0;
  std::string typ = "''";  // quoted: L F M S I D V N A (one bus), B 2 (two), 3 (three)
  int j = 0;
  int k = 0;
  std::string id = "'1'";  // quoted

  bool operator==(const SubstationTerminal&) const = default;
};

struct Substation {
  int is = 0;
  std::string name = "''";  // quoted
  double latitude = 0.0;
  double longitude = 0.0;
  double sgr = 0.1;
  std::vector<SubstationNode> nodes;
  std::vector<SubstationSwitch> switches;
  std::vector<SubstationTerminal> terminals;
  int blocksEnded = 0;  // while reading: the inner sections ended so far

  bool operator==(const Substation& o) const {
    return is == o.is && name == o.name && latitude == o.latitude && longitude == o.longitude && sgr == o.sgr &&
           nodes == o.nodes && switches == o.switches && terminals == o.terminals;
  }
};

std::size_t takeSystemWideLine(ReadContext& context, const FieldList& fields, std::size_t line);
void writeSystemWideLine(LineWriter& w, const SystemWideLine& r);
std::vector<LineDescription> describeSystemWide();

std::size_t takeSubstation(ReadContext& context, const FieldList& fields, std::size_t line);
void writeSubstation(LineWriter& w, const Substation& r);
std::vector<LineDescription> describeSubstation();

// Visits the texts of a record whose columns have a role (raw/description.h).
void textsSystemWide(SystemWideLine& r, Role role, const TextVisitor& visit);
void textsSubstation(Substation& r, Role role, const TextVisitor& visit);

// Visits the integer members of a record whose columns have a role (an area, zone or
// owner number), every line of it.
void numbersSystemWide(SystemWideLine& r, Role role, const NumberVisitor& visit);
void numbersSubstation(Substation& r, Role role, const NumberVisitor& visit);

// Joins the buses the record connects while in service (raw/description.h).
void connectsSystemWide(const SystemWideLine& r, const BusJoiner& join);
void connectsSubstation(const Substation& r, const BusJoiner& join);

// What makes the record one element (raw/description.h).
void identitySystemWide(const SystemWideLine& r, Identity& id);
void identitySubstation(const Substation& r, Identity& id);

}  // namespace vavuriv
