// Rubber band figures: while a tool waits for a further point, the figure that the point would make
// is drawn between the fixed point and the cursor: arcs and circles of several constructions, a
// spline through the points entered so far, rectangles, ovals and quadrilaterals. One routine,
// DrwRubberBand, draws them all; the rubber mode flags, which the tool sets before it asks for the
// point and clears afterwards, choose the figure. Everything is XOR with a gray pattern, so drawing a
// figure again with the same arguments erases it.
//
// The figures read the points entered so far (InputPtsHdl: SnapInputs().inputPts, the last one is
// InputPtLast) and the four corners of a quadrilateral in the polygon buffer (InputPolyBuf,
// base/handle_utils.h).
#pragma once

#include <cstdint>
#include <vector>

#include "geom/geom_types.h"
#include "platform/toolbox/quickdraw_types.h"

// The rubber mode flags (1 = on), cleared by the input reset and saved and restored as a block by
// the code that interrupts a running input with another one.
struct RubberModeFlags {
  uint8_t chainArc;       // arc of a line-and-arc chain through the two points entered and the cursor
  uint8_t cornerRect;     // quadrilateral with one fixed corner and two fixed sides, the cursor opposite
  uint8_t edgeSlide;      // quadrilateral whose first edge moves through the cursor
  uint8_t perpCorner;     // two legs from the cursor: perpendicular, then to point 2
  uint8_t arcSweep;       // arc of a known circle from its start angle to the cursor's angle
  uint8_t arcRadius;      // circle (or the current arc) whose radius follows the cursor
  uint8_t arcThreePt;     // circle or arc through the two entered points and the cursor
  uint8_t tangentCircle;  // circle tangent to the chosen lines, placed by the cursor
  uint8_t spline;         // spline through the entered points and the cursor
  uint8_t rect;           // axis-parallel rectangle from the fixed point to the cursor
  uint8_t ovalCorner;     // oval in that rectangle
  uint8_t ovalCentre;     // oval about the fixed point with a corner at the cursor
  uint8_t edgeOffsetContour;
  uint8_t edgeOffsetSingle;
  uint8_t moveShape;
  uint8_t rotateShape;
  uint8_t mirrorShape;
  uint8_t vertexRays;
  uint8_t bezierPoint;
  uint8_t bezierHandle;
  uint8_t splineVertex;
  uint8_t shapeIsArc;
  uint8_t shapeIsSpline;
  uint8_t arcOnly;          // arcThreePt: the arc between the two points on the cursor's side
  int16_t tangentCount;     // tangentCircle: 1..3 lines; splineVertex: the moved vertex (0-based)
  uint8_t closedSplineOpt;  // the spline tool's closed-spline setting
  uint8_t frontHandle;      // bezierHandle: the handle towards the next point follows the cursor
};
RubberModeFlags& RubberModes();
void ClearRubberModes();

// The circle work record of the arc figures. Angles are int16 degrees in the convention of
// PtToAngle on pixRect (0 up, clockwise).
struct RubberCircleRec {
  Coord centre;
  double radius;
  tb::Rect pixRect;
  int16_t startAngle;
  int16_t curAngle;
  int16_t prevSweep;
  uint8_t sweepDir;      // the side of the arc drawn by arcSweep
  uint8_t sweepDirInit;  // and its initial value
  Coord startDir;        // the direction from the fixed point that rotateShape measures from
};
RubberCircleRec& RubberCircle();

// The lines to which tangentCircle's circle is tangent (tangentCount of them).
LineSeg* RubberTangentLines();

// The curved-wall band: with the band flag set the arc figures show the two faces of the wall
// being drawn (its thickness and first face offset come from the wall settings of the rubber wall,
// tools/rubber_wall.h).
uint8_t& RubberWallBand();

// The outgoing handle point of each entered spline point (beside InputPtsHdl).
std::vector<Coord>& InputHandlePts();

// Draws the figure of the current flags between fixed and cursor (model points); fixed3D and
// cursor3D are not used in plan windows. drawPass is true for a new cursor position and false for
// erasing the previous one: only a draw pass recomputes cached values (band insets, sweep side).
// Nothing is drawn when no figure flag is set; the pen is left normal.
void DrwRubberBand(const Coord* fixed, const Coord* cursor, const Coord3D* fixed3D, const Coord3D* cursor3D, bool drawPass);

// One cubic segment (begin point, begin handle, end handle, end point) in 20 straight pieces; with
// the camera tool the handles are first pulled towards their points by the camera settings' factor.
struct CubicSegRec {
  Coord p[4];
};
void DrwCubic(const CubicSegRec* seg);
// Segment index of the spline being edited, from InputPtsHdl and InputHandlePts.
void DrwBezierSeg(int32_t index);
