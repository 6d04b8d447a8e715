/*
 * Keeps the results of library part scripts, 2D symbol data and 3D body streams, in two store
 * files, so that a part with unchanged inputs need not be evaluated again. Elements hold a slot
 * number; the slot names an index entry in each store, and the entry says where the record lies in
 * the file and sums up the inputs it was made from. A 2D lookup compares that summary, reads the
 * record, asks its logged requests again and then hands out the result. A 3D record is collected
 * in memory between BeginBin3DRecord and StoreBin3D and is matched by a key held in memory. Index,
 * slots and keys exist in memory alone, so InitBinCache must open the files before anything can be
 * stored.
 */
#include "library/eval_cache.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>
#include <cstring>
#include <map>
#include <new>
#include <string>
#include <vector>

#include "base/handle_utils.h"
#include "base/memory_blocks.h"
#include "database/element_tables.h"
#include "database/par_records.h"
#include "database/record_layouts.h"
#include "database/record_store.h"
#include "database/sym2d_layout.h"
#include "library/request_answers.h"
#include "library/script_globals.h"
#include "platform/toolbox/files.h"
#include "scripthost/instance_bodies.h"

namespace {

constexpr int16_t kSetSlotField = 1236;
constexpr int16_t kClearSlotField = 2236;
constexpr tb::OSType kBinFileType = 0x3F213F21;  // "?!?!"
// Step by which the indexes and the slot table are reserved: a full table of 20 entries asks for
// room for 40, and reserving inside the try block turns lack of memory into a failed store.
constexpr int32_t kGrowBy = 20;
constexpr int32_t kBoxBytes = 32;
// A request log entry: length, values asked, the argument (256 bytes), the request number, 4 unused
// bytes, the two answer parts' lengths, then the answer bytes.
constexpr int32_t kRequestHead = 280;
// The offsets follow from the layout above: 8 + 256 argument bytes gives 264, and 4 for the number
// plus 4 unused gives 272. An entry with answer parts of 12 and 4 bytes therefore takes at least
// 296 bytes.
constexpr int32_t kRequestArgAt = 8;
constexpr int32_t kRequestIdAt = 264;
constexpr int32_t kRequestLen1At = 272;
constexpr int32_t kRequestLen2At = 276;
// Globals 0..17 and 26..51 may be keys; 18..25 keep what callers leave there.
constexpr uint32_t kMask1Bits = 0x3ffff;
// Bit b of the second mask stands for global 26 + b, so both masks together select at most 18 + 26
// = 44 globals.
constexpr uint32_t kMask2Bits = 0x3ffffff;
constexpr double kGlobalTolerance = 0.0001;
// Far larger than any symbol a 2D script draws; a larger record is not kept.
constexpr int32_t kMaxRecordBytes = 1 << 24;

// A slot's two halves, each an index entry or -1. A slot with both halves at -1 is free and
// AssignBinSlot may give it to another element.
struct BinSlotEntry {
  int32_t entry2D = -1;
  int32_t entry3D = -1;
};

// One region of a store file. Entries stand in file order without gaps, because new ones start at
// FileEnd and entries are removed from the back alone; the numbers held by slots thus stay valid
// while records before them are freed.
struct BinIndexRec {
  int32_t offset = 0;
  // The sign is the in-use mark. A 500-byte record that is freed has length -500; when 300 bytes
  // are placed there, length becomes -300 and turns to 300 once the store has succeeded, while
  // region stays 500.
  int32_t length = 0;  // > 0 in use; <= 0 a free region
  int32_t region = 0;  // bytes of the file the record covers (>= |length|)
  int32_t ownerUnId = 0;
  int32_t libPartIndex = 0;
  // For 2D records the sum of the finite parameter values and the selected globals; the 3D store
  // leaves this and parCheck at 0 and relies on its key.
  double valueSum = 0.0;
  uint16_t parCheck = 0;
  int8_t kind = 0;
  uint32_t mask1 = 0;
  uint32_t mask2 = 0;
  int32_t nGlobals = 0;
  // 3D records: where their bodies lie in the model being built, and their key.
  int32_t firstBody = -1;
  // With firstBody -1 this makes an empty range: last - first + 1 gives 0 bodies.
  int32_t lastBody = -2;
  int8_t mirrorFlag = 0;
  // Position in g3DKeys; a record with -1 cannot be found by a 3D lookup.
  int32_t keyIndex = -1;
};

// The key of a 3D record, kept in memory.
struct Bin3DKey {
  // False for the blank left behind by a freed record. Keys are blanked in place, not erased,
  // because the other records refer to theirs by position.
  bool used = false;
  int16_t pen = 0;
  int16_t material = 0;
  uint32_t mask1 = 0;
  uint32_t mask2 = 0;
  std::vector<double> globals;
  std::vector<double> values;  // the numbers of the parameter records, in order
  uint64_t textHash = 0;       // the texts of the parameter records, with their lengths
};

// One store: its file, the folder it lives in and the index of its regions. A dirID of 0 means no
// folder is known and a fileRef of 0 means the file is closed.
struct BinStore {
  const char* name;
  std::vector<BinIndexRec> index;
  int16_t vRefNum = 0;
  int32_t dirID = 0;
  int16_t fileRef = 0;
  // In-use records by part, kind and parameter checksum, each list in index order: the search asks
  // only the records whose summary can match.
  std::map<uint64_t, std::vector<int32_t>> byKey;
};

// Some functions compare a store's address with &g2D or &g3D to pick the matching half of a slot
// or the extra cleanup, so stores must be passed by reference, not copied.
BinStore g2D{"BinData", {}, 0, 0, 0, {}};
// byKey stays empty here: 3D records are found by walking the index.
BinStore g3D{"Bin3DDat", {}, 0, 0, 0, {}};
// Slot numbers given to elements are positions in this table plus 1, which leaves 0 to mean that
// an element has no slot.
std::vector<BinSlotEntry> gSlots;
// Hits and misses count 2D lookups and searches; reads count record reads of both stores,
// including those that fail after the length check.
int64_t gHits = 0, gMisses = 0, gReads = 0;
std::vector<Bin3DKey> g3DKeys;
// The 3D record being written (its full length once begun) and the one loaded for reading.
std::string g3DWrite;
// Nonzero while a 3D record is being collected; BeginBin3DRecord refuses to start another until
// StoreBin3D has set it back to 0.
int32_t g3DWriteTotal = 0;
bool g3DReadBuffer = false;
std::vector<char> g3DLoaded;

// Packs the three values into separate bit ranges: part from bit 24, kind in bits 16 to 23,
// checksum below. Part 2, kind 3, checksum 5 gives 33554432 + 196608 + 5 = 33751045. The unsigned
// casts keep a negative number from spreading over its neighbours.
uint64_t SummaryKey(int32_t libInd, int8_t kind, uint16_t parCheck) {
  return (static_cast<uint64_t>(static_cast<uint32_t>(libInd)) << 24) |
         (static_cast<uint64_t>(static_cast<uint8_t>(kind)) << 16) | parCheck;
}

// Finds the list through the record's own summary, so it must run before ClearSummary wipes part,
// kind and checksum.
void Unlist(BinStore& s, int32_t entry) {
  const BinIndexRec& r = s.index[static_cast<size_t>(entry)];
  auto it = s.byKey.find(SummaryKey(r.libPartIndex, r.kind, r.parCheck));
  if (it == s.byKey.end()) return;
  auto& v = it->second;
  v.erase(std::remove(v.begin(), v.end(), entry), v.end());
  if (v.empty()) s.byKey.erase(it);
}

// Needs the summary filled in first. lower_bound keeps the list ascending, so a search tries low
// entries first.
void List(BinStore& s, int32_t entry) {
  const BinIndexRec& r = s.index[static_cast<size_t>(entry)];
  auto& v = s.byKey[SummaryKey(r.libPartIndex, r.kind, r.parCheck)];
  v.insert(std::lower_bound(v.begin(), v.end(), entry), entry);
}

// Builds a length-prefixed name: a count byte, then the characters. The name must fit the 63 bytes
// after the count; the two store names take 7 and 8.
std::array<unsigned char, 64> PName(const char* name) {
  std::array<unsigned char, 64> p{};
  const size_t n = std::strlen(name);
  p[0] = static_cast<unsigned char>(n);
  std::memcpy(p.data() + 1, name, n);
  return p;
}

// The file is cut to nothing before it is closed, so no cached results stay behind in it; a closed
// store is left alone.
void CloseStoreFile(BinStore& s) {
  if (s.fileRef == 0) return;
  tb::SetEOF(s.fileRef, 0);
  tb::FSClose(s.fileRef);
  s.fileRef = 0;
}

// Leaves the store closed (fileRef 0) on any failure, and lookups and stores then decline instead
// of failing loudly. The index is not touched here.
bool RecreateStoreFile(BinStore& s) {
  CloseStoreFile(s);
  if (s.dirID == 0) return false;
  const auto name = PName(s.name);
  // The result is ignored because there may be no file to delete; a file that could not be removed
  // shows up as an error of the HCreate that follows.
  tb::HDelete(s.vRefNum, s.dirID, name.data());
  if (tb::HCreate(s.vRefNum, s.dirID, name.data(), kBinFileType, kBinFileType) != tb::noErr) return false;
  int16_t ref = 0;
  if (tb::HOpenDF(s.vRefNum, s.dirID, name.data(), tb::fsRdWrPerm, &ref) != tb::noErr) return false;
  s.fileRef = ref;
  return true;
}

void EmptyStore(BinStore& s) {
  s.index.clear();
  s.index.shrink_to_fit();
  s.byKey.clear();
}

// ---- Elements and their slots ----

ElemTypeCode KindType(int16_t kind) {
  // Kinds outside this list give 0, which callers take to mean that there are no elements to
  // visit.
  switch (kind) {
    case 1: return kDoorType;
    case 2: return kWindType;
    case 3: return kSymbType;
    case 4: return kLightType;
    case 6: return kRoomType;
    default: return 0;
  }
}

// Doors and windows share one record layout, and kinds 3 and 4 share another; the slot field lies
// at a different place in each.
size_t SlotOffset(int16_t kind) {
  if (kind == 1 || kind == 2) return offsetof(Wind, binSlot);
  if (kind == 6) return offsetof(Room, binSlot);
  return offsetof(Symb, binSlot);
}

// Copies the field out by offset, so one function serves the different record layouts. The kind
// must be the one the record really has.
int32_t ElemSlot(int16_t kind, const ElemHead* rec) {
  int32_t slot = 0;
  std::memcpy(&slot, reinterpret_cast<const char*>(rec) + SlotOffset(kind), sizeof slot);
  return slot;
}

// Clearing and setting go through different field numbers of SetElemField, so a slot of 0 must not
// be sent with the setting one.
void SetElemSlot(int16_t kind, int32_t ind, int32_t slot) {
  if (slot == 0) SetElemField(KindType(kind), ind, kClearSlotField, &slot);
  else SetElemField(KindType(kind), ind, kSetSlotField, &slot);
}

bool SlotInRange(int32_t slotId) { return slotId >= 1 && slotId <= static_cast<int32_t>(gSlots.size()); }

// ---- File transfer ----

bool ReadRecord(const BinStore& s, const BinIndexRec& r, std::string* out) {
  // Free regions have a length of 0 or less and are turned away here, before memory is taken for
  // them.
  if (s.fileRef == 0 || r.length <= 0 || r.length > kMaxRecordBytes) return false;
  try {
    out->assign(static_cast<size_t>(r.length), '\0');
  } catch (const std::bad_alloc&) {
    return false;
  }
  ++gReads;
  int32_t n = r.length;
  if (tb::SetFPos(s.fileRef, tb::fsFromStart, r.offset) != tb::noErr) return false;
  // A short read counts as a failure: n comes back as the number of bytes really read.
  return tb::FSRead(s.fileRef, &n, out->data()) == tb::noErr && n == r.length;
}

// Uses region, not length: a last entry at offset 1000 with region 500 holding a 300-byte record
// ends at 1500.
int32_t FileEnd(const BinStore& s) {
  if (s.index.empty()) return 0;
  const BinIndexRec& last = s.index.back();
  return last.offset + last.region;
}

// A region of n bytes, first fit over the free records, else a new record at the end of the file.
// The index entry, -1 when the index cannot grow.
int32_t AllocBinRegion(BinStore& s, int32_t n) {
  // A reused entry keeps its whole region even when n is smaller, since cutting it would leave a
  // gap that no entry covers.
  for (size_t i = 0; i < s.index.size(); ++i) {
    BinIndexRec& r = s.index[i];
    if (r.length <= 0 && r.region >= n) {
      // Still negative, so the entry counts as free until the caller has written the bytes and
      // sets the length; a failed write needs no undoing.
      r.length = -n;
      return static_cast<int32_t>(i);
    }
  }
  try {
    if (s.index.size() == s.index.capacity()) s.index.reserve(s.index.size() + kGrowBy);
    BinIndexRec r;
    // Must be taken before the push, while the last entry is still the one the new region follows.
    r.offset = FileEnd(s);
    r.length = -n;
    r.region = n;
    s.index.push_back(r);
  } catch (const std::bad_alloc&) {
    return -1;
  }
  return static_cast<int32_t>(s.index.size() - 1);
}

// Offset, length and region are left alone: they describe file space that still exists after the
// record is gone.
void ClearSummary(BinIndexRec& r) {
  r.ownerUnId = r.libPartIndex = 0;
  r.valueSum = 0.0;
  r.parCheck = 0;
  r.kind = 0;
  r.mask1 = r.mask2 = 0;
  r.nGlobals = 0;
  r.firstBody = -1;
  r.lastBody = -2;
  r.mirrorFlag = 0;
  r.keyIndex = -1;
}

// Turns a record into a free region. It also accepts an entry that was allocated but not yet put
// in use, which is not listed and whose length is already negative. Slots bound to the entry are
// left to the caller.
void FreeRecord(BinStore& s, int32_t e) {
  BinIndexRec& r = s.index[static_cast<size_t>(e)];
  if (&s == &g3D && r.keyIndex >= 0 && r.keyIndex < static_cast<int32_t>(g3DKeys.size())) {
    g3DKeys[static_cast<size_t>(r.keyIndex)] = Bin3DKey{};
  }
  // Must come before the length is negated and the summary cleared, because both the test and the
  // list key depend on them.
  if (r.length > 0 && &s == &g2D) Unlist(s, e);
  if (r.length > 0) r.length = -r.length;
  ClearSummary(r);
}

// Drops free entries from the back and cuts the file to match; keepIndex protects the entries up
// to it, and -1 protects none. With lengths 300, -200, -100 one entry remains. Free regions
// between used ones stay for AllocBinRegion.
void TrimStore(BinStore& s, int32_t keepIndex) {
  const size_t keep = static_cast<size_t>(std::max(keepIndex + 1, 0));
  while (s.index.size() > keep && s.index.back().length <= 0) s.index.pop_back();
  if (s.fileRef != 0) tb::SetEOF(s.fileRef, FileEnd(s));
}

// Writes the record bytes into a region of their size with one write. The entry, -1 on failure (a
// region already allocated stays free).
int32_t FinishBinWrite(BinStore& s, const std::string& bytes) {
  // The entry returned still has a negative length. The caller must make it positive before
  // anything calls TrimStore or AllocBinRegion on this store, or the region is dropped or handed
  // out again.
  if (s.fileRef == 0 || bytes.empty() || bytes.size() > static_cast<size_t>(kMaxRecordBytes)) return -1;
  const auto n = static_cast<int32_t>(bytes.size());
  const int32_t e = AllocBinRegion(s, n);
  if (e < 0) return -1;
  int32_t count = n;
  if (tb::SetFPos(s.fileRef, tb::fsFromStart, s.index[static_cast<size_t>(e)].offset) != tb::noErr) {
    // A region at the end may lie past the end of the file: grow it first.
    if (tb::SetEOF(s.fileRef, s.index[static_cast<size_t>(e)].offset) != tb::noErr ||
        tb::SetFPos(s.fileRef, tb::fsFromStart, s.index[static_cast<size_t>(e)].offset) != tb::noErr) {
      TrimStore(s, -1);
      return -1;
    }
  }
  if (tb::FSWrite(s.fileRef, &count, bytes.data()) != tb::noErr || count != n) {
    // If the region was a new one at the end, trimming removes it again and cuts off a partly
    // written record.
    TrimStore(s, -1);
    return -1;
  }
  return e;
}

// Binds a record to a slot: the element's own slot when it has no entry in this store, else the first
// free slot or a new one. The slot index, -1 when the table cannot grow.
int32_t AssignBinSlot(bool is2D, int32_t slotId, int32_t entry) {
  // Picks the half of a slot that belongs to the store at hand, by reference so that it can also
  // be assigned.
  auto entryOf = [is2D](BinSlotEntry& e) -> int32_t& { return is2D ? e.entry2D : e.entry3D; };
  int32_t slot = -1;
  // Keeping the element's own slot lets its 2D and 3D records share one number: slot 3 with a 3D
  // entry and no 2D entry simply gets the 2D half filled.
  if (SlotInRange(slotId) && entryOf(gSlots[static_cast<size_t>(slotId - 1)]) == -1) {
    slot = slotId - 1;
  } else {
    for (size_t i = 0; i < gSlots.size(); ++i) {
      // Both halves must be free, since a slot with one half in use still belongs to some other
      // result.
      if (gSlots[i].entry2D == -1 && gSlots[i].entry3D == -1) {
        slot = static_cast<int32_t>(i);
        break;
      }
    }
    if (slot < 0) {
      try {
        if (gSlots.size() == gSlots.capacity()) gSlots.reserve(gSlots.size() + kGrowBy);
        gSlots.push_back(BinSlotEntry{});
      } catch (const std::bad_alloc&) {
        return -1;
      }
      slot = static_cast<int32_t>(gSlots.size() - 1);
    }
  }
  entryOf(gSlots[static_cast<size_t>(slot)]) = entry;
  return slot;
}

// Frees every other in-use record of the owner in the store, with the slots bound to them.
void DropOwnerBinRecs(BinStore& s, bool is2D, int32_t keepIndex, int32_t unId) {
  // Frees without trimming. The record just written still has a negative length at this point, so
  // a trim would remove it from the end of the index.
  for (size_t e = 0; e < s.index.size(); ++e) {
    const BinIndexRec& r = s.index[e];
    if (static_cast<int32_t>(e) == keepIndex || r.length <= 0 || r.ownerUnId != unId) continue;
    const int16_t kind = r.kind;
    for (size_t slot = 0; slot < gSlots.size(); ++slot) {
      if ((is2D ? gSlots[slot].entry2D : gSlots[slot].entry3D) != static_cast<int32_t>(e)) continue;
      // Elements lose the number before the slot is emptied; otherwise they would point at
      // whatever the slot is bound to next.
      ClearElemBinSlots(static_cast<int32_t>(slot + 1), kind);
      gSlots[slot] = BinSlotEntry{};
    }
    FreeRecord(s, static_cast<int32_t>(e));
  }
}

// A record that failed its checks: it and the slots bound to it are dropped, never used again.
void DropBadRecord(BinStore& s, int32_t entry) {
  // Works on the 2D halves of the slots and so serves the 2D store. An element whose slot is
  // cleared here finds nothing at its next lookup and has to be evaluated or searched for again.
  const int16_t kind = s.index[static_cast<size_t>(entry)].kind;
  for (size_t slot = 0; slot < gSlots.size(); ++slot) {
    if (gSlots[slot].entry2D != entry) continue;
    ClearElemBinSlots(static_cast<int32_t>(slot + 1), kind);
    gSlots[slot].entry2D = -1;
  }
  FreeRecord(s, entry);
  TrimStore(s, -1);
}

// ---- 2D records ----

// A cursor over record bytes: every read is checked against the end.
struct Reader {
  // at moves forward after a successful check alone, so size - at cannot become negative. Lengths
  // are compared with what remains rather than added to at, which could overflow.
  const char* p;
  int32_t size;
  int32_t at = 0;
  bool Int(int32_t* v) {
    if (size - at < 4) return false;
    std::memcpy(v, p + at, 4);
    at += 4;
    return true;
  }
  // A counted block of at most max bytes; its start and length.
  bool Block(int32_t max, const char** start, int32_t* len) {
    if (!Int(len) || *len < 0 || *len > max || *len > size - at) return false;
    *start = p + at;
    at += *len;
    return true;
  }
};

// Pointers into the record's bytes, not copies: they hold as long as the string they were parsed
// from is unchanged.
struct Bin2DView {
  const char* params = nullptr;
  int32_t paramBytes = 0;
  const char* globals = nullptr;
  int32_t globalBytes = 0;
  const char* log = nullptr;
  int32_t logBytes = 0;
  const char* box = nullptr;
  const char* data = nullptr;
  int32_t dataBytes = 0;
};

// Walks the log entry by entry, so that MatchBinRequests can later step through it without checks
// of its own.
bool CheckRequestLog(const char* log, int32_t size) {
  for (int32_t at = 0; at < size;) {
    int32_t len = 0, len1 = 0, len2 = 0;
    if (size - at < kRequestHead) return false;
    std::memcpy(&len, log + at, 4);
    std::memcpy(&len1, log + at + kRequestLen1At, 4);
    std::memcpy(&len2, log + at + kRequestLen2At, 4);
    // The answer lengths are limited by the log's size before they are added, which keeps the sum
    // small for records of up to 16 MB. Since len is at least 280, the walk always moves on.
    if (len1 < 0 || len2 < 0 || len1 > size || len2 > size || len < kRequestHead + len1 + len2 || len > size - at) {
      return false;
    }
    at += len;
  }
  return true;
}

// Expects the layout StoreBin2D writes: the total length, then five counted blocks for parameters,
// globals, request log, box and symbol data.
bool ParseBin2D(const char* bytes, int32_t length, Bin2DView* v) {
  Reader r{bytes, length};
  int32_t total = 0;
  if (!r.Int(&total) || total != length) return false;
  if (!r.Block(length, &v->params, &v->paramBytes)) return false;
  if (!r.Block(kScriptGlobalBytes, &v->globals, &v->globalBytes) || v->globalBytes % 8 != 0) return false;
  if (!r.Block(length, &v->log, &v->logBytes) || !CheckRequestLog(v->log, v->logBytes)) return false;
  int32_t boxBytes = 0;
  if (!r.Block(kBoxBytes, &v->box, &boxBytes) || boxBytes != kBoxBytes) return false;
  if (!r.Block(length, &v->data, &v->dataBytes) || v->dataBytes < kSym2DHeaderSize) return false;
  // The blocks must fill the record exactly; leftover bytes mean that a length is wrong.
  return r.at == length;
}

// The globals the masks select, in mask order, and their sum.
std::vector<double> SelectedGlobals(uint32_t mask1, uint32_t mask2, double* sum) {
  // Mask 1 of 0x5 and mask 2 of 0x1 select globals 0, 2 and 26. Storing and matching both use this
  // order, so position i means the same global in both lists.
  std::vector<double> out;
  *sum = 0.0;
  // The values current at the time of the call, which is how a lookup notices that a global has
  // changed since the record was stored.
  const double* g = ScriptGlobals();
  for (int w = 0; w < 2; ++w) {
    const uint32_t m = w == 0 ? (mask1 & kMask1Bits) : (mask2 & kMask2Bits);
    for (int b = 0; b < 26; ++b) {
      if ((m & (1u << b)) == 0) continue;
      out.push_back(g[26 * w + b]);
      *sum += g[26 * w + b];
    }
  }
  return out;
}

// A nil or empty list matches an empty stored one. Equal bytes settle most of the work cheaply;
// otherwise SameParValues decides whether the numbers are near enough.
bool SameParams(const Bin2DView& v, tb::Handle params) {
  const int32_t size = params != nullptr && *params != nullptr ? GetHdlSize(params) : 0;
  if (v.paramBytes != size) return false;
  if (size == 0) return true;
  if (std::memcmp(v.params, *params, static_cast<size_t>(size)) == 0) return true;
  return SameParValues(size, v.params, *params);
}

// kMiss leaves the record in place, as it may suit another instance or a later state; kBad makes
// the callers drop it.
enum class Match { kHit, kMiss, kBad };

// The 2D record under transfer: read whole by MatchBin2DKey, kept for MatchBinRequests and
// ReadBin2DResult, let go by EndBinTransfer.
struct Bin2DTransfer {
  int32_t entry = -1;
  std::string bytes;
  Bin2DView view;
};
// There is one transfer at a time: matching another record replaces the one loaded before.
Bin2DTransfer gTransfer;

// The view is reset together with the bytes because its pointers lead into them.
void EndBinTransfer() {
  gTransfer.entry = -1;
  gTransfer.bytes.clear();
  gTransfer.view = Bin2DView{};
}

// The record's key against the instance's: its parameter checksum, the globals its script read
// (their number, their sum with the parameter values within 0.0001 of the record's, each within 0.0001)
// and its parameter list (numbers within 0.00001). On a match the record stays loaded; kBad for a
// record that does not hold together.
Match MatchBin2DKey(int32_t entry, uint16_t parCheck, double valueSum, tb::Handle params) {
  EndBinTransfer();
  // Tests run from cheap to costly: checksum, number of globals and sum come from the index, and
  // the file is read when these agree.
  const BinIndexRec& r = g2D.index[static_cast<size_t>(entry)];
  if (r.parCheck != parCheck) return Match::kMiss;
  double globalSum = 0.0;
  const std::vector<double> globals = SelectedGlobals(r.mask1, r.mask2, &globalSum);
  if (static_cast<int32_t>(globals.size()) != r.nGlobals) return Match::kMiss;
  // valueSum in the record holds parameters plus globals. Stored 3 + 100 = 103 against a present 3
  // + 100.00005 differs by 0.00005 and goes on; a global of 200 differs by 100 and is turned away
  // without a read.
  if (std::fabs(globalSum - r.valueSum + valueSum) > kGlobalTolerance) return Match::kMiss;
  // A failed read is a miss, not kBad: it says nothing about the record's contents.
  if (!ReadRecord(g2D, r, &gTransfer.bytes)) return Match::kMiss;
  Bin2DView& v = gTransfer.view;
  if (!ParseBin2D(gTransfer.bytes.data(), static_cast<int32_t>(gTransfer.bytes.size()), &v) ||
      v.globalBytes / 8 != r.nGlobals) {
    EndBinTransfer();
    return Match::kBad;
  }
  bool same = SameParams(v, params);
  for (int32_t i = 0; same && i < r.nGlobals; ++i) {
    double stored = 0.0;
    std::memcpy(&stored, v.globals + 8 * i, 8);
    // Written with <= so that a NaN fails. The sum test above lets a NaN through, because a
    // comparison with > is false for it.
    same = std::fabs(stored - globals[static_cast<size_t>(i)]) <= kGlobalTolerance;
  }
  if (!same) {
    EndBinTransfer();
    return Match::kMiss;
  }
  gTransfer.entry = entry;
  return Match::kHit;
}

// Asks every request of the loaded record's log again for the instance: each answer must equal the
// stored one byte for byte. The first difference is a miss and ends the transfer.
bool MatchBinRequests(int32_t entry, int16_t kind, int32_t unId) {
  // The key must have been matched just before, with this very record still loaded.
  if (gTransfer.entry != entry || entry < 0) return false;
  // An answer may evaluate another part and so load another record: the log is walked in a copy of
  // its own, and the record must still be the one loaded afterwards.
  const std::string log(gTransfer.view.log, static_cast<size_t>(gTransfer.view.logBytes));
  for (int32_t at = 0; at < static_cast<int32_t>(log.size());) {
    const char* e = log.data() + at;
    int32_t len = 0, n = 0, id = 0, len1 = 0, len2 = 0;
    std::memcpy(&len, e, 4);
    std::memcpy(&n, e + 4, 4);
    std::memcpy(&id, e + kRequestIdAt, 4);
    std::memcpy(&len1, e + kRequestLen1At, 4);
    std::memcpy(&len2, e + kRequestLen2At, 4);
    char argument[256];
    // Copies 255 of the 256 bytes and ends the text itself, so the argument is terminated whatever
    // the log holds.
    std::memcpy(argument, e + kRequestArgAt, 255);
    argument[255] = 0;
    tb::Handle answer = nullptr;
    int32_t nb = 0, tb = 0;
    AnswerRequest(id, argument, n, unId, kind, &answer, &nb, &tb);
    // Both part lengths must agree, not just their sum: 8 + 4 bytes do not match 4 + 8. When both
    // are 0 no handle is needed for the comparison.
    const bool same = nb == len1 && tb == len2 &&
                      (nb + tb == 0 || (answer != nullptr &&
                                        std::memcmp(*answer, e + kRequestHead, static_cast<size_t>(nb + tb)) == 0));
    DisposeHdl(answer);
    if (!same) {
      EndBinTransfer();
      return false;
    }
    at += len;
  }
  // Answering may have replaced the transfer; then the loaded bytes belong to another record and
  // must not be handed out.
  return gTransfer.entry == entry;
}

// The loaded record's result: its box (boxOut given: the symbol data is not read) or a new handle with
// its symbol data. The transfer ends in every case; false without memory for the data.
bool ReadBin2DResult(int32_t entry, Box* boxOut, tb::Handle* dataOut) {
  if (gTransfer.entry != entry || entry < 0) return false;
  const Bin2DView& v = gTransfer.view;
  bool ok = true;
  if (boxOut != nullptr) {
    double b[4];
    std::memcpy(b, v.box, sizeof b);
    *boxOut = Box{b[0], b[1], b[2], b[3]};
  } else if (dataOut != nullptr) {
    *dataOut = NewHdl(v.dataBytes);
    ok = *dataOut != nullptr;
    if (ok) std::memcpy(**dataOut, v.data, static_cast<size_t>(v.dataBytes));
  }
  // Comes after the copying, because v refers to the transfer that is emptied here.
  EndBinTransfer();
  return ok;
}

// Key, requests and result of one in-use record.
Match TryBin2D(int32_t entry, int32_t unId, int16_t kind, tb::Handle params, uint16_t parCheck, double valueSum,
               Box* boxOut, tb::Handle* dataOut) {
  const Match m = MatchBin2DKey(entry, parCheck, valueSum, params);
  if (m != Match::kHit) return m;
  // A changed answer is a miss rather than kBad, so the record stays available.
  if (!MatchBinRequests(entry, kind, unId)) return Match::kMiss;
  return ReadBin2DResult(entry, boxOut, dataOut) ? Match::kHit : Match::kMiss;
}

// Leaves the numbers out of the checksum and returns their sum instead, so that lists with
// slightly different numbers still reach the tolerant comparison. A nil list gives 0 for both.
uint16_t ChecksumOf(tb::Handle params, double* valueSum) {
  *valueSum = 0.0;
  if (params == nullptr || *params == nullptr) return 0;
  return ParListChecksum(GetHdlSize(params), *params, true, valueSum);
}

}  // namespace

// ---- Life cycle ----

void InitBinCache(int16_t vRefNum, int32_t dirID) {
  // Clears everything held in memory along with the files: entries and slot numbers from before
  // would otherwise refer to records that no longer exist. The elements' slot fields are not
  // touched.
  EndBinTransfer();
  gSlots.clear();
  g3DKeys.clear();
  g3DWrite.clear();
  g3DWriteTotal = 0;
  for (BinStore* s : {&g2D, &g3D}) {
    EmptyStore(*s);
    CloseStoreFile(*s);
    s->vRefNum = vRefNum;
    s->dirID = dirID;
    RecreateStoreFile(*s);
  }
  gHits = gMisses = gReads = 0;
}

bool RecreateBinFile() { return RecreateStoreFile(g2D); }

// Starts again with empty files in the same folder. Elements keep their slot numbers;
// DropAllBinData clears those before it calls this.
void ResetBinCache() {
  EndBinTransfer();
  gSlots.clear();
  gSlots.shrink_to_fit();
  g3DKeys.clear();
  g3DWrite.clear();
  g3DWriteTotal = 0;
  for (BinStore* s : {&g2D, &g3D}) {
    EmptyStore(*s);
    RecreateStoreFile(*s);
  }
  gHits = gMisses = gReads = 0;
}

// Unlike a reset, leaves the files closed, so lookups miss and stores return 0 until the cache is
// opened again.
void CloseBinCache() {
  EndBinTransfer();
  gSlots.clear();
  gSlots.shrink_to_fit();
  g3DKeys.clear();
  g3DWrite.clear();
  g3DWriteTotal = 0;
  for (BinStore* s : {&g2D, &g3D}) {
    EmptyStore(*s);
    CloseStoreFile(*s);
  }
}

// Tells the state of the 2D file; the 3D functions test their own.
bool IsBinCacheOpen() { return g2D.fileRef != 0; }

// ---- Slots ----

bool IsBinSlotInUse(int32_t slotId, int32_t unId, int16_t kind, bool* referencedOut) {
  if (referencedOut != nullptr) *referencedOut = false;
  const ElemTypeCode type = KindType(kind);
  if (type == 0) return true;
  const int32_t count = GetElemCount(type, nullptr, false);
  for (int32_t i = 1; i <= count; ++i) {
    const ElemHead* rec = GetElemRec(type, i);
    if (rec == nullptr || ElemSlot(kind, rec) != slotId) continue;
    if (referencedOut != nullptr) *referencedOut = true;
    if (rec->unId == unId && rec->state > 0) return false;
  }
  return true;
}

void ClearElemBinSlots(int32_t slotId, int16_t kind) {
  const ElemTypeCode type = KindType(kind);
  // Slot 0 is left out because it would match every element without a slot.
  if (type == 0 || slotId == 0) return;
  const int32_t count = GetElemCount(type, nullptr, false);
  for (int32_t i = 1; i <= count; ++i) {
    const ElemHead* rec = GetElemRec(type, i);
    if (rec != nullptr && ElemSlot(kind, rec) == slotId) SetElemSlot(kind, i, 0);
  }
}

// Unbinds the wanted halves of a slot and frees their records. The sign of slotId is ignored: -4
// and 4 both mean slot 4. An ownerUnId of 0 skips the owner test; otherwise a half bound to
// another owner's record ends the call with false.
bool FreeBinSlot(int32_t slotId, int32_t keepIndex, int32_t ownerUnId, bool in2D, bool in3D) {
  if (slotId == 0) return false;
  const int32_t slotIndex = std::abs(slotId) - 1;
  if (slotIndex < 0 || slotIndex >= static_cast<int32_t>(gSlots.size())) return false;
  BinSlotEntry& slot = gSlots[static_cast<size_t>(slotIndex)];
  struct Part {
    bool want;
    BinStore* store;
    int32_t* entry;
  };
  const Part parts[2] = {{in2D, &g2D, &slot.entry2D}, {in3D, &g3D, &slot.entry3D}};
  for (const Part& p : parts) {
    if (!p.want || *p.entry < 0) continue;
    const int32_t e = *p.entry;
    const bool exists = e < static_cast<int32_t>(p.store->index.size());
    if (ownerUnId != 0 && exists && p.store->index[static_cast<size_t>(e)].length > 0 &&
        p.store->index[static_cast<size_t>(e)].ownerUnId != ownerUnId) {
      return false;
    }
    *p.entry = -1;
    // A binding to an entry that was trimmed away or already freed is simply dropped.
    if (!exists || p.store->index[static_cast<size_t>(e)].length <= 0) continue;
    // Another slot may still be bound to the record (a shared result): it stays.
    bool shared = false;
    // This slot's own half is already -1, so a match here can come from another slot alone.
    for (const BinSlotEntry& other : gSlots) {
      shared = shared || (p.store == &g2D ? other.entry2D : other.entry3D) == e;
    }
    if (shared) continue;
    FreeRecord(*p.store, e);
    // Trimming is worth a call just when the last entry was freed; a hole further in stays for
    // reuse.
    if (e == static_cast<int32_t>(p.store->index.size()) - 1) TrimStore(*p.store, keepIndex);
  }
  return true;
}

void TrimBinFile() { TrimStore(g2D, -1); }

// Tells whether the slot is bound, not whether the record still fits the element; that is left to
// the lookups.
bool HasBinEntry(int32_t slotId, bool want2D) {
  if (!SlotInRange(slotId)) return false;
  const BinSlotEntry& e = gSlots[static_cast<size_t>(slotId - 1)];
  return (want2D ? e.entry2D : e.entry3D) >= 0;
}

void FreeElemBinData(int16_t kind, int32_t elemInd, int32_t newSlot) {
  const ElemTypeCode type = KindType(kind);
  if (type == 0 || elemInd < 1 || elemInd > GetElemCount(type, nullptr, false)) return;
  const ElemHead* rec = GetElemRec(type, elemInd);
  if (rec == nullptr) return;
  const int32_t oldSlot = ElemSlot(kind, rec);
  const int32_t unId = rec->unId;
  if (oldSlot == newSlot) return;
  // The new number goes in first, so that the check for remaining users of the old slot does not
  // count this element.
  SetElemSlot(kind, elemInd, newSlot);
  if (oldSlot == 0) return;
  // With a new slot given, the check for other users is skipped and the old number is cleared
  // wherever it still stands. With 0, a remaining user of the same unId keeps the old slot alive.
  bool referenced = newSlot != 0;
  if (newSlot == 0 && !IsBinSlotInUse(oldSlot, unId, kind, &referenced)) return;
  // Kind 6 has no 3D half to free. When the record belongs to another owner, the other elements
  // keep their numbers.
  if (!FreeBinSlot(oldSlot, -1, unId, true, kind != 6)) return;
  if (referenced) ClearElemBinSlots(oldSlot, kind);
}

// Slot fields are cleared before the tables, since a number left in an element would later point
// at an unrelated slot of the new table.
void DropAllBinData() {
  for (int16_t kind : {1, 2, 4, 3, 6}) {
    const ElemTypeCode type = KindType(kind);
    const int32_t count = GetElemCount(type, nullptr, false);
    for (int32_t i = 1; i <= count; ++i) {
      const ElemHead* rec = GetElemRec(type, i);
      if (rec != nullptr && ElemSlot(kind, rec) != 0) SetElemSlot(kind, i, 0);
    }
  }
  ResetBinCache();
}

// ---- 2D store ----

uint16_t ParListChecksum(int32_t size, const char* params, bool skipValue, double* valueSumOut) {
  // Sums the list as 4-byte words. With skipValue the number of a non-text record is left out of
  // the words and goes into valueSum, so lists that differ in numbers alone get the same checksum.
  double valueSum = 0.0;
  uint32_t sum = 0;
  for (int32_t at = 0; params != nullptr && at + 8 <= size;) {
    int32_t len = 0;
    int16_t type = 0;
    std::memcpy(&len, params + at, 4);
    std::memcpy(&type, params + at + 4, 2);
    // A broken length ends the walk and what was summed so far counts; differences further on are
    // left to the full comparison.
    if (len <= 0 || len > size - at) break;
    int32_t from = 8;
    if (type != 12 && len >= 16) {
      double v = 0.0;
      std::memcpy(&v, params + at + 8, 8);
      // One NaN or infinity would make the whole sum useless for comparing, so such values are
      // left out.
      if (std::isfinite(v)) valueSum += v;
      if (skipValue) from = 16;
    }
    // Starts after the length and type fields, or after the value when that is skipped. Up to 3
    // bytes at a record's end that do not fill a word are not counted.
    for (int32_t w = from; w + 4 <= len; w += 4) {
      uint32_t word = 0;
      std::memcpy(&word, params + at + w, 4);
      sum += word;
    }
    at += len;
  }
  if (valueSumOut != nullptr) *valueSumOut = valueSum;
  // Folds the two halves together: 0x00030004 gives 3 + 4 = 7. A carry beyond 16 bits is cut off,
  // so 0x0001ffff gives 0.
  return static_cast<uint16_t>((sum >> 16) + (sum & 0xffff));
}

bool LookupBin2D(int32_t slotId, int32_t unId, int16_t kind, int32_t libInd, tb::Handle params, Box* boxOut,
                 tb::Handle* dataOut) {
  if (dataOut != nullptr) *dataOut = nullptr;
  const int32_t entry = SlotInRange(slotId) ? gSlots[static_cast<size_t>(slotId - 1)].entry2D : -1;
  // The range test is needed because trimming can shorten the index while a slot still holds an
  // old number.
  if (g2D.fileRef == 0 || entry < 0 || entry >= static_cast<int32_t>(g2D.index.size())) {
    ++gMisses;
    return false;
  }
  const BinIndexRec& r = g2D.index[static_cast<size_t>(entry)];
  if (r.length <= 0 || r.offset < 0 || r.libPartIndex != libInd || r.kind != kind) {
    ++gMisses;
    return false;
  }
  double valueSum = 0.0;
  const uint16_t parCheck = ChecksumOf(params, &valueSum);
  const Match m = TryBin2D(entry, unId, kind, params, parCheck, valueSum, boxOut, dataOut);
  // r must not be used from here on: dropping a record can trim the index, and answering requests
  // may change it too.
  if (m == Match::kBad) DropBadRecord(g2D, entry);
  if (m == Match::kHit) ++gHits;
  else ++gMisses;
  return m == Match::kHit;
}

bool SearchBin2D(int32_t slotId, int32_t unId, int16_t kind, int32_t libInd, tb::Handle params, Box* boxOut,
                 tb::Handle* dataOut, int32_t* newSlotOut) {
  if (newSlotOut != nullptr) *newSlotOut = 0;
  if (dataOut != nullptr) *dataOut = nullptr;
  if (g2D.fileRef == 0) {
    ++gMisses;
    return false;
  }
  double valueSum = 0.0;
  const uint16_t parCheck = ChecksumOf(params, &valueSum);
  // The key covers part, kind and checksum, so those need no further test for the candidates.
  const auto it = g2D.byKey.find(SummaryKey(libInd, static_cast<int8_t>(kind), parCheck));
  if (it != g2D.byKey.end()) {
    const std::vector<int32_t> candidates = it->second;  // a bad record leaves the list while it is walked
    for (int32_t entry : candidates) {
      const Match m = TryBin2D(entry, unId, kind, params, parCheck, valueSum, boxOut, dataOut);
      if (m == Match::kBad) DropBadRecord(g2D, entry);
      if (m != Match::kHit) continue;
      // Without newSlotOut the result is handed out but not bound. With it the slot is bound here,
      // and the caller has to put the number into the element.
      if (newSlotOut != nullptr) {
        const int32_t slot = AssignBinSlot(true, slotId, entry);
        if (slot < 0) {
          // The data of a result that could not be bound is released, so that the next candidate
          // starts with an empty dataOut.
          if (dataOut != nullptr) KillHandle(dataOut);
          continue;
        }
        *newSlotOut = slot + 1;
      }
      ++gHits;
      return true;
    }
  }
  ++gMisses;
  return false;
}

int32_t StoreBin2D(int32_t slotId, int32_t unId, int16_t kind, int32_t libInd, uint32_t mask1, uint32_t mask2,
                   tb::Handle params, tb::Handle requestLog, tb::Handle symbolData) {
  const int32_t dataBytes = symbolData != nullptr && *symbolData != nullptr ? GetHdlSize(symbolData) : 0;
  // The box is copied out of the symbol header, so data shorter than a header cannot be stored.
  if (g2D.fileRef == 0 || dataBytes < kSym2DHeaderSize) return 0;
  double globalSum = 0.0;
  const std::vector<double> globals = SelectedGlobals(mask1, mask2, &globalSum);
  double valueSum = 0.0;
  const uint16_t parCheck = ChecksumOf(params, &valueSum);
  const int32_t paramBytes = params != nullptr && *params != nullptr ? GetHdlSize(params) : 0;
  const int32_t logBytes = requestLog != nullptr && *requestLog != nullptr ? GetHdlSize(requestLog) : 0;
  const auto globalBytes = static_cast<int32_t>(globals.size() * 8);
  // The 24 bytes are the total and five block lengths of 4 each. With 96 parameter bytes, 2
  // globals, no log and 1000 data bytes: 24 + 96 + 16 + 32 + 1000 = 1168. Summed in 64 bits to
  // keep large handles from overflowing.
  const int64_t total = 24 + int64_t{paramBytes} + globalBytes + logBytes + kBoxBytes + dataBytes;
  if (total > kMaxRecordBytes) return 0;
  std::string bytes;
  try {
    bytes.reserve(static_cast<size_t>(total));
    auto put = [&bytes](const void* p, int32_t n) { bytes.append(static_cast<const char*>(p), static_cast<size_t>(n)); };
    // An empty block still writes its length of 0, which the parser expects.
    auto block = [&](const void* p, int32_t n) {
      put(&n, 4);
      if (n > 0) put(p, n);
    };
    const auto length = static_cast<int32_t>(total);
    put(&length, 4);
    block(paramBytes > 0 ? *params : nullptr, paramBytes);
    block(globals.data(), globalBytes);
    block(logBytes > 0 ? *requestLog : nullptr, logBytes);
    block(*symbolData + offsetof(Sym2DHeader, box), kBoxBytes);
    block(*symbolData, dataBytes);
  } catch (const std::bad_alloc&) {
    return 0;
  }
  const int32_t entry = FinishBinWrite(g2D, bytes);
  if (entry < 0) return 0;
  // Done before binding, so that the owner's slot is usually free again and can be reused; done
  // after writing, so that a failed write leaves the older record in place.
  DropOwnerBinRecs(g2D, true, entry, unId);
  const int32_t slot = AssignBinSlot(true, slotId, entry);
  BinIndexRec& r = g2D.index[static_cast<size_t>(entry)];
  if (slot < 0) {
    FreeRecord(g2D, entry);
    TrimStore(g2D, -1);
    return 0;
  }
  // The positive length puts the record in use; until here it counted as free space.
  r.length = static_cast<int32_t>(bytes.size());
  r.ownerUnId = unId;
  r.libPartIndex = libInd;
  r.kind = static_cast<int8_t>(kind);
  r.valueSum = valueSum + globalSum;
  r.parCheck = parCheck;
  r.mask1 = mask1 & kMask1Bits;
  r.mask2 = mask2 & kMask2Bits;
  r.nGlobals = static_cast<int32_t>(globals.size());
  // Last, because the list key is made from the part, kind and checksum just set.
  List(g2D, entry);
  return slot + 1;
}

int16_t CheckBin2DRecord(const void* bytes, int32_t length) {
  Bin2DView v;
  if (bytes == nullptr || length <= 0) return -1;
  return ParseBin2D(static_cast<const char*>(bytes), length, &v) ? 0 : -1;
}

int32_t CountBinEntries() {
  int32_t n = 0;
  for (const BinIndexRec& r : g2D.index) n += r.length > 0 ? 1 : 0;
  return n;
}
int64_t BinHits() { return gHits; }
int64_t BinMisses() { return gMisses; }
int64_t BinFileReads() { return gReads; }

// ---- 3D store ----

namespace {

constexpr int32_t kMaxKeyParams = 64;
constexpr int32_t kLightBytes = 64;
// Room reserved when the buffer is set up; a longer record makes it grow when loaded.
constexpr size_t kReadBufferBytes = 263168;

// The numbers and the hash of the texts of a parameter list; false for a list of more than 64 records.
bool ParamKey(tb::Handle params, std::vector<double>* values, uint64_t* textHash) {
  // Builds the parameter part of a 3D key. The walk ends quietly at a record without a valid
  // length, and the key then covers the records before it.
  values->clear();
  uint64_t h = 14695981039346656037ull;
  const int32_t size = params != nullptr && *params != nullptr ? GetHdlSize(params) : 0;
  for (int32_t at = 0; at < size;) {
    const int32_t len = ParRecordLength(*params, size, at);
    if (len <= 0) break;
    // Tested before the value is added, so 64 records pass and the 65th makes the list unfit for a
    // key.
    if (static_cast<int32_t>(values->size()) >= kMaxKeyParams) return false;
    values->push_back(ParRecordValue(*params + at));
    if (ParRecordType(*params + at) == 12) {
      const char* text = ParRecordString(*params + at);
      const size_t n = text != nullptr ? strnlen(text, static_cast<size_t>(len)) : 0;
      for (size_t i = 0; i < n; ++i) h = (h ^ static_cast<unsigned char>(text[i])) * 1099511628211ull;
      // Adding the length keeps texts apart that join to the same characters, such as "ab", "c"
      // and "a", "bc".
      h = (h ^ n) * 1099511628211ull;
    }
    h = (h ^ 0xff) * 1099511628211ull;  // one step per record: an empty text still counts
    at += len;
  }
  *textHash = h;
  return true;
}

// Takes the values from the caller's array instead of the current script globals; a null array
// gives an empty list.
std::vector<double> Selected3DGlobals(uint32_t mask1, uint32_t mask2, const double* g) {
  std::vector<double> out;
  if (g == nullptr) return out;
  for (int b = 0; b < 18; ++b) {
    if ((mask1 & (1u << b)) != 0) out.push_back(g[b]);
  }
  for (int b = 0; b < 26; ++b) {
    if ((mask2 & (1u << b)) != 0) out.push_back(g[26 + b]);
  }
  return out;
}

// Masks must be equal, so both lists of globals select the same ones. Texts are compared by hash,
// numbers within 0.0001; the negated <= makes a NaN a miss.
bool MatchBin3DKey(int32_t keyIndex, int16_t pen, int16_t material, uint32_t mask1, uint32_t mask2, tb::Handle params,
                   const double* globals) {
  if (keyIndex < 0 || keyIndex >= static_cast<int32_t>(g3DKeys.size())) return false;
  const Bin3DKey& k = g3DKeys[static_cast<size_t>(keyIndex)];
  if (!k.used || k.pen != pen || k.material != material || k.mask1 != mask1 || k.mask2 != mask2) return false;
  const std::vector<double> g = Selected3DGlobals(mask1, mask2, globals);
  if (g.size() != k.globals.size()) return false;
  for (size_t i = 0; i < g.size(); ++i) {
    if (!(std::fabs(g[i] - k.globals[i]) <= kGlobalTolerance)) return false;
  }
  std::vector<double> values;
  uint64_t textHash = 0;
  if (!ParamKey(params, &values, &textHash) || values.size() != k.values.size() || textHash != k.textHash) return false;
  for (size_t i = 0; i < values.size(); ++i) {
    if (!(std::fabs(values[i] - k.values[i]) <= kGlobalTolerance)) return false;
  }
  return true;
}

// The size a record must have for its seven counts, or -1 for a count out of range. Limiting the
// counts first keeps the products within range; 2 lights add 128 bytes.
int64_t Bin3DTotal(const int32_t counts[7]) {
  for (int i = 0; i < 7; ++i) {
    if (counts[i] < 0 || counts[i] > kBin3DMaxBytes) return -1;
  }
  const InstanceCounts c{counts[0], counts[1], counts[2], counts[3], counts[4], counts[5]};
  return kBin3DHeadBytes + InstanceStreamBytes(c) + int64_t{counts[6]} * kLightBytes;
}

// ownerToo is set when an element looks in its own slot and clear when the whole store is
// searched, where another element's result will do.
bool Hit3D(int32_t e, int32_t unId, bool ownerToo, int16_t kind, int32_t libInd, int16_t pen, int16_t material,
           uint32_t mask1, uint32_t mask2, tb::Handle params, const double* globals) {
  if (e < 0 || e >= static_cast<int32_t>(g3D.index.size())) return false;
  const BinIndexRec& r = g3D.index[static_cast<size_t>(e)];
  if (r.length <= 0 || (ownerToo && r.ownerUnId != unId) || r.libPartIndex != libInd || r.kind != kind ||
      r.keyIndex < 0) {
    return false;
  }
  return MatchBin3DKey(r.keyIndex, pen, material, mask1, mask2, params, globals);
}

}  // namespace

// Forgets where the bodies lie in the model but keeps the records, for use when the model is built
// anew.
void ResetCacheModelRanges() {
  for (BinIndexRec& r : g3D.index) {
    r.firstBody = -1;
    r.lastBody = -2;
    r.mirrorFlag = 0;
  }
}

// Gives -1 when the buffer is already set up, so two users cannot overwrite each other's record.
int16_t NewBin3DReadBuffer() {
  if (g3DReadBuffer) return -1;
  try {
    g3DLoaded.reserve(kReadBufferBytes);
  } catch (const std::bad_alloc&) {
    return -1;
  }
  g3DLoaded.clear();
  g3DReadBuffer = true;
  return 0;
}

void DisposeBin3DReadBuffer() {
  g3DLoaded.clear();
  g3DLoaded.shrink_to_fit();
  g3DReadBuffer = false;
}

int32_t LookupBin3D(int32_t slotId, int32_t unId, int16_t kind, int32_t libInd, int16_t pen, int16_t material,
                    uint32_t mask1, uint32_t mask2, tb::Handle params, const double* globals, bool noSearch) {
  if (g3D.fileRef == 0) return -1;
  // Cut the same way as when stored; other bits would make equal selections look different.
  mask1 &= kMask1Bits;
  mask2 &= kMask2Bits;
  // Returns an index entry, not a slot number. With a slot, just its own entry is tried, and there
  // is no search when that fails; slot 0 walks the store from the last entry down.
  if (slotId != 0) {
    if (!SlotInRange(slotId)) return -1;
    const int32_t e = gSlots[static_cast<size_t>(slotId - 1)].entry3D;
    return Hit3D(e, unId, true, kind, libInd, pen, material, mask1, mask2, params, globals) ? e : -1;
  }
  if (noSearch) return -1;
  for (auto e = static_cast<int32_t>(g3D.index.size()) - 1; e >= 0; --e) {
    if (Hit3D(e, unId, false, kind, libInd, pen, material, mask1, mask2, params, globals)) return e;
  }
  return -1;
}

int16_t BeginBin3DRecord(int32_t bodies, int32_t verts, int32_t vects, int32_t edges, int32_t pedgs, int32_t pgons,
                         int32_t lights) {
  const int32_t counts[7] = {bodies, verts, vects, edges, pedgs, pgons, lights};
  const int64_t total = Bin3DTotal(counts);
  // A record still being collected blocks a new one; StoreBin3D, called with an error if need be,
  // ends it.
  if (g3D.fileRef == 0 || g3DWriteTotal != 0 || total < 0 || total > kBin3DMaxBytes) return -1;
  try {
    g3DWrite.clear();
    g3DWrite.reserve(static_cast<size_t>(total));
    const auto t = static_cast<int32_t>(total);
    g3DWrite.append(reinterpret_cast<const char*>(&t), 4);
    g3DWrite.append(reinterpret_cast<const char*>(counts), sizeof counts);
  } catch (const std::bad_alloc&) {
    g3DWrite.clear();
    return -1;
  }
  g3DWriteTotal = static_cast<int32_t>(total);
  return 0;
}

// Appends the next part of the record. A piece that would pass the announced total is refused
// whole: with 900 of 1000 bytes written, 150 more give -1 and nothing is added.
int16_t WriteBin3DBytes(int32_t n, const void* src) {
  if (g3DWriteTotal == 0 || n < 0 || (n > 0 && src == nullptr)) return -1;
  if (static_cast<int64_t>(g3DWrite.size()) + n > g3DWriteTotal) return -1;
  g3DWrite.append(static_cast<const char*>(src), static_cast<size_t>(n));
  return 0;
}

int32_t StoreBin3D(int16_t pen, int16_t material, uint32_t mask1, uint32_t mask2, int32_t slotId, int32_t firstBody,
                   int32_t lastBody, int32_t unId, int16_t kind, int32_t libInd, tb::Handle params,
                   const double* globals, bool mirrored, int16_t error) {
  // The collected bytes are taken and the state reset before any test, so every way out leaves the
  // store ready for the next BeginBin3DRecord.
  const std::string bytes = std::move(g3DWrite);
  const int32_t total = g3DWriteTotal;
  g3DWrite.clear();
  g3DWriteTotal = 0;
  // A record shorter than announced is thrown away, because its counts would promise data that is
  // not there.
  if (error != 0 || total == 0 || static_cast<int32_t>(bytes.size()) != total) return 0;
  Bin3DKey key;
  key.used = true;
  key.pen = pen;
  key.material = material;
  key.mask1 = mask1 & kMask1Bits;
  key.mask2 = mask2 & kMask2Bits;
  key.globals = Selected3DGlobals(key.mask1, key.mask2, globals);
  // A part with more parameters than the key keeps, or texts the key could not tell apart, is not cached.
  if (!ParamKey(params, &key.values, &key.textHash)) return 0;
  const int32_t entry = FinishBinWrite(g3D, bytes);
  if (entry < 0) return 0;
  DropOwnerBinRecs(g3D, false, entry, unId);
  const int32_t slot = AssignBinSlot(false, slotId, entry);
  if (slot < 0) {
    FreeRecord(g3D, entry);
    TrimStore(g3D, -1);
    return 0;
  }
  BinIndexRec& r = g3D.index[static_cast<size_t>(entry)];
  r.length = total;
  r.ownerUnId = unId;
  r.libPartIndex = libInd;
  r.kind = static_cast<int8_t>(kind);
  r.firstBody = firstBody;
  r.lastBody = lastBody;
  r.mirrorFlag = mirrored ? 1 : 0;
  try {
    g3DKeys.push_back(std::move(key));
    r.keyIndex = static_cast<int32_t>(g3DKeys.size() - 1);
  } catch (const std::bad_alloc&) {
    // The record stays bound but cannot be found without a key; it is freed later like any other.
    r.keyIndex = -1;
  }
  return slot + 1;
}

int16_t LoadBin3DRecord(int32_t entry) {
  // Cleared first, so that after a failed load GetBin3DDataAddr finds no data instead of the
  // previous record's.
  g3DLoaded.clear();
  if (!g3DReadBuffer || entry < 0 || entry >= static_cast<int32_t>(g3D.index.size())) return -1;
  const BinIndexRec& r = g3D.index[static_cast<size_t>(entry)];
  std::string bytes;
  if (r.length < kBin3DHeadBytes || r.length > kBin3DMaxBytes || !ReadRecord(g3D, r, &bytes)) return -1;
  g3DLoaded.assign(bytes.begin(), bytes.end());
  return 0;
}

int16_t ReadBin3DHeader(int32_t entry, int32_t counts[7], int32_t* firstBody, int32_t* lastBody, bool* mirrored) {
  if (LoadBin3DRecord(entry) != 0) return -1;
  const BinIndexRec& r = g3D.index[static_cast<size_t>(entry)];
  int32_t head[8];
  std::memcpy(head, g3DLoaded.data(), sizeof head);
  // The header must describe exactly the record: its total and the size its counts give.
  if (head[0] != r.length || Bin3DTotal(head + 1) != r.length) {
    g3DLoaded.clear();
    return -1;
  }
  if (counts != nullptr) std::memcpy(counts, head + 1, 7 * sizeof(int32_t));
  // Range and mirror flag come from the index, not the file, as they change with each model while
  // the record stays the same.
  if (firstBody != nullptr) *firstBody = r.firstBody;
  if (lastBody != nullptr) *lastBody = r.lastBody;
  if (mirrored != nullptr) *mirrored = r.mirrorFlag != 0;
  return 0;
}

// Offset 0 is the first byte after the head. The pointer holds until the buffer is next changed,
// which loading a record, setting a range and disposing of the buffer all do.
const void* GetBin3DDataAddr(int32_t offset, int32_t size) {
  const auto loaded = static_cast<int64_t>(g3DLoaded.size());
  if (offset < 0 || size < 0 || kBin3DHeadBytes + int64_t{offset} + size > loaded) return nullptr;
  return g3DLoaded.data() + kBin3DHeadBytes + offset;
}

// Here the offset counts from the start of the record, head included, unlike GetBin3DDataAddr.
// Copying 0 bytes succeeds even without a destination.
int16_t CopyBin3DBytes(int32_t offset, int32_t n, void* dst) {
  if (n == 0) return 0;
  if (dst == nullptr || offset < 0 || n < 0 || int64_t{offset} + n > static_cast<int64_t>(g3DLoaded.size())) return -1;
  std::memcpy(dst, g3DLoaded.data() + offset, static_cast<size_t>(n));
  return 0;
}

// Notes where the record's bodies now lie in the model, and ends the reading: the loaded bytes are
// dropped even when the entry is out of range.
void SetBin3DRange(int32_t entry, int32_t firstBody, int32_t lastBody, bool mirrored) {
  g3DLoaded.clear();
  if (entry < 0 || entry >= static_cast<int32_t>(g3D.index.size())) return;
  BinIndexRec& r = g3D.index[static_cast<size_t>(entry)];
  r.firstBody = firstBody;
  r.lastBody = lastBody;
  r.mirrorFlag = mirrored ? 1 : 0;
}

void InstallBin3DStream() {
  // Static because the address is handed over and the table must outlive this call. The first hook
  // swaps its arguments to suit WriteBin3DBytes.
  static const InstanceCacheHooks hooks{
      [](const void* bytes, int32_t size) -> int16_t { return WriteBin3DBytes(size, bytes); },
      [](int32_t offset, int32_t size) { return GetBin3DDataAddr(offset, size); }};
  SetInstanceCacheHooks(&hooks);
}
