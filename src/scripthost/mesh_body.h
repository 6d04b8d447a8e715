// Meshes (MESH), a height field over a rectangle that a base and four sides can close into a solid,
// and Coons patches (COONS), a surface spanned by four boundary curves. Both make a grid of vertices
// with smooth row and column edges and faces of one or two triangles per cell. They fill the MakeMesh
// and MakeCoons slots.
#pragma once

#include <cstdint>

#include "geom/transformations.h"
#include "script/body_build_state.h"

constexpr int16_t kMeshBodyType = 7100;
constexpr int16_t kCoonsBodyType = 7200;

// A grid of m by n points over sizeX by sizeY, heights z row by row (the m points of the row at y = 0
// first). Mask bits: 0x01 base face, 0x04 side faces, 0x10 base and side edges visible, 0x20 all grid
// edges visible, 0x40 all edges sharp. 0, or -1111 for refused values (nothing added) or when the model
// refuses an item (status bit 0x8000).
int16_t MakeMesh(int16_t mode, int16_t pen, int16_t material, double sizeX, double sizeY, int32_t m, int32_t n,
                 double* z, int16_t mask, const Transf* tr, BodyBuildState* st);

// values: curves 1 and 2 of n points, then curves 3 and 4 of m points, x, y and z each; curve 1 and 3
// start at one corner, 1 ends where 4 starts, 2 starts where 3 ends, 2 and 4 end at one corner. Mask
// bits 0x04, 0x08, 0x10, 0x20 make the first and last rows and the first and last columns visible, 0x40
// all edges sharp. 0, or -1111 as MakeMesh.
int16_t MakeCoons(int16_t mode, int16_t pen, int16_t material, int32_t n, int32_t m, double* values, int16_t mask,
                  const Transf* tr, BodyBuildState* st);
