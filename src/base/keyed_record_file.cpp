/*
 * Stores, finds and replaces typed records in an open file, and finds them in a file image in
 * memory. The layout is a 20-byte header, a directory with room for the full capacity, then the
 * data, which each entry reaches by its absolute offset. Nothing is cached between calls: a lookup
 * reads the header again, checks it, walks the directory and only then reads data. WriteRec opens
 * or closes gaps with the shift routines and then corrects the offsets of the entries whose data
 * moved. Header and entry fields are swapped on the way in and out, so in memory they are in host
 * order.
 */
#include "base/keyed_record_file.h"

#include <cstring>

#include "base/system_utils.h"
#include "platform/toolbox/files.h"
#include "platform/toolbox/memory.h"

namespace {

constexpr int16_t kDamaged = -1111;

int32_t Swap32(int32_t v) { return static_cast<int32_t>(__builtin_bswap32(static_cast<uint32_t>(v))); }

// A header that holds together with a file (or image) of `length` bytes.
bool HdrFits(const RecFileHdr& h, int64_t length) {
  if (h.capacity < 0 || h.count < 0 || h.count > h.capacity) return false;
  // Done in 64 bits, since the capacity is still unproven here. A capacity of 20 needs 20 + 20 *
  // 20 = 420 bytes. The -1 that FileLength gives on failure never passes.
  return kRecHeaderSize + int64_t{kRecEntrySize} * h.capacity <= length;
}

// An entry whose data lie inside the data area of a file (or image) of `length` bytes.
bool EntryFits(const RecEntry& e, const RecFileHdr& h, int64_t length) {
  int64_t dataStart = kRecHeaderSize + int64_t{kRecEntrySize} * h.capacity;
  // An empty record may sit exactly at the end: with capacity 20 and length 420, offset 420 and
  // size 0 fit. The sum is 64-bit because both numbers come unchecked from the file.
  return e.offset >= dataStart && e.size >= 0 && int64_t{e.offset} + e.size <= length;
}

// An entry index whose file offset is an int32.
bool EntryIndexFits(int32_t n) { return n >= 0 && n <= (INT32_MAX - kRecHeaderSize) / kRecEntrySize - 1; }

int16_t SeekRead(int16_t refNum, int32_t offset, int32_t size, void* data) {
  tb::OSErr err = tb::SetFPos(refNum, tb::fsFromStart, offset);
  if (err) return err;
  // FSRead takes the wanted count here and replaces it with the count really read, so it needs a
  // variable of its own.
  int32_t n = size;
  return tb::FSRead(refNum, &n, data);
}

int16_t SeekWrite(int16_t refNum, int32_t offset, int32_t size, const void* data) {
  tb::OSErr err = tb::SetFPos(refNum, tb::fsFromStart, offset);
  if (err) return err;
  int32_t n = size;
  return tb::FSWrite(refNum, &n, data);
}

int32_t FileLength(int16_t refNum) {
  int32_t eof = 0;
  return tb::GetEOF(refNum, &eof) == tb::noErr ? eof : -1;
}

// Asks for the whole length and halves the request until memory is found, so 1000 becomes 500,
// then 250. A smaller buffer only means more passes in the shift loops. The caller disposes of the
// result. Nil means that not even one byte could be had, or that want was not positive.
tb::Ptr NewShiftBuffer(int32_t want, int32_t* size) {
  int32_t n = want;
  while (n > 0) {
    tb::Ptr p = tb::NewPtr(n);
    if (p != nullptr) {
      *size = n;
      return p;
    }
    n /= 2;
  }
  *size = 0;
  return nullptr;
}

tb::Handle HandleOfBytes(const void* data, int32_t size) {
  tb::Handle h = tb::NewHandle(size);
  if (h != nullptr && size > 0) std::memcpy(*h, data, static_cast<size_t>(size));
  return h;
}

}  // namespace

void RecSwapShort(int16_t* value) {
  if (value) *value = static_cast<int16_t>(__builtin_bswap16(static_cast<uint16_t>(*value)));
}
void RecSwapLong(int32_t* value) {
  if (value) *value = Swap32(*value);
}
void RecSwapULong(uint32_t* value) {
  if (value) *value = __builtin_bswap32(*value);
}

// The swap is its own inverse, so one routine serves both reading and writing. It is
// unconditional, which fits the big-endian file only on a little-endian host.
void SwapRecFileHdr(RecFileHdr* h) {
  RecSwapLong(&h->type);
  RecSwapLong(&h->creator);
  RecSwapLong(&h->version);
  RecSwapLong(&h->capacity);
  RecSwapLong(&h->count);
}

void SwapRecEntry(RecEntry* e) {
  RecSwapLong(&e->type);
  RecSwapLong(&e->id);
  RecSwapLong(&e->offset);
  RecSwapLong(&e->size);
  RecSwapLong(&e->reserved);
}

int16_t ReadRecFileHdr(int16_t refNum, RecFileHdr* hdr) {
  int16_t err = SeekRead(refNum, 0, kRecHeaderSize, hdr);
  // Runs even after a failed read, so the caller must test the result before using any field.
  SwapRecFileHdr(hdr);
  return err;
}

int16_t WriteRecFileHdr(int16_t refNum, const RecFileHdr* hdr) {
  // A copy is swapped, so the caller's header stays in host order. WriteRec relies on this when it
  // uses h.count after writing the header.
  RecFileHdr be = *hdr;
  SwapRecFileHdr(&be);
  return SeekWrite(refNum, 0, kRecHeaderSize, &be);
}

int16_t ReadRecEntry(int16_t refNum, int32_t n, RecEntry* entry) {
  if (!EntryIndexFits(n)) return tb::paramErr;
  int16_t err = SeekRead(refNum, kRecHeaderSize + kRecEntrySize * n, kRecEntrySize, entry);
  SwapRecEntry(entry);
  return err;
}

int16_t WriteRecEntry(int16_t refNum, int32_t n, const RecEntry* entry) {
  if (!EntryIndexFits(n)) return tb::paramErr;
  RecEntry be = *entry;
  SwapRecEntry(&be);
  return SeekWrite(refNum, kRecHeaderSize + kRecEntrySize * n, kRecEntrySize, &be);
}

int16_t ReadRecData(int16_t refNum, int32_t offset, int32_t size, void* data) {
  return SeekRead(refNum, offset, size, data);
}

int16_t WriteRecData(int16_t refNum, int32_t offset, int32_t size, const void* data) {
  return SeekWrite(refNum, offset, size, data);
}

int32_t GetRecFileEnd(int16_t refNum) {
  // This moves the file mark, which is harmless here because SeekRead and SeekWrite set the mark
  // themselves first.
  if (tb::SetFPos(refNum, tb::fsFromLEOF, 0) != tb::noErr) return 0;
  int32_t pos = 0;
  tb::GetFPos(refNum, &pos);
  return pos;
}

int16_t ShiftRecFileUp(int16_t refNum, int32_t from, int32_t n) {
  int32_t end = GetRecFileEnd(refNum);
  int32_t left = end - from;
  // Tested in 64 bits before anything is touched, because end + n is used as a 32-bit file
  // position below.
  if (n > 0 && int64_t{end} + n > INT32_MAX) return tb::dskFulErr;
  if (left <= 0 || n <= 0) return 0;
  // The mark cannot pass the end of the file: the file grows first.
  int16_t grown = tb::SetEOF(refNum, end + n);
  if (grown) return grown;
  int32_t bufSize = 0;
  tb::Ptr buf = NewShiftBuffer(left, &bufSize);
  if (buf == nullptr) return tb::memFullErr;
  int16_t first = 0;
  int32_t pos = end;
  while (left > 0) {
    int32_t chunk = left < bufSize ? left : bufSize;
    // Works from the end backwards, so that no chunk overwrites bytes not yet read. With 600 bytes
    // from 420 to move up by 20 and a buffer of 300, the chunk at 720 goes to 740 first, then the
    // one at 420 goes to 440.
    pos -= chunk;
    int16_t err = ReadRecData(refNum, pos, chunk, buf);
    if (err == 0) err = WriteRecData(refNum, pos + n, chunk, buf);
    if (err && first == 0) first = err;
    left -= chunk;
  }
  tb::DisposePtr(buf);
  return first;
}

int16_t ShiftRecFileDown(int16_t refNum, int32_t from, int32_t n) {
  int32_t end = GetRecFileEnd(refNum);
  // Only the bytes behind the removed n have to move; when the gap reaches the end of the file
  // there are none. The file is not shortened, so unused bytes stay at its end.
  int32_t left = end - (from + n);
  if (left <= 0 || n <= 0) return 0;
  int32_t bufSize = 0;
  tb::Ptr buf = NewShiftBuffer(left, &bufSize);
  if (buf == nullptr) return tb::memFullErr;
  int16_t first = 0;
  int32_t pos = from + n;
  while (left > 0) {
    // Goes forwards, the mirror of ShiftRecFileUp: the target lies below the source, so a write
    // covers only bytes already read.
    int32_t chunk = left < bufSize ? left : bufSize;
    int16_t err = ReadRecData(refNum, pos, chunk, buf);
    if (err == 0) err = WriteRecData(refNum, pos - n, chunk, buf);
    if (err && first == 0) first = err;
    pos += chunk;
    left -= chunk;
  }
  tb::DisposePtr(buf);
  return first;
}

int16_t CreateRecFile(int16_t volume, int32_t folderId, const char* name, int32_t type, int32_t creator) {
  int16_t refNum = 0;
  int16_t err = OpenFileC(volume, folderId, name, 3, &refNum);
  if (err) return err;
  RecFileHdr h{type, creator, kRecFileVersion, kRecDirGrowth, 0};
  err = WriteRecFileHdr(refNum, &h);
  if (err == 0) {
    // The blank directory brings a new file to 420 bytes, the least that HdrFits accepts for a
    // capacity of 20.
    char zero[kRecEntrySize * kRecDirGrowth] = {};
    err = WriteRecData(refNum, kRecHeaderSize, sizeof zero, zero);
  }
  // The file is closed even after a failed write, whose error then takes precedence over that of
  // the close.
  int16_t cerr = tb::FSClose(refNum);
  return err ? err : cerr;
}

int16_t OpenRecFile(int16_t volume, int32_t folderId, const char* name, int32_t type, int32_t creator,
                    int16_t permission, int16_t* refNum) {
  *refNum = 0;
  int16_t ref = 0;
  int16_t err = OpenFileC(volume, folderId, name, permission, &ref);
  if (err) return err;
  RecFileHdr h{};
  err = ReadRecFileHdr(ref, &h);
  if (err) {
    tb::FSClose(ref);
    return err;
  }
  // A file of another type, creator or version gets the same code as a damaged one. It is closed
  // first, so no open reference is left behind, and *refNum stays 0.
  if (h.type != type || h.creator != creator || h.version != kRecFileVersion || !HdrFits(h, FileLength(ref))) {
    tb::FSClose(ref);
    return tb::fnfErr;
  }
  *refNum = ref;
  return 0;
}

int16_t CloseRecFile(int16_t refNum) { return tb::FSClose(refNum); }

// One directory walk answers three questions. With byId or byNumber the result is 1 or 0, and the
// entry is copied out on 1; with neither, it is the number of entries of that type. For entries of
// types A, B, A, asking for number 2 of type A gives the third entry. The first match decides, so
// one with a bad offset also hides any later duplicate.
int32_t FindRecEntry(int16_t refNum, int32_t type, bool byId, int16_t id, bool byNumber, int32_t n, RecEntry* entry) {
  RecFileHdr h{};
  int32_t length = FileLength(refNum);
  if (ReadRecFileHdr(refNum, &h) != 0 || !HdrFits(h, length)) return 0;
  int32_t found = 0;
  for (int32_t i = 0; i < h.count; ++i) {
    RecEntry e{};
    if (ReadRecEntry(refNum, i, &e) != 0) return 0;
    if (e.type != type) continue;
    ++found;
    if ((byId && e.id == id) || (byNumber && found == n)) {
      if (!EntryFits(e, h, length)) return 0;  // a record pointing outside its file is missing
      if (entry) *entry = e;
      return 1;
    }
  }
  return (byId || byNumber) ? 0 : found;
}

bool HasRec(int16_t refNum, int32_t type, int16_t id) {
  return FindRecEntry(refNum, type, true, id, false, 0, nullptr) == 1;
}

int32_t CountRecs(int16_t refNum, int32_t type) { return FindRecEntry(refNum, type, false, 0, false, 0, nullptr); }

namespace {
// The header is read again because an entry can be checked only against the capacity and the file
// length. Nil means a bad entry or a failure, while an empty record gives a handle of size 0.
tb::Handle ReadEntryData(int16_t refNum, const RecEntry& e) {
  RecFileHdr h{};
  if (ReadRecFileHdr(refNum, &h) != 0 || !EntryFits(e, h, FileLength(refNum))) return nullptr;
  tb::Handle data = tb::NewHandle(e.size);
  if (data == nullptr) return nullptr;
  if (e.size > 0 && ReadRecData(refNum, e.offset, e.size, *data) != 0) {
    tb::DisposeHandle(data);
    return nullptr;
  }
  return data;
}
}  // namespace

tb::Handle ReadRec(int16_t refNum, int32_t type, int16_t id) {
  RecEntry e{};
  if (FindRecEntry(refNum, type, true, id, false, 0, &e) != 1) return nullptr;
  return ReadEntryData(refNum, e);
}

tb::Handle ReadNthRec(int16_t refNum, int32_t type, int32_t n, int16_t* id) {
  if (n < 1) return nullptr;
  RecEntry e{};
  if (FindRecEntry(refNum, type, false, 0, true, n, &e) != 1) return nullptr;
  tb::Handle h = ReadEntryData(refNum, e);
  if (h != nullptr && id != nullptr) *id = static_cast<int16_t>(e.id);
  return h;
}

int16_t WriteRec(int16_t refNum, int32_t type, int16_t id, tb::Handle data) {
  // Nil data stores an empty record; *data is not touched when the size is 0.
  int32_t size = data != nullptr ? tb::GetHandleSize(data) : 0;
  if (size < 0) return tb::paramErr;
  RecFileHdr h{};
  int16_t err = ReadRecFileHdr(refNum, &h);
  if (err) return err;
  int32_t eof = FileLength(refNum);
  if (!HdrFits(h, eof)) return kDamaged;
  // The record of that type and id, if there is one. Every entry is checked before anything is
  // moved: the offsets of the others are shifted below, and a damaged one would be moved out of
  // range (or overflow) and take the rest of the file with it.
  int32_t index = -1;
  RecEntry old{};
  for (int32_t i = 0; i < h.count; ++i) {
    RecEntry e{};
    err = ReadRecEntry(refNum, i, &e);
    if (err) return err;
    if (!EntryFits(e, h, eof)) return kDamaged;
    if (index < 0 && e.type == type && e.id == id) {
      index = i;
      old = e;
    }
  }
  int16_t first = 0;
  // Remembers only the first error; the later steps still run.
  auto keep = [&first](int16_t e) {
    if (e && first == 0) first = e;
  };
  if (index >= 0) {
    // Space is made before the data is written, or the next record would be overwritten. When a
    // record at 420 grows from 100 to 130 bytes, the bytes from 420 on move up by 30 and an entry
    // at 520 becomes 550. When it shrinks to 60, the bytes from 520 on move down to 480.
    int32_t diff = size - old.size;
    // A shift that fails leaves the records where they were: the directory is not touched then.
    if (diff > 0) err = ShiftRecFileUp(refNum, old.offset, diff);
    else if (diff < 0) err = ShiftRecFileDown(refNum, old.offset + size, -diff);
    if (err) return err;
    if (size > 0) keep(WriteRecData(refNum, old.offset, size, *data));
    if (diff != 0) {
      // The entries whose data moved. Growing moves everything from the record's own offset up: a
      // record stored at that same offset after an empty one moved with it. Empty records at that
      // offset stay at the start of the grown record (moved, they would lie inside it, and a later
      // growth of theirs would split it). Shrinking moves only what lay behind the old record's end.
      for (int32_t i = 0; i < h.count; ++i) {
        RecEntry e{};
        keep(ReadRecEntry(refNum, i, &e));
        bool moved = diff > 0 ? e.offset > old.offset || (e.offset == old.offset && e.size > 0)
                              : e.offset >= old.offset + old.size;
        if (i == index) {
          e.size = size;
        } else if (moved) {
          e.offset += diff;
        } else {
          continue;
        }
        keep(WriteRecEntry(refNum, i, &e));
      }
    }
    return first;
  }
  // The directory lies in front of the data, so room for 20 more entries pushes all data up by 400
  // bytes. A full directory of 20 ends at 420: the data there moves to 820, and each offset grows
  // by 400 to match.
  if (h.count == h.capacity) {
    int32_t growth = kRecEntrySize * kRecDirGrowth;
    err = ShiftRecFileUp(refNum, kRecHeaderSize + kRecEntrySize * h.count, growth);
    if (err) return err;
    for (int32_t i = 0; i < h.count; ++i) {
      RecEntry e{};
      keep(ReadRecEntry(refNum, i, &e));
      e.offset += growth;
      keep(WriteRecEntry(refNum, i, &e));
    }
    // The opened gap can still hold old record bytes, so it is overwritten with zeroed entries.
    RecEntry blank{};
    for (int32_t i = h.count; i < h.count + kRecDirGrowth; ++i) keep(WriteRecEntry(refNum, i, &blank));
    h.capacity += kRecDirGrowth;
  }
  ++h.count;
  keep(WriteRecFileHdr(refNum, &h));
  // New data goes to the end of the file; bytes left over from an earlier shrink are not reused.
  int32_t end = GetRecFileEnd(refNum);
  if (size > 0) keep(WriteRecData(refNum, end, size, *data));
  RecEntry e{type, id, end, size, 0};
  keep(WriteRecEntry(refNum, h.count - 1, &e));
  return first;
}

void GetRecFileStr(int16_t refNum, int16_t id, int32_t n, char* text) {
  if (text == nullptr) return;
  text[0] = 0;
  tb::Handle h = ReadRec(refNum, static_cast<int32_t>(tb::FourCC("str#")), id);
  if (h == nullptr) return;
  int32_t size = tb::GetHandleSize(h);
  const auto* p = reinterpret_cast<const unsigned char*>(*h);
  // The record holds a big-endian 16-bit count, then zero-terminated strings. For the bytes 00 02
  // 61 62 00 63 00 and n = 2, the scan starts at 2, finds the zero at 4 and stops at 5, which
  // yields "c".
  if (size >= 2 && n >= 1 && n <= ((p[0] << 8) | p[1])) {
    int32_t off = 2;
    for (int32_t i = 1; i < n && off < size; ++i) {
      const void* z = std::memchr(p + off, 0, static_cast<size_t>(size - off));
      off = z ? static_cast<int32_t>(static_cast<const unsigned char*>(z) - p) + 1 : size;
    }
    if (off < size) {
      // An item without a terminator runs to the end of the record. The limit of 255 leaves room
      // for the closing zero in the caller's 256 bytes.
      const void* z = std::memchr(p + off, 0, static_cast<size_t>(size - off));
      size_t len = z ? static_cast<size_t>(static_cast<const unsigned char*>(z) - (p + off))
                     : static_cast<size_t>(size - off);
      if (len > 255) len = 255;
      std::memcpy(text, p + off, len);
      text[len] = 0;
    }
  }
  tb::DisposeHandle(h);
}

// The counterpart of FindRecEntry with the same three modes, where the handle's size takes the
// place of the file length. Header and entries are copied out before the swap, so the image itself
// stays big-endian.
int32_t FindRecEntryInHdl(tb::Handle image, int32_t type, bool byId, int16_t id, bool byNumber, int32_t n,
                          RecEntry* entry) {
  if (image == nullptr || *image == nullptr) return 0;
  int32_t size = tb::GetHandleSize(image);
  if (size < kRecHeaderSize) return 0;
  RecFileHdr h{};
  std::memcpy(&h, *image, sizeof h);
  SwapRecFileHdr(&h);
  // From here on the whole directory is known to lie inside the handle, so the loop can copy
  // entries without testing each position.
  if (!HdrFits(h, size)) return 0;
  int32_t found = 0;
  for (int32_t i = 0; i < h.count; ++i) {
    RecEntry e{};
    std::memcpy(&e, *image + kRecHeaderSize + kRecEntrySize * i, sizeof e);
    SwapRecEntry(&e);
    if (e.type != type) continue;
    ++found;
    if ((byId && e.id == id) || (byNumber && found == n)) {
      if (!EntryFits(e, h, size)) return 0;
      if (entry) *entry = e;
      return 1;
    }
  }
  return (byId || byNumber) ? 0 : found;
}

int32_t CountRecsInHdl(tb::Handle image, int32_t type) {
  return FindRecEntryInHdl(image, type, false, 0, false, 0, nullptr);
}

tb::Handle ReadRecInHdl(tb::Handle image, int32_t type, int16_t id) {
  RecEntry e{};
  if (FindRecEntryInHdl(image, type, true, id, false, 0, &e) != 1) return nullptr;
  return HandleOfBytes(*image + e.offset, e.size);
}

tb::Handle ReadNthRecInHdl(tb::Handle image, int32_t type, int32_t n, int16_t* id) {
  if (n < 1) return nullptr;
  RecEntry e{};
  if (FindRecEntryInHdl(image, type, false, 0, true, n, &e) != 1) return nullptr;
  tb::Handle h = HandleOfBytes(*image + e.offset, e.size);
  if (h != nullptr && id != nullptr) *id = static_cast<int16_t>(e.id);
  return h;
}
