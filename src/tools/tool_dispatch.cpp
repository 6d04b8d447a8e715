/*
 * Decides what a click in a window means: a marquee, a change of the selection, an edit of a
 * selected element, dropping the selection, or the start of the current tool's input. DoToolClick
 * makes these tests in a fixed order and hands what is left to RunTool. The work itself is done by
 * routines that the tools put into gHooks, and a null hook is skipped. The tests share the element
 * under the cursor and the click state, which TakeToolClickState copies from the main loop, so
 * that copy must be current before DoToolClick runs.
 */
#include "tools/tool_dispatch.h"

#include <cmath>

#include "base/tools_typesets.h"
#include "base/screen_mapping.h"
#include "database/element_tables.h"
#include "database/groups.h"
#include "database/record_layouts.h"
#include "database/selection.h"
#include "geom/elem_ref_points.h"
#include "plandraw/selection_marks.h"
#include "platform/emulation/qd_forwards.h"
#include "platform/toolbox/events.h"
#include "platform/toolbox/misc.h"
#include "platform/toolbox/regions.h"
#include "database/edit_rights.h"
#include "attributes/attr_store.h"
#include "base/layer_checks.h"
#include "base/story_lookups.h"
#include "walls/wall_conv_corners.h"
#include "shell/main_loop.h"
#include "shell/menu_state.h"
#include "tools/coord_lock.h"
#include "tools/cursor_track.h"
#include "tools/loop_tools.h"
#include "tools/cursor_snap.h"
#include "tools/snap_inputs.h"
#include "tools/spline_edit.h"
#include "windows/open_windows.h"
#include "windows/window_updates.h"

namespace {

constexpr int16_t kWall2Tool = 410;
constexpr int16_t kVirtSyTool = 406;

// Kind 0 means nothing was hit. DoToolClick and SnapTracedElem overwrite this when their own
// search finds an element, and otherwise the earlier hit stays.
SelItem gCursorHit{};
ToolClickState gClick;
ToolHooks gHooks;

bool Shift() { return (gClick.modifiers & kShiftKeyBit) != 0; }
bool OptionOrCmd() { return (gClick.modifiers & (kOptionKeyBit | kCmdKeyBit)) != 0; }

// Reads the keyboard at the moment of the call, while Shift and OptionOrCmd use the modifiers
// saved with the click. The map holds one bit per key: the code's upper bits choose the byte and
// its low three the bit, so code 50 would be byte 6, bit 2.
bool TracingKeyDown() {
  if (gClick.dialogFront) return false;
  tb::KeyMap keys;
  tb::GetKey(keys);
  return (keys[kTracingKey >> 3] & (1u << (kTracingKey & 7))) != 0;
}

int16_t ToolOf(const SelItem& item) {
  int16_t sub = 0;
  return KindToTool(&item, &sub);
}

// The current tool as the selection kinds count it: the wall tool is the Wall2 tool.
int16_t ToolAsKind() { return ToolCode() == 3 ? kWall2Tool : ToolCode(); }

bool IsVertexItem(uint8_t kind) {
  return kind == 9 || kind == 12 || kind == 16 || kind == 18 || kind == 21 || kind == 23;
}

bool GroupInForce(const SelItem& item) { return GroupsInForce() && GetSelItemTopGroup(item) > 0; }

// A Wall2 of outline kind 0 or 1 is a band along its reference line, never a polygon.
bool IsBandWall2(int32_t index) {
  // An index outside the table counts as a band, so callers skip the polygon edit and no missing
  // record is read.
  if (index < 1 || index > GetElemCount(kWall2Type, nullptr, false)) return true;
  const auto* w = reinterpret_cast<const Wall2*>(GetElemRec(kWall2Type, index));
  return w == nullptr || w->outlineKind <= 1;
}

// The two structs carry the same four values under different names: inHole is flag and part is
// sub.
SnapRef ToSnapRef(const SelItem& s) { return SnapRef{s.kind, s.inHole, s.part, s.index}; }
SelItem ToSelItem(const SnapRef& r) { return SelItem{r.kind, r.flag, r.sub, r.index}; }

// The tools that, with the tracing key held, start their input on the outline of the element under
// the click instead of on the click point.
bool TracesWithKey(int16_t tool) {
  static constexpr int16_t kTraceTools[] = {3, 9, 10, 11, 19, 20, 21, 22, 23};
  for (int16_t t : kTraceTools) {
    if (t == tool) return true;
  }
  return false;
}

// The element under a tracing click, searched over every kind (the cursor's own search only knows
// the tool's kinds, which a traced fill or line is not): a found one replaces CursorHit.
void SnapTracedElem(Coord click, tb::Point pix) {
  // Click and pixel are parameters by value, so snapping moves these copies and the tool still
  // starts from the caller's point.
  TypeSet all;
  FullTypeSet(&all);
  SnapRef hit{};
  SnapInputs().modelPtValid = true;
  SnapCursorPt(&pix, &click, nullptr, &all, &hit, true, false);
  if (hit.kind != 0) gCursorHit = ToSelItem(hit);
}

void RunTool(Coord click, tb::Point pix, bool insideSel) {
  const ToolHooks& h = gHooks;
  const int16_t tool = ToolCode();
  auto call = [&](void (*f)(Coord)) {
    if (f != nullptr) f(click);
  };
  switch (tool) {
    case 1:
      if (gCursorHit.kind == 0) call(h.arrowRect);
      break;
    case 2: call(h.marquee); break;
    case 3:
      if (h.inputWall != nullptr) h.inputWall(click, TracingKeyDown());
      break;
    case 4: call(h.inputColu); break;
    case 5:
    case 6:
      if (h.inputWindDoor != nullptr) h.inputWindDoor(click, tool);
      break;
    case 7:
    case 8:
      if (h.inputSymbLight != nullptr) h.inputSymbLight(click, tool);
      break;
    case 9: call(h.slab); break;
    case 10: call(h.oldRoof); break;
    case 11: call(h.roofPlane); break;
    case 12: call(h.inputDim); break;
    case 13:
      if (h.inputRadDim != nullptr) h.inputRadDim(click, pix);
      break;
    case 14:
      // Index 0 stands for no element; DoToolClick calls the same hook with the selected element's
      // index instead.
      if (h.inputLevDim != nullptr) h.inputLevDim(click, 0);
      break;
    case 15: call(h.inputElDim); break;
    case 16: call(h.inputAngDim); break;
    case 17:
      if (h.inputWord != nullptr) h.inputWord(click, pix, insideSel);
      break;
    case 18: call(h.label); break;
    case 19: call(h.inputRoom); break;
    case 20: call(h.inputHatch); break;
    case 21: call(h.inputLine); break;
    case 22: call(h.arc); break;
    case 23: call(h.spline); break;
    case 24: call(h.hotspot); break;
    case 25: call(h.section); break;
    case 26: call(h.camera); break;
    case kVirtSyTool: break;
    default:
      // Tools above 26 are user tools built on a base tool. Those based on 5 to 8 start an input
      // here, and the hook receives the user tool's own number, not the base's.
      if (tool > 26 && tool <= UserToolCount()) {
        const int16_t base = BaseTool(tool);
        if ((base == 5 || base == 6) && h.inputWindDoor != nullptr) h.inputWindDoor(click, tool);
        if ((base == 7 || base == 8) && h.inputSymbLight != nullptr) h.inputSymbLight(click, tool);
      }
      break;
  }
}

}  // namespace

SelItem& CursorHit() { return gCursorHit; }
ToolClickState& ToolClick() { return gClick; }
ToolHooks& ToolRoutines() { return gHooks; }
bool ToolClickTracing() { return TracingKeyDown(); }

void TakeToolClickState() {
  const MainLoopState& loop = LoopState();
  gClick.modifiers = loop.event.modifiers;
  gClick.dialogFront = GetWinClass(GetWinKind(tb::FrontWindow())) == 5;
  gClick.cursorKind = CursorTrack().cursorKind;
  gClick.textInPlace = LoopTools().textInput == 3;
  gClick.pointInputRunning = loop.firstPointInput != 0 || loop.furtherPointInput != 0;
  // This is the feedback's own region handle, not a copy of the region: InputWord empties the
  // region through it when a new text is begun.
  gClick.selMarksRgn = CurSelFeedback().textFrames;
}

// The hooks go too, so the tools must install their routines again before a click can reach them.
void ResetToolDispatch() {
  gCursorHit = SelItem{};
  gClick = ToolClickState{};
  gHooks = ToolHooks{};
}

// Finds the topmost wall of the current story whose body holds the click and which may be edited.
// Walls with state 0 or less and walls on hidden layers are passed over. The item is written only
// when true is returned.
bool WallBodyAt(Coord click, SelItem* item) {
  const int16_t story = GetCurStory();
  const int32_t count = GetElemCount(kWallType, nullptr, false);
  // The wall drawn last lies on top: the search runs from the last wall back.
  for (int32_t i = count; i >= 1; --i) {
    const ElemHead* h = GetElemRec(kWallType, i);
    if (h == nullptr || h->state <= 0 || h->story != story || (GetLayerFlags(h->layer) & kLayerHidden) != 0) continue;
    Coord c[5];
    if (!CalcWallCorners4(i, c)) continue;
    // The body between the two faces: a quadrilateral (a curved wall's faces are taken as chords).
    bool inside = false;
    // Counts the edges crossed to the right of the click; an odd number means inside. Index b
    // trails a, beginning at 4 to close the outline. For corners (0,0), (10,0), (10,2), (0,2) and
    // a click at (5,1), the edge at x = 10 toggles the flag and the one at x = 0 does not, so the
    // click is inside.
    for (int a = 1, b = 4; a <= 4; b = a++) {
      // The first test also protects the division: an edge whose ends have equal y never reaches
      // it.
      if ((c[a].y > click.y) != (c[b].y > click.y) &&
          click.x < (c[b].x - c[a].x) * (click.y - c[a].y) / (c[b].y - c[a].y) + c[a].x) {
        inside = !inside;
      }
    }
    if (!inside) continue;
    const SelItem wall{kWallBodyItem, 0, 0, i};
    // A wall that may not be edited does not block the click; the search goes on to the walls
    // drawn before it.
    if (CheckSelEditRight(wall, 1, false) != 0) continue;
    *item = wall;
    return true;
  }
  return false;
}

// The order of the tests matters, since an earlier match ends the click. Window kinds come first,
// then selection clicks, then the 3D arrow and camera set hooks, then the existing selection, and
// last the tool's own input. Every path returns 0, so the result tells the caller nothing.
int16_t DoToolClick(Coord click) {
  ResumeSelMarks();
  const int16_t kind = CurWinKind();
  const int16_t winClass = GetWinClass(kind);
  // Windows that only know the marquee. In the perspective 3D window with picking on, the arrow
  // picks; the other tools would take the window's view coordinates for plan points, so without the
  // 3D input they keep to the marquee there too.
  const bool picks3D = kind == 27 && gClick.picking3D && (ToolCode() == 1 || CoordLockVars().input3D);
  if (winClass == 4 || kind == 28 || (kind == 27 && !picks3D) || kind == 23 || kind == 24) {
    if (gHooks.marquee != nullptr) gHooks.marquee(click);
    return 0;
  }
  if (winClass != 1 && !picks3D) return 0;
  if (tb::GrafPtr port = CurWin()) emu::MSetPort(port);

  const int16_t tool = ToolCode();
  // A click of the arrow on no point or edge, but inside a wall's filled body, is a click on the wall.
  if (tool == 1 && gCursorHit.kind == 0 && kind != 27) {
    SelItem body{};
    if (WallBodyAt(click, &body)) gCursorHit = body;
  }
  // With a tool other than the arrow, Shift alone turns the click into a selection click; Shift
  // with Option or Command goes on to the tool.
  if ((tool == 1 && gCursorHit.kind != 0) || (tool != 1 && Shift() && !OptionOrCmd())) {
    if (gHooks.selectionClick != nullptr) gHooks.selectionClick(click);
    UpdMenusForWindow(false);
    return 0;
  }
  if (tool == 1 && gHooks.arrowClick3D != nullptr && gHooks.arrowClick3D(click)) {
    UpdMenusForWindow(false);
    return 0;
  }
  if (tool == 26 && GetCurCamSet() >= 1 && gHooks.cameraSetClick != nullptr && gHooks.cameraSetClick(click)) return 0;

  const tb::Point pix = CoordToPt(click);
  const bool tracing = TracesWithKey(tool) && TracingKeyDown();
  bool insideSel = false;
  SelItem last{};
  const int32_t lastPos = GetLastSelInd();
  const bool selection = lastPos > 0 && GetSelItem(lastPos, &last) && last.kind != 0;
  // Without a selection the traced element is searched all the same.
  if (tracing && !selection) SnapTracedElem(click, pix);
  if (selection) {
    TypeSet kinds;
    GetToolTypeSet(&kinds, tool);
    // Snapping works on copies, so the tool later gets the click where it was made.
    tb::Point p = pix;
    Coord c = click;
    SnapRef hit{};
    SnapInputs().modelPtValid = true;
    SnapCursorPt(&p, &c, nullptr, &kinds, &hit, true, true);
    if (hit.kind != 0) gCursorHit = ToSelItem(hit);

    SnapRef clickHit = ToSnapRef(gCursorHit);
    const bool onLast = ClickHitsElem(pix, last, &clickHit);
    const bool hitSel = gHooks.isHitSelOfTool != nullptr && gHooks.isHitSelOfTool(gCursorHit);
    if (onLast || hitSel) {
      if (GroupInForce(gCursorHit)) {
        // An element held by a group is not acted on, but the click goes on: unless a case below
        // takes it or releases it, it clears the selection.
        tb::SysBeep(1);
      } else {
        if (gHooks.toolActOnElem != nullptr) gHooks.toolActOnElem(gCursorHit);
        return 0;
      }
    }

    // While something is selected, a click that edits nothing is used up by clearing the
    // selection, and the tool's input waits for the next click. Tracing, the arrow with Shift and
    // a click on a selected text unset this, so RunTool follows with the selection kept.
    bool claimed = true;
    if (tracing) {
      SnapTracedElem(click, pix);
      claimed = false;
    }

    auto polygonClick = [&]() -> bool {
      // A copy is passed because ClickOnSelPoly may change the item, and the shared cursor hit
      // must keep its part number.
      SelItem found = gCursorHit;
      const int16_t r = ClickOnSelPoly(click, &found);
      if (r == 1 && gHooks.polyWholeEdit != nullptr) gHooks.polyWholeEdit(click, found);
      if (r == 2 && gHooks.polyVertexEdit != nullptr) gHooks.polyVertexEdit(click, found);
      return r != 0;
    };
    switch (tool) {
      case 1:
        claimed = !Shift();
        break;
      case 3:
        // Band walls have no polygon to edit, so the click falls through to the claimed test.
        if (gCursorHit.kind == 2 || (gCursorHit.kind == 21 && IsBandWall2(gCursorHit.index))) break;
        if (polygonClick()) return 0;
        break;
      case 9:
      case 11:
      case 19:
      case 20:
      case 23:
        if (polygonClick()) return 0;
        break;
      case 14:
        if (ToolOf(last) == 9) {
          if (gHooks.inputLevDim != nullptr) gHooks.inputLevDim(click, last.index);
          return 0;
        }
        break;
      case 17:
        // Sets insideSel, which makes InputWord look for the selected text under the pixel and
        // edit it instead of asking for a new box.
        if (gClick.cursorKind == 3 && (gClick.textInPlace || !gClick.pointInputRunning) &&
            gClick.selMarksRgn != nullptr && tb::PtInRgn(pix, gClick.selMarksRgn)) {
          insideSel = true;
          claimed = false;
        }
        break;
      default:
        break;
    }
    if (claimed) {
      ClearSelMarks();  // erases the marks and empties the selection
      UpdMenusForWindow(false);
      return 0;
    }
  }
  RunTool(click, pix, insideSel);
  return 0;
}

// Returns 0 for no match, 1 for a click inside a polygon and 2 for a vertex, edge or spline
// segment, whose number is then in hit->part. A vertex under the cursor is tried before the
// polygons, and both searches run from the last selected entry back.
int16_t ClickOnSelPoly(Coord click, SelItem* hit) {
  const int16_t toolKind = ToolAsKind();
  const int32_t count = SelListCount();
  bool refused = false;
  if (ToolOf(*hit) == toolKind && IsVertexItem(hit->kind)) {
    for (int32_t pos = count; pos >= 1; --pos) {
      SelItem e;
      if (!GetSelItem(pos, &e) || e.kind != hit->kind || e.index != hit->index) continue;
      if (CheckSelEditRight(e, 1, false) == 0 && !GroupInForce(e)) {
        ++hit->part;
        return 2;
      }
      refused = true;
    }
  }
  for (int32_t pos = count; pos >= 1; --pos) {
    SelItem e;
    if (!GetSelItem(pos, &e) || e.kind == 0 || ToolOf(e) != toolKind) continue;
    if (e.kind == 9 || e.kind == 44) {
      // A selected spline's segment takes a new point with the spline tool.
      const int32_t a = toolKind == ToolOf(e) && CheckSelEditRight(e, 1, false) == 0 && !GroupInForce(e)
                            ? SplineSegmentAt(e.index, click, 4.0 * std::fabs(WinScaleX()))
                            : 0;
      if (a <= 0) continue;
      *hit = e;
      hit->part = static_cast<int16_t>(a);
      return 2;
    }
    if (ToolOf(e) == kWall2Tool && IsBandWall2(e.index)) continue;             // band walls: no polygon
    int16_t edge = 0;
    const int16_t r = gHooks.pointInPoly != nullptr ? gHooks.pointInPoly(e, click, &edge) : 0;
    if (r == 0) continue;
    // A refused polygon does not end the search, as another selected one may also hold the click.
    if (CheckSelEditRight(e, 1, false) != 0 || GroupInForce(e)) {
      refused = true;
      continue;
    }
    *hit = e;
    // Parts are stored one higher than the edge reported, so edge 3 gives part 4; the vertex
    // branch raises its part by one as well.
    if (r == 2) hit->part = static_cast<int16_t>(edge + 1);
    return r == 2 ? 2 : 1;
  }
  // The beep waits until both searches have failed, so a refusal stays silent when another entry
  // accepts the click.
  if (refused) tb::SysBeep(1);
  return 0;
}
