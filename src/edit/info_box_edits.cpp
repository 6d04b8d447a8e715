#include "edit/info_box_edits.h"

#include <cstring>
#include <initializer_list>

#include "base/handle_utils.h"
#include "base/standin_calls.h"
#include "base/tools_typesets.h"
#include "database/elem_links.h"
#include "database/element_tables.h"
#include "database/groups.h"
#include "database/heap_blocks.h"
#include "database/record_store.h"
#include "database/selection.h"
#include "database/undo_log.h"
#include "geom/elem_extents.h"
#include "plandraw/plan_draw_services.h"
#include "plandraw/selection_marks.h"
#include "settings/default_settings.h"
#include "shell/edit_rights.h"
#include "shell/main_loop.h"
#include "windows/window_list.h"
#include "windows/window_updates.h"

namespace {

constexpr int16_t kUndoNameBase = 500;

template <typename T>
T ReadRec(ElemTypeCode type, int32_t ind) {
  T rec;
  std::memcpy(&rec, GetElemRec(type, ind), sizeof rec);
  return rec;
}

int32_t CountOf(ElemTypeCode type) { return GetElemCount(type, nullptr, false); }

void DrawMode(ElemTypeCode type, int32_t ind, bool erase) {
  const uint8_t was = EraseMode();
  EraseMode() = erase ? 1 : 0;
  DrwElem(type, ind);
  EraseMode() = was;
}

// A selection entry the edit may change: one of the row's types, in its table, live, editable by the
// user and in no group in force.
bool Qualifies(const SelItem& item, std::initializer_list<ElemTypeCode> types, ElemTypeCode* type) {
  if (item.kind == 0) return false;
  const ElemTypeCode t = KindToTypeCode(item.kind);
  bool ofRow = false;
  for (ElemTypeCode r : types) ofRow = ofRow || r == t;
  if (!ofRow || item.index < 1 || item.index > CountOf(t)) return false;
  if (GetElemRec(t, item.index)->state <= 0) return false;
  if (CheckElemEditRight(t, item.index, 2, false) != kEditRightOk) return false;
  if (GetElemTopGroup(t, item.index) != 0) return false;
  *type = t;
  return true;
}

// Every selection entry of the old element now names its copy.
void RemapSel(ElemTypeCode type, int32_t oldInd, int32_t newInd) {
  const int32_t n = SelListCount();
  for (int32_t pos = 1; pos <= n; ++pos) {
    SelItem* item = GetSelItemPtr(pos);
    if (item == nullptr || item->kind == 0 || item->index != oldInd) continue;
    if (KindToTypeCode(item->kind) == type) item->index = newInd;
  }
  if (IsElemSelFlagged(type, oldInd)) {
    SetElemSelFlag(type, oldInd, false);
    SetElemSelFlag(type, newInd, true);
  }
}

// The copy of an element with the new value. build fills the copy (from the old record) and the
// records it owns; false leaves the loop (no memory). It returns the new index through *newInd.
using BuildCopy = bool (*)(ElemTypeCode type, int32_t oldInd, int32_t newInd, const void* value);
using Differs = bool (*)(ElemTypeCode type, int32_t ind, const void* value);

void RemoveOld(ElemTypeCode type, int32_t ind) {
  switch (type) {
    case kLineType: RmveLine(ind); break;
    case kArcType: RmveArc(ind); break;
    case kCircType: RmveCirc(ind); break;
    case kSplineType: RmveSpline(ind); break;
    case kWordType: RmveWord(ind); break;
    case kRadDimType: RmveRadDim(ind); break;
    default: break;
  }
}

// Frame of the edits that replace each changed element by a changed copy inside one undo step: the
// copy is built and stored, the old element erased and removed, the copy logged and drawn, and the
// selection moved to the copy. A copy that cannot be made ends the loop; what was done stays in the
// step.
void ReplaceSelected(int16_t code, std::initializer_list<ElemTypeCode> types, const void* value, Differs differs,
                     BuildCopy build) {
  if (SelListCount() == 0) return;
  const int16_t name = static_cast<int16_t>(kUndoNameBase + code);
  HideSelMarks();
  BegUndoStep(name);
  const int32_t n = SelListCount();
  for (int32_t pos = 1; pos <= n; ++pos) {
    SelItem item{};
    ElemTypeCode type = 0;
    if (!GetSelItem(pos, &item) || !Qualifies(item, types, &type)) continue;
    if (!differs(type, item.index, value)) continue;
    const int32_t newInd = NewElemIndOfType(type);
    if (newInd == 0) break;
    if (!build(type, item.index, newInd, value) || MemFullFlag() != 0) break;
    DrawMode(type, item.index, true);
    RemoveOld(type, item.index);
    LogElemChange(type == kCircType ? static_cast<int16_t>(kCircChange) : code, newInd);
    DrawMode(type, newInd, false);
    RemapSel(type, item.index, newInd);
  }
  EndUndoStep(name);
  UpdSelMarks();
}

// ---- Arrows of lines, arcs and splines ----

int32_t ArrowOf(ElemTypeCode type, int32_t ind) {
  switch (type) {
    case kLineType: return ReadRec<Line>(type, ind).arrow;
    case kArcType:
    case kCircType: return ReadRec<Arc>(type, ind).arrow;
    case kSplineType: return ReadRec<Spline>(type, ind).arrow;
    default: return 0;
  }
}

// The arrow kind of an element: that of its live Arrow record, 0 without one.
uint8_t ElemArrowKind(ElemTypeCode type, int32_t ind) {
  const int32_t a = ArrowOf(type, ind);
  if (a < 1 || a > CountOf(kArrowType)) return 0;
  const int8_t s = GetElemRec(kArrowType, a)->state;
  return s >= 1 && s <= 3 ? static_cast<uint8_t>(s) : 0;
}

int16_t ToolOfType(ElemTypeCode type) {
  return type == kLineType ? 21 : type == kSplineType ? 23 : 22;
}

bool ArrowDiffers(ElemTypeCode type, int32_t ind, const void* value) {
  return ElemArrowKind(type, ind) != *static_cast<const uint8_t*>(value);
}

// A new Arrow record of the kind from the element's arrow block (its own Arrow record, or the tool's
// block when it has none); 0 for kind 0, -1 when it cannot be made.
int32_t NewArrowOfKind(ElemTypeCode type, int32_t ind, uint8_t kind) {
  if (kind == 0) return 0;
  Arrow block{};
  const int32_t own = ArrowOf(type, ind);
  if (own >= 1 && own <= CountOf(kArrowType)) {
    block = ReadRec<Arrow>(kArrowType, own);
  } else if (const Arrow* t = GetToolArrowBlock(ToolOfType(type)); t != nullptr) {
    block = *t;
  }
  block.head.state = static_cast<int8_t>(kind);
  const int32_t made = NewArrowFromLine(&block, false);
  return made > 0 ? made : -1;
}

bool BuildArrowCopy(ElemTypeCode type, int32_t oldInd, int32_t newInd, const void* value) {
  const int32_t arrow = NewArrowOfKind(type, oldInd, *static_cast<const uint8_t*>(value));
  if (arrow < 0) return false;
  switch (type) {
    case kLineType: {
      Line c = ReadRec<Line>(type, oldInd);
      c.arrow = arrow;
      PutLineRec(newInd, &c);
      return true;
    }
    case kArcType:
    case kCircType: {
      Arc c = ReadRec<Arc>(type, oldInd);
      c.arrow = arrow;
      if (type == kArcType) {
        PutArcRec(newInd, &c);
      } else {
        PutCircRec(newInd, &c);
      }
      return true;
    }
    case kSplineType: {
      Spline c = ReadRec<Spline>(type, oldInd);
      DupBezierMemo(&c.bezier);
      if (c.bezier == 0) return false;
      c.arrow = arrow;
      PutSplineRec(newInd, &c);
      return true;
    }
    default: return false;
  }
}

// ---- Text alignment ----

bool JustDiffers(ElemTypeCode type, int32_t ind, const void* value) {
  return ReadRec<Word>(type, ind).just != *static_cast<const int16_t*>(value);
}

bool BuildWordCopy(ElemTypeCode type, int32_t oldInd, int32_t newInd, const void* value) {
  Word c = ReadRec<Word>(type, oldInd);
  if (c.text != 0) {
    DupTextMemo(&c.text);
    if (c.text == 0) return false;
  }
  c.just = *static_cast<const int16_t*>(value);
  PutWordRec(newInd, &c);
  return true;
}

// ---- Radial dimensions ----

bool RadOptionDiffers(ElemTypeCode type, int32_t ind, const void* value) {
  return (ReadRec<RadDim>(type, ind).hasPt4 != 0) != (*static_cast<const uint8_t*>(value) != 0);
}

bool BuildRadDimCopy(ElemTypeCode type, int32_t oldInd, int32_t newInd, const void* value) {
  RadDim c = ReadRec<RadDim>(type, oldInd);
  if (c.note >= 1 && c.note <= CountOf(kNoteType)) {
    const int32_t note = NewNoteInd();
    if (note == 0) return false;
    Note n = ReadRec<Note>(kNoteType, c.note);
    n.owner = newInd;
    PutNoteRec(note, &n);
    c.note = note;
  }
  c.hasPt4 = *static_cast<const uint8_t*>(value) != 0 ? 1 : 0;
  UpdRadDimBox(&c);
  PutRadDimRec(newInd, &c);
  return true;
}

}  // namespace

bool InfoBoxEditAllowed() {
  const MainLoopState& s = LoopState();
  if (s.firstPointInput != 0 || s.furtherPointInput != 0 || s.longOperation != 0) return false;
  if (GetWinKind(CurWin()) != kWinKindPlan) return false;
  return GetLastSelInd() != 0;
}

void SetSelLineArrows(uint8_t kind) {
  ReplaceSelected(kLineChange, {kLineType}, &kind, ArrowDiffers, BuildArrowCopy);
}

void SetSelArcArrows(uint8_t kind) {
  ReplaceSelected(kArcChange, {kArcType, kCircType}, &kind, ArrowDiffers, BuildArrowCopy);
}

void SetSelSplineArrows(uint8_t kind) {
  ReplaceSelected(kSplineChange, {kSplineType}, &kind, ArrowDiffers, BuildArrowCopy);
}

void SetSelWordJust(int16_t just) {
  ReplaceSelected(kWordChange, {kWordType}, &just, JustDiffers, BuildWordCopy);
}

void SetSelRadDimOption(uint8_t option) {
  ReplaceSelected(kRadDimChange, {kRadDimType}, &option, RadOptionDiffers, BuildRadDimCopy);
}

// Not built yet: noted as stand-in calls (base/standin_calls.h).
void SetSelWallRefKind(uint8_t kind) { RecordStandInCall("SetSelWallRefKind", kind); }
void SetSelColuOption(uint8_t option) { RecordStandInCall("SetSelColuOption", option); }
void SetSelDimMode(uint8_t mode) { RecordStandInCall("SetSelDimMode", mode); }
void SetSelAngDimDir(uint8_t dir) { RecordStandInCall("SetSelAngDimDir", dir); }
void SetSelHatchAreaOff(uint8_t off) { RecordStandInCall("SetSelHatchAreaOff", off); }
