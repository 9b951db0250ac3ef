#include "raw/dyr.h"

#include <algorithm>
#include <climits>
#include <cstring>

#include "util/numbers.h"
#include "util/text.h"

namespace vavuriv {

namespace {

using B = std::array<unsigned char, 12>;

// The table of models. Rows of the notes on the format name no source here; every
// other row names the public one its first field and bus parameters come from. A
// parameter count is given only where a public source lists every parameter or the real
// files show the model whole; elsewhere -1.
constexpr DyrModel kModels[] = {
    // Machines: the first field the machine's bus, the ID its machine id.
    {.name = "GENROU", .parameters = 14},  // the real files; ANDES psse-dyr.yaml
    {.name = "GENSAL", .parameters = 12},  // IEEE9.dyr, N44_BC.dyr
    {.name = "GENCLS", .parameters = 2},   // ANDES psse-dyr.yaml (H, D)
    {.name = "GENROE"},                    // PowerSystems.jl psse_dynamic_mapping.yaml
    {.name = "GENSAE"},                    // PowerSystems.jl psse_dynamic_mapping.yaml
    // Exciters.
    {.name = "SEXS", .parameters = 6},     // the real files; ANDES psse-dyr.yaml
    {.name = "SCRX", .parameters = 8},     // N44_BC.dyr
    {.name = "EXST1", .parameters = 12},   // ieee14.dyr; ANDES psse-dyr.yaml
    {.name = "ESST3A", .parameters = 21},  // ieee14.dyr; ANDES psse-dyr.yaml
    {.name = "IEEET2", .parameters = 14},  // N44_BC.dyr
    {.name = "EXDC2", .parameters = 16},   // ANDES psse-dyr.yaml
    {.name = "IEEEX1", .parameters = 16},  // ANDES psse-dyr.yaml
    {.name = "ESDC2A", .parameters = 16},  // ANDES psse-dyr.yaml
    {.name = "IEEET1"},                    // PowerSystems.jl psse_dynamic_mapping.yaml
    {.name = "ESST1A"},                    // PowerSystems.jl psse_dynamic_mapping.yaml
    {.name = "ESST4B"},                    // PowerSystems.jl psse_dynamic_mapping.yaml
    {.name = "ESDC1A"},                    // PowerSystems.jl psse_dynamic_mapping.yaml
    {.name = "ESAC1A"},                    // PowerSystems.jl psse_dynamic_mapping.yaml
    {.name = "ESAC6A"},                    // PowerSystems.jl psse_dynamic_mapping.yaml
    {.name = "ESAC8B"},                    // PowerSystems.jl psse_dynamic_mapping.yaml
    {.name = "EXAC1"},                     // PowerSystems.jl psse_dynamic_mapping.yaml
    {.name = "EXAC1A"},                    // PowerSystems.jl psse_dynamic_mapping.yaml
    {.name = "EXAC2"},                     // PowerSystems.jl psse_dynamic_mapping.yaml
    {.name = "EXPIC1"},                    // PowerSystems.jl psse_dynamic_mapping.yaml
    {.name = "ST6B"},                      // PowerSystems.jl psse_dynamic_mapping.yaml
    // Governors. IEEEG1's first ICON is the bus of its low-pressure unit (0: none).
    {.name = "TGOV1", .parameters = 7},    // the real files; ANDES psse-dyr.yaml
    {.name = "IEEEG1", .busParameters = B{1}, .parameters = 22},  // IEEE9.dyr, ieee14.dyr
    {.name = "IEEEG3", .parameters = 14},  // IEEE9.dyr
    {.name = "HYGOV", .parameters = 12},   // N44_BC.dyr
    {.name = "IEESGO", .parameters = 11},  // N44_BC.dyr
    {.name = "GAST"},                      // PowerSystems.jl psse_dynamic_mapping.yaml
    {.name = "GGOV1"},                     // PowerSystems.jl psse_dynamic_mapping.yaml
    {.name = "TGOV1DU"},                   // PowerSystems.jl psse_dynamic_mapping.yaml
    {.name = "DEGOV1"},                    // PowerSystems.jl psse_dynamic_mapping.yaml
    {.name = "PIDGOV"},                    // PowerSystems.jl psse_dynamic_mapping.yaml
    {.name = "WPIDHY"},                    // PowerSystems.jl psse_dynamic_mapping.yaml
    // Stabilisers: the remote buses of their input signals (0: the own bus).
    {.name = "IEEEST", .busParameters = B{2}, .parameters = 19},     // MODE, BUSR; ieee14.dyr
    {.name = "ST2CUT", .busParameters = B{2, 4}, .parameters = 20},  // MODE, BUSR, MODE2, BUSR2
    {.name = "STAB2A", .parameters = 8},   // N44_BC.dyr
    {.name = "STAB1"},                     // PowerSystems.jl psse_dynamic_mapping.yaml
    // ICS1, REMBUS1, ICS2, REMBUS2, M, N: OpenIPSL's PSS/E stabiliser models and their
    // parameter records (OpenIPSL Electrical.Controls.PSSE.PSS).
    {.name = "PSS2A", .busParameters = B{2, 4}},
    {.name = "PSS2B", .busParameters = B{2, 4}},
    {.name = "PSSSIM", .busParameters = B{2, 3, 4, 5, 6, 7}},  // BUS1..BUS6
    // Renewables.
    {.name = "REGCA1", .parameters = 15},  // GridPACK regca1 parser: 1 ICON, 14 CONs
    {.name = "REECA1", .busParameters = B{1}, .parameters = 51},  // BUSR; GridPACK reeca1 parser: 6 ICONs, 45 CONs
    // IREG, the monitored branch's from and to buses and its circuit (quoted), 3 flags,
    // 27 CONs (GridPACK repca1 parser).
    {.name = "REPCA1", .busParameters = B{1, 2, 3}, .parameters = 34},
    {.name = "REPCTA1", .busParameters = B{1, 2, 3}},
    {.name = "WTDTA1"},  // OpenIPSL Electrical.Renewables.PSSE.WindDriveTrain
    {.name = "DERA1"},   // PowerSystems.jl psse_dynamic_mapping.yaml
    // A branch relay: IBUS 'DISTR1' JBUS ID RS MTYPE BMON IBUS1 JBUS1 ID1 IBUS2 JBUS2 ID2
    // IBUS3 JBUS3 ID3 ... BMON, the monitored end, is one of the branch's buses.
    {.name = "DISTR1", .level = DyrLevel::branch, .busParameters = B{4, 5, 6, 8, 9, 11, 12},
     .idIsBus = true},
    {.name = "LVSHBL", .level = DyrLevel::load, .busParameters = B{1}},  // JBUS
    // MINS 'FRQTPAT' BUS GENBUS GENID ...: an instance number, the measured bus, the bus of
    // the generator it trips.
    {.name = "FRQTPAT", .key = DyrKey::instance, .level = DyrLevel::other, .busParameters = B{1},
     .idIsBus = true},
    {.name = "VTGTPAT", .key = DyrKey::instance, .level = DyrLevel::other, .busParameters = B{1},
     .idIsBus = true},
    // DC lines, keyed by the line's name in quotes.
    {.name = "CDC4T", .key = DyrKey::device, .level = DyrLevel::device, .device = DeviceKind::twoTerminalDc},
    {.name = "CDC6T", .key = DyrKey::device, .level = DyrLevel::device, .device = DeviceKind::twoTerminalDc},
    // PSS/E's VSC line model: keyed by the VSC line's name, as the notes' VSC row says.
    {.name = "VSCDCT", .key = DyrKey::device, .level = DyrLevel::device, .device = DeviceKind::vscDc},
    // Load models by the suffix of their names (IEELAL, CIM6AR, UFLSZN, CIM6BL, ...).
    {.name = "AR", .suffix = true, .key = DyrKey::area, .level = DyrLevel::subsystem},
    {.name = "ZN", .suffix = true, .key = DyrKey::zone, .level = DyrLevel::subsystem},
    {.name = "OW", .suffix = true, .key = DyrKey::owner, .level = DyrLevel::subsystem},
    {.name = "AL", .suffix = true, .key = DyrKey::system, .level = DyrLevel::subsystem},
    {.name = "BL", .suffix = true, .key = DyrKey::bus, .level = DyrLevel::load},
};
constexpr std::size_t kModelCount = sizeof(kModels) / sizeof(kModels[0]);
constexpr std::size_t kLongestModelName = 32;

// The named rows by name, for a binary search.
struct ModelIndex {
  std::array<const DyrModel*, kModelCount> rows{};
  std::size_t count = 0;
  ModelIndex() {
    for (const DyrModel& m : kModels) {
      if (!m.suffix) rows[count++] = &m;
    }
    std::sort(rows.begin(), rows.begin() + static_cast<std::ptrdiff_t>(count),
              [](const DyrModel* a, const DyrModel* b) { return a->name < b->name; });
  }
};

const ModelIndex& modelIndex() {
  static const ModelIndex index;
  return index;
}

// The classes of characters outside quotes.
enum : unsigned char { kOrdinary, kBlank, kComma, kNewline, kSlash, kQuote };
constexpr std::array<unsigned char, 256> kClass = [] {
  std::array<unsigned char, 256> c{};
  c[' '] = c['\t'] = c['\r'] = c['\v'] = c['\f'] = kBlank;
  c[','] = kComma;
  c['\n'] = kNewline;
  c['/'] = kSlash;
  c['\''] = c['"'] = kQuote;
  return c;
}();

inline unsigned char classOf(char c) { return kClass[static_cast<unsigned char>(c)]; }
inline bool isBlank(char c) { return classOf(c) == kBlank; }

// One field of a record as the scanner gives it.
struct Field {
  std::size_t begin = 0;
  std::size_t end = 0;    // quotes included
  long line = 0;
  char quote = 0;         // its opening quote, or 0
  bool unclosed = false;  // a quote that its line does not close
};

// The inside of a field: without its quotes and outer blanks.
std::string_view innerText(std::string_view text, const Field& f) {
  std::string_view s = text.substr(f.begin, f.end - f.begin);
  if (f.quote != 0) {
    s.remove_prefix(1);
    if (!f.unclosed && !s.empty()) s.remove_suffix(1);
  }
  return trimmedBlanks(s);
}

// Reads the fields of a record one by one, from a position to its '/' or the text's end.
class FieldScanner {
 public:
  enum class Step { field, slash, end };

  FieldScanner(std::string_view text, std::size_t pos, long line) : text_(text), pos_(pos), line_(line) {}

  std::size_t position() const { return pos_; }
  long line() const { return line_; }

  Step next(Field& f) {
    const char* const data = text_.data();
    const std::size_t n = text_.size();
    while (pos_ < n) {
      switch (classOf(data[pos_])) {
        case kBlank:
          ++pos_;
          continue;
        case kNewline:
          ++pos_;
          ++line_;
          continue;
        case kComma:
          if (commaPending_) {  // a comma after a comma: an empty field
            f = Field{pos_, pos_, line_, 0, false};
            ++pos_;
            return Step::field;
          }
          commaPending_ = true;
          ++pos_;
          continue;
        case kSlash:
          return Step::slash;
        case kQuote:
          quoted(f);
          commaPending_ = false;
          return Step::field;
        default: {
          const std::size_t begin = pos_;
          ++pos_;
          while (pos_ < n) {
            const unsigned char c = classOf(data[pos_]);
            if (c != kOrdinary && c != kQuote) break;  // a quote inside a bare field is its own
            ++pos_;
          }
          f = Field{begin, pos_, line_, 0, false};
          commaPending_ = false;
          return Step::field;
        }
      }
    }
    return Step::end;
  }

 private:
  void quoted(Field& f) {
    const char q = text_[pos_];
    const std::size_t begin = pos_;
    const std::size_t n = text_.size();
    std::size_t i = pos_ + 1;
    while (i < n && text_[i] != q && text_[i] != '\n') ++i;
    if (i < n && text_[i] == q) {
      f = Field{begin, i + 1, line_, q, false};
      pos_ = i + 1;
      return;
    }
    // Not closed on its line: the field ends at the first '/' after it on the line, which
    // ends the record, or else at the line end (a CR before it excluded).
    const void* slash = std::memchr(text_.data() + begin + 1, '/', i - begin - 1);
    std::size_t end = slash != nullptr ? static_cast<std::size_t>(static_cast<const char*>(slash) - text_.data()) : i;
    pos_ = end;
    if (end > begin + 1 && text_[end - 1] == '\r') --end;
    f = Field{begin, end, line_, q, true};
  }

  std::string_view text_;
  std::size_t pos_;
  long line_;
  bool commaPending_ = true;  // at a record's start a comma ends an empty first field
};

// A bus number, or a number of a key: an integer, signed or not, and optionally a point
// followed by zeros. `digitsEnd`: where its digits end.
bool readInteger(std::string_view s, int& value, std::size_t* digitsEnd = nullptr) {
  std::size_t i = 0;
  bool negative = false;
  if (i < s.size() && (s[i] == '+' || s[i] == '-')) negative = s[i++] == '-';
  const std::size_t first = i;
  long long v = 0;
  while (i < s.size() && s[i] >= '0' && s[i] <= '9') {
    v = v * 10 + (s[i] - '0');
    if (v > INT_MAX) return false;
    ++i;
  }
  if (i == first) return false;
  const std::size_t end = i;
  if (i < s.size() && s[i] == '.') {
    ++i;
    while (i < s.size() && s[i] == '0') ++i;
  }
  if (i != s.size()) return false;
  value = static_cast<int>(negative ? -v : v);
  if (digitsEnd != nullptr) *digitsEnd = end;
  return true;
}

bool equalUpper(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    const auto up = [](char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; };
    if (up(a[i]) != up(b[i])) return false;
  }
  return true;
}

const char* keyWord(DyrKey key) {
  switch (key) {
    case DyrKey::bus: return "a bus number";
    case DyrKey::area: return "an area number";
    case DyrKey::zone: return "a zone number";
    case DyrKey::owner: return "an owner number";
    case DyrKey::system: return "0 (the whole system)";
    case DyrKey::device: return "a device's name";
    case DyrKey::instance: return "an instance number";
  }
  return "a number";
}

// Reads one record's fields into `r` and gives the warnings about it.
class RecordReader {
 public:
  RecordReader(std::string_view text, std::string_view file, Reporter& reporter, DyrReading& reading)
      : text_(text), file_(file), reporter_(reporter), reading_(reading) {}

  // Reads the record whose first field is at `pos` (on line `line`, which starts at
  // `lineStart`); returns where the next line starts and its number.
  std::size_t read(std::size_t lineStart, std::size_t pos, long& line) {
    DyrRecord& r = reading_.records.emplace_back();
    r.begin = lineStart;
    r.line = line;
    FieldScanner scan(text_, pos, line);
    Field f;
    std::size_t index = 0;
    FieldScanner::Step step;
    while ((step = scan.next(f)) == FieldScanner::Step::field) {
      if (f.unclosed) {
        reporter_.warn(WarningKind::unbalancedQuote, file_, f.line,
                       std::string("a quote (") + f.quote +
                           ") that its line does not close: the field ends before the first '/' after it on "
                           "the line, or at the line end");
      }
      take(r, index++, f);
    }
    if (index < 2) classify(r);  // a record of fewer than two fields: no model
    r.parameters = index > 3 ? index - 3 : 0;
    std::size_t next;
    if (step == FieldScanner::Step::slash) {
      r.slash = scan.position();
      const void* nl = std::memchr(text_.data() + r.slash, '\n', text_.size() - r.slash);
      if (nl != nullptr) {
        const std::size_t at = static_cast<std::size_t>(static_cast<const char*>(nl) - text_.data());
        r.commentEnd = at > r.slash + 1 && text_[at - 1] == '\r' ? at - 1 : at;
        next = at + 1;
        line = scan.line() + 1;
      } else {
        r.commentEnd = text_.size();
        next = text_.size();
        line = scan.line();
      }
    } else {
      r.commentEnd = text_.size();
      next = text_.size();
      line = scan.line();
      reporter_.warn(WarningKind::truncatedRecord, file_, r.line,
                     "the text ends before the '/' that ends this " + modelWord(r) +
                         "record: it is kept as it stands");
    }
    r.end = next;
    if (r.row != nullptr && r.row->parameters >= 0 && r.parameters > static_cast<std::size_t>(r.row->parameters)) {
      reporter_.warn(WarningKind::overlongRecord, file_, r.line,
                     "the " + std::string(r.model) + " record has " + std::to_string(r.parameters) +
                         " parameters, more than the model's " + std::to_string(r.row->parameters) +
                         " (two records run together before one '/'?): its bus fields are read as " +
                         std::string(r.model) + "'s and the rest is copied as it is");
    }
    return next;
  }

 private:
  static std::string modelWord(const DyrRecord& r) {
    return r.model.empty() ? std::string() : std::string(r.model) + " ";
  }

  void take(DyrRecord& r, std::size_t index, const Field& f) {
    switch (index) {
      case 0:
        first_ = f;
        r.firstField = TextSpan{static_cast<std::uint32_t>(f.begin), static_cast<std::uint32_t>(f.end - f.begin)};
        return;
      case 1:
        r.model = innerText(text_, f);
        classify(r);
        nextBus_ = 0;
        return;
      case 2:
        r.id = innerText(text_, f);
        if (r.row != nullptr && r.row->idIsBus) addBus(r, f, false);
        return;
      default: {
        if (r.row == nullptr || nextBus_ >= r.row->busParameters.size()) return;
        const std::size_t p = r.row->busParameters[nextBus_];
        if (p == 0 || index - 2 != p) return;
        ++nextBus_;
        addBus(r, f, false);
        return;
      }
    }
  }

  void addBus(DyrRecord& r, const Field& f, bool first) {
    if (f.quote != 0) return;
    int number = 0;
    if (!readInteger(text_.substr(f.begin, f.end - f.begin), number) || number == 0) return;
    if (r.buses.empty()) r.buses.reserve(r.row != nullptr && r.row->busParameters[0] != 0 ? 4 : 1);
    r.buses.push_back(DyrBusField{TextSpan{static_cast<std::uint32_t>(f.begin),
                                           static_cast<std::uint32_t>(f.end - f.begin)},
                                  number, first});
  }

  // The row of the record's model, and what its first field is.
  void classify(DyrRecord& r) {
    if (!r.model.empty() && r.model == lastModel_) {
      r.row = lastRow_;
    } else {
      r.row = findDyrModel(r.model);
      lastModel_ = r.model;
      lastRow_ = r.row;
      if (r.row == nullptr && !r.model.empty() &&
          std::none_of(reading_.unknownModels.begin(), reading_.unknownModels.end(),
                       [&](std::string_view m) { return equalUpper(m, r.model); })) {
        reading_.unknownModels.push_back(r.model);
      }
    }
    if (r.row != nullptr) {
      r.key = r.row->key;
      r.level = r.row->level;
    }
    const std::string_view raw = text_.substr(first_.begin, first_.end - first_.begin);
    const bool deviceKey = r.row != nullptr ? r.key == DyrKey::device : first_.quote != 0;
    if (deviceKey) {
      // A device's name: quoted, or a bare word.
      r.key = DyrKey::device;
      r.level = DyrLevel::device;
      r.name = innerText(text_, first_);
      return;
    }
    int number = 0;
    if (first_.quote == 0 && readInteger(raw, number)) {
      r.number = number;
      if (r.key == DyrKey::bus) addBus(r, first_, true);
      return;
    }
    r.firstFieldIsText = true;
    reporter_.warn(WarningKind::firstField, file_, first_.line,
                   "the first field " + std::string(raw) + " of this " + modelWord(r) + "record is " +
                       (first_.quote != 0 ? "a quoted name where the model takes " + std::string(keyWord(r.key))
                                          : std::string("neither a number nor a quoted name")) +
                       ": the record is copied as it is");
  }

  std::string_view text_;
  std::string_view file_;
  Reporter& reporter_;
  DyrReading& reading_;
  Field first_;
  std::size_t nextBus_ = 0;
  std::string_view lastModel_;
  const DyrModel* lastRow_ = nullptr;
};

}  // namespace

std::span<const DyrModel> dyrModels() { return {kModels, kModelCount}; }

const DyrModel* findDyrModel(std::string_view model) {
  model = trimmedBlanks(model);
  if (model.empty() || model.size() > kLongestModelName) return nullptr;
  char buffer[kLongestModelName];
  for (std::size_t i = 0; i < model.size(); ++i) {
    const char c = model[i];
    buffer[i] = c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
  }
  const std::string_view upper(buffer, model.size());
  const ModelIndex& index = modelIndex();
  const auto rowsEnd = index.rows.begin() + static_cast<std::ptrdiff_t>(index.count);
  const auto it = std::lower_bound(index.rows.begin(), rowsEnd, upper,
                                   [](const DyrModel* m, std::string_view name) { return m->name < name; });
  if (it != rowsEnd && (*it)->name == upper) return *it;
  if (upper.size() > 2) {
    const std::string_view tail = upper.substr(upper.size() - 2);
    for (const DyrModel& m : kModels) {
      if (m.suffix && m.name == tail) return &m;
    }
  }
  return nullptr;
}

DyrReading readDyr(std::string_view text, std::string_view file, Reporter& reporter) {
  DyrReading reading;
  reading.records.reserve(text.size() / 160 + 4);
  RecordReader reader(text, file, reporter, reading);
  const std::size_t n = text.size();
  std::size_t pos = 0;
  long line = 1;
  while (pos < n) {
    const std::size_t lineStart = pos;
    std::size_t p = pos;
    while (p < n && isBlank(text[p])) ++p;
    if (p == n) break;
    if (text[p] == '\n' || text[p] == '/') {  // a blank line, or a comment line: other text
      const void* nl = std::memchr(text.data() + p, '\n', n - p);
      if (nl == nullptr) break;
      pos = static_cast<std::size_t>(static_cast<const char*>(nl) - text.data()) + 1;
      ++line;
      continue;
    }
    pos = reader.read(lineStart, p, line);
  }
  return reading;
}

namespace {

// Calls `each` with every field of the record (to its '/' or its end).
template <typename Each>
void forEachField(std::string_view text, const DyrRecord& record, Each&& each) {
  // The record's first field is on its first line, after blanks only.
  std::size_t pos = record.begin;
  while (pos < record.end && isBlank(text[pos])) ++pos;
  const std::string_view upTo = text.substr(0, record.slash != std::string_view::npos ? record.slash : record.end);
  FieldScanner scan(upTo, pos, record.line);
  Field f;
  while (scan.next(f) == FieldScanner::Step::field) each(f);
}

}  // namespace

std::vector<std::string_view> dyrFields(std::string_view text, const DyrRecord& record) {
  std::vector<std::string_view> fields;
  forEachField(text, record, [&](const Field& f) {
    std::string_view s = text.substr(f.begin, f.end - f.begin);
    if (f.quote != 0) {
      s.remove_prefix(1);
      if (!f.unclosed && !s.empty()) s.remove_suffix(1);
    }
    fields.push_back(s);
  });
  return fields;
}

bool subsystemOfKey(DyrKey key, Subsystem& kind) {
  switch (key) {
    case DyrKey::area: kind = Subsystem::area; return true;
    case DyrKey::zone: kind = Subsystem::zone; return true;
    case DyrKey::owner: kind = Subsystem::owner; return true;
    default: return false;
  }
}

std::size_t appendRenumberedDyr(std::string& out, std::string_view text, const DyrRecord& record,
                                const CompanionMap& map) {
  std::size_t missing = 0;
  std::size_t at = record.begin;
  const auto copyTo = [&](std::size_t to) {
    out.append(text.data() + at, to - at);
    at = to;
  };
  // The first field, when it is a subsystem's number or a device's name.
  const std::size_t firstBegin = record.firstField.offset;
  const std::size_t firstEnd = firstBegin + record.firstField.length;
  const bool firstIsKey = !record.firstFieldIsText && record.row != nullptr;
  Subsystem kind = Subsystem::area;
  if (firstIsKey && subsystemOfKey(record.key, kind)) {
    int renumbered = 0;
    if (map.subsystem && record.number != 0 && map.subsystem(kind, record.number, renumbered)) {
      copyTo(firstBegin);
      std::size_t digitsEnd = 0;
      int number = 0;
      const std::string_view field = text.substr(firstBegin, firstEnd - firstBegin);
      readInteger(field, number, &digitsEnd);
      if (field[0] == '+') out += '+';
      appendReplacedNumber(out, record.number, renumbered);
      at = firstBegin + digitsEnd;
    }
  } else if (firstIsKey && record.key == DyrKey::device && map.deviceName) {
    std::string renamed;
    if (map.deviceName(record.row->device, record.name, renamed)) {
      copyTo(firstBegin);
      const char q = text[firstBegin] == '"' ? '"' : '\'';
      out += q;
      out += renamed;
      out += q;
      at = firstEnd;
    }
  }
  for (const DyrBusField& b : record.buses) {
    const std::size_t begin = b.span.offset;
    const std::string_view field = text.substr(begin, b.span.length);
    int renumbered = 0;
    const int magnitude = b.number < 0 ? -b.number : b.number;
    if (!map.bus || !map.bus(magnitude, renumbered)) {
      ++missing;
      continue;
    }
    copyTo(begin);
    std::size_t digitsEnd = 0;
    int number = 0;
    readInteger(field, number, &digitsEnd);
    if (field[0] == '+') out += '+';
    appendReplacedNumber(out, b.number, renumbered);
    at = begin + digitsEnd;
  }
  if (map.dropComments && record.slash != std::string_view::npos) {
    copyTo(record.slash + 1);
    at = record.commentEnd;
  }
  copyTo(record.end);
  return missing;
}

}  // namespace vavuriv
