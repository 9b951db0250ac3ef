// Area interchange, zone, inter-area transfer and owner records.
#pragma once
#include <string>

namespace vavuriv {

struct Area {
  int i;
  int isw;  // area slack bus, 0: none
  std::string arname;  // quoted
  double pdes;
  double ptol;
};

struct Zone {
  int i;
  std::string zoname;  // quoted
};

struct InterareaTransfer {
  int arfrom;
  int arto;
  std::string trid;  // quoted
  double ptran;
};

struct Owner {
  int i;
  std::string owname;  // quoted
};

}  // namespace vavuriv
