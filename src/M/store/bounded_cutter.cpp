#include "M/store/bounded_cutter.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <new>

#include "M/store/model_store.h"

namespace m3d {

namespace {

// The reasons a vertex stays, as x < 0.00001 per side: face 1 g2 < e, face 0 g1 < e, face 2
// g2 > depth - e (written so that the comparison is exactly that one).
double BoundedDist(const CutRegion& r, Coord3D p, int32_t side) {
  const CutRec& rec = *r.rec;
  const double g2 = rec.normal2.x * p.x + rec.normal2.y * p.y + rec.normal2.z * p.z - rec.d2;
  if (side == 0) return g2;
  if (side == 1) return rec.a * p.x + rec.b * p.y + rec.c * p.z - rec.d;
  return ((rec.depth - kCutTol) - g2) + kCutTol;
}

}  // namespace

void UnfoldCutPoint(const CutRec& rec, double* x, double* y, double* z) {
  const double r = rec.a * *x + rec.b * *y + rec.c * *z - rec.d;
  const double t = rec.normal2.x * *x + rec.normal2.y * *y + rec.normal2.z * *z - rec.d2;
  const double along = rec.edgeDir.x * *x + rec.edgeDir.y * *y + rec.edgeDir.z * *z;
  const double depth = rec.depth;
  double code, pos;
  if (r < kCutTol) {
    code = 0;
    pos = t < kCutTol ? 0.0 : (t > depth - kCutTol ? depth : t);
  } else if (t < kCutTol) {
    code = -1;
    pos = -r;
  } else if (t > depth - kCutTol) {
    code = 1;
    pos = r + depth;
  } else {
    code = 2;
    pos = 0;
    ReportStoreError(13, 645);
  }
  *x = code;
  *y = pos;
  *z = along;
}

int16_t RoundFaceCode(double code) { return code < -0.5 ? -1 : (code >= 0.5 ? 1 : 0); }

int CompareUnfolded(const double* a, const double* b) {
  if (a[0] != b[0]) return a[0] < b[0] ? -1 : 1;
  const int c = CompareWithin(a[1], b[1], kCutTol);
  return c != 0 ? c : CompareWithin(a[2], b[2], 1e-10);
}

int CompareUnfoldedAlong(const double* a, const double* b) {
  if (a[0] != b[0]) return a[0] < b[0] ? -1 : 1;
  const int c = CompareWithin(a[2], b[2], 1e-10);
  return c != 0 ? c : CompareWithin(a[1], b[1], kCutTol);
}

bool CompareUnfoldedSegs(const CapSeg& a, const CapSeg& b) { return CapSegLessBy(CompareUnfolded, a, b); }
bool CompareUnfoldedSegsAlong(const CapSeg& a, const CapSeg& b) { return CapSegLessBy(CompareUnfoldedAlong, a, b); }

int32_t NextContourStart(const std::vector<int32_t>& list, int32_t i) {
  const int32_t n = static_cast<int32_t>(list.size());
  int32_t j = i + 1;
  if (j < n && list[static_cast<size_t>(j)] != 0) return j;
  j = i;
  while (j > 0 && list[static_cast<size_t>(j) - 1] != 0) j--;
  return j;
}

int32_t MakeBoundedPath(BoundedRelink* rl, int32_t x, int32_t sx, int32_t s, int32_t ss, const int32_t* reuse,
                        int32_t nReuse, int32_t entries[3]) {
  if (sx < 0 || sx > 2 || ss < 0 || ss > 2) return -1;
  // The path's points and the side of each of its edges: one side after the other from sx to ss,
  // corner j lying between side j - 1 and side j.
  int32_t pts[4] = {x, 0, 0, 0};
  int32_t sides[3] = {0, 0, 0};
  int32_t n = 0;
  if (sx < ss) {
    for (int32_t j = sx + 1; j <= ss; j++, n++) {
      sides[n] = j - 1;
      pts[n + 1] = FoldPointRef(j);
    }
  } else {
    for (int32_t j = sx; j > ss; j--, n++) {
      sides[n] = j;
      pts[n + 1] = FoldPointRef(j);
    }
  }
  sides[n] = ss;
  pts[n + 1] = s;
  n++;
  std::vector<BoundedPathEdge>& path = *rl->path;
  for (int32_t k = 0; k < n; k++) {
    size_t idx;
    if (k < nReuse) {
      idx = static_cast<size_t>(reuse[k]);
    } else {
      try {
        path.push_back(BoundedPathEdge{});
      } catch (const std::bad_alloc&) {
        return -1;
      }
      idx = path.size() - 1;
    }
    path[idx] = BoundedPathEdge{pts[k], pts[k + 1], sides[k], false, -1};
    const int32_t entry = rl->L + 1 + static_cast<int32_t>(idx);
    entries[k] = k < n - 1 ? -entry : entry;
  }
  // Records of the old path that the new one did not take are given up.
  for (int32_t k = n; k < nReuse; k++) path[static_cast<size_t>(reuse[k])].givenUp = true;
  return n;
}

int16_t SwapBoundedCapLinks(CapSeg* first, CapSeg* second, int16_t code, const std::vector<int32_t>& list,
                            CapRelink* out, void* user) {
  constexpr int16_t kFail = -1111;
  *out = CapRelink{};
  out->pos[0] = out->pos[1] = -1;
  if (code == 2 || user == nullptr) return kFail;
  BoundedRelink& rl = *static_cast<BoundedRelink*>(user);
  std::vector<BoundedPathEdge>& path = *rl.path;
  CapSeg* seg[2] = {first, second};
  for (int w = 0; w < 2; w++) {
    for (size_t i = 0; i < list.size(); i++) {
      if (list[i] == seg[w]->firstEntry) {
        out->pos[w] = static_cast<int32_t>(i);
        break;
      }
    }
  }
  if (out->pos[0] < 0 || out->pos[1] < 0) {
    ReportStoreError(2, 334);
    return kFail;
  }
  if (first->firstEntry > 0 && second->firstEntry < 0) {
    ReportStoreError(13, 715);
    return kFail;
  }
  // Each segment's path: its edges must follow one another.
  int32_t idx[2][3];
  int32_t ends[2][2], endSides[2][2];
  for (int w = 0; w < 2; w++) {
    const int32_t kind = seg[w]->kind;
    const int32_t pos = out->pos[w];
    if (kind < 1 || kind > 3 || pos + kind > static_cast<int32_t>(list.size())) return kFail;
    for (int32_t i = 0; i < kind; i++) {
      const int32_t e = list[static_cast<size_t>(pos + i)];
      const bool last = i == kind - 1;
      const int32_t k = std::abs(e) - rl.L - 1;
      if ((last ? e <= rl.L : e >= -rl.L) || k < 0 || k >= static_cast<int32_t>(path.size())) return kFail;
      idx[w][i] = k;
      if (i > 0 && path[static_cast<size_t>(idx[w][i - 1])].v2 != path[static_cast<size_t>(k)].v1) {
        ReportStoreError(13, w == 0 ? 655 : 665);
        return kFail;
      }
    }
    const BoundedPathEdge& a = path[static_cast<size_t>(idx[w][0])];
    const BoundedPathEdge& b = path[static_cast<size_t>(idx[w][kind - 1])];
    ends[w][0] = a.v1;
    endSides[w][0] = a.side;
    ends[w][1] = b.v2;
    endSides[w][1] = b.side;
    out->occupies[w] = kind;
  }
  // The first's start to the second's end, the second's start to the first's end.
  for (int w = 0; w < 2; w++) {
    const int o = 1 - w;
    const int32_t n = MakeBoundedPath(&rl, ends[w][0], endSides[w][0], ends[o][1], endSides[o][1], idx[w],
                                      seg[w]->kind, out->repl[w]);
    if (n < 0) return kFail;
    out->nRepl[w] = n;
  }
  const int32_t lo = std::min(out->pos[0], out->pos[1]), hi = std::max(out->pos[0], out->pos[1]);
  for (int32_t i = lo; i < hi; i++) out->separatorBetween = out->separatorBetween || list[static_cast<size_t>(i)] == 0;
  // The second record for the rest of the sweep.
  second->orient = first->orient;
  const int w = first->orient != 0 ? 1 : 0;
  second->kind = static_cast<int16_t>(out->nRepl[w]);
  second->firstEntry = out->repl[w][0];
  std::copy(second->p2, second->p2 + 3, second->p1);
  std::copy(first->p2, first->p2 + 3, second->p2);
  return 0;
}

bool BoundedRegion(const CutRec& rec, CutRegion* region) {
  if (!rec.IsBounded()) return false;
  const bool farSide = (rec.kind & kCutOpenBound) == 0;
  CutRegion& r = *region;
  r = CutRegion{};
  r.n = farSide ? 3 : 2;
  r.cyclic = false;
  r.dir = rec.edgeDir;
  r.dist = BoundedDist;
  r.rec = &rec;
  r.file = "M/BP";
  const Coord3D n1{rec.a, rec.b, rec.c};
  const Coord3D far{rec.point.x + rec.depth * rec.normal2.x, rec.point.y + rec.depth * rec.normal2.y,
                    rec.point.z + rec.depth * rec.normal2.z};
  // Fold line 2 lies in the main plane and the depth plane: from P + depth N2, along the depth plane
  // across the edge direction until the main plane (P + depth N2 itself when the normals are at right
  // angles, as section lines make them).
  const Coord3D e = rec.edgeDir, n2 = rec.normal2;
  const Coord3D m{e.y * n2.z - e.z * n2.y, e.z * n2.x - e.x * n2.z, e.x * n2.y - e.y * n2.x};
  const double nm = n1.x * m.x + n1.y * m.y + n1.z * m.z;
  const double off = n1.x * far.x + n1.y * far.y + n1.z * far.z - rec.d;
  const double t = std::fabs(nm) > 1e-12 ? -off / nm : 0.0;
  const Coord3D fold2{far.x + t * m.x, far.y + t * m.y, far.z + t * m.z};
  // Outline order: face 1, face 0, face 2; corner 1 is fold line 1, corner 2 fold line 2.
  r.P = {rec.point, rec.point};
  r.S = {rec.normal2, n1};
  r.C = {rec.point, rec.point};
  r.cornerPos = {0.0, 0.0};
  if (farSide) {
    r.P.push_back(far);
    r.S.push_back(Coord3D{-rec.normal2.x, -rec.normal2.y, -rec.normal2.z});
    r.C.push_back(fold2);
    r.cornerPos.push_back(-rec.depth);
  }
  return true;
}

CutResult CutBodyByBoundedPlane(const CutterEnv& env) {
  if ((env.rec->kind & kCutOff) != 0) return kCutUnchanged;
  if ((env.rec->kind & (kCutBounded | kCutPrism)) != 0 && !CutRecUsable(*env.rec)) return kCutUnchanged;
  CutRegion region;
  try {
    if (!BoundedRegion(*env.rec, &region)) return kCutFailed;
  } catch (const std::bad_alloc&) {
    return CutError(305);
  }
  return CutBodyByRegion(env, region);
}

}  // namespace m3d
