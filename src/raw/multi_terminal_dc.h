// Multi-terminal DC line records.
#pragma once
#include <cstddef>
#include <string>

namespace vavuriv {

class FieldList;
class LineWriter;
class ReadContext;

struct MultiTerminalDc {
  std::string name;
};

// The families' readers of one record line and writers of one record (raw/families.h).
std::size_t takeMultiTerminalDc(ReadContext& context, const FieldList& fields, std::size_t line);
void writeMultiTerminalDc(LineWriter& w, const MultiTerminalDc& r);

}  // namespace vavuriv
