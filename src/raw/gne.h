// GNE device records.
#pragma once
#include <cstddef>
#include <string>

namespace vavuriv {

class FieldList;
class LineWriter;
class ReadContext;

struct GneDevice {
  std::string name;
};

// The families' readers of one record line and writers of one record (raw/families.h).
std::size_t takeGneDevice(ReadContext& context, const FieldList& fields, std::size_t line);
void writeGneDevice(LineWriter& w, const GneDevice& r);

}  // namespace vavuriv
