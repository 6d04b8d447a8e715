/*
 * Keeps the attribute records of a plan in memory, one block of variable-length or fixed-length
 * records per kind, with a table that maps each index to the byte offset of its record. Blocks
 * enter through InstallAttrBlock, which checks them and builds the table; look-ups go through the
 * table, and changes resize the block and shift the offsets to match. Beside the live descriptors
 * stand a stack of saved copies and an alternative layer set that can take the place of the plan's
 * layers. Pointers into a block hold only until the next change that resizes it. InitAttrManager
 * has to run first, since it sets the kinds' tags.
 */
#include "attributes/attr_store.h"

#include <cstdio>
#include <cstring>
#include <vector>

#include "attributes/attr_blocks_io.h"
#include "base/handle_utils.h"
#include "base/memory_blocks.h"
#include "platform/toolbox/datetime.h"
#include "platform/toolbox/intl.h"
#include "platform/toolbox/memory.h"

// Records are copied to and from memory without conversion, and CalcSwappedChecksum and
// CountBadChecksums take the other byte order to be big-endian.
static_assert(__BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__, "records are kept in the host order");

namespace {

// Packs four characters with the first in the highest byte, so Tag("LAY2") is 0x4C415932. The
// array reference of five makes a literal of another length a compile error.
constexpr uint32_t Tag(const char (&s)[5]) {
  return (static_cast<uint32_t>(static_cast<unsigned char>(s[0])) << 24) |
         (static_cast<uint32_t>(static_cast<unsigned char>(s[1])) << 16) |
         (static_cast<uint32_t>(static_cast<unsigned char>(s[2])) << 8) |
         static_cast<uint32_t>(static_cast<unsigned char>(s[3]));
}

struct KindInfo {
  uint32_t tag;
  int32_t fixedLength;  // 0: variable
  int32_t minLength;
};

// Indexed directly by kind, so the order of the rows must follow the kind numbers. Kinds start at
// 1 and row 0 is only a filler.
constexpr KindInfo kKindInfo[kAttrKindCount + 1] = {
    {0, 0, 0},
    {Tag("LAY2"), 48, 48},
    {Tag("LIN2"), 0, 192},
    {Tag("FIL2"), 0, 80},
    {Tag("PEN2"), 64, 64},
    {Tag("CWA2"), 0, 56},
    {Tag("MAT2"), 152, 152},
    {Tag("CIT2"), 56, 56},
    {Tag("LCO2"), 0, 56},
    {Tag("STN2"), 160, 160},
    {Tag("RMC2"), 0, 104},
};

constexpr int32_t kLengthOff = 0;
constexpr int32_t kNameOff = offsetof(AttrRecHeader, name);
constexpr int32_t kIndexOff = offsetof(AttrRecHeader, index);
constexpr int32_t kFlagsOff = offsetof(AttrRecHeader, flags);
constexpr int32_t kTimeOff = offsetof(AttrRecHeader, modTime);
constexpr int32_t kSumOff = offsetof(AttrRecHeader, checkSum);
constexpr int32_t kVersionOff = offsetof(AttrRecHeader, version);

// Slot 0 stays empty. In each descriptor the offset table has maxInd + 1 entries; an entry of -1
// means that the index has no record, and entry 0 is always such a filler.
AttrKindDesc gKinds[kAttrKindCount + 1];
// A stack whose last element is the top. Each entry owns its own handles, so an entry must be
// disposed or handed over before it is removed.
std::vector<AttrSavedEntry> gSaved;

// While installed is true, the live layers slot holds the alternative's current handles and set
// only an older copy of them, so set must not be disposed until UseMainLayerSet has run.
struct AltLayerSet {
  bool loaded = false;
  bool installed = false;
  AttrKindDesc set{};   // the alternative layers while not installed
  AttrKindDesc main{};  // the plan's layers while the alternative is installed
};
AltLayerSet gAlt;

bool GoodKind(AttrKind kind) { return kind >= 1 && kind <= kAttrKindCount; }

// Record lengths need not be multiples of four, so a record can start at any byte; memcpy reads it
// without relying on alignment.
int32_t Rd32(const char* p) {
  int32_t v;
  std::memcpy(&v, p, 4);
  return v;
}
int16_t Rd16(const char* p) {
  int16_t v;
  std::memcpy(&v, p, 2);
  return v;
}
void Wr16(char* p, int16_t v) { std::memcpy(p, &v, 2); }

// The pointer goes straight into the handle's data, which may move when the handle is resized.
// Fetch it again after every resize.
int32_t* Offsets(const AttrKindDesc& d) { return reinterpret_cast<int32_t*>(*d.offsets); }

// Makes no range check: the index must lie between 0 and maxInd and the table must exist.
int32_t OffsetOf(const AttrKindDesc& d, int16_t index) { return Offsets(d)[index]; }

// The record of a live index of d, or null.
char* LiveRec(const AttrKindDesc& d, int16_t index) {
  if (d.block == nullptr || d.offsets == nullptr || index < 1 || index > d.maxInd) return nullptr;
  const int32_t off = OffsetOf(d, index);
  return off < 0 ? nullptr : *d.block + off;
}

int16_t CheckDescInd(const AttrKindDesc& d, int16_t index) {
  if (d.block == nullptr) return kAttrNoBlock;
  if (index < 1 || index > d.maxInd) return kAttrBadIndex;
  return OffsetOf(d, index) < 0 ? kAttrDeleted : 0;
}

int16_t CopyRec(const char* rec, tb::Ptr* copy) {
  const int32_t length = Rd32(rec);
  // The copy is a pointer block of exactly the record's length, which is the form CheckPtrRec
  // demands when it is handed back for a change. The caller owns it.
  tb::Ptr p = NewBlock(length);
  if (p == nullptr) {
    const int16_t err = GetMemError();
    // Falls back to memFullErr so that a failed allocation never returns 0, even when no memory
    // error was recorded.
    return err != 0 ? err : tb::memFullErr;
  }
  std::memcpy(p, rec, static_cast<size_t>(length));
  *copy = p;
  return 0;
}

int16_t GetDescAttr(const AttrKindDesc& d, int16_t index, tb::Ptr* copy) {
  const int16_t err = CheckDescInd(d, index);
  if (err != 0) return err;
  return CopyRec(*d.block + OffsetOf(d, index), copy);
}

// The stored name as a zero-terminated string of at most 31 characters; false when it is empty or
// fills all 32 bytes.
bool RecName(const char* rec, char out[32]) {
  std::memcpy(out, rec + kNameOff, 32);
  // Measured before the terminator is forced in, so a name that fills all 32 bytes gives 32 and is
  // refused, although out still receives its first 31 characters.
  const size_t n = strnlen(out, 32);
  out[31] = 0;
  return n >= 1 && n <= 31;
}

int16_t GetDescName(const AttrKindDesc& d, int16_t index, char* name) {
  if (name == nullptr) return kAttrBadName;
  // Emptied first, so that every error leaves the caller an empty string. On success 32 bytes are
  // written, whatever the length of the name.
  name[0] = 0;
  const int16_t err = CheckDescInd(d, index);
  if (err != 0) return err;
  char buf[32];
  const bool ok = RecName(*d.block + OffsetOf(d, index), buf);
  if (!ok) return kAttrBadName;
  std::memcpy(name, buf, 32);
  return 0;
}

bool NameLengthOk(const char* rec) {
  const size_t n = strnlen(rec + kNameOff, 32);
  return n >= 1 && n <= 31;
}

// Upper and lower case count as equal while accents make a difference, so "Wall" and "WALL" cannot
// both be names within a kind.
bool SameName(const char* a, const char* b) { return tb::equalstring(a, b, false, true) != 0; }

// The live index other than skip whose name equals name, or 0.
int16_t FindName(const AttrKindDesc& d, const char* name, int16_t skip) {
  // The counter is 32 bits wide because maxInd may be 32767, where a 16-bit counter could never
  // pass the end. A skip of 0 leaves out nothing, as live indices start at 1.
  for (int32_t i = 1; i <= d.maxInd; ++i) {
    if (i == skip) continue;
    const char* rec = LiveRec(d, i);
    if (rec == nullptr) continue;
    char other[32];
    RecName(rec, other);
    if (SameName(other, name)) return i;
  }
  return 0;
}

void StoreSum(char* rec) {
  const uint16_t sum = CalcAttrChecksum(rec);
  std::memcpy(rec + kSumOff, &sum, 2);
}

int16_t RecVersionFor(AttrKind kind) { return kind == kAttrDimStandard ? kDimStdRecVersion : kAttrRecVersion; }

uint32_t Now() {
  uint32_t secs = 0;
  tb::GetDateTime(&secs);
  return secs;
}

int16_t MemErrOr(int16_t fallback) {
  const int16_t err = GetMemError();
  return err != 0 ? err : fallback;
}

int16_t ResizeHdl(tb::Handle h, int32_t size) { return SetHandleSizeErr(h, size); }

// The tag is left in place, so the slot still belongs to its kind and can take another block.
void DisposeDesc(AttrKindDesc* d) {
  KillHandle(&d->offsets);
  KillHandle(&d->block);
  d->maxInd = 0;
  d->count = 0;
}

// Copies of a descriptor's table and block.
int16_t CopyDesc(const AttrKindDesc& from, AttrKindDesc* to) {
  *to = from;
  // The assignment has just copied the source's handles too. They are cleared before anything can
  // fail, so that disposing of the copy can never free the source's blocks.
  to->offsets = nullptr;
  to->block = nullptr;
  DupHandle(from.block, &to->block);
  if (from.block != nullptr && to->block == nullptr) return MemErrOr(tb::memFullErr);
  DupHandle(from.offsets, &to->offsets);
  if (from.offsets != nullptr && to->offsets == nullptr) {
    KillHandle(&to->block);
    return MemErrOr(tb::memFullErr);
  }
  return 0;
}

// A record handed in a pointer block: its size must be its length, at least a head, and for the
// fixed-length kinds exactly that length (a block holding another length could not be read back).
int16_t CheckPtrRec(AttrKind kind, tb::Ptr rec) {
  // The size of the pointer block is tested before the length field is read from it. The kind must
  // already be valid, since it indexes kKindInfo below.
  if (rec == nullptr || tb::GetPtrSize(rec) < kAttrHeadSize) return kAttrBadLength;
  const int32_t length = Rd32(rec);
  if (length < kAttrHeadSize || tb::GetPtrSize(rec) != length) return kAttrBadLength;
  const int32_t fixed = kKindInfo[kind].fixedLength;
  if (fixed != 0 && length != fixed) return kAttrBadLength;
  return 0;
}

// Moves the records behind [pos, pos + oldLen) so that the record there takes newLen bytes, and
// shifts the offsets behind it. The block is grown before the move and shrunk after it.
int16_t ResizeRecSpace(AttrKindDesc* d, int32_t pos, int32_t oldLen, int32_t newLen) {
  const int32_t size = GetHdlSize(d->block);
  // For a record at 200 that goes from 80 to 100 bytes, delta is 20: the bytes from 280 on move to
  // 300, and every offset of 280 or more grows by 20. DeleteAttr passes a new length of 0.
  const int32_t delta = newLen - oldLen;
  if (delta > 0) {
    const int16_t err = ResizeHdl(d->block, size + delta);
    if (err != 0) return err;
  }
  const int32_t tail = size - (pos + oldLen);
  if (tail > 0 && delta != 0) {
    std::memmove(*d->block + pos + newLen, *d->block + pos + oldLen, static_cast<size_t>(tail));
  }
  int32_t* offs = Offsets(*d);
  for (int32_t i = 1; i <= d->maxInd; ++i) {
    // Entries of -1 never match, because pos + oldLen is above zero, so deleted indices stay
    // deleted. The record at pos keeps its own offset.
    if (offs[i] >= pos + oldLen) offs[i] += delta;
  }
  if (delta < 0) return ResizeHdl(d->block, size + delta);
  return 0;
}

// Gives the lowest free index, so gaps left by deletions are filled first: with 1, 2 and 4 live
// the result is 3. Without a gap it is maxInd + 1, or 0 when 32767 is already taken.
int16_t IndexFor(const AttrKindDesc& d) {
  for (int32_t i = 1; i <= d.maxInd; ++i) {
    if (OffsetOf(d, i) < 0) return i;
  }
  return d.maxInd >= INT16_MAX ? 0 : static_cast<int16_t>(d.maxInd + 1);
}

// Compares only what follows the head, so records that differ in name, index, flags or time still
// count as equal. The lengths must match before the bytes are compared.
bool SameBody(const char* a, const char* b) {
  const int32_t la = Rd32(a);
  if (la != Rd32(b)) return false;
  return std::memcmp(a + kAttrHeadSize, b + kAttrHeadSize, static_cast<size_t>(la - kAttrHeadSize)) == 0;
}

// Adds the upper and lower halves and drops a carry out of 16 bits: 0x0001FFFF gives 1 + 0xFFFF,
// which is stored as 0.
uint16_t FoldSum(uint32_t s) { return static_cast<uint16_t>((s >> 16) + (s & 0xFFFFu)); }

uint32_t ByteSwap32(uint32_t v) { return __builtin_bswap32(v); }

}  // namespace

uint32_t AttrKindTag(AttrKind kind) { return GoodKind(kind) ? kKindInfo[kind].tag : 0; }
int32_t AttrFixedLength(AttrKind kind) { return GoodKind(kind) ? kKindInfo[kind].fixedLength : 0; }
int32_t AttrMinLength(AttrKind kind) { return GoodKind(kind) ? kKindInfo[kind].minLength : 0; }

// ---- set-up and blocks ----

namespace {

// Gives back every block the store holds: saved entries, the kinds' blocks and the alternative set.
void ReleaseAttrStore() {
  // Every saved entry, however many were pushed, not only the ten a full save makes.
  while (DropSavedAttrBlock() == 0) {
  }
  // Must come before the disposals below. It puts the alternative's handles back into gAlt.set and
  // the plan's layers into their slot; without it the alternative would be freed twice and the
  // plan's layers not at all.
  UseMainLayerSet();
  for (AttrKind k = 1; k <= kAttrKindCount; ++k) DisposeDesc(&gKinds[k]);
  DisposeDesc(&gAlt.set);
}

// Only forgets the handles and frees nothing, so ReleaseAttrStore has to run before it.
void ClearAttrTable() {
  for (AttrKind k = 1; k <= kAttrKindCount; ++k) {
    gKinds[k] = AttrKindDesc{};
    gKinds[k].tag = kKindInfo[k].tag;
  }
  gKinds[0] = AttrKindDesc{};
  gSaved.clear();
  gAlt = AltLayerSet{};
}

}  // namespace

int16_t InitAttrManager() {
  // A store set up before (the start-up run again in one process) gives its blocks back first.
  ReleaseAttrStore();
  ClearAttrTable();
  return 0;
}

void DisposeAttrManager() {
  ReleaseAttrStore();
  ClearAttrTable();
}

// Walks the records by their length fields without changing anything. A block of zero bytes
// passes: it is a kind that has a block but no records yet.
int16_t CheckAttrBlock(AttrKind kind, tb::Handle block) {
  if (!GoodKind(kind)) return kAttrBadKind;
  if (block == nullptr) return kAttrBadLength;
  const int32_t size = GetHdlSize(block);
  const int32_t fixed = kKindInfo[kind].fixedLength;
  int32_t off = 0;
  int32_t n = 0;
  while (off < size) {
    // A head that does not fit, or a record that runs past the end, is as bad as a short length.
    if (size - off < 4) return kAttrBadLength;
    const int32_t length = Rd32(*block + off);
    // Comparing with size - off avoids the overflow that off + length could have. The lower limit
    // also guarantees that the walk moves forward.
    if (length < kAttrHeadSize || length > size - off) return kAttrBadLength;
    if (fixed != 0 && length != fixed) return kAttrBadLength;
    if (++n > kMaxAttrRecs) return kAttrBadIndex;
    off += length;
  }
  return 0;
}

// Works in two passes: the first checks the lengths and finds the highest index, the second fills
// the table. Two 48-byte records with indices 1 and 3 give the entries -1, 0, -1, 48. On any error
// the live descriptor is untouched and the block stays the caller's. On success the old descriptor
// is overwritten without being disposed, so the slot must be empty.
int16_t IndexAttrBlock(AttrKind kind, int32_t size, tb::Handle block) {
  if (!GoodKind(kind)) return kAttrBadKind;
  if (block == nullptr || size < 0 || size > GetHdlSize(block)) return kAttrBadLength;
  int16_t highest = 0;
  int32_t n = 0;
  for (int32_t off = 0; off < size;) {
    if (size - off < kAttrHeadSize) return kAttrBadLength;
    const int32_t length = Rd32(*block + off);
    if (length < kAttrHeadSize || length > size - off) return kAttrBadLength;
    const int16_t ind = Rd16(*block + off + kIndexOff);
    if (ind < 1) return kAttrBadIndex;
    if (ind > highest) highest = ind;
    ++n;
    off += length;
  }
  tb::Handle table = NewHdl((static_cast<int32_t>(highest) + 1) * 4);
  if (table == nullptr) return MemErrOr(tb::memFullErr);
  int32_t* offs = reinterpret_cast<int32_t*>(*table);
  for (int32_t i = 0; i <= highest; ++i) offs[i] = -1;
  for (int32_t off = 0; off < size; off += Rd32(*block + off)) {
    const int16_t ind = Rd16(*block + off + kIndexOff);
    if (offs[ind] != -1) {
      DisposeHdl(table);
      return kAttrDupIndex;
    }
    offs[ind] = off;
  }
  AttrKindDesc& d = gKinds[kind];
  d.maxInd = highest;
  // The cast cannot lose anything: duplicate indices were refused above, so there are at most
  // 32767 records.
  d.count = static_cast<int16_t>(n);
  d.offsets = table;
  d.block = block;
  return 0;
}

// Takes over the block whatever the outcome: on success the store owns it and *block is cleared,
// on failure it is disposed. The caller must not free it afterwards. A kind that already has a
// block is refused, not replaced.
int16_t InstallAttrBlock(AttrKind kind, int32_t size, tb::Handle* block) {
  int16_t err = 0;
  if (!GoodKind(kind)) {
    err = kAttrBadKind;
  } else if (gKinds[kind].block != nullptr) {
    err = kAttrHasBlock;
  } else if (block == nullptr || *block == nullptr || size != GetHdlSize(*block)) {
    err = kAttrBadLength;
  }
  if (err == 0) err = CheckAttrBlock(kind, *block);
  if (err == 0) err = IndexAttrBlock(kind, size, *block);
  if (err != 0) {
    if (block != nullptr) KillHandle(block);
    return err;
  }
  *block = nullptr;
  return 0;
}

int16_t DisposeAttrBlock(AttrKind kind) {
  if (!GoodKind(kind)) return kAttrBadKind;
  if (gKinds[kind].block == nullptr) return kAttrNoBlock;
  // The live handles belong to the alternative set at this point, so nothing is freed and the call
  // still reports success.
  if (kind == kAttrLayer && gAlt.installed) return 0;
  DisposeDesc(&gKinds[kind]);
  return 0;
}

void DisposeAttrBlocks(int16_t n) {
  for (AttrKind k = 1; k <= n && k <= kAttrKindCount; ++k) DisposeAttrBlock(k);
}

tb::Handle GetAttrBlockHdl(AttrKind kind) { return GoodKind(kind) ? gKinds[kind].block : nullptr; }

// ---- look-up ----

int16_t CheckAttrInd(AttrKind kind, int16_t index) {
  if (!GoodKind(kind)) return kAttrBadKind;
  return CheckDescInd(gKinds[kind], index);
}

int16_t GetAttrCount(AttrKind kind, int16_t* count) {
  if (count != nullptr) *count = 0;
  if (!GoodKind(kind)) return kAttrBadKind;
  if (gKinds[kind].block == nullptr) return kAttrNoBlock;
  if (count != nullptr) *count = gKinds[kind].count;
  return 0;
}

// The highest index ever used in the block, not the number of records; deleting does not lower it.
// With records 1 to 3 and 2 deleted, the maximum is 3 and the count 2, so loops over indices need
// this value and must skip the gaps.
int16_t GetAttrMaxInd(AttrKind kind, int16_t* max) {
  if (max != nullptr) *max = 0;
  if (!GoodKind(kind)) return kAttrBadKind;
  if (gKinds[kind].block == nullptr) return kAttrNoBlock;
  if (max != nullptr) *max = gKinds[kind].maxInd;
  return 0;
}

// Checks nothing, so the caller must already know that the kind has a block and that the index is
// live. For a deleted index the offset of -1 would give an address in front of the block.
char* GetAttrRecQuick(AttrKind kind, int16_t index) {
  const AttrKindDesc& d = gKinds[kind];
  return *d.block + OffsetOf(d, index);
}

char* GetAttrRec(AttrKind kind, int16_t index) {
  if (!GoodKind(kind)) return nullptr;
  return LiveRec(gKinds[kind], index);
}

// Hands out a copy that the caller must free and that later changes to the store do not affect.
// With a null copy only the index is checked.
int16_t GetAttr(AttrKind kind, int16_t index, tb::Ptr* copy) {
  if (copy != nullptr) *copy = nullptr;
  if (!GoodKind(kind)) return kAttrBadKind;
  if (copy == nullptr) return CheckAttrInd(kind, index);
  return GetDescAttr(gKinds[kind], index, copy);
}

// Like GetAttr, but an index that is deleted or too high is replaced by the lowest live one. With
// 2 and 5 live, asking for 4 gives record 2. An index below 1 is still an error, and kAttrDeleted
// means that the kind has no live record at all.
int16_t AskAttrib(AttrKind kind, int16_t index, tb::Ptr* copy) {
  if (copy != nullptr) *copy = nullptr;
  if (!GoodKind(kind)) return kAttrBadKind;
  const AttrKindDesc& d = gKinds[kind];
  if (d.block == nullptr) return kAttrNoBlock;
  if (index < 1) return kAttrBadIndex;
  if (index > d.maxInd || OffsetOf(d, index) < 0) {
    index = 0;
    for (int32_t i = 1; i <= d.maxInd && index == 0; ++i) {
      if (OffsetOf(d, i) >= 0) index = i;
    }
    if (index == 0) return kAttrDeleted;
  }
  if (copy == nullptr) return 0;
  return GetDescAttr(d, index, copy);
}

int16_t GetAttrName(AttrKind kind, int16_t index, char* name) {
  if (name != nullptr) name[0] = 0;
  if (!GoodKind(kind)) return kAttrBadKind;
  return GetDescName(gKinds[kind], index, name);
}

int16_t FindAttrByName(AttrKind kind, const char* name, int16_t* index) {
  if (index != nullptr) *index = 0;
  if (!GoodKind(kind)) return kAttrBadKind;
  const AttrKindDesc& d = gKinds[kind];
  if (d.block == nullptr) return kAttrNoBlock;
  if (name == nullptr) return kAttrBadName;
  const size_t n = strnlen(name, 32);
  if (n < 1 || n > 31) return kAttrBadName;
  const int16_t found = FindName(d, name, 0);
  if (found == 0) return kAttrNoName;
  if (index != nullptr) *index = found;
  return 0;
}

// ---- changes ----

int16_t ModifyAttr(AttrKind kind, tb::Ptr rec) {
  if (!GoodKind(kind)) return kAttrBadKind;
  AttrKindDesc& d = gKinds[kind];
  if (d.block == nullptr) return kAttrNoBlock;
  if (rec == nullptr) return kAttrBadLength;
  // The size first: the modification time lies at offset 40, beyond the end of a short record.
  int16_t err = CheckPtrRec(kind, rec);
  if (err != 0) return err;
  const uint32_t now = Now();
  // Stamped into the caller's record before the name and index are checked, so it changes even
  // when one of those checks fails.
  std::memcpy(rec + kTimeOff, &now, 4);
  if (!NameLengthOk(rec)) return kAttrBadName;
  const int16_t index = Rd16(rec + kIndexOff);
  char name[32];
  RecName(rec, name);
  // The record's own index is skipped, so that it can keep its name.
  if (FindName(d, name, index) != 0) return kAttrDupName;
  if (index < 1 || index > d.maxInd) return kAttrBadIndex;
  if (OffsetOf(d, index) < 0) return kAttrDeleted;
  const int32_t newLen = Rd32(rec);
  const int32_t pos = OffsetOf(d, index);
  const int32_t oldLen = Rd32(*d.block + pos);
  if (newLen > oldLen) {
    // Grow first so that a shortage leaves the kind as it was.
    err = ResizeRecSpace(&d, pos, oldLen, newLen);
    if (err != 0) return err;
    std::memcpy(*d.block + pos, rec, static_cast<size_t>(newLen));
  } else {
    // Copy in before shrinking: a failing shrink then leaves consistent records with spare bytes.
    std::memmove(*d.block + pos + newLen, *d.block + pos + oldLen,
                 static_cast<size_t>(GetHdlSize(d.block) - (pos + oldLen)));
    std::memcpy(*d.block + pos, rec, static_cast<size_t>(newLen));
    const int32_t delta = newLen - oldLen;
    int32_t* offs = Offsets(d);
    for (int32_t i = 1; i <= d.maxInd; ++i) {
      if (offs[i] >= pos + oldLen) offs[i] += delta;
    }
    // An error here is passed on although the new record is already in place; the steps below
    // still run, so its version and checksum are valid.
    if (delta < 0) err = ResizeHdl(d.block, GetHdlSize(d.block) + delta);
  }
  // Fetched after the last resize, as the block may have moved. Version and checksum go into the
  // stored record only, not into the caller's copy.
  char* stored = *d.block + pos;
  Wr16(stored + kVersionOff, RecVersionFor(kind));
  StoreSum(stored);
  return err;
}

int16_t CheckNewAttr(AttrKind kind, tb::Ptr rec) {
  if (!GoodKind(kind)) return kAttrBadKind;
  const AttrKindDesc& d = gKinds[kind];
  if (d.block == nullptr) return kAttrNoBlock;
  const int16_t err = CheckPtrRec(kind, rec);
  if (err != 0) return err;
  if (!NameLengthOk(rec)) return kAttrBadName;
  char name[32];
  RecName(rec, name);
  if (FindName(d, name, 0) != 0) return kAttrDupName;
  return 0;
}

// Appends the record at the end of the block, so the order in the block is independent of the
// indices. Names are not checked here; AddAttr and PutAttrAtIndex run CheckNewAttr beforehand. On
// success rec itself carries the new time, index, version and checksum.
int16_t InsertAttr(AttrKind kind, int16_t index, tb::Ptr rec) {
  if (!GoodKind(kind)) return kAttrBadKind;
  AttrKindDesc& d = gKinds[kind];
  if (d.block == nullptr) return kAttrNoBlock;
  int16_t err = CheckPtrRec(kind, rec);
  if (err != 0) return err;
  if (index < 1) return kAttrBadIndex;
  if (index <= d.maxInd && OffsetOf(d, index) >= 0) return kAttrBadIndex;
  if (d.count >= kMaxAttrRecs) return kAttrBadIndex;
  const int32_t length = Rd32(rec);
  const int32_t size = GetHdlSize(d.block);
  if (length > INT32_MAX - size) return tb::memFullErr;
  const int16_t oldMax = d.maxInd;
  if (index > d.maxInd) {
    err = ResizeHdl(d.offsets, (static_cast<int32_t>(index) + 1) * 4);
    if (err != 0) return err;
    int32_t* offs = Offsets(d);
    // Inserting at 6 when maxInd is 3 makes 4, 5 and 6 free entries first; 6 gets its offset once
    // the block has grown, and 4 and 5 remain gaps.
    for (int32_t i = d.maxInd + 1; i <= index; ++i) offs[i] = -1;
    d.maxInd = index;
  }
  err = ResizeHdl(d.block, size + length);
  if (err != 0) {
    // Leave the table as it was.
    if (d.maxInd != oldMax) {
      d.maxInd = oldMax;
      ResizeHdl(d.offsets, (static_cast<int32_t>(oldMax) + 1) * 4);
    }
    return err;
  }
  const uint32_t now = Now();
  std::memcpy(rec + kTimeOff, &now, 4);
  Wr16(rec + kIndexOff, index);
  Wr16(rec + kVersionOff, RecVersionFor(kind));
  // Taken after the index is written, so that the checksum matches the record as it is stored.
  StoreSum(rec);
  std::memcpy(*d.block + size, rec, static_cast<size_t>(length));
  Offsets(d)[index] = size;
  ++d.count;
  return 0;
}

int16_t AddAttr(AttrKind kind, tb::Ptr rec) {
  const int16_t err = CheckNewAttr(kind, rec);
  // Cleared so that a failed add leaves index 0 in the record; InsertAttr writes the real one. The
  // size test keeps the write inside a block that is too short.
  if (rec != nullptr && tb::GetPtrSize(rec) >= kAttrHeadSize) Wr16(rec + kIndexOff, 0);
  if (err != 0) return err;
  const int16_t index = IndexFor(gKinds[kind]);
  if (index == 0) return kAttrBadIndex;
  return InsertAttr(kind, index, rec);
}

// Tries to keep the index that the record already carries, provided it is free. If it is taken or
// below 1, append decides between the next free index and kAttrBadIndex.
int16_t PutAttrAtIndex(AttrKind kind, tb::Ptr rec, bool append) {
  const int16_t err = CheckNewAttr(kind, rec);
  if (err != 0) {
    if (rec != nullptr && tb::GetPtrSize(rec) >= kAttrHeadSize) Wr16(rec + kIndexOff, 0);
    return err;
  }
  const AttrKindDesc& d = gKinds[kind];
  const int16_t index = Rd16(rec + kIndexOff);
  if (index >= 1 && (index > d.maxInd || OffsetOf(d, index) < 0)) return InsertAttr(kind, index, rec);
  if (append) return AddAttr(kind, rec);
  return kAttrBadIndex;
}

// Resolves a name clash in two ways. If the existing record has the same body, nothing is added
// and rec gets that record's index; otherwise rec is renamed with a number until the name is free,
// so "Brick" becomes "Brick1", then "Brick2". Any other error ends the search.
int16_t AddAttrUniqueName(AttrKind kind, tb::Ptr rec) {
  int16_t err = AddAttr(kind, rec);
  if (err != kAttrDupName) return err;
  char name[32];
  RecName(rec, name);
  int16_t existing = 0;
  tb::Ptr other = nullptr;
  if (FindAttrByName(kind, name, &existing) == 0 && GetAttr(kind, existing, &other) == 0) {
    const bool same = SameBody(other, rec);
    KillPointer(&other);
    if (same) {
      Wr16(rec + kIndexOff, existing);
      return 0;
    }
  }
  // Cutting to 26 characters leaves room for five digits within the 31 allowed. That suffices,
  // because at most 32767 live names can be in the way.
  char base[27];
  std::memcpy(base, name, 26);
  base[26] = 0;
  for (int32_t counter = 1; err == kAttrDupName; ++counter) {
    char next[48];
    std::snprintf(next, sizeof next, "%s%d", base, static_cast<int>(counter));
    next[31] = 0;
    // The whole field is cleared so that no bytes of a longer former name remain behind the new
    // one.
    std::memset(rec + kNameOff, 0, 32);
    std::memcpy(rec + kNameOff, next, strnlen(next, 31));
    err = AddAttr(kind, rec);
  }
  return err;
}

// Adds the record marked with kAttrAddedFlag. On a name clash the existing record is replaced only
// if it bears that mark too and its body differs; otherwise it stays and rec just receives its
// index. Either way the index to use is read from rec.
int16_t AddOrReplaceAttr(AttrKind kind, tb::Ptr rec) {
  if (CheckPtrRec(kind, rec) == 0) {
    uint16_t flags;
    std::memcpy(&flags, rec + kFlagsOff, 2);
    flags |= kAttrAddedFlag;
    std::memcpy(rec + kFlagsOff, &flags, 2);
  }
  int16_t err = AddAttr(kind, rec);
  if (err != kAttrDupName) return err;
  char name[32];
  RecName(rec, name);
  int16_t existing = 0;
  err = FindAttrByName(kind, name, &existing);
  if (err != 0) return err;
  const char* old = GetAttrRecQuick(kind, existing);
  uint16_t oldFlags;
  std::memcpy(&oldFlags, old + kFlagsOff, 2);
  if ((oldFlags & kAttrAddedFlag) != 0 && !SameBody(old, rec)) {
    err = DeleteAttr(kind, existing);
    // The replacement takes the lowest free index, which need not be the old one: with 1, 3 and 4
    // live, replacing 4 stores the new record at 2.
    if (err == 0) err = AddAttr(kind, rec);
    return err;
  }
  Wr16(rec + kIndexOff, existing);
  return 0;
}

int16_t DeleteAttr(AttrKind kind, int16_t index) {
  const int16_t err = CheckAttrInd(kind, index);
  if (err != 0) return err;
  AttrKindDesc& d = gKinds[kind];
  const int32_t pos = OffsetOf(d, index);
  const int32_t length = Rd32(*d.block + pos);
  // Marked free before the bytes are removed. maxInd stays as it is, and IndexFor can hand the
  // index out again.
  Offsets(d)[index] = -1;
  --d.count;
  return ResizeRecSpace(&d, pos, length, 0);
}

// Builds a complete record in a temporary block and adds it. A null body leaves the body zeroed; a
// null name leaves the name empty, which AddAttr refuses with kAttrBadName.
int16_t AddAttrWith(AttrKind kind, const char* name, uint16_t flags, const void* body,
                    int32_t bodySize, int16_t* index) {
  if (index != nullptr) *index = 0;
  if (bodySize < 0 || bodySize > INT32_MAX - kAttrHeadSize) return kAttrBadLength;
  tb::Ptr rec = NewBlockClear(kAttrHeadSize + bodySize);
  if (rec == nullptr) return MemErrOr(tb::memFullErr);
  AttrRecHeader head{};
  head.length = kAttrHeadSize + bodySize;
  // At most 31 characters are copied into the zeroed head, so the last byte stays a terminator.
  if (name != nullptr) std::strncpy(head.name, name, 31);
  head.flags = flags;
  std::memcpy(rec, &head, sizeof head);
  if (bodySize > 0 && body != nullptr) std::memcpy(rec + kAttrHeadSize, body, static_cast<size_t>(bodySize));
  const int16_t err = AddAttr(kind, rec);
  if (err == 0 && index != nullptr) *index = Rd16(rec + kIndexOff);
  KillPointer(&rec);
  return err;
}

// ---- saved-block stack ----

int16_t SaveAttrBlock(AttrKind kind) {
  if (!GoodKind(kind)) return kAttrBadKind;
  if (gKinds[kind].block == nullptr) return kAttrNoBlock;
  AttrSavedEntry e{};
  const int16_t err = CopyDesc(gKinds[kind], &e.desc);
  if (err != 0) return err;
  e.kind = kind;
  gSaved.push_back(e);
  return 0;
}

// Moves the handles of the top entry into the live slot and frees those that were there. For
// layers under an installed alternative set, the entry is discarded and the live slot left alone.
int16_t RestoreAttrBlock() {
  if (gSaved.empty()) return kAttrNoSaved;
  AttrSavedEntry e = gSaved.back();
  gSaved.pop_back();
  if (e.kind == kAttrLayer && gAlt.installed) {
    DisposeDesc(&e.desc);
    return 0;
  }
  DisposeDesc(&gKinds[e.kind]);
  gKinds[e.kind] = e.desc;
  return 0;
}

int16_t DropSavedAttrBlock() {
  if (gSaved.empty()) return kAttrNoSaved;
  DisposeDesc(&gSaved.back().desc);
  gSaved.pop_back();
  return 0;
}

int16_t SaveAllAttrBlocks() {
  for (AttrKind k = 1; k <= kAttrKindCount; ++k) {
    const int16_t err = SaveAttrBlock(k);
    if (err != 0 && err != kAttrNoBlock) {
      DropAllSavedAttrBlocks();
      return err;
    }
  }
  return 0;
}

int16_t RestoreAllAttrBlocks() {
  // Pops from the top, so the kinds come back in the reverse of the order in which they were
  // saved. If the stack runs out, kAttrNoSaved is returned and the entries restored so far stay
  // restored.
  for (int i = 0; i < kAttrKindCount; ++i) {
    const int16_t err = RestoreAttrBlock();
    if (err != 0) return err;
  }
  return 0;
}

int16_t DropAllSavedAttrBlocks() {
  for (int i = 0; i < kAttrKindCount; ++i) {
    const int16_t err = DropSavedAttrBlock();
    if (err != 0) return err;
  }
  return 0;
}

int16_t CountSavedAttrBlocks() { return static_cast<int16_t>(gSaved.size()); }

// Entry 0 is the oldest one. The kind must be the one saved in that entry; it is a check, not a
// search through the stack.
int16_t GetSavedAttrAt(int16_t entry, AttrKind kind, int16_t index, tb::Ptr* copy) {
  if (copy != nullptr) *copy = nullptr;
  if (entry < 0 || entry >= static_cast<int32_t>(gSaved.size())) return kAttrNoSaved;
  const AttrSavedEntry& e = gSaved[static_cast<size_t>(entry)];
  if (!GoodKind(kind) || e.kind != kind) return kAttrBadKind;
  if (copy == nullptr) return CheckDescInd(e.desc, index);
  return GetDescAttr(e.desc, index, copy);
}

int16_t GetSavedAttr(AttrKind kind, int16_t index, tb::Ptr* copy) {
  if (copy != nullptr) *copy = nullptr;
  if (gSaved.empty()) return kAttrNoSaved;
  return GetSavedAttrAt(static_cast<int16_t>(gSaved.size() - 1), kind, index, copy);
}

int16_t GetSavedAttrName(int16_t entry, AttrKind kind, int16_t index, char* name) {
  if (name != nullptr) name[0] = 0;
  if (entry < 0 || entry >= static_cast<int32_t>(gSaved.size())) return kAttrNoSaved;
  const AttrSavedEntry& e = gSaved[static_cast<size_t>(entry)];
  if (!GoodKind(kind) || e.kind != kind) return kAttrBadKind;
  return GetDescName(e.desc, index, name);
}

// The entry keeps its place in the stack, and a second call with the same arguments undoes the
// first. Only descriptors change hands, so no memory is needed.
int16_t SwapSavedAttrBlock(int16_t entry, AttrKind kind) {
  if (entry < 0 || entry >= static_cast<int32_t>(gSaved.size())) return kAttrNoSaved;
  AttrSavedEntry& e = gSaved[static_cast<size_t>(entry)];
  if (!GoodKind(kind) || e.kind != kind) return kAttrBadKind;
  // While the alternative layer set is installed the live layers descriptor holds its handles,
  // which the stack must never own (dropping the entry would free them): the plan's own layers,
  // kept aside meanwhile, are exchanged instead.
  AttrKindDesc& live = kind == kAttrLayer && gAlt.installed ? gAlt.main : gKinds[kind];
  const AttrKindDesc mine = live;
  live = e.desc;
  e.desc = mine;
  return 0;
}

// Gives the caller its own copy, to be released with DisposeAttrKindDesc. For layers this is the
// plan's own set even while the alternative is installed. A kind without a block gives null
// handles and a result of 0.
int16_t CopyAttrKindDesc(AttrKind kind, AttrKindDesc* out) {
  if (out == nullptr) return kAttrBadKind;
  *out = AttrKindDesc{};
  if (!GoodKind(kind)) return kAttrBadKind;
  const AttrKindDesc& live = kind == kAttrLayer && gAlt.installed ? gAlt.main : gKinds[kind];
  return CopyDesc(live, out);
}

// Ownership crosses over in both directions: the store takes the handles in *d without checking
// them, and the caller must from then on dispose of the former live ones.
void ExchangeAttrKindDesc(AttrKind kind, AttrKindDesc* d) {
  if (d == nullptr || !GoodKind(kind)) return;
  AttrKindDesc& live = kind == kAttrLayer && gAlt.installed ? gAlt.main : gKinds[kind];
  const AttrKindDesc mine = live;
  live = *d;
  *d = mine;
}

void DisposeAttrKindDesc(AttrKindDesc* d) {
  if (d != nullptr) DisposeDesc(d);
}

// ---- checksums ----

uint16_t CalcAttrChecksum(const void* rec) {
  const char* p = static_cast<const char*>(rec);
  // Only whole 32-bit words count: a length of 58 gives 14 words, and the last two bytes are left
  // out.
  const uint32_t n = static_cast<uint32_t>(Rd32(p)) / 4;
  uint32_t s = 0;
  for (uint32_t w = 0; w < n; ++w) {
    // Words 10 and 11 are bytes 40 to 47, which start with the modification time. A new time stamp
    // therefore leaves the sum unchanged.
    if (w == 10 || w == 11) continue;
    uint32_t v;
    std::memcpy(&v, p + 4 * w, 4);
    s += v;
  }
  return FoldSum(s);
}

bool CheckAttrChecksum(const void* rec) {
  uint16_t stored;
  std::memcpy(&stored, static_cast<const char*>(rec) + kSumOff, 2);
  return stored == CalcAttrChecksum(rec);
}

// Gives the sum that a machine of the other byte order computes, by swapping each word as a whole.
// Text and 16-bit fields are not swapped that way when a record is converted, so this must run on
// the unconverted record.
uint16_t CalcSwappedChecksum(const void* rec) {
  const char* p = static_cast<const char*>(rec);
  uint32_t length;
  std::memcpy(&length, p, 4);
  const uint32_t n = ByteSwap32(length) / 4;
  uint32_t s = 0;
  for (uint32_t w = 0; w < n; ++w) {
    if (w == 10 || w == 11) continue;
    uint32_t v;
    std::memcpy(&v, p + 4 * w, 4);
    s += ByteSwap32(v);
  }
  return FoldSum(s);
}

// Expects a block still in the other byte order and changes nothing in it. A damaged length counts
// as one bad record and ends the walk, because the start of the next record is then unknown.
int16_t CountBadChecksums(const void* block, int32_t size) {
  const char* p = static_cast<const char*>(block);
  int32_t bad = 0;
  for (int32_t off = 0; off < size;) {
    uint32_t raw = 0;
    if (size - off >= 4) std::memcpy(&raw, p + off, 4);
    const int32_t length = static_cast<int32_t>(ByteSwap32(raw));
    // A record whose checksum field lies outside the block is as damaged as one running past it.
    if (size - off < 4 || length <= 0 || length > size - off || length < kAttrHeadSize) {
      ++bad;
      break;
    }
    uint16_t stored;
    std::memcpy(&stored, p + off + kSumOff, 2);
    stored = static_cast<uint16_t>((stored >> 8) | (stored << 8));
    if (stored != CalcSwappedChecksum(p + off)) ++bad;
    off += length;
  }
  return static_cast<int16_t>(bad > INT16_MAX ? INT16_MAX : bad);
}

// Rewrites wrong checksums in all live records; silent only makes the result 0, the repair happens
// just the same.
int16_t RepairAttrChecksums(bool silent) {
  int32_t repaired = 0;
  for (AttrKind k = 1; k <= kAttrKindCount; ++k) {
    const AttrKindDesc& d = gKinds[k];
    for (int32_t i = 1; i <= d.maxInd; ++i) {
      char* rec = LiveRec(d, i);
      if (rec == nullptr || CheckAttrChecksum(rec)) continue;
      StoreSum(rec);
      ++repaired;
    }
  }
  if (silent) return 0;
  return static_cast<int16_t>(repaired > INT16_MAX ? INT16_MAX : repaired);
}

// Repairs too, not merely checks: zeroCount is passed on as silent.
int16_t CheckAttrCheckSums(bool zeroCount) { return RepairAttrChecksums(zeroCount); }

// ---- alternative layer set ----

bool AltLayerSetInstalled() { return gAlt.installed; }

// Borrows the live layers slot for reading: the plan's descriptor is set aside, the slot emptied,
// and whatever was read is moved to gAlt.set. The result is 0 even when reading fails; the failure
// shows later, when UseAltLayerSet returns kAttrNotFound.
int16_t LoadAltLayerSet(int16_t resFile, int16_t resId) {
  // While installed, the alternative's handles are the live layers: leave them be.
  if (gAlt.installed) return 0;
  DisposeDesc(&gAlt.set);
  gAlt.loaded = false;
  const AttrKindDesc main = gKinds[kAttrLayer];
  // The slot has to be empty, since InstallAttrBlock refuses a kind that already has a block. The
  // handles live on in main and are put back at the end.
  gKinds[kAttrLayer] = AttrKindDesc{};
  gKinds[kAttrLayer].tag = main.tag;
  if (ReadAttrRes(kAttrLayer, resFile, resId) == 0) {
    gAlt.set = gKinds[kAttrLayer];
    gAlt.loaded = true;
  } else {
    DisposeDesc(&gKinds[kAttrLayer]);
  }
  gKinds[kAttrLayer] = main;
  return 0;
}

int16_t UseAltLayerSet() {
  if (gAlt.installed) return 0;
  if (!gAlt.loaded) return kAttrNotFound;
  // The plan's descriptor is kept whole, as its handles are about to be overwritten in the live
  // slot. No records are copied.
  gAlt.main = gKinds[kAttrLayer];
  gKinds[kAttrLayer].maxInd = gAlt.set.maxInd;
  gKinds[kAttrLayer].count = gAlt.set.count;
  gKinds[kAttrLayer].offsets = gAlt.set.offsets;
  gKinds[kAttrLayer].block = gAlt.set.block;
  gAlt.installed = true;
  return 0;
}

int16_t UseMainLayerSet() {
  if (gAlt.installed) {
    // The alternative's own table may have been edited while installed: keep what it now is.
    gAlt.set.maxInd = gKinds[kAttrLayer].maxInd;
    gAlt.set.count = gKinds[kAttrLayer].count;
    gAlt.set.offsets = gKinds[kAttrLayer].offsets;
    gAlt.set.block = gKinds[kAttrLayer].block;
    gKinds[kAttrLayer] = gAlt.main;
    // Cleared so that the plan's handles have a single owner again.
    gAlt.main = AttrKindDesc{};
    gAlt.installed = false;
  }
  return 0;
}
