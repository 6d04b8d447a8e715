// The readers of the sections of the current format: each takes one section's body from the plan
// stream (its head already read), swaps it when the file has the other byte order (SwapOnRead), and
// puts it where it belongs: an element table, the record heap, the story list, the attributes, the
// section-window record, the settings. A reader consumes exactly the section's body.
//
// Every length, count and offset of a section is checked against the section and against what the
// stream still holds before it sizes an allocation or drives a loop; a damaged section gives -1 and
// leaves what was there before it (element tables keep the records read before; a record heap or a
// story list that does not fit is not installed).
#pragma once

#include <cstdint>

#include "database/element_tables.h"
#include "platform/toolbox/types.h"

using SwapRecordsProc = void (*)(tb::Handle table, int32_t offset, int32_t length);

// The count of tables of the other byte order found with bad check words (raised once per table).
int32_t BadCheckSumTables();
void ClearBadCheckSumTables();
// Counts one more table found with bad check words.
void NoteBadCheckSumTable();

// Grows the table through grow by length / recordSize records and reads the records into them;
// *offset (may be nil) receives the byte offset of the first new record. -1 for a length that is not a
// whole number of records or exceeds the data left, -1001 when the table cannot grow.
int16_t ReadRecordsAppend(GrowElemTableProc grow, tb::Handle table, int32_t length, int32_t recordSize,
                          int32_t* offset);
// ReadRecordsAppend, then for the other byte order: the bad-check-word test, the swap and new check
// words.
int16_t ReadElemTable(GrowElemTableProc grow, SwapRecordsProc swap, tb::Handle table, int32_t length,
                      int32_t recordSize);
// The element table section sectId (481..522) into the current database.
int16_t ReadElemTableSect(int16_t sectId, int32_t length);
// The swap routine of a table's records by type; nil for an unknown type.
SwapRecordsProc GetSwapRecordsProc(ElemTypeCode typeCode);

// Section 444 into the current database's record heap.
int16_t ReadRecordHeap(int32_t length);
// Section 328 into the current story list.
int16_t ReadStoryList(int32_t length);
// Section 290 (64 bytes); windowIdMode: the section window's own database is being read.
int16_t ReadSectWinRecord(int32_t length);
// Section 270 into the plan's text.
int16_t ReadPlanText(int32_t length);
// Attribute sections (433 to 441 and 447); pens, cities, layer combinations and dimension standards
// are stepped over when skipSettings is set or the stream reads from memory. *attrsRead (may be nil)
// is set when a kind was read.
int16_t ReadAttrSect(int16_t id, int32_t length, bool skipSettings, int16_t headerRev, uint8_t* attrsRead);

// Section 313, the drawing window's view: the origin, the zoom history count (at 18, kept within
// 0..20) and the twenty boxes of the zoom history, into the view settings.
int16_t ReadViewHistory(int32_t length);
// Section 200 of older plans (8 bytes): the drawing scale, the decimal count, the unit kind and its
// sub-kind (taken only for a unit kind other than 1) into the drawing scale and each of the eight
// unit entries of the plan's dimension standard (section 459 from offset 88). The values are swapped
// for a file of the other byte order; a scale that is not positive is not taken. A length other than
// 8 is stepped over.
int16_t ReadOldUnits(int32_t length);
// Section 250 of older plans: their undo log, dropped (opening a plan starts its undo anew).
int16_t ReadUndoLog(int32_t length);
