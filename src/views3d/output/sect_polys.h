// The cut polygons of a section window: collected while the section's 3D view is drawn, then flushed
// once as fills and edge lines. Pieces of one composite element that meet at a corner are rebuilt
// into mitred corner bands, and overlapping horizontal seams between pieces of one element are
// removed from the edge lines.
//
// Life cycle: InitSectPolys when the section window starts building, AddSectPoly for every cut
// polygon of the body cutting, FlushSectPolys once from the section target after its drawing pass,
// FreeSectPolys at the end.
//
// How a section target flushes: it passes a SectFillProc that turns each SectFillOut into a view fill
// of the section window (the collector's Out2DViewFillEx with pen, layer, fillInd, the contours and
// points, areaHidden = plainFill, angle code 1 for dirCode 1, -1 for dirCode 255, else pi/2, and the
// origin as area point) and its line callback, which gets one Line record per edge segment with pen,
// layer, begin and end set and CurBodyElemId set to the segment's element id (the target copies it
// into the record's source element as for its other lines). Both callbacks get the ctx given to
// FlushSectPolys.
#pragma once

#include <cstdint>

#include "geom/geom_types.h"
#include "views3d/view3d_draw.h"

// One merged cut polygon as it leaves the collection. ends[0] = 0 and ends[k] is the last point of
// contour k; coords[1..nPoints] (entry 0 unused), every contour closed by repeating its first point.
struct SectFillOut {
  int16_t pen;
  int16_t layer;
  int32_t elemId;
  int16_t fillInd;
  uint8_t plainFill;  // non-zero: no fill origin and no direction
  uint8_t dirCode;    // 255: angle 0, 1: angle pi, other values: pi/2
  Coord origin;
  int32_t nContours;
  const int32_t* ends;
  int32_t nPoints;
  const Coord* coords;
};
// 0 to go on, a negative code to stop making fills.
using SectFillProc = int16_t (*)(void* ctx, const SectFillOut* fill);

// The element id to which the section output is restricted; 0: all elements.
int32_t& SectElemFilter();

// Clears the two composite flags and creates the five arrays; -1111 (nothing kept) when one cannot
// be had.
int16_t InitSectPolys();
void FreeSectPolys();

// The values of one cut polygon. ends has nContours + 1 entries (ends[0] = 0, rising to nPoints);
// coords has nPoints + 1 entries (entry 0 unused). (dirX, dirY) is the unit direction along which t
// and -u are the distances of the two face lines.
struct SectPolyInput {
  int16_t pen = 0;
  int16_t defaultEdgePen = 0;
  // Per point (nPoints + 1 entries) the pen of the edge starting there, instead of defaultEdgePen;
  // nil: defaultEdgePen for every edge.
  const int16_t* edgePens = nullptr;
  int16_t facePenT = 0;
  int16_t facePenU = 0;
  int16_t endPen = 0;
  int16_t layer = 0;
  int16_t kind = 0;
  int32_t elemId = 0;
  double originX = 0, originY = 0;
  int16_t fillInd = 0;
  uint8_t plainFill = 0;
  double dirX = 0, dirY = 0;
  double t = 0, u = 0;
  uint8_t flagA = 1;
  uint8_t composite = 0;
  int16_t skinCount = 0;
  int16_t skinIndex = 0;
  int32_t nContours = 0;
  const int32_t* ends = nullptr;
  int32_t nPoints = 0;
  const Coord* coords = nullptr;
};

// Appends one polygon and gives each edge its pen: edges on the t face facePenT, on the -u face
// facePenU, the others endPen (each only when above 0; else the default edge pen), edges joining two
// contours 0. -1111 when the contours do not fit the points or an array cannot grow; the collection
// is then as it was before the call.
int16_t AddSectPoly(const SectPolyInput& in);

// Merges corners and seams and hands every fill to fillProc and every edge line to lineProc (either
// may be nil). titleIndex names the progress phase. -1111 when the user broke off or a callback
// failed, else 0.
int16_t FlushSectPolys(int16_t titleIndex, SectFillProc fillProc, View3DLineProc lineProc, void* ctx);

// ---- Inspection (what the collection holds) ----

struct SectPolyView {
  int16_t pen, facePenT, facePenU, endPen, layer, kind, fillInd, skinCount;
  uint8_t flagA, composite, plainFill, dirCode;
  int16_t skinIndex;
  double thickness;
  int32_t elemId, nContours, nPoints;
};
int32_t SectPolyCount();
int32_t SectPointCount();
int32_t SectEndCount();
int32_t SectSegCount();
// Polygon index (1..SectPolyCount()); false outside.
bool GetSectPoly(int32_t index, SectPolyView* out);
// The pen of polygon index's edge from point j to j + 1 (j in 1..nPoints); -1 outside.
int16_t SectEdgePen(int32_t index, int32_t j);
bool SectHasComposite();
bool SectHasSkins();
