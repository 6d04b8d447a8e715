/*
 * Removes the lines where edge pieces of touching bodies coincide, so that flush joints show no
 * line. RunEdgePass marks the bodies that take part, then compares each marked body's pieces with
 * those of others whose boxes meet it. CutEdgeRange takes matching stretches out of a piece's
 * ranges, and the remains are added as new pieces under a separate junction body from
 * GetJunctionBody. Replaced pieces are not deleted but get the hidden bit, which also keeps them
 * from becoming candidates later. The pieces of all bodies must be in hEdge before the pass
 * starts.
 */
#include "views3d/passes/junction_edges.h"

#include <cmath>
#include <cstring>

#include "M/store/body_build.h"
#include "M/store/hidden_line_arrays.h"
#include "M/store/model_access.h"
#include "M/store/model_arrays.h"
#include "M/store/model_files.h"
#include "M/store/model_store.h"
#include "M/store/view_arrays.h"
#include "base/big_arrays.h"
#include "base/user_break.h"
#include "views3d/passes/hline_pieces.h"

namespace hline {

namespace {

// Length slack in view units: ends closer than this count as equal, and shorter remains are
// dropped.
constexpr double kRangeEps = 0.0005;
constexpr uint8_t kEdgeOptions[6] = {0, 1, 0, 1, 1, 1};
constexpr uint16_t kClassMask = 0x0300;
constexpr uint16_t kClassA = 0x0100, kClassB = 0x0200;
constexpr uint16_t kSectionRule = 0x1000;
constexpr uint8_t kMarkWall = 1, kMarkCurved = 4, kMarkKind12 = 8, kMarkKind6 = 2;
constexpr int16_t kJunctionType = m3d::kTypeNoBox;

struct Vec3 {
  double x, y, z;
};
Vec3 Sub(const Vec3& a, const Vec3& b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
double Dot(const Vec3& a, const Vec3& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
Vec3 Cross(const Vec3& a, const Vec3& b) { return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x}; }

Vec3 HVertPoint(int32_t index) {
  m3d::HVert* v;
  m3d::GetHVert(&v, index);
  return {v->x, v->y, v->z};
}

// The faces on either side of a model edge (current arrays): unit model normals and material words;
// false when the edge has not two polygons.
struct EdgeFaces {
  Vec3 n[2];
  int16_t mat[2];
};
// The edge's polygon numbers are offsets from pgonFirst. An edge index outside the body, a missing
// side or a zero normal gives false, and out may then be half filled.
bool GetEdgeFaces(int32_t body, int32_t edge, EdgeFaces* out) {
  ModelBody* bp;
  const ModelBody b = *GetCurBody(&bp, body);
  if (edge < b.edgeFirst || edge > b.edgeLast) return false;
  ModelEdge* ep;
  const ModelEdge e = *GetCurEdge(&ep, edge);
  const int32_t nPgon = b.pgonFirst > 0 && b.pgonLast >= b.pgonFirst ? b.pgonLast - b.pgonFirst + 1 : 0;
  const int32_t sides[2] = {e.pgon1, e.pgon2};
  for (int k = 0; k < 2; ++k) {
    if (sides[k] < 0 || sides[k] >= nPgon) return false;
    ModelPgon* pp;
    const ModelPgon pg = *GetCurPgon(&pp, b.pgonFirst + sides[k]);
    double x, y, z;
    m3d::GetCurPgonNormal(b.vectFirst, pg.ivect, &x, &y, &z);
    const double l = std::sqrt(x * x + y * y + z * z);
    if (!(l > 0)) return false;
    out->n[k] = {x / l, y / l, z / l};
    out->mat[k] = pg.iumat;
  }
  return true;
}

// The axis of a straight wall from its texture reference vertices (origin to X), unit; false without.
bool WallAxis(int32_t body, Vec3* axis) {
  // The reference vertices are offsets within the body, so they are checked against its vertex
  // count. Points closer than about 0.003 (squared length 0.00001) give no usable direction.
  int16_t wrap = 0;
  int32_t refs[4];
  if (m3d::GetBodyCoor(body, &wrap, nullptr, refs) != 0 || refs[0] < 0 || refs[1] < 0) return false;
  ModelBody* bp;
  const ModelBody b = *GetCurBody(&bp, body);
  const int32_t n = b.vertLast - b.vertFirst + 1;
  if (refs[0] >= n || refs[1] >= n) return false;
  ModelVert* v;
  const ModelVert o = *GetCurVert(&v, b.vertFirst + refs[0]);
  const ModelVert x = *GetCurVert(&v, b.vertFirst + refs[1]);
  const Vec3 d{x.x - o.x, x.y - o.y, x.z - o.z};
  const double l2 = Dot(d, d);
  if (l2 < 0.00001) return false;
  const double l = std::sqrt(l2);
  *axis = {d.x / l, d.y / l, d.z / l};
  return true;
}

// A piece of the body being worked on. ranges holds ascending start and end distances from p along
// the unit direction u, at first {0, len}; changed tells that something was cut and the piece
// needs replacing.
struct CandEdge {
  int32_t h;  // hEdge index
  uint16_t cls;
  int16_t pen;
  int32_t source;  // model edge index
  double len;
  Vec3 p, u;
  std::vector<double> ranges;
  bool changed;
};

// mark 0 takes a body out of the pass, both as the one worked on and as a partner. RunEdgePass
// also clears it along the way.
struct BodyInfo {
  uint8_t mark = 0;
  bool axis = false;
  Vec3 axisDir{0, 0, 0};
};

bool BoxesMeet(const float* a, const float* b, double widen) {
  return a[0] - widen <= b[3] && a[3] + widen >= b[0] && a[1] - widen <= b[4] && a[4] + widen >= b[1] &&
         a[2] - widen <= b[5] && a[5] + widen >= b[2];
}

void SetHEdgeStatusBit(int32_t h, bool on) {
  m3d::SetHEdgeMode(kBigArrReadWrite);
  m3d::HEdge* e;
  m3d::GetHEdge(&e, h);
  if (on) e->status |= m3d::kHEdgeHidden;
  else e->status &= static_cast<uint16_t>(~m3d::kHEdgeHidden);
  m3d::SetHEdgeMode(kBigArrRead);
}

}  // namespace

void GetEdgePassOptions(uint8_t* o1, uint8_t* o2, uint8_t* o3, uint8_t* o4, uint8_t* o5, uint8_t* o6) {
  uint8_t* out[6] = {o1, o2, o3, o4, o5, o6};
  for (int k = 0; k < 6; ++k) {
    if (out[k] != nullptr) *out[k] = kEdgeOptions[k];
  }
}

// Takes [a, b] out of the ranges. The result is 2 when the cut lies wholly within one range, 0
// when it only partly overlaps or misses, and 1 when no range of useful length is left. From {0,
// 10}, cutting 2 to 5 leaves {0, 2, 5, 10} and gives 2; cutting 4 to 12 leaves {0, 4} and gives 0.
int16_t CutEdgeRange(std::vector<double>* ranges, bool* changed, double a, double b) {
  constexpr double e = kRangeEps;
  bool goneOn = false;
  for (size_t i = 0; i + 1 < ranges->size(); i += 2) {
    double& s = (*ranges)[i];
    double& t = (*ranges)[i + 1];
    // Used-up ranges are not erased but collapsed to t = s, so they must be passed over here.
    if (t - s < e) continue;
    if (a >= t - e) {
      goneOn = true;
      continue;
    }
    if (b < s + e) return 0;
    *changed = true;
    // -1, 0 or 1 says whether the cut begins before, at or after the range's start, and cb does
    // the same for its end, with differences under the slack counting as equal.
    const int ca = std::fabs(a - s) < e ? 0 : (a < s ? -1 : 1);
    const int cb = std::fabs(b - t) < e ? 0 : (b < t ? -1 : 1);
    if (ca == 0) {
      if (cb == 0) {
        t = s;
        return 2;
      }
      if (cb > 0) {
        t = s;
        goneOn = true;
        continue;
      }
      s = b;
      return 2;
    }
    if (ca > 0) {
      if (cb == 0) {
        t = a;
        return 2;
      }
      if (cb > 0) {
        t = a;
        goneOn = true;
        continue;
      }
      // The end is saved before t is overwritten; the insert may move the storage, after which s
      // and t are invalid.
      const double end = t;
      t = a;
      ranges->insert(ranges->begin() + static_cast<std::ptrdiff_t>(i) + 2, {b, end});
      return 2;
    }
    if (cb == 0) {
      t = s;
      return 0;
    }
    if (cb > 0) {
      t = s;
      goneOn = true;
      continue;
    }
    s = b;
    return 0;
  }
  return goneOn ? 0 : 1;
}

// Empties and reuses the given body if its index is valid, otherwise appends a new one; kind
// matters only for a new body. A new body needs matching entries in the body, Bext and Voca
// arrays, and in both array sets when secondary ones exist, or the indices would drift apart.
// Returns the index or -1111.
int32_t GetJunctionBody(int32_t body, int16_t type, int16_t kind) {
  const int32_t n = GetBodyNum();
  if (body >= 1 && body <= n) {
    m3d::SetCurBodyMode(kBigArrReadWrite);
    ModelBody* bp;
    ModelBody* b = GetCurBody(&bp, body);
    b->type = type;
    b->pgonFirst = b->pedgFirst = b->edgeFirst = b->vertFirst = b->vectFirst = 0;
    b->pgonLast = b->pedgLast = b->edgeLast = b->vertLast = b->vectLast = -1;
    m3d::SetCurBodyMode(kBigArrRead);
  } else {
    if (GetBodyNum() != GetCurBodyNum()) return -1111;
    ModelBody b{};
    b.type = type;
    b.pgonLast = b.pedgLast = b.edgeLast = b.vertLast = b.vectLast = -1;
    const bool secondary = HasSecondaryArrays();
    body = AddModelBody(secondary, &b);
    if (body < 1) return -1111;
    ModelBext x{};
    x.realType = type;
    if (secondary) {
      if (AddCurBext(&x) < 1) return -1111;
      // The primary arrays get the body too, so that both counts agree.
      if (AddModelBody(false, &b) < 1 || AddModelBext(&x) < 1) return -1111;
    } else if (AddModelBext(&x) < 1) {
      return -1111;
    }
    ModelVoca a{};
    a.elemType = kind;
    if (AddModelVoca(&a) < 1) return -1111;
  }
  if (m3d::GetUBodyNum() < body && m3d::ReserveViewArrays(body, 0, 0, 0) != 0) return -1111;
  m3d::InitUBody(body);
  m3d::SetUBodyMode(kBigArrReadWrite);
  m3d::UBodyRec* u;
  m3d::GetUBody(&u, body)->status &= static_cast<uint16_t>(~m3d::kUBodyNoView);
  m3d::SetUBodyMode(kBigArrRead);
  return body;
}

int16_t RunEdgePass() {
  if (kEdgeOptions[0] != 0) return 0;
  const int32_t n = GetBodyNum();
  if (n < 1) return 0;
  if (m3d::GetBodyStart() < 1) m3d::SetBodyStart(1);
  // With the body start above 1, hidden bits from an earlier run may still be set, so they are
  // cleared before the joints are worked out afresh.
  if (m3d::GetBodyStart() > 1) {
    for (int32_t h = 1; h <= m3d::GetHEdgeNum(); ++h) SetHEdgeStatusBit(h, false);
  }
  const bool ownProgress = !LongOpIsShown();
  if (ownProgress) LongOpStart(53, 1, 600);
  LongOpNextPhase(71, n);
  BeginInterruptible(false);
  int16_t rc = 0;
  std::vector<BodyInfo> info(static_cast<size_t>(n) + 2);
  int32_t candidate = -1;
  bool anyMarked = false;
  for (int32_t j = 1; j <= n; ++j) {
    if (CheckInterrupt(false)) {
      rc = -1111;
      break;
    }
    ModelBody* bp;
    const ModelBody b = *GetCurBody(&bp, j);
    if ((b.status & kBodyOutOfViews) != 0) continue;
    if (b.type == kJunctionType) {
      candidate = j;
      continue;
    }
    int16_t kind = 0;
    int32_t key = 0;
    // A body without a readable attribute set has no element kind and takes no part.
    if (m3d::GetBodyElem(j, &kind, &key) != 0) continue;
    int16_t type = b.type;
    if (type == m3d::kTypeInBext) {
      ModelBext* x;
      type = m3d::GetCurBext(&x, j)->realType;
    }
    uint8_t mark = 0;
    // Type 3350 / 100 gives 33, so such a wall is also marked as curved. A mark of exactly
    // kMarkWall therefore means a wall that is not curved.
    if (kind == 1) {
      mark = kMarkWall;
      const int t = type / 100;
      if (t == 33 || t == 34 || t == 36) mark |= kMarkCurved;
    } else if (kind == 12) {
      mark = kMarkKind12;
    } else if (kind == 6) {
      mark = kMarkKind6;
    }
    m3d::UBodyRec* up;
    const m3d::UBodyRec u = *m3d::GetUBody(&up, j);
    if ((u.status & m3d::kUBodyNoView) != 0 || u.hEdgeFirst < 1 || u.hEdgeLast < u.hEdgeFirst) mark = 0;
    info[static_cast<size_t>(j)].mark = mark;
    anyMarked = anyMarked || mark != 0;
  }
  int32_t junction = -1;
  if (rc == 0 && anyMarked) junction = GetJunctionBody(candidate, kJunctionType, 11);
  int32_t firstEdge = 0, lastEdge = -1, firstVert = 0, lastVert = -1;
  uint8_t opt2 = 0, opt3 = 0;
  GetEdgePassOptions(nullptr, &opt2, &opt3, nullptr, nullptr, nullptr);
  for (int32_t w = 1; w <= n && rc == 0 && junction > 0; ++w) {
    BodyInfo& wi = info[static_cast<size_t>(w)];
    if (wi.mark == 0) continue;
    if (CheckInterrupt(false)) {
      rc = -1111;
      break;
    }
    LongOpSetValue(w);
    m3d::UBodyRec* up;
    const m3d::UBodyRec wu = *m3d::GetUBody(&up, w);
    const bool wWall = (wi.mark & kMarkWall) != 0;
    if (opt2 != 0 && wi.mark == kMarkWall) wi.axis = WallAxis(w, &wi.axisDir);
    std::vector<CandEdge> cands;
    for (int32_t h = wu.hEdgeFirst; h <= wu.hEdgeLast; ++h) {
      m3d::HEdge* hp;
      const m3d::HEdge he = *m3d::GetHEdge(&hp, h);
      if ((he.status & m3d::kHEdgeHidden) != 0) continue;
      const uint16_t cls = he.status & kClassMask;
      // Pieces without a class qualify only on walls and only with the section rule bit.
      if (cls == 0 && !(wWall && (he.status & kSectionRule) != 0)) continue;
      const Vec3 a = HVertPoint(he.v1), b = HVertPoint(he.v2);
      const Vec3 d = Sub(b, a);
      const double len = std::sqrt(Dot(d, d));
      if (!(len >= 0.00001)) continue;
      cands.push_back(CandEdge{h, cls, he.pen, he.tag, len, a, {d.x / len, d.y / len, d.z / len}, {0.0, len}, false});
    }
    if (cands.empty()) {
      wi.mark = 0;
      continue;
    }
    for (int32_t j = 1; j <= n && rc == 0; ++j) {
      if (j == w) continue;
      BodyInfo& ji = info[static_cast<size_t>(j)];
      if (ji.mark == 0) continue;
      const m3d::UBodyRec ju = *m3d::GetUBody(&up, j);
      if (!BoxesMeet(wu.box, ju.box, kRangeEps)) continue;
      if (opt2 != 0 && ji.mark == kMarkWall && !ji.axis) ji.axis = WallAxis(j, &ji.axisDir);
      const bool jWall = (ji.mark & kMarkWall) != 0;
      const bool bothMark2 = wi.mark == kMarkKind6 && ji.mark == kMarkKind6;
      for (CandEdge& e : cands) {
        if (e.ranges.empty()) continue;
        const uint16_t c = e.cls;
        const bool bothWallOr12 = (wi.mark & (kMarkWall | kMarkKind12)) != 0 && (ji.mark & (kMarkWall | kMarkKind12)) != 0;
        // Class A needs two bodies from the wall and kind 12 group, or two of kind 6. Class B is
        // barred only between two kind 6 bodies while opt3 is 0, and unclassed pieces pass on to
        // the wall test below.
        if (!((c == kClassA && (bothWallOr12 || bothMark2)) || (c == kClassB && !(bothMark2 && opt3 == 0)) || c == 0)) {
          continue;
        }
        EdgeFaces ef{};
        const bool eFaces = GetEdgeFaces(w, e.source, &ef);
        for (int32_t k = ju.hEdgeFirst; k <= ju.hEdgeLast; ++k) {
          m3d::HEdge* hp;
          const m3d::HEdge kh = *m3d::GetHEdge(&hp, k);
          const uint16_t kc = kh.status & kClassMask;
          if (c == 0 ? !(jWall && (kh.status & kSectionRule) != 0 && kc == 0) : kc != c) continue;
          const Vec3 a = Sub(HVertPoint(kh.v1), e.p), b = Sub(HVertPoint(kh.v2), e.p);
          // u has unit length, so each cross product's length is the end's distance from the
          // candidate's line. The limit grows with the piece: 0.0001 for a length of 10. Comparing
          // squares saves the roots.
          const double lim = e.len * 0.00001;
          const Vec3 ca = Cross(a, e.u), cb = Cross(b, e.u);
          if (Dot(ca, ca) > lim * lim || Dot(cb, cb) > lim * lim) continue;
          double t1 = Dot(a, e.u), t2 = Dot(b, e.u);
          if (t1 > t2) std::swap(t1, t2);
          if (t2 < 0 || t1 > e.len) continue;
          bool agree = false;
          const bool walls = ((wi.mark & kMarkCurved) != 0 && (ji.mark & kMarkCurved) != 0) ||
                             (opt2 != 0 && wi.mark == kMarkWall && ji.mark == kMarkWall);
          // Axes may point opposite ways, hence the absolute value; 0.99 allows about 8 degrees.
          // Curved walls get no axis, so they fall through to the face comparison.
          if (walls && wi.axis && ji.axis) {
            agree = std::fabs(Dot(wi.axisDir, ji.axisDir)) >= 0.99;
          } else {
            EdgeFaces kf{};
            if (eFaces && GetEdgeFaces(j, kh.tag, &kf)) {
              // One face of each edge must have the same material and almost the same normal. As
              // the edges share a line, such faces lie in one plane and continue each other.
              for (int p = 0; p < 2 && !agree; ++p) {
                for (int q = 0; q < 2 && !agree; ++q) {
                  agree = ef.mat[p] == kf.mat[q] && Dot(ef.n[p], kf.n[q]) >= 0.99999;
                }
              }
            }
          }
          if (!agree) continue;
          const int16_t r = CutEdgeRange(&e.ranges, &e.changed, t1, t2);
          // The partner lies wholly within a visible range of this piece, so it is hidden at once
          // and will not be a candidate when its own body's turn comes. Result 1 means nothing is
          // left to cut.
          if (r == 2) {
            SetHEdgeStatusBit(k, true);
          } else if (r == 1) {
            e.ranges.clear();
            break;
          }
        }
      }
    }
    bool anyChanged = false;
    for (size_t i = 0; i < cands.size() && rc == 0; ++i) {
      CandEdge& e = cands[i];
      if (!e.changed) continue;
      anyChanged = true;
      for (size_t r = 0; r + 1 < e.ranges.size(); r += 2) {
        const double s = e.ranges[r], t = e.ranges[r + 1];
        if (t - s < kRangeEps) continue;
        int32_t fv = 0, fe = 0;
        // The remains refer back by negated numbers: the source's 1-based position among the
        // body's pieces, so piece 57 of a body starting at 50 gives -8, and the body as -w.
        const int32_t from = -(e.h - wu.hEdgeFirst + 1);
        if (m3d::AddHEdge(e.pen, from, e.p.x + s * e.u.x, e.p.y + s * e.u.y, e.p.z + s * e.u.z, e.p.x + t * e.u.x,
                          e.p.y + t * e.u.y, e.p.z + t * e.u.z, -w, &fv, &fe) != 0) {
          rc = -1111;
          break;
        }
        if (firstEdge == 0) {
          firstEdge = fe;
          firstVert = fv;
        }
        lastEdge = fe;
        lastVert = fv + 1;
      }
      // Hidden even when nothing remained, since the new pieces, if there are any, stand in for
      // it.
      SetHEdgeStatusBit(e.h, true);
    }
    // A body that had no cut is also dropped as a partner for the bodies still to come.
    if (!anyChanged) wi.mark = 0;
  }
  // If no piece was added, the starting values 0 and -1 give the junction body empty ranges.
  if (junction > 0) SetUBodyHRanges(junction, firstEdge, lastEdge, firstVert, lastVert);
  EndInterruptible(false);
  if (ownProgress) LongOpStop();
  m3d::ResetModelAccess();
  return rc;
}

}  // namespace hline
