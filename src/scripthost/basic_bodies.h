// Basic body generators of 3D runs: LIN_, RECT, CIRCLE, ARC, BLOCK/BRICK and CYLIND become model items of the body under
// construction, built in their local frame and moved by the current transformation. 0 or -1111.
#pragma once

#include <cstdint>

#include "geom/transformations.h"
#include "script/body_build_state.h"

int16_t MakeLin(int16_t mode, int16_t pen, int16_t lineType, double x1, double y1, double z1, double x2, double y2,
                double z2, const Transf* tr, BodyBuildState* st);
int16_t MakeBlock(int16_t mode, int16_t pen, int16_t material, double a, double b, double c, const Transf* tr,
                  BodyBuildState* st);
int16_t MakeRect(int16_t mode, int16_t pen, int16_t material, int16_t lineType, double a, double b, int16_t rectFlag,
                 double leftInset, double rightInset, const Transf* tr, BodyBuildState* st);
int16_t MakeCircle3D(int16_t mode, int16_t pen, int16_t material, int16_t lineType, int32_t unused, double r,
                     int16_t segments, const Transf* tr, BodyBuildState* st);
// Angles in radians.
int16_t MakeArc(int16_t mode, int16_t pen, int16_t material, int16_t lineType, int32_t unused, double cx, double cy,
                double r, double start, double end, int16_t segments, const Transf* tr, BodyBuildState* st);
int16_t MakeCylind(int16_t mode, int16_t pen, int16_t material, double h, double r, int16_t segments,
                   const Transf* tr, BodyBuildState* st);
