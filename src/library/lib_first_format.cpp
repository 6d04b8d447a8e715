/*
 * Converts first-format part headers to the current header and section directory, and back.
 * Reading takes the version word, derives the header size and table position from it, swaps
 * Macintosh-order numbers, checks the offset and length pairs and turns the good ones into tagged
 * entries. Writing fills the pairs from the directory and swaps last. TableAt, PairsOf and
 * FirstFormatHeaderSize hold the layout of each version, and reader, writer and swapper rely on
 * the three agreeing.
 */
#include "library/lib_first_format.h"

#include <algorithm>
#include <cstring>

#include "base/byte_order.h"
#include "base/code_pages.h"
#include "base/memory_blocks.h"
#include "platform/toolbox/files.h"
#include "platform/toolbox/memory.h"

namespace {

constexpr int32_t kPairCount = 8;
// A name field is a length byte and 31 characters: 96 + 32 fills the 128-byte header, and 50 + 32
// gives the 82 bytes of versions 5 to 9 in the Windows order.
constexpr int32_t kV10Name = 96;
constexpr int32_t kV10Word92 = 92;
constexpr int32_t kV5Name = 50;
constexpr int32_t kNameBytes = 32;

// The tags of pairs 1-8 (0: no tag), and the sections that a file cannot do without.
constexpr uint32_t kPairTags[kPairCount] = {kSect2DDR, kSect3DSC, kSectPROP, 0, kSectPARD, kSect3DBN, kSect2DSC, 0};
// This bears on damaged pairs only: a pair of length 0 passes as an absent section even where the
// flag is true.
constexpr bool kPairRequired[kPairCount] = {true, true, false, false, true, false, false, false};
// The directory's order: pairs 1, 2, 3, 5, 6, 7.
constexpr int32_t kDirOrder[] = {0, 1, 2, 4, 5, 6};

int32_t TableAt(int16_t version) { return version <= 9 ? 2 : 4; }

// The pairs have to end inside the header: 2 + 4 * 8 = 34, 2 + 6 * 8 = 50, and 4 + 8 * 8 = 68 of
// 128 bytes.
int32_t PairsOf(int16_t version) {
  if (version < 1 || version > kFirstFormatMaxVersion) return 0;
  if (version <= 4) return 4;
  return version <= 9 ? 6 : kPairCount;
}

// The name at nameAt of a header buffer: length limited to 31 and translated.
void SwapName(char* header, int32_t size, int32_t nameAt, bool toOwn) {
  if (nameAt + kNameBytes > size) return;
  auto& len = reinterpret_cast<unsigned char&>(header[nameAt]);
  if (len > kLibPartNameMax) len = kLibPartNameMax;
  TranslateCharsFrom(header + nameAt + 1, len, toOwn ? kPlatformWin : kPlatformMac);
}

}  // namespace

int32_t FirstFormatHeaderSize(int16_t version, bool windowsOrder) {
  if (version < 1 || version > kFirstFormatMaxVersion) return 0;
  if (version <= 4) return 34;
  if (version <= 9) return windowsOrder ? 82 : 50;
  return kFirstFormatMaxHeader;
}

// The version word is left alone, because it is stored most significant byte first in both orders.
// A number or name that would reach past size is skipped, so a short buffer is never overrun.
void SwapFirstFormatHeader(char* header, int32_t size, int16_t version, bool withName, bool toOwn) {
  if (header == nullptr) return;
  const int32_t table = TableAt(version);
  const int32_t pairs = PairsOf(version);
  for (int32_t i = 0; i < 2 * pairs; ++i) {
    if (table + 4 * (i + 1) <= size) SwapLongAt(header + table + 4 * i);
  }
  if (version >= 10 && version <= kFirstFormatMaxVersion) {
    if (kV10Word92 + 2 <= size) {
      int16_t w;
      std::memcpy(&w, header + kV10Word92, 2);
      SwapShort(&w);
      std::memcpy(header + kV10Word92, &w, 2);
    }
    SwapName(header, size, kV10Name, toOwn);
  } else if (version >= 5 && withName) {
    SwapName(header, size, kV5Name, toOwn);
  }
}

void SwapFirstFormatHeaderV12(char* header, int16_t version, bool toOwn) {
  if (version == 12) SwapFirstFormatHeader(header, kFirstFormatMaxHeader, version, false, toOwn);
}

int16_t ReadFirstFormatHeader(int16_t refNum, int32_t fileSize, LibPartFileHeader* headerOut, tb::Handle* directoryOut,
                              bool wantDirectory) {
  if (headerOut == nullptr || (wantDirectory && directoryOut == nullptr)) return -1;
  if (wantDirectory) {
    // The handle passed in must be null or valid; a larger one keeps its size. It stays in
    // *directoryOut when a later step fails, so the caller still has to dispose of it.
    if (*directoryOut == nullptr) {
      *directoryOut = NewHdlClear(kFirstFormatMinDir);
      if (*directoryOut == nullptr) return kLibPartNoMemory;
    } else if (GetHdlSize(*directoryOut) < kFirstFormatMinDir) {
      SetHdlSize(*directoryOut, kFirstFormatMinDir);
      const int16_t err = GetMemError();
      if (err != 0) return err;
      if (GetHdlSize(*directoryOut) < kFirstFormatMinDir) return kLibPartNoMemory;
    }
    // The zeroed tail matters to WriteFirstFormatHeader, which takes the number of entries from
    // the handle's size and skips those without a length.
    std::memset(**directoryOut, 0, static_cast<size_t>(GetHdlSize(*directoryOut)));
  }
  std::memset(headerOut, 0, sizeof *headerOut);
  if (fileSize < 2) return kLibPartShort;
  char buf[kFirstFormatMaxHeader] = {};
  int32_t got = 2;
  int16_t err = tb::SetFPos(refNum, tb::fsFromStart, 0);
  if (err == 0) err = tb::FSRead(refNum, &got, buf);
  if (err != 0) return err;
  if (got != 2) return kLibPartShort;
  // Put together byte by byte, so the machine's own order plays no part. Bytes 0x00 0x6C give 108:
  // Windows order, version 8, 82-byte header. Bytes 0x00 0x08 give version 8 in the Macintosh
  // order, with 50 bytes.
  const int32_t word = (static_cast<uint8_t>(buf[0]) << 8) | static_cast<uint8_t>(buf[1]);
  const bool windows = word >= 100;
  const int32_t version = windows ? word - 100 : word;
  if (version < 1 || version > kFirstFormatMaxVersion) return kLibPartBadFrame;
  const auto v = static_cast<int16_t>(version);
  const int32_t size = FirstFormatHeaderSize(v, windows);
  if (fileSize < size) return kLibPartShort;
  got = size - 2;
  err = tb::FSRead(refNum, &got, buf + 2);
  // An end-of-file error is left to the count test below, so a truncated header is reported as
  // kLibPartShort.
  if (err != 0 && err != tb::eofErr) return err;
  if (got != size - 2) return kLibPartShort;
  // The program's order is the Windows order: only Macintosh-order headers are swapped.
  if (!windows) SwapFirstFormatHeader(buf, size, v, false, true);

  const int32_t table = TableAt(v);
  const int32_t pairs = PairsOf(v);
  int32_t offsets[kPairCount] = {};
  int32_t lengths[kPairCount] = {};
  for (int32_t i = 0; i < pairs; ++i) {
    const int32_t off = GetLongAt(buf + table + 8 * i);
    const int32_t len = GetLongAt(buf + table + 8 * i + 4);
    // The sum is taken in 64 bits because two large int32 values could overflow and seem to fit.
    // In a file of 1000 bytes, offset 900 with length 100 just fits; length 101 makes the pair
    // damaged.
    const bool valid =
        len == 0 || (len > 0 && off >= size && static_cast<int64_t>(off) + static_cast<int64_t>(len) <= fileSize);
    if (!valid && kPairRequired[i]) return kLibPartBadFrame;
    if (valid && len > 0) {
      offsets[i] = off;
      lengths[i] = len;
    }
  }

  headerOut->byteOrder = windows ? kLibOwnOrder : kLibMacOrder;
  headerOut->version = v;
  // Other versions have no name field, and their name stays empty from the memset above.
  const int32_t nameAt = v >= 10 ? kV10Name : (v >= 5 && windows ? kV5Name : -1);
  if (nameAt > 0) {
    const int32_t len = std::min<int32_t>(static_cast<uint8_t>(buf[nameAt]), kLibPartNameMax);
    std::memcpy(headerOut->name, buf + nameAt + 1, static_cast<size_t>(len));
    headerOut->name[len] = '\0';
  }
  int32_t count = 0;
  for (int32_t i = 0; i < kPairCount; ++i) {
    if (i != 3 && lengths[i] > 0) ++count;
  }
  headerOut->entryCount = count;
  headerOut->tag = kSectHEAD;
  headerOut->dirSize = kLibDirEntrySize * count;
  if (wantDirectory) {
    int32_t k = 0;
    for (int32_t i : kDirOrder) {
      if (lengths[i] <= 0) continue;
      LibSectDirEntry e{};
      e.tag = kPairTags[i];
      e.offset = offsets[i];
      e.length = lengths[i];
      e.subIndex = kPairTags[i] == kSect3DBN ? 1 : 0;
      std::memcpy(**directoryOut + kLibDirEntrySize * k, &e, sizeof e);
      ++k;
    }
  }
  return 0;
}

// Only version 12 touches the file, and that moves its position. A failed or short read leaves
// both outputs 0 and the header length is still returned.
int32_t GetFirstFormatHeaderLength(const LibPartFileHeader& header, int16_t refNum, int32_t* offsetOut,
                                   int32_t* lengthOut) {
  if (offsetOut != nullptr) *offsetOut = 0;
  if (lengthOut != nullptr) *lengthOut = 0;
  const bool windows = header.byteOrder == kLibOwnOrder;
  if (header.version > kFirstFormatMaxVersion) return kLibHeaderSize + std::max<int32_t>(header.dirSize, 0);
  if (header.version == 12) {
    char buf[kFirstFormatMaxHeader];
    int32_t got = kFirstFormatMaxHeader;
    if (tb::SetFPos(refNum, tb::fsFromStart, 0) == 0 && tb::FSRead(refNum, &got, buf) == 0 &&
        got == kFirstFormatMaxHeader) {
      if (!windows) SwapFirstFormatHeaderV12(buf, 12, true);
      const int32_t off = GetLongAt(buf + TableAt(12) + 8 * 7);
      const int32_t len = GetLongAt(buf + TableAt(12) + 8 * 7 + 4);
      if (len > 0) {
        if (offsetOut != nullptr) *offsetOut = off;
        if (lengthOut != nullptr) *lengthOut = len;
      }
    }
  }
  return FirstFormatHeaderSize(header.version < 1 ? 1 : header.version, windows);
}

int32_t WriteFirstFormatHeader(const LibPartFileHeader& header, tb::Handle directory, int32_t length, void* destination,
                               int32_t offset8, int32_t length8) {
  const int16_t v = header.version;
  const bool windows = header.byteOrder == kLibOwnOrder;
  const int32_t size = FirstFormatHeaderSize(v, windows);
  if (size == 0) return 0;
  char buf[kFirstFormatMaxHeader] = {};
  const int32_t word = windows ? 100 + v : v;
  buf[0] = static_cast<char>((word >> 8) & 0xFF);
  buf[1] = static_cast<char>(word & 0xFF);
  const int32_t table = TableAt(v);
  const int32_t pairs = PairsOf(v);
  const int32_t entries = directory != nullptr ? GetHdlSize(directory) / kLibDirEntrySize : 0;
  for (int32_t i = 0; i < pairs; ++i) {
    if (kPairTags[i] == 0) continue;
    // The first entry of the tag (for the binary data the one of sub-index 1 when there is one).
    LibSectDirEntry found{};
    // When no entry fits, found stays zero and the pair is written as 0, 0, which the reader takes
    // for an absent section.
    for (int32_t k = 0; k < entries; ++k) {
      LibSectDirEntry e;
      std::memcpy(&e, *directory + kLibDirEntrySize * k, sizeof e);
      if (e.tag != kPairTags[i] || e.length <= 0) continue;
      if (found.tag == 0 || (e.tag == kSect3DBN && e.subIndex == 1)) found = e;
    }
    PutLongAt(buf + table + 8 * i, found.offset);
    PutLongAt(buf + table + 8 * i + 4, found.length);
  }
  if (v == 12) {
    PutLongAt(buf + table + 8 * 7, offset8);
    PutLongAt(buf + table + 8 * 7 + 4, length8);
  }
  const int32_t nameAt = v >= 10 ? kV10Name : (v >= 5 && windows ? kV5Name : -1);
  if (nameAt > 0) {
    const size_t len = std::min<size_t>(strnlen(header.name, sizeof header.name), kLibPartNameMax);
    buf[nameAt] = static_cast<char>(len);
    std::memcpy(buf + nameAt + 1, header.name, len);
  }
  // This has to follow the last change to the buffer, since it converts the pairs, and the name
  // where there is one, in a single pass.
  if (!windows) SwapFirstFormatHeader(buf, size, v, false, false);
  // The full header length is returned even when fewer bytes are copied, so a null destination can
  // be used to ask for the size.
  if (destination != nullptr && length > 0) std::memcpy(destination, buf, static_cast<size_t>(std::min(length, size)));
  return size;
}
