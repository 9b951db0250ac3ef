#include "case/names.h"

#include <algorithm>

#include "case/combine.h"
#include "case/identity.h"
#include "util/text.h"

namespace vavuriv {

namespace {

bool blankName(std::string_view quoted) { return nameKey(quoted).empty(); }

constexpr bool afterNumbers(NameKind kind) {
  return kind == NameKind::area || kind == NameKind::zone || kind == NameKind::owner;
}

void appendNumber(std::string& s, int n) {
  if (!s.empty()) s += ' ';
  s += std::to_string(n);
}

// The identity of an element as a text: its numbers (and texts), separated.
template <class... Parts>
std::string identityOf(const Parts&... parts) {
  std::string id;
  ((id.append(reinterpret_cast<const char*>(&parts), sizeof parts)), ...);
  return id;
}

std::string transformerIdentity(const Xfmr& r) {
  const std::array<int, 3> b = transformerEnds(r);
  std::string id = identityOf(b[0], b[1], b[2]);
  id += idKey(r.ckt);
  return id;
}

// The key of the name map: the original numbers of `buses`, then `text` where given.
std::string keyOf(const std::vector<int>& buses, const std::function<int(int)>& originalOf,
                  std::string_view text = {}) {
  std::string key;
  for (const int b : buses) appendNumber(key, b == 0 ? 0 : originalOf(b));
  if (!text.empty()) {
    key += ' ';
    key += text;
  }
  return key;
}

// The description of each rating set in the system-wide data (RATING, n, "NAME", "DESC"),
// visited quoted as a name is.
void forEachRatingDescription(RecordLists& r, const std::function<void(std::string&)>& visit) {
  for (SystemWideLine& line : r.get<Family::systemWide>()) {
    std::string& t = line.text;
    if (t.compare(t.find_first_not_of(" \t") == std::string::npos ? 0 : t.find_first_not_of(" \t"), 6, "RATING") != 0)
      continue;
    const std::size_t close = t.rfind('"');
    const std::size_t open = close == std::string::npos || close == 0 ? std::string::npos : t.rfind('"', close - 1);
    if (open == std::string::npos) continue;
    std::string quoted = quotedText(std::string_view(t).substr(open + 1, close - open - 1));
    visit(quoted);
    t.replace(open + 1, close - open - 1, quoted.substr(1, quoted.size() - 2));
  }
}

// Every identifying text but the bus names (the reader's), family by family.
void forEachIdentifyingText(RecordLists& r, const std::function<void(Family, std::string&)>& visit) {
  for (const FamilyDescriptor& f : kFamilies) {
    if (f.family == Family::bus) continue;
    f.forEachText(r, Role::identifyingText, [&](std::string& t) { visit(f.family, t); });
  }
}

}  // namespace

bool nameKindNamed(std::string_view family, NameKind& kind) {
  for (const NameKindRow& row : kNameKinds) {
    if (row.family != family) continue;
    kind = row.kind;
    return true;
  }
  return false;
}

void forEachName(RecordLists& r, const std::function<void(NameKind, std::string&)>& visit) {
  for (Bus& x : r.get<Family::bus>()) visit(NameKind::bus, x.name);
  for (Area& x : r.get<Family::area>()) visit(NameKind::area, x.arname);
  for (Zone& x : r.get<Family::zone>()) visit(NameKind::zone, x.zoname);
  for (Owner& x : r.get<Family::owner>()) visit(NameKind::owner, x.owname);
  for (auto& x : r.get<Family::xfmr>()) visit(NameKind::transformer, x->name);
  for (TwoTerminalDc& x : r.get<Family::twoTerminalDc>()) visit(NameKind::twoTerminalDc, x.name);
  for (VscDc& x : r.get<Family::vscDc>()) visit(NameKind::vscDc, x.name);
  for (MultiTerminalDc& x : r.get<Family::multiTerminalDc>()) {
    visit(NameKind::multiTerminalDc, x.name);
    for (MtdcDcBus& b : x.dcBuses) visit(NameKind::dcBus, b.dcname);
  }
  for (FactsDevice& x : r.get<Family::facts>()) {
    visit(NameKind::facts, x.name);
    visit(NameKind::facts, x.mname);
  }
  for (GneDevice& x : r.get<Family::gne>()) visit(NameKind::gne, x.name);
  for (SwitchedShunt& x : r.get<Family::switchedShunt>()) {
    if (x.modsw == 4) visit(NameKind::vscDc, x.rmidnt);
    if (x.modsw == 6) visit(NameKind::facts, x.rmidnt);
  }
  forEachIdentifyingText(r, [&](Family, std::string& t) { visit(NameKind::text, t); });
  forEachRatingDescription(r, [&](std::string& t) { visit(NameKind::text, t); });
}

void Anonymiser::replace(NameKind kind, int fragment, std::string& name, const std::string& identity, std::string key,
                         int number) {
  if (blankName(name)) return;
  const auto k = static_cast<std::size_t>(kind);
  const std::string original(nameKey(name));
  // A text is its text alone: the same text has the same name in every fragment.
  std::string element = joined_ || kind == NameKind::text ? std::string() : std::to_string(fragment);
  element += '\0';
  element += identity;
  element += '\0';
  element += original;
  auto [given, fresh] = byElement_[k].try_emplace(std::move(element));
  if (fresh) {
    std::string generated;
    if (kind == NameKind::area || kind == NameKind::zone || kind == NameKind::owner) {
      // After their own numbers, which stay: one name per number, whatever it was.
      generated = generatedName(nameKindRow(kind).prefix, std::to_string(number));
      if (numbered_[k].insert(generated).second) ++given_[k];
    } else {
      // A new edition: the earlier name of the element, when one is left to give.
      if (followsEdition_) {
        const auto it = earlier_[k].find(editionKey(kind, fragment, key, original));
        if (it != earlier_[k].end())
          for (const std::string& name : it->second)
            if (earlierTaken_[k].insert(name).second) {
              generated = name;
              ++namesKept_;
              break;
            }
        if (generated.empty()) ++namesFresh_;
      }
      if (generated.empty()) generated = generatedName(nameKindRow(kind).prefix, std::to_string(++counted_[k]));
      ++given_[k];
    }
    given->second = quotedText(generated);
    givenNames_.insert(given->second);
  }
  ownNamesOf(fragment)[k].try_emplace(original, given->second);
  byName_[k].try_emplace(original, given->second);
  rows_.push_back({kind, fragment, std::move(key), std::string(unquoted(name)), std::string(unquoted(given->second))});
  name = given->second;
}

std::string Anonymiser::editionKey(NameKind kind, int fragment, std::string_view key, std::string_view original) const {
  std::string s = joined_ || kind == NameKind::text ? std::string() : std::to_string(fragment);
  s += '\0';
  if (kind != NameKind::text) s += key;  // a text's key is where it was first met
  s += '\0';
  s += original;
  return s;
}

void Anonymiser::followEdition(const std::vector<ReplacedName>& earlier, const std::function<int(int)>& fragmentOf) {
  followsEdition_ = true;
  for (const ReplacedName& row : earlier) {
    if (row.kind == NameKind::bus || afterNumbers(row.kind)) continue;
    const auto k = static_cast<std::size_t>(row.kind);
    // Whatever fragment gave it, no new name takes its number. Only a name of the kind's
    // form is given again (a map edited by hand may hold others).
    const std::string_view prefix = nameKindRow(row.kind).prefix;
    const std::string_view name(row.replaced);
    bool generated = false;
    for (std::size_t cut = prefix.size(); cut > 0 && !generated; --cut) {
      if (!name.starts_with(prefix.substr(0, cut)) || name.size() == cut || name.size() > kLongestGeneratedName) continue;
      const std::string_view digits = name.substr(cut);
      if (digits.find_first_not_of("0123456789") != std::string_view::npos) continue;
      counted_[k] = std::max(counted_[k], std::stoll(std::string(digits)));
      generated = true;
    }
    if (!generated) continue;
    const int fragment = row.kind == NameKind::text ? 0 : fragmentOf(row.fragment);
    if (fragment == 0 && row.kind != NameKind::text) continue;
    std::string_view original(row.original);
    original = original.substr(0, original.find_last_not_of(' ') + 1);
    if (original.empty()) continue;
    std::vector<std::string>& names = earlier_[k][editionKey(row.kind, fragment, row.key, original)];
    // One element has one name: the rows of its copies (joined) give it once.
    if (std::find(names.begin(), names.end(), row.replaced) == names.end()) names.push_back(row.replaced);
  }
}

Anonymiser::Names& Anonymiser::ownNamesOf(int fragment) {
  if (ownNames_.size() < static_cast<std::size_t>(fragment)) ownNames_.resize(static_cast<std::size_t>(fragment));
  return ownNames_[static_cast<std::size_t>(fragment - 1)];
}

void Anonymiser::replaceNames(int fragment, RecordLists& r, const std::function<int(int)>& originalOf,
                              const std::function<int(NameKind, int)>& areaOriginalOf) {
  const auto numberKey = [&](NameKind kind, int n) { return std::to_string(areaOriginalOf ? areaOriginalOf(kind, n) : n); };
  for (Area& x : r.get<Family::area>())
    replace(NameKind::area, fragment, x.arname, identityOf(x.i), numberKey(NameKind::area, x.i), x.i);
  for (Zone& x : r.get<Family::zone>())
    replace(NameKind::zone, fragment, x.zoname, identityOf(x.i), numberKey(NameKind::zone, x.i), x.i);
  for (Owner& x : r.get<Family::owner>())
    replace(NameKind::owner, fragment, x.owname, identityOf(x.i), numberKey(NameKind::owner, x.i), x.i);
  for (auto& x : r.get<Family::xfmr>())
    replace(NameKind::transformer, fragment, x->name, transformerIdentity(*x),
            keyOf({x->i, x->j, x->k}, originalOf, idKey(x->ckt)));
  for (TwoTerminalDc& x : r.get<Family::twoTerminalDc>())
    replace(NameKind::twoTerminalDc, fragment, x.name, deviceKey(x), keyOf(terminals(x), originalOf));
  for (VscDc& x : r.get<Family::vscDc>())
    replace(NameKind::vscDc, fragment, x.name, deviceKey(x), keyOf(terminals(x), originalOf));
  for (MultiTerminalDc& x : r.get<Family::multiTerminalDc>()) {
    const std::string line = deviceKey(x);
    const std::string lineName(nameKey(x.name));
    replace(NameKind::multiTerminalDc, fragment, x.name, line, keyOf(terminals(x), originalOf));
    // A DC bus is its line's, by its DC bus number (the key names the line as read).
    for (MtdcDcBus& b : x.dcBuses)
      replace(NameKind::dcBus, fragment, b.dcname, line + identityOf(b.idc), lineName + " " + std::to_string(b.idc));
  }
  for (FactsDevice& x : r.get<Family::facts>())
    replace(NameKind::facts, fragment, x.name, deviceKey(x), keyOf(terminals(x), originalOf));
  for (GneDevice& x : r.get<Family::gne>())
    replace(NameKind::gne, fragment, x.name, deviceKey(x), keyOf(terminals(x), originalOf));
  // Every other identifying text, whatever family or column holds it (those replaced
  // above hold names given by now), and the rating sets' descriptions.
  forEachIdentifyingText(r, [&](Family f, std::string& t) {
    if (givenNames_.count(t) == 0) replace(NameKind::text, fragment, t, std::string(), std::string(familyName(f)));
  });
  forEachRatingDescription(r, [&](std::string& t) { replace(NameKind::text, fragment, t, std::string(), "rating set"); });
  // Where a substation stands tells whose it is.
  for (Substation& s : r.get<Family::substation>()) {
    s.latitude = 0.0;
    s.longitude = 0.0;
  }
}

void Anonymiser::followReferences(int fragment, RecordLists& r) {
  const auto follow = [&](NameKind kind, std::string& name) {
    if (blankName(name)) return;
    const auto k = static_cast<std::size_t>(kind);
    const std::string original(nameKey(name));
    const auto& own = ownNamesOf(fragment)[k];
    if (const auto it = own.find(original); it != own.end()) {
      name = it->second;
    } else if (const auto any = byName_[k].find(original); joined_ && any != byName_[k].end()) {
      name = any->second;
    } else {
      // The name of a device that no fragment holds: a name like any other, kept apart
      // from the devices' by its identity.
      replace(kind, fragment, name, std::string("\1reference"), {});
    }
  };
  for (FactsDevice& x : r.get<Family::facts>()) follow(NameKind::facts, x.mname);
  for (SwitchedShunt& x : r.get<Family::switchedShunt>()) {
    if (x.modsw == 4) follow(NameKind::vscDc, x.rmidnt);
    if (x.modsw == 6) follow(NameKind::facts, x.rmidnt);
  }
}

std::string spreadsheetText(std::string_view text) {
  std::string s;
  if (!text.empty() && std::string_view("=+-@\t\r'").find(text.front()) != std::string_view::npos) s += '\'';
  s += text;
  return s;
}

std::string_view textFromSpreadsheet(std::string_view text) {
  if (!text.empty() && text.front() == '\'') text.remove_prefix(1);
  return text;
}

void NameRestorer::add(NameKind kind, int fragment, std::string_view replaced, std::string_view original,
                       std::string_view key, long line) {
  names_[static_cast<std::size_t>(kind)][std::string(nameKey(replaced))].emplace_back(fragment, std::string(original));
  ++count_;
  if (keepRows_)
    rows_.push_back({{kind, fragment, std::string(key), std::string(original), std::string(replaced)}, line});
}

const NameRestorer::Rows* NameRestorer::rowsOf(NameKind kind, std::string_view replaced) const {
  const auto& names = names_[static_cast<std::size_t>(kind)];
  const auto it = names.find(std::string(nameKey(replaced)));
  return it == names.end() ? nullptr : &it->second;
}

namespace {

// The original of fragment `fragment`'s row, else of the first row.
const std::string& originalIn(const std::vector<std::pair<int, std::string>>& rows, int fragment) {
  const auto own = std::find_if(rows.begin(), rows.end(), [&](const auto& row) { return row.first == fragment; });
  return own != rows.end() ? own->second : rows.front().second;
}

constexpr bool numberedKind(NameKind kind) {
  return kind == NameKind::area || kind == NameKind::zone || kind == NameKind::owner;
}
constexpr bool deviceKind(NameKind kind) {
  return kind == NameKind::twoTerminalDc || kind == NameKind::vscDc || kind == NameKind::multiTerminalDc ||
         kind == NameKind::facts || kind == NameKind::gne;
}

// Every device record's own name (not the names that refer to one), with its kind.
void forEachDeviceName(RecordLists& r, const std::function<void(NameKind, std::string&)>& visit) {
  for (TwoTerminalDc& x : r.get<Family::twoTerminalDc>()) visit(NameKind::twoTerminalDc, x.name);
  for (VscDc& x : r.get<Family::vscDc>()) visit(NameKind::vscDc, x.name);
  for (MultiTerminalDc& x : r.get<Family::multiTerminalDc>()) visit(NameKind::multiTerminalDc, x.name);
  for (FactsDevice& x : r.get<Family::facts>()) visit(NameKind::facts, x.name);
  for (GneDevice& x : r.get<Family::gne>()) visit(NameKind::gne, x.name);
}

}  // namespace

bool NameRestorer::originalOf(std::string_view replaced, int fragment, std::string& original) const {
  for (const NameKindRow& row : kNameKinds) {
    if (const Rows* rows = rowsOf(row.kind, replaced)) {
      original = originalIn(*rows, fragment);
      return true;
    }
  }
  return false;
}

std::size_t NameRestorer::restore(RecordLists& records, int fragment, std::vector<std::string>* renamed) const {
  // The combined case: each device's name given -> the name it is restored to, one
  // device name of a family never that of another device.
  std::array<std::unordered_map<std::string, std::string>, kNameKindCount> deviceNames;
  if (fragment == 0) {
    std::array<std::unordered_set<std::string>, kNameKindCount> used;
    std::array<std::unordered_map<std::string, int>, kNameKindCount> suffixes;  // freshName's, per kind
    forEachDeviceName(records, [&](NameKind kind, std::string& name) {
      if (rowsOf(kind, name) == nullptr) used[static_cast<std::size_t>(kind)].emplace(nameKey(name));
    });
    forEachDeviceName(records, [&](NameKind kind, std::string& name) {
      const Rows* rows = rowsOf(kind, name);
      const auto k = static_cast<std::size_t>(kind);
      if (rows == nullptr || deviceNames[k].count(std::string(nameKey(name))) != 0) return;
      const std::string& original = originalIn(*rows, 0);
      std::string to = original;
      if (!used[k].insert(std::string(nameKey(original))).second) {
        to = freshName(nameKey(original), used[k], suffixes[k]);
        if (renamed != nullptr)
          renamed->push_back(std::string(nameKindRow(kind).family) + " " + std::string(nameKey(name)) + " is '" + to +
                             "': another " + std::string(nameKindRow(kind).family) + " of the case is '" +
                             std::string(nameKey(original)) + "'");
      }
      deviceNames[k].emplace(nameKey(name), std::move(to));
    });
  }
  std::array<std::unordered_map<std::string, std::size_t>, kNameKindCount> seen;  // records of a name so far
  std::size_t restored = 0;
  forEachName(records, [&](NameKind kind, std::string& name) {
    const Rows* rows = rowsOf(kind, name);
    if (rows == nullptr) return;
    const auto k = static_cast<std::size_t>(kind);
    const auto device = fragment == 0 && deviceKind(kind) ? deviceNames[k].find(std::string(nameKey(name)))
                                                          : deviceNames[k].end();
    if (device != deviceNames[k].end()) {
      name = quotedText(device->second);  // a device's own name or one that refers to it
    } else if (fragment == 0 && numberedKind(kind)) {
      // The n-th record of the name is of the n-th fragment that has one.
      std::size_t n = seen[k][std::string(nameKey(name))]++;
      const std::string* original = &rows->front().second;
      for (std::size_t at = 0; at < rows->size(); ++at) {
        if (at > 0 && (*rows)[at].first == (*rows)[at - 1].first) continue;
        if (n == 0) {
          original = &(*rows)[at].second;
          break;
        }
        --n;
      }
      name = quotedText(*original);
    } else {
      name = quotedText(originalIn(*rows, fragment));
    }
    ++restored;
  });
  return restored;
}

}  // namespace vavuriv
