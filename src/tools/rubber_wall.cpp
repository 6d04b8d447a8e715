#include "tools/rubber_wall.h"

#include <cmath>

#include "base/handle_utils.h"
#include "base/screen_mapping.h"
#include "base/wall_side_offsets.h"
#include "plandraw/draw_procs.h"
#include "plandraw/plan_primitives.h"
#include "platform/emulation/qd_forwards.h"
#include "platform/toolbox/color.h"
#include "platform/toolbox/memory.h"
#include "platform/toolbox/quickdraw.h"
#include "tools/coord_input.h"
#include "tools/input_feedback.h"
#include "tools/loop_tools.h"
#include "tools/rubber_band.h"

namespace {

constexpr double kEps = 0.0001;
constexpr int16_t kPortMargin = 3;

struct RubberState {
  Coord fixed{};
  Coord3D fixed3D{};
  Coord prev{};
  Coord3D prev3D{};
  bool shown = false;
  uint8_t wall = 0;
  // How the rubber on the screen was drawn: the thin variant or the shape of the input kind then.
  bool thin = false;
  int16_t kind = 0;
  uint8_t drawnWall = 0;
  // A further-point input runs that set the fixed point (only then is a rubber drawn at all).
  bool active = false;
};
RubberState gRubber;
RubberWallSettings gWallSettings{0, 0, 0.3, 0.0, 0.3, 0.3};

bool IsBandKind(int16_t kind) { return kind == 2 || kind == 11; }

Coord Add(const Coord& a, const Coord& v, double f) { return Coord{a.x + v.x * f, a.y + v.y * f}; }

// One segment converted to pixels and clipped to the port rectangle grown by 3 pixels.
void Seg(const Coord& a, const Coord& b) {
  tb::Point pa = CoordToPt(a), pb = CoordToPt(b);
  if (ClipSegToPort(&a, &b, &pa, &pb, kPortMargin)) return;
  emu::MMoveTo(pa.h, pa.v);
  emu::MLineTo(pb.h, pb.v);
}

bool SamePix(const Coord& a, const Coord& b) {
  const tb::Point pa = CoordToPt(a), pb = CoordToPt(b);
  return pa.h == pb.h && pa.v == pb.v;
}

// Black on white for the time of one rubber call.
struct BlackOnWhite {
  tb::RGBColor fore{}, back{};
  BlackOnWhite() {
    tb::GetForeColor(&fore);
    tb::GetBackColor(&back);
    tb::ForeColor(tb::blackColor);
    tb::BackColor(tb::whiteColor);
  }
  ~BlackOnWhite() {
    tb::RGBForeColor(&fore);
    tb::RGBBackColor(&back);
    tb::PenNormal();
  }
  BlackOnWhite(const BlackOnWhite&) = delete;
  BlackOnWhite& operator=(const BlackOnWhite&) = delete;
};

void PutOutline(const Coord* pts, int32_t n) {
  if (CoordBufCount() != n && !SetCoordBufSize(n) && !AllocCoordBuf(n)) return;
  if (CoordBuf() == nullptr || CoordBufCount() < n) return;
  const tb::SignedByte state = tb::HGetState(CoordBuf());
  tb::HLock(CoordBuf());
  PutCoordBuf(n, pts);
  tb::HSetState(CoordBuf(), state);
}

// The two-rectangle outline of a rectangle of walls: the first face's rectangle at f0 from the
// fixed corner and f1 from the opposite one, and the second face's at e0 and e1 unless a face lies on
// the reference line.
void RectOutline(const Coord& fixed, const Coord& cursor, double o0, double t0, double o1, double t1) {
  Coord c1{}, c2{};
  RectFromDiagonal(fixed, cursor, &c1, &c2);
  const Coord a = UnitDir(fixed, c1);
  const Coord b = UnitDir(c2, fixed);
  const Coord m{-(a.y + b.y), a.x + b.x};
  const bool firstOff = std::fabs(o0) >= kEps || std::fabs(o1) >= kEps;
  const double f0 = firstOff ? o0 : t0, f1 = firstOff ? o1 : t1;
  Coord pts[9];
  pts[0] = Add(fixed, m, f0);
  pts[2] = Add(cursor, m, -f1);
  RectFromDiagonal(pts[0], pts[2], &pts[1], &pts[3]);
  pts[4] = pts[0];
  const double e0 = t0 + o0, e1 = t1 + o1;
  if (firstOff && (std::fabs(e0) >= kEps || std::fabs(e1) >= kEps)) {
    pts[5] = Add(fixed, m, e0);
    pts[7] = Add(cursor, m, -e1);
    RectFromDiagonal(pts[5], pts[7], &pts[6], &pts[8]);
    PutOutline(pts, 9);
  } else {
    PutOutline(pts, 5);
  }
}

// The band of a straight wall with the face offsets o0 and e0 at the fixed end and o1 and e1 at the
// cursor's.
void BandOutline(const Coord& fixed, const Coord& cursor, double o0, double e0, double o1, double e1) {
  const Coord u = UnitDir(fixed, cursor);
  const Coord n{-u.y, u.x};
  Coord pts[5];
  if (std::fabs(o0) < kEps && std::fabs(o1) < kEps) {
    // The first face on the reference line: an open U.
    pts[0] = cursor;
    pts[1] = Add(cursor, n, e1);
    pts[2] = Add(fixed, n, e0);
    pts[3] = fixed;
    PutOutline(pts, 4);
  } else if (std::fabs(e0) < kEps && std::fabs(e1) < kEps) {
    pts[0] = fixed;
    pts[1] = Add(fixed, n, o0);
    pts[2] = Add(cursor, n, o1);
    pts[3] = cursor;
    PutOutline(pts, 4);
  } else {
    pts[0] = Add(fixed, n, o0);
    pts[1] = Add(cursor, n, o1);
    pts[2] = Add(cursor, n, e1);
    pts[3] = Add(fixed, n, e0);
    pts[4] = pts[0];
    PutOutline(pts, 5);
  }
}

}  // namespace

RubberWallSettings& WallRubberSettings() { return gWallSettings; }
double RubberFaceOffset(const RubberWallSettings& w, double thick) { return GetWallSideOffsNeg(w.refKind, thick, w.offset); }

Coord& RubberFixedPt() { return gRubber.fixed; }
Coord3D& RubberFixed3D() { return gRubber.fixed3D; }
uint8_t& RubberWallOn() { return gRubber.wall; }
bool IsRubberShown() { return gRubber.shown; }
void ForgetRubber() { gRubber.shown = false; }

Coord UnitDir(const Coord& from, const Coord& to) {
  const double dx = to.x - from.x, dy = to.y - from.y;
  const double len = std::hypot(dx, dy);
  if (len <= kEps) return Coord{1, 0};
  return Coord{dx / len, dy / len};
}

void RectFromDiagonalDir(const Coord& a, const Coord& b, const Coord& dir, Coord* c1, Coord* c2) {
  const double along = (b.x - a.x) * dir.x + (b.y - a.y) * dir.y;
  *c1 = Add(a, dir, along);
  *c2 = Add(b, dir, -along);
}

void RectFromDiagonal(const Coord& a, const Coord& b, Coord* c1, Coord* c2) {
  const CoordInputRec& in = CoordInput();
  const double len = std::hypot(in.gridCos, in.gridSin);
  const Coord dir = len > kEps ? Coord{in.gridCos / len, in.gridSin / len} : Coord{1, 0};
  RectFromDiagonalDir(a, b, dir, c1, c2);
}

void CalcRubberWall(const Coord& fixed, const Coord& cursor) {
  const RubberWallSettings& w = gWallSettings;
  if (w.wallToolKind == 1) {
    CalcRubberWall2(fixed, cursor);
    return;
  }
  const double t = w.thick;
  const double o = RubberFaceOffset(w, t);
  if (PointInputKind() == 8) {
    RectOutline(fixed, cursor, o, t, o, t);
  } else if (std::fabs(t) >= kEps) {
    BandOutline(fixed, cursor, o, t + o, o, t + o);
  } else {
    const Coord pts[2] = {cursor, fixed};
    PutOutline(pts, 2);
  }
}

void CalcRubberWall2(const Coord& fixed, const Coord& cursor) {
  const RubberWallSettings& w = gWallSettings;
  const double t1 = w.begThick, t2 = w.endThick;
  const double o1 = RubberFaceOffset(w, t1), o2 = RubberFaceOffset(w, t2);
  if (PointInputKind() == 8) {
    RectOutline(fixed, cursor, o1, t1, o2, t2);
  } else if (std::fabs(t1) >= kEps || std::fabs(t2) >= kEps) {
    BandOutline(fixed, cursor, o1, o1 + t1, o2, o2 + t2);
  } else {
    const Coord pts[2] = {cursor, fixed};
    PutOutline(pts, 2);
  }
}

void DrwRubberWall() {
  const int32_t n = CoordBufCount();
  if (CoordBuf() == nullptr || *CoordBuf() == nullptr || n < 2) return;
  tb::PenNormal();
  PenXorGray();
  tb::PenSize(1, 1);
  const auto* p = reinterpret_cast<const Coord*>(*CoordBuf());
  if (n >= 9) {
    // Two closed rectangles: no edge joins the first to the second.
    for (int i = 0; i < 4; ++i) Seg(p[i], p[i + 1]);
    for (int i = 5; i < 9; ++i) Seg(p[i], p[i < 8 ? i + 1 : 5]);
    return;
  }
  for (int32_t i = 0; i + 1 < n && i < 4; ++i) Seg(p[i], p[i + 1]);
}

void DrwRubberPath(const Coord& fixed, const Coord& cur) {
  const int16_t kind = PointInputKind();
  if (IsBandKind(kind)) {
    const RubberModeFlags& f = RubberModes();
    if (f.chainArc || f.spline || f.rect || f.ovalCorner || f.ovalCentre) return;
    Seg(fixed, cur);
    return;
  }
  if (kind == 8 || kind == 9) {
    Coord c1{}, c2{};
    RectFromDiagonal(fixed, cur, &c1, &c2);
    // A zero-area rectangle is never drawn: the plain line instead.
    if (SamePix(fixed, c1) || SamePix(fixed, c2)) {
      Seg(fixed, cur);
    } else if (kind == 9) {
      tb::PenState pen{};
      tb::GetPenState(&pen);
      tb::PenSize(1, 1);
      Seg(fixed, c2);
      tb::SetPenState(&pen);
      Seg(c2, cur);
    } else {
      Seg(fixed, c2);
      Seg(c2, cur);
      Seg(cur, c1);
      Seg(c1, fixed);
    }
    return;
  }
  Seg(fixed, cur);
}

void DrwThinRubber(const Coord& fixed, const Coord& cur) {
  Coord c1{}, c2{};
  RectFromDiagonal(fixed, cur, &c1, &c2);
  const tb::Point pf = CoordToPt(fixed), pc = CoordToPt(cur), p1 = CoordToPt(c1), p2 = CoordToPt(c2);
  if ((pf.h == p1.h && pf.v == p1.v) || (pf.h == p2.h && pf.v == p2.v)) {
    tb::MoveTo(pf.h, pf.v);
    tb::LineTo(pc.h, pc.v);
    return;
  }
  tb::MoveTo(pf.h, pf.v);
  tb::LineTo(p2.h, p2.v);
  tb::LineTo(pc.h, pc.v);
  tb::LineTo(p1.h, p1.v);
  tb::LineTo(pf.h, pf.v);
}

// Erases the rubber on the screen as it was drawn (XOR: the same figure drawn again), whatever the
// input's kind is now: erased as another figure, the old one would stay on the screen.
void EraseShownRubber() {
  if (!gRubber.shown) return;
  BlackOnWhite colours;
  if (gRubber.thin) {
    PenXorGray();
    tb::PenSize(1, 1);
    DrwThinRubber(gRubber.fixed, gRubber.prev);
  } else {
    int16_t& kindNow = PointInputKind();
    const int16_t keptKind = kindNow;
    kindNow = gRubber.kind;
    if (IsBandKind(gRubber.kind)) DrwRubberBand(&gRubber.fixed, &gRubber.prev, &gRubber.fixed3D, &gRubber.prev3D, false);
    else if (gRubber.drawnWall != 0) DrwRubberWall();
    PenXorBlack();
    tb::PenSize(2, 2);
    DrwRubberPath(gRubber.fixed, gRubber.prev);
    kindNow = keptKind;
  }
  gRubber.shown = false;
}

void DrawRubberShape(const Coord* pt, const Coord3D* pt3D, bool erase, bool draw) {
  if (!erase && !draw) return;
  if (draw && pt == nullptr) draw = false;
  if (erase) EraseShownRubber();
  if (!draw) return;
  // A rubber still on the screen (drawn without an erase before) goes first: two would stay.
  EraseShownRubber();
  BlackOnWhite colours;
  const int16_t kind = PointInputKind();
  gRubber.thin = false;
  gRubber.kind = kind;
  gRubber.drawnWall = IsBandKind(kind) ? 0 : gRubber.wall;
  PenXorBlack();
  tb::PenSize(2, 2);
  gRubber.prev = *pt;
  gRubber.prev3D = pt3D != nullptr ? *pt3D : Coord3D{};
  DrwRubberPath(gRubber.fixed, gRubber.prev);
  if (IsBandKind(kind)) {
    // The quadrilateral's free corner follows the cursor.
    if (RubberModes().cornerRect != 0 && CoordBuf() != nullptr && *CoordBuf() != nullptr && CoordBufCount() >= 1) {
      reinterpret_cast<Coord*>(*CoordBuf())[0] = *pt;
    }
    DrwRubberBand(&gRubber.fixed, &gRubber.prev, &gRubber.fixed3D, &gRubber.prev3D, true);
  } else if (gRubber.wall != 0) {
    CalcRubberWall(gRubber.fixed, gRubber.prev);
    DrwRubberWall();
  }
  gRubber.shown = true;
}

void DrawRubberLine(const Coord* pt, bool erase, bool draw) {
  if (!erase && !draw) return;
  if (draw && pt == nullptr) draw = false;
  if (erase) EraseShownRubber();
  if (draw) {
    EraseShownRubber();
    BlackOnWhite colours;
    PenXorGray();
    tb::PenSize(1, 1);
    gRubber.prev = *pt;
    gRubber.thin = true;
    DrwThinRubber(gRubber.fixed, gRubber.prev);
    gRubber.shown = true;
  }
}

bool& RubberActive() { return gRubber.active; }

void ToggleInputRubber() {
  // Without a further-point input of its own there is no rubber to bring back.
  if (!gRubber.shown && !gRubber.active) return;
  const int16_t kind = PointInputKind();
  const Coord& cursor = LoopTools().cursor;
  if (kind == 7) {
    if (gRubber.shown) DrawRubberLine(nullptr, true, false);
    else DrawRubberLine(&cursor, false, true);
  } else if (kind == 0 || kind == 2 || kind == 8 || kind == 9 || kind == 11) {
    if (gRubber.shown) DrawRubberShape(nullptr, nullptr, true, false);
    else DrawRubberShape(&cursor, nullptr, false, true);
  }
}
