/*
 * Creates level and elevation dimensions, each as a dimension record with value Notes that point
 * back to it. Records are reserved first, then filled and stored, and only then are their texts
 * worked out by index, after which the change is logged and the element drawn. An elevation
 * dimension comes either straight from the click or from a point collection that is sorted by
 * height and lined up under a placement point. The collection is the one shared with the linear
 * dimension tool, so it has to be ended before another input can begin with a clean list. The
 * settings live in two file-wide records that the makers copy from.
 */
#include "tools/lev_el_dim_tool.h"

#include <cmath>
#include <cstring>
#include <vector>

#include "base/handle_utils.h"
#include "base/layer_checks.h"
#include "base/screen_mapping.h"
#include "base/story_lookups.h"
#include "base/tools_typesets.h"
#include "database/element_tables.h"
#include "database/record_layouts.h"
#include "database/record_store.h"
#include "database/undo_log.h"
#include "dialogs/alerts.h"
#include "geom/elem_extents.h"
#include "platform/toolbox/misc.h"
#include "shell/point_input.h"
#include "tools/coord_lock.h"
#include "tools/cursor_snap.h"
#include "tools/dim_point_input.h"
#include "tools/dim_tool_hooks.h"
#include "tools/input_feedback.h"
#include "tools/input_services.h"
#include "tools/lin_dim_tool.h"
#include "tools/loop_tools.h"
#include "tools/snap_inputs.h"
#include "tools/tool_dispatch.h"
#include "tools/tool_records.h"
#include "windows/info_box.h"
#include "windows/prompt_stack.h"

namespace {

constexpr int16_t kLevDimTool = 14;
constexpr int16_t kElDimTool = 15;
constexpr uint8_t kInputPtKind = 34;
constexpr uint8_t kSignNoteKind = 8;  // marker kinds from here on have the sign note
constexpr uint8_t kLevDimOwner = 1;   // the Notes' owner kinds
constexpr uint8_t kElDimOwner = 2;
constexpr float kUpright = 1.5707963267948966f;
constexpr int16_t kHiddenNote = 319;
constexpr int16_t kPromptList = 521;
constexpr int16_t kFirstPrompt = 17;
constexpr int16_t kPointsPrompt = 18;
constexpr int16_t kPlacePrompt = 19;
constexpr int16_t kSingleMethod = 1;

LevDimSettings gLev;
ElDimSettings gEl;

// A value Note of a dimension with the dimension text settings.
Note NewValueNote(int32_t owner, uint8_t ownerKind, uint8_t subKind, int16_t layer) {
  // Pen, size and font come from the linear dimension settings, so a change there also shows in
  // new level and elevation values. The Note's text stays zeroed here; the callers store the Note
  // and then run the text update of its owner.
  const LinDimSettings& text = LinDimDefaults();
  Note n;
  std::memset(&n, 0, sizeof n);
  n.head.state = text.textPen;
  n.head.layer = layer;
  n.head.story = GetCurStory();
  n.head.unId = GetNewUnId();
  n.owner = owner;
  n.ownerKind = ownerKind;
  n.ownerSubKind = subKind;
  n.size = static_cast<float>(text.textSize);
  n.slant = kUpright;
  n.font = text.font;
  return n;
}

}  // namespace

// The live settings are handed out by reference: a change applies to the next dimension made,
// while stored ones keep the values copied into them.
LevDimSettings& LevDimDefaults() { return gLev; }
ElDimSettings& ElDimDefaults() { return gEl; }
void ResetLevElDimDefaults() {
  gLev = LevDimSettings{};
  gEl = ElDimSettings{};
}

void InstallLevElDimTools() {
  ToolRoutines().inputLevDim = InputLevDim;
  ToolRoutines().inputElDim = InputElDim;
}

void InputLevDim(Coord click, int32_t slabIndex) {
  if (!CheckToolLayer(gLev.layer, kLevDimTool)) return;
  // Each reservation is tried only when the one before it gave an index, so a zero note2 means a
  // failure at whichever stage. Nothing is written until all three are there.
  const int32_t ind = NewLevDimInd();
  const int32_t note1 = ind != 0 ? NewNoteInd() : 0;
  const int32_t note2 = note1 != 0 ? NewNoteInd() : 0;
  if (note2 == 0) return;
  const bool withSign = gLev.markerKind >= kSignNoteKind;

  LevDim d;
  std::memset(&d, 0, sizeof d);
  d.head.state = gLev.markerPen;
  d.head.layer = gLev.layer;
  d.head.story = GetCurStory();
  d.head.unId = GetNewUnId();
  d.style = gLev.markerKind;
  d.frame = gLev.frame;
  d.pt = click;
  d.angle = gLev.angle;
  d.markerSize = gLev.markerSize;
  d.note1 = note1;
  // The second Note is linked only for a marker kind with a sign: kind 7 stores 0 here, kind 8 the
  // index.
  d.note2 = withSign ? note2 : 0;
  d.level = GetStoryLevel(GetCurStory());
  // The index is checked against the range before the record is read, and the record's state must
  // be above 0. Otherwise the dimension stays unlinked and keeps the current story's level.
  const bool slab = slabIndex >= 1 && slabIndex <= GetElemCount(kCeilType, nullptr, false) &&
                    GetCeilRec(slabIndex) != nullptr && GetCeilRec(slabIndex)->state > 0;
  if (slab) {
    Ceil c;
    std::memcpy(&c, GetCeilRec(slabIndex), sizeof c);
    d.ceil = slabIndex;
    d.word140 = static_cast<uint32_t>(c.head.unId);
    // The slab's own story counts, not the current one: a story at 3.0 and an elevation of 0.2
    // give 3.2.
    d.level = GetStoryLevel(c.head.story) + c.elev;
    Coord centre{};
    GetPolyBoxCenter(&c.poly, &centre);
    // The click is kept relative to the centre of the slab's box: a click at (5, 3) with the
    // centre at (4, 1) gives (1, 2).
    d.rsv144 = Coord{click.x - centre.x, click.y - centre.y};
  }
  PutLevDimRec(ind, &d);

  Note first = NewValueNote(ind, kLevDimOwner, 1, gLev.layer);
  PutNoteRec(note1, &first);
  if (withSign) {
    Note sign = NewValueNote(ind, kLevDimOwner, 2, gLev.layer);
    PutNoteRec(note2, &sign);
  }
  // The routine gets only the index, so the dimension and its Notes must already be stored.
  DimToolRoutines().updLevDimText(ind);
  SetCoordLock(kLockNone);
  LogOneChangeStep(kLevDimChange, ind);
  DrawNewElem(kLevDimType, ind);
}

int32_t MakeElDim(Coord pt) {
  if (MemFullFlag() != 0) return 0;
  const int32_t ind = NewElDimInd();
  const int32_t note = ind != 0 ? NewNoteInd() : 0;
  if (note == 0) {
    // The flag also tells the loop in InputElDimPoints to stop, since the index returned here is
    // not looked at there.
    SetMemFullFlag();
    return 0;
  }
  ElDim d;
  std::memset(&d, 0, sizeof d);
  d.head.state = gEl.markerPen;
  d.head.layer = gEl.layer;
  d.head.story = GetCurStory();
  d.head.unId = GetNewUnId();
  d.pen = gEl.pen;
  d.markerKind = gEl.markerKind;
  d.sizeSel = gEl.sizeSel;
  d.fill = gEl.fill;
  d.markerDir = gEl.markerDir;
  d.option2 = gEl.option2;
  d.note = note;
  d.pt = pt;
  d.markerSize = gEl.markerSize;
  d.extLeft = gEl.extLeft;
  d.extRight = gEl.extRight;
  PutElDimRec(ind, &d);
  Note n = NewValueNote(ind, kElDimOwner, 0, gEl.layer);
  PutNoteRec(note, &n);
  // Both updates find the dimension by its index, so they follow the storing of the record and its
  // Note.
  DimToolRoutines().updElDimText(ind);
  DimToolRoutines().updElDimGeom(ind);
  SetCoordLock(kLockNone);
  // No step is opened here. Both callers in this file put BeginToolStep and EndToolStep around the
  // call, so a whole row of dimensions shares one step.
  LogElemChange(kElDimChange, ind);
  DrawNewElem(kElDimType, ind);
  return ind;
}

// The empty item means that the collection is not told which element the click was snapped to.
bool AddElDimPoint(Coord pt, tb::Point pixel) { return AddDimPoint(pt, pixel, SelItem{}); }

bool ElDimPointStep(Coord click, tb::Point pixel, const SelItem& hit) {
  if (hit.kind == kInputPtKind) {
    // Sub-index n + 1 names collected point n; sub-index 1 is the input's own fixed point.
    if (hit.part < 2 || !RemoveDimPoint(hit.part - 1)) tb::SysBeep(1);
    // True even after the beep: a refused click does not end the input, and the loop goes on to
    // ask the next point.
    return true;
  }
  return AddElDimPoint(click, pixel);
}

uint8_t WaitNextElDimPoint(Coord* pt, bool* finished) { return WaitNextDimPoint(pt, finished); }

void EndElDimInput() { EndDimInput(); }

namespace {

// The click snapped with the point kinds of the input: the hit (kind 0 none); pt and pix move onto it.
SelItem SnapElDimPoint(Coord* pt, tb::Point* pix) {
  SnapInputs().modelPtValid = true;
  SnapRef ref{};
  SnapCursorPt(pix, pt, nullptr, &PickKinds(), &ref, false, false);
  return SelItem{ref.kind, ref.flag, ref.sub, ref.index};
}

// The multi-point method from the click; the input is ended in every case.
void InputElDimPoints(Coord click) {
  if (!BeginDimPoints()) return;
  SetInputIndicators(1, 0);
  Coord at = click;
  bool ok = true;
  // With the mouse-up click method the first point is asked before the collection starts.
  if (LoopTools().clickMethod == 2) {
    PushPrompt(kPromptList, kFirstPrompt, 0);
    SnapInfo snap{};
    ok = GetInputPoint(&at, &snap) != 0;
    PopPrompt();
  }
  bool finished = false;
  uint8_t result = ok ? 1 : 0;
  if (ok) {
    PushPrompt(kPromptList, kPointsPrompt, 0);
    for (;;) {
      tb::Point pix = CoordToPt(at);
      const SelItem hit = SnapElDimPoint(&at, &pix);
      if (!ElDimPointStep(at, pix, hit)) return;  // memory ran out: the input was ended
      result = WaitNextElDimPoint(&at, &finished);
      // A double click leaves the loop with a non-zero result and goes on to the placement; the
      // point it came with is not passed to ElDimPointStep. A cancel gives 0 and drops the
      // collection.
      if (result == 0 || finished) break;
    }
    PopPrompt();
  }
  // One valid point is enough here, whereas a linear dimension needs two.
  if (result == 0 || DimValidCount() < 1) {
    EndElDimInput();
    return;
  }
  PushPrompt(kPromptList, kPlacePrompt, 0);
  SetFeedbackCursors(30, 8, 11, 14, 17, 20);
  Coord place{};
  SnapInfo snap{};
  const uint8_t placed = GetInputPoint(&place, &snap);
  PopPrompt();
  if (placed == 0) {
    EndElDimInput();
    return;
  }
  CompactDimPoints();
  // Copied out because the sort reorders and shortens its arrays. The collected points are
  // numbered from 1.
  std::vector<DimPtEntry> points;
  for (int32_t n = 1; n <= DimPointCount(); ++n) points.push_back(*DimPointAt(n));
  std::vector<DimPosEntry> positions(points.size(), DimPosEntry{});
  int32_t count = static_cast<int32_t>(points.size());
  // Measuring downwards makes the ascending sort run from top to bottom. With the placement at y =
  // 10, points at y = 4 and y = 12 get the positions 6 and -2; the one at 12 comes first, and 10 -
  // 6 leads back to 4. Points at equal height merge into one.
  const Coord down{0.0, -1.0};
  SortDimPoints(points.data(), positions.data(), &count, place, down);
  if (count > 0) {
    BeginToolStep(kElDimTool);
    for (int32_t i = 0; i < count && MemFullFlag() == 0; ++i) {
      MakeElDim(Coord{place.x + down.x * positions[static_cast<size_t>(i)].pos,
                      place.y + down.y * positions[static_cast<size_t>(i)].pos});
    }
    EndToolStep(kElDimTool);
    // Told once after the whole row, not for each dimension.
    if (IsToolLayerHidden(gEl.layer)) NoteAlertStr(kHiddenNote, 0, false);
  }
  EndElDimInput();
}

}  // namespace

void InputElDim(Coord click) {
  if (!CheckToolLayer(gEl.layer, kElDimTool)) return;
  if (GetToolMethods().elevDimMethod == kSingleMethod) {
    BeginToolStep(kElDimTool);
    MakeElDim(click);
    EndToolStep(kElDimTool);
    if (IsToolLayerHidden(gEl.layer)) NoteAlertStr(kHiddenNote, 0, false);
    return;
  }
  InputElDimPoints(click);
}
