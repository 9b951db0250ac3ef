// Cases as the anonymity tests compare them: read on their own numbers and names, in the
// complete form, and their records compared as sets (the secret order writes them in
// the order of their new numbers).
#pragma once
#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "case/velt.h"
#include "raw/bus_number_map.h"
#include "raw/families.h"
#include "util/line_writer.h"
#include "util/report.h"

namespace vavuriv::test {

// A case read on its own numbers, with its own names, in the complete form.
inline VELT readOnItsOwnNumbers(const std::string& path, Reporter& reporter, int version = 0) {
  static const BusNumberMap kNoNumbers;
  VELT c;
  c.setReporter(&reporter);
  c.setInputVersion(version);
  c.setForm(CaseForm::complete);
  c.setGivenNumbers(&kNoNumbers);
  EXPECT_TRUE(c.readPTI33Raw(path)) << path;
  c.setReporter(nullptr);
  return c;
}

// The records of family F of a case, each as the complete form writes it.
template <Family F>
std::multiset<std::string> writtenRecords(const VELT& c) {
  std::multiset<std::string> out;
  for (const auto& r : c.records<F>()) {
    LineWriter w;
    w.setCompleteForm(true);
    familyRow<F>().write(w, detail::recordOf(r));
    out.insert(w.str());
  }
  return out;
}

// Every family of `a` and `b` holds the same records in any order; `what` names the pair.
template <std::size_t... K>
void expectSameRecordSets(const VELT& a, const VELT& b, const std::string& what, std::index_sequence<K...>) {
  const auto compare = [&]<Family F>() {
    const std::multiset<std::string> x = writtenRecords<F>(a);
    const std::multiset<std::string> y = writtenRecords<F>(b);
    if (x == y) return;
    std::vector<std::string> missing;
    std::set_difference(x.begin(), x.end(), y.begin(), y.end(), std::back_inserter(missing));
    ADD_FAILURE() << what << (what.empty() ? "" : ": ") << familyName(F) << " records differ (" << x.size()
                  << " and " << y.size() << "); not restored: " << (missing.empty() ? std::string("none") : missing.front());
  };
  (compare.template operator()<static_cast<Family>(K)>(), ...);
}

}  // namespace vavuriv::test
