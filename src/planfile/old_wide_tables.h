// The element tables of the later old plan files: one section per element type holding records of
// a fixed size shorter than the current one (4-byte reals, fields missing), with their unique id,
// story and a 16-character name. Each record becomes a new record at the end of the current table of
// its type, widened by the type's table of fields; from a file of the other byte order every field of
// the old record is first swapped by its width and its texts translated.
//
// A section is read whole into a buffer of its own length first; a length that is not a whole number
// of records is refused before anything is added.
#pragma once

#include <cstdint>

#include "database/elem_head.h"

// True for an id of the widened tables (201 to 203, 206 to 223, 243, 245, 247, 248, 254, 271, 272).
bool IsOldWideSect(int16_t id);
// The old record size of such an id; 0 for another.
int32_t OldWideRecSize(int16_t id);
// The current type an id fills; 0 for another.
ElemTypeCode OldWideSectType(int16_t id);

// Reads the body of section id (its head read, length bytes follow) into the end of its table.
// 0; -1 for a length that is not a whole number of records (nothing added); -1001 when a record
// could not be had (those added before stay); the stream's error. Other ids are skipped.
int16_t ReadOldWideTable(int16_t id, int32_t length);

// One old record of section id into newRec (the type's full record size; cleared first). swapped:
// the old record is of the other byte order (it is swapped in place first). index is the record's
// position from the section's end (1 for the last record), which names the cameras.
void ConvOldWideRec(int16_t id, uint8_t* oldRec, uint8_t* newRec, bool swapped, int32_t fromEnd);
// The 20-byte polygon sub-record into the current 32-byte one.
void ConvOldPolyRef2(uint8_t* newRef, const uint8_t* oldRef);

// A field of a widened table (exposed so that the tests can check every table against the sizes).
struct OldWideField {
  uint8_t kind;
  uint8_t width;  // bytes of the old field
  int16_t oldOff;
  int16_t newOff;
};
// The fields of an id and their number (nil and 0 for another id).
const OldWideField* OldWideFields(int16_t id, int32_t* count);
// The bytes a field of the given kind and old width writes in the new record.
int32_t OldWideFieldNewWidth(uint8_t kind, uint8_t width);
