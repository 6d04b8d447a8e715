// A Wall2 outline polygon read out of its POLY block, and the arc helpers that the Wall2 code shares.
//
// Outline points are 1-based; a closed outline of n points has point n equal to point 1. Edge i runs
// from point i to point NextOutlineVertex(i, n); an edge is curved when a PolyArc begins at its
// first point.
#pragma once

#include <cstdint>
#include <vector>

#include "database/record_layouts.h"
#include "geom/geom_types.h"

struct Wall2Poly {
  std::vector<Coord> pts;     // entries 0..n (0 unused)
  std::vector<PolyArc> arcs;
  int32_t n() const { return static_cast<int32_t>(pts.size()) - 1; }
  // The sweep of edge i (0 when straight); the index of its PolyArc in *arcIndex (-1 when none).
  double EdgeSweep(int32_t i, int32_t* arcIndex = nullptr) const;
};

// Reads the first contour of the POLY block named by the sub-record: false when the block is not
// sound, holds fewer than 3 points or its arcs name points outside it.
bool ReadWall2Poly(const PolySubRec& ref, Wall2Poly* out);

int32_t NextOutlineVertex(int32_t i, int32_t n);  // i + 1, or 1 when i is n - 1 or more
int32_t PrevOutlineVertex(int32_t i, int32_t n);  // i - 1, or n - 1 when i is below 2

// Appends the points of the arc from `from` to `to` with the sweep (positive counter-clockwise),
// without its first point, tessellated at the view scale; a sweep below 0.0001 or a failed centre
// appends `to` alone. False when memory ran out.
bool AppendWall2Arc(std::vector<Coord>* pts, Coord from, Coord to, double sweep);
// The point reached from p turned by angle about centre.
Coord RotateAbout(Coord centre, Coord p, double angle);
