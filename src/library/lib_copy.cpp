#include "library/lib_copy.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <set>
#include <utility>
#include <vector>

#include "base/cursors.h"
#include "base/date_texts.h"
#include "base/folder_lists.h"
#include "base/string_compare.h"
#include "dialogs/alerts.h"
#include "database/shell_services.h"
#include "dialogs/files/folder_dialogs.h"
#include "library/lib_file_info.h"
#include "library/lib_files.h"
#include "library/lib_load.h"
#include "library/lib_part_data.h"
#include "library/lib_reload.h"
#include "library/loaded_lib.h"
#include "planfile/plan_services.h"
#include "platform/emulation/paths.h"
#include "platform/toolbox/files.h"
#include "shell/main_loop.h"
#include "windows/progress_win.h"

namespace {

constexpr int16_t kOwnOrder = 0x5757;
constexpr tb::OSType kMarkerType = tb::FourCC("TEXT");
constexpr tb::OSType kMarkerCreator = 0x3F213F21;  // "?!?!"
constexpr tb::OSType kCopyFileCreator = tb::FourCC("CVMX");
constexpr tb::OSType kCopyFileType = tb::FourCC("LCPY");
constexpr int16_t kQueueAlertList = 708;
constexpr int16_t kQueueAlertItem = 25;
constexpr int32_t kNameField = 32;
constexpr int32_t kCopyDepth = 32;
constexpr int16_t kCopyProgressTitle = 93;  // "Updating the library copy"
constexpr int32_t kCopyProgressDelay = 30;

// The copy's switch and place are the record of the library folders dialog, which chooses them.
int16_t CopyVolume() { return LibExtraFolder().volume; }
int32_t CopyFolder() { return LibExtraFolder().folderId; }

struct PName {
  unsigned char bytes[64] = {};
  explicit PName(const std::string& s) {
    const size_t n = std::min<size_t>(s.size(), 63);
    bytes[0] = static_cast<unsigned char>(n);
    std::memcpy(bytes + 1, s.data(), n);
  }
  const unsigned char* p() const { return bytes; }
};

std::string FromPascal(const unsigned char* p) { return std::string(reinterpret_cast<const char*>(p + 1), p[0]); }

int16_t ReadAt(int16_t ref, int32_t offset, int32_t count, void* dest) {
  int16_t err = tb::SetFPos(ref, tb::fsFromStart, offset);
  int32_t got = count;
  if (err == 0) err = tb::FSRead(ref, &got, dest);
  if (err == 0 && got != count) err = tb::eofErr;
  return err;
}

int16_t WriteAt(int16_t ref, int32_t offset, int32_t count, const void* src) {
  int16_t err = tb::SetFPos(ref, tb::fsFromStart, offset);
  int32_t n = count;
  if (err == 0) err = tb::FSWrite(ref, &n, src);
  if (err == 0 && n != count) err = tb::ioErr;
  return err;
}

// Opens a file of the copy folder, creating it with its 8-byte header when asked.
int16_t OpenCopyFile(const char* name, bool create, int16_t* ref) {
  *ref = 0;
  if (CopyFolder() == 0) return tb::fnfErr;
  const PName pn(name);
  int16_t err = tb::HOpenDF(CopyVolume(), CopyFolder(), pn.p(), tb::fsRdWrPerm, ref);
  if (err == tb::fnfErr && create) {
    err = tb::HCreate(CopyVolume(), CopyFolder(), pn.p(), kCopyFileCreator, kCopyFileType);
    if (err == 0) err = tb::HOpenDF(CopyVolume(), CopyFolder(), pn.p(), tb::fsRdWrPerm, ref);
    if (err == 0) {
      char header[kCopyFileHeader] = {};
      std::memcpy(header, &kOwnOrder, 2);
      err = WriteAt(*ref, 0, kCopyFileHeader, header);
      if (err != 0) tb::FSClose(*ref);
    }
  }
  return err;
}

int32_t FileLength(int16_t ref) {
  int32_t n = 0;
  return tb::GetEOF(ref, &n) == 0 ? n : 0;
}

// A terminated name field of a record, as a path item; false when it is none.
bool NameField(const char* field, std::string* out) {
  const size_t n = strnlen(field, kNameField);
  if (n == kNameField) return false;
  *out = std::string(field, n);
  return IsCopyItemName(*out);
}

// The folder of the name in the folder (made when asked and missing): 0 and its id, or the error.
int16_t SubFolder(int16_t vol, int32_t dir, const std::string& name, bool make, int32_t* out) {
  if (!IsCopyItemName(name)) return -1;
  const PName pn(name);
  tb::CInfoPBRec pb{};
  unsigned char buf[64];
  std::memcpy(buf, pn.p(), pn.bytes[0] + 1u);
  pb.hFileInfo.ioNamePtr = buf;
  pb.hFileInfo.ioVRefNum = vol;
  pb.hFileInfo.ioDirID = dir;
  pb.hFileInfo.ioFDirIndex = 0;
  int16_t err = tb::PBGetCatInfoSync(&pb);
  if (err == 0) {
    if ((pb.hFileInfo.ioFlAttrib & tb::kioFlAttribDirMask) == 0) return tb::dupFNErr;
    *out = pb.dirInfo.ioDrDirID;
    return 0;
  }
  if (err != tb::fnfErr || !make) return err;
  return tb::DirCreate(vol, dir, pn.p(), out);
}

// Walks names down from a folder; 0 and the last folder's id.
int16_t WalkDown(int16_t vol, int32_t dir, const CopyPathNames& names, size_t from, bool make, int32_t* out) {
  int32_t cur = dir;
  for (size_t i = from; i < names.size(); ++i) {
    const int16_t err = SubFolder(vol, cur, names[i], make, &cur);
    if (err != 0) return err;
  }
  *out = cur;
  return 0;
}

// The folder's own name and its parent.
bool FolderInfo(int16_t vol, int32_t dir, std::string* name, int32_t* parent) {
  unsigned char buf[256] = {};
  tb::CInfoPBRec pb{};
  pb.dirInfo.ioNamePtr = buf;
  pb.dirInfo.ioVRefNum = vol;
  pb.dirInfo.ioDrDirID = dir;
  pb.dirInfo.ioFDirIndex = -1;
  if (tb::PBGetCatInfoSync(&pb) != 0) return false;
  *name = FromPascal(buf);
  *parent = pb.dirInfo.ioDrParID;
  return true;
}

bool FolderExists(int16_t vol, int32_t dir) {
  std::string name;
  int32_t parent = 0;
  return dir != 0 && FolderInfo(vol, dir, &name, &parent);
}

uint32_t ModDate(int16_t vol, int32_t dir, const std::string& name) {
  uint32_t created = 0, modified = 0;
  const PName pn(name);
  if (GetFileDates(vol, dir, pn.p(), &created, &modified) != 0) return 0;
  return modified;
}

// The copy takes the source's whole Finder information, its flags as well as its type and creator (the
// library scan knows a part by its file type).
void KeepFinderInfo(const tb::FSSpec& source, int16_t vol, int32_t dir, const unsigned char* name) {
  tb::FInfo info{};
  if (tb::HGetFInfo(source.vRefNum, source.parID, source.name, &info) == tb::noErr) tb::HSetFInfo(vol, dir, name, &info);
}

bool FileExists(int16_t vol, int32_t dir, const std::string& name) {
  tb::FInfo info{};
  const PName pn(name);
  return tb::HGetFInfo(vol, dir, pn.p(), &info) == 0;
}

// The library folder of the list named name (without case) that can be reached: its place.
bool FindLibFolder(const std::string& name, int16_t* vol, int32_t* dir) {
  tb::Handle list = ActiveLibList();
  const int32_t n = CountDirList(list);
  for (int32_t i = 0; i < n; ++i) {
    char entry[kDirListNameBytes] = {};
    if (!GetDirListItem(list, i, nullptr, nullptr, nullptr, entry, nullptr) || !EqualStrNoCase(entry, name.c_str())) {
      continue;
    }
    ResolveLibFolderRef(list, i);
    GetDirListItem(list, i, nullptr, dir, vol, nullptr, nullptr);
    return FolderExists(*vol, *dir);
  }
  return false;
}

// A file of a library folder to be copied, and the folder names that lead to it in the copy.
struct CopyJob {
  tb::FSSpec file;
  CopyPathNames path;
};

// Collects every file below a library folder that goes into the copy (a path of folder names below
// the copy), depth first, in the order the folders list them.
void CollectTree(int16_t vol, int32_t dir, CopyPathNames* path, int32_t depth,
                 std::set<std::pair<int16_t, int32_t>>* seen, std::vector<CopyJob>* jobs) {
  if (depth >= kCopyDepth || !seen->insert({vol, dir}).second) return;
  if (vol == CopyVolume() && dir == CopyFolder()) return;  // the copy itself is never copied into itself
  for (int16_t index = 1; index > 0; ++index) {
    unsigned char name[256] = {};
    tb::CInfoPBRec pb{};
    pb.hFileInfo.ioNamePtr = name;
    pb.hFileInfo.ioVRefNum = vol;
    pb.hFileInfo.ioDirID = dir;
    pb.hFileInfo.ioFDirIndex = index;
    if (tb::PBGetCatInfoSync(&pb) != 0) return;
    const std::string item = FromPascal(name);
    if (!IsCopyItemName(item)) continue;
    if ((pb.hFileInfo.ioFlAttrib & tb::kioFlAttribDirMask) != 0) {
      path->push_back(item);
      CollectTree(vol, pb.dirInfo.ioDrDirID, path, depth + 1, seen, jobs);
      path->pop_back();
      continue;
    }
    if ((pb.hFileInfo.ioFlFndrInfo.fdFlags & tb::kIsAlias) != 0 || item == kLibMarkerName) continue;
    tb::FSSpec file{};
    if (tb::FSMakeFSSpec(vol, dir, name, &file) != 0) continue;
    jobs->push_back(CopyJob{file, *path});
    SpinBusyCursor();
  }
}

}  // namespace

bool LibCopyInUse() { return LibExtraFolder().use; }
void SetLibCopyInUse(bool on) { LibExtraFolder().use = on; }

void GetLibCopyFolder(int16_t* volume, int32_t* folderId) {
  if (volume != nullptr) *volume = CopyVolume();
  if (folderId != nullptr) *folderId = CopyFolder();
}

void SetLibCopyFolder(int16_t volume, int32_t folderId) {
  LibExtraFolder().volume = volume;
  LibExtraFolder().folderId = folderId;
}

void PackLibCopyPrefs(uint8_t block[kLibCopyPrefsSize]) {
  std::memset(block, 0, kLibCopyPrefsSize);
  const LibExtraFolderRec& extra = LibExtraFolder();
  block[0] = extra.use ? 1 : 0;
  const size_t n = strnlen(extra.path, sizeof extra.path - 1);
  std::memcpy(block + 4, extra.path, n);
}

bool UnpackLibCopyPrefs(const uint8_t* block, int32_t size, tb::Handle folderList) {
  LibExtraFolderRec& extra = LibExtraFolder();
  extra = LibExtraFolderRec{};
  static_assert(kLibCopyPrefsSize - 4 == sizeof extra.path);
  if (block == nullptr || size != kLibCopyPrefsSize || block[0] > 1 || block[1] != 0 || block[2] != 0 ||
      block[3] != 0) {
    return false;
  }
  const char* path = reinterpret_cast<const char*>(block + 4);
  const size_t n = strnlen(path, sizeof extra.path);
  if (n == sizeof extra.path) return false;
  std::memcpy(extra.path, path, n + 1);
  int16_t volume = 0;
  int32_t folderId = 0;
  // The folder is known by its path alone from one run to the next: it must still be there, and must
  // not be (or lie inside) a library folder, or the library would be copied into itself.
  if (n == 0 || !emu::InsertDirectory(extra.path, &volume, nullptr, &folderId) || folderId == 0 ||
      !CheckExtraFolder(volume, folderId, folderList, false)) {
    return true;
  }
  extra.volume = volume;
  extra.folderId = folderId;
  extra.use = block[0] == 1;
  return true;
}

bool IsCopyItemName(const std::string& name) {
  if (name.empty() || name.size() > 31 || name == "." || name == "..") return false;
  return name.find('/') == std::string::npos && name.find('\0') == std::string::npos;
}

int16_t TouchLibMarker(int16_t volume, int32_t folderId, bool inCopy) {
  const PName pn(inCopy ? kCopyMarkerName : kLibMarkerName);
  tb::HDelete(volume, folderId, pn.p());
  return tb::HCreate(volume, folderId, pn.p(), kMarkerCreator, kMarkerType);
}

uint32_t GetLibMarkerDate(int16_t volume, int32_t folderId, bool inCopy) {
  return ModDate(volume, folderId, inCopy ? kCopyMarkerName : kLibMarkerName);
}

int32_t FindCopyIndexRec(int16_t refNum, bool byCopyName, std::string* libraryName, std::string* copyName,
                         uint32_t* dateOut, int16_t* byteOrderOut) {
  const std::string* key = byCopyName ? copyName : libraryName;
  if (key == nullptr) return -1;
  const int32_t length = FileLength(refNum);
  const int32_t count = length >= kCopyFileHeader ? (length - kCopyFileHeader) / kCopyIndexRecSize : 0;
  for (int32_t i = 0; i < count; ++i) {
    const int32_t at = kCopyFileHeader + i * kCopyIndexRecSize;
    char rec[kCopyIndexRecSize];
    if (ReadAt(refNum, at, kCopyIndexRecSize, rec) != 0) break;
    std::string lib, copy;
    // A record whose names are no path items is passed over: it names nothing that may be used.
    if (!NameField(rec, &lib) || !NameField(rec + kNameField, &copy)) continue;
    if (!EqualStrNoCase((byCopyName ? copy : lib).c_str(), key->c_str())) continue;
    if (libraryName != nullptr) *libraryName = lib;
    if (copyName != nullptr) *copyName = copy;
    if (dateOut != nullptr) std::memcpy(dateOut, rec + 64, 4);
    if (byteOrderOut != nullptr) std::memcpy(byteOrderOut, rec + 68, 2);
    return at;
  }
  return -1;
}

int16_t PutCopyIndexRec(const std::string& libraryName, const std::string& copyName, uint32_t date, int16_t byteOrder) {
  if (!IsCopyItemName(libraryName) || !IsCopyItemName(copyName)) return -1;
  int16_t ref = 0;
  int16_t err = OpenCopyFile(kCopyIndexName, true, &ref);
  if (err != 0) return err;
  // The record of the library name is replaced; a new one goes after the last whole record.
  std::string lib = libraryName;
  int32_t at = FindCopyIndexRec(ref, false, &lib, nullptr, nullptr, nullptr);
  if (at < 0) {
    const int32_t length = FileLength(ref);
    at = kCopyFileHeader + (length >= kCopyFileHeader ? (length - kCopyFileHeader) / kCopyIndexRecSize : 0) *
                               kCopyIndexRecSize;
  }
  char rec[kCopyIndexRecSize] = {};
  std::memcpy(rec, libraryName.data(), libraryName.size());
  std::memcpy(rec + kNameField, copyName.data(), copyName.size());
  std::memcpy(rec + 64, &date, 4);
  std::memcpy(rec + 68, &byteOrder, 2);
  err = WriteAt(ref, at, kCopyIndexRecSize, rec);
  const int16_t closeErr = tb::FSClose(ref);
  return err != 0 ? err : closeErr;
}

int16_t LookupCopyIndex(bool byCopyName, std::string* libraryName, std::string* copyName, uint32_t* dateOut,
                        int16_t* byteOrderOut) {
  int16_t ref = 0;
  const int16_t err = OpenCopyFile(kCopyIndexName, false, &ref);
  if (err != 0) return err;
  const int32_t at = FindCopyIndexRec(ref, byCopyName, libraryName, copyName, dateOut, byteOrderOut);
  tb::FSClose(ref);
  return at < 0 ? -1 : 0;
}

int16_t QueueCopyBack(const CopyPathNames& path, const std::string& fileName) {
  if (!IsCopyItemName(fileName)) return -1;
  char rec[kCopyQueueRecSize] = {};
  int32_t used = 0;
  for (const std::string& name : path) {
    if (!IsCopyItemName(name) || used + static_cast<int32_t>(name.size()) + 1 > kCopyQueueNamesSize) return -1;
    std::memcpy(rec + 64 + used, name.data(), name.size());
    used += static_cast<int32_t>(name.size()) + 1;
  }
  const auto count = static_cast<int32_t>(path.size());
  std::memcpy(rec, &count, 4);
  std::memcpy(rec + 32, fileName.data(), fileName.size());
  int16_t ref = 0;
  int16_t err = OpenCopyFile(kCopyQueueName, true, &ref);
  if (err != 0) return err;
  const int32_t length = FileLength(ref);
  const int32_t n = length >= kCopyFileHeader ? (length - kCopyFileHeader) / kCopyQueueRecSize : 0;
  err = WriteAt(ref, kCopyFileHeader + n * kCopyQueueRecSize, kCopyQueueRecSize, rec);
  const int16_t closeErr = tb::FSClose(ref);
  return err != 0 ? err : closeErr;
}

int32_t CountQueuedCopies() {
  int16_t ref = 0;
  if (OpenCopyFile(kCopyQueueName, false, &ref) != 0) return 0;
  const int32_t length = FileLength(ref);
  tb::FSClose(ref);
  return length >= kCopyFileHeader ? (length - kCopyFileHeader) / kCopyQueueRecSize : 0;
}

int16_t ReadQueuedCopy(int32_t n, CopyPathNames* pathOut, std::string* nameOut) {
  pathOut->clear();
  nameOut->clear();
  if (n < 0 || n >= CountQueuedCopies()) return -1;
  int16_t ref = 0;
  int16_t err = OpenCopyFile(kCopyQueueName, false, &ref);
  if (err != 0) return err;
  char rec[kCopyQueueRecSize];
  err = ReadAt(ref, kCopyFileHeader + n * kCopyQueueRecSize, kCopyQueueRecSize, rec);
  tb::FSClose(ref);
  if (err != 0) return err;
  int32_t count = 0;
  std::memcpy(&count, rec, 4);
  // At most as many names as fit in the 256 bytes, each terminated inside them.
  if (count < 0 || count > kCopyQueueNamesSize / 2) return -1;
  std::string file;
  if (!NameField(rec + 32, &file)) return -1;
  int32_t at = 0;
  CopyPathNames path;
  for (int32_t i = 0; i < count; ++i) {
    const size_t len = strnlen(rec + 64 + at, static_cast<size_t>(kCopyQueueNamesSize - at));
    if (at + static_cast<int32_t>(len) >= kCopyQueueNamesSize) return -1;
    std::string name(rec + 64 + at, len);
    if (!IsCopyItemName(name)) return -1;
    path.push_back(std::move(name));
    at += static_cast<int32_t>(len) + 1;
  }
  *pathOut = std::move(path);
  *nameOut = file;
  return 0;
}

int16_t RemoveQueuedCopy(int32_t n) {
  const int32_t count = CountQueuedCopies();
  if (n < 0 || n >= count) return -1;
  int16_t ref = 0;
  int16_t err = OpenCopyFile(kCopyQueueName, false, &ref);
  if (err != 0) return err;
  const int32_t from = kCopyFileHeader + (n + 1) * kCopyQueueRecSize;
  const int32_t rest = (count - n - 1) * kCopyQueueRecSize;
  if (rest > 0) {
    std::vector<char> later(static_cast<size_t>(rest));
    err = ReadAt(ref, from, rest, later.data());
    if (err == 0) err = WriteAt(ref, from - kCopyQueueRecSize, rest, later.data());
  }
  if (err == 0) err = tb::SetEOF(ref, kCopyFileHeader + (count - 1) * kCopyQueueRecSize);
  const int16_t closeErr = tb::FSClose(ref);
  return err != 0 ? err : closeErr;
}

int16_t ResolveQueuedPath(tb::FSSpec* specOut, const CopyPathNames& path, const std::string& fileName) {
  if (specOut == nullptr || !IsCopyItemName(fileName) || CopyFolder() == 0) return -1;
  int32_t dir = 0;
  const int16_t err = WalkDown(CopyVolume(), CopyFolder(), path, 0, false, &dir);
  if (err != 0) return err;
  const PName pn(fileName);
  const int16_t made = tb::FSMakeFSSpec(CopyVolume(), dir, pn.p(), specOut);
  return made == tb::fnfErr ? 0 : made;
}

bool LibCopyPath(const tb::FSSpec& file, CopyPathNames* pathOut, bool* insideCopyOut) {
  pathOut->clear();
  *insideCopyOut = false;
  tb::Handle list = ActiveLibList();
  const int32_t n = CountDirList(list);
  std::vector<std::pair<int16_t, int32_t>> libs;
  for (int32_t i = 0; i < n; ++i) {
    int16_t vol = 0;
    int32_t dir = 0;
    ResolveLibFolderRef(list, i);
    if (GetDirListItem(list, i, nullptr, &dir, &vol, nullptr, nullptr)) libs.emplace_back(vol, dir);
  }
  CopyPathNames up;
  int32_t dir = file.parID;
  int32_t length = 0;
  for (int32_t depth = 0; depth < kCopyDepth; ++depth) {
    if (file.vRefNum == CopyVolume() && dir == CopyFolder() && CopyFolder() != 0) {
      *insideCopyOut = true;
      pathOut->assign(up.rbegin(), up.rend());
      return true;
    }
    std::string name;
    int32_t parent = 0;
    if (!FolderInfo(file.vRefNum, dir, &name, &parent)) return false;
    // A name that would pass 255 characters of path is left out.
    if (length + static_cast<int32_t>(name.size()) + 1 <= 255) {
      up.push_back(name);
      length += static_cast<int32_t>(name.size()) + 1;
    }
    for (const auto& [vol, libDir] : libs) {
      if (vol == file.vRefNum && libDir == dir) {
        pathOut->assign(up.rbegin(), up.rend());
        return true;
      }
    }
    if (parent == dir || parent <= 1) return false;
    dir = parent;
  }
  return false;
}

int16_t CopyIntoLibCopy(const tb::FSSpec& file, const CopyPathNames& path, bool insideCopy, bool mayQueue,
                        bool saved) {
  if (CopyFolder() == 0) return -1;
  if (!insideCopy) {
    int32_t target = 0;
    const int16_t err = WalkDown(CopyVolume(), CopyFolder(), path, 0, true, &target);
    if (err != 0) return err;
    return CopyToLibCopy(file, CopyVolume(), target, false, saved);
  }
  int16_t libVol = 0;
  int32_t libDir = 0;
  if (path.empty() || !FindLibFolder(path[0], &libVol, &libDir)) {
    return mayQueue ? QueueCopyBack(path, FromPascal(file.name)) : -1;
  }
  TouchLibMarker(libVol, libDir, false);
  TouchLibMarker(CopyVolume(), CopyFolder(), true);
  int32_t target = 0;
  const int16_t err = WalkDown(libVol, libDir, path, 1, true, &target);
  if (err != 0) return err;
  return CopyToLibCopy(file, libVol, target, true, saved);
}

int16_t CopyToLibCopy(const tb::FSSpec& source, int16_t targetVolume, int32_t targetFolder, bool intoLibrary,
                      bool saved) {
  if (intoLibrary) return CopyBackChecked(source, targetVolume, targetFolder, saved);
  std::string libName = FromPascal(source.name);
  if (!IsCopyItemName(libName)) return -1;
  uint32_t created = 0, modified = 0;
  int16_t err = GetFileDates(source.vRefNum, source.parID, source.name, &created, &modified);
  if (err != 0) return err;
  std::string copyName;
  if (LookupCopyIndex(false, &libName, &copyName, nullptr, nullptr) != 0) copyName = libName;
  const bool hasTarget = FileExists(targetVolume, targetFolder, copyName);
  const uint32_t targetDate = hasTarget ? ModDate(targetVolume, targetFolder, copyName) : 0;
  // File dates count whole seconds: a file saved in the second its copy was made looks no newer than
  // the copy, so a file just saved is copied whatever the dates say.
  if (modified == 0 || (!saved && hasTarget && targetDate >= modified)) return 0;
  tb::FSSpec target{};
  const PName pn(copyName);
  err = tb::FSMakeFSSpec(targetVolume, targetFolder, pn.p(), &target);
  if (err != 0 && err != tb::fnfErr) return err;
  err = CopyFileForks(&source, &target, false);
  if (err != 0) return err;
  KeepFinderInfo(source, targetVolume, targetFolder, pn.p());
  // The index keeps the byte order the library file is stored in (a part's header tells it), so that
  // a part of the other order is known as such when it is carried back. Such a part is copied as it
  // is: the loader refuses it in the copy as in the library folder.
  int16_t order = kOwnOrder;
  if (GetLibFileInfo(source, nullptr, nullptr, &order, nullptr, nullptr, nullptr) != 0) order = kOwnOrder;
  SetFileDates(targetVolume, targetFolder, pn.p(), created, modified);
  return PutCopyIndexRec(libName, copyName, modified, order);
}

int16_t CopyBackChecked(const tb::FSSpec& copyFile, int16_t libVolume, int32_t libFolder, bool saved) {
  std::string copyName = FromPascal(copyFile.name);
  if (!IsCopyItemName(copyName)) return -1;
  uint32_t created = 0, copyDate = 0;
  int16_t err = GetFileDates(copyFile.vRefNum, copyFile.parID, copyFile.name, &created, &copyDate);
  if (err != 0) return err;
  std::string libName;
  uint32_t recorded = 0;
  int16_t order = kOwnOrder;
  const bool indexed = LookupCopyIndex(true, &libName, &copyName, &recorded, &order) == 0;
  if (!indexed) libName = copyName;
  if (!IsCopyItemName(libName)) return -1;
  const uint32_t libDate = FileExists(libVolume, libFolder, libName) ? ModDate(libVolume, libFolder, libName) : 0;
  if (indexed && libDate > recorded) {
    // Someone changed the library file since it was copied: the user decides.
    char d1[64] = {}, t1[64] = {}, d2[64] = {}, t2[64] = {};
    GetDateTimeStr(copyDate, 1, d1, t1);
    GetDateTimeStr(libDate, 1, d2, t2);
    char copyWhen[140], libWhen[140];
    std::snprintf(copyWhen, sizeof copyWhen, "%s %s", d1, t1);
    std::snprintf(libWhen, sizeof libWhen, "%s %s", d2, t2);
    if (DoAlertText(kCopyChangedAlert, kCautionAlertKind, libName.c_str(), copyWhen, libWhen, true) == 1) return 0;
  }
  // As above: a copy saved in the second of its last carry-back still goes back.
  if (copyDate == 0 || (!saved && indexed && recorded >= copyDate)) return 0;
  tb::FSSpec target{};
  const PName pn(libName);
  err = tb::FSMakeFSSpec(libVolume, libFolder, pn.p(), &target);
  if (err != 0 && err != tb::fnfErr) return err;
  // The library file is replaced only once the new one is complete.
  err = CopyFileForks(&copyFile, &target, false);
  if (err != 0) return err;
  KeepFinderInfo(copyFile, libVolume, libFolder, pn.p());
  SetFileDates(libVolume, libFolder, pn.p(), created, copyDate);
  return PutCopyIndexRec(libName, copyName, copyDate, order);
}

void CarrySavedFile(const tb::FSSpec& file) {
  if (!LibCopyInUse()) return;
  CopyPathNames path;
  bool insideCopy = false;
  if (LibCopyPath(file, &path, &insideCopy)) CopyIntoLibCopy(file, path, insideCopy, true, true);
}

int32_t EnterAndCopyPart(const char* title, const tb::FSSpec& file, int16_t kind, uint32_t modDate) {
  const std::string name = FromPascal(file.name);
  const int32_t index = EnterLibPartFile(title, name.c_str(), file.vRefNum, file.parID, kind, modDate);
  if (index > 0) CarrySavedFile(file);
  return index;
}

bool RegisterAndCopyFile(const tb::FSSpec& file, int16_t tool) {
  const std::string name = FromPascal(file.name);
  const bool entered = RegisterLibFile(name.c_str(), file.vRefNum, file.parID, tool);
  if (entered) CarrySavedFile(file);
  return entered;
}

int16_t ProcessCopyQueue() {
  if (!LibCopyInUse()) return 0;
  PushCursor(kWatchCursorKind);
  int16_t result = 0;
  for (int32_t n = CountQueuedCopies() - 1; n >= 0 && result == 0; --n) {
    CopyPathNames path;
    std::string name;
    int16_t err = ReadQueuedCopy(n, &path, &name);
    tb::FSSpec spec{};
    if (err == 0) err = ResolveQueuedPath(&spec, path, name);
    // Only saved files are queued.
    if (err == 0) err = CopyIntoLibCopy(spec, path, true, false, true);
    if (err != 0) {
      StopAlertInd(kQueueAlertList, kQueueAlertItem, name.c_str(), err, false);
      result = err;
    } else {
      RemoveQueuedCopy(n);
    }
  }
  PopCursor();
  return result;
}

bool UpdateLibCopy() {
  ProcessCopyQueue();
  // A break given to an earlier operation is not this one's.
  ClearUserBreak();
  PushCursor(kWatchCursorKind);
  tb::Handle list = ActiveLibList();
  const int32_t n = CountDirList(list);
  // One phase per library folder; the window shows once the copy lasts.
  StartProgress(kCopyProgressTitle, static_cast<int16_t>(std::clamp<int32_t>(n, 1, INT16_MAX)), kCopyProgressDelay);
  std::set<std::pair<int16_t, int32_t>> seen;
  bool stopped = false;
  for (int32_t i = 0; i < n && !stopped; ++i) {
    char name[kDirListNameBytes] = {};
    int16_t vol = 0;
    int32_t dir = 0;
    ResolveLibFolderRef(list, i);
    std::vector<CopyJob> jobs;
    if (GetDirListItem(list, i, nullptr, &dir, &vol, name, nullptr) && FolderExists(vol, dir) &&
        IsCopyItemName(name)) {
      CopyPathNames path{name};
      CollectTree(vol, dir, &path, 0, &seen, &jobs);
    }
    SetProgressObjName(name);
    NextProgressPhase(0, static_cast<int32_t>(jobs.size()));
    for (size_t k = 0; k < jobs.size(); ++k) {
      // Each file is copied whole (a temporary file renamed into place, then its index record), so a
      // stop between two files leaves the copy and its index agreeing.
      if (TestUserBreak()) {
        stopped = true;
        break;
      }
      CopyIntoLibCopy(jobs[k].file, jobs[k].path, false, false, false);
      StepProgress(static_cast<int32_t>(k) + 1);
      SpinBusyCursor();
    }
  }
  StopProgress();
  // A copy stopped half way is not up to date: its marker keeps its old date, so that the next check
  // offers the update again.
  if (!stopped && CopyFolder() != 0) TouchLibMarker(CopyVolume(), CopyFolder(), true);
  if (stopped) ClearUserBreak();
  PopCursor();
  return !stopped;
}

void CheckLibCopyCurrent() {
  if (CopyFolder() == 0) return;
  const uint32_t copyDate = GetLibMarkerDate(CopyVolume(), CopyFolder(), true);
  tb::Handle list = ActiveLibList();
  ResolveLibFolderList(list);
  const int32_t n = CountDirList(list);
  for (int32_t i = 0; i < n; ++i) {
    int16_t vol = 0;
    int32_t dir = 0;
    if (!GetDirListItem(list, i, nullptr, &dir, &vol, nullptr, nullptr)) continue;
    if (GetLibMarkerDate(vol, dir, false) <= copyDate) continue;
    if (CautionAlertId(kCopyOutdatedAlert) == 1) {
      UpdateLibCopy();
      ReloadLibrary(ActiveLibList(), true, false);
    }
    return;
  }
}
