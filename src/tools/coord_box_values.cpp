/*
 * Turns the current point into the numbers of the coordinate box and draws only the fields that
 * changed. The Show functions remember the point as given, derive each value from the reference
 * points held in the coordinate lock state, and pass it to PutField, which compares it with the
 * value last drawn. Because the raw point is kept, a change of reference needs no new mouse
 * position: ToggleMode stores the reference and the redraw recomputes from the remembered point.
 * The grid corner functions stand apart and use just the snap grid's direction.
 */
#include "tools/coord_box_values.h"

#include <cmath>
#include <cstring>

#include "base/text_measure.h"
#include "base/wall_side_offsets.h"
#include "geom/angles_arcs.h"
#include "geom/points_boxes.h"
#include "geom/vectors3d.h"
#include "platform/toolbox/quickdraw.h"
#include "tools/coord_input.h"
#include "tools/coord_lock.h"
#include "tools/input_globals.h"
#include "tools/marquee_services.h"
#include "windows/coord_box_window.h"

namespace {

constexpr double kRadToDeg = 57.29577951308232;
constexpr double kDistEps = 1e-12;
constexpr double kAngleEps = 0.0001;
constexpr double kPolarMinDist = 0.00001;
constexpr double kGridEps = 0.0001;
constexpr int16_t kRelXYIcon = 4;
constexpr int16_t kRelPolarIcon = 5;

struct BoxState {
  double shown[5] = {0.0, 0.0, 0.0, kNoDistance, kNoAngle};
  // Needed beside shown because a first value can equal the initial one: a point at x = 0 would
  // otherwise count as unchanged and its field would stay empty.
  bool everShown[5] = {false, false, false, false, false};
  bool lastLive = false;
  Coord lastPlanPt{0.0, 0.0};
  Coord3D last3DPt{0.0, 0.0, 0.0};
};

BoxState gBox;

// The two relative modes and their references are the coordinate lock's own state: the origin of
// relative x and y values and the reference of relative distance and angle values.
bool RelXYOn() { return CoordLockVars().relXYMode != 0; }
bool RelPolarOn() { return CoordLockVars().relPolarMode != 0; }
Coord3D XYRef() {
  const CoordLockState& l = CoordLockVars();
  return Coord3D{l.inputOrigin.x, l.inputOrigin.y, l.originZ};
}
Coord3D PolarRef() {
  const CoordLockState& l = CoordLockVars();
  return Coord3D{l.inputRelRef.x, l.inputRelRef.y, l.relRefZ};
}

// Draws inside the box's port with its font, fractional widths off, and puts everything back.
class BoxDrawing {
 public:
  // The port is set before the font because the font belongs to the current port. The object must
  // live until the last field of the scope is drawn, since its destructor switches the port back.
  BoxDrawing() {
    tb::GetPort(&saved_);
    tb::SetPort(CoordBoxPort());
    if (IsCoordBoxSmall()) {
      SetSmallAppFont();
    } else {
      SetAppFont12();
    }
    fractWasOn_ = SetFractFonts(false);
  }
  ~BoxDrawing() {
    if (fractWasOn_) SetFractFonts(true);
    tb::SetPort(saved_);
  }
  BoxDrawing(const BoxDrawing&) = delete;
  BoxDrawing& operator=(const BoxDrawing&) = delete;

 private:
  tb::GrafPtr saved_ = nullptr;
  bool fractWasOn_ = false;
};

// Field slot 1 .. 5 drawn when forced, never drawn, or moved by more than eps (eps < 0: any change).
void PutField(int16_t slot, bool live, double value, double eps, bool force) {
  double& shown = gBox.shown[slot - 1];
  bool& ever = gBox.everShown[slot - 1];
  const bool changed = eps < 0.0 ? value != shown : std::fabs(value - shown) > eps;
  // The remembered value is left alone when nothing is drawn, so tiny moves add up against the
  // value on screen until they exceed eps. A change of live alone is not noticed here; callers
  // must force it or change the value too.
  if (!force && ever && !changed) return;
  PutCoordBoxValue(slot, live ? slot : 0, value);
  shown = value;
  ever = true;
}

// Angle of the unit vector u in the input's plane, in radians. The planes are tested in the order
// x-y, x-z, y-z, and the first one flagged decides; with no plane the angle is 0.
double PlaneAngle(const Coord3D& u) {
  const uint8_t f = CoordInput().planeFlags;
  if ((f & kPlaneXY) != 0) return (f & kPlaneXYUndefined) != 0 ? kUndefinedAngle : SafeArcTan2(u.y, u.x);
  if ((f & kPlaneXZ) != 0) return (f & kPlaneXZUndefined) != 0 ? kUndefinedAngle : SafeArcTan2(u.z, u.x);
  if ((f & kPlaneYZ) != 0) return (f & kPlaneYZUndefined) != 0 ? kUndefinedAngle : SafeArcTan2(u.z, u.y);
  return 0.0;
}

Coord Plan(const Coord3D& p) { return Coord{p.x, p.y}; }

// The plan's reference mark: the polar reference while that mode is on, else the x/y reference. The
// mark's area is the reference point itself, 16 bytes.
void UpdRefMark() {
  const bool polar = RelPolarOn();
  Coord at = Plan(polar ? PolarRef() : XYRef());
  unsigned char area[sizeof(Coord)];
  std::memcpy(area, &at, sizeof area);
  SetMarquee(reinterpret_cast<const tb::Rect*>(area), nullptr, !polar, polar);
}

void ToggleMode(bool polar, int16_t icon, const Coord3D* point, bool apply) {
  CoordLockState& l = CoordLockVars();
  uint8_t& mode = polar ? l.relPolarMode : l.relXYMode;
  // The mode and its icon flip even when the reference is left as it is, which happens during a
  // tracked input or when apply is false.
  mode = mode != 0 ? 0 : 1;
  DrawCoordBox(mode != 0, icon, 0);
  const CoordInputRec& in = CoordInput();
  if ((in.inputRunning != 0 && in.tracking != 0) || !apply) return;
  // The point serves just for switching on. Switching off, or switching on without a point, goes
  // back to the user origin, so the 2D fields can subtract the reference whatever the mode.
  const Coord3D ref = mode != 0 && point != nullptr ? *point : in.userOrigin;
  if (polar) {
    l.inputRelRef = Coord{ref.x, ref.y};
    l.relRefZ = ref.z;
  } else {
    l.inputOrigin = Coord{ref.x, ref.y};
    l.originZ = ref.z;
  }
  // A new x/y reference does not move the mark while the polar mode is on, because the mark then
  // stands at the polar reference.
  if (icon == kRelPolarIcon || !RelPolarOn()) UpdRefMark();
  RedrawCoordBox2D();
}

}  // namespace

void ShowCoordXYZ(bool force, const Coord3D* p) {
  if (!IsCoordBoxOpen() || p == nullptr) return;
  // Stored before the reference is subtracted; keeping the relative value would make
  // RedrawCoordBox3D subtract the reference a second time.
  gBox.last3DPt = *p;
  const CoordInputRec& in = CoordInput();
  const bool live = in.inputRunning != 0 || in.tracking != 0;
  Coord3D v = *p;
  if (RelXYOn() && in.inputRunning != 0) {
    const Coord3D r = XYRef();
    v = Coord3D{p->x - r.x, p->y - r.y, p->z - r.z};
  }
  // PutField compares values and not styles, so a field whose number stays the same must be forced
  // when the input starts or ends.
  if (live != gBox.lastLive) force = true;
  gBox.lastLive = live;
  BoxDrawing drawing;
  PutField(1, live, v.x, -1.0, force);
  PutField(2, live, v.y, -1.0, force);
  PutField(3, live, v.z, -1.0, force);
}

void ShowDistAngle3D(bool force, const Coord3D* p) {
  if (!IsCoordBoxOpen() || p == nullptr) return;
  gBox.last3DPt = *p;
  const CoordInputRec& in = CoordInput();
  double dist = kNoDistance;
  double angle = kNoAngle;
  // Stricter than for the coordinates: both an input and tracking are needed. Otherwise the
  // placeholders -1 and 361 are drawn with style 0.
  const bool live = in.inputRunning != 0 && in.tracking != 0;
  if (live) {
    Coord3D d = *p;
    if (RelPolarOn()) {
      const Coord3D r = PolarRef();
      d = Coord3D{p->x - r.x, p->y - r.y, p->z - r.z};
    }
    Coord3D u{0.0, 0.0, 0.0};
    // One call gives both results: the length is the distance and the unit vector feeds the angle.
    // Without the polar mode the distance is measured from the origin.
    dist = NormCoord3D(&d, &u);
    angle = PlaneAngle(u) * kRadToDeg;
  }
  BoxDrawing drawing;
  PutField(4, live, dist, kDistEps, force);
  PutField(5, live, angle, kAngleEps, force);
}

// Subtracts the x/y reference without asking for the mode. With the reference at (10, 5), the
// point (12, 9) shows 2 and 4.
void ShowDeltaXY(bool force, const Coord* p) {
  if (!IsCoordBoxOpen() || p == nullptr) return;
  gBox.lastPlanPt = *p;
  BoxDrawing drawing;
  const Coord3D r = XYRef();
  PutField(1, true, p->x - r.x, -1.0, force);
  PutField(2, true, p->y - r.y, -1.0, force);
}

void ShowPolar(bool force, bool resetAngle, const Coord* p) {
  if (!IsCoordBoxOpen() || p == nullptr) return;
  gBox.lastPlanPt = *p;
  const Coord ref = Plan(PolarRef());
  const double r = DistVect(ref, *p);
  // Starts from the angle on screen, so a point practically on the reference, where no direction
  // exists, keeps the last angle unless a reset is asked for. Input kinds 4 and 5 keep it even
  // then.
  double angle = gBox.shown[4];
  if (r > kPolarMinDist) {
    angle = CalcAng(&ref, p) * kRadToDeg;
  } else if (resetAngle && GetInputKind() != 4 && GetInputKind() != 5) {
    angle = 0.0;
  }
  BoxDrawing drawing;
  PutField(4, true, r, kDistEps, force);
  PutField(5, true, angle, kAngleEps, force);
}

// Nothing is forced, so after a reference change just the fields whose values moved are drawn
// again.
void RedrawCoordBox2D() {
  const Coord p = gBox.lastPlanPt;
  ShowDeltaXY(false, &p);
  ShowPolar(false, true, &p);
}

void RedrawCoordBox3D() {
  const Coord3D p = gBox.last3DPt;
  ShowCoordXYZ(false, &p);
  ShowDistAngle3D(false, &p);
}

void ShowCoordLock(int16_t lock) {
  if (!IsCoordBoxOpen()) return;
  BoxDrawing drawing;
  PutCoordBoxLock(lock);
}

void ToggleRelXY(const Coord3D* point, bool apply) {
  ToggleMode(false, kRelXYIcon, point, apply);
}

void ToggleRelPolar(const Coord3D* point, bool apply) {
  ToggleMode(true, kRelPolarIcon, point, apply);
}

bool IsRelXY() { return RelXYOn(); }
bool IsRelPolar() { return RelPolarOn(); }
Coord3D GetRelXYRef() { return XYRef(); }
Coord3D GetRelPolarRef() { return PolarRef(); }

void GridRectCorners(const Coord* a, const Coord* b, Coord* c, Coord* d) {
  const double cs = CoordInput().gridCos;
  const double sn = CoordInput().gridSin;
  // A grid along an axis is handled first because the general formulas divide by the cosine and
  // the sine.
  if (std::fabs(cs) < kGridEps) {
    *c = Coord{a->x, b->y};
    *d = Coord{b->x, a->y};
    return;
  }
  if (std::fabs(sn) < kGridEps) {
    *c = Coord{b->x, a->y};
    *d = Coord{a->x, b->y};
    return;
  }
  // Dividing by the squared length keeps the projection right when the stored cosine and sine are
  // not exactly of unit length.
  const double q = cs * cs + sn * sn;
  // C: the foot of B on the line through A along the grid; D: on the line through A across it.
  Coord cc;
  // With the grid at 45 degrees, A = (0, 0) and B = (2, 0), C becomes (1, 1) and D becomes (1,
  // -1).
  cc.x = (cs * sn * (b->y - a->y) + sn * sn * a->x + cs * cs * b->x) / q;
  cc.y = (cc.x - a->x) / cs * sn + a->y;
  Coord dd;
  dd.x = (sn * cs * (a->y - b->y) + sn * sn * b->x + cs * cs * a->x) / q;
  dd.y = (a->x - dd.x) / sn * cs + a->y;
  *c = cc;
  *d = dd;
}

// Expects C along the grid from A and D across it, as GridRectCorners delivers them. A second call
// with the same A and B would undo an exchange.
void OrderGridCorners(const Coord* a, const Coord* b, Coord* c, Coord* d) {
  const double g = CalcVecAngle(CoordInput().gridCos, CoordInput().gridSin);
  Coord bt;
  // Turning B back by the grid angle makes the test a plain comparison of x and y. When B lies up
  // and right or down and left of A, the exchange makes A, C, B, D run clockwise with y upwards,
  // as they already do in the other two quadrants.
  RotCoordAround(a, b, &bt, std::sin(-g), std::cos(-g));
  if ((a->x < bt.x && a->y < bt.y) || (bt.x < a->x && bt.y < a->y)) {
    const Coord t = *c;
    *c = *d;
    *d = t;
  }
}

void ResetCoordBoxValues() {
  // Clears the drawn flags too, so the next Show call draws its fields whatever their values. The
  // lock kind and the last point entered are not touched.
  gBox = BoxState{};
  CoordLockState& l = CoordLockVars();
  l.relXYMode = 0;
  l.relPolarMode = 0;
  l.inputOrigin = Coord{};
  l.inputRelRef = Coord{};
  l.originZ = 0;
  l.relRefZ = 0;
}
