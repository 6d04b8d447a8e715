// The wall slots of 3D runs: WALL_ (MakeWall) and CWALL_ and BWALL_ (MakeCWall). Each closes the body
// before, resolves the wall's materials into model materials, and hands the piece to the wall box
// builder (scripthost/wall3d_box.h) when it has no openings, cuts or curvature, else to the wall
// builder with openings (scripthost/wall3d_holes.h).
//
// The materials are first face, second face, horizontal faces and end faces; a wall thinner than
// 0.00001 is one face and takes the first face's material everywhere. 0, or -1111.
#pragma once

#include <cstdint>

#include "geom/transformations.h"
#include "script/body_build_state.h"

// WALL_: numbers 1..6 are height, x1, x2, x3, x4, t; flag 8 asks for the slanted top given by numbers2
// (xRise, xFall, zStart, zEnd); flags 9..14 show the sides; n openings of four doubles with four flag
// bytes each (left, bottom, right, top frame shown).
int16_t MakeWall(int16_t mode, int16_t pen, const int16_t* materials, const double* numbers, int16_t flag8,
                 const int16_t* flags, const double* numbers2, int32_t n, double* openings, int16_t* openingFlags,
                 const Transf* tr, BodyBuildState* st);
// CWALL_ and BWALL_: numbers are height, x1, x2, x3, x4, t and the radius (0 for a straight piece);
// integers the four side masks; n holes of four doubles with one flag word each; m cutting records of
// four doubles.
int16_t MakeCWall(int16_t mode, int16_t pen, const int16_t* materials, const double* numbers, int16_t segments,
                  const int16_t* integers, int32_t n, double* holes, int16_t* holeCodes, int32_t m, double* lines,
                  const Transf* tr, BodyBuildState* st);

// The wide arc of an exchange drawing's bodies: a ring segment about (cx, cy) from start to end
// (radians) whose width changes evenly from w1 to w2, as a flat polygon, or extruded by h; a width of
// 0 makes a pointed end. Its segments as ARC's. The prism generator's result, the polygon check's when
// it refuses the outline, or -1111.
constexpr int32_t kMaxWideArcSegments = 16384;
// Lower cap, closed sides, lower and upper edges visible, upper cap.
constexpr int16_t kWideArcMask = 55;
int16_t MakeWideArc(int16_t pen, int16_t material, double cx, double cy, double h, double r, double start, double end,
                    double w1, double w2, int16_t resolution, const Transf* tr, BodyBuildState* st);
