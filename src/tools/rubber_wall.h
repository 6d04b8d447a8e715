// The rubber of a further-point input: the line from the fixed point RubberFixedPt to the cursor,
// drawn in XOR with a 2-pixel pen, which becomes a rectangle in the grid's direction, a two-edge
// corner, the rubber band figure (tools/rubber_band.h) or, for the wall tool, the outline of the wall
// that the segment would make, by the point input's kind (PointInputKind). A thin variant with a
// 1-pixel gray pen serves the inputs of kind 7. Both keep the position at which they were drawn, so
// the next call erases exactly what is on the screen.
#pragma once

#include <cstdint>

#include "geom/geom_types.h"

// The wall tool's settings that the rubber wall shows: for Wall input (wallToolKind 0) the
// reference kind, thickness and offset; for Wall2 input (wallToolKind 1) the begin and end
// thicknesses with the same reference kind and offset. The wall tool fills them from its settings.
struct RubberWallSettings {
  uint8_t refKind;
  uint8_t wallToolKind;
  double thick;
  double offset;
  double begThick;
  double endThick;
};
RubberWallSettings& WallRubberSettings();
// The first face's offset from the reference line for the thickness: in -thickness .. 0.
double RubberFaceOffset(const RubberWallSettings& w, double thick);

// The fixed end of the rubber (and its 3D data), set by the point input before its loop starts.
Coord& RubberFixedPt();
Coord3D& RubberFixed3D();
// The wall tool asks for the wall outline (set and cleared around its point inputs).
uint8_t& RubberWallOn();
// The rubber is on the screen.
bool IsRubberShown();
// After a window's content was drawn anew the rubber is no longer on the screen.
void ForgetRubber();
// A further-point input that set the fixed point runs: the cursor tracking draws the rubber only
// then (a first point, or an input of another figure, has no rubber from an earlier input's point).
bool& RubberActive();

// Erases the rubber where it was drawn (erase, when it is shown) and draws it at pt (draw).
void DrawRubberShape(const Coord* pt, const Coord3D* pt3D, bool erase, bool draw);
// The same for the thin rubber.
void DrawRubberLine(const Coord* pt, bool erase, bool draw);

// The rubber of the running input (by PointInputKind: the thin rubber for kind 7, the rubber shape
// for kinds 0, 2, 8, 9 and 11) erased when it is on the screen, else drawn at the cursor: the toggle
// of code that draws over the window while a further point is asked (scrolling, zooming, a stacked
// input).
void ToggleInputRubber();

// The wall outline of the segment fixed-cursor into the polygon buffer (InputPolyBuf): 2, 4, 5 or 9
// points.
void CalcRubberWall(const Coord& fixed, const Coord& cursor);
void CalcRubberWall2(const Coord& fixed, const Coord& cursor);
// Draws the outline held in the polygon buffer.
void DrwRubberWall();
// The line or rectangle of the rubber and of the thin rubber.
void DrwRubberPath(const Coord& fixed, const Coord& cur);
void DrwThinRubber(const Coord& fixed, const Coord& cur);

// The unit vector from one point to another; (1, 0) when they are 0.0001 or less apart.
Coord UnitDir(const Coord& from, const Coord& to);
// The two remaining corners of the rectangle with the diagonal a-b whose sides run along the grid's
// direction: c1 is reached from a along that direction, c2 from b.
void RectFromDiagonal(const Coord& a, const Coord& b, Coord* c1, Coord* c2);
// The same along a given unit direction.
void RectFromDiagonalDir(const Coord& a, const Coord& b, const Coord& dir, Coord* c1, Coord* c2);
