// Load and fixed shunt records.
#pragma once
#include <cstddef>
#include <string>

namespace vavuriv {

class FieldList;
class LineWriter;
class ReadContext;

struct Load {
  int i;
  std::string id;  // quoted
  int status;
  int area;
  int zone;
  int owner;  // RAW column 12, declared before the powers
  double pl;
  double ql;
  double ip;
  double iq;
  double yp;
  double yq;
  int scale;
  int intrpt;

  bool operator==(const Load&) const = default;
};

struct FixedShunt {
  int i;
  std::string id;  // quoted
  int status;
  double gl;
  double bl;

  bool operator==(const FixedShunt&) const = default;
};

// The family's reader of one record line and its writer of one record (raw/families.h).
std::size_t takeLoad(ReadContext& context, const FieldList& fields, std::size_t line);
void writeLoad(LineWriter& w, const Load& r);
std::size_t takeFixedShunt(ReadContext& context, const FieldList& fields, std::size_t line);
void writeFixedShunt(LineWriter& w, const FixedShunt& r);

}  // namespace vavuriv
