/*
 * Reads and writes library part files: the header, the section directory and the section data, in
 * either byte order. Reading runs through ReadLibPartHeader, which tells the format from the first
 * word, swaps where needed, loads the directory into one shared work directory and copies matching
 * entries into the caller's request array; the section readers build on those answers. Writing
 * starts with InitLibPartHeader, appends sections behind a reserved gap and ends with
 * WriteLibPartDir, which fills the gap. The work directory describes the file whose directory was
 * read last, so its entries must be copied out before another directory is read.
 */
#include "library/lib_part_file.h"

#include <algorithm>
#include <bit>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "base/byte_order.h"
#include "base/code_pages.h"
#include "base/file_layer.h"
#include "base/memory_blocks.h"
#include "dialogs/error_alerts.h"
#include "library/lib_bin_sections.h"
#include "library/lib_first_format.h"
#include "library/loaded_lib.h"
#include "library/script_sources.h"
#include "planfile/doc_file_titles.h"
#include "platform/toolbox/files.h"
#include "platform/toolbox/memory.h"

namespace {

// Bytes, not entries: 320 / 16 gives room for 20 entries before ReadLibSectDir has to grow the
// handle.
constexpr int32_t kWorkDirStart = 320;
// As a sub-index in the first request this selects a whole tag, so AnswerRequests cannot be asked
// there for a section numbered exactly 255.
constexpr uint8_t kAnySubIndex = 255;
constexpr int32_t kMaxBinIds = 16;

// Shared by all reads and kept between them. ReadLibSectDir grows it for a larger directory but
// does not shrink it, so its size can exceed the current file's directory; take the entry count
// from header.dirSize instead.
tb::Handle gWorkDir = nullptr;

struct CodeRow {
  int16_t kind;
  uint32_t code;
};
// Searched in both directions, so a kind and a code may each appear only once. Kind 5 has no row
// and therefore maps to 0.
constexpr CodeRow kKindCodes[] = {
    {1, tb::FourCC("DSYM")},  {2, tb::FourCC("WSYM")},  {3, tb::FourCC("GSYM")},  {4, tb::FourCC("LSYM")},
    {6, tb::FourCC("RSYM")},  {7, tb::FourCC("MSYM")},  {8, tb::FourCC(".WPS")},  {9, tb::FourCC(".CPS")},
    {10, tb::FourCC(".SPS")}, {11, tb::FourCC(".RPS")}, {12, tb::FourCC(".FPS")}};

// Tags whose sections carry a head that the reader checks and skips.
constexpr uint32_t kHeadedTags[] = {kSectPARD, kSect2DDR, kSect2DSC, kSect3DSC, kSectPRSC, kSectUISC, kSect3DBN,
                                    kSectPROP, kSectVLSC, kSectCTXT, kSectPICT, kSectGIFF, kSectQZLP};
// The editor's standard sections.
constexpr uint32_t kStandardTags[] = {kSectHEAD, kSectPARD, kSect2DDR, kSect2DSC, kSect3DSC, kSectPRSC, kSectUISC,
                                      kSectVLSC, kSect3DBN, kSectPROP, kSectCTXT, kSectPICT, kSectGIFF};

// HEAD is deliberately not matched, while QZLP is, although it is missing from the standard tags.
// A tag added here makes CheckHeads demand a matching 16-byte head in files of version 13 and
// later.
bool IsHeaded(uint32_t tag) { return std::find(std::begin(kHeadedTags), std::end(kHeadedTags), tag) != std::end(kHeadedTags); }

// Both conditions count: a tag with length 0 is a free slot, and so is a length without a tag.
bool IsUsed(const LibSectDirEntry& e) { return e.tag != 0 && e.length > 0; }

// A null directory counts as empty, which lets the searching functions below take null without a
// check of their own. A remainder smaller than one entry is dropped by the division.
int32_t EntryCount(tb::Handle dir) { return dir == nullptr ? 0 : GetHdlSize(dir) / kLibDirEntrySize; }

// Returns a copy, so no pointer into the relocatable block outlives the call. The index is not
// checked; it must lie below EntryCount.
LibSectDirEntry EntryAt(tb::Handle dir, int32_t i) {
  LibSectDirEntry e;
  std::memcpy(&e, *dir + i * kLibDirEntrySize, sizeof e);
  return e;
}

void PutEntryAt(tb::Handle dir, int32_t i, const LibSectDirEntry& e) {
  std::memcpy(*dir + i * kLibDirEntrySize, &e, sizeof e);
}

// Seeks from the file's start and insists on the full count: a read that ends early is turned into
// eofErr, so a result of 0 means dest is completely filled.
int16_t ReadAt(int16_t refNum, int32_t offset, int32_t count, void* dest) {
  tb::OSErr err = tb::SetFPos(refNum, tb::fsFromStart, offset);
  if (err != tb::noErr) return err;
  int32_t got = count;
  err = tb::FSRead(refNum, &got, dest);
  if (err != tb::noErr) return err;
  return got == count ? 0 : tb::eofErr;
}

// Writes at the current file position and leaves the position behind the data; callers that need
// another place seek first. A partial write counts as ioErr.
int16_t WriteBytes(int16_t refNum, int32_t count, const void* src) {
  int32_t n = count;
  tb::OSErr err = tb::FSWrite(refNum, &n, src);
  if (err != tb::noErr) return err;
  return n == count ? 0 : tb::ioErr;
}

// Whether a header (in the own order) frames its directory inside a file of fileLength bytes.
bool IsLibDirFrameOK(const LibPartFileHeader& header, int32_t fileLength) {
  // The sum is formed in 64 bits because both numbers come from the file: 2147483000 + 1000 would
  // not fit in 32 bits and could slip past the comparison. A directory of size 0 is accepted.
  return header.tag == kSectHEAD && header.dirOffset >= kLibHeaderSize && header.dirSize >= 0 &&
         header.dirSize % kLibDirEntrySize == 0 &&
         static_cast<int64_t>(header.dirOffset) + header.dirSize <= fileLength;
}

// Whether a title is one the title reader takes back: 1 to 31 characters, one item name.
bool IsLibItemTitle(const char* title) {
  // The scan stops after 32 bytes, so a header name field without a terminator yields 32 and is
  // rejected without reading past the field. Null counts as length 0 and is rejected too.
  const size_t n = title != nullptr ? strnlen(title, kLibPartNameMax + 1) : 0;
  if (n == 0 || n > kLibPartNameMax) return false;
  return std::strchr(title, '/') == nullptr && std::strcmp(title, ".") != 0 && std::strcmp(title, "..") != 0;
}

// Reads and checks the directory into the work directory (swapped to the own order).
int16_t ReadLibSectDir(int16_t refNum, int32_t fileLength, const LibPartFileHeader& header, bool swap) {
  if (!IsLibDirFrameOK(header, fileLength)) return kLibPartBadFrame;
  if (gWorkDir == nullptr && InitLibWorkDir() != 0) return kLibPartNoMemory;
  // Only a larger directory resizes the handle, and the size is looked at again afterwards,
  // because the read below writes dirSize bytes into it.
  if (GetHdlSize(gWorkDir) < header.dirSize) {
    SetHdlSize(gWorkDir, header.dirSize);
    const int16_t err = GetMemError();
    if (err != 0) return err;
    if (GetHdlSize(gWorkDir) < header.dirSize) return kLibPartNoMemory;
  }
  // Clears the whole handle, not just dirSize bytes, so entries of a previously read, longer
  // directory do not remain behind the new ones.
  std::memset(*gWorkDir, 0, static_cast<size_t>(GetHdlSize(gWorkDir)));
  if (header.dirSize > 0) {
    // The directory is read at its stated offset.
    const int16_t err = ReadAt(refNum, header.dirOffset, header.dirSize, *gWorkDir);
    if (err != 0) return err;
  }
  const int32_t n = header.dirSize / kLibDirEntrySize;
  // areaEnd is the first offset a section may have. With the directory at 64 and 320 bytes long it
  // is 384; with the same directory at 1000 it is 1320, so sections must then lie behind the
  // directory, not between it and the header.
  const int64_t dirEnd = header.dirOffset == kLibHeaderSize ? kLibHeaderSize + static_cast<int64_t>(header.dirSize)
                                                            : kLibHeaderSize;
  const int64_t areaEnd = std::max<int64_t>(dirEnd, static_cast<int64_t>(header.dirOffset) + header.dirSize);
  int16_t result = 0;
  // The loop goes on after a bad entry so that the whole work directory ends up in the machine's
  // order; the error is kept in result.
  for (int32_t i = 0; i < n; ++i) {
    LibSectDirEntry e = EntryAt(gWorkDir, i);
    if (swap) {
      SwapLibSectDirEntry(&e);
      PutEntryAt(gWorkDir, i, e);
    }
    // A zero length marks a free entry, whose offset means nothing and is not checked.
    if (e.length == 0) continue;
    // A section may end exactly at the file's end: offset 384 with length 100 passes in a file of
    // 484 bytes and fails in one of 483.
    if (e.length < 0 || e.offset < areaEnd || static_cast<int64_t>(e.offset) + e.length > fileLength) {
      result = kLibPartBadFrame;
    }
  }
  return result;
}

// Answers the requests from the work directory of the last read.
void AnswerRequests(int32_t count, LibSectDirEntry* entries, int32_t dirEntries) {
  // The first request alone selects the mode, so the order of these tests matters: tag 0 lists
  // everything, whatever the sub-index, and only then is 255 looked at.
  if (entries[0].tag == 0) {
    // Clearing first makes the slots left over read as absent. Used entries beyond count are
    // dropped without a sign to the caller.
    std::memset(entries, 0, sizeof(LibSectDirEntry) * static_cast<size_t>(count));
    int32_t k = 0;
    for (int32_t i = 0; i < dirEntries && k < count; ++i) {
      const LibSectDirEntry e = EntryAt(gWorkDir, i);
      if (IsUsed(e)) entries[k++] = e;
    }
    return;
  }
  if (entries[0].subIndex == kAnySubIndex) {
    // Saved because the first match overwrites entries[0], where the request itself stands.
    const uint32_t tag = entries[0].tag;
    int32_t k = 0;
    for (int32_t i = 0; i < dirEntries && k < count; ++i) {
      const LibSectDirEntry e = EntryAt(gWorkDir, i);
      if (IsUsed(e) && e.tag == tag) entries[k++] = e;
    }
    // Slots without a match get tag and length 0. With no match at all this includes entries[0],
    // so the request does not pass for an answer.
    for (; k < count; ++k) {
      entries[k].tag = 0;
      entries[k].length = 0;
    }
    return;
  }
  for (int32_t r = 0; r < count; ++r) {
    LibSectDirEntry& q = entries[r];
    // Length is an output here; zeroing it first means a value the caller left there cannot be
    // mistaken for a found section.
    q.length = 0;
    if (q.tag == 0) continue;
    bool found = false;
    for (int32_t i = 0; i < dirEntries; ++i) {
      const LibSectDirEntry e = EntryAt(gWorkDir, i);
      if (IsUsed(e) && e.tag == q.tag && e.subIndex == q.subIndex) {
        // The first match in directory order wins if a file holds duplicates. The request's tag
        // and sub-index stay as they were, since both are equal in e.
        q = e;
        found = true;
        break;
      }
    }
    if (!found) {
      q.offset = 0;
      q.flags = 0;
      q.reserved = 0;
    }
  }
}

// Works on answered entries, not on the work directory: each headed section's own head must repeat
// the tag and total length of its entry, and the entry then frames only the data. An entry at 384
// with length 116 becomes 400 with length 100. It must run once per answer, as a second run would
// take data for a head.
int16_t CheckHeads(int16_t refNum, int32_t count, LibSectDirEntry* entries, bool swap) {
  for (int32_t r = 0; r < count; ++r) {
    LibSectDirEntry& e = entries[r];
    if (!IsHeaded(e.tag) || e.length <= 0) continue;
    LibSectHeader head{};
    const int16_t err = ReadAt(refNum, e.offset, kLibSectHeadSize, &head);
    if (err != 0) return err;
    if (swap) SwapLibSectHeader(&head);
    // The length test also keeps the subtraction below from going negative; a section of exactly
    // 16 bytes is valid and leaves a length of 0.
    if (head.tag != e.tag || head.length != e.length || e.length < kLibSectHeadSize) return kLibPartBadHead;
    e.offset += kLibSectHeadSize;
    e.length -= kLibSectHeadSize;
  }
  return 0;
}

// The name is a Pascal string, with its length in the first byte. On success the caller owns the
// reference number and must close it.
int16_t OpenAt(int16_t vRefNum, int32_t dirId, const unsigned char* name, int8_t permission, int16_t* refNum) {
  *refNum = 0;
  if (name == nullptr) return tb::paramErr;
  return tb::HOpenDF(vRefNum, dirId, name, permission, refNum);
}

}  // namespace

bool IsLibSectHeaded(uint32_t tag) { return IsHeaded(tag); }

uint32_t LibKindToTypeCode(int16_t kind) {
  for (const CodeRow& r : kKindCodes) {
    if (r.kind == kind) return r.code;
  }
  return 0;
}

// Undoes LibKindToTypeCode. An unknown code gives 0, the same value that marks a kind without a
// code.
int16_t TypeCodeToLibKind(uint32_t code) {
  for (const CodeRow& r : kKindCodes) {
    if (r.code == code) return r.kind;
  }
  return 0;
}

// The properties kinds shift down by 62, so 70 becomes 8 and 74 becomes 12. The others need the
// table because their order differs between the two numberings.
int16_t FileKindToLibKind(int16_t fileKind) {
  switch (fileKind) {
    case 22: return 3;
    case 23: return 1;
    case 24: return 2;
    case 25: return 4;
    case 26: return 6;
    case 27: return 7;
    default: return fileKind >= 70 && fileKind <= 74 ? static_cast<int16_t>(fileKind - 62) : 0;
  }
}

// False means either the machine's own order or a word that is no order mark at all. Callers that
// must tell these apart also compare with kLibOwnOrder.
bool LibOrderSwaps(int16_t byteOrder) {
  // "WW" names the little-endian order, "MM" and "UU" the big-endian one: a file swaps when its order
  // is not the machine's.
  const bool big = byteOrder == kLibMacOrder || byteOrder == kLibMacOrder2;
  const bool little = byteOrder == kLibOwnOrder;
  return std::endian::native == std::endian::little ? big : little;
}

// Call it once per header: a second call would turn the numbers back. The four-character codes are
// swapped as well, because they are stored as 32-bit numbers.
void SwapLibPartHeader(LibPartFileHeader* h) {
  SwapShort(&h->version);
  SwapLong(&h->entryCount);
  SwapULong(&h->kindCode);
  SwapULong(&h->ownerCreator);
  SwapULong(&h->tag);
  SwapLong(&h->dirOffset);
  SwapLong(&h->dirSize);
  SwapShort(&h->reserved1);
  SwapShort(&h->reserved2);
  TranslateCharsFrom(h->name, static_cast<int32_t>(sizeof h->name), kPlatformWin);
}

// The sub-index and flags are single bytes and read the same in both orders.
void SwapLibSectDirEntry(LibSectDirEntry* e) {
  SwapULong(&e->tag);
  SwapLong(&e->offset);
  SwapLong(&e->length);
  SwapShort(&e->reserved);
}

void SwapLibSectHeader(LibSectHeader* h) {
  SwapULong(&h->tag);
  SwapShort(&h->version);
  SwapLong(&h->length);
}

// Repeated calls are harmless: an existing handle is kept with its contents, so readers can call
// this on demand.
int16_t InitLibWorkDir() {
  if (gWorkDir != nullptr) return 0;
  gWorkDir = NewHdlClear(kWorkDirStart);
  return gWorkDir != nullptr ? 0 : kLibPartNoMemory;
}

// Hands out the shared handle itself, not a copy; the next directory read changes what the holder
// sees, and it must not be disposed of.
tb::Handle LibWorkDir() { return gWorkDir; }

int16_t InitLibPartHeader(LibPartFileHeader* header, tb::Handle* directory, const char* name, int16_t kind,
                          int32_t sectionCount) {
  if (header == nullptr) return -1;
  std::memset(header, 0, sizeof *header);
  // At most 31 characters are copied, which leaves the last of the 32 bytes as terminator.
  if (name != nullptr) std::snprintf(header->name, sizeof header->name, "%.31s", name);
  if (directory != nullptr) {
    if (*directory == nullptr) {
      // For example, 5 sections give 18 and are raised to 20 entries, while 10 sections give 23.
      const int32_t entries = sectionCount <= 0 ? kLibNewDirEntries : std::max(sectionCount + 13, kLibNewDirEntries);
      *directory = NewHdlClear(entries * kLibDirEntrySize);
      const int16_t err = GetMemError();
      if (*directory == nullptr) return err != 0 ? err : -1;
      if (GetHdlSize(*directory) != entries * kLibDirEntrySize) return -1;
    }
    // A handle passed in by the caller keeps its size but loses its entries.
    std::memset(**directory, 0, static_cast<size_t>(GetHdlSize(*directory)));
  }
  header->byteOrder = kLibOwnOrder;
  header->version = kLibFileVersion;
  header->kindCode = LibKindToTypeCode(kind);
  header->tag = kSectHEAD;
  header->dirOffset = kLibHeaderSize;
  header->dirSize = directory != nullptr ? GetHdlSize(*directory) : 0;
  return 0;
}

// One pass looks for an entry to replace and remembers the first free slot. Replacing leaves
// entryCount alone, because no slot is newly taken; only the path at the end raises it.
bool AddLibSectDir(const LibSectDirEntry& entry, LibPartFileHeader* header, tb::Handle directory) {
  if (header == nullptr || directory == nullptr) return false;
  const int32_t n = EntryCount(directory);
  int32_t free = -1;
  for (int32_t i = 0; i < n; ++i) {
    const LibSectDirEntry e = EntryAt(directory, i);
    if (e.tag == entry.tag && e.subIndex == entry.subIndex) {
      PutEntryAt(directory, i, entry);
      return true;
    }
    if (free < 0 && e.length == 0) free = i;
  }
  if (free < 0) {
    // A locked block may be unable to move and therefore to grow, so the lock is lifted for the
    // resize and the caller's state is put back on success and failure alike.
    const tb::SignedByte state = tb::HGetState(directory);
    tb::HUnlock(directory);
    const int32_t old = GetHdlSize(directory);
    SetHdlSize(directory, old + 4 * kLibDirEntrySize);
    const bool grown = GetMemError() == 0 && GetHdlSize(directory) == old + 4 * kLibDirEntrySize;
    tb::HSetState(directory, state);
    if (!grown) return false;
    // The added bytes must read as free entries. With 20 entries the block grows from 320 to 384
    // bytes, and the new section takes index 20.
    std::memset(*directory + old, 0, 4 * kLibDirEntrySize);
    free = n;
  }
  PutEntryAt(directory, free, entry);
  header->entryCount += 1;
  header->dirSize = GetHdlSize(directory);
  return true;
}

// Packs in place: next never runs ahead of i, so a move cannot overwrite an entry not yet looked
// at, and the used entries keep their order. A, free, B, C becomes A, B, C, free with a count of
// 3. The handle keeps its size, and so the directory in the file does too.
void CompactLibSectDir(uint32_t tag, uint8_t subIndex, LibPartFileHeader* header, tb::Handle directory) {
  if (directory == nullptr) return;
  const int32_t n = EntryCount(directory);
  int32_t next = 0;
  for (int32_t i = 0; i < n; ++i) {
    LibSectDirEntry e = EntryAt(directory, i);
    // All entries matching the tag and sub-index are cleared, duplicates included. Here 255 is an
    // ordinary sub-index, not a wildcard.
    if (tag != 0 && e.tag == tag && e.subIndex == subIndex) {
      PutEntryAt(directory, i, LibSectDirEntry{});
      continue;
    }
    if (!IsUsed(e)) continue;
    if (next != i) {
      PutEntryAt(directory, next, e);
      PutEntryAt(directory, i, LibSectDirEntry{});
    }
    ++next;
  }
  if (header != nullptr) header->entryCount = next;
}

// With a null entryOut it only tests for presence. The entry is returned as stored, so its offset
// and length still include a section head.
bool FindLibSect(uint32_t tag, uint8_t subIndex, tb::Handle directory, LibSectDirEntry* entryOut) {
  if (entryOut != nullptr) *entryOut = LibSectDirEntry{};
  const int32_t n = EntryCount(directory);
  for (int32_t i = 0; i < n; ++i) {
    const LibSectDirEntry e = EntryAt(directory, i);
    if (IsUsed(e) && e.tag == tag && (subIndex == kAnySubIndex || e.subIndex == subIndex)) {
      if (entryOut != nullptr) *entryOut = e;
      return true;
    }
  }
  return false;
}

int32_t CountExtraLibSects(tb::Handle directory) {
  const int32_t n = EntryCount(directory);
  int32_t extra = 0;
  for (int32_t i = 0; i < n; ++i) {
    const LibSectDirEntry e = EntryAt(directory, i);
    if (!IsUsed(e)) continue;
    const bool standard = std::find(std::begin(kStandardTags), std::end(kStandardTags), e.tag) != std::end(kStandardTags);
    // Sub-indices 0 and 1 of a standard tag are expected; a PICT section with sub-index 2 counts
    // as extra, and so does any QZLP section.
    if (!standard || e.subIndex > 1) ++extra;
  }
  return extra;
}

// Writes a zeroed head as a placeholder, since the section's length is not yet known;
// PutLibSectHead replaces it later. The file position is left where the data begins.
int16_t BeginLibSect(int16_t refNum, int32_t* offsetOut, int32_t* lengthOut) {
  int32_t pos = 0;
  tb::OSErr err = tb::GetFPos(refNum, &pos);
  if (err != tb::noErr) return err;
  if (offsetOut != nullptr) {
    static const uint8_t kZeros[8] = {};
    // At position 453 the remainder is 5 and 3 bytes are added, giving 456. The outer remainder
    // turns 8 into 0 for a position already aligned.
    const int32_t pad = (8 - pos % 8) % 8;
    if (pad > 0) {
      const int16_t e = WriteBytes(refNum, pad, kZeros);
      if (e != 0) return e;
      pos += pad;
    }
    *offsetOut = pos;
  }
  static const uint8_t kHead[kLibSectHeadSize] = {};
  const int16_t e = WriteBytes(refNum, kLibSectHeadSize, kHead);
  if (e != 0) return e;
  // The length starts at 16 because directory lengths include the head; the caller adds its data
  // bytes to it.
  if (lengthOut != nullptr) *lengthOut = kLibSectHeadSize;
  return 0;
}

// Needs the final length in entry, so it comes after the data. It seeks back to the section's
// start and then returns to the old position, so that the next section can be appended.
int16_t PutLibSectHead(int16_t refNum, const LibSectDirEntry& entry, int16_t version) {
  if (entry.length <= 0) return 0;
  int32_t pos = 0;
  tb::OSErr err = tb::GetFPos(refNum, &pos);
  if (err != tb::noErr) return err;
  LibSectHeader head{};
  head.tag = entry.tag;
  head.byteOrder = kLibOwnOrder;
  head.version = version < 0 ? kLibFileVersion : version;
  head.length = entry.length;
  head.subIndex = entry.subIndex;
  err = tb::SetFPos(refNum, tb::fsFromStart, entry.offset);
  int16_t result = err;
  if (result == 0) result = WriteBytes(refNum, kLibSectHeadSize, &head);
  // The position is restored even after a failed write; the earlier error is the one reported.
  err = tb::SetFPos(refNum, tb::fsFromStart, pos);
  return result != 0 ? result : err;
}

int16_t WriteLibPartDir(int16_t refNum, LibPartFileHeader* header, tb::Handle directory) {
  if (header == nullptr || directory == nullptr) return -1;
  int32_t pos = 0;
  tb::OSErr err = tb::GetFPos(refNum, &pos);
  if (err != tb::noErr) return err;
  header->tag = kSectHEAD;
  header->dirOffset = kLibHeaderSize;
  header->dirSize = GetHdlSize(directory);
  // Tag 0 removes nothing, so this call only packs the entries and sets entryCount to the number
  // in use.
  CompactLibSectDir(0, 0, header, directory);
  const int32_t n = EntryCount(directory);
  for (int32_t i = 0; i < n; ++i) {
    const LibSectDirEntry e = EntryAt(directory, i);
    // Guards the sections already written: room for 20 entries puts the first section at 384, but
    // a directory grown to 24 entries ends at 448 and would overwrite it.
    if (e.offset > 0 && e.offset < kLibHeaderSize + header->dirSize) return kLibPartBadFrame;
  }
  err = tb::SetFPos(refNum, tb::fsFromStart, 0);
  int16_t result = err;
  if (result == 0) result = WriteBytes(refNum, kLibHeaderSize, header);
  // No seek is needed, because the header's 64 bytes end exactly where dirOffset places the
  // directory. Free entries are written too, as dirSize covers the whole handle.
  if (result == 0 && header->dirSize > 0) {
    // Locked because the raw pointer must stay valid throughout the write.
    const tb::SignedByte state = LockHdlState(directory);
    result = WriteBytes(refNum, header->dirSize, *directory);
    RestoreHdlState(directory, state);
  }
  err = tb::SetFPos(refNum, tb::fsFromStart, pos);
  return result != 0 ? result : err;
}

// The caller must have placed the file position behind the area for header and directory. 53 bytes
// added at 384 put the head at 384 and the data at 400 to 452; the entry gets length 69, and the
// next section starts at 456.
int16_t AddLibSectFromBytes(int16_t refNum, uint32_t tag, uint8_t subIndex, const void* data, int32_t size,
                            LibPartFileHeader* header, tb::Handle directory) {
  if (data == nullptr || size <= 0) return 0;
  LibSectDirEntry entry{};
  entry.tag = tag;
  entry.subIndex = subIndex;
  int16_t err = BeginLibSect(refNum, &entry.offset, &entry.length);
  if (err == 0) err = WriteBytes(refNum, size, data);
  if (err != 0) return err;
  entry.length += size;
  // The entry is added before the real head is written, so on an error from the last step the
  // directory already names the section. The caller must then give up the file.
  if (!AddLibSectDir(entry, header, directory)) return -1;
  return PutLibSectHead(refNum, entry, kLibFileVersion);
}

int16_t ReadLibPartHeader(int16_t refNum, LibPartFileHeader* headerOut, int32_t count, LibSectDirEntry* entries,
                          bool adjust) {
  // Either pointer may be null, but not both; without headerOut the header is read into a local
  // one.
  if (headerOut == nullptr && entries == nullptr) return -1;
  LibPartFileHeader local{};
  LibPartFileHeader* header = headerOut != nullptr ? headerOut : &local;
  int32_t fileLength = 0;
  tb::OSErr err = tb::GetEOF(refNum, &fileLength);
  if (err != tb::noErr) return err;
  if (fileLength < 2) return kLibPartShort;
  int16_t word = 0;
  int16_t result = ReadAt(refNum, 0, 2, &word);
  if (result != 0) return result;
  if (word != kLibOwnOrder && !LibOrderSwaps(word)) {
    // A file of the first format (versions 1-12) starts with its version word, most significant byte
    // first: it is read into a current header and the work directory. Other words are no part file.
    const int32_t first = ((word & 0xFF) << 8) | ((word >> 8) & 0xFF);
    const int32_t version = first >= 100 ? first - 100 : first;
    if (version < 1 || version > kFirstFormatMaxVersion) return kLibPartRefused;
    if (entries != nullptr && gWorkDir == nullptr && InitLibWorkDir() != 0) return kLibPartNoMemory;
    result = ReadFirstFormatHeader(refNum, fileLength, header, &gWorkDir, entries != nullptr);
    if (result != 0 || entries == nullptr || count <= 0) return result;
    // Old sections carry no heads: nothing to check or skip.
    AnswerRequests(count, entries, header->dirSize / kLibDirEntrySize);
    return 0;
  }
  if (fileLength < kLibHeaderSize) return kLibPartShort;
  result = ReadAt(refNum, 0, kLibHeaderSize, header);
  if (result != 0) return result;
  const bool swap = LibOrderSwaps(header->byteOrder);
  if (swap) SwapLibPartHeader(header);
  // Without entries the directory is neither checked nor loaded, and the work directory keeps what
  // it held before.
  if (entries == nullptr) return 0;
  result = ReadLibSectDir(refNum, fileLength, *header, swap);
  // With a count of 0 the directory is still loaded and checked; ReadLibSectDirCopy relies on
  // this.
  if (result != 0 || count <= 0) return result;
  AnswerRequests(count, entries, header->dirSize / kLibDirEntrySize);
  // Without adjust the answers keep the whole section, head included, as the directory frames it.
  if (adjust && header->version >= kLibHeadsVersion) result = CheckHeads(refNum, count, entries, swap);
  return result;
}

int16_t ReadLibSectDirCopy(int16_t refNum, LibPartFileHeader* headerOut, tb::Handle* handleOut) {
  if (headerOut == nullptr || handleOut == nullptr) return -1;
  *handleOut = nullptr;
  // Serves only as a non-null entries pointer, so that the directory gets loaded; with a count of
  // 0 nothing is written to it.
  LibSectDirEntry probe{};
  int16_t err = ReadLibPartHeader(refNum, headerOut, 0, &probe, false);
  if (err != 0) return err;
  const int32_t n = headerOut->dirSize / kLibDirEntrySize;
  if (n <= 0) return 0;
  // Sized like the file's directory, so it can hold all entries; the used ones are packed at the
  // front and the rest stays zero. The caller owns the handle and must dispose of it.
  tb::Handle copy = NewHdlClear(headerOut->dirSize);
  if (copy == nullptr || GetHdlSize(copy) != headerOut->dirSize) {
    if (copy != nullptr) DisposeHdl(copy);
    return -1;
  }
  int32_t k = 0;
  for (int32_t i = 0; i < n; ++i) {
    const LibSectDirEntry e = EntryAt(gWorkDir, i);
    if (IsUsed(e)) PutEntryAt(copy, k++, e);
  }
  *handleOut = copy;
  return 0;
}

// Puts the wildcard request in the first slot and lets AnswerRequests overwrite it. The other
// slots need no preparation, because a successful read fills or clears them.
int16_t ReadLibSectsOfTag(int16_t refNum, uint32_t tag, int32_t count, LibSectDirEntry* entries, bool adjust) {
  if (entries == nullptr || count <= 0) return 0;
  entries[0] = LibSectDirEntry{};
  entries[0].tag = tag;
  entries[0].subIndex = kAnySubIndex;
  LibPartFileHeader header{};
  return ReadLibPartHeader(refNum, &header, count, entries, adjust);
}

int16_t ReadLibPartHeaderAt(int16_t vRefNum, int32_t dirId, const unsigned char* name, LibPartFileHeader* headerOut) {
  if (headerOut == nullptr) return -1;
  int16_t refNum = 0;
  const int16_t err = OpenAt(vRefNum, dirId, name, tb::fsRdPerm, &refNum);
  if (err != 0) {
    std::memset(headerOut, 0, sizeof *headerOut);
    return err;
  }
  const int16_t result = ReadLibPartHeader(refNum, headerOut, 0, nullptr, false);
  tb::FSClose(refNum);
  return result;
}

int16_t SetLibPartFileName(int16_t vRefNum, int32_t dirId, const unsigned char* fileName, const char* name) {
  int16_t refNum = 0;
  int16_t err = OpenAt(vRefNum, dirId, fileName, tb::fsRdWrPerm, &refNum);
  if (err != 0) return err;
  LibPartFileHeader raw{};
  err = ReadAt(refNum, 0, kLibHeaderSize, &raw);
  if (err == 0 && (raw.byteOrder == kLibOwnOrder || LibOrderSwaps(raw.byteOrder))) {
    // The header is edited in the file's own byte order and written back unswapped: only the name
    // bytes change, so no number needs conversion. Copying at most 31 bytes into the cleared field
    // leaves a terminator.
    std::memset(raw.name, 0, sizeof raw.name);
    if (name != nullptr) std::memcpy(raw.name, name, std::min<size_t>(std::strlen(name), kLibPartNameMax));
    err = tb::SetFPos(refNum, tb::fsFromStart, 0);
    if (err == 0) err = WriteBytes(refNum, kLibHeaderSize, &raw);
  }
  const tb::OSErr closeErr = tb::FSClose(refNum);
  return err != 0 ? err : closeErr;
}

int16_t SetLibPartTitle(int16_t vRefNum, int32_t dirId, const unsigned char* fileName, const char* title) {
  // The title is tested before the file is opened, so a refused one touches nothing on disk.
  if (!IsLibItemTitle(title)) return kLibPartRefused;
  const size_t n = std::strlen(title);
  int16_t refNum = 0;
  int16_t err = OpenAt(vRefNum, dirId, fileName, tb::fsRdWrPerm, &refNum);
  if (err != 0) return err;
  int32_t fileLength = 0;
  err = tb::GetEOF(refNum, &fileLength);
  LibPartFileHeader raw{};
  if (err == 0) err = fileLength < kLibHeaderSize ? kLibPartShort : ReadAt(refNum, 0, kLibHeaderSize, &raw);
  if (err == 0) {
    const bool swap = LibOrderSwaps(raw.byteOrder);
    // The swapped copy is used for the checks only; raw, still in the file's order, is what gets
    // written back.
    LibPartFileHeader header = raw;
    if (swap) SwapLibPartHeader(&header);
    // Only a header of the current format has a name field here: a file of the first format, or no
    // part file at all, is left untouched.
    if (raw.byteOrder != kLibOwnOrder && !swap) {
      err = kLibPartRefused;
    } else if (!IsLibDirFrameOK(header, fileLength)) {
      err = kLibPartBadFrame;
    } else if (swap && std::any_of(title, title + n, [](char c) { return static_cast<unsigned char>(c) >= 0x80; })) {
      // The name of a Macintosh-order file is read through the Macintosh character table: only plain
      // ASCII reads back as written.
      err = kLibPartRefused;
    } else {
      std::memset(raw.name, 0, sizeof raw.name);
      std::memcpy(raw.name, title, n);
      err = tb::SetFPos(refNum, tb::fsFromStart, 0);
      if (err == 0) err = WriteBytes(refNum, kLibHeaderSize, &raw);
    }
  }
  const tb::OSErr closeErr = tb::FSClose(refNum);
  return err != 0 ? err : closeErr;
}

// idsOut needs room for 16 values. Reading with adjust also checks the section heads, so a damaged
// head is reported in the result.
int16_t GetLibPart3DBinIds(int16_t refNum, int16_t* countOut, int16_t* idsOut) {
  if (countOut == nullptr || idsOut == nullptr) return 0;
  *countOut = 0;
  LibSectDirEntry entries[kMaxBinIds]{};
  const int16_t err = ReadLibSectsOfTag(refNum, kSect3DBN, kMaxBinIds, entries, true);
  for (int32_t i = 0; i < kMaxBinIds; ++i) {
    if (entries[i].tag == kSect3DBN && entries[i].subIndex > 0) idsOut[(*countOut)++] = entries[i].subIndex;
  }
  return err;
}

// Asks for sub-index 0 with adjust on, so for a headed section the request comes back framing only
// the data, and the cap applies to the length without the head. On success the caller owns the
// handle.
int16_t ReadLibSectData(int16_t refNum, uint32_t tag, tb::Handle* handleOut, int32_t sizeCap) {
  if (handleOut == nullptr) return -1;
  *handleOut = nullptr;
  LibSectDirEntry request{};
  request.tag = tag;
  LibPartFileHeader header{};
  int16_t err = ReadLibPartHeader(refNum, &header, 1, &request, true);
  if (err != 0) return err;
  // An absent section and one that holds only a head both end here, with result 0 and a null
  // handle.
  if (request.length <= 0) return 0;
  // A part file is untrusted: the section lies inside the file and is no larger than the caller's cap
  // or, without one, the largest section a part has, before anything is allocated for it.
  int32_t fileLength = 0;
  err = tb::GetEOF(refNum, &fileLength);
  if (err != 0) return err;
  if (request.offset < 0 || static_cast<int64_t>(request.offset) + request.length > fileLength) return kLibPartBadFrame;
  if (request.length > (sizeCap > 0 ? sizeCap : kMaxLibSectData)) return -1111;
  tb::Handle h = NewHdl(request.length);
  if (h == nullptr) return -1;
  err = ReadAt(refNum, request.offset, request.length, *h);
  if (err != 0) {
    // The handle is passed out only after a complete read, so on failure it is released here and
    // the caller still sees null.
    DisposeHdl(h);
    return err;
  }
  *handleOut = h;
  return 0;
}

int16_t ReadLibPartSect(int32_t partIndex, uint32_t tag, tb::Handle* handleOut) {
  if (handleOut == nullptr) return -1;
  *handleOut = nullptr;
  LoadedLibPartInfo part{};
  if (partIndex < 1 || !GetLoadedLibPart(partIndex, &part) || (part.flags & kLibPartMissing) != 0 ||
      part.vRefNum == 0) {
    return -1;
  }
  unsigned char pname[64];
  // Turns the C string into a Pascal string: at most 63 characters follow the length byte, filling
  // the 64-byte buffer without a terminator.
  const size_t n = std::min<size_t>(std::strlen(part.fileName), 63);
  pname[0] = static_cast<unsigned char>(n);
  std::memcpy(pname + 1, part.fileName, n);
  int16_t refNum = 0;
  int16_t err = OpenAt(part.vRefNum, part.dirID, pname, tb::fsRdPerm, &refNum);
  if (err != 0) return err;
  // A file of the other byte order is refused like a missing one: its sections cannot be read as the
  // own order's.
  LibPartFileHeader header{};
  // A header-only read, so the byte order is known before the work directory is touched.
  // ReadLibSectData then reads the header again, from the file's start.
  err = ReadLibPartHeader(refNum, &header, 0, nullptr, false);
  if (err == 0 && header.byteOrder != kLibOwnOrder) err = -43;
  if (err == 0) err = ReadLibSectData(refNum, tag, handleOut, 0);
  tb::FSClose(refNum);
  return err;
}

// Runs in a fixed order: create the temporary file, reserve the front area, append the sections,
// write header and directory, close, and only then take over the final name. Each step runs only
// while err is 0, but unlocking, disposal and closing happen in any case.
int16_t WriteLibPartFile(int16_t fileKind, tb::Handle symbolData, tb::Handle script2D, tb::Handle parameters,
                         const char* name, int16_t vRefNum, int32_t dirId, const unsigned char* fileName) {
  if (symbolData == nullptr || script2D == nullptr || parameters == nullptr || fileName == nullptr) return -1;
  int32_t creator = 0, type = 0;
  GetFileKindInfo(fileKind, nullptr, nullptr, &creator, &type, nullptr);
  char wanted[64];
  const size_t n = std::min<size_t>(fileName[0], 63);
  std::memcpy(wanted, fileName + 1, n);
  wanted[n] = '\0';
  int16_t dirRef = 0;
  int16_t err = NewDirRef(vRefNum, dirId, &dirRef);
  int16_t ref = 0;
  // The new part is written under a temporary name; the old file keeps its place until the new one
  // is complete, so a failed write never loses the part.
  if (err == 0) err = CreateSaveFileRef(dirRef, wanted, &ref);
  if (err == 0) err = OpenFileRef(ref, tb::fsRdWrPerm);
  int16_t refNum = 0;
  if (err == 0) err = GetFileRefRefNum(ref, &refNum);
  if (err != 0) {
    // Either reference may exist already, depending on which step failed, so each is released only
    // if it was obtained.
    if (ref != 0) DeleteFileRef(&ref);
    if (dirRef != 0) FreeDirRef(dirRef);
    ErrorAlert(708, 11, err);
    return err;
  }
  // The section writer takes raw pointers into these blocks while the directory may be resized,
  // which can move unlocked blocks; they stay locked until the last section is written.
  const tb::SignedByte s1 = LockHdlState(symbolData);
  const tb::SignedByte s2 = LockHdlState(script2D);
  const tb::SignedByte s3 = LockHdlState(parameters);
  LibPartFileHeader header{};
  tb::Handle directory = nullptr;
  err = InitLibPartHeader(&header, &directory, name, FileKindToLibKind(fileKind), 0);
  // Reserves 64 + 20 * 16 = 384 bytes for header and directory. At most three of the 20 entries
  // are used, so the directory does not grow and the first section can start at 384.
  if (err == 0) err = tb::SetEOF(refNum, kLibHeaderSize + kLibNewDirEntries * kLibDirEntrySize);
  if (err == 0) err = tb::SetFPos(refNum, tb::fsFromStart, kLibHeaderSize + kLibNewDirEntries * kLibDirEntrySize);
  if (err == 0) err = AddLibSectFromBytes(refNum, kSect2DDR, 0, *symbolData, GetHdlSize(symbolData), &header, directory);
  if (err == 0) err = AddLibSectFromBytes(refNum, kSect2DSC, 0, *script2D, GetHdlSize(script2D), &header, directory);
  if (err == 0) err = AddLibSectFromBytes(refNum, kSectPARD, 0, *parameters, GetHdlSize(parameters), &header, directory);
  RestoreHdlState(symbolData, s1);
  RestoreHdlState(script2D, s2);
  RestoreHdlState(parameters, s3);
  // Must follow the sections, because only now does the directory hold their offsets and lengths.
  if (err == 0) err = WriteLibPartDir(refNum, &header, directory);
  if (directory != nullptr) DisposeHdl(directory);
  // Closed before the finishing step, and a close error counts as a failed save, so
  // FinishSaveFileRef is skipped after it.
  const int16_t closeErr = CloseFileRef(ref);
  if (err == 0) err = closeErr;
  if (err == 0) err = FinishSaveFileRef(ref, creator, type);
  if (err == 0) {
    // After success only the reference is freed; on the other path the unfinished file is deleted.
    FreeFileRef(&ref);
  } else {
    DeleteFileRef(&ref);
    ErrorAlert(708, 11, err);
  }
  FreeDirRef(dirRef);
  return err;
}

// title must hold 32 bytes and is an empty string after any error. For a file in the other byte
// order the name has already been translated by SwapLibPartHeader.
int16_t ReadLibPartTitle(int16_t vRefNum, int32_t dirId, const unsigned char* name, char* title) {
  if (title == nullptr) return -1;
  title[0] = '\0';
  LibPartFileHeader header{};
  const int16_t err = ReadLibPartHeaderAt(vRefNum, dirId, name, &header);
  if (err != 0) return err;
  // A name from a file is used whole or not at all: terminated inside its field, one item name.
  if (!IsLibItemTitle(header.name)) return -1;
  std::memcpy(title, header.name, std::strlen(header.name) + 1);
  return 0;
}

void InstallLibPartFiles() {
  // The result may be ignored, because the readers try again to create the work directory when it
  // is still null.
  InitLibWorkDir();
  SetLibPartNameProc(ReadLibPartTitle);
  InstallScriptSources();
  InstallBinSectionLookup();
}
