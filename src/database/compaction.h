// Compacting the element tables: records that are not live (deleted ones and free slots) are purged
// from the 36 tables and from the record heap, what is left is renumbered, and every reference
// between records is rewritten through translation tables (old index -> new index).
//
// A translation table is a handle of (old count + 1) int32, entry old = the record's new index, 0
// when it was dropped; entry 0 is always 0. The 36 per-type tables are the handles GetElemMarkHdl
// hands out while they exist, so that the selection list and the editing code can translate too; the
// record heap's table is GetMemoTransTab. The plan merge and paste fill the tables themselves and
// call RemapElemRefs.
//
// Compaction renumbers the records that undo-log entries name, so CompactPlanDb clears the undo log
// of the database it compacts before it starts (the log's removals are freed through the log's own
// drop path, which is what compaction would do to them anyway).
#pragma once

#include <cstdint>

#include "database/record_layouts.h"
#include "platform/toolbox/types.h"

// Cuts every table's count back to the records its handle holds (a negative count to 0), so that no
// walk over a table read from a file goes past its handle.
void FitCountsToTables();

// Compacts the database in use; sectionDb is set for a section window's database. True when it was
// compacted; false, with nothing changed, while MemFullFlag is set or while an undo step's database
// is entered (the undo log is being walked then), and false when the translation tables cannot be
// had.
bool CompactPlanDb(bool sectionDb);

// Allocates the 37 translation tables, cleared, sized from the current counts; a failure sets
// MemFullFlag and disposes what was made (false then). Tables left from an earlier use are disposed
// first.
bool NewTransTables();
void DisposeTransTables();
// The record heap's translation table (null while none exists).
tb::Handle GetMemoTransTab();
// Entry ind of a translation table: 0 for a null table or an index outside the table.
int32_t TransIndex(tb::Handle table, int32_t ind);

// The table an element reference of an item kind is translated through when tables are compacted or
// appended to; 0 for kinds whose index does not shift.
ElemTypeCode ItemRefType(uint8_t kind);

// Rewrites the references between the records of the database in use through the translation
// tables; oldCounts holds the 37 count words taken before the tables changed. With remapCameras the
// camera links are translated too, and for a database other than a section's, the story data and
// the selection list. clearInvalid clears the validity word of an element reference whose record
// was dropped.
void RemapElemRefs(bool sectionDb, bool remapCameras, bool clearInvalid, const int32_t* oldCounts);

// Keeps the records of a table whose signed byte at keyOffset is above 0, in their order; map (when
// given, at least old count + 1 entries) receives map[old] = new for every kept record. Sets *count
// and resizes the handle to recSize x count; returns the resize's result code. Records beyond what
// the handle holds are not looked at.
int16_t CompactElemTable(tb::Handle h, int32_t* count, int32_t recSize, int32_t keyOffset, tb::Handle map);

// Drops the blocks of the record heap whose owner is 0 or below, rebuilds the index, compacts the
// index and renumbers the owners; map (old memo count + 1 entries) receives the new memo numbers.
// A missing map, or one with fewer entries, is refused (false) and nothing is changed.
bool CompactMemo(tb::Handle map);

// Translates a Wall2 connection-list field: the record-heap index, then each entry of the list
// (minus a Wall2 index keeps its sign) through the Wall2 table.
void RemapWall2Conn(int32_t* memoField);
// Translates an item reference (kind byte, int32 index at offset 4) through the table of its kind;
// an index that ends at 0 or below clears *valid when clearInvalid is set.
void RemapItemRef(StoredElemRef* ref, uint32_t* valid, bool clearInvalid);

// Sets every Node's use count from the live walls that name it (and gives it their story), then
// makes every Node with a use count live (state 1) and every other one free. With keepNodesOfDeleted,
// the nodes named by deleted walls that an undo can restore stay live too.
void RecountNodeUses(bool keepNodesOfDeleted);
