// The attribute records that the database and the system services read, kept in memory.
//
// A small stand-in for the attributes subsystem: per kind (1 layers, 2 line types, 3 fills, 4 pens,
// 5 composites, 6 materials, 7 cities, 8 layer combinations, 9 dimension standards, 10 room
// categories) a block of records addressed by a 1-based index. Every record starts with the 48-byte
// AttrRecHeader; what follows is the kind's own data (pens: width float at 48, RGB colour at 52;
// composites: total thickness float at 48; layer combinations: layer count int16 at 48 and 8-byte
// entries from 56). Deleted records keep their index.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/toolbox/types.h"

constexpr int16_t kAttrLayer = 1;
constexpr int16_t kAttrLineType = 2;
constexpr int16_t kAttrFill = 3;
constexpr int16_t kAttrPen = 4;
constexpr int16_t kAttrComposite = 5;
constexpr int16_t kAttrMaterial = 6;
constexpr int16_t kAttrCity = 7;
constexpr int16_t kAttrLayerComb = 8;
constexpr int16_t kAttrDimStandard = 9;
constexpr int16_t kAttrRoomCat = 10;
constexpr int16_t kAttrKindCount = 10;

// Result codes.
constexpr int16_t kAttrBadKind = 1901;
constexpr int16_t kAttrBadIndex = 1904;
constexpr int16_t kAttrNoBlock = 1906;
constexpr int16_t kAttrDeleted = 1907;

// Layer flag bits.
constexpr int16_t kLayerHidden = 1;
constexpr int16_t kLayerLocked = 2;
constexpr int16_t kLayerShareRestricted = 4;

struct AttrRecHeader {
  int32_t length;    // of the whole record
  char name[32];     // 1 to 31 characters, zero-terminated
  int16_t index;
  int16_t flags;
  uint32_t modTime;
  uint16_t checkSum;
  int16_t version;
};
static_assert(sizeof(AttrRecHeader) == 48 && offsetof(AttrRecHeader, index) == 36 &&
              offsetof(AttrRecHeader, flags) == 38 && offsetof(AttrRecHeader, checkSum) == 44);

// Sum of the record's 32-bit words except words 10 and 11 (modification time, checksum and
// version), its high and low halves added.
uint16_t CalcAttrChecksum(const void* record);
// Repairs every record whose stored checksum is wrong and returns how many were; 0 with zeroCount.
int16_t CheckAttrCheckSums(bool zeroCount);

int16_t GetAttrMaxInd(int16_t kind, int16_t* max);
int16_t GetAttrCount(int16_t kind, int16_t* count);
int16_t CheckAttrInd(int16_t kind, int16_t index);
// The record in place; null when the kind has no block, the index is out of range or it is deleted.
char* GetAttrRec(int16_t kind, int16_t index);
// The record in place without the deleted test; null only when there is no such record.
char* GetAttrRecQuick(int16_t kind, int16_t index);
// A copy of the record in a new pointer block (disposed by the caller).
int16_t GetAttr(int16_t kind, int16_t index, tb::Ptr* block);
int16_t AskAttrib(int16_t kind, int16_t index, tb::Ptr* block);
// The name, at most 31 characters, into a 32-byte buffer (empty when there is no such record).
void GetAttrName(int16_t kind, int16_t index, char* out);

// The store's own controls. AddAttr appends a copy of record (its length field gives its size, at
// least 48) at the first free index, writes that index and a fresh checksum into the copy and returns
// 0; *index may be null.
int16_t AddAttr(int16_t kind, const void* record, int16_t* index);
// A record of the kind with the given name, flags and body (the bytes after the header).
int16_t AddAttrWith(int16_t kind, const char* name, int16_t flags, const void* body,
                    int32_t bodySize, int16_t* index);
int16_t DeleteAttr(int16_t kind, int16_t index);
void ClearAttrKinds(int16_t n);  // clears kinds 1 .. n
