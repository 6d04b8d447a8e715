// The plane fit of a 3D polygon, coplanarity, and a small dense linear solver and matrix inverse.
//
// Matrices are n x n doubles stored by rows (element (i, j) at i*n + j), n from 1 to 6.
#pragma once

#include <cstdint>

#include "geom/geom_types.h"

constexpr int16_t kGeomNoMemErr = -1111;  // the system's code for a failed solve or allocation

bool AreCoplanar4(Coord3D p1, Coord3D p2, Coord3D p3, Coord3D p4);

// Least-squares plane a*x + b*y + c*z = d of n points with a unit normal pointing to the side from
// which the points run counter-clockwise. Fewer than three points, or points on one line, give
// planar = degenerate = true and leave the coefficients alone.
int16_t CalcPolyPlane(int32_t n, const double* xs, const double* ys, const double* zs, bool* planar,
                      bool* degenerate, double* a, double* b, double* c, double* d);

// Both overwrite m (and rhs); only an exactly zero row fails.
int16_t SolveLinSys(int32_t n, double* m, double* rhs, double* x);
int16_t InvertMatrix(int32_t n, double* m, double* inv);
