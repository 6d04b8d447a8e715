// The polygon form of the planar polygon engine (geom/poly_ops.h) and the polygon tests
// (geom/poly_tests.h): a description record, vertices read through an accessor callback, and the
// two output callbacks of the set operations.
//
// Contours follow each other in index order from desc.first to desc.last; a contour ends at a vertex
// with flags bit 1 (and at desc.last), the next one starts at the following index. The first contour
// is the outline, later contours are holes (flags bit 0 on their first vertex).
#pragma once

#include <cstddef>
#include <cstdint>

// Vertex flag bits.
constexpr int16_t kPolyVertHoleStart = 0x1;   // first vertex of an inner contour
constexpr int16_t kPolyVertContourEnd = 0x2;  // last vertex of a contour
constexpr int16_t kPolyVertOnPlane = 0x8;     // the edge starting here lies on the cutting plane

// Description flag bit: the polygon's vertex order is reversed.
constexpr int16_t kPolyDescReversed = 0x1;

// A caller's description of a polygon. Callers may extend it with fields of their own after the box
// (derive from it); a result description starts as a copy of the head of its source description and
// polyOut receives the source too, so that the caller can carry its own fields over.
struct PolyDesc {
  int16_t flags;
  int16_t spare;
  int32_t value;
  int32_t first;  // index of the first vertex
  int32_t last;   // index of the last vertex
  // The box of the first contour.
  double xMin;
  double yMin;
  double xMax;
  double yMax;
  double zMin;
  double zMax;
};
static_assert(sizeof(PolyDesc) == 64);
static_assert(offsetof(PolyDesc, first) == 8 && offsetof(PolyDesc, xMin) == 16 && offsetof(PolyDesc, zMax) == 56);

// A vertex as callers store it. z is read only by PolyPlaneSide, SplitPolyByPlane and DescBox (and
// written by the split); everything else reads the 32-byte head up to invLen, so that a caller that
// never splits by a plane may store records of kPolyVertexHeadSize bytes.
struct PolyVertex {
  int16_t flags;
  int16_t spare;
  float value;    // carried along unchanged
  double x;
  double y;
  double invLen;  // 1 / length of the edge that starts here; -1 not computed; -2 too short
  double z;
};
static_assert(sizeof(PolyVertex) == 40);
constexpr size_t kPolyVertexHeadSize = 32;

// The head of a vertex (z left 0), read without touching the bytes of z.
inline PolyVertex PolyVertexHead(const PolyVertex* v) {
  PolyVertex h{};
  h.flags = v->flags;
  h.spare = v->spare;
  h.value = v->value;
  h.x = v->x;
  h.y = v->y;
  h.invLen = v->invLen;
  return h;
}
static_assert(offsetof(PolyVertex, x) == 8 && offsetof(PolyVertex, invLen) == 24 && offsetof(PolyVertex, z) == 32);

// A working vertex of the engine: the vertex fields up to invLen, then the engine's own.
struct PolyWorkVertex {
  int16_t flags;
  int16_t spare;
  float value;
  double x;
  double y;
  double invLen;
  int16_t state;     // kPolyState* bits
  int16_t spare2[2];
  int32_t origin;    // the caller's index of the vertex it was made from
  int32_t next;      // the following vertex of its contour
};
static_assert(sizeof(PolyWorkVertex) == 48);
static_assert(offsetof(PolyWorkVertex, state) == 32 && offsetof(PolyWorkVertex, origin) == 40);

// Working vertex state bits.
constexpr int16_t kPolyStateInside = 0x1;     // the edge starting here lies inside the other polygon
constexpr int16_t kPolyStateOutside = 0x2;    // ... outside it
constexpr int16_t kPolyStateBoundary = 0x4;   // on the other polygon's boundary, or a crossing
constexpr int16_t kPolyStateFromA = 0x100;
constexpr int16_t kPolyStateFromB = 0x200;
constexpr int16_t kPolyStateFirstContour = 0x400;
constexpr int16_t kPolyStateDropped = static_cast<int16_t>(0x8000);  // dropped as collinear on output

// The vertex of an index, or nil (the polygon is then refused). The engine reads only indexes from
// desc.first to desc.last.
using VertexAtProc = const PolyVertex* (*)(void* ctx, int32_t index);
// One kept result vertex: store it and write its index into *slot (the result's first field for the
// first vertex of a polygon, its last field for the others). Non-zero stops the output.
using VertexOutProc = int16_t (*)(void* ctx, int32_t* slot, const PolyWorkVertex* vertex);
// One result polygon is complete: desc holds the source's head with flags bit 0 cleared, the box of
// the result's outline and first/last as vertexOut stored them. Non-zero stops the output.
using PolyOutProc = int16_t (*)(void* ctx, PolyDesc* desc, const PolyDesc* source);

struct PolySource {
  const PolyDesc* desc;
  VertexAtProc vertexAt;
  void* ctx;
};

struct PolySink {
  VertexOutProc vertexOut;
  void* vertexCtx;
  PolyOutProc polyOut;
  void* polyCtx;
};
