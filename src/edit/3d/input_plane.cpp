/*
 * Turns a 2D cursor position in a 3D view into a model point on a chosen plane and keeps the axis
 * and snap feedback that goes with it. The plane functions share one static state: SetInputPlane
 * stores the origin and axis ends with their projections, works out which planes are seen openly
 * enough, and lets ChooseInputPlane make one current. CursorToPlane3D, IsOnInputPlane,
 * PlaneCoords3D and SetPlaneSnapDirs read that state until EndInputPlane closes it. The stored
 * projections go stale when the view changes, hence RefreshInputPlane. EdgeToPoint3D and
 * EdgePlanePoint use just their arguments and the current projection.
 */
#include "edit/3d/input_plane.h"

#include <cmath>
#include <initializer_list>

#include "base/cursors.h"
#include "base/screen_mapping.h"
#include "geom/angles_arcs.h"
#include "geom/view_projections.h"
#include "platform/toolbox/quickdraw.h"
#include "windows/snap_grid.h"

namespace {

constexpr double kRadToDeg = 57.29577951308232;
constexpr double kTiny = 1e-12;
constexpr uint8_t kOriginKey = '+';

InputPlaneState gPlane;
bool gAxesHidden = true;

Coord Sub(Coord a, Coord b) { return Coord{a.x - b.x, a.y - b.y}; }
Coord3D Add3(Coord3D a, Coord3D b) { return Coord3D{a.x + b.x, a.y + b.y, a.z + b.z}; }
Coord3D Sub3(Coord3D a, Coord3D b) { return Coord3D{a.x - b.x, a.y - b.y, a.z - b.z}; }
Coord3D Scale3(Coord3D a, double f) { return Coord3D{a.x * f, a.y * f, a.z * f}; }
double Len(Coord a) { return std::hypot(a.x, a.y); }

// The angle between two screen directions folded into 0..180 degrees.
double FoldedAngle(Coord u, Coord v) {
  double a = (std::atan2(v.y, v.x) - std::atan2(u.y, u.x)) * kRadToDeg;
  while (a < 0.0) a += 360.0;
  while (a >= 360.0) a -= 360.0;
  // The result compares lines rather than directions: a difference of 270 degrees folds to 90.
  // Swapping u and v can turn 30 into 150, which the symmetric limits in Usable treat alike.
  if (a > 180.0) a -= 180.0;
  return a;
}

// With two axes nearly parallel on screen, a small cursor move would jump far along the plane, so
// pairs within 10 degrees of a common line are refused.
bool Usable(Coord u, Coord v) {
  const double a = FoldedAngle(u, v);
  return a > 10.0 && a < 170.0;
}

// The axis indexes (0 x, 1 y, 2 z) of a plane bit.
void PlaneAxes(uint8_t plane, int* i1, int* i2) {
  switch (plane & 7) {
    case kPlaneYZ: *i1 = 1; *i2 = 2; break;
    case kPlaneXZ: *i1 = 0; *i2 = 2; break;
    default: *i1 = 0; *i2 = 1; break;
  }
}

Coord PlaneViewAxis(int k) { return Sub(gPlane.viewEnd[k], gPlane.viewOrigin); }
Coord3D Axis(int k) { return Sub3(gPlane.axisEnd[k], gPlane.origin); }

void DrawAxes() {
  tb::PenState saved{};
  tb::GetPenState(&saved);
  tb::PenNormal();
  // In exclusive-or mode a second identical drawing erases the first, so the same routine both
  // shows and hides the axes.
  tb::PenMode(tb::patXor);
  tb::PenSize(2, 2);
  const tb::Point o = CoordToPt(gPlane.viewOrigin);
  for (int k = 0; k < 3; ++k) {
    if ((gPlane.axisShow & (1 << k)) == 0) continue;
    const tb::Point e = CoordToPt(gPlane.viewEnd[k]);
    tb::MoveTo(o.h, o.v);
    tb::LineTo(e.h, e.v);
  }
  tb::SetPenState(&saved);
}

}  // namespace

InputPlaneState& CurInputPlane() { return gPlane; }

// Touches neither the screen nor the snap grid. Axes still drawn at this point can no longer be
// erased through ShowInputAxes, because their end points are gone and they count as hidden.
void ClearInputPlane() {
  gPlane = InputPlaneState{};
  gAxesHidden = true;
}

Coord ProjectToView(Coord3D pt) {
  double x = pt.x, y = pt.y, z = pt.z;
  ProjCoord3DVis(&x, &y, &z);
  return Coord{x, y};
}

Coord3D ProjectModel(Coord3D pt) {
  ProjCoord3D(&pt.x, &pt.y, &pt.z);
  return pt;
}

void ViewToModel(double vx, double vy, double depth, Coord3D* out) {
  double x = vx, y = vy, z = depth;
  UnprojByView(&x, &y, &z);
  *out = Coord3D{x, y, z};
}

// Cramer's rule. With a1 = (2, 0), a2 = (0, 4) and r = (2, 2) the determinant is 8, giving u = 8 /
// 8 = 1 and v = 4 / 8 = 0.5.
void Solve2x2(Coord a1, Coord a2, Coord r, double* u, double* v) {
  *u = *v = 0.0;
  const double det = a1.x * a2.y - a2.x * a1.y;
  if (std::fabs(det) <= kTiny) return;
  *u = (r.x * a2.y - a2.x * r.y) / det;
  *v = (a1.x * r.y - r.x * a1.y) / det;
}

void CalcPlaneEq() {
  if (!gPlane.perspective) return;
  int i1 = 0, i2 = 1;
  PlaneAxes(gPlane.curPlane, &i1, &i2);
  // The three axis indexes add up to 3, so the one outside the plane is the remainder: for x-z, 3
  // - 0 - 2 = 1, the y axis. It serves as the normal and therefore has to stand at right angles to
  // the plane.
  const int normalAxis = 3 - i1 - i2;
  const Coord3D o = ProjectModel(gPlane.origin), e = ProjectModel(gPlane.axisEnd[normalAxis]);
  Coord3D n = Sub3(e, o);
  const double len = std::sqrt(n.x * n.x + n.y * n.y + n.z * n.z);
  if (len > kTiny) n = Scale3(n, 1.0 / len);
  gPlane.planeEq[0] = n.x;
  gPlane.planeEq[1] = n.y;
  gPlane.planeEq[2] = n.z;
  // Chosen so that a x + b y + c z + d is 0 at the origin.
  gPlane.planeEq[3] = -(n.x * o.x + n.y * o.y + n.z * o.z);
}

bool ChooseInputPlane(int16_t choice) {
  const uint8_t plane = choice == 3 ? kPlaneXY : choice == 2 ? kPlaneXZ : choice == 1 ? kPlaneYZ : 0;
  // A refused choice returns before curPlane is touched, so the former plane stays current.
  if (plane == 0 || (gPlane.planeSet & plane) == 0) {
    Beep(1);
    return false;
  }
  // The vertical requirement, 0x20 in planeSet, becomes 0x40 in curPlane, a mode bit that makes
  // IsOnInputPlane accept whatever point it is given.
  gPlane.curPlane = static_cast<uint8_t>(plane | ((gPlane.planeSet & 0x20) != 0 ? 0x40 : 0));
  CalcPlaneEq();
  return true;
}

bool SetInputPlane(Coord3D origin, Coord3D xAxis, Coord3D yAxis, Coord3D zAxis, bool restrictToXY, bool special,
                   bool verticalRequired, SnapDirSettings* savedSnap) {
  // Set before usability is known, so the state stays active even when the result is false and
  // curPlane is 0.
  gPlane.active = true;
  const ViewProj* proj = CurViewProj();
  gPlane.perspective = proj->kind == kProjPersp;
  gPlane.eyeDist = gPlane.perspective ? proj->b2.lens.projDist : 0.0;
  gPlane.origin = origin;
  gPlane.axisEnd[0] = Add3(origin, xAxis);
  gPlane.axisEnd[1] = Add3(origin, yAxis);
  gPlane.axisEnd[2] = Add3(origin, zAxis);
  gPlane.viewOrigin = ProjectToView(origin);
  for (int k = 0; k < 3; ++k) gPlane.viewEnd[k] = ProjectToView(gPlane.axisEnd[k]);
  const Coord px = PlaneViewAxis(0), py = PlaneViewAxis(1), pz = PlaneViewAxis(2);
  uint8_t set = 0;
  // An axis pointing along the view shrinks to a point and has no screen direction to measure. The
  // plane of the other two axes then faces the viewer and is the sole candidate.
  if (Len(px) < 0.00001) {
    set = kPlaneYZ;
  } else if (Len(py) < 0.00001) {
    set = kPlaneXZ;
  } else if (Len(pz) < 0.00001) {
    set = kPlaneXY;
  } else {
    if (Usable(px, py)) set |= special ? 0x11 : kPlaneXY;
    if (Usable(px, pz)) set |= kPlaneXZ;
    if (Usable(py, pz)) set |= kPlaneYZ;
  }
  // Worked out before restrictToXY trims the set, so an axis can be shown although its plane
  // cannot be chosen: x-y plus x-z shows all three axes, while the trimmed set keeps x-y alone.
  gPlane.axisShow = 0;
  if ((set & (kPlaneXY | kPlaneXZ)) != 0) gPlane.axisShow |= 1;
  if ((set & (kPlaneXY | kPlaneYZ)) != 0) gPlane.axisShow |= 2;
  if ((set & (kPlaneYZ | kPlaneXZ)) != 0 && !special) gPlane.axisShow |= 4;
  if (restrictToXY) set &= 0x11;
  gPlane.curPlane = 0;
  gPlane.restrictFlag = restrictToXY;
  gPlane.special = special;
  gPlane.vertRequired = verticalRequired;
  if (savedSnap != nullptr) {
    // The user's snap angles are off while the plane gives the directions.
    *savedSnap = SnapDirPrefs();
    SnapDirPrefs() = SnapDirSettings{0, 0, SnapDirPrefs().user1Deg, 0, SnapDirPrefs().user2Deg};
    SetupSnapDirs();
    gAxesHidden = true;
  }
  if (verticalRequired) {
    if ((set & (kPlaneYZ | kPlaneXZ)) == 0) {
      gPlane.planeSet = set;
      return false;
    }
    set |= 0x20;
  }
  gPlane.planeSet = set;
  // Preference runs x-y, x-z, y-z. The set is tested first, so ChooseInputPlane does not beep from
  // here.
  for (int16_t choice : {3, 2, 1}) {
    const uint8_t plane = choice == 3 ? kPlaneXY : choice == 2 ? kPlaneXZ : kPlaneYZ;
    if ((set & plane) != 0) return ChooseInputPlane(choice);
  }
  return false;
}

bool RefreshInputPlane() {
  if (!gPlane.active) return false;
  const uint8_t cur = gPlane.curPlane;
  // No place for the snap settings is passed: they may already be switched off, and saving them
  // again would replace the user's values with those.
  const bool ok = SetInputPlane(gPlane.origin, Sub3(gPlane.axisEnd[0], gPlane.origin),
                                Sub3(gPlane.axisEnd[1], gPlane.origin), Sub3(gPlane.axisEnd[2], gPlane.origin),
                                gPlane.restrictFlag, gPlane.special, gPlane.vertRequired, nullptr);
  // The plane chosen before stays current while it is still usable.
  if (ok && (gPlane.planeSet & (cur & 7)) != 0) gPlane.curPlane = cur;
  return ok;
}

void ShowInputAxes(bool hide) {
  // Drawing twice in the same state would invert the picture and unbalance the snap point. The
  // view ends must also stay unchanged between showing and hiding, or the second drawing misses
  // the first; hide the axes before setting or refreshing the plane.
  if (hide == gAxesHidden) return;
  DrawAxes();
  gAxesHidden = hide;
  const tb::Point o = CoordToPt(gPlane.viewOrigin);
  const SnapKey key{kOriginKey, 0, 0};
  if (hide) RemoveSnapPoint(o, key, 1);
  else AddSnapPoint(o, key, 1);
}

bool InputAxesShown() { return !gAxesHidden; }

void CursorToPlane3D(Coord p, Coord3D* out) {
  if (gPlane.perspective) {
    const double a = gPlane.planeEq[0], b = gPlane.planeEq[1], c = gPlane.planeEq[2], d = gPlane.planeEq[3];
    const double e = gPlane.eyeDist;
    const double bb = p.y * b + p.x * a;
    double t = e * c - bb;
    *out = gPlane.origin;
    // When either divisor is within 1e-12 of zero, the result stays at the plane's origin.
    if (std::fabs(t) > kTiny) {
      t = e * (bb - d) / t;
      if (std::fabs(e + t) > kTiny) ViewToModel(p.x, p.y, e * t / (e + t), out);
    }
  } else {
    int i1 = 0, i2 = 1;
    PlaneAxes(gPlane.curPlane, &i1, &i2);
    double u = 0.0, v = 0.0;
    // A parallel projection is linear, so the factors found on the projected axes hold for the
    // model axes too: u = 0.5 on screen is half the x axis in the model.
    Solve2x2(PlaneViewAxis(i1), PlaneViewAxis(i2), Sub(p, gPlane.viewOrigin), &u, &v);
    *out = Add3(gPlane.origin, Add3(Scale3(Axis(i1), u), Scale3(Axis(i2), v)));
  }
  PlaneCoords3D(*out, gPlane.lastCoords);
}

bool IsOnInputPlane(Coord3D pt) {
  if (!gPlane.active || (gPlane.curPlane & 0x70) != 0) return true;
  int i1 = 0, i2 = 1;
  PlaneAxes(gPlane.curPlane, &i1, &i2);
  const Coord3D u = Axis(i1), v = Axis(i2), w = Sub3(pt, gPlane.origin);
  // The cross product of the two in-plane axes is the normal; its dot product with w, divided by
  // its length, is the distance from the plane in model units.
  const Coord3D n{u.y * v.z - u.z * v.y, u.z * v.x - u.x * v.z, u.x * v.y - u.y * v.x};
  const double nl = std::sqrt(n.x * n.x + n.y * n.y + n.z * n.z);
  // Axes that span no plane cannot rule a point out.
  if (nl <= kTiny) return true;
  return std::fabs((n.x * w.x + n.y * w.y + n.z * w.z) / nl) < 0.0001;
}

void PlaneCoords3D(Coord3D q, double out[3]) {
  const Coord3D d = Sub3(q, gPlane.origin);
  if (gPlane.special) {
    int i1 = 0, i2 = 1;
    PlaneAxes(gPlane.curPlane, &i1, &i2);
    const Coord3D a = Axis(i1), b = Axis(i2);
    const double la = std::sqrt(a.x * a.x + a.y * a.y + a.z * a.z), lb = std::sqrt(b.x * b.x + b.y * b.y + b.z * b.z);
    // Length of d along the axis, whatever the axis length: d = (3, 5, 0) on axis (0, 2, 0) gives
    // 10 / 2 = 5.
    out[0] = la > kTiny ? (d.x * a.x + d.y * a.y + d.z * a.z) / la : 0.0;
    out[1] = lb > kTiny ? (d.x * b.x + d.y * b.y + d.z * b.z) / lb : 0.0;
    out[2] = 0.0;
    return;
  }
  out[0] = d.x;
  out[1] = d.y;
  out[2] = d.z;
}

void SetPlaneSnapDirs() {
  RemoveSnapDirs(kDirOrtho, false);
  auto add = [](int k, int16_t kind) {
    Coord o = gPlane.viewOrigin, e = gPlane.viewEnd[k];
    double a = CalcAng(&o, &e);
    if (a > kPi) a -= kPi;  // a direction and its opposite are one entry
    AddSnapDir(kind, 0, a, false, false);
  };
  const uint8_t cur = gPlane.curPlane;
  if ((cur & 0x20) != 0) {
    add(2, 3);
  } else {
    // An axis is added when the current plane contains it, so x-z yields the x and z directions.
    if ((cur & (kPlaneXY | kPlaneXZ)) != 0) add(0, 1);
    if ((cur & (kPlaneXY | kPlaneYZ)) != 0) add(1, 2);
    if ((cur & (kPlaneYZ | kPlaneXZ)) != 0) add(2, 3);
  }
  SortSnapDirs();
}

// Pass the same settings block that SetInputPlane filled. Apart from the active flag, the plane's
// values remain readable afterwards.
void EndInputPlane(SnapDirSettings* savedSnap) {
  ShowInputAxes(true);
  ClearGuideLines();
  if (savedSnap != nullptr) {
    SnapDirPrefs() = *savedSnap;
    SetupSnapDirs();
  }
  gPlane.active = false;
}

bool EdgeToPoint3D(Coord a, Coord b, const double* plane, double baseZ, Coord viewPt, Coord3D* out) {
  auto lift = [&](Coord c) {
    const double z = plane != nullptr ? plane[0] * c.x + plane[1] * c.y + plane[2] : baseZ;
    return Coord3D{c.x, c.y, z};
  };
  const Coord3D A = lift(a), B = lift(b);
  const Coord pa = ProjectToView(A), pb = ProjectToView(B);
  const Coord d = Sub(pb, pa);
  // Past this test the longer screen extent is at least 0.0001, so the division below is sound.
  // The parameter is not clamped: ends at x 10 and 30 with the cursor at 15 give 0.25, and a
  // cursor at 40 gives 1.5, beyond b.
  if (std::fabs(d.x) < 0.0001 && std::fabs(d.y) < 0.0001) return false;
  // The parameter along the edge, on the screen axis where the projected edge is longer.
  const double t = std::fabs(d.x) >= std::fabs(d.y) ? (viewPt.x - pa.x) / d.x : (viewPt.y - pa.y) / d.y;
  *out = Add3(A, Scale3(Sub3(B, A), t));
  return true;
}

bool EdgePlanePoint(Coord viewPt, Coord3D a, Coord3D b, Coord3D normal, Coord3D* out) {
  // Two unit directions in the face's plane: along the edge, and across it (normal x edge).
  Coord3D u = Sub3(b, a);
  const double lu = std::sqrt(u.x * u.x + u.y * u.y + u.z * u.z);
  if (lu <= kTiny) return false;
  u = Scale3(u, 1.0 / lu);
  Coord3D v{normal.y * u.z - normal.z * u.y, normal.z * u.x - normal.x * u.z, normal.x * u.y - normal.y * u.x};
  const double lv = std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
  // Reached with a zero normal or one that runs along the edge.
  if (lv <= kTiny) return false;
  v = Scale3(v, 1.0 / lv);
  const Coord pa = ProjectToView(a);
  // Projected unit steps serve as a screen basis, so s and t below come out as model distances
  // from a.
  const Coord du = Sub(ProjectToView(Add3(a, u)), pa), dv = Sub(ProjectToView(Add3(a, v)), pa);
  // A face seen edge-on has no single point under the cursor.
  if (std::fabs(du.x * dv.y - dv.x * du.y) <= 1e-9) return false;
  double s = 0.0, t = 0.0;
  Solve2x2(du, dv, Sub(viewPt, pa), &s, &t);
  *out = Add3(a, Add3(Scale3(u, s), Scale3(v, t)));
  return true;
}
