// The drafting elements of the plan: lines, arcs, circles, ellipses, splines and fills, with the shared
// drawing steps the other drawers use (the cull box of line-typed drawing, the arc and circle cores,
// ellipses as chords, spline flattening and polylines handed to the line-type engine or a writer).
//
// Every drawer takes a 1-based record index and runs the common drawer prologue first. While
// recording each writes its display-list records keyed by the element index and registers its snap
// points; while removing it draws in white and takes both back.
//
// Snap kinds: line points 25 (1 begin, 2 end, 3 midpoint) and segment 26; arc points 27 (1 centre,
// 2 begin, 3 end) and arc 28; circle points 29 (0 centre, 1 right, 2 top, 3 left, 4 bottom) and
// circle 30; spline points 44 (the point number; for the spline under edit 10000 + segment and
// 20000 + segment for its tangent handles).
#pragma once

#include <cstdint>

#include "database/record_layouts.h"
#include "geom/geom_types.h"
#include "geom/splines.h"
#include "platform/toolbox/quickdraw_types.h"

// Element drawers.
void DrwLine(int32_t index);
void DrwArc(int32_t index);
void DrwCirc(int32_t index);
void DrwSpline(int32_t index);
// flag goes to the polygon fill; with drawAreaText the fill's area text is drawn as well.
void DrwHatch(int32_t index, int16_t flag, bool drawAreaText);
// The area text of a live fill alone (nothing for a fill without one).
void DrwHatchAreaText(int32_t index);
// Fills the drawer-table entries of lines, arcs, circles, splines and fills, and the grid's pass.
void InstallBasicElemDrawers();

// A line record with its marker record (nil: none), drawn with the markers cutting it back; key is the
// element index (snap points are registered only for keys above 0). Used for lines, label leaders and
// radial dimension lines.
void DrwLineWithMarkers(const Line* line, const Arrow* markers, int32_t key);

// The model box that line-typed drawing is clipped to: the window's visible box (intersected with the
// port's visible area unless recording, printing or drawing into a picture), grown on every side by
// half the printed width of the pen and the line type's extents.
void GetCullBox(Box* box, int16_t lineType, int16_t pen);

// The arc of the record (counter-clockwise from its begin to its end point) on the current target.
void DrwArcCore(const Arc* arc, int32_t index, int16_t pixWidth);
// The circle of the record on the current target; recorded under opcode (3 for circles, 37 to 40 for
// marker circles). square (may be nil) gets its pixel square.
void DrwCircCore(const Circ* circ, int32_t index, int16_t pixWidth, uint8_t opcode, tb::Rect* square);
// An elliptic arc or whole ellipse as chords of 5 degrees; negIndex is minus the element index (the
// key of the chords' line records). whole: the whole figure rather than the arc.
void DrwEllipse(const Arc* rec, int32_t negIndex, int16_t pixWidth, bool whole);
constexpr int32_t kEllipseChords = 72;

// The spline range [t0, t1] of count points with their handle items. index > 0 records the chords for
// the element while recording; collect asks for the chords to be collected and drawn as one
// line-typed polyline even when not recording; precise flattens to 0.01 of a pixel.
void DrwSplineCore(int32_t index, bool collect, bool precise, const Spline* rec, Coord** points, SplineDir** items,
                   int32_t count, double t0, double t1);
// The number of chords a Bezier segment was cut into by the last flattening (tests).
int32_t LastFlattenChords();

// A polyline of model points with the pen, layer and line type of the line record: to the writers of
// targets 4, 5, 7 and 9, else through the line-type engine with an opcode-49 record keyed by key.
void DrwLineTypePolyline(const Coord* points, int32_t count, const Line* line, int32_t key);
// The writers' part of DrwLineTypePolyline.
void DrwPolylineOut(const Coord* points, int32_t count, const Line* line);
// A line-typed segment of the 3D vector output, in pixels of the current port.
void DrwLineType3D(Coord beg, Coord end, int16_t lineType, int16_t pixWidth);

// The line records the drawers hand to the line drawer: zero but for pen, layer, ends and line type.
Line MakeLineRec(uint8_t pen, int16_t layer, Coord beg, Coord end, int16_t lineType);
