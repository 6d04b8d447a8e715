/*
 * Turns a click in a plan window into stored roof elements. InputNewRoof checks the window and
 * layers, opens an automatic group and a tool step, and hands the click to the routine for the
 * current method. For a single plane, InputRoofPlane gets a pivot line, side and polygon from the
 * user or from the caller's handles, applies the tool settings, and passes the record to
 * StoreRoofPlane. The interactive steps share the temporary pivot line, the prompt stack, the
 * input indicators and the rectangle direction, so each exit has to put back what it changed.
 */
#include "tools/roof_tool.h"

#include <cmath>
#include <cstring>

#include "base/memory_blocks.h"
#include "base/screen_mapping.h"
#include "database/element_tables.h"
#include "database/heap_blocks.h"
#include "database/record_heap.h"
#include "database/record_store.h"
#include "database/undo_log.h"
#include "geom/elem_extents.h"
#include "geom/roof_pieces.h"
#include "plandraw/feedback_lines.h"
#include "settings/default_settings.h"
#include "shell/point_input.h"
#include "tools/coord_lock.h"
#include "tools/elem_labels.h"
#include "tools/input_services.h"
#include "tools/input_steps.h"
#include "tools/loop_tools.h"
#include "tools/poly_input.h"
#include "tools/roof_curved.h"
#include "tools/roof_multi.h"
#include "tools/snap_dirs.h"
#include "tools/tool_dispatch.h"
#include "tools/tool_records.h"
#include "windows/info_box.h"
#include "windows/prompt_stack.h"
#include "windows/window_list.h"
#include "windows/window_updates.h"

namespace {

constexpr int16_t kRoofTool = 11;
constexpr int16_t kPromptList = 520;
enum : int16_t {
  kFreePolyPrompt = 4,
  kRotRectPrompt = 16,
  kRectPrompt = 17,
  kPivotPrompt = 26,
  kSidePrompt = 27,
  kFirstVertexPrompt = 28,
  kFirstCornerPrompt = 29,
};

// Compares screen points, so two different plan coordinates that land on one pixel count as equal.
bool SameRoofPixel(Coord a, Coord b) {
  const tb::Point pa = CoordToPt(a), pb = CoordToPt(b);
  return pa.h == pb.h && pa.v == pb.v;
}

// The record's word kept from the settings: 0 or 1, anything else stored as 0.
int16_t RoofFlagWord(int16_t word) { return word == 0 || word == 1 ? word : 0; }

// Stores, labels, draws and logs a filled roof record; 0 (the POLY block disposed) when no record
// slot is free.
int32_t StoreRoofPlane(NewRoof* rec) {
  // Works on the local record, so it has to run before PutNewRoofRec for the stored copy to carry
  // the extent.
  UpdNewRoofExtent(rec);
  const int32_t ind = NewNewRoofInd();
  // Without a slot no element will own the record's memo blocks, so they are released here, the
  // side block only if there is one.
  if (ind <= 0) {
    DisposePolyMemo(rec->poly.poly);
    if (rec->roofSide != 0) DisposeRoofSideMemo(rec->roofSide);
    return 0;
  }
  SetNewElemGroup(&rec->head);
  PutNewRoofRec(ind, rec);
  // Labelling and drawing take only the index, so the record must already be stored.
  if (AutoLabelOn(kAutoLabelRoofs)) LabelNewRoof(ind);
  DrawNewElem(kNewRoofType, ind);
  IncElemIdText(ToolDefaults().newRoof.idText);
  LogElemChange(kNewRoofChange, ind);
  return ind;
}

}  // namespace

// The sign of the cross product decides. For a pivot line (0,0) to (10,0), the point (5,3) gives
// 10*3 - 0*5 = 30 and so 1, while (5,-3) gives -30 and so -1.
int16_t RoofSideOf(Coord beg, Coord end, Coord side) {
  const double cross = (end.x - beg.x) * (side.y - beg.y) - (end.y - beg.y) * (side.x - beg.x);
  return cross > 0.0 ? 1 : -1;
}

// Asks for three points in turn. On false the outputs may be partly filled, and a pivot line
// already drawn has been erased again.
bool InputPivotLine(Coord click, Coord pivot[2], int16_t* side, Coord* firstPoint) {
  PushPrompt(kPromptList, kPivotPrompt, 0);
  Coord end = click;
  SnapInfo snap{};
  const uint8_t done = InputPointFrom(click, &end, SnapInfo{}, &snap, nullptr);
  PopPrompt();
  if (done == 0) return false;
  // A pivot line of one pixel has no direction.
  if (SameRoofPixel(click, end)) return false;
  pivot[0] = click;
  pivot[1] = end;
  SetTempLinePen(ToolDefaults().newRoof.pen);
  DrawTempLine(false, &pivot[0], &pivot[1]);

  PushPrompt(kPromptList, kSidePrompt, 0);
  Coord sidePt = end;
  const bool sideDone = InputOnePoint(&sidePt, 1);
  PopPrompt();
  if (!sideDone) {
    DrawTempLine(true, &pivot[0], &pivot[1]);
    return false;
  }
  *side = RoofSideOf(pivot[0], pivot[1], sidePt);

  // The first polygon point is taken with click method 1 and indicator 1 on. Both are shared with
  // other input, so their old values are saved first; indicator 0 is passed through as it is.
  const int16_t method = GetToolMethods().newRoofMethod;
  LoopToolState& loop = LoopTools();
  const int16_t savedClick = loop.clickMethod;
  const bool savedSecond = InputIndicatorOn(1);
  loop.clickMethod = 1;
  SetInputIndicators(InputIndicatorOn(0) ? 1 : 0, 1);
  PushPrompt(kPromptList, method == 1 ? kFirstVertexPrompt : kFirstCornerPrompt, 0);
  Coord first = sidePt;
  SnapInfo firstSnap{};
  const uint8_t firstDone = GetInputPoint(&first, &firstSnap);
  PopPrompt();
  // Restored before firstDone is tested, so a cancelled input leaves the shared settings as they
  // were too.
  SetInputIndicators(InputIndicatorOn(0) ? 1 : 0, savedSecond ? 1 : 0);
  loop.clickMethod = savedClick;
  if (firstDone == 0) {
    DrawTempLine(true, &pivot[0], &pivot[1]);
    return false;
  }
  *firstPoint = first;
  return true;
}

// The pivot and side are written to rec before the polygon is entered, so after false rec may be
// half filled and should not be stored.
bool InputRoofPlaneShape(Coord click, NewRoof* rec) {
  Coord pivot[2];
  int16_t side = 1;
  Coord first{};
  if (!InputPivotLine(click, pivot, &side, &first)) return false;
  rec->pivotBeg = pivot[0];
  rec->pivotEnd = pivot[1];
  rec->side = side;

  const int16_t method = GetToolMethods().newRoofMethod;
  // Counts the prompts pushed so that the same number is popped: two for the rotated rectangle,
  // one otherwise.
  int pushed = 0;
  if (method == kPolyMethodRect || method == kPolyMethodRotRect) {
    PushPrompt(kPromptList, kRectPrompt, 0);
    ++pushed;
    if (method == kPolyMethodRotRect) {
      PushPrompt(kPromptList, kRotRectPrompt, 0);
      ++pushed;
    }
  } else {
    PushPrompt(kPromptList, kFreePolyPrompt, 1);
    ++pushed;
  }
  if (method == kPolyMethodRotRect) {
    // The rotated rectangle follows the pivot line: its direction is a snap direction, and the
    // polygon input takes it as the rectangle's known direction (only the far corner is asked).
    const Coord dir{pivot[1].x - pivot[0].x, pivot[1].y - pivot[0].y};
    AddSnapDir(kDirGuide, 0, std::atan2(dir.y, dir.x), true, true);
    if (CoordLock() != 0) SetCoordLock(0);
    RectDirection() = dir;
    RectDirectionFixed() = true;
  }
  const bool made = AppendPolyContour(&first, &rec->poly, false, method);
  // Cleared whether or not the polygon was made, or a later rectangle would still take this pivot
  // direction.
  RectDirectionFixed() = false;
  for (int i = 0; i < pushed; ++i) PopPrompt();
  if (method == kPolyMethodRotRect) {
    RemoveSnapDirs(kDirGuide, true);
    ClearGuideLines();
  }
  // Erases the line InputPivotLine left drawn, on success and on failure.
  DrawTempLine(true, &pivot[0], &pivot[1]);
  return made;
}

// A null coords selects interactive input, which ignores slope and side; otherwise click is
// ignored.
int32_t InputRoofPlane(Coord click, const Coord* pivotBeg, const Coord* pivotEnd, int16_t side, double slope,
                       tb::Handle* coords, tb::Handle* ends, tb::Handle* arcs, int32_t nPoints, int32_t nContours,
                       int32_t nArcs) {
  const NewRoofSettings& set = ToolDefaults().newRoof;
  NewRoof rec;
  InitNewRoofRec(&rec);
  if (coords == nullptr) {
    if (!InputRoofPlaneShape(click, &rec)) return 0;
  } else {
    // A plane from given handles: they go into a new POLY block, or are disposed.
    const int32_t poly = pivotBeg != nullptr && pivotEnd != nullptr ? NewPolyMemoInd() : 0;
    // A missing pivot point leaves poly at 0, so it takes the same failure path as a block that
    // could not be made or filled.
    if (poly <= 0 || !PutPolyMemo(poly, coords, ends, arcs, false)) {
      KillHdl(coords);
      if (ends != nullptr) KillHdl(ends);
      if (arcs != nullptr) KillHdl(arcs);
      if (poly > 0) DisposePolyMemo(poly);
      return 0;
    }
    rec.poly.poly = poly;
    rec.poly.pointCount = nPoints;
    rec.poly.contourCount = nContours;
    rec.poly.arcCount = nArcs;
    rec.pivotBeg = *pivotBeg;
    rec.pivotEnd = *pivotEnd;
    // A side of 0 becomes 1 here, whereas RoofSideOf gives -1 for a point on the line.
    rec.side = side >= 0 ? 1 : -1;
  }
  NewRoofFromSettings(&rec, set, true);
  // Set after NewRoofFromSettings so that the caller's slope is the one that stays.
  if (coords != nullptr) rec.slopeAngle = slope;
  rec.roofSide = 0;
  // This word is the side kind summary that RoofSideSummary returns. Only 0 and 1 pass; a setting
  // of 2 or 3 is stored as 0.
  rec.rsv228[0] = RoofFlagWord(set.word4);
  return StoreRoofPlane(&rec);
}

void InputNewRoof(Coord click) {
  // Both checks return before the group and step are opened. Past that point each case must reach
  // the two closing calls, so leave the switch with break, not return.
  if (CurWinKind() != kWinKindPlan) return;
  if (!CheckRoofToolLayers(kRoofTool)) return;
  BeginAutoGroup(0, 0, true);
  BeginToolStep(kRoofTool);
  switch (GetToolMethods().newRoofMethod) {
    case 1:
    case 2:
    case 3:
      InputRoofPlane(click, nullptr, nullptr, 0, 0.0, nullptr, nullptr, nullptr, 0, 0, 0);
      break;
    case 4:
      InputMultiPlaneRoof(click);
      break;
    case 5:
      InputDomeRoof(click);
      break;
    case 6:
      InputProfileRoof(click);
      break;
    default:
      break;
  }
  EndAutoGroup();
  EndToolStep(kRoofTool);
}

void InstallRoofTool() {
  ToolRoutines().roofPlane = InputNewRoof;
  RoofOutput().newRoofPlane = NewRoofPlane;
}
