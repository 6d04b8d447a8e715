/*
 * Builds, copies and checks the records that describe a cut: a plane, a plane bounded by a second
 * plane and a depth, or a prism over an outline. The initialisers reset the whole record first, so
 * colours and flags have to be set afterwards. InitCutRec and FillBounded do the work for the
 * others, scaling normals to unit length unless they are too short, and prisms add side normals
 * from CalcPrismSides. CheckPrismCut tries a prism out on a scratch record, and MakeSectionCutRecs
 * turns a stepped section line into a list of plane and bounded records.
 */
#include "M/store/cut_records.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>

#include "M/store/model_materials.h"
#include "M/store/model_store.h"

namespace m3d {

namespace {

Coord3D Sub(Coord3D a, Coord3D b) { return Coord3D{a.x - b.x, a.y - b.y, a.z - b.z}; }
Coord3D Cross(Coord3D a, Coord3D b) {
  return Coord3D{a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}
double Dot(Coord3D a, Coord3D b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
double Len(Coord3D a) { return std::sqrt(Dot(a, a)); }
Coord3D Scale(Coord3D a, double k) { return Coord3D{a.x * k, a.y * k, a.z * k}; }
Coord3D Unit(Coord3D a) {
  const double l = Len(a);
  return l > 0 ? Scale(a, 1.0 / l) : a;
}

// The factor that normalises a vector of squared length q, 1 when q is too small to trust.
double NormFactor(double q) { return q > kCutTol ? 1.0 / std::sqrt(q) : 1.0; }

Coord3D Normalised(double x, double y, double z) {
  const double k = NormFactor(x * x + y * y + z * z);
  return Coord3D{x * k, y * k, z * k};
}

void FillBounded(CutRec* rec, uint16_t kind, double a, double b, double c, Coord3D p, double nx, double ny, double nz,
                 double depth) {
  const Coord3D n = Normalised(a, b, c);
  const Coord3D n2 = Normalised(nx, ny, nz);
  *rec = CutRec{};
  rec->kind = kind;
  rec->a = n.x;
  rec->b = n.y;
  rec->c = n.z;
  rec->point = p;
  rec->normal2 = n2;
  rec->d = Dot(n, p);
  rec->d2 = Dot(n2, p);
  rec->depth = depth;
  // The direction of the line where both planes meet; it has unit length only when the two normals
  // are unit vectors at right angles.
  rec->edgeDir = Cross(n, n2);
}

}  // namespace

CutRec CutRec::Clone() const {
  CutRec r;
  r.kind = kind;
  r.sectionFlags = sectionFlags;
  r.colour = colour;
  r.material = material;
  r.effMaterial = effMaterial;
  r.a = a;
  r.b = b;
  r.c = c;
  r.d = d;
  r.point = point;
  r.normal2 = normal2;
  r.d2 = d2;
  r.depth = depth;
  r.edgeDir = edgeDir;
  r.direction = direction;
  if (outline != nullptr && outlineCount > 0) {
    r.outline.reset(new (std::nothrow) Coord3D[static_cast<size_t>(outlineCount)]);
    r.sideNormals.reset(new (std::nothrow) Coord3D[static_cast<size_t>(outlineCount)]);
    if (r.outline == nullptr || r.sideNormals == nullptr) return CutRec{};
    std::copy(outline.get(), outline.get() + outlineCount, r.outline.get());
    if (sideNormals != nullptr) {
      std::copy(sideNormals.get(), sideNormals.get() + outlineCount, r.sideNormals.get());
    } else {
      std::fill(r.sideNormals.get(), r.sideNormals.get() + outlineCount, Coord3D{});
    }
    // Set only once both arrays are filled, so the count never promises points that are not there.
    r.outlineCount = outlineCount;
  }
  return r;
}

bool CutRecUsable(const CutRec& rec) {
  auto fin = [](Coord3D v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); };
  if (!(std::isfinite(rec.a) && std::isfinite(rec.b) && std::isfinite(rec.c) && std::isfinite(rec.d))) return false;
  if (rec.IsBounded()) {
    return fin(rec.point) && fin(rec.normal2) && fin(rec.edgeDir) && std::isfinite(rec.d2) &&
           std::isfinite(rec.depth);
  }
  if (!rec.IsPrism()) return true;
  if (rec.outlineCount < 3 || rec.outline == nullptr || rec.sideNormals == nullptr || !fin(rec.direction)) {
    return false;
  }
  // Sides with a zero normal do not count: a square with one corner repeated has five points but
  // four sides and passes, while three points of which two are equal give only two sides and fail.
  int32_t sides = 0;
  for (int32_t j = 0; j < rec.outlineCount; j++) {
    if (!fin(rec.outline[j]) || !fin(rec.sideNormals[j])) return false;
    const Coord3D s = rec.sideNormals[j];
    sides += (s.x != 0 || s.y != 0 || s.z != 0) ? 1 : 0;
  }
  return sides >= 3;
}

void InitCutRec(CutRec* rec, double a, double b, double c, double d) {
  // d is scaled with the normal so that the plane stays where it was: 0, 0, 2 with d = 10 becomes
  // 0, 0, 1 with d = 5.
  const double k = NormFactor(a * a + b * b + c * c);
  *rec = CutRec{};
  rec->a = a * k;
  rec->b = b * k;
  rec->c = c * k;
  rec->d = d * k;
}

void InitBoundedCutRec(CutRec* rec, double a, double b, double c, double px, double py, double pz, double nx,
                       double ny, double nz, double depth) {
  FillBounded(rec, kCutBounded, a, b, c, Coord3D{px, py, pz}, nx, ny, nz, depth);
}

void InitOpenBoundedCutRec(CutRec* rec, double a, double b, double c, double px, double py, double pz, double nx,
                           double ny, double nz) {
  FillBounded(rec, kCutBounded | kCutOpenBound, a, b, c, Coord3D{px, py, pz}, nx, ny, nz, kOpenBoundDepth);
}

int16_t InitPrismCutRec(CutRec* rec, int32_t n, double a, double b, double c, double d, const Coord3D* outline,
                        Coord3D direction) {
  // Comes before the checks, so a refused prism leaves a plain plane record without outline
  // arrays.
  InitCutRec(rec, a, b, c, d);
  if (n < 1 || n > kMaxPrismPoints || outline == nullptr) return -1111;
  rec->sideNormals.reset(new (std::nothrow) Coord3D[static_cast<size_t>(n)]());
  rec->outline.reset(new (std::nothrow) Coord3D[static_cast<size_t>(n)]());
  if (rec->sideNormals == nullptr || rec->outline == nullptr) {
    rec->sideNormals.reset();
    rec->outline.reset();
    return -1111;
  }
  rec->kind |= kCutPrism;
  rec->outlineCount = n;
  std::copy(outline, outline + n, rec->outline.get());
  rec->direction = direction;
  CalcPrismSides(rec);
  return 0;
}

// Each normal is at right angles to its side and to the direction. For direction 0, 0, 1 and a
// side along +x in an outline that runs anticlockwise it is 0, 1, 0 and points into the outline.
// The normals are stored, so this must run again when the outline or the direction changes.
void CalcPrismSides(CutRec* rec) {
  const int32_t n = rec->outlineCount;
  if (n < 1 || rec->outline == nullptr || rec->sideNormals == nullptr) return;
  for (int32_t j = 0; j < n; j++) {
    const Coord3D e = Sub(rec->outline[(j + 1) % n], rec->outline[j]);
    // A side too short to have a direction is absent: zero, never what the array held before.
    rec->sideNormals[j] = Len(e) >= kCutTol ? Unit(Cross(rec->direction, Unit(e))) : Coord3D{};
  }
}

void SetCutRecAttrs(CutRec* rec, bool useBody, int16_t colour, int16_t material, int16_t effective) {
  if (useBody) {
    // The flag is only added here; initialising the record is what clears it. The caller's colour
    // and material are ignored in this case.
    rec->kind |= kCutBodyAttrs;
    rec->colour = 1;
    rec->material = 1;
  } else {
    rec->colour = colour;
    rec->material = material;
  }
  rec->effMaterial = effective;
}

void InitCutPlaneRec(CutRec* rec, double a, double b, double c, double d) { InitCutRec(rec, a, b, c, d); }

int16_t InitCutPolyRec(CutRec* rec, int32_t n, double a, double b, double c, double d, const Coord3D* points,
                       Coord3D direction) {
  return InitPrismCutRec(rec, n, a, b, c, d, points, direction);
}

// The fourth plane number is ignored, since the plane is put through origin; s becomes the depth.
void InitCutShapeRec(CutRec* rec, double a, double b, double c, double, Coord3D direction, Coord3D origin,
                     double s) {
  InitBoundedCutRec(rec, a, b, c, origin.x, origin.y, origin.z, direction.x, direction.y, direction.z, s);
}

void InitCutShapeNegRec(CutRec* rec, double a, double b, double c, double, Coord3D direction, Coord3D origin) {
  InitOpenBoundedCutRec(rec, a, b, c, origin.x, origin.y, origin.z, direction.x, direction.y, direction.z);
}

void SetCutPlaneAttrs(CutRec* rec, int16_t flag, int16_t pen, int16_t material, int16_t effective) {
  SetCutRecAttrs(rec, flag != 0, pen, material, effective);
}

// Compares the sum of the corner angles with (m - 2) * pi for m sides. acos gives at most pi, so a
// reflex corner is measured too small: a square gives 4 * pi/2 = 2 pi and passes, while an L shape
// has six corners measured as pi/2 each, 3 pi where 4 pi is needed, and fails.
bool IsConvexOutline(const CutRec& rec, Coord3D ax, Coord3D ay, Coord3D az) {
  const int32_t n = rec.outlineCount;
  if (n < 3 || rec.outline == nullptr) return false;
  // The outline in the frame of the three axes: solve [ax ay az] q = p for each point.
  const double det = Dot(ax, Cross(ay, az));
  if (std::fabs(det) < 1e-300) return false;
  // r0 and r1 are the first two rows of the inverse; the share along az is not needed. The axes
  // need not have unit length, as stretching keeps a convex outline convex.
  const Coord3D r0 = Scale(Cross(ay, az), 1.0 / det);
  const Coord3D r1 = Scale(Cross(az, ax), 1.0 / det);
  std::unique_ptr<double[]> px(new (std::nothrow) double[static_cast<size_t>(n)]);
  std::unique_ptr<double[]> py(new (std::nothrow) double[static_cast<size_t>(n)]);
  if (px == nullptr || py == nullptr) return false;
  for (int32_t i = 0; i < n; i++) {
    px[i] = Dot(r0, rec.outline[i]);
    py[i] = Dot(r1, rec.outline[i]);
  }
  // Interior angles of the closed outline, edges shorter than the tolerance skipped.
  int32_t m = n;
  double sum = 0;
  bool havePrev = false;
  double pdx = 0, pdy = 0, fdx = 0, fdy = 0;
  for (int32_t i = 0; i < n; i++) {
    double dx = px[(i + 1) % n] - px[i], dy = py[(i + 1) % n] - py[i];
    const double l = std::sqrt(dx * dx + dy * dy);
    if (l < kCutTol) {
      m--;
      continue;
    }
    dx /= l;
    dy /= l;
    if (havePrev) {
      // The previous direction is reversed to get the inner angle, and the clamp keeps rounding
      // from pushing the value out of the range of acos, which would make the sum NaN.
      sum += std::acos(std::clamp(-(pdx * dx + pdy * dy), -1.0, 1.0));
    } else {
      fdx = dx;
      fdy = dy;
    }
    havePrev = true;
    pdx = dx;
    pdy = dy;
  }
  if (!havePrev || m < 3) return false;
  sum += std::acos(std::clamp(-(pdx * fdx + pdy * fdy), -1.0, 1.0));
  return std::fabs((2 - m) * M_PI + std::fabs(sum)) <= kCutTol;
}

int16_t CheckPrismCut(int32_t n, const Coord3D* outline, double a, double b, double c, double d, Coord3D direction,
                      int16_t* status) {
  *status = 0;
  // The outline's size comes from a script: refuse more points than the engine's arrays can hold
  // before anything is allocated for it.
  if (n > kMaxPrismPoints || outline == nullptr) {
    *status = n > kMaxPrismPoints ? 7 : 1;
    return -1111;
  }
  if (n < 3) {
    *status = 1;
    return -1111;
  }
  CutRec rec;
  // The count and the pointer were checked above, so what can still fail here is memory.
  if (InitPrismCutRec(&rec, n, a, b, c, d, outline, direction) != 0) {
    *status = 7;
    return -1111;
  }
  if (Len(direction) < kCutTol) {
    *status = 2;
    return -1111;
  }
  const Coord3D p0 = outline[0];
  int32_t first = -1, last = -1;
  for (int32_t i = 1; i < n; i++) {
    if (Len(Sub(outline[i], p0)) >= kCutTol) {
      first = i;
      break;
    }
  }
  for (int32_t i = n - 1; i >= 1; i--) {
    if (Len(Sub(outline[i], p0)) >= kCutTol) {
      last = i;
      break;
    }
  }
  if (first < 0 || last <= first) {
    *status = 3;
    return -1111;
  }
  const Coord3D f = Unit(Sub(outline[first], p0));
  const Coord3D l = Unit(Sub(outline[last], p0));
  const Coord3D u = Unit(direction);
  // Positive when the outline turns anticlockwise about direction at its first point. The square
  // 0,0 1,0 1,1 0,1 with direction 0, 0, 5 gives f along x, l along y and t = 1; listed the other
  // way round it gives -1.
  const double t = Dot(Cross(f, l), u);
  if (t < 0) {
    *status = 4;
    return -1111;
  }
  if (t < kCutTol) {
    *status = 5;
    return -1111;
  }
  // The three axes span space only because t was found large enough: f cannot be parallel to
  // direction here.
  if (!IsConvexOutline(rec, f, Cross(direction, f), direction)) {
    *status = 6;
    return -1111;
  }
  return 0;
}

int16_t CutEffectiveMaterial(int16_t colour, int16_t material) {
  int16_t ind = 0;
  return ResolveCutMaterial(colour, material, &ind) == 0 && ind > 0 ? ind : 1;
}

// Steps follow each other along ux, uy from ox, oy: positions[i] is where step i ends and
// depths[i] its offset to the left. The room of n + 5 records is enough because there are up to
// six planes, then at most one record for each step except the deepest.
int16_t MakeSectionCutRecs(int16_t n, const double* positions, double ox, double oy, double ux, double uy,
                           const double* depths, double farDepth, double zBottom, double zTop, bool mark,
                           bool useBody, int16_t colour, int16_t material, int16_t* count, CutRec* recs) {
  *count = 0;
  // The done marks cover 12 segments and the caller's array n + 5 records: more steps are refused.
  if (n < 1 || n > kMaxSectionSteps || positions == nullptr || depths == nullptr || recs == nullptr) return -1111;
  bool done[kMaxSectionSteps] = {};
  int16_t k = 0;
  auto half = [&](double a, double b, double c, double d, bool marked) {
    InitCutRec(&recs[k], a, b, c, d);
    if (marked && mark) recs[k].sectionFlags |= kCutSectionMark;
    k++;
  };
  auto pos = [&](int i) { return i < 0 ? 0.0 : positions[i]; };
  auto len = [&](int i) { return pos(i) - pos(i - 1); };
  const double vx = -uy, vy = ux;
  // 1-4: the far side, the z range, the line's start and end.
  if (farDepth > kCutTol) half(uy, -ux, 0, uy * ox - ux * oy + farDepth, true);
  if (zBottom < zTop) {
    half(0, 0, -1, -zBottom, true);
    half(0, 0, 1, zTop, true);
  }
  half(-ux, -uy, 0, -(ux * ox + uy * oy), true);
  const double lineLen = positions[n - 1];
  half(ux, uy, 0, ux * (ox + lineLen * ux) + uy * (oy + lineLen * uy), true);
  // 5: the deepest step.
  int dmaxAt = 0;
  for (int i = 1; i < n; i++) {
    if (depths[i] > depths[dmaxAt]) dmaxAt = i;
  }
  const double dmax = depths[dmaxAt];
  half(-uy, ux, 0, vx * ox + vy * oy + dmax, false);
  for (int i = 0; i < n; i++) {
    // These steps are already served by the plane at dmax; the shallower ones get records of their
    // own below.
    if (depths[i] > dmax - kCutTol) done[i] = true;
  }
  // 6: the leading run.
  if (!done[0] && n >= 2) {
    // Where the next step is shallower the record reaches a third into it, so the two cuts overlap
    // and do not meet in one plane. With positions 10, 40, 60 and depths 0, -6, 8, s is 10 + 30 /
    // 3 = 20, and step 1 has its own record from 10 to 40.
    double s = positions[0] + (depths[1] < 0 ? len(1) / 3.0 : 0.0);
    // Shallower steps are passed over and get their own record later; steps level with 0 join the
    // run, and the first deeper one ends it.
    for (int i = 1; i <= n - 2; i++) {
      if (depths[i] > kCutTol) break;
      if (depths[i] >= 0) {
        s = positions[i] + (depths[i + 1] < 0 ? len(i + 1) / 3.0 : 0.0);
        done[i] = true;
      }
    }
    InitOpenBoundedCutRec(&recs[k++], vx, vy, 0, ox + s * ux, oy + s * uy, 0, -ux, -uy, 0);
    done[0] = true;
  }
  // 7: the trailing run.
  if (!done[n - 1] && n >= 2) {
    const double dl = depths[n - 1];
    // The mirror image of the leading run, measured against the last step's depth.
    double t = positions[n - 2] - (depths[n - 2] < dl ? len(n - 2) / 3.0 : 0.0);
    for (int i = n - 2; i >= 1; i--) {
      if (depths[i] > dl + kCutTol) break;
      if (depths[i] >= dl) {
        t = pos(i - 1) - (depths[i - 1] < dl ? len(i - 1) / 3.0 : 0.0);
        done[i] = true;
      }
    }
    InitOpenBoundedCutRec(&recs[k++], vx, vy, 0, ox + t * ux + dl * vx, oy + t * uy + dl * vy, 0, ux, uy, 0);
    done[n - 1] = true;
  }
  // 8: each middle step not yet covered.
  for (int i = 1; i <= n - 2; i++) {
    if (done[i]) continue;
    // With positions 10, 40, 60, 90 and depths 0, 5, 2, 9, step 1 has shallower neighbours on both
    // sides: s = 10 - 10/3 and t = 40 + 20/3, so the width is 40.
    const double s = pos(i - 1) - (depths[i - 1] < depths[i] ? len(i - 1) / 3.0 : 0.0);
    const double t = positions[i] + (depths[i + 1] < depths[i] ? len(i + 1) / 3.0 : 0.0);
    InitBoundedCutRec(&recs[k++], vx, vy, 0, ox + s * ux + depths[i] * vx, oy + s * uy + depths[i] * vy, 0, ux, uy,
                      0, t - s);
  }
  const int16_t eff = useBody ? CutEffectiveMaterial(1, 1) : CutEffectiveMaterial(colour, material);
  // Comes last, since each initialiser wipes the record it fills; the section marks set earlier
  // are not touched.
  for (int16_t i = 0; i < k; i++) SetCutRecAttrs(&recs[i], useBody, colour, material, eff);
  *count = k;
  return 0;
}

// Reports k and returns the failure value, so a caller can do both in one return statement.
CutResult CutError(int32_t k) {
  ReportStoreError(13, k);
  return kCutFailed;
}

}  // namespace m3d
