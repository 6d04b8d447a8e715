/*
 * Finds the seams between bodies by cutting the polygons of one body with the planes of another's.
 * GenerateIntersectionLines guards the step with slot 16 and calls BuildIntersectionLines, which
 * runs IntersectBodies over the model. For a pair of polygons, PlaneCrossings cuts each boundary
 * with the other's plane, SortCrossings orders the points along the common line, and PairCrossings
 * hands the shared pieces to EmitLineSegment. The two crossing lists and the stop flag are state
 * of the whole file: the lists are emptied for each new pair of polygons, the flag is cleared
 * before and after a run.
 */
#include "M/intersection_lines.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <new>
#include <utility>

#include "M/model_projection.h"
#include "M/store/body_ranges.h"
#include "M/store/model_access.h"
#include "M/store/model_arrays.h"
#include "M/store/model_store.h"
#include "M/store/view_arrays.h"
#include "base/user_break.h"

namespace {

using namespace m3d;

constexpr int16_t kFail = -1111;
constexpr double kTol = 0.00001;
constexpr int16_t kPhaseLines = 28;

// The two crossing lists of the body being worked on.
struct Lists {
  CrossingList a, b;
  bool made = false;
};
Lists gLists;
bool gStopped = false;  // the user stopped the pass

// The answer latches: after the first break the hook is not asked again, so all the nested loops
// see the same stop until GenerateIntersectionLines clears the flag.
bool UserBreak() {
  const ModelStoreHooks& h = GetModelStoreHooks();
  if (!gStopped && h.userBreak != nullptr && h.userBreak()) gStopped = true;
  return gStopped;
}

Coord3D VertAt(int32_t i) {
  ModelVert* v = nullptr;
  GetVert(&v, i);
  return {v->x, v->y, v->z};
}

double Dot(const Coord3D& a, const Coord3D& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }

// A body as the pass reads it.
struct BodyInfo {
  ModelBody b;
  int32_t gpgon = 0;
  bool oneSided = false;
};

// gpgon is the base that turns a polygon's own id into its number in the whole model. It stays 0
// for a body whose index lies beyond the extension array.
BodyInfo InfoOf(int32_t i) {
  BodyInfo info;
  ModelBody* bp = nullptr;
  info.b = *GetBody(&bp, i);
  if (i <= GetBextNum()) {
    ModelBext* x = nullptr;
    info.gpgon = GetBext(&x, i)->gpgon;
  }
  info.oneSided = (info.b.status & kBodyOneSided) != 0;
  return info;
}

// The start vertex (absolute) of polygon edge value in a body, or 0.
int32_t StartVert(const ModelBody& b, int32_t value) {
  // s counts from the body's first vertex: with vertFirst 101, s = 3 gives vertex 104. The result
  // 0 serves as "none" because absolute indices start at 1.
  int32_t s = 0, e = 0;
  if (value == 0 || GetPedgEdgeVerts(b.edgeFirst, b.edgeLast, value, &s, &e) != 0) return 0;
  const int32_t v = b.vertFirst + s;
  return v >= b.vertFirst && v <= b.vertLast ? v : 0;
}

int32_t PedgAt(int32_t k) {
  int32_t* r = nullptr;
  GetPedg(&r, k);
  return *r;
}

// The polygon's absolute polygon-edge range and its first vertex; false without either.
bool PgonRun(const ModelBody& b, const ModelPgon& p, int32_t* k0, int32_t* k1, int32_t* firstVert) {
  // The polygon holds 0-based offsets into its body's run: with b.pedgFirst 201, offsets 4..7
  // become 205..208. The end is checked against both the body and the whole array before anything
  // is read.
  if (p.pedgFirst < 0 || p.pedgLast < p.pedgFirst || b.pedgFirst < 1) return false;
  *k0 = b.pedgFirst + p.pedgFirst;
  *k1 = b.pedgFirst + p.pedgLast;
  if (*k1 > b.pedgLast || *k1 > GetPedgNum()) return false;
  *firstVert = StartVert(b, PedgAt(*k0));
  return *firstVert != 0;
}

// Whether points lie strictly on both sides of the plane n . p = d.
template <typename Each>
bool BothSides(const Coord3D& n, double d, Each each) {
  // The walker passed in as each calls the test point by point and may stop at true, when both
  // sides have been seen. Points within kTol of the plane count for neither side, so a body or
  // polygon that merely touches the plane does not cross it.
  bool above = false, below = false;
  each([&](const Coord3D& p) {
    const double s = Dot(n, p) - d;
    above = above || s > kTol;
    below = below || s < -kTol;
    return above && below;
  });
  return above && below;
}

bool Overlap(const ModelBody& a, const ModelBody& b) {
  // Entries 0..2 of the box are the minima and 3..5 the maxima. The comparisons are strict, so
  // boxes that share just a face still count as meeting.
  for (int k = 0; k < 3; ++k) {
    if (b.box[k] > a.box[k + 3] || b.box[k + 3] < a.box[k]) return false;
  }
  return true;
}

// The bodies of 1..n whose x ranges meet: for each a, the b >= a in increasing order (the nested
// loop's order), found by a sweep along x.
bool XPairs(int32_t n, std::vector<std::vector<int32_t>>* out) {
  // Bodies are taken by rising x minimum, and each one meets those still active. With x ranges
  // 0..5, 4..9 and 6..8 for bodies 1, 2 and 3, the lists become 1: {1, 2}, 2: {2, 3}, 3: {3},
  // since body 1 has left before 3 enters. When memory runs out the result is false and the caller
  // falls back to the full nested loop.
  try {
    out->assign(static_cast<size_t>(n) + 1, {});
    std::vector<std::pair<float, int32_t>> order;
    std::vector<float> xmax(static_cast<size_t>(n) + 1, 0.0f);
    for (int32_t i = 1; i <= n; ++i) {
      ModelBody* bp = nullptr;
      const ModelBody b = *GetBody(&bp, i);
      xmax[static_cast<size_t>(i)] = b.box[3];
      order.emplace_back(b.box[0], i);
    }
    std::sort(order.begin(), order.end());
    std::vector<int32_t> active;
    for (const auto& entry : order) {
      const float xmin = entry.first;
      const int32_t i = entry.second;
      // Bodies ending before this one starts take no further part.
      active.erase(std::remove_if(active.begin(), active.end(),
                                  [&](int32_t k) { return xmax[static_cast<size_t>(k)] < xmin; }),
                   active.end());
      for (int32_t k : active) (*out)[static_cast<size_t>(std::min(i, k))].push_back(std::max(i, k));
      (*out)[static_cast<size_t>(i)].push_back(i);
      active.push_back(i);
    }
    // The sweep adds partners in order of x; sorting restores rising body numbers, on which the
    // order of the emitted segments depends.
    for (auto& v : *out) std::sort(v.begin(), v.end());
  } catch (const std::bad_alloc&) {
    return false;
  }
  return true;
}

}  // namespace

int16_t InitLineCtx(BodyCtx* ctx, bool makeLists) {
  if (makeLists) {
    try {
      gLists.a.pts.reserve(10);
      gLists.b.pts.reserve(10);
    } catch (const std::bad_alloc&) {
      return kFail;
    }
    gLists.a.pts.clear();
    gLists.b.pts.clear();
    gLists.made = true;
  }
  ctx->buildMode = 0;  // vertices and edges only
  InitBodyCtx(ctx);
  ctx->type = kTypeLines;
  ctx->status = 0;
  ResetBuildCounters();
  return 0;
}

void FreeCrossingLists() {
  // Swapping with an empty vector gives the memory back, which clear() would not do.
  std::vector<Coord3D>().swap(gLists.a.pts);
  std::vector<Coord3D>().swap(gLists.b.pts);
  gLists.made = false;
}

int16_t PlaneCrossings(const Coord3D& n, double d, int32_t pedgFirst, int32_t pedgLast, int32_t edgeFirst,
                       int32_t edgeLast, int32_t vertFirst, CrossingList* list) {
  const int32_t verts = GetVertNum();
  for (int32_t k = pedgFirst; k <= pedgLast; ++k) {
    const int32_t value = PedgAt(k);
    int32_t s = 0, e = 0;
    // A zero entry names no edge, and an edge whose vertices cannot be found gives no point.
    if (value == 0 || GetPedgEdgeVerts(edgeFirst, edgeLast, value, &s, &e) != 0) continue;
    if (vertFirst + s < 1 || vertFirst + e < 1 || vertFirst + s > verts || vertFirst + e > verts) continue;
    Coord3D p0 = VertAt(vertFirst + s), p1 = VertAt(vertFirst + e);
    double s0 = Dot(n, p0) - d, s1 = Dot(n, p1) - d;
    // An end within kTol of the plane counts as not above it. Each end thus has one of two states,
    // and a closed contour that is followed completely changes state an even number of times,
    // which gives the points in pairs.
    if ((s0 > kTol) == (s1 > kTol)) continue;
    // Starting from the end that is not above makes the point independent of the direction in
    // which the edge is walked.
    if (s0 > kTol) {
      std::swap(p0, p1);
      std::swap(s0, s1);
    }
    // With s0 = -1 and s1 = 3, t is -1 / -4 = 0.25. The divisor cannot be 0, as s0 <= kTol < s1;
    // the clamp catches an s0 between 0 and kTol, which would put the point slightly outside the
    // edge.
    const double t = std::clamp(s0 / (s0 - s1), 0.0, 1.0);
    try {
      list->pts.push_back({p0.x + t * (p1.x - p0.x), p0.y + t * (p1.y - p0.y), p0.z + t * (p1.z - p0.z)});
    } catch (const std::bad_alloc&) {
      return kFail;
    }
  }
  return 0;
}

int16_t ComparePoints(const Coord3D& p, const Coord3D& q) {
  // Points on one line are ordered along it by the first coordinate that differs. (1, 5, 0)
  // against (1.000001, 7, 0) gives -1: x counts as equal and y decides.
  const double a[3] = {p.x, p.y, p.z}, b[3] = {q.x, q.y, q.z};
  for (int k = 0; k < 3; ++k) {
    if (a[k] < b[k] - kTol) return -1;
    if (a[k] > b[k] + kTol) return 1;
  }
  return 0;
}

void SortCrossings(CrossingList* list) {
  std::vector<Coord3D>& v = list->pts;
  std::stable_sort(v.begin(), v.end(), [](const Coord3D& p, const Coord3D& q) { return ComparePoints(p, q) < 0; });
  // Going from the back, the earlier point of a close pair is erased and the later one slides into
  // its place, where the next turn compares it again. A run of close points therefore shrinks to
  // one. Empty and one-point lists skip the loop.
  for (size_t i = v.size(); i-- > 1;) {
    const Coord3D& p = v[i];
    const Coord3D& q = v[i - 1];
    if (std::fabs(p.x - q.x) + std::fabs(p.y - q.y) + std::fabs(p.z - q.z) < kTol) {
      v.erase(v.begin() + static_cast<std::ptrdiff_t>(i - 1));
    }
  }
}

void PairCrossings(const CrossingList* a, const CrossingList* b, BodyCtx* ctx,
                   int16_t (*emit)(BodyCtx* ctx, const Coord3D& p, const Coord3D& q)) {
  const std::vector<Coord3D>& A = a->pts;
  const std::vector<Coord3D>& B = b->pts;
  // Both lists must be sorted; points 0-1, 2-3 and so on bound the stretches inside each polygon,
  // and a last point without a partner is ignored. With A at 0, 4, 6, 10 and B at 3, 8 along the
  // line, the pieces are 3..4 and 6..8.
  size_t i = 0, j = 0;
  const auto minOf = [](const Coord3D& p, const Coord3D& q) { return ComparePoints(p, q) <= 0 ? p : q; };
  while (i + 1 < A.size() && j + 1 < B.size()) {
    const Coord3D &a1 = A[i], &a2 = A[i + 1], &b1 = B[j], &b2 = B[j + 1];
    // The interval that ends first is finished, while the other may still meet its neighbour's
    // next one. On equal ends B moves on.
    const bool advanceA = ComparePoints(a2, b2) < 0;
    if (ComparePoints(a1, b1) < 0) {
      // An A interval that ends where the B interval begins meets it in one point only: a segment
      // there would have no length (the faces merely touch along the line).
      if (ComparePoints(a2, b1) <= 0) {
        i += 2;
        continue;
      }
      // There is no result to return, so a failed emit just ends the walk; the caller has to look
      // at the context's status.
      if (emit(ctx, b1, minOf(a2, b2)) != 0) return;
    } else {
      if (ComparePoints(a1, b2) >= 0) {
        j += 2;
        continue;
      }
      if (emit(ctx, a1, minOf(a2, b2)) != 0) return;
    }
    if (advanceA) {
      i += 2;
    } else {
      j += 2;
    }
  }
}

int16_t EmitLineSegment(BodyCtx* ctx, const Coord3D& p, const Coord3D& q) {
  // Room for both vertices and the edge is reserved before the first is added. A failure also sets
  // kCtxFailed, the sign by which IntersectBodies learns of it through PairCrossings.
  if (ReserveModelSpaceExact(2, 0, 1, 0, 0) != 0) {
    ctx->status |= kCtxFailed;
    return kFail;
  }
  const int32_t v1 = AddPrimVert(ctx, p.x, p.y, p.z);
  const int32_t v2 = AddPrimVert(ctx, q.x, q.y, q.z);
  if (v1 < 0 || v2 < 0 || AddPrimEdge(ctx->color, v1, v2, -1, -1, 0, ctx) < 0) {
    ctx->status |= kCtxFailed;
    return kFail;
  }
  return 0;
}

int16_t IntersectBodies(int32_t nA, const int32_t* listA, int32_t nB, const int32_t* listB, int16_t phase,
                        const Coord3D* viewDir, bool useDerived, bool skipSelf, bool skipShadows, bool storePerBody,
                        BodyCtx* ctx) {
  // The body count is fixed here, so line bodies stored during the pass are not themselves
  // intersected.
  const int32_t bodies = GetBodyNum();
  LongOpNextPhase(phase, nA);
  // Without lists the candidate pairs come from a sweep along x; with lists every pair is looked at.
  std::vector<std::vector<int32_t>> pairs;
  const bool swept = listA == nullptr && listB == nullptr && nA == nB && XPairs(std::min(nA, bodies), &pairs);
  const auto uBodyLacksView = [&](int32_t i) {
    if (!useDerived || i > GetUBodyNum()) return false;
    UBodyRec* u = nullptr;
    return (GetUBody(&u, i)->status & kUBodyNoView) != 0;
  };
  const auto facesAwayInView = [&](int32_t ubody, int32_t pgon) {
    if (!useDerived || ubody > GetUBodyNum()) return false;
    UBodyRec* u = nullptr;
    const int32_t at = pgon + GetUBody(&u, ubody)->pgonOffset;
    // A polygon without a derived record counts as facing the viewer and is kept.
    if (at < 1 || at > GetUPgonNum()) return false;
    UPgonRec* r = nullptr;
    return GetUPgon(&r, at)->view[2] < 0.0;
  };
  std::vector<int32_t> all;
  for (int32_t i = 0; i < nA; ++i) {
    if (UserBreak()) break;
    LongOpSetValue(i);
    const int32_t a = listA != nullptr ? listA[i] : i + 1;
    if (a < 1 || a > bodies) continue;
    // The source body's attributes are set before its line body is begun, so that the seams can
    // carry them.
    if (storePerBody) {
      int16_t attrWord = 0, elemType = 0, story = 0, source = 0;
      int32_t valueA = 0, valueB = 0, key = 0;
      bool changed = false;
      if (ReadBodyAttrs(a, &attrWord, &elemType, &story, &source, &valueA, &valueB, &key, &changed) == 0) {
        SetBodyAttrs(source, attrWord, story, elemType, valueA, valueB, key);
      }
      if (InitLineCtx(ctx, true) != 0) return kFail;
    }
    const BodyInfo A = InfoOf(a);
    if ((A.b.status & kBodyDeleted) != 0 || A.b.type == kTypePlaceholder ||
        (skipShadows && A.b.type == kTypeShadow) || uBodyLacksView(a)) {
      continue;
    }
    ctx->color = A.b.color;
    const std::vector<int32_t>* cand = nullptr;
    if (swept) {
      cand = &pairs[static_cast<size_t>(a)];
    } else {
      all.clear();
      for (int32_t j = 0; j < nB; ++j) all.push_back(listB != nullptr ? listB[j] : j + 1);
      cand = &all;
    }
    for (int32_t b : *cand) {
      // Taking b from a upwards visits a pair of bodies once; b equal to a looks for a body that
      // penetrates itself, unless skipSelf is set.
      if (b < a || (skipSelf && b == a) || b > bodies) continue;
      const BodyInfo B = InfoOf(b);
      if ((B.b.status & kBodyDeleted) != 0 || (skipShadows && B.b.type == kTypeShadow) || !Overlap(A.b, B.b) ||
          uBodyLacksView(b)) {
        continue;
      }
      bool stopped = false;
      for (int32_t p = A.b.pgonFirst; p >= 1 && p <= A.b.pgonLast && !stopped; ++p) {
        if (UserBreak()) {
          stopped = true;
          break;
        }
        ModelPgon* pp = nullptr;
        const ModelPgon P = *GetPgon(&pp, p);
        const int32_t gP = P.gpgonId + A.gpgon;
        int32_t pk0 = 0, pk1 = 0, pv = 0;
        if (!PgonRun(A.b, P, &pk0, &pk1, &pv)) continue;
        double nx = 0, ny = 0, nz = 0;
        GetPgonNormal(A.b.vectFirst, P.ivect, &nx, &ny, &nz);
        const Coord3D n{nx, ny, nz};
        if (A.oneSided && viewDir != nullptr && Dot(n, *viewDir) > 0.0) continue;
        if (A.oneSided && facesAwayInView(a, p)) continue;
        const double d = Dot(n, VertAt(pv));
        // One walk over B's vertices rejects the whole body when it lies on one side of P's plane,
        // before its polygons are looked at.
        const bool crosses = BothSides(n, d, [&](auto test) {
          for (int32_t v = B.b.vertFirst; v >= 1 && v <= B.b.vertLast; ++v) {
            if (test(VertAt(v))) return;
          }
        });
        if (!crosses) continue;
        for (int32_t q = B.b.pgonFirst; q >= 1 && q <= B.b.pgonLast; ++q) {
          if (UserBreak()) {
            stopped = true;
            break;
          }
          ModelPgon* qp = nullptr;
          const ModelPgon Q = *GetPgon(&qp, q);
          // Comparing the numbers in the whole model keeps a body paired with itself from giving
          // the same seam twice, as P with Q and as Q with P.
          if (Q.gpgonId + B.gpgon < gP) continue;
          int32_t qk0 = 0, qk1 = 0, qv = 0;
          if (!PgonRun(B.b, Q, &qk0, &qk1, &qv)) continue;
          if (B.oneSided && facesAwayInView(b, q)) continue;
          const bool qCrosses = BothSides(n, d, [&](auto test) {
            for (int32_t k = qk0; k <= qk1; ++k) {
              const int32_t v = StartVert(B.b, PedgAt(k));
              if (v != 0 && test(VertAt(v))) return;
            }
          });
          if (!qCrosses) continue;
          // Q's vector as stored.
          const int32_t iv = B.b.vectFirst + std::abs(Q.ivect) - 1;
          if (Q.ivect == 0 || iv > B.b.vectLast || iv > GetVectNum()) continue;
          ModelVect* mv = nullptr;
          GetVect(&mv, iv);
          const Coord3D m{mv->x, mv->y, mv->z};
          const double e = Dot(m, VertAt(qv));
          gLists.b.pts.clear();
          if (PlaneCrossings(n, d, qk0, qk1, B.b.edgeFirst, B.b.edgeLast, B.b.vertFirst, &gLists.b) != 0) return kFail;
          if (gLists.b.pts.empty()) continue;
          gLists.a.pts.clear();
          if (PlaneCrossings(m, e, pk0, pk1, A.b.edgeFirst, A.b.edgeLast, A.b.vertFirst, &gLists.a) != 0) return kFail;
          if (gLists.a.pts.empty()) continue;
          SortCrossings(&gLists.a);
          SortCrossings(&gLists.b);
          PairCrossings(&gLists.a, &gLists.b, ctx, EmitLineSegment);
          if ((ctx->status & kCtxFailed) != 0) return kFail;
        }
      }
      if (stopped) break;
    }
    if (storePerBody) {
      // A body without seams stores nothing. After a user break this still runs for the body in
      // hand, so the segments found up to then are kept.
      if (RangeCount(ctx->edge) > 0 && StoreBody(ctx, nullptr) < 0) return kFail;
      FreeCrossingLists();
    }
  }
  return 0;
}

int32_t BuildIntersectionLines(int32_t* count, bool skipSelf) {
  *count = 0;
  if (CurModel() == nullptr) return kFail;
  const int32_t last = GetLastBody();
  // The old lines go before n0 is read, so that the new bodies are counted from the true end of
  // the model.
  RemoveIntersectionLines();
  SetBodyAttrs(0, 0, 0, 0, 0, 0, 0);
  const int32_t n0 = GetBodyNum();
  BodyCtx ctx{};
  if (IntersectBodies(last, nullptr, last, nullptr, kPhaseLines, nullptr, false, skipSelf, true, true, &ctx) != 0) {
    FreeCrossingLists();
    return kFail;
  }
  *count = GetBodyNum() - n0;
  return n0 + 1;
}

int32_t GenerateIntersectionLines(bool process) {
  if (CurModel() == nullptr) return kFail;
  if (GetModelSlot(16) == kSlotComplete) return 1;
  BeginInterruptible(true);
  SetSlotRun(16, 1);
  gStopped = false;
  int32_t count = 0;
  const int32_t first = BuildIntersectionLines(&count, false);
  // The flag is saved before it is cleared: a break does not make the pass fail, and this copy is
  // what tells a partial result from a complete one below.
  const bool stopped = gStopped;
  gStopped = false;
  bool failed = first < 1;
  if (!failed && first < GetBodyStart()) SetBodyStart(first);
  if (!failed && process && count > 0) {
    // The new bodies are cut before they are projected; a failed cut skips the projection.
    failed = CutBodiesToView(first) != 0 || ProjectBodyRange(first, first + count - 1) < 0;
    ClearViewSlots();
  }
  EndInterruptible(false);
  if (failed) {
    SetSlotRun(16, 2);
    SetModelSlot(16, kSlotAbsent);
    return kFail;
  }
  // The run state is 1 while working, 0 when finished and 2 after a break or a failure. A break
  // leaves the slot due, a failure leaves it absent.
  SetSlotRun(16, stopped ? 2 : 0);
  SetModelSlot(16, stopped ? kSlotDue : kSlotComplete);
  return first;
}
