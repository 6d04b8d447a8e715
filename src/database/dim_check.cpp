/*
 * Frees dimensions and notes that no valid owner holds, by claiming records in scratch marks and
 * then killing what stayed unmarked. CheckDimsAndNotes makes the marks, tests the links between
 * openings and window dimensions, lets the dimensions and hatches claim their notes, and only then
 * kills and converts. A note goes to its first successful claimant, so the order of the claims
 * matters. ClaimNote leaves the marking to its caller, and both it and CheckDim rely on the marks
 * in gMarks. CheckDimRefs needs no marks and only clears references to missing elements.
 */
#include "database/dim_check.h"

#include <cmath>
#include <cstring>
#include <initializer_list>

#include "base/handle_utils.h"
#include "base/memory_blocks.h"
#include "database/db_check.h"
#include "database/element_tables.h"
#include "database/elem_links.h"
#include "database/record_layouts.h"
#include "database/record_store.h"
#include "database/table_reads.h"
#include "geom/elem_extents.h"
#include "database/shell_services.h"
#include "database/settings_values.h"
#include "database/elem_ind_checks.h"

namespace {

constexpr int16_t kClearWinDim = 2211;
constexpr int16_t kClearAreaNote = 2206;
constexpr int16_t kSetFont = 1209;
// The cast keeps the bit pattern, so this is -820 as a signed 16-bit number.
constexpr int16_t kOldNoteFont = static_cast<int16_t>(0xFCCC);
constexpr int16_t kNewNoteFont = static_cast<int16_t>(0xFE00);

// The tables whose records must be claimed, and their scratch marks while the claims run.
constexpr ElemTypeCode kClaimed[] = {kNoteType,   kLevDimType, kRadDimType, kAngDimType,
                                     kDimType,    kDimElemType, kWinDimType, kElDimType};
constexpr int kClaimedNum = 8;
// gMarks[k] belongs to kClaimed[k], so both arrays keep the same order and length. The handles are
// there only while CheckDimsAndNotes runs.
tb::Handle gMarks[kClaimedNum] = {};


// The cast is unchecked: T must be the record type of that table and ind must lie within it. The
// pointer leads into the table itself, so code that changes a record through Rec works on a copy
// and stores it with the matching Put call.
template <typename T>
T* Rec(ElemTypeCode type, int32_t ind) {
  return reinterpret_cast<T*>(GetElemRec(type, ind));
}


tb::Handle MarksOf(ElemTypeCode type) {
  for (int k = 0; k < kClaimedNum; ++k) {
    if (kClaimed[k] == type) return gMarks[k];
  }
  return nullptr;
}

bool Marked(ElemTypeCode type, int32_t ind) { return IsCheckMarked(MarksOf(type), ind); }
void Mark(ElemTypeCode type, int32_t ind, bool on = true) { SetCheckMark(MarksOf(type), ind, on); }

// Stops at the first failure and leaves the arrays made so far in gMarks for the caller to
// dispose.
bool NewMarks() {
  bool ok = true;
  for (int k = 0; k < kClaimedNum && ok; ++k) {
    gMarks[k] = NewCheckMarks(CountOf(kClaimed[k]));
    ok = gMarks[k] != nullptr;
  }
  return ok;
}

void DisposeMarks() {
  for (tb::Handle& h : gMarks) KillHandle(&h);
}

// Kills (state 0, not counted) every record of a table that was not claimed; deleted records stay
// while the undo log holds steps.
void KillUnclaimed(ElemTypeCode type) {
  const int32_t n = CountOf(type);
  for (int32_t i = 1; i <= n; ++i) {
    ElemHead* h = GetElemRec(type, i);
    if (h->state == 0 || Marked(type, i) || (h->state < 0 && KeepDeletedRecords())) continue;
    h->state = 0;
  }
}

// The element type of a dimension reference's item kind; 0 for kinds the check leaves alone.
ElemTypeCode DimRefType(uint8_t kind) {
  switch (kind) {
    case 1: case 2: case 3: return kWallType;
    case 5: return kWindType;
    case 8: return kDoorType;
    case 10: return kSymbType;
    case 11: return kCeilType;
    case 13: return kOldRoofType;
    case 15: return kNewRoofType;
    case 21: case 55: case 56: return kWall2Type;
    case 22: return kHatchType;
    case 25: return kLineType;
    case 27: return kArcType;
    case 29: return kCircType;
    case 32: return kHotType;
    case 39: return kLightType;
    case 45: return kVirtSyType;
    case 52: return kColuType;
    default: return 0;
  }
}

// Only the kind is cleared and the index stays; kind 0 has no type, so later checks pass over the
// reference. An element with negative state still counts as present, because it can be restored.
void CheckRef(StoredElemRef* ref) {
  if (ref->index == 0) return;
  const ElemTypeCode type = DimRefType(ref->kind);
  if (type == 0) return;
  if (!IsInElemTable(type, ref->index) || GetElemRec(type, ref->index)->state == 0) ref->kind = 0;
}

// Step 1: the window dimension link of every opening in a live wall's chains stays only when it
// names a live WinDim that names the opening back with the right kind and no other opening has.
void CheckWinDimLinks() {
  tb::Handle marks = MarksOf(kWinDimType);
  const int32_t winDims = CountOf(kWinDimType);
  for (ElemTypeCode wallType : {kWallType, kWall2Type}) {
    const int32_t walls = CountOf(wallType);
    for (int32_t w = 1; w <= walls; ++w) {
      const ElemHead* wall = GetElemRec(wallType, w);
      if (wall->state <= 0) continue;
      int32_t firsts[2];
      if (wallType == kWallType) {
        firsts[0] = reinterpret_cast<const Wall*>(wall)->firstWind;
        firsts[1] = reinterpret_cast<const Wall*>(wall)->firstDoor;
      } else {
        firsts[0] = reinterpret_cast<const Wall2*>(wall)->firstWind;
        firsts[1] = reinterpret_cast<const Wall2*>(wall)->firstDoor;
      }
      for (int k = 0; k < 2; ++k) {
        const int16_t kind = k == 0 ? kWindKind : kDoorKind;
        const ElemTypeCode type = k == 0 ? kWindType : kDoorType;
        const int32_t count = CountOf(type);
        int32_t o = firsts[k];
        // A chain cannot hold more different openings than the table has, so the step count ends a
        // loop; an index outside the table ends the walk as well.
        for (int32_t steps = 0; steps < count && o >= 1 && o <= count; ++steps) {
          const Wind* op = Rec<Wind>(type, o);
          const int32_t next = op->nextLink;
          const int32_t wd = op->winDim;
          bool keep = wd >= 1 && wd <= winDims && !IsCheckMarked(marks, wd);
          if (keep) {
            const WinDim* d = Rec<WinDim>(kWinDimType, wd);
            // A nonzero openingKind means a window. If doors 4 and 9 both name WinDim 3, which
            // names opening 4 with openingKind 0, door 4 keeps its link and door 9 loses it.
            keep = d->head.state > 0 && d->opening == o && (d->openingKind != 0) == (kind == kWindKind);
          }
          if (keep) {
            SetCheckMark(marks, wd, true);
          } else if (wd != 0) {
            SetWindDoorField(o, kClearWinDim, nullptr, kind);
          }
          o = next;
        }
      }
    }
  }
  KillUnclaimed(kWinDimType);
  // ClaimWinDim uses the same marks later for a stricter test; left set here, a WinDim whose notes
  // fail would survive the final kill.
  ClearHandle(marks);
}

// A LevDim with its layer test; its notes must be claimed for it to count.
void ClaimLevDim(int32_t i) {
  LevDim d = *Rec<LevDim>(kLevDimType, i);
  if (d.head.state <= 0) return;
  if (!CheckRecLayer(&d.head)) {
    PutLevDimRec(i, &d);
    return;
  }
  PutLevDimRec(i, &d);
  const int16_t story = d.head.story;
  if (!ClaimNote(d.note1, i, 1, 1, story)) return;
  if (d.note2 > 0 && !ClaimNote(d.note2, i, 2, 1, story)) return;
  // Marked only after both notes passed: when the second fails, the first stays free for another
  // claimant or is killed with the LevDim.
  Mark(kNoteType, d.note1);
  if (d.note2 > 0) Mark(kNoteType, d.note2);
  Mark(kLevDimType, i);
}

// A dimension with one note that must already name it.
void ClaimSingleNoteDim(ElemTypeCode type, int32_t i, int32_t note, uint8_t ownerKind) {
  const ElemHead* h = GetElemRec(type, i);
  if (h->state <= 0 || !ClaimNote(note, i, 1, ownerKind, h->story)) return;
  Mark(kNoteType, note);
  Mark(type, i);
}

// A window dimension needs all four notes; without them its opening loses the link.
void ClaimWinDim(int32_t i) {
  const WinDim d = *Rec<WinDim>(kWinDimType, i);
  if (d.head.state <= 0) return;
  const int32_t notes[4] = {d.note1, d.note2, d.note3, d.note4};
  bool ok = true;
  for (int k = 0; k < 4 && ok; ++k) ok = ClaimNote(notes[k], i, static_cast<uint8_t>(k + 1), 4, d.head.story);
  if (ok) {
    for (int32_t note : notes) Mark(kNoteType, note);
    Mark(kWinDimType, i);
    return;
  }
  const int16_t kind = d.openingKind != 0 ? kWindKind : kDoorKind;
  // The opening index comes from the record and is tested before it is written through. The WinDim
  // itself stays unmarked, which leaves it to the final kill.
  if (IsInElemTable(kind == kWindKind ? kWindType : kDoorType, d.opening)) {
    SetWindDoorField(d.opening, kClearWinDim, nullptr, kind);
  }
}

// The hatch lives on without its note: a failed claim clears the link only.
void ClaimAreaNote(int32_t i) {
  const Hatch* h = Rec<Hatch>(kHatchType, i);
  if (h->head.state <= 0 || h->areaNote == 0) return;
  const int32_t note = h->areaNote;
  if (ClaimNote(note, i, 1, 3, h->head.story)) {
    Mark(kNoteType, note);
  } else {
    SetHatchField(i, kClearAreaNote, nullptr);
  }
}

// Revision 0 kept the text offset of a dimension element implicit: it is the distance of the note
// from the dimension point along the dimension's direction, less the text width when the direction
// points left or down.
void ConvertDimTextOffsets() {
  const int32_t n = CountOf(kDimElemType);
  for (int32_t i = 1; i <= n; ++i) {
    DimElem e = *Rec<DimElem>(kDimElemType, i);
    if (e.head.state <= 0 || e.flag193 == 0 || !IsInElemTable(kNoteType, e.note1) || !IsInElemTable(kDimType, e.dim)) continue;
    const Coord d = Rec<Dim>(kDimType, e.dim)->dir;
    const Note* note = Rec<Note>(kNoteType, e.note1);
    // The projection on dir is a true distance only while dir has length 1. With dir (-1, 0), the
    // point at (100, 50) and the note at (130, 60), t is -30; this points left, so a scaled width
    // of 12 gives the offset -42.
    const double t = d.x * (note->pos.x - e.pt.x) + d.y * (note->pos.y - e.pt.y);
    // An x within 0.0001 of zero counts as vertical and y decides: (0.00005, -1) points down, so
    // the width is subtracted.
    const bool forward = d.x > 0.0001 || (std::fabs(d.x) <= 0.0001 && d.y > 0);
    e.textOffset[0] = forward ? t : t - note->width * GetDbSettingsHooks().noteScale();
    PutDimElemRec(i, &e);
  }
}

void ConvertNoteFonts() {
  const int32_t n = CountOf(kNoteType);
  for (int32_t i = 1; i <= n; ++i) {
    const Note* note = Rec<Note>(kNoteType, i);
    if (note->head.state <= 0 || note->font != kOldNoteFont) continue;
    const int16_t font = kNewNoteFont;
    SetNoteField(i, kSetFont, &font);
  }
}

// The claims of step 3; false when a user break stopped them.
bool ClaimDimsAndNotes(int16_t version, uint8_t* breakFlag) {
  const int32_t dims = CountOf(kDimType);
  // Dimensions go first, so their elements have first call on a note that several owners name.
  for (int32_t i = 1; i <= dims && MemFullFlag() == 0; ++i) {
    CheckDim(i, version);
    if (PollCheckBreak(breakFlag)) return false;
  }
  // Running out of memory is not a break: the result is true, and the caller tests MemFullFlag
  // itself before it kills.
  if (MemFullFlag() != 0) return true;
  const int32_t levDims = CountOf(kLevDimType);
  for (int32_t i = 1; i <= levDims; ++i) ClaimLevDim(i);
  const int32_t radDims = CountOf(kRadDimType);
  for (int32_t i = 1; i <= radDims; ++i) ClaimSingleNoteDim(kRadDimType, i, Rec<RadDim>(kRadDimType, i)->note, 6);
  const int32_t angDims = CountOf(kAngDimType);
  for (int32_t i = 1; i <= angDims; ++i) ClaimSingleNoteDim(kAngDimType, i, Rec<AngDim>(kAngDimType, i)->noteInd, 5);
  const int32_t elDims = CountOf(kElDimType);
  for (int32_t i = 1; i <= elDims; ++i) ClaimSingleNoteDim(kElDimType, i, Rec<ElDim>(kElDimType, i)->note, 2);
  const int32_t winDims = CountOf(kWinDimType);
  for (int32_t i = 1; i <= winDims; ++i) ClaimWinDim(i);
  const int32_t hatches = CountOf(kHatchType);
  for (int32_t i = 1; i <= hatches; ++i) ClaimAreaNote(i);
  return true;
}

// A locked table does not move, so record pointers stay valid across the calls made during the
// claims. A missing or emptied handle is skipped and gives state 0; RestoreTable makes the same
// test.
void LockTable(ElemTypeCode type, tb::SignedByte* state) {
  tb::Handle h = ElemHdls()[GetElemTableInfo(type)->slot];
  *state = h != nullptr && *h != nullptr ? LockHdlState(h) : 0;
}

void RestoreTable(ElemTypeCode type, tb::SignedByte state) {
  tb::Handle h = ElemHdls()[GetElemTableInfo(type)->slot];
  if (h != nullptr && *h != nullptr) RestoreHdlState(h, state);
}

}  // namespace

void CheckDimRefs() {
  int32_t n = CountOf(kDimElemType);
  for (int32_t i = 1; i <= n; ++i) {
    DimElem e = *Rec<DimElem>(kDimElemType, i);
    // Only free slots are skipped: a deleted dimension can come back through an undo, and its
    // references with it.
    if (e.head.state == 0) continue;
    CheckRef(&e.ref);
    PutDimElemRec(i, &e);
  }
  n = CountOf(kAngDimType);
  for (int32_t i = 1; i <= n; ++i) {
    AngDim d = *Rec<AngDim>(kAngDimType, i);
    if (d.head.state == 0) continue;
    for (StoredElemRef& ref : d.refs) CheckRef(&ref);
    PutAngDimRec(i, &d);
  }
  n = CountOf(kRadDimType);
  for (int32_t i = 1; i <= n; ++i) {
    RadDim d = *Rec<RadDim>(kRadDimType, i);
    if (d.head.state == 0) continue;
    CheckRef(&d.ref);
    PutRadDimRec(i, &d);
  }
}

// Owner kinds 0 (a DimElem) and 1 (a LevDim) take the note over, with owner and story written
// anew. For other kinds the note must already name this owner, kind and story; otherwise it stays
// unchanged and the claim fails. The note is not marked here, so a caller that needs several notes
// can fail halfway without holding any; on success it must call Mark itself.
bool ClaimNote(int32_t note, int32_t owner, uint8_t subKind, uint8_t ownerKind, int16_t story) {
  if (!IsInElemTable(kNoteType, note) || Marked(kNoteType, note)) return false;
  Note n = *Rec<Note>(kNoteType, note);
  if (n.head.state <= 0) return false;
  if (ownerKind == 0 || ownerKind == 1) {
    n.ownerKind = ownerKind;
    n.owner = owner;
    n.head.story = story;
  } else if (n.ownerKind != ownerKind || n.owner != owner || n.head.story != story) {
    return false;
  }
  n.ownerSubKind = subKind;
  PutNoteRec(note, &n);
  return true;
}

// Claims a dimension with its chain of elements. The first element is the chain's head and its
// notes are not claimed; at least one further element must get its notes for the dimension to
// count. A return before the marks are set leaves the Dim to the final kill.
void CheckDim(int32_t dim, int16_t version) {
  if (!IsInElemTable(kDimType, dim) || GetDimRec(dim)->state <= 0) return;
  // This must come before the copy below is taken, or PutDimRec would write the old box back.
  if (version < 4175) UpdDimBox(dim);
  Dim d = *Rec<Dim>(kDimType, dim);
  if (!CheckRecLayer(&d.head)) {
    PutDimRec(dim, &d);
    return;
  }
  PutDimRec(dim, &d);
  const int32_t first = d.firstDimElem;
  if (!IsInElemTable(kDimElemType, first) || Marked(kDimElemType, first)) return;
  const int32_t second = Rec<DimElem>(kDimElemType, first)->nextLink;
  if (second == first || !IsInElemTable(kDimElemType, second) || Marked(kDimElemType, second)) return;
  // The head is marked before the walk, so a link that leads back to it ends the chain.
  Mark(kDimType, dim);
  Mark(kDimElemType, first);
  int32_t kept = 0;
  int32_t prev = first;
  for (int32_t cur = second;;) {
    DimElem e = *Rec<DimElem>(kDimElemType, cur);
    e.dim = dim;
    // An element in a live dimension's chain is made live too, even if its slot was deleted or
    // free.
    if (e.head.state <= 0) e.head.state = 1;
    e.prevLink = prev;
    const int16_t story = e.head.story;
    // The note's owner is the element, not the dimension. A note2 of 0 means there is none; one
    // outside the table fails the element.
    const bool ok = ClaimNote(e.note1, cur, 1, 0, story) && (e.note2 == 0 || ClaimNote(e.note2, cur, 2, 0, story));
    if (!ok) {
      // The chain ends with the last element that could be claimed.
      DimElem* last = Rec<DimElem>(kDimElemType, prev);
      if (last->nextLink != 0) {
        DimElem copy = *last;
        copy.nextLink = 0;
        PutDimElemRec(prev, &copy);
      }
      break;
    }
    const int32_t next = e.nextLink;
    // A link to an element already claimed ends the chain. An element that links to itself is not
    // marked yet and comes round once more; its note is marked by then, so the claim fails and the
    // chain is cut there.
    const bool goOn = IsInElemTable(kDimElemType, next) && !Marked(kDimElemType, next);
    if (!goOn) e.nextLink = 0;
    PutDimElemRec(cur, &e);
    Mark(kDimElemType, cur);
    Mark(kNoteType, e.note1);
    if (e.note2 != 0) Mark(kNoteType, e.note2);
    ++kept;
    prev = cur;
    if (!goOn) break;
    cur = next;
  }
  if (kept == 0) {
    // A head alone makes no dimension; with the marks taken back, the final kill can remove both
    // records.
    Mark(kDimType, dim, false);
    Mark(kDimElemType, first, false);
    return;
  }
  DimElem head = *Rec<DimElem>(kDimElemType, first);
  head.dim = dim;
  if (head.head.state <= 0) head.head.state = 1;
  // The head has no predecessor, so its prevLink holds the negative count of the elements after
  // it: in the chain 7, 8, 9 the head 7 gets -2, while 8 gets 7 and 9 gets 8.
  head.prevLink = -kept;
  PutDimElemRec(first, &head);
}

void CheckDimsAndNotes(int16_t version, int16_t revision, uint8_t* breakFlag) {
  if (breakFlag != nullptr && *breakFlag != 0) return;
  if (!NewMarks()) {
    DisposeMarks();
    return;
  }
  CheckWinDimLinks();
  tb::SignedByte dimState, noteState;
  LockTable(kDimType, &dimState);
  LockTable(kNoteType, &noteState);
  const bool complete = ClaimDimsAndNotes(version, breakFlag);
  // Claims cut short by a break or by memory running out would leave records unclaimed that have
  // owners: nothing is killed then.
  if (complete && MemFullFlag() == 0) {
    for (ElemTypeCode type : kClaimed) KillUnclaimed(type);
  }
  DisposeMarks();
  RestoreTable(kNoteType, noteState);
  RestoreTable(kDimType, dimState);
  if (!complete) return;
  // The conversions follow the kill, so they pass over records killed there; after a user break
  // they do not run.
  if (revision == 0) ConvertDimTextOffsets();
  if (revision < 3) ConvertNoteFonts();
}
