/*
 * Draws the moving marquee, the polygon under input and the crosshair over the window in XOR, so
 * that drawing the same thing twice restores the pixels. The state lives in gFb: an enabled flag
 * permits drawing, a shown flag says the shape counts as being on screen, and a phase gives the
 * position of the dashes. A show pass draws the whole pattern at the current phase, to show or to
 * remove it; an animation pass from AnimateFeedback draws only the difference to the next phase
 * and advances it. StartInputFeedback has to run first, since it fills the patterns. Cursor kinds
 * and break key tests are kept here too.
 */
#include "tools/input_feedback.h"

#include <cmath>
#include <utility>

#include "base/handle_utils.h"
#include "base/platform_helpers.h"
#include "base/screen_mapping.h"
#include "base/tools_typesets.h"
#include "geom/elem_edges.h"
#include "plandraw/draw_procs.h"
#include "platform/emulation/qd_forwards.h"
#include "platform/toolbox/color.h"
#include "platform/toolbox/events.h"
#include "platform/toolbox/memory.h"
#include "platform/toolbox/misc.h"
#include "platform/toolbox/patterns.h"
#include "platform/toolbox/quickdraw.h"
#include "tools/loop_tools.h"
#include "tools/marquee_services.h"
#include "windows/loop_windows.h"
#include "windows/window_updates.h"
#include "windows/view_contexts.h"
#include "windows/window_list.h"
#include "windows/window_seams.h"

namespace {

constexpr int16_t kShowPatList = 300;
constexpr int16_t kStepPatList = 301;
// Row 0 .. 7 of ShowPats pattern 0: diagonal stripes, five set bits in eight.
constexpr uint8_t kAntsRows[8] = {0xE3, 0xC7, 0x8F, 0x1F, 0x3E, 0x7C, 0xF8, 0xF1};
// In both coordinates of crosshairPt this means that no crosshair is drawn.
constexpr int16_t kNowhere = 32767;
constexpr int16_t kHorBox = 1;
constexpr int16_t kPlanWinKind = 20;
constexpr uint8_t kBreakModifierKey = 48;
constexpr uint8_t kBreakKeys[2] = {47, 65};
// The tests ask for more than this many ticks, so a step comes after three at the earliest, about
// a twentieth of a second.
constexpr uint32_t kAnimTicks = 2;

struct FeedbackState {
  int16_t marqueePhase = 1;
  int16_t polyAntsPhase = 1;
  uint32_t marqueeTick = 0;
  uint32_t polyTick = 0;
  bool marqueeEnabled = false;
  bool marqueeShown = false;
  bool polyFeedbackEnabled = false;
  bool polyShown = false;
  int16_t cursors[6] = {5, 8, 11, 14, 17, 20};
  bool cursorsExplicit = false;
  tb::Point crosshairPt{kNowhere, kNowhere};
  bool crosshairOn = false;
  tb::Point lastMousePt{0, 0};
};

FeedbackState gFb;
tb::Pattern gShowPats[kAntsPhases];
tb::Pattern gStepPats[kAntsPhases];
int16_t gMarqueeStyle = 1;

int16_t NextPhase(int16_t phase) { return static_cast<int16_t>(phase >= kAntsPhases - 1 ? 0 : phase + 1); }

// The patterns as the program defines them; the resources normally hold the same.
void BuiltInAntsPatterns() {
  for (int k = 0; k < kAntsPhases; ++k) {
    // Each phase shifts the rows up by one: row 0 of phase 1 is row 1 of phase 0.
    for (int i = 0; i < 8; ++i) gShowPats[k].pat[i] = kAntsRows[(i + k) % 8];
  }
  for (int k = 0; k < kAntsPhases; ++k) {
    // XOR of the phase before and this one, with phase 0 following the last. Drawn in XOR over
    // phase k - 1 it leaves phase k: row 0 for k = 1 is 0xE3 ^ 0xC7 = 0x24, so just two pixels in
    // eight change.
    const tb::Pattern& prev = gShowPats[(k + kAntsPhases - 1) % kAntsPhases];
    for (int i = 0; i < 8; ++i) gStepPats[k].pat[i] = static_cast<uint8_t>(prev.pat[i] ^ gShowPats[k].pat[i]);
  }
}

// The current drawing window, or the current port when no drawing window is in front.
tb::GrafPtr DrawWindow() {
  tb::GrafPtr win = CurWin();
  if (win != nullptr) return win;
  tb::GrafPtr port = nullptr;
  tb::GetPort(&port);
  return port;
}

bool IsPolyInputKind() { return PointInputKind() == 4 || PointInputKind() == 10; }

// Black on white in XOR with a 1 x 1 pen; the previous pen and colours are kept in the record.
struct SavedPen {
  tb::PenState pen{};
  tb::RGBColor fore{};
  tb::RGBColor back{};
  SavedPen() {
    tb::GetPenState(&pen);
    tb::GetForeColor(&fore);
    tb::GetBackColor(&back);
    tb::ForeColor(tb::blackColor);
    tb::BackColor(tb::whiteColor);
    PenModeXor();
    tb::PenSize(1, 1);
  }
  // Runs on every way out of the scope, so the early returns of the drawing routines also restore
  // the pen.
  ~SavedPen() {
    tb::RGBForeColor(&fore);
    tb::RGBBackColor(&back);
    tb::SetPenState(&pen);
  }
  // A copy would restore the pen a second time, at the wrong moment.
  SavedPen(const SavedPen&) = delete;
  SavedPen& operator=(const SavedPen&) = delete;
};

int16_t RoundPix(double x) {
  // Halves round away from zero (-2.5 gives -3), and the clamp keeps the narrowing to 16 bits in
  // range.
  const double r = x < 0 ? -std::floor(-x + 0.5) : std::floor(x + 0.5);
  return static_cast<int16_t>(std::fmax(-32767.0, std::fmin(32767.0, r)));
}

// The inset of the inner marquee frame along one side of the given length.
int16_t InnerInset(int16_t length) {
  // A side of 18 or more gives 6, a side of 17 gives 5, and below 4 the result is 0, which makes
  // DrwMarquee leave out the inner frame.
  if (length > 17) return 6;
  if (length < 4) return 0;
  return static_cast<int16_t>(length / 3);
}

// The map holds one bit per key, lowest bit first: code 47 is bit 7 of byte 5.
bool KeyIsDown(const uint8_t keys[16], uint8_t code) { return (keys[code / 8] >> (code % 8) & 1) != 0; }

}  // namespace

int16_t& PointInputKind() { return LoopTools().feedbackMode; }
const tb::Pattern* ShowPats() { return gShowPats; }
const tb::Pattern* StepPats() { return gStepPats; }

void StartInputFeedback() {
  // Filled in before the resources are read, so a pattern that the calls below leave untouched is
  // still usable.
  BuiltInAntsPatterns();
  for (int16_t k = 0; k < kAntsPhases; ++k) {
    tb::GetIndPattern(&gShowPats[k], kShowPatList, static_cast<int16_t>(k + 1));
    tb::GetIndPattern(&gStepPats[k], kStepPatList, static_cast<int16_t>(k + 1));
  }
  gFb = FeedbackState{};
  const uint32_t now = tb::TickCount();
  gFb.marqueeTick = now;
  gFb.polyTick = now;
  // Must follow the reset above, which puts the default cursors back.
  SetToolCursorKinds(false);
  ResetLastMousePt();
}

// ---- Marquee -------------------------------------------------------------------------------------

void EnableMarquee(bool on) {
  if (gFb.marqueeEnabled == on) return;
  gFb.marqueeEnabled = on;
  // Switched off, the pixels stay until the caller erases or redraws the window.
  if (!on) gFb.marqueeShown = false;
}
bool IsMarqueeEnabled() { return gFb.marqueeEnabled; }
bool IsMarqueeShown() { return gFb.marqueeShown; }

void ShowMarquee() {
  if (!gFb.marqueeEnabled || gFb.marqueeShown) return;
  // Set before drawing, because DrwMarquee does nothing while the flag is clear.
  gFb.marqueeShown = true;
  DrwMarquee(true);
}

void HideMarquee() {
  if (!gFb.marqueeEnabled || !gFb.marqueeShown) return;
  // The second XOR at the same phase removes the pixels; the flag may be cleared only afterwards.
  DrwMarquee(true);
  gFb.marqueeShown = false;
}

void DrwMarquee(bool showPass) {
  const AreaShape& m = CurMarquee().area;
  if (m.empty != 0 || !gFb.marqueeShown || !gFb.marqueeEnabled) return;
  tb::Rect r{};
  GetAreaShapeRect(&m, &r);
  if ((r.top == 0 && r.left == 0 && r.bottom == 0 && r.right == 0) || r.left > r.right || r.bottom < r.top) return;
  const bool window3D = FrontClass() == 2;
  // With a front window of class 2 the style is ignored: a thin pen and no inner frame.
  const int16_t pen = !window3D && gMarqueeStyle == 2 ? 3 : 1;
  bool inner = false;
  tb::Rect innerRect = r;
  if (!window3D && gMarqueeStyle > 2) {
    const int16_t dh = InnerInset(static_cast<int16_t>(r.right - r.left));
    const int16_t dv = InnerInset(static_cast<int16_t>(r.bottom - r.top));
    if (dh != 0 && dv != 0) {
      tb::InsetRect(&innerRect, dh, dv);
      inner = true;
    }
  }
  SavedPen saved;
  tb::PenSize(pen, pen);
  if (emu::bPatXorMode == 0 && m.kind == kHorBox) {
    // gStepPats[k] leads from phase k - 1 to k, so here the phase advances before the pattern is
    // chosen. The edge by edge path below works from the old phase and advances at the end.
    if (!showPass) gFb.marqueePhase = NextPhase(gFb.marqueePhase);
    tb::PenPat(showPass ? &gShowPats[gFb.marqueePhase] : &gStepPats[gFb.marqueePhase]);
    tb::FrameRect(&r);
    if (inner) tb::FrameRect(&innerRect);
    return;
  }
  // The corners of a polygon marquee, never more than its point block holds.
  int32_t n = 4;
  if (m.kind == 0) {
    n = m.count;
    if (m.points == nullptr || *m.points == nullptr) n = 0;
    else if (n > tb::GetHandleSize(m.points) / static_cast<int32_t>(sizeof(Coord))) n = tb::GetHandleSize(m.points) / static_cast<int32_t>(sizeof(Coord));
  } else if (m.kind != 2 && m.kind != kHorBox) {
    // Other shape kinds have no corners to draw.
    n = 0;
  }
  if (n < 1) return;
  auto* coords = reinterpret_cast<Coord*>(tb::NewPtr(static_cast<tb::Size>(n) * static_cast<tb::Size>(sizeof(Coord))));
  if (coords == nullptr || tb::MemError() != 0) return;
  GetAreaShapeCoords(coords, &m);
  const tb::Point first = CoordToPt(coords[0]);
  tb::MoveTo(first.h, first.v);
  // Runs one past the last corner so that the final edge returns to the first: four corners give
  // four edges.
  for (int32_t i = 1; i <= n; ++i) {
    const tb::Point p = i < n ? CoordToPt(coords[i]) : first;
    DrwAntsLine(p, pen, gFb.marqueePhase, showPass, true);
  }
  tb::DisposePtr(reinterpret_cast<tb::Ptr>(coords));
  if (!showPass) gFb.marqueePhase = NextPhase(gFb.marqueePhase);
}

void KillMarquee() {
  MarqueeRec& rec = CurMarquee();
  // Only the record is emptied. DrwMarquee returns at once for an empty area, so a marquee still
  // on screen has to be hidden before this call.
  rec.area.empty = 1;
  rec.area.count = 0;
  rec.shown = 0;
  // The block is shrunk to nothing but the handle stays valid for the next marquee.
  if (rec.area.points != nullptr) tb::SetHandleSize(rec.area.points, 0);
  if (CurWinKind() == kPlanWinKind) RefreshSharedPalette();
}

int16_t& MarqueeStyle() { return gMarqueeStyle; }
int16_t MarqueePhase() { return gFb.marqueePhase; }

// ---- Polygon under input -------------------------------------------------------------------------

void EnableInputPolyFeedback(bool on) {
  gFb.polyFeedbackEnabled = on;
  if (!on) gFb.polyShown = false;
}
bool IsInputPolyShown() { return gFb.polyShown; }

void ShowInputPoly() {
  if (!IsPolyInputKind() || !gFb.polyFeedbackEnabled || gFb.polyShown) return;
  gFb.polyShown = true;
  DrwInputPolyFeedback(nullptr, true);
}

void HideInputPoly() {
  if (!IsPolyInputKind() || !gFb.polyFeedbackEnabled || !gFb.polyShown) return;
  DrwInputPolyFeedback(nullptr, true);
  gFb.polyShown = false;
}

void DrwInputPolyFeedback(const tb::Point* points, bool showPass) {
  if (!gFb.polyShown || !gFb.polyFeedbackEnabled) return;
  const int32_t count = CoordBufCount();
  // One point has no edge to draw.
  if (CoordBuf() == nullptr || *CoordBuf() == nullptr || count < 2) return;
  const tb::Point* pts = points;
  tb::Point* made = nullptr;
  // Points passed in by the caller must number at least CoordBufCount(), since that count drives
  // the loops.
  if (pts == nullptr) {
    made = reinterpret_cast<tb::Point*>(tb::NewPtr(count * static_cast<tb::Size>(sizeof(tb::Point))));
    if (made == nullptr || tb::MemError() != 0) return;
    // The handle is dereferenced after NewPtr, because an allocation may move the block it refers
    // to.
    const auto* buf = reinterpret_cast<const Coord*>(*CoordBuf());
    for (int32_t i = 0; i < count; ++i) made[i] = CoordToPt(buf[i]);
    pts = made;
  }
  {
    SavedPen saved;
    // The rectangle form needs its four corners: a shorter polygon with a level first edge is drawn
    // edge by edge like any other.
    if (emu::bPatXorMode == 0 && count >= 4 && pts[0].v == pts[1].v) {
      if (!showPass) gFb.polyAntsPhase = NextPhase(gFb.polyAntsPhase);
      tb::PenPat(showPass ? &gShowPats[gFb.polyAntsPhase] : &gStepPats[gFb.polyAntsPhase]);
      tb::Rect r{};
      // Points 1 and 3 are opposite corners; Pt2Rect puts them in order whichever way the
      // rectangle was drawn.
      tb::Pt2Rect(pts[3], pts[1], &r);
      tb::FrameRect(&r);
    } else {
      tb::MoveTo(pts[0].h, pts[0].v);
      for (int32_t i = 1; i < count; ++i) DrwAntsLine(pts[i], 1, gFb.polyAntsPhase, showPass, i == 1 || i == 4);
      // The edges share one phase, so it advances only after the last of them.
      if (!showPass) gFb.polyAntsPhase = NextPhase(gFb.polyAntsPhase);
    }
  }
  if (made != nullptr) tb::DisposePtr(reinterpret_cast<tb::Ptr>(made));
}

void DrwInputPolyline() {
  const int32_t count = CoordBufCount();
  if (CoordBuf() == nullptr || *CoordBuf() == nullptr || count < 1) return;
  const auto* buf = reinterpret_cast<const Coord*>(*CoordBuf());
  SavedPen saved;
  tb::PenPat(&tb::GrayPattern());
  const tb::Point first = CoordToPt(buf[0]);
  tb::MoveTo(first.h, first.v);
  for (int32_t i = 1; i < count; ++i) {
    const tb::Point p = CoordToPt(buf[i]);
    tb::LineTo(p.h, p.v);
  }
  // With two points the closing line would retrace the single edge and XOR it away again.
  if (count > 2) tb::LineTo(first.h, first.v);
}

int16_t PolyAntsPhase() { return gFb.polyAntsPhase; }

// ---- Ants edge -----------------------------------------------------------------------------------

void DrwAntsLine(tb::Point to, int16_t penSize, int16_t phase, bool showPass, bool fromEnd) {
  (void)penSize;
  tb::Point from{};
  // The edge starts where the pen stands, and the pen is left at the unclipped end on every
  // return, so successive calls join into a polyline.
  tb::GetPen(&from);
  int16_t h1 = from.h, v1 = from.v, h2 = to.h, v2 = to.v;
  const tb::Rect clip = gDrawRect();
  if (!ClipLineToRect(&h1, &v1, &h2, &v2, &clip)) {
    tb::MoveTo(to.h, to.v);
    return;
  }
  tb::Point s{v1, h1};
  tb::Point e{v2, h2};
  // Dashes are counted from s, so swapping the ends reverses the way they travel. They are counted
  // on the clipped piece, not on the full edge.
  if (fromEnd) std::swap(s, e);
  const double dx = e.h - s.h;
  const double dy = e.v - s.v;
  const double len = std::sqrt(dx * dx + dy * dy);
  if (len < 0.0001) {
    tb::MoveTo(to.h, to.v);
    return;
  }
  const double ux = dx / len;
  const double uy = dy / len;
  const int32_t n = RoundPix(len);
  auto at = [&](int32_t x) -> tb::Point {
    // Distances beyond either end fall on the end itself, which cuts the first and last dash to
    // the edge.
    if (x <= 0) return s;
    if (x >= n) return e;
    return tb::Point{RoundPix(s.v + x * uy), RoundPix(s.h + x * ux)};
  };
  auto dash = [&](int32_t a, int32_t b) {
    if (b <= 0) return;
    const tb::Point p = at(a);
    const tb::Point q = at(b);
    // A dash reduced to one point is skipped, as it would still flip a pixel.
    if (p.h == q.h && p.v == q.v) return;
    emu::MMoveTo(p.h, p.v);
    emu::MLineTo(q.h, q.v);
  };
  // Starts one period before the phase, so that a dash reaching in over the start of the edge is
  // drawn too.
  for (int32_t t = phase - kAntsPhases; t < n; t += kAntsPhases) {
    dash(t, t + 5);
    // Drawing the same dash one pixel further on cancels the overlap. At phase 3 the dashes 3 to 8
    // and 4 to 9 leave only their outer ends changed, which moves the dash by one; the caller must
    // then advance the phase.
    if (!showPass) dash(t + 1, t + 6);
  }
  tb::MoveTo(to.h, to.v);
}

// ---- Animation -----------------------------------------------------------------------------------

void AnimateFeedback(int16_t windowClass) {
  if (AppInBackground()) return;
  tb::GrafPtr saved = nullptr;
  tb::GetPort(&saved);
  const uint32_t now = tb::TickCount();
  const int16_t front = CurWinKind();
  // While a polygon is being entered in a class 1 window its outline moves and the marquee stands
  // still; in windows of kind 23 or 24 the marquee branch is taken instead.
  if (IsPolyInputKind() && windowClass == 1 && front != 23 && front != 24) {
    // The unsigned difference stays right when the tick counter wraps around.
    if (now - gFb.polyTick > kAnimTicks) {
      tb::SetPort(DrawWindow());
      DrwInputPolyFeedback(nullptr, false);
      gFb.polyTick = now;
    }
  } else if (windowClass == 1 || windowClass == 2 || windowClass == 4) {
    if (now - gFb.marqueeTick > kAnimTicks) {
      tb::SetPort(DrawWindow());
      DrwMarquee(false);
      gFb.marqueeTick = now;
    }
  }
  tb::SetPort(saved);
}

// ---- Crosshair -----------------------------------------------------------------------------------

void MoveCrosshair(tb::Point to) {
  if (AppInBackground()) return;
  tb::GrafPtr saved = nullptr;
  tb::GetPort(&saved);
  tb::SetPort(DrawWindow());
  tb::PenState pen{};
  tb::GetPenState(&pen);
  PenXorBlack();
  tb::PenSize(1, 1);
  const tb::Rect r = gDrawRect();
  auto cross = [&](tb::Point p) {
    if (p.h == kNowhere && p.v == kNowhere) return;
    tb::MoveTo(p.h, r.top);
    tb::LineTo(p.h, r.bottom);
    tb::MoveTo(r.left, p.v);
    tb::LineTo(r.right, p.v);
  };
  // Drawing the old cross again removes it. Passing the kNowhere point as the new position
  // therefore just takes the crosshair away.
  cross(gFb.crosshairPt);
  cross(to);
  gFb.crosshairPt = to;
  tb::SetPenState(&pen);
  tb::SetPort(saved);
}

tb::Point CrosshairPt() { return gFb.crosshairPt; }
bool& CrosshairOn() { return gFb.crosshairOn; }
// Forgets the crosshair's position without erasing anything, so the next MoveCrosshair only draws.
// The point kept by SetLastMousePt is not changed.
void ResetLastMousePt() { gFb.crosshairPt = tb::Point{kNowhere, kNowhere}; }
void SetLastMousePt(tb::Point pt) { gFb.lastMousePt = pt; }
tb::Point LastMousePt() { return gFb.lastMousePt; }

// ---- Feedback cursors ----------------------------------------------------------------------------

void SetFeedbackCursors(int16_t k0, int16_t k1, int16_t k2, int16_t k3, int16_t k4, int16_t k5) {
  const int16_t kinds[6] = {k0, k1, k2, k3, k4, k5};
  for (int i = 0; i < 6; ++i) gFb.cursors[i] = kinds[i];
  gFb.cursorsExplicit = true;
}

void SetToolCursorKinds(bool isExplicit) {
  const int16_t b = ToolCode() == kArrowTool ? 4 : 5;
  // Six kinds three apart: 4, 7, 10 up to 19 for the arrow tool, 5, 8, 11 up to 20 for the others.
  for (int i = 0; i < 6; ++i) gFb.cursors[i] = static_cast<int16_t>(b + 3 * i);
  gFb.cursorsExplicit = isExplicit;
}

void SetUniformFeedbackCursor(int16_t kind) {
  // Kind 0 asks for the first cursor of the current tool's own row.
  if (kind == 0) kind = ToolCode() == kArrowTool ? 4 : 5;
  for (int16_t& slot : gFb.cursors) slot = kind;
  gFb.cursorsExplicit = true;
}

const int16_t* FeedbackCursors() { return gFb.cursors; }
bool FeedbackCursorsExplicit() { return gFb.cursorsExplicit; }

// ---- Break keys ----------------------------------------------------------------------------------

bool IsBreakKeyDown() {
  uint8_t keys[16] = {};
  ReadKeyMap(keys);
  // The modifier must be held together with at least one of the two keys.
  return KeyIsDown(keys, kBreakModifierKey) && (KeyIsDown(keys, kBreakKeys[0]) || KeyIsDown(keys, kBreakKeys[1]));
}

bool HasBreakKeyEvent() {
  constexpr tb::EventMask kKeyEvents = tb::keyDownMask | tb::keyUpMask | tb::autoKeyMask;
  tb::EventRecord e{};
  while (tb::EventAvail(kKeyEvents, &e)) {
    // EventAvail only looks, so the event is removed here. Key events ahead of the break are thus
    // discarded, while those behind it stay in the queue.
    if (!tb::GetNextEvent(kKeyEvents, &e)) return false;
    if ((e.modifiers & tb::cmdKey) != 0 && (e.message & tb::charCodeMask) == '.') return true;
  }
  return false;
}
