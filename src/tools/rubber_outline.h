// The rubber figures that show an existing outline while it is edited: the outline of the polygon
// buffer (InputPolyBuf) moved, rotated or mirrored with the cursor, lines from a moved vertex to
// the other vertices, and an element polygon with one edge or its whole contour offset to the
// cursor. Drawn by DrwRubberBand after its point-to-point figures, in XOR like every rubber figure.
//
// In the polygon buffer a point whose x is 1e25 or more separates contours: the pen moves to the
// next point instead of drawing to it.
#pragma once

#include <cstdint>
#include <vector>

#include "database/record_layouts.h"
#include "geom/geom_types.h"

// What the polygon edit stores for the edge offset figure before it asks for the distance.
struct EdgeOffsetFigureRec {
  PolySubRec poly{};       // the element's polygon (its POLY block is read per figure)
  int32_t vertex = 0;      // the edge's first vertex
  Coord outNormal{};       // straight edge: the unit normal pointing away from the contour's interior
  uint8_t isArc = 0;       // curved edge: the distance is measured from the centre
  Coord centre{};
  double signedRadius = 0; // negative when the arc bulges into the contour
  double lastD = 0;        // the offset of the last draw pass (an erase draws it again)
  double lastGood = 0;     // the last offset the polygon accepted
  uint8_t goodValid = 0;
};
EdgeOffsetFigureRec& EdgeOffsetFigure();

// The edge offset figure: the offset of the cursor from the edge (recomputed on a draw pass, the
// last one on an erase), the polygon offset by it, drawn contour by contour. An offset the polygon
// refuses after an accepted one is drawn at the largest working offset, found by halving.
void DrwEdgeOffsetFigure(bool drawPass, const Coord& fixed, const Coord& cursor);

// The outline figures of the polygon buffer for the flags moveShape, rotateShape, mirrorShape and
// vertexRays; arcs (shapeIsArc) for the first three.
void DrwOutlineFigures(const Coord& fixed, const Coord& cursor);

// The per-edge arc angles that vertexRays reads when InputPtLast is negative (one per buffer point
// after point 0).
std::vector<double>& VertexRayArcs();
