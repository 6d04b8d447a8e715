/*
 * Moves whole attribute blocks between the store and plan sections, resources and the clipboard.
 * The readers follow one path: refuse a kind that already has a block, fetch the bytes, bring them
 * to the current byte order and layout, then install. Where the current tag is absent from a
 * resource file or the clipboard, the older tags are tried and the block is converted first.
 * Adjustments to single records come after installation, since they reach the records through the
 * store.
 */
#include "attributes/attr_blocks_io.h"

#include <cstdio>
#include <cstring>

#include "attributes/attr_layouts.h"
#include "attributes/attr_old_convert.h"
#include "attributes/attr_swap.h"
#include "base/byte_order.h"
#include "base/code_pages.h"
#include "base/memory_blocks.h"
#include "database/plan_stream.h"
#include "platform/toolbox/datetime.h"
#include "platform/toolbox/files.h"
#include "platform/toolbox/memory.h"
#include "platform/toolbox/resources.h"
#include "platform/toolbox/scrap.h"

namespace {

constexpr uint32_t kLayerTag = tb::FourCC("LAY2");

// Oldest tag first in each row is the one tried first.
constexpr uint32_t kOldTags[kAttrKindCount + 1][4] = {
    {0},
    {tb::FourCC("LAYE"), 0},
    {tb::FourCC("LTYP"), tb::FourCC("LIN1"), 0},
    {tb::FourCC("FILL"), 0},
    {tb::FourCC("PEN "), tb::FourCC("PEN_"), 0},
    {tb::FourCC("CW55"), tb::FourCC("CWAL"), 0},
    {tb::FourCC("MAT#"), tb::FourCC("MAT_"), tb::FourCC("MAT1"), 0},
    {tb::FourCC("CITY"), 0},
    {tb::FourCC("LCOM"), 0},
    {tb::FourCC("STND"), 0},
    {0},
};

// Kinds count from 1 and index the old tag table directly; its row 0 is the empty list handed out
// for a kind out of range.
bool GoodKind(AttrKind kind) { return kind >= 1 && kind <= kAttrKindCount; }

bool HasBlock(AttrKind kind) { return GetAttrBlockHdl(kind) != nullptr; }

void BlockName(char* out, size_t room, int number) { std::snprintf(out, room, "Attribute block #%d", number); }

// Has to follow the last change to a record, as the sum is taken from the record as it stands at
// the call.
void StoreChecksum(char* rec) {
  const uint16_t sum = CalcAttrChecksum(rec);
  std::memcpy(rec + offsetof(AttrRecHeader, checkSum), &sum, 2);
}

// Makes resFile current for the time of a call and puts the former current file back.
struct ResFileScope {
  int16_t saved;
  // Selecting the file can fail without a sign here, so users of the scope ask tb::ResError right
  // after creating it.
  explicit ResFileScope(int16_t resFile) : saved(tb::CurResFile()) { tb::UseResFile(resFile); }
  ~ResFileScope() { tb::UseResFile(saved); }
  ResFileScope(const ResFileScope&) = delete;
  ResFileScope& operator=(const ResFileScope&) = delete;
};

// Takes a block that came from a resource or the clipboard into the store.
int16_t InstallCarried(AttrKind kind, tb::Handle* block) {
  // The upgrade works on records in the store, so it can run only once the block is installed.
  const int16_t err = InstallAttrBlock(kind, GetHdlSize(*block), block);
  if (err == 0 && kind == kAttrDimStandard) UpgradeDimStandards(true);
  return err;
}

// Found under an old tag: rebuilt in the current layout, then installed. A block that cannot be
// converted counts as not found.
int16_t TakeOldBlock(AttrKind kind, uint32_t oldTag, tb::Handle* block) {
  int32_t size = GetHdlSize(*block);
  // The conversion gets both the handle and the size by address; the values it leaves there are
  // the ones installed.
  if (ConvOldAttrBlock(kind, oldTag, block, &size) != 0) {
    KillHdl(block);
    return kAttrNotFound;
  }
  return InstallAttrBlock(kind, size, block);
}

int16_t WriteBytes(int16_t refnum, const void* p, int32_t n) {
  int32_t count = n;
  return StreamWrite(refnum, &count, p);
}

int16_t ReadBytes(int16_t refnum, void* p, int32_t n) {
  int32_t count = n;
  const int16_t err = StreamRead(refnum, &count, p);
  // A short read that reports no error becomes eofErr, so a result of 0 means that all n bytes
  // arrived.
  if (err == 0 && count != n) return tb::eofErr;
  return err;
}

}  // namespace

int16_t AttrSectionId(AttrKind kind) {
  if (kind == kAttrRoomCat) return kRoomCatSectionId;
  if (!GoodKind(kind)) return 0;
  return static_cast<int16_t>(kAttrFirstSectionId + kind - 1);
}

const uint32_t* OldAttrTags(AttrKind kind) { return GoodKind(kind) ? kOldTags[kind] : kOldTags[0]; }

void MakeAttrBlockHeader(AttrBlockHeader* header, int16_t blockNo, uint32_t tag) {
  // Clearing the whole header also zeroes the bytes behind the name's terminator, which are
  // written to the file with the rest.
  std::memset(header, 0, sizeof *header);
  header->blockNo = blockNo;
  header->tag = tag;
  BlockName(header->name, sizeof header->name, blockNo);
}

void SwapAttrBlockHeader(AttrBlockHeader* header) {
  SwapShort(&header->blockNo);
  SwapShort(&header->zero1);
  SwapLong(&header->tag);
  // A name without its terminator is cut at the last byte rather than read past the header.
  header->name[sizeof header->name - 1] = 0;
  TranslateCStr(header->name);
  header->date = ConvMacTime(header->date);
  SwapLong(&header->zero2);
}

// ---- sections ----

int16_t WriteAttrSection(int16_t refnum, int16_t blockNo, AttrKind kind, int16_t sectionId) {
  if (!GoodKind(kind)) return kAttrBadKind;
  tb::Handle block = GetAttrBlockHdl(kind);
  if (block == nullptr) return kAttrNoBlock;
  AttrBlockHeader header;
  MakeAttrBlockHeader(&header, blockNo, AttrKindTag(kind));
  return WriteAttrBlock(refnum, sectionId, &header, block);
}

// Stamps the date and clears the zero words itself, so a caller needs to set only number, tag and
// name. The stored length counts the header and the records but not the id and length fields: 1000
// bytes of records give 1080, and a null block gives a section of length 80.
int16_t WriteAttrBlock(int16_t refnum, int16_t sectionId, AttrBlockHeader* header, tb::Handle block) {
  tb::GetDateTime(&header->date);
  header->zero1 = 0;
  header->zero2 = 0;
  const int32_t size = block != nullptr ? GetHdlSize(block) : 0;
  // Tested by subtraction, because adding the header size first could overflow the 32-bit length.
  if (size > INT32_MAX - kAttrBlockHeaderSize) return kAttrBadLength;
  const int32_t length = size + kAttrBlockHeaderSize;
  int16_t err = WriteBytes(refnum, &sectionId, 2);
  if (err == 0) err = WriteBytes(refnum, &length, 4);
  if (err == 0) err = WriteBytes(refnum, header, kAttrBlockHeaderSize);
  if (err == 0 && size > 0) err = WriteBytes(refnum, *block, size);
  return err;
}

// The work runs in a fixed order: checks, header, records, conversion or byte swap, installation,
// then the changes for older revisions. A failure before installation frees the block here.
int16_t ReadAttrSection(int16_t refnum, AttrKind kind, int32_t sectionLength, int16_t fileRevision,
                        bool swap, int32_t* badCount) {
  if (!GoodKind(kind)) return kAttrBadKind;
  if (HasBlock(kind)) return kAttrHasBlock;
  // A section too short for its header, or longer than what is left of the file, is damaged; reading
  // it would run into the next section or size a block from a wild length.
  if (sectionLength < kAttrBlockHeaderSize) return kAttrBadLength;
  int32_t left = 0;
  int16_t err = PlanBytesLeft(refnum, &left);
  if (err != 0) return err;
  if (sectionLength > left) return tb::eofErr;

  AttrBlockHeader header;
  err = ReadBytes(refnum, &header, kAttrBlockHeaderSize);
  if (err != 0) return err;
  if (swap) SwapAttrBlockHeader(&header);

  // A section of exactly 80 bytes has no records; it goes on with an empty block and skips the
  // second read.
  const int32_t size = sectionLength - kAttrBlockHeaderSize;
  tb::Handle block = NewHdlClear(size);
  if (block == nullptr) {
    const int16_t memErr = GetMemError();
    // The null handle alone proves the failure, so memFullErr stands in when the memory manager
    // reports no error.
    return memErr != 0 ? memErr : tb::memFullErr;
  }
  if (size > 0) {
    err = ReadBytes(refnum, *block, size);
    if (err != 0) {
      DisposeHdl(block);
      return err;
    }
  }

  int16_t convErr = 0;
  // Layer combinations before revision 16 get their own conversion, which is told about the byte
  // order itself. They therefore bypass the general swap, and their checksums are not counted.
  if (kind == kAttrLayerComb && fileRevision < 16) {
    int32_t length = size;
    convErr = ConvOldLayerCombs(&length, &block, swap);
  } else if (swap) {
    // Wrong checksums are only counted; they do not stop the reading. A caller without interest in
    // the count may pass null.
    const int32_t bad = CountBadChecksums(*block, size);
    if (badCount != nullptr) *badCount += bad;
    convErr = SwapAttrRecs(kind, header.tag, size, *block);
  }
  if (convErr != 0) {
    // For these three kinds a failed conversion drops the records and goes on with an empty block.
    // For the other kinds it ends the read with the error. The size is asked again because the
    // shrinking itself can fail.
    if (kind == kAttrCity || kind == kAttrLayerComb || kind == kAttrDimStandard) {
      SetHdlSize(block, 0);
      if (GetHdlSize(block) != 0) {
        DisposeHdl(block);
        return convErr;
      }
    } else {
      DisposeHdl(block);
      return convErr;
    }
  }

  // The length is taken from the handle, since the conversion or the emptying above may have
  // changed it from size.
  err = InstallAttrBlock(kind, GetHdlSize(block), &block);
  if (err != 0) return err;

  if (kind == kAttrDimStandard && fileRevision < 17) UpgradeDimStandards(false);
  // Records from plans before revision 27 get the time of reading as their modification time. The
  // clock is read once, so the whole block carries the same time, and each checksum is stored
  // after the change.
  if (fileRevision < 27) {
    uint32_t now = 0;
    tb::GetDateTime(&now);
    int16_t maxInd = 0;
    GetAttrMaxInd(kind, &maxInd);
    // The counter is wider than maxInd, so the loop also ends when maxInd is 32767. An index
    // without a record is passed over.
    for (int32_t i = 1; i <= maxInd; ++i) {
      char* rec = GetAttrRec(kind, i);
      if (rec == nullptr) continue;
      std::memcpy(rec + offsetof(AttrRecHeader, modTime), &now, 4);
      StoreChecksum(rec);
    }
  }
  return 0;
}

void SwapOldBlockHeader(OldAttrBlockHeader* header) {
  SwapShort(&header->word);
  // The tag lies at offset 2, where a 32-bit field would bring padding into the 70-byte header. It
  // is kept as four characters and swapped in an aligned copy.
  uint32_t tag;
  std::memcpy(&tag, header->tag, 4);
  SwapLong(&tag);
  std::memcpy(header->tag, &tag, 4);
  // The name holds at most 63 characters; a larger length byte would run past the header.
  if (header->name[0] > 63) header->name[0] = 63;
  TranslatePStr(header->name);
}

int16_t ReadOldAttrSection(int16_t refnum, AttrKind kind, int32_t sectionLength, bool swap) {
  if (!GoodKind(kind)) return kAttrBadKind;
  if (HasBlock(kind)) return kAttrHasBlock;
  if (sectionLength < kOldAttrBlockHeaderSize) return kAttrBadLength;
  int32_t left = 0;
  int16_t err = PlanBytesLeft(refnum, &left);
  if (err != 0) return err;
  if (sectionLength > left) return tb::eofErr;

  OldAttrBlockHeader header;
  err = ReadBytes(refnum, &header, kOldAttrBlockHeaderSize);
  if (err != 0) return err;
  if (swap) SwapOldBlockHeader(&header);
  // Taken after the header swap, because this tag selects both the record swap and the conversion
  // below.
  uint32_t tag;
  std::memcpy(&tag, header.tag, 4);

  int32_t size = sectionLength - kOldAttrBlockHeaderSize;
  tb::Handle block = NewHdlClear(size);
  if (block == nullptr) {
    const int16_t memErr = GetMemError();
    return memErr != 0 ? memErr : tb::memFullErr;
  }
  if (size > 0) err = ReadBytes(refnum, *block, size);
  // The records are swapped in their old layout first, as the conversion expects this machine's
  // byte order. Each step runs only if the one before succeeded, so one exit frees the block for
  // all failures.
  if (err == 0 && swap) err = SwapOldAttrRecs(kind, tag, size, *block);
  if (err == 0 && ConvOldAttrBlock(kind, tag, &block, &size) != 0) err = kAttrNotFound;
  if (err != 0) {
    DisposeHdl(block);
    return err;
  }
  return InstallAttrBlock(kind, size, &block);
}

void UpgradeDimStandards(bool fromResource) {
  int16_t maxInd = 0;
  if (GetAttrMaxInd(kAttrDimStandard, &maxInd) != 0) return;
  for (int32_t i = 1; i <= maxInd; ++i) {
    char* rec = GetAttrRec(kAttrDimStandard, i);
    if (rec == nullptr) continue;
    int16_t version = 0;
    std::memcpy(&version, rec + offsetof(AttrRecHeader, version), 2);
    // Records already at the current version are left alone, so a repeated call changes nothing in
    // them.
    if (version >= kDimStdRecVersion) continue;
    version = kDimStdRecVersion;
    std::memcpy(rec + offsetof(AttrRecHeader, version), &version, 2);
    for (int e = 0; e < kDimStdEntries; ++e) {
      char* entry = rec + offsetof(DimStdRec, entries) + e * sizeof(DimStdEntry);
      int16_t norm = 0;
      std::memcpy(&norm, entry + offsetof(DimStdEntry, norm), 2);
      if (norm < 5) continue;
      // The switch becomes 10 only for norm 6 or 7, outside the last entry, in standards that came
      // from a plan. Norm 6 in the first entry gives 10 from a plan but 0 from a resource; norm 5
      // gives 0 from both; norm 4 was passed over above and keeps its byte.
      const bool small = !fromResource && e != kDimStdEntries - 1 && (norm == 6 || norm == 7);
      entry[offsetof(DimStdEntry, showSmall5)] = small ? 10 : 0;
    }
    StoreChecksum(rec);
  }
}

// ---- resources ----

int16_t AttrResId(AttrKind kind, int16_t baseId, bool imperial) {
  // These kinds have a second resource for imperial units, one id above the metric one. With base
  // 128, imperial pens are read from 129 while layers stay at 128.
  const bool unitDependent = kind == kAttrFill || kind == kAttrPen || kind == kAttrComposite ||
                             kind == kAttrCity || kind == kAttrRoomCat;
  return static_cast<int16_t>(imperial && unitDependent ? baseId + 1 : baseId);
}

int16_t ReadAttrRes(AttrKind kind, int16_t resFile, int16_t resId) {
  if (!GoodKind(kind)) return kAttrBadKind;
  if (HasBlock(kind)) return kAttrHasBlock;
  tb::Handle block = nullptr;
  {
    ResFileScope scope(resFile);
    const int16_t err = tb::ResError();
    if (err != 0) return err;
    block = tb::Get1Resource(AttrKindTag(kind), resId);
    if (block != nullptr) {
      // Detaching makes the handle an ordinary one, so it outlives the resource file and can be
      // handed to the store.
      tb::DetachResource(block);
      const int16_t detachErr = tb::ResError();
      if (detachErr != 0) return detachErr;
    }
  }
  // The scope has ended here, so the former file is current again before the search for older tags
  // opens its own scope.
  if (block == nullptr) return ReadOldAttrRes(kind, resFile, resId);
  // Resources are saved as purgeable by PutAttrResource; without this call the memory manager
  // could empty the block while it is in use.
  tb::HNoPurge(block);
  return InstallCarried(kind, &block);
}

int16_t ReadOldAttrRes(AttrKind kind, int16_t resFile, int16_t resId) {
  if (!GoodKind(kind)) return kAttrBadKind;
  for (const uint32_t* tag = OldAttrTags(kind); *tag != 0; ++tag) {
    tb::Handle block = nullptr;
    {
      ResFileScope scope(resFile);
      if (tb::ResError() != 0) return tb::ResError();
      block = tb::Get1Resource(*tag, resId);
      if (block != nullptr) tb::DetachResource(block);
    }
    if (block == nullptr) continue;
    tb::HNoPurge(block);
    // The first old tag that has a resource decides the result; if its conversion fails, later
    // tags are not tried.
    return TakeOldBlock(kind, *tag, &block);
  }
  return kAttrNotFound;
}

int16_t ReadAttrResources(int16_t resFile, int16_t baseId, AttrKind lastKind, bool imperial) {
  if (lastKind > kAttrKindCount) return kAttrBadKind;
  // All kinds are checked before the first is read, so one existing block refuses the whole set
  // with nothing installed.
  for (AttrKind k = 1; k <= lastKind; ++k)
    if (HasBlock(k)) return kAttrHasBlock;
  ResFileScope scope(resFile);
  const int16_t useErr = tb::ResError();
  if (useErr != 0) return useErr;
  for (AttrKind k = 1; k <= lastKind; ++k) {
    const int16_t err = ReadAttrRes(k, resFile, AttrResId(k, baseId, imperial));
    // A kind missing from the file is passed over. Another error stops the loop, and the kinds
    // read before it stay installed.
    if (err == kAttrNotFound) continue;
    if (err != 0) return err;
  }
  return 0;
}

// Replaces or adds the resource in the current resource file, so the caller has to select that
// file first, as WriteAttrRes does.
int16_t PutAttrResource(int16_t resId, uint32_t tag, tb::Handle block) {
  tb::Str255 name;
  int16_t attrs = tb::resPurgeable;
  char text[64];
  BlockName(text, sizeof text, resId);
  // Builds a Pascal string: for id 128 the text has 20 characters, and that length goes into byte
  // 0.
  name[0] = static_cast<unsigned char>(std::strlen(text));
  std::memcpy(name + 1, text, name[0]);

  tb::Handle old = tb::Get1Resource(tag, resId);
  if (old != nullptr) {
    int16_t oldId = 0;
    tb::ResType oldType = 0;
    // An existing resource passes on its name and attributes, overwriting the defaults prepared
    // above.
    tb::GetResInfo(old, &oldId, &oldType, name);
    attrs = tb::GetResAttrs(old);
    tb::RemoveResource(old);
    int16_t err = tb::ResError();
    if (err != 0) return err;
    // RemoveResource takes the entry out of the map but leaves its memory allocated, so the handle
    // is freed separately.
    tb::DisposeHandle(old);
  }

  tb::Handle copy = block;
  // AddResource hands its handle over to the Resource Manager, so a copy is added and the caller's
  // block stays its own.
  int16_t err = tb::HandToHand(&copy);
  if (err != 0) return err;
  tb::AddResource(copy, tag, resId, name);
  err = tb::ResError();
  if (err != 0) {
    tb::DisposeHandle(copy);
    return err;
  }
  // The changed bit is the Resource Manager's own; the kept attributes never carry it in.
  tb::SetResAttrs(copy, static_cast<int16_t>(attrs & ~tb::resChanged));
  err = tb::ResError();
  if (err == 0) {
    // WriteResource writes only a resource marked as changed, so the mark has to be set before it.
    tb::ChangedResource(copy);
    err = tb::ResError();
  }
  if (err == 0) {
    tb::WriteResource(copy);
    err = tb::ResError();
  }
  if (err != 0) {
    tb::RemoveResource(copy);
    tb::DisposeHandle(copy);
    return err;
  }
  tb::ReleaseResource(copy);
  return tb::ResError();
}

int16_t WriteAttrRes(AttrKind kind, int16_t resFile, int16_t resId, bool protect) {
  if (!GoodKind(kind)) return kAttrBadKind;
  tb::Handle block = GetAttrBlockHdl(kind);
  if (block == nullptr) return kAttrNoBlock;
  // With protect set, the application's own resource file is never written.
  if (protect && resFile == tb::LMGetCurApRefNum()) return kAttrProtected;
  ResFileScope scope(resFile);
  const int16_t err = tb::ResError();
  if (err != 0) return err;
  return PutAttrResource(resId, AttrKindTag(kind), block);
}

int16_t WriteAttrResources(int16_t resFile, int16_t baseId, bool imperial, bool protect) {
  if (protect && resFile == tb::LMGetCurApRefNum()) return kAttrProtected;
  const bool alt = AltLayerSetInstalled();
  if (alt) UseMainLayerSet();
  int16_t err = 0;
  // An error ends the loop through its condition instead of a return, so the alternate layer set
  // is put back after a failed write too.
  for (AttrKind k = 1; k <= kAttrKindCount && err == 0; ++k) {
    if (!HasBlock(k)) continue;
    err = WriteAttrRes(k, resFile, AttrResId(k, baseId, imperial), protect);
  }
  if (alt) UseAltLayerSet();
  return err;
}

// ---- clipboard ----

int16_t ReadAttrScrap(AttrKind kind) {
  if (!GoodKind(kind)) return kAttrBadKind;
  if (HasBlock(kind)) return kAttrHasBlock;
  // GetScrap resizes the handle to fit the data, so it can start empty.
  tb::Handle block = NewHdl(0);
  if (block == nullptr) return tb::memFullErr;
  const int32_t length = tb::GetScrap(block, AttrKindTag(kind), nullptr);
  // Only a missing type leads to the older tags; any other negative length is an error code and is
  // returned as it is.
  if (length == tb::noTypeErr) {
    DisposeHdl(block);
    return ReadOldAttrScrap(kind);
  }
  if (length < 0) {
    DisposeHdl(block);
    return static_cast<int16_t>(length);
  }
  return InstallCarried(kind, &block);
}

int16_t ReadOldAttrScrap(AttrKind kind) {
  if (!GoodKind(kind)) return kAttrBadKind;
  for (const uint32_t* tag = OldAttrTags(kind); *tag != 0; ++tag) {
    tb::Handle block = NewHdl(0);
    if (block == nullptr) return tb::memFullErr;
    const int32_t length = tb::GetScrap(block, *tag, nullptr);
    if (length == tb::noTypeErr) {
      DisposeHdl(block);
      continue;
    }
    if (length < 0) {
      DisposeHdl(block);
      return static_cast<int16_t>(length);
    }
    // As with resources, the first old tag found decides, even if its block cannot be converted.
    return TakeOldBlock(kind, *tag, &block);
  }
  return kAttrNotFound;
}

// Works on the resource directly and leaves the attribute store untouched. The clipboard gets the
// bare records, while the file gets them behind a block header.
int16_t PutAttrScrap(int16_t resFile, int16_t resId, bool toScrap, int16_t refnum, int16_t blockNo) {
  tb::Handle res = nullptr;
  {
    ResFileScope scope(resFile);
    const int16_t err = tb::ResError();
    if (err != 0) return err;
    res = tb::Get1Resource(kLayerTag, resId);
  }
  if (res == nullptr) return kAttrNotFound;
  int16_t err = 0;
  if (toScrap) {
    err = tb::PutScrap(tb::GetHandleSize(res), kLayerTag, *res);
  } else {
    AttrBlockHeader header;
    MakeAttrBlockHeader(&header, blockNo, kLayerTag);
    err = WriteAttrBlock(refnum, kAttrFirstSectionId, &header, res);
  }
  // The resource was not detached, so it is released rather than disposed of, after either use and
  // also when that use failed.
  tb::ReleaseResource(res);
  return err;
}
