// Non-transformer branch records: the first 18 RAW columns.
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
};

// The family's reader of one record line and its writer of one record (raw/families.h).
std::size_t takeBranch(ReadContext& context, const FieldList& fields, std::size_t line);
void writeBranch(LineWriter& w, const Branch& r);

}  // namespace vavuriv
