/*
 * Works out the shadows the sun throws, either on the model's own polygons or on one level plane,
 * and builds them as shadow bodies. SunShadowPass drives the work: it marks the casters, lets an
 * optional render step run, picks one of the two routines, counts what was built, runs the view
 * cut and records the outcome in a slot. Both routines cast one polygon at a time along the ray,
 * clip it and merge what is left. They share the temporary arrays and the polygon tolerances,
 * which have to be given back at the end.
 */
#include "M/sun_shadows.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstring>

#include "M/shadow_pgons.h"
#include "M/view_cut.h"
#include "M/store/body_build.h"
#include "M/store/body_ranges.h"
#include "M/store/env_record.h"
#include "M/store/model_access.h"
#include "M/store/model_arrays.h"
#include "M/store/model_files.h"
#include "M/store/model_materials.h"
#include "M/store/model_store.h"
#include "M/store/temp_arrays.h"
#include "base/date_texts.h"
#include "base/report_lines.h"
#include "base/string_lists.h"
#include "base/user_break.h"
#include "geom/poly_ops.h"

namespace {

using namespace m3d;

constexpr int16_t kSunFail = -1111;
constexpr int16_t kSunBreak = -2222;
constexpr double kSideLimit = 1e-5;
constexpr double kBandLimit = 1e-5;
constexpr int16_t kSunSlot = 14;
constexpr int16_t kSunText = 52;
constexpr int16_t kSunReportList = 2019;
constexpr int32_t kProgressDelay = 600;
constexpr uint16_t kBodyOutOfViews = 0x0800;
constexpr uint16_t kBodyNoSunShadow = 0x0080;
constexpr uint16_t kBodyInSunShadows = 0x0010;
constexpr uint16_t kBodyClosed = 0x0001;
constexpr uint16_t kPgonDeleted = 0x0080;
constexpr uint16_t kWhollyShadowed = 0x2000;
constexpr int16_t kSunShadowKind = 0x2;
constexpr int16_t kArrCasters = 5;

// A caster record of temporary array 5.
struct CasterRec {
  int32_t key;
  float box[6];
};
// Records are copied in and out as raw bytes of this size: 4 for the key and 6 times 4 for the
// box, without padding.
static_assert(sizeof(CasterRec) == 28);

// The polygon engine's tolerances of a pass, and those in force before it.
struct SavedTolerances {
  double eps, minLen, fineEps, shortInv;
};

SavedTolerances SetPassTolerances() {
  // The old values are read first because the calls below replace them. The caller has to hand
  // them to RestoreTolerances on every way out.
  const SavedTolerances was{PolyEps(), PolyMinLen(), PolyFineEps(), PolyShortInv()};
  if (!PolyOpsReady()) InitPolyOps();
  double xmin, xmax, ymin, ymax, zmin, zmax;
  GetModelBox(&xmin, &xmax, &ymin, &ymax, &zmin, &zmax);
  // Small means under 0.01 in all three directions. Such a model gets an eps of 1e-5 and lengths
  // of 1e-6, any other 1e-4 and 1e-5.
  const bool small = xmax - xmin < 0.01 && ymax - ymin < 0.01 && zmax - zmin < 0.01;
  const double eps = small ? 1e-5 : 1e-4;
  SetPolyTolerances(eps, eps / 10, eps / 10, 50.0);
  return was;
}

void RestoreTolerances(const SavedTolerances& t) { SetPolyTolerances(t.eps, t.minLen, t.fineEps, t.shortInv); }

ModelBody BodyAt(int32_t i) {
  ModelBody* b = nullptr;
  // Returned by value, so a caller can hold one body while it reads others; later changes to the
  // array do not show in the copy.
  return *GetBody(&b, i);
}

ModelPgon PgonAt(int32_t i) {
  ModelPgon* p = nullptr;
  return *GetPgon(&p, i);
}

ModelBext BextAt(int32_t i) {
  ModelBext* x = nullptr;
  return *GetBext(&x, i);
}

bool Eligible(int32_t i, const ModelBody& b) {
  // Casters and receivers both go through this test, so a body without the caster mark takes no
  // shadows either.
  if ((b.status & (kBodyDeleted | kBodyOutOfViews)) != 0 || (b.status & kBodyInSunShadows) == 0) return false;
  const int16_t t = ResolvedType(i, b);
  return t != kTypePlaceholder && t != kTypeShadow && t != kTypeNoBox;
}

// A body past the end of the bext array has no flags and counts as casting.
bool NoShadowBody(int32_t i) { return i <= GetBextNum() && (BextAt(i).flags & 0x1) != 0; }

void HintBody(const ModelBody& b) {
  SetPgonAccess(b.pgonFirst, b.pgonLast, 1);
  SetPedgAccess(b.pedgFirst, b.pedgLast, 1);
  SetEdgeAccess(b.edgeFirst, b.edgeLast, 1);
  SetVertAccess(b.vertFirst, b.vertLast, 1);
  SetVectAccess(b.vectFirst, b.vectLast, 1);
}

void ResetHints() {
  // The last number is below the first in each call, so these are empty ranges in place of those
  // HintBody set.
  SetBodyAccess(-1, -2, 1);
  SetPgonAccess(-1, -2, 1);
  SetPedgAccess(-1, -2, 1);
  SetEdgeAccess(-1, -2, 1);
  SetVertAccess(-1, -2, 1);
  SetVectAccess(-1, -2, 1);
  SetBextAccess(-1, -2, 1);
}

bool HasPedgs(const ModelPgon& p) { return p.pedgLast >= p.pedgFirst && p.pedgFirst >= 0; }

int32_t PgonKey(int32_t body, const ModelPgon& p) {
  // The body's base number plus the polygon's own: 120 and 3 give key 123. Bodies without a bext
  // record start from 0, so their keys can repeat.
  return (body <= GetBextNum() ? BextAt(body).gpgon : 0) + p.gpgonId;
}

// The box of the start vertices of the polygon's outer contour.
void CasterBox(const ModelBody& b, const ModelPgon& p, double box[6]) {
  bool any = false;
  for (int32_t k = p.pedgFirst; k <= p.pedgLast; ++k) {
    int32_t* e = nullptr;
    const int32_t ref = *GetPedg(&e, b.pedgFirst + k);
    // The first 0 ends the outer contour; holes lie inside it and cannot widen the box.
    if (ref == 0) break;
    const int32_t v = GetPedgEdgeStart(b.edgeFirst, ref);
    // v counts from 0 within the body, so vertFirst + v is the index in the array.
    if (v < 0 || b.vertFirst + v > GetVertNum()) continue;
    ModelVert* mv = nullptr;
    const ModelVert q = *GetVert(&mv, b.vertFirst + v);
    const double c[3] = {q.x, q.y, q.z};
    for (int a = 0; a < 3; ++a) {
      // Narrowed to float before comparing, so the box is exactly what the caster record can
      // store.
      const double f = static_cast<float>(c[a]);
      box[a] = any ? std::min(box[a], f) : f;
      box[a + 3] = any ? std::max(box[a + 3], f) : f;
    }
    any = true;
  }
  if (!any) std::fill(box, box + 6, 0.0);
}

void BodyBox(const ModelBody& b, double box[6]) {
  for (int a = 0; a < 6; ++a) box[a] = b.box[a];
}

// Advances the cursor through the caster records while their key is below key; true with the box when
// the record found has the key.
bool FindCasterBox(int32_t key, int32_t* cursor, double box[6]) {
  // Works only while the records and the requested keys both rise, as the cursor never goes back.
  // With records 3, 5 and 9, asking for 5 stops at the second; asking next for 7 moves on to 9 and
  // returns false, leaving 9 for a later request.
  const int32_t n = GetTempArrNum(kArrCasters);
  while (*cursor < n) {
    void* p = nullptr;
    if (GetTempArrItem(kArrCasters, &p, *cursor + 1) != 0 || p == nullptr) return false;
    CasterRec r;
    std::memcpy(&r, p, sizeof r);
    if (r.key < key) {
      ++*cursor;
      continue;
    }
    if (r.key > key) return false;
    for (int a = 0; a < 6; ++a) box[a] = r.box[a];
    return true;
  }
  return false;
}

bool SunBreak() {
  const ModelStoreHooks& h = GetModelStoreHooks();
  return h.userBreak != nullptr && h.userBreak();
}

bool CastersLeaveOutClass3() {
  const Env3DRec* env = CurEnv3D();
  return env != nullptr && env->render.transpOn != 0;
}

}  // namespace

// ---- Tests of polygons and boxes ----

int16_t FacingLight(const double ray[3], int32_t vectFirst, int32_t ivect) {
  double x = 0, y = 0, z = 0;
  GetPgonNormal(vectFirst, ivect, &x, &y, &z);
  // ray is the way the light travels: ray (0, 0, -1) on an upward normal (0, 0, 1) gives d = -1
  // and side 1, turned to the light. Within 1e-5 of zero the polygon is edge-on and gets 0.
  const double d = x * ray[0] + y * ray[1] + z * ray[2];
  if (d > kSideLimit) return -1;
  if (d < -kSideLimit) return 1;
  return 0;
}

void MarkPgonShadowed(int32_t pgon, int32_t pedgFirst, int32_t edgeFirst) {
  if (pgon < 1 || pgon > GetPgonNum()) return;
  SetPgonMode(3);
  ModelPgon* p = nullptr;
  GetPgon(&p, pgon);
  p->status = static_cast<uint16_t>(p->status | kWhollyShadowed);
  // The run is noted before the mode goes back to reading, as p is not used after that.
  const int32_t first = p->pedgFirst, last = p->pedgLast;
  SetPgonMode(1);
  SetEdgeMode(3);
  for (int32_t k = first; k <= last; ++k) {
    int32_t* e = nullptr;
    const int32_t ref = *GetPedg(&e, pedgFirst + k);
    if (ref == 0) continue;
    // The sign of a reference is only its direction, so it is dropped to find the edge.
    const int32_t edge = edgeFirst + std::abs(ref) - 1;
    if (edge < 1 || edge > GetEdgeNum()) continue;
    ModelEdge* me = nullptr;
    GetEdge(&me, edge);
    me->status = static_cast<uint16_t>(me->status | kWhollyShadowed);
  }
  SetEdgeMode(1);
}

// True means the polygon is left out. The test also writes: receivers it drops because of noShadow
// are marked wholly shadowed at once. Casters come with noShadow false, since the callers skip
// no-shadow bodies beforehand.
bool ShadowPgonFilter(bool caster, bool closed, int16_t side, bool noShadow, int32_t pgon, int32_t pedgFirst,
                      int32_t edgeFirst, int16_t material) {
  if (side == 0) return true;
  // A ray enters a closed body through a lit polygon and leaves through one turned away, so
  // casting with the latter alone covers the same area, and without noShadow only the lit ones
  // receive. An open body has no such pairs, so both of its sides cast.
  if (closed) {
    if (noShadow) {
      if (!caster && side == 1) {
        MarkPgonShadowed(pgon, pedgFirst, edgeFirst);
        return true;
      }
    } else if ((caster && side == 1) || (!caster && side == -1)) {
      return true;
    }
  } else if (noShadow && !caster) {
    MarkPgonShadowed(pgon, pedgFirst, edgeFirst);
    return true;
  }
  // With transparency on, casters whose material class is 3 or higher throw nothing; the class
  // makes no difference to receivers.
  return caster && CastersLeaveOutClass3() && GetMatClass(material) >= 3;
}

// Two lines along e, through a and b, bound the band the caster's box sweeps; the receiver is
// clear of it when p and q lie on one outer side of both. With e (1, 0), a (0, 0), b (0, 1), p (0,
// 2) and q (0, 3) the distances are 2, 3, 1 and 2, so the answer is true; with p (0, 0.5) the
// third is -0.5 and it is false.
bool BandSeparates(const double a[2], const double b[2], const double e[2], const double p[2], const double q[2]) {
  const double len = std::hypot(e[0], e[1]);
  // The ray runs almost along the third axis, so it has no direction in this plane and there is no
  // band to test.
  if (len < kBandLimit) return false;
  const auto dist = [&](const double o[2], const double r[2]) { return (e[0] * (r[1] - o[1]) - e[1] * (r[0] - o[0])) / len; };
  const double d[4] = {dist(a, p), dist(a, q), dist(b, p), dist(b, q)};
  bool allAbove = true, allBelow = true;
  for (double v : d) {
    // The limit lets boxes that only touch the band's border count as apart.
    allAbove = allAbove && v > -kBandLimit;
    allBelow = allBelow && v < kBandLimit;
  }
  return allAbove || allBelow;
}

// True rules out that the caster shades the receiver. False leaves the question open, and the
// caller goes on to cast and clip.
bool BoxesApartAlongRays(const double ray[3], const double caster[6], const double receiver[6]) {
  double x0 = caster[0], y0 = caster[1], z0 = caster[2], x1 = caster[3], y1 = caster[4], z1 = caster[5];
  double X0 = receiver[0], Y0 = receiver[1], Z0 = receiver[2], X1 = receiver[3], Y1 = receiver[4], Z1 = receiver[5];
  const double dx = ray[0], dy = ray[1], dz = ray[2];
  // Along each axis the rays run away from the receiver.
  if ((dx <= 0 && X0 >= x1) || (dx >= 0 && X1 <= x0)) return true;
  if ((dy <= 0 && Y0 >= y1) || (dy >= 0 && Y1 <= y0)) return true;
  if ((dz <= 0 && Z0 >= z1) || (dz >= 0 && Z1 <= z0)) return true;
  {
    const double exy[2] = {dx, dy};
    // The band runs through the two corners furthest apart across the ray: (x1, y0) and (x0, y1)
    // when both components have one sign, else (x0, y0) and (x1, y1).
    if (dx * dy > 0) {
      const double a[2] = {x1, y0}, b[2] = {x0, y1}, p[2] = {X1, Y0}, q[2] = {X0, Y1};
      if (BandSeparates(a, b, exy, p, q)) return true;
    } else {
      const double a[2] = {x0, y0}, b[2] = {x1, y1}, p[2] = {X0, Y0}, q[2] = {X1, Y1};
      if (BandSeparates(a, b, exy, p, q)) return true;
    }
  }
  // Swapping picks the other diagonal for both boxes. From here on x0 may be the larger value, so
  // tests that need lower and upper bounds in order have to stay above.
  if (dx * dz > 0) {
    std::swap(x0, x1);
    std::swap(X0, X1);
  }
  {
    const double exz[2] = {dx, dz}, a[2] = {x0, z0}, b[2] = {x1, z1}, p[2] = {X0, Z0}, q[2] = {X1, Z1};
    if (BandSeparates(a, b, exz, p, q)) return true;
  }
  if (dy * dz > 0) {
    std::swap(y0, y1);
    std::swap(Y0, Y1);
  }
  const double eyz[2] = {dy, dz}, a[2] = {y0, z0}, b[2] = {y1, z1}, p[2] = {Y0, Z0}, q[2] = {Y1, Z1};
  return BandSeparates(a, b, eyz, p, q);
}

// ---- The shadows ----

int16_t ShadowsOnPlane(int16_t text, const double ray[3], double height, int32_t* first, int32_t* last) {
  // Without first, the routine only adds to shadow arrays that are already set up, and leaves
  // tolerances, merging and disposal to its caller.
  const bool addOn = first == nullptr;
  if (CurModel() == nullptr) return kSunFail;
  if (addOn && !ShadowArraysReady()) return kSunFail;
  SavedTolerances saved{};
  if (!addOn) saved = SetPassTolerances();
  const int32_t n = GetLastBody();
  const int16_t material = GetShadowUMat();
  // A non-zero answer here ends with no shadow and no failure, but the tolerances still have to go
  // back.
  if (SetShadowPlane(ray, 0, 0, 1, height) != 0) {
    if (!addOn) RestoreTolerances(saved);
    return 0;
  }
  LongOpNextPhase(text, n);
  int16_t result = 0;
  if (!addOn) result = InitShadowArrays(false, 0);
  for (int32_t i = 1; i <= n && result == 0; ++i) {
    LongOpSetValue(i);
    SetBodyAccess(i, i, 1);
    const ModelBody b = BodyAt(i);
    if (!Eligible(i, b) || NoShadowBody(i)) continue;
    // A body wholly past the plane along the light cannot shade it: with light going down and
    // height 0, a body from z -3 to -1 is skipped.
    if (ray[2] < 0 ? b.box[5] < height : b.box[2] > height) continue;
    HintBody(b);
    const bool closed = (b.status & kBodyClosed) != 0;
    for (int32_t p = b.pgonFirst; p <= b.pgonLast && p >= 1 && result == 0; ++p) {
      const ModelPgon pg = PgonAt(p);
      if ((pg.status & kPgonDeleted) != 0 || !HasPedgs(pg)) continue;
      const int16_t side = FacingLight(ray, b.vectFirst, pg.ivect);
      if (ShadowPgonFilter(true, closed, side, false, p, b.pedgFirst, b.edgeFirst, pg.iumat)) continue;
      // Both arrays are emptied for each caster, so nothing of the previous outline takes part in
      // this one.
      EmptyShadowArray(1);
      EmptyShadowArray(2);
      ShadowDesc desc{};
      int16_t rc = CastOutline(b.pedgFirst, b.edgeFirst, b.vertFirst, pg.pedgFirst, pg.pedgLast, ray, &desc);
      if (rc == 0) rc = ClipShadowPgon(desc, true);
      // Only negative codes end the pass; a positive one just moves on to the next polygon.
      if (rc < 0) result = rc;
    }
  }
  if (!addOn) {
    if (result == 0) {
      // The merge waits until every caster is clipped, so the shadow on the plane goes into a
      // single body.
      InitShadowBody(material, 0);
      result = MergeShadowPgons(ShadowPgonToBody, -1);
      if (result == 0) result = FinishShadowBody(first, last);
    }
    DisposeTempArrays();
    RestoreTolerances(saved);
  }
  ResetHints();
  return result;
}

int16_t ShadowsOnModel(int16_t text, const double ray[3], int32_t* first, int32_t* last) {
  if (CurModel() == nullptr) return kSunFail;
  const SavedTolerances saved = SetPassTolerances();
  const int32_t n = GetLastBody();
  LongOpNextPhase(text, n);
  int16_t result = InitShadowArrays(true, static_cast<int32_t>(sizeof(CasterRec)));

  // The caster records: every polygon that casts, with its key and the box of its outline. The keys
  // follow the model's polygon numbering; a model whose numbering is not brought up to date (keys
  // that do not grow) finds no record, and its polygons are cast without the box test.
  bool keysGrow = true;
  int32_t lastKey = INT32_MIN;
  for (int32_t i = 1; i <= n && result == 0; ++i) {
    const ModelBody b = BodyAt(i);
    if (!Eligible(i, b) || NoShadowBody(i)) continue;
    HintBody(b);
    const bool closed = (b.status & kBodyClosed) != 0;
    for (int32_t p = b.pgonFirst; p <= b.pgonLast && p >= 1 && result == 0; ++p) {
      const ModelPgon pg = PgonAt(p);
      if ((pg.status & kPgonDeleted) != 0 || !HasPedgs(pg)) continue;
      const int16_t side = FacingLight(ray, b.vectFirst, pg.ivect);
      if (ShadowPgonFilter(true, closed, side, false, p, b.pedgFirst, b.edgeFirst, pg.iumat)) continue;
      CasterRec r{};
      r.key = PgonKey(i, pg);
      // An equal key also counts as not growing, since FindCasterBox could not tell the two
      // polygons apart.
      if (r.key <= lastKey) keysGrow = false;
      lastKey = r.key;
      double box[6];
      CasterBox(b, pg, box);
      for (int a = 0; a < 6; ++a) r.box[a] = static_cast<float>(box[a]);
      if (AddTempArrItem(kArrCasters, &r) < 0) result = -108;
    }
  }

  for (int32_t j = 1; j <= n && result == 0; ++j) {
    const ModelBody rb = BodyAt(j);
    if (!Eligible(j, rb) || (rb.status & kBodyNoSunShadow) != 0) continue;
    const bool closedJ = (rb.status & kBodyClosed) != 0, noShadowJ = NoShadowBody(j);
    // One shadow body is opened for each receiving body and finished after its last polygon.
    InitShadowBody(0, 0);
    for (int32_t k = rb.pgonFirst; k <= rb.pgonLast && k >= 1 && result == 0; ++k) {
      // Set again for every polygon, because the loop over the casters points the hints at other
      // bodies.
      HintBody(rb);
      const ModelPgon kp = PgonAt(k);
      if ((kp.status & kPgonDeleted) != 0 || !HasPedgs(kp)) continue;
      const int32_t keyK = PgonKey(j, kp);
      const int16_t sideK = FacingLight(ray, rb.vectFirst, kp.ivect);
      if (ShadowPgonFilter(false, closedJ, sideK, noShadowJ, k, rb.pedgFirst, rb.edgeFirst, kp.iumat)) continue;
      double kBox[6];
      int16_t rc = ReceiverOutline(rb.pedgFirst, rb.edgeFirst, rb.vertFirst, rb.vectFirst, kp.pedgFirst, kp.pedgLast,
                                   kp.ivect, ray, kBox);
      // 1 passes over this polygon alone, while a negative code ends the whole pass.
      if (rc == 1) continue;
      if (rc < 0) {
        result = rc;
        break;
      }
      // The casters are walked from body 1 again for every receiving polygon, so the cursor has to
      // start over too.
      int32_t cursor = 0;
      bool covered = false;
      for (int32_t w = 1; w <= n && !covered && result == 0; ++w) {
        const ModelBody wb = BodyAt(w);
        if (!Eligible(w, wb) || NoShadowBody(w)) continue;
        double wBox[6];
        BodyBox(wb, wBox);
        // One box test can spare all polygons of a distant body. The receiver's own body is
        // exempt, as its box encloses the polygon.
        if (w != j && BoxesApartAlongRays(ray, wBox, kBox)) continue;
        HintBody(wb);
        const bool closedW = (wb.status & kBodyClosed) != 0;
        for (int32_t l = wb.pgonFirst; l <= wb.pgonLast && l >= 1 && !covered && result == 0; ++l) {
          if (w == j && l == k) continue;
          const ModelPgon lp = PgonAt(l);
          if ((lp.status & kPgonDeleted) != 0 || !HasPedgs(lp)) continue;
          const int16_t side = FacingLight(ray, wb.vectFirst, lp.ivect);
          if (ShadowPgonFilter(true, closedW, side, false, l, wb.pedgFirst, wb.edgeFirst, lp.iumat)) continue;
          double lBox[6];
          // A record that is not found only costs time: the polygon is then cast without the box
          // test.
          if (keysGrow && FindCasterBox(PgonKey(w, lp), &cursor, lBox) && BoxesApartAlongRays(ray, lBox, kBox)) continue;
          // Array 2 is cut back to this length after each caster, so its working data does not
          // reach the next one, while what was there before stays.
          const int32_t work = GetTempArrNum(2);
          ShadowDesc desc{};
          rc = CastOutline(wb.pedgFirst, wb.edgeFirst, wb.vertFirst, lp.pedgFirst, lp.pedgLast, ray, &desc);
          if (rc == 0) {
            rc = ClipShadowPgon(desc, false);
            // 2 means the receiver is wholly covered, so the remaining casters need not be tried.
            if (rc == 2) covered = true;
          }
          SetTempArrNum(2, work);
          if (rc < 0) result = rc;
          if (result == 0 && SunBreak()) result = kSunBreak;
        }
      }
      if (result != 0) break;
      if (covered) {
        // The marks on the polygon and its edges take the place of shadow polygons, so nothing is
        // merged.
        MarkPgonShadowed(k, rb.pedgFirst, rb.edgeFirst);
        continue;
      }
      SetShadowPgonAttrs(kp.iumat, keyK);
      result = MergeShadowPgons(ShadowPgonToBody, -1);
    }
    if (result == 0) result = FinishShadowBody(first, last);
    LongOpSetValue(j);
  }
  // Success, failure and a user break all come through here, so arrays, tolerances and hints are
  // given back each time.
  DisposeTempArrays();
  RestoreTolerances(saved);
  ResetHints();
  return result;
}

void MarkSunCasters() {
  constexpr uint16_t kForceCasts = 0x0020, kCastsNone = 0x0040;
  constexpr int16_t kShadowBodyType = 30600;
  const int32_t n = GetBodyNum();
  for (int32_t i = 1; i <= n; ++i) {
    ModelBody* b = nullptr;
    GetBody(&b, i);
    if (b == nullptr || b->type == kShadowBodyType) continue;
    // kForceCasts outweighs kCastsNone: a status of 0x0060 casts, 0x0040 does not, and 0 does.
    const bool casts = (b->status & kForceCasts) != 0 || (b->status & kCastsNone) == 0;
    b->status = static_cast<uint16_t>(casts ? b->status | kBodyInSunShadows : b->status & ~kBodyInSunShadows);
  }
}

namespace {
SunLightRenderProc gLightRender = nullptr;
}  // namespace

void SetSunLightRender(SunLightRenderProc proc) { gLightRender = proc; }

int16_t RunLightRender(const double ray[3]) {
  View3DState* view = CurView3DState();
  if (gLightRender == nullptr || view == nullptr) return 0;
  float sun[3];
  // Set aside and put back, so that a change the callback makes to the light direction does not
  // reach the later steps.
  std::memcpy(sun, view->lightDir, sizeof sun);
  const int16_t result = gLightRender(ray);
  std::memcpy(view->lightDir, sun, sizeof sun);
  return result;
}

int16_t SunShadowPass() {
  if (CurModel() == nullptr || TestModelFlags(kModelProjFailed)) return kSunFail;
  const Env3DRec* env = CurEnv3D();
  if (env == nullptr || GetPgonNum() == 0 || (env->render.lightFlags & kSunShadowKind) == 0 ||
      GetModelSlot(kSunSlot) == kSlotComplete) {
    return 0;
  }
  RemoveShadowLines();
  // Nothing else marks the casters before the 3D window's pass: without the marks no body would cast.
  MarkSunCasters();
  // A progress display that is already up belongs to the caller, so it is neither started nor
  // stopped here.
  const bool ownProgress = !LongOpIsShown();
  if (ownProgress) LongOpStart(kSunText, CountSunShadowSteps(false), kProgressDelay);
  const int32_t start = GetTime();
  char line[256];
  GetIndStr(line, kSunReportList, 44);
  PutReportLine(line);
  ResetBuildCounters();
  DisposeSecondary(false);
  SetBodyStart(1);
  SetModelStamp(0);
  SetSlotRun(kSunSlot, 1);
  // The slot stays absent until the pass has succeeded, so a run that was broken off is not taken
  // for a finished one and the next call computes again.
  SetModelSlot(kSunSlot, kSlotAbsent);
  const View3DState* view = CurView3DState();
  // Reversed, because FacingLight and the box tests expect the way the light travels.
  const double ray[3] = {-static_cast<double>(view->lightDir[0]), -static_cast<double>(view->lightDir[1]),
                         -static_cast<double>(view->lightDir[2])};
  // An empty range: if no shadow body is built, the counting loop below does not run.
  int32_t first = 0, last = -1;
  int16_t result = 0;
  BeginInterruptible(true);
  const uint8_t kind = env->shadowBlock[1];
  // The renderer's pass may narrow the casters to what the sun reaches; its result is not the pass's.
  if (kind == 0 || kind == 1) RunLightRender(ray);
  if (kind == 0) {
    result = ShadowsOnModel(kSunText, ray, &first, &last);
  } else if (kind == 1) {
    float height = 0;
    // The height lies as raw bytes in the block, so it is copied into a float. An infinite or NaN
    // height fails the pass.
    std::memcpy(&height, &env->shadowBlock[4], sizeof height);
    result = std::isfinite(height) ? ShadowsOnPlane(kSunText, ray, height, &first, &last) : kSunFail;
  } else {
    result = kSunFail;
  }
  EndInterruptible(false);
  int32_t edges = 0, pgons = 0;
  for (int32_t b = std::max(first, int32_t{1}); b <= last && first > 0; ++b) {
    const ModelBody sb = BodyAt(b);
    // Both ends belong to the range, so edges 11 to 14 add 4, and an empty range adds nothing.
    if (sb.edgeLast >= sb.edgeFirst) edges += sb.edgeLast - sb.edgeFirst + 1;
    if (sb.pgonLast >= sb.pgonFirst) pgons += sb.pgonLast - sb.pgonFirst + 1;
  }
  FormatIndStr(line, kSunReportList, 45, "dd", edges, pgons);
  PutReportLine(line);
  // The first failure is the pass's answer: the codes are not combined.
  const int16_t viewResult = ViewCutPass(true);
  if (result == 0) result = viewResult;
  ReportElapsed(env->reportOption, start, GetTime(), true, result != 0);
  GetIndStr(line, kRunTextList, 7);
  PutReportLine(line);
  if (ownProgress) LongOpStop();
  if (result != 0) {
    SetModelSlot(kSunSlot, kSlotAbsent);
    SetSlotRun(kSunSlot, 2);
  } else {
    SetModelSlot(kSunSlot, kSlotComplete);
    SetSlotRun(kSunSlot, 0);
  }
  return result;
}
