// The element sections of the oldest plan files: one section per element type holding an array of
// records in a compact layout (4-byte reals, 16-bit indexes, flag bytes). Each old record becomes a
// new record of the current table of its type, its values widened and what the old layout lacks
// filled in. References between records stay as the old file has them (counted from the start of
// the story being read) until the story passes turn them into whole-table indexes.
//
// Every section is read into a buffer of its own length first: a record is converted only when it
// lies whole inside the section, so nothing is read past a section.
#pragma once

#include <cstdint>

#include "database/elem_head.h"

// The story whose block of sections is being read (old files keep one block per story).
void SetOldReadStory(int16_t story);
int16_t OldReadStory();

// Builds the table of old record layouts (start-up; the readers build it on first use otherwise).
void InitOldElemSects();

// True for an element section id of the oldest layout that ReadOldElemSect converts.
bool IsOldElemSect(int16_t id);

// Reads the body of section id (its head read, length bytes follow) into the current tables.
// 0; 1 when a record could not be reserved (those converted before stay); -1001 / -1003 / 1 for a
// picture element without a record, memory or memo block; -1 for a damaged section; the stream's
// error as it came. Ids it does not convert are skipped.
int16_t ReadOldElemSect(int16_t id, int32_t length, int32_t version);

// Section 109: the plan's library part names in their old layout (int32 a, int32 b, a bytes of name
// records, b bytes of 20-byte index entries whose first int32 is the offset of a name record).
// 0, -1 for a damaged list (every offset must name a record whose name lies inside the pool), or
// the read or memory error; the plan's list is replaced only on success.
int16_t ReadOldLibNameList(int32_t length);

// The conversions, one old record into one cleared new record (exposed for the tests).
// ConvOldName: 8 characters, trailing blanks dropped, zero-terminated (9 bytes written).
void ConvOldName(const uint8_t* oldName, char* newText);
// ConvOldPolyRef: the 18-byte polygon sub-record into the 32-byte one.
void ConvOldPolyRef(uint8_t* newRef, const uint8_t* oldRef);
// The old record size of an element section id; 0 for another id.
int32_t OldElemRecSize(int16_t id);
// The current type an element section id fills; 0 for another id.
ElemTypeCode OldElemSectType(int16_t id);
// Converts one old record of section id into newRec (the type's full record size, cleared first).
// Tag, unique id and story are set as the section's rule says.
void ConvOldElemRec(int16_t id, const uint8_t* oldRec, uint8_t* newRec);
