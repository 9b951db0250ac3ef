// Load and fixed shunt records.
#pragma once
#include <string>

namespace vavuriv {

struct Load {
  int i;
  std::string id;  // quoted
  int status;
  int area;
  int zone;
  int owner;  // RAW column 12, declared before the powers
  double pl;
  double ql;
  double ip;
  double iq;
  double yp;
  double yq;
  int scale;
  int intrpt;
};

struct FixedShunt {
  int i;
  std::string id;  // quoted
  int status;
  double gl;
  double bl;
};

}  // namespace vavuriv
