#include "planfile/archive_write.h"

#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "attributes/attr_layouts.h"
#include "attributes/attr_store.h"
#include "base/folder_lists.h"
#include "database/element_tables.h"
#include "database/plan_stream.h"
#include "database/record_layouts.h"
#include "M/store/env_record.h"
#include "dialogs/error_alerts.h"
#include "planfile/archive_lib_hooks.h"
#include "planfile/plan_format.h"
#include "planfile/plan_services.h"
#include "platform/toolbox/files.h"
#include "platform/toolbox/memory.h"
#include "platform/toolbox/resources.h"
#include "script/called_parts.h"

namespace {

constexpr int16_t kMissingLineStr = 533;
constexpr AttrKind kRoomCatKind = 10;
constexpr int32_t kMaxPathDepth = 32;
constexpr int32_t kCopyChunk = 65536;

// The used-part tables: entry i of the parts (1 .. count; entry 0 unused) and of the second list.
bool gTablesAllocated = false;
std::vector<uint8_t> gUsedParts;
std::vector<uint8_t> gUsedFiles;
int32_t gMissingParts = 0;
bool gWholeLibrary = false;
bool gWithTextures = true;

constexpr int16_t kRoomStampKind = 6;

const ArchiveLibHooks& Lib() { return GetArchiveLibHooks(); }

bool PartHasFile(int32_t libInd) {
  ArchivePartInfo info{};
  return Lib().getPart(libInd, &info) && !info.missing;
}

void MarkPart(int32_t libInd) {
  if (libInd >= 1 && libInd < static_cast<int32_t>(gUsedParts.size())) gUsedParts[static_cast<size_t>(libInd)] = 1;
}

void GrowPartTable() {
  const size_t want = static_cast<size_t>(Lib().countParts()) + 1;
  if (gUsedParts.size() < want) gUsedParts.resize(want, 0);
}

void ToPStr(const char* c, unsigned char* p) {
  const size_t n = std::min<size_t>(std::strlen(c), 255);
  p[0] = static_cast<unsigned char>(n);
  std::memcpy(p + 1, c, n);
}

int16_t Write(const void* data, int32_t n) { return StreamWrite(PlanRefNum(), &n, data); }

// The path components of the file below the library folder: the folders upward from the file's
// folder until one of the library folders; when the walk ends elsewhere only the file's own name.
std::vector<std::string> PathComponents(int16_t volume, int32_t folderId, const unsigned char* name) {
  std::vector<std::string> folders;
  tb::Handle libs = LibFolderList();
  int32_t dir = folderId;
  bool reached = false;
  for (int32_t depth = 0; depth < kMaxPathDepth; ++depth) {
    if (IsInDirList(libs, volume, dir)) {
      reached = true;
      break;
    }
    unsigned char folderName[256] = {};
    tb::CInfoPBRec pb{};
    pb.dirInfo.ioNamePtr = folderName;
    pb.dirInfo.ioVRefNum = volume;
    pb.dirInfo.ioDrDirID = dir;
    pb.dirInfo.ioFDirIndex = -1;
    if (tb::PBGetCatInfoSync(&pb) != tb::noErr || folderName[0] == 0) break;
    folders.emplace_back(reinterpret_cast<const char*>(folderName + 1), folderName[0]);
    if (pb.dirInfo.ioDrParID == dir || dir == tb::fsRtDirID) break;
    dir = pb.dirInfo.ioDrParID;
  }
  std::vector<std::string> out;
  if (reached) out.assign(folders.rbegin(), folders.rend());
  out.emplace_back(reinterpret_cast<const char*>(name + 1), name[0]);
  return out;
}

// Copies n bytes of the open file ref to PlanRefNum.
int16_t CopyForkToPlan(int16_t ref, int32_t n) {
  std::vector<char> buf(static_cast<size_t>(std::min(n, kCopyChunk)));
  while (n > 0) {
    int32_t chunk = std::min(n, kCopyChunk);
    int16_t err = tb::FSRead(ref, &chunk, buf.data());
    if (err != tb::noErr) return err;
    if (chunk <= 0) return tb::eofErr;
    err = Write(buf.data(), chunk);
    if (err != 0) return err;
    n -= chunk;
  }
  return 0;
}

// The special library files (entries 0, 2, 3, 1, 4 of the library's file table, kinds 1, 2, 3, 4,
// 8): the loaded library keeps no such files yet, so every slot is empty.
void GetSpecialLibFile(int16_t entry, int16_t* volume, int32_t* folderId, unsigned char* name) {
  (void)entry;
  *volume = kNoFileVolume;
  *folderId = 0;
  name[0] = 0;
}

}  // namespace

void SetArchiveWholeLibrary(bool on) { gWholeLibrary = on; }
void SetArchiveTextures(bool on) { gWithTextures = on; }

bool AllocUsedPartFlags() {
  FreeUsedPartFlags(true, false, nullptr);
  try {
    gUsedParts.assign(static_cast<size_t>(Lib().countParts()) + 1, 0);
    // The loaded library keeps no second file list (the files scripts name besides parts) yet.
    gUsedFiles.clear();
  } catch (...) {
    gUsedParts.clear();
    gUsedFiles.clear();
    return false;
  }
  gTablesAllocated = true;
  return true;
}

void FreeUsedPartFlags(bool allocated, bool alsoFree, tb::Handle* handle) {
  if (allocated) {
    gUsedParts.clear();
    gUsedParts.shrink_to_fit();
    gUsedFiles.clear();
    gTablesAllocated = false;
  }
  if (alsoFree && handle != nullptr && *handle != nullptr) {
    tb::DisposeHandle(*handle);
    *handle = nullptr;
  }
}

bool PartTablesReady() { return gTablesAllocated; }

int32_t MissingPartCount() { return gMissingParts; }
void ClearMissingPartCount() { gMissingParts = 0; }

void ReportMissingPart(const unsigned char* name) {
  ++gMissingParts;
  if (GetReportMode() != kReportWindow) return;
  std::string line;
  tb::StringHandle s = tb::GetString(kMissingLineStr);
  if (s != nullptr && *s != nullptr) line.assign(reinterpret_cast<const char*>(*s + 1), (*s)[0]);
  if (name != nullptr) line.append(reinterpret_cast<const char*>(name + 1), name[0]);
  // The line is shown even while messages are suppressed: the missed-message flag stays as it was.
  const uint8_t missed = MissedMsgFlag();
  ReportMessage(line.c_str());
  if (missed == 0) ClearMissedMsgFlag();
}

void MarkPlanParts(bool withRoomCategories) {
  if (!gTablesAllocated) return;
  if (withRoomCategories) {
    const int32_t before = Lib().countParts();
    int16_t max = 0;
    GetAttrMaxInd(kRoomCatKind, &max);
    for (int16_t i = 1; i <= max; ++i) {
      const char* rec = GetAttrRec(kRoomCatKind, i);
      if (rec == nullptr) continue;
      char stamp[sizeof(RoomCatRec::stampName) + 1] = {};
      std::memcpy(stamp, rec + offsetof(RoomCatRec, stampName), sizeof(RoomCatRec::stampName));
      const int32_t part = Lib().findPart(stamp, kRoomStampKind);
      if (part >= 1 && part <= before && PartHasFile(part)) MarkPart(part);
    }
    GrowPartTable();
  }
  struct Table {
    ElemTypeCode type;
    size_t offset;
  };
  const Table tables[] = {{kWindType, offsetof(Wind, libInd)},
                          {kDoorType, offsetof(Door, libInd)},
                          {kSymbType, offsetof(Symb, libInd)},
                          {kLightType, offsetof(Light, libInd)},
                          {kRoomType, offsetof(Room, libInd)}};
  for (const Table& t : tables) {
    const int32_t n = GetElemCount(t.type, nullptr, false);
    for (int32_t i = 1; i <= n; ++i) {
      const ElemHead* rec = GetElemRec(t.type, i);
      if (rec == nullptr || rec->state <= 0) continue;
      int32_t libInd = 0;
      std::memcpy(&libInd, reinterpret_cast<const char*>(rec) + t.offset, 4);
      MarkPart(libInd);
    }
  }
}

void CollectArchiveParts(bool markFromPlan) {
  if (!gTablesAllocated) return;
  if (gWholeLibrary) {
    if (markFromPlan) {
      for (int32_t i = 1; i < static_cast<int32_t>(gUsedParts.size()); ++i) {
        if (PartHasFile(i)) MarkPart(i);
      }
    }
    return;
  }
  // Entries already used on entry count as walked: an earlier call walked them.
  std::vector<uint8_t> processed = gUsedParts;
  MarkPlanParts(markFromPlan);
  bool again = true;
  while (again) {
    again = false;
    for (int32_t i = 1; i < static_cast<int32_t>(gUsedParts.size()); ++i) {
      if (gUsedParts[static_cast<size_t>(i)] == 0 || processed[static_cast<size_t>(i)] != 0) continue;
      processed[static_cast<size_t>(i)] = 1;
      ArchivePartInfo info{};
      if (!Lib().getPart(i, &info) || info.vRefNum == 0 || info.dirID == 0) continue;
      tb::FSSpec spec{};
      spec.vRefNum = info.vRefNum;
      spec.parID = info.dirID;
      ToPStr(info.fileName, spec.name);
      tb::Handle names = nullptr;
      if (GetCalledPartNames(&spec, &names, 0) != 0 || names == nullptr) continue;
      const int32_t size = tb::GetHandleSize(names);
      std::vector<unsigned char> copy(reinterpret_cast<unsigned char*>(*names),
                                      reinterpret_cast<unsigned char*>(*names) + size);
      tb::DisposeHandle(names);
      for (size_t at = 0; at < copy.size() && at + 1 + copy[at] <= copy.size(); at += 1 + copy[at]) {
        const std::string title(reinterpret_cast<const char*>(&copy[at + 1]), copy[at]);
        const int32_t found = Lib().findPart(title.c_str(), 0);
        if (found < 1 || !PartHasFile(found)) {
          ReportMissingPart(&copy[at]);
          continue;
        }
        if (found >= static_cast<int32_t>(gUsedParts.size())) continue;
        if (gUsedParts[static_cast<size_t>(found)] == 0) {
          gUsedParts[static_cast<size_t>(found)] = 1;
          // A part before this one becomes used: the walk goes round again.
          if (found < i) again = true;
        }
      }
    }
  }
}

int16_t EmbedFile(int16_t kind, int32_t nameRef, int16_t volume, int32_t folderId, const unsigned char* name,
                  bool convert) {
  if (volume == kNoFileVolume) return 0;
  unsigned char fileName[256] = {};
  if (nameRef >= 0) {
    ArchivePartInfo info{};
    if (Lib().getPart(nameRef, &info)) ToPStr(info.fileName, fileName);
  } else if (name != nullptr) {
    std::memcpy(fileName, name, static_cast<size_t>(name[0]) + 1);
  }
  if (volume == 0 || fileName[0] == 0) {
    ReportMissingPart(fileName);
    return 0;
  }
  tb::FInfo finfo{};
  if (tb::HGetFInfo(volume, folderId, fileName, &finfo) != tb::noErr) {
    ReportMissingPart(fileName);
    return 0;
  }
  // Pictures in portable form need the picture service's conversion, which this program lacks: no
  // converted copy is written.
  if (convert) return 0;
  uint32_t created = 0, modified = 0;
  GetFileDates(volume, folderId, fileName, &created, &modified);
  int16_t ref = 0;
  int16_t err = tb::HOpenDF(volume, folderId, fileName, tb::fsRdPerm, &ref);
  if (err != tb::noErr) {
    ReportMissingPart(fileName);
    return 0;
  }
  int32_t dataSize = 0;
  err = tb::GetEOF(ref, &dataSize);
  // Resource forks are written only by the other platform's writer.
  const int32_t rsrcSize = 0;
  if (err == 0 && dataSize == 0 && rsrcSize == 0) {
    tb::FSClose(ref);
    return 0;
  }
  const std::vector<std::string> parts = PathComponents(volume, folderId, fileName);
  int64_t length = kEmbedFixedSize + static_cast<int64_t>(dataSize) + rsrcSize;
  for (const std::string& p : parts) length += 4 + 1 + static_cast<int64_t>(p.size());
  if (err == 0 && length > INT32_MAX) err = tb::paramErr;
  if (err == 0) err = PutSectHead(kSectEmbeddedFile, static_cast<int32_t>(length));
  const int16_t n = static_cast<int16_t>(parts.size());
  const uint32_t creator = finfo.fdCreator, type = finfo.fdType;
  if (err == 0) err = Write(&kind, 2);
  if (err == 0) err = Write(&created, 4);
  if (err == 0) err = Write(&modified, 4);
  if (err == 0) err = Write(&creator, 4);
  if (err == 0) err = Write(&type, 4);
  if (err == 0) err = Write(&n, 2);
  for (const std::string& p : parts) {
    const int32_t l = static_cast<int32_t>(p.size()) + 1;
    const auto len = static_cast<unsigned char>(p.size());
    if (err == 0) err = Write(&l, 4);
    if (err == 0) err = Write(&len, 1);
    if (err == 0 && !p.empty()) err = Write(p.data(), static_cast<int32_t>(p.size()));
  }
  if (err == 0) err = Write(&dataSize, 4);
  if (err == 0) err = Write(&rsrcSize, 4);
  if (err == 0) err = CopyForkToPlan(ref, dataSize);
  tb::FSClose(ref);
  return err;
}

int16_t WriteArchiveFiles(bool tablesAllocated) {
  static const int16_t kSpecial[][2] = {{1, 0}, {2, 2}, {3, 3}, {4, 1}, {8, 4}};
  int16_t err = 0;
  for (const auto& s : kSpecial) {
    if (err != 0) break;
    int16_t volume = 0;
    int32_t folderId = 0;
    unsigned char name[256] = {};
    GetSpecialLibFile(s[1], &volume, &folderId, name);
    err = EmbedFile(s[0], -1, volume, folderId, name, false);
  }
  if (tablesAllocated && gTablesAllocated) {
    for (int32_t i = 1; i < static_cast<int32_t>(gUsedParts.size()) && err == 0; ++i) {
      if (gUsedParts[static_cast<size_t>(i)] == 0) continue;
      ArchivePartInfo info{};
      if (!Lib().getPart(i, &info)) continue;
      unsigned char title[256] = {};
      ToPStr(info.title, title);
      // A part the library lacks has no file: it is counted under its title.
      if (info.missing) {
        ReportMissingPart(title);
        continue;
      }
      err = EmbedFile(kEmbedLibPart, i, info.vRefNum, info.dirID, nullptr, false);
    }
  }
  // The texture pictures of the materials that the library folders hold; one that none holds is left
  // out without a report (opening the plan reports it), and a picture that several materials use
  // goes once.
  int16_t maxMaterial = 0;
  if (err == 0 && gWithTextures && Lib().findTextureFile != nullptr && GetAttrMaxInd(kAttrMaterial, &maxMaterial) == 0) {
    std::vector<std::pair<int16_t, int32_t>> doneFolders;
    std::vector<std::string> doneNames;
    for (int16_t i = 1; i <= maxMaterial && err == 0; ++i) {
      const char* rec = GetAttrRec(kAttrMaterial, i);
      if (rec == nullptr) continue;
      char tex[sizeof(MaterialRec::texName) + 1] = {};
      std::memcpy(tex, rec + offsetof(MaterialRec, texName), sizeof(MaterialRec::texName));
      int16_t volume = 0;
      int32_t folderId = 0;
      unsigned char file[256] = {};
      if (tex[0] == '\0' || !Lib().findTextureFile(tex, &volume, &folderId, file)) continue;
      const std::string fileName(reinterpret_cast<const char*>(file + 1), file[0]);
      bool done = false;
      for (size_t k = 0; k < doneNames.size() && !done; ++k) {
        done = doneNames[k] == fileName && doneFolders[k] == std::make_pair(volume, folderId);
      }
      if (done) continue;
      doneNames.push_back(fileName);
      doneFolders.emplace_back(volume, folderId);
      err = EmbedFile(kEmbedLibFile, -1, volume, folderId, file, false);
    }
  }
  // The background picture of the 3D environment, when the environment shows one.
  EnvSettings env{};
  GetEnvSettings(&env);
  if (err == 0 && env.useBgPicture > 0) {
    int16_t volume = 0;
    int32_t folderId = 0;
    unsigned char name[32] = {};
    GetBackgroundSpec(&volume, &folderId, name);
    if (name[0] > 0) err = EmbedFile(kEmbedBackground, -1, volume, folderId, name, false);
  }
  return err;
}
