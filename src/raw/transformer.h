// Transformer records: four lines for two windings (k == 0), five for three.
#pragma once
#include <cstddef>
#include <string>
#include <vector>

#include "raw/description.h"

namespace vavuriv {

class FieldList;
class LineWriter;
class ReadContext;

struct Xfmr {
  int i, j, k;
  std::string ckt;  // quoted
  int cw, cz, cm;
  double mag1, mag2;
  int nmetr;
  int stat;
  int o1;
  double f1;
  // The complete form's: owners 2 to 4 and the vector group.
  int o2 = 0, o3 = 0, o4 = 0;
  double f2 = 1.0, f3 = 1.0, f4 = 1.0;
  std::string vecgrp = "'            '";  // quoted
  double r1_2, x1_2, sbase1_2;
  double windv1, nomv1, ang1, rata1, ratb1, ratc1;
  int cod1, cont1;
  double rma1, rmi1, vma1, vmi1;
  int ntp1, tab1;
  double cr1, cx1, cnxa1;
  double windv2, nomv2;
  // Three windings only:
  double r2_3, x2_3, r3_1, x3_1, sbase2_3, sbase3_1, vmstar, anstar;
  double windv3, nomv3;
  double ang2, ang3;
  double rata2, ratb2, ratc2, rata3, ratb3, ratc3;
  double rma2, rmi2, vma2, vmi2, rma3, rmi3, vma3, vmi3;
  double cr2, cx2, cnxa2, cr3, cx3, cnxa3;
  int cod2, cont2, ntp2, tab2, cod3, cont3, ntp3, tab3;
  std::string name;  // quoted
  // Versions 34 and 35: the impedance correction's kind, each winding's ratings 4 to 12
  // (ratings 1 to 3 are RATA to RATC) and the node its tap controls. Version 30 has no CNXA.
  int zcod = 0;
#define VAVURIV_WINDING_RATINGS(n)                                                                     \
  double rate##n##_4 = 0.0, rate##n##_5 = 0.0, rate##n##_6 = 0.0, rate##n##_7 = 0.0, rate##n##_8 = 0.0, \
         rate##n##_9 = 0.0, rate##n##_10 = 0.0, rate##n##_11 = 0.0, rate##n##_12 = 0.0;
  VAVURIV_WINDING_RATINGS(1)
  VAVURIV_WINDING_RATINGS(2)
  VAVURIV_WINDING_RATINGS(3)
#undef VAVURIV_WINDING_RATINGS
  int nod1 = 0, nod2 = 0, nod3 = 0;

  bool threeWinding() const { return k != 0; }

  bool operator==(const Xfmr&) const = default;
};

// The family's reader of one record line and its writer of one record (raw/families.h).
std::size_t takeXfmr(ReadContext& context, const FieldList& fields, std::size_t line);
void writeXfmr(LineWriter& w, const Xfmr& r);
std::vector<LineDescription> describeXfmr();

// Visits the texts of a record whose columns have a role (raw/description.h).
void textsXfmr(Xfmr& r, Role role, const TextVisitor& visit);

// Visits the integer members of a record whose columns have a role (an area, zone or
// owner number), every line of it.
void numbersXfmr(Xfmr& r, Role role, const NumberVisitor& visit);

// Joins the buses the record connects while in service (raw/description.h).
void connectsXfmr(const Xfmr& r, const BusJoiner& join);

// What makes the record one element (raw/description.h).
void identityXfmr(const Xfmr& r, Identity& id);

}  // namespace vavuriv
