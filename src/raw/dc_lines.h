// Two-terminal DC and VSC DC line records.
#pragma once
#include <cstddef>
#include <string>

namespace vavuriv {

class FieldList;
class LineWriter;
class ReadContext;

struct TwoTerminalDc {
  std::string name;
};

struct VscDc {
  std::string name;
};

// The families' readers of one record line and writers of one record (raw/families.h).
std::size_t takeTwoTerminalDc(ReadContext& context, const FieldList& fields, std::size_t line);
void writeTwoTerminalDc(LineWriter& w, const TwoTerminalDc& r);
std::size_t takeVscDc(ReadContext& context, const FieldList& fields, std::size_t line);
void writeVscDc(LineWriter& w, const VscDc& r);

}  // namespace vavuriv
