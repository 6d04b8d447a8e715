// Folder lists: sets of folders (the folders of the loaded library and the like) in a relocatable
// handle that can be stored, compared, merged and revalidated after volumes or folders changed.
//
// A DirList handle holds the entry count (int32) and the entries back to back, in ascending order of
// their names compared case-insensitively. Each entry: its size ((name length + 88) rounded down to a
// multiple of 8), the folder id and volume (0 when not known), flags (1 = found valid at the last
// check; callers' own values are kept), the volume name (empty when folder id and volume are both 0)
// and the folder name or full path. Index 0 is the first entry.
//
// A list may come from a stored file: every walk checks each entry against the handle's size and the
// count, and stops at the first entry that does not fit; a list that is changed keeps only the entries
// before it.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/toolbox/types.h"

struct DirListEntryHead {
  int32_t size;
  int32_t dirID;
  int16_t vRefNum;
  int16_t flags;
  char volName[64];
  // The name follows, zero-terminated.
};
static_assert(sizeof(DirListEntryHead) == 76 && offsetof(DirListEntryHead, flags) == 10 &&
              offsetof(DirListEntryHead, volName) == 12);

constexpr int16_t kDirValid = 1;
constexpr int32_t kDirListNameBytes = 260;  // name buffers of the callers, zero included

tb::Handle NewDirList();
// Sets the list to the count 0, creating it when *list is nil.
void ClearDirList(tb::Handle* list);

// The folders of the library in use (nil until set).
tb::Handle ActiveLibList();
// Copies the list into ActiveLibList (nothing for nil or ActiveLibList itself; ActiveLibList is
// emptied when it cannot take the copy), then disposes the list and clears *list.
void SetLibFolderList(tb::Handle* list);
// A new copy of ActiveLibList; nil when there is none or memory runs out.
tb::Handle CopyLibFolderList();
// Disposes ActiveLibList.
void DisposeLibFolderList();

int32_t CountDirList(tb::Handle list);
// The fields of entry index (each output may be nil; name holds kDirListNameBytes, volName 64);
// false with every output zeroed or emptied for an index outside the list.
bool GetDirListItem(tb::Handle list, int32_t index, int16_t* flags, int32_t* dirID, int16_t* vRefNum, char* name,
                    char* volName);
// From start on, the first entry whose folder (by volume and folder id) still bears the entry's name;
// its fields out. -1 with zeroed outputs when none.
int32_t FindValidDirListItem(tb::Handle list, int32_t start, int32_t* dirID, int16_t* vRefNum, char* name);
bool IsInDirList(tb::Handle list, int16_t vRefNum, int32_t dirID);
// Adds an entry in name order, replacing an entry of the same name (case-insensitive); its position.
// -1 with the list unchanged when the handle cannot grow or the name is longer than
// kDirListNameBytes - 1.
int32_t AddDirListItem(tb::Handle list, int16_t flags, int32_t dirID, int16_t vRefNum, const char* name);
// Removes entry index; its index, or -1 for a nil list or an index outside it.
int32_t DelDirListItem(tb::Handle list, int32_t index);
// True when both are empty; false when the first has fewer entries; else whether the second's
// entries occur in the first in the same order (equal folder id and volume, equal names and volume
// names without regard to case).
bool DirListHasAll(tb::Handle first, tb::Handle second);
// Adds to target every source entry whose name target does not hold.
void MergeDirLists(tb::Handle source, tb::Handle target);
// Revalidates every entry (by its volume, else by its volume name) and returns the number found
// valid; *total receives the count.
int32_t CountDirListAliases(tb::Handle list, int32_t* total);
// Passes every entry, taken as an FSSpec, through alias resolution, then refreshes the
// folder ids; the list stays as it was when it cannot take the new entries. The number of aliases.
int32_t ResolveDirList(tb::Handle list);
// Looks every entry up in the catalogue by volume, folder id and name and stores the folder id found
// (0 on failure); the number of failures.
int32_t RefreshDirListIds(tb::Handle list);
// A new list with every entry that can be turned into a full path stored as that path (flags kept,
// folder id and volume 0); an entry whose folder is gone but whose folder id still names the path it
// had is stored as that path with flags 0; the others keep their fields with flags 0. Nil when
// memory runs out.
tb::Handle DirListToPaths(tb::Handle list);
// The reverse: every entry's name taken as a full path; a folder that exists gives its folder id,
// volume and name (flags kept), the others keep only their name. Nil when memory runs out.
tb::Handle ExpandDirList(tb::Handle list);
