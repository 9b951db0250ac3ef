// Real cases of RAW versions 30, 31 and 32 (../shared/corpus-versions), read in the
// complete form: one record of each family, with every value read by hand from the file
// and mapped to the version 33 columns (the columns a version lacks, and those a line
// omits, take the RAW default), and the record counts of each family that the
// folder's README lists. A file that is absent skips its tests.
#include <gtest/gtest.h>

#include <cctype>
#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <variant>
#include <vector>

#include "case/velt.h"
#include "support/test_support.h"

namespace vavuriv {
namespace {

constexpr const char* kVersionsDir = VAVURIV_SOURCE_DIR "/../shared/corpus-versions/";

using Value = std::variant<int, double, std::string, std::vector<int>, std::vector<double>>;

// One field of a record: its member (a path such as "rectifier.ip") and its value.
struct Expected {
  std::string_view field;
  Value value;
};

// A text as the reader keeps it: between single quotes, padded with blanks to `width`.
std::string q(std::string_view text, std::size_t width = 0) {
  std::string s(text);
  if (s.size() < width) s.append(width - s.size(), ' ');
  return "'" + s + "'";
}

// ---- the fields of each record type, by member name ----

template <class R>
struct Named {
  std::string_view name;
  Value (*get)(const R&);
};
// clang-format off
#define FIELD(m) Named<R>{#m, [](const R& r) { return Value(r.m); }}
// clang-format on

const std::vector<Named<Bus>>& fieldsOf(const Bus*) {
  using R = Bus;
  static const std::vector<Named<R>> t{FIELD(i),    FIELD(name),  FIELD(baskv), FIELD(ide), FIELD(area),
                                       FIELD(zone), FIELD(owner), FIELD(vm),    FIELD(va),  FIELD(nvhi),
                                       FIELD(nvlo), FIELD(evhi),  FIELD(evlo)};
  return t;
}
const std::vector<Named<Load>>& fieldsOf(const Load*) {
  using R = Load;
  static const std::vector<Named<R>> t{FIELD(i),     FIELD(id), FIELD(status), FIELD(area),  FIELD(zone),
                                       FIELD(owner), FIELD(pl), FIELD(ql),     FIELD(ip),    FIELD(iq),
                                       FIELD(yp),    FIELD(yq), FIELD(scale),  FIELD(intrpt)};
  return t;
}
const std::vector<Named<FixedShunt>>& fieldsOf(const FixedShunt*) {
  using R = FixedShunt;
  static const std::vector<Named<R>> t{FIELD(i), FIELD(id), FIELD(status), FIELD(gl), FIELD(bl)};
  return t;
}
const std::vector<Named<Generator>>& fieldsOf(const Generator*) {
  using R = Generator;
  static const std::vector<Named<R>> t{FIELD(i),  FIELD(id),   FIELD(pg),    FIELD(qg),    FIELD(qt), FIELD(qb),
                                       FIELD(vs), FIELD(ireg), FIELD(mbase), FIELD(zr),    FIELD(zx), FIELD(rt),
                                       FIELD(xt), FIELD(gtap), FIELD(stat),  FIELD(rmpct), FIELD(pt), FIELD(pb),
                                       FIELD(o1), FIELD(f1),   FIELD(o2),    FIELD(f2),    FIELD(o3), FIELD(f3),
                                       FIELD(o4), FIELD(f4),   FIELD(wmod),  FIELD(wpf)};
  return t;
}
const std::vector<Named<Branch>>& fieldsOf(const Branch*) {
  using R = Branch;
  static const std::vector<Named<R>> t{FIELD(i),     FIELD(j),     FIELD(ckt),   FIELD(r),   FIELD(x),  FIELD(b),
                                       FIELD(ratea), FIELD(rateb), FIELD(ratec), FIELD(gi),  FIELD(bi), FIELD(gj),
                                       FIELD(bj),    FIELD(st),    FIELD(met),   FIELD(len), FIELD(o1), FIELD(f1),
                                       FIELD(o2),    FIELD(f2),    FIELD(o3),    FIELD(f3),  FIELD(o4), FIELD(f4)};
  return t;
}
const std::vector<Named<Xfmr>>& fieldsOf(const Xfmr*) {
  using R = Xfmr;
  static const std::vector<Named<R>> t{
      FIELD(i),      FIELD(j),        FIELD(k),        FIELD(ckt),    FIELD(cw),     FIELD(cz),       FIELD(cm),
      FIELD(mag1),   FIELD(mag2),     FIELD(nmetr),    FIELD(name),   FIELD(stat),   FIELD(o1),       FIELD(f1),
      FIELD(o2),     FIELD(f2),       FIELD(o3),       FIELD(f3),     FIELD(o4),     FIELD(f4),       FIELD(vecgrp),
      FIELD(r1_2),   FIELD(x1_2),     FIELD(sbase1_2), FIELD(r2_3),   FIELD(x2_3),   FIELD(sbase2_3), FIELD(r3_1),
      FIELD(x3_1),   FIELD(sbase3_1), FIELD(vmstar),   FIELD(anstar), FIELD(windv1), FIELD(nomv1),    FIELD(ang1),
      FIELD(rata1),  FIELD(ratb1),    FIELD(ratc1),    FIELD(cod1),   FIELD(cont1),  FIELD(rma1),     FIELD(rmi1),
      FIELD(vma1),   FIELD(vmi1),     FIELD(ntp1),     FIELD(tab1),   FIELD(cr1),    FIELD(cx1),      FIELD(cnxa1),
      FIELD(windv2), FIELD(nomv2),    FIELD(ang2),     FIELD(rata2),  FIELD(ratb2),  FIELD(ratc2),    FIELD(cod2),
      FIELD(cont2),  FIELD(rma2),     FIELD(rmi2),     FIELD(vma2),   FIELD(vmi2),   FIELD(ntp2),     FIELD(tab2),
      FIELD(cr2),    FIELD(cx2),      FIELD(cnxa2),    FIELD(windv3), FIELD(nomv3),  FIELD(ang3),     FIELD(rata3),
      FIELD(ratb3),  FIELD(ratc3),    FIELD(cod3),     FIELD(cont3),  FIELD(rma3),   FIELD(rmi3),     FIELD(vma3),
      FIELD(vmi3),   FIELD(ntp3),     FIELD(tab3),     FIELD(cr3),    FIELD(cx3),    FIELD(cnxa3)};
  return t;
}
const std::vector<Named<Area>>& fieldsOf(const Area*) {
  using R = Area;
  static const std::vector<Named<R>> t{FIELD(i), FIELD(isw), FIELD(pdes), FIELD(ptol), FIELD(arname)};
  return t;
}
#define DC_END(e)                                                                                                     \
  FIELD(e.ip), FIELD(e.nb), FIELD(e.anmx), FIELD(e.anmn), FIELD(e.rc), FIELD(e.xc), FIELD(e.ebas), FIELD(e.tr),       \
      FIELD(e.tap), FIELD(e.tmx), FIELD(e.tmn), FIELD(e.stp), FIELD(e.ic), FIELD(e.ifrom), FIELD(e.ito), FIELD(e.id), \
      FIELD(e.xcap)
const std::vector<Named<TwoTerminalDc>>& fieldsOf(const TwoTerminalDc*) {
  using R = TwoTerminalDc;
  static const std::vector<Named<R>> t{FIELD(name),    FIELD(mdc),    FIELD(rdc),        FIELD(setvl),    FIELD(vschd),
                                       FIELD(vcmod),   FIELD(rcomp),  FIELD(delti),      FIELD(meter),    FIELD(dcvmin),
                                       FIELD(cccitmx), FIELD(cccacc), DC_END(rectifier), DC_END(inverter)};
  return t;
}
#define VSC_CONVERTER(c)                                                                                          \
  FIELD(c.ibus), FIELD(c.type), FIELD(c.mode), FIELD(c.dcset), FIELD(c.acset), FIELD(c.aloss), FIELD(c.bloss),    \
      FIELD(c.minloss), FIELD(c.smax), FIELD(c.imax), FIELD(c.pwf), FIELD(c.maxq), FIELD(c.minq), FIELD(c.remot), \
      FIELD(c.rmpct)
const std::vector<Named<VscDc>>& fieldsOf(const VscDc*) {
  using R = VscDc;
  static const std::vector<Named<R>> t{FIELD(name),
                                       FIELD(mdc),
                                       FIELD(rdc),
                                       FIELD(o1),
                                       FIELD(f1),
                                       FIELD(o2),
                                       FIELD(f2),
                                       FIELD(o3),
                                       FIELD(f3),
                                       FIELD(o4),
                                       FIELD(f4),
                                       VSC_CONVERTER(converter1),
                                       VSC_CONVERTER(converter2)};
  return t;
}
const std::vector<Named<ImpTable>>& fieldsOf(const ImpTable*) {
  using R = ImpTable;
  static const std::vector<Named<R>> t{FIELD(i), FIELD(t), FIELD(f)};
  return t;
}
const std::vector<Named<Multisection>>& fieldsOf(const Multisection*) {
  using R = Multisection;
  static const std::vector<Named<R>> t{FIELD(i), FIELD(j), FIELD(id), FIELD(met), FIELD(dum)};
  return t;
}
const std::vector<Named<Zone>>& fieldsOf(const Zone*) {
  using R = Zone;
  static const std::vector<Named<R>> t{FIELD(i), FIELD(zoname)};
  return t;
}
const std::vector<Named<InterareaTransfer>>& fieldsOf(const InterareaTransfer*) {
  using R = InterareaTransfer;
  static const std::vector<Named<R>> t{FIELD(arfrom), FIELD(arto), FIELD(trid), FIELD(ptran)};
  return t;
}
const std::vector<Named<Owner>>& fieldsOf(const Owner*) {
  using R = Owner;
  static const std::vector<Named<R>> t{FIELD(i), FIELD(owname)};
  return t;
}
const std::vector<Named<FactsDevice>>& fieldsOf(const FactsDevice*) {
  using R = FactsDevice;
  static const std::vector<Named<R>> t{FIELD(name),  FIELD(i),     FIELD(j),     FIELD(mode),  FIELD(pdes), FIELD(qdes),
                                       FIELD(vset),  FIELD(shmx),  FIELD(trmx),  FIELD(vtmn),  FIELD(vtmx), FIELD(vsmx),
                                       FIELD(imx),   FIELD(linx),  FIELD(rmpct), FIELD(owner), FIELD(set1), FIELD(set2),
                                       FIELD(vsref), FIELD(remot), FIELD(mname)};
  return t;
}
const std::vector<Named<SwitchedShunt>>& fieldsOf(const SwitchedShunt*) {
  using R = SwitchedShunt;
  static const std::vector<Named<R>> t{FIELD(i),      FIELD(modsw), FIELD(adjm),  FIELD(stat),
                                       FIELD(vswhi),  FIELD(vswlo), FIELD(swrem), FIELD(rmpct),
                                       FIELD(rmidnt), FIELD(binit), FIELD(n),     FIELD(b)};
  return t;
}
#undef VSC_CONVERTER
#undef DC_END
#undef FIELD

// The field `name` of record `k` (which exists) of family F; none when the record type
// has no such member.
template <Family F>
std::optional<Value> fieldOf(const VELT& v, std::size_t k, std::string_view name) {
  const auto& r = detail::recordOf(v.records<F>()[k]);
  for (const auto& f : fieldsOf(&r))
    if (f.name == name) return f.get(r);
  return std::nullopt;
}

// A record of the table: which one it is, and how its fields are looked up.
struct Where {
  Family family;
  std::size_t index;
  std::optional<Value> (*field)(const VELT&, std::size_t, std::string_view);
};
template <Family F>
Where at(std::size_t index) {
  return {F, index, &fieldOf<F>};
}

struct Case {
  std::string_view file;  // in ../shared/corpus-versions
  int line;               // of the record's first line in the file
  Where where;
  std::vector<Expected> fields;
};

std::vector<Expected> with(std::vector<Expected> a, const std::vector<Expected>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

// Defaults of the columns that the versions before 33 lack or that these lines omit.
const std::vector<Expected> kBusVoltageLimits{{"nvhi", 1.1}, {"nvlo", 0.9}, {"evhi", 1.1}, {"evlo", 0.9}};
const std::vector<Expected> kOwners2To4{{"o2", 0}, {"f2", 1.0}, {"o3", 0}, {"f3", 1.0}, {"o4", 0}, {"f4", 1.0}};
const std::vector<Expected> kGeneratorTail = with(kOwners2To4, {{"wmod", 0}, {"wpf", 1.0}});
const std::vector<Expected> kXfmrTail = with(kOwners2To4, {{"vecgrp", q("", 12)}});

constexpr std::string_view kV30 = "v30/synthetic_data_v30.raw";
constexpr std::string_view kV31 = "v31/IEEE39.raw";
constexpr std::string_view kV32 = "v32/ExampleVersion32.raw";
constexpr std::string_view kV32Ieee118 = "v32/IEEE_118_Bus_v2.raw";

// clang-format off
const std::vector<Case>& cases() {
  static const std::vector<Case> t{
      // ---- version 30: v30/synthetic_data_v30.raw. Buses 111, 112, 113 are 10000,
      // 10001, 10002; GL and BL are 0 on every bus (no fixed shunt). Bus line 6; load
      // line 9; generator line 11 (IREG 334153 names no bus); branch line 16 (J -113,
      // CKT B unquoted); transformers lines 19-22 and 23-27 (three windings; line 24
      // read by position: R2-3 100, SBASE2-3 0.0784, VMSTAR 100); area line 29 (area
      // 113 is not a bus, ISW 456 names none); two-terminal DC lines 31-33; VSC DC
      // lines 35-37 (buses 1117, 114 name none); switched shunt line 39; impedance
      // table line 41; multi-section line 45 (no MET in v30); zone line 49; inter-area
      // transfer line 52; owner line 54; FACTS line 57 (no REMOT, MNAME in v30).
      {kV30, 6, at<Family::bus>(2),
       with({{"i", 10002}, {"name", "'BUS10002'"}, {"baskv", 69.00}, {"ide", 1}, {"area", 127}, {"zone", 1},
             {"owner", 2}, {"vm", 1.02894}, {"va", -4.139}},
            kBusVoltageLimits)},
      {kV30, 9, at<Family::load>(1),
       {{"i", 10002}, {"id", "' G2'"}, {"status", 1}, {"area", 227}, {"zone", 1}, {"owner", 2}, {"pl", 0.345},
        {"ql", 0.024}, {"ip", 0.711}, {"iq", 0.076}, {"yp", -0.028}, {"yq", 0.003}, {"scale", 1}, {"intrpt", 0}}},
      {kV30, 11, at<Family::generator>(0),
       with({{"i", 10000}, {"id", "'ST'"}, {"pg", 0.00}, {"qg", 0.00}, {"qt", 110.000}, {"qb", 0.000},
             {"vs", 1.01375}, {"ireg", 334153}, {"mbase", 161.0}, {"zr", 0.0}, {"zx", 1.0}, {"rt", 0.0},
             {"xt", 0.0}, {"gtap", 1.0}, {"stat", 1}, {"rmpct", 200.0}, {"pt", 90.00}, {"pb", 0.00}, {"o1", 1},
             {"f1", 1.00}},
            kGeneratorTail)},
      {kV30, 16, at<Family::branch>(1),
       with({{"i", 10000}, {"j", -10002}, {"ckt", "'B'"}, {"r", 0.029380}, {"x", 0.045470}, {"b", 0.00094},
             {"ratea", 67.0}, {"rateb", 67.0}, {"ratec", 67.0}, {"gi", 0.0}, {"bi", 0.0}, {"gj", 0.0}, {"bj", 0.0},
             {"st", 1}, {"met", 1}, {"len", 0.000}, {"o1", 1}, {"f1", 1.00}},
            kOwners2To4)},
      {kV30, 19, at<Family::xfmr>(0),
       with({{"i", 10001}, {"j", 10002}, {"k", 0}, {"ckt", "'G1'"}, {"cw", 1}, {"cz", 1}, {"cm", 1},
             {"mag1", 0.0}, {"mag2", 0.0}, {"nmetr", 2}, {"name", q("    XF10", 13)}, {"stat", 1}, {"o1", 26},
             {"f1", 1.00},
             {"r1_2", 0.032470}, {"x1_2", 0.065600}, {"sbase1_2", 200.0},
             {"windv1", 1.0000}, {"nomv1", 350.00}, {"ang1", 0.000}, {"rata1", 310.0}, {"ratb1", 310.0},
             {"ratc1", 310.0}, {"cod1", 0}, {"cont1", 0}, {"rma1", 1.0000}, {"rmi1", 1.0000}, {"vma1", 0.0000},
             {"vmi1", 0.0000}, {"ntp1", 2}, {"tab1", 0}, {"cr1", 0.0000}, {"cx1", 0.0000}, {"cnxa1", 0.0},
             {"windv2", 1.0000}, {"nomv2", 169.00}},
            kXfmrTail)},
      {kV30, 23, at<Family::xfmr>(1),
       with({{"i", 10002}, {"j", 10000}, {"k", 10001}, {"ckt", "'Z1'"}, {"cw", 1}, {"cz", 1}, {"cm", 1},
             {"nmetr", 2}, {"name", q("    AB1 _20", 40)}, {"stat", 1}, {"o1", 20}, {"f1", 1.00},
             {"r1_2", 0.039570}, {"x1_2", 0.066600}, {"sbase1_2", 200.0}, {"r2_3", 100.00}, {"x2_3", 0.000690},
             {"sbase2_3", 0.078400}, {"r3_1", 100.00}, {"x3_1", 0.000590}, {"sbase3_1", 0.059100},
             {"vmstar", 100.00}, {"anstar", 1.01893},
             {"windv1", 1.0000}, {"nomv1", 350.00}, {"rata1", 310.0}, {"ntp1", 2}, {"cnxa1", 0.0},
             {"windv2", 1.0000}, {"nomv2", 169.00}, {"ang2", 0.000}, {"rata2", 0.00}, {"ratb2", 0.00},
             {"ratc2", 0.00}, {"cod2", 0}, {"cont2", 0}, {"rma2", 1.10000}, {"rmi2", 0.90000}, {"vma2", 1.10000},
             {"vmi2", 0.90000}, {"ntp2", 33}, {"tab2", 0}, {"cr2", 0.00000}, {"cx2", 0.00000}, {"cnxa2", 0.0},
             {"windv3", 13.8000}, {"nomv3", 13.800}, {"ang3", 0.000}, {"rata3", 0.00}, {"ratb3", 0.00},
             {"ratc3", 0.00}, {"cod3", 0}, {"cont3", 0}, {"rma3", 1.10000}, {"rmi3", 0.90000}, {"vma3", 1.10000},
             {"vmi3", 0.90000}, {"ntp3", 33}, {"tab3", 0}, {"cr3", 0.00000}, {"cx3", 0.00000}, {"cnxa3", 0.0}},
            kXfmrTail)},
      {kV30, 29, at<Family::area>(0),
       {{"i", 113}, {"isw", 456}, {"pdes", 2121.7211}, {"ptol", 6.0000}, {"arname", q("ABC", 8)}}},
      {kV30, 31, at<Family::twoTerminalDc>(0),
       {{"name", "'11'"}, {"mdc", 1}, {"rdc", 8.7531}, {"setvl", 1600.60}, {"vschd", 500.00}, {"vcmod", 400.00},
        {"rcomp", 1.2468}, {"delti", 0.00000}, {"meter", "'I'"}, {"dcvmin", 0.00}, {"cccitmx", 20},
        {"cccacc", 1.00000},
        {"rectifier.ip", 10001}, {"rectifier.nb", 2}, {"rectifier.anmx", 33.00}, {"rectifier.anmn", 5.50},
        {"rectifier.rc", 0.0001}, {"rectifier.xc", 3.0000}, {"rectifier.ebas", 500.0}, {"rectifier.tr", 0.33330},
        {"rectifier.tap", 1.06275}, {"rectifier.tmx", 1.50000}, {"rectifier.tmn", 0.51000},
        {"rectifier.stp", 0.00625}, {"rectifier.ic", 0}, {"rectifier.ifrom", 0}, {"rectifier.ito", 0},
        {"rectifier.id", "'11'"}, {"rectifier.xcap", 0.0000},
        {"inverter.ip", 2222}, {"inverter.nb", 2}, {"inverter.anmx", 21.00}, {"inverter.anmn", 10.50},
        {"inverter.rc", 0.0000}, {"inverter.xc", 3.0440}, {"inverter.ebas", 250.0}, {"inverter.tr", 0.97777},
        {"inverter.tap", 1.00000}, {"inverter.tmx", 1.40000}, {"inverter.tmn", 0.70000},
        {"inverter.stp", 0.00625}, {"inverter.ic", 0}, {"inverter.ifrom", 152}, {"inverter.ito", 3021},
        {"inverter.id", "'TX'"}, {"inverter.xcap", 2.0000}}},
      {kV30, 35, at<Family::vscDc>(0),
       {{"name", "'line 1 '"}, {"mdc", 1}, {"rdc", 0.0000}, {"o1", 1}, {"f1", 1.0}, {"o2", 0}, {"f2", 1.0},
        {"o3", 0}, {"f3", 1.0}, {"o4", 0}, {"f4", 1.0},
        {"converter1.ibus", 1117}, {"converter1.type", 1}, {"converter1.mode", 1}, {"converter1.dcset", 150.000},
        {"converter1.acset", 1.01200}, {"converter1.aloss", 1118.0000}, {"converter1.bloss", 1.6400},
        {"converter1.minloss", 0.00}, {"converter1.smax", 210.00}, {"converter1.imax", 1300.19},
        {"converter1.pwf", 0.5000}, {"converter1.maxq", 100.00}, {"converter1.minq", -100.00},
        {"converter1.remot", 1117}, {"converter1.rmpct", 100.00},
        {"converter2.ibus", 114}, {"converter2.type", 2}, {"converter2.mode", 1}, {"converter2.dcset", -20.000},
        {"converter2.acset", 1.02100}, {"converter2.aloss", 1119.0000}, {"converter2.bloss", 1.6400},
        {"converter2.minloss", 0.00}, {"converter2.smax", 210.00}, {"converter2.imax", 1300.19},
        {"converter2.pwf", 0.5000}, {"converter2.maxq", 100.00}, {"converter2.minq", -100.00},
        {"converter2.remot", 114}, {"converter2.rmpct", 100.00}}},
      {kV30, 39, at<Family::switchedShunt>(0),
       {{"i", 10002}, {"modsw", 0}, {"adjm", 0}, {"stat", 1}, {"vswhi", 1.123}, {"vswlo", 1.123}, {"swrem", 0},
        {"rmpct", 100.0}, {"rmidnt", "' '"}, {"binit", 26.00}, {"n", std::vector<int>{1}},
        {"b", std::vector<double>{26.00}}}},
      {kV30, 41, at<Family::impTable>(0),
       {{"i", 1},
        {"t", std::vector<double>{-40.000, -30.000, -20.000, -10.000, 0.000, 10.000, 20.000, 30.000, 40.000}},
        {"f", std::vector<double>{1.849, 1.402, 1.196, 1.045, 1.000, 1.045, 1.161, 1.366, 1.741}}}},
      {kV30, 45, at<Family::multisection>(1),
       {{"i", 114}, {"j", -10001}, {"id", "'&2'"}, {"met", 1}, {"dum", std::vector<int>{4, 5}}}},
      {kV30, 49, at<Family::zone>(2), {{"i", 227}, {"zoname", "' CDEG '"}}},
      {kV30, 52, at<Family::interareaTransfer>(1), {{"arfrom", 1}, {"arto", 2}, {"trid", "'B'"}, {"ptran", -20.00}}},
      {kV30, 54, at<Family::owner>(0), {{"i", 1}, {"owname", q("      ABC", 12)}}},
      {kV30, 57, at<Family::facts>(0),
       {{"name", "'1'"}, {"i", 10002}, {"j", 0}, {"mode", 1}, {"pdes", 0.000}, {"qdes", 0.000}, {"vset", 1.11111},
        {"shmx", 50.000}, {"trmx", 100.000}, {"vtmn", 0.97777}, {"vtmx", 1.13333}, {"vsmx", 1.00000},
        {"imx", 0.000}, {"linx", 0.05555}, {"rmpct", 100.00}, {"owner", 1}, {"set1", 0.00000}, {"set2", 0.00000},
        {"vsref", 0}, {"remot", 0}, {"mname", "''"}}},

      // ---- version 31: v31/IEEE39.raw. Buses 1..39 are 10000..10038, buses 101..105
      // are 10039..10043. Bus line 33 (bus 30); load line 60 (bus 24, 12 fields);
      // fixed shunt line 72 (ID written "1" in double quotes, an unquoted text here);
      // generator line 83 (bus 39, 29 fields read by position: F2..F4 0, WMOD 1, WPF
      // 1.0, the 29th passed over); branch line 119 (104 to 105); transformer lines
      // 133-136 (12 to 11, winding line of 16 fields); area line 182 (the first of the
      // two copies).
      {kV31, 33, at<Family::bus>(29),
       with({{"i", 10029}, {"name", "'BUS10029'"}, {"baskv", 100.0000}, {"ide", 2}, {"area", 1}, {"zone", 1},
             {"owner", 1}, {"vm", 1.04750}, {"va", -4.5918}},
            kBusVoltageLimits)},
      {kV31, 60, at<Family::load>(11),
       {{"i", 10023}, {"id", "'1 '"}, {"status", 1}, {"area", 1}, {"zone", 1}, {"owner", 1}, {"pl", 308.600},
        {"ql", -92.200}, {"ip", 0.000}, {"iq", 0.000}, {"yp", 0.000}, {"yq", 0.000}, {"scale", 1}, {"intrpt", 0}}},
      {kV31, 72, at<Family::fixedShunt>(1),
       {{"i", 10040}, {"id", "'1'"}, {"status", 1}, {"gl", 0.000000}, {"bl", 15.000000}}},
      {kV31, 83, at<Family::generator>(9),
       {{"i", 10038}, {"id", "'1 '"}, {"pg", 1000.000}, {"qg", 87.883}, {"qt", 1000.000}, {"qb", -1000.000},
        {"vs", 1.03000}, {"ireg", 0}, {"mbase", 1500.000}, {"zr", 0.0}, {"zx", 2.00000E-4}, {"rt", 0.0}, {"xt", 0.0},
        {"gtap", 1.00000}, {"stat", 1}, {"rmpct", 100.0}, {"pt", 1100.000}, {"pb", 0.000}, {"o1", 1}, {"f1", 1.0000},
        {"o2", 0}, {"f2", 0.0}, {"o3", 0}, {"f3", 0.0}, {"o4", 0}, {"f4", 0.0}, {"wmod", 1}, {"wpf", 1.0}}},
      {kV31, 119, at<Family::branch>(33),
       with({{"i", 10042}, {"j", 10043}, {"ckt", "'1 '"}, {"r", 2.40000E-3}, {"x", 2.51000E-2}, {"b", 0.24900},
             {"ratea", 0.00}, {"rateb", 0.00}, {"ratec", 0.00}, {"gi", 0.0}, {"bi", 0.0}, {"gj", 0.0}, {"bj", 0.0},
             {"st", 1}, {"met", 1}, {"len", 0.00}, {"o1", 1}, {"f1", 1.0000}},
            kOwners2To4)},
      {kV31, 133, at<Family::xfmr>(3),
       with({{"i", 10011}, {"j", 10010}, {"k", 0}, {"ckt", "'1 '"}, {"cw", 1}, {"cz", 1}, {"cm", 1}, {"mag1", 0.0},
             {"mag2", 0.0}, {"nmetr", 2}, {"name", q("", 12)}, {"stat", 1}, {"o1", 1}, {"f1", 1.0000},
             {"r1_2", 1.60000E-3}, {"x1_2", 4.35000E-2}, {"sbase1_2", 100.00},
             {"windv1", 1.00600}, {"nomv1", 0.000}, {"ang1", 0.000}, {"rata1", 0.00}, {"ratb1", 0.00},
             {"ratc1", 0.00}, {"cod1", 0}, {"cont1", 0}, {"rma1", 1.10000}, {"rmi1", 0.90000}, {"vma1", 1.10000},
             {"vmi1", 0.90000}, {"ntp1", 33}, {"tab1", 0}, {"cr1", 0.00000}, {"cx1", 0.00000}, {"cnxa1", 0.0},
             {"windv2", 1.00000}, {"nomv2", 0.000}},
            kXfmrTail)},
      {kV31, 182, at<Family::area>(0),
       {{"i", 1}, {"isw", 0}, {"pdes", 0.000}, {"ptol", 10.000}, {"arname", q("1", 12)}}},

      // ---- version 32: v32/ExampleVersion32.raw. Buses 1..8 are 10000..10007. Bus
      // line 9 (bus 6); load line 14 (13 fields); fixed shunt line 16; generator line
      // 18 (begins with a TAB, 20 fields: up to O1, F1); branch line 23 (bus 3 to bus
      // 3); transformer lines 37-40 (line 1 stops after F1, winding line of 16 fields:
      // no CNXA1); area line 42; zone line 49; owner line 52; switched shunt line 55.
      {kV32, 9, at<Family::bus>(5),
       with({{"i", 10005}, {"name", "'BUS10005'"}, {"baskv", 20.0000}, {"ide", 2}, {"area", 1}, {"zone", 1},
             {"owner", 1}, {"vm", 1.04450}, {"va", 11.5700}},
            kBusVoltageLimits)},
      {kV32, 14, at<Family::load>(1),
       {{"i", 10007}, {"id", "'1'"}, {"status", 1}, {"area", 1}, {"zone", 1}, {"owner", 1}, {"pl", 8.631},
        {"ql", 2.314}, {"ip", 0.000}, {"iq", 0.000}, {"yp", 0.000}, {"yq", 0.000}, {"scale", 1}, {"intrpt", 0}}},
      {kV32, 16, at<Family::fixedShunt>(0),
       {{"i", 10006}, {"id", "' 1'"}, {"status", 1}, {"gl", 0.000}, {"bl", 19.000}}},
      {kV32, 18, at<Family::generator>(0),
       with({{"i", 10005}, {"id", "'1 '"}, {"pg", 30.200}, {"qg", 0.000}, {"qt", 2.700}, {"qb", -1.800},
             {"vs", 1.02500}, {"ireg", 0}, {"mbase", 6.200}, {"zr", 0.00000}, {"zx", 0.180000}, {"rt", 0.00000},
             {"xt", 0.00000}, {"gtap", 1.00000}, {"stat", 1}, {"rmpct", 100.0}, {"pt", 200.600}, {"pb", -200.000},
             {"o1", 1}, {"f1", 1.0000}},
            kGeneratorTail)},
      {kV32, 23, at<Family::branch>(3),
       with({{"i", 10002}, {"j", 10002}, {"ckt", "'1 '"}, {"r", 0.05811}, {"x", 0.17632}, {"b", 0.03400},
             {"ratea", 0.00}, {"rateb", 0.00}, {"ratec", 0.00}, {"gi", 0.0}, {"bi", 0.0}, {"gj", 0.0}, {"bj", 0.0},
             {"st", 1}, {"met", 1}, {"len", 0.0}, {"o1", 1}, {"f1", 1.0000}},
            kOwners2To4)},
      {kV32, 37, at<Family::xfmr>(3),
       with({{"i", 10001}, {"j", 10006}, {"k", 0}, {"ckt", "'1 '"}, {"cw", 1}, {"cz", 1}, {"cm", 1}, {"mag1", 0.0},
             {"mag2", 0.0}, {"nmetr", 2}, {"name", q("", 8)}, {"stat", 1}, {"o1", 1}, {"f1", 1.0000},
             {"r1_2", 0.00000}, {"x1_2", 0.35202}, {"sbase1_2", 100.00},
             {"windv1", 0.93200}, {"nomv1", 0.000}, {"ang1", 0.000}, {"rata1", 0.00}, {"ratb1", 0.00},
             {"ratc1", 0.00}, {"cod1", 0}, {"cont1", 0}, {"rma1", 1.50000}, {"rmi1", 0.51000}, {"vma1", 1.50000},
             {"vmi1", 0.51000}, {"ntp1", 10}, {"tab1", 0}, {"cr1", 0.00000}, {"cx1", 0.00000}, {"cnxa1", 0.0},
             {"windv2", 1.00000}, {"nomv2", 0.000}},
            kXfmrTail)},
      {kV32, 42, at<Family::area>(0),
       {{"i", 1}, {"isw", 10001}, {"pdes", 0.000}, {"ptol", 999.990}, {"arname", q("IEEE14", 12)}}},
      {kV32, 49, at<Family::zone>(0), {{"i", 1}, {"zoname", q("Example", 12)}}},
      {kV32, 52, at<Family::owner>(0), {{"i", 1}, {"owname", q("OWNER 1", 12)}}},
      {kV32, 55, at<Family::switchedShunt>(0),
       {{"i", 10006}, {"modsw", 1}, {"adjm", 0}, {"stat", 1}, {"vswhi", 1.05100}, {"vswlo", 1.00000}, {"swrem", 0},
        {"rmpct", 100.0}, {"rmidnt", q("", 12)}, {"binit", 0.00}, {"n", std::vector<int>{1}},
        {"b", std::vector<double>{14.95}}}},

      // ---- version 32: v32/IEEE_118_Bus_v2.raw. Buses 1..118 are 10000..10117. Bus
      // line 121 (the last, bus 118); fixed shunt line 223 (bus 5); transformer lines
      // 464-467 (8 to 5; line 1 stops after F1, winding line of 17 fields with CNXA1);
      // area line 501 (ISW 69).
      {kV32Ieee118, 121, at<Family::bus>(117),
       with({{"i", 10117}, {"name", "'BUS10117'"}, {"baskv", 138.0000}, {"ide", 1}, {"area", 1}, {"zone", 1},
             {"owner", 1}, {"vm", 0.94944}, {"va", 21.9462}},
            kBusVoltageLimits)},
      {kV32Ieee118, 223, at<Family::fixedShunt>(0),
       {{"i", 10004}, {"id", "' 1'"}, {"status", 1}, {"gl", 0.000}, {"bl", -40.000}}},
      {kV32Ieee118, 464, at<Family::xfmr>(0),
       with({{"i", 10007}, {"j", 10004}, {"k", 0}, {"ckt", "'1 '"}, {"cw", 1}, {"cz", 1}, {"cm", 1}, {"mag1", 0.0},
             {"mag2", 0.0}, {"nmetr", 2}, {"name", q("", 12)}, {"stat", 1}, {"o1", 1}, {"f1", 1.0000},
             {"r1_2", 0.0}, {"x1_2", 2.67000E-2}, {"sbase1_2", 100.00},
             {"windv1", 0.98500}, {"nomv1", 0.000}, {"ang1", 0.000}, {"rata1", 0.00}, {"ratb1", 0.00},
             {"ratc1", 0.00}, {"cod1", 0}, {"cont1", 0}, {"rma1", 1.50000}, {"rmi1", 0.51000}, {"vma1", 1.50000},
             {"vmi1", 0.51000}, {"ntp1", 159}, {"tab1", 0}, {"cr1", 0.00000}, {"cx1", 0.00000}, {"cnxa1", 0.000},
             {"windv2", 1.00000}, {"nomv2", 0.000}},
            kXfmrTail)},
      {kV32Ieee118, 501, at<Family::area>(0),
       {{"i", 1}, {"isw", 10068}, {"pdes", 0.000}, {"ptol", 999.990}, {"arname", q("IEEE11", 12)}}},
  };
  return t;
}

// The record counts of ../shared/corpus-versions/README.md; families not named have none.
struct FileCounts {
  std::string_view file;
  std::vector<std::pair<Family, std::size_t>> counts;
};
const std::vector<FileCounts>& fileCounts() {
  static const std::vector<FileCounts> t{
      {kV30,
       {{Family::bus, 3}, {Family::load, 2}, {Family::generator, 3}, {Family::branch, 3}, {Family::xfmr, 2},
        {Family::area, 1}, {Family::twoTerminalDc, 1}, {Family::vscDc, 1}, {Family::switchedShunt, 1},
        {Family::impTable, 1}, {Family::multisection, 2}, {Family::zone, 3}, {Family::interareaTransfer, 2},
        {Family::owner, 2}, {Family::facts, 1}}},
      {kV31,
       {{Family::bus, 44}, {Family::load, 21}, {Family::fixedShunt, 2}, {Family::generator, 11},
        // The transformer data's end and the area record are written twice: the repeated end
        // is passed over, so the area record is read twice.
        {Family::branch, 34}, {Family::xfmr, 15}, {Family::area, 2}}},
      {kV32,
       {{Family::bus, 8}, {Family::load, 2}, {Family::fixedShunt, 1}, {Family::generator, 1}, {Family::branch, 4},
        {Family::xfmr, 4}, {Family::area, 1}, {Family::zone, 1}, {Family::owner, 1}, {Family::switchedShunt, 1}}},
      {kV32Ieee118,
       {{Family::bus, 118}, {Family::load, 99}, {Family::fixedShunt, 14}, {Family::generator, 54},
        {Family::branch, 170}, {Family::xfmr, 9}, {Family::area, 1}, {Family::zone, 1}, {Family::owner, 1}}},
  };
  return t;
}
// clang-format on

void expectValue(const Value& actual, const Value& expected) {
  if (const double* a = std::get_if<double>(&actual)) {
    if (const int* whole = std::get_if<int>(&expected)) {
      EXPECT_DOUBLE_EQ(*a, static_cast<double>(*whole));
    } else if (const double* real = std::get_if<double>(&expected)) {
      EXPECT_DOUBLE_EQ(*a, *real);
    } else {
      ADD_FAILURE() << "a real member, expected a value of another kind";
    }
    return;
  }
  if (actual.index() != expected.index()) {
    ADD_FAILURE() << "the member's kind (" << actual.index() << ") is not the expected one's (" << expected.index()
                  << ")";
    return;
  }
  if (const auto* a = std::get_if<std::vector<double>>(&actual)) {
    const auto& e = std::get<std::vector<double>>(expected);
    ASSERT_EQ(a->size(), e.size());
    for (std::size_t k = 0; k < e.size(); ++k) EXPECT_DOUBLE_EQ((*a)[k], e[k]) << "element " << k;
    return;
  }
  std::visit(
      [&](const auto& a) {
        using T = std::remove_cvref_t<decltype(a)>;
        EXPECT_EQ(a, std::get<T>(expected));
      },
      actual);
}

class VersionValues : public ::testing::TestWithParam<std::string_view> {
 protected:
  void SetUp() override {
    const std::string path = kVersionsDir + std::string(GetParam());
    if (!test::exists(path)) GTEST_SKIP() << path << " is absent (../shared/corpus-versions beside the clone)";
    case_.setForm(CaseForm::complete);
    case_.setIBeginBus(10000);
    case_.setReporter(&quiet_);
    ASSERT_TRUE(case_.readPTI33Raw(path)) << path;
  }

  Reporter quiet_{[](std::string_view) {}};
  VELT case_;
};

TEST_P(VersionValues, RecordCountsAreTheReadmes) {
  const FileCounts* expected = nullptr;
  for (const auto& c : fileCounts())
    if (c.file == GetParam()) expected = &c;
  ASSERT_NE(expected, nullptr);
  for (int k = 0; k < kFamilyCount; ++k) {
    const Family f = static_cast<Family>(k);
    std::size_t n = 0;
    for (const auto& [family, count] : expected->counts)
      if (family == f) n = count;
    EXPECT_EQ(case_.recordCount(f), n) << familyName(f);
  }
}

TEST_P(VersionValues, RecordsHoldTheValuesReadByHand) {
  for (const Case& c : cases()) {
    if (c.file != GetParam()) continue;
    SCOPED_TRACE(std::string(c.file) + ":" + std::to_string(c.line) + " (" + std::string(familyName(c.where.family)) +
                 " " + std::to_string(c.where.index) + ")");
    if (c.where.index >= case_.recordCount(c.where.family)) {
      ADD_FAILURE() << "no such record: " << case_.recordCount(c.where.family) << " read";
      continue;
    }
    for (const Expected& e : c.fields) {
      SCOPED_TRACE(std::string(e.field));
      const std::optional<Value> actual = c.where.field(case_, c.where.index, e.field);
      if (!actual) {
        ADD_FAILURE() << "the record has no member " << e.field;
        continue;
      }
      expectValue(*actual, e.value);
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Files, VersionValues, ::testing::Values(kV30, kV31, kV32, kV32Ieee118),
                         [](const ::testing::TestParamInfo<std::string_view>& p) {
                           std::string name(p.param);
                           for (char& ch : name)
                             if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
                           return name;
                         });

}  // namespace
}  // namespace vavuriv
