// The library-part services that the element geometry reads: a part's 2D symbol box, the frame
// sizes and depth of an opening's part, and the part table's "box is in real size" flag.
//
// The values are kept per part index in a table that the library parts fill (no part file is read
// or script run yet: tests fill it); a part with no entry has no 2D box, zero sizes and a depth of 0.
// The table lives with the geometry, its lowest reader, so that every layer reads it downward.
#pragma once

#include <cstdint>

#include "geom/geom_types.h"

// The 2D bounding box of a placed part's symbol; false when there is none. libInd 0 with ind 0 asks
// for a virtual symbol's own image box.
bool GetLibPart2DBox(int32_t libInd, int32_t ind, const void* rec, int16_t kindWord, Box* boxOut);
// The nominal depth of an opening part's frame.
void GetLibPartHdrValue(int32_t libInd, const void* rec, double* out);
// The nominal sizes of an opening's part: a and b are the frame widths beside the opening; any out
// may be null.
void GetLibPartSizes(int32_t libInd, const void* rec, double* a, double* b, double* c, double* d);
// True when the part's LibPartTable entry says that its 2D box is already in real size (bit 4 of
// the fifth flag byte; the part is then placed unscaled).
bool IsLibPartBoxRealSize(int32_t libInd);

// The table's entries, by part index.
struct LibPartGeom {
  bool hasBox;
  Box box;
  bool realSizeBox;
  double hdrValue;
  double sizes[4];
};
void SetLibPartGeom(int32_t libInd, const LibPartGeom& geom);
void ClearLibPartGeoms();
