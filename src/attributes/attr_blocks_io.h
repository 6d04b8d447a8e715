// Attribute blocks on their carriers: a kind's whole record block travels as a section of a plan,
// settings or drawing file (an 80-byte block header and the records), as a resource whose type is
// the kind's tag (the records alone), and as a clipboard entry of that type (the records alone).
//
// The readers install what they read with InstallAttrBlock, so the kind must have no block yet
// (1910). Every length read is checked before it sizes an allocation or a read; a damaged block is
// refused with a code of the store and the store is left as it was.
#pragma once

#include <cstddef>
#include <cstdint>

#include "attributes/attr_store.h"
#include "platform/toolbox/types.h"

struct AttrBlockHeader {
  int16_t blockNo;  // 128 in plan files
  int16_t zero1;
  uint32_t tag;     // the kind's tag
  char name[64];    // "Attribute block #%d" with the block number, zero-terminated
  uint32_t date;    // seconds since 1970 when written
  int32_t zero2;
};
static_assert(sizeof(AttrBlockHeader) == 80 && offsetof(AttrBlockHeader, tag) == 4 &&
              offsetof(AttrBlockHeader, name) == 8 && offsetof(AttrBlockHeader, date) == 72 &&
              offsetof(AttrBlockHeader, zero2) == 76);
constexpr int32_t kAttrBlockHeaderSize = 80;

// Section ids of the kinds in plan files (room categories have their own).
constexpr int16_t kAttrFirstSectionId = 433;  // layers; 433 + kind - 1 up to dimension standards
constexpr int16_t kRoomCatSectionId = 447;
int16_t AttrSectionId(AttrKind kind);

// Fills *header for a block: number, the kind's tag and the name; date and zero words cleared.
void MakeAttrBlockHeader(AttrBlockHeader* header, int16_t blockNo, uint32_t tag);
// For a header written in the other byte order.
void SwapAttrBlockHeader(AttrBlockHeader* header);

// Sections. The writer writes id, length, header and records through StreamWrite.
int16_t WriteAttrSection(int16_t refnum, int16_t blockNo, AttrKind kind, int16_t sectionId);
int16_t WriteAttrBlock(int16_t refnum, int16_t sectionId, AttrBlockHeader* header, tb::Handle block);
// Reads a section body whose id and length the plan reader has already read. fileRevision drives
// the adjustments for older plans; swap tells that the file has the other byte order; records with
// wrong checksums found before swapping are added to *badCount.
int16_t ReadAttrSection(int16_t refnum, AttrKind kind, int32_t sectionLength, int16_t fileRevision,
                        bool swap, int32_t* badCount);

// Sections of older plans: a 70-byte old block header (a 16-bit word, the old tag, a name of a
// length byte and up to 63 characters), then records under that tag, converted before they are
// installed. A block that cannot be converted gives 1913.
struct OldAttrBlockHeader {
  int16_t word;
  char tag[4];   // the old tag, as stored
  unsigned char name[64];
};
static_assert(sizeof(OldAttrBlockHeader) == 70);
void SwapOldBlockHeader(OldAttrBlockHeader* header);
int16_t ReadOldAttrSection(int16_t refnum, AttrKind kind, int32_t sectionLength, bool swap);

// Resources.
int16_t ReadAttrRes(AttrKind kind, int16_t resFile, int16_t resId);
int16_t ReadOldAttrRes(AttrKind kind, int16_t resFile, int16_t resId);
int16_t ReadAttrResources(int16_t resFile, int16_t baseId, AttrKind lastKind, bool imperial);
int16_t WriteAttrRes(AttrKind kind, int16_t resFile, int16_t resId, bool protect);
int16_t WriteAttrResources(int16_t resFile, int16_t baseId, bool imperial, bool protect);
int16_t PutAttrResource(int16_t resId, uint32_t tag, tb::Handle block);
// The resource id of a kind under ReadAttrResources and WriteAttrResources.
int16_t AttrResId(AttrKind kind, int16_t baseId, bool imperial);

// Clipboard.
int16_t ReadAttrScrap(AttrKind kind);
int16_t ReadOldAttrScrap(AttrKind kind);
// Fetches the layers resource resId of resFile and puts it on the clipboard (toScrap) or writes it
// as the layers section with block number blockNo.
int16_t PutAttrScrap(int16_t resFile, int16_t resId, bool toScrap, int16_t refnum, int16_t blockNo);

// The tags tried, in order, when a kind's current tag is absent; 0 ends the list.
const uint32_t* OldAttrTags(AttrKind kind);

// Older dimension standards: record version 3 and the small-units switch of each entry.
void UpgradeDimStandards(bool fromResource);
