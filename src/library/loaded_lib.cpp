#include "library/loaded_lib.h"

#include <cstring>
#include <new>
#include <string>
#include <unordered_map>
#include <vector>

#include "base/string_compare.h"
#include "dialogs/alerts.h"
#include "library/eval_cache.h"
#include "library/lib_part_data.h"
#include "library/missing_parts.h"
#include "platform/toolbox/files.h"

namespace {

struct Entry {
  std::string title;
  std::string fileName;
  int16_t vRefNum = 0;
  int32_t dirID = 0;
  int16_t kind = 0;
  int16_t searchKind = 0;
  int16_t tool = 0;
  uint16_t flags = 0;
  uint32_t modDate = 0;
  int64_t size = -1;  // the file's length when entered; -1 not known
  LibPartData data;
};

// The list holds 50 entries at first and grows by 20 when an entry is to be added to a full list.
constexpr size_t kFirstCapacity = 50;
constexpr size_t kGrowBy = 20;
constexpr int16_t kListAlert = 708;
constexpr int16_t kListMemoryItem = 7;

// A new entry as it starts: no title, no file, no flags, its data not read (the first use reads its
// file, library/lib_part_data.h).
void InitLoadedLibPart(Entry* entry) { *entry = Entry{}; }

// Entry 0 is the pseudo-part; it is never found by name.
Entry NoPartEntry() {
  Entry e;
  InitLoadedLibPart(&e);
  e.title = kNoPartTitle;
  e.fileName = kNoPartTitle;
  return e;
}

std::vector<Entry> FirstList() {
  std::vector<Entry> parts;
  parts.reserve(kFirstCapacity);
  parts.push_back(NoPartEntry());
  return parts;
}

std::vector<Entry> gParts = FirstList();
// The indices of the entries (1 .. count, in list order) by their upper-cased title, so that a lookup
// by title does not walk the list; candidates are confirmed with the case-insensitive comparison.
std::unordered_map<std::string, std::vector<int32_t>> gByTitle;
bool gRedrawAll = false;

std::string TitleKey(const std::string& title) {
  std::string key = title;
  UpperStr(key.data());
  return key;
}

// Room for 20 more entries; when memory is short the stop alert says so and the list stays as it
// was.
bool GrowLoadedLibParts() {
  try {
    gParts.reserve(gParts.capacity() + kGrowBy);
    return true;
  } catch (const std::bad_alloc&) {
    StopAlertInd(kListAlert, kListMemoryItem, nullptr, tb::memFullErr, false);
    return false;
  }
}

// Appends the entry; 0 (nothing added) when the list cannot grow.
int32_t PushEntry(Entry e) {
  if (gParts.size() == gParts.capacity() && !GrowLoadedLibParts()) return 0;
  gParts.push_back(std::move(e));
  const auto index = static_cast<int32_t>(gParts.size()) - 1;
  try {
    gByTitle[TitleKey(gParts.back().title)].push_back(index);
  } catch (const std::bad_alloc&) {
    gParts.pop_back();
    StopAlertInd(kListAlert, kListMemoryItem, nullptr, tb::memFullErr, false);
    return 0;
  }
  return index;
}

void KeepEntryZero() {
  ResetAllLibPartData();
  gParts.resize(1);
  gByTitle.clear();
}
bool gLoaded = false;
uint8_t gInfo[kLibInfoBlockSize] = {};

// The data of the entries before a scan, by their file (KeepLibPartDataForScan).
struct KeptPartData {
  uint32_t modDate = 0;
  int64_t size = -1;
  int16_t kind = 0;
  uint16_t flags = 0;  // kLibPartHasScript2D as the data were read
  LibPartData data;
};
std::unordered_map<std::string, KeptPartData> gKeptPartData;

std::string KeptDataKey(int16_t vRefNum, int32_t dirID, const std::string& fileName) {
  return std::to_string(vRefNum) + ':' + std::to_string(dirID) + ':' + fileName;
}

// An entry that has just been given its file takes the data kept for that very file, if any.
void TakeKeptData(Entry& e) {
  if (gKeptPartData.empty() || e.size < 0) return;
  const auto found = gKeptPartData.find(KeptDataKey(e.vRefNum, e.dirID, e.fileName));
  if (found == gKeptPartData.end()) return;
  KeptPartData& k = found->second;
  if (k.modDate == e.modDate && k.size == e.size && k.kind == e.kind) {
    DisposeLibPartData(&e.data);
    e.data = k.data;
    e.flags = static_cast<uint16_t>((e.flags & ~kLibPartHasScript2D) | (k.flags & kLibPartHasScript2D));
    k.data = LibPartData{};
  }
  DisposeLibPartData(&k.data);
  gKeptPartData.erase(found);
}

bool ValidTitle(const char* title) {
  return title != nullptr && title[0] != '\0' && std::strlen(title) <= static_cast<size_t>(kLibTitleMax);
}

Entry MakeEntry(const char* title, int16_t kind) {
  Entry e;
  InitLoadedLibPart(&e);
  e.title = title;
  e.kind = kind;
  e.searchKind = kind;
  e.tool = DefaultToolOfKind(kind);
  return e;
}

}  // namespace

int16_t DefaultToolOfKind(int16_t kind) {
  switch (kind) {
    case kLibKindDoor: return 6;
    case kLibKindWindow: return 5;
    case kLibKindLamp: return 8;
    case kLibKindRoomStamp: return 19;
    default: return 7;
  }
}

int32_t CountLoadedLibParts() { return static_cast<int32_t>(gParts.size()) - 1; }

bool GetLoadedLibPart(int32_t index, LoadedLibPartInfo* out) {
  if (out == nullptr) return false;
  *out = LoadedLibPartInfo{};
  if (index < 0 || index > CountLoadedLibParts()) return false;
  const Entry& e = gParts[static_cast<size_t>(index)];
  std::strncpy(out->title, e.title.c_str(), sizeof out->title - 1);
  std::strncpy(out->fileName, e.fileName.c_str(), sizeof out->fileName - 1);
  out->vRefNum = e.vRefNum;
  out->dirID = e.dirID;
  out->kind = e.kind;
  out->searchKind = e.searchKind;
  out->tool = e.tool;
  out->flags = e.flags;
  out->modDate = e.modDate;
  return true;
}

void ClearLoadedLibParts() { KeepEntryZero(); }

void KeepLibPartDataForScan() {
  DropKeptLibPartData();
  bool kept = false;
  for (size_t i = 1; i < gParts.size(); ++i) {
    Entry& e = gParts[i];
    const LibPartData& d = e.data;
    // Only the data read from a part's own file: not a missing part's shared defaults, nor a part the
    // program draws.
    if (e.size < 0 || e.vRefNum == 0 || (e.flags & kLibPartMissing) != 0 || d.drawInstance != nullptr ||
        d.symbol == nullptr || d.params == nullptr || IsLibPartDefault(d.symbol) || IsLibPartDefault(d.params)) {
      continue;
    }
    try {
      KeptPartData& k = gKeptPartData[KeptDataKey(e.vRefNum, e.dirID, e.fileName)];
      // Two entries of one file (a title entered twice) keep the first one's data.
      if (k.data.symbol != nullptr) continue;
      k.modDate = e.modDate;
      k.size = e.size;
      k.kind = e.kind;
      k.flags = e.flags;
      k.data = d;
      e.data = LibPartData{};
      kept = true;
    } catch (const std::bad_alloc&) {
      break;  // the rest is disposed and read again
    }
  }
  // What was drawn from the data is dropped as when they are disposed.
  if (kept) DropAllBinData();
}

void DropKeptLibPartData() {
  for (auto& [key, k] : gKeptPartData) DisposeLibPartData(&k.data);
  gKeptPartData.clear();
}

LibPartData* GetLibPartDataSlot(int32_t index) {
  if (index < 0 || index > CountLoadedLibParts()) return nullptr;
  return &gParts[static_cast<size_t>(index)].data;
}

bool SetLoadedLibPartFlags(int32_t index, uint16_t flags) {
  if (index < 0 || index > CountLoadedLibParts()) return false;
  gParts[static_cast<size_t>(index)].flags = flags;
  return true;
}

int32_t EnterLibPartFile(const char* title, const char* fileName, int16_t vRefNum, int32_t dirID, int16_t kind,
                         uint32_t modDate, int64_t size) {
  return EnterAddOnPartFile(title, fileName, vRefNum, dirID, LibPartKinds{kind, kind, DefaultToolOfKind(kind), 0},
                            modDate, size);
}

int32_t EnterAddOnPartFile(const char* title, const char* fileName, int16_t vRefNum, int32_t dirID,
                           const LibPartKinds& kinds, uint32_t modDate, int64_t size) {
  if (!ValidTitle(title) || fileName == nullptr) return 0;
  // Only the one flag of the kind is taken from the caller.
  const uint16_t kindFlags = static_cast<uint16_t>(kinds.flags & kLibPartAddOnAbsent);
  int32_t found = 0;
  if (const auto titled = gByTitle.find(TitleKey(title)); titled != gByTitle.end()) {
    // The part of that title, kind and search kind: a part of an add-on's kind and a plain part of
    // its base kind are two parts even under one title.
    for (const int32_t i : titled->second) {
      const Entry& e = gParts[static_cast<size_t>(i)];
      if (e.kind == kinds.kind && e.searchKind == kinds.searchKind && EqualStrNoCase(e.title.c_str(), title)) {
        found = i;
        break;
      }
    }
  }
  if (found > 0) {
    Entry& e = gParts[static_cast<size_t>(found)];
    // A missing entry takes the file; of two files the one modified later stays.
    if ((e.flags & kLibPartMissing) == 0 && e.modDate >= modDate) return found;
    e.fileName = fileName;
    e.vRefNum = vRefNum;
    e.dirID = dirID;
    e.modDate = modDate;
    e.size = size;
    e.tool = kinds.tool;
    e.flags = static_cast<uint16_t>(
        (e.flags & ~(kLibPartMissing | kLibPartHasScript2D | kLibPartForeignOrder | kLibPartAddOnAbsent)) | kindFlags);
    DisposeLibPartData(&e.data);
    TakeKeptData(e);
    return found;
  }
  Entry e = MakeEntry(title, kinds.kind);
  e.searchKind = kinds.searchKind;
  e.tool = kinds.tool;
  e.flags = kindFlags;
  e.fileName = fileName;
  e.vRefNum = vRefNum;
  e.dirID = dirID;
  e.modDate = modDate;
  e.size = size;
  const int32_t index = PushEntry(std::move(e));
  if (index > 0) TakeKeptData(gParts[static_cast<size_t>(index)]);
  return index;
}

int32_t AppendLoadedLibPart(const LoadedLibPartInfo& part) {
  Entry e;
  InitLoadedLibPart(&e);
  e.title.assign(part.title, strnlen(part.title, kLibTitleMax));
  e.fileName.assign(part.fileName, strnlen(part.fileName, sizeof part.fileName - 1));
  e.vRefNum = part.vRefNum;
  e.dirID = part.dirID;
  e.kind = part.kind;
  e.searchKind = part.searchKind;
  e.tool = part.tool;
  e.flags = part.flags;
  e.modDate = part.modDate;
  return PushEntry(std::move(e));
}

int32_t FindLibPartByName(const char* title, int16_t kind, bool withMissing) {
  if (title == nullptr || title[0] == '\0') return 0;
  const auto found = gByTitle.find(TitleKey(title));
  if (found == gByTitle.end()) return 0;
  for (const int32_t i : found->second) {
    const Entry& e = gParts[static_cast<size_t>(i)];
    if (kind != 0 && e.kind != kind) continue;
    if (!withMissing && (e.flags & kLibPartMissing) != 0) continue;
    if (EqualStrNoCase(e.title.c_str(), title)) return i;
  }
  return 0;
}

int32_t FindLibPartSpec(const char* title, tb::FSSpec* spec) {
  *spec = tb::FSSpec{};
  const int32_t index = FindLibPartByName(title, 0, false);
  if (index <= 0) return 0;
  const Entry& e = gParts[static_cast<size_t>(index)];
  if (e.vRefNum == 0 || e.fileName.empty() || e.fileName.size() >= sizeof spec->name) return 0;
  unsigned char name[sizeof spec->name] = {static_cast<unsigned char>(e.fileName.size())};
  std::memcpy(name + 1, e.fileName.data(), e.fileName.size());
  if (tb::FSMakeFSSpec(e.vRefNum, e.dirID, name, spec) != tb::noErr) {
    *spec = tb::FSSpec{};
    return 0;
  }
  return index;
}

int32_t FindLibPartByFileName(const char* fileName, bool withMissing) {
  if (fileName == nullptr || fileName[0] == '\0') return 0;
  for (size_t i = 1; i < gParts.size(); ++i) {
    const Entry& e = gParts[i];
    if (!withMissing && (e.flags & kLibPartMissing) != 0) continue;
    if (!e.fileName.empty() && EqualStrNoCase(e.fileName.c_str(), fileName)) return static_cast<int32_t>(i);
  }
  return 0;
}

int32_t FindOrAddLibPart(const char* title, int16_t kind, bool report) {
  if (!ValidTitle(title) || EqualStrNoCase(title, kNoPartTitle)) return 0;
  const int32_t present = FindLibPartByName(title, kind, false);
  if (present > 0) return present;
  const int32_t missing = FindLibPartByName(title, kind, true);
  if (missing > 0) {
    if (report && gParts[static_cast<size_t>(missing)].vRefNum == 0) AddMissingItem(kind, title);
    return missing;
  }
  if (report) AddMissingItem(kind, title);
  Entry e = MakeEntry(title, kind);
  e.flags = kLibPartMissing;
  return PushEntry(std::move(e));
}

void ResetLibPartData(int32_t index) {
  if (index >= 1 && index < static_cast<int32_t>(gParts.size())) DisposeLibPartData(&gParts[static_cast<size_t>(index)].data);
}

void ResetAllLibPartData() {
  for (Entry& e : gParts) DisposeLibPartData(&e.data);
}

void SetLibRedrawAllFlag(bool on) { gRedrawAll = on; }
bool IsLibRedrawAll() { return gRedrawAll; }

bool IsLibLoaded() { return gLoaded; }
void SetLibLoadedFlag(bool on) { gLoaded = on; }

const uint8_t* LoadedLibInfo() { return gInfo; }
void SetLoadedLibInfo(const uint8_t block[kLibInfoBlockSize]) {
  if (block != gInfo) std::memmove(gInfo, block, kLibInfoBlockSize);
}
void ClearLoadedLibInfo() { std::memset(gInfo, 0, sizeof gInfo); }

namespace {

// The text of a block up to its zero; the whole rest when it has none.
std::string InfoText(const uint8_t block[kLibInfoBlockSize]) {
  const char* text = reinterpret_cast<const char*>(block + kLibInfoText);
  return std::string(text, strnlen(text, kLibInfoBlockSize - kLibInfoText));
}

}  // namespace

bool SameLibInfo(const uint8_t a[kLibInfoBlockSize], const uint8_t b[kLibInfoBlockSize]) {
  return a[kLibInfoInUse] == b[kLibInfoInUse] && InfoText(a) == InfoText(b);
}

bool CheckLibInfoBlock(const uint8_t block[kLibInfoBlockSize]) {
  const char* text = reinterpret_cast<const char*>(block + kLibInfoText);
  const size_t len = strnlen(text, kLibInfoBlockSize - kLibInfoText);
  // Only a terminated, absolute path names a folder.
  if (len == 0 || len == static_cast<size_t>(kLibInfoBlockSize - kLibInfoText) || text[0] != '/') return false;
  int16_t vRefNum = 0;
  int32_t dirID = 0;
  return tb::HostPathToDirID(std::string(text, len), &vRefNum, &dirID) == tb::noErr;
}

void ResetLoadedLib() {
  DropKeptLibPartData();
  ResetAllLibPartData();
  DropAllBinData();
  gParts = FirstList();
  gByTitle.clear();
  gLoaded = false;
  gRedrawAll = false;
  ClearLoadedLibInfo();
}
