// Parameter lists of library parts: the "PARD" data of a part file, a 96-byte header followed by the
// records (A and B first, then the part's own parameters) and the block of their descriptions.
//
// A record is an int32 length (a multiple of 8, at least 24), an int16 type (12 the string type), a
// reserved int16, the value as a double at 8, the zero-terminated name from 16 and, for the string
// type, the zero-terminated value text after the name; zeros pad to the length.
//
// PARD data come from part files that other people wrote: CheckParList walks them with every length
// and offset checked, and readers use only what it accepts.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/toolbox/types.h"

constexpr int32_t kParListHeaderSize = 96;
constexpr int32_t kParRecordMin = 24;
constexpr int16_t kParTypeLength = 2;
constexpr int16_t kParTypeColour = 6;
constexpr int16_t kParTypeText = 12;

struct ParListHeader {
  int16_t byteOrder;  // 0x5757
  uint8_t version;    // 14
  uint8_t optByte;
  int16_t optBits;
  uint8_t importFlags;
  uint8_t reserved1;
  float nominal[4];
  int32_t symLayers;
  float nominal0;
  int16_t reserved2;
  int16_t recordCount;
  int32_t recordLength;
  int32_t descLength;
  int32_t descOffset;
  int32_t nomTextLength;
  int32_t nomTextOffset;
  uint8_t reserved3[40];
};
static_assert(sizeof(ParListHeader) == 96 && offsetof(ParListHeader, recordCount) == 34 &&
              offsetof(ParListHeader, descOffset) == 44 && offsetof(ParListHeader, reserved3) == 56);

// Writes one record into out (room bytes); its length, or 0 when it does not fit or has no name. A
// text value (type 12) that would not fit is dropped, the record keeping its name and an empty text.
int32_t MakeParRecord(char* out, int32_t room, const char* name, int16_t type, double value, const char* text);
// A header of a new list of the part kind: option byte 1, option word 7 for doors and windows,
// symbol layers 0xFFFF, no records.
void InitParListHeader(ParListHeader* header, int16_t kind);
// New PARD data of the part kind with the records A and B (type 2, values a and b) and their empty
// descriptions; nil when memory is short.
tb::Handle NewParList(int16_t kind, double a, double b);
// Appends a record and its description (may be nil) to PARD data. 0, -1 for bad data, -1111 when
// memory is short.
int16_t AddParToList(tb::Handle pard, const char* name, int16_t type, double value, const char* text,
                     const char* description);

// Checks PARD data of size bytes: header, record area, every record (length >= 24, a multiple of 8,
// inside the area, name and text terminated inside the record) and the description block (inside the
// data, its length a multiple of 8). 0, or -1 for data that may not be used.
int16_t CheckParList(const void* data, int32_t size);
// The valid records of a record area: counting stops at a length below 1 or one that passes the end.
int32_t CountParRecords(const void* records, int32_t size);

// ---- A part's list ----

// A part's records and descriptions out of its PARD data (pard nil: the part's own, loaded on
// demand). withAB keeps the records A and B; without it the list starts at the part's own
// parameters. recordsOut and descriptionsOut (may be nil) get new handles, or existing ones resized;
// a part whose list cannot be had leaves them empty (nil stays nil) unless asRoomStamp asks for the
// default room-stamp list. Room stamps and the properties parts take the descriptions of their fixed
// parameters from the national string lists. offsetsOut (64 entries, may be nil): the 1-based
// offset of record i's description in the result, 0 for none. The descriptions end with a zero.
void GetLibPartParList(int32_t partIndex, tb::Handle pard, bool withAB, tb::Handle* recordsOut, int32_t* offsetsOut,
                       tb::Handle* descriptionsOut, bool asRoomStamp);
// The record at the 1-based position of the part's list with A and B, with its description (each out
// may be nil; texts hold 256 bytes). A part without a list gives "A", type 2, 1.0 and empty texts.
void GetLibPartParByIndex(int32_t partIndex, int32_t position, char* nameOut, int16_t* typeOut, double* valueOut,
                          char* textOut, char* descriptionOut);
// Brings an element's parameter memo in line with its part's PARD data: a memo laid out otherwise is
// rebuilt by MergeParLists, untyped records take the part's types, an element without a memo gets a
// copy of the part's own parameters, and a part without own parameters drops an empty or untyped
// memo. The element's memo index afterwards (0 for none).
int32_t MergeElemPars(tb::Handle pard, int32_t memo);
// The same for a placed element: element elemInd of the kind's table (1 door, 2 window, 3 object,
// 4 lamp, 6 room) with its parameters brought in line with the part's list. A part that does not load
// or has no list of its own (a room's built-in stamp) leaves them as they are. True when the element's
// parameter memo index changed (the record is then written with a new checksum).
bool SyncElemPars(int32_t elemInd, int32_t part, int16_t kind);
