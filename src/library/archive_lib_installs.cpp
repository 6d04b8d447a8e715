#include "library/archive_lib_installs.h"

#include <cstring>

#include "base/folder_lists.h"
#include "library/eval_cache.h"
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
  static_assert(sizeof out->title == sizeof p.title && sizeof out->fileName == sizeof p.fileName);
  std::memcpy(out->title, p.title, sizeof out->title);
  std::memcpy(out->fileName, p.fileName, sizeof out->fileName);
  out->vRefNum = p.vRefNum;
  out->dirID = p.dirID;
  out->missing = (p.flags & kLibPartMissing) != 0 || p.vRefNum == 0;
  return true;
}

int32_t FindPart(const char* title, int16_t kind) { return FindLibPartByName(title, kind, false); }

void Reload() { ReloadLibrary(LibFolderList(), false, false); }

void ReloadFrom(tb::Handle folderList) { ReloadLibrary(folderList, true, false); }

}  // namespace

void InstallArchiveLibHooks() {
  SetArchiveLibHooks(ArchiveLibHooks{CountLoadedLibParts, GetPart, FindPart, Reload, ReloadFrom, ConvertLibPartFile,
                                     DropAllBinData, FindTextureFile});
}
