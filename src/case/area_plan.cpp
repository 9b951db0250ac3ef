/*
 * Hands out new area, zone and owner numbers fragment by fragment, and turns them back with the
 * rows it recorded. One walk over the number fields serves both directions, since the visitor gets
 * each number by reference and may overwrite it. Counters and remembered pairs live on between
 * renumber calls, so fragment order decides the result, and numbers from an earlier run have to be
 * loaded before the fragments they concern. A separate collector handles fragments that keep their
 * numbers, setting each record against the first one seen under its number.
 */
#include "case/area_plan.h"

#include <algorithm>
#include <set>
#include <unordered_map>

namespace vavuriv {

bool areaKindNamed(std::string_view name, AreaKind& kind) {
  for (const AreaKindRow& row : kAreaKinds) {
    if (row.name != name) continue;
    kind = row.kind;
    return true;
  }
  return false;
}

void forEachAreaNumber(RecordLists& records, const std::function<void(AreaKind, int&)>& visit) {
  for (const FamilyDescriptor& family : kFamilies)
    for (const AreaKindRow& row : kAreaKinds)
      family.forEachNumber(records, row.role, [&](int& n) { visit(row.kind, n); });
}

bool AreaPlan::renumber(int fragment, RecordLists& records, std::string& why) {
  // Sets drop repeats and sort, so the numbers given don't depend on record order: areas 7, 3, 7
  // with the counter at 1 give 3 -> 1 and 7 -> 2.
  std::array<std::set<int>, kAreaKindCount> used;
  forEachAreaNumber(records, [&](AreaKind kind, int& n) {
    if (n > 0) used[static_cast<std::size_t>(kind)].insert(n);
  });
  // Decided before anything changes: a fragment that would need too many numbers keeps its own.
  std::array<std::unordered_map<int, int>, kAreaKindCount> given;
  // A working copy, stored back only after the limit check has passed for every kind, so a failed
  // fragment uses up no numbers.
  std::array<int, kAreaKindCount> next = next_;
  std::vector<AreaRow> rows;
  for (const AreaKindRow& row : kAreaKinds) {
    const auto k = static_cast<std::size_t>(row.kind);
    for (const int original : used[k]) {
      int renumbered = 0;
      const auto kept = kept_.find(fragment);
      // Without an entry for this fragment the iterator is only a placeholder; the test of kept
      // below comes first and prevents its use.
      const auto keptIt = kept == kept_.end() ? std::map<int, int>::const_iterator() : kept->second[k].find(original);
      if (const auto it = plan_[k].find(original); joined_ && it != plan_[k].end()) {
        renumbered = it->second;
      } else if (kept != kept_.end() && keptIt != kept->second[k].end()) {
        renumbered = keptIt->second;
      } else {
        // Only a fresh number can hit the limit, since reused ones leave the counter alone. 9999
        // is still given; a counter at 10000 fails.
        if (next[k] > kLargestAreaNumber) {
          why = "fragment " + std::to_string(fragment) + " (" + std::to_string(used[k].size()) + " " +
                std::string(row.plural) + ") would need " + std::string(row.name) + " numbers beyond " +
                std::to_string(kLargestAreaNumber) + ": the fragments have more " + std::string(row.plural) +
                " than one case can number; convert fewer fragments together, or keep their numbers "
                "(--keep-area-numbers)";
          return false;
        }
        renumbered = next[k]++;
      }
      given[k].emplace(original, renumbered);
      // Reused numbers get a row too, so a fragment's rows alone are enough to restore it.
      rows.push_back({fragment, row.kind, original, renumbered});
    }
  }
  forEachAreaNumber(records, [&](AreaKind kind, int& n) {
    if (n <= 0) return;
    // at() finds every number because the first walk collected the same positive fields and none
    // has changed since.
    n = given[static_cast<std::size_t>(kind)].at(n);
  });
  next_ = next;
  if (joined_)
    for (const AreaRow& r : rows) plan_[static_cast<std::size_t>(r.kind)].emplace(r.original, r.renumbered);
  rows_.insert(rows_.end(), rows.begin(), rows.end());
  return true;
}

void AreaPlan::keepNumbers(int fragment, const std::vector<AreaRow>& rows) {
  for (const AreaRow& r : rows) {
    const auto k = static_cast<std::size_t>(r.kind);
    // A joined plan ignores the fragment. In both cases emplace lets the first row for an original
    // win.
    if (joined_) {
      plan_[k].emplace(r.original, r.renumbered);
    } else {
      kept_[fragment][k].emplace(r.original, r.renumbered);
    }
  }
}

void AreaPlan::numberAfter(const std::vector<AreaRow>& rows) {
  for (const AreaRow& r : rows) {
    int& next = next_[static_cast<std::size_t>(r.kind)];
    // The counter only moves up: rows with 5 and then 2 leave it at 6. Otherwise a new original
    // could receive a number that a kept one already holds.
    next = std::max(next, r.renumbered + 1);
  }
}

std::size_t restoreAreaNumbers(RecordLists& records, const std::vector<AreaRow>& rows, int fragment,
                               std::array<std::vector<int>, kAreaKindCount>& unknown) {
  std::array<std::unordered_map<int, int>, kAreaKindCount> back;  // new -> original
  // Joined fragments repeat the same pair in their rows; emplace keeps one of them.
  for (const AreaRow& r : rows)
    if (fragment == 0 || r.fragment == fragment) back[static_cast<std::size_t>(r.kind)].emplace(r.renumbered, r.original);
  std::array<std::set<int>, kAreaKindCount> kept;
  std::size_t restored = 0;
  forEachAreaNumber(records, [&](AreaKind kind, int& n) {
    if (n <= 0) return;
    const auto k = static_cast<std::size_t>(kind);
    const auto it = back[k].find(n);
    if (it == back[k].end()) {
      kept[k].insert(n);
      return;
    }
    n = it->second;
    ++restored;
  });
  for (std::size_t k = 0; k < kAreaKindCount; ++k) unknown[k].assign(kept[k].begin(), kept[k].end());
  return restored;
}

namespace {

// Records the first fragment's record of each number; a later fragment's that differs
// marks the number.
template <class R>
void compare(std::map<int, R>& first, std::map<int, bool>& differ, const R& record, int number, int fragment,
             std::map<int, int>& firstFragment) {
  const auto [at, fresh] = first.try_emplace(number, record);
  if (fresh) {
    firstFragment[number] = fragment;
    return;
  }
  // Repeats within the first fragment are not compared, and a mark once set stays, even if later
  // fragments agree.
  if (firstFragment[number] != fragment && !(at->second == record)) differ[number] = true;
}

}  // namespace

void SharedAreaRecords::add(int fragment, const RecordLists& records, const std::function<int(int)>& originalOf) {
  // Taken by value because the slack bus is translated before comparing; 0 is left untranslated.
  for (Area a : records.get<Family::area>()) {
    if (a.isw != 0) a.isw = originalOf(a.isw);
    compare(areas_, differ_[0], a, a.i, fragment, fragmentOf_[0]);
  }
  for (const Zone& z : records.get<Family::zone>()) compare(zones_, differ_[1], z, z.i, fragment, fragmentOf_[1]);
  for (const Owner& o : records.get<Family::owner>()) compare(owners_, differ_[2], o, o.i, fragment, fragmentOf_[2]);
}

std::array<std::vector<int>, kAreaKindCount> SharedAreaRecords::differing() const {
  std::array<std::vector<int>, kAreaKindCount> out;
  for (std::size_t k = 0; k < kAreaKindCount; ++k)
    for (const auto& [number, differs] : differ_[k])
      if (differs) out[k].push_back(number);
  return out;
}

}  // namespace vavuriv
