/*
 * Cleans the selection before a settings change, then counts the entries the change concerns.
 * PrepSelForSettings mirrors the selection list into flags, uses them to find entries that another
 * one covers, and empties those in place. CountSelOfType then walks the same list, checks the edit
 * right of its matches and leaves the prime entry's position for SelPrimePos. Since that result is
 * a list position, the selection must not be rearranged before it is used.
 */
#include "settings/dialogs/apply/sel_prep.h"

#include <cstddef>
#include <cstring>
#include <initializer_list>

#include "base/handle_utils.h"
#include "base/tools_typesets.h"
#include "database/change_notify.h"
#include "database/edit_rights.h"
#include "database/element_tables.h"
#include "database/record_layouts.h"
#include "database/selection.h"
#include "database/window_services.h"
#include "geom/wall_geometry.h"
#include "settings/dialogs/apply/label_apply.h"

namespace {

int32_t gPrimePos = 0;

bool InRange(ElemTypeCode type, int32_t ind) { return ind >= 1 && ind <= GetElemCount(type, nullptr, false); }

// A copy of a record inside its table; false for an index outside it.
template <class T>
bool ReadIn(ElemTypeCode type, int32_t ind, T* out) {
  if (!InRange(type, ind)) return false;
  const ElemHead* head = GetElemRec(type, ind);
  if (head == nullptr) return false;
  // Copies sizeof(T) bytes from the head on, so T must be the record layout of this very table.
  // The caller works on its own copy; the table stays untouched.
  std::memcpy(out, head, sizeof *out);
  return true;
}

// Gives 0 for a missing record as well as for a stored 0, so callers can't tell the two apart.
int32_t ReadI32(ElemTypeCode type, int32_t ind, size_t at) {
  if (!InRange(type, ind)) return 0;
  const char* rec = reinterpret_cast<const char*>(GetElemRec(type, ind));
  if (rec == nullptr) return 0;
  int32_t v;
  std::memcpy(&v, rec + at, sizeof v);
  return v;
}

bool Flagged(ElemTypeCode type, int32_t ind) { return IsElemSelFlagged(type, ind); }
bool Flagged2(int slot, int32_t ind) { return IsFlagSet(CurSelFlags().flags[slot], ind); }
// Empties the entry instead of removing it, so later positions and the list length stay valid
// while a loop runs. The flags are not cleared: a dropped entry still covers others.
void Drop(int32_t pos) {
  SelItem* at = GetSelItemPtr(pos);
  if (at != nullptr) at->kind = 0;
}

// Step 4 of the preparation: a dimension's text against what else is selected.
void PrepNoteEntry(int32_t pos, int32_t noteInd, bool penLayer) {
  Note note;
  if (!ReadIn(kNoteType, noteInd, &note)) return;
  const int32_t owner = note.owner;
  switch (note.ownerKind) {
    case 0: {
      DimElem point;
      const bool have = ReadIn(kDimElemType, owner, &point);
      // The text is covered when its point is selected singly, as a segment, or through the whole
      // dimension.
      if (Flagged2(kSfDimElem, owner) || Flagged2(kSfDimElem2, owner) || (have && Flagged(kDimType, point.dim))) {
        Drop(pos);
      } else if (!penLayer) {
        // Flagging the point makes this kept text cover further ones of the same point. With texts
        // of point 8 at positions 3 and 5, position 3 stays and sets the flag, and position 5 then
        // finds it and is dropped.
        SetFlag(CurSelFlags().flags[kSfDimElem], owner, true);
      }
      break;
    }
    case 1:
      if (Flagged(kLevDimType, owner)) Drop(pos);
      else if (!penLayer) SetElemSelFlag(kLevDimType, owner, true);
      break;
    // From here on a kept text sets no flag, so it does not cover another text of the same owner.
    case 2: if (Flagged(kElDimType, owner)) Drop(pos); break;
    case 3: if (Flagged(kHatchType, owner)) Drop(pos); break;
    case 5: if (Flagged(kAngDimType, owner)) Drop(pos); break;
    case 6: if (Flagged(kRadDimType, owner)) Drop(pos); break;
    case 4: {
      if (!penLayer) break;
      WinDim wd;
      if (!ReadIn(kWinDimType, owner, &wd)) break;
      // The opening of a window dimension is a window or a door: the one whose record names it back.
      const int32_t op = wd.opening;
      // The opening is a bare index that may exist in both tables, so window 7 and door 7 are told
      // apart by which one refers back to this dimension. Doors are read at the offset of Wind's
      // field, so both records must keep winDim at the same place.
      for (ElemTypeCode t : {kWindType, kDoorType}) {
        if (ReadI32(t, op, offsetof(Wind, winDim)) != owner) continue;
        const int32_t wall = t == kWindType ? GetWindWall(op) : GetDoorWall(op);
        if (Flagged(t, op) || (wall > 0 && Flagged(kWallType, wall))) Drop(pos);
      }
      break;
    }
    default: break;
  }
}

// Step 5: a label whose element is selected as well.
void PrepLabelEntry(int32_t pos, int32_t labelInd) {
  Label label;
  if (!ReadIn(kLabelType, labelInd, &label)) return;
  const ElemTypeCode type = label.ownerKind;
  const int32_t owner = label.owner;
  if (!InRange(type, owner)) return;
  switch (type) {
    case kWallType: case kWall2Type: case kColuType: case kSymbType: case kLightType: case kCeilType:
    case kOldRoofType: case kNewRoofType: case kHatchType: case kVirtSyType:
      if (Flagged(type, owner)) Drop(pos);
      break;
    case kWindType: case kDoorType: {
      const int32_t wall = type == kWindType ? GetWindWall(owner) : GetDoorWall(owner);
      // A selected wall covers the labels of its doors and windows too, even when the opening
      // itself is not selected.
      if (Flagged(type, owner) || (wall > 0 && Flagged(kWallType, wall))) Drop(pos);
      break;
    }
    default: break;
  }
}

// Scans the selection for entries of code; the counts and the refusal agreement accumulate.
struct CountState {
  int32_t count = 0, editable = 0, lastEditable = 0, refusal = 0;
  bool agree = true;
  void Match(int32_t pos, const SelItem& e) {
    ++count;
    // Overwritten by each match, so with nothing editable it ends at the last match;
    // CountSelOfType replaces it when an editable one was found.
    gPrimePos = pos;
    const int16_t right = CheckSelEditRight(e, 2, false);
    if (right == 0) {
      ++editable;
      lastEditable = pos;
    } else if (refusal == 0) {
      refusal = right;
    } else if (right != refusal) {
      // Once false it stays false: refusals 3, 3 agree, while 3, 5, 3 do not.
      agree = false;
    }
  }
};

void ScanOfType(CountState* st, int16_t code, int16_t libKind, int16_t libTool) {
  for (int32_t pos = 1; pos <= SelListCount(); ++pos) {
    SelItem e{};
    if (!GetSelItem(pos, &e) || e.kind == 0 || e.kind == kSelKindCamSet) continue;
    if (!SelItemIsOfType(e, code)) continue;
    // The library tool narrows the scan only for codes that have a libKind, which CountSelOfType
    // sets for 5 to 8.
    if (libKind != 0 && libTool > 0 && GetSelItemTool(e) != libTool) continue;
    st->Match(pos, e);
  }
}

}  // namespace

int16_t GetSelItemType(const SelItem& e, int16_t* secondary, int16_t* libTool) {
  if (secondary != nullptr) *secondary = 0;
  if (libTool != nullptr) *libTool = 0;
  if (e.kind == 0 || e.kind == kSelKindSpecial) return 0;
  int16_t code;
  switch (e.kind) {
    case 20: case 48: case 49: code = 12; break;
    case 53: code = 13; break;
    case 35: code = 14; break;
    case 50: code = 15; break;
    case 19: case 46: code = 16; break;
    case 31: code = kPictChangeCode; break;
    case 36: code = kNoteChangeCode; break;
    case 45: code = kVirtSyChangeCode; break;
    case 21: case 55: case 56: code = kWall2ChangeCode; break;
    default: code = KindToTool(&e, nullptr); break;
  }
  if (secondary != nullptr) {
    const int32_t label = e.kind == 40 ? 0 : GetElemLabel(e);
    if (label > 0 && CheckElemEditRight(kLabelType, label, 1, false) == 0) *secondary = 18;
    // Overrides the 18 set just above, so a dimension with an editable label still reports its
    // text code.
    if (code >= 12 && code <= 16) *secondary = kNoteChangeCode;
    if (e.kind == 36) {
      Note note;
      if (ReadIn(kNoteType, e.index, &note)) {
        // A dimension text reports its owner's code, for example owner kind 1 gives 14. Owner
        // kinds 3 and 4 leave the secondary code as it was.
        switch (note.ownerKind) {
          case 0: *secondary = 12; break;
          case 1: *secondary = 14; break;
          case 2: *secondary = 15; break;
          case 5: *secondary = 16; break;
          case 6: *secondary = 13; break;
          default: break;
        }
      }
    }
  }
  if (libTool != nullptr) *libTool = GetSelItemTool(e);
  return code;
}

int16_t GetSelItemTool(const SelItem& e) {
  if (e.kind == 0 || e.kind == kSelKindSpecial) return 0;
  const int16_t tool = KindToTool(&e, nullptr);
  if (tool >= 5 && tool <= 8) return GetItemSubTool(&e, tool);
  // The null libTool matters: with a pointer GetSelItemType would call this function again and the
  // two would recurse without end.
  return GetSelItemType(e, nullptr, nullptr);
}

bool SelItemIsOfType(const SelItem& e, int16_t code) {
  int16_t secondary = 0;
  const int16_t type = GetSelItemType(e, &secondary, nullptr);
  // An entry without a type has 0 in both codes; the first test keeps it from matching a code of
  // 0.
  return type != 0 && (type == code || secondary == code);
}

void PrepSelForSettings(bool penLayer) {
  ClearMemFullFlag();
  // A result other than 0 means the flag arrays could not be had. Callers must test MemFullFlag
  // afterwards, because the selection is then uncleaned.
  if (NewSelFlags() != 0) {
    SetMemFullFlag();
    return;
  }
  // Must come before the passes below, which look up covering elements in these flags and not in
  // the list.
  SelListToFlags(false, false, false, false);
  const int32_t n = SelListCount();
  // Single points also selected as segments, then points of dimensions selected whole.
  for (int32_t pos = 1; pos <= n; ++pos) {
    SelItem e{};
    if (!GetSelItem(pos, &e) || e.kind != kSelKindDimElem) continue;
    if (Flagged2(kSfDimElem2, e.index)) Drop(pos);
  }
  for (int32_t pos = 1; pos <= n; ++pos) {
    SelItem e{};
    if (!GetSelItem(pos, &e) || (e.kind != kSelKindDimElem && e.kind != kSelKindDimElem2)) continue;
    DimElem point;
    if (ReadIn(kDimElemType, e.index, &point) && Flagged(kDimType, point.dim)) Drop(pos);
  }
  for (int32_t pos = 1; pos <= n; ++pos) {
    SelItem e{};
    if (GetSelItem(pos, &e) && e.kind == 36) PrepNoteEntry(pos, e.index, penLayer);
  }
  for (int32_t pos = 1; pos <= n; ++pos) {
    SelItem e{};
    if (GetSelItem(pos, &e) && e.kind == 40) PrepLabelEntry(pos, e.index);
  }
  DisposeSelFlags();
}

void CountSelOfType(int16_t* code, int16_t* undoCode, int16_t libTool, int32_t* count, int32_t* editable) {
  *undoCode = *code;
  *count = 0;
  *editable = 0;
  gPrimePos = 0;
  CountState st;
  int16_t libKind = 0;
  switch (*code) {
    case 5: libKind = 2; break;
    case 6: libKind = 1; break;
    case 7: libKind = 3; break;
    case 8: libKind = 4; break;
    default: break;
  }
  // In a section window the codes 3 to 11 are matched against virtual symbols, by the type of the
  // element each stands for.
  bool virtMode = FrontWinKind() == kSectionWinKind && *code >= 3 && *code <= 11;
  if (virtMode && *code == 7) {
    for (int32_t pos = 1; pos <= SelListCount() && virtMode; ++pos) {
      SelItem e{};
      // A selected entry that is itself of code 7 takes precedence and sends the count down the
      // ordinary path.
      if (GetSelItem(pos, &e) && e.kind != 0 && SelItemIsOfType(e, 7)) virtMode = false;
    }
  }
  if (virtMode) {
    const int16_t wantType = ToolToTypeCode(*code);
    for (int32_t pos = 1; pos <= SelListCount(); ++pos) {
      SelItem e{};
      if (!GetSelItem(pos, &e) || e.kind != kSelKindVirtSy) continue;
      Symb vs;
      if (!ReadIn(kVirtSyType, e.index, &vs) || vs.head.state <= 0 || vs.vsElemInd == 0) continue;
      if (vs.vsTypeCode != wantType) continue;
      if (libKind != 0 && libTool > 0 && GetVirtSyTool(e.index) != libTool) continue;
      st.Match(pos, e);
    }
    if (st.count > 0) *code = kVirtSyChangeCode;
  } else {
    ScanOfType(&st, *code, libKind, libTool);
    // Walls of the second kind are tried only when no ordinary wall matched, so a mixed selection
    // counts just the ordinary ones.
    if (st.count == 0 && *code == 3) {
      ScanOfType(&st, kWall2ChangeCode, 0, 0);
      if (st.count > 0) *code = kWall2ChangeCode;
    }
  }
  *count = st.count;
  *editable = st.editable;
  // Three matches all refused with code 2 give -2; refusals 2 and 4 leave 0, as there is no single
  // reason to show.
  if (st.editable == 0 && st.refusal != 0 && st.agree) *editable = -st.refusal;
  if (st.lastEditable != 0) gPrimePos = st.lastEditable;
}

int32_t SelPrimePos() { return gPrimePos; }
