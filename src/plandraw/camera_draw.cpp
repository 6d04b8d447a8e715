/*
 * Draws the cameras of the current camera set as screen marks: a symbol for each, the links
 * between cameras, and the path worked out between them. DrwCamera tests the target, the set and
 * the view, hands the record to DrwCameraSymbol, which picks one of three symbols by the record's
 * kind, and while recording stores a display-list record and snap points. These records hold
 * little more than a key, so a replay reads the database again and redraws through the same symbol
 * and link code. Removal runs through the same steps with a white pattern and takes the records
 * back. InstallCameraDrawers ties all this to the element, pass and replay tables.
 */
#include "plandraw/camera_draw.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "dialogs/error_alerts.h"
#include "base/cursors.h"
#include "base/pen_colours.h"
#include "base/screen_mapping.h"
#include "database/element_tables.h"
#include "database/heap_blocks.h"
#include "geom/view_clipping.h"
#include "geom/elem_record_fields.h"
#include "geom/elem_ref_points.h"
#include "geom/geom_tolerances.h"
#include "plandraw/basic_elems.h"
#include "plandraw/disp_list.h"
#include "plandraw/draw_procs.h"
#include "plandraw/draw_target.h"
#include "plandraw/drawn_box.h"
#include "plandraw/line_types.h"
#include "plandraw/plan_draw_services.h"
#include "plandraw/plan_primitives.h"
#include "plandraw/story_tests.h"
#include "platform/toolbox/color.h"
#include "platform/toolbox/fonts.h"
#include "platform/toolbox/memory.h"
#include "platform/toolbox/patterns.h"
#include "platform/toolbox/quickdraw.h"
#include "platform/toolbox/regions.h"
#include "platform/toolbox/text.h"
#include "windows/snap_grid.h"
#include "windows/view_contexts.h"
#include "database/table_reads.h"

namespace ef = elemfields;

namespace {

constexpr int16_t kSolidLineType = 1;
constexpr int16_t kDashedLineType = 4;
constexpr int32_t kLinkEntrySize = 32;
// A path step is read by offset, not through a struct: the eye's plan point stands at the start of
// the 80 bytes and the target's at kPathTargetOffset.
constexpr int32_t kPathStepSize = 80;
constexpr int32_t kPathTargetOffset = 24;
// The most orbit circles and turn lines drawn (the counts come from the plan file).
constexpr int32_t kMaxOrbitSteps = 360;
constexpr int16_t kSmallFontSize = 9;
constexpr double kDeg = kPi / 180.0;

// 2 draws the path line, 3 adds a line from eye to target at each step; with other values
// DrwCamPathSteps draws nothing.
uint8_t gPathMode = 0;

Coord Add(Coord a, Coord b) { return Coord{a.x + b.x, a.y + b.y}; }
Coord Sub(Coord a, Coord b) { return Coord{a.x - b.x, a.y - b.y}; }
Coord Mul(Coord a, double k) { return Coord{a.x * k, a.y * k}; }
Coord Polar(Coord c, double r, double a) { return Coord{c.x + r * std::cos(a), c.y + r * std::sin(a)}; }
Coord Plan(const Coord3D& c) { return Coord{c.x, c.y}; }

// The model size of 100 pixels.
double Unit() { return 100.0 * WinScaleX(); }
// The model length that shows as n pixels at the current scale, used for marks that keep their
// screen size at any zoom.
double Pix(double n) { return n * WinScaleX(); }

bool Removing() { return gRemoving() != 0; }

// Checks only that the index lies in the table, not that the camera is live. A 0 from
// FindCameraByUnId fails here, so callers may pass its result straight on.
bool ReadCamera(int32_t index, Camera* out) {
  if (index < 1 || index > CountOf(kCameraType)) return false;
  std::memcpy(out, GetCameraRec(index), sizeof *out);
  return true;
}

// The current camera set when it lies within its table and is live.
bool ReadCurCamSet(CamSet* out, int32_t* indexOut = nullptr) {
  const int32_t set = GetCurCamSet();
  if (set < 1 || set > CountOf(kCamSetType)) return false;
  std::memcpy(out, GetCamSetRec(set), sizeof *out);
  // The record is already copied when a dead set is refused, so out counts only when the result is
  // true.
  if (out->head.state <= 0) return false;
  if (indexOut != nullptr) *indexOut = set;
  return true;
}

// A solid or dashed line of the current pen (the pen's pattern as set), clipped to the visible area;
// nothing is recorded: the camera's own record replays the whole symbol.
void DrawLine(int16_t pen, Coord a, Coord b, int16_t lineType = kSolidLineType, int16_t pixWidth = 1) {
  // Clamped before the cast to a byte, which would otherwise wrap: a pen of 300 becomes 255 rather
  // than 44, and -1 becomes 0.
  const Line l = MakeLineRec(static_cast<uint8_t>(std::clamp<int16_t>(pen, 0, 255)), 1, a, b, lineType);
  DrwLineRec(&l, 0, false, pixWidth);
}

// A whole circle is given as an arc whose begin and end are both the point at angle 0 and whose
// end angle is a full turn. Key 0 is passed, as the symbol is recorded as a whole by DrwCamera.
void DrawCircle(int16_t pen, Coord centre, double radius, int16_t lineType = kSolidLineType, int16_t pixWidth = 1) {
  Circ c{};
  // The pen travels in the signed state byte, so it is held to 127 to keep the state from turning
  // negative.
  c.head.state = static_cast<int8_t>(std::clamp<int16_t>(pen, 0, 127));
  c.head.layer = 1;
  c.lineType = lineType;
  c.centre = centre;
  c.radius = radius;
  c.beg = Coord{centre.x + radius, centre.y};
  c.end = c.beg;
  c.endAng = kTwoPi;
  DrwCircCore(&c, 0, pixWidth, kDispCircle, nullptr);
}

// The square around p for the oval calls; the fields run top, left, bottom, right, hence v before
// h.
tb::Rect PixCircle(tb::Point p, int16_t r) {
  return tb::Rect{static_cast<int16_t>(p.v - r), static_cast<int16_t>(p.h - r), static_cast<int16_t>(p.v + r),
                  static_cast<int16_t>(p.h + r)};
}

// Twelve rays every 30 degrees around c from radius r1 to r2.
void DrawRays(int16_t pen, Coord c, double r1, double r2, int16_t lineType) {
  for (int i = 0; i < 12; ++i) {
    const double a = i * kPi / 6.0;
    DrawLine(pen, Polar(c, r1, a), Polar(c, r2, a), lineType);
  }
}

// A line clipped to the visible rectangle with one barb at its end when the end was not clipped.
void DrwCamArrow(int16_t pen, Coord beg, Coord end) {
  Coord a = beg, b = end;
  const Box view = GetVisibleModelBox();
  if (!ClipSegToBox(&a, &b, &view, false, true)) return;
  DrawLine(pen, a, b);
  // Clipping works on the copies a and b, so comparing b with the untouched end tells whether the
  // real tip is in view.
  if (b.x != end.x || b.y != end.y) return;
  const double len = std::hypot(end.x - beg.x, end.y - beg.y);
  if (!(len > 0.0)) return;
  const double back = std::atan2(beg.y - end.y, beg.x - end.x);
  DrawLine(pen, end, Polar(end, len / 10.0, back + 15.0 * kDeg));
}

// The filled icon of a path camera: eight points around the position along the direction from the
// target.
void DrwCamIcon(Coord pos, Coord target) {
  const double dx = pos.x - target.x, dy = pos.y - target.y;
  const double len = std::hypot(dx, dy);
  // Written as a negated test so that a NaN length is refused too; without a length there is no
  // direction to turn the icon.
  if (!(len > 0.0) || !std::isfinite(len)) return;
  // e is the unit vector pointing away from the target and p the one at right angles to it. The
  // icon table gives pixels along e and across p, so the body lies behind the position: 4 wide
  // from 4 to 10 pixels, then 8 wide from 10 to 20.
  const Coord e{dx / len, dy / len}, p{-e.y, e.x};
  static const double kIcon[8][2] = {{4, 2}, {10, 2}, {10, 4}, {20, 4}, {20, -4}, {10, -4}, {10, -2}, {4, -2}};
  Coord pts[8];
  for (int i = 0; i < 8; ++i) pts[i] = Add(pos, Add(Mul(e, Pix(kIcon[i][0])), Mul(p, Pix(kIcon[i][1]))));
  if (!IsCoordsInView(8, pts)) return;
  tb::RgnHandle rgn = tb::NewRgn();
  if (rgn == nullptr) return;
  // From here to CloseRgn the pen moves are gathered as the region's outline and not drawn. The
  // outline must return to its first point, and the region is released here after the fill.
  tb::OpenRgn();
  const tb::Point first = CoordToPt(pts[0]);
  tb::MoveTo(first.h, first.v);
  for (int i = 1; i < 8; ++i) {
    const tb::Point q = CoordToPt(pts[i]);
    tb::LineTo(q.h, q.v);
  }
  tb::LineTo(first.h, first.v);
  tb::CloseRgn(rgn);
  if (Removing()) {
    FillRgnWhite(rgn);
  } else {
    FillRgnBlack(rgn);
  }
  tb::DisposeRgn(rgn);
}

// Only the two sides of the view cone are drawn; the far side between the ends stays open.
void DrwCone(int16_t pen, Coord eye, Coord target, double heightDiff, double viewAngleDeg) {
  Coord ends[2];
  CalcCamConeEnds(eye, target, heightDiff, viewAngleDeg, ends);
  DrawLine(pen, eye, ends[0]);
  DrawLine(pen, eye, ends[1]);
}

// The symbol for kinds other than 10 and 11. Sizes are shares of Unit, so 0.05 u is 5 pixels at
// any scale. The cone, the angle handle with its rays and the short line at the symbol angle, 5 to
// 35 pixels from the target, belong to the set's last camera alone.
void DrwCamKind0(bool isLast, const Camera& rec, const CameraLook& look) {
  const int16_t pen = rec.head.state;
  const double u = Unit();
  const Coord pos = Plan(rec.pos), target = Plan(rec.target);
  Coord beg{}, end{};
  CalcCamLineEnds(&rec, &beg, &end, false);
  DrwCamArrow(pen, beg, end);
  DrwCamIcon(pos, target);
  // Colour and pattern are set again here, so the lines below do not depend on what the icon's
  // fill left behind.
  SetPenFore(pen);
  if (Removing()) PenPatWhite();
  if (isLast) DrwCone(pen, pos, target, rec.pos.z - rec.target.z, look.viewAngle);
  DrawLine(pen, pos, target);
  if (IsMarkInView(target, 0.05 * u)) DrawCircle(pen, target, 0.05 * u);
  if (isLast) {
    Coord handle{};
    CalcCamAngleCoord(&handle, &rec);
    if (IsMarkInView(handle, 0.05 * u)) {
      DrawCircle(pen, handle, 0.05 * u);
      DrawRays(pen, handle, 0.05 * u, 0.1 * u, kSolidLineType);
    }
    const double a = look.angle * kDeg;
    DrawLine(pen, Polar(target, 0.05 * u, a), Polar(target, 0.35 * u, a));
  }
}

// The symbol has no target line: a ring with a grey disc, a second ring and a direction triangle
// for the first camera of the set, and the angle handle for the last. The ring is 15 pixels in
// radius, which is why its view test uses 0.15 u.
void DrwCamKind10(bool isLast, bool isFirst, const Camera& rec, const CameraLook& look) {
  const int16_t pen = rec.head.state;
  const double u = Unit();
  const Coord pos = Plan(rec.pos);
  const tb::Point p = CoordToPt(pos);
  if (IsMarkInView(pos, 0.15 * u)) {
    const tb::Rect ring = PixCircle(p, 15);
    tb::FrameOval(&ring);
    const tb::Rect disc{static_cast<int16_t>(p.v - 9), static_cast<int16_t>(p.h - 9), static_cast<int16_t>(p.v + 11),
                        static_cast<int16_t>(p.h + 11)};
    if (Removing()) {
      tb::EraseOval(&disc);
    } else {
      tb::FillOval(&disc, &tb::GrayPattern());
    }
    if (isFirst) {
      const tb::Rect outer = PixCircle(p, 20);
      tb::FrameOval(&outer);
    }
  }
  if (isFirst) {
    Coord dir{};
    CalcCamDirCoord(&dir, &rec);
    const double a = std::atan2(dir.y - pos.y, dir.x - pos.x);
    // The tip lies 30 pixels out along the camera's direction and the base corners 20 pixels out,
    // 0.2 radians to either side, which makes the base about 8 pixels wide.
    const tb::Point tri[3] = {CoordToPt(Polar(pos, 0.3 * u, a)), CoordToPt(Polar(pos, 0.2 * u, a - 0.2)),
                              CoordToPt(Polar(pos, 0.2 * u, a + 0.2))};
    // Between OpenPoly and ClosePoly the lines are collected into the polygon instead of being
    // drawn. The frame after the fill also runs on removal, where the white pattern set by
    // DrwCameraSymbol erases the outline; KillPoly then frees the polygon.
    tb::PolyHandle poly = tb::OpenPoly();
    if (poly != nullptr) {
      tb::MoveTo(tri[0].h, tri[0].v);
      tb::LineTo(tri[1].h, tri[1].v);
      tb::LineTo(tri[2].h, tri[2].v);
      tb::LineTo(tri[0].h, tri[0].v);
      tb::ClosePoly();
      if (Removing()) {
        tb::ErasePoly(poly);
      } else {
        tb::FillPoly(poly, &tb::GrayPattern());
      }
      tb::FramePoly(poly);
      tb::KillPoly(poly);
    }
  }
  const double a = look.angle * kDeg;
  if (isLast) {
    Coord handle{};
    CalcCamAngleCoord(&handle, &rec);
    if (IsMarkInView(handle, 0.04 * u)) {
      const tb::Rect r = PixCircle(CoordToPt(handle), 4);
      tb::FrameOval(&r);
      DrawRays(pen, handle, 0.05 * u, 0.1 * u, kSolidLineType);
    }
    DrawLine(pen, Polar(pos, 0.1 * u, a), Polar(pos, 0.35 * u, a));
  }
  // The name, centred 30 pixels below the position.
  const size_t len = strnlen(rec.name, sizeof rec.name - 1);
  // The length is bounded by the field, so a name without a terminating zero is still read within
  // it. An empty name leaves the font settings alone.
  if (len > 0) {
    tb::TextFont(tb::applFont);
    tb::TextSize(kSmallFontSize);
    tb::TextFace(0);
    const int16_t w = tb::TextWidth(rec.name, 0, static_cast<int16_t>(len));
    tb::RGBColor fore{};
    tb::GetForeColor(&fore);
    // Text takes the foreground colour and not the pen pattern, so the white pattern cannot erase
    // it. On removal the name is drawn in the background colour instead, and the saved colour is
    // put back afterwards.
    if (Removing()) {
      tb::RGBColor back{};
      tb::GetBackColor(&back);
      tb::RGBForeColor(&back);
    }
    tb::MoveTo(static_cast<int16_t>(p.h - w / 2), static_cast<int16_t>(p.v + 30));
    tb::DrawText(rec.name, 0, static_cast<int16_t>(len));
    tb::RGBForeColor(&fore);
  }
}

// For this kind the record's position is an offset from the target, not a place in the plan: the
// eye is target plus position, and pos.z is already the height difference. Rings, turn lines and
// handle use the unswapped target, so they must come before the exchange further down.
void DrwCamKind11(const Camera& rec, const CameraLook& look) {
  const int16_t pen = rec.head.state;
  const int16_t width = GetPenPixWidth(pen);
  const double u = Unit();
  Coord target = Plan(rec.target);
  Coord eye = Add(target, Plan(rec.pos));
  double eyeHeight = rec.pos.z;
  OrbitRings rings;
  CalcOrbitRings(look, &rings);
  for (size_t i = 0; i < rings.radii.size(); ++i) {
    // An elevation past the vertical gives a negative cosine and so a negative radius; the size is
    // taken for both the view test and the circle.
    if (!IsMarkInView(target, std::fabs(rings.radii[i]))) continue;
    if (Removing()) {
      PenPatWhite();
    } else if (std::sin(rings.elevations[i]) < 0.0) {
      PenPatGray();
    } else {
      PenPatBlack();
    }
    DrawCircle(pen, target, std::fabs(rings.radii[i]), kDashedLineType, width);
  }
  if (Removing()) {
    PenPatWhite();
  } else {
    PenPatBlack();
  }
  // The turn lines divide the full circle evenly: 8 turns stand 45 degrees apart. With 0 turns the
  // loop does not run, so there is no division by zero.
  for (int32_t j = 0; j < rings.turns; ++j) {
    const double a = j * kTwoPi / rings.turns;
    DrawLine(pen, Polar(target, rings.turnFrom, a), Polar(target, rings.turnTo, a), kDashedLineType, width);
  }
  Coord handle{};
  CalcCamAngleCoord(&handle, &rec);
  if (IsMarkInView(handle, 0.04 * u)) {
    DrawCircle(pen, handle, 0.04 * u);
    DrawRays(pen, handle, 0.05 * u, 0.1 * u, kDashedLineType);
  }
  const double a = look.angle * kDeg;
  DrawLine(pen, Polar(target, 0.1 * u, a), Polar(target, 0.35 * u, a), kDashedLineType);
  // With this flag the view goes outwards from the centre, so the ends change places and the cone
  // opens from the orbit's middle. The small circle drawn last then marks the point on the orbit.
  // The sign of the height has no effect on the cone, which squares it.
  if ((look.flags & 2) != 0) {
    std::swap(eye, target);
    eyeHeight = -eyeHeight;
  }
  Coord ends[2];
  CalcCamConeEnds(eye, target, eyeHeight, look.viewAngle, ends);
  DrawLine(pen, eye, ends[0], kSolidLineType, width);
  DrawLine(pen, eye, ends[1], kSolidLineType, width);
  DrawLine(pen, eye, target, kSolidLineType, width);
  if (IsMarkInView(target, 0.05 * u)) DrawCircle(pen, target, 0.05 * u, kSolidLineType, width);
}

// The entries of a camera set's link block that are in use: the link number (1-based), its pen,
// the two cameras' unique ids and the link point.
struct CamLink {
  int32_t number;
  uint8_t pen;
  int32_t camA;
  int32_t camB;
  Coord pt;
};
std::vector<CamLink> ReadLinks(const CamSet& set) {
  std::vector<CamLink> out;
  if (set.link < 1) return out;
  int32_t n = 0;
  tb::Handle h = nullptr;
  if (!GetLinkMemo(set.link, nullptr, &n, &h) || h == nullptr) return out;
  // The stored count is held to the whole entries the block really contains: a block of 70 bytes
  // yields at most 2, whatever count came with it, and a negative count yields none.
  const int32_t have = static_cast<int32_t>(tb::GetHandleSize(h) / kLinkEntrySize);
  n = std::clamp(n, 0, have);
  for (int32_t i = 0; i < n; ++i) {
    const char* e = *h + static_cast<size_t>(i) * kLinkEntrySize;
    CamLink l{};
    // The number is the entry's place in the block, counted before unused entries are dropped. If
    // only entries 1 and 3 are in use they keep the numbers 1 and 3, which is what lets a number
    // serve as the display-list key.
    l.number = i + 1;
    std::memcpy(&l.pen, e + 2, 1);
    std::memcpy(&l.camA, e + 8, 4);
    std::memcpy(&l.camB, e + 12, 4);
    std::memcpy(&l.pt, e + 16, sizeof l.pt);
    // An entry with either camera id at 0 is not in use.
    if (l.camA != 0 && l.camB != 0) out.push_back(l);
  }
  // The block obtained above belongs to this function, and the entries have been copied out, so it
  // can go.
  tb::DisposeHandle(h);
  return out;
}

// The camera of the set's chain with the unique id; 0 when none (the chain is walked at most once
// over the table).
int32_t FindCameraByUnId(const CamSet& set, int32_t unId) {
  const int32_t count = CountOf(kCameraType);
  int32_t cam = set.firstCam;
  // The step limit ends the walk even if the stored chain runs in a circle; a link outside the
  // table ends it too.
  for (int32_t steps = 0; cam >= 1 && cam <= count && steps < count; ++steps) {
    const Camera* c = reinterpret_cast<const Camera*>(GetCameraRec(cam));
    if (c->head.state > 0 && c->head.unId == unId) return cam;
    cam = c->nextCam;
  }
  return 0;
}

// Each half of the link is drawn from its camera to the link point in that camera's own pen. The
// white pattern is set again after each change of pen so that removal covers both halves.
void DrwCamLink(const Camera& first, const Camera& second, Coord pt) {
  SetPenFore(first.head.state);
  if (Removing()) PenPatWhite();
  DrawLine(first.head.state, Plan(first.pos), pt);
  SetPenFore(second.head.state);
  if (Removing()) PenPatWhite();
  DrawLine(second.head.state, Plan(second.pos), pt);
  const double u = Unit();
  if (IsMarkInView(pt, 0.05 * u)) {
    const tb::Rect r = PixCircle(CoordToPt(pt), 5);
    tb::FrameOval(&r);
  }
}

// Drawing and removal build the same pixel point, key and index from the same inputs; only the
// final call differs.
void RegisterCamPoint(Coord c, uint8_t kind, int16_t sub, int32_t index) {
  const SnapKey key{kind, 0, sub};
  const tb::Point pt = CoordToPt(c);
  if (Removing()) {
    RemoveSnapPoint(pt, key, index);
  } else {
    AddSnapPoint(pt, key, index);
  }
}

// The record's kind byte carries the flags packed by DrwCamera: 1 for the last camera, 2 for the
// first, so the sole camera of a set has 3. The camera itself is read afresh, and one that has
// died since recording is skipped.
void ReplayCamera(const DispReplayArgs& args) {
  Camera rec;
  if (!ReadCamera(args.head.key, &rec) || rec.head.state <= 0) return;
  DrwCameraSymbol((args.head.kind & 1) != 0, (args.head.kind & 2) != 0, rec);
}

// The key is a link number within the current set, so the links are read again and searched for
// it. Nothing is drawn when either camera is no longer found in the chain.
void ReplayCamLink(const DispReplayArgs& args) {
  CamSet set;
  if (!ReadCurCamSet(&set)) return;
  for (const CamLink& l : ReadLinks(set)) {
    if (l.number != args.head.key) continue;
    Camera a, b;
    if (!ReadCamera(FindCameraByUnId(set, l.camA), &a) || !ReadCamera(FindCameraByUnId(set, l.camB), &b)) return;
    DrwCamLink(a, b, l.pt);
    return;
  }
}

void CamPathPass(int16_t) { DrwCamPathSteps(); }

}  // namespace

uint8_t& CamPathDisplayMode() { return gPathMode; }

// Reads the display settings of a camera by field offset. Values that are NaN or infinite become 0
// here, so the trigonometry and the step counts that follow start from finite numbers.
CameraLook GetCameraLook(const Camera& rec) {
  CameraLook look{};
  auto finite = [](double v) { return std::isfinite(v) ? v : 0.0; };
  look.angle = finite(ef::Read<double>(&rec, ef::kCameraSymbolAngle));
  look.viewAngle = finite(ef::Read<double>(&rec, ef::kCameraViewAngle));
  look.flags = ef::Read<int16_t>(&rec, ef::kCameraFlags);
  look.elevSteps = ef::Read<int16_t>(&rec, ef::kCameraElevSteps);
  look.turnSteps = ef::Read<int16_t>(&rec, ef::kCameraTurnSteps);
  look.lowElev = finite(ef::Read<double>(&rec, ef::kCameraLowElev));
  look.highElev = finite(ef::Read<double>(&rec, ef::kCameraHighElev));
  look.radius = finite(ef::Read<double>(&rec, ef::kCameraOrbitRadius));
  return look;
}

// Tests the square around the circle, so a mark whose square just reaches into the view at a
// corner counts as visible though the circle itself may miss it.
bool IsMarkInView(Coord centre, double radius) {
  const Box mark{centre.x - radius, centre.y - radius, centre.x + radius, centre.y + radius};
  const Box zoom = LiveZoomTop();
  return !IsBoxOutside(&mark, &zoom);
}

// Finds the two points where the view cone's sides meet the line through the target at right
// angles to the view. The half width is the true eye distance, height included, times the tangent
// of half the angle: with the eye 30 away in plan and 40 above, the distance is 50, and a view
// angle of 90 degrees puts the ends 50 to either side.
void CalcCamConeEnds(Coord eye, Coord target, double heightDiff, double viewAngleDeg, Coord out[2]) {
  const Coord v = Sub(eye, target);
  const double g = std::hypot(v.x, v.y);
  const double h = std::sqrt(heightDiff * heightDiff + g * g);
  Coord w{-v.y, v.x};
  // Turns w, which has the plan length g, into a vector of length h. For an eye almost straight
  // above the target the division is left out, and both ends then fall practically on the target.
  if (g > 0.0001) w = Mul(w, h / g);
  const double t = std::tan(viewAngleDeg * kDeg / 2.0);
  out[0] = Add(target, Mul(w, t));
  out[1] = Sub(target, Mul(w, t));
}

void CalcOrbitRings(const CameraLook& look, OrbitRings* out) {
  *out = OrbitRings{};
  const double d = look.radius;
  const double a1 = look.lowElev * kDeg, a2 = look.highElev * kDeg;
  const double span = a2 - a1;
  // c circles from a1 to a2 in steps of s; a range that holds no step gives the one circle at a1.
  const double steps = std::trunc(look.elevSteps * span / kPi + 1.0);
  // The limit is applied while the value is still a double, so a huge count cannot overflow the
  // cast. A reversed range or a negative step count that brings the value below 1 falls to the
  // single circle.
  const int32_t c = steps >= 1.0 ? static_cast<int32_t>(std::min<double>(steps, kMaxOrbitSteps)) : 1;
  // The count takes elevSteps as steps per half turn. With 12 steps and a range from 0 to 80
  // degrees it is 12 * 80 / 180 + 1 = 6.33, cut to 6 circles, which are then spread evenly 16
  // degrees apart so that the last lies on the upper limit.
  const double s = c > 1 ? span / (c - 1) : 0.0;
  for (int32_t i = 0; i < c; ++i) {
    out->elevations.push_back(a1 + i * s);
    out->radii.push_back(d * std::cos(a1 + i * s));
  }
  // Turn lines start at the full radius when the range takes in the horizontal, where the orbit is
  // widest, and else at the lower limit's circle. For radius 10 and a range from -30 to 60 degrees
  // they run from 10 to 5.
  out->turnFrom = a1 <= 0.0 && 0.0 <= a2 ? d : d * std::cos(a1);
  out->turnTo = d * std::cos(a2);
  out->turns = std::clamp<int32_t>(look.turnSteps, 0, kMaxOrbitSteps);
}

// Works out the snap points without registering them. The sub numbers have a different meaning for
// each kind, and several points may share one.
void CalcCameraSnapPoints(const Camera& rec, bool isLast, bool isFirst, std::vector<CamSnapPoint>* out) {
  out->clear();
  const CameraLook look = GetCameraLook(rec);
  const Coord pos = Plan(rec.pos), target = Plan(rec.target);
  Coord handle{};
  CalcCamAngleCoord(&handle, &rec);
  switch (rec.kind) {
    case 10: {
      out->push_back({1, pos});
      // Cameras other than the first offer four points on the 15 pixel ring under the position's
      // own number; the first offers four diagonal points on its outer 20 pixel ring under number
      // 4.
      if (!isFirst) {
        for (int i = 0; i < 4; ++i) out->push_back({1, Polar(pos, Pix(15), i * kPi / 2.0)});
      }
      if (isLast) out->push_back({2, handle});
      if (isFirst) {
        Coord dir{};
        CalcCamDirCoord(&dir, &rec);
        out->push_back({3, dir});
        for (int i = 0; i < 4; ++i) out->push_back({4, Polar(pos, Pix(20), kPi / 4.0 + i * kPi / 2.0)});
      }
      return;
    }
    case 11: {
      const Coord eye = Add(target, pos);
      out->push_back({1, handle});
      out->push_back({2, eye});
      OrbitRings rings;
      CalcOrbitRings(look, &rings);
      int32_t sub = 3;
      for (double r : rings.radii) {
        // The number advances even when a point is skipped, so it always tells ring and turn: 3 +
        // ring * turns + turn, both counted from 0. With 8 turns, ring 1 and turn 2 give 13.
        for (int32_t j = 0; j < rings.turns; ++j, ++sub) {
          const Coord g = Polar(target, r, j * kTwoPi / rings.turns);
          // The grid point under the eye is left out, since the eye already has its own snap point
          // there.
          if (std::fabs(g.x - eye.x) < 0.0001 && std::fabs(g.y - eye.y) < 0.0001) continue;
          // 360 rings of 360 turns would run far past 16 bits, so higher numbers all stay at the
          // largest value.
          out->push_back({static_cast<int16_t>(std::min<int32_t>(sub, INT16_MAX)), g});
        }
      }
      return;
    }
    default: {
      Coord beg{}, end{};
      CalcCamLineEnds(&rec, &beg, &end, false);
      out->push_back({1, beg});
      out->push_back({2, end});
      out->push_back({3, pos});
      out->push_back({4, target});
      if (isLast) out->push_back({5, handle});
      return;
    }
  }
}

// Shared by direct drawing and by replay, so both show the same picture. Pen colour and, on
// removal, the white pattern are set before the symbol functions, which rely on them; the pen is
// reset at the end.
void DrwCameraSymbol(bool isLast, bool isFirst, const Camera& rec) {
  const CameraLook look = GetCameraLook(rec);
  SetPenFore(rec.head.state);
  if (Removing()) PenPatWhite();
  switch (rec.kind) {
    case 10: DrwCamKind10(isLast, isFirst, rec, look); break;
    case 11: DrwCamKind11(rec, look); break;
    default: DrwCamKind0(isLast, rec, look); break;
  }
  tb::PenNormal();
}

void DrwCamera(int32_t index) {
  if (!IsScreenTarget()) return;
  if (index < 1 || index > CountOf(kCameraType)) {
    WriteDebugMsg("DrwCamera: camera index outside the table");
    return;
  }
  // Cameras are marks of the screen: never plotted, printed or captured.
  if (gPlotPass() != 0 || gPrinting() != 0 || gDrawToPicture() != 0) return;
  Camera rec;
  std::memcpy(&rec, GetCameraRec(index), sizeof rec);
  CamSet set;
  int32_t setIndex = 0;
  if (rec.head.state <= 0 || !ReadCurCamSet(&set, &setIndex) || rec.camSet != setIndex) return;
  // The frame range of a path set limits the cameras shown only while the range-only option is on.
  if (set.kind != 10 && set.kind != 11 && CamAnim().rangeOnly != 0 && !IsCamInRange(index)) return;
  const bool isFirst = set.firstCam == index, isLast = set.lastCam == index;
  const std::vector<CamLink> links = rec.kind == 10 ? ReadLinks(set) : std::vector<CamLink>{};

  std::vector<Coord> keys;
  // The points that stand for the symbol's extent: the square around the orbit for kind 11, else
  // position, direction point, angle handle and the link points.
  if (rec.kind == 11) {
    const double d = GetCameraLook(rec).radius;
    const Coord t = Plan(rec.target);
    keys = {{t.x - d, t.y - d}, {t.x + d, t.y - d}, {t.x + d, t.y + d}, {t.x - d, t.y + d}};
  } else {
    Coord dir{}, handle{};
    CalcCamDirCoord(&dir, &rec);
    CalcCamAngleCoord(&handle, &rec);
    keys = {Plan(rec.pos), dir, handle};
    for (const CamLink& l : links) keys.push_back(l.pt);
  }
  // The drawn box grows before the view test, so it also takes in cameras that lie outside the
  // visible area.
  if (gRecording() != 0 && !Removing()) AddPtsToDrawnBox(static_cast<int32_t>(keys.size()), keys.data());
  // A camera out of view or cut off by a user break leaves here, before a display-list record or
  // snap point is touched.
  if (!IsCoordsInView(static_cast<int32_t>(keys.size()), keys.data())) return;
  if (CheckUserBreak()) {
    gDrawInterrupted() = 1;
    return;
  }
  DrwCameraSymbol(isLast, isFirst, rec);

  if (gRecording() != 0) {
    if (Removing()) {
      RemoveDispRecs(kDispCamera, index);
    } else {
      DispCameraRec r{};
      r.opcode = kDispCamera;
      // First and last are stored with the record because replay draws from these bits and does
      // not look them up in the set again.
      r.kind = static_cast<uint8_t>(2 * (isFirst ? 1 : 0) + (isLast ? 1 : 0));
      r.pen = static_cast<uint8_t>(rec.head.state);
      r.key = index;
      r.size = sizeof r;
      AddDispRec(&DispListOf(kDispCamera), &r, sizeof r, false);
    }
    std::vector<CamSnapPoint> pts;
    CalcCameraSnapPoints(rec, isLast, isFirst, &pts);
    for (const CamSnapPoint& p : pts) RegisterCamPoint(p.pt, kSnapKindCamera, p.sub, index);
  }

  for (const CamLink& l : links) {
    // A link is drawn from whichever of its two cameras is being drawn, so it shows even when the
    // other one is out of view.
    const bool mineA = l.camA == rec.head.unId, mineB = l.camB == rec.head.unId;
    if (!mineA && !mineB) continue;
    Camera a, b;
    if (!ReadCamera(FindCameraByUnId(set, l.camA), &a) || !ReadCamera(FindCameraByUnId(set, l.camB), &b)) continue;
    DrwCamLink(a, b, l.pt);
    if (gRecording() == 0) continue;
    if (Removing()) {
      RemoveDispRecs(kDispCamLink, l.number);
    } else {
      DispCamLinkRec r{};
      r.opcode = kDispCamLink;
      r.pen = l.pen;
      r.key = l.number;
      r.size = sizeof r;
      AddDispRec(&DispListOf(kDispCamLink), &r, sizeof r, false);
    }
    // Only the second camera of the link registers the link point, so the two passes over one link
    // give a single snap point. Its index is the camera set, not the camera.
    if (mineB) RegisterCamPoint(l.pt, kSnapKindCamLink, static_cast<int16_t>(std::min<int32_t>(l.number, INT16_MAX)), setIndex);
  }
  tb::PenNormal();
}

namespace {
// Optional: DrwCamPathSteps uses the frames as they stand while this is null.
void (*gCamPathCalc)() = nullptr;
}  // namespace

void SetCamPathCalc(void (*calc)()) { gCamPathCalc = calc; }

void DrwCamPathSteps() {
  if (!IsScreenTarget() || gPlotPass() != 0 || gPrinting() != 0 || gDrawToPicture() != 0) return;
  const uint8_t mode = gPathMode;
  if (mode != 2 && mode != 3) return;
  CamSet set;
  if (!ReadCurCamSet(&set)) return;
  if (ef::Read<int16_t>(&set, ef::kCamSetHidePath) != 0) return;
  // Must run before the frames are fetched below, so that the handle and its size are those left
  // by the calculation.
  if (gCamPathCalc != nullptr) gCamPathCalc();
  tb::Handle path = CamAnim().pathFrames;
  if (path == nullptr || *path == nullptr) return;
  const int32_t steps = static_cast<int32_t>(tb::GetHandleSize(path) / kPathStepSize);
  if (steps < 1) return;
  const int64_t perCam = std::max<int64_t>(1, CamAnim().inBetween);
  const int32_t firstCam = ef::Read<int32_t>(&set, ef::kCamSetFirstLimit);
  const int32_t lastCam = ef::Read<int32_t>(&set, ef::kCamSetLastLimit);
  // Turns camera limits into frame numbers, held within the table: with 10 frames per camera,
  // limits 3 and 5 give frames 20 and 40. A last limit of 0 or less means the final frame. The
  // product is taken in 64 bits so that a large limit cannot overflow.
  const int64_t first = std::clamp<int64_t>((int64_t{firstCam} - 1) * perCam, 0, steps - 1);
  const int64_t last = lastCam > 0 ? std::clamp<int64_t>((int64_t{lastCam} - 1) * perCam, 0, steps - 1) : steps - 1;
  // Both readers go through the handle on each call instead of keeping a pointer, as the block may
  // move between the drawing calls.
  auto eyeAt = [&](int64_t i) {
    Coord c;
    std::memcpy(&c, *path + i * kPathStepSize, sizeof c);
    return c;
  };
  auto targetAt = [&](int64_t i) {
    Coord c;
    std::memcpy(&c, *path + i * kPathStepSize + kPathTargetOffset, sizeof c);
    return c;
  };
  const int16_t pen = set.head.state;
  SetPenFore(pen);
  tb::PenSize(2, 2);
  if (Removing()) PenPatWhite();
  for (int64_t i = first; i < last; ++i) DrawLine(pen, eyeAt(i), eyeAt(i + 1));
  // The closing piece joins the last frame to the first only when the whole path is shown; a path
  // limited to part of its frames stays open.
  if (CamAnim().pathClosed != 0 && first == 0 && last == steps - 1 && last > 0) DrawLine(pen, eyeAt(last), eyeAt(0));
  tb::PenSize(1, 1);
  if (mode == 3) {
    for (int64_t i = first; i <= last; ++i) DrawLine(pen, eyeAt(i), targetAt(i));
  }
  tb::PenNormal();
}

// Draws nothing unless the set asked for is the current one. The path comes first so that the
// camera symbols lie over it, and the chain walk is bounded by the table's size.
void DrwCamSetCameras(int32_t camSet) {
  if (!IsScreenTarget()) return;
  CamSet set;
  int32_t setIndex = 0;
  if (!ReadCurCamSet(&set, &setIndex) || setIndex != camSet) return;
  DrwCamPath();
  const int32_t count = CountOf(kCameraType);
  int32_t cam = set.firstCam;
  for (int32_t steps = 0; cam >= 1 && cam <= count && steps < count; ++steps) {
    if (DrawingStopped()) return;
    DrwCamera(cam);
    // The next camera is read from the table after the drawing, so no record pointer is held
    // across DrwCamera.
    cam = reinterpret_cast<const Camera*>(GetCameraRec(cam))->nextCam;
  }
}

// The element drawers ignore their second argument. The two replay hooks must match the opcodes
// DrwCamera records, as they are what draws those records again.
void InstallCameraDrawers() {
  SetElemDrawer(kCameraType, [](int32_t index, int16_t) { DrwCamera(index); });
  SetElemDrawer(kCamSetType, [](int32_t index, int16_t) { DrwCamSetCameras(index); });
  SetPassDrawer(kCamPathDrawer, CamPathPass);
  SetDispReplayHook(kDispCamera, ReplayCamera);
  SetDispReplayHook(kDispCamLink, ReplayCamLink);
}
