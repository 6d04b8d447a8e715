// The plan database check: after a plan was read from a file, and before a plan is saved when the
// checking option is on, every table is tested and repaired in place. Records that cannot be valid
// are killed (state 0, the slot free), links that point nowhere are cleared, values that can be
// derived are recomputed and records of older file versions are brought up to date. The check never
// refuses a plan; the caller reports what the counters say.
//
// Everything the check follows (counts, indexes, links, heap references) comes from a file: each is
// tested against its table before it is used, and every chain walk is bounded by its table's size.
// Records that are deleted but restorable (negative state) are left alone while the undo log holds
// steps, so the check never frees what an undo can bring back.
#pragma once

#include <cstdint>

#include "database/elem_head.h"
#include "platform/toolbox/types.h"

// The check's counters and limits: the caller resets them before a run (ResetPlanCheck) and reads
// them afterwards.
struct PlanCheckGlobals {
  int32_t gCheckKillCount;     // records killed
  uint8_t gCheckRepaired;      // a value was repaired without killing
  uint8_t gCheckLabelsFreed;   // labels lost their owner
  int16_t gCheckLayerCount;    // highest valid layer index
  int16_t gCheckLineTypeCount; // highest valid line type index
};
PlanCheckGlobals& PlanCheck();
// Clears the counters and takes the two limits from the attributes (8191 layers and 255 line types
// when the attributes cannot tell).
void ResetPlanCheck();

// The whole check. version and revision are the file's (5100 and 28 for the current format);
// breakFlag (may be null) receives the user-break result and stops the remaining record checks once
// set; mergeMode when the plan is read for a merge; skipUpdates suppresses the new section ids and
// the extent updates of old plans; fromFile when a file was read; the font tables (1-based arrays of
// fontCount entries, may be null) renumber the fonts of the file. Returns 0; 10 or 11 when the
// record heap check failed (MemFullFlag set), -108 when the memo kind table cannot be had.
int16_t CheckPlanDb(bool mergeMode, bool fromFile, bool skipUpdates, uint8_t* breakFlag, int16_t version,
                    int16_t revision, int16_t fontCount, const int16_t* oldFonts, const int16_t* newFonts);

// The steps of the check, in its order.
void CheckNodes(uint8_t* breakFlag);
void CheckWalls(int16_t version, uint8_t* breakFlag);
void CheckWall2s(int16_t version, uint8_t* breakFlag);
void CheckColus(uint8_t* breakFlag);
void CheckElemRecords(int16_t revision, uint8_t* breakFlag);
void CheckOpeningChains();
void CheckOpeningPositions();
void CheckLabelOwners();
// The text metrics of every live Word measured again (plans up to version 4160).
void UpdWordMetrics(uint8_t* breakFlag);
void RemapFonts(int16_t count, const int16_t* oldFonts, const int16_t* newFonts);

// Helpers the checks share.
// The layer test of a record: a layer outside 1 .. 8191 becomes 1 and kills the record (counted;
// false returned); one above gCheckLayerCount becomes 1 and sets gCheckRepaired.
bool CheckRecLayer(ElemHead* rec);
// Polls the user break into *breakFlag while it is given and clear; true once a break is set.
bool PollCheckBreak(uint8_t* breakFlag);
// True while deleted records must be kept because the undo log holds steps.
bool KeepDeletedRecords();
// Whether a point read from a record is usable: both coordinates finite and within 1e8.
bool IsValidCoord(const void* coord);
// A scratch byte array of count + 1 cleared marks; null after raising MemFullFlag.
tb::Handle NewCheckMarks(int32_t count);
bool IsCheckMarked(tb::Handle marks, int32_t ind);
void SetCheckMark(tb::Handle marks, int32_t ind, bool on);
