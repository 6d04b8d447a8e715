#include "planfile/plan_lib_step.h"

#include <algorithm>
#include <cstring>
#include <initializer_list>
#include <string>

#include "base/cursors.h"
#include "base/folder_lists.h"
#include "database/element_tables.h"
#include "dialogs/files/folder_dialogs.h"
#include "library/lib_load.h"
#include "planfile/archive_lib_hooks.h"
#include "library/lib_part_list.h"
#include "library/loaded_lib.h"
#include "database/plan_read_state.h"
#include "planfile/plan_sections.h"
#include "planfile/settings_sects.h"
#include "platform/toolbox/memory.h"

namespace {

std::string NameOf(const unsigned char* name) {
  return name != nullptr ? std::string(reinterpret_cast<const char*>(name + 1), name[0]) : std::string();
}

// Both lists hold the same folders (lists are kept in name order, so in the same order).
bool EqualDirLists(tb::Handle a, tb::Handle b) {
  return CountDirList(a) == CountDirList(b) && DirListHasAll(a, b);
}

// The last part of a folder name that may be a full path.
std::string LeafName(const char* name) {
  std::string s = name;
  while (!s.empty() && (s.back() == '\\' || s.back() == '/' || s.back() == ':')) s.pop_back();
  const size_t cut = s.find_last_of("\\/:");
  return cut == std::string::npos ? s : s.substr(cut + 1);
}

// A one-entry list of the folder of the given name inside the plan file's folder; nil when there is
// no such folder.
tb::Handle FolderBesidePlan(const std::string& leaf, int16_t volume, int32_t folderId) {
  if (leaf.empty()) return nullptr;
  tb::Handle list = NewDirList();
  if (list == nullptr) return nullptr;
  // The entry names the folder by its parent; resolving it (aliases followed) gives its own id.
  if (AddDirListItem(list, 0, folderId, volume, leaf.c_str()) < 0) {
    tb::DisposeHandle(list);
    return nullptr;
  }
  ResolveDirList(list);
  int32_t total = 0;
  if (CountDirListAliases(list, &total) != 1 || total != 1) {
    tb::DisposeHandle(list);
    return nullptr;
  }
  return list;
}

void LoadFrom(tb::Handle list, bool loadAtOnce) {
  if (loadAtOnce) {
    if (GetArchiveLibHooks().reloadFromFolders != nullptr) GetArchiveLibHooks().reloadFromFolders(list);
  } else {
    LoadLibFolders(list);
  }
}

}  // namespace

bool ChooseArchiveLibs(const unsigned char* name, tb::Handle folderList, bool viaDocEvent, bool* extract) {
  ClearLoadedLibInfo();
  bool on = true;
  char text[32] = {};
  const std::string given = NameOf(name);
  std::memcpy(text, given.data(), std::min<size_t>(given.size(), sizeof text - 1));
  const int16_t answer = ChooseLibFolder(viaDocEvent ? 1 : 2, text, folderList);
  bool ok = true;
  switch (answer) {
    case 1: on = false; break;
    case 2:
      on = false;
      LoadLibFolders(ActiveLibList());
      break;
    case 3:
    case 4: LoadLibFolders(ActiveLibList()); break;
    default: ok = false; break;
  }
  if (extract != nullptr) *extract = ok && on;
  return ok;
}

bool ReconcileLibFolders(const unsigned char* name, tb::Handle folderList, const uint8_t* infoBlock, bool viaDocEvent,
                         bool loadAtOnce, int16_t volume, int32_t folderId) {
  // The plan's block becomes the loaded library's; one that names a library not on disk is unusable.
  uint8_t block[kLibInfoBlockSize] = {};
  if (infoBlock != nullptr) std::memcpy(block, infoBlock, sizeof block);
  const bool sameLibrary = SameLibInfo(block, LoadedLibInfo());
  SetLoadedLibInfo(block);
  const bool usable = block[kLibInfoInUse] == 0 || CheckLibInfoBlock(block);

  int32_t listed = 0;
  const int32_t existing = folderList != nullptr ? CountDirListAliases(folderList, &listed) : 0;
  // A plan saved without library folders places only the program's own parts (or parts it reports
  // as missing once read): it opens with the library that is loaded, without a question.
  if (listed == 0) return true;
  if (listed > 0 && existing == listed && usable) {
    const bool keep = !PlanRecoveryOpen() && !viaDocEvent && IsLibLoaded() && sameLibrary &&
                      EqualDirLists(folderList, ActiveLibList());
    if (!keep) LoadFrom(folderList, loadAtOnce);
    return true;
  }
  if (listed == 1 && usable) {
    char entry[kDirListNameBytes] = {};
    if (GetDirListItem(folderList, 0, nullptr, nullptr, nullptr, entry, nullptr)) {
      tb::Handle beside = FolderBesidePlan(LeafName(entry), volume, folderId);
      if (beside != nullptr) {
        LoadFrom(beside, loadAtOnce);
        tb::DisposeHandle(beside);
        return true;
      }
    }
  }
  const int16_t mode = viaDocEvent ? 2 : loadAtOnce ? 5 : 3;
  const int16_t answer = ChooseLibFolders(mode, folderList, NameOf(name).c_str());
  if (answer == 0) return false;
  if (answer == 2) LoadFrom(ActiveLibList(), loadAtOnce);
  return true;
}

void BindPlanLibParts(int16_t bindFlag, uint8_t* abortFlag) {
  if (abortFlag != nullptr && *abortFlag != 0) return;
  int32_t placed = 0;
  for (ElemTypeCode type : {kWindType, kDoorType, kSymbType, kLightType, kRoomType}) {
    const int32_t n = GetElemCount(type, nullptr, false);
    if (n > 0) placed += n;
  }
  if (abortFlag != nullptr && CheckUserBreak()) {
    *abortFlag = 1;
    SetErrorFlag(true);
  }
  // Elements already bound (a database read back from a temporary file, or a list already applied)
  // name loaded parts: binding them again through the list would move them to other parts.
  if (placed == 0 || PlanPartsBound()) return;
  tb::Handle names = nullptr, index = nullptr;
  GetPlanLibPartList(&names, &index);
  BindLibPartList(names, index, bindFlag);
  // From now on the elements name loaded parts: the list written with the plan comes from the library.
  SetPlanPartsBound(true);
}
