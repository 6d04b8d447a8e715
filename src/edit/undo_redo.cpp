/*
 * Replays one step of the undo log backwards or forwards and moves the log position past it.
 * DoUndoRedo reads the step twice: a first walk marks the walls, Wall2s and cameras to be redrawn,
 * and a second one toggles the entries, between an erasing and a drawing pass over the step's
 * windows. An entry's sign tells whether its element comes back (UndoRestoreElem) or goes
 * (UndoRemoveElem), and it is turned after the replay so that the same log serves the other
 * direction. Both walks share gReplay, which tells whether a story change put another database in
 * use and whether that load failed.
 */
#include "edit/undo_redo.h"

#include <cstring>

#include "base/cursors.h"
#include "base/handle_utils.h"
#include "base/memory_blocks.h"
#include "base/node_checksums.h"
#include "base/story_lookups.h"
#include "database/cam_set_state.h"
#include "database/change_notify.h"
#include "database/table_reads.h"
#include "edit/delete_elems.h"
#include "database/elem_links.h"
#include "database/element_tables.h"
#include "database/groups.h"
#include "database/model_images.h"
#include "database/heap_blocks.h"
#include "database/record_heap.h"
#include "database/record_layouts.h"
#include "database/record_store.h"
#include "database/selection.h"
#include "database/step_db.h"
#include "database/stories.h"
#include "database/undo_log.h"
#include "edit/edit_command_services.h"
#include "edit/elem_dup.h"
#include "geom/elem_ref_points.h"
#include "geom/wall_geometry.h"
#include "plandraw/plan_draw_services.h"
#include "plandraw/plan_redraw.h"
#include "plandraw/window_redraw.h"
#include "plandraw/selection_marks.h"
#include "plandraw/text_draw.h"
#include "platform/toolbox/quickdraw.h"
#include "shell/command_state.h"
#include "walls/wall_link_services.h"
#include "windows/section_windows.h"
#include "windows/window_list.h"
#include "windows/window_records.h"
#include "database/window_services.h"
#include "database/elem_ind_checks.h"

namespace {

// Field codes for the Set...Field calls below. A clearing code is its setting code plus 1000: 1211
// sets an opening's WinDim and 2211 clears it, 1207 and 2207 do the same for a label.
constexpr int16_t kSetPrevLink = 1220;
constexpr int16_t kSetNextLink = 1221;
constexpr int16_t kSetFirstWind = 1230;
constexpr int16_t kSetFirstDoor = 1231;
constexpr int16_t kSetFirstCamera = 1225;
constexpr int16_t kSetCurCamera = 1222;
constexpr int16_t kSetWinDim = 1211;
constexpr int16_t kClearWinDim = 2211;
constexpr int16_t kSetNote1 = 1206;
constexpr int16_t kSetNote2 = 1216;
constexpr int16_t kSetLabel = 1207;
constexpr int16_t kClearLabel = 2207;
constexpr int32_t kWinRefSize = static_cast<int32_t>(sizeof(WinRef));

// The state of one replay.
struct ReplayState {
  // Set by the first walk only; it makes both redraw passes take in the cameras of a plan window.
  bool cameraChanged = false;
  bool switched = false;    // a story change made another database current
  bool loadFailed = false;  // the database of the last story change could not be loaded
  // Guards LeaveReplayDbs, so that LeaveStepDb runs only after EnterStepDb was tried.
  bool entered = false;     // the step databases are in use
};
// Set back to its defaults at the start of a replay. Between the two walks switched and loadFailed
// are cleared again, so that the second walk finds its own story changes.
ReplayState gReplay;

// The sign carries the meaning: below 0 is deleted. An index outside the table gives 0, so
// IsDeleted is false for it and the restoring calls leave it alone.
int8_t StateOf(ElemTypeCode type, int32_t ind) { return IsInElemTable(type, ind) ? GetElemRec(type, ind)->state : 0; }
bool IsDeleted(ElemTypeCode type, int32_t ind) { return StateOf(type, ind) < 0; }

// The pointer leads straight into the table's record, so a write through it changes the database.
// The index is not checked here; callers test it first or have just found the element live or
// deleted.
template <typename T>
T* Rec(ElemTypeCode type, int32_t ind) {
  return reinterpret_cast<T*>(GetElemRec(type, ind));
}

// Negating INT8_MIN does not fit in an int8_t, so -128 becomes 127 and the sign still turns. Other
// values keep their size: 2 becomes -2, and a second call brings 2 back.
int8_t Negated(int8_t s) { return s == INT8_MIN ? INT8_MAX : static_cast<int8_t>(-s); }

// Flips the state of a record (its table's own; nothing outside the table).
void Flip(ElemTypeCode type, int32_t ind) {
  if (IsInElemTable(type, ind)) GetElemRec(type, ind)->state = Negated(GetElemRec(type, ind)->state);
}

// Flips a dependant (label, note) together with its owner when its reference is above 0.
void FlipDep(ElemTypeCode type, int32_t ind) {
  if (ind > 0) Flip(type, ind);
}

// Marks a memo as dead by storing its own index negated as owner; the data stays, which is what
// lets ReviveMemo bring it back by storing the plain index. Memo 7 gets owner -7, later 7 again.
// References of 0 or below are skipped.
void KillMemo(int32_t memo) {
  if (memo > 0 && MemoIndexHdl() != nullptr) SetMemoOwner(memo, -memo);
}

// INT32_MIN has no positive counterpart and gives INT32_MAX, the same clamp that DoUndoRedo uses
// when it turns an entry's value.
int32_t AbsValue(int32_t v) { return v < 0 ? (v == INT32_MIN ? INT32_MAX : -v) : v; }

// A swapped database image leaves the selection naming records of the other database: it is emptied.
void ResetSelAfterImageSwap() { DisposeSelListHdl(); }

bool HasCurrentWindow() { return DbWinRef() != nullptr; }

// Makes the window whose database is in use the port, when it has one (a database loaded only for
// the replay has no window, and the port stays).
void MakeDbWindowThePort() {
  if (tb::GrafPtr port = GetWinPort(DbWinRef())) tb::SetPort(port);
}

ElemTypeCode OpeningType(int16_t kind) { return kind == kWindKind ? kWindType : kDoorType; }

// ---- Drawing around a toggle ----

void DrawIfAllowed(ElemTypeCode type, int32_t ind) {
  // Called after the state has been turned, so that the record is live when drawn. Once the
  // memory-full flag is up nothing more is drawn here, though the replay goes on changing records.
  if (MemFullFlag() != 0 || !HasCurrentWindow()) return;
  EraseMode() = 0;
  if (type == kRoomType) DrwRoom(ind, 1, 1);
  else DrwElem(type, ind);
}

// Has to run while the record is still live and its dependants are in place, so the removing cases
// call it before they turn anything. It does not look at the memory-full flag, unlike
// DrawIfAllowed.
void EraseIfWindow(ElemTypeCode type, int32_t ind) {
  if (!HasCurrentWindow()) return;
  EraseMode() = 1;
  if (type == kRoomType) DrwRoom(ind, 1, 1);
  else DrwElem(type, ind);
}

// A WinDim's note is covered by the redraw of the wall that holds its opening.
bool NoteCoveredByWall(const Note* n) {
  if (n->ownerKind != 4 || WallsToRedraw() == nullptr || Wall2sToRedraw() == nullptr) return false;
  if (!IsInElemTable(kWinDimType, n->owner)) return false;
  const WinDim* d = Rec<WinDim>(kWinDimType, n->owner);
  // The opening's kind picks the table its index belongs to; the same index in the other table is
  // a different opening.
  int32_t wall = d->openingKind != 0 ? GetWindWall(d->opening) : GetDoorWall(d->opening);
  return IsFlagSet(WallsToRedraw(), wall);
}

void DrawNote(int32_t note) {
  if (MemFullFlag() != 0 || !HasCurrentWindow() || !IsInElemTable(kNoteType, note)) return;
  EraseMode() = 0;
  const Note* n = Rec<Note>(kNoteType, note);
  // A level dimension with display 3 is drawn as a whole in place of its note alone; EraseNote
  // makes the same choice, so what is taken off matches what was drawn.
  if (n->ownerKind == 1 && IsInElemTable(kLevDimType, n->owner) && Rec<LevDim>(kLevDimType, n->owner)->display == 3) {
    DrwElem(kLevDimType, n->owner);
  } else if (!NoteCoveredByWall(n)) {
    DrwDimNote(note);
  }
}

void EraseNote(int32_t note) {
  if (!HasCurrentWindow() || !IsInElemTable(kNoteType, note)) return;
  const Note* n = Rec<Note>(kNoteType, note);
  if (n->ownerKind == 4 && WallsToRedraw() == nullptr && Wall2sToRedraw() != nullptr) return;
  EraseMode() = 1;
  if (n->ownerKind == 1 && IsInElemTable(kLevDimType, n->owner) && Rec<LevDim>(kLevDimType, n->owner)->display == 3) {
    DrwElem(kLevDimType, n->owner);
  } else if (!NoteCoveredByWall(n)) {
    DrwDimNote(note);
  }
}

// The owner's field that names a Note, by the Note's owner kind and subkind.
void SetNoteOwnerField(int32_t note) {
  // Relinks a note that has come back: the note still names its owner, and from that the owner's
  // field is filled again. The index must lie in the note table. An owner of 0 or below, or one
  // outside its table, leaves everything as it is.
  const Note* n = Rec<Note>(kNoteType, note);
  int32_t owner = n->owner;
  if (owner <= 0) return;
  int32_t value = note;
  switch (n->ownerKind) {
    case 0:
      if (IsInElemTable(kDimElemType, owner)) SetDimElemField(owner, n->ownerSubKind == 1 ? kSetNote1 : kSetNote2, &value);
      break;
    case 1:
      if (IsInElemTable(kLevDimType, owner)) SetLevDimField(owner, n->ownerSubKind == 1 ? kSetNote1 : kSetNote2, &value);
      break;
    case 2:
      if (IsInElemTable(kElDimType, owner)) SetElDimField(owner, kSetNote1, &value);
      break;
    case 3:
      if (IsInElemTable(kHatchType, owner)) SetHatchField(owner, kSetNote1, &value);
      break;
    case 5:
      if (IsInElemTable(kAngDimType, owner)) SetAngDimField(owner, kSetNote1, &value);
      break;
    case 6:
      if (IsInElemTable(kRadDimType, owner)) SetRadDimField(owner, kSetNote1, &value);
      break;
    case 4:
      // Sub kinds 1 to 4 become the field codes 1215 to 1218, so sub kind 3 fills field 1217.
      // Without the range test another sub kind would yield a code outside that run.
      if (IsInElemTable(kWinDimType, owner) && n->ownerSubKind >= 1 && n->ownerSubKind <= 4) {
        SetWinDimField(owner, static_cast<int16_t>(1214 + n->ownerSubKind), &value);
      }
      break;
    default:
      break;
  }
}

// The owner of a LINK memo: the camera set that names it, else (the link was cleared) the current
// set, or the first live set of kind 10, without a link.
int32_t LinkOwnerSet(int32_t memo, bool clearedOnly) {
  int32_t n = CountOf(kCamSetType);
  // This search takes deleted sets too, since a set keeps its link word while it is deleted. Only
  // the later search for a free set asks for a live one.
  for (int32_t s = 1; s <= n; ++s) {
    if (Rec<CamSet>(kCamSetType, s)->link == memo) return s;
  }
  if (clearedOnly) return 0;
  int32_t cur = GetCurCamSet();
  if (IsInElemTable(kCamSetType, cur) && Rec<CamSet>(kCamSetType, cur)->kind == 10 && Rec<CamSet>(kCamSetType, cur)->link == 0) {
    return cur;
  }
  for (int32_t s = 1; s <= n; ++s) {
    const CamSet* set = Rec<CamSet>(kCamSetType, s);
    if (set->head.state > 0 && set->kind == 10 && set->link == 0) return s;
  }
  return 0;
}

void SetCamSetLink(int32_t set, int32_t memo) {
  // A current set is drawn on the plan, so it is taken off while the record still holds the old
  // link, then drawn with the new one. Changing the record first would erase a different picture
  // from the one on screen. A set that is not current is changed without drawing.
  bool current = set == GetCurCamSet();
  if (current) EraseIfWindow(kCamSetType, set);
  CamSet copy;
  std::memcpy(&copy, GetCamSetRec(set), sizeof copy);
  copy.link = memo;
  PutCamSetRec(set, &copy);
  if (current && HasCurrentWindow()) {
    EraseMode() = 0;
    DrwCamSet(set);
  }
}

}  // namespace

void LinkNoteToOwner(int32_t note) {
  // Lets other code relink a note by the same rules as the replay; an index outside the note table
  // is ignored.
  if (IsInElemTable(kNoteType, note)) SetNoteOwnerField(note);
}

void ReviveMemo(int32_t memo) {
  // The index is not tested here, only the presence of the memo index; ReviveMemoIf is the form
  // for references that may be 0 or negative.
  if (MemoIndexHdl() != nullptr) SetMemoOwner(memo, memo);
}

void ReviveMemoIf(int32_t memo) {
  if (memo > 0) ReviveMemo(memo);
}

void RestoreOpening(int32_t opening, int16_t kind) {
  ElemTypeCode type = OpeningType(kind);
  // Puts a deleted opening back into its chain. The record kept its own two links, so only the
  // neighbours are rewritten: with ownerLink 7 and nextLink 9, opening 7 gets it as next and 9
  // gets it as previous. This holds only while the chain stands as it did at the removal, which
  // replaying the entries in opposite order brings about.
  if (!IsDeleted(type, opening)) return;
  const Wind* o = Rec<Wind>(type, opening);
  int32_t prev = o->ownerLink;
  int32_t next = o->nextLink;
  int32_t value = opening;
  if (prev <= 0) {
    // The first opening of a chain holds its owner's index negated: -12 names owner 12. INT32_MIN
    // cannot be negated and is treated as no owner.
    int32_t wall = prev == INT32_MIN ? 0 : -prev;
    int16_t code = kind == kWindKind ? kSetFirstWind : kSetFirstDoor;
    // The owner is the Wall, unless only a Wall2 of that index has the opening's successor first.
    bool wall2 = false;
    if (IsInElemTable(kWall2Type, wall)) {
      const Wall2* w2 = Rec<Wall2>(kWall2Type, wall);
      int32_t first2 = kind == kWindKind ? w2->firstWind : w2->firstDoor;
      bool wallFits = false;
      if (IsInElemTable(kWallType, wall)) {
        const Wall* w = Rec<Wall>(kWallType, wall);
        wallFits = (kind == kWindKind ? w->firstWind : w->firstDoor) == next;
      }
      // A fitting Wall wins even if the Wall2 fits as well. With next 9, the opening goes to Wall
      // 12 when that starts at 9; it goes to Wall2 12 only if that starts at 9 and Wall 12 does
      // not or is outside its table.
      wall2 = !wallFits && first2 == next;
    }
    if (wall2) SetWall2Field(wall, code, &value);
    else if (IsInElemTable(kWallType, wall)) SetWallField(wall, code, &value);
  } else if (IsInElemTable(type, prev)) {
    SetWindDoorField(prev, kSetNextLink, &value, kind);
  }
  if (next > 0 && IsInElemTable(type, next)) SetWindDoorField(next, kSetPrevLink, &value, kind);
  Flip(type, opening);
  // The record is looked up again because field setters ran since the first lookup, and a pointer
  // into a handle block need not outlive such calls. The links were copied to locals for the same
  // reason.
  o = Rec<Wind>(type, opening);
  NegateWinDim(o->winDim);
  // The opening's own memo and label come back with it; its WinDim went through NegateWinDim just
  // before.
  ReviveMemoIf(o->addPar);
  FlipDep(kLabelType, o->label);
}

// current: the camera was its set's current camera when it went (the entry's aux word).
void RestoreCamera(int32_t camera, bool current) {
  // Works like RestoreOpening, but the chain hangs on a camera set and its first camera also
  // carries the count, so that word has to be moved and updated along with the links.
  if (!IsDeleted(kCameraType, camera)) return;
  const Camera* cam = Rec<Camera>(kCameraType, camera);
  int32_t prev = cam->prevCam, next = cam->nextCam, set = cam->camSet;
  int32_t value = camera;
  if (IsInElemTable(kCamSetType, set)) {
    int32_t oldFirst = Rec<CamSet>(kCamSetType, set)->firstCam;
    // Read before any link is written: if the restored camera becomes the first one, the old first
    // camera's previous word is overwritten with a link and the count would be lost. An empty set
    // starts from 0.
    int32_t counter = IsInElemTable(kCameraType, oldFirst) ? Rec<Camera>(kCameraType, oldFirst)->prevCam : 0;
    if (prev <= 0) {
      SetCamSetField(set, kSetFirstCamera, &value);
    } else if (IsInElemTable(kCameraType, prev)) {
      SetCameraField(prev, kSetNextLink, &value);
    }
    if (IsInElemTable(kCameraType, next)) SetCameraField(next, kSetPrevLink, &value);
    // The first camera's previous word counts the cameras of the chain, negated.
    int32_t first = Rec<CamSet>(kCamSetType, set)->firstCam;
    // The first camera is looked up anew, as it may now be the restored one. With three cameras
    // the word is -3; restoring a fourth in front of camera 5 gives camera 5 a plain link back and
    // the new first camera -4. In an empty set the only camera gets -1.
    if (IsInElemTable(kCameraType, first)) {
      int32_t lowered = counter > INT32_MIN ? counter - 1 : counter;
      SetCameraField(first, kSetPrevLink, &lowered);
    }
  }
  Flip(kCameraType, camera);
  // Done after the flip, so the set is never pointed at a camera still marked deleted, and only
  // for a live set.
  if (current && IsLiveElem(kCamSetType, set)) SetCamSetField(set, kSetCurCamera, &value);
}

void RestoreCamSetLink(int32_t memo) {
  // The set is found before the memo is revived. If no set names the memo and none of kind 10 is
  // free, the memo comes back without a set naming it.
  int32_t set = LinkOwnerSet(memo, false);
  ReviveMemoIf(memo);
  if (set != 0) SetCamSetLink(set, memo);
}

void ClearCamSetLink(int32_t memo) {
  // Only the set that names this memo may lose its link, so the search does not fall back on a
  // free set. The search has to come before the link is set to 0, as the link is what it looks
  // for.
  int32_t set = LinkOwnerSet(memo, true);
  KillMemo(memo);
  if (set != 0) SetCamSetLink(set, 0);
}

void UnhideOldRoofEdge(int32_t roof) {
  if (!IsLiveElem(kOldRoofType, roof)) return;
  // Takes back the hiding of one edge by dropping the last 4-byte entry of the roof's fourth memo
  // part. It relies on the step's edges being undone last first, so that the last entry is the one
  // to go.
  int32_t block = Rec<OldRoof>(kOldRoofType, roof)->pointBlock;
  tb::Handle a1 = nullptr, a2 = nullptr, a3 = nullptr, a4 = nullptr;
  if (!GetNetMemo(block, &a1, &a2, &a3, &a4)) {
    Beep(1);
    return;
  }
  // Kept because this function sets both modes on its way; the caller gets back the mode it had.
  uint8_t was = EraseMode();
  // The roof goes with the pen hidden: its drawing with the edge hidden is taken off without a line
  // being drawn, then the roof is drawn whole.
  EraseMode() = 1;
  tb::HidePen();
  DrwElem(kOldRoofType, roof);
  tb::ShowPen();
  // Twelve bytes are 3 entries, and the handle shrinks to 8 bytes. With no entry, or when resizing
  // fails, the stored memo is left alone, a beep sounds and the roof is drawn as it was.
  int32_t pairs = a4 != nullptr ? GetHdlSize(a4) / 4 : 0;
  bool ok = pairs > 0 && SetHandleSizeErr(a4, (pairs - 1) * 4) == 0;
  if (ok) {
    // The stored memo is given up only after the shorter list is ready, so a failed resize costs
    // nothing.
    DisposeRoofPolyMemo(block);
    ok = PutNetMemo(block, &a1, &a2, &a3, &a4);
  }
  if (!ok) Beep(1);
  // Reached on success and on failure alike, so the four loaded parts are released either way.
  DisposeHdl4(&a1, &a2, &a3, &a4);
  EraseMode() = 0;
  DrwElem(kOldRoofType, roof);
  EraseMode() = was;
}

int16_t UndoKeyToStory(int16_t key) {
  // Turns the key kept in a log entry into a story of the database in use. In plan and section
  // windows a key from kSectionKeyBase up names a section window and is passed through unchanged;
  // smaller ones are looked up. For other windows the current story table is searched by key, and
  // kNoStory means that the key was not found.
  int16_t kind = DbWinKind();
  if (kind == kFloorPlanWinKind || kind == kSectionWinKind) {
    return key < kSectionKeyBase ? FindStoryByKey(key) : key;
  }
  const StoryInfo& info = CurStoryInfo();
  if (info.entries == nullptr) return kNoStory;
  for (int16_t s = info.first; s <= info.last; ++s) {
    StoryEntry e;
    if (GetStoryEntry(info, s, &e) && e.key == key) return s;
    // If last is INT16_MAX the loop's own test could never end it, since s cannot go above that
    // value.
    if (s == INT16_MAX) break;
  }
  return kNoStory;
}

void UndoRestoreElem(int32_t index, int16_t code, int16_t aux) {
  // Brings a deleted element back. The cases share one order: leave if the record is not deleted,
  // turn its state, revive its memos and dependants, then draw. Drawing comes last because it
  // needs the parts in place. The edge and link cases change an existing element instead and do
  // their own tests.
  ResetPlanViewFlags();
  EraseMode() = 0;
  switch (code) {
    case kWallChange: {
      if (!IsDeleted(kWallType, index)) return;
      // The wall must be live before it is joined at its nodes. The checksum call with 1 is the
      // counterpart of the -1 in UndoRemoveElem, so a removal and a restoration balance out.
      NegateWall(index);
      const Wall* w = Rec<Wall>(kWallType, index);
      UpdNodesCheckSum(w->begNode, w->endNode, 1, nullptr);
      JoinWallNodes(index, 1, 0);
      return;  // drawn through the walls to redraw
    }
    case kColuChange:
      if (!IsDeleted(kColuType, index)) return;
      NegateColu(index);
      DrawIfAllowed(kColuType, index);
      return;
    case kWindChange:
    case kDoorChange: {
      int16_t kind = code == kWindChange ? kWindKind : kDoorKind;
      RestoreOpening(index, kind);
      return;  // drawn with its wall
    }
    case kSymbChange:
    case kLightChange:
    case kVirtSyChange: {
      ElemTypeCode type = code == kSymbChange ? kSymbType : code == kLightChange ? kLightType : kVirtSyType;
      if (!IsDeleted(type, index)) return;
      Flip(type, index);
      const Symb* s = Rec<Symb>(type, index);
      // The two kinds of record keep their memo in different fields: symbImage for a kVirtSyType
      // record, addPar for symbols and lights.
      ReviveMemoIf(type == kVirtSyType ? s->symbImage : s->addPar);
      FlipDep(kLabelType, s->label);
      DrawIfAllowed(type, index);
      return;
    }
    case kCeilChange: {
      if (!IsDeleted(kCeilType, index)) return;
      Ceil* c = Rec<Ceil>(kCeilType, index);
      // Ceilings, new roofs, hatches and pictures get a plain 1 here and -1 at removal, where the
      // other records keep the size of their state and only turn its sign.
      c->head.state = 1;
      ReviveMemoIf(c->poly.poly);
      FlipDep(kLabelType, c->label);
      DrawIfAllowed(kCeilType, index);
      return;
    }
    case kOldRoofChange: {
      if (!IsDeleted(kOldRoofType, index)) return;
      Flip(kOldRoofType, index);
      const OldRoof* r = Rec<OldRoof>(kOldRoofType, index);
      ReviveMemoIf(r->pointBlock);
      FlipDep(kLabelType, r->label);
      DrawIfAllowed(kOldRoofType, index);
      return;
    }
    case kNewRoofChange: {
      if (!IsDeleted(kNewRoofType, index)) return;
      NewRoof* r = Rec<NewRoof>(kNewRoofType, index);
      r->head.state = 1;
      ReviveMemoIf(r->poly.poly);
      ReviveMemoIf(r->roofSide);
      FlipDep(kLabelType, r->label);
      DrawIfAllowed(kNewRoofType, index);
      return;
    }
    case kDimChange:
      if (!IsDeleted(kDimType, index)) return;
      NegateDim(index);
      DrawIfAllowed(kDimType, index);
      return;
    case kRadDimChange:
      if (!IsDeleted(kRadDimType, index)) return;
      Flip(kRadDimType, index);
      FlipDep(kNoteType, Rec<RadDim>(kRadDimType, index)->note);
      DrawIfAllowed(kRadDimType, index);
      return;
    case kLevDimChange: {
      if (!IsDeleted(kLevDimType, index)) return;
      Flip(kLevDimType, index);
      const LevDim* d = Rec<LevDim>(kLevDimType, index);
      FlipDep(kNoteType, d->note1);
      FlipDep(kNoteType, d->note2);
      DrawIfAllowed(kLevDimType, index);
      return;
    }
    case kElDimChange:
      if (!IsDeleted(kElDimType, index)) return;
      Flip(kElDimType, index);
      FlipDep(kNoteType, Rec<ElDim>(kElDimType, index)->note);
      DrawIfAllowed(kElDimType, index);
      return;
    case kAngDimChange:
      if (!IsDeleted(kAngDimType, index)) return;
      Flip(kAngDimType, index);
      FlipDep(kNoteType, Rec<AngDim>(kAngDimType, index)->noteInd);
      DrawIfAllowed(kAngDimType, index);
      return;
    case kWordChange:
      if (!IsDeleted(kWordType, index)) return;
      Flip(kWordType, index);
      ReviveMemoIf(Rec<Word>(kWordType, index)->text);
      DrawIfAllowed(kWordType, index);
      return;
    case kLabelChange: {
      if (!IsDeleted(kLabelType, index)) return;
      Flip(kLabelType, index);
      const Label* l = Rec<Label>(kLabelType, index);
      // The label still names its owner, so the owner's reference can be filled from it; the
      // removal cleared that reference.
      SetLabelRefOfElem(l->ownerKind, l->owner, kSetLabel, index);
      DrawIfAllowed(kLabelType, index);
      return;
    }
    case kRoomChange:
      if (!IsDeleted(kRoomType, index)) return;
      NegateRoom(index);
      DrawIfAllowed(kRoomType, index);
      return;
    case kHatchChange: {
      if (!IsDeleted(kHatchType, index)) return;
      tb::Handle table = ElemHdls()[kHatchSlot];
      // The hatch pointer stays in use across calls that change memos and other tables. Locking
      // the table's handle keeps the block from moving under it; the previous lock state is put
      // back before drawing.
      tb::SignedByte lock = LockHdlState(table);
      Hatch* h = Rec<Hatch>(kHatchType, index);
      h->head.state = 1;
      ReviveMemoIf(h->poly.poly);
      FlipDep(kNoteType, h->areaNote);
      FlipDep(kLabelType, h->label);
      RestoreHdlState(table, lock);
      DrawIfAllowed(kHatchType, index);
      return;
    }
    case kLineChange:
    case kArcChange: {
      ElemTypeCode type = code == kLineChange ? kLineType : kArcType;
      if (!IsDeleted(type, index)) return;
      Flip(type, index);
      int32_t arrow = type == kLineType ? Rec<Line>(type, index)->arrow : Rec<Arc>(type, index)->arrow;
      // Flip ignores an index outside the arrow table, so only 0, which means no arrow, is sorted
      // out here.
      if (arrow != 0) Flip(kArrowType, arrow);
      DrawIfAllowed(type, index);
      return;
    }
    case kSplineChange: {
      if (!IsDeleted(kSplineType, index)) return;
      Flip(kSplineType, index);
      const Spline* s = Rec<Spline>(kSplineType, index);
      ReviveMemoIf(s->bezier);
      if (s->arrow != 0) Flip(kArrowType, s->arrow);
      DrawIfAllowed(kSplineType, index);
      return;
    }
    case kHotChange:
    case kCircChange: {
      ElemTypeCode type = code == kHotChange ? kHotType : kCircType;
      if (!IsDeleted(type, index)) return;
      Flip(type, index);
      DrawIfAllowed(type, index);
      return;
    }
    case kCutPlaneChange:
      if (!IsDeleted(kCutPlaneType, index)) return;
      Flip(kCutPlaneType, index);
      // A cut plane has markers outside its own drawing, so the change is noted in both
      // directions.
      SetSectionMarkersChanged(true);
      DrawIfAllowed(kCutPlaneType, index);
      return;
    case kCameraChange:
      if (!IsDeleted(kCameraType, index)) return;
      // An aux word of 1 makes the camera its set's current one again. The set's range is brought
      // up to date only after the chain is whole, and before the camera is drawn.
      RestoreCamera(index, aux == 1);
      UpdCamSetRange(index, false);
      DrawIfAllowed(kCameraType, index);
      return;
    case kPictObjChange: {
      if (!IsDeleted(kPictObjType, index)) return;
      PictObj* p = Rec<PictObj>(kPictObjType, index);
      p->head.state = 1;
      ReviveMemoIf(p->pict);
      DrawIfAllowed(kPictObjType, index);
      return;
    }
    case kNoteChange:
      if (!IsDeleted(kNoteType, index)) return;
      Flip(kNoteType, index);
      // The owner has to name the note again before DrawNote, which may draw the owner in place of
      // the note.
      SetNoteOwnerField(index);
      DrawNote(index);
      return;
    case kCamSetChange:
      if (!IsDeleted(kCamSetType, index)) return;
      NegateCamSet(index);
      return;
    case kRoofEdgeHiddenChange:
      UnhideOldRoofEdge(index);
      return;
    case kWinDimChange: {
      if (!IsDeleted(kWinDimType, index)) return;
      NegateWinDim(index);
      const WinDim* d = Rec<WinDim>(kWinDimType, index);
      int16_t kind = d->openingKind != 0 ? kWindKind : kDoorKind;
      int32_t value = index;
      // The opening's reference was cleared at the removal, so it is written again before the
      // dimension is drawn.
      if (IsInElemTable(OpeningType(kind), d->opening)) SetWindDoorField(d->opening, kSetWinDim, &value, kind);
      DrawIfAllowed(kWinDimType, index);
      return;
    }
    case kCamSetLinkChange:
      RestoreCamSetLink(index);
      return;
    case kGroupChange:
      if (IsDeleted(kGroupType, index)) NegateGroup(index);
      return;
    case kWall2Change: {
      if (!IsDeleted(kWall2Type, index)) return;
      NegateWall2(index);
      // The Wall2 has to be live before its links are rebuilt, the mirror of UnlinkWall2 coming
      // before NegateWall2 at the removal.
      UpdWall2Links(index, 1, 0);
      const Wall2* w = Rec<Wall2>(kWall2Type, index);
      ReviveMemoIf(w->baseOutline.poly);
      ReviveMemoIf(w->workOutline.poly);
      // The removal marked its connection lists too; they come back with it.
      for (int32_t conn : w->conn) ReviveMemoIf(conn);
      return;  // drawn through the Wall2s to redraw
    }
    default:
      return;
  }
}

void UndoRemoveElem(int32_t index, int16_t code, int32_t entry) {
  // Removes a live element, the reverse of UndoRestoreElem: leave if it is not live, take the
  // drawing off, turn the state, then mark memos and dependants. Erasing comes first because it
  // draws the element from the very record that is about to go. The entry index is needed only by
  // the hidden roof edge, which reads more of its log entry.
  ResetPlanViewFlags();
  EraseMode() = 1;
  switch (code) {
    case kWallChange: {
      if (!IsLiveElem(kWallType, index)) return;
      // Unlinking needs the wall still live among its neighbours, so it comes before the state is
      // turned. No erasing is done here: the erasing pass has already taken the wall off, since
      // the first walk marked it.
      UnlinkWall(index);
      NegateWall(index);
      const Wall* w = Rec<Wall>(kWallType, index);
      UpdNodesCheckSum(w->begNode, w->endNode, -1, nullptr);
      return;
    }
    case kColuChange:
      if (!IsLiveElem(kColuType, index)) return;
      EraseIfWindow(kColuType, index);
      NegateColu(index);
      return;
    case kWindChange:
    case kDoorChange:
      // Not erased here, because the opening's wall was marked for redrawing by the first walk.
      NegateOpening(index, code == kWindChange ? kWindKind : kDoorKind);
      return;
    case kSymbChange:
    case kLightChange:
    case kVirtSyChange: {
      ElemTypeCode type = code == kSymbChange ? kSymbType : code == kLightChange ? kLightType : kVirtSyType;
      if (!IsLiveElem(type, index)) return;
      EraseIfWindow(type, index);
      Flip(type, index);
      const Symb* s = Rec<Symb>(type, index);
      // The memo is only marked, not freed, so undoing or redoing the step again can revive it.
      KillMemo(type == kVirtSyType ? s->symbImage : s->addPar);
      FlipDep(kLabelType, s->label);
      return;
    }
    case kCeilChange: {
      if (!IsLiveElem(kCeilType, index)) return;
      EraseIfWindow(kCeilType, index);
      Ceil* c = Rec<Ceil>(kCeilType, index);
      c->head.state = -1;
      KillMemo(c->poly.poly);
      FlipDep(kLabelType, c->label);
      return;
    }
    case kOldRoofChange: {
      if (!IsLiveElem(kOldRoofType, index)) return;
      EraseIfWindow(kOldRoofType, index);
      Flip(kOldRoofType, index);
      const OldRoof* r = Rec<OldRoof>(kOldRoofType, index);
      KillMemo(r->pointBlock);
      FlipDep(kLabelType, r->label);
      return;
    }
    case kNewRoofChange: {
      if (!IsLiveElem(kNewRoofType, index)) return;
      EraseIfWindow(kNewRoofType, index);
      NewRoof* r = Rec<NewRoof>(kNewRoofType, index);
      r->head.state = -1;
      KillMemo(r->poly.poly);
      KillMemo(r->roofSide);
      FlipDep(kLabelType, r->label);
      return;
    }
    case kDimChange:
      if (!IsLiveElem(kDimType, index)) return;
      EraseIfWindow(kDimType, index);
      NegateDim(index);
      return;
    case kRadDimChange:
      if (!IsLiveElem(kRadDimType, index)) return;
      EraseIfWindow(kRadDimType, index);
      Flip(kRadDimType, index);
      FlipDep(kNoteType, Rec<RadDim>(kRadDimType, index)->note);
      return;
    case kLevDimChange: {
      if (!IsLiveElem(kLevDimType, index)) return;
      EraseIfWindow(kLevDimType, index);
      Flip(kLevDimType, index);
      const LevDim* d = Rec<LevDim>(kLevDimType, index);
      FlipDep(kNoteType, d->note1);
      FlipDep(kNoteType, d->note2);
      return;
    }
    case kElDimChange:
      if (!IsLiveElem(kElDimType, index)) return;
      EraseIfWindow(kElDimType, index);
      Flip(kElDimType, index);
      FlipDep(kNoteType, Rec<ElDim>(kElDimType, index)->note);
      return;
    case kAngDimChange:
      if (!IsLiveElem(kAngDimType, index)) return;
      EraseIfWindow(kAngDimType, index);
      Flip(kAngDimType, index);
      FlipDep(kNoteType, Rec<AngDim>(kAngDimType, index)->noteInd);
      return;
    case kWordChange:
      if (!IsLiveElem(kWordType, index)) return;
      EraseIfWindow(kWordType, index);
      Flip(kWordType, index);
      KillMemo(Rec<Word>(kWordType, index)->text);
      return;
    case kLabelChange: {
      if (!IsLiveElem(kLabelType, index)) return;
      if (MemFullFlag() == 0) EraseIfWindow(kLabelType, index);
      Flip(kLabelType, index);
      const Label* l = Rec<Label>(kLabelType, index);
      // The owner must not go on naming a deleted label; restoring the label sets the reference
      // again.
      SetLabelRefOfElem(l->ownerKind, l->owner, kClearLabel, 0);
      return;
    }
    case kRoomChange:
      if (!IsLiveElem(kRoomType, index)) return;
      EraseIfWindow(kRoomType, index);
      NegateRoom(index);
      return;
    case kHatchChange: {
      if (!IsLiveElem(kHatchType, index)) return;
      EraseIfWindow(kHatchType, index);
      tb::Handle table = ElemHdls()[kHatchSlot];
      tb::SignedByte lock = LockHdlState(table);
      Hatch* h = Rec<Hatch>(kHatchType, index);
      h->head.state = -1;
      KillMemo(h->poly.poly);
      FlipDep(kNoteType, h->areaNote);
      FlipDep(kLabelType, h->label);
      RestoreHdlState(table, lock);
      return;
    }
    case kLineChange:
    case kArcChange: {
      ElemTypeCode type = code == kLineChange ? kLineType : kArcType;
      if (!IsLiveElem(type, index)) return;
      EraseIfWindow(type, index);
      Flip(type, index);
      int32_t arrow = type == kLineType ? Rec<Line>(type, index)->arrow : Rec<Arc>(type, index)->arrow;
      if (arrow != 0) Flip(kArrowType, arrow);
      return;
    }
    case kSplineChange: {
      if (!IsLiveElem(kSplineType, index)) return;
      EraseIfWindow(kSplineType, index);
      Flip(kSplineType, index);
      const Spline* s = Rec<Spline>(kSplineType, index);
      KillMemo(s->bezier);
      if (s->arrow != 0) Flip(kArrowType, s->arrow);
      return;
    }
    case kHotChange:
    case kCircChange: {
      ElemTypeCode type = code == kHotChange ? kHotType : kCircType;
      if (!IsLiveElem(type, index)) return;
      EraseIfWindow(type, index);
      Flip(type, index);
      return;
    }
    case kCutPlaneChange:
      if (!IsLiveElem(kCutPlaneType, index)) return;
      EraseIfWindow(kCutPlaneType, index);
      Flip(kCutPlaneType, index);
      SetSectionMarkersChanged(true);
      return;
    case kCameraChange:
      if (!IsLiveElem(kCameraType, index)) return;
      EraseIfWindow(kCameraType, index);
      // The camera is erased first, then taken out of its set, and the set's range follows with
      // true for a removal where the restoring case passes false.
      NegateCamera(index);
      UpdCamSetRange(index, true);
      return;
    case kPictObjChange: {
      if (!IsLiveElem(kPictObjType, index)) return;
      EraseIfWindow(kPictObjType, index);
      PictObj* p = Rec<PictObj>(kPictObjType, index);
      p->head.state = -1;
      KillMemo(p->pict);
      return;
    }
    case kNoteChange:
      if (!IsLiveElem(kNoteType, index)) return;
      EraseNote(index);
      Flip(kNoteType, index);
      return;
    case kCamSetChange: {
      if (!IsLiveElem(kCamSetType, index)) return;
      // Asked before NegateCamSet, since the set that takes over is chosen only if the current one
      // goes.
      bool current = index == GetCurCamSet();
      if (current) EraseIfWindow(kCamSetType, index);
      NegateCamSet(index);
      if (current) {
        // The first live set takes over. The removed set is already negated and cannot be picked:
        // with sets 1 to 3 live and 1 removed, set 2 becomes current. With none left alive the
        // result is one past the last set, here 4.
        int32_t n = CountOf(kCamSetType), next = n + 1;
        for (int32_t s = 1; s <= n; ++s) {
          if (IsLiveElem(kCamSetType, s)) {
            next = s;
            break;
          }
        }
        // The field holds 16 bits; an index that does not fit is stored as 0 instead of being cut
        // to a wrong set.
        PlanStoryInfo().curCamSet = static_cast<int16_t>(next <= INT16_MAX ? next : 0);
        if (HasCurrentWindow()) {
          EraseMode() = 0;
          DrwCamSet(next);
        }
      }
      return;
    }
    case kRoofEdgeHiddenChange: {
      UndoEntry e;
      // Which edge to hide stands in the entry's storyKey and aux words, so the entry is read
      // again from the log. Restoring needs neither, as it drops the last hidden edge.
      if (IsLiveElem(kOldRoofType, index) && GetUndoEntry(entry, &e)) HideOldRoofEdge(index, e.storyKey, e.aux);
      return;
    }
    case kWinDimChange: {
      if (!IsLiveElem(kWinDimType, index)) return;
      EraseIfWindow(kWinDimType, index);
      // The opening no longer names it, as when it was first removed.
      const WinDim* d = Rec<WinDim>(kWinDimType, index);
      int16_t kind = d->openingKind != 0 ? kWindKind : kDoorKind;
      if (IsInElemTable(OpeningType(kind), d->opening)) SetWindDoorField(d->opening, kClearWinDim, nullptr, kind);
      NegateWinDim(index);
      return;
    }
    case kCamSetLinkChange:
      ClearCamSetLink(index);
      return;
    case kGroupChange:
      if (IsLiveElem(kGroupType, index)) NegateGroup(index);
      return;
    case kWall2Change: {
      if (!IsLiveElem(kWall2Type, index)) return;
      UnlinkWall2(index);
      NegateWall2(index);
      const Wall2* w = Rec<Wall2>(kWall2Type, index);
      KillMemo(w->baseOutline.poly);
      KillMemo(w->workOutline.poly);
      // The connection lists go with the wall, and the restoring case revives the same ones.
      for (int32_t conn : w->conn) KillMemo(conn);
      return;
    }
    default:
      return;
  }
}

// ---- Windows of a step ----

namespace {

WinRef ReadWinRef(tb::Handle list, int32_t k) {
  WinRef w = nullptr;
  // An index past the end, or no list at all, gives null, which RedrawUndoWindows takes as the
  // database in use. The product is formed in 64 bits so that it cannot overflow before the
  // comparison.
  if (list != nullptr && int64_t{k + 1} * kWinRefSize <= GetHdlSize(list)) {
    std::memcpy(&w, *list + int64_t{k} * kWinRefSize, kWinRefSize);
  }
  return w;
}

// The window of a story-change target: a section window by its id, else the plan window.
WinRef TargetWindow(int16_t target) {
  return target >= kSectionKeyBase ? FindWinById(kSectionWinKind, target) : FindWin(kFloorPlanWinKind);
}

// A story change entry holds both ends: storyKey is where a redo goes, aux is where an undo goes
// back to.
int16_t TargetKey(const UndoEntry& e, int16_t dir) { return dir > 0 ? e.storyKey : e.aux; }

// The story change of an entry (the database switch of the step databases).
bool ReplayStoryChange(const UndoEntry& e, int16_t dir) {
  // Returns false, with nothing changed, if the database in use already serves the target: a story
  // target outside a section window, or the section that is current. Otherwise it returns true
  // even if the load failed; loadFailed then makes the walks skip entries until a later story
  // change loads.
  int16_t target = TargetKey(e, dir);
  bool inSection = DbWinKind() == kSectionWinKind;
  if (target < kSectionKeyBase && !inSection) return false;
  if (inSection && target == CurStoryInfo().current) return false;
  // Hints about free slots belong to the database being left, so they are dropped before the
  // switch.
  ClearFreeSlotHints();
  gReplay.switched = true;
  gReplay.entered = true;
  gReplay.loadFailed = !EnterStepDb(target);
  return true;
}

// Leaves the databases a replay entered and makes the remembered window's context current again.
void LeaveReplayDbs(WinRef remembered) {
  // Called more than once in a replay; without a database entered it does nothing. The flags are
  // cleared so that the next walk can enter databases afresh.
  if (!gReplay.entered) return;
  LeaveStepDb();
  gReplay.entered = false;
  gReplay.loadFailed = false;
  if (remembered != nullptr) {
    // If the remembered window's database is already back in use its context is only stored;
    // otherwise it has to be loaded.
    if (DbWinRef() == remembered) StoreWinContext(remembered);
    else LoadWinContext(remembered, false);
  }
}

void MarkRedraw(tb::Handle* array, ElemTypeCode type, int32_t ind) {
  // The flag array is made on first use, with one flag more than there are elements because
  // indices start at 1: five walls need flags 0 to 5. If memory is short the array stays null and
  // DrawMarked draws nothing for that type.
  if (*array == nullptr) {
    int32_t n = GetElemCount(type, nullptr, true);
    if (NewHandleClearErr(array, n + 1) != 0) {
      *array = nullptr;
      return;
    }
  }
  SetFlag(*array, ind, true);
}

void DrawMarked(tb::Handle flags, ElemTypeCode type) {
  if (flags == nullptr) return;
  for (int32_t i = 1; i <= CountOf(type); ++i) {
    if (IsFlagSet(flags, i)) DrwElem(type, i);
  }
}

// The drawing of one window of the list, in the erase mode in force.
void RedrawOneWindow(int16_t kind, bool cameraChanged) {
  bool erasing = EraseMode() != 0;
  // Selection marks lie over the drawing, so they are hidden before elements are erased and
  // brought back only after the new drawing is done.
  if (erasing) {
    HideSelMarks();
    ClearSelGWorld();
  }
  if (kind == kFloorPlanWinKind) {
    DrawMarked(WallsToRedraw(), kWallType);
    DrawMarked(Wall2sToRedraw(), kWall2Type);
    if (cameraChanged) {
      // With the camera range emptied there is no path to draw, so the current set is drawn
      // instead.
      if (CamRangeEmptied()) DrwCamSet(GetCurCamSet());
      else DrwCamPath();
    }
  }
  if (!erasing) {
    UpdSelMarks();
    UpdPlanWindow();
  }
}

// Brings the window of the step forward (the step's key in entry e, its story).
void BringStepWindow(int16_t key, int16_t story) {
  // The context in use is stored first, as the steps below may load another window's context or
  // activate another window.
  StoreWinContext(DbWinRef());
  WinRef front = FrontWin();
  if (key < kSectionKeyBase) {
    // For a story step the plan window has to be in front with its database in use. If it already
    // is, only the story may need changing; without a front window the story is selected directly.
    if (front != nullptr && !(ListWinKind(front) == kFloorPlanWinKind && DbWinKind() == kFloorPlanWinKind)) {
      if (DbWinRef() != front) LoadWinContext(front, false);
      if (ListWinKind(front) != kFloorPlanWinKind) {
        WinRef plan = FindWin(kFloorPlanWinKind);
        if (plan != nullptr) ActivateWin(plan, true);
      }
    }
    if (CurStoryInfo().current != story) SelectStory(story, true);
    return;
  }
  if (front == nullptr) return;
  // The section is already in front and in use, so nothing has to be loaded or activated.
  if (DbWinKind() == kSectionWinKind && DbWinRef() == front && GetWinId(front) == key) return;
  if (DbWinRef() != front) LoadWinContext(front, false);
  WinRef w = FindWinById(kSectionWinKind, key);
  if (w != nullptr) {
    if (w != front) ActivateWin(w, true);
    return;
  }
  // The section's window may have been closed since the step was made; it is then opened again
  // from the plan window. If that fails the replay goes on with the context that is loaded.
  w = OpenElemWin(FindWin(kFloorPlanWinKind), kSectionWinKind, key, false);
  if (w == nullptr) return;
  ActivateWin(w, true);
  RedrawWindow(6, front);
  StoreWinContext(w);
}

}  // namespace

void CollectUndoWindows(int16_t dir, int32_t from, int32_t* count, tb::Handle* list) {
  if (count == nullptr || list == nullptr) return;
  // On entry count is the number of story changes in the step, on return the number of windows in
  // the list. Two story changes make room for three windows, the one in use and two targets; fewer
  // remain if targets repeat. If the list cannot be allocated, count is 0 and the list null.
  bool storyChanges = *count > 0;
  *count = *count + 1;
  *list = nullptr;
  if (NewHandleClearErr(list, *count * kWinRefSize) != 0) {
    *list = nullptr;
    *count = 0;
    return;
  }
  WinRef cur = DbWinRef();
  std::memcpy(**list, &cur, kWinRefSize);
  if (!storyChanges) {
    *count = 1;
    return;
  }
  *count = 1;
  UndoEntry e;
  for (int32_t i = from; GetUndoEntry(i, &e) && e.code >= 1; i += dir) {
    if (e.code != kStorySwitchCode) continue;
    WinRef w = TargetWindow(TargetKey(e, dir));
    // A target without an open window is still replayed, but there is nothing to redraw for it.
    if (w == nullptr) continue;
    bool listed = false;
    for (int32_t k = 0; k < *count; ++k) listed = listed || ReadWinRef(*list, k) == w;
    if (listed) continue;
    // The block was sized for one window per counted story change, so this grows it only if more
    // turn up. When growing fails, the windows gathered so far are kept.
    if (int64_t{*count + 1} * kWinRefSize > GetHdlSize(*list) &&
        SetHandleSizeErr(*list, (*count + 1) * kWinRefSize) != 0) {
      break;
    }
    std::memcpy(**list + int64_t{*count} * kWinRefSize, &w, kWinRefSize);
    ++*count;
  }
}

void RedrawUndoWindows(int32_t count, tb::Handle list, bool cameraChanged) {
  // Without a list no window is redrawn, but the selection marks are still hidden or brought back,
  // depending on the erase mode.
  if (list == nullptr || count < 1) {
    if (EraseMode() != 0) {
      HideSelMarks();
      ClearSelGWorld();
    } else {
      UpdSelMarks();
    }
    return;
  }
  // The database in use and the port are remembered, because the loop changes both; they are put
  // back at the end so that the caller goes on where it was.
  WinRef current = DbWinRef();
  tb::GrafPtr savedPort = nullptr;
  tb::GetPort(&savedPort);
  if (current != nullptr) StoreWinContext(current);
  for (int32_t k = 0; k < count; ++k) {
    WinRef w = ReadWinRef(list, k);
    if (w == nullptr) {
      // No window system: the database in use is the one to draw.
      RedrawOneWindow(DbWinKind(), cameraChanged);
      continue;
    }
    if (DbWinRef() != w) LoadWinContext(w, false);
    MakeDbWindowThePort();
    RedrawOneWindow(ListWinKind(w), cameraChanged);
    // Stored before the next window is loaded, so that what the drawing changed in this context is
    // not lost.
    StoreWinContext(w);
  }
  tb::SetPort(savedPort);
  if (current != nullptr && DbWinRef() != current) LoadWinContext(current, false);
}

void DoUndoRedo(int16_t dir, int32_t* pos) {
  if ((dir != -1 && dir != 1) || pos == nullptr) return;
  const UndoLogRec& log = CurUndoLog();
  int32_t i = *pos;
  if (log.count <= 0) return;
  // The position lies between entries. For a step of begin marker 0, entries 1 and 2 and end
  // marker 3, an undo comes in with 4 and steps back to 3, while a redo comes in with 0 and reads
  // the marker there directly.
  if (dir < 0) {
    if (i < 2 || i > log.count) return;
    i -= 1;
  } else if (i < 0 || i >= log.count) {
    return;
  }
  UndoEntry marker;
  if (!GetUndoEntry(i, &marker)) return;
  // A replay has to start at the right end of a step. Any other entry here leaves the log and the
  // database untouched.
  if (marker.code != (dir < 0 ? kStepEndCode : kStepBegCode)) return;
  int16_t story = UndoKeyToStory(marker.storyKey);
  UndoRanFlag() = 1;
  // The story may no longer exist; the step is then replayed from the current one.
  if (story == kNoStory) story = CurStoryInfo().current;
  bool windowDb = DbWinKind() == kFloorPlanWinKind || DbWinKind() == kSectionWinKind;
  if (windowDb) BringStepWindow(marker.storyKey, story);

  // Steps over the marker to the first entry to replay, in the example entry 2 for an undo and
  // entry 1 for a redo.
  i += dir;
  KillHandle(&WallsToRedraw());
  KillHandle(&Wall2sToRedraw());
  // DrawIfAllowed stops drawing while this flag is up, so one left from earlier would suppress the
  // drawing of this replay.
  ClearMemFullFlag();
  CamRangeEmptied() = false;
  gReplay = ReplayState{};
  int32_t windows = 0;
  WinRef remembered = DbWinRef();
  PushCursor(2);
  *pos = i;

  UndoEntry e;
  // The first walk changes no element. It follows the story changes, because an opening's wall can
  // only be looked up in the database the entry belongs to, and it counts them for
  // CollectUndoWindows.
  if (windowDb) {
    bool inBracket = false;
    for (int32_t k = i; GetUndoEntry(k, &e) && e.code > 0; k += dir) {
      if (e.code == kStorySwitchCode) {
        ReplayStoryChange(e, dir);
        ++windows;
        continue;
      }
      if (e.code == kGroupBracketCode) {
        inBracket = !inBracket;
        continue;
      }
      // Group entries inside brackets are replayed by other means, and entries of a database that
      // did not load cannot be looked up.
      if (inBracket || gReplay.loadFailed) continue;
      int32_t v = AbsValue(e.value);
      switch (e.code) {
        case kCameraChange: gReplay.cameraChanged = true; break;
        case kWallChange: MarkRedraw(&WallsToRedraw(), kWallType, v); break;
        case kWindChange: MarkRedraw(&WallsToRedraw(), kWallType, GetWindWall(v)); break;
        case kDoorChange: MarkRedraw(&WallsToRedraw(), kWallType, GetDoorWall(v)); break;
        case kWall2Change: MarkRedraw(&Wall2sToRedraw(), kWall2Type, v); break;
        default: break;
      }
    }
    // Back to the starting window before the list is collected, since that list begins with the
    // window in use.
    if (gReplay.switched) LeaveReplayDbs(remembered);
  }
  tb::Handle list = nullptr;
  CollectUndoWindows(dir, i, &windows, &list);

  ImmediateMode() = 1;
  // The marked walls are taken off while the database still holds the state before the replay;
  // after the toggles it could no longer reproduce the drawing on screen.
  EraseMode() = 1;
  RedrawUndoWindows(windows, list, gReplay.cameraChanged);
  EraseMode() = 0;

  // Left over from the first walk. A loadFailed still set would make the second walk skip entries
  // of the starting database.
  gReplay.switched = false;
  gReplay.loadFailed = false;
  // The toggles draw into the window of the database they run in: the port follows the story
  // changes and is put back at the end.
  tb::GrafPtr savedPort = nullptr;
  tb::GetPort(&savedPort);
  bool inBracket = false;
  int32_t bracketGroup = 0;
  int32_t last = i;
  int32_t k = i;
  for (; GetUndoEntry(k, &e) && e.code > 0; k += dir) {
    last = k;
    if (e.code == kStorySwitchCode) {
      if (ReplayStoryChange(e, dir)) MakeDbWindowThePort();
      continue;
    }
    // A skipped entry is not turned: its element was not changed, so its sign still fits the
    // database.
    if (gReplay.loadFailed) continue;
    // The drawing's display lists no longer show the plan.
    NotePlanChange();
    if (e.code == kGroupBracketCode) {
      // A bracket has two marker entries, so meeting one switches between inside and outside in
      // either direction. The first one met goes to ReplayGroupEntry to start the group, and
      // bracketGroup carries the group on to the entries between them.
      inBracket = !inBracket;
      if (inBracket) {
        ResetPlanViewFlags();
        ReplayGroupEntry(e, &bracketGroup);
      }
    } else if (inBracket) {
      ReplayGroupEntry(e, &bracketGroup);
    } else if (e.code == kModelImageCode) {
      // The step replaced the whole database: its image and the database change places.
      if (SwapModelImage(AbsValue(e.value))) ResetSelAfterImageSwap();
    } else {
      // Other parts are told of the change only for plan databases. A code without an element type
      // of its own may still touch hatches or rooms, which are flagged one by one.
      if (DbWinKind() == kFloorPlanWinKind) {
        uint8_t hatch = 0, room = 0;
        ElemTypeCode type = ChangeCodeToType(e.code, &hatch, &room);
        if (type != 0) {
          NotifyElemChange(type, AbsValue(e.value), true);
          GetListChangeHooks().elemsChanged();
        } else {
          UpdateFlagsRec& flags = UpdateFlags();
          if (hatch != 0) {
            flags.hatchChanged = 1;
            GetListChangeHooks().elemsChanged();
          }
          if (room != 0) {
            flags.roomChanged = 1;
            flags.roomChanged2 = 1;
            GetListChangeHooks().roomsChanged();
          }
        }
      }
      if (IsCamSetStateEntry(e)) ReplayCamSetState(e);
      else if (e.value < 0) UndoRestoreElem(AbsValue(e.value), e.code, e.aux);
      else if (e.value > 0) UndoRemoveElem(e.value, e.code, k);
    }
    // Turned after the replay, so the next pass in the other direction does the opposite. The
    // clamp keeps INT32_MIN from overflowing.
    e.value = e.value == INT32_MIN ? INT32_MAX : -e.value;
    SetUndoEntry(k, e);
  }
  bool switched = gReplay.switched;
  tb::SetPort(savedPort);
  LeaveReplayDbs(remembered);
  // The section's database was changed in the course of the switching, so it gets a new change
  // time and its context is stored with it.
  if (switched && DbWinKind() == kSectionWinKind) {
    CurDbChange().lastChangeTime = GetStampTime();
    StoreWinContext(DbWinRef());
  }

  EraseMode() = 0;
  // The same windows and marks as in the erasing pass, now with the new state; marked walls that
  // were deleted or brought back get their drawing here.
  RedrawUndoWindows(windows, list, gReplay.cameraChanged);
  ImmediateMode() = 0;
  KillHandle(&WallsToRedraw());
  KillHandle(&Wall2sToRedraw());
  KillHandle(&list);
  // k is the marker that ended the walk: the begin entry for an undo, the end entry for a redo.
  (void)last;
  // The undo of the example stops at k = 0 and leaves position 0; its redo stops at end marker 3
  // and leaves 4, so each starts where the other ended. The limits cover a walk that ran off
  // either end of the log.
  int32_t end = dir < 0 ? k : k + 1;
  if (end < 0) end = 0;
  if (end > CurUndoLog().count) end = CurUndoLog().count;
  *pos = end;
  PopCursor();
}

void InstallUndoRedo() {
  // The present set of procedures is read first and only one entry replaced, so the others stay
  // installed.
  UndoDbProcs procs = GetUndoDbProcs();
  procs.doUndoRedo = DoUndoRedo;
  SetUndoDbProcs(procs);
}
