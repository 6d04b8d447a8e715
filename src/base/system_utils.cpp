/*
 * Turns C item names into length-prefixed ones and feeds them, with a volume reference and a
 * folder id, to toolbox calls that look up, create, copy, move, delete or count items. A call here
 * usually starts with a PName, which refuses a bad name before the toolbox sees it, and ends with
 * a toolbox result code. Catalogue answers pass through CatInfoToItemInfo into an ItemInfo.
 * Copying runs from MoveFileC through CopyFileC and CopyFork down to CopyForkData, with one buffer
 * from NewCopyBuffer serving both forks. Tree walks address items by a catalogue index from 1,
 * which shifts when an item is deleted.
 */
#include "base/system_utils.h"

#include <cstring>
#include <string>

#include "base/file_layer.h"
#include "platform/emulation/paths.h"
#include "platform/toolbox/intl.h"
#include "platform/toolbox/memory.h"
#include "platform/toolbox/resources.h"
#include "platform/win32/file_find.h"

namespace {

constexpr int32_t kCopyBufSize = 16384;
// The amount NewCopyBuffer asks the memory manager to free up when the ordinary 16384-byte buffer
// cannot be had.
constexpr int32_t kCompactSize = 8 * 1024 * 1024;
// Counts characters without the closing zero, so a path text takes at most 255 of the 256 bytes
// its caller provides.
constexpr int kMaxPathLen = 254;
constexpr int kMaxName = 31;

// A zero-terminated name of at most 31 characters as a length-prefixed one. Nil gives nil.
struct PName {
  tb::Str63 s;
  // Stays true for a nil name, so a function that cannot work without a name has to test isNil as
  // well.
  bool ok = true;
  bool isNil = false;
  explicit PName(const char* c) {
    if (c == nullptr) {
      isNil = true;
      s[0] = 0;
      return;
    }
    ok = CNameToPName(c, s);
  }
  // The pointer leads into this object, which must therefore outlive the call it is passed to. A
  // refused name yields an empty string here, not nil, so ok has to be checked first.
  tb::StringPtr ptr() { return isNil ? nullptr : s; }
};

// Cuts the text to room - 1 bytes to leave space for the zero: a 40-byte name put into 32 bytes
// keeps 31. room must be at least 1, since room - 1 is unsigned and would wrap at 0.
void PToC(const unsigned char* p, char* out, size_t room) {
  size_t n = p[0];
  if (n > room - 1) n = room - 1;
  std::memcpy(out, p + 1, n);
  out[n] = 0;
}

// The catalogue information of the index-th item of a folder, its name into `name`.
tb::OSErr IndexedCatInfo(int16_t volume, int32_t folderId, int16_t index, tb::CInfoPBRec* pb, tb::StringPtr name) {
  *pb = tb::CInfoPBRec{};
  pb->hFileInfo.ioNamePtr = name;
  pb->hFileInfo.ioVRefNum = volume;
  pb->hFileInfo.ioDirID = folderId;
  // A positive index selects the item by its position in the folder, counted from 1, and makes
  // `name` an output. The callers pass a Str255 so that a name of any length fits.
  pb->hFileInfo.ioFDirIndex = index;
  return tb::PBGetCatInfoSync(pb);
}

}  // namespace

namespace {
// Works on a pointer and a length so that C and length-prefixed names obey the same rules. The
// zero-byte test matters for the latter, where a zero can stand inside the counted bytes.
bool IsItemBytes(const char* p, size_t n, size_t maxLen) {
  if (n == 0 || n > maxLen) return false;
  // Refuses just the two special names; ".a" and "..." pass.
  if (p[0] == '.' && (n == 1 || (n == 2 && p[1] == '.'))) return false;
  for (size_t i = 0; i < n; ++i) {
    if (p[i] == '/' || p[i] == '\\' || p[i] == ':' || p[i] == 0) return false;
  }
  return true;
}
}  // namespace

bool IsItemName(const char* name, size_t maxLen) {
  return name != nullptr && IsItemBytes(name, std::strlen(name), maxLen);
}

bool IsItemPName(tb::ConstStringPtr name, size_t maxLen) {
  return name != nullptr && IsItemBytes(reinterpret_cast<const char*>(name + 1), name[0], maxLen);
}

// The 31-character limit leaves room to spare in the Str63. On refusal out becomes an empty name,
// so it is defined either way.
bool CNameToPName(const char* name, tb::Str63 out) {
  if (!IsItemName(name, kMaxName)) {
    out[0] = 0;
    return false;
  }
  size_t n = std::strlen(name);
  out[0] = static_cast<unsigned char>(n);
  std::memcpy(out + 1, name, n);
  return true;
}

void GetSysFolder(int16_t* volume, int32_t* folderId) {
  int16_t v = 0;
  int32_t d = 0;
  tb::FindFolder(tb::kOnSystemDisk, tb::kSystemFolderType, tb::kCreateFolder, &v, &d);
  if (volume) *volume = v;
  if (folderId) *folderId = d;
}

// Any failure becomes -1 instead of the toolbox code, and the caller's variables are then left
// untouched.
int16_t GetPrefsFolder(int16_t* volume, int32_t* folderId) {
  // The folder manager is always present on this platform.
  int16_t v = 0;
  int32_t d = 0;
  if (tb::FindFolder(tb::kOnSystemDisk, tb::kPreferencesFolderType, tb::kCreateFolder, &v, &d) != tb::noErr) {
    return -1;
  }
  if (volume) *volume = v;
  if (folderId) *folderId = d;
  return 0;
}

// Splits a working directory reference into the volume and folder id it stands for. When the
// lookup fails both results are 0, which is the only sign of the error.
void WDToDirID(int16_t wdRef, int16_t* volume, int32_t* folderId) {
  tb::WDPBRec pb{};
  pb.ioVRefNum = wdRef;
  tb::OSErr err = tb::PBGetWDInfoSync(&pb);
  if (volume) *volume = err ? 0 : pb.ioWDVRefNum;
  if (folderId) *folderId = err ? 0 : pb.ioWDDirID;
}

void GetDefaultFolder(int16_t* volume, int32_t* folderId) {
  int16_t wd = 0;
  // GetVol reports the default location as a single reference that may be a working directory,
  // hence the second step that resolves it into volume and folder id.
  tb::GetVol(nullptr, &wd);
  WDToDirID(wd, volume, folderId);
}

// The answer follows the default folder at the time of the call.
void GetAppFolder(int16_t* volume, int32_t* folderId) { GetDefaultFolder(volume, folderId); }

// name must have room for 32 bytes; a longer application name is cut to 31 characters. Either
// output may be nil, as the reference is also the return value.
int16_t GetAppFileName(char* name, int16_t* resRef) {
  int16_t ref = tb::LMGetCurApRefNum();
  if (name) PToC(tb::LMGetCurApName(), name, 32);
  if (resRef) *resRef = ref;
  return ref;
}

void GetAppFileLoc(char* name, int16_t* volume, int32_t* folderId, int16_t* resRef) {
  GetAppFileName(name, resRef);
  GetAppFolder(volume, folderId);
}

// Steps through the mounted volumes by index until one has the wanted reference. When the volumes
// run out, the toolbox error for that index is returned and info stays as it was.
int16_t GetVolInfoOf(int16_t volume, ItemInfo* info) {
  for (int16_t index = 1;; ++index) {
    tb::HParamBlockRec pb{};
    tb::Str255 name;
    pb.volumeParam.ioNamePtr = name;
    pb.volumeParam.ioVolIndex = index;
    tb::OSErr err = tb::PBHGetVInfoSync(&pb);
    if (err) return err;
    if (pb.volumeParam.ioVRefNum != volume) continue;
    if (info) {
      std::memset(info, 0, sizeof *info);
      info->kind = kItemVolume;
      PToC(name, info->name, sizeof info->name);
      info->attributes = pb.volumeParam.ioVAtrb;
      info->date1 = static_cast<int32_t>(pb.volumeParam.ioVCrDate);
      int32_t freeBytes = 0;
      tb::GetVInfo(volume, nullptr, nullptr, &freeBytes);
      info->date2 = freeBytes;
      info->date3 = static_cast<int32_t>(pb.volumeParam.ioVBkUp);
      info->extra = pb.volumeParam.ioVRefNum;
      // The product is formed in 64 bits because it can exceed 32: 65535 blocks of 65536 bytes are
      // 4,294,901,760. With 4096-byte blocks, 1999 blocks (8,187,904 bytes) count as small and
      // 2000 (exactly 8,192,000) do not. A block count or size of 0 gives 0 rather than "small".
      int64_t bytes = int64_t{pb.volumeParam.ioVNmAlBlks} * pb.volumeParam.ioVAlBlkSiz;
      info->smallVolume = (pb.volumeParam.ioVNmAlBlks != 0 && pb.volumeParam.ioVAlBlkSiz != 0 && bytes < 8192000) ? 1 : 0;
    }
    return 0;
  }
}

int16_t GetFolderIdByName(int16_t volume, int32_t folderId, const char* name, int32_t* id) {
  PName pn(name);
  if (!pn.ok) return tb::bdNamErr;
  tb::CInfoPBRec pb{};
  pb.dirInfo.ioNamePtr = pn.ptr();
  pb.dirInfo.ioVRefNum = volume;
  // This field works both ways: the parent's id goes in, and the found folder's own id comes back
  // in its place.
  pb.dirInfo.ioDrDirID = folderId;
  tb::OSErr err = tb::PBGetCatInfoSync(&pb);
  if (err) return err;
  // An item that exists but is a file is reported as a missing folder, and *id is not written.
  if (!(pb.dirInfo.ioFlAttrib & tb::kioFlAttribDirMask)) return tb::dirNFErr;
  if (id) *id = pb.dirInfo.ioDrDirID;
  return 0;
}

// Replaces volume, folder and name by those of the alias target. Each error return comes before
// the first output is written, so on failure the caller's location is unchanged. name must hold 32
// bytes, since the target's name may be longer than the one passed in.
int16_t ResolveNameAlias(int16_t* volume, int32_t* folderId, char* name, bool wantFolder) {
  PName pn(name);
  if (!pn.ok) return tb::bdNamErr;
  tb::FSSpec spec{};
  tb::OSErr err = tb::FSMakeFSSpec(*volume, *folderId, pn.ptr(), &spec);
  if (err) return err;
  tb::Boolean isFolder = 0;
  tb::Boolean wasAlias = 0;
  err = tb::ResolveAliasFile(&spec, 1, &isFolder, &wasAlias);
  if (err) return err;
  if ((isFolder != 0) != wantFolder) return tb::fnfErr;
  // A plain file needs no replacement. A folder goes on even when it was no alias, so its name is
  // rewritten as the file system spells it.
  if (!wasAlias && !isFolder) return 0;
  if (spec.name[0] > kMaxName) return 0;  // the target's name does not fit: nothing is replaced
  char target[32];
  PToC(spec.name, target, sizeof target);
  // The id itself is not used; the lookup confirms that the target can be found as a folder by
  // name before the outputs change.
  if (isFolder) {
    int32_t id = 0;
    err = GetFolderIdByName(spec.vRefNum, spec.parID, target, &id);
    if (err) return err;
  }
  *volume = spec.vRefNum;
  *folderId = spec.parID;
  std::memcpy(name, target, std::strlen(target) + 1);
  return 0;
}

// Has two modes. With a nil name the path denotes a folder, and its own volume and id are
// returned; otherwise the last part of the path goes to name (32 bytes) and the location is that
// of the folder holding it.
int16_t PathToLoc(const char* path, int16_t* volume, int32_t* folderId, char* name) {
  if (name == nullptr) {
    int16_t v = 0;
    int32_t d = 0;
    if (!emu::InsertDirectory(path, &v, nullptr, &d)) return tb::ioErr;
    if (volume) *volume = v;
    if (folderId) *folderId = d;
    return 0;
  }
  // The one place where a text is read as a path: a full Windows path as plans store it.
  std::string host;
  if (path == nullptr || std::strlen(path) > 255 || !emu::WinPathToHost(path, &host)) return tb::bdNamErr;
  tb::FSSpec spec{};
  tb::OSErr err = tb::HostPathToFSSpec(host, &spec);
  // A file that does not exist yet is let through: the location and name are filled in and fnfErr
  // is still returned. Callers must therefore tell that code from the other errors, which leave
  // the outputs unset.
  if (err != tb::noErr && err != tb::fnfErr) return err;
  if (!IsItemPName(spec.name, kMaxName)) return tb::bdNamErr;
  if (volume) *volume = spec.vRefNum;
  if (folderId) *folderId = spec.parID;
  PToC(spec.name, name, 32);
  return err;
}

int16_t GetDirNameById(int16_t volume, int32_t folderId, int32_t* parentId, char* name) {
  tb::CInfoPBRec pb{};
  tb::Str255 n;
  pb.dirInfo.ioNamePtr = n;
  pb.dirInfo.ioVRefNum = volume;
  pb.dirInfo.ioDrDirID = folderId;
  // An index of -1 asks for the folder given by its id and ignores any name on input, so the
  // uninitialised n serves purely as an output.
  pb.dirInfo.ioFDirIndex = -1;
  tb::OSErr err = tb::PBGetCatInfoSync(&pb);
  if (err) {
    if (parentId) *parentId = 0;
    if (name) name[0] = 0;
    return err;
  }
  if (parentId) *parentId = pb.dirInfo.ioDrParID;
  // Up to 63 characters are kept, more than an item name accepted elsewhere here. The caller's
  // buffer must hold 64 bytes.
  if (name) PToC(n, name, 64);
  return 0;
}

int16_t GetFolderCatName(int16_t volume, int32_t folderId, char* name) {
  return GetDirNameById(volume, folderId, nullptr, name);
}

// Builds the text from right to left, putting each folder in front while climbing to its parent.
// With a nil name the result ends in a backslash. If a folder cannot be looked up, the climb stops
// and the part built so far is returned without the dots.
int16_t GetPathText(int16_t volume, int32_t folderId, const char* name, char* text) {
  std::string path = name ? name : "";
  bool cut = false;
  int32_t id = folderId;
  // The climb ends above the root folder; the guard bounds it at 4096 levels should the parent ids
  // ever form a loop.
  for (int guard = 0; guard < 4096 && id != tb::fsRtParID && id != 0; ++guard) {
    char folder[64];
    int32_t parent = 0;
    if (GetDirNameById(volume, id, &parent, folder) != 0) break;
    std::string next = std::string(folder) + "\\" + path;
    // The limit is 251 so that "..." still fits within 254. With 245 characters so far, a folder
    // name of 5 gives 5 + 1 + 245 = 251 and is added; one of 6 gives 252, so it is dropped and the
    // text becomes "..." plus the 245.
    if (next.size() > static_cast<size_t>(kMaxPathLen) - 3) {
      cut = true;
      break;
    }
    path = next;
    id = parent;
  }
  if (cut) path = "..." + path;
  // Needed for a long `name`, which enters the text before any length check.
  if (path.size() > static_cast<size_t>(kMaxPathLen)) path.resize(kMaxPathLen);
  std::memcpy(text, path.c_str(), path.size() + 1);
  return static_cast<int16_t>(path.size());
}

int16_t CheckFileSystem() { return 0; }

// The folder bit decides which view of the parameter block is read, as files and folders use its
// fields differently. Fields that do not apply stay 0 from the memset. The name is read through
// ioNamePtr, so the buffer behind it must still be alive.
void CatInfoToItemInfo(const tb::CInfoPBRec* pb, ItemInfo* info) {
  if (info == nullptr || pb == nullptr) return;
  std::memset(info, 0, sizeof *info);
  const tb::HFileInfo& f = pb->hFileInfo;
  if (f.ioNamePtr) PToC(f.ioNamePtr, info->name, sizeof info->name);
  info->attributes = static_cast<uint8_t>(f.ioFlAttrib);
  if (f.ioFlAttrib & tb::kioFlAttribDirMask) {
    const tb::DirInfo& d = pb->dirInfo;
    info->kind = kItemFolder;
    info->date1 = static_cast<int32_t>(d.ioDrCrDat);
    info->date2 = static_cast<int32_t>(d.ioDrMdDat);
    info->date3 = static_cast<int32_t>(d.ioDrBkDat);
    info->extra = static_cast<int16_t>(d.ioDrNmFls);
    return;
  }
  info->kind = kItemFile;
  info->date1 = static_cast<int32_t>(f.ioFlCrDat);
  info->date2 = static_cast<int32_t>(f.ioFlMdDat);
  info->date3 = static_cast<int32_t>(f.ioFlBkDat);
  info->parent = f.ioFlParID;
  info->creator = static_cast<int32_t>(f.ioFlFndrInfo.fdCreator);
  info->type = static_cast<int32_t>(f.ioFlFndrInfo.fdType);
  info->finderFlags = f.ioFlFndrInfo.fdFlags;
}

int16_t GetIndItemInfo(int16_t volume, int32_t folderId, int16_t index, ItemInfo* info) {
  tb::CInfoPBRec pb{};
  tb::Str255 n;
  tb::OSErr err = IndexedCatInfo(volume, folderId, index, &pb, n);
  if (err == tb::noErr) CatInfoToItemInfo(&pb, info);
  return err;
}

int16_t GetItemInfo(int16_t volume, int32_t folderId, const char* name, ItemInfo* info) {
  PName pn(name);
  if (!pn.ok) return tb::bdNamErr;
  tb::CInfoPBRec pb{};
  // The name is copied into a full-size buffer that the catalogue call may write to and from which
  // CatInfoToItemInfo then takes the item's name. A nil name goes in as an empty one.
  tb::Str255 n;
  if (pn.ptr()) std::memcpy(n, pn.s, pn.s[0] + 1u);
  else n[0] = 0;
  pb.hFileInfo.ioNamePtr = n;
  pb.hFileInfo.ioVRefNum = volume;
  pb.hFileInfo.ioDirID = folderId;
  tb::OSErr err = tb::PBGetCatInfoSync(&pb);
  if (err == tb::noErr) CatInfoToItemInfo(&pb, info);
  return err;
}

// Reads the catalogue entry first and writes it back with the changes, so that settings ItemInfo
// does not carry keep their values.
int16_t SetItemInfo(int16_t volume, int32_t folderId, const char* name, const ItemInfo* info) {
  PName pn(name);
  if (!pn.ok) return tb::bdNamErr;
  if (info == nullptr) return tb::paramErr;
  tb::CInfoPBRec pb{};
  tb::Str255 n;
  std::memcpy(n, pn.s, pn.s[0] + 1u);
  pb.hFileInfo.ioNamePtr = n;
  pb.hFileInfo.ioVRefNum = volume;
  pb.hFileInfo.ioDirID = folderId;
  tb::OSErr err = tb::PBGetCatInfoSync(&pb);
  if (err) return err;
  // Copy the changeable fields in; the lookup replaced the folder id field with the item's own.
  pb.hFileInfo.ioNamePtr = n;
  pb.hFileInfo.ioDirID = folderId;
  pb.hFileInfo.ioFDirIndex = 0;
  pb.hFileInfo.ioFlAttrib = static_cast<int8_t>(info->attributes);
  // The branch follows the attributes given in info, so these must carry the folder bit exactly
  // when the item is a folder; otherwise the values land in the wrong fields.
  if (pb.hFileInfo.ioFlAttrib & tb::kioFlAttribDirMask) {
    pb.dirInfo.ioDrCrDat = static_cast<uint32_t>(info->date1);
    pb.dirInfo.ioDrMdDat = static_cast<uint32_t>(info->date2);
    pb.dirInfo.ioDrBkDat = static_cast<uint32_t>(info->date3);
  } else {
    pb.hFileInfo.ioFlCrDat = static_cast<uint32_t>(info->date1);
    pb.hFileInfo.ioFlMdDat = static_cast<uint32_t>(info->date2);
    pb.hFileInfo.ioFlBkDat = static_cast<uint32_t>(info->date3);
    pb.hFileInfo.ioFlFndrInfo.fdCreator = static_cast<tb::OSType>(info->creator);
    pb.hFileInfo.ioFlFndrInfo.fdType = static_cast<tb::OSType>(info->type);
    pb.hFileInfo.ioFlFndrInfo.fdFlags = static_cast<uint16_t>(info->finderFlags);
  }
  err = tb::PBSetCatInfoSync(&pb);
  // Pushes the change out to disk whether or not it succeeded; the result returned is that of the
  // catalogue write.
  tb::FlushVol(nullptr, volume);
  return err;
}

// *folderId is the parent on entry and the new folder on success, so nested folders can be made by
// calling this repeatedly with the same variable. On failure it keeps the parent.
int16_t CreateDirC(int16_t volume, int32_t* folderId, const char* name) {
  PName pn(name);
  if (!pn.ok || pn.isNil) return tb::bdNamErr;
  int32_t created = 0;
  tb::OSErr err = tb::DirCreate(volume, *folderId, pn.ptr(), &created);
  if (err == tb::noErr) *folderId = created;
  return err;
}

int16_t CreateFileC(int16_t volume, int32_t folderId, const char* name, int32_t creator, int32_t type) {
  PName pn(name);
  if (!pn.ok || pn.isNil) return tb::bdNamErr;
  return tb::HCreate(volume, folderId, pn.ptr(), static_cast<tb::OSType>(creator), static_cast<tb::OSType>(type));
}

int16_t RenameFileC(int16_t volume, int32_t folderId, const char* oldName, const char* newName) {
  PName from(oldName);
  PName to(newName);
  if (!from.ok || !to.ok || from.isNil) return tb::bdNamErr;
  return tb::HRename(volume, folderId, from.ptr(), to.s);
}

int16_t DeleteFileC(int16_t volume, int32_t folderId, const char* name) {
  // Deleting a folder by id means deleting it by name from its parent, so both are looked up
  // first. The name can come back with up to 63 characters, hence the length check before it goes
  // into a PName.
  if (name == nullptr) {
    char own[64];
    int32_t parent = 0;
    int16_t err = GetDirNameById(volume, folderId, &parent, own);
    if (err) return err;
    if (std::strlen(own) > static_cast<size_t>(kMaxName)) return tb::bdNamErr;
    PName pn(own);
    return tb::HDelete(volume, parent, pn.ptr());
  }
  PName pn(name);
  if (!pn.ok) return tb::bdNamErr;
  return tb::HDelete(volume, folderId, pn.ptr());
}

int16_t OpenFileC(int16_t volume, int32_t folderId, const char* name, int16_t permission, int16_t* refNum) {
  PName pn(name);
  if (!pn.ok || pn.isNil) return tb::bdNamErr;
  // 1 opens for reading, 2 for writing, and any other value for both.
  int8_t perm = permission == 1 ? tb::fsRdPerm : permission == 2 ? tb::fsWrPerm : tb::fsRdWrPerm;
  return tb::HOpen(volume, folderId, pn.ptr(), perm, refNum);
}

int16_t ExchangeFilesC(int16_t volume, int32_t folderId1, const char* name1, int32_t folderId2, const char* name2) {
  PName a(name1);
  PName b(name2);
  if (!a.ok || !b.ok || a.isNil || b.isNil) return tb::bdNamErr;
  tb::FSSpec s1{};
  tb::FSSpec s2{};
  tb::OSErr err = tb::FSMakeFSSpec(volume, folderId1, a.ptr(), &s1);
  if (err == tb::noErr) err = tb::FSMakeFSSpec(volume, folderId2, b.ptr(), &s2);
  if (err) return err;
  return tb::FSpExchangeFiles(&s1, &s2);
}

namespace {

// Copies one fork into a target file that must already exist. The first error wins, and both forks
// are closed on every path that opened them.
int16_t CopyFork(int16_t volume, int32_t folderId, tb::ConstStringPtr name, int16_t tVolume, int32_t tFolderId,
                 tb::ConstStringPtr tName, bool rsrc, int32_t bufSize, tb::Ptr buf) {
  int16_t src = 0;
  int16_t dst = 0;
  tb::OSErr err = rsrc ? tb::HOpenRF(volume, folderId, name, tb::fsRdPerm, &src)
                       : tb::HOpen(volume, folderId, name, tb::fsRdPerm, &src);
  if (err) return err;
  int32_t eof = 0;
  err = tb::GetEOF(src, &eof);
  // An empty resource fork is skipped, so none is opened on the target. The data fork is opened
  // even when empty.
  if (err == tb::noErr && (eof > 0 || !rsrc)) {
    err = rsrc ? tb::HOpenRF(tVolume, tFolderId, tName, tb::fsWrPerm, &dst)
               : tb::HOpen(tVolume, tFolderId, tName, tb::fsWrPerm, &dst);
    if (err == tb::noErr) {
      err = CopyForkData(src, dst, bufSize, buf);
      tb::OSErr cerr = tb::FSClose(dst);
      // Closing can fail too, for instance when buffered data are written out, so its error counts
      // if the copying itself went well.
      if (err == tb::noErr) err = cerr;
    }
  }
  tb::FSClose(src);
  return err;
}

}  // namespace

int16_t CopyFileC(int16_t volume, int32_t folderId, const char* name, int16_t targetVolume, int32_t targetFolderId,
                  const char* targetName) {
  PName pn(name);
  PName tn(targetName);
  if (!pn.ok || pn.isNil || !tn.ok || tn.isNil) return tb::bdNamErr;
  int32_t bufSize = 0;
  tb::Ptr buf = NewCopyBuffer(&bufSize);
  if (buf == nullptr) return tb::memFullErr;
  ItemInfo info{};
  int16_t err = GetItemInfo(volume, folderId, name, &info);
  if (err == 0) {
    // Creating the target must come before copying, and its failure, as when the name is already
    // taken, skips the deletion below. That deletion can thus only hit the file made here, not one
    // that was there before.
    err = tb::HCreate(targetVolume, targetFolderId, tn.ptr(), static_cast<tb::OSType>(info.creator),
                      static_cast<tb::OSType>(info.type));
    if (err == 0) {
      err = CopyFork(volume, folderId, pn.ptr(), targetVolume, targetFolderId, tn.ptr(), false, bufSize, buf);
      if (err == 0) {
        err = CopyFork(volume, folderId, pn.ptr(), targetVolume, targetFolderId, tn.ptr(), true, bufSize, buf);
      }
      if (err) tb::HDelete(targetVolume, targetFolderId, tn.ptr());
    }
  }
  tb::DisposePtr(buf);
  return err;
}

int16_t MoveFileC(int16_t volume, int32_t folderId, const char* name, int16_t targetVolume, int32_t targetFolderId,
                  bool move) {
  PName pn(name);
  if (!pn.ok || pn.isNil) return tb::bdNamErr;
  // Within a volume a move just changes the catalogue entry and copies no data. Across volumes the
  // source is deleted only after a complete copy; if that deletion fails, both files exist and its
  // error is returned.
  if (volume == targetVolume && move) {
    tb::CMovePBRec pb{};
    pb.ioNamePtr = pn.ptr();
    pb.ioVRefNum = volume;
    pb.ioDirID = folderId;
    pb.ioNewDirID = targetFolderId;
    return tb::PBCatMoveSync(&pb);
  }
  int16_t err = CopyFileC(volume, folderId, name, targetVolume, targetFolderId, name);
  if (err == 0 && move) err = tb::HDelete(volume, folderId, pn.ptr());
  return err;
}

// Empties the folder but leaves the folder itself to the caller, which is how the recursion below
// uses it. An item that fails does not stop the walk: the first error is kept in `first` and the
// remaining items are still tried.
int16_t DeleteFolderTree(int16_t volume, int32_t folderId, bool keepAt, bool closeOpen) {
  int16_t first = 0;
  int16_t index = 1;
  for (;;) {
    tb::CInfoPBRec pb{};
    tb::Str255 n;
    tb::OSErr err = IndexedCatInfo(volume, folderId, index, &pb, n);
    if (err == tb::fnfErr) break;
    if (err) {
      if (first == 0) first = err;
      break;
    }
    bool deleted = false;
    if (pb.hFileInfo.ioFlAttrib & tb::kioFlAttribDirMask) {
      int32_t sub = pb.dirInfo.ioDrDirID;
      err = DeleteFolderTree(volume, sub, keepAt, closeOpen);
      if (err == 0) {
        err = tb::HDelete(volume, folderId, n);
        deleted = err == 0;
      }
      // A sub-folder that keeps an "@" file stays without counting as a failure.
      if (err == tb::fBsyErr && keepAt) err = 0;
    } else if (keepAt && n[0] > 0 && n[1] == '@') {
      err = 0;
    } else {
      // Open references have to be closed before the deletion, as the File Manager refuses to
      // delete an open file with a busy error.
      if (closeOpen && (pb.hFileInfo.ioFlAttrib & tb::kioFlAttribFileOpenMask)) {
        CloseFileRefsAt(volume, folderId, n);
        tb::CloseOpenForks(volume, folderId, n);
      }
      err = tb::HDelete(volume, folderId, n);
      deleted = err == 0;
    }
    if (err && first == 0) first = err;
    // Deleting an item moves the later ones down by one, so the index stays: after A of A, B, C is
    // gone, B is item 1. Kept or failed items are stepped over, without which the loop would meet
    // them forever.
    if (!deleted) ++index;
  }
  tb::FlushVol(nullptr, volume);
  return first;
}

// Searches depth first in catalogue order, so a match inside an earlier sub-folder wins over a
// later file in this folder. Only files are compared; a folder of that name is just searched.
// Without a match, the error that ended the index walk is returned.
int16_t FindItemInTree(int16_t* volume, int32_t* folderId, const char* name) {
  tb::Str63 want;
  if (!CNameToPName(name, want)) return tb::bdNamErr;
  for (int16_t index = 1;; ++index) {
    tb::CInfoPBRec pb{};
    tb::Str255 n;
    tb::OSErr err = IndexedCatInfo(*volume, *folderId, index, &pb, n);
    if (err) return err;
    if (pb.hFileInfo.ioFlAttrib & tb::kioFlAttribDirMask) {
      // The recursion works on copies, so an unsuccessful sub-folder leaves the caller's location
      // alone. Any error in there counts as not found.
      int16_t v = *volume;
      int32_t d = pb.dirInfo.ioDrDirID;
      if (FindItemInTree(&v, &d, name) == 0) {
        *volume = v;
        *folderId = d;
        return 0;
      }
    } else if (tb::EqualString(n, want, 0, 1)) {
      return 0;
    }
  }
}

// The Resource Manager call returns no result of its own, so the outcome is fetched from ResError
// directly afterwards, before another resource call can replace it.
int16_t CreateResFileC(int16_t volume, int32_t folderId, const char* name) {
  PName pn(name);
  if (!pn.ok || pn.isNil) return tb::bdNamErr;
  tb::HCreateResFile(volume, folderId, pn.ptr());
  return tb::ResError();
}

int16_t OpenResFileC(int16_t volume, int32_t folderId, const char* name, int16_t permission, int16_t* refNum) {
  PName pn(name);
  if (!pn.ok || pn.isNil) return tb::bdNamErr;
  int8_t perm = permission == 1 ? tb::fsRdPerm : permission == 2 ? tb::fsWrPerm : tb::fsRdWrPerm;
  int16_t ref = tb::HOpenResFile(volume, folderId, pn.ptr(), perm);
  if (refNum) *refNum = ref;
  // ResError is consulted only when the reference is -1; refNum receives that -1 as well.
  return ref == -1 ? tb::ResError() : 0;
}

int16_t UseResFileErr(int16_t refNum) {
  tb::UseResFile(refNum);
  return tb::ResError();
}

int16_t UpdateResFileErr(int16_t refNum) {
  tb::UpdateResFile(refNum);
  return tb::ResError();
}

int16_t CloseResFileErr(int16_t refNum) {
  tb::CloseResFile(refNum);
  return tb::ResError();
}

// Returns a buffer the caller must release with DisposePtr, and its real size, which can be
// smaller than usual. Nil comes with size 0.
tb::Ptr NewCopyBuffer(int32_t* size) {
  tb::Ptr p = tb::NewPtr(kCopyBufSize);
  if (p != nullptr) {
    if (size) *size = kCopyBufSize;
    return p;
  }
  tb::ReserveMem(kCompactSize);
  tb::Size largest = tb::CompactMem(kCompactSize);
  // Takes half of the largest free block and leaves the rest for other allocations: 10000 free
  // bytes give a buffer of 5000.
  int32_t half = largest / 2;
  if (half < 1) {
    if (size) *size = 0;
    return nullptr;
  }
  p = tb::NewPtr(half);
  if (size) *size = p ? half : 0;
  return p;
}

// Reads the source from its start but writes from the target's current position, so the target
// should be freshly opened. 40000 bytes with a 16384-byte buffer go over as 16384, 16384 and 7232.
int16_t CopyForkData(int16_t srcRef, int16_t dstRef, int32_t bufSize, tb::Ptr buf) {
  if (buf == nullptr || bufSize < 1) return tb::paramErr;
  int32_t eof = 0;
  tb::OSErr err = tb::GetEOF(srcRef, &eof);
  if (err == tb::noErr) err = tb::SetFPos(srcRef, tb::fsFromStart, 0);
  int32_t left = eof;
  while (err == tb::noErr && left > 0) {
    int32_t n = left < bufSize ? left : bufSize;
    err = tb::FSRead(srcRef, &n, buf);
    if (err == tb::noErr) err = tb::FSWrite(dstRef, &n, buf);
    left -= n;
  }
  return err;
}

int32_t CountFolderFiles(int16_t dirRef, int32_t* count) {
  int16_t volume = 0;
  int32_t folderId = 0;
  GetDirRefLoc(dirRef, &volume, &folderId);
  char path[emu::kMaxPathText];
  if (!emu::GetDirectory(volume, folderId, path)) return -1;
  // Counts on from the caller's value in a local copy, so a failure part-way leaves *count
  // unchanged.
  int32_t n = count ? *count : 0;
  if (!CountFilesInPath(path, &n)) return -1;
  if (count) *count = n;
  return n;
}

bool CountFilesInPath(const char* path, int32_t* count) {
  std::string pattern = path ? path : "";
  // Makes the path end in exactly the separator that the pattern and the sub-folder paths need:
  // "C:\Plans" gives the folder "C:\Plans\" and the pattern "C:\Plans\*.*".
  if (pattern.empty() || pattern.back() != '\\') pattern += "\\";
  std::string folder = pattern;
  pattern += "*.*";
  w32::WIN32_FIND_DATAA data{};
  w32::HANDLE h = w32::FindFirstFileA(pattern.c_str(), &data);
  if (h == w32::INVALID_HANDLE_VALUE) return false;
  bool ok = true;
  do {
    // Skipping names with a leading dot also drops "." and "..", which would otherwise make the
    // recursion endless. Names of 32 bytes or more exceed the item name limit and are not counted.
    // The continue still runs the loop condition, so the next entry is fetched.
    if (data.cFileName[0] == '.' || std::strlen(data.cFileName) >= 32) continue;
    if (data.dwFileAttributes & w32::FILE_ATTRIBUTE_DIRECTORY) {
      if (!CountFilesInPath((folder + data.cFileName).c_str(), count)) {
        ok = false;
        break;
      }
    } else if (count) {
      ++*count;
    }
  } while (w32::FindNextFileA(h, &data));
  // The error code must be read before FindClose, which may change it. It tells a normal end of
  // the listing from a search that broke off.
  bool ended = w32::GetLastError() == w32::ERROR_NO_MORE_FILES;
  w32::FindClose(h);
  return ok && ended;
}
