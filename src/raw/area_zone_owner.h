// Area interchange, zone, inter-area transfer and owner records.
#pragma once
#include <cstddef>
#include <string>
#include <vector>

#include "raw/description.h"

namespace vavuriv {

class FieldList;
class LineWriter;
class ReadContext;

struct Area {
  int i;
  int isw;  // area slack bus, 0: none
  std::string arname;  // quoted
  double pdes;
  double ptol;

  bool operator==(const Area&) const = default;
};

struct Zone {
  int i;
  std::string zoname;  // quoted

  bool operator==(const Zone&) const = default;
};

struct InterareaTransfer {
  int arfrom;
  int arto;
  std::string trid;  // quoted
  double ptran;

  bool operator==(const InterareaTransfer&) const = default;
};

struct Owner {
  int i;
  std::string owname;  // quoted

  bool operator==(const Owner&) const = default;
};

// The family's reader of one record line and its writer of one record (raw/families.h).
std::size_t takeArea(ReadContext& context, const FieldList& fields, std::size_t line);
void writeArea(LineWriter& w, const Area& r);
std::size_t takeZone(ReadContext& context, const FieldList& fields, std::size_t line);
void writeZone(LineWriter& w, const Zone& r);
std::size_t takeInterareaTransfer(ReadContext& context, const FieldList& fields, std::size_t line);
void writeInterareaTransfer(LineWriter& w, const InterareaTransfer& r);
std::size_t takeOwner(ReadContext& context, const FieldList& fields, std::size_t line);
void writeOwner(LineWriter& w, const Owner& r);
std::vector<LineDescription> describeArea();
std::vector<LineDescription> describeZone();
std::vector<LineDescription> describeInterareaTransfer();
std::vector<LineDescription> describeOwner();

// Visits the texts of a record whose columns have a role (raw/description.h).
void textsArea(Area& r, Role role, const TextVisitor& visit);
void textsZone(Zone& r, Role role, const TextVisitor& visit);
void textsInterareaTransfer(InterareaTransfer& r, Role role, const TextVisitor& visit);
void textsOwner(Owner& r, Role role, const TextVisitor& visit);

// Visits the integer members of a record whose columns have a role (an area, zone or
// owner number), every line of it.
void numbersArea(Area& r, Role role, const NumberVisitor& visit);
void numbersZone(Zone& r, Role role, const NumberVisitor& visit);
void numbersInterareaTransfer(InterareaTransfer& r, Role role, const NumberVisitor& visit);
void numbersOwner(Owner& r, Role role, const NumberVisitor& visit);

// Joins the buses the record connects while in service (raw/description.h).
void connectsArea(const Area& r, const BusJoiner& join);
void connectsZone(const Zone& r, const BusJoiner& join);
void connectsInterareaTransfer(const InterareaTransfer& r, const BusJoiner& join);
void connectsOwner(const Owner& r, const BusJoiner& join);

// What makes the record one element (raw/description.h).
void identityArea(const Area& r, Identity& id);
void identityZone(const Zone& r, Identity& id);
void identityInterareaTransfer(const InterareaTransfer& r, Identity& id);
void identityOwner(const Owner& r, Identity& id);

}  // namespace vavuriv
