/*
 * Finds out which library files a plan needs and writes each as a section of its own into the open
 * plan stream. AllocUsedPartFlags sizes two mark tables, one for parts and one for the other
 * library files; CollectArchiveParts marks what the placed elements use and follows the names that
 * scripts call; WriteArchiveFiles then walks the marks and hands each file to EmbedFile. The marks
 * are library indexes, so the library must keep its numbering from allocation to writing. A file
 * that cannot be found is counted and reported while the writing goes on, whereas a failed read or
 * write ends it with that error.
 */
#include "planfile/archive_write.h"

#include <algorithm>
#include <climits>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "attributes/attr_layouts.h"
#include "attributes/attr_store.h"
#include "base/file_layer.h"
#include "base/folder_lists.h"
#include "base/temp_names.h"
#include "database/element_tables.h"
#include "database/plan_stream.h"
#include "database/record_layouts.h"
#include "M/store/env_record.h"
#include "dialogs/error_alerts.h"
#include "planfile/archive_lib_hooks.h"
#include "planfile/plan_format.h"
#include "planfile/plan_services.h"
#include "planfile/portable_picts.h"
#include "platform/toolbox/files.h"
#include "platform/toolbox/memory.h"
#include "platform/toolbox/pictures.h"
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
// Both the collecting and the writing add to this count and neither resets it, so the caller
// chooses where a count begins with ClearMissingPartCount.
int32_t gMissingParts = 0;
bool gWholeLibrary = false;
// When off, the material textures are left out, but a picture that was marked in gUsedFiles is
// still written.
bool gWithTextures = true;

constexpr int16_t kRoomStampKind = 6;
// This platform's picture files and the portable form their converted copies take.
constexpr int16_t kPictureFileKind = 50;
constexpr int16_t kPortablePictFileKind = 52;

const ArchiveLibHooks& Lib() { return GetArchiveLibHooks(); }

// Goes by the missing flag alone. A part with vRefNum 0 passes here and is reported later by
// EmbedFile.
bool PartHasFile(int32_t libInd) {
  ArchivePartInfo info{};
  return Lib().getPart(libInd, &info) && !info.missing;
}

// Takes indexes straight from plan records, so 0, negative values and numbers past the table are
// ignored.
void MarkPart(int32_t libInd) {
  if (libInd >= 1 && libInd < static_cast<int32_t>(gUsedParts.size())) gUsedParts[static_cast<size_t>(libInd)] = 1;
}

// The table only grows: marks already set keep their index and new entries start unmarked.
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
  tb::Handle libs = ActiveLibList();
  int32_t dir = folderId;
  bool reached = false;
  // The folder is tested before each step up, so a library folder met in the last of the 32 rounds
  // gives 31 folders. With the file name that makes 32 components, the greatest depth the
  // extraction accepts.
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
    // Index -1 asks for the folder with the given ID itself, not for an item inside it.
    pb.dirInfo.ioFDirIndex = -1;
    if (tb::PBGetCatInfoSync(&pb) != tb::noErr || folderName[0] == 0) break;
    folders.emplace_back(reinterpret_cast<const char*>(folderName + 1), folderName[0]);
    // The root, or a folder that is its own parent, has nothing above it, so the walk ends there
    // without having reached a library folder.
    if (pb.dirInfo.ioDrParID == dir || dir == tb::fsRtDirID) break;
    dir = pb.dirInfo.ioDrParID;
  }
  std::vector<std::string> out;
  // The walk gathers the innermost folder first, so the order is turned round: "Wood", "Doors"
  // becomes "Doors", "Wood", and the file name follows.
  if (reached) out.assign(folders.rbegin(), folders.rend());
  out.emplace_back(reinterpret_cast<const char*>(name + 1), name[0]);
  return out;
}

// Copies n bytes of the open file ref to PlanRefNum.
int16_t CopyForkToPlan(int16_t ref, int32_t n) {
  // No more than 64 KB is held at a time: a fork of 150000 bytes goes as 65536, 65536 and 18928.
  std::vector<char> buf(static_cast<size_t>(std::min(n, kCopyChunk)));
  while (n > 0) {
    int32_t chunk = std::min(n, kCopyChunk);
    int16_t err = tb::FSRead(ref, &chunk, buf.data());
    if (err != tb::noErr) return err;
    // A read that yields nothing without an error would repeat for ever. It is an error because
    // the section's head has already promised the full length.
    if (chunk <= 0) return tb::eofErr;
    err = Write(buf.data(), chunk);
    if (err != 0) return err;
    n -= chunk;
  }
  return 0;
}

// The special library files (entries 0, 2, 3, 1, 4 of the library's file table, kinds 1, 2, 3, 4,
// 8); an entry the library does not give holds no file.
void GetSpecialLibFile(int16_t entry, int16_t* volume, int32_t* folderId, unsigned char* name) {
  *volume = kNoFileVolume;
  *folderId = 0;
  name[0] = 0;
  // The hook may have touched the outputs before it returned false, so they are set back.
  // kNoFileVolume makes EmbedFile return at once, which keeps an unused entry from being counted
  // as missing.
  if (Lib().getSpecialFile == nullptr || !Lib().getSpecialFile(entry, volume, folderId, name)) {
    *volume = kNoFileVolume;
    name[0] = 0;
  }
}

int32_t CountFiles() { return Lib().countFiles != nullptr ? Lib().countFiles() : 0; }

bool GetFile(int32_t index, ArchivePartInfo* out) {
  *out = ArchivePartInfo{};
  return Lib().getFile != nullptr && Lib().getFile(index, out);
}

// A name that a script calls: a part (*isFile false) or a file of the second list (*isFile true);
// -1 when the library has neither with a file.
int32_t FindCalledName(const std::string& title, bool* isFile) {
  *isFile = false;
  // Parts come before files of the same title, and a part that lacks its file still lets the
  // second list answer. Parts count from 1 and files from 0, hence the different tests and -1 for
  // nothing found.
  const int32_t part = Lib().findPart(title.c_str(), 0);
  if (part >= 1 && PartHasFile(part)) return part;
  if (Lib().findFile == nullptr) return -1;
  const int32_t file = Lib().findFile(title.c_str());
  ArchivePartInfo info{};
  if (file < 0 || !GetFile(file, &info) || info.missing) return -1;
  *isFile = true;
  return file;
}

// The names the scripts of a file call (length-prefixed, packed); empty when it has none.
std::vector<unsigned char> CalledNames(const ArchivePartInfo& info) {
  std::vector<unsigned char> copy;
  // Without a place on disk there is no file whose scripts could be read.
  if (info.vRefNum == 0 || info.dirID == 0) return copy;
  tb::FSSpec spec{};
  spec.vRefNum = info.vRefNum;
  spec.parID = info.dirID;
  ToPStr(info.fileName, spec.name);
  tb::Handle names = nullptr;
  if (GetCalledPartNames(&spec, &names, 0) != 0 || names == nullptr) return copy;
  const int32_t size = tb::GetHandleSize(names);
  // The bytes are copied out so that the handle can be disposed of here and the caller owns an
  // ordinary vector.
  copy.assign(reinterpret_cast<unsigned char*>(*names), reinterpret_cast<unsigned char*>(*names) + size);
  tb::DisposeHandle(names);
  return copy;
}

// The picture file of the file at volume/folder/name as portable picture data (the form of file kind
// 52) in *out; false when the file is no picture of this platform's kind or does not convert.
bool ConvertPictureFile(int16_t volume, int32_t folderId, const unsigned char* name, tb::OSType type,
                        std::vector<char>* out) {
  int32_t pictType = 0;
  const auto toTIFF = GetPortablePictProcs().pictToTIFF;
  // Without a converter, or for a type other than this platform's picture kind, the file is turned
  // down before it is opened.
  if (toTIFF == nullptr || !GetFileKindInfo(kPictureFileKind, nullptr, nullptr, nullptr, &pictType, nullptr) ||
      type != static_cast<tb::OSType>(pictType)) {
    return false;
  }
  tb::FSSpec spec{};
  spec.vRefNum = volume;
  spec.parID = folderId;
  // The name field of an FSSpec holds 63 characters after its length byte.
  const auto n = static_cast<unsigned char>(std::min<int>(name[0], 63));
  spec.name[0] = n;
  std::memcpy(spec.name + 1, name + 1, n);
  int16_t ref = 0;
  if (SpecToFileRef(&spec, &ref) != 0) return false;
  tb::Handle picture = nullptr;
  const int16_t err = ReadPictFile(ref, 0, &picture);
  FreeFileRef(&ref);
  if (err != 0 || picture == nullptr) return false;
  tb::Handle tiff = nullptr;
  const int16_t converted = toTIFF(&tiff, picture);
  // The source picture is released before the result is looked at, so it goes on success and on
  // failure alike.
  tb::KillPicture(reinterpret_cast<tb::PicHandle>(picture));
  if (converted != 0 || tiff == nullptr) return false;
  out->assign(*tiff, *tiff + tb::GetHandleSize(tiff));
  tb::DisposeHandle(tiff);
  return true;
}

}  // namespace

void SetArchiveWholeLibrary(bool on) { gWholeLibrary = on; }
void SetArchiveTextures(bool on) { gWithTextures = on; }

bool AllocUsedPartFlags() {
  // The old tables go first, which also clears gTablesAllocated, so a failed allocation leaves the
  // tables marked as not ready.
  FreeUsedPartFlags(true, false, nullptr);
  try {
    // Parts are numbered from 1, so the table has one entry more than there are parts.
    gUsedParts.assign(static_cast<size_t>(Lib().countParts()) + 1, 0);
    gUsedFiles.assign(static_cast<size_t>(std::max<int32_t>(CountFiles(), 0)), 0);
  } catch (...) {
    gUsedParts.clear();
    gUsedFiles.clear();
    return false;
  }
  gTablesAllocated = true;
  return true;
}

// The two halves are independent: allocated drops the mark tables, alsoFree disposes of the
// caller's handle. The handle is set to null, so a repeated call does nothing to it.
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
  // The count rises in every report mode; the mode decides only whether a line is shown.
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
    // Only parts known before the title lookups are marked in this pass. The table is fitted to
    // the library's count afterwards, in case that has risen.
    const int32_t before = Lib().countParts();
    int16_t max = 0;
    GetAttrMaxInd(kRoomCatKind, &max);
    for (int16_t i = 1; i <= max; ++i) {
      const char* rec = GetAttrRec(kRoomCatKind, i);
      if (rec == nullptr) continue;
      // The extra byte ends the title even when it fills the whole field of the record.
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
  // The record types keep their part index at different places, so each row names the offset from
  // the start of the record, and one loop serves all five.
  const Table tables[] = {{kWindType, offsetof(Wind, libInd)},
                          {kDoorType, offsetof(Door, libInd)},
                          {kSymbType, offsetof(Symb, libInd)},
                          {kLightType, offsetof(Light, libInd)},
                          {kRoomType, offsetof(Room, libInd)}};
  for (const Table& t : tables) {
    const int32_t n = GetElemCount(t.type, nullptr, false);
    for (int32_t i = 1; i <= n; ++i) {
      const ElemHead* rec = GetElemRec(t.type, i);
      // Records with a state of zero or less do not count as users of a part.
      if (rec == nullptr || rec->state <= 0) continue;
      int32_t libInd = 0;
      std::memcpy(&libInd, reinterpret_cast<const char*>(rec) + t.offset, 4);
      MarkPart(libInd);
    }
  }
}

void CollectArchiveParts(bool markFromPlan) {
  if (!gTablesAllocated) return;
  // With the whole library wanted there is no need to follow scripts. The marking is done on a
  // call with markFromPlan; other calls change nothing.
  if (gWholeLibrary) {
    if (markFromPlan) {
      for (int32_t i = 1; i < static_cast<int32_t>(gUsedParts.size()); ++i) {
        if (PartHasFile(i)) MarkPart(i);
      }
      for (size_t i = 0; i < gUsedFiles.size(); ++i) gUsedFiles[i] = 1;
    }
    return;
  }
  // Entries already used on entry count as walked: an earlier call walked them.
  std::vector<uint8_t> processed = gUsedParts;
  std::vector<uint8_t> processedFiles = gUsedFiles;
  // The flag decides here only whether the stamps of room categories count; the placed elements
  // are marked on each call.
  MarkPlanParts(markFromPlan);
  // Each used part or file is walked once for the names its scripts call; a name that makes an entry
  // before the walk's place used sends the walk of that list round again.
  const auto walkNames = [&](const ArchivePartInfo& info, int32_t partAt, int32_t fileAt, bool* againParts,
                             bool* againFiles) {
    const std::vector<unsigned char> names = CalledNames(info);
    // Each name is a length byte and its characters, so "Door" and "Key" start at 0 and 5 and the
    // list ends at 9. The second test stops at a name whose stated length runs past the data.
    for (size_t at = 0; at < names.size() && at + 1 + names[at] <= names.size(); at += 1 + names[at]) {
      const std::string title(reinterpret_cast<const char*>(&names[at + 1]), names[at]);
      bool isFile = false;
      const int32_t found = FindCalledName(title, &isFile);
      if (found < 0) {
        // The report is made for each call that finds nothing, so a name called by two parts
        // counts twice.
        ReportMissingPart(&names[at]);
        continue;
      }
      std::vector<uint8_t>& used = isFile ? gUsedFiles : gUsedParts;
      // Entries in use are not marked anew, so parts that call each other in a circle do not keep
      // the walk going.
      if (found >= static_cast<int32_t>(used.size()) || used[static_cast<size_t>(found)] != 0) continue;
      used[static_cast<size_t>(found)] = 1;
      // While part 5 is walked, a call to part 8 is still reached in this round, but a call to
      // part 3 needs another. INT32_MAX stands as the place in the list that is not being walked,
      // so a new mark there always asks for another round.
      if (isFile ? found < fileAt : found < partAt) *(isFile ? againFiles : againParts) = true;
    }
  };
  bool againParts = true, againFiles = true;
  // An entry is walked at most once, so the rounds come to an end: a further one is asked for only
  // when something new was marked.
  while (againParts || againFiles) {
    bool nextParts = false, nextFiles = false;
    for (int32_t i = 1; i < static_cast<int32_t>(gUsedParts.size()); ++i) {
      if (gUsedParts[static_cast<size_t>(i)] == 0 || processed[static_cast<size_t>(i)] != 0) continue;
      processed[static_cast<size_t>(i)] = 1;
      ArchivePartInfo info{};
      if (Lib().getPart(i, &info)) walkNames(info, i, INT32_MAX, &nextParts, &nextFiles);
    }
    for (int32_t i = 0; i < static_cast<int32_t>(gUsedFiles.size()); ++i) {
      if (gUsedFiles[static_cast<size_t>(i)] == 0 || processedFiles[static_cast<size_t>(i)] != 0) continue;
      processedFiles[static_cast<size_t>(i)] = 1;
      ArchivePartInfo info{};
      if (GetFile(i, &info)) walkNames(info, INT32_MAX, i, &nextParts, &nextFiles);
    }
    againParts = nextParts;
    againFiles = nextFiles;
  }
}

// A non-negative nameRef takes the file name from that library part, otherwise name is used. The
// result is 0 without a section when there is no file, when it is missing or empty, or when a
// wanted conversion does not apply; errors are kept for a file that cannot be measured, read or
// written, or is too large.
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
  // A part without a place, or an index the library does not know, ends here and counts as
  // missing.
  if (volume == 0 || fileName[0] == 0) {
    ReportMissingPart(fileName);
    return 0;
  }
  tb::FInfo finfo{};
  if (tb::HGetFInfo(volume, folderId, fileName, &finfo) != tb::noErr) {
    ReportMissingPart(fileName);
    return 0;
  }
  uint32_t creator = finfo.fdCreator, type = finfo.fdType;
  // A converted copy: only pictures of this platform's picture kind, as portable picture data under
  // the name without that kind's extension; any other file is passed over.
  std::vector<char> converted;
  unsigned char storedName[256];
  // The file on disk is opened under fileName while the section carries storedName; the two differ
  // for a converted copy.
  std::memcpy(storedName, fileName, static_cast<size_t>(fileName[0]) + 1);
  if (convert) {
    if (!ConvertPictureFile(volume, folderId, fileName, type, &converted)) return 0;
    int32_t c = 0, t = 0;
    GetFileKindInfo(kPortablePictFileKind, nullptr, nullptr, &c, &t, nullptr);
    creator = static_cast<uint32_t>(c);
    type = static_cast<uint32_t>(t);
    ReplaceKindExt(storedName, nullptr, kPictureFileKind, 0);
  }
  uint32_t created = 0, modified = 0;
  GetFileDates(volume, folderId, fileName, &created, &modified);
  int16_t ref = 0;
  int16_t err = 0;
  // A size cut to INT32_MAX cannot slip through, since adding the names pushes the section length
  // over the limit checked below.
  int32_t dataSize = static_cast<int32_t>(std::min<size_t>(converted.size(), INT32_MAX));
  if (!convert) {
    err = tb::HOpenDF(volume, folderId, fileName, tb::fsRdPerm, &ref);
    if (err != tb::noErr) {
      ReportMissingPart(fileName);
      return 0;
    }
    err = tb::GetEOF(ref, &dataSize);
  }
  // Resource forks are written only by the other platform's writer.
  const int32_t rsrcSize = 0;
  // An empty file gets no section. A failed size query does not stop here but runs on with its
  // error set, down to the close at the end.
  if (err == 0 && dataSize == 0 && rsrcSize == 0) {
    if (!convert) tb::FSClose(ref);
    return 0;
  }
  std::vector<std::string> parts = PathComponents(volume, folderId, fileName);
  // The path was built from the name on disk, so its last component is replaced by the name to be
  // stored.
  parts.back().assign(reinterpret_cast<const char*>(storedName + 1), storedName[0]);
  // The section's head comes first and states the total, so everything is measured beforehand, in
  // 64 bits so that the sum cannot wrap. "Doors" and "Door.lbk" add 10 and 13 bytes: four for the
  // stated length, one for the length byte, then the characters.
  int64_t length = kEmbedFixedSize + static_cast<int64_t>(dataSize) + rsrcSize;
  for (const std::string& p : parts) length += 4 + 1 + static_cast<int64_t>(p.size());
  if (err == 0 && length > INT32_MAX) err = tb::paramErr;
  if (err == 0) err = PutSectHead(kSectEmbeddedFile, static_cast<int32_t>(length));
  const int16_t n = static_cast<int16_t>(parts.size());
  // From here each write depends on the ones before it, so after the first error nothing more goes
  // out but the file is still closed. The fields apart from names and data come to 28 bytes (2 + 4
  // * 4 + 2 + 4 + 4); a change to them has to be matched in kEmbedFixedSize.
  if (err == 0) err = Write(&kind, 2);
  if (err == 0) err = Write(&created, 4);
  if (err == 0) err = Write(&modified, 4);
  if (err == 0) err = Write(&creator, 4);
  if (err == 0) err = Write(&type, 4);
  if (err == 0) err = Write(&n, 2);
  for (const std::string& p : parts) {
    // The stated length includes the length byte: "Doors" is written as 6, then 5, then its five
    // characters. The extraction refuses a component where the two do not agree.
    const int32_t l = static_cast<int32_t>(p.size()) + 1;
    const auto len = static_cast<unsigned char>(p.size());
    if (err == 0) err = Write(&l, 4);
    if (err == 0) err = Write(&len, 1);
    if (err == 0 && !p.empty()) err = Write(p.data(), static_cast<int32_t>(p.size()));
  }
  if (err == 0) err = Write(&dataSize, 4);
  if (err == 0) err = Write(&rsrcSize, 4);
  if (convert) {
    if (err == 0) err = Write(converted.data(), dataSize);
    return err;
  }
  if (err == 0) err = CopyForkToPlan(ref, dataSize);
  tb::FSClose(ref);
  return err;
}

int16_t WriteArchiveFiles(bool tablesAllocated) {
  // Each pair is the kind written to the section and the library entry it comes from. The numbers
  // do not run in step: kind 2 takes entry 2 and kind 4 takes entry 1.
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
      // The name is null because EmbedFile looks it up by the part index.
      err = EmbedFile(kEmbedLibPart, i, info.vRefNum, info.dirID, nullptr, false);
    }
  }
  const bool portable = StorePortablePicts();
  // The files of the second list go once each; a texture picture among them is not written again.
  std::vector<std::pair<std::pair<int16_t, int32_t>, std::string>> done;
  const auto embedOnce = [&](int16_t volume, int32_t folderId, const unsigned char* name) -> int16_t {
    // A file is known by volume, folder and exact name. It is noted before it is written, so a
    // missing one is reported once even when several materials name it.
    const auto key = std::make_pair(std::make_pair(volume, folderId),
                                    std::string(reinterpret_cast<const char*>(name + 1), name[0]));
    if (std::find(done.begin(), done.end(), key) != done.end()) return 0;
    done.push_back(key);
    int16_t e = EmbedFile(kEmbedLibFile, -1, volume, folderId, name, false);
    // The converted copy follows the original as a section of its own, and a file that is no
    // convertible picture simply adds none.
    if (e == 0 && portable) e = EmbedFile(kEmbedConvertedFile, -1, volume, folderId, name, true);
    return e;
  };
  if (tablesAllocated && gTablesAllocated) {
    for (int32_t i = 0; i < static_cast<int32_t>(gUsedFiles.size()) && err == 0; ++i) {
      if (gUsedFiles[static_cast<size_t>(i)] == 0) continue;
      ArchivePartInfo info{};
      if (!GetFile(i, &info)) continue;
      unsigned char name[256] = {};
      ToPStr(info.fileName, name);
      if (info.missing) {
        ReportMissingPart(name);
        continue;
      }
      err = embedOnce(info.vRefNum, info.dirID, name);
    }
  }
  // The texture pictures of the materials that the library folders hold; one that none holds is left
  // out without a report (opening the plan reports it), and a picture that several materials use
  // goes once.
  int16_t maxMaterial = 0;
  if (err == 0 && gWithTextures && Lib().findTextureFile != nullptr && GetAttrMaxInd(kAttrMaterial, &maxMaterial) == 0) {
    for (int16_t i = 1; i <= maxMaterial && err == 0; ++i) {
      const char* rec = GetAttrRec(kAttrMaterial, i);
      if (rec == nullptr) continue;
      char tex[sizeof(MaterialRec::texName) + 1] = {};
      // The copy is one byte longer than the field, so a name that fills the field still ends with
      // a zero.
      std::memcpy(tex, rec + offsetof(MaterialRec, texName), sizeof(MaterialRec::texName));
      int16_t volume = 0;
      int32_t folderId = 0;
      unsigned char file[256] = {};
      if (tex[0] == '\0' || !Lib().findTextureFile(tex, &volume, &folderId, file)) continue;
      err = embedOnce(volume, folderId, file);
    }
  }
  // The background picture of the 3D environment, when the environment shows one.
  EnvSettings env{};
  GetEnvSettings(&env);
  if (err == 0 && env.bkgPict > 0) {
    int16_t volume = 0;
    int32_t folderId = 0;
    unsigned char name[32] = {};
    GetBackgroundSpec(&volume, &folderId, name);
    // EmbedFile would count an empty name as a missing file, so it is not called without one. The
    // background has its own kind and bypasses the once-only list, so it is written even if the
    // same picture went out above.
    if (name[0] > 0) err = EmbedFile(kEmbedBackground, -1, volume, folderId, name, false);
    if (err == 0 && name[0] > 0 && portable) {
      err = EmbedFile(kEmbedConvertedBackground, -1, volume, folderId, name, true);
    }
  }
  return err;
}
