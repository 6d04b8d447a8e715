/*
 * Carries placed library parts across a rescan by going from old index to title and from title to
 * new index. ReloadLibrary drives it: titles are copied out first, the scan runs, then
 * RemapAllDatabases has RemapElemParts walk the element tables, asking RemapPartIndex for each new
 * index and handing it to SetElemLibPart. That function prepares the merged parameter block and
 * StoreElemLibPart writes it into the record. One result cache serves the whole pass, so it is
 * valid only for the snapshot it was made with. The evaluated-data cache is reached through
 * gCacheProcs, whose entries may be nil.
 */
#include "library/lib_reload.h"

#include <cstddef>
#include <cstring>

#include "base/core_hooks.h"
#include "base/cursors.h"
#include "base/folder_lists.h"
#include "base/memory_blocks.h"
#include "database/element_tables.h"
#include "database/memo_handles.h"
#include "database/record_layouts.h"
#include "database/record_store.h"
#include "database/window_services.h"
#include "dialogs/files/folder_dialogs.h"
#include "edit/db_updates.h"
#include "library/lib_load.h"
#include "library/lib_par_list.h"
#include "library/lib_part_data.h"
#include "library/lib_part_list.h"
#include "library/lib_symbols.h"
#include "library/lib_tool_defaults.h"
#include "library/loaded_lib.h"
#include "library/missing_parts.h"
#include "library/room_stamp_part.h"
#include "plandraw/window_redraw.h"
#include "platform/toolbox/memory.h"
#include "platform/toolbox/misc.h"
#include "windows/window_list.h"
#include "windows/window_records.h"

namespace {

EvalCacheProcs gCacheProcs;

// The tables of placed parts in the order they are remapped, with their part kind.
struct PlacedTable {
  ElemTypeCode type;
  int16_t kind;
};
constexpr PlacedTable kRemapOrder[] = {{kWindType, kLibKindWindow},
                                       {kDoorType, kLibKindDoor},
                                       {kSymbType, kLibKindObject},
                                       {kLightType, kLibKindLamp},
                                       {kRoomType, kLibKindRoomStamp}};
constexpr PlacedTable kRefreshOrder[] = {{kSymbType, kLibKindObject},
                                         {kLightType, kLibKindLamp},
                                         {kWindType, kLibKindWindow},
                                         {kDoorType, kLibKindDoor},
                                         {kRoomType, kLibKindRoomStamp}};

// Any other kind gives type 0, which PlacedRec takes as "no such element", so callers need no
// check of their own.
ElemTypeCode TypeOfKind(int16_t kind) {
  switch (kind) {
    case kLibKindDoor: return kDoorType;
    case kLibKindWindow: return kWindType;
    case kLibKindObject: return kSymbType;
    case kLibKindLamp: return kLightType;
    case kLibKindRoomStamp: return kRoomType;
    default: return static_cast<ElemTypeCode>(0);
  }
}

// Where a placed part's record keeps its fields: Wind and Door share one layout, Symb, Light and Room
// another whose first fields agree.
struct PartFields {
  size_t addPar, libInd, binSlot, flags;
};
// Every kind other than door and window falls through to the Symb layout, so the kind must have
// been checked before the offsets are used.
PartFields FieldsOf(int16_t kind) {
  if (kind == kLibKindDoor || kind == kLibKindWindow) {
    return {offsetof(Wind, addPar), offsetof(Wind, libInd), offsetof(Wind, binSlot), offsetof(Wind, value239)};
  }
  return {offsetof(Symb, addPar), offsetof(Symb, libInd), offsetof(Symb, binSlot), offsetof(Symb, value239)};
}

// The bytes are copied instead of cast, so the offset may be unaligned; this also serves the
// packed entries of the name pool.
int32_t GetI32(const void* rec, size_t off) {
  int32_t v;
  std::memcpy(&v, static_cast<const char*>(rec) + off, 4);
  return v;
}
void PutI32(void* rec, size_t off, int32_t v) { std::memcpy(static_cast<char*>(rec) + off, &v, 4); }

// The record of element ind of the kind when it lies in its table and is not free.
ElemHead* PlacedRec(int16_t kind, int32_t ind) {
  const ElemTypeCode type = TypeOfKind(kind);
  if (type == 0 || ind < 1 || ind > GetElemCount(type, nullptr, false)) return nullptr;
  ElemHead* rec = GetElemRec(type, ind);
  return rec != nullptr && rec->state != 0 ? rec : nullptr;
}

// A nil or emptied handle counts as 0 bytes, so the range checks built on this reject it without a
// test of their own.
int32_t HandleSize(tb::Handle h) { return h != nullptr && *h != nullptr ? GetHdlSize(h) : 0; }

// The title of an old index in the snapshot; empty when its offset or its name leaves the pool.
bool SnapshotTitle(int32_t oldIndex, tb::Handle offsets, tb::Handle pool, char* title) {
  title[0] = '\0';
  const int32_t poolSize = HandleSize(pool);
  if (oldIndex < 0 || oldIndex >= HandleSize(offsets) / 4) return false;
  const int32_t off = GetI32(*offsets, static_cast<size_t>(oldIndex) * 4);
  // An entry needs at least 5 bytes, the int32 kind and the length byte. In a pool of 20 bytes an
  // entry at 12 may hold 3 characters (12 + 5 + 3 = 20), while a length of 4 is refused. The -1
  // kept for index 0 fails here as well.
  if (off < 0 || off > poolSize - 5) return false;
  const auto len = static_cast<uint8_t>((*pool)[off + 4]);
  if (len == 0 || len > kLibTitleMax || off + 5 + len > poolSize) return false;
  std::memcpy(title, *pool + off + 5, len);
  title[len] = '\0';
  return true;
}

// Packs the arguments of RemapElemParts into the single context pointer that RunInAllDbs passes
// on.
struct RemapJob {
  tb::Handle offsets;
  tb::Handle pool;
  tb::Handle cache;
  bool spin;
};

void RemapInDb(void* context) {
  const auto* job = static_cast<const RemapJob*>(context);
  // clearSlot is left at its default, true, so a remap clears the evaluated-data key of each
  // element it binds.
  RemapElemParts(job->offsets, job->pool, job->cache, job->spin);
}

}  // namespace

void SetEvalCacheProcs(const EvalCacheProcs& procs) { gCacheProcs = procs; }

void SnapshotPartNames(tb::Handle* offsetsOut, tb::Handle* poolOut, tb::Handle* cacheOut) {
  *offsetsOut = nullptr;
  *poolOut = nullptr;
  *cacheOut = nullptr;
  tb::Handle names = nullptr, index = nullptr;
  if (!BuildLibPartList(&names, &index)) return;
  const int32_t count = CountLoadedLibParts();
  tb::Handle offsets = NewHdl(4 * (count + 1));
  // No name list is replaced by an empty handle, so that nil can stand for failure alone.
  if (names == nullptr) names = NewHdl(0);
  if (offsets == nullptr || names == nullptr) {
    if (offsets != nullptr) DisposeHdl(offsets);
    if (names != nullptr) DisposeHdl(names);
    if (index != nullptr) DisposeHdl(index);
    return;
  }
  PutI32(*offsets, 0, -1);  // index 0, the "no part", has no title
  if (index != nullptr) {
    // The list's offsets start with part 1, so they go in after the first entry. With 3 parts the
    // block has 16 bytes and at most 12 are copied from byte 4 on; a longer index is cut.
    std::memcpy(*offsets + 4, *index, static_cast<size_t>(std::min(HandleSize(index), 4 * count)));
    DisposeHdl(index);
  }
  *offsetsOut = offsets;
  *poolOut = names;
  *cacheOut = NewHdlClear(4 * (count + 1));
}

void DisposePartNames(tb::Handle* offsets, tb::Handle* pool, tb::Handle* cache) {
  for (tb::Handle* h : {offsets, pool, cache}) {
    // Nil handles are passed over, so this also serves a run without remap or a snapshot that got
    // no cache.
    if (h != nullptr && *h != nullptr) KillHdl(h);
  }
}

int32_t RemapPartIndex(int32_t oldIndex, int16_t kind, int8_t state, int32_t oldCount, tb::Handle offsets,
                       tb::Handle pool, tb::Handle cache) {
  if (oldIndex <= 0 || oldIndex > oldCount || offsets == nullptr || pool == nullptr) return 0;
  // A nil cache has size 0, so nothing counts as cached and each call searches by title.
  const bool cached = oldIndex < HandleSize(cache) / 4;
  if (cached) {
    const int32_t known = GetI32(*cache, static_cast<size_t>(oldIndex) * 4);
    LoadedLibPartInfo part{};
    // One old index can stand for parts of two kinds (a door and a window of one title): the cache
    // answers only for the kind it holds.
    if (known != 0 && GetLoadedLibPart(known, &part) && part.kind == kind) {
      // A further live element of a missing part counts in the report.
      if (state > 0 && part.vRefNum == 0) AddMissingItem(kind, part.title);
      return known;
    }
  }
  char title[kLibTitleMax + 1];
  if (!SnapshotTitle(oldIndex, offsets, pool, title)) return 0;
  // The program's own room stamp is no file of the library: it is entered again by its name.
  int32_t found = kind == kLibKindRoomStamp ? BuiltInStampOfTitle(title) : 0;
  // state > 0 is passed on so that elements kept for undo get their part without adding to the
  // missing report.
  if (found == 0) found = FindOrAddLibPart(title, kind, state > 0);
  // Only the first result for an old index is kept. If a window turned old index 7 into 12, a door
  // with old index 7 sees the wrong kind above, searches by title and may get 15, while the cache
  // keeps 12.
  if (cached && GetI32(*cache, static_cast<size_t>(oldIndex) * 4) == 0) {
    PutI32(*cache, static_cast<size_t>(oldIndex) * 4, found);
  }
  return found;
}

int32_t RemapElemParts(tb::Handle offsets, tb::Handle pool, tb::Handle cache, bool spin, bool clearSlot) {
  // The snapshot has one entry more than there were parts: 16 bytes mean 3 parts. Nil offsets give
  // -1 and end the call.
  const int32_t oldCount = HandleSize(offsets) / 4 - 1;
  if (oldCount < 0 || pool == nullptr) return 0;
  tb::Handle own = nullptr;
  if (cache == nullptr) {
    own = NewHdlClear(4 * (oldCount + 1));
    cache = own;
  }
  int32_t bound = 0;
  for (const PlacedTable& t : kRemapOrder) {
    const PartFields f = FieldsOf(t.kind);
    const int32_t count = GetElemCount(t.type, nullptr, false);
    for (int32_t i = 1; i <= count; ++i) {
      const ElemHead* rec = GetElemRec(t.type, i);
      // Only free records are skipped. Elements kept for undo have a state other than 0 and are
      // bound too, or they would go on holding an index of the old numbering.
      if (rec == nullptr || rec->state == 0) continue;
      const int32_t old = GetI32(rec, f.libInd);
      if (old == 0) continue;
      const int32_t now = RemapPartIndex(old, t.kind, rec->state, oldCount, offsets, pool, cache);
      SetElemLibPart(i, now, t.kind, clearSlot);
      // Counts elements handled, including those whose new index came out as 0 or unchanged.
      ++bound;
      if (spin) SpinBusyCursor();
    }
  }
  if (own != nullptr) DisposeHdl(own);
  return bound;
}

void RemapAllDatabases(tb::Handle offsets, tb::Handle pool, tb::Handle cache, bool spin) {
  RemapJob job{offsets, pool, cache, spin};
  if (FindWin(kFloorPlanWinKind) == nullptr) {
    RemapInDb(&job);
    return;
  }
  RunInAllDbs(RemapInDb, &job);
}

void SetElemLibPart(int32_t elemIndex, int32_t partIndex, int16_t kind, bool clearSlot) {
  ElemHead* rec = PlacedRec(kind, elemIndex);
  if (rec == nullptr) return;
  if (partIndex < 1 || partIndex > CountLoadedLibParts()) partIndex = 0;
  tb::Handle memo = nullptr;
  // The missing flag is read before the load to spare a useless one, and again after it in case
  // the load itself set it.
  if (partIndex > 0 && (GetLibPartFlags(partIndex) & kLibPartMissing) == 0 && LoadLibPartData(partIndex) == 0 &&
      (GetLibPartFlags(partIndex) & kLibPartMissing) == 0) {
    tb::Handle records = ReadPartParRecords(partIndex, nullptr, nullptr);
    if (records != nullptr) {
      tb::Handle elemPars = nullptr;
      // The record is looked up again because the part was loaded since the first lookup. An
      // element without a parameter block leaves elemPars nil, and the merge gets the part's
      // records alone.
      const int32_t addPar = GetI32(PlacedRec(kind, elemIndex), FieldsOf(kind).addPar);
      if (addPar > 0) CopyMemoToHandle(addPar, &elemPars);
      tb::Handle merged = MergeElemParList(records, elemPars);
      if (merged != nullptr) {
        memo = ParsWithoutSizes(merged);
        DisposeHdl(merged);
      }
      if (elemPars != nullptr) DisposeHdl(elemPars);
      DisposeHdl(records);
    }
  }
  // A memo still nil at this point, for a missing or unreadable part or index 0, tells the store
  // to leave the element's parameters alone. The memo handle stays owned here and is disposed of
  // afterwards.
  StoreElemLibPart(elemIndex, partIndex, kind, clearSlot, memo);
  if (memo != nullptr) DisposeHdl(memo);
}

bool StoreElemLibPart(int32_t elemIndex, int32_t partIndex, int16_t kind, bool clearSlot, tb::Handle memo) {
  ElemHead* rec = PlacedRec(kind, elemIndex);
  if (rec == nullptr) return false;
  const PartFields f = FieldsOf(kind);
  bool changed = false;
  if (memo != nullptr) {
    int32_t addPar = GetI32(rec, f.addPar);
    tb::Handle old = nullptr;
    if (addPar > 0) CopyMemoToHandle(addPar, &old);
    const int32_t n = HandleSize(memo);
    // Equal size and equal bytes mean nothing to store, so binding an element twice leaves its
    // memo and checksum untouched. The n == 0 test keeps memcmp away from empty handles.
    const bool same = HandleSize(old) == n && (n == 0 || std::memcmp(*old, *memo, static_cast<size_t>(n)) == 0);
    if (old != nullptr) DisposeHdl(old);
    if (!same) {
      // StoreHandleMemo may change the index it is given, so it works on a local copy. The record
      // is then looked up afresh before the index goes in, not reached through the pointer taken
      // earlier.
      StoreHandleMemo(&addPar, memo);
      rec = PlacedRec(kind, elemIndex);
      if (rec == nullptr) return false;
      PutI32(rec, f.addPar, addPar);
      changed = true;
    }
  }
  if (clearSlot && GetI32(rec, f.binSlot) != 0) {
    PutI32(rec, f.binSlot, 0);
    changed = true;
  }
  if (GetI32(rec, f.libInd) != partIndex) {
    PutI32(rec, f.libInd, partIndex);
    changed = true;
  }
  // Must follow the last field write, or the checksum would describe the record before the change.
  if (changed) UpdElemCheckSum(rec, false);
  return changed;
}

bool RefreshElemsOfPart(int32_t partIndex) {
  if (partIndex <= 0) return false;
  bool any = false;
  for (const PlacedTable& t : kRefreshOrder) {
    const PartFields f = FieldsOf(t.kind);
    const int32_t count = GetElemCount(t.type, nullptr, false);
    for (int32_t i = 1; i <= count; ++i) {
      const ElemHead* rec = GetElemRec(t.type, i);
      if (rec == nullptr || rec->state == 0 || GetI32(rec, f.libInd) != partIndex) continue;
      any = true;
      const int32_t slot = GetI32(rec, f.binSlot);
      // The slot has to be freed before the rebinding below, which clears the key; after that
      // there would be nothing left to name the slot by.
      if (slot > 0 && gCacheProcs.freeSlot != nullptr) gCacheProcs.freeSlot(slot, rec->unId);
      SetElemLibPart(i, partIndex, t.kind, true);
    }
  }
  return any;
}

void SetElemLibFlags(int32_t elemIndex, int16_t kind, int32_t value) {
  if (elemIndex <= 0 || PlacedRec(kind, elemIndex) == nullptr) return;
  if (kind == kLibKindDoor || kind == kLibKindWindow) {
    SetWindDoorField(elemIndex, 1239, &value, kind);
  } else {
    SetSymbKindField(elemIndex, 1239, &value, kind);
  }
}

int32_t GetElemLibFlags(int32_t elemIndex, int16_t kind) {
  const ElemHead* rec = elemIndex > 0 ? PlacedRec(kind, elemIndex) : nullptr;
  return rec != nullptr ? GetI32(rec, FieldsOf(kind).flags) : 0;
}

bool ReloadLibrary(tb::Handle folderList, bool remap, bool stamp) {
  ClearMissingItems();
  tb::Handle offsets = nullptr, pool = nullptr, cache = nullptr;
  if (remap) {
    // The titles must be taken before the scan renumbers the parts. A missing cache is accepted,
    // since the remap then only works more slowly.
    SnapshotPartNames(&offsets, &pool, &cache);
    if (offsets == nullptr || pool == nullptr) {
      tb::SysBeep(1);
      return false;
    }
  }
  const bool dialog = folderList == nullptr;
  if (dialog) {
    const int16_t answer = ChooseLibFolders(4, ActiveLibList(), nullptr);
    if (answer == 0 || answer == 1) {
      DisposePartNames(&offsets, &pool, &cache);
      return false;
    }
  }
  PushCursor(kWatchCursorKind);
  if (remap) {
    ScanLibraries(folderList);
    // The reset comes before the remap, which clears the elements' keys and binds them to the new
    // parts.
    if (dialog && stamp && gCacheProcs.reset != nullptr) gCacheProcs.reset();
    RemapAllDatabases(offsets, pool, cache, true);
    CheckMaterialTextures();
    CheckZoneStamps();
    CheckBackgroundPicture();
  } else {
    LoadLibraries(folderList);
  }
  // The tools' default parts take their parameters from the library as it is now.
  RefreshLibDefaultPars();
  // The watch cursor is taken off before the report can come up, and the missing list is emptied
  // only once it has been shown.
  PopCursor();
  DisposePartNames(&offsets, &pool, &cache);
  if (CountMissingItems() > 0) ShowMissingReport(false);
  ClearMissingItems();
  if (remap && dialog) {
    MarkWinsRebuild(true, true, true);
    // Add-ons learn of the changed elements through a new step of the change log.
    GetCoreHooks().stopChangeLog();
    tb::WindowPtr front = GetFrontDocWin(false);
    const WinKind kind = front != nullptr ? GetWinKind(front) : 0;
    // Other windows wait for the rebuild marked above; a plan or section window in front is
    // redrawn at once.
    if (kind == kFloorPlanWinKind || kind == kSectionWinKind) {
      SetWinRebuild(front, 1);
      RedrawWinContents(front);
    }
  }
  return true;
}
