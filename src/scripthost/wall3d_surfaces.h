// Wall quantities: the surfaces of the two faces of a wall piece less its openings and beyond its
// cutting planes, from the same face region the wall's body is built from, without building a body;
// and the clip ring, a wall elevation rectangle clipped by cutting planes, which other subsystems
// read as an outline.
//
// Openings are records of four doubles (x1, z1, x2, z2); cutting planes records of four doubles
// (a, b, c, d): the side a x + b y + c z > d is cut away. The first face runs from x1 to x2 at y = 0,
// the second from x4 to x3 at y = t; for a curved piece (radius above 0.00001) x is the arc length
// along the reference line and a face at offset y is (1 - y / radius) as long.
#pragma once

#include <cstdint>

#include "platform/toolbox/types.h"

// Both areas are set to 0 first; 0, or -1111 when the region's arrays cannot be had.
int16_t CalcWallSurfaces(int32_t holeCount, const double* holes, double height, double x1, double x2, double x3,
                         double x4, double t, double radius, int32_t cutCount, const double* cuts, double* areaA,
                         double* areaB);
// The same for a piece without openings and cuts.
int16_t CalcPlainWallSurfaces(double* areaA, double* areaB, double height, double x1, double x2, double x3, double x4,
                              double t, double radius);
// Area of the current face region (see wall3d_region.h) on one face: x from xFrom to xTo, at offset y,
// between zFrom and zTo, cut by the planes.
double CalcFaceArea(int32_t holeCount, int32_t cutCount, double xFrom, double xTo, double y, double zFrom, double zTo,
                    double radius, const double* cuts);

// The clip ring: the rectangle xFrom..xTo by zFrom..zTo clipped by the half-planes a[i] x + c[i] z <= d[i].
// InitClipRing prepares room for cutCount planes (false when it cannot be had). ClipFaceRect answers
// false when the whole rectangle lies outside some plane (cutFlags from that plane on are 0), true
// otherwise; cutFlags[i] becomes 1 when plane i cuts something off; with noClip the planes are only
// tested. CopyClipRing resizes the handle to count pairs of doubles (x, z) and copies the ring in its
// order from its start; false when the handle cannot grow.
bool InitClipRing(int32_t cutCount);
bool ClipFaceRect(int32_t cutCount, const double* a, double xFrom, double xTo, double zFrom, double zTo, const double* c,
                  const double* d, uint8_t* cutFlags, bool noClip);
bool CopyClipRing(int32_t* count, tb::Handle handle);
void FreeClipRing();
