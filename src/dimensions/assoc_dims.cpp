/*
 * Connects an edit to the linear dimensions it touches, in two stages. Before the edit, a flag
 * pass applies one rule set to the selection and sets or clears the link flag of the point, level,
 * radial and angular dimension records. After it, an update pass counts the flagged points of each
 * live dimension, lets DupDimChain make a copy, applies the current edit transformation or the
 * element references to that copy, then boxes, logs, maps and draws it. The passes share the
 * selection flags, the edit transformation, the index maps and the memory-full flag, which ends
 * their loops early.
 */
#include "dimensions/assoc_dims.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "base/handle_utils.h"
#include "database/elem_links.h"
#include "database/plan_db.h"
#include "database/record_store.h"
#include "database/selection.h"
#include "database/table_reads.h"
#include "database/undo_log.h"
#include "dimensions/ang_dims.h"
#include "dimensions/dim_chain.h"
#include "dimensions/dim_layout.h"
#include "dimensions/dim_markers.h"
#include "dimensions/dim_refs.h"
#include "dimensions/level_dims.h"
#include "dimensions/rad_dims.h"
#include "dimensions/room_refs.h"
#include "edit/edit_xform.h"
#include "geom/elem_extents.h"
#include "plandraw/plan_draw_services.h"
#include "platform/toolbox/memory.h"
#include "database/shell_services.h"
#include "database/window_services.h"

namespace {


// Setting passes a pointer to a one-byte value, while clearing is a code of its own that is called
// with a null value.
constexpr int16_t kSetLinkFlag = 1219;
constexpr int16_t kClearLinkFlag = 2219;

bool Flagged(int slot, int32_t ind) { return IsFlagSet(CurSelFlags().flags[slot], ind); }

// Gives a typed view of the record inside its table, not a copy, and adds no range check, so
// callers test the index first or loop from 1 to the table's count.
template <typename T>
const T* RecAt(ElemTypeCode type, int32_t ind) {
  return reinterpret_cast<const T*>(GetElemRec(type, ind));
}

void SetLinkFlag(ElemTypeCode type, int32_t ind, bool on) {
  uint8_t v = on ? 1 : 0;
  switch (type) {
    case kDimElemType: SetDimElemField(ind, kSetLinkFlag, &v); break;
    case kLevDimType: SetLevDimField(ind, kSetLinkFlag, &v); break;
    case kRadDimType: SetRadDimField(ind, kSetLinkFlag, &v); break;
    case kAngDimType: SetAngDimField(ind, kSetLinkFlag, &v); break;
    default: break;
  }
}


// The three passes differ only in the flag each kind of dimension gets; a rule returns false in
// *write when the record is to be left as it is.
struct LinkRules {
  // The point and radial rules are asked for live records only and their answer is written both
  // ways, on or off.
  bool (*point)(int32_t ind, const DimElem& p);
  bool (*level)(int32_t ind, const LevDim& l, bool* write);
  bool (*radial)(int32_t ind, const RadDim& r);
  bool (*angular)(int32_t ind, const AngDim& a, bool* write);
  bool levelDeadToo;  // the level flag is written for records that are not live as well
};

// Writing false as well as true matters: a flag left from an earlier pass is overwritten, so the
// update passes see the present selection. Records a rule declines through write keep their old
// flag.
void RunLinkPass(const LinkRules& rules) {
  for (int32_t i = 1, n = CountOf(kDimElemType); i <= n; ++i) {
    const auto* p = RecAt<DimElem>(kDimElemType, i);
    if (p->head.state > 0) SetLinkFlag(kDimElemType, i, rules.point(i, *p));
  }
  for (int32_t i = 1, n = CountOf(kLevDimType); i <= n; ++i) {
    const auto* l = RecAt<LevDim>(kLevDimType, i);
    if (l->head.state <= 0 && !rules.levelDeadToo) continue;
    bool write = true;
    const bool on = rules.level(i, *l, &write);
    if (write) SetLinkFlag(kLevDimType, i, on);
  }
  for (int32_t i = 1, n = CountOf(kRadDimType); i <= n; ++i) {
    const auto* r = RecAt<RadDim>(kRadDimType, i);
    if (r->head.state > 0) SetLinkFlag(kRadDimType, i, rules.radial(i, *r));
  }
  for (int32_t i = 1, n = CountOf(kAngDimType); i <= n; ++i) {
    const auto* a = RecAt<AngDim>(kAngDimType, i);
    if (a->head.state <= 0) continue;
    bool write = true;
    const bool on = rules.angular(i, *a, &write);
    if (write) SetLinkFlag(kAngDimType, i, on);
  }
}

// The slab a level dimension measures: whether it has one, and its selected flag.
bool HasSlab(const LevDim& l) { return l.ceil > 0; }
bool SlabSelected(const LevDim& l) { return Flagged(kSfCeil, l.ceil); }

bool AnyRefSelected(const AngDim& a) {
  for (const DimRef& r : a.refs) {
    if (IsRefElemSelected(&r)) return true;
  }
  return false;
}
// Kind 0 marks a free reference, so this holds only when the angular dimension hangs on no element
// and can be moved by its own selection alone.
bool AllRefsFree(const AngDim& a) {
  for (const DimRef& r : a.refs) {
    if (r.kind != 0) return false;
  }
  return true;
}

}  // namespace

// Several kinds share one table, for example 1, 2 and 3 all index walls, so the index alone does
// not identify the measured point. Callers test for 0 before they use the index.
ElemTypeCode DimRefTableType(uint8_t kind) {
  switch (kind) {
    case 1:
    case 2:
    case 3: return kWallType;
    case 5: return kWindType;
    case 8: return kDoorType;
    case 10: return kSymbType;
    case 11:
    case 12: return kCeilType;
    case 13: return kOldRoofType;
    case 15:
    case 16: return kNewRoofType;
    case 21:
    case 55:
    case 56: return kWall2Type;
    case 22:
    case 23: return kHatchType;
    case 25: return kLineType;
    case 27:
    case 28: return kArcType;
    case 29:
    case 30: return kCircType;
    case 32: return kHotType;
    case 39: return kLightType;
    case 44: return kSplineType;
    case 45: return kVirtSyType;
    case 52: return kColuType;
    default: return 0;
  }
}

// A free reference (kind 0) gives false here, the same answer as an unselected element. Rules that
// treat free points differently therefore test the kind themselves.
bool IsRefElemSelected(const DimRef* ref) {
  if (ref == nullptr) return false;
  const ElemTypeCode type = DimRefTableType(ref->kind);
  if (type == 0 || !IsInElemTable(type, ref->index)) return false;
  return IsElemSelFlagged(type, ref->index);
}

bool IsDimPointSelected(int32_t point) {
  if (!IsInElemTable(kDimElemType, point)) return false;
  const auto* p = RecAt<DimElem>(kDimElemType, point);
  // The kSfDimElem2 flag is looked up for this point and for the next one, so a selected segment
  // counts for the points at both of its ends.
  return Flagged(kSfDimElem, point) || Flagged(kSfDimElem2, point) ||
         (p->nextLink > 0 && Flagged(kSfDimElem2, p->nextLink)) || Flagged(kSfDim, p->dim);
}

bool NextDimElem(const DimElem** point) {
  if (point == nullptr || *point == nullptr) return false;
  const int32_t next = (*point)->nextLink;
  if (next <= 0 || !IsInElemTable(kDimElemType, next)) return false;
  *point = RecAt<DimElem>(kDimElemType, next);
  return true;
}

// An attached point follows its element even when the dimension itself is not selected, and
// selecting only the dimension does not flag it. A free point has nothing but its own selection to
// go by.
void UpdDimLinkFlags() {
  static const LinkRules rules = {
      [](int32_t i, const DimElem& p) {
        return IsRefElemSelected(&p.ref) || (p.ref.kind == 0 && IsDimPointSelected(i));
      },
      [](int32_t i, const LevDim& l, bool*) { return HasSlab(l) ? SlabSelected(l) : Flagged(kSfLevDim, i); },
      [](int32_t, const RadDim& r) { return IsRefElemSelected(&r.ref); },
      [](int32_t i, const AngDim& a, bool*) {
        return AnyRefSelected(a) || (AllRefsFree(a) && Flagged(kSfAngDim, i));
      },
      false};
  RunLinkPass(rules);
  UpdRoomLinkFlags();
}

void SetDimCopyFlags() {
  static const LinkRules rules = {
      [](int32_t i, const DimElem& p) {
        return IsDimPointSelected(i) && (IsRefElemSelected(&p.ref) || p.ref.kind == 0);
      },
      [](int32_t i, const LevDim& l, bool* write) {
        *write = Flagged(kSfLevDim, i);  // an unselected level dimension is left as it is
        // Without a slab the selected level dimension is copied on its own; with one, the slab has
        // to be selected too.
        return !HasSlab(l) || SlabSelected(l);
      },
      [](int32_t i, const RadDim& r) { return Flagged(kSfRadDim, i) && IsRefElemSelected(&r.ref); },
      [](int32_t i, const AngDim& a, bool* write) {
        *write = Flagged(kSfAngDim, i);
        // One attached reference to an unselected element is enough to clear the flag, while free
        // references do not count against it. With two references to selected walls and one free,
        // the result is true.
        for (const DimRef& r : a.refs) {
          if (r.kind != 0 && !IsRefElemSelected(&r)) return false;
        }
        return true;
      },
      false};
  RunLinkPass(rules);
  SetRoomEdgeFlags();
}

void SetDimSelFlags() {
  static const LinkRules rules = {
      [](int32_t i, const DimElem&) { return IsDimPointSelected(i); },
      [](int32_t i, const LevDim&, bool*) { return Flagged(kSfLevDim, i); },
      [](int32_t i, const RadDim&) { return Flagged(kSfRadDim, i); },
      [](int32_t i, const AngDim&, bool*) { return Flagged(kSfAngDim, i); },
      true};
  RunLinkPass(rules);
}


void ClearDimLinkFlags() {
  for (int32_t i = 1, n = CountOf(kDimElemType); i <= n; ++i) {
    // The test spares a field write for each record whose flag is already clear.
    if (RecAt<DimElem>(kDimElemType, i)->linkChanged != 0) SetDimElemField(i, kClearLinkFlag, nullptr);
  }
}

// ---- Update passes ----

namespace {

bool DimsFrozen() {
  const int16_t kind = DbWinKind();
  return kind == 21 || kind == 23 || kind == 24;
}

bool LiveDimRec(int32_t i) { return IsInElemTable(kDimType, i) && GetDimRec(i)->state > 0; }

// The points of a dimension in chain order (bounded walk).

struct Marks {
  int32_t marked = 0, total = 0;
  bool anyAttached = false;      // a marked point refers to an element
  bool anyRefSet = false;        // some point refers to an element
};
// Walks the chain once and gathers what the passes decide on. With four points of which two are
// flagged, marked is 2 and total is 4, so a copy pass takes the dimension and MoveSelectedDims
// leaves it.
Marks MarksOf(int32_t dimInd) {
  Marks m;
  for (int32_t e : DimChainPoints(dimInd)) {
    const DimElem* p = RecAt<DimElem>(kDimElemType, e);
    ++m.total;
    if (p->ref.kind != 0) m.anyRefSet = true;
    if (p->linkChanged != 0) {
      ++m.marked;
      if (p->ref.kind != 0) m.anyAttached = true;
    }
  }
  return m;
}

void DrawDim(int32_t i, bool erase) { DrawDimElem(kDimType, i, erase); }

void MapDim(int32_t i, int32_t copy) { SetIndexMapEntry(kDimType, i, copy); }

// Logs, maps and draws a dimension that replaced or copied dimension i.
void FinishDimCopy(int32_t i, int32_t copy) {
  // The transformation may have dropped the copy when too few points were left, so it is checked
  // again before it is logged, mapped and drawn.
  UpdDimBox(copy);
  if (LiveDimRec(copy)) {
    LogElemChange(kDimChange, copy);
    MapDim(i, copy);
    DrawDim(copy, false);
  }
}

int32_t MapEntry(ElemTypeCode type, int32_t ind) { return IndexMapEntry(type, ind); }

// Selected rooms take their mapped walls whatever the map says under a move, rotation or mirror.
bool XformFollowsSel() {
  const int16_t kind = CurEditXform().kind;
  return kind == kXformMove || kind == kXformRotate || kind == kXformMirror;
}

}  // namespace

void DrawDimElem(ElemTypeCode type, int32_t ind, bool erase) {
  uint8_t& mode = EraseMode();
  // The erase mode is shared drawing state, so the value found here is put back after the draw and
  // a caller in the middle of its own erase is not disturbed.
  const uint8_t was = mode;
  mode = erase ? 1 : 0;
  DrwElem(type, ind);
  mode = was;
}

int32_t IndexMapEntry(ElemTypeCode type, int32_t ind) {
  tb::Handle map = GetElemMarkHdl(type);
  // Entries are four bytes each and entry ind ends at byte (ind + 1) * 4. Index 5 needs a map of
  // at least 24 bytes; a smaller map counts as having no entry.
  if (map == nullptr || ind < 0 || static_cast<int64_t>(ind + 1) * 4 > tb::GetHandleSize(map)) return 0;
  int32_t v;
  std::memcpy(&v, *map + static_cast<size_t>(ind) * 4, 4);
  return v;
}

void SetIndexMapEntry(ElemTypeCode type, int32_t ind, int32_t copy) {
  if (!IsUndoLogging()) return;
  tb::Handle map = GetElemMarkHdl(type);
  if (map == nullptr || ind < 0 || static_cast<int64_t>(ind + 1) * 4 > tb::GetHandleSize(map)) return;
  std::memcpy(*map + static_cast<size_t>(ind) * 4, &copy, 4);
}

void RemapDimRef(DimRef* ref) {
  if (ref == nullptr) return;
  const ElemTypeCode type = DimRefTableType(ref->kind);
  if (type == 0 || ref->index <= 0) return;
  const int32_t entry = MapEntry(type, ref->index);
  const bool conv = CopyConvFlag();
  // An entry of 0 means the element was not replaced or copied, so the reference keeps its
  // element. The mirror step further down still applies to it.
  if (entry != 0) {
    switch (ref->kind) {
      case 25:
        ref->index = entry;
        if (conv) {
          ref->kind = 1;
          // Setting the index to 0 detaches the point, because no table holds a record 0. It is
          // used where the converted element has no counterpart for the measured part.
          if (ref->part == 3) ref->index = 0;
        }
        break;
      case 27:
      case 28:
        // A negative entry says that the copy went to the other table of the pair, arc to circle
        // or back. Kind 27, part 1 with entry -12 becomes kind 29, part 0, index 12; another part
        // of kind 27 gets index 0.
        if (entry < 0) {
          ref->index = -entry;
          if (ref->kind == 27) {
            if (ref->part != 1) ref->index = 0;
            ref->part = 0;
            ref->kind = 29;
          } else {
            ref->kind = 30;
          }
        } else {
          ref->index = entry;
          if (conv) {
            ref->kind = 32;
            if (ref->part != 1) ref->index = 0;
          }
        }
        break;
      case 29:
      case 30:
        if (entry < 0) {
          ref->index = -entry;
          if (ref->kind == 29) {
            if (ref->part != 0) ref->index = 0;
            ref->part = 1;
            ref->kind = 27;
          } else {
            ref->kind = 28;
          }
        } else {
          ref->index = entry;
          if (conv) {
            ref->kind = 32;
            if (ref->part != 0) ref->index = 0;
          }
        }
        break;
      default: ref->index = entry; break;
    }
  }
  if (CurEditXform().kind != kXformMirror) return;
  // This comes after the index was remapped, so the arc angle and the outline point count are read
  // from the element the reference now names.
  if (ref->kind == 3 && IsInElemTable(kWallType, ref->index) &&
      std::fabs(RecAt<Wall>(kWallType, ref->index)->arcAngle) > 0.0001) {
    // Swaps the corners in pairs: 1 with 2, 3 with 4.
    ref->part = static_cast<int16_t>(ref->part % 2 == 1 ? ref->part + 1 : ref->part - 1);
  } else if (ref->kind == 56 && IsInElemTable(kWall2Type, ref->index)) {
    // Counts the corner from the other end of the outline: with 8 points, part 3 becomes part 5.
    ref->part = static_cast<int16_t>(RecAt<Wall2>(kWall2Type, ref->index)->workOutline.pointCount - ref->part);
  }
}

bool UpdRefPoint(DimRef* ref, uint32_t* unId, Coord* point, bool selected) {
  if (ref == nullptr || point == nullptr) return false;
  if (ref->kind != 0) return RecalcRefPoint(ref, unId, point, nullptr);
  // A free point that is not selected stays where it is and still counts as a success; false comes
  // only from missing arguments or a reference that could not be recomputed.
  if (selected) XformCoord(point);
  return true;
}

void UpdAssocDims(bool followRefs, bool elevated) {
  if (DimsFrozen() || ParamSettings().assocDims == 0) {
    // No update runs: the flags the command set for it go.
    ClearRoomLinkFlags();
    return;
  }
  // The count is read once, so dimensions the pass appends behind it are not visited again.
  const int32_t n = CountOf(kDimType);
  for (int32_t i = 1; i <= n && MemFullFlag() == 0; ++i) {
    if (!LiveDimRec(i)) continue;
    const Marks m = MarksOf(i);
    if (m.marked == 0) continue;
    // The old image is erased while the original record still exists, since the drawing is made
    // from that record.
    DrawDim(i, true);
    int32_t copy = i;
    // While undo logging is off this returns at once with copy still equal to i, so the changes
    // below go into the original and RmveDim is skipped. A failed duplication shows as 0 or as a
    // record that is not live.
    DupDimChain(&copy, true, true, false);
    // A copy that could not be made whole leaves the dimension as it was (and ends the pass).
    if (copy == 0 || !LiveDimRec(copy)) break;
    if (copy != i) RmveDim(i);
    if (followRefs) {
      UpdDimPoints(copy, false, true, false, false);
    } else if (CurEditXform().kind == kXformNone) {
      // DupDimChain copies the points with their flags, so without a transformation the flags are
      // all that has to be removed.
      for (int32_t e : DimChainPoints(copy)) SetDimElemField(e, kClearLinkFlag, nullptr);
    } else if (m.marked == m.total) {
      XformWholeDim(copy, true, false);
    } else {
      UpdDimPoints(copy, false, false, true, false);
    }
    FinishDimCopy(i, copy);
  }
  // The passes of the other dimension kinds run also after a failed copy (each stops by itself while
  // the memory-full flag is set). Angular and radial dimensions always follow their elements: their
  // legs and arcs are rebuilt from them whatever the command's own mode.
  UpdAssocLevDims(followRefs, elevated);
  UpdAngDims(true, false, CountOf(kAngDimType));
  UpdRadDims(true, false, CountOf(kRadDimType));
  UpdRooms(false, false, XformFollowsSel(), CountOf(kRoomType));
}

void CopyMarkedDims(int32_t dimCount, int32_t levDimCount, int32_t angDimCount, int32_t radDimCount,
                    int32_t roomCount) {
  // The counts taken before the copy keep dimensions that were added since out of the loop, so a
  // copy is not copied again.
  const int32_t n = std::min(dimCount, CountOf(kDimType));
  for (int32_t i = 1; i <= n && MemFullFlag() == 0; ++i) {
    if (!LiveDimRec(i) || MarksOf(i).marked < 2) continue;
    int32_t copy = i;
    DupDimChain(&copy, true, false, true);
    // With undo logging off copy stays equal to i and no copy exists to transform. After a failed
    // duplication the record is dead, the two calls below leave it unlogged and undrawn, and the
    // memory-full flag ends the loop.
    if (copy == 0 || copy == i) continue;
    XformWholeDim(copy, true, false);
    FinishDimCopy(i, copy);
  }
  if (MemFullFlag() == 0) CopyMarkedLevDims(levDimCount, CopyElevOffset());
  if (MemFullFlag() == 0) UpdAngDims(true, true, angDimCount);
  if (MemFullFlag() == 0) UpdRadDims(true, true, radDimCount);
  if (MemFullFlag() == 0) UpdRooms(true, false, XformFollowsSel(), roomCount);
}

void MoveSelectedDims() {
  const int32_t n = CountOf(kDimType);
  for (int32_t i = 1; i <= n && MemFullFlag() == 0; ++i) {
    if (!LiveDimRec(i)) continue;
    const Marks m = MarksOf(i);
    // A partly flagged dimension is left alone here, because moving its line would also move the
    // points that are not selected.
    if (m.total == 0 || m.marked != m.total) continue;
    DrawDim(i, true);
    int32_t copy = i;
    DupDimChain(&copy, false, true, false);
    if (copy == 0 || !LiveDimRec(copy)) break;
    if (copy != i) RmveDim(i);
    // With no attached point the measured points travel with the line. Otherwise they stay on
    // their elements and, in a plain move, only the line shifts.
    if (!m.anyRefSet) XformFreeDim(copy);
    else XformWholeDim(copy, false, false);
    FinishDimCopy(i, copy);
  }
  if (MemFullFlag() == 0) MoveSelectedLevDims();
  if (MemFullFlag() == 0) UpdAngDims(false, false, CountOf(kAngDimType));
  if (MemFullFlag() == 0) UpdRadDims(false, false, CountOf(kRadDimType));
}

void CopySelectedDims(int32_t dimCount, int32_t levDimCount, int32_t angDimCount, int32_t radDimCount) {
  const int32_t n = std::min(dimCount, CountOf(kDimType));
  for (int32_t i = 1; i <= n && MemFullFlag() == 0; ++i) {
    if (!LiveDimRec(i)) continue;
    const Marks m = MarksOf(i);
    if (m.marked < 2) continue;
    int32_t copy = i;
    DupDimChain(&copy, false, false, true);
    if (copy == 0 || copy == i) continue;
    // Only flagged points reach the copy, so the flagged ones decide, not the whole chain. The
    // last argument asks for a new sort and new texts when points were left out, as with 3 of 5
    // flagged.
    if (!m.anyAttached) XformFreeDim(copy);
    else XformWholeDim(copy, false, m.marked != m.total);
    FinishDimCopy(i, copy);
  }
  if (MemFullFlag() == 0) CopySelectedLevDims(levDimCount);
  if (MemFullFlag() == 0) UpdAngDims(false, true, angDimCount);
  if (MemFullFlag() == 0) UpdRadDims(false, true, radDimCount);
}

void UpdStoryLinearDims(bool followRefs, bool newTexts, int16_t story) {
  const int32_t n = CountOf(kDimType);
  for (int32_t i = 1; i <= n && MemFullFlag() == 0; ++i) {
    if (!LiveDimRec(i)) continue;
    if (story != kNoStory && GetDimRec(i)->story != story) continue;
    // Works on the records in place without duplicating them. newTexts has no effect when
    // followRefs is set, since that path renews the texts itself.
    if (followRefs) UpdDimPoints(i, true, true, false, false);
    else UpdDimTexts(i, newTexts ? 3 : 4);
    UpdDimBox(i);
  }
}

double& CopyElevOffset() {
  // One value for the whole program, 0 at the start, that keeps what was last written until a
  // caller writes again.
  static double offset = 0.0;
  return offset;
}

