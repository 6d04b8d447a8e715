// The common start of every element record: the 40-byte ElemHead, stored raw in plan files.
//
// Records sit at any byte offset inside table handles, heap blocks and file buffers, so code that
// cannot be sure of the alignment copies fields with memcpy instead of dereferencing a cast.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/toolbox/types.h"

// 16-bit element type code 10..45 (0: no element).
using ElemTypeCode = int16_t;

struct ElemHead {
  int8_t state;      // > 0 live (often the pen), < 0 deleted but restorable, 0 free slot
  uint8_t reserved1;
  uint16_t checkSum;  // CalcElemCheckSum of the record
  uint32_t modTime;   // seconds from 1970 of the last stamped store; 0 never stamped
  tb::OSType tag;     // four-character record tag of the table
  int16_t recSize;
  int16_t layer;
  int32_t index;      // the record's own 1-based index; 0 before it is first stored
  int16_t story;
  int16_t ownerId;    // shared-project member who first stored the record
  int16_t lock;       // member id that locked the record (1 outside a shared project); 0 unlocked
  int16_t reserved2;
  int32_t unId;       // unique element id; 0 none
  int32_t group;      // innermost group id (a Group record: its own id)
  int32_t topGroup;   // outermost group id
};

static_assert(sizeof(ElemHead) == 40);
static_assert(offsetof(ElemHead, checkSum) == 2);
static_assert(offsetof(ElemHead, modTime) == 4);
static_assert(offsetof(ElemHead, tag) == 8);
static_assert(offsetof(ElemHead, recSize) == 12);
static_assert(offsetof(ElemHead, layer) == 14);
static_assert(offsetof(ElemHead, index) == 16);
static_assert(offsetof(ElemHead, story) == 20);
static_assert(offsetof(ElemHead, ownerId) == 22);
static_assert(offsetof(ElemHead, lock) == 24);
static_assert(offsetof(ElemHead, unId) == 28);
static_assert(offsetof(ElemHead, group) == 32);
static_assert(offsetof(ElemHead, topGroup) == 36);

// A reference to one element: type code and 1-based index in that type's table.
struct ElemRef {
  ElemTypeCode typeCode;
  int32_t index;
};
