// The arc and circle tool: a click in the plan makes an Arc (a circular arc) or a Circ (a full circle
// or an axis-parallel ellipse) by one of six input methods, the Info box's arc method:
//   0 centre, radius point, end point;   1 three points of the circle, then the arc's end;
//   2 a circle through or touching three points or element edges;   3 a chain of tangent lines and
//   arcs;   4 an ellipse frame from corner to corner;   5 an ellipse frame from its centre.
// An arc always runs counter-clockwise from its begin point to its end point: inputs that give a
// clockwise arc exchange the two points and report the arc as reversed, which only decides which of
// its arrows is which. The three-point and tangent-circle inputs serve the wall tool's curved walls
// too, with the wall tool's prompts.
#pragma once

#include <cstdint>

#include "geom/geom_types.h"

// The arc tool's routine (tool 22).
void InputArcCirc(Coord click);

// A new Circ from the arc settings about the centre: ratio is the x radius over the y radius (kept
// only when it differs from 1 by more than 0.0001, and then the ellipse flag is set). Drawn with its
// snap points unless its layer is hidden; not logged. Its index, or 0 when no record can be had.
int32_t NewCirc(Coord centre, double radius, double ratio, double axisAngle);
// A new Arc from the arc settings about the centre, from begin to end counter-clockwise, with the
// arc tool's arrows (either end's arrow may be disabled; reversed exchanges their ends). With roof
// set it takes the roof settings' pen and layer and line type 1. Grouped while automatic grouping
// runs, drawn with its snap points unless its layer is hidden; not logged. Its index, or 0.
int32_t NewArc(Coord centre, Coord begin, Coord end, bool begArrow, bool endArrow, bool reversed, bool roof);

// Kind 1: three points of a circle from the click, then the arc's end point (moved onto the circle);
// kind 2: the tangent circle, whose begin and end are both its first contact point. begin is the
// click on entry. True when the input was completed.
bool InputArcByPoints(Coord* centre, Coord* begin, Coord* end, bool* reversed, int16_t kind);
// The first point is the click; the second and third are asked. True when three distinct points
// gave a circle (collinear points beep).
bool InputCircle3Pt(Coord first, Coord* centre, Coord* second, Coord* third);
// Up to three picks, the first the click itself: a pick on a straight element edge or a dimension
// stands for that line, any other for its point; with a line among them a further point chooses the
// solution. The contact points in pick order. True when a circle was found.
bool InputTangentCircle(Coord firstPick, Coord* centre, Coord* contact1, Coord* contact2, Coord* contact3);
// The frame of an ellipse from the first point (fromCorner) or about it (first becomes the opposite
// corner). True when the input was completed and the frame is higher than 0.0001.
bool InputEllipseBox(bool fromCorner, Coord* first, Coord* second);

// One pick of the tangent circle: a point, or the line through the point along a straight edge.
struct TangentPick {
  Coord pt;
  Coord dirPt;  // a line: pt plus the edge's unit direction
  bool line;
};
// The pick at pt on the element of hit (a selection item): dimensions give their line through pt,
// straight element edges their line, anything else (curved edges, no element) the point.
TangentPick TangentPickOf(Coord pt, uint8_t hitKind, uint8_t hitFlag, int16_t hitSub, int32_t hitIndex);
// The circle of three picks; choice picks the solution when lines are among them. The contact
// points (feet of the perpendiculars on the lines) in pick order. False when none exists.
bool SolveTangentCircle(const TangentPick picks[3], Coord choice, Coord* centre, Coord contacts[3]);

// The tangent chain (method 3) and the outline tracing of the tracing key, which the line tool's
// chain input provides; until it is installed these clicks make nothing.
struct ArcChainInputs {
  void (*inputLineArcChain)(Coord click, int16_t tool) = nullptr;
  void (*traceElemWithLines)(int16_t tool) = nullptr;
};
ArcChainInputs& ArcChainRoutines();

// Hands the arc tool's routine to the tool dispatcher.
void InstallArcTool();
