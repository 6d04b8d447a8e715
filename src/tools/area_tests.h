// Element tests against a selection area: the generic tests of points, segments, arcs and circles
// against an AreaShape in three modes, and the per-type tests that turn an element record into such
// geometry. Marquee selection, area reservations and editing inside a region use them.
//
// Modes: 1 overlap (the bounding box of the element's points overlaps the area's box with positive
// extent on both axes), 3 outside (some point lies outside the area), 5 inside (some point lies in the
// area, edges included). A rotated rectangle (kind 2) is tested in its own frame: points are turned by
// minus its angle first. Any other mode, or an area kind other than 0 to 2, answers false.
#pragma once

#include <cstdint>

#include "database/record_layouts.h"
#include "geom/elem_edges.h"
#include "geom/geom_types.h"

constexpr int16_t kAreaModeOverlap = 1;
constexpr int16_t kAreaModeOutside = 3;
constexpr int16_t kAreaModeInside = 5;

bool ElemHitsSelRect(int16_t mode, int32_t count, const Coord* coords, const AreaShape* area);
// The mode-1 test against a box: the points' box (each point turned by minus angle when rotate)
// overlaps box strictly on both axes.
bool CoordsBoxHitsArea(int32_t count, const Coord* coords, const Box* box, bool rotate, double angle);
// Some point (turned by minus angle when rotate) lies in the box, edges included; some point lies
// outside it.
bool AnyCoordInArea(int32_t count, const Coord* coords, const Box* box, bool rotate, double angle);
bool AnyCoordOutsideBox(int32_t count, const Coord* coords, const Box* box, bool rotate, double angle);
// A straight segment (centre null), an arc from beg to end counter-clockwise about centre, or, with
// end null, a full circle about centre whose radius is beg->x.
bool SegHitsArea(int16_t mode, const Coord* beg, const Coord* end, const Coord* centre, const AreaShape* area);

// Per-type tests (record, area, mode).
bool WallHitsArea(const Wall* wall, const AreaShape* area, int16_t mode);
bool Wall2HitsArea(const Wall2* wall2, const AreaShape* area, int16_t mode);
bool ColuHitsArea(const Colu* colu, const AreaShape* area, int16_t mode);
// kind 3 object, 4 lamp, 5 virtual symbol, 6 room symbol: in mode 5 the points of the part's 2D
// symbol, in the other modes its 4 visible corners. False without visible corners or when the
// point handle cannot be made.
bool LibElemHitsArea(int16_t mode, const AreaShape* area, int32_t index, int16_t kind);
bool DimHitsArea(const Dim* dim, const AreaShape* area, int16_t mode);
bool RadDimHitsArea(const RadDim* radDim, const AreaShape* area, int16_t mode);
bool AngDimHitsArea(const AngDim* angDim, const AreaShape* area, int16_t mode);
bool LabelHitsArea(const Label* label, const AreaShape* area, int16_t mode);
bool WordHitsArea(const Word* word, const AreaShape* area, int16_t mode);
bool PictObjHitsArea(const PictObj* pictObj, const AreaShape* area, int16_t mode);
bool LineHitsArea(const Line* line, const AreaShape* area, int16_t mode);
bool ArcHitsArea(const Arc* arc, const AreaShape* area, int16_t mode);
bool CircHitsArea(const Circ* circ, const AreaShape* area, int16_t mode);
// Slabs and new-kind roofs: in mode 1 the polygon's box (RotBoxHitsArea), else its points.
bool PolyElemHitsArea(int16_t mode, int32_t count, const Coord* coords, const PolySubRec* poly,
                      const AreaShape* area);
// The polygon's box (its points turned by minus angle when rotate) overlaps box strictly.
bool RotBoxHitsArea(const PolySubRec* poly, const Box* box, bool rotate, double angle);
