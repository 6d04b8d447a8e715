/*
 * Adapts the loaded library to the callback table that archive plans use. InstallArchiveLibHooks
 * registers the small adapters below beside library functions that are passed straight through.
 * The adapters copy library data into ArchivePartInfo and translate between zero-based file
 * indexes and the library's one-based ones. They keep no state of their own, so each call asks the
 * library afresh.
 */
#include "library/archive_lib_installs.h"

#include <cstring>

#include "base/folder_lists.h"
#include "library/eval_cache.h"
#include "library/lib_files.h"
#include "library/lib_load.h"
#include "library/lib_part_convert.h"
#include "library/lib_reload.h"
#include "library/loaded_lib.h"
#include "library/missing_parts.h"
#include "planfile/archive_lib_hooks.h"

namespace {

bool GetPart(int32_t index, ArchivePartInfo* out) {
  LoadedLibPartInfo p{};
  if (out == nullptr || index < 1 || !GetLoadedLibPart(index, &p)) return false;
  *out = ArchivePartInfo{};
  // Whole arrays are copied below, which is right only while both records give the names equal
  // room; a change to one stops the build.
  static_assert(sizeof out->title == sizeof p.title && sizeof out->fileName == sizeof p.fileName);
  std::memcpy(out->title, p.title, sizeof out->title);
  std::memcpy(out->fileName, p.fileName, sizeof out->fileName);
  out->vRefNum = p.vRefNum;
  out->dirID = p.dirID;
  // A part without a volume counts as missing even when its flag is not set.
  out->missing = (p.flags & kLibPartMissing) != 0 || p.vRefNum == 0;
  return true;
}

int32_t FindPart(const char* title, int16_t kind) { return FindLibPartByName(title, kind, false); }

// The special files are the five properties-script slots, in their order.
bool GetSpecialFile(int16_t entry, int16_t* volume, int32_t* folderId, unsigned char* name) {
  PropScriptSlot slot;
  if (!GetPropScriptSlot(entry, &slot)) return false;
  *volume = slot.volume;
  *folderId = slot.folderId;
  // The name goes out with its length in byte 0 and no closing zero.
  const size_t n = strnlen(slot.fileName, sizeof slot.fileName - 1);
  name[0] = static_cast<unsigned char>(n);
  std::memcpy(name + 1, slot.fileName, n);
  return true;
}

bool GetFile(int32_t index, ArchivePartInfo* out) {
  if (out == nullptr) return false;
  *out = ArchivePartInfo{};
  char fileName[32] = {};
  // index counts from 0 here, from 1 in the library.
  if (!GetLibFileAt(index + 1, fileName, &out->vRefNum, &out->dirID, nullptr) ||
      !GetLibFileTitle(index + 1, out->title)) {
    return false;
  }
  std::memcpy(out->fileName, fileName, sizeof fileName);
  out->missing = out->vRefNum == 0;
  return true;
}

// A name that scripts call: a file's title, else its file name.
int32_t FindFile(const char* title) {
  // The 32-byte buffer below holds 31 characters and the closing zero.
  if (title == nullptr || title[0] == '\0' || std::strlen(title) > 31) return -1;
  int32_t found = FindLibFile(nullptr, title, nullptr, nullptr);
  if (found == 0) {
    char fileName[32] = {};
    std::memcpy(fileName, title, std::strlen(title));
    found = FindLibFile(fileName, nullptr, nullptr, nullptr);
  }
  // Not found (0) becomes -1, and the library's file 1 becomes 0.
  return found - 1;
}

void Reload() { ReloadLibrary(ActiveLibList(), false, false); }

void ReloadFrom(tb::Handle folderList) { ReloadLibrary(folderList, true, false); }

}  // namespace

void InstallArchiveLibHooks() {
  SetArchiveLibHooks(ArchiveLibHooks{CountLoadedLibParts, GetPart, FindPart, Reload, ReloadFrom, ConvertLibPartFile,
                                     DropAllBinData, FindTextureFile, GetSpecialFile, CountLibFiles, GetFile,
                                     FindFile, CheckMissingItems});
}
