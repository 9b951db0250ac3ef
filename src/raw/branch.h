// Non-transformer branch records: the standard form keeps the first 18 RAW columns,
// the complete form all 24.
#pragma once
#include <cstddef>
#include <string>

namespace vavuriv {

class FieldList;
class LineWriter;
class ReadContext;

struct Branch {
  int i;
  int j;
  std::string ckt;  // quoted
  double r;
  double x;
  double b;
  double ratea;
  double rateb;
  double ratec;
  double gi;
  double bi;
  double gj;
  double bj;
  double len;
  double f1;
  int st;
  int o1;
  int met;
  // The complete form's.
  int o2 = 0, o3 = 0, o4 = 0;
  double f2 = 1.0, f3 = 1.0, f4 = 1.0;

  bool operator==(const Branch&) const = default;
};

// The family's reader of one record line and its writer of one record (raw/families.h).
std::size_t takeBranch(ReadContext& context, const FieldList& fields, std::size_t line);
void writeBranch(LineWriter& w, const Branch& r);

}  // namespace vavuriv
