#include "scripthost/fprism_body.h"

#include <algorithm>
#include <cmath>
#include <new>
#include <vector>

#include "M/store/model_arrays.h"
#include "base/fail_code.h"
#include "scripthost/body_builder.h"
#include "scripthost/contour_emitter.h"
#include "scripthost/model_builder.h"
#include "scripthost/roof_planes3d.h"
#include "scripthost/surf_gen_frame.h"

namespace {

// The contours of the prism, each once without a repeated end point, the outline counter-clockwise
// and the holes clockwise; status -1 on each contour's last point.
struct Outline {
  std::vector<double> x, y;
  std::vector<int16_t> status;
  std::vector<PlanContour> contours;
};

int16_t MakeOutline(int32_t n, const double* x, const double* y, const int16_t* status, Outline* o) {
  std::vector<PlanContour> given;
  if (SplitPlanContours(n, x, y, status, &given) != 0) return kFail;
  try {
    for (size_t c = 0; c < given.size(); c++) {
      const PlanContour& k = given[c];
      const double area = PlanContourArea2(x, y, k);
      const bool reverse = c == 0 ? area < 0 : area > 0;
      const int32_t first = static_cast<int32_t>(o->x.size());
      for (int32_t t = 0; t < k.count; t++) {
        const int32_t i = k.first + (reverse ? k.count - 1 - t : t);
        o->x.push_back(x[i]);
        o->y.push_back(y[i]);
        o->status.push_back(t == k.count - 1 ? -1 : 0);
      }
      o->contours.push_back(PlanContour{first, k.count});
    }
  } catch (const std::bad_alloc&) {
    return kFail;
  }
  return 0;
}

// The level heights and slopes of the top edge's profile.
void MakeProfile(double thickness, double angle, double bevelHeight, std::vector<double>* heights,
                 std::vector<double>* slopes) {
  const int32_t m = static_cast<int32_t>(heights->size());
  if (angle > 0) {
    (*heights)[0] = thickness - bevelHeight, (*heights)[1] = thickness;
    (*slopes)[0] = angle, (*slopes)[1] = 0;
    return;
  }
  // A quarter circle: level k at the angle k / (m - 1) of the quarter, each chord's slope.
  for (int32_t k = 0; k < m; k++) {
    (*heights)[static_cast<size_t>(k)] = thickness + bevelHeight * (std::sin(k / double(m - 1) * M_PI / 2) - 1);
    (*slopes)[static_cast<size_t>(k)] = k < m - 1 ? (2.0 * m - 3 - 2 * k) / (2.0 * m - 2) * 90 : 0;
  }
}

void InitPrivateState(BodyBuildState* p, int16_t modelKind) {
  *p = BodyBuildState{};
  p->modelKind = modelKind;
  p->bodyType = kBodyTypeUnset;
  p->pgonLast = p->pedgLast = p->edgeLast = p->vertLast = p->vectLast = -1;
}

void ExtendRange(int32_t* first, int32_t* last, int32_t pFirst, int32_t pLast) {
  if (pFirst == 0 || pLast < pFirst) return;
  if (*first == 0 || *last < *first) *first = pFirst;
  *last = pLast;
}

bool Follows(int32_t first, int32_t last, int32_t pFirst, int32_t pLast) {
  if (pFirst == 0 || pLast < pFirst || first == 0 || last < first) return true;
  return pFirst == last + 1;
}

// Moves the items made on the private state onto the run's body: into an empty body they come as
// they are; behind the items of a body they are renumbered by that body's counts.
int16_t MergeState(BodyBuildState* st, const BodyBuildState& p) {
  if (st->vertFirst == 0 || st->vertFirst > st->vertLast) {
    st->bodyExtra = p.bodyExtra;
    st->bodyPen = p.bodyPen;
    st->bodyMat = p.bodyMat;
    st->pgonFirst = p.pgonFirst, st->pgonLast = p.pgonLast;
    st->pedgFirst = p.pedgFirst, st->pedgLast = p.pedgLast;
    st->edgeFirst = p.edgeFirst, st->edgeLast = p.edgeLast;
    st->vertFirst = p.vertFirst, st->vertLast = p.vertLast;
    st->vectFirst = p.vectFirst, st->vectLast = p.vectLast;
    st->sumPgons = p.sumPgons, st->sumPedgs = p.sumPedgs, st->sumEdges = p.sumEdges;
    std::copy(p.coorRef, p.coorRef + 4, st->coorRef);
    st->coorKind = p.coorKind;
    return 0;
  }
  // The private items must lie right behind the body's, or the renumbered body would not be whole.
  if (!Follows(st->vertFirst, st->vertLast, p.vertFirst, p.vertLast) ||
      !Follows(st->edgeFirst, st->edgeLast, p.edgeFirst, p.edgeLast) ||
      !Follows(st->pgonFirst, st->pgonLast, p.pgonFirst, p.pgonLast) ||
      !Follows(st->pedgFirst, st->pedgLast, p.pedgFirst, p.pedgLast) ||
      !Follows(st->vectFirst, st->vectLast, p.vectFirst, p.vectLast))
    return kFail;
  const int32_t nv = gen_items::Count(st->vertFirst, st->vertLast), ne = gen_items::Count(st->edgeFirst, st->edgeLast);
  const int32_t np = gen_items::Count(st->pgonFirst, st->pgonLast), npe = gen_items::Count(st->pedgFirst, st->pedgLast);
  const int32_t nvec = gen_items::Count(st->vectFirst, st->vectLast);
  for (int32_t i = p.pedgFirst; i <= p.pedgLast && i > 0; i++) {
    int32_t* e;
    GetPedg(&e, i);
    if (*e > 0) *e += ne;
    else if (*e < 0) *e -= ne;
  }
  for (int32_t i = p.edgeFirst; i <= p.edgeLast && i > 0; i++) {
    ModelEdge* e;
    GetEdge(&e, i);
    e->v1 += nv, e->v2 += nv;
    if (e->pgon1 >= 0) e->pgon1 += np;
    if (e->pgon2 >= 0) e->pgon2 += np;
  }
  for (int32_t i = p.pgonFirst; i <= p.pgonLast && i > 0; i++) {
    ModelPgon* g;
    GetPgon(&g, i);
    g->pedgFirst += npe, g->pedgLast += npe;
    if (g->ivect > 0) g->ivect += nvec;
    else if (g->ivect < 0) g->ivect -= nvec;
  }
  ExtendRange(&st->pgonFirst, &st->pgonLast, p.pgonFirst, p.pgonLast);
  ExtendRange(&st->pedgFirst, &st->pedgLast, p.pedgFirst, p.pedgLast);
  ExtendRange(&st->edgeFirst, &st->edgeLast, p.edgeFirst, p.edgeLast);
  ExtendRange(&st->vertFirst, &st->vertLast, p.vertFirst, p.vertLast);
  ExtendRange(&st->vectFirst, &st->vectLast, p.vectFirst, p.vectLast);
  return 0;
}

// After a failure the items already made still join the body's ranges, so that the body (marked
// failed) is cut back whole.
int16_t Abandon(BodyBuildState* st, const BodyBuildState& p) {
  if (st->vertFirst == 0 || st->vertFirst > st->vertLast) {
    MergeState(st, p);
  } else {
    ExtendRange(&st->pgonFirst, &st->pgonLast, p.pgonFirst, p.pgonLast);
    ExtendRange(&st->pedgFirst, &st->pedgLast, p.pedgFirst, p.pedgLast);
    ExtendRange(&st->edgeFirst, &st->edgeLast, p.edgeFirst, p.edgeLast);
    ExtendRange(&st->vertFirst, &st->vertLast, p.vertFirst, p.vertLast);
    ExtendRange(&st->vectFirst, &st->vectLast, p.vectFirst, p.vectLast);
  }
  st->status |= kBodyAddFailed;
  EmitContourEdge(kEmitEnd, false, nullptr);
  return kFail;
}

// An edge from point a to point b of the outline at heights za and zb. Each point's vertices go under
// its point number as key (the roof planes key their first level alike), so that a search scans only
// the few entries of one point: with one key for all, building a large outline would take time
// growing with the square of its points.
int16_t EmitEdge(int16_t op, const Outline& o, int32_t a, double za, int32_t b, double zb, int32_t vect,
                 BodyBuildState* p) {
  const size_t ia = static_cast<size_t>(a), ib = static_cast<size_t>(b);
  ContourEdgeRec r{o.x[ia], o.y[ia], za, o.x[ib], o.y[ib], zb, a, b, vect, p};
  return EmitContourEdge(op, false, &r);
}

}  // namespace

int16_t MakeFPrism(int16_t, int16_t pen, int16_t topMat, int16_t secondMat, int16_t sideMat, int16_t bevelMat,
                   int32_t n, double* x, double* y, int16_t* status, double thickness, double angle,
                   double bevelHeight, int16_t segments, const Transf* tr, BodyBuildState* st) {
  // Checks, before anything is added.
  if (st == nullptr || x == nullptr || y == nullptr || n < 3 || n > surf_gen::kMaxSurfPoints) return kFail;
  if (!surf_gen::AllFinite(x, n) || !surf_gen::AllFinite(y, n) || !surf_gen::AllFinite({thickness, angle, bevelHeight}))
    return kFail;
  if (!(thickness > 0) || !(bevelHeight > 0) || !(bevelHeight <= thickness) || !(angle >= 0) || !(angle < 90))
    return kFail;
  if (angle == 0 && (segments < 1 || segments > surf_gen::kMaxSurfSegments)) return kFail;
  const int32_t levels = angle == 0 ? segments + 1 : 2;
  if (std::fabs(x[0] - x[n - 1]) < surf_gen::kSame && std::fabs(y[0] - y[n - 1]) < surf_gen::kSame) n--;
  Outline o;
  std::vector<double> heights, slopes;
  try {
    heights.assign(static_cast<size_t>(levels), 0.0);
    slopes.assign(static_cast<size_t>(levels), 0.0);
  } catch (const std::bad_alloc&) {
    return kFail;
  }
  if (MakeOutline(n, x, y, status, &o) != 0) return kFail;
  const int32_t nc = static_cast<int32_t>(o.x.size());
  MakeProfile(thickness, angle, bevelHeight, &heights, &slopes);
  if (CheckRoofPlanes3D(nc, o.x.data(), o.y.data(), o.status.data(), levels, heights.data(), slopes.data()) != 0)
    return kFail;
  if (!surf_gen::CountsFit({static_cast<int64_t>(nc) * (levels + 1) * 4}) ||
      !surf_gen::CountsFit({static_cast<int64_t>(nc) * (levels + 2)}))
    return kFail;

  ContourEdgeRec begin{};
  begin.keyA = 2 * nc;
  if (EmitContourEdge(kEmitBegin, false, &begin) != 0) return kFail;
  BodyBuildState p;
  InitPrivateState(&p, st->modelKind);
  int16_t mat[4] = {0, 0, 0, 0};  // top, bottom, sides, bevel
  if (st->modelKind != 0) {
    const int16_t given[4] = {topMat, secondMat, sideMat, bevelMat};
    for (int k = 0; k < 4; k++) {
      if (ResolveMaterial(pen, given[k], &mat[k]) != 0) {
        EmitContourEdge(kEmitEnd, false, nullptr);
        st->status |= kBodyAddFailed;
        return kFail;
      }
    }
  }
  int32_t bottomNormal = 0;
  if (st->modelKind != 0) {
    const int32_t rel = AddStateVect(&p, 0, 0, -1);
    if (rel < 0) return Abandon(st, p);
    bottomNormal = rel + 1;
  }

  // The bottom face at z = 0, every contour walked backwards so that the face looks down.
  SetContourEmitterAttrs(pen, mat[0], mat[1]);
  bool first = true;
  for (size_t c = 0; c < o.contours.size(); c++) {
    const PlanContour& k = o.contours[c];
    const int32_t s = k.first, e = k.first + k.count - 1;
    for (int32_t i = e; i > s; i--) {
      if (EmitEdge(first ? kEmitFirst : kEmitEdge, o, i, 0, i - 1, 0, 0, &p) != 0) return Abandon(st, p);
      first = false;
    }
    const bool lastContour = c + 1 == o.contours.size();
    if (EmitEdge(lastContour ? kEmitLastPgon : kEmitLastContour, o, s, 0, e, 0, bottomNormal, &p) != 0)
      return Abandon(st, p);
  }

  // The vertical faces up to the start of the bevel.
  const double hv = thickness - bevelHeight;
  if (hv > 0) {
    SetContourEmitterAttrs(pen, mat[0], mat[2]);
    for (const PlanContour& k : o.contours) {
      for (int32_t t = 0; t < k.count; t++) {
        const int32_t i = k.first + t, j = k.first + (t + 1) % k.count;
        if (EmitEdge(kEmitFirst, o, i, 0, j, 0, 0, &p) != 0 || EmitEdge(kEmitEdge, o, j, 0, j, hv, 0, &p) != 0 ||
            EmitEdge(kEmitEdge, o, j, hv, i, hv, 0, &p) != 0 || EmitEdge(kEmitLastPgon, o, i, hv, i, 0, 0, &p) != 0)
          return Abandon(st, p);
      }
    }
  }

  // The bevel or rounding and the top.
  SetContourEmitterAttrs(pen, mat[0], mat[3]);
  if (GenRoofPlanes3D(nc, o.x.data(), o.y.data(), o.status.data(), levels, heights.data(), slopes.data(),
                      thickness, &p) < 0)
    return Abandon(st, p);
  if ((p.status & kBodyAddFailed) != 0 || MergeState(st, p) != 0) return Abandon(st, p);

  TransformBodyItems(p.vertFirst, p.vertLast, p.vectFirst, p.vectLast, tr);
  const bool mirrors = tr != nullptr && (tr->status & kTransfIdentity) == 0 && (tr->status & kTransfMirror) != 0;
  if (mirrors && st->modelKind != 0 && p.pgonFirst != 0 && p.pgonFirst <= p.pgonLast)
    FlipPgons(p.pgonFirst, p.pgonLast, st->pedgFirst);

  st->bodyType = kFPrismBodyType;
  ApplyPenRule(st, pen);
  if (st->modelKind != 0) {
    ApplyMaterialRule(st, mat[2]);
    if (mat[0] != mat[2] || mat[1] != mat[2] || mat[3] != mat[2]) st->status |= kBodyManyMaterials;
  }
  st->hasSolid = 1;
  EmitContourEdge(kEmitEnd, false, nullptr);
  return 0;
}
