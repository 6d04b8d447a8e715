// The body drawers of the 3D views: the edges of one body turned into lines. Window drawers draw into
// the 3D window through DrawLine3D (view3d_draw.h); pass drawers hand every visible line to the
// drawing pass's line callback with its clipping, offsets, pen filter, per-body layers, section rule
// and opening ids.
//
// Pen of a line: pen 1 for everything with view flag 0x8; else pen 1 for a shadow-marked line when the
// shadow flag is set; else the edge's pen (the window's wireframe), the HEdge pen word (hidden-line
// drawers) or the body's pen (the wireframe pass drawer).
#pragma once

#include <cstdint>
#include <vector>

#include "geom/geom_types.h"
#include "views3d/view3d_draw.h"

// ---- Window drawers ----

void DrawBodyWire(int32_t body, bool shadow);
void DrawHLineResult(bool shadow);
void DrawBodyHEdges(int32_t body, bool shadow);
// The three orthographic panes of the four-pane layout: pane 1 (y, z), pane 2 (x, z), pane 3 (x, y).
void DrawThreeViews3D();
void DrawBodyThreeViews(int32_t body);
void DrawEdgeThreeViews(double x1, double y1, double z1, double x2, double y2, double z2);

// ---- Pass drawers ----

// A negative line callback result ends the body. elevation: the model vertices seen from the front
// (x, -z) instead of the projected ones.
void WireBodyToProc(int32_t body, int16_t type, bool elevation, bool shadow, const Box* clipBox, double xOff,
                    double yOff, int16_t penFilter, View3DLineProc lineProc, void* ctx, bool section, bool openings);
void HLineBodyToProc(int32_t body, int16_t type, bool perBodyLayer, bool shadow, const Box* clipBox, double xOff,
                     double yOff, int16_t penFilter, View3DLineProc lineProc, void* ctx, bool section, bool openings);

// The section rule for one edge (an index of the current Edge array within the body's range): true
// when the edge has the section mark and one of its polygons is a section face turned to the eye.
// The id of the opening whose range holds both ends of a wall body's edge (body and edge of the
// current arrays, the body of draw type type), 0 when none does or the body is not a wall's. The
// body's attributes become current.
int32_t EdgeOpeningId(int32_t body, int32_t edge, int16_t type);
// Forgets the openings EdgeOpeningId keeps for the last body (a new pass may hold another model).
void ResetEdgeOpenings();
bool SectionRuleSkipsEdge(int32_t body, int32_t edge);

// ---- Opening ranges of walls ----

// One door or window of a wall: along the wall (a length, or an angle in radians for a curved wall)
// and in height, with the opening's element id.
struct OpeningRange {
  double low, high;
  double lowZ, highZ;
  int32_t elemId;
  int16_t angular;  // above 0: ranges of a curved wall
  int16_t reserved;
};
static_assert(sizeof(OpeningRange) == 40);

// The wall's origin, axis direction and opening ranges; 0 on success. The ranges come from the
// model side's service (filled at start-up); without it the list is empty and the answer is 0.
int16_t LoadOpeningRanges(int32_t elemIndex, Coord3D* origin, Coord3D* dir, std::vector<OpeningRange>* ranges);
using WallOpeningRangesProc = int16_t (*)(int32_t wallInd, Coord3D* origin, Coord3D* dir,
                                          std::vector<OpeningRange>* ranges);
void SetWallOpeningRangesProc(WallOpeningRangesProc proc);
// CurBodyElemId becomes the id of the opening range that holds both vertices (model vertex indexes of
// the current arrays), or 0.
void TagEdgeOpening(int32_t vert1, int32_t vert2, const Coord3D* origin, const Coord3D* dir,
                    const std::vector<OpeningRange>* ranges, bool curved);
// The id of the first range holding both points (wall coordinates: along, 0, z), or 0.
int32_t FindOpeningRange(const Coord3D* p1, const Coord3D* p2, const std::vector<OpeningRange>* ranges);
// A wall body's opening ranges with the frame they are measured in (loaded for the current body
// attributes' element when it is a wall).
struct WallOpeningSet {
  Coord3D origin{}, dir{};
  std::vector<OpeningRange> ranges;
  bool curved = false;
};
// The set of the current body attributes' wall (its body of draw type type); empty when the body is
// not a wall's or its ranges cannot be had.
void LoadWallOpeningSet(int16_t type, WallOpeningSet* set);
// The id of the opening range that holds both model points (0 when none does).
int32_t OpeningIdOfPoints(Coord3D p1, Coord3D p2, const WallOpeningSet& set);
