// The standard input steps from which the tools build their geometry. Each runs the nested point
// input of the event loop (GetInputPoint for a first point, InputPointFrom for a further one) with
// the right rubber figure and marks: one point; the point that completes an axis-parallel or rotated
// rectangle; the radius point and end point of an arc about a centre; and the snapping of room
// vertices to walls. They answer true when the user completed the step, false when it was cancelled
// or degenerate.
#pragma once

#include <cstdint>

#include "geom/geom_types.h"
#include "platform/toolbox/quickdraw_types.h"
#include "tools/loop_tools.h"
#include "windows/snap_grid.h"

// The direction of the rectangle being entered; (1, 0) when its first two points coincide.
Coord& RectDirection();
// Set by a tool whose rotated rectangle follows a direction it already has (RectDirection): the
// next rotated rectangle asks only for its far corner; cleared by that rectangle.
bool& RectDirectionFixed();
// The point kind of the running one-point input (0 when none; 4 an opening being placed).
int16_t OnePointKind();
// Sets it for an input that runs its own point loop (the opening placement of the window/door tool).
void SetOnePointKind(int16_t kind);

// The arc input's state: the circle of the rubber arc (centre, radius, its model box and pixel
// rectangle, the start angle of the radius point on that rectangle, the radius point's angle from
// the centre) and the flag that asks for the other side of the arc.
struct ArcInputRec {
  Coord centre;
  double radius;
  Box box;
  tb::Rect pixRect;
  int16_t startAngle;
  double radiusAngle;
  bool swap;
  bool nested;      // an arc input runs inside another
  Coord nestedPt;   // the radius point of a nested arc input
};
ArcInputRec& ArcInput();

// One point, with a uniform feedback cursor (29 for point kind 1, else 28) and the second input
// indicator on while it is asked.
bool InputOnePoint(Coord* pt, int16_t pointKind);

// A rectangle from p1: with askSecond a second point along its first edge is asked (a point on p1's
// pixel refuses the rectangle), then the opposite corner. corners, when given, gets the five corners
// (the first repeated).
bool InputRectCorners(Coord* p1, Coord* p2, bool askSecond, bool allowDegenerate, Coord* corners = nullptr);
// The third point of a rectangle along p1-p2 (plain: an axis-parallel rectangle drawn as the thin
// rubber; else a rotated one built on the edge p1-p2): corners gets p1, the corner along the edge,
// the opposite corner, the fourth corner and p1 again. A point on p1's pixel gives five times p1 when
// degenerate rectangles are allowed; a rectangle of no width is refused otherwise.
bool InputRectThird(const Coord* p1, const Coord* p2, Coord corners[5], SnapInfo* hit, bool plain,
                    bool allowDegenerate);
// A rectangle dragged from the point and its pixel rectangle (left/right from the smaller/larger x,
// top from the larger y).
bool DragRectFromPoint(Coord* pt, tb::Rect* rect);

// An arc about the centre: its radius point (unless radiusKnown) and its end point, which is pulled
// onto the circle except with the angle dimension tool. circleIn and circleOut, when given, hold
// the centres whose distance is the radius. swapped tells that the user asked for the other side:
// the radius and end points have changed places.
bool InputArcFromCentre(const Coord* centre, Coord* radiusPt, Coord* endPt, const Coord* circleIn,
                        const Coord* circleOut, bool* swapped, bool trackAngle, bool radiusKnown);
// The end point of the arc, from the centre, with the rubber arc starting at the radius point.
bool InputArcEnd(const Coord* centre, const Coord* radiusPt, Coord* endPt, const Coord* circleIn,
                 const Coord* circleOut, bool trackAngle);

// A four-point contour: method 2 an axis-parallel rectangle from pt1 to the opposite corner, method 3
// a rotated rectangle (its first edge, then its width). coords gets the four corners.
bool InputRectPolygon(Coord* pt1, Coord coords[4], int16_t method);

// Snaps a room vertex to the walls: their sides (only where the reference line lies on a face) and
// their end points; a hit on a wall's outline corner is moved to the nearer of the two reference
// points on that side.
void SnapRoomVertex(tb::Point* pixel, Coord* modelPt, SnapRef* hit);
