// Basic body generators of 3D runs: LIN_, RECT, CIRCLE, ARC, BLOCK/BRICK and CYLIND become model items of the body under
// construction, built in their local frame and moved by the current transformation. 0 or -1111.
#pragma once

#include <cstdint>

#include "geom/geom_types.h"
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

// The faces of an exchange drawing: a triangle, and a four-point face that stays whole when it is plane
// (or keepWhole) and is otherwise split along P1-P3 into two triangles (the diagonal with edge status
// 3, body status bit 0x0002). Visibility bit i set: edge i hidden (status 1). A face whose sides
// vanish makes nothing (0); a triangle spanning no plane gets its edges only.
int16_t MakeTriFace(int16_t mode, int16_t pen, int16_t material, const Coord3D p[3], uint16_t hidden,
                    const Transf* tr, BodyBuildState* st);
int16_t MakeQuadFace(int16_t mode, int16_t pen, int16_t material, const Coord3D p[4], bool keepWhole,
                     uint16_t hidden, const Transf* tr, BodyBuildState* st);
// A band of height h (its bottom at min(0, h)) along the arc of radius r about (cx, cy) from start to
// end (radians), its segment count as ARC's; closed into a solid sector in solid models. Body type
// count + 300.
int16_t MakeThickArc(int16_t mode, int16_t pen, int16_t material, double cx, double cy, double h, double r,
                     double start, double end, int16_t segments, const Transf* tr, BodyBuildState* st);
