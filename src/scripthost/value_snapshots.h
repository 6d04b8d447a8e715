// Snapshots of the values a placed part's script read: the global values it asked for (chosen by two
// bit masks) and its parameter values. The evaluated-data cache of placed parts keeps one snapshot
// number per cache entry and compares the snapshot with the current values before it reuses the
// entry. Snapshots live in memory only, in an index and a value store that are made with the cache,
// emptied with it and compacted on request.
//
// The global vector has 52 doubles: bit i of mask A stands for entry i (0..17), bit j of mask B for
// entry 26 + j (0..25); entries 18..25 are never part of a snapshot. A parameter list is a handle of
// records that each begin with their 32-bit total length and hold the value as a double at byte 8;
// at most 64 are taken, and reading stops at a record that is shorter than that or runs past the
// handle's end. The number of values a snapshot keeps follows from the masks and the records: it is
// never taken from the caller, so reused slots are never overrun.
#pragma once

#include <cstdint>

#include "platform/toolbox/types.h"

constexpr int32_t kSnapshotGlobals = 52;
constexpr uint32_t kSnapshotMaskA = 0x3FFFF;    // 18 globals, entries 0..17
constexpr uint32_t kSnapshotMaskB = 0x3FFFFFF;  // 26 globals, entries 26..51
constexpr int32_t kSnapshotMaxParams = 64;

// Creates the index and the value store; 0 or -1111.
int16_t InitValueSnapshots();
// Releases both and creates them again; 0 or -1111.
int16_t ResetValueSnapshots();
// Releases both (the program's end).
void DisposeValueSnapshots();
// The snapshot of the masked globals and the parameters' values; its number (1-based), or -1111 when
// memory is short (nothing is stored then). Mask bits beyond the used ones are dropped.
int32_t AddValueSnapshot(int16_t keyA, int16_t keyB, uint32_t maskA, uint32_t maskB, tb::Handle params,
                         const double globals[kSnapshotGlobals]);
// Gives back the keys and masks, writes each masked global into globals and 0 into every other entry
// of 0..17 and 26..51, and puts the parameter values into a new handle of doubles (*extra, the
// caller's to dispose). 0, or -1111 for a number that is not a live snapshot, a value range beyond the
// store (nothing written), or no memory for the handle (the globals are written then, *extra nil).
int16_t GetValueSnapshot(int16_t* keyA, int16_t* keyB, uint32_t* maskA, uint32_t* maskB, tb::Handle* extra,
                         double globals[kSnapshotGlobals], int32_t number);
// The snapshot's number and its value slots become free for reuse; 0, or -1111 for a number out of
// range.
int16_t ReleaseValueSnapshot(int32_t number);
// Rewrites the value store without the slots of released snapshots; the live ones keep their values.
// 0 or -1111 (nothing changed).
int16_t CompactValueSnapshots();
// The number of values in the store (released slots included); for tests and statistics.
int32_t GetSnapshotStoreCount();
