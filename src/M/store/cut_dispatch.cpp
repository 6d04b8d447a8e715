/*
 * Applies lists of cutting records to model bodies by running one cutter per record and chaining
 * the results. CutStepBodies sends primary bodies through CutModelBody into the current arrays;
 * CutBuiltBody cuts a freshly built primary body and puts the result back in its place. Both let
 * PreclassifyBox settle the simple cases from the bounding box before CutBodyByRecs does the real
 * work, with the static build area holding what one record hands to the next. CutBodyIntoArea runs
 * the same chain inside an area its caller has already begun. ColourCutFaces works on finished
 * current bodies, matching their marked polygons and edges to the records by geometry.
 */
#include "M/store/cut_dispatch.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <memory>
#include <new>

#include "M/store/CP/prism_cutter.h"
#include "M/store/body_ranges.h"
#include "M/store/bounded_cutter.h"
#include "M/store/cut_build_area.h"
#include "M/store/model_access.h"
#include "M/store/model_arrays.h"
#include "M/store/model_store.h"
#include "M/store/plane_cutter.h"

namespace m3d {

namespace {

constexpr int16_t kFail = -1111;

// The bounded flag is tested first, so a record carrying both flags goes to the bounded cutter;
// one with neither is a plain plane.
int16_t RunCutter(const CutterEnv& env) {
  if ((env.rec->kind & kCutBounded) != 0) return CutBodyByBoundedPlane(env);
  if ((env.rec->kind & kCutPrism) != 0) return CutBodyByPrism(env);
  return CutBodyByPlane(env);
}

// The cutter's environment for record r of a list; caps stay unmarked past the shadow limit of a shadow
// body.
CutterEnv RecordEnv(int32_t body, const CutRec& r, int16_t bodyColour, int16_t bodyMaterial, bool softEdges,
                    bool capStatus, bool keepAxes, uint8_t* capRequest, const CutSource& src, const CutTarget& dst) {
  CutterEnv env;
  env.body = body;
  // The environment borrows the record and the capRequest byte, so both must outlive the cutter
  // call.
  env.rec = &r;
  const bool useBody = (r.kind & kCutBodyAttrs) != 0;
  env.colour = useBody ? bodyColour : r.colour;
  env.material = useBody ? bodyMaterial : r.effMaterial;
  env.softEdges = softEdges;
  env.capStatus = capStatus;
  env.capMark = true;
  env.capRequest = capRequest;
  env.keepAxes = keepAxes;
  env.src = src;
  env.dst = dst;
  return env;
}

// Callers subtract the record's d or d2 from these sums. A positive difference lies on the side
// that the record removes.
double Dot3(const CutRec& r, double x, double y, double z) { return r.a * x + r.b * y + r.c * z; }
double Dot2(const CutRec& r, double x, double y, double z) {
  return r.normal2.x * x + r.normal2.y * y + r.normal2.z * z;
}

}  // namespace

// Decides from the eight box corners alone. allRemoved needs one record that swallows every
// corner; allKept needs every usable record to miss the box. Both false means the cutters must
// decide. With a = 1, b = c = 0, d = 10 on a plain plane, a box over x 0..4 gives -10..-6 and is
// kept, 12..15 gives 2..5 and is removed, and 8..12 leaves both false.
void PreclassifyBox(int32_t body, int16_t count, const CutRec* recs, bool* allRemoved, bool* allKept) {
  ModelBody* bp;
  const ModelBody b = *GetBody(&bp, body);
  if ((b.status & kBodyDeleted) != 0) {
    *allRemoved = true;
    *allKept = false;
    return;
  }
  *allRemoved = false;
  *allKept = true;
  const double e = kCutTol;
  // Stops once allKept is false and allRemoved is true, since no later record can reverse either.
  for (int16_t i = 0; i < count && !(!*allKept && *allRemoved); i++) {
    const CutRec& r = recs[i];
    if ((r.kind & kCutOff) != 0 || !CutRecUsable(r)) continue;
    double corners[8][3];
    // The bits of c choose minimum or maximum per axis: c = 5 takes the maximum x, minimum y and
    // maximum z.
    for (int c = 0; c < 8; c++) {
      corners[c][0] = b.box[(c & 1) != 0 ? 3 : 0];
      corners[c][1] = b.box[(c & 2) != 0 ? 4 : 1];
      corners[c][2] = b.box[(c & 4) != 0 ? 5 : 2];
    }
    if (r.IsPrism()) {
      const int32_t n = r.outlineCount;
      // A prism without usable outline data cannot prove that the box is missed, so the body goes
      // on to the cutter.
      if (n < 1 || r.outline == nullptr || r.sideNormals == nullptr) {
        *allKept = false;
        continue;
      }
      std::unique_ptr<uint8_t[]> all(new (std::nothrow) uint8_t[static_cast<size_t>(n)]);
      std::unique_ptr<uint8_t[]> any(new (std::nothrow) uint8_t[static_cast<size_t>(n)]);
      // Short memory is no error here: clearing both answers, even an allRemoved found earlier,
      // just forces the full cut.
      if (all == nullptr || any == nullptr) {
        *allRemoved = false;
        *allKept = false;
        return;
      }
      // all[s] survives only if every corner is outside side s; any[s] is set by the first corner
      // outside it.
      for (int32_t s = 0; s < n; s++) all[s] = 1, any[s] = 0;
      for (auto& c : corners) {
        bool outsideSome = false;
        for (int32_t s = 0; s < n; s++) {
          const Coord3D& P = r.outline[s];
          const Coord3D& S = r.sideNormals[s];
          // A zero normal marks a side that is absent; no corner counts as outside it, so it can
          // never separate the box from the prism.
          const bool absent = S.x == 0 && S.y == 0 && S.z == 0;
          const bool out = !absent && (c[0] - P.x) * S.x + (c[1] - P.y) * S.y + (c[2] - P.z) * S.z < e;
          if (out) {
            any[s] = 1;
            outsideSome = true;
          } else {
            all[s] = 0;
          }
        }
        if (!outsideSome) *allKept = false;
      }
      bool shared = false, touched = false;
      for (int32_t s = 0; s < n; s++) {
        shared = shared || all[s] != 0;
        touched = touched || any[s] != 0;
      }
      if (!shared) *allKept = false;
      if (!touched) *allRemoved = true;
      continue;
    }
    // Each corner collects one bit per bounding plane it is outside of. A bit left in common means
    // one plane separates the whole box from the cut region. Corners with flags 1 and 4 are each
    // outside, yet common becomes 0 because the box may still cross the region between them.
    uint8_t common = 0x7;
    bool anyFlag = false;
    for (auto& c : corners) {
      uint8_t f = 0;
      if (Dot3(r, c[0], c[1], c[2]) - r.d < e) f |= 1;
      if (r.IsBounded()) {
        const double g2 = Dot2(r, c[0], c[1], c[2]) - r.d2;
        if (g2 < e) f |= 4;
        if ((r.kind & kCutOpenBound) == 0 && r.depth - g2 < e) f |= 2;
      }
      if (f == 0) *allKept = false;
      anyFlag = anyFlag || f != 0;
      common &= f;
    }
    if (common == 0) *allKept = false;
    if (!anyFlag) *allRemoved = true;
  }
}

// Each record cuts the result of the last one that changed the body. Only the final record outside
// build mode writes straight to the current arrays; the others write to the area. unchanged is
// only ever cleared here, so the caller must set it to true first. In build mode the body must be
// the last primary one, because the result is put back by dropping and appending.
int16_t CutBodyByRecs(int32_t body, bool buildMode, bool softEdges, bool capStatus, bool keepAxes, int16_t count,
                      int16_t shadowLimit, const CutRec* recs, bool* unchanged) {
  ModelBody* bp;
  const ModelBody b = *GetBody(&bp, body);
  const bool shadow = b.type == kShadowBodyType;
  const bool shadowLines = b.type == kShadowLinesBodyType;
  const int16_t bodyColour = shadow ? 1 : b.color;
  const int16_t bodyMaterial = shadow ? 1 : b.iumat;
  SetPgonAccess(b.pgonFirst, b.pgonLast, 1);
  SetPedgAccess(b.pedgFirst, b.pedgLast, 1);
  SetEdgeAccess(b.edgeFirst, b.edgeLast, 1);
  SetVertAccess(b.vertFirst, b.vertLast, 1);
  SetVectAccess(b.vectFirst, b.vectLast, 1);
  bool areaBegun = false;
  // A single record outside build mode reads the primary arrays and writes the current ones, so it
  // needs no area.
  if (count > 1 || buildMode) {
    if (InitBuildArea() != 0) return kFail;
    areaBegun = true;
  }
  bool first = true, inArea = false, failed = false, stopped = false;
  for (int16_t i = 0; i < count; i++) {
    const CutRec& r = recs[i];
    const bool fromArea = !first && inArea;
    const bool toCurrent = !buildMode && i == count - 1;
    uint8_t capRequest = shadow && i >= shadowLimit ? 0 : 1;
    const CutterEnv env = RecordEnv(fromArea ? GetStaticBodyNum() : body, r, bodyColour, bodyMaterial, softEdges,
                                    capStatus, keepAxes, &capRequest,
                                    fromArea ? StaticCutSource() : PrimaryCutSource(),
                                    toCurrent ? CurrentCutTarget() : StaticCutTarget());
    // The slot is set for this one call and reset at once, so a body stored later cannot replace
    // this record by accident.
    SetCurrentBodySlot(toCurrent ? body : 0);
    const int16_t res = RunCutter(env);
    SetCurrentBodySlot(0);
    if (res < 0) {
      failed = stopped = true;
      break;
    }
    // The input stays as it was: if record 2 of 3 changes nothing, record 3 still reads the area
    // body that record 1 left.
    if (res == kCutUnchanged) continue;
    *unchanged = false;
    if (res == kCutRemoved) {
      stopped = true;
      break;
    }
    first = false;
    inArea = !toCurrent;
  }
  // A failure ends here as well as a complete removal; the body is dropped or becomes a
  // placeholder either way, and only the return value tells them apart.
  if (stopped) {
    if (buildMode) {
      DropLastBody(true);
    } else {
      ClearCurBody(body);
    }
  } else if (!buildMode) {
    if (first) {
      failed = CopyBodyToCurrent(body) != 0;
    } else if (inArea) {
      // Reached when the last record changed nothing after an earlier one did, so the result is
      // still waiting in the area.
      failed = CopyStaticToCurrent(body) != 0;
    }
    // A body beyond the working copy's records was appended, so its record is the last one: body 7
    // with 5 records before becomes 6.
    const int32_t cur = body <= GetCurBodyNum() ? body : GetCurBodyNum();
    if (!failed && cur >= 1) {
      ModelBody* cp;
      if (!first) {
        ModelBody* cb = GetCurBody(&cp, cur);
        // Shadow bodies were cut with colour and material 1, so their own texture and material are
        // put back, and they keep their type.
        if (shadow) {
          cb->type = kShadowBodyType;
          cb->irtxt = b.irtxt;
          cb->iumat = b.iumat;
        } else {
          cb->type = shadowLines ? kShadowLinesBodyType : kCutBodyType;
        }
      }
      ModelBext* xp;
      // A body already of kCutBodyType no longer shows what it was, so its stored realType is
      // carried on; any other body records its present type, in both arrays.
      const int16_t primReal = GetBext(&xp, body)->realType;
      const int16_t real = b.type == kCutBodyType ? primReal : b.type;
      GetCurBext(&xp, cur)->realType = real;
      if (b.type != kCutBodyType) GetBext(&xp, body)->realType = b.type;
    }
  } else if (inArea) {
    // The area has arrays of its own, so the result survives dropping the primary body it
    // replaces. If no record changed anything, this branch is skipped and the body stays.
    DropLastBody(false);
    failed = CopyStaticToPrimary(kCutBodyType) != 0;
  }
  if (areaBegun) FreeBuildArea();
  return failed ? kFail : 0;
}

int16_t CutModelBody(int32_t body, bool softEdges, bool capStatus, bool keepAxes, int16_t count, int16_t shadowLimit,
                     const CutRec* recs, bool* unchanged) {
  bool allRemoved = false, allKept = false;
  PreclassifyBox(body, count, recs, &allRemoved, &allKept);
  if (allRemoved) {
    ModelBody* bp;
    // A body that was already deleted gets its placeholder but does not count as a change.
    if ((GetBody(&bp, body)->status & kBodyDeleted) == 0) *unchanged = false;
    return ClearCurBody(body) == 0 ? 0 : kFail;
  }
  if (allKept) return CopyBodyToCurrent(body);
  return CutBodyByRecs(body, false, softEdges, capStatus, keepAxes, count, shadowLimit, recs, unchanged);
}

int16_t CutStepBodies(int16_t count, int16_t shadowLimit, const CutRec* recs, bool hardEdges, int32_t firstBody,
                         bool* unchanged) {
  *unchanged = true;
  if (CurModel() == nullptr) return kFail;
  if (!HasSecondaryArrays()) {
    SetSecondaryArrays(true);
    if (!HasSecondaryArrays()) return kFail;
  }
  if (count < 1 || recs == nullptr) return 0;
  bool failed = false;
  const int32_t last = GetBodyNum();
  // A failed body does not stop the loop; the rest are still cut and the failure is reported at
  // the end.
  for (int32_t b = std::max<int32_t>(firstBody, 1); b <= last; b++) {
    if (CutModelBody(b, !hardEdges, false, true, count, shadowLimit, recs, unchanged) != 0) failed = true;
  }
  return failed ? kFail : 0;
}

int16_t CutBuiltBody(int32_t body, CutRec* recs, int32_t count, bool* unchanged) {
  *unchanged = true;
  if (count <= 0 || recs == nullptr) return 0;
  // The loops count in 16 bits; a bare cast would turn 40000 into -25536, so the count is capped
  // at 32767.
  const int16_t n = static_cast<int16_t>(std::min<int32_t>(count, INT16_MAX));
  bool allRemoved = false, allKept = false;
  PreclassifyBox(body, n, recs, &allRemoved, &allKept);
  if (allRemoved) {
    *unchanged = false;
    DropLastBody(true);
    return 0;
  }
  if (allKept) return 0;
  // RecordEnv reads effMaterial, so it must be filled before cutting. This writes into the
  // caller's records.
  for (int16_t i = 0; i < n; i++) recs[i].effMaterial = CutEffectiveMaterial(recs[i].colour, recs[i].material);
  return CutBodyByRecs(body, true, false, false, true, n, n, recs, unchanged);
}

// On kCutStored the result is the area's last body. Intermediate bodies stay in the area, also on
// removal or failure, until the caller frees it. Colour and material come from the original body
// throughout.
int16_t CutBodyIntoArea(const CutSource& src, int32_t body, const CutRec* recs, int32_t count) {
  if (!HasBuildArea()) return kFail;
  ModelBody* bp;
  const ModelBody b = *src.body(&bp, body);
  bool first = true;
  for (int32_t i = 0; i < count; i++) {
    uint8_t capRequest = 1;
    const CutterEnv env = RecordEnv(first ? body : GetStaticBodyNum(), recs[i], b.color, b.iumat, false, false, true,
                                    &capRequest, first ? src : StaticCutSource(), StaticCutTarget());
    const int16_t res = RunCutter(env);
    if (res < 0 || res == kCutRemoved) return res;
    if (res != kCutUnchanged) first = false;
  }
  return first ? kCutUnchanged : kCutStored;
}

// Face 0 is the main plane, 1 the second plane and 2 the one at depth from it. The lower number
// wins where faces meet. With depth 5, a point at g1 = 3 and g2 = 5 has g3 = 0 and lies on face 2.
// Prisms never match.
bool PointOnCutFace(const CutRec& rec, int16_t* face, double x, double y, double z) {
  auto on = [](double g) { return g > -kCutTol && g < 0.00002; };
  auto inside = [](double g) { return g > -kCutTol; };
  *face = -1;
  const double g1 = Dot3(rec, x, y, z) - rec.d;
  if (rec.IsPrism()) return false;
  if (!rec.IsBounded()) {
    if (!on(g1)) return false;
    *face = 0;
    return true;
  }
  const double g2 = Dot2(rec, x, y, z) - rec.d2, g3 = rec.depth - g2;
  if ((rec.kind & kCutOpenBound) == 0) {
    if (on(g1) && inside(g2) && inside(g3)) {
      *face = 0;
    } else if (inside(g1) && on(g2)) {
      *face = 1;
    } else if (inside(g1) && on(g3)) {
      *face = 2;
    }
  } else if (on(g1) && inside(g2)) {
    *face = 0;
  } else if (on(g2) && inside(g1)) {
    *face = 1;
  }
  return *face >= 0;
}

bool NormalAlongCutFace(const CutRec& rec, int16_t face, double x, double y, double z) {
  const double vv = x * x + y * y + z * z;
  if (face < 0 || vv < kCutTol) return false;
  if (face >= 1 && !rec.IsBounded()) return false;
  if (face == 2 && (rec.kind & kCutOpenBound) != 0) return false;
  const double mx = face == 0 ? rec.a : rec.normal2.x, my = face == 0 ? rec.b : rec.normal2.y,
               mz = face == 0 ? rec.c : rec.normal2.z;
  const double mm = mx * mx + my * my + mz * mz;
  if (mm <= 0) return false;
  const double dot = x * mx + y * my + z * mz;
  // Comparing the squared cosine with 1 needs no unit vectors and ignores direction: (0,0,2)
  // against (0,0,-1) gives 4 / (1 * 4) = 1.
  return std::fabs(dot * dot / (mm * vv) - 1.0) < kCutTol;
}

void ColourCutFaces(int32_t body, int16_t count, const CutRec* recs) {
  ModelBody* bp;
  const ModelBody b = *GetCurBody(&bp, body);
  if (b.type != kCutBodyType || (b.status & (kBodyDeleted | 0x4000)) != 0) return;
  const int32_t nV = RangeCount(BodyRange{b.vertFirst, b.vertLast});
  auto vertOf = [&](int32_t v, ModelVert* out) {
    if (v < 0 || v >= nV) return false;
    ModelVert* vp;
    *out = *GetCurVert(&vp, b.vertFirst + v);
    return true;
  };
  const int32_t nE = RangeCount(BodyRange{b.edgeFirst, b.edgeLast});
  for (int32_t p = b.pgonFirst; p > 0 && p <= b.pgonLast; p++) {
    ModelPgon* pp;
    const ModelPgon pg = *GetCurPgon(&pp, p);
    if ((pg.status & 0x1000) == 0 || pg.pedgLast < pg.pedgFirst) continue;
    int32_t* ip;
    // Polygon edge ranges are offsets within the body, while edge numbers are 1-based and signed
    // by direction. With edgeFirst 101, a reference of -3 means edge 103 entered at its v2.
    const int32_t first = *GetCurPedg(&ip, b.pedgFirst + pg.pedgFirst);
    if (first == 0 || std::abs(first) > nE) continue;
    ModelEdge* ep;
    const ModelEdge ed = *GetCurEdge(&ep, b.edgeFirst + std::abs(first) - 1);
    ModelVert v{};
    if (!vertOf(first > 0 ? ed.v1 : ed.v2, &v)) continue;
    double nx, ny, nz;
    GetCurPgonNormal(b.vectFirst, pg.ivect, &nx, &ny, &nz);
    int16_t material = -1;
    for (int16_t i = 0; i < count; i++) {
      int16_t face = -1;
      // One vertex and the normal are enough to identify the plane. There is no break, so the last
      // matching record wins.
      if (PointOnCutFace(recs[i], &face, v.x, v.y, v.z) && NormalAlongCutFace(recs[i], face, nx, ny, nz)) {
        material = (recs[i].kind & kCutBodyAttrs) != 0 ? b.iumat : recs[i].effMaterial;
      }
    }
    if (material >= 0) GetCurPgon(&pp, p)->iumat = material;
  }
  for (int32_t i = b.edgeFirst; i > 0 && i <= b.edgeLast; i++) {
    ModelEdge* ep;
    const ModelEdge ed = *GetCurEdge(&ep, i);
    if ((ed.status & 0x1000) == 0) continue;
    ModelVert v1{}, v2{};
    if (!vertOf(ed.v1, &v1) || !vertOf(ed.v2, &v2)) continue;
    int16_t colour = -1;
    for (int16_t k = 0; k < count; k++) {
      int16_t f1 = -1, f2 = -1;
      // Both ends must lie on the same face of one record; an edge running from one face to
      // another keeps its colour.
      if (PointOnCutFace(recs[k], &f1, v1.x, v1.y, v1.z) && PointOnCutFace(recs[k], &f2, v2.x, v2.y, v2.z) &&
          f1 == f2) {
        colour = (recs[k].kind & kCutBodyAttrs) != 0 ? b.color : recs[k].colour;
      }
    }
    if (colour >= 0) GetCurEdge(&ep, i)->color = colour;
  }
}

}  // namespace m3d
