// Intersections of lines, segments, circles, arcs and ellipses in the plan.
//
// Routines with two result points return them in one LineSeg (beg first, end second). Those that can
// find 0, 1 or 2 valid points return a bit set: 1 the first point is valid, 2 the second, 3 both.
// The *Tol variants take the tolerance from the caller (wall junctions and snapping work at other
// scales).
#pragma once

#include "geom/elem_edge.h"
#include "geom/geom_tolerances.h"
#include "geom/geom_types.h"

double Det2(double a, double b, double c, double d);  // a*d - b*c

bool LineLineInters(const LineSeg* seg1, const LineSeg* seg2, Coord* out);
bool LineLineIntersTol(const LineSeg* seg1, const LineSeg* seg2, Coord* out, double minLen);
bool SegSegInters(const LineSeg* seg1, const LineSeg* seg2, Coord* out);
bool SegSegIntersTol(const LineSeg* seg1, const LineSeg* seg2, Coord* out, double tol);

bool LineCircleInters(const Circle* circle, const LineSeg* line, LineSeg* out2);
bool LineCircleIntersTol(const Circle* circle, const LineSeg* line, LineSeg* out2, double tol);
int SegCircleInters(const Circle* circle, const LineSeg* seg, LineSeg* out2);
int SegCircleIntersTol(const Circle* circle, const LineSeg* seg, LineSeg* out2, double tol);
bool CircleCircleInters(const Circle* c1, const Circle* c2, LineSeg* out2);
bool CircleCircleIntersTol(const Circle* c1, const Circle* c2, LineSeg* out2, double tol);
int SegArcInters(const ElemEdge* edge, const LineSeg* seg, LineSeg* out2);
int SegArcIntersTol(const ElemEdge* edge, const LineSeg* seg, LineSeg* out2, double tol);
int ArcArcInters(const ElemEdge* edge1, const ElemEdge* edge2, LineSeg* out2);
int ArcArcIntersTol(const ElemEdge* edge1, const ElemEdge* edge2, LineSeg* out2, double tol);
bool LineEllipseInters(const Ellipse* ellipse, const LineSeg* line, LineSeg* out2);
void StretchFromLine(const LineSeg* axisLine, Coord* pt, double factor);
