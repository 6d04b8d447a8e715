#include "shared/lock_elems.h"

#include <algorithm>
#include <cstring>

#include "base/handle_utils.h"
#include "database/edit_rights.h"
#include "database/element_tables.h"
#include "database/opening_chain.h"
#include "database/record_layouts.h"
#include "database/record_store.h"
#include "database/selection.h"
#include "database/table_reads.h"
#include "database/undo_log.h"
#include "database/window_services.h"
#include "dialogs/alerts.h"
#include "edit/db_updates.h"
#include "edit/edit_xform.h"
#include "edit/elem_dup.h"
#include "edit/xform_commands.h"
#include "edit/xform_selection.h"
#include "geom/wall_geometry.h"
#include "plandraw/plan_redraw.h"
#include "platform/toolbox/misc.h"
#include "shared/cohortix_info.h"
#include "shared/share_services.h"
#include "windows/section_windows.h"

namespace {

int16_t gLockSet = kLockSetNone;
std::vector<int16_t> gLockList;
ChooseMembersDlgProc gChooseMembers = nullptr;

// The element field code of the lock.
constexpr int16_t kLockField = 1245;
constexpr int16_t kLockCmdId = 1044;
constexpr int16_t kUnlockCmdId = 1045;
// The question before unlocking by member.
constexpr int16_t kShareQuestions = 558;
constexpr int16_t kUnlockQuestion = 1;

bool Live(ElemTypeCode type, int32_t ind) {
  if (ind < 1 || ind > CountOf(type)) return false;
  const ElemHead* h = GetElemRec(type, ind);
  return h != nullptr && h->state > 0;
}

void SetLock(ElemTypeCode type, int32_t ind, int16_t value) {
  if (!Live(type, ind) || GetElemRec(type, ind)->lock == value) return;
  SetElemField(type, ind, kLockField, &value);
}

template <class Rec>
Rec Copy(ElemTypeCode type, int32_t ind) {
  Rec r{};
  std::memcpy(&r, GetElemRec(type, ind), sizeof r);
  return r;
}

void LockWinDim(int32_t winDim, int16_t value) {
  if (!Live(kWinDimType, winDim)) return;
  SetLock(kWinDimType, winDim, value);
  const auto d = Copy<WinDim>(kWinDimType, winDim);
  for (int32_t note : {d.note1, d.note2, d.note3, d.note4}) SetLock(kNoteType, note, value);
}

void LockOpenings(ElemTypeCode type, int32_t first, int16_t value) {
  ForEachChainOpening(type, first, [&](int32_t ind, const Wind& w) {
    SetLock(type, ind, value);
    LockWinDim(w.winDim, value);
  });
}

// The element's lock and the lock of what belongs to it: a wall's doors and windows with their
// window dimensions and those dimensions' notes; a dimension's points and their notes; the notes of
// level, elevation, angular and radial dimensions and of fills.
void LockWithDependents(ElemTypeCode type, int32_t ind, int16_t value) {
  if (!Live(type, ind)) return;
  SetLock(type, ind, value);
  switch (type) {
    case kWallType: {
      const auto w = Copy<Wall>(type, ind);
      LockOpenings(kWindType, w.firstWind, value);
      LockOpenings(kDoorType, w.firstDoor, value);
      break;
    }
    case kWall2Type: {
      const auto w = Copy<Wall2>(type, ind);
      LockOpenings(kWindType, w.firstWind, value);
      LockOpenings(kDoorType, w.firstDoor, value);
      break;
    }
    case kWindType:
    case kDoorType: LockWinDim(Copy<Wind>(type, ind).winDim, value); break;
    case kWinDimType: LockWinDim(ind, value); break;
    case kDimType:
      ForEachChainDimElem(Copy<Dim>(type, ind).firstDimElem, [&](int32_t p, const DimElem& e) {
        SetLock(kDimElemType, p, value);
        SetLock(kNoteType, e.note1, value);
        SetLock(kNoteType, e.note2, value);
      });
      break;
    case kLevDimType: {
      const auto d = Copy<LevDim>(type, ind);
      SetLock(kNoteType, d.note1, value);
      SetLock(kNoteType, d.note2, value);
      break;
    }
    case kElDimType: SetLock(kNoteType, Copy<ElDim>(type, ind).note, value); break;
    case kAngDimType: SetLock(kNoteType, Copy<AngDim>(type, ind).noteInd, value); break;
    case kRadDimType: SetLock(kNoteType, Copy<RadDim>(type, ind).note, value); break;
    case kHatchType: SetLock(kNoteType, Copy<Hatch>(type, ind).areaNote, value); break;
    default: break;
  }
}

// The kinds the selection commands lock, in the order of their passes.
constexpr ElemTypeCode kLockKinds[] = {
    kWallType, kWall2Type, kColuType,  kSymbType,  kLightType, kCeilType,     kNewRoofType, kOldRoofType,
    kHatchType, kLineType, kArcType,   kCircType,  kHotType,   kWordType,     kPictObjType, kSplineType,
    kCutPlaneType, kCameraType, kElDimType, kLabelType, kWindType, kDoorType, kWinDimType, kNoteType,
    kDimType,  kLevDimType, kAngDimType, kRadDimType, kRoomType,
};

// The selected flags of the kinds, as index lists taken before the records are renewed.
struct Picked {
  ElemTypeCode type;
  std::vector<int32_t> indices;
};

std::vector<Picked> PickSelected() {
  std::vector<Picked> out;
  for (ElemTypeCode type : kLockKinds) {
    Picked p{type, {}};
    for (int32_t i = 1, n = CountOf(type); i <= n; ++i) {
      if (IsElemSelFlagged(type, i) && Live(type, i)) p.indices.push_back(i);
    }
    if (!p.indices.empty()) out.push_back(std::move(p));
  }
  return out;
}

// The widening of the selection: a note selects the dimension it belongs to, a dimension point its
// dimension, a window dimension its door or window, and a door or window its wall; the doors and
// windows of a selected wall take part with it.
void WidenSelection() {
  for (int32_t i = 1, n = CountOf(kDimElemType); i <= n; ++i) {
    if (!IsElemSelFlagged(kDimElemType, i) || !Live(kDimElemType, i)) continue;
    const int32_t dim = Copy<DimElem>(kDimElemType, i).dim;
    if (Live(kDimType, dim)) SetElemSelFlag(kDimType, dim, true);
  }
  for (int32_t i = 1, n = CountOf(kWinDimType); i <= n; ++i) {
    if (!IsElemSelFlagged(kWinDimType, i) || !Live(kWinDimType, i)) continue;
    const auto d = Copy<WinDim>(kWinDimType, i);
    const ElemTypeCode opening = d.openingKind != 0 ? kWindType : kDoorType;
    if (Live(opening, d.opening)) SetElemSelFlag(opening, d.opening, true);
  }
  for (ElemTypeCode type : {kWindType, kDoorType}) {
    for (int32_t i = 1, n = CountOf(type); i <= n; ++i) {
      if (!IsElemSelFlagged(type, i) || !Live(type, i)) continue;
      // The chain's first opening names its wall by a negated index (a Wall2 chain as well).
      const int32_t wall = GetOpeningWall(i, type == kDoorType ? 1 : 2);
      if (wall > 0 && Live(kWallType, wall)) SetElemSelFlag(kWallType, wall, true);
    }
  }
  SelOpeningsOfSelWalls(CountOf(kWallType));
  SelOpeningsOfSelWall2s(CountOf(kWall2Type));
}

// The unlock of the database in use: every live element whose lock is in the set, and which the
// edit check lets change (not asked with administering), loses its lock. The count.
int32_t UnlockTables(bool administering) {
  const bool viewing = administering || (ShareMode() == kShareViewing && Cohortix().curMemberIndex == 0);
  int32_t count = 0;
  for (ElemTypeCode type = kFirstElemType; type <= kLastElemType; ++type) {
    if (GetElemTableInfo(type) == nullptr) continue;
    for (int32_t i = 1, n = CountOf(type); i <= n; ++i) {
      if (!Live(type, i)) continue;
      const int16_t lock = GetElemRec(type, i)->lock;
      if (lock == 0 || !InLockSet(lock)) continue;
      if (!viewing && type != kNodeType && CheckElemEditRight(type, i, 0, false) != kEditRightOk) continue;
      SetLock(type, i, 0);
      ++count;
    }
  }
  return count;
}

// The unlock of one database in a pass over all of them; the count is added to the context's. An
// open section window behind the front one is drawn again when it is next shown.
void UnlockDbPass(void* context) {
  const int32_t count = UnlockTables(false);
  *static_cast<int32_t*>(context) += count;
  if (count > 0 && DbWinKind() == kSectionWinKind && DbWinRef() != nullptr) SetWinRebuild(kSectionWinKind, true, DbWinRef());
}

}  // namespace

bool InLockSet(int16_t member) {
  if (member == 0 || gLockSet == kLockSetNone) return false;
  if (gLockSet == kLockSetAll) return true;
  if (gLockSet == kLockSetList) return std::find(gLockList.begin(), gLockList.end(), member) != gLockList.end();
  return gLockSet == member;
}

int16_t LockMemberSet() { return gLockSet; }

void SetLockMemberSet(int16_t set, const std::vector<int16_t>& members) {
  gLockSet = set;
  gLockList.clear();
  if (set == kLockSetList) {
    for (int16_t m : members) {
      if (m != 0) gLockList.push_back(m);
    }
  }
}

int16_t OwnLockValue() { return ShareMode() == kShareMemberCopy ? CurMemberId() : 1; }

void LockSelection(int16_t value) {
  if (SelListCount() == 0) {
    tb::SysBeep(1);
    return;
  }
  const bool unlock = value == 0;
  const int16_t cmdId = unlock ? kUnlockCmdId : kLockCmdId;
  BegUndoStep(cmdId);
  if (MemFullFlag() != 0) {
    EndUndoStep(cmdId);
    return;
  }
  // Unlocking lets the check pass the locks the member may take away: his own, a leader's every
  // lock, and outside a shared project the lock of 1.
  if (unlock) {
    const int16_t set = ShareMode() == kShareMemberCopy ? (Cohortix().leader != 0 ? kLockSetAll : CurMemberId()) : 1;
    SetLockMemberSet(set);
  }
  SelListToFlags(true, false, false, false);
  DropNotesOfSelOwners();
  DeselDependentLabels();
  WidenSelection();
  const std::vector<Picked> picked = PickSelected();
  // Every selected element replaced by a copy in place (an empty move): the copy is what carries the
  // new lock, the old record is removed undoably, walls are unlinked and joined again, labels and
  // cameras are renewed once, and the dimensions that measure them follow.
  EditXform& xf = CurEditXform();
  xf.kind = kXformMove;
  xf.vector = Coord{0.0, 0.0};
  xf.zOffset = 0.0;
  if (!picked.empty()) XformSelection(kXformMove, 1, true, false, 0, kXformOpGeneral, false);
  if (MemFullFlag() == 0) {
    for (const Picked& p : picked) {
      for (int32_t old : p.indices) {
        const int32_t copy = MappedElemIndex(p.type, old);
        // An element the transform did not renew (it stays in place) is given the lock itself.
        LockWithDependents(p.type, copy > 0 ? copy : old, value);
      }
    }
  }
  xf.kind = kXformNone;
  SetDimsUpdatedInStep(true);
  SetLockMemberSet(kLockSetNone);
  EndUndoStep(cmdId);
  RedrawWindow(6, DbWinRef());
}

int32_t UnlockInCurrentDb() { return UnlockTables(true); }

int32_t UnlockMembers(int16_t set, const std::vector<int16_t>& members) {
  if (set == kLockSetNone) return 0;
  SetLockMemberSet(set, members);
  if (!AskCautionInd(kShareQuestions, kUnlockQuestion, nullptr)) {
    SetLockMemberSet(kLockSetNone);
    return -1;
  }
  ClearUndoLog();
  // The plan's database and then every section window's (an open window's drafting, or a closed
  // one's read from its file and written back): the locks go wherever the member's elements are.
  int32_t count = 0;
  RunInAllDbs(UnlockDbPass, &count);
  SetLockMemberSet(kLockSetNone);
  RedrawWindow(6, DbWinRef());
  return count;
}

void SetChooseMembersDlg(ChooseMembersDlgProc dlg) { gChooseMembers = dlg; }

int32_t UnlockChosenMembers() {
  std::vector<int16_t> members;
  if (gChooseMembers == nullptr) {
    tb::SysBeep(1);
    return -1;
  }
  if (!gChooseMembers(&members) || members.empty()) return -1;
  return UnlockMembers(kLockSetList, members);
}
