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
#include "dimensions/dim_services.h"
#include "edit/edit_command_services.h"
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
constexpr int16_t kSetNextLink = 1221;  // DimElem field code: the next point of the chain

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
    case kAngDimType: RmveAngDim(ind); break;
    case kDimType: RmveDim(ind); break;
    case kHatchType: RmveHatch(ind); break;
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
  ClearMemFullFlag();
  HideSelMarks();
  BegUndoStep(name);
  const int32_t n = SelListCount();
  for (int32_t pos = 1; pos <= n; ++pos) {
    SelItem item{};
    ElemTypeCode type = 0;
    if (!GetSelItem(pos, &item) || !Qualifies(item, types, &type)) continue;
    if (!differs(type, item.index, value)) continue;
    const int16_t logCode = type == kCircType ? static_cast<int16_t>(kCircChange) : code;
    const int32_t newInd = NewElemIndOfType(type);
    if (newInd == 0) {
      SetMemFullFlag();
      break;
    }
    if (!build(type, item.index, newInd, value) || MemFullFlag() != 0) {
      // The half-made copy and what it owns go for good; the step is rolled back below.
      FreeRemovedElem(logCode, newInd);
      SetMemFullFlag();
      break;
    }
    DrawMode(type, item.index, true);
    RemoveOld(type, item.index);
    LogElemChange(logCode, newInd);
    DrawMode(type, newInd, false);
    RemapSel(type, item.index, newInd);
  }
  // A step that ran out of memory is closed, the program beeps and the whole step is undone (the
  // selection is emptied with it).
  const bool failed = MemFullFlag() != 0;
  CloseStepOrRollBack(name);
  if (!failed) UpdSelMarks();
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

// A copy of a note for a new owner; 0 when it cannot be made.
int32_t CopyNoteTo(int32_t note, int32_t owner) {
  if (note < 1 || note > CountOf(kNoteType)) return 0;
  const int32_t ind = NewNoteInd();
  if (ind == 0) return 0;
  Note n = ReadRec<Note>(kNoteType, note);
  n.owner = owner;
  PutNoteRec(ind, &n);
  return ind;
}

// ---- Radial dimensions ----

bool RadOptionDiffers(ElemTypeCode type, int32_t ind, const void* value) {
  return (ReadRec<RadDim>(type, ind).hasPt4 != 0) != (*static_cast<const uint8_t*>(value) != 0);
}

bool BuildRadDimCopy(ElemTypeCode type, int32_t oldInd, int32_t newInd, const void* value) {
  RadDim c = ReadRec<RadDim>(type, oldInd);
  const int32_t note = c.note;
  c.note = note > 0 ? CopyNoteTo(note, newInd) : 0;
  c.hasPt4 = *static_cast<const uint8_t*>(value) != 0 ? 1 : 0;
  UpdRadDimBox(&c);
  PutRadDimRec(newInd, &c);
  return note <= 0 || c.note != 0;
}

// ---- Angle dimensions ----

bool AngDirDiffers(ElemTypeCode type, int32_t ind, const void* value) {
  return (ReadRec<AngDim>(type, ind).direction != 0) != (*static_cast<const uint8_t*>(value) != 0);
}

bool BuildAngDimCopy(ElemTypeCode type, int32_t oldInd, int32_t newInd, const void* value) {
  AngDim c = ReadRec<AngDim>(type, oldInd);
  const int32_t note = c.note;
  c.note = note > 0 ? CopyNoteTo(note, newInd) : 0;
  c.direction = *static_cast<const uint8_t*>(value) != 0 ? 1 : 0;
  UpdAngDimBox(&c);
  PutAngDimRec(newInd, &c);
  return note <= 0 || c.note != 0;
}

// ---- Linear dimensions: the chain mode ----

bool DimModeDiffers(ElemTypeCode type, int32_t ind, const void* value) {
  return ReadRec<Dim>(type, ind).chainMode != *static_cast<const uint8_t*>(value);
}

// The dimension with a copy of its chain of points and their notes; the copy's points name the
// copy as their dimension.
bool BuildDimCopy(ElemTypeCode type, int32_t oldInd, int32_t newInd, const void* value) {
  Dim c = ReadRec<Dim>(type, oldInd);
  int32_t e = c.firstDimElem;
  c.firstDimElem = 0;
  c.chainMode = *static_cast<const uint8_t*>(value);
  PutDimRec(newInd, &c);
  const int32_t count = CountOf(kDimElemType);
  int32_t prevCopy = 0;
  bool ok = true;
  for (int32_t steps = 0; ok && steps < count && e >= 1 && e <= count; ++steps) {
    DimElem d = ReadRec<DimElem>(kDimElemType, e);
    const int32_t next = d.nextLink;
    const int32_t ci = NewDimElemInd();
    if (ci == 0) return false;
    const int32_t n1 = d.note1, n2 = d.note2;
    d.note1 = n1 > 0 ? CopyNoteTo(n1, ci) : 0;
    d.note2 = n2 > 0 ? CopyNoteTo(n2, ci) : 0;
    ok = (n1 <= 0 || d.note1 != 0) && (n2 <= 0 || d.note2 != 0);
    d.dim = newInd;
    d.nextLink = 0;
    if (prevCopy != 0) {
      d.prevLink = prevCopy;
      d.prevLink2 = prevCopy;
    }
    PutDimElemRec(ci, &d);
    if (prevCopy != 0) {
      SetDimElemField(prevCopy, kSetNextLink, &ci);
    } else {
      Dim* nd = reinterpret_cast<Dim*>(GetDimRec(newInd));
      nd->firstDimElem = ci;
      UpdElemCheckSum(nd, false);
    }
    prevCopy = ci;
    e = next;
  }
  if (!ok) return false;
  RecalcDimChain(newInd);
  UpdDimTexts(newInd, 3);
  return true;
}

// ---- Fills: the area text switched off or on ----

bool AreaOffDiffers(ElemTypeCode type, int32_t ind, const void* value) {
  return (ReadRec<Hatch>(type, ind).hideArea != 0) != (*static_cast<const uint8_t*>(value) != 0);
}

bool BuildHatchCopy(ElemTypeCode type, int32_t oldInd, int32_t newInd, const void* value) {
  Hatch c = ReadRec<Hatch>(type, oldInd);
  const int32_t note = c.areaNote, label = c.label;
  c.areaNote = 0;
  c.label = 0;
  if (c.poly.poly != 0) CopyPoly(&c.poly.poly);
  bool ok = c.poly.poly != 0;
  if (ok && note > 0) ok = (c.areaNote = CopyNoteTo(note, newInd)) != 0;
  if (ok && label > 0) ok = (c.label = DupLabel(label, newInd, 0, 0)) != 0;
  const bool off = *static_cast<const uint8_t*>(value) != 0;
  c.hideArea = off ? 1 : 0;
  c.value205 = 0.0;
  if (off) {
    c.textPt = Coord{0.0, 0.0};
  } else if (ok) {
    // The area text goes to the centre of the fill's own extent (the box without the text point).
    c.head.state = 1;
    c.hideArea = 1;
    UpdHatchBox(&c);
    c.textPt = Coord{(c.box.xMin + c.box.xMax) / 2.0, (c.box.yMin + c.box.yMax) / 2.0};
    c.hideArea = 0;
    UpdHatchBox(&c);
  }
  PutHatchRec(newInd, &c);
  return ok;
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

void SetSelAngDimDir(uint8_t dir) {
  ReplaceSelected(kAngDimChange, {kAngDimType}, &dir, AngDirDiffers, BuildAngDimCopy);
}

void SetSelDimMode(uint8_t mode) {
  ReplaceSelected(kDimChange, {kDimType}, &mode, DimModeDiffers, BuildDimCopy);
}

void SetSelHatchAreaOff(uint8_t off) {
  ReplaceSelected(kHatchChange, {kHatchType}, &off, AreaOffDiffers, BuildHatchCopy);
}

// Not built yet: noted as stand-in calls (base/standin_calls.h).
void SetSelWallRefKind(uint8_t kind) { RecordStandInCall("SetSelWallRefKind", kind); }
void SetSelColuOption(uint8_t option) { RecordStandInCall("SetSelColuOption", option); }
