// Library-part geometry for tests that run without a library: per part index a 2D box, the "box is
// in real size" flag and the nominal values, answered through the core hooks that the program fills
// with the library's queries (library/part_eval.h) at start-up. A part with no entry has no 2D box,
// zero sizes and a nominal value of 0.
#pragma once

#include <cstdint>

#include "geom/geom_types.h"

struct LibPartGeom {
  bool hasBox;
  Box box;
  bool realSizeBox;
  double hdrValue;
  double sizes[4];
};
// Sets a part's entry and installs the table's answers in the core hooks (the other hooks are kept).
void SetLibPartGeom(int32_t libInd, const LibPartGeom& geom);
// Drops every entry; the table's answers stay installed.
void ClearLibPartGeoms();
