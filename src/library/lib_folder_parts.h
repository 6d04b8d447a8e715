// The part files of one library folder as the part pop-up of the settings dialogs lists them. A
// folder's list is kept with the folder's modification date and read again only when the date
// changed, so that opening a settings dialog again does not list a large folder again.
#pragma once

#include <cstdint>

#include "platform/toolbox/types.h"

// The part files of the kind in one folder (not its subfolders): for each, its file name and its
// title as two zero-terminated texts one after the other in *names (a new handle that the caller
// disposes; nil when memory is short or the kind has no file type). At most kMaxFolderParts files; a
// file whose name is no whole menu text of at most 63 characters is left out. The number of files
// listed. For the part kind of an add-on (13 and up) the files are the ".esm" parts whose header names
// the add-on's creator code and the kind's base kind.
constexpr int16_t kMaxFolderParts = 32767 - 8;
int16_t ListFolderParts(int16_t kind, tb::Handle* names, int16_t volume, int32_t folderId);
// A length-prefixed name that a menu entry shows whole: 1 to 63 characters, no control characters.
bool IsMenuTextName(const unsigned char* name);

// How many times a folder's files were read for a list (kept lists do not count).
int32_t CountFolderPartReads();
// The kept lists are dropped: the next list of every folder reads its files.
void ForgetFolderPartLists();
