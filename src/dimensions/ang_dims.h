// Angular dimensions (AngDim): an arc between two legs with a marker at each end and a value Note.
// The dimension measures the angle between two straight legs (each given by two points) or the
// central angle of an arc (an Arc element or a curved wall). Its geometry is computed from a point
// the user gives, recomputed after its elements or the dimension changed, and its value text is
// placed around the arc; the associative update replaces each changed dimension by a copy.

#pragma once

#include <cstdint>

#include "database/record_layouts.h"
#include "dimensions/assoc_dims.h"
#include "geom/geom_types.h"

// The arc of a curved wall, counter-clockwise from beg to end about centre.
struct WallArc {
  Coord centre{}, beg{}, end{};
};
void GetWallArc(const Wall* wall, WallArc* out);

// The direction angles of the two arc ends, so that the measured angle runs counter-clockwise from
// *a1 to *a2 (the order of GetAngDimLegs).
void AngDimArcAngles(const AngDim& d, double* a1, double* a2);

// Geometry from a point p (legs or arc set; belowPi set in leg mode): vertex, senses, radius, arc
// ends and angle. False (nothing changed) for parallel legs, a missing arc or p on the vertex.
bool CalcAngDimFromPt(AngDim* d, const Coord* p);
// Recomputes vertex, arc ends and angle after the legs or the arc changed; keepRadius keeps the arc
// crossing an unchanged leg where it did. False for parallel legs or a missing arc element.
bool UpdAngDimGeom(const AngDim* old, AngDim* d, bool keepRadius);
void KeepAngDimRadius(const AngDim* old, AngDim* d);

// The dimension arc's text point: the arc's middle at the text's distance from the arc; when the text
// does not fit between the markers it goes outside the first leg.
void PlaceAngDimArc(AngDim* d, const Note* note);
bool AngDimTextFits(const AngDim* d, const Note* note);
// Carries the text point over a change of geometry: text near the bisector keeps its offset from
// it, text near a leg keeps its proportional place towards that leg (legs swap under a mirror).
void KeepAngDimTextPos(const AngDim* old, AngDim* d);
// Sets the Note's pos and angle from the text point; the text never reads from right to left.
void PlaceAngDimText(const AngDim* d, Note* note);
// 0 when the text point lies inside the measured angle, -1 beyond its first leg, +1 beyond the second.
int8_t AngDimTextSide(const AngDim* d);
void OffsetByTextBox(Coord* p, const Coord* dir, double hw, double hh, bool outward);

// Copies AngDim ind with its Note; *newInd = ind without undo logging (the caller updates in place),
// 0 when no slot could be had.
void DupAngDim(int32_t ind, int32_t* newInd, bool remapRefs, bool newIds);
// The associative update of angular dimensions 1..count whose link flag is set.
void UpdAngDims(bool followRefs, bool makeCopies, int32_t count);
// The story update: every live angular dimension of the story (kNoStory: every story) follows its
// elements (followRefs) and has its text renewed (newTexts) or placed again.
void UpdStoryAngDims(bool followRefs, bool newTexts, int16_t story);
