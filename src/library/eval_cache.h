// The evaluated-data cache of placed parts: the 2D symbols that parts' 2D scripts drew, kept for the
// length of one run of the program in the file "BinData" of the run's private temporary folder (in the
// user's cache folder), so that an instance whose inputs have not changed gets its symbol back without
// running its script again.
//
// Each placed door, window, object, lamp and room finds its result through a slot: a 1-based number
// in its record (binSlot, set with field code 1236 and cleared with 2236) into a slot table shared by
// the 2D and the 3D store. Records are shared: an instance without a usable slot may be bound to a
// record that another instance with equal inputs stored. A record holds what its run depended on:
// the instance's parameter list, the script globals the script read (by the run's use masks) and the
// answers of the requests the script made, which are asked again before a record is used.
//
// The file is written and read only by this run, but it is still read as untrusted: every record read
// back is checked (lengths inside the record, the globals at most 416 bytes, the request entries
// inside their block, the box 32 bytes); a record that fails is dropped with the slots bound to it
// and the lookup misses. A store whose file cannot be made or written is disabled: every lookup
// misses and nothing is stored.
#pragma once

#include <cstdint>

#include "geom/geom_types.h"
#include "platform/toolbox/types.h"

// ---- Life cycle ----

// Creates both store files empty in the folder (the run's temporary folder) and empties the slots.
void InitBinCache(int16_t vRefNum, int32_t dirID);
// Deletes and creates the current store's file anew; false (the store disabled) when it cannot be
// made or opened.
bool RecreateBinFile();
// Empties the slot table and both stores (their files truncated), for a new or opened plan, a reloaded
// library or a refresh of every placed part. Element slots are cleared by the caller (DropAllBinData).
void ResetBinCache();
// At quit: both files truncated and closed, the tables freed.
void CloseBinCache();
// True while the 2D store's file is open.
bool IsBinCacheOpen();

// ---- Slots ----

// Sets the slot of element elemInd of the kind (1 door, 2 window, 3 object, 4 lamp, 6 room) to newSlot
// (0 drops it) and frees the old slot when no other live element of the kind with the same unique id
// holds it; the slot of every other element still bound to the freed slot is cleared. A room's 3D
// entry is never touched.
void FreeElemBinData(int16_t kind, int32_t elemInd, int32_t newSlot);
// Whether an element of the kind holds the slot (referencedOut); false as soon as a live one with the
// unique id holds it, true otherwise.
bool IsBinSlotInUse(int32_t slotId, int32_t unId, int16_t kind, bool* referencedOut);
// Clears the slot of every element of the kind that holds slotId.
void ClearElemBinSlots(int32_t slotId, int16_t kind);
// Frees the 2D and/or 3D entry of a slot: its records become free regions (trailing ones are dropped
// and the file truncated, never below keepIndex + 1 records). With ownerUnId not 0, a record stored by
// another element frees nothing and answers false. False for a slot outside the table.
bool FreeBinSlot(int32_t slotId, int32_t keepIndex, int32_t ownerUnId, bool in2D, bool in3D);
// Drops trailing free records of the current store and truncates its file behind the last record.
void TrimBinFile();
// Whether the slot (1..count) has a 2D (want2D) or a 3D entry.
bool HasBinEntry(int32_t slotId, bool want2D);
// Clears the slot of every door, window, lamp, object and room and empties the cache.
void DropAllBinData();

// ---- 2D store ----

// The 16-bit checksum of a parameter list's records (names and texts, without the numbers when
// skipValue) and the sum of its numeric values. Walking stops at a record of length 0 or less or one
// that passes size.
uint16_t ParListChecksum(int32_t size, const char* params, bool skipValue, double* valueSumOut);

// The result of the instance through its own slot: its box (boxOut given: nothing else is read) or a
// new handle with its symbol data (dataOut). The record must be of the part and kind, its parameter
// list equal (numbers within 0.00001), its stored globals within 0.0001 of the instance's and its
// requests answered as before.
bool LookupBin2D(int32_t slotId, int32_t unId, int16_t kind, int32_t libInd, tb::Handle params, Box* boxOut,
                 tb::Handle* dataOut);
// The same tests on every record of the part and kind, in index order; the first that passes is the
// hit. With newSlotOut, the record is bound to a slot (the element's own when it is free of a 2D entry)
// whose id is given back; 0 at entry.
bool SearchBin2D(int32_t slotId, int32_t unId, int16_t kind, int32_t libInd, tb::Handle params, Box* boxOut,
                 tb::Handle* dataOut, int32_t* newSlotOut);
// Stores a run's result: the parameter list, the globals selected by the use masks (mask1 bits 0..17
// for globals 0..17, mask2 bits 0..25 for globals 26..51), the run's request log and the symbol data.
// The owner's other records are freed. The new slot id, 0 when nothing was stored (no symbol data, a
// disabled store, a file error).
int32_t StoreBin2D(int32_t slotId, int32_t unId, int16_t kind, int32_t libInd, uint32_t mask1, uint32_t mask2,
                   tb::Handle params, tb::Handle requestLog, tb::Handle symbolData);

// Checks a 2D record as it lies in the file (length bytes): 0, or -1 for a record that may not be used.
int16_t CheckBin2DRecord(const void* bytes, int32_t length);

// ---- Counters (tests, benchmarks) ----

// In-use 2D records; lookups that hit and missed, script results stored, and file reads since the
// last reset.
int32_t CountBinEntries();
int64_t BinHits();
int64_t BinMisses();
int64_t BinFileReads();

// ---- 3D store ----
//
// The bodies a part's 3D script made for one instance, in the file "Bin3DDat": a 32-byte header of
// eight int32 (the total length; the numbers of bodies, vertices, vectors, edges, polygon edges,
// polygons and lights) and the payload the instance body writer streams (scripthost/instance_bodies.h).
// A record may not exceed 262144 bytes. Its key is kept in memory: the pen and material in force, the
// use masks, the selected globals (0..17 and 26..51), the numbers of the parameter records and a hash
// of their texts; a part with more than 64 parameters is never cached.

constexpr int32_t kBin3DMaxBytes = 262144;
constexpr int32_t kBin3DHeadBytes = 32;

// At the start of every model build: no record's bodies are in the model (each record's body range
// -1/-2 and its mirrored flag clear), so the next use reads the record again instead of copying bodies
// the build has dropped.
void ResetCacheModelRanges();
// The read buffer of one model build; 0, or -1 when one exists already or memory is short.
int16_t NewBin3DReadBuffer();
void DisposeBin3DReadBuffer();
// The 3D index entry of a stored result of the instance, or -1. Through the slot (1..count) only its
// own record of the owner; with slot 0 and searching allowed every record, newest first.
int32_t LookupBin3D(int32_t slotId, int32_t unId, int16_t kind, int32_t libInd, int16_t pen, int16_t material,
                    uint32_t mask1, uint32_t mask2, tb::Handle params, const double* globals, bool noSearch);
// Starts a record for a run that added these numbers of records; -1 (not cached) when it would pass
// kBin3DMaxBytes or another write is under way.
int16_t BeginBin3DRecord(int32_t bodies, int32_t verts, int32_t vects, int32_t edges, int32_t pedgs, int32_t pgons,
                         int32_t lights);
// Appends payload bytes to the record being written; 0, -1 without a write or past its length.
int16_t WriteBin3DBytes(int32_t n, const void* src);
// Ends the write: stored when error is 0 and the payload is whole. The new slot id, 0 when nothing was
// stored.
int32_t StoreBin3D(int16_t pen, int16_t material, uint32_t mask1, uint32_t mask2, int32_t slotId, int32_t firstBody,
                   int32_t lastBody, int32_t unId, int16_t kind, int32_t libInd, tb::Handle params,
                   const double* globals, bool mirrored, int16_t error);
// Loads the record whole into the read buffer (which must exist): 0; -1 for an entry outside the
// index, a record not in use, longer than kBin3DMaxBytes or that cannot be read.
int16_t LoadBin3DRecord(int32_t entry);
// Loads the record whole into the read buffer and gives its seven counts and model range. 0; -1 for
// a record that is not in use, cannot be read or whose header does not hold together.
int16_t ReadBin3DHeader(int32_t entry, int32_t counts[7], int32_t* firstBody, int32_t* lastBody, bool* mirrored);
// The payload of the loaded record from byte offset (after the header) on, when it holds size more
// bytes there; nil otherwise.
const void* GetBin3DDataAddr(int32_t offset, int32_t size);
// Copies n bytes of the loaded record from record offset (header counted). 0; -1 outside the record.
int16_t CopyBin3DBytes(int32_t offset, int32_t n, void* dst);
// Where the record's bodies now lie in the model being built; the loaded record is let go.
void SetBin3DRange(int32_t entry, int32_t firstBody, int32_t lastBody, bool mirrored);
// Forwards the instance body writer's cache stream to the 3D store (the program's start-up).
void InstallBin3DStream();
