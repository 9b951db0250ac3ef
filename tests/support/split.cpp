#include "support/split.h"

#include <algorithm>
#include <map>
#include <memory>
#include <set>
#include <unordered_map>

#include "case/velt.h"
#include "raw/frame.h"

namespace vavuriv::test {

std::string_view layoutName(SplitLayout layout) {
  switch (layout) {
    case SplitLayout::oneSide:
      return "oneSide";
    case SplitLayout::bothSides:
      return "bothSides";
    case SplitLayout::bothSidesWithBoundaryBuses:
      return "bothSidesWithBoundaryBuses";
  }
  return "";
}

std::optional<SplitLayout> layoutNamed(std::string_view name) {
  for (SplitLayout l : kSplitLayouts)
    if (layoutName(l) == name) return l;
  return std::nullopt;
}

void forEachBusReference(RecordLists& r, const std::function<void(int&)>& visit) {
  // A transformer's controlled bus: negative means the same bus, the other side of the tap.
  const auto magnitude = [&](int& v) {
    if (v >= 0) {
      visit(v);
      return;
    }
    int m = -v;
    visit(m);
    v = -m;
  };
  for (Bus& x : r.get<Family::bus>()) visit(x.i);
  for (Load& x : r.get<Family::load>()) visit(x.i);
  for (FixedShunt& x : r.get<Family::fixedShunt>()) visit(x.i);
  for (Generator& x : r.get<Family::generator>()) {
    visit(x.i);
    visit(x.ireg);
  }
  for (Branch& x : r.get<Family::branch>()) {
    visit(x.i);
    visit(x.j);
  }
  for (auto& p : r.get<Family::xfmr>()) {
    visit(p->i);
    visit(p->j);
    visit(p->k);
    magnitude(p->cont1);
    magnitude(p->cont2);
    magnitude(p->cont3);
  }
  for (Area& x : r.get<Family::area>()) visit(x.isw);
  for (TwoTerminalDc& x : r.get<Family::twoTerminalDc>())
    for (TwoTerminalDcEnd* e : {&x.rectifier, &x.inverter}) {
      visit(e->ip);
      visit(e->ic);
      visit(e->ifrom);
      visit(e->ito);
    }
  for (VscDc& x : r.get<Family::vscDc>())
    for (VscConverter* c : {&x.converter1, &x.converter2}) {
      visit(c->ibus);
      visit(c->remot);
    }
  for (MultiTerminalDc& x : r.get<Family::multiTerminalDc>()) {
    visit(x.vconv);
    visit(x.vconvn);
    for (MtdcConverter& c : x.converters) visit(c.ib);
    for (MtdcDcBus& b : x.dcBuses) visit(b.ib);
  }
  for (Multisection& x : r.get<Family::multisection>()) {
    visit(x.i);
    visit(x.j);
    for (int& d : x.dum) visit(d);
  }
  for (FactsDevice& x : r.get<Family::facts>()) {
    visit(x.i);
    visit(x.j);
    visit(x.remot);
  }
  for (SwitchedShunt& x : r.get<Family::switchedShunt>()) {
    visit(x.i);
    visit(x.swrem);
  }
  for (GneDevice& x : r.get<Family::gne>())
    for (int& b : x.buses) visit(b);
  for (InductionMachine& x : r.get<Family::inductionMachine>()) visit(x.i);
}

RecordLists deepCopy(const RecordLists& records) {
  RecordLists copy = records;
  for (auto& p : copy.get<Family::xfmr>()) p = std::make_shared<Xfmr>(*p);
  return copy;
}

namespace {

// New numbers far above any bus number of a case, so that a reference left as it was
// (it names no bus) is never taken for one.
constexpr int kSplitFirstBus = 1'000'000'000;

// Which fragments an element goes to.
class Placement {
 public:
  Placement(const std::map<int, std::size_t>& fragmentOfArea, SplitLayout layout, std::size_t fragments)
      : fragmentOfArea_(fragmentOfArea), layout_(layout), boundary_(fragments) {}

  void addBus(int number, int area) {
    const auto at = fragmentOfArea_.find(area);
    if (at != fragmentOfArea_.end()) fragmentOfBus_.emplace(number, at->second);
  }
  std::optional<std::size_t> fragmentOfBus(int number) const {
    const auto at = fragmentOfBus_.find(number);
    return at == fragmentOfBus_.end() ? std::nullopt : std::optional<std::size_t>(at->second);
  }
  std::size_t fragmentOfArea(int area) const {
    const auto at = fragmentOfArea_.find(area);
    return at == fragmentOfArea_.end() ? 0 : at->second;
  }
  // An element at one bus.
  std::vector<std::size_t> at(int bus) const { return {fragmentOfBus(bus).value_or(0)}; }
  // An element between the buses `ends` (in record order).
  std::vector<std::size_t> between(const std::vector<int>& ends) {
    std::vector<std::size_t> touched;
    for (int b : ends)
      if (const auto f = fragmentOfBus(b); f && std::find(touched.begin(), touched.end(), *f) == touched.end())
        touched.push_back(*f);
    if (touched.empty()) return {0};
    if (layout_ == SplitLayout::oneSide) return {touched.front()};
    if (layout_ == SplitLayout::bothSidesWithBoundaryBuses)
      for (std::size_t f : touched)
        for (int b : ends)
          if (const auto own = fragmentOfBus(b); own && *own != f) boundary_[f].insert(b);
    return touched;
  }
  bool isBoundaryOf(std::size_t fragment, int bus) const { return boundary_[fragment].count(bus) != 0; }

 private:
  const std::map<int, std::size_t>& fragmentOfArea_;
  SplitLayout layout_;
  std::unordered_map<int, std::size_t> fragmentOfBus_;
  std::vector<std::set<int>> boundary_;
};

template <Family F, class Where>
void place(const RecordLists& all, std::vector<RecordLists>& out, Where where) {
  for (const auto& r : all.get<F>()) {
    for (std::size_t f : where(detail::recordOf(r))) {
      if constexpr (F == Family::xfmr) {
        out[f].get<F>().push_back(std::make_shared<Xfmr>(*r));
      } else {
        out[f].get<F>().push_back(r);
      }
    }
  }
}

}  // namespace

SplitCase splitByArea(std::string_view rawText, SplitLayout layout, CaseForm form) {
  SplitCase result;
  if (const auto refused = refusalOf(rawText)) {
    result.refusal = refused->reason;
    return result;
  }
  Reporter quiet([](std::string_view) {});
  VELT c;
  c.setReporter(&quiet);
  c.setForm(form);
  c.setKeepOriginalNames(true);
  c.setIBeginBus(kSplitFirstBus);
  c.readPTI33RawText(rawText, "case.raw");
  const ReadStats& stats = c.readStats();
  if (!stats.duplicateBuses.empty()) {
    result.refusal = "bus number " + std::to_string(stats.duplicateBuses.front()) +
                     " is carried by more than one bus record of the case";
    return result;
  }

  // The records in the case's own numbering and names.
  RecordLists all = deepCopy(c.recordLists());
  auto& buses = all.get<Family::bus>();
  std::unordered_map<int, int> original;
  for (std::size_t k = 0; k < buses.size(); ++k) {
    original.emplace(buses[k].i, stats.originalBusNumbers[k]);
    buses[k].name = "'" + stats.originalBusNames[k] + "'";
  }
  forEachBusReference(all, [&](int& v) {
    if (const auto at = original.find(v); at != original.end()) v = at->second;
  });

  std::map<int, std::size_t> fragmentOfArea;
  for (const Bus& b : buses) fragmentOfArea.emplace(b.area, 0);
  for (auto& [area, fragment] : fragmentOfArea) {
    fragment = result.areas.size();
    result.areas.push_back(area);
  }
  const std::size_t n = std::max<std::size_t>(result.areas.size(), 1);
  Placement placement(fragmentOfArea, layout, n);
  for (const Bus& b : buses) placement.addBus(b.i, b.area);

  std::vector<RecordLists> out(n);
  std::vector<std::size_t> every(n);
  for (std::size_t k = 0; k < n; ++k) {
    every[k] = k;
    out[k].caseIdentity = all.caseIdentity;
  }
  const auto everywhere = [&](const auto&) { return every; };
  place<Family::load>(all, out, [&](const Load& r) { return placement.at(r.i); });
  place<Family::fixedShunt>(all, out, [&](const FixedShunt& r) { return placement.at(r.i); });
  place<Family::generator>(all, out, [&](const Generator& r) { return placement.at(r.i); });
  place<Family::branch>(all, out, [&](const Branch& r) { return placement.between({r.i, r.j}); });
  place<Family::xfmr>(all, out, [&](const Xfmr& r) {
    return placement.between(r.k != 0 ? std::vector<int>{r.i, r.j, r.k} : std::vector<int>{r.i, r.j});
  });
  place<Family::area>(all, out, [&](const Area& r) { return std::vector<std::size_t>{placement.fragmentOfArea(r.i)}; });
  place<Family::twoTerminalDc>(all, out, [&](const TwoTerminalDc& r) {
    return placement.between({r.rectifier.ip, r.inverter.ip});
  });
  place<Family::vscDc>(all, out, [&](const VscDc& r) {
    return placement.between({r.converter1.ibus, r.converter2.ibus});
  });
  place<Family::impTable>(all, out, everywhere);
  place<Family::multiTerminalDc>(all, out, [&](const MultiTerminalDc& r) {
    std::vector<int> ends;
    for (const MtdcConverter& cv : r.converters) ends.push_back(cv.ib);
    return placement.between(ends);
  });
  place<Family::multisection>(all, out, [&](const Multisection& r) {
    std::vector<int> ends{r.i};
    ends.insert(ends.end(), r.dum.begin(), r.dum.end());
    ends.push_back(r.j);
    return placement.between(ends);
  });
  place<Family::zone>(all, out, everywhere);
  place<Family::interareaTransfer>(all, out, [&](const InterareaTransfer& r) {
    return std::vector<std::size_t>{placement.fragmentOfArea(r.arfrom)};
  });
  place<Family::owner>(all, out, everywhere);
  place<Family::facts>(all, out, [&](const FactsDevice& r) { return placement.at(r.i); });
  place<Family::switchedShunt>(all, out, [&](const SwitchedShunt& r) { return placement.at(r.i); });
  place<Family::gne>(all, out, [&](const GneDevice& r) { return placement.at(r.buses.empty() ? 0 : r.buses.front()); });
  place<Family::inductionMachine>(all, out, [&](const InductionMachine& r) { return placement.at(r.i); });
  // Its own buses and the other ends of what it holds, in the case's order.
  for (const Bus& b : buses) {
    const std::size_t own = placement.fragmentOfBus(b.i).value_or(0);
    for (std::size_t k = 0; k < n; ++k)
      if (k == own || placement.isBoundaryOf(k, b.i)) out[k].get<Family::bus>().push_back(b);
  }

  for (const RecordLists& part : out) {
    const SectionTexts sections = formatSections(part, 1, {}, form);
    result.fragments.push_back(
        assembleRaw(part.caseIdentity.empty() ? nullptr : &part.caseIdentity.front(), {&sections}));
  }
  return result;
}

}  // namespace vavuriv::test
