// Sweeps (SWEEP) and tubes (TUBE): a planar profile carried along a 3D path, its copies joined into a
// band of faces with optional caps at both ends. SWEEP turns and scales the profile a little more at
// every path point; TUBE sets it in the plane that bisects the path's angle at every inner point and
// turns it by an angle per point. They fill the MakeSweep and MakeTube slots.
#pragma once

#include <cstdint>

#include "geom/transformations.h"
#include "script/body_build_state.h"

constexpr int16_t kSweepBodyType = 6100;
constexpr int16_t kTubeBodyType = 6200;

// The profile u, w (n points, a closed outline, in the plane of the path's first point), status 1
// making the band at a point smooth; the path x, y, z (m points, the second above the first); alpha
// the extra turn per path point (radians), scale the factor per path point (at least 0.00001). Mask
// bits: 0x01 start cap, 0x02 end cap, 0x10 and 0x20 the start and end profile edges visible, 0x40 all
// edges sharp. 0, or -1111 for refused values (nothing added) or when the model refuses an item
// (status bit 0x8000).
int16_t MakeSweep(int16_t mode, int16_t pen, int16_t material, int32_t n, double* u, double* w, int16_t* status,
                  int32_t m, double* x, double* y, double* z, double alpha, double scale, int16_t mask,
                  const Transf* tr, BodyBuildState* st);

// The profile u, w with a status per point (1 smooth; a point followed by one of negative status,
// which repeats its contour's start, ends a contour: holes follow the outline); the path x, y, z of m
// points (at least 4: the first and the last only give the directions at the ends) and a turning
// angle per path point (radians). The rings lie at the inner path points, each in the plane that
// bisects the path's bend there. Mask bits as MakeSweep. 0, or -1111 for refused values or a path
// that turns back on itself (nothing added) or when the model refuses an item (status bit 0x8000).
int16_t MakeTube(int16_t mode, int16_t pen, int16_t material, int32_t n, double* u, double* w, int16_t* status,
                 int32_t m, double* x, double* y, double* z, double* angles, int16_t mask, const Transf* tr,
                 BodyBuildState* st);
