/*
 * Turns a series of clicks in the floor plan into one stored CutPlane record. InputCutPlane runs
 * the sequence: the first two points give a unit direction u, SectionNextPoint projects later
 * input onto u or its normal, and a last click becomes a signed depth. The points sit in a local
 * array and are mirrored into the shared coordinate buffer, which EraseSectionFeedback reads to
 * remove the drawn line, so erasing has to come before the buffer is freed. The settings held here
 * fill the record.
 */
#include "tools/section_tool.h"

#include <cmath>
#include <cstring>

#include "base/handle_utils.h"
#include "base/layer_checks.h"
#include "base/pen_colours.h"
#include "base/screen_mapping.h"
#include "database/element_tables.h"
#include "database/record_store.h"
#include "database/undo_log.h"
#include "geom/angles_arcs.h"
#include "geom/elem_ref_points.h"
#include "plandraw/draw_procs.h"
#include "platform/toolbox/quickdraw.h"
#include "shell/point_input.h"
#include "tools/coord_box_values.h"
#include "tools/coord_lock.h"
#include "tools/input_services.h"
#include "tools/input_steps.h"
#include "tools/room_tool.h"
#include "tools/tool_dispatch.h"
#include "tools/tool_records.h"
#include "windows/elem_windows.h"
#include "windows/loop_windows.h"
#include "windows/prompt_stack.h"
#include "windows/window_list.h"
#include "windows/window_updates.h"

namespace {

constexpr int16_t kSectionTool = 25;
constexpr int32_t kMaxPoints = 10;
constexpr double kSectionEps = 0.0001;
constexpr double kDegPerRad = 57.29577951308232;
constexpr int16_t kPromptList = 527;
constexpr int16_t kLinePrompt = 6;
constexpr int16_t kDepthPrompt = 7;
constexpr int16_t kHighlightPen = 255;
constexpr int16_t kDepthPointKind = 0;

SectionSettings FactorySettings() {
  SectionSettings s;
  std::memset(&s, 0, sizeof s);
  s.pen = 1;
  s.lineType = 1;
  s.layer = 1;
  s.pen2 = 1;
  s.size2 = 5.0;
  std::strcpy(s.name, "Section");
  std::strcpy(s.idText, "S-1");
  return s;
}

SectionSettings gSets = FactorySettings();

// The comparison is made in pixels, so how far apart two plan points may lie and still count as
// one depends on the current screen mapping.
bool SectionSamePixel(const Coord& a, const Coord& b) {
  const tb::Point pa = CoordToPt(a), pb = CoordToPt(b);
  return pa.h == pb.h && pa.v == pb.v;
}

// The entered points mirrored into the shared coordinate buffer, which the feedback draws from.
void PutSectionBuf(const Coord* pts, int32_t n) {
  if (SetCoordBufSize(n)) PutCoordBuf(n, pts);
}

// The relative polar reference moved to a point: the rubber line's angle lock holds about it.
void PolarRefAt(const Coord3D& ref) {
  // With the mode already on, the first toggle switches it off so that the second can switch it on
  // about the new point; from off, one toggle is enough. The mode is on afterwards in both cases.
  if (IsRelPolar()) ToggleRelPolar(&ref, true);
  ToggleRelPolar(&ref, true);
}

void DrawSegment(const Coord& a, const Coord& b) {
  SetPenFore(kHighlightPen);
  const tb::Point pa = CoordToPt(a), pb = CoordToPt(b);
  DrawPixLine(&pa, &pb);
}

}  // namespace

SectionSettings& SectionToolSets() { return gSets; }
void ResetSectionToolSets() { gSets = FactorySettings(); }

void InstallSectionTool() { ToolRoutines().section = InputCutPlane; }

void SetCutPlaneFromSettings(CutPlane* rec, const SectionSettings& set, bool copyTexts) {
  if (rec == nullptr) return;
  // The pen goes into the head's state byte, where a value above zero also marks a live record, so
  // it has to stay within 1 to 127. The record's own pen field takes pen2.
  rec->head.state = static_cast<int8_t>(set.pen);
  rec->lineType = set.lineType;
  rec->head.layer = set.layer;
  rec->rsv68[0] = set.pen3;
  rec->rsv68[1] = set.pen4;
  rec->pen = set.pen2;
  rec->font = set.font;
  rec->rsv280 = set.size1;
  rec->markerSize = set.size2;
  rec->bytes60[6] = static_cast<uint8_t>(set.markerKind);
  rec->bytes60[3] = set.flag1;
  rec->bytes60[4] = set.flag2;
  rec->bytes60[1] = set.sideFlag;
  rec->bytes60[5] = set.rangeOn;
  rec->elev = set.rangeBottom;
  rec->rsv304 = set.rangeTop;
  if (copyTexts) {
    CopyStrMax(rec->text, set.name, static_cast<int32_t>(sizeof rec->text));
    CopyStrMax(rec->text2, set.idText, static_cast<int32_t>(sizeof rec->text2));
  }
}

void EraseSectionFeedback() {
  const int32_t n = CoordBufCount();
  if (n >= 2 && CoordBuf() != nullptr) {
    Coord first{};
    std::memcpy(&first, *CoordBuf(), sizeof first);
    tb::Point from = CoordToPt(first);
    PenPatWhite();
    for (int32_t i = 1; i < n; ++i) {
      Coord c{};
      std::memcpy(&c, *CoordBuf() + static_cast<size_t>(i) * sizeof(Coord), sizeof c);
      const tb::Point to = CoordToPt(c);
      tb::MoveTo(from.h, from.v);
      tb::LineTo(to.h, to.v);
      from = to;
    }
    tb::PenNormal();
  }
  SetCoordBufSize(1);
}

Coord SectionNextPoint(Coord lastPt, int32_t lastIndex, Coord entered, Coord u) {
  const Coord d{entered.x - lastPt.x, entered.y - lastPt.y};
  // u must have length 1. With u = (1, 0), last point (4, 0) at index 1 and input (6, -3), s is -3
  // and the result (4, -3). From there at index 2, input (1, -5) gives s = |-3| = 3 and the result
  // (7, -3): a run backwards is mirrored forwards.
  if ((lastIndex & 1) != 0) {
    const Coord v{-u.y, u.x};
    const double s = d.x * v.x + d.y * v.y;
    return Coord{lastPt.x + v.x * s, lastPt.y + v.y * s};
  }
  const double s = std::fabs(d.x * u.x + d.y * u.y);
  return Coord{lastPt.x + u.x * s, lastPt.y + u.y * s};
}

void InputCutPlane(Coord click) {
  if (CurWinKind() != kWinKindPlan) return;
  if (!CheckToolLayer(gSets.layer, kSectionTool)) return;
  CutPlane rec;
  std::memset(&rec, 0, sizeof rec);
  Coord pts[kMaxPoints];
  pts[0] = click;
  int32_t last = 0;
  if (!AllocCoordBuf(1)) return;
  PutSectionBuf(pts, 1);
  const Coord3D savedPolarRef = GetRelPolarRef();
  SetInputIndicators(1, 0);

  PushPrompt(kPromptList, kLinePrompt, 1);
  ToggleInputSnapPoint(&click, true);
  Coord p1 = click;
  SnapInfo snap{};
  const bool gotSecond = InputPointFrom(click, &p1, SnapInfo{}, &snap, nullptr) != 0;
  ToggleInputSnapPoint(nullptr, true);
  auto endWithout = [](bool feedback) {
    SetInputIndicators(0, 0);
    PopPrompt();
    if (feedback) EraseSectionFeedback();
    SetCoordBufSize(1);
    FreeCoordBuf();
  };
  // This also guards the division by len below: past this test the points differ by at least
  // 0.0001 on one axis, so len is not zero.
  if (!gotSecond || (std::fabs(p1.x - click.x) < kSectionEps && std::fabs(p1.y - click.y) < kSectionEps)) {
    endWithout(false);
    return;
  }
  pts[++last] = p1;
  PutSectionBuf(pts, last + 1);
  DrawSegment(pts[0], p1);
  const double ang = CalcAng(&pts[0], &p1);
  const double len = std::hypot(p1.x - click.x, p1.y - click.y);
  const Coord u{(p1.x - click.x) / len, (p1.y - click.y) / len};
  SetInputIndicators(1, 1);

  // Each further point is asked with the relative polar mode about the last point, so that the
  // locked angle runs through it.
  const bool polarAtStart = IsRelPolar();
  bool ok = true;
  while (last < kMaxPoints - 1 && ok) {
    PolarRefAt(Coord3D{pts[last].x, pts[last].y, 0.0});
    // The lock takes degrees while ang is in radians. For a first segment at 30 degrees, the input
    // after point 1 is locked to 120 and the one after point 2 to 30, matching the alternation in
    // SectionNextPoint.
    SetCoordLockValue(kLockAngle, ang * kDegPerRad + ((last & 1) != 0 ? 90.0 : 0.0));
    Coord next = pts[last];
    ok = InputPointFrom(pts[last], &next, SnapInfo{}, &snap, nullptr) != 0;
    if (!ok) break;
    // A second click on the same pixel ends the line with ok still true, so it is kept; a failed
    // input leaves ok false and the line is dropped below.
    if (SectionSamePixel(next, pts[last])) break;
    const Coord p = SectionNextPoint(pts[last], last, next, u);
    DrawSegment(pts[last], p);
    pts[++last] = p;
    PutSectionBuf(pts, last + 1);
  }
  PopPrompt();
  // Rounding down to an even count drops a trailing step across the direction: three points (last
  // = 2) give 2, four give 4.
  const int32_t count = (last + 1) & ~1;
  rec.pointCount = static_cast<int16_t>(count);
  for (int32_t i = 0; i < count; ++i) rec.pts[i] = pts[i];
  // The loop left the polar mode on about the last point. It is switched off if it was off at the
  // start, else moved back to the saved reference.
  if (!polarAtStart && IsRelPolar()) {
    ToggleRelPolar(&savedPolarRef, true);
  } else if (polarAtStart) {
    PolarRefAt(savedPolarRef);
  }
  SetCoordLock(kLockNone);

  if (!ok || count < 2) {
    endWithout(true);
    return;
  }
  SetInputIndicators(0, 1);
  PushPrompt(kPromptList, kDepthPrompt, 0);
  Coord depthPt = pts[count - 1];
  const bool gotDepth = InputOnePoint(&depthPt, kDepthPointKind);
  EraseSectionFeedback();
  if (!gotDepth) {
    endWithout(false);
    return;
  }
  PopPrompt();
  SetInputIndicators(0, 0);
  FreeCoordBuf();

  SetCutPlaneFromSettings(&rec, gSets, true);
  // This is the signed distance of the depth point from the line through the first segment,
  // positive to the left of u. With u = (1, 0) and the first point at the origin, a click at (5,
  // -2) gives -2.
  rec.depth = (depthPt.x - pts[0].x) * -u.y + (depthPt.y - pts[0].y) * u.x;
  rec.bytes60[2] = 1;
  rec.bytes60[0] = 0;
  rec.head.unId = GetNewUnId();
  NormCutPlaneDepth(&rec);
  const int32_t ind = NewCutPlaneInd();
  // The marker ID is counted only for a marker that was stored: a record that could not be had
  // leaves the settings as they were, so the next marker gets the ID this one would have had.
  if (ind != 0) {
    // The record is stored first because the logging and the drawing below get just its index.
    PutCutPlaneRec(ind, &rec);
    FindElemWin(&rec, FindWin(kWinKindPlan));
    LogOneChangeStep(kCutPlaneChange, ind);
    DrawNewElem(kCutPlaneType, ind);
    // Settings read from a file may lack the terminator: the count never reads past the field.
    gSets.idText[sizeof gSets.idText - 1] = '\0';
    IncRoomNumber(gSets.idText, static_cast<int32_t>(sizeof gSets.idText));
  }
  UpdToolBox();
}
