// The grid mesh of the drawing conversions: a mesh of rows by columns points (closed in either
// direction on request) built into edges and faces, points that lie too close together merged, and
// handed to callbacks of the caller rather than to the model. The drawing-exchange add-on calls it
// through the conversion table (scripthost/exchange.h) with callbacks of its choice.
//
// Points are numbered from 1 in the order handed to addVert (row by row); an edge's points are offset
// by the body's vertex count and its polygons (-1: none) by the body's polygon count; a polygon's edge
// references are signed (negative: the edge runs backwards) and offset away from 0 by the body's edge
// count. Cells whose four corners are not in one plane become two triangles across a diagonal edge of
// status 2.
#pragma once

#include <cstdint>

#include "platform/toolbox/types.h"

struct BodyBuildState;

using ConvMeshBeginProc = int16_t (*)(BodyBuildState* st, int16_t pen);
using ConvMeshVertProc = int16_t (*)(int32_t word, double x, double y, double z, int32_t tag);
using ConvMeshEdgeProc = int16_t (*)(int16_t pen, int32_t v1, int32_t v2, int32_t pgon1, int32_t pgon2,
                                     int16_t status);
using ConvMeshPgonProc = int16_t (*)(int16_t material, int32_t n, const int32_t* edges, int16_t status,
                                     int32_t tag);

// The most points one mesh may have: a count read from a drawing never drives a larger allocation.
constexpr int32_t kMaxConvMeshPoints = 1 << 20;

// x, y and z hold rows times columns doubles each; smoothFlag and the closed flags are bytes (0 off).
// Without a state (the 2D pass of a conversion, which builds no body) the points are numbered from 1
// and no body state is written. 0, or -1111 (counts out of range, handles too short, memory short,
// beginBody negative, or the last callback answering negatively).
int16_t GenConvMesh(int32_t word1, int16_t pen, int16_t material, int32_t rows, int32_t columns, tb::Handle x,
                    tb::Handle y, tb::Handle z, uint8_t closedRows, uint8_t closedColumns, uint8_t smoothFlag,
                    ConvMeshBeginProc beginBody, ConvMeshVertProc addVert, ConvMeshEdgeProc addEdge,
                    ConvMeshPgonProc addPgon, int32_t tag, BodyBuildState* st);
