// The attribute store: for each of the ten attribute kinds (1 layers, 2 line types, 3 fills, 4 pens,
// 5 composite structures, 6 materials, 7 cities, 8 layer combinations, 9 dimension standards,
// 10 room categories) one record block in a handle, holding variable-length records back to back in
// no particular order, and an offset table that maps an index to the record's byte offset in the
// block (-1 for a free index). Offsets rather than addresses are kept so that a block may move when
// it is resized. Every record begins with the 48-byte AttrRecHeader; the kinds' own fields are laid
// out in attr_layouts.h.
//
// Record addresses handed out (GetAttrRecQuick, GetAttrRec) stay valid only until the next call that
// resizes or replaces that kind's block. Copies (GetAttr, AskAttrib, GetSavedAttr...) are pointer
// blocks owned by the caller.
//
// Beside the live store there is a stack of saved blocks (attribute dialogs cancel through it, plan
// opening restores through it) and an alternative layers block that certain windows use in place of
// the plan's layers.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/toolbox/types.h"

using AttrKind = int16_t;

constexpr AttrKind kAttrLayer = 1;
constexpr AttrKind kAttrLineType = 2;
constexpr AttrKind kAttrFill = 3;
constexpr AttrKind kAttrPen = 4;
constexpr AttrKind kAttrComposite = 5;
constexpr AttrKind kAttrMaterial = 6;
constexpr AttrKind kAttrCity = 7;
constexpr AttrKind kAttrLayerComb = 8;
constexpr AttrKind kAttrDimStandard = 9;
constexpr AttrKind kAttrRoomCat = 10;
constexpr AttrKind kAttrKindCount = 10;

// Result codes of the store.
constexpr int16_t kAttrBadKind = 1901;      // kind outside 1 to 10, or a saved entry of another kind
constexpr int16_t kAttrBadName = 1902;      // name empty or longer than 31 characters
constexpr int16_t kAttrBadLength = 1903;    // record length wrong for its kind or its carrier
constexpr int16_t kAttrBadIndex = 1904;     // index out of range; too many records
constexpr int16_t kAttrNoName = 1905;       // no record of that name
constexpr int16_t kAttrNoBlock = 1906;      // the kind has no block
constexpr int16_t kAttrDeleted = 1907;      // the index is free
constexpr int16_t kAttrDupIndex = 1909;     // two records of a block carry the same index
constexpr int16_t kAttrHasBlock = 1910;     // the kind already has a block
constexpr int16_t kAttrDupName = 1911;      // another live record has that name
constexpr int16_t kAttrProtected = 1912;    // writing into the program's own resources refused
constexpr int16_t kAttrNotFound = 1913;     // no such resource, clipboard entry or alternative set
constexpr int16_t kAttrBadMode = 1914;      // selection mode out of range
constexpr int16_t kAttrNoSaved = 1915;      // saved-block stack empty or entry out of range
constexpr int16_t kAttrBadTag = 1918;       // a block's tag does not belong to its kind
constexpr int16_t kAttrBadFixedLen = 1919;  // a fixed-length record of another length
constexpr int16_t kAttrBadRecord = 1920;    // a malformed variable-length record or block end

// Header flag bits common to all kinds.
constexpr uint16_t kAttrAddedFlag = 0x0040;   // added by AddOrReplaceAttr
constexpr uint16_t kAttrClientFlag = 0x0080;  // shared-project client bit

// Layer flag bits.
constexpr int16_t kLayerHidden = 1;
constexpr int16_t kLayerLocked = 2;
constexpr int16_t kLayerShareRestricted = 4;

constexpr int32_t kMaxAttrRecs = 32766;  // records a block may hold
constexpr int16_t kAttrRecVersion = 2;
constexpr int16_t kDimStdRecVersion = 3;

struct AttrRecHeader {
  int32_t length;    // bytes of the whole record, head included; at least 48
  char name[32];     // 1 to 31 characters, zero-terminated
  int16_t index;     // 1 and up
  uint16_t flags;
  uint32_t modTime;  // seconds since 1970 of the last add or replace; 0 for none
  uint16_t checkSum;
  int16_t version;   // 2; 3 for dimension standards
};
static_assert(sizeof(AttrRecHeader) == 48 && offsetof(AttrRecHeader, name) == 4 &&
              offsetof(AttrRecHeader, index) == 36 && offsetof(AttrRecHeader, flags) == 38 &&
              offsetof(AttrRecHeader, modTime) == 40 && offsetof(AttrRecHeader, checkSum) == 44 &&
              offsetof(AttrRecHeader, version) == 46);
constexpr int32_t kAttrHeadSize = 48;

// One kind of the store. In memory only (it holds handles).
struct AttrKindDesc {
  uint32_t tag;        // the four-character code of the kind's blocks
  int16_t maxInd;      // highest index the offset table covers
  int16_t count;       // live records
  tb::Handle offsets;  // (maxInd + 1) int32 offsets into block, -1 for a free index
  tb::Handle block;    // the records; null when the kind has no block
};

// One entry of the saved-block stack: fresh copies of a kind's offset table and block.
struct AttrSavedEntry {
  AttrKindDesc desc;
  AttrKind kind;
};

// The tag of a kind ('LAY2' ...); 0 for a kind outside 1 to 10.
uint32_t AttrKindTag(AttrKind kind);
// The fixed record length of a kind, 0 for the variable-length kinds and bad kinds.
int32_t AttrFixedLength(AttrKind kind);
// The smallest record length of a kind (48 and up); 0 for a bad kind.
int32_t AttrMinLength(AttrKind kind);

// Set-up and blocks.
int16_t InitAttrManager();
void DisposeAttrManager();
// Takes over *block (size bytes of records) for a kind without a block; on any failure the handle
// is disposed and *block cleared.
int16_t InstallAttrBlock(AttrKind kind, int32_t size, tb::Handle* block);
int16_t CheckAttrBlock(AttrKind kind, tb::Handle block);
int16_t IndexAttrBlock(AttrKind kind, int32_t size, tb::Handle block);
int16_t DisposeAttrBlock(AttrKind kind);
void DisposeAttrBlocks(int16_t n);  // kinds 1 to n
tb::Handle GetAttrBlockHdl(AttrKind kind);

// Look-up.
int16_t CheckAttrInd(AttrKind kind, int16_t index);
int16_t GetAttrCount(AttrKind kind, int16_t* count);
int16_t GetAttrMaxInd(AttrKind kind, int16_t* max);
// The record in place without any check: kind and index must name a live record.
char* GetAttrRecQuick(AttrKind kind, int16_t index);
// The record in place; null for a bad kind, no block, an index out of range or free.
char* GetAttrRec(AttrKind kind, int16_t index);
int16_t GetAttr(AttrKind kind, int16_t index, tb::Ptr* copy);
// As GetAttr, but an index above max index or free gives the lowest live record.
int16_t AskAttrib(AttrKind kind, int16_t index, tb::Ptr* copy);
// The name into a 32-byte buffer.
int16_t GetAttrName(AttrKind kind, int16_t index, char* name);
int16_t FindAttrByName(AttrKind kind, const char* name, int16_t* index);

// Changes. rec is a pointer block holding one whole record; its size must equal its length field.
int16_t ModifyAttr(AttrKind kind, tb::Ptr rec);
int16_t AddAttr(AttrKind kind, tb::Ptr rec);
int16_t CheckNewAttr(AttrKind kind, tb::Ptr rec);
int16_t InsertAttr(AttrKind kind, int16_t index, tb::Ptr rec);
int16_t PutAttrAtIndex(AttrKind kind, tb::Ptr rec, bool append);
int16_t AddAttrUniqueName(AttrKind kind, tb::Ptr rec);
int16_t AddOrReplaceAttr(AttrKind kind, tb::Ptr rec);
int16_t DeleteAttr(AttrKind kind, int16_t index);
// Builds a record of the kind from a name, flags and the bytes after the head, adds it with AddAttr
// and gives its index in *index (may be null).
int16_t AddAttrWith(AttrKind kind, const char* name, uint16_t flags, const void* body,
                    int32_t bodySize, int16_t* index);

// Saved-block stack.
int16_t SaveAttrBlock(AttrKind kind);
int16_t RestoreAttrBlock();
int16_t DropSavedAttrBlock();
int16_t SaveAllAttrBlocks();
int16_t RestoreAllAttrBlocks();
int16_t DropAllSavedAttrBlocks();
int16_t GetSavedAttr(AttrKind kind, int16_t index, tb::Ptr* copy);
int16_t GetSavedAttrAt(int16_t entry, AttrKind kind, int16_t index, tb::Ptr* copy);
int16_t GetSavedAttrName(int16_t entry, AttrKind kind, int16_t index, char* name);
// Exchanges the kind's live descriptor with the entry's; for layers while the alternative set is
// installed, the plan's layers kept aside are exchanged (the alternative stays installed).
int16_t SwapSavedAttrBlock(int16_t entry, AttrKind kind);
int16_t CountSavedAttrBlocks();
// Images of a whole kind kept outside the store (the undo of a merge keeps the attributes before it):
// a copy of the kind's live descriptor (the plan's own layers while the alternative set is
// installed), the exchange of that descriptor with one held outside, and the disposal of a copy.
int16_t CopyAttrKindDesc(AttrKind kind, AttrKindDesc* out);
void ExchangeAttrKindDesc(AttrKind kind, AttrKindDesc* d);
void DisposeAttrKindDesc(AttrKindDesc* d);

// Checksums.
uint16_t CalcAttrChecksum(const void* rec);
bool CheckAttrChecksum(const void* rec);
// For a record still in the other byte order.
uint16_t CalcSwappedChecksum(const void* rec);
int16_t CountBadChecksums(const void* block, int32_t size);
// Stores the right checksum in every live record whose checksum is wrong; the number repaired, or 0
// when silent.
int16_t RepairAttrChecksums(bool silent);
// The same, under the name the database check calls.
int16_t CheckAttrCheckSums(bool zeroCount);

// Alternative layer set.
// Reads the layers resource resId of resFile as the alternative layer set (replacing one loaded
// before); the plan's layers are untouched. A failed read leaves no alternative set. Always 0.
int16_t LoadAltLayerSet(int16_t resFile, int16_t resId);
int16_t UseAltLayerSet();
int16_t UseMainLayerSet();
bool AltLayerSetInstalled();
