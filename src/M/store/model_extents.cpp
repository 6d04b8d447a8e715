/*
 * Boxes here come from two sources: the view boxes already kept in the body records, which are
 * cheap to join, and a walk over the bodies' vertices taken through a projection or rotation. Both
 * collect their points in the same accumulator. The body boxes feed the limits stored in the
 * current model; the vertex walk measures the model as a view sees it. View fitting takes either
 * the stored limits or a fresh vertex extent, and one shared step turns that box into a frame and
 * a scale.
 */
#include "M/store/model_extents.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "M/store/model_arrays.h"
#include "M/store/model_store.h"
#include "M/store/view_arrays.h"
#include "base/fail_code.h"
#include "geom/geom_tolerances.h"
#include "geom/vectors3d.h"

namespace {

constexpr uint16_t kFittedFlag = 0x4000;
// Taken off width and height in total, not per side; an image must be larger than this or the fit
// divides by zero.
constexpr int16_t kFrameMargin = 4;

// The first point replaces the zeros, so a box far from the origin is not stretched to it. lo and
// hi mean nothing until any is true, so callers test it before Out.
struct BoxAcc {
  double lo[3] = {0, 0, 0};
  double hi[3] = {0, 0, 0};
  bool any = false;
  void Add(double x, double y, double z) {
    const double p[3] = {x, y, z};
    for (int a = 0; a < 3; ++a) {
      lo[a] = any ? std::min(lo[a], p[a]) : p[a];
      hi[a] = any ? std::max(hi[a], p[a]) : p[a];
    }
    any = true;
  }
  void Out(double box[6]) const {
    for (int a = 0; a < 3; ++a) {
      box[a] = lo[a];
      box[a + 3] = hi[a];
    }
  }
};

// Both the x and the y range empty: each widened by 1 on both sides.
void WidenFlat(double box[6]) {
  // The depth range is left alone, and so is a box flat in one direction only. A single point at x
  // 3, y 7 becomes 2 to 4 by 6 to 8.
  if (box[3] - box[0] <= 0.0 && box[4] - box[1] <= 0.0) {
    box[0] -= 1.0;
    box[3] += 1.0;
    box[1] -= 1.0;
    box[4] += 1.0;
  }
}

// The kind-10 depth mapping: t = 1 / (z / d - 1), d the second distance.
void PerspDepth(const ProjRec* p, double* x, double* y, double* z) {
  // t must come from the incoming depth, before z is overwritten. With d = 10, depth 20 gives t =
  // 1 and -20, depth 30 gives t = 0.5 and -15.
  const double t = 1.0 / (*z / p->b2.lens.projDist - 1.0);
  *x *= t;
  *y *= t;
  *z = -t * *z;
}

void TurnPointByView(const double m[9], double* x, double* y, double* z) {
  // The inputs are copied because the results overwrite them: the second row would otherwise use
  // the turned x.
  const double px = *x, py = *y, pz = *z;
  *x = m[0] * px + m[1] * py + m[2] * pz;
  *y = m[3] * px + m[4] * py + m[5] * pz;
  *z = m[6] * px + m[7] * py + m[8] * pz;
}

// Calls visit (x, y, z) for every vertex of the primary bodies that pass keep (body).
template <typename Keep, typename Visit>
void ForModelVerts(Keep keep, Visit visit) {
  const int32_t bodies = GetBodyNum();
  for (int32_t b = 1; b <= bodies; ++b) {
    ModelBody* body = nullptr;
    GetBody(&body, b);
    if (!keep(*body)) continue;
    const int32_t first = body->vertFirst, last = body->vertLast;
    // Vertex indices count from 1, so such a range means the body has no vertices to visit.
    if (first < 1 || last < first) continue;
    for (int32_t i = first; i <= last; ++i) {
      ModelVert* v = nullptr;
      GetVert(&v, i);
      visit(v->x, v->y, v->z);
    }
  }
}

}  // namespace

void GetModelProcBox(double box[6]) {
  // The header's third box is the processing box (stored as min, max per axis).
  const m3d::Model3D* m = m3d::CurModel();
  for (int a = 0; a < 3; ++a) {
    box[a] = m != nullptr ? m->thirdBox[2 * a] : 0.0;
    box[a + 3] = m != nullptr ? m->thirdBox[2 * a + 1] : 0.0;
  }
}

void SetModelProcBox(const double box[6]) {
  m3d::Model3D* m = m3d::CurModel();
  if (m == nullptr) return;
  // The two layouts differ: the largest y is box[4] here but thirdBox[3] in the header.
  for (int a = 0; a < 3; ++a) {
    m->thirdBox[2 * a] = box[a];
    m->thirdBox[2 * a + 1] = box[a + 3];
  }
}

bool GetBodiesBox(double box[6], bool withShadows, bool withShadowLines, int32_t first) {
  // Body and view record are read in pairs by the same index, so the shorter table sets the end.
  const int32_t last = std::min(GetBodyNum(), m3d::GetUBodyNum());
  BoxAcc acc;
  for (int32_t b = std::max(first, 1); b <= last; ++b) {
    ModelBody* body = nullptr;
    GetBody(&body, b);
    if ((body->status & kBodyDeleted) != 0 || body->type == m3d::kTypeNoBox) continue;
    if (body->type == m3d::kTypeShadow && !withShadows) continue;
    if (body->type == m3d::kTypeShadowLines && !withShadowLines) continue;
    m3d::UBodyRec* u = nullptr;
    m3d::GetUBody(&u, b);
    if ((u->status & m3d::kUBodyNoView) != 0) continue;
    acc.Add(u->box[0], u->box[1], u->box[2]);
    acc.Add(u->box[3], u->box[4], u->box[5]);
  }
  if (!acc.any) return false;
  acc.Out(box);
  const double dx = box[3] - box[0], dy = box[4] - box[1];
  // One flat direction is widened in proportion to the other: a height of 200 gives an empty width
  // 0.002 on each side. The last branch also receives boxes with both ranges filled, which
  // WidenFlat leaves as they are.
  if (dx <= 0.0 && dy > 0.0) {
    box[0] -= 1e-5 * dy;
    box[3] += 1e-5 * dy;
  } else if (dy <= 0.0 && dx > 0.0) {
    box[1] -= 1e-5 * dx;
    box[4] += 1e-5 * dx;
  } else {
    WidenFlat(box);
  }
  return true;
}

namespace {

void StoreLimits(bool withShadowLines) {
  double box[6];
  // On false the box has not been written, so all six values must be filled in before they are
  // stored.
  if (!GetBodiesBox(box, false, withShadowLines, 1)) {
    for (int a = 0; a < 3; ++a) {
      box[a] = 0.0;
      box[a + 3] = 1.0;
    }
  }
  m3d::SetModelLimits(box);
}

}  // namespace

void LimitsFromBodies() { StoreLimits(ShadowsShown()); }

void LimitsFromAllBodies() { StoreLimits(false); }

void AddBodyProcBox(int32_t body, int32_t last, bool replace) {
  if (body < 1 || body > m3d::GetUBodyNum()) return;
  // The range is opened for writing because the record is reset below; its box has to be read
  // before that reset. The range goes back to read access at the end.
  m3d::SetUBodyRange(body, last, kBigArrReadWrite);
  m3d::UBodyRec* u = nullptr;
  m3d::GetUBody(&u, body);
  double box[6];
  GetModelProcBox(box);
  constexpr double kGrow = 0.001;
  for (int a = 0; a < 3; ++a) {
    const double lo = u->box[a] - kGrow, hi = u->box[a + 3] + kGrow;
    box[a] = replace ? lo : std::min(box[a], lo);
    box[a + 3] = replace ? hi : std::max(box[a + 3], hi);
  }
  SetModelProcBox(box);
  m3d::InitUBody(body);
  m3d::SetUBodyRange(body, last, kBigArrRead);
}

void GetProjModelRect(double rect[4]) {
  const int16_t kind = CurViewProj()->kind;
  if (kind == kProjPersp || kind == kProjPano) {
    rect[0] = rect[1] = -1.0;
    rect[2] = rect[3] = 1.0;
    return;
  }
  double b[6];
  m3d::GetModelBox(&b[0], &b[3], &b[1], &b[4], &b[2], &b[5]);
  // The bits of c choose the corner: bit 0 the larger x, bit 1 the larger y, bit 2 the larger z.
  // So c = 5 is largest x, smallest y, largest z. Corner 0 seeds the rectangle, whose old contents
  // are not read.
  for (int c = 0; c < 8; ++c) {
    double x = b[(c & 1) != 0 ? 3 : 0], y = b[(c & 2) != 0 ? 4 : 1], z = b[(c & 4) != 0 ? 5 : 2];
    ProjCoord3DVis(&x, &y, &z);
    rect[0] = c == 0 ? x : std::min(rect[0], x);
    rect[1] = c == 0 ? y : std::min(rect[1], y);
    rect[2] = c == 0 ? x : std::max(rect[2], x);
    rect[3] = c == 0 ? y : std::max(rect[3], y);
  }
}

bool GetProjExtent(int16_t kind, const ProjRec* proj, double box[6]) {
  BoxAcc acc;
  bool raised = false;
  double farZ = 0.0;
  const auto keep = [](const ModelBody& b) {
    return (b.status & kBodyDeleted) == 0 && b.type != m3d::kTypeShadow && b.type != m3d::kTypeNoBox;
  };
  ForModelVerts(keep, [&](double x, double y, double z) {
    if (kind == kProjPersp) {
      ProjByView(proj, &x, &y, &z);
      if (!PerspDivide(proj, &x, &y, &z)) {
        // Behind the eye: only the far depth grows.
        farZ = raised ? std::max(farZ, z) : z;
        raised = true;
        return;
      }
    } else if (kind == kProjParallel || kind == kProjPano) {
      ProjByView(proj, &x, &y, &z);
    } else {
      TurnPointByView(proj->b1.matrix, &x, &y, &z);
    }
    acc.Add(x, y, z);
  });
  if (!acc.any) return false;
  // Done after the walk, so vertices that failed the division deepen the box without affecting x
  // or y. If all of them failed, the result is already false.
  if (raised) acc.hi[2] = std::max(acc.hi[2], farZ);
  acc.Out(box);
  WidenFlat(box);
  return true;
}

bool GetTurnedExtent(double box[6], double x, double y, double z) {
  std::fill(box, box + 6, 0.0);
  if (m3d::TestModelFlags(m3d::kModelProjFailed) || GetBodyNum() <= 0) return false;
  // e: the direction's angle in the x-z plane from the z axis; a: its angle to that plane.
  double e = 0, a = 0;
  VectToAngles(&e, &a, x, y, z);
  double lo[3];
  double hi[3];
  m3d::GetModelBox(&lo[0], &hi[0], &lo[1], &hi[1], &lo[2], &hi[2]);
  // Turns by -e about the y axis, then tilts by a, which brings the direction onto the positive z
  // axis. For direction (1, 0, 0), a point's new depth is its old x.
  const double ce = std::cos(-e), se = std::sin(-e), ca = std::cos(a), sa = std::sin(a);
  BoxAcc acc;
  // Unlike GetProjExtent, this leaves out temporary bodies but counts shadow bodies.
  const auto keep = [](const ModelBody& b) { return (b.status & (m3d::kBodyTemporary | kBodyDeleted)) == 0; };
  ForModelVerts(keep, [&](double px, double py, double pz) {
    px -= lo[0];
    py -= lo[1];
    pz -= lo[2];
    const double tx = px * ce + pz * se;
    const double ty = (px * se - pz * ce) * sa + py * ca;
    const double tz = (pz * ce - px * se) * ca + py * sa;
    acc.Add(tx, ty, tz);
  });
  if (!acc.any) return false;
  acc.Out(box);
  WidenFlat(box);
  return true;
}

int16_t FitViewFrame(View3DRec* rec, const double box[6], const ProjRec* proj, int16_t kind, int16_t width,
                     int16_t height) {
  // Every failure returns before the first write to the record, so a failed fit leaves it as it
  // was.
  if (rec == nullptr || proj == nullptr || width <= kFrameMargin || height <= kFrameMargin) return kFail;
  double b[6];
  std::memcpy(b, box, sizeof b);
  double r = 0.0, w = 0.0;
  if (kind == kProjPersp) {
    const double d = proj->b2.lens.projDist;
    if (d == 0.0) return kFail;
    double sx = 0.0, sy = 0.0;
    CalcViewFrameSize(proj, width, height, &sx, &sy);
    // In perspective the frame follows from the lens and image size; of the box passed in, only
    // the depths are used.
    b[0] = -sx / d;
    b[3] = sx / d;
    b[1] = -sy / d;
    b[4] = sy / d;
    double x = 0.0, y = 0.0;
    PerspDepth(proj, &x, &y, &b[2]);
    PerspDepth(proj, &x, &y, &b[5]);
    r = static_cast<double>(height) / width;
    w = width;
  } else {
    r = static_cast<double>(height - kFrameMargin) / (width - kFrameMargin);
    w = width - kFrameMargin;
    const double dx = b[3] - b[0], dy = b[4] - b[1];
    // The shorter side grows about its centre until the frame has the image's proportions. An
    // image of 204 x 104 gives r = 0.5 and w = 200; a 10 x 10 box grows by 5 on each side to 20 x
    // 10, and the scale becomes 200 / 20 = 10.
    if (r * dx < dy) {
      const double grow = (dy / r - dx) / 2.0;
      b[0] -= grow;
      b[3] += grow;
    } else {
      const double grow = (r * dx - dy) / 2.0;
      b[1] -= grow;
      b[4] += grow;
    }
  }
  const double dx = b[3] - b[0], dy = b[4] - b[1];
  const double span = r * dx < dy ? dy / r : dx;
  // Written as a negated comparison so that a NaN span is refused too.
  if (!(span > 0.0) || !std::isfinite(span)) return kFail;
  std::memcpy(rec->boxMin, b, sizeof rec->boxMin);
  std::memcpy(rec->boxMax, b + 3, sizeof rec->boxMax);
  rec->scale = w / span;
  rec->flag = static_cast<int16_t>(static_cast<uint16_t>(rec->flag) | kFittedFlag);
  rec->width = width;
  rec->height = height;
  return 0;
}

int16_t FitViewRec(View3DRec* rec) {
  if (rec == nullptr || GetBodyNum() <= 0) return kFail;
  const int16_t kind = rec->proj.kind;
  ProjRec copy = rec->proj;
  // This changes the shared view state, and the kind stays set after the return, even when the fit
  // fails.
  CurView3DState()->proj.kind = kind;
  double box[6];
  if (!GetProjExtent(kind, &copy, box)) return kFail;
  return FitViewFrame(rec, box, &copy, kind, rec->width, rec->height);
}

int16_t FitViewRecToModel(View3DRec* rec) {
  if (rec == nullptr || GetBodyNum() <= 0) return kFail;
  int16_t w = 0, h = 0;
  GetView3DImageSize(&w, &h);
  // The stored limits are not used in these cases; the vertices are measured again through the
  // record's own projection. Otherwise the limits are fitted with the current view state's
  // projection, without a vertex walk.
  if (m3d::TestModelFlags(m3d::kModelProjFailed) || m3d::GetModelSlot(3) == 0) {
    rec->width = w;
    rec->height = h;
    return FitViewRec(rec);
  }
  double box[6];
  m3d::GetModelLimits(box);
  WidenFlat(box);
  const View3DState& v = *CurView3DState();
  return FitViewFrame(rec, box, &v.proj, v.proj.kind, w, h);
}

int16_t GetLightConeBox(const Coord3D* position, const Coord3D* axis, double tangent, double nearDist,
                        double farDist, double nearRadius, double* xMin, double* xMax, double* yMin, double* yMax,
                        double* zMin, double* zMax) {
  // A 16-gon with corners on the circle would cut inside it. Dividing by the cosine of half a step
  // puts its edges on the circle instead: radius 100 becomes about 101.96. The tiny subtraction
  // errs on the large side.
  const double grow = 1.0 / (std::cos(kPi / 16.0) - 1e-10);
  const double r1 = nearRadius * grow;
  const double r2 = (nearRadius + tangent * (farDist - nearDist)) * grow;
  double c1 = 0.0, s1 = 0.0, s2 = 0.0, c2 = 0.0;
  DirSinCos(&c1, &s1, axis->x, axis->y, axis->z, &s2, &c2);
  // u and v are perpendicular to each other and to the axis, and span the plane of both circles.
  const Coord3D u{s2 * c1, s2 * s1, -c2};
  const Coord3D v{-s1, c1, 0.0};
  const Coord3D nearC{position->x + nearDist * axis->x, position->y + nearDist * axis->y,
                      position->z + nearDist * axis->z};
  const Coord3D farC{position->x + farDist * axis->x, position->y + farDist * axis->y,
                     position->z + farDist * axis->z};
  BoxAcc acc;
  acc.Add(nearC.x, nearC.y, nearC.z);
  const double step = kPi / 8.0, cs = std::cos(step), sn = std::sin(step);
  double co = 1.0, si = 0.0;
  for (int i = 0; i < 32; ++i) {
    // Sixteen steps of 22.5 degrees make a full turn, so the far circle starts again at angle 0
    // without a reset.
    const Coord3D& c = i < 16 ? nearC : farC;
    const double r = i < 16 ? r1 : r2;
    acc.Add(c.x + r * (co * u.x + si * v.x), c.y + r * (co * u.y + si * v.y), c.z + r * (co * u.z + si * v.z));
    // The angle advances by the addition formulas; the new cosine is held back because the sine
    // still needs the old one.
    const double nc = co * cs - si * sn;
    si = si * cs + co * sn;
    co = nc;
  }
  *xMin = acc.lo[0];
  *yMin = acc.lo[1];
  *zMin = acc.lo[2];
  *xMax = acc.hi[0];
  *yMax = acc.hi[1];
  *zMax = acc.hi[2];
  return 0;
}
