// Folder lists as they are stored: a list handle holding the input's bytes is counted and walked,
// searched, compared with and merged into a list the program made, changed, revalidated against the
// file system and turned into paths and back.
#include <cstring>

#include "base/folder_lists.h"
#include "fuzz_target.h"
#include "platform/toolbox/memory.h"

MX_FUZZ_TARGET(folder_lists) {
  int16_t vol = 0;
  int32_t dir = 0;
  mxfuzz::ScratchFolder(&vol, &dir);
  tb::Handle list = tb::NewHandle(static_cast<tb::Size>(size));
  tb::Handle made = NewDirList();
  if (list == nullptr || made == nullptr) return 0;
  if (size > 0) std::memcpy(*list, data, size);
  AddDirListItem(made, kDirValid, dir, vol, "Library");

  int32_t n = CountDirList(list);
  for (int32_t i = 0; i < n && i < 64; ++i) {
    int16_t flags = 0, v = 0;
    int32_t id = 0;
    char name[kDirListNameBytes];
    char volName[64];
    GetDirListItem(list, i, &flags, &id, &v, name, volName);
    IsInDirList(list, v, id);
  }
  int32_t id = 0;
  int16_t v = 0;
  char name[kDirListNameBytes];
  FindValidDirListItem(list, 0, &id, &v, name);
  DirListHasAll(list, made);
  DirListHasAll(made, list);
  MergeDirLists(list, made);
  int32_t total = 0;
  CountDirListAliases(list, &total);
  RefreshDirListIds(list);
  tb::Handle paths = DirListToPaths(list);
  if (paths != nullptr) {
    tb::Handle back = ExpandDirList(paths);
    if (back != nullptr) tb::DisposeHandle(back);
    tb::DisposeHandle(paths);
  }
  AddDirListItem(list, 0, 0, 0, "Added");
  DelDirListItem(list, 0);
  tb::DisposeHandle(list);
  tb::DisposeHandle(made);
  return 0;
}

MX_FUZZ_SEEDS(folder_lists) {
  int16_t vol = 0;
  int32_t dir = 0;
  mxfuzz::ScratchFolder(&vol, &dir);
  tb::Handle list = NewDirList();
  AddDirListItem(list, kDirValid, dir, vol, "Objects");
  AddDirListItem(list, 0, 0, 0, "/tmp/some/where");
  AddDirListItem(list, kDirValid, 2, vol, "a name that is a little longer than the others");
  out.Add("seed-three", std::string(*list, static_cast<size_t>(tb::GetHandleSize(list))));
  ClearDirList(&list);
  out.Add("seed-empty", std::string(*list, static_cast<size_t>(tb::GetHandleSize(list))));
  tb::DisposeHandle(list);
}
