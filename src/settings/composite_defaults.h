// The parts of the wall and slab tools' default settings that follow the composites: the
// fill-or-composite field, the thickness and the lengths measured against it.
//
// The element settings subsystem is not built yet: these are plain records with built-in values for
// the settings code (and tests) to change.
#pragma once

#include <cstdint>

struct WallCompDefaults {
  int16_t fillInd;  // fill, or minus a composite index
  double thick;
  double length2;   // set to 0 when it falls below the thickness
};
struct SlabCompDefaults {
  int16_t fillInd;
  double thick;
  double top;
  double length3;   // set to 0 when it lies outside 0 .. the thickness
};

WallCompDefaults& WallToolCompDefaults();
SlabCompDefaults& SlabToolCompDefaults();
void ResetCompDefaults();
