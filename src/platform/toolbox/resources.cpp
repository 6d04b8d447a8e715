/*
 * Keeps a chain of open resource files, each held in memory as its raw fork image plus a list of
 * entries parsed from it. Lookups walk the chain from the current file towards the oldest and load
 * bytes into handles on demand, while edits only mark entries and files as changed. The fork is
 * rebuilt as a whole when a changed, writable file is updated or closed. The chain, the current
 * file, the load switch and the last error are globals shared by all calls. The first lookup or
 * open also opens the program's own files.
 */
#include "platform/toolbox/resources.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "platform/toolbox/files.h"
#include "platform/toolbox/intl.h"
#include "platform/toolbox/memory.h"

namespace tb {
namespace {

constexpr int64_t kHeaderSize = 16;
constexpr int64_t kDataStart = 256;  // header and the reserved block before the data, as is usual
constexpr int64_t kMapHeaderSize = 28;
constexpr int64_t kTypeEntrySize = 8;
constexpr int64_t kRefEntrySize = 12;
constexpr int64_t kMaxDataOffset = 0xFFFFFF;  // data offsets are 24-bit

// One resource of a file. Its bytes can be in up to three places: the handle, the pending string
// and the fork image. EntryBytes decides which of them counts.
struct ResEntry {
  ResType type = 0;
  int16_t id = 0;
  uint8_t attrs = 0;
  bool hasName = false;
  std::string name;
  int64_t dataOff = -1;  // offset of the length word in the data area of `image`; -1 when not on disk
  int32_t diskLen = 0;
  // Null until the resource is first asked for. It can also be a handle with a null master
  // pointer, when the block was purged or loading was switched off.
  Handle h = nullptr;
  bool hasPending = false;  // bytes given by WriteResource, not yet in the file
  std::string pending;
};

struct ResFile {
  int16_t refNum = 0;  // the fork's reference number
  bool dataFork = false;
  bool writable = false;
  // Set when the entries or attributes differ from the fork on disk; WriteFile clears it after a
  // full successful write.
  bool dirty = false;
  int16_t attrs = 0;
  std::string hostPath;
  std::string image;  // the fork as read or last written
  // Position of the data area within image. An entry's bytes start at dataStart + dataOff + 4,
  // after the length word.
  int64_t dataStart = 0;
  int64_t dataLen = 0;
  std::vector<ResEntry> entries;
};

std::vector<ResFile> gFiles;  // the chain, oldest first
bool gLaunched = false;
int16_t gCurApRefNum = 0;  // the program's own resource file once it is open
// Reference number of the current file, where searches start and AddResource puts new entries; 0
// means none was chosen.
int16_t gCur = 0;
OSErr gResErr = noErr;
// When false, LoadEntry hands out empty handles instead of reading bytes.
bool gResLoad = true;

// Reads without a range check, so the caller must have made sure that off + 4 lies within the
// string. The bytes are widened to unsigned 32 bits first, because shifting a promoted int by 24
// could run into the sign bit.
uint32_t BE32(const std::string& s, int64_t off) {
  const auto* p = reinterpret_cast<const unsigned char*>(s.data() + off);
  return (uint32_t{p[0]} << 24) | (uint32_t{p[1]} << 16) | (uint32_t{p[2]} << 8) | p[3];
}
uint16_t BE16(const std::string& s, int64_t off) {
  const auto* p = reinterpret_cast<const unsigned char*>(s.data() + off);
  return static_cast<uint16_t>((p[0] << 8) | p[1]);
}
void PutBE32(std::string& s, uint32_t v) {
  s += static_cast<char>(v >> 24);
  s += static_cast<char>(v >> 16);
  s += static_cast<char>(v >> 8);
  s += static_cast<char>(v);
}
void PutBE16(std::string& s, uint16_t v) {
  s += static_cast<char>(v >> 8);
  s += static_cast<char>(v);
}

int IndexOfRef(int16_t refNum) {
  for (size_t i = 0; i < gFiles.size(); ++i) {
    if (gFiles[i].refNum == refNum) return static_cast<int>(i);
  }
  return -1;
}

// The pointer goes into gFiles and is good only until a file is opened, closed or moved in the
// chain.
ResFile* FileOfRef(int16_t refNum) {
  int i = IndexOfRef(refNum);
  return i < 0 ? nullptr : &gFiles[static_cast<size_t>(i)];
}

// An entry can still hold a handle that was disposed of elsewhere or lost its resource bit. The
// entry's handle is used or freed only after this test, so a stale one is treated as not loaded.
bool IsLiveResHandle(Handle h) {
  return h != nullptr && IsValidHandle(h) && (HGetState(h) & kHandleResourceBit) != 0;
}

// Finds the file and entry of a resource handle.
bool FindHandle(Handle h, ResFile** file, ResEntry** entry) {
  if (h == nullptr) return false;
  for (ResFile& f : gFiles) {
    for (ResEntry& e : f.entries) {
      if (e.h == h) {
        if (file) *file = &f;
        if (entry) *entry = &e;
        return true;
      }
    }
  }
  return false;
}

// Parses and checks a resource fork image; false when anything points outside it.
bool ParseImage(ResFile* rf) {
  const std::string& img = rf->image;
  int64_t size = static_cast<int64_t>(img.size());
  if (size < kHeaderSize) return false;
  int64_t dataOff = BE32(img, 0);
  int64_t mapOff = BE32(img, 4);
  int64_t dataLen = BE32(img, 8);
  int64_t mapLen = BE32(img, 12);
  // The sums are made in 64 bits, so two large 32-bit header fields cannot wrap round and pass.
  // The shortest map is 30 bytes: the 28-byte map header and the 2-byte type count.
  if (dataOff + dataLen > size || mapOff + mapLen > size || mapLen < kMapHeaderSize + 2) return false;
  if (dataOff < kHeaderSize && dataLen > 0) return false;
  int64_t typeListOff = BE16(img, mapOff + 24);
  int64_t nameListOff = BE16(img, mapOff + 26);
  if (typeListOff + 2 > mapLen || nameListOff > mapLen) return false;
  rf->attrs = static_cast<int16_t>(BE16(img, mapOff + 22));
  int64_t typeList = mapOff + typeListOff;
  // Counts are stored as one less than the real number, here and in each type entry: a stored 0
  // means one type.
  int64_t typeCount = static_cast<int64_t>(BE16(img, typeList)) + 1;
  if (BE16(img, typeList) == 0xFFFF) typeCount = 0;  // an empty map stores -1
  if (typeList + 2 + typeCount * kTypeEntrySize > mapOff + mapLen) return false;
  int64_t nameList = mapOff + nameListOff;
  // Entries are gathered here and moved into rf at the end, so a fork that fails halfway leaves no
  // partial list.
  std::vector<ResEntry> entries;
  for (int64_t t = 0; t < typeCount; ++t) {
    int64_t te = typeList + 2 + t * kTypeEntrySize;
    ResType type = BE32(img, te);
    int64_t count = static_cast<int64_t>(BE16(img, te + 4)) + 1;
    // Reference list offsets count from the start of the type list, not from the start of the map.
    int64_t refList = typeList + BE16(img, te + 6);
    if (refList + count * kRefEntrySize > mapOff + mapLen) return false;
    for (int64_t r = 0; r < count; ++r) {
      int64_t re = refList + r * kRefEntrySize;
      ResEntry e;
      e.type = type;
      e.id = static_cast<int16_t>(BE16(img, re));
      uint16_t nameOff = BE16(img, re + 2);
      e.attrs = static_cast<uint8_t>(img[static_cast<size_t>(re + 4)]);
      // One 32-bit word holds the attributes in its top byte and the data offset in the lower 24
      // bits: 0x20000100 gives attributes 0x20 and offset 0x100.
      int64_t off = BE32(img, re + 4) & 0xFFFFFF;
      if (off + 4 > dataLen) return false;
      int64_t len = BE32(img, dataOff + off);
      // The check above ensured off + 4 <= dataLen, so the right side is not negative. A resource
      // may end exactly at the end of the data area.
      if (len > dataLen - off - 4) return false;
      e.dataOff = off;
      e.diskLen = static_cast<int32_t>(len);
      // 0xFFFF marks a resource without a name; another value is an offset into the name list,
      // where a length byte precedes the characters.
      if (nameOff != 0xFFFF) {
        int64_t np = nameList + nameOff;
        if (np + 1 > mapOff + mapLen) return false;
        int64_t nl = static_cast<unsigned char>(img[static_cast<size_t>(np)]);
        if (np + 1 + nl > mapOff + mapLen) return false;
        e.hasName = true;
        e.name = img.substr(static_cast<size_t>(np + 1), static_cast<size_t>(nl));
      }
      // The changed bit describes a handle in memory, so a value left on disk must not make a
      // freshly read entry look edited.
      e.attrs = static_cast<uint8_t>(e.attrs & ~resChanged);
      entries.push_back(std::move(e));
    }
  }
  rf->dataStart = dataOff;
  rf->dataLen = dataLen;
  rf->entries = std::move(entries);
  return true;
}

// Builds the smallest fork that ParseImage accepts: 256 bytes of header and reserved space, then a
// 30-byte map, 286 bytes in all. The data length is 0 and the type count is 0xFFFF, which stands
// for no types.
std::string EmptyImage() {
  std::string img(static_cast<size_t>(kDataStart), '\0');
  int64_t mapOff = kDataStart;
  std::string map;
  PutBE32(map, static_cast<uint32_t>(kDataStart));
  PutBE32(map, static_cast<uint32_t>(mapOff));
  PutBE32(map, 0);
  PutBE32(map, static_cast<uint32_t>(kMapHeaderSize + 2));
  PutBE32(map, 0);
  PutBE16(map, 0);
  PutBE16(map, 0);
  PutBE16(map, static_cast<uint16_t>(kMapHeaderSize));
  PutBE16(map, static_cast<uint16_t>(kMapHeaderSize + 2));
  PutBE16(map, 0xFFFF);
  // The map starts with the same 16 header bytes as the fork, so they are written once and copied
  // to the front.
  std::memcpy(img.data(), map.data(), 16);
  return img + map;
}

// The bytes of an entry as they are now: the handle when it is changed (or new), else what
// WriteResource left, else the bytes on disk.
bool EntryBytes(const ResFile& rf, const ResEntry& e, std::string* out) {
  // A changed handle is the newest version. If its block was purged the master pointer is null and
  // the older sources are tried.
  if ((e.attrs & resChanged) && IsLiveResHandle(e.h) && *e.h != nullptr) {
    out->assign(*e.h, static_cast<size_t>(GetHandleSize(e.h)));
    return true;
  }
  if (e.hasPending) {
    *out = e.pending;
    return true;
  }
  if (e.dataOff >= 0) {
    // The 4 skips the length word in front of the data.
    out->assign(rf.image, static_cast<size_t>(rf.dataStart + e.dataOff + 4), static_cast<size_t>(e.diskLen));
    return true;
  }
  // Reached by an entry that was neither saved nor marked changed: the handle is its only source.
  if (IsLiveResHandle(e.h) && *e.h != nullptr) {
    out->assign(*e.h, static_cast<size_t>(GetHandleSize(e.h)));
    return true;
  }
  return false;
}

// Rebuilds the whole fork from the entries and writes it.
OSErr WriteFile(ResFile* rf) {
  // Types are listed in order of first appearance, and each reference list keeps the order of the
  // entries, so indexes within a type stay the same after a reload.
  std::vector<ResType> types;
  for (const ResEntry& e : rf->entries) {
    if (std::find(types.begin(), types.end(), e.type) == types.end()) types.push_back(e.type);
  }
  std::string data;
  std::string names;
  std::vector<int64_t> offs(rf->entries.size(), 0);
  std::vector<int32_t> lens(rf->entries.size(), 0);
  std::vector<int64_t> nameOffs(rf->entries.size(), -1);
  for (size_t i = 0; i < rf->entries.size(); ++i) {
    const ResEntry& e = rf->entries[i];
    std::string bytes;
    EntryBytes(*rf, e, &bytes);
    // Only the start of a resource has to fit in 24 bits, so the check comes before its bytes are
    // added and the last resource may run past the limit.
    if (static_cast<int64_t>(data.size()) > kMaxDataOffset) return addResFailed;
    offs[i] = static_cast<int64_t>(data.size());
    lens[i] = static_cast<int32_t>(bytes.size());
    PutBE32(data, static_cast<uint32_t>(bytes.size()));
    data += bytes;
    if (e.hasName) {
      // Name offset 0xFFFF is taken by "no name", so 0xFFFE is the highest usable one.
      if (names.size() > 0xFFFE) return addResFailed;
      nameOffs[i] = static_cast<int64_t>(names.size());
      // The length byte can hold at most 255, so the length and the characters are cut alike.
      names += static_cast<char>(std::min<size_t>(e.name.size(), 255));
      names += e.name.substr(0, 255);
    }
  }
  std::string map;
  int64_t typeListSize = 2 + static_cast<int64_t>(types.size()) * kTypeEntrySize;
  int64_t refListsSize = static_cast<int64_t>(rf->entries.size()) * kRefEntrySize;
  // With one unnamed 5-byte resource the data area is 4 + 5 = 9 bytes, the type list 2 + 8 = 10
  // and the reference list 12. The name list then starts at 28 + 10 + 12 = 50 in the map, the map
  // starts at 256 + 9 = 265 and the fork is 315 bytes long.
  int64_t nameListOff = kMapHeaderSize + typeListSize + refListsSize;
  if (nameListOff > 0xFFFF) return addResFailed;
  int64_t mapLen = nameListOff + static_cast<int64_t>(names.size());
  int64_t mapOff = kDataStart + static_cast<int64_t>(data.size());
  std::string header;
  PutBE32(header, static_cast<uint32_t>(kDataStart));
  PutBE32(header, static_cast<uint32_t>(mapOff));
  PutBE32(header, static_cast<uint32_t>(data.size()));
  PutBE32(header, static_cast<uint32_t>(mapLen));
  map += header;
  PutBE32(map, 0);
  PutBE16(map, 0);
  PutBE16(map, static_cast<uint16_t>(rf->attrs & ~(mapChanged)));
  PutBE16(map, static_cast<uint16_t>(kMapHeaderSize));
  PutBE16(map, static_cast<uint16_t>(nameListOff));
  PutBE16(map, static_cast<uint16_t>(types.size() - 1));  // -1 (0xFFFF) for an empty map
  std::string refs;
  int64_t refBase = typeListSize;  // reference lists follow the type list; offsets from its start
  for (ResType t : types) {
    int64_t count = 0;
    // References are collected in their own string while type entries go straight into map, so the
    // start of this list is the type list size plus the references gathered so far. The first type
    // of a file with two types gets 2 + 16 = 18.
    int64_t first = refBase + static_cast<int64_t>(refs.size());
    for (size_t i = 0; i < rf->entries.size(); ++i) {
      const ResEntry& e = rf->entries[i];
      if (e.type != t) continue;
      ++count;
      PutBE16(refs, static_cast<uint16_t>(e.id));
      PutBE16(refs, nameOffs[i] < 0 ? 0xFFFF : static_cast<uint16_t>(nameOffs[i]));
      PutBE32(refs, (static_cast<uint32_t>(e.attrs & ~resChanged) << 24) | static_cast<uint32_t>(offs[i]));
      PutBE32(refs, 0);
    }
    PutBE32(map, t);
    PutBE16(map, static_cast<uint16_t>(count - 1));
    PutBE16(map, static_cast<uint16_t>(first));
  }
  map += refs;
  map += names;
  std::string img = header;
  img.resize(static_cast<size_t>(kDataStart), '\0');
  img += data;
  img += map;

  OSErr err = SetFPos(rf->refNum, fsFromStart, 0);
  int32_t count = static_cast<int32_t>(img.size());
  if (err == noErr) err = FSWrite(rf->refNum, &count, img.data());
  // A rebuilt fork can be shorter than the old one; setting the end after the write cuts off the
  // old tail.
  if (err == noErr) err = SetEOF(rf->refNum, static_cast<int32_t>(img.size()));
  if (err) return err;
  // The image and the offsets change together, and only after the whole write succeeded. Until
  // then EntryBytes still needs the old image with the old offsets, and a failed write leaves the
  // changed and pending marks for another try.
  rf->image = std::move(img);
  rf->dataStart = kDataStart;
  rf->dataLen = static_cast<int64_t>(data.size());
  for (size_t i = 0; i < rf->entries.size(); ++i) {
    ResEntry& e = rf->entries[i];
    e.dataOff = offs[i];
    e.diskLen = lens[i];
    e.hasPending = false;
    e.pending.clear();
    e.attrs = static_cast<uint8_t>(e.attrs & ~resChanged);
  }
  rf->dirty = false;
  return noErr;
}

// Frees the handles the file owns but keeps the entries; CloseResFile erases those along with the
// file. Handles that callers took from this file are no longer valid afterwards.
void DisposeEntries(ResFile* rf) {
  for (ResEntry& e : rf->entries) {
    if (IsLiveResHandle(e.h)) {
      HClrRBit(e.h);
      DisposeHandle(e.h);
    }
    e.h = nullptr;
  }
}

// Loads the entry's bytes into a handle (a new one, or the entry's purged one).
Handle LoadEntry(ResFile* rf, ResEntry* e) {
  // A loaded resource is handed out again as it is, so repeated calls return the same handle with
  // its edits.
  if (IsLiveResHandle(e->h) && *e->h != nullptr) return e->h;
  if (!gResLoad) {
    // With loading off the caller gets a handle without a block. The resource bit makes it count
    // as live, so LoadResource can fill that same handle later.
    if (!IsLiveResHandle(e->h)) {
      e->h = NewEmptyHandle();
      if (e->h == nullptr) {
        gResErr = memFullErr;
        return nullptr;
      }
      HSetRBit(e->h);
    }
    return e->h;
  }
  std::string bytes;
  if (!EntryBytes(*rf, *e, &bytes)) {
    gResErr = resNotFound;
    return nullptr;
  }
  // A purged handle is refilled in place, so copies of it held by callers point to the data again.
  // A stale one is replaced by a new handle.
  Handle h = IsLiveResHandle(e->h) ? e->h : nullptr;
  if (h != nullptr) {
    ReallocateHandle(h, static_cast<Size>(bytes.size()));
    if (MemError() != noErr) {
      gResErr = MemError();
      return nullptr;
    }
  } else {
    h = NewHandle(static_cast<Size>(bytes.size()));
    if (h == nullptr) {
      gResErr = MemError() ? MemError() : memFullErr;
      return nullptr;
    }
  }
  // An empty resource is valid and gives a zero-length handle; there is nothing to copy.
  if (!bytes.empty()) std::memcpy(*h, bytes.data(), bytes.size());
  HSetRBit(h);
  // Attributes take effect on the handle only here, when bytes are loaded; a later SetResAttrs
  // does not touch a handle that is already in memory.
  if (e->attrs & resPurgeable) HPurge(h);
  if (e->attrs & resLocked) HLock(h);
  e->h = h;
  return h;
}

// Search order: the current file, then the files opened before it.
void Launch();

// Loads and returns the first entry for which match is true. With files A, B, C opened in that
// order and B current, it looks in B, then A, and not in C; with oneFile it looks in B alone.
// Callers that only count pass a match that returns false, which visits the entries without
// loading them.
template <typename Fn>
Handle SearchChain(bool oneFile, Fn match) {
  Launch();
  gResErr = noErr;
  int start = IndexOfRef(gCur);
  // If the current reference names no open file, the search starts at the newest one. With no
  // files at all start is -1 and the loop is skipped.
  if (start < 0) start = static_cast<int>(gFiles.size()) - 1;
  for (int i = start; i >= 0; --i) {
    ResFile& rf = gFiles[static_cast<size_t>(i)];
    for (ResEntry& e : rf.entries) {
      if (match(e)) return LoadEntry(&rf, &e);
    }
    if (oneFile) break;
  }
  gResErr = resNotFound;
  return nullptr;
}

// Opens a fork, parses it and makes it the current file at the end of the chain. The reference
// number is returned, or -1 with the reason in gResErr; the chain is changed only once parsing
// succeeded.
int16_t OpenFork(int16_t vRefNum, int32_t dirID, ConstStringPtr fileName, int8_t permission, bool dataFork) {
  Launch();
  gResErr = noErr;
  std::string path;
  OSErr err = DirIDToHostPath(vRefNum, dirID, fileName, &path);
  if (err) {
    gResErr = err;
    return -1;
  }
  for (ResFile& f : gFiles) {
    // A fork that is already open is not opened twice: its existing reference becomes current,
    // whatever permission was asked for. Two entry lists for one fork would overwrite each other's
    // changes.
    if (f.hostPath == path && f.dataFork == dataFork) {
      gCur = f.refNum;
      return f.refNum;
    }
  }
  int16_t ref = 0;
  int8_t perm = permission;
  // fsCurPerm means the best access to be had: read and write first, and read only if that is
  // refused for lack of permission, a locked volume or another writer. Other errors are not
  // retried.
  if (perm == fsCurPerm) {
    err = dataFork ? HOpenDF(vRefNum, dirID, fileName, fsRdWrPerm, &ref)
                   : HOpenRF(vRefNum, dirID, fileName, fsRdWrPerm, &ref);
    perm = fsRdWrPerm;
    if (err == permErr || err == wPrErr || err == opWrErr) {
      perm = fsRdPerm;
      err = dataFork ? HOpenDF(vRefNum, dirID, fileName, perm, &ref) : HOpenRF(vRefNum, dirID, fileName, perm, &ref);
    }
  } else {
    err = dataFork ? HOpenDF(vRefNum, dirID, fileName, perm, &ref) : HOpenRF(vRefNum, dirID, fileName, perm, &ref);
  }
  if (err) {
    gResErr = err;
    return -1;
  }
  ResFile rf;
  rf.refNum = ref;
  rf.dataFork = dataFork;
  rf.writable = perm != fsRdPerm;
  rf.hostPath = path;
  int32_t len = 0;
  err = GetEOF(ref, &len);
  // A fork of length zero has no map, so it is reported as eofErr and not parsed.
  if (err == noErr && len == 0) err = eofErr;
  if (err == noErr) {
    rf.image.resize(static_cast<size_t>(len));
    int32_t count = len;
    err = SetFPos(ref, fsFromStart, 0);
    if (err == noErr) err = FSRead(ref, &count, rf.image.data());
    if (err == noErr && !ParseImage(&rf)) err = mapReadErr;
  }
  if (err) {
    FSClose(ref);
    gResErr = err;
    return -1;
  }
  // CanChange and GetResFileAttrs then see the file as read-only, even if the map on disk does not
  // say so.
  if (!rf.writable) rf.attrs = static_cast<int16_t>(rf.attrs | mapReadOnly);
  gFiles.push_back(std::move(rf));
  gCur = ref;
  return ref;
}

// Writes an empty map into a fork that has no bytes yet. A fork with content is left alone and
// reported as dupFNErr.
OSErr CreateFork(int16_t vRefNum, int32_t dirID, ConstStringPtr fileName, bool dataFork, OSType creator,
                 OSType type) {
  OSErr err = HCreate(vRefNum, dirID, fileName, creator, type);
  // The file may exist already while the wanted fork is still empty, so dupFNErr is no reason to
  // stop here.
  if (err != noErr && err != dupFNErr) return err;
  int16_t ref = 0;
  err = dataFork ? HOpenDF(vRefNum, dirID, fileName, fsRdWrPerm, &ref)
                 : HOpenRF(vRefNum, dirID, fileName, fsRdWrPerm, &ref);
  if (err) return err;
  int32_t len = 0;
  err = GetEOF(ref, &len);
  if (err == noErr && len > 0) err = dupFNErr;
  if (err == noErr) {
    std::string img = EmptyImage();
    int32_t count = static_cast<int32_t>(img.size());
    err = FSWrite(ref, &count, img.data());
  }
  // The fork is closed on failure too, and the earlier error wins over the one from closing.
  OSErr cerr = FSClose(ref);
  return err ? err : cerr;
}

// Two things can forbid a change: the way the file was opened, and the read-only bit of its map,
// which counts even for a file opened for writing. Sets wrPermErr when it returns false.
bool CanChange(ResFile* rf) {
  if (!rf->writable || (rf->attrs & mapReadOnly)) {
    gResErr = wrPermErr;
    return false;
  }
  return true;
}

// The program's own resource files are open from the start, as an application's resources are when
// it is launched: the first use of the Resource Manager opens them.
void Launch() {
  if (gLaunched) return;
  // The flag is set before the files are opened, because opening them goes through OpenFork, which
  // calls Launch again.
  gLaunched = true;
  OpenProgramResFiles();
  // A failure to open the program's files is dropped here, so it does not show up as the error of
  // the unrelated call that came first.
  gResErr = noErr;
}

}  // namespace

OSErr ResError() { return gResErr; }
void SetResError(OSErr err) { gResErr = err; }

int16_t HOpenResFile(int16_t vRefNum, int32_t dirID, ConstStringPtr fileName, int8_t permission) {
  return OpenFork(vRefNum, dirID, fileName, permission, false);
}

int16_t HOpenDataResFile(int16_t vRefNum, int32_t dirID, ConstStringPtr fileName, int8_t permission) {
  return OpenFork(vRefNum, dirID, fileName, permission, true);
}

void HCreateResFile(int16_t vRefNum, int32_t dirID, ConstStringPtr fileName) {
  gResErr = CreateFork(vRefNum, dirID, fileName, false, 0, 0);
}

OSErr HCreateDataResFile(int16_t vRefNum, int32_t dirID, ConstStringPtr fileName) {
  gResErr = CreateFork(vRefNum, dirID, fileName, true, 0, 0);
  return gResErr;
}

int16_t FSpOpenResFile(const FSSpec* spec, int8_t permission) {
  if (spec == nullptr) {
    gResErr = paramErr;
    return -1;
  }
  return HOpenResFile(spec->vRefNum, spec->parID, spec->name, permission);
}

void FSpCreateResFile(const FSSpec* spec, OSType creator, OSType fileType, int16_t) {
  if (spec == nullptr) {
    gResErr = paramErr;
    return;
  }
  gResErr = CreateFork(spec->vRefNum, spec->parID, spec->name, false, creator, fileType);
}

// Writes a changed file without closing it, so its handles stay valid. A file with nothing to
// write gives noErr.
void UpdateResFile(int16_t refNum) {
  ResFile* rf = FileOfRef(refNum);
  if (rf == nullptr) {
    gResErr = resFNotFound;
    return;
  }
  gResErr = noErr;
  if (rf->dirty && rf->writable) gResErr = WriteFile(rf);
}

void CloseResFile(int16_t refNum) {
  int idx = IndexOfRef(refNum);
  if (idx < 0) {
    gResErr = resFNotFound;
    return;
  }
  ResFile& rf = gFiles[static_cast<size_t>(idx)];
  // A failed write does not keep the file open: handles, fork and chain entry go all the same, and
  // the write error is the one reported.
  OSErr err = noErr;
  if (rf.dirty && rf.writable) err = WriteFile(&rf);
  DisposeEntries(&rf);
  OSErr cerr = FSClose(rf.refNum);
  // This ends the life of rf, so the code below uses refNum instead.
  gFiles.erase(gFiles.begin() + idx);
  if (gCur == refNum) gCur = gFiles.empty() ? 0 : gFiles.back().refNum;
  if (gCurApRefNum == refNum) gCurApRefNum = 0;
  gResErr = err ? err : cerr;
}

void UseResFile(int16_t refNum) {
  // Zero is accepted and means no particular file: searches then begin at the newest one, while
  // AddResource fails for want of a current file.
  if (refNum == 0 || FileOfRef(refNum) != nullptr) {
    gCur = refNum;
    gResErr = noErr;
  } else {
    gResErr = resFNotFound;
  }
}

int16_t CurResFile() {
  Launch();
  return gCur;
}

int16_t HomeResFile(Handle theResource) {
  ResFile* rf = nullptr;
  if (!FindHandle(theResource, &rf, nullptr)) {
    gResErr = resNotFound;
    return -1;
  }
  gResErr = noErr;
  return rf->refNum;
}

int16_t GetResFileAttrs(int16_t refNum) {
  ResFile* rf = FileOfRef(refNum);
  if (rf == nullptr) {
    gResErr = resFNotFound;
    return 0;
  }
  gResErr = noErr;
  // The changed state is kept in dirty, not in attrs, and is merged in only for the caller.
  return static_cast<int16_t>(rf->attrs | (rf->dirty ? mapChanged : 0));
}

void SetResFileAttrs(int16_t refNum, int16_t attrs) {
  ResFile* rf = FileOfRef(refNum);
  if (rf == nullptr) {
    gResErr = resFNotFound;
    return;
  }
  rf->attrs = static_cast<int16_t>(attrs & ~mapChanged);
  // Clearing the read-only bit cannot make a file writable that was opened for reading only.
  if (!rf->writable) rf->attrs = static_cast<int16_t>(rf->attrs | mapReadOnly);
  // The bit can only set dirty. Leaving it out does not discard changes that wait to be written.
  if (attrs & mapChanged) rf->dirty = true;
  gResErr = noErr;
}

void SetResLoad(Boolean load) { gResLoad = load != 0; }

Handle GetResource(ResType theType, int16_t theID) {
  return SearchChain(false, [&](const ResEntry& e) { return e.type == theType && e.id == theID; });
}

Handle Get1Resource(ResType theType, int16_t theID) {
  return SearchChain(true, [&](const ResEntry& e) { return e.type == theType && e.id == theID; });
}

namespace {
// Names compare without regard to case, as the Resource Manager compares them.
Handle SearchNamed(bool oneFile, ResType theType, ConstStringPtr name) {
  return SearchChain(oneFile, [&](const ResEntry& e) {
    // The lengths are compared first, which also keeps the copy below within a Str255, since
    // name[0] is at most 255.
    if (e.type != theType || !e.hasName || name == nullptr || e.name.size() != name[0]) return false;
    Str255 n;
    n[0] = name[0];
    std::memcpy(n + 1, e.name.data(), e.name.size());
    return EqualString(n, name, kFalse, kTrue) != 0;
  });
}
}  // namespace

Handle GetNamedResource(ResType theType, ConstStringPtr name) { return SearchNamed(false, theType, name); }
Handle Get1NamedResource(ResType theType, ConstStringPtr name) { return SearchNamed(true, theType, name); }

Handle GetIndResource(ResType theType, int16_t index) {
  int16_t n = 0;
  if (index < 1) {
    gResErr = resNotFound;
    return nullptr;
  }
  // The && lets n grow only for entries of the wanted type. The index runs on from the current
  // file into older ones, and a resource with the same ID in two files counts twice.
  return SearchChain(false, [&](const ResEntry& e) { return e.type == theType && ++n == index; });
}

Handle Get1IndResource(ResType theType, int16_t index) {
  int16_t n = 0;
  if (index < 1) {
    gResErr = resNotFound;
    return nullptr;
  }
  return SearchChain(true, [&](const ResEntry& e) { return e.type == theType && ++n == index; });
}

int16_t CountResources(ResType theType) {
  int16_t n = 0;
  SearchChain(false, [&](const ResEntry& e) {
    if (e.type == theType) ++n;
    return false;
  });
  // The match returns false throughout, so SearchChain ends with resNotFound, which is no error
  // for a count.
  gResErr = noErr;
  return n;
}

int16_t Count1Resources(ResType theType) {
  int16_t n = 0;
  SearchChain(true, [&](const ResEntry& e) {
    if (e.type == theType) ++n;
    return false;
  });
  gResErr = noErr;
  return n;
}

namespace {
// Lists each type once, in the order the search meets it. GetIndType relies on this order, so its
// indexes depend on which file is current.
std::vector<ResType> TypesOf(bool oneFile) {
  std::vector<ResType> types;
  SearchChain(oneFile, [&](const ResEntry& e) {
    if (std::find(types.begin(), types.end(), e.type) == types.end()) types.push_back(e.type);
    return false;
  });
  gResErr = noErr;
  return types;
}
}  // namespace

int16_t CountTypes() { return static_cast<int16_t>(TypesOf(false).size()); }
int16_t Count1Types() { return static_cast<int16_t>(TypesOf(true).size()); }

void GetIndType(ResType* theType, int16_t index) {
  auto types = TypesOf(false);
  // An index outside 1 to the number of types gives type 0 and leaves gResErr at noErr.
  if (theType) *theType = (index >= 1 && index <= static_cast<int16_t>(types.size())) ? types[index - 1] : 0;
}

void Get1IndType(ResType* theType, int16_t index) {
  auto types = TypesOf(true);
  if (theType) *theType = (index >= 1 && index <= static_cast<int16_t>(types.size())) ? types[index - 1] : 0;
}

// Brings the bytes of a purged or empty resource handle back into memory; a handle that has its
// block is left alone.
void LoadResource(Handle theResource) {
  ResFile* rf = nullptr;
  ResEntry* e = nullptr;
  if (!FindHandle(theResource, &rf, &e)) {
    gResErr = resNotFound;
    return;
  }
  gResErr = noErr;
  // The load switch is turned on for this one call and then put back, since LoadEntry would
  // otherwise return the empty handle unfilled.
  bool saved = gResLoad;
  gResLoad = true;
  LoadEntry(rf, e);
  gResLoad = saved;
}

void ReleaseResource(Handle theResource) {
  ResEntry* e = nullptr;
  if (!FindHandle(theResource, nullptr, &e)) {
    gResErr = resNotFound;
    return;
  }
  if (e->attrs & resChanged) {
    // Changes that were not written would be lost with the handle: keep their bytes.
    e->pending.assign(*theResource ? *theResource : "", *theResource ? static_cast<size_t>(GetHandleSize(theResource)) : 0);
    e->hasPending = *theResource != nullptr;
    e->attrs = static_cast<uint8_t>(e->attrs & ~resChanged);
  }
  if (IsLiveResHandle(theResource)) {
    HClrRBit(theResource);
    DisposeHandle(theResource);
  }
  // The entry stays in the file, so the next request loads it again, from the pending bytes if
  // there are some.
  e->h = nullptr;
  gResErr = noErr;
}

void DetachResource(Handle theResource) {
  ResEntry* e = nullptr;
  if (!FindHandle(theResource, nullptr, &e)) {
    gResErr = resNotFound;
    return;
  }
  if (e->attrs & resChanged) {
    // The handle holds the only copy of the edit, and the file would lose it if the handle left
    // now.
    gResErr = resAttrErr;
    return;
  }
  // The handle now belongs to the caller, and AddResource will accept it as new. The entry stays,
  // and the next request loads a separate copy.
  HClrRBit(theResource);
  e->h = nullptr;
  gResErr = noErr;
}

void GetResInfo(Handle theResource, int16_t* theID, ResType* theType, StringPtr name) {
  ResEntry* e = nullptr;
  if (!FindHandle(theResource, nullptr, &e)) {
    gResErr = resNotFound;
    return;
  }
  if (theID) *theID = e->id;
  if (theType) *theType = e->type;
  if (name) {
    size_t n = std::min<size_t>(e->name.size(), 255);
    name[0] = static_cast<unsigned char>(n);
    std::memcpy(name + 1, e->name.data(), n);
  }
  gResErr = noErr;
}

void SetResInfo(Handle theResource, int16_t theID, ConstStringPtr name) {
  ResFile* rf = nullptr;
  ResEntry* e = nullptr;
  if (!FindHandle(theResource, &rf, &e)) {
    gResErr = resNotFound;
    return;
  }
  // gResErr was set by CanChange.
  if (!CanChange(rf)) return;
  e->id = theID;
  // A null name keeps the old one, while an empty string is stored as a name of length zero;
  // AddResource treats an empty string as no name.
  if (name) {
    e->hasName = true;
    e->name.assign(reinterpret_cast<const char*>(name + 1), name[0]);
  }
  rf->dirty = true;
  gResErr = noErr;
}

int16_t GetResAttrs(Handle theResource) {
  ResEntry* e = nullptr;
  if (!FindHandle(theResource, nullptr, &e)) {
    gResErr = resNotFound;
    return 0;
  }
  gResErr = noErr;
  return e->attrs;
}

void SetResAttrs(Handle theResource, int16_t attrs) {
  ResFile* rf = nullptr;
  ResEntry* e = nullptr;
  if (!FindHandle(theResource, &rf, &e)) {
    gResErr = resNotFound;
    return;
  }
  // The changed bit stays as it was: only ChangedResource sets it.
  e->attrs = static_cast<uint8_t>((attrs & ~resChanged) | (e->attrs & resChanged));
  // On a read-only file the new attributes last only as long as the file is open.
  if (rf->writable) rf->dirty = true;
  gResErr = noErr;
}

int32_t GetResourceSizeOnDisk(Handle theResource) {
  ResFile* rf = nullptr;
  ResEntry* e = nullptr;
  if (!FindHandle(theResource, &rf, &e)) {
    gResErr = resNotFound;
    return -1;
  }
  gResErr = noErr;
  // Pending bytes count as the size on disk, because they are what the next rebuild writes.
  if (e->hasPending) return static_cast<int32_t>(e->pending.size());
  if (e->dataOff >= 0) return e->diskLen;
  return *theResource ? GetHandleSize(theResource) : 0;
}

int32_t GetMaxResourceSize(Handle theResource) {
  int32_t disk = GetResourceSizeOnDisk(theResource);
  // A negative size means the handle was not found, so it must not be dereferenced below.
  if (disk < 0) return disk;
  int32_t mem = *theResource ? GetHandleSize(theResource) : 0;
  return std::max(disk, mem);
}

// Gives the caller's handle to the current file, which disposes of it on closing. A handle that is
// already a resource is refused, because two entries would then own one block. IDs are not checked
// for duplicates: of two equal ones in a file, the earlier entry is found.
void AddResource(Handle theData, ResType theType, int16_t theID, ConstStringPtr name) {
  ResFile* rf = FileOfRef(gCur);
  if (theData == nullptr || rf == nullptr || IsLiveResHandle(theData) || FindHandle(theData, nullptr, nullptr)) {
    gResErr = addResFailed;
    return;
  }
  if (!CanChange(rf)) return;
  ResEntry e;
  e.type = theType;
  e.id = theID;
  // The entry has no bytes on disk yet; the changed bit makes EntryBytes take them from the
  // handle.
  e.attrs = resChanged;
  if (name && name[0] > 0) {
    e.hasName = true;
    e.name.assign(reinterpret_cast<const char*>(name + 1), name[0]);
  }
  e.h = theData;
  HSetRBit(theData);
  rf->entries.push_back(std::move(e));
  rf->dirty = true;
  gResErr = noErr;
}

// Walks the chain itself because erasing needs the position of the entry. The handle is not
// disposed of: with its resource bit cleared it belongs to the caller again.
void RemoveResource(Handle theResource) {
  for (ResFile& rf : gFiles) {
    for (size_t i = 0; i < rf.entries.size(); ++i) {
      if (rf.entries[i].h != theResource) continue;
      if (!CanChange(&rf)) {
        // Replaces the wrPermErr that CanChange has just set.
        gResErr = rmvResFailed;
        return;
      }
      if (IsLiveResHandle(theResource)) HClrRBit(theResource);
      rf.entries.erase(rf.entries.begin() + static_cast<std::ptrdiff_t>(i));
      rf.dirty = true;
      gResErr = noErr;
      return;
    }
  }
  gResErr = rmvResFailed;
}

void ChangedResource(Handle theResource) {
  ResFile* rf = nullptr;
  ResEntry* e = nullptr;
  if (!FindHandle(theResource, &rf, &e)) {
    gResErr = resNotFound;
    return;
  }
  if (!CanChange(rf)) return;
  e->attrs = static_cast<uint8_t>(e->attrs | resChanged);
  // The handle is newer than bytes kept by an earlier WriteResource, so those no longer count.
  e->hasPending = false;
  rf->dirty = true;
  gResErr = noErr;
}

void WriteResource(Handle theResource) {
  ResFile* rf = nullptr;
  ResEntry* e = nullptr;
  if (!FindHandle(theResource, &rf, &e)) {
    gResErr = resNotFound;
    return;
  }
  gResErr = noErr;
  if (!(e->attrs & resChanged) || *theResource == nullptr) return;
  // The bytes are kept now and reach the file with the next rebuild of the fork.
  e->pending.assign(*theResource, static_cast<size_t>(GetHandleSize(theResource)));
  e->hasPending = true;
  // With the bit cleared, EntryBytes takes the pending copy and not the handle. Edits made after
  // this call therefore reach the file only if ChangedResource is called again.
  e->attrs = static_cast<uint8_t>(e->attrs & ~resChanged);
  rf->dirty = true;
}

// Returns the lowest ID from 128 up that no open file uses for this type, or 0 when 128 to 32767
// are all taken. Nothing is reserved: the same ID comes back until a resource with it is added.
int16_t UniqueID(ResType theType) {
  for (int id = 128; id <= 32767; ++id) {
    bool used = false;
    for (const ResFile& rf : gFiles) {
      for (const ResEntry& e : rf.entries) used = used || (e.type == theType && e.id == id);
    }
    if (!used) return static_cast<int16_t>(id);
  }
  return 0;
}

// Like UniqueID, but looks only at the current file. Without one, the answer is 128.
int16_t Unique1ID(ResType theType) {
  ResFile* rf = FileOfRef(gCur);
  for (int id = 128; id <= 32767; ++id) {
    bool used = false;
    if (rf) {
      for (const ResEntry& e : rf->entries) used = used || (e.type == theType && e.id == id);
    }
    if (!used) return static_cast<int16_t>(id);
  }
  return 0;
}

StringHandle GetString(int16_t stringID) {
  return reinterpret_cast<StringHandle>(GetResource(FourCC("STR "), stringID));
}

// The list is a 16-bit count followed by Pascal strings packed end to end, so earlier strings have
// to be skipped one by one. The result is the empty string when the list or the index does not
// exist, or when a string would run past the end of the handle.
void GetIndString(StringPtr theString, int16_t strListID, int16_t index) {
  if (theString == nullptr) return;
  theString[0] = 0;
  Handle h = GetResource(FourCC("STR#"), strListID);
  if (h == nullptr || *h == nullptr) return;
  Size size = GetHandleSize(h);
  const auto* p = reinterpret_cast<const unsigned char*>(*h);
  if (size < 2 || index < 1) return;
  int count = (p[0] << 8) | p[1];
  if (index > count) return;
  Size off = 2;
  for (int i = 1; i < index; ++i) {
    if (off >= size) return;
    // A length byte and its characters are skipped: if the first string has 3 characters, off goes
    // from 2 to 6.
    off += 1 + p[off];
  }
  if (off >= size || off + 1 + p[off] > size) return;
  std::memcpy(theString, p + off, static_cast<size_t>(p[off]) + 1);
}

// The C form of GetIndString. The buffer needs room for 256 bytes: up to 255 characters and the
// terminating zero.
void getindstring(char* theString, int16_t strListID, int16_t index) {
  if (theString == nullptr) return;
  Str255 p;
  GetIndString(p, strListID, index);
  CopyPascalStringToC(p, theString);
}

namespace {
// At the end of the program every resource file is closed (changed ones written), as the system
// does when a program quits.
void CloseAllResFiles() {
  while (!gFiles.empty()) CloseResFile(gFiles.back().refNum);
}
// OpenProgramResFiles can run more than once; this keeps the exit handler from being registered
// again.
bool gCloseAtExit = false;
}  // namespace

namespace {

// The national file that OpenProgramResFiles opens: a host path, or empty for the default name in
// the resource folder.
std::string gNationalPath;
int16_t gNationalRef = 0;

// Opens a whole data fork read-only as a resource file and moves it to the bottom of the chain, so
// that every other open file is searched before it. The current file stays as it was.
int16_t OpenAtBottom(const std::string& hostPath) {
  std::string dir = hostPath.substr(0, hostPath.rfind('/'));
  // For a file directly under the root, such as "/x", the part before the slash is empty.
  if (dir.empty()) dir = "/";
  const std::string leaf = Utf8ToWin1252(hostPath.substr(hostPath.rfind('/') + 1));
  int16_t vRefNum = 0;
  int32_t dirID = 0;
  OSErr err = HostPathToDirID(dir, &vRefNum, &dirID);
  // The name must fit the 63 characters allowed here, counted after conversion to one byte per
  // character.
  if (err != noErr || leaf.empty() || leaf.size() > 63) {
    gResErr = err != noErr ? err : bdNamErr;
    return -1;
  }
  Str255 name;
  name[0] = static_cast<unsigned char>(leaf.size());
  std::memcpy(name + 1, leaf.data(), leaf.size());
  const int16_t saved = gCur;
  const int16_t ref = HOpenDataResFile(vRefNum, dirID, name, fsRdPerm);
  const OSErr openErr = gResErr;
  // Opening made the new file current. The former one is put back if it is still open; if there
  // was none, the new file stays current.
  gCur = saved != 0 && IndexOfRef(saved) >= 0 ? saved : gCur;
  if (ref < 0) {
    gResErr = openErr;
    return -1;
  }
  const int idx = IndexOfRef(ref);
  // Moves the file to the front and shifts those before it up by one: A, B, C with idx 2 becomes
  // C, A, B. This also works for a file that was open already and stood elsewhere in the chain.
  std::rotate(gFiles.begin(), gFiles.begin() + idx, gFiles.begin() + idx + 1);
  gResErr = noErr;
  return ref;
}

std::string NationalPath() {
  return gNationalPath.empty() ? GetProgramResourcePath() + "/" + kDefaultNationalFile : gNationalPath;
}

}  // namespace

OSErr OpenProgramResFiles() {
  // Has to be set before the opens below, which call Launch and would otherwise come back here.
  gLaunched = true;
  if (!gCloseAtExit) {
    gCloseAtExit = true;
    std::atexit(CloseAllResFiles);
  }
  std::string dir = GetProgramResourcePath();
  int16_t vRefNum = 0;
  int32_t dirID = 0;
  OSErr err = HostPathToDirID(dir, &vRefNum, &dirID);
  if (err) {
    gResErr = err;
    return err;
  }
  // The national texts lie below the program's own file: a resource that both hold is the
  // program's, one that only the national file holds is found there.
  int16_t nat = IndexOfRef(gNationalRef) >= 0 ? gNationalRef : OpenAtBottom(NationalPath());
  // A missing national file does not stop the program's own file from being opened; its error is
  // only kept for the return value.
  OSErr first = nat < 0 ? ResError() : noErr;
  if (nat > 0) gNationalRef = nat;
  Str255 name;
  CopyCStringToPascal(kProgramResFile, name);
  // Opened last, so the program's file stands above the national one and becomes the current file.
  int16_t app = HOpenDataResFile(vRefNum, dirID, name, fsRdPerm);
  // If both opens fail, the error of the program's file is the one returned.
  if (app < 0) first = ResError();
  if (app > 0) LMSetCurApRefNum(app);
  gResErr = first;
  return first;
}

// Before launch the path is only stored, so a wrong path shows up when the program's files are
// opened, not here. Afterwards the national file is exchanged at once.
OSErr UseNationalResFile(const std::string& hostPath) {
  if (hostPath.empty() || hostPath[0] != '/') {
    gResErr = bdNamErr;
    return gResErr;
  }
  if (!gLaunched) {
    gNationalPath = hostPath;
    gResErr = noErr;
    return noErr;
  }
  // The new file is opened before the old one is closed, so a failure leaves the old national file
  // in use.
  const int16_t ref = OpenAtBottom(hostPath);
  if (ref < 0) return gResErr;
  // Asking for the file that is already open returns the same reference, which must not be closed
  // here.
  if (gNationalRef != 0 && gNationalRef != ref && IndexOfRef(gNationalRef) >= 0) {
    const int16_t saved = gCur;
    CloseResFile(gNationalRef);
    // If the closed file was the current one, the choice made by CloseResFile stands.
    if (IndexOfRef(saved) >= 0) gCur = saved;
  }
  gNationalRef = ref;
  gNationalPath = hostPath;
  gResErr = noErr;
  return noErr;
}

int16_t GetNationalResFile() {
  Launch();
  return IndexOfRef(gNationalRef) >= 0 ? gNationalRef : 0;
}

// Must come before the first use of the Resource Manager, since Launch then finds the flag set and
// opens nothing.
void SkipProgramResFiles() { gLaunched = true; }

// The application's resource file is open from its start: asking for it before any other use of the
// Resource Manager opens the program's files first, so the answer does not depend on what ran before.
int16_t LMGetCurApRefNum() {
  Launch();
  return gCurApRefNum;
}
void LMSetCurApRefNum(int16_t refNum) { gCurApRefNum = refNum; }

int32_t CountOpenResFiles() {
  Launch();
  return static_cast<int32_t>(gFiles.size());
}

}  // namespace tb
