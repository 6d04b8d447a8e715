/*
 * Turns clicks into changes of the selection list or into drags of what is selected. SelectByClick
 * snaps the click to an item, lets StartDragOnSel try a drag, and goes on to add the item or
 * complete its group if no drag ran. The functions share CursorHit(), which StartDragOnSel may
 * overwrite and PickCamLink sets before it calls SelectByClick. Drags are carried out by hooks in
 * ToolEdits(), and InstallSelectClick enters the routines in the tool table.
 */
#include "tools/select_click.h"

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "base/screen_mapping.h"
#include "base/tools_typesets.h"
#include "database/edit_rights.h"
#include "database/element_tables.h"
#include "database/groups.h"
#include "database/heap_blocks.h"
#include "database/record_layouts.h"
#include "database/selection.h"
#include "geom/elem_ref_points.h"
#include "plandraw/selection_marks.h"
#include "platform/emulation/qd_forwards.h"
#include "platform/toolbox/events.h"
#include "platform/toolbox/misc.h"
#include "platform/toolbox/quickdraw.h"
#include "shell/main_loop.h"
#include "shell/menu_state.h"
#include "tools/camera_tool.h"
#include "tools/cursor_snap.h"
#include "tools/loop_tools.h"
#include "platform/toolbox/memory.h"
#include "tools/point_in_poly.h"
#include "tools/snap_inputs.h"
#include "tools/tool_dispatch.h"
#include "tools/tool_edit_hooks.h"
#include "windows/window_list.h"
#include "windows/window_updates.h"

namespace {

constexpr int16_t kArrowToolCode = 1;
constexpr int16_t kDragSlop = 3;       // pixels a press may wander before it is a drag
constexpr uint32_t kClickTicks = 15;   // a click in the 3D window is released within this
constexpr double kLinkEps = 0.0001;
// Item kinds that name one point of an element.
constexpr uint32_t kPointItems = (1u << 2) | (1u << 6) | (1u << 9) | (1u << 12) | (1u << 14) | (1u << 16) |
                                 (1u << 18) | (1u << 19) | (1u << 20) | (1u << 21) | (1u << 23) | (1u << 24) |
                                 (1u << 26) | (1u << 28) | (1u << 30);

void (*gAddedHook)(const SelItem&) = [](const SelItem&) {};

// Kinds from 32 up count as no point item. The bound is tested first because shifting a 32-bit
// value by 32 or more is undefined.
bool IsPointItem(uint8_t kind) { return kind < 32 && (kPointItems & (1u << kind)) != 0; }

bool ShiftDown() { return LoopState().shift != 0; }

SelItem ToSel(const SnapRef& r) { return SelItem{r.kind, r.flag, r.sub, r.index}; }

// Gives null for an index outside 1 to the count, for a missing record and for one whose state is
// not above zero. The cast is not checked, so T has to be the record type that belongs to type.
template <typename T>
const T* Rec(ElemTypeCode type, int32_t index) {
  if (index < 1 || index > GetElemCount(type, nullptr, false)) return nullptr;
  const ElemHead* h = GetElemRec(type, index);
  return h != nullptr && h->state > 0 ? reinterpret_cast<const T*>(h) : nullptr;
}

bool CurvedWall(int32_t index) {
  const Wall* w = Rec<Wall>(kWallType, index);
  return w != nullptr && std::fabs(w->arcAngle) > 0.0001;
}

// Wall2 of form 0 or 1 (a band along its reference line) and whether it is curved.
bool BandWall2(int32_t index, bool* curved) {
  // *curved is written just before a true result, so a caller that reads it after a false one must
  // have set it beforehand.
  const Wall2* w = Rec<Wall2>(kWall2Type, index);
  if (w == nullptr || w->outlineKind > 1) return false;
  if (curved != nullptr) *curved = std::fabs(w->arcAngle) > 0.0001;
  return true;
}

// A drag on this point goes to the drag-edit instead of moving the selection.
bool IsSpecialDragPoint(const SelItem& it, bool isCursorHit) {
  switch (it.kind) {
    case 1:
    case 25: return it.part <= 2;
    case 2: return CurvedWall(it.index);
    case 55: return it.part < 3 && BandWall2(it.index, nullptr);
    case 21: {
      bool curved = false;
      return BandWall2(it.index, &curved) && curved;
    }
    case 27: return it.part > 1;
    case 29: return it.part > 0;
    case 28:
    case 30: return true;
    case 5:
    case 8: return it.part <= 3;
    case 31:
    case 37: return true;
    // StartDragOnSel passes true for the cursor hit and false for the pressed item. Without toggle
    // it has copied the pressed item into the cursor hit by then, so a pressed item can qualify as
    // well.
    case 54: return isCursorHit && it.part <= 4;
    default: return false;
  }
}

// Zero stands for a kind without a polygon here or an element that is not live; ContourOf turns
// that into contour 1.
int32_t PolyOf(uint8_t kind, int32_t index) {
  switch (kind) {
    case 11:
    case 12:
      if (const Ceil* r = Rec<Ceil>(kCeilType, index)) return r->poly.poly;
      return 0;
    case 15:
    case 16:
    case 17:
      if (const NewRoof* r = Rec<NewRoof>(kNewRoofType, index)) return r->poly.poly;
      return 0;
    case 18:
    case 33:
    case 47:
      if (const Room* r = Rec<Room>(kRoomType, index)) return r->poly.poly;
      return 0;
    case 22:
    case 23:
      if (const Hatch* r = Rec<Hatch>(kHatchType, index)) return r->poly.poly;
      return 0;
    default:
      return 0;
  }
}

// The 1-based contour of a polygon vertex (1 when the vertex or the polygon is unknown).
int32_t ContourOf(int32_t poly, int32_t vertex) {
  if (poly <= 0 || vertex <= 0) return 1;
  const int32_t contours = GetPolyContourCount(poly);
  const int32_t* ends = GetPolyEnds(poly);
  if (ends == nullptr || contours <= 0) return 1;
  // Vertex numbers run on through the contours and ends[c] is the last one of contour c. With ends
  // 5 and 9 for contours 1 and 2, vertex 7 fails 7 <= 5, passes 7 <= 9 and gives 2.
  for (int32_t c = 1; c <= contours; ++c) {
    if (vertex <= ends[c]) return c;
  }
  return 1;
}

// The polygon sub-record of a selected polygon element (slab, roof, room, fill, Wall2 outline).
const PolySubRec* PolySubOf(const SelItem& it) {
  // The choice goes by element type and not by item kind as in PolyOf, so an edge, a vertex or a
  // whole element leads to the same sub-record. The pointer leads into the element's record and is
  // not the caller's to free.
  switch (KindToTypeCode(it.kind)) {
    case kCeilType:
      if (const Ceil* r = Rec<Ceil>(kCeilType, it.index)) return &r->poly;
      return nullptr;
    case kNewRoofType:
      if (const NewRoof* r = Rec<NewRoof>(kNewRoofType, it.index)) return &r->poly;
      return nullptr;
    case kRoomType:
      if (const Room* r = Rec<Room>(kRoomType, it.index)) return &r->poly;
      return nullptr;
    case kHatchType:
      if (const Hatch* r = Rec<Hatch>(kHatchType, it.index)) return &r->poly;
      return nullptr;
    case kWall2Type:
      if (const Wall2* r = Rec<Wall2>(kWall2Type, it.index)) return &r->baseOutline;
      return nullptr;
    default:
      return nullptr;
  }
}

bool GroupedInForce(const SelItem& it) { return it.kind != 0 && GroupsInForce() && GetSelItemTopGroup(it) > 0; }

// The plan point of a press for the edit hooks.
Coord PressPoint() { return LoopTools().cursor; }

void AddToSelection(const SelItem& it) {
  // A locked element can be selected, so that the lock commands can take it; it is not changed: the
  // editing commands leave out what the edit check refuses.
  const int16_t code = CheckSelEditRight(it, 1, false);
  // The area code is let through along with the plain OK. With another code the item reaches
  // neither the hook nor the list.
  if (code != kEditRightOk && code != kEditRightArea) {
    CheckSelEditRight(it, 1, true);
    return;
  }
  // The hook runs before the entry is added, so a hook that reads the selection list does not find
  // the item there yet.
  gAddedHook(it);
  AddSelEntry(it.kind, it.index, it.part);
}

void SnapClick(Coord click, const TypeSet& kinds, bool preferSel, bool editable, SnapRef* hit) {
  // The snap works on local copies of the pixel and the plan point, so the caller's click stays as
  // it was and the result comes back through hit.
  tb::Point pix = CoordToPt(click);
  Coord c = click;
  SnapInputs().modelPtValid = true;
  SnapCursorPt(&pix, &c, nullptr, &kinds, hit, preferSel, editable);
}

}  // namespace

void (*&SelItemAddedHook())(const SelItem& item) { return gAddedHook; }

void SelectEntryGroup(int32_t pos) {
  SelItem e{};
  if (!GetSelItem(pos, &e) || e.kind == 0 || !GroupsInForce()) return;
  const int32_t group = GetSelItemTopGroup(e);
  if (group <= 0) return;
  // Members are appended behind this position, which lets the marks be drawn for the new entries
  // alone: with 3 entries before and 5 after, 4 to 5. Drawing the older XOR marks again would
  // remove them.
  const int32_t before = SelListCount();
  for (ElemTypeCode type = kFirstElemType; type <= kLastElemType; ++type) {
    if (!IsGroupableType(type) || type == kGroupType) continue;
    const int32_t n = GetElemCount(type, nullptr, false);
    for (int32_t i = 1; i <= n; ++i) {
      const ElemHead* h = GetElemRec(type, i);
      if (h == nullptr || h->state <= 0 || h->topGroup != group) continue;
      bool selected = false;
      // An element counts as selected whichever of its points or edges the entry names: type and
      // index are compared, the part is not.
      for (int32_t p = 1; p <= SelListCount() && !selected; ++p) {
        SelItem s{};
        selected = GetSelItem(p, &s) && s.kind != 0 && KindToTypeCode(s.kind) == type && s.index == i;
      }
      if (!selected) AppendSelElem(type, i, 1);
    }
  }
  if (CurWinKind() == kWinKindPlan && SelListCount() > before) ShowItemRangeMarks(before + 1, SelListCount());
}

namespace {

// Where the button went down, in the current port's coordinates: the press of the mouse-down being
// handled, else the mouse now. A drag is measured from the press, so that a mouse moved while the
// click was still being handled counts.
tb::Point PressPixel() {
  const tb::EventRecord& e = LoopState().event;
  tb::Point p{};
  if (e.what == tb::mouseDown) {
    p = e.where;
    // The event holds global coordinates, while GetMouse already answers in the port's own.
    tb::GlobalToLocal(&p);
  } else {
    tb::GetMouse(&p);
  }
  return p;
}

}  // namespace

// Blocks until the button is up or the mouse has left the slop. From a press at (100, 100), a move
// to (103, 97) still waits and one to (104, 100) starts the drag.
bool WaitDragStart() {
  const tb::Point start = PressPixel();
  while (tb::Button()) {
    tb::Point p{};
    tb::GetMouse(&p);
    if (std::abs(p.h - start.h) > kDragSlop || std::abs(p.v - start.v) > kDragSlop) return true;
  }
  return false;
}

// Measures from the mouse position at the call, not from the press as WaitDragStart does. A tick
// is about a sixtieth of a second, so the limit is about a quarter second. The unsigned
// subtraction stays right when the tick counter wraps.
bool WaitClickNoDrag() {
  tb::Point start{};
  tb::GetMouse(&start);
  const uint32_t t0 = tb::TickCount();
  while (tb::Button()) {
    tb::Point p{};
    tb::GetMouse(&p);
    if (std::abs(p.h - start.h) > kDragSlop || std::abs(p.v - start.v) > kDragSlop) return false;
    if (tb::TickCount() - t0 > kClickTicks) return false;
  }
  return tb::TickCount() - t0 <= kClickTicks;
}

bool SameContourVertex(const SelItem& item, int32_t selPos) {
  switch (item.kind) {
    case 11: case 12: case 15: case 16: case 17: case 18: case 33: case 47: case 22: case 23:
      break;
    default:
      return true;  // kinds without a polygon vertex
  }
  SelItem e{};
  const int32_t poly = PolyOf(item.kind, item.index);
  const int32_t mine = ContourOf(poly, item.part);
  int32_t theirs = 1;
  // An entry of another element, or one that names no point item, leaves theirs at 1. An item on
  // the outline's first contour then still matches, while one on a later contour does not.
  if (GetSelItem(selPos, &e) && e.kind != 0 && IsPointItem(e.kind) && e.index == item.index) {
    theirs = ContourOf(PolyOf(e.kind, e.index), e.part);
  }
  return mine == theirs;
}

bool StartDragOnSel(bool toggle, bool* noted, const SelItem& pressed) {
  *noted = false;
  // A reference to the shared cursor hit, so assigning to it below changes what the drag hooks and
  // later callers see.
  SelItem& hit = CursorHit();
  if (!toggle && pressed.kind == 0 && (hit.kind == 0 || hit.kind == 41 || hit.kind == 42 || hit.kind == 43)) {
    return false;
  }
  if (pressed.kind == kSelKindCamSet) return false;
  const bool pressedOk = pressed.kind != 0 && CheckSelEditRight(pressed, 1, false) == 0;
  const bool hitOk = hit.kind != 0 && CheckSelEditRight(hit, 1, false) == 0;
  int32_t pressedPos = 0, hitPos = 0;
  const bool pressedSel = pressed.kind != 0 && FindSelEntryOf(pressed, &pressedPos);
  const bool hitSel = hit.kind != 0 && FindSelEntryOf(hit, &hitPos);
  // With neither item selected no drag can run here. *noted then tells SelectByClick that the hit
  // may be edited, so that it can add the item and wait for the drag itself.
  if (!pressedSel && !hitSel) {
    *noted = hitOk;
    return false;
  }
  // Without Shift at least one of the two items has to be selected on its own contour as well.
  // Otherwise the press counts as a new selection, so another contour of the same polygon can be
  // picked.
  if (!ShiftDown()) {
    const bool pressedPasses = pressedSel && SameContourVertex(pressed, pressedPos);
    const bool hitPasses = hitSel && SameContourVertex(hit, hitPos);
    if (!pressedPasses && !hitPasses) return false;
  }
  (void)pressedOk;
  // The wait comes after the refusals above because it lasts until the button is released or the
  // mouse moves away.
  if (!WaitDragStart()) return false;
  if (!toggle) hit = pressed;
  const bool grouped = GroupedInForce(pressed) || GroupedInForce(hit);
  const bool special = IsSpecialDragPoint(pressed, false) || IsSpecialDragPoint(hit, true);
  // A group in force outranks a special point: pulling the end of a grouped wall moves the whole
  // selection instead of that end.
  if (grouped || !special) {
    if (ToolEdits().moveSelection != nullptr) ToolEdits().moveSelection(PressPoint());
  } else if (ToolEdits().dragEdit != nullptr) {
    ToolEdits().dragEdit(PressPoint(), true, false);
  }
  return true;
}

void SelectByClick(Coord click, bool toggle) {
  const int16_t tool = ToolCode();
  const bool arrow = tool == kArrowToolCode;
  TypeSet kinds;
  GetToolTypeSet(&kinds, tool);
  SnapRef snapped{};
  SnapClick(click, kinds, false, !arrow, &snapped);
  // Outside the arrow tool the first snap asks for editable elements; when it finds none, this one
  // drops the demand so that a locked element can still be reached.
  if (snapped.kind == 0 && !arrow) SnapClick(click, kinds, false, false, &snapped);
  bool noted = false;
  if (arrow || toggle) {
    SnapRef pressedRef{};
    // This second snap prefers selected elements, so that where several overlap, the press can
    // take hold of the one already selected.
    SnapClick(click, kinds, true, true, &pressedRef);
    if (StartDragOnSel(toggle, &noted, ToSel(pressedRef))) return;
    int32_t pos = 0;
    if (!noted && toggle && !ShiftDown() && CursorHit().kind != 0 && FindSelEntryOf(CursorHit(), &pos)) return;
  }
  // Cleared after the drag attempt, which needs the old selection to tell what the press may move.
  if (arrow && !ShiftDown() && !toggle) ClearSelMarks();
  SelItem item = ToSel(snapped);
  // When the snap chose a point but the cursor hit is an edge or some other item that is no point,
  // the cursor hit wins.
  if (item.kind != 0 && IsPointItem(item.kind) && !IsPointItem(CursorHit().kind) && CursorHit().kind != 0) {
    item = CursorHit();
  }
  if (item.kind == 0) {
    const SelItem& h = CursorHit();
    if (h.kind != 0 && h.kind != 41 && h.kind != 42) item = h;
  }
  if (item.kind != 0) {
    int32_t pos = 0;
    if (FindSelEntryOf(item, &pos) && !noted) {
      SelectEntryGroup(pos);
    } else {
      AddToSelection(item);
    }
  }
  // The marks of an added entry are drawn by the adding itself (XOR: drawn once).
  if (noted && WaitDragStart() && ToolEdits().moveSelection != nullptr) ToolEdits().moveSelection(PressPoint());
}

bool SelectIn3DByClick(Coord click) {
  if (CurWinKind() != 27 || !ToolClick().picking3D) return false;
  // Waiting before the pick means that a drag or a long hold returns false with the selection
  // untouched.
  if (!WaitClickNoDrag()) return false;
  SelItem picked{};
  const bool found = ToolEdits().pick3D != nullptr && ToolEdits().pick3D(CoordToPt(click), &picked) && picked.kind != 0;
  if (!ShiftDown()) ClearSelMarks();
  if (found) {
    int32_t pos = 0;
    if (FindSelEntryOf(picked, &pos)) SelectEntryGroup(pos);
    else AddToSelection(picked);
  }
  // True even when nothing was picked: the click has been used, and without Shift it has cleared
  // the selection.
  return true;
}

bool IsHitSelOfTool(const SelItem& item) {
  if (item.kind == 0) return false;
  int16_t sub = 0;
  const int16_t tool = KindToTool(&item, &sub);
  const int16_t cur = ToolCode() == 3 ? 410 : ToolCode();
  // For tool 3 an item passes when its tool is 410 or 3; for another tool the two codes must be
  // equal.
  if (tool != cur && !(ToolCode() == 3 && tool == 3)) return false;
  if (IsPointItem(item.kind) && item.kind != 6 && item.kind != 19) return false;
  const int32_t count = SelListCount();
  for (int32_t p = count; p >= 1; --p) {
    SelItem e{};
    // Indexes are counted per element type, so an equal index is not enough and the tool is
    // compared too. A matching entry that may not be edited does not end the search.
    if (!GetSelItem(p, &e) || e.kind == 0 || e.index != item.index) continue;
    int16_t s = 0;
    if (KindToTool(&e, &s) != tool) continue;
    if (CheckSelEditRight(e, 1, false) == 0) return true;
  }
  return false;
}

bool PickCamLink(Coord click) {
  const int32_t setInd = GetCurCamSet();
  if (setInd < 1 || setInd > GetElemCount(kCamSetType, nullptr, false)) return false;
  if (GetElemCount(kCamSetType, nullptr, false) <= 1) return false;
  const CamSet* set = reinterpret_cast<const CamSet*>(GetCamSetRec(setInd));
  if (set->head.state <= 0 || set->kind != kCamSetNetwork || set->link < 1) return false;
  int32_t n = 0;
  tb::Handle h = nullptr;
  if (!GetLinkMemo(set->link, nullptr, &n, &h) || h == nullptr) return false;
  const int32_t have = static_cast<int32_t>(tb::GetHandleSize(h) / static_cast<int32_t>(sizeof(CamLinkEntry)));
  // The count is cut to what the block really holds, so the loop does not read past its end: a
  // count of 5 with room for 3 entries becomes 3.
  if (n > have) n = have;
  int32_t number = 0;
  for (int32_t i = 0; i < n && number == 0; ++i) {
    CamLinkEntry e{};
    std::memcpy(&e, *h + static_cast<size_t>(i) * sizeof e, sizeof e);
    if (e.camA == 0 || e.camB == 0) continue;
    // The click has to equal the link's midpoint to within 0.0001 on both axes, so it must come in
    // already snapped. The number is the 1-based place in the list, and the skipped entries count
    // in it.
    if (std::fabs(e.mid.x - click.x) < kLinkEps && std::fabs(e.mid.y - click.y) < kLinkEps) number = i + 1;
  }
  // The block belongs to this function once GetLinkMemo has filled h. It is released before the
  // result is tested, so both outcomes free it.
  tb::DisposeHandle(h);
  if (number == 0) return false;
  SelItem last{};
  const int32_t lastPos = GetLastSelInd();
  // A link that is already the last selected entry is reported as picked without touching the
  // selection.
  if (lastPos > 0 && GetSelItem(lastPos, &last) && last.kind == kSelKindCamSet && last.part == number) return true;
  if (SelListCount() > 0 && lastPos > 0) ClearSelMarks();
  CursorHit() = SelItem{kSelKindCamSet, 0, static_cast<int16_t>(number), setInd};
  SelectByClick(click, false);
  UpdMenusForWindow(false);
  const int32_t newLast = GetLastSelInd();
  if (newLast > 0 && GetSelItem(newLast, &last) && last.kind != kSelKindCamSet) {
    SelectEntryGroup(newLast);
    UpdMenusForWindow(false);
  }
  return true;
}

void ShiftClickSelect(Coord click) {
  // The mouse and the snap work in the current port's coordinates, so the plan has to be the port
  // before the click is handled.
  if (tb::WindowPtr plan = FindWin(kWinKindPlan)) emu::MSetPort(reinterpret_cast<tb::GrafPtr>(plan));
  TypeSet kinds;
  GetToolTypeSet(&kinds, ToolCode());
  SnapRef pressedRef{};
  SnapClick(click, kinds, true, true, &pressedRef);
  bool noted = false;
  if (!StartDragOnSel(true, &noted, ToSel(pressedRef))) {
    // A copy, because the SelectByClick call below may change the shared cursor hit.
    const SelItem hit = CursorHit();
    int32_t pos = 0;
    const bool selected = hit.kind != 0 && FindSelEntryOf(hit, &pos);
    if (!ShiftDown() && !selected) ClearSelMarks();
    if (selected) SelectEntryGroup(pos);
    if (hit.kind != 0) SelectByClick(click, true);
  }
  UpdMenusForWindow(false);
}

void InstallSelectClick() {
  ToolHooks& t = ToolRoutines();
  t.selectionClick = [](Coord click) { SelectByClick(click, LoopState().shift != 0); };
  t.arrowClick3D = SelectIn3DByClick;
  t.cameraSetClick = PickCamLink;
  t.isHitSelOfTool = IsHitSelOfTool;
  t.pointInPoly = [](const SelItem& elem, Coord click, int16_t* edge) -> int16_t {
    const PolySubRec* ref = PolySubOf(elem);
    // An element without a polygon counts as outside, and *edge is left unwritten.
    if (ref == nullptr) return kPtOutside;
    int32_t e = 0;
    const int16_t r = PtInPolyRef(ref, click, &e);
    if (edge != nullptr) *edge = static_cast<int16_t>(e);
    return r;
  };
}
