/*
 * Subtracts polygon B from polygon A for callers that give and take points through callbacks. A
 * run copies both outlines into local lists, lets the engine read them and gathers the engine's
 * output in nested vectors. Once the engine has reported how A and B lie to each other, the
 * gathered pieces are replayed to the caller or dropped in favour of a result code. The tolerances
 * live in the engine, so they are set before a run.
 */
#include "geom/poly_boolean.h"

#include <cmath>
#include <vector>

#include "geom/poly_ops.h"
#include "geom/poly_tests.h"

namespace {

struct Input {
  std::vector<PolyVertex> v;
  PolyDesc d{};
};

// The result polygons of one run, kept until the relation says whether they are handed out.
struct Output {
  std::vector<std::vector<std::vector<Coord>>> polys;
  std::vector<std::vector<Coord>> cur;
};

const PolyVertex* InputVertex(void* ctx, int32_t i) {
  const Input* in = static_cast<Input*>(ctx);
  if (i < 0 || i >= static_cast<int32_t>(in->v.size())) return nullptr;
  return &in->v[static_cast<size_t>(i)];
}

int16_t KeepVertex(void* ctx, int32_t* slot, const PolyWorkVertex* w) {
  Output* out = static_cast<Output*>(ctx);
  // The hole flag opens a further contour; an outline carries no such mark, so an empty cur opens
  // the first one.
  if (out->cur.empty() || (w->flags & kPolyVertHoleStart) != 0) out->cur.emplace_back();
  out->cur.back().push_back(Coord{w->x, w->y});
  *slot = 0;
  return 0;
}

int16_t KeepPoly(void* ctx, PolyDesc*, const PolyDesc*) {
  Output* out = static_cast<Output*>(ctx);
  out->polys.push_back(std::move(out->cur));
  out->cur.clear();
  return 0;
}

bool Read(int32_t count, bool (*fn)(void*, int32_t, Coord*), void* ctx, Input* in) {
  in->v.clear();
  if (fn == nullptr) return false;
  for (int32_t i = 0; i < count; ++i) {
    Coord c;
    if (!fn(ctx, i, &c)) break;
    if (!std::isfinite(c.x) || !std::isfinite(c.y)) return false;
    PolyVertex v{};
    v.x = c.x;
    v.y = c.y;
    v.invLen = -1.0;
    in->v.push_back(v);
  }
  if (in->v.size() < 3) return false;
  in->v.back().flags = kPolyVertContourEnd;
  in->d.first = 0;
  in->d.last = static_cast<int32_t>(in->v.size()) - 1;
  // The engine compares the two boxes before it loads a vertex, so a wrong box could make it
  // answer apart for polygons that meet.
  DescBox(&in->d, InputVertex, in);
  return true;
}

}  // namespace

void ResetPolyBoolean(double distTol, double minLen, double fineEps, int32_t shortInv) {
  // InitPolyOps puts the default tolerances back, so it has to run before the caller's values are
  // set.
  InitPolyOps();
  SetPolyTolerances(distTol, minLen, fineEps, shortInv);
}

int16_t RunPolyDifference(const BoolPolyHdr& a, const BoolPolyHdr& b, const BoolCallbacks& cb, int16_t pen) {
  Input pa, pb;
  if (!Read(a.count, cb.pointA, cb.ctx, &pa) || !Read(b.count, cb.pointB, cb.ctx, &pb)) return kBoolBadInput;
  Output out;
  int16_t relation = kPolyRelApart;
  const int16_t res = PolyDifference(PolySource{&pa.d, InputVertex, &pa}, PolySource{&pb.d, InputVertex, &pb},
                                     PolySink{KeepVertex, &out, KeepPoly, &out}, &relation);
  if (res == 2 || res == 3) return kBoolBadInput;
  if (res != 0) return kBoolFailed;
  switch (relation) {
    case kPolyRelCross:
      for (const auto& poly : out.polys) {
        for (const auto& contour : poly) {
          for (size_t k = 0; k < contour.size(); ++k) {
            if (cb.emitPoint != nullptr) cb.emitPoint(cb.ctx, contour[k], k + 1 == contour.size());
          }
        }
        if (cb.endPoly != nullptr) cb.endPoly(cb.ctx, pen);
      }
      return kBoolCut;
    // The engine writes pieces in this case too; they stay in out and are dropped, as only a
    // crossing is replayed.
    case kPolyRelBInA: return kBoolBInsideA;
    case kPolyRelAInB:
    case kPolyRelSame: return kBoolAInsideB;
    default: return kBoolApart;
  }
}

void ReleasePolyBoolean() { FreePolyOps(); }
