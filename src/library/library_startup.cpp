#include "library/library_startup.h"

#include "base/file_layer.h"
#include "base/folder_lists.h"
#include "base/memory_blocks.h"
#include "base/string_lists.h"
#include "database/shell_services.h"
#include "library/eval_cache.h"
#include "library/lib_files.h"
#include "library/lib_load.h"
#include "library/lib_part_data.h"
#include "library/lib_part_file.h"

#include "base/handle_utils.h"
#include "library/loaded_lib.h"
#include "library/lib_tool_defaults.h"
#include "library/missing_parts.h"
#include "library/request_answers.h"
#include "settings/lib_default_recs.h"

namespace {
constexpr int32_t kLibMakerWorkSize = 840;
constexpr int16_t kFolderNameList = 707;
constexpr int16_t kLibraryFolderItem = 2;
tb::Handle gWork = nullptr;
}  // namespace

bool InitLibMakerWork() {
  KillHandle(&gWork);
  return NewHandleClearErr(&gWork, kLibMakerWorkSize) == 0;
}

void DisposeLibMakerWork() { KillHandle(&gWork); }
tb::Handle LibMakerWork() { return gWork; }
void InitLibTables() {
  // The loaded part list starts with its "no part" entry alone, nothing missing, no library loaded.
  ResetLoadedLib();
  ClearMissingItems();
  InitLibWorkDir();
  InitLibPartDefaults();
  InitLibDefaultRecs();
  ClearLibFiles();
  // No master script has run: their value lists wait for the first load.
  ClearMasterValueLists();
  // The evaluated-data cache's files live in the run's private temporary folder.
  InitBinCache(TempFolder().vRefNum, TempFolder().dirID);
}

void DisposeAllLibPartData() {
  // The entries let go of their data (and of the shared defaults) before the defaults go.
  ResetAllLibPartData();
  DisposeLibPartDefaults();
}

namespace {

int32_t LoadFromFolders(tb::Handle folderList) {
  // Folder ids are the run's own: entries kept by their full paths find their folders again.
  ResolveLibFolderList(folderList);
  const int32_t loaded = LoadLibraries(folderList);
  FixLibDefaultsAfterLoad();
  return loaded;
}

}  // namespace

int32_t LoadStartupLibrary(tb::Handle folderList) {
  if (folderList != nullptr && CountDirList(folderList) > 0) return LoadFromFolders(folderList);
  char name[256] = {};
  if (!GetIndStr(name, kFolderNameList, kLibraryFolderItem) || name[0] == '\0') return 0;
  name[31] = '\0';
  int16_t dirRef = 0;
  if (OpenSubDirRef(kDefaultDirRef, name, &dirRef) != 0 || dirRef == 0) return 0;
  int16_t volume = 0;
  int32_t folderId = 0;
  GetDirRefLoc(dirRef, &volume, &folderId);
  FreeDirRef(dirRef);
  tb::Handle list = NewDirList();
  if (list == nullptr) return 0;
  int32_t loaded = 0;
  if (AddDirListItem(list, 0, folderId, volume, name) >= 0) loaded = LoadFromFolders(list);
  DisposeHdl(list);
  return loaded;
}
