#include "dimensions/dim_point_cmds.h"

#include <cmath>
#include <cstring>
#include <vector>

#include "base/screen_mapping.h"
#include "base/story_lookups.h"
#include "base/tools_typesets.h"
#include "database/elem_links.h"
#include "database/element_tables.h"
#include "database/record_store.h"
#include "database/selection.h"
#include "database/undo_log.h"
#include "dimensions/assoc_dims.h"
#include "dimensions/dim_chain.h"
#include "dimensions/dim_layout.h"
#include "dimensions/dim_markers.h"
#include "dimensions/dim_refs.h"
#include "geom/elem_extents.h"
#include "geom/geom_tolerances.h"
#include "geom/wall_geometry.h"
#include "plandraw/selection_marks.h"
#include "database/edit_rights.h"
#include "tools/cursor_snap.h"
#include "tools/loop_tools.h"
#include "tools/tool_dispatch.h"

namespace {

constexpr int32_t kFirstTextPrev = -32767;
constexpr uint8_t kDimKind = 20;
constexpr int16_t kNoteAngleField = 1205;

// The element kinds a new dimension point may snap to.
constexpr int16_t kPointKinds[] = {1, 2, 3, 55, 21, 56, 52, 10, 39, 45, 8, 5, 11, 13, 15, 22, 44, 25, 27, 29, 32};

bool LiveDim(int32_t i) { return IsInElemTable(kDimType, i) && GetDimRec(i)->state > 0; }
bool LivePoint(int32_t i) { return IsInElemTable(kDimElemType, i) && GetDimElemRec(i)->state > 0; }
DimElem* PointAt(int32_t i) { return reinterpret_cast<DimElem*>(GetDimElemRec(i)); }
Dim* DimAt(int32_t i) { return reinterpret_cast<Dim*>(GetDimRec(i)); }

void FreeRec(ElemTypeCode type, int32_t ind) {
  if (IsInElemTable(type, ind)) GetElemRec(type, ind)->state = 0;
}

// The dimension of the last selection entry; 0 when that entry is not a live dimension.
int32_t SelectedDim() {
  SelItem item{};
  if (!GetSelItem(GetLastSelInd(), &item) || item.kind != kDimKind || !LiveDim(item.index)) return 0;
  return item.index;
}

bool MayEdit(int32_t dimInd) { return CheckElemEditRight(kDimType, dimInd, 2, false) == 0; }

// The input reference as a dimension point reference.
DimRef InputRef() {
  const SelItem& hit = CursorHit();
  return DimRef{hit.kind, hit.inHole, hit.part, hit.index};
}

// Stores at ind the value Note of a new point: a copy of the Note from (a blank Note when from names
// none) owned by owner, with the text "???", no raised text and a new unique id.
void FillNewNote(int32_t from, int32_t ind, int32_t owner) {
  Note n{};
  if (IsInElemTable(kNoteType, from) && from > 0) std::memcpy(&n, GetNoteRec(from), sizeof n);
  n.owner = owner;
  std::memset(n.text, 0, sizeof n.text);
  std::strcpy(n.text, "???");
  std::memset(n.suffix, 0, sizeof n.suffix);
  n.head.index = 0;
  n.head.unId = GetNewUnId();
  PutNoteRec(ind, &n);
}

// The selection after the dimension oldDim was replaced by newDim (and, when given, gone was dropped):
// its entries name the new dimension, entries of the dropped one and of dimension points and
// segments are emptied, and the marks are drawn again.
void RepointSelection(int32_t oldDim, int32_t newDim, int32_t gone) {
  const int32_t n = SelListCount();
  for (int32_t pos = 1; pos <= n; ++pos) {
    SelItem* it = GetSelItemPtr(pos);
    if (it == nullptr) continue;
    if (it->kind == kDimKind && it->index == oldDim) {
      it->index = newDim;
    } else if ((it->kind == kDimKind && gone != 0 && it->index == gone) || it->kind == 48 || it->kind == 49) {
      *it = SelItem{};
    }
  }
  UpdSelMarks();
}

// The unit direction of a clicked wall (Wall or Wall2); false when the reference names none.
bool WallDir(const DimRef& ref, Coord* dir) {
  if (ref.kind == 2) {
    if (!IsInElemTable(kWallType, ref.index) || GetWallRec(ref.index)->state <= 0) return false;
    const Wall* w = reinterpret_cast<const Wall*>(GetWallRec(ref.index));
    *dir = Coord{w->dirX, w->dirY};
    return true;
  }
  if (!IsInElemTable(kWall2Type, ref.index) || GetWall2Rec(ref.index)->state <= 0) return false;
  const Wall2* w = reinterpret_cast<const Wall2*>(GetWall2Rec(ref.index));
  const double len = std::hypot(w->endC.x - w->begC.x, w->endC.y - w->begC.y);
  if (!(len > 0.0)) return false;
  *dir = Coord{(w->endC.x - w->begC.x) / len, (w->endC.y - w->begC.y) / len};
  return true;
}

// The point of one face of a clicked wall (part 10 the first face, 20 the other).
Coord WallFacePoint(const DimRef& ref, int16_t part) {
  Coord p{};
  if (ref.kind == 2) GetWallFaceMid(ref.index, part == 20 ? 1 : 0, &p);
  else GetWall2FaceMid(ref.index, part == 20 ? 1 : 0, &p);
  return p;
}

// The points of the copy are put in order along its line and, when some remain, their texts renewed.
void FinishChain(int32_t dimInd) {
  if (SortDimChain(dimInd)) {
    RecalcDimChain(dimInd);
    UpdDimTexts(dimInd, 1);
  }
}

// A text direction read from left to right: a direction in (pi/2 + 0.0001, 3 pi/2 + 0.0001) turns by
// half a turn; the angle stays in 0 .. 2 pi.
double ReadableAngle(Coord dir) {
  double a = std::atan2(dir.y, dir.x);
  if (a < 0.0) a += kTwoPi;
  if (a > kPi / 2 + 0.0001 && a < 3 * kPi / 2 + 0.0001) a += kPi;
  if (a > kTwoPi) a -= kTwoPi;
  return a;
}

}  // namespace

bool AppendDimPoint(int32_t dimInd, Coord point) {
  if (!LiveDim(dimInd)) return false;
  const std::vector<int32_t> chain = DimChainPoints(dimInd);
  if (chain.empty()) return false;
  const int32_t n = NewDimElemInd();
  if (n == 0) return false;
  const int32_t note = NewNoteInd();
  if (note == 0) {
    FreeRec(kDimElemType, n);
    return false;
  }
  const int32_t first = chain.front(), last = chain.back();
  DimElem f;
  std::memcpy(&f, PointAt(first), sizeof f);
  f.prevLink -= 1;  // the first point counts the points of the chain (negated)
  PutDimElemRec(first, &f);

  DimElem l;
  std::memcpy(&l, PointAt(last), sizeof l);
  DimElem p = l;
  p.ref = InputRef();
  // A point on a spline's own curve (not one of its control points) cannot be followed.
  if (p.ref.kind == 44 && p.ref.part >= 10000) p.ref.kind = 0;
  const SelItem asItem{p.ref.kind, p.ref.flag, p.ref.part, p.ref.index};
  p.refValid = static_cast<uint32_t>(p.ref.kind != 0 ? GetSelElemUnId(&asItem) : 0);
  p.measuredPt = point;
  p.note1 = note;
  p.note2 = 0;
  p.prevLink = last;
  p.prevLink2 = kFirstTextPrev;
  p.nextLink = 0;
  p.witnessLen = std::fabs(p.witnessLen);
  p.head.story = GetCurStory();
  p.head.index = 0;
  p.head.unId = GetNewUnId();
  p.linkChanged = 0;
  PutDimElemRec(n, &p);
  l.nextLink = n;
  PutDimElemRec(last, &l);
  FillNewNote(l.note1, note, n);
  UpdDimPoint(PointAt(n), false, false, false);
  return true;
}

void EndDimPointCmd(int32_t oldDim, int32_t newDim) {
  if (LiveDim(newDim)) DrawDimElem(kDimType, newDim, false);
  TrimUndoLog();
  LogElemChange(kStepBegCode, kAddDimPointCmd);
  if (newDim != oldDim) RmveDim(oldDim);
  if (LiveDim(newDim)) LogElemChange(kDimChange, newDim);
  CloseUndoStep(kAddDimPointCmd, false, true);
  RepointSelection(oldDim, newDim, 0);
}

void AddDimPoint() {
  const int32_t b = SelectedDim();
  if (b == 0 || !MayEdit(b)) return;
  // The click snapped again to the kinds a dimension point can measure.
  TypeSet kinds;
  EmptyTypeSet(&kinds);
  for (int16_t k : kPointKinds) AddToTypeSet(&kinds, k);
  const Coord input = LoopTools().inputPoint;
  Coord snapped = input;
  tb::Point pt = CoordToPt(input);
  SnapRef hit{};
  const SnapResult code = SnapCursorPt(&pt, &snapped, nullptr, &kinds, &hit, false, false);
  if (code > 2) hit.kind = 0;
  CursorHit() = SelItem{hit.kind, hit.flag, hit.sub, hit.index};

  int32_t copy = b;
  DupDimChain(&copy, false, true, false);
  if (copy == 0 || !LiveDim(copy)) return;
  FlushSelMarks();
  DrawDimElem(kDimType, b, true);

  DimRef ref = InputRef();
  Coord point = input;
  bool append = true;
  if (ref.kind == 2 || ref.kind == 21) {
    // A wall face: both faces of a wall that runs across the dimension line.
    Coord dir{};
    const Coord line = DimAt(copy)->dir;
    if (!WallDir(ref, &dir) || std::fabs(line.x * dir.x + line.y * dir.y) > 0.001) {
      append = false;
    } else {
      CursorHit().part = 10;
      if (!AppendDimPoint(copy, WallFacePoint(ref, 10))) {
        append = false;
      } else {
        CursorHit().part = 20;
        point = WallFacePoint(ref, 20);
      }
    }
  }
  if (append && AppendDimPoint(copy, point)) FinishChain(copy);
  if (LiveDim(copy)) UpdDimBox(copy);
  EndDimPointCmd(b, copy);
}

void JoinDims() {
  const int32_t b = SelectedDim();
  const SelItem& hit = CursorHit();
  const int32_t a = hit.kind == kDimKind ? hit.index : 0;
  if (b == 0 || !LiveDim(a) || a == b || !MayEdit(b) || !MayEdit(a)) return;
  const int32_t n = NewNoteInd();
  int32_t bc = b, ac = a;
  if (n != 0) DupDimChain(&bc, false, true, false);
  if (n != 0 && bc != 0) DupDimChain(&ac, false, true, false);
  if (n == 0 || bc == 0 || ac == 0) {
    // Copies made so far are dropped (not undoable: they were never logged).
    FreeRec(kNoteType, n);
    if (bc != 0 && bc != b) FreeDim(bc);
    if (ac != 0 && ac != a) FreeDim(ac);
    return;
  }
  FlushSelMarks();
  DrawDimElem(kDimType, b, true);
  DrawDimElem(kDimType, a, true);

  const std::vector<int32_t> bPts = DimChainPoints(bc), aPts = DimChainPoints(ac);
  if (bPts.empty() || aPts.empty()) {
    FreeRec(kNoteType, n);
    return;
  }
  const int32_t bFirst = bPts.front(), bLast = bPts.back(), aFirst = aPts.front();
  {
    DimElem bf, bl, af;
    std::memcpy(&bf, PointAt(bFirst), sizeof bf);
    std::memcpy(&af, PointAt(aFirst), sizeof af);
    bf.prevLink += af.prevLink;  // both hold their chain's point count, negated
    PutDimElemRec(bFirst, &bf);
    std::memcpy(&bl, PointAt(bLast), sizeof bl);
    bl.nextLink = aFirst;
    PutDimElemRec(bLast, &bl);
    af.prevLink = bLast;
    af.note1 = n;
    PutDimElemRec(aFirst, &af);
    FillNewNote(bl.note1, n, aFirst);
  }
  // The joined points move onto the selected dimension's line; their texts read along it.
  const double textAngle = ReadableAngle(DimAt(b)->dir);
  DimAt(ac)->head.state = 0;
  for (int32_t pi : aPts) {
    if (!LivePoint(pi) || !LiveDim(bc)) break;
    DimElem p;
    std::memcpy(&p, PointAt(pi), sizeof p);
    p.dim = bc;
    PutDimElemRec(pi, &p);
    if (IsInElemTable(kNoteType, p.note1) && p.note1 > 0) SetNoteField(p.note1, kNoteAngleField, &textAngle);
    if (!UpdDimPoint(PointAt(pi), true, false, false)) break;
  }
  if (LiveDim(bc)) {
    FinishChain(bc);
    if (LiveDim(bc)) DrawDimElem(kDimType, bc, false);
  }

  TrimUndoLog();
  LogElemChange(kStepBegCode, kJoinDimsCmd);
  if (bc != b) RmveDim(b);
  if (ac != a) RmveDim(a);
  if (LiveDim(bc)) {
    LogElemChange(kDimChange, bc);
    UpdDimBox(bc);
  }
  CloseUndoStep(kJoinDimsCmd, false, true);
  RepointSelection(b, bc, a);
}
