// The current camera path as a sequence of frames: between every two consecutive cameras of the
// current camera set a fixed number of frames, each with its camera position, target, sun angles,
// view cone and roll, interpolated along straight lines or along the smooth plan curve that the
// cameras' handles shape. The path drawing and the fly-through recompute it before they read it.
#pragma once

#include <cstdint>

#include "geom/geom_types.h"
#include "platform/toolbox/memory.h"

// One frame of the path (80 bytes).
struct CamPathFrame {
  double x, y, z;
  double tx, ty, tz;
  double azimuth;    // sun azimuth, degrees
  double altitude;   // sun altitude, degrees
  double viewCone;   // degrees
  double rollAngle;  // degrees
};
static_assert(sizeof(CamPathFrame) == 80);

// The most frames a path table holds; a longer path leaves the table empty.
constexpr int64_t kMaxCamPathFrames = 1000000;

// The frame table: the animation settings' path handle (nil until first computed).
tb::Handle& CamPathFrames();
// Recomputes the frame table from the current camera set and its path settings: fewer than two
// cameras, or a path beyond kMaxCamPathFrames, leave it empty.
void CalcCamPath();
// Frees the frame table.
void FreeCamPathFrames();

// a to b by t in degrees, the shorter way round when the whole-degree difference exceeds 180.
double LerpAngleDeg(double a, double b, double t);
double LerpAngleRad(double a, double b, double t);
void Lerp3D(const Coord3D* p0, const Coord3D* p1, Coord3D* out, double t);
// The power form of the cubic Bezier curve P0..P3 per coordinate: ((a t + b) t + c) t + P0.
void BezierCoefs(const Coord* p0, const Coord* p1, const Coord* p2, const Coord* p3, double* ax, double* bx,
                 double* cx, double* ay, double* by, double* cy);
void EvalCubic2D(Coord* out, double ax, double bx, double cx, double dx, double ay, double by, double cy, double dy,
                 double t);
// The heading the path's view direction is measured from on a segment (0 where the tangent vanishes).
double PathHeading(double ax, double bx, double cx, double ay, double by, double cy, double t);
// The cubic height curve zA + t (c + t (b/2 + t a/3)) from zA to zB with slopes from the neighbours'
// heights; a, b and c all 0 for a flat segment.
void HermiteSlopes(double* a, double* b, double previous, double zA, double zB, double next, double* c);
