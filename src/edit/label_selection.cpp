/*
 * Adds labels to the selected elements or takes them off, as one undo step. The command turns the
 * selection into per-element flags, erases the affected elements with their old labels, changes
 * the label links, then draws everything again. A table pairs each labelled type with its maker,
 * so one loop serves all types. The memory-full flag is the shared stop signal: once set, the
 * remaining work is skipped and the closing call settles the step. The caller's selection flags
 * and erase mode are put back at the end.
 */
#include "edit/label_selection.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <vector>

#include "base/cursors.h"
#include "base/handle_utils.h"
#include "base/layer_checks.h"
#include "database/elem_links.h"
#include "database/element_tables.h"
#include "database/record_layouts.h"
#include "database/selection.h"
#include "database/table_reads.h"
#include "database/undo_log.h"
#include "database/elem_ind_checks.h"
#include "edit/delete_elems.h"
#include "geom/wall_geometry.h"
#include "plandraw/plan_draw_services.h"
#include "settings/default_settings.h"
#include "tools/elem_labels.h"

namespace {

constexpr int16_t kLabelTool = 18;
constexpr int16_t kClearLabelField = 2207;


// The label link of a labelled element (0 for none or a type without one).
int32_t LabelOfElem(ElemTypeCode type, int32_t ind) {
  const void* rec = GetElemRec(type, ind);
  switch (type) {
    case kWallType: return static_cast<const Wall*>(rec)->label;
    case kWall2Type: return static_cast<const Wall2*>(rec)->label;
    case kColuType: return static_cast<const Colu*>(rec)->label;
    case kWindType:
    case kDoorType: return static_cast<const Wind*>(rec)->label;
    case kSymbType:
    case kLightType: return static_cast<const Symb*>(rec)->label;
    case kCeilType: return static_cast<const Ceil*>(rec)->label;
    case kNewRoofType: return static_cast<const NewRoof*>(rec)->label;
    case kOldRoofType: return static_cast<const OldRoof*>(rec)->label;
    case kHatchType: return static_cast<const Hatch*>(rec)->label;
    default: return 0;
  }
}

// The label maker of each labelled type, in the order the command walks them.
struct LabelledType {
  ElemTypeCode type;
  int32_t (*make)(int32_t ind);
};
// Windows and doors share one maker, as do symbols and lights, so small lambdas supply the extra
// kind argument that the common signature lacks.
const LabelledType kLabelledTypes[] = {
    {kWallType, LabelWall},
    {kWall2Type, LabelWall2},
    {kColuType, LabelColu},
    {kWindType, [](int32_t i) { return LabelWindDoor(i, kWindKind); }},
    {kDoorType, [](int32_t i) { return LabelWindDoor(i, kDoorKind); }},
    {kSymbType, [](int32_t i) { return LabelSymbLight(i, 3); }},
    {kLightType, [](int32_t i) { return LabelSymbLight(i, 4); }},
    {kCeilType, LabelCeil},
    {kNewRoofType, LabelNewRoof},
    {kOldRoofType, LabelOldRoof},
    {kHatchType, LabelHatch},
};

// Draws (or erases) one element and its label, if it has one.
void DrawWithLabel(ElemTypeCode type, int32_t ind) {
  if (!IsLiveElem(type, ind)) return;
  DrwElem(type, ind);
  const int32_t label = LabelOfElem(type, ind);
  // An unlabelled element arrives here with link 0, so this check also covers the case of no
  // label.
  if (IsLiveElem(kLabelType, label)) DrwElem(kLabelType, label);
}

// An element that already has a label keeps it, so repeating the command adds no second one. The
// new label is logged only if it was made and memory held out.
void LabelOne(ElemTypeCode type, int32_t ind, int32_t (*make)(int32_t)) {
  if (LabelOfElem(type, ind) != 0) return;
  const int32_t label = make(ind);
  if (label > 0 && MemFullFlag() == 0) LogElemChange(kLabelChange, label);
}

// The link is read first, then cleared in the element, and only then is the label removed, so the
// element never refers to a removed label. The range check keeps a link beyond the label table
// from reaching the removal.
void UnlabelOne(ElemTypeCode type, int32_t ind) {
  const int32_t label = LabelOfElem(type, ind);
  if (label == 0) return;
  SetLabelRefOfElem(type, ind, kClearLabelField, 0);
  if (label > 0 && label <= CountOf(kLabelType)) RmveLabel(label);
}

}  // namespace

// wallFlags is indexed from 1 and needs wallCount + 1 entries; the smaller of the two counts
// bounds the loop, so neither the array nor the wall table is overrun. The other types are chosen
// by the current selection flags, which must still be in place.
void RedrawLabelledSel(const uint8_t* wallFlags, int32_t wallCount) {
  const int32_t walls = std::min(wallCount, CountOf(kWallType));
  for (int32_t i = 1; i <= walls; ++i) {
    if (wallFlags[i] != 0) DrawWithLabel(kWallType, i);
  }
  for (ElemTypeCode type : {kHatchType, kWall2Type, kColuType, kSymbType, kLightType, kVirtSyType, kCeilType,
                            kNewRoofType, kOldRoofType}) {
    const int32_t n = CountOf(type);
    for (int32_t i = 1; i <= n; ++i) {
      if (IsElemSelFlagged(type, i)) DrawWithLabel(type, i);
    }
  }
}

void DoLabelSelCmd(int16_t item, bool add) {
  (void)item;
  // Leaves before the cursor, the undo step or the flags are touched, so this early return has
  // nothing to restore.
  if (!CheckToolLayer(ToolDefaults().label.layer, kLabelTool)) return;
  const int16_t cmdId = add ? kLabelSelCmdId : kUnlabelSelCmdId;
  PushCursor(kWatchCursorKind);
  ClearMemFullFlag();
  BegUndoStep(cmdId);
  // The labels change no dimension: the associative dimensions are not brought up to date.
  SetDimsUpdatedInStep(true);
  // The command's own selected flags; those of whoever called it are put back at the end.
  SelFlags saved{};
  SaveSelFlags(&saved);
  // The old handles now live in saved; emptying the current ones keeps the new flags apart from
  // them.
  for (tb::Handle& h : CurSelFlags().flags) h = nullptr;
  const bool flagsMade = NewSelFlags() == 0;
  if (flagsMade) SelListToFlags(true, false, false, false);
  else SetMemFullFlag();

  // The walls to redraw: the selected ones and those of the selected openings, whose labels are
  // drawn with their wall.
  const int32_t wallCount = CountOf(kWallType);
  std::vector<uint8_t> wallFlags;
  if (MemFullFlag() == 0) {
    try {
      wallFlags.assign(static_cast<size_t>(wallCount) + 1, 0);
    } catch (const std::bad_alloc&) {
      SetMemFullFlag();
    }
  }
  if (MemFullFlag() == 0) {
    for (int32_t i = 1; i <= wallCount; ++i) wallFlags[i] = IsElemSelFlagged(kWallType, i) ? 1 : 0;
    for (ElemTypeCode type : {kDoorType, kWindType}) {
      const int32_t n = CountOf(type);
      for (int32_t i = 1; i <= n; ++i) {
        if (!IsElemSelFlagged(type, i) || !IsLiveElem(type, i)) continue;
        const int32_t wall = type == kDoorType ? GetDoorWall(i) : GetWindWall(i);
        // With 5 walls the array has 6 entries. A selected door in wall 3 sets wallFlags[3] even
        // if that wall is not selected itself.
        if (wall >= 1 && wall <= wallCount) wallFlags[wall] = 1;
      }
    }
    const uint8_t wasErase = EraseMode();
    EraseMode() = 1;
    // Erasing must come before the links change, because drawing finds each label through its
    // element's current link.
    RedrawLabelledSel(wallFlags.data(), wallCount);
    EraseMode() = 0;
    for (const LabelledType& t : kLabelledTypes) {
      const int32_t n = CountOf(t.type);
      // Memory is tested before each element, so a failure stops this loop and those of the types
      // that follow.
      for (int32_t i = 1; i <= n && MemFullFlag() == 0; ++i) {
        if (!IsElemSelFlagged(t.type, i) || !IsLiveElem(t.type, i)) continue;
        if (add) LabelOne(t.type, i, t.make);
        else UnlabelOne(t.type, i);
      }
    }
    if (MemFullFlag() == 0) RedrawLabelledSel(wallFlags.data(), wallCount);
    EraseMode() = wasErase;
  }
  // The command's own flags are released before the saved ones return; the other order would
  // dispose of the caller's.
  DisposeSelFlags();
  RestoreSelFlags(saved);
  // A step that ran out of memory is undone whole.
  CloseStepOrRollBack(cmdId);
  PopCursor();
}
