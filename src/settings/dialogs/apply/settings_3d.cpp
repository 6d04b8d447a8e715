/*
 * Applies a settings change to elements picked in the 3D window by editing their floor plan
 * records. The command turns its change code into selection kinds, flags the matching items,
 * collects them into a list and passes that list to the apply step. That step filters the entries
 * by type, switches to the plan's context, runs the code's apply function and writes the resulting
 * indexes back into the same list. Reselection depends on those written indexes, so it comes after
 * the apply step and before the list is disposed.
 */
#include "settings/dialogs/apply/settings_3d.h"

#include <cstring>
#include <vector>

#include "base/handle_utils.h"
#include "base/memory_blocks.h"
#include "base/tools_typesets.h"
#include "database/change_notify.h"
#include "database/elem_index_maps.h"
#include "database/element_tables.h"
#include "database/heap_blocks.h"
#include "database/record_store.h"
#include "database/selection.h"
#include "database/undo_log.h"
#include "database/window_services.h"
#include "edit/3d/edit_3d_lists.h"
#include "edit/3d/repeat_xform_3d.h"
#include "edit/elem_dup.h"
#include "settings/dialogs/apply/sel_prep.h"
#include "settings/dialogs/apply/sel_settings.h"
#include "windows/view_contexts.h"
#include "windows/window_list.h"

namespace {

constexpr int16_t kSettingsUndoBase = 500;

// The type codes that a code's entries may hold.
bool CodeTakesType(int16_t code, int16_t type) {
  switch (code) {
    case 3: return type == kWallType;
    case 4: return type == kColuType;
    case 5: return type == kWindType;
    case 6: return type == kDoorType;
    case 7: return type == kSymbType;
    case 8: return type == kLightType;
    case 9: return type == kCeilType;
    case 10: return type == kOldRoofType;
    case 11: return type == kNewRoofType;
    default: return false;
  }
}

// The selection item kinds of a change code.
std::vector<int16_t> KindsOfCode(int16_t code) {
  switch (code) {
    case 3: return {1, 2, 3};
    case 4: return {52};
    case 5: return {4, 5};
    case 6: return {7, 8};
    case 7: return {10};
    case 8: return {39};
    case 9: return {11, 12};
    case 10: return {13, 14};
    case 11: return {15, 16};
    case kWall2ChangeCode: return {55, 21, 56};
    default: return {};
  }
}

}  // namespace

bool ApplySettingsToList(int16_t code, int32_t count, tb::Handle list, const SettingsOverride* ovr) {
  if (code < 3 || code > 11 || list == nullptr || count <= 0) return false;
  const ApplySettingsProc proc = GetApplySettingsProc(code);
  if (proc == nullptr) return false;
  const int32_t n = Edit3DCount(count, list);
  std::vector<Edit3DEntry> entries;
  for (int32_t i = 0; i < n; ++i) entries.push_back(Edit3DEntryAt(list, i));
  // The index list handed to the apply function: the entries of the code's type, ended by -1.
  std::vector<int32_t> indices;
  for (const Edit3DEntry& e : entries) {
    if (CodeTakesType(code, e.type)) indices.push_back(e.index);
  }
  // This and the other early returns come before the context switch and the undo step, so they
  // have nothing to restore or close.
  if (indices.empty()) return false;
  const WinRef plan = FindWin(kFloorPlanWinKind);
  if (plan == nullptr) return false;
  // One extra 4-byte slot holds the terminator: three indices take 16 bytes, with -1 at offset 12.
  tb::Handle idx = NewHdl(static_cast<int32_t>((indices.size() + 1) * 4));
  if (idx == nullptr) return false;
  std::memcpy(*idx, indices.data(), indices.size() * 4);
  const int32_t end = -1;
  std::memcpy(*idx + indices.size() * 4, &end, 4);
  const WinRef caller = DbWinRef();
  const bool other = caller != nullptr && caller != plan;
  if (other) {
    StoreWinContext(caller);
    LoadWinContext(plan, false);
  }
  const int16_t cmdId = static_cast<int16_t>(kSettingsUndoBase + code);
  BegUndoStep(cmdId);
  // The maps must exist before the apply function runs, because the lookup of renewed indexes
  // below reads them.
  const bool mapped = NewElemIndexMaps();
  bool changed = false;
  if (mapped && MemFullFlag() == 0) {
    const int32_t k = static_cast<int32_t>(indices.size());
    // The first index that passed the type filter serves as the prime element.
    changed = proc(k, k, indices.front(), ovr, idx);
  }
  if (changed) {
    for (Edit3DEntry& e : entries) {
      if (!CodeTakesType(code, e.type)) continue;
      const int32_t to = MappedElemIndex(static_cast<ElemTypeCode>(e.type), e.index);
      // An element without a positive mapping keeps its old index, so the entry still names a
      // record.
      e.newIndex = to > 0 ? to : e.index;
    }
  }
  // Reached on failure too, so the opened undo step is closed on every path; the maps go only
  // after the lookups.
  DisposeElemIndexMaps();
  EndUndoStep(cmdId);
  if (changed) CurDbChange().lastChangeTime = GetStampTime();
  if (other) {
    StoreWinContext(plan);
    LoadWinContext(caller, false);
  }
  DisposeHdl1(&idx);
  // Without a change the caller's list stays untouched; entries of other types are written back as
  // they were read.
  if (changed) {
    for (int32_t i = 0; i < n; ++i) PutEdit3DEntry(list, i, entries[static_cast<size_t>(i)]);
  }
  return changed;
}

void DoSelSettings3D(int16_t code) {
  const std::vector<int16_t> kinds = KindsOfCode(code);
  if (kinds.empty()) return;
  TypeSet set;
  EmptyTypeSet(&set);
  for (int16_t k : kinds) AddToTypeSet(&set, k);
  // A nonzero result means failure, and the flags are disposed even then.
  if (NewConstrSelFlags() != 0) {
    DisposeConstrSelFlags();
    return;
  }
  SelListToFlagsByKind(set, true, false, false);
  int32_t count = 0;
  tb::Handle list = nullptr;
  const bool listed = CollectEdit3DList(&count, &list, nullptr);
  DisposeConstrSelFlags();
  if (!listed) return;
  const bool changed = ApplySettingsToList(code, count, list);
  if (changed) ReselectEdit3DList(list, count);
  DisposeHdl1(&list);
  if (changed) Rebuild3DWindow();
}
