/* The shared library is the core linked whole; its interface is driver/vavuriv.h. */
#include "driver/vavuriv.h"
