/*
 * Repeats a move, elevation, rotation or other transform, set up elsewhere, on a list of elements,
 * running it in the floor plan's context even when another window called it. RepeatXformInPlan
 * loads that context, swaps in temporary selection flags filled from the list, runs the passes
 * inside one undo step, and writes the resulting index back into the entries. The memory-full flag
 * is the shared stop signal: once set, the loops end and control falls through to the cleanup that
 * restores selection, transform values and window.
 */
#include "edit/3d/repeat_xform_3d.h"

#include <cmath>
#include <cstring>

#include "base/handle_utils.h"
#include "base/memory_blocks.h"
#include "database/element_tables.h"
#include "database/selection.h"
#include "database/table_reads.h"
#include "database/undo_log.h"
#include "database/window_services.h"
#include "edit/edit_dim_procs.h"
#include "edit/edit_xform.h"
#include "edit/elem_dup.h"
#include "edit/xform_commands.h"
#include "edit/xform_selection.h"
#include "geom/geom_tolerances.h"
#include "geom/wall_geometry.h"
#include "windows/view_contexts.h"
#include "windows/window_list.h"

namespace {

constexpr double kRepeatXform3DEps = 0.0001;


bool ListedType(int16_t type) {
  switch (type) {
    case kWallType: case kWindType: case kDoorType: case kSymbType: case kLightType: case kCeilType:
    case kOldRoofType: case kNewRoofType: case kColuType: case kWall2Type:
      return true;
    default:
      return false;
  }
}

}  // namespace

// Limits the claimed count to what the block can hold: n = 10 with room for 4 entries gives 4. The
// entry accessors below do no check of their own, so their index must stay below this count.
int32_t Edit3DCount(int32_t n, tb::Handle list) {
  if (list == nullptr || *list == nullptr || n <= 0) return 0;
  const int32_t room = GetHdlSize(list) / static_cast<int32_t>(sizeof(Edit3DEntry));
  return n < room ? n : room;
}

Edit3DEntry Edit3DEntryAt(tb::Handle list, int32_t i) {
  Edit3DEntry e;
  std::memcpy(&e, *list + static_cast<size_t>(i) * sizeof e, sizeof e);
  return e;
}

void PutEdit3DEntry(tb::Handle list, int32_t i, const Edit3DEntry& e) {
  std::memcpy(*list + static_cast<size_t>(i) * sizeof e, &e, sizeof e);
}

int16_t SelectEdit3DList(int32_t n, tb::Handle list) {
  int16_t result = 1;
  const int32_t count = Edit3DCount(n, list);
  for (int32_t i = 0; i < count; ++i) {
    const Edit3DEntry e = Edit3DEntryAt(list, i);
    if (!ListedType(e.type)) continue;
    const ElemTypeCode type = static_cast<ElemTypeCode>(e.type);
    // Element indexes start at 1; entries outside the table are passed over.
    if (e.index < 1 || e.index > CountOf(type)) continue;
    SetElemSelFlag(type, e.index, true);
    // One window or door is enough for 3, and the caller then transforms flagged openings and
    // leaves the other kinds alone.
    if (type == kWindType || type == kDoorType) result = 3;
  }
  return result;
}

void XformOpenings3D(int32_t nWind, int32_t nDoor, bool withElev, bool inPlace, int16_t kind) {
  for (int32_t i = 1; i <= nWind && MemFullFlag() == 0; ++i) {
    if (!IsElemSelFlagged(kWindType, i)) continue;
    bool notDone = false;
    XformOpeningInWall(i, GetWindWall(i), 2, withElev, inPlace, kind, &notDone);
  }
  for (int32_t i = 1; i <= nDoor && MemFullFlag() == 0; ++i) {
    if (!IsElemSelFlagged(kDoorType, i)) continue;
    bool notDone = false;
    XformOpeningInWall(i, GetDoorWall(i), 1, withElev, inPlace, kind, &notDone);
  }
}

bool RepeatXformInPlan(int16_t undoName, int32_t listed, tb::Handle list, int32_t count, bool inPlace) {
  WinRef plan = FindWin(kFloorPlanWinKind);
  // Leaves before anything is changed; after this point the function runs through to its cleanup.
  if (plan == nullptr) return false;
  if (count < 1) count = 1;
  const WinRef caller = DbWinRef();
  const bool other = caller != nullptr && caller != plan;
  if (other) {
    StoreWinContext(caller);
    LoadWinContext(plan, false);
  }
  EditXform& xf = CurEditXform();
  const XformKind kind = xf.kind;
  const Coord vector0 = xf.vector;
  const double rot0 = xf.rotAngle;
  const double elev0 = xf.elevStep;
  const bool moves = kind == kXformMove || kind == kXformElevate;
  const bool turns = moves || kind == kXformRotate;
  Coord vecStep = vector0;
  double elevStep = elev0, angStep = rot0;
  if (count > 1 && CurMultiplySettings().distribute != 0) {
    if (moves) {
      // The entered vector is the total when distributing: (12, 0) over 4 passes gives steps of 3,
      // ending at 12.
      vecStep = Coord{vector0.x / count, vector0.y / count};
      elevStep = elev0 / count;
    }
    if (turns) {
      double total = rot0;
      // A distributed rotation without an angle means a full turn: 4 passes give 90 degrees each,
      // or -90 clockwise, which becomes 270 below.
      if (std::fabs(total) < kRepeatXform3DEps) total = xf.clockwise != 0 ? -kTwoPi : kTwoPi;
      angStep = total / count;
    }
  }
  if (angStep < 0.0) angStep += kTwoPi;

  ClearMemFullFlag();
  const bool wasLogging = IsUndoLogging();
  SetUndoLogging(true);
  SelFlags saved{};
  SaveSelFlags(&saved);
  // Nulled after saving, so that NewSelFlags and the later DisposeSelFlags work on a temporary set
  // instead of the saved one.
  for (tb::Handle& h : CurSelFlags().flags) h = nullptr;
  BegUndoStep(undoName);
  // A failed allocation skips the passes but still reaches the cleanup.
  if (NewSelFlags() != 0) SetMemFullFlag();
  const bool openingsOnly = MemFullFlag() == 0 && SelectEdit3DList(listed, list) == 3;
  MarkUndoStepDirty();
  // Counts are frozen before the first pass. Elements appended by one pass lie beyond them and are
  // not transformed again by the next.
  int32_t counts[kLastElemType - kFirstElemType + 1];
  for (ElemTypeCode t = kFirstElemType; t <= kLastElemType; ++t) counts[t - kFirstElemType] = CountOf(t);
  auto before = [&](ElemTypeCode t) { return counts[t - kFirstElemType]; };
  for (int32_t i = 1; i <= count && MemFullFlag() == 0; ++i) {
    if (moves) {
      // Offsets are multiples of the step rather than running sums: with a step of 3, pass 3 uses
      // 9.
      xf.vector = Coord{i * vecStep.x, i * vecStep.y};
      xf.zOffset = i * elevStep;
    }
    // Kept below a full turn: 270 degree steps reach 540 in pass 2, which becomes 180.
    if (turns) SetRotAngle(std::fmod(i * angStep, kTwoPi));
    const bool withElev = kind == kXformElevate || xf.zOffset != 0.0;
    if (openingsOnly) {
      XformOpenings3D(before(kWindType), before(kDoorType), withElev, inPlace, kind);
    } else {
      XformWalls(before(kWallType), inPlace, kind, true, true);
      XformWall2s(before(kWall2Type), inPlace, kind, true, true);
      XformSymbKinds(before(kSymbType), inPlace, kind, true, true, 3);
      XformSymbKinds(before(kLightType), inPlace, kind, true, true, 4);
      XformColus(before(kColuType), inPlace, kind, true, true);
      XformCeils(before(kCeilType), inPlace, kind, true, true);
      XformOldRoofs(before(kOldRoofType), inPlace, kind, true, true);
      XformNewRoofs(before(kNewRoofType), inPlace, kind, true, true);
    }
    if (inPlace && MemFullFlag() == 0) EditUpdAssocDims(openingsOnly, kind == kXformElevate);
    // The next pass starts with the same kind, whatever the calls above did to it.
    xf.kind = kind;
  }
  // Each entry's record after the edit: its renewed record in place, else itself.
  const int32_t entries = Edit3DCount(listed, list);
  for (int32_t i = 0; i < entries && MemFullFlag() == 0; ++i) {
    Edit3DEntry e = Edit3DEntryAt(list, i);
    if (!ListedType(e.type)) continue;
    // Copies leave the original in place, so an entry's new index is then its own; the same holds
    // when no mapping is found.
    const int32_t mapped = inPlace ? MappedElemIndex(static_cast<ElemTypeCode>(e.type), e.index) : 0;
    e.newIndex = mapped > 0 ? mapped : e.index;
    PutEdit3DEntry(list, i, e);
  }
  // Read before the cleanup, so the result reflects the edit itself. On false the undo step is
  // still closed.
  const bool ok = MemFullFlag() == 0;
  EndUndoStep(undoName);
  DisposeSelFlags();
  RestoreSelFlags(saved);
  SetUndoLogging(wasLogging);
  xf.vector = vector0;
  xf.elevStep = elev0;
  xf.zOffset = 0.0;
  SetRotAngle(rot0);
  // Undoes the context switch in reverse, storing the plan's state before the caller's is loaded.
  if (other) {
    StoreWinContext(plan);
    LoadWinContext(caller, false);
  }
  return ok;
}
