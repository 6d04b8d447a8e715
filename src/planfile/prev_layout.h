// The element sections of the previous file version (5000): every element table in a section of its
// own (ids 400 to 457) whose records have the previous layout, a 32-byte record head and a body that
// differs from the current record of the same type.
//
// One field table per type says where each previous-layout value lies, how wide it is and where it
// goes in the current record. Reading (conversion into the current layout), the byte swap of a file
// of the other byte order and writing (the current record back into the previous layout) are all
// driven by that one table, so the two directions cannot drift apart.
//
// Index fields (owners, nodes, heap indexes) are copied, never used here: the database check after
// a read validates them.
#pragma once

#include <cstdint>

#include "database/elem_head.h"
#include "database/element_tables.h"
#include "platform/toolbox/types.h"

constexpr int32_t kPrevHeadSize = 32;
constexpr int32_t kPrevElemSectCount = 34;

// Swaps the previous-layout records lying in [offset, offset + length) of the handle in place.
using SwapPrevProc = void (*)(tb::Handle table, int32_t offset, int32_t length);
// Converts a section's records in place: first record, last old record, where the last new goes.
using ConvPrevProc = void (*)(char* first, char* lastOld, char* lastNew);
// Fills out with count previous-layout records made from the first count records of table.
using MakePrevProc = void (*)(tb::Handle out, tb::Handle table, int32_t count);

// One previous-layout section: its table, the two record sizes and the type's routines.
struct PrevElemSect {
  int16_t id;
  ElemTypeCode type;
  int16_t oldSize;
  int16_t newSize;
  SwapPrevProc swap;
  ConvPrevProc conv;
  MakePrevProc make;
};
// The 34 sections in writing order (Wall2 and Group have no previous layout).
const PrevElemSect* PrevElemSects();
// The section of an id; nil for an id without a previous layout.
const PrevElemSect* FindPrevElemSect(int16_t id);
// True for a section id that ReadOldBlockSect converts.
bool IsPrevElemSect(int16_t id);

// Checks every type's field table: each row lies inside both record sizes, no two rows fill the same
// old or current byte. False names a broken table (kept for the tests).
bool PrevLayoutTablesSound();
// Marks in mask (the type's current record size) every current byte that a previous-layout row fills,
// the record head included. False for a type without a previous layout.
bool PrevLayoutCurrentMask(ElemTypeCode type, uint8_t* mask);

// Reading ------------------------------------------------------------------------------------------

// Reads one previous-layout section of length bytes (next in the plan stream) into table: grows it
// through grow by length / oldSize records, reads the old records into the new area, tests their
// check words and swaps them when the plan has the other byte order. *count, *firstOffset (the byte
// offset of the first record read) and *handleSize (the handle's size after growing) are set. 0; -1
// for a length that is not a whole number of old records or whose table would be too large (nothing
// read); -1001 when the table cannot grow; -108 or the memory error when the handle cannot take the
// old records (Room); the stream's error.
int16_t ReadPrevElemBlock(GrowElemTableProc grow, SwapPrevProc swap, tb::Handle table, int32_t length,
                          int32_t oldSize, int32_t newSize, int32_t* count, int32_t* firstOffset,
                          int32_t* handleSize);
// Steps 1 to 5 of the block read: grow, room for the old records, the read.
int16_t ReadPrevElemRecs(GrowElemTableProc grow, tb::Handle table, int32_t length, int32_t oldSize,
                         int32_t newSize, int32_t* count, int32_t* firstOffset, int32_t* handleSize);

// A previous-layout element section from the section loop (its head read, length bytes follow): read,
// swapped, converted and given new check words. Ids without a previous layout are skipped.
int16_t ReadOldBlockSect(int16_t id, int32_t length);
int16_t ConvOldBlockSect(int16_t id, int32_t length);

// The current head from the previous one.
void ConvPrevElemHead(void* current, const void* old, int32_t currentSize);

// The swaps, one per layout (shared as the layouts are shared). Nothing happens while the plan being
// read has this machine's byte order.
void SwapPrevNodeRec(tb::Handle table, int32_t offset, int32_t length);
void SwapPrevHotRec(tb::Handle table, int32_t offset, int32_t length);
void SwapPrevWallRec(tb::Handle table, int32_t offset, int32_t length);
void SwapPrevGableRec(tb::Handle table, int32_t offset, int32_t length);
void SwapPrevOpeningRec(tb::Handle table, int32_t offset, int32_t length);
void SwapPrevObjectRec(tb::Handle table, int32_t offset, int32_t length);
void SwapPrevCeilRec(tb::Handle table, int32_t offset, int32_t length);
void SwapPrevOldRoofRec(tb::Handle table, int32_t offset, int32_t length);
void SwapPrevNewRoofRec(tb::Handle table, int32_t offset, int32_t length);
void SwapPrevLevDimRec(tb::Handle table, int32_t offset, int32_t length);
void SwapPrevAngDimRec(tb::Handle table, int32_t offset, int32_t length);
void SwapPrevElDimRec(tb::Handle table, int32_t offset, int32_t length);
void SwapPrevDimRec(tb::Handle table, int32_t offset, int32_t length);
void SwapPrevDimElemRec(tb::Handle table, int32_t offset, int32_t length);
void SwapPrevWinDimRec(tb::Handle table, int32_t offset, int32_t length);
void SwapPrevHatchRec(tb::Handle table, int32_t offset, int32_t length);
void SwapPrevWordRec(tb::Handle table, int32_t offset, int32_t length);
void SwapPrevLineRec(tb::Handle table, int32_t offset, int32_t length);
void SwapPrevArcRec(tb::Handle table, int32_t offset, int32_t length);
void SwapPrevSplineRec(tb::Handle table, int32_t offset, int32_t length);
void SwapPrevPictObjRec(tb::Handle table, int32_t offset, int32_t length);
void SwapPrevArrowRec(tb::Handle table, int32_t offset, int32_t length);
void SwapPrevCutPlaneRec(tb::Handle table, int32_t offset, int32_t length);
void SwapPrevCamSetRec(tb::Handle table, int32_t offset, int32_t length);
void SwapPrevRoomRec(tb::Handle table, int32_t offset, int32_t length);
void SwapPrevNoteRec(tb::Handle table, int32_t offset, int32_t length);
void SwapPrevLabelRec(tb::Handle table, int32_t offset, int32_t length);
void SwapPrevRadDimRec(tb::Handle table, int32_t offset, int32_t length);
void SwapPrevColuRec(tb::Handle table, int32_t offset, int32_t length);
void SwapPrevCameraRec(tb::Handle table, int32_t offset, int32_t length);
// The shared parts of one old record: the object fields (old bytes 32 to 191 of Symb, Light, VirtSy
// and Room), the note fields (old bytes 32 to 143 of Note and Label, the texts translated for the
// font in head slot 24) and an arrowhead (a byte, two dropped bytes, a byte, a dropped int32 and
// three doubles) at oldBase.
void SwapPrevObjectFields(uint8_t* old);
void SwapPrevNoteFields(uint8_t* old);
void SwapPrevArrowHead(uint8_t* old, int32_t oldBase);

// The conversions in place, one per layout.
void ConvPrevNodeRecs(char* first, char* lastOld, char* lastNew);
void ConvPrevHotRecs(char* first, char* lastOld, char* lastNew);
void ConvPrevWallRecs(char* first, char* lastOld, char* lastNew);
void ConvPrevGableRecs(char* first, char* lastOld, char* lastNew);
void ConvPrevOpeningRecs(char* first, char* lastOld, char* lastNew);
void ConvPrevObjectRecs(char* first, char* lastOld, char* lastNew);
void ConvPrevCeilRecs(char* first, char* lastOld, char* lastNew);
void ConvPrevOldRoofRecs(char* first, char* lastOld, char* lastNew);
void ConvPrevNewRoofRecs(char* first, char* lastOld, char* lastNew);
void ConvPrevLevDimRecs(char* first, char* lastOld, char* lastNew);
void ConvPrevAngDimRecs(char* first, char* lastOld, char* lastNew);
void ConvPrevElDimRecs(char* first, char* lastOld, char* lastNew);
void ConvPrevDimRecs(char* first, char* lastOld, char* lastNew);
void ConvPrevDimElemRecs(char* first, char* lastOld, char* lastNew);
void ConvPrevWinDimRecs(char* first, char* lastOld, char* lastNew);
void ConvPrevHatchRecs(char* first, char* lastOld, char* lastNew);
void ConvPrevWordRecs(char* first, char* lastOld, char* lastNew);
void ConvPrevLineRecs(char* first, char* lastOld, char* lastNew);
void ConvPrevArcRecs(char* first, char* lastOld, char* lastNew);
void ConvPrevSplineRecs(char* first, char* lastOld, char* lastNew);
void ConvPrevPictObjRecs(char* first, char* lastOld, char* lastNew);
void ConvPrevArrowRecs(char* first, char* lastOld, char* lastNew);
void ConvPrevCutPlaneRecs(char* first, char* lastOld, char* lastNew);
void ConvPrevCamSetRecs(char* first, char* lastOld, char* lastNew);
void ConvPrevRoomRecs(char* first, char* lastOld, char* lastNew);
void ConvPrevNoteRecs(char* first, char* lastOld, char* lastNew);
void ConvPrevLabelRecs(char* first, char* lastOld, char* lastNew);
void ConvPrevRadDimRecs(char* first, char* lastOld, char* lastNew);
void ConvPrevColuRecs(char* first, char* lastOld, char* lastNew);
void ConvPrevCameraRecs(char* first, char* lastOld, char* lastNew);
// The shared parts into a cleared current record.
void ConvPrevObjectFields(uint8_t* current, const uint8_t* old);
void ConvPrevNoteFields(uint8_t* current, const uint8_t* old);

// Writing ------------------------------------------------------------------------------------------

// Writes every element table of the database in use as its previous-layout section, in the order of
// PrevElemSects; empty tables write nothing. The first non-zero result, or 0.
int16_t WritePrevElemTables();
// One table as section id: count records made by make into a scratch handle of oldSize x count
// bytes, their check words set, written as they are. 0 without a table, records or routine.
int16_t WritePrevElemSection(int16_t id, tb::Handle table, int32_t oldSize, int32_t count, MakePrevProc make);
// The previous head from the current one (the owner is not written).
void MakePrevElemHead(void* old, const void* current, int32_t oldSize);
// The records of the database in use that the previous layout cannot hold (Wall2 and Group tables).
int32_t CountRecsWithoutPrevLayout(int32_t* wall2s, int32_t* groups);

void MakePrevNodeRecs(tb::Handle out, tb::Handle table, int32_t count);
void MakePrevHotRecs(tb::Handle out, tb::Handle table, int32_t count);
void MakePrevWallRecs(tb::Handle out, tb::Handle table, int32_t count);
void MakePrevColuRecs(tb::Handle out, tb::Handle table, int32_t count);
void MakePrevGableRecs(tb::Handle out, tb::Handle table, int32_t count);
void MakePrevOpeningRecs(tb::Handle out, tb::Handle table, int32_t count);
void MakePrevObjectRecs(tb::Handle out, tb::Handle table, int32_t count);
void MakePrevRoomRecs(tb::Handle out, tb::Handle table, int32_t count);
void MakePrevCeilRecs(tb::Handle out, tb::Handle table, int32_t count);
void MakePrevOldRoofRecs(tb::Handle out, tb::Handle table, int32_t count);
void MakePrevNewRoofRecs(tb::Handle out, tb::Handle table, int32_t count);
void MakePrevLevDimRecs(tb::Handle out, tb::Handle table, int32_t count);
void MakePrevRadDimRecs(tb::Handle out, tb::Handle table, int32_t count);
void MakePrevAngDimRecs(tb::Handle out, tb::Handle table, int32_t count);
void MakePrevElDimRecs(tb::Handle out, tb::Handle table, int32_t count);
void MakePrevDimRecs(tb::Handle out, tb::Handle table, int32_t count);
void MakePrevDimElemRecs(tb::Handle out, tb::Handle table, int32_t count);
void MakePrevWinDimRecs(tb::Handle out, tb::Handle table, int32_t count);
void MakePrevHatchRecs(tb::Handle out, tb::Handle table, int32_t count);
void MakePrevNoteRecs(tb::Handle out, tb::Handle table, int32_t count);
void MakePrevLabelRecs(tb::Handle out, tb::Handle table, int32_t count);
void MakePrevWordRecs(tb::Handle out, tb::Handle table, int32_t count);
void MakePrevLineRecs(tb::Handle out, tb::Handle table, int32_t count);
void MakePrevArcRecs(tb::Handle out, tb::Handle table, int32_t count);
void MakePrevSplineRecs(tb::Handle out, tb::Handle table, int32_t count);
void MakePrevPictObjRecs(tb::Handle out, tb::Handle table, int32_t count);
void MakePrevArrowRecs(tb::Handle out, tb::Handle table, int32_t count);
void MakePrevCutPlaneRecs(tb::Handle out, tb::Handle table, int32_t count);
void MakePrevCameraRecs(tb::Handle out, tb::Handle table, int32_t count);
void MakePrevCamSetRecs(tb::Handle out, tb::Handle table, int32_t count);
// The shared parts of a cleared old record from the current one.
void MakePrevObjectFields(uint8_t* old, const uint8_t* current);
void MakePrevNoteFields(uint8_t* old, const uint8_t* current);
