/*
 * Turns stored polygon points into areas, and a fill's area into the text of its note. The text
 * update goes through the polygon area, which adds up contours that each lock the shared memo heap
 * for themselves. The fill and its note are changed as local copies and written back at the end,
 * so an early return leaves both records untouched.
 */
#include "dimensions/poly_area.h"

#include <cmath>
#include <cstring>

#include "base/memory_blocks.h"
#include "database/element_tables.h"
#include "database/heap_blocks.h"
#include "database/record_heap.h"
#include "database/record_store.h"
#include "dimensions/dim_markers.h"
#include "dimensions/dim_texts.h"
#include "geom/polygon_orient.h"
#include "platform/toolbox/memory.h"

double CalcContourArea(const ElemPolyRef* poly, int32_t contour) {
  if (poly == nullptr) return 0.0;
  tb::Handle heap = MemoHeapHdl();
  if (heap == nullptr) return 0.0;
  // The block pointers fetched below are used until the sum is done, so the lock holds that long;
  // every later path reaches the HSetState.
  const tb::SignedByte state = LockHdlState(heap);
  double area = 0.0;
  // The block's own counts, which the heap accessors have checked against its size; the ends it
  // holds are data and are checked here before they index the points.
  const int32_t ind = poly->poly;
  const Coord* coords = GetPolyCoords(ind);
  const int32_t* ends = GetPolyEnds(ind);
  const int32_t nPoints = GetPolyPointCount(ind);
  const int32_t nContours = GetPolyContourCount(ind);
  const int32_t nArcs = GetPolyArcCount(ind);
  const PolyArc* arcs = nArcs > 0 ? GetPolyArcs(ind) : nullptr;
  if (coords != nullptr && ends != nullptr && contour >= 1 && contour <= nContours) {
    // With ends 0, 5, 9 contour 2 covers points 6 to 9.
    const int32_t first = ends[contour - 1] + 1, last = ends[contour];
    if (first >= 1 && first <= last && last <= nPoints) {
      area = -ContourOrientSum(first, last, coords, arcs != nullptr ? nArcs : 0, arcs) / 2.0;
    }
  }
  tb::HSetState(heap, state);
  return area;
}

double CalcPolyArea(const ElemPolyRef* poly) {
  if (poly == nullptr) return 0.0;
  const int32_t nContours = GetPolyContourCount(poly->poly);
  double area = 0.0;
  for (int32_t k = 1; k <= nContours; ++k) {
    const double a = std::fabs(CalcContourArea(poly, k));
    // Absolute values make contour direction irrelevant: an outline of 100 with holes of 4 and 6
    // gives 90.
    area += k == 1 ? a : -a;
  }
  return area;
}

void UpdHatchAreaText(int32_t hatchInd) {
  if (!IsInElemTable(kHatchType, hatchInd)) return;
  Hatch hatch;
  std::memcpy(&hatch, GetHatchRec(hatchInd), sizeof hatch);
  if (hatch.areaNote == 0) return;
  if (!IsInElemTable(kNoteType, hatch.areaNote)) return;
  hatch.poly.area = CalcPolyArea(&hatch.poly);
  Note note;
  std::memcpy(&note, GetNoteRec(hatch.areaNote), sizeof note);
  DimStandard standard;
  GetCurDimStandard(&standard);
  FormatAreaValue(&standard.entries[kDimUseArea], &note, hatch.poly.area);
  // Measured after formatting, so that the stored width fits the new text.
  CalcNoteWidth(&note);
  PutNoteRec(hatch.areaNote, &note);
  PutHatchRec(hatchInd, &hatch);
}
