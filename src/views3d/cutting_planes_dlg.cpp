#include "views3d/cutting_planes_dlg.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "base/cursors.h"
#include "base/number_parsing.h"
#include "base/number_texts.h"
#include "base/platform_helpers.h"
#include "dialogs/dialog_bracket.h"
#include "dialogs/dialog_context.h"
#include "dialogs/dialog_filter.h"
#include "dialogs/dialog_items.h"
#include "geom/angles_arcs.h"
#include "M/cutting_planes.h"
#include "platform/toolbox/controls.h"
#include "platform/toolbox/dialogs.h"
#include "platform/toolbox/events.h"
#include "platform/toolbox/misc.h"
#include "platform/toolbox/color.h"
#include "platform/emulation/ui_settings.h"
#include "platform/toolbox/quickdraw.h"
#include "settings/work_prefs.h"
#include "tools/snap_dirs.h"
#include "windows/window_records.h"

namespace {

// Items of dialogs 800 and 801.
enum : int16_t {
  kOK = 1,
  kCancel = 2,
  kArea = 3,
  kView1 = 4,
  kView2 = 5,
  kView3 = 6,
  kLabelX = 7,
  kFieldX = 10,
  kFieldZ = 12,
  kCutMaterialRadio = 14,
  kOwnMaterialsRadio = 15,
  kMaterial = 18,
  kPen = 20,
  kPenBar = 21,
  kDeleteAll = 25,
};
constexpr int16_t kBigDlg = 800;
constexpr int16_t kSmallDlg = 801;
// DLOG 800's rectangle: the big layout is taken when it fits the work area.
constexpr tb::Rect kBigDlgRect = {40, 40, 520, 760};
constexpr int16_t kPushButtonPart = 10;
// Half the model extent each view shows around the origin, in metres, along its shorter side.
constexpr double kHalfExtent = 20.0;
constexpr int16_t kPickDistance = 3;
// Clicks this soon after a double click deleted a line are the rest of that double click.
constexpr uint32_t kAfterDeleteTicks = 30;
// Cursor kinds: the arrow, over a coordinate field, placing a point, over a line, picking a side.
constexpr int16_t kArrowCursor = 1;
constexpr int16_t kFieldCursor = 3;
constexpr int16_t kPointCursor = 5;
constexpr int16_t kLineCursor = 11;
constexpr int16_t kSideCursor = 28;

struct CutPane {
  tb::Rect paneRect{};
  double a1 = 0, b1 = 0, a2 = 0, b2 = 0;  // model values at the left, bottom, right and top edges
  double aMin = 0, bMin = 0, aMax = 0, bMax = 0;
  double scaleA = 1, scaleB = 1;
};

struct CutLineEdit {
  int16_t viewA = 0;  // 0: a free slot
  int16_t viewB = 0;
  tb::Point p1{}, p2{};
  double a1 = 0, b1 = 0, a2 = 0, b2 = 0;
};

struct CutDlgState {
  CutPane panes[3];
  CutLineEdit lines[kMaxCuttingLines];
  double lastValue[3] = {0, 0, 0};  // fields 10 to 12
  int16_t curView = 0;
  int16_t newLine = -1;
  bool startPlaced = false;
  bool sidePending = false;
  double startA = 0, startB = 0;
  tb::Point startPix{};
  tb::Point endPix{};  // the rubber line's free end
  int16_t lockedAxis = 0;  // 0 none, else the label item of the locked coordinate (7 X, 8 Y, 9 Z)
  int16_t hotLine = -1;    // the line under the cursor, -1 none
  bool deletedOnce = false;
  uint32_t lastDeleteTick = 0;
};
CutDlgState gCut;

// The coordinate fields a view reads: view 1 Y and Z, view 2 X and Z, view 3 X and Y.
void ViewFields(int16_t view, int16_t* fieldA, int16_t* fieldB) {
  *fieldA = view == 1 ? kFieldX + 1 : kFieldX;
  *fieldB = view == 3 ? kFieldX + 1 : kFieldZ;
}

tb::Point ToPix(int16_t view, double a, double b) {
  const CutPane& p = gCut.panes[view - 1];
  tb::Point pt{};
  pt.h = TruncPix(p.paneRect.left + (a - p.a1) / p.scaleA);
  pt.v = TruncPix(p.paneRect.bottom - (b - p.b1) / p.scaleB);
  return pt;
}

void FromPix(int16_t view, tb::Point pt, double* a, double* b) {
  const CutPane& p = gCut.panes[view - 1];
  *a = p.a1 + (pt.h - p.paneRect.left) * p.scaleA;
  *b = p.b1 + (p.paneRect.bottom - pt.v) * p.scaleB;
}

bool InExtent(int16_t view, double a, double b) {
  const CutPane& p = gCut.panes[view - 1];
  return a >= p.aMin && a <= p.aMax && b >= p.bMin && b <= p.bMax;
}

int16_t ViewAt(tb::Point pt) {
  for (int16_t v = 1; v <= 3; ++v) {
    if (tb::PtInRect(pt, &gCut.panes[v - 1].paneRect)) return v;
  }
  return 0;
}

// The three views share one scale, so that views 2 and 3 share their columns for the same X and
// views 1 and 2 their rows for the same Z; each is centred on the origin.
void LayOutPanes(tb::DialogPtr dlg) {
  tb::Rect area = dlg->portRect;
  tb::InsetRect(&area, 7, 7);
  tb::Rect item3{};
  GetDItemRect(dlg, kArea, &item3);
  area.top = item3.top;
  const int16_t hMid = static_cast<int16_t>((area.left + area.right) / 2);
  const int16_t vMid = static_cast<int16_t>((area.top + area.bottom) / 2);
  const tb::Rect v2 = {area.top, area.left, vMid, hMid};
  tb::Rect v1 = v2, v3 = v2;
  tb::OffsetRect(&v1, static_cast<int16_t>(v2.right - v2.left), 0);
  tb::OffsetRect(&v3, 0, static_cast<int16_t>(v2.bottom - v2.top));
  gCut.panes[0].paneRect = v1;
  gCut.panes[1].paneRect = v2;
  gCut.panes[2].paneRect = v3;
  const int16_t w = static_cast<int16_t>(v2.right - v2.left), h = static_cast<int16_t>(v2.bottom - v2.top);
  const double scale = 2 * kHalfExtent / std::max<int16_t>(1, std::min(w, h));
  for (CutPane& p : gCut.panes) {
    p.a1 = -scale * w / 2;
    p.a2 = scale * w / 2;
    p.b1 = -scale * h / 2;
    p.b2 = scale * h / 2;
    p.scaleA = (p.a2 - p.a1) / w;
    p.scaleB = (p.b2 - p.b1) / h;
    p.aMin = std::min(p.a1, p.a2);
    p.aMax = std::max(p.a1, p.a2);
    p.bMin = std::min(p.b1, p.b2);
    p.bMax = std::max(p.b1, p.b2);
  }
}

// The visible part of the infinite line through p1 and p2 inside r, keeping its direction.
bool ClipToPane(tb::Point p1, tb::Point p2, const tb::Rect& r, tb::Point* e1, tb::Point* e2) {
  const double dx = p2.h - p1.h, dy = p2.v - p1.v;
  double tMin = -1e9, tMax = 1e9;
  auto clip = [&](double d, double lo, double hi, double o) {
    if (d == 0) return o >= lo && o <= hi;
    double t1 = (lo - o) / d, t2 = (hi - o) / d;
    if (t1 > t2) std::swap(t1, t2);
    tMin = std::max(tMin, t1);
    tMax = std::min(tMax, t2);
    return tMin <= tMax;
  };
  if (!clip(dx, r.left, r.right - 1, p1.h) || !clip(dy, r.top, r.bottom - 1, p1.v)) return false;
  e1->h = TruncPix(p1.h + tMin * dx);
  e1->v = TruncPix(p1.v + tMin * dy);
  e2->h = TruncPix(p1.h + tMax * dx);
  e2->v = TruncPix(p1.v + tMax * dy);
  return true;
}

// Two pixels of a line as it shows in a view: its own ends in view A, in its second view two
// points on the row or column that view shares with view A, in the line's direction.
void ShownPixels(const CutLineEdit& line, int16_t view, tb::Point* q1, tb::Point* q2) {
  tb::Point p1 = line.p1, p2 = line.p2;
  if (view != line.viewA) {
    // A line shown in its second view lies on the pixel row (views 1 and 2) or column (views 2
    // and 3) the two views share; only its direction is needed there.
    if (view == 2 && line.viewA == 1) {
      p1 = {line.p1.v, gCut.panes[1].paneRect.left};
      p2 = {line.p1.v, static_cast<int16_t>(gCut.panes[1].paneRect.left + (line.a2 > line.a1 ? 1 : -1))};
    } else if (view == 1 && line.viewA == 2) {
      p1 = {line.p1.v, gCut.panes[0].paneRect.left};
      p2 = {line.p1.v, static_cast<int16_t>(gCut.panes[0].paneRect.left + (line.a2 > line.a1 ? 1 : -1))};
    } else if (view == 2 && line.viewA == 3) {
      p1 = {gCut.panes[1].paneRect.top, line.p1.h};
      p2 = {static_cast<int16_t>(gCut.panes[1].paneRect.top + (line.b2 > line.b1 ? -1 : 1)), line.p1.h};
    } else if (view == 3 && line.viewA == 2) {
      p1 = {gCut.panes[2].paneRect.top, line.p1.h};
      p2 = {static_cast<int16_t>(gCut.panes[2].paneRect.top + (line.b2 > line.b1 ? -1 : 1)), line.p1.h};
    }
  }
  *q1 = p1;
  *q2 = p2;
}

// One line in one view: the segment across the pane and a short tick on its left, the side the
// plane keeps.
void DrawCutLine(const CutLineEdit& line, int16_t view) {
  tb::Point p1{}, p2{};
  ShownPixels(line, view, &p1, &p2);
  const tb::Rect& r = gCut.panes[view - 1].paneRect;
  tb::Point e1{}, e2{};
  if (!ClipToPane(p1, p2, r, &e1, &e2)) return;
  tb::ClipRect(&r);
  tb::PenNormal();
  tb::MoveTo(e1.h, e1.v);
  tb::LineTo(e2.h, e2.v);
  // The tick: from the segment's middle towards its left (in pixels v grows downwards).
  const double dx = e2.h - e1.h, dy = e2.v - e1.v, len = std::hypot(dx, dy);
  if (len > 0) {
    const int16_t mh = static_cast<int16_t>((e1.h + e2.h) / 2), mv = static_cast<int16_t>((e1.v + e2.v) / 2);
    tb::MoveTo(mh, mv);
    tb::LineTo(static_cast<int16_t>(mh + std::lround(8 * dy / len)), static_cast<int16_t>(mv - std::lround(8 * dx / len)));
  }
  if (tb::DialogPtr dlg = GetCurrDlgWin(); dlg != nullptr) tb::ClipRect(&dlg->portRect);
}

// The rubber line of the line being drawn (start to the mouse), or the line waiting for its side;
// drawn in XOR with a 2 x 2 pen, so that drawing it again erases it.
void DrawRubber() {
  tb::Point from = gCut.startPix, to = gCut.endPix;
  if (gCut.sidePending && gCut.newLine >= 0) {
    from = gCut.lines[gCut.newLine].p1;
    to = gCut.lines[gCut.newLine].p2;
  } else if (!gCut.startPlaced) {
    return;
  }
  tb::ClipRect(&gCut.panes[gCut.curView - 1].paneRect);
  tb::PenNormal();
  tb::PenSize(2, 2);
  tb::PenMode(tb::patXor);
  tb::MoveTo(from.h, from.v);
  tb::LineTo(to.h, to.v);
  tb::PenNormal();
  if (tb::DialogPtr dlg = GetCurrDlgWin(); dlg != nullptr) tb::ClipRect(&dlg->portRect);
}

void DrawRubberInDlg() {
  if (tb::DialogPtr dlg = GetCurrDlgWin(); dlg != nullptr) InDlgPort(dlg, DrawRubber);
}

void DrawPanes(tb::DialogPtr dialog, int16_t) {
  tb::GrafPtr saved = nullptr;
  tb::GetPort(&saved);
  tb::SetPort(dialog);
  tb::PenNormal();
  for (const CutPane& p : gCut.panes) {
    tb::EraseRect(&p.paneRect);
    tb::FrameRect(&p.paneRect);
  }
  for (const CutLineEdit& line : gCut.lines) {
    if (line.viewA == 0) continue;
    DrawCutLine(line, line.viewA);
    if (line.viewB != 0) DrawCutLine(line, line.viewB);
  }
  DrawRubber();
  tb::SetPort(saved);
}

void RedrawPanes() {
  if (tb::DialogPtr dlg = GetCurrDlgWin(); dlg != nullptr) DrawPanes(dlg, kArea);
}

// The coordinate field's value: an empty text counts as 0; a text that does not parse, or parses
// to no finite number, beeps and brings back the last valid value.
bool ReadCoordField(int16_t item, double* value) {
  char text[kNumTextSize] = {};
  GetDItemText(item, text);
  if (text[0] == '\0') std::strcpy(text, "0");
  double v = 0;
  const bool imperial = GetWorkingUnits().lengthUnit >= 5;
  const bool ok = imperial ? StrToLength(text, &v) : StrToNum(text, &v, false, false);
  if (ok && std::isfinite(v)) {
    *value = v;
    gCut.lastValue[item - kFieldX] = v;
    return true;
  }
  Beep(1);
  *value = gCut.lastValue[item - kFieldX];
  char shown[kNumTextSize] = {};
  SetDItemText(item, LengthToStr(false, shown, *value));
  return false;
}

void ShowCoord(int16_t item, double value) {
  if (value == gCut.lastValue[item - kFieldX]) return;
  gCut.lastValue[item - kFieldX] = value;
  char text[kNumTextSize] = {};
  SetDItemText(item, LengthToStr(false, text, value));
}

void MoveRubberEnd(tb::Point pt) {
  if (pt.h == gCut.endPix.h && pt.v == gCut.endPix.v) return;
  DrawRubberInDlg();
  gCut.endPix = pt;
  DrawRubberInDlg();
}

// With Shift, the point from the start point turns to the nearest snap direction: the first entry
// of the snap directions whose upper bound is not below the mouse's direction (folded into 0..pi),
// the last when none is; the mouse's point is projected onto the line through the start point in
// that direction and kept inside the view. False when the snap directions give none.
bool SnapFromStart(int16_t view, double* a, double* b) {
  const int16_t count = SnapDirCount();
  if (count < 1) return false;
  const Coord from{gCut.startA, gCut.startB}, to{*a, *b};
  double d = CalcAng(&from, &to);
  if (d > M_PI) d -= M_PI;
  double theta = SnapDirAt(static_cast<int16_t>(count - 1))->angle;
  for (int16_t i = 0; i + 1 < count; ++i) {
    if (SnapDirAt(i)->midNext >= d) {
      theta = SnapDirAt(i)->angle;
      break;
    }
  }
  const double f = std::sin(theta) * (*b - gCut.startB) + std::cos(theta) * (*a - gCut.startA);
  const CutPane& p = gCut.panes[view - 1];
  *a = std::clamp(gCut.startA + f * std::cos(theta), p.aMin, p.aMax);
  *b = std::clamp(gCut.startB + f * std::sin(theta), p.bMin, p.bMax);
  return true;
}

// The distance in pixels from pt to the infinite line through q1 and q2, measured to the foot of the
// perpendicular rounded to whole pixels and rounded itself, halves away from zero.
int32_t PixelDistanceToLine(tb::Point pt, tb::Point q1, tb::Point q2) {
  const double dx = q2.h - q1.h, dy = q2.v - q1.v, len2 = dx * dx + dy * dy;
  if (len2 == 0) return static_cast<int32_t>(std::lround(std::hypot(pt.h - q1.h, pt.v - q1.v)));
  const double t = ((pt.h - q1.h) * dx + (pt.v - q1.v) * dy) / len2;
  const double fh = std::round(q1.h + t * dx), fv = std::round(q1.v + t * dy);
  return static_cast<int32_t>(std::lround(std::hypot(pt.h - fh, pt.v - fv)));
}

// The lowest line shown in the view that lies less than the pick distance from pt; -1 none.
int16_t LineNear(int16_t view, tb::Point pt) {
  for (int16_t i = 0; i < kMaxCuttingLines; ++i) {
    const CutLineEdit& line = gCut.lines[i];
    if (line.viewA == 0 || (line.viewA != view && line.viewB != view)) continue;
    tb::Point q1{}, q2{};
    ShownPixels(line, view, &q1, &q2);
    if (PixelDistanceToLine(pt, q1, q2) < kPickDistance) return i;
  }
  return -1;
}

bool OverCoordField(tb::Point pt) {
  tb::DialogPtr dlg = GetCurrDlgWin();
  for (int16_t item = kFieldX; dlg != nullptr && item <= kFieldZ; ++item) {
    tb::Rect r{};
    GetDItemRect(dlg, item, &r);
    if (tb::PtInRect(pt, &r)) return true;
  }
  return false;
}

// The rubber line, the line under the cursor, the cursor and the coordinate fields follow the mouse.
// Exact values replace the pixel's: the start point's on its column or row, the snapped point's under
// Shift, and a line's own coordinate on the column (row) of a line vertical (horizontal) in pixels.
void MouseMoved(tb::Point pt, bool shift) {
  const int16_t view = ViewAt(pt);
  double a = 0, b = 0;
  bool snapped = false;
  if (view != 0) FromPix(view, pt, &a, &b);
  if (gCut.startPlaced && view == gCut.curView && shift && pt.h != gCut.startPix.h && pt.v != gCut.startPix.v &&
      SnapFromStart(view, &a, &b)) {
    snapped = true;
    MoveRubberEnd(ToPix(view, a, b));
  } else if (gCut.startPlaced) {
    const tb::Rect& r = gCut.panes[gCut.curView - 1].paneRect;
    tb::Point end{std::clamp<int16_t>(pt.v, r.top, static_cast<int16_t>(r.bottom - 1)),
                  std::clamp<int16_t>(pt.h, r.left, static_cast<int16_t>(r.right - 1))};
    MoveRubberEnd(end);
  }
  gCut.hotLine = -1;
  if (view == 0) {
    SetCursorKind(OverCoordField(pt) ? kFieldCursor : kArrowCursor);
    return;
  }
  if ((gCut.startPlaced || gCut.sidePending) && view != gCut.curView) {
    SetCursorKind(kArrowCursor);
    return;
  }
  if (gCut.sidePending) {
    SetCursorKind(kSideCursor);
  } else if (!gCut.startPlaced && (gCut.hotLine = LineNear(view, pt)) >= 0) {
    SetCursorKind(kLineCursor);
  } else {
    SetCursorKind(kPointCursor);
  }
  if (!snapped) {
    if (gCut.startPlaced && view == gCut.curView) {
      if (pt.h == gCut.startPix.h) a = gCut.startA;
      if (pt.v == gCut.startPix.v) b = gCut.startB;
    }
    if (gCut.hotLine >= 0) {
      const CutLineEdit& line = gCut.lines[gCut.hotLine];
      if (line.viewA == view && line.p1.h == line.p2.h && pt.h == line.p1.h) a = line.a1;
      if (line.viewA == view && line.p1.v == line.p2.v && pt.v == line.p1.v) b = line.b1;
    }
  }
  int16_t fa = 0, fb = 0;
  ViewFields(view, &fa, &fb);
  // A locked coordinate keeps its typed value.
  if (fa != gCut.lockedAxis + 3) ShowCoord(fa, a);
  if (fb != gCut.lockedAxis + 3) ShowCoord(fb, b);
}

// A line taken out: its slot freed and the views drawn again without it.
void DeleteCutLine(int16_t index) {
  if (index < 0 || index >= kMaxCuttingLines || gCut.lines[index].viewA == 0) return;
  gCut.lines[index] = CutLineEdit{};
  RedrawPanes();
}

// A press on the line under the cursor: true when a second press follows within the double-click
// time (the button released in time and pressed again), which deletes the line.
bool DoubleClickDeletes(uint32_t firstTick) {
  if (gCut.hotLine < 0) return false;
  const uint32_t limit = tb::GetDblTime();
  while (tb::StillDown()) {
    if (tb::TickCount() - firstTick > limit) return false;
  }
  tb::EventRecord e{};
  for (;;) {
    if (tb::TickCount() - firstTick > limit) return false;
    if (tb::EventAvail(tb::mDownMask, &e)) {
      if (e.when - firstTick > limit) return false;
      tb::GetNextEvent(tb::mDownMask, &e);
      break;
    }
  }
  DeleteCutLine(gCut.hotLine);
  gCut.hotLine = -1;
  return true;
}

// The frame around a locked coordinate's label, black to show the lock, white to take it away.
void FrameLockLabel(int16_t label, bool on) {
  tb::DialogPtr dlg = GetCurrDlgWin();
  if (dlg == nullptr || label == 0) return;
  tb::Rect r{};
  GetDItemRect(dlg, label, &r);
  tb::OffsetRect(&r, -4, -1);
  r.top = static_cast<int16_t>(r.top - 1);
  r.left = static_cast<int16_t>(r.left - 1);
  InDlgPort(dlg, [&] {
    tb::PenNormal();
    tb::PenSize(2, 2);
    tb::ForeColor(on ? tb::blackColor : tb::whiteColor);
    tb::FrameRect(&r);
    tb::ForeColor(tb::blackColor);
    tb::PenNormal();
  });
}

void ReleaseAxisLock() {
  FrameLockLabel(gCut.lockedAxis, false);
  gCut.lockedAxis = 0;
}

// A click on the label of X, Y or Z locks that coordinate at its field's value, which every point
// placed then takes; a value that no view showing the axis can reach is refused.
void ToggleAxisLock(int16_t label) {
  const bool wasLocked = gCut.lockedAxis == label;
  ReleaseAxisLock();
  if (wasLocked) return;
  double v = 0;
  if (!ReadCoordField(static_cast<int16_t>(label + 3), &v)) return;
  const CutPane* p = gCut.panes;
  bool outside = false;
  switch (label - kLabelX) {
    case 0: outside = (v < p[2].aMin && v < p[1].aMin) || (v > p[2].aMax && v > p[1].aMax); break;
    case 1: outside = (v < p[2].bMin && v < p[0].aMin) || (v > p[2].bMax && v > p[0].aMax); break;
    default: outside = (v < p[1].bMin && v < p[0].bMin) || (v > p[1].bMax && v > p[0].bMax); break;
  }
  if (outside) return Beep(1);
  gCut.lockedAxis = label;
  FrameLockLabel(label, true);
}

void AbandonLine() {
  gCut.startPlaced = false;
  gCut.sidePending = false;
  RedrawPanes();
}

int16_t FirstFreeSlot() {
  for (int16_t i = 0; i < kMaxCuttingLines; ++i) {
    if (gCut.lines[i].viewA == 0) return i;
  }
  return -1;
}

void PlaceLineEnd(int16_t view) {
  const int16_t slot = FirstFreeSlot();
  if (slot < 0) return Beep(1);
  int16_t fa = 0, fb = 0;
  ViewFields(view, &fa, &fb);
  double a2 = 0, b2 = 0;
  if (!ReadCoordField(fa, &a2) || !ReadCoordField(fb, &b2)) return;
  if (!InExtent(view, a2, b2)) return Beep(1);
  const tb::Point p2 = ToPix(view, a2, b2);
  if (p2.h == gCut.startPix.h && p2.v == gCut.startPix.v) return;
  if (p2.h == gCut.startPix.h) a2 = gCut.startA;
  if (p2.v == gCut.startPix.v) b2 = gCut.startB;
  CutLineEdit& line = gCut.lines[slot];
  line = CutLineEdit{};
  line.p1 = gCut.startPix;
  line.p2 = p2;
  line.a1 = gCut.startA;
  line.b1 = gCut.startB;
  line.a2 = a2;
  line.b2 = b2;
  gCut.newLine = slot;
  gCut.sidePending = true;
  gCut.startPlaced = false;
  ReleaseAxisLock();
  RedrawPanes();
}

// The side point S picks the side: the ends are swapped when S lies on the right of the line, so
// that the kept side is always on the left of end 1 to end 2.
void PickLineSide(int16_t view) {
  gCut.sidePending = false;
  int16_t fa = 0, fb = 0;
  ViewFields(view, &fa, &fb);
  double sa = 0, sb = 0;
  if (!ReadCoordField(fa, &sa) || !ReadCoordField(fb, &sb)) return RedrawPanes();
  CutLineEdit& line = gCut.lines[gCut.newLine];
  const double cross = (line.a2 - line.a1) * (sb - line.b1) - (line.b2 - line.b1) * (sa - line.a1);
  if (cross == 0) {
    // On the line itself no side is picked: the line waits for another click.
    gCut.sidePending = true;
    return Beep(1);
  }
  if (cross < 0) {
    std::swap(line.p1, line.p2);
    std::swap(line.a1, line.a2);
    std::swap(line.b1, line.b2);
  }
  line.viewA = view;
  line.viewB = 0;
  if (line.p1.h == line.p2.h && (view == 2 || view == 3)) line.viewB = view == 3 ? 2 : 3;
  if (line.p1.v == line.p2.v && (view == 1 || view == 2)) line.viewB = view == 1 ? 2 : 1;
  RedrawPanes();
}

void CutClick(tb::Point pt, bool mouseDown, bool fromKey, bool shift, uint32_t when) {
  const int16_t view = ViewAt(pt);
  if (view == 0 || ((gCut.startPlaced || gCut.sidePending) && view != gCut.curView)) {
    if (gCut.startPlaced || gCut.sidePending) AbandonLine();
    tb::DialogPtr dlg = GetCurrDlgWin();
    for (int16_t label = kLabelX; view == 0 && dlg != nullptr && label < kFieldX; ++label) {
      tb::Rect r{};
      GetDItemRect(dlg, label, &r);
      if (tb::PtInRect(pt, &r)) ToggleAxisLock(label);
    }
    return;
  }
  if (!fromKey) MouseMoved(pt, shift);
  if (gCut.startPlaced) return PlaceLineEnd(view);
  if (gCut.sidePending) return PickLineSide(view);
  if (!mouseDown) return;
  if (!fromKey && DoubleClickDeletes(when)) {
    gCut.deletedOnce = true;
    gCut.lastDeleteTick = tb::TickCount();
    return;
  }
  if (gCut.deletedOnce && when - gCut.lastDeleteTick < kAfterDeleteTicks) return;
  if (FirstFreeSlot() < 0) return Beep(1);
  int16_t fa = 0, fb = 0;
  ViewFields(view, &fa, &fb);
  double a = 0, b = 0;
  if (!ReadCoordField(fa, &a) || !ReadCoordField(fb, &b)) return;
  if (!InExtent(view, a, b)) return Beep(1);
  gCut.startPlaced = true;
  gCut.curView = view;
  gCut.startA = a;
  gCut.startB = b;
  gCut.startPix = ToPix(view, a, b);
  gCut.endPix = gCut.startPix;
  DrawRubberInDlg();
}

tb::Boolean CutFilter(tb::DialogPtr dialog, tb::EventRecord* event, int16_t* itemHit) {
  tb::GrafPtr saved = nullptr;
  tb::GetPort(&saved);
  tb::SetPort(dialog);
  tb::Point local = event->where;
  tb::GlobalToLocal(&local);
  tb::SetPort(saved);
  const bool shift = (event->modifiers & tb::shiftKey) != 0;
  if (event->what == tb::mouseDown) {
    tb::ControlHandle control = nullptr;
    if (tb::FindControl(local, dialog, &control) != kPushButtonPart) CutClick(local, true, false, shift, event->when);
  } else if (event->what == tb::mouseUp) {
    // With points also given by releasing the button, a release ends the line being drawn.
    if (WorkPrefs().pointInputMode == 2 && gCut.startPlaced) CutClick(local, false, false, shift, event->when);
  } else if (event->what == tb::keyDown || event->what == tb::autoKey) {
    const char ch = static_cast<char>(event->message & 0xFF);
    if (ch == 13 || ch == 3) {
      tb::Point mouse{};
      InDlgPort(dialog, [&] { tb::GetMouse(&mouse); });
      CutClick(mouse, true, true, shift, event->when);
      *itemHit = 0;
      return true;
    }
  } else if (event->what == tb::nullEvent || event->what == tb::osEvt) {
    // Only these say where the mouse is now: update and activate events keep where it was when
    // they were posted, and key-ups need no move.
    MouseMoved(local, shift);
  }
  return DispatchDlgFilter(dialog, event, itemHit);
}

void SelectOwnMaterials(bool own) {
  SetDItemValue(kOwnMaterialsRadio, false, own ? 1 : 0);
  SetDItemValue(kCutMaterialRadio, false, own ? 0 : 1);
  for (int16_t item : {int16_t{kMaterial}, int16_t{kPen}, int16_t{kPenBar}, int16_t{17}, int16_t{19}}) GrayDItem(item, own);
}

void LoadLines() {
  const CuttingPlaneSet& set = CutPlanes();
  const int16_t count = set.count >= 0 && set.count <= kMaxCuttingLines ? set.count : 0;
  for (int16_t i = 0; i < count; ++i) {
    const CuttingLine& in = set.lines[i];
    CutLineEdit& line = gCut.lines[i];
    CutLineViews(in.kind, &line.viewA, &line.viewB);
    if (line.viewA == 0 || !std::isfinite(in.a1) || !std::isfinite(in.b1) || !std::isfinite(in.a2) ||
        !std::isfinite(in.b2)) {
      line = CutLineEdit{};
      continue;
    }
    line.a1 = in.a1;
    line.b1 = in.b1;
    line.a2 = in.a2;
    line.b2 = in.b2;
    line.p1 = ToPix(line.viewA, in.a1, in.b1);
    line.p2 = ToPix(line.viewA, in.a2, in.b2);
  }
}

void StoreLines(bool own, int16_t pen, int16_t material) {
  CuttingPlaneSet& set = CutPlanes();
  set.ownMaterials = own ? 1 : 0;
  if (!own) {
    set.cutPen = static_cast<uint8_t>(pen);
    set.cutMaterial = material;
  }
  set.count = 0;
  for (const CutLineEdit& line : gCut.lines) {
    if (line.viewA == 0) continue;
    CuttingLine& out = set.lines[set.count];
    out = CuttingLine{};
    out.a1 = line.a1;
    out.b1 = line.b1;
    out.a2 = line.a2;
    out.b2 = line.b2;
    out.kind = CutLineKind(line.viewA, line.viewB);
    if (own) {
      out.kind = static_cast<int16_t>(out.kind + 16);
    } else {
      out.pen = static_cast<uint8_t>(pen);
      out.material = material;
    }
    ++set.count;
  }
}

}  // namespace

int16_t CutLineKind(int16_t viewA, int16_t viewB) {
  const int16_t lo = std::min(viewA, viewB), hi = std::max(viewA, viewB);
  if (lo == 2 && hi == 3) return 4;
  if (lo == 1 && hi == 3) return 5;
  if (lo == 1 && hi == 2) return 6;
  return viewA >= 1 && viewA <= 3 ? viewA : 0;
}

void CutLineViews(int16_t kind, int16_t* viewA, int16_t* viewB) {
  static constexpr int16_t kA[8] = {0, 1, 2, 3, 3, 3, 2, 0};
  static constexpr int16_t kB[8] = {0, 0, 0, 0, 2, 1, 1, 0};
  *viewA = kA[kind & 7];
  *viewB = kB[kind & 7];
}

int16_t CuttingPlanesDlgId() { return FitsWorkArea(&kBigDlgRect) ? kBigDlg : kSmallDlg; }

bool DoCuttingPlanesDlg() {
  gCut = CutDlgState{};
  const int16_t dlgId = CuttingPlanesDlgId();
  tb::DialogPtr dlg = OpenDlg(dlgId, kPlaceCentred);
  if (dlg == nullptr) {
    CloseDlg();
    return false;
  }
  LayOutPanes(dlg);
  SetDItemDrawProc(kArea, DrawPanes);
  SetDItemDrawProc(kView1, DrawPanes);
  const CuttingPlaneSet& set = CutPlanes();
  SetDItemValue(kPen, false, std::clamp<int>(set.cutPen, 1, 99));
  SetDItemValue(kPenBar, false, std::clamp<int>(set.cutPen, 1, 99));
  SetDItemRef(kPenBar, kPen);
  SetDItemValue(kMaterial, false, std::max<int>(1, set.cutMaterial));
  for (int16_t item = kFieldX; item <= kFieldZ; ++item) SetDItemText(item, "0");
  SelectOwnMaterials(set.ownMaterials != 0);
  LoadLines();
  ShowDlg();

  // The dialog's filter sets the cursor itself.
  emu::InhibitCursor(1);
  int16_t hit = 0;
  for (;;) {
    tb::ModalDialog(CutFilter, &hit);
    if (hit == kOK || hit == kCancel) {
      if (!gCut.startPlaced && !gCut.sidePending) break;
      AbandonLine();
    } else if (hit == kOwnMaterialsRadio || hit == kCutMaterialRadio) {
      SelectOwnMaterials(hit == kOwnMaterialsRadio);
    } else if (hit == kDeleteAll) {
      for (CutLineEdit& line : gCut.lines) line = CutLineEdit{};
      RedrawPanes();
    }
  }
  emu::InhibitCursor(0);
  SetCursorKind(kArrowCursor);
  if (hit == kOK) {
    const bool own = GetDItemValue(kOwnMaterialsRadio) != 0;
    const int16_t pen = static_cast<int16_t>(std::clamp<int32_t>(GetDItemLong(kPen), 1, 99));
    const int16_t material = static_cast<int16_t>(std::clamp<int32_t>(GetDItemLong(kMaterial), 1, 32767));
    StoreLines(own, pen, material);
  }
  CloseDlg();
  if (hit == kOK) CountModification();
  gCut = CutDlgState{};
  return hit == kOK;
}
