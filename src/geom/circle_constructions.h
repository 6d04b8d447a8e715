// The constructions behind the circle and arc input methods and the tangent arcs of polyline input.
//
// Where a construction has several solutions a hint point picks one. Each writes a centre and a
// success flag; the radius follows from the centre and a defining point. Lines are infinite.
#pragma once

#include "geom/geom_types.h"

// A circle through p1 and p2 that touches the line.
struct TanLineInput {
  Coord p1;
  Coord p2;
  Coord lineBeg;
  Coord lineEnd;
  Coord hint;
};

// A circle through p that touches both lines.
struct Tan2LinesInput {
  Coord p;
  LineSeg line1;
  LineSeg line2;
  Coord hint;
};

// A circle that touches three lines.
struct Tan3LinesInput {
  LineSeg line1;
  LineSeg line2;
  LineSeg line3;
  Coord hint;
};

// The arc from beg to end whose start tangent continues the direction from prev to beg. nextPrev
// (a point behind end on the arc's end tangent, to serve as prev of the next arc) and ccw may be
// null.
struct TangentArcInput {
  Coord prev;
  Coord beg;
  Coord end;
  Coord* nextPrev;
  bool* ccw;
};

bool CalcCircleCenter3(Coord* centre, bool* ok, Coord p1, Coord p2, Coord p3);
void CircleTangentToLine(Coord* centre, bool* ok, const TanLineInput* in);
void CircleTangentTo2Lines(Coord* centre, bool* ok, const Tan2LinesInput* in);
void CircleTangentTo3Lines(Coord* centre, bool* ok, const Tan3LinesInput* in);
// A straight continuation (end on the line of prev and beg) answers true with only nextPrev set.
bool TangentArcCenter(bool* ok, Coord* centre, const TangentArcInput* in);
