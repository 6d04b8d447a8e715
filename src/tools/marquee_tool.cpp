/*
 * Turns a click of the marquee tool into a new, moved or whole-window selection area.
 * MarqueeToolClick, which the install routine hands to the tool dispatcher, picks the path by
 * window class and kind: drag the existing area, enter a new contour, or go through
 * MarqueeIn3DWin. These paths share the single area record of CurMarquee(). A new shape is built
 * with the record marked empty, and the mark is cleared once the points are stored, so a cancelled
 * input or a failed allocation leaves no half-made area.
 */
#include "tools/marquee_tool.h"

#include <cstdlib>
#include <cstring>
#include <vector>

#include "base/memory_blocks.h"
#include "base/screen_mapping.h"
#include "geom/angles_arcs.h"
#include "geom/elem_edges.h"
#include "platform/emulation/qd_forwards.h"
#include "platform/toolbox/events.h"
#include "platform/toolbox/memory.h"
#include "shell/main_loop.h"
#include "shell/point_input.h"
#include "tools/area_tests.h"
#include "tools/input_feedback.h"
#include "tools/marquee_services.h"
#include "tools/poly_input.h"
#include "tools/tool_dispatch.h"
#include "tools/tool_edit_hooks.h"
#include "windows/elem_list_palette.h"
#include "windows/info_box.h"
#include "windows/prompt_stack.h"
#include "windows/window_list.h"
#include "windows/window_records.h"
#include "windows/window_seams.h"
#include "windows/window_updates.h"
#include "windows/zoom_history.h"

namespace {

constexpr int16_t kDoubleClickSlop = 3;

// The key map holds one bit per key: the code's upper bits pick the byte and its low three bits
// the bit, so a code of 55 would be byte 6, bit 7.
bool TracingKey() {
  if (GetWinClass(GetWinKind(tb::FrontWindow())) == 5) return false;  // a dialog in front
  tb::KeyMap keys;
  tb::GetKey(keys);
  return (keys[kTracingKey >> 3] & (1u << (kTracingKey & 7))) != 0;
}

AreaShape& Marquee() { return CurMarquee().area; }

// Only the mark and the count are reset. The point handle stays allocated, and SetMarqueePoints
// resizes it for the next shape.
void EmptyMarquee() {
  AreaShape& m = Marquee();
  m.empty = 1;
  m.count = 0;
}

// Writes points into the marquee's point handle (resized to n); false, the marquee empty, on failure.
bool SetMarqueePoints(const Coord* pts, int32_t n) {
  AreaShape& m = Marquee();
  const tb::Size bytes = static_cast<tb::Size>(n) * static_cast<tb::Size>(sizeof(Coord));
  if (m.points == nullptr) {
    m.points = tb::NewHandle(bytes);
  } else {
    tb::SetHandleSize(m.points, bytes);
    // A failed resize leaves the handle non-null, so it shows only in MemError, which has to be
    // read straight after the call. A failed NewHandle shows as null instead.
    if (tb::MemError() != 0) {
      EmptyMarquee();
      return false;
    }
  }
  if (m.points == nullptr) {
    EmptyMarquee();
    return false;
  }
  std::memcpy(*m.points, pts, static_cast<size_t>(bytes));
  m.count = n;
  return true;
}

// The marquee made an axis-parallel box.
void SetBoxMarquee(const Box& box) {
  // Kind, angle, box and count go in first because the corners are computed from the record
  // itself.
  AreaShape& m = Marquee();
  m.kind = 1;
  m.angle = 0;
  m.box = box;
  Coord corners[4];
  m.count = 4;
  GetAreaShapeCoords(corners, &m);
  if (SetMarqueePoints(corners, 4)) m.empty = 0;
}

}  // namespace

void MarqueeWholeArea() {
  tb::WindowPtr win = reinterpret_cast<tb::WindowPtr>(CurWin());
  if (win == nullptr) return;
  const int16_t kind = CurWinKind();
  HideMarquee();
  EmptyMarquee();
  Box box{};
  if (kind == 23 || kind == 24) {
    // Entries count from 0, so with three of them the top one is entry 2. Without any there is no
    // rectangle to take, and the emptied marquee is switched off.
    const int16_t n = ZoomHistoryLength();
    if (n < 1) {
      EnableMarquee(false);
      return;
    }
    box = ZoomHistoryEntry(static_cast<int16_t>(n - 1));
  } else {
    const tb::Rect area = GetWinDrawRect(win, 0);
    PixRectToBox(&area, &box);
  }
  SetBoxMarquee(box);
  // The feedback follows the mark, so it stays off when the corners could not be stored.
  EnableMarquee(Marquee().empty == 0);
  ShowMarquee();
}

void DrawNewMarquee(Coord click) {
  const int16_t method = GetToolMethods().marqueeMethod;
  // The input kind is the method plus one: 1 for a polygon, 2 for a box, 3 for a rotated box. The
  // marquee record itself keeps the method's own number.
  const int16_t kind = static_cast<int16_t>(method + 1);
  HideMarquee();
  EnableMarquee(false);
  EmptyMarquee();
  int16_t pushed = 0;
  if (kind == 2 || kind == 3) {
    PushPrompt(521, 10, 0);
    ++pushed;
    if (kind == 3) {
      PushPrompt(545, 2, 0);
      ++pushed;
    }
  } else {
    PushPrompt(545, 1, 1);
    ++pushed;
  }
  // Read once, so that the wand, the prompts to take off and the resulting kind agree even if the
  // key is released during the input.
  const bool traced = TracingKey();
  std::vector<Coord> pts;
  Coord start = click;
  // With the tracing key the contour is the outline of the element under the click (the magic wand,
  // which takes its prompt off itself).
  bool& wand = MagicWandFlag();
  const bool keptWand = wand;
  wand = traced;
  const int32_t n = InputContour(&start, &pts, nullptr, kind);
  wand = keptWand;
  // For a rotated box two prompts were pushed: both are popped here normally, just one after
  // tracing.
  for (int16_t i = traced ? 1 : 0; i < pushed; ++i) PopPrompt();
  AreaShape& m = Marquee();
  // A cancelled or too short contour falls through with the marquee still empty and disabled. A
  // traced outline is kept as a polygon whatever the method says.
  if (n > 2 && static_cast<int32_t>(pts.size()) >= n) {
    m.kind = static_cast<uint8_t>(traced ? 0 : method);
    if (m.kind == 0) {
      if (SetMarqueePoints(pts.data(), n)) m.empty = 0;
    } else if (n >= 4) {
      // The first side gives the direction of a rotated box. The box is measured in the frame
      // turned back by that angle, and the stored corners are then recomputed from box and angle,
      // so the points match them exactly.
      m.angle = m.kind == 2 ? CalcAng(&pts[0], &pts[1]) : 0.0;
      CalcRotCoordsBox(4, pts.data(), &m.box, m.kind == 2, -m.angle);
      Coord corners[4];
      m.count = 4;
      GetAreaShapeCoords(corners, &m);
      if (SetMarqueePoints(corners, 4)) m.empty = 0;
    }
  }
  if (m.empty == 0) EnableMarquee(true);
  ShowMarquee();
}

void MarqueeIn3DWin(Coord click) {
  const int16_t kind = CurWinKind();
  const int16_t cls = GetWinClass(kind);
  const tb::Point pix = CoordToPt(click);
  AreaShape& m = Marquee();
  if ((cls == 2 || cls == 4) && m.empty != 0) {
    // The order is top, left, bottom, right: a click at h 100, v 50 gives 47, 97, 53, 103. The
    // wait for a second click is made only when there is no marquee to move.
    const tb::Rect around{static_cast<int16_t>(pix.v - kDoubleClickSlop), static_cast<int16_t>(pix.h - kDoubleClickSlop),
                          static_cast<int16_t>(pix.v + kDoubleClickSlop), static_cast<int16_t>(pix.h + kDoubleClickSlop)};
    if (WaitDoubleClick(LoopState().event.when, around)) {
      MarqueeWholeArea();
      return;
    }
  }
  if (m.empty == 0) {
    tb::Rect r{};
    GetAreaShapeRect(&m, &r);
    if (tb::PtInRect(pix, &r)) {
      PushPrompt(521, 11, 0);
      MoveMarquee(click);
      PopPrompt();
      return;
    }
  }
  PushPrompt(521, 10, 0);
  InputMarquee(click);
  PopPrompt();
}

void MarqueeToolClick(Coord click) {
  if (tb::WindowPtr plan = FindWin(kWinKindPlan)) emu::MSetPort(reinterpret_cast<tb::GrafPtr>(plan));
  const int16_t kind = CurWinKind();
  if (GetWinClass(kind) != 1) {
    MarqueeIn3DWin(click);
    return;
  }
  if (kind == 23 || kind == 24) {
    DrawNewMarquee(click);
    return;
  }
  const AreaShape& m = Marquee();
  // The emptiness test comes first, so the hit test sees a filled shape only. The tracing key wins
  // over a hit: the click then outlines an element instead of dragging.
  if (m.empty == 0 && ElemHitsSelRect(kAreaModeInside, 1, &click, &m) && !TracingKey()) {
    HideMarquee();
    if (ToolEdits().dragEdit != nullptr) ToolEdits().dragEdit(click, true, true);
    ShowMarquee();
  } else {
    DrawNewMarquee(click);
  }
  UpdElemListPalette();
  // The sign-in palette's area request follows the new or moved marquee.
  RefreshSharedPalette();
}

bool SetMarqueeArea(const AreaShape& area) {
  AreaShape& m = Marquee();
  // The marquee is emptied before the area is read, so the area must be another record: the
  // marquee's own polygon would arrive here with a count of 0 and be refused.
  EmptyMarquee();
  if (area.kind == 0) {
    // The count is checked against what the handle really holds: 5 points in a block with room for
    // 4 are refused, as are fewer than 3.
    const int32_t room = area.points != nullptr && *area.points != nullptr ? tb::GetHandleSize(area.points) : 0;
    if (area.count < 3 || area.count > room / static_cast<int32_t>(sizeof(Coord))) return false;
    m.kind = 0;
    if (!SetMarqueePoints(reinterpret_cast<const Coord*>(*area.points), area.count)) return false;
  } else if (area.kind == 1 || area.kind == 2) {
    // Written as a negated comparison so that a NaN side is refused as well as an empty or
    // reversed one.
    if (!(area.box.xMax > area.box.xMin) || !(area.box.yMax > area.box.yMin)) return false;
    m.kind = area.kind;
    m.box = area.box;
    m.angle = area.kind == 2 ? area.angle : 0.0;
    m.count = 4;
    Coord corners[4];
    GetAreaShapeCoords(corners, &m);
    if (!SetMarqueePoints(corners, 4)) return false;
  } else {
    return false;
  }
  m.empty = 0;
  EnableMarquee(true);
  return true;
}

void InstallMarqueeTool() {
  ToolRoutines().marquee = MarqueeToolClick;
  // A window's view keeping marquee kind 2 brings back the thick (all-stories) marquee.
  SetMarqueeKind2Proc([](bool on) { MarqueeStyle() = on ? 2 : 1; });
}
