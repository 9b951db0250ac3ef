#include <vector>
#include "driver/pipeline.h"
int main(int argc, char** argv) {
  std::vector<const char*> names(argv + 2, argv + argc);
  vavuriv::runConversion(names, argv[1]);
}
