// Case identification (the first line of a case) and bus records.
#pragma once
#include <cstddef>
#include <string>

namespace vavuriv {

class FieldList;
class LineWriter;
class ReadContext;

struct CaseIdentity {
  int ic;
  double sbase;
  int rev;
  int xfrrat;
  int nxfrat;
  double basfrq;

  bool operator==(const CaseIdentity&) const = default;
};

struct Bus {
  int i;             // after reading: the new number
  std::string name;  // after reading: 'BUS<i>', quotes included
  double baskv;
  int ide;
  int area;
  int zone;
  int owner;
  double vm;
  double va;
  double nvhi;
  double nvlo;
  double evhi;
  double evlo;

  bool operator==(const Bus&) const = default;
};

// The family's reader of one record line and its writer of one record (raw/families.h).
std::size_t takeBus(ReadContext& context, const FieldList& fields, std::size_t line);
void writeBus(LineWriter& w, const Bus& r);

}  // namespace vavuriv
