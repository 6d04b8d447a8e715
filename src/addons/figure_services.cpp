/*
 * Runs the polygon engine for add-ons. A service that takes a figure answers null pointers first,
 * then refuses if another is running, then copies the figure and lets the engine read the copy
 * through HostVertexAt. Set operations and normalising send their result out through SinkVertex
 * and SinkFigure while the engine is still at work, which is why gBusy stays set for the whole
 * call. The tolerance, set-up and release calls test that flag without setting it, and
 * ApiDecompPolygon does neither, as it calls no function of the add-on.
 */
#include "addons/figure_services.h"

#include <cmath>
#include <cstring>
#include <vector>

#include "geom/geom_types.h"
#include "geom/poly_ops.h"
#include "geom/poly_tests.h"
#include "geom/polygon_decomp.h"
#include "platform/toolbox/memory.h"

namespace {

constexpr int16_t kRefused = MX_API_UNSUPPORTED;

// A figure as the host copied it: its vertices from index 1 and its description over them.
struct HostFigure {
  PolyDesc desc{};
  std::vector<PolyVertex> verts;  // verts[0] unused
};

// Valid indices run from 1 to size - 1; index 0 and everything outside get null, never a
// neighbouring vertex.
const PolyVertex* HostVertexAt(void* ctx, int32_t index) {
  auto* f = static_cast<HostFigure*>(ctx);
  return index >= 1 && index < static_cast<int32_t>(f->verts.size()) ? &f->verts[static_cast<size_t>(index)] : nullptr;
}

// Copies the add-on's figure: false for an index range that is empty, reversed or too long, a null
// vertex or a coordinate that is not finite.
bool CopyFigure(const ApiFigure* fig, ApiVertexAtProc at, HostFigure* out) {
  if (fig->first > fig->last) return false;
  // Counted in 64 bits, since last - first can exceed 32 bits for extreme indices. A range of 5 to
  // 8 gives 4 vertices, asked for as 5 to 8 and stored in verts[1] to verts[4].
  const int64_t count = int64_t{fig->last} - fig->first + 1;
  if (count > MX_FIGURE_MAX_VERTS) return false;
  out->verts.assign(static_cast<size_t>(count) + 1, PolyVertex{});
  for (int64_t k = 0; k < count; ++k) {
    const ApiFigVertex* v = at(static_cast<int32_t>(fig->first + k));
    if (v == nullptr) return false;
    ApiFigVertex copy;
    // The vertex is taken over in one piece before it is tested, so the values tested are the
    // values stored, even if the accessor reuses one buffer for every answer.
    std::memcpy(&copy, v, sizeof copy);
    if (!std::isfinite(copy.x) || !std::isfinite(copy.y)) return false;
    PolyVertex& p = out->verts[static_cast<size_t>(k) + 1];
    p.flags = copy.flags;
    p.spare = copy.spare;
    p.value = copy.value;
    p.x = copy.x;
    p.y = copy.y;
    p.invLen = -1.0;  // the engine's own, computed afresh
    // Unlike x and y, a z that is not finite does not refuse the figure; it counts as 0.
    p.z = std::isfinite(copy.z) ? copy.z : 0.0;
  }
  out->desc.flags = fig->flags;
  out->desc.spare = fig->spare;
  out->desc.value = fig->value;
  out->desc.first = 1;
  out->desc.last = static_cast<int32_t>(count);
  // Comes last: the index range and the vertices must be in place before the box is worked out
  // from them.
  DescBox(&out->desc, HostVertexAt, out);
  return true;
}

// The add-on's output functions behind the engine's sink.
struct AddOnSink {
  ApiVertexOutProc vertexOut;
  ApiFigureOutProc figureOut;
};

// Hands one result vertex to the add-on. The record is zeroed first, so its padding and the fields
// not set here go out as 0. The index that the add-on gives the vertex returns to the engine
// through slot, and its return code is passed back unchanged.
int16_t SinkVertex(void* ctx, int32_t* slot, const PolyWorkVertex* v) {
  const auto* s = static_cast<AddOnSink*>(ctx);
  ApiFigVertex out;
  std::memset(&out, 0, sizeof out);
  out.flags = v->flags;
  out.spare = v->spare;
  out.value = v->value;
  out.x = v->x;
  out.y = v->y;
  out.invLen = v->invLen;
  int32_t index = 0;
  const int16_t r = s->vertexOut(&index, &out);
  *slot = index;
  return r;
}

int16_t SinkFigure(void* ctx, PolyDesc* desc, const PolyDesc*) {
  const auto* s = static_cast<AddOnSink*>(ctx);
  ApiFigure out;
  std::memset(&out, 0, sizeof out);
  out.flags = desc->flags;
  out.spare = desc->spare;
  out.value = desc->value;
  out.first = desc->first;
  out.last = desc->last;
  // The order is fixed by the add-on's record: the x and y minima, the x and y maxima, then the
  // two z values.
  const double box[6] = {desc->xMin, desc->yMin, desc->xMax, desc->yMax, desc->zMin, desc->zMax};
  std::memcpy(out.box, box, sizeof box);
  return s->figureOut(&out);
}

// One service at a time: an output function that calls back in is refused.
bool gBusy = false;
// Clears the flag on every way out of a service. It does not count, so a service must test gBusy
// before making one: a nested Busy would clear the flag of the outer call.
struct Busy {
  Busy() { gBusy = true; }
  ~Busy() { gBusy = false; }
};

// In the order that SetPolyTolerances takes its arguments.
double gSaved[4] = {};
bool gHaveSaved = false;

using TwoFigureOp = int16_t (*)(const PolySource&, const PolySource&, const PolySink&, int16_t*);

// The common body of union, intersection and difference; op is the only thing that varies. On an
// early refusal relation is left as the caller had it; once both figures are copied it starts at
// -1, which stays unless op sets it.
int16_t RunSetOp(TwoFigureOp op, const ApiFigure* a, ApiVertexAtProc atA, const ApiFigure* b, ApiVertexAtProc atB,
                 ApiVertexOutProc vertexOut, ApiFigureOutProc figureOut, int16_t* relation) {
  if (a == nullptr || atA == nullptr || b == nullptr || atB == nullptr || vertexOut == nullptr ||
      figureOut == nullptr || relation == nullptr) {
    return MX_API_NULL;
  }
  if (gBusy) return kRefused;
  Busy busy;
  HostFigure fa, fb;
  if (!CopyFigure(a, atA, &fa) || !CopyFigure(b, atB, &fb)) return kRefused;
  AddOnSink sink{vertexOut, figureOut};
  // Both the sink and the figure copies live on this stack frame, so op must be finished with them
  // when it returns.
  const PolySink out{SinkVertex, &sink, SinkFigure, &sink};
  *relation = -1;
  return op(PolySource{&fa.desc, HostVertexAt, &fa}, PolySource{&fb.desc, HostVertexAt, &fb}, out, relation);
}

}  // namespace

int16_t ApiSetIsectTolerances(double eps, double minLen, double fineEps, double shortInv) {
  // A change in the middle of an operation would have the engine compare the rest of a figure by
  // other tolerances than its beginning.
  if (gBusy) return kRefused;
  return SetPolyTolerances(eps, minLen, fineEps, shortInv);
}

int16_t ApiInitIsect() {
  if (gBusy) return kRefused;
  return InitPolyOps();
}

int16_t ApiFreeIsect() {
  // An output function must not release the engine's data under the operation that is calling it.
  if (gBusy) return kRefused;
  FreePolyOps();
  return 0;
}

int16_t ApiIsectFigures1(const ApiFigure* a, ApiVertexAtProc atA, ApiVertexOutProc vertexOut,
                         ApiFigureOutProc figureOut) {
  if (a == nullptr || atA == nullptr || vertexOut == nullptr || figureOut == nullptr) return MX_API_NULL;
  if (gBusy) return kRefused;
  Busy busy;
  HostFigure fa;
  if (!CopyFigure(a, atA, &fa)) return kRefused;
  AddOnSink sink{vertexOut, figureOut};
  return PolyNormalize(PolySource{&fa.desc, HostVertexAt, &fa}, PolySink{SinkVertex, &sink, SinkFigure, &sink});
}

int16_t ApiIsectFigures2(const ApiFigure* a, ApiVertexAtProc atA, const ApiFigure* b, ApiVertexAtProc atB,
                         int16_t* relation) {
  if (a == nullptr || atA == nullptr || b == nullptr || atB == nullptr || relation == nullptr) return MX_API_NULL;
  if (gBusy) return kRefused;
  Busy busy;
  HostFigure fa, fb;
  if (!CopyFigure(a, atA, &fa) || !CopyFigure(b, atB, &fb)) return kRefused;
  *relation = -1;
  return PolyRelation(PolySource{&fa.desc, HostVertexAt, &fa}, PolySource{&fb.desc, HostVertexAt, &fb}, relation);
}

int16_t ApiIsectFigures4(const ApiFigure* a, ApiVertexAtProc atA, const ApiFigure* b, ApiVertexAtProc atB,
                         ApiVertexOutProc vertexOut, ApiFigureOutProc figureOut, int16_t* relation) {
  return RunSetOp(PolyUnion, a, atA, b, atB, vertexOut, figureOut, relation);
}

int16_t ApiIsectFigures8(const ApiFigure* a, ApiVertexAtProc atA, const ApiFigure* b, ApiVertexAtProc atB,
                         ApiVertexOutProc vertexOut, ApiFigureOutProc figureOut, int16_t* relation) {
  return RunSetOp(PolyIntersect, a, atA, b, atB, vertexOut, figureOut, relation);
}

int16_t ApiIsectFigures16(const ApiFigure* a, ApiVertexAtProc atA, const ApiFigure* b, ApiVertexAtProc atB,
                          ApiVertexOutProc vertexOut, ApiFigureOutProc figureOut, int16_t* relation) {
  return RunSetOp(PolyDifference, a, atA, b, atB, vertexOut, figureOut, relation);
}

int16_t ApiPointInFigure(const ApiFigure* f, ApiVertexAtProc at, const ApiCoord* point, int16_t outerOnly,
                         int16_t* position) {
  if (f == nullptr || at == nullptr || point == nullptr || position == nullptr) return MX_API_NULL;
  if (gBusy) return kRefused;
  Busy busy;
  HostFigure copy;
  if (!CopyFigure(f, at, &copy) || !std::isfinite(point->x) || !std::isfinite(point->y)) return kRefused;
  *position = PointInPolygon(PolySource{&copy.desc, HostVertexAt, &copy}, Coord{point->x, point->y}, outerOnly != 0);
  return 0;
}

int16_t ApiFigureMeasure(const ApiFigure* f, ApiVertexAtProc at, double* area) {
  if (f == nullptr || at == nullptr || area == nullptr) return MX_API_NULL;
  if (gBusy) return kRefused;
  Busy busy;
  HostFigure copy;
  // PolyArea's result is halved below, so it is taken as twice the area: a rectangle of 2 by 3
  // comes back as 12 and is reported as 6.
  if (!CopyFigure(f, at, &copy)) return kRefused;
  *area = PolyArea(PolySource{&copy.desc, HostVertexAt, &copy}, nullptr) / 2.0;
  return 0;
}

// Splits contours into triangles. ends has contours + 1 entries, the first 0 and the last equal to
// points, and coords is read from index 1. With ends 0, 4, 7 the first contour is points 1 to 4
// and the second points 5 to 7.
int16_t ApiDecompPolygon(int32_t contours, const int32_t* ends, int32_t points, const ApiCoord* coords,
                         ApiTriangles* result) {
  if (ends == nullptr || coords == nullptr || result == nullptr) return MX_API_NULL;
  // Emptied before the checks, so that a refused call leaves no old pointer in the result.
  result->count = 0;
  result->coords = nullptr;
  // These bounds must hold before ends is read, because contours decides how many entries are
  // copied from it.
  if (contours < 1 || points < 3 || points > MX_FIGURE_MAX_VERTS || contours > points) return kRefused;
  // The arrays are read once, into the host's copies, and checked there.
  std::vector<int32_t> e(ends, ends + contours + 1);
  if (e[0] != 0 || e[static_cast<size_t>(contours)] != points) return kRefused;
  for (int32_t k = 1; k <= contours; ++k) {
    // At least three points a contour also makes the ends rise, so between 0 and points each of
    // them is a valid index.
    if (e[static_cast<size_t>(k)] - e[static_cast<size_t>(k) - 1] < 3) return kRefused;
  }
  std::vector<Coord> c(static_cast<size_t>(points) + 1);
  for (int32_t k = 1; k <= points; ++k) {
    c[static_cast<size_t>(k)] = Coord{coords[k].x, coords[k].y};
    if (!std::isfinite(c[static_cast<size_t>(k)].x) || !std::isfinite(c[static_cast<size_t>(k)].y)) return kRefused;
  }
  Coord* out = nullptr;
  const int32_t n = TriangulatePoly(contours, e.data(), points, c.data(), &out);
  if (n < 0) return kRefused;
  static_assert(sizeof(Coord) == sizeof(ApiCoord));
  result->count = n;
  // The triangles go out in the block TriangulatePoly made, without a copy, and nothing here
  // releases it. The cast relies on both coordinate types having one layout, of which the
  // assertion checks the size.
  result->coords = reinterpret_cast<ApiCoord*>(out);
  return 0;
}

// Holds one set only: a second save before the restore replaces the first.
void SaveFigureTolerances() {
  gSaved[0] = PolyEps();
  gSaved[1] = PolyMinLen();
  gSaved[2] = PolyFineEps();
  gSaved[3] = PolyShortInv();
  gHaveSaved = true;
}

void RestoreFigureTolerances() {
  // Without a save there is nothing to put back, and a second restore does nothing, so the
  // tolerances are never set from the zeros gSaved starts with.
  if (!gHaveSaved) return;
  SetPolyTolerances(gSaved[0], gSaved[1], gSaved[2], gSaved[3]);
  gHaveSaved = false;
}
