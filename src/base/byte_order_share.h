// Byte order of the shared-project records: the platform header, reservations, members and share
// records, converted in place from the other order.
//
// Reservation records have variable length and come from files: a record's length must cover its
// fixed part, lie within the bytes left, and hold every array it declares; otherwise the walk ends
// with -1 before any array of that record is touched.
#pragma once

#include <cstdint>

#include "platform/toolbox/types.h"

constexpr int32_t kPlatformHdrSize = 256;
constexpr int32_t kReserveRecFixed = 96;
constexpr int32_t kMemberRecSize = 108;
constexpr int32_t kShareRec64Size = 64;
constexpr int32_t kShareRec32Size = 32;
constexpr int32_t kShareInfoRecSize = 96;

// The 256-byte header, whose first word is the writer's platform code.
void SwapPlatformHdr(char* header);
// 0, or -1 for a damaged record (the records before it are converted).
int16_t SwapReserveRecs(tb::Handle h);
// Whole records of the handle.
void SwapMemberRecs(tb::Handle h);
void SwapShareRecs32(tb::Handle h);
void SwapShareRecs64(tb::Handle h);
void SwapShareRec32(char* rec);
void SwapShareInfoRec(char* rec);
