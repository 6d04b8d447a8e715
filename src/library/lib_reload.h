// Reloading the library and carrying the placed parts over to it.
//
// Doors, windows, objects, lamps and rooms name their library part by its index in the loaded part
// list, which a new scan renumbers. Before a reload the titles behind the old indices are kept in a
// snapshot (the library part list's form: a pool of entries, each an int32 part kind and the title as
// a length-prefixed string, and int32 offsets of the entries, here one per old index from 0); after
// it every element of the floor plan and of every section database is bound to the part of the same
// title and kind, parts the new library lacks becoming missing entries. Binding an element also
// merges its parameter values with the part's current parameter list and clears its evaluated-data
// key.
//
// A plan file's library part list has the same form and is bound the same way (library/lib_part_list.h);
// its offsets and titles come from the file and are checked against the pool before they are used.
#pragma once

#include <cstdint>

#include "platform/toolbox/types.h"

// The snapshot of the loaded part list: offsets (count + 1 int32, entry 0 for the "no part" -1), a
// copy of the name pool, and a zeroed cache of count + 1 int32 results. When offsets or pool cannot be
// had all three are nil; a cache that cannot be had stays nil.
void SnapshotPartNames(tb::Handle* offsetsOut, tb::Handle* poolOut, tb::Handle* cacheOut);
void DisposePartNames(tb::Handle* offsets, tb::Handle* pool, tb::Handle* cache);

// The new index of an element's old part index: 0 for index 0, an index above oldCount or without a
// snapshot; else the part of the kind with the old title (a missing entry when the library lacks it,
// reported only for a live element, state above 0). Results are kept in cache (may be nil); a live
// element of a part found missing before reports it again, so the report's count grows.
int32_t RemapPartIndex(int32_t oldIndex, int16_t kind, int8_t state, int32_t oldCount, tb::Handle offsets,
                       tb::Handle pool, tb::Handle cache);
// Binds every window, door, object, lamp and room of the database in use (live or kept for undo) with
// a part index other than 0 to the part RemapPartIndex gives (SetElemLibPart). A nil cache: one is made
// for the call. spin turns the busy cursor; clearSlot clears the evaluated-data keys. The number of
// elements bound.
int32_t RemapElemParts(tb::Handle offsets, tb::Handle pool, tb::Handle cache, bool spin, bool clearSlot = true);
// RemapElemParts on the floor plan's database and on every section database (open section windows'
// contexts, closed ones' temporary files read and written back); the window current before is current
// again. Without a plan window only the database in use.
void RemapAllDatabases(tb::Handle offsets, tb::Handle pool, tb::Handle cache, bool spin);

// Binds element elemIndex of the part kind (1 door, 2 window, 3 object, 4 lamp, 6 room) to partIndex
// (below 1 or above the part count: 0). When the part loads and is not missing the element's parameter
// values are merged with the part's parameter list; otherwise its parameters stay. Nothing for another
// kind, an index outside its table or a free element.
void SetElemLibPart(int32_t elemIndex, int32_t partIndex, int16_t kind, bool clearSlot);
// Writes part index, parameter block (memo, nil: kept) and with clearSlot a cleared evaluated-data key
// into the element; the checksum is recomputed only when something changed. True when it changed.
bool StoreElemLibPart(int32_t elemIndex, int32_t partIndex, int16_t kind, bool clearSlot, tb::Handle memo);
// Binds every object, lamp, window, door and room of the part again, its evaluated data freed. True
// when any element used the part.
bool RefreshElemsOfPart(int32_t partIndex);
// The flags word (field code 1239) of a door, window, object, lamp or room; 0 for index 0 or below or
// another kind.
void SetElemLibFlags(int32_t elemIndex, int16_t kind, int32_t value);
int32_t GetElemLibFlags(int32_t elemIndex, int16_t kind);

// The evaluated-data cache's entry points that reloading and rebinding call: freeSlot frees a placed
// part's slot (its key and unique id) in both stores, reset empties the cache. Filled by the cache's
// module; while nil, only the elements' keys are cleared.
struct EvalCacheProcs {
  void (*freeSlot)(int32_t slot, int32_t unId) = nullptr;
  void (*reset)() = nullptr;
};
void SetEvalCacheProcs(const EvalCacheProcs& procs);

// Loads the library again from folderList, or without one from the folders the user chooses in the
// library folders dialog (answers 0 and 1 cancel). With remap the placed parts of every database are
// carried over by title and kind, the textures, room stamps and background picture are checked and
// what is missing is shown in the report; without it the database in use is bound again as by
// LoadLibraries and the report is shown as well. The tools' default parts then take their
// parameters from the new library (RefreshLibDefaultPars). stamp (with the dialog used) empties the
// evaluated-data cache; with remap and the dialog used the windows are rebuilt and the add-ons'
// change log starts a new step. False when nothing was loaded.
bool ReloadLibrary(tb::Handle folderList, bool remap, bool stamp);
