// What archive plans (and plans opened or made anew) need of the loaded library, reached through a
// table that the library fills at start-up (the library is built above the plan files). The defaults
// serve a program without a library: no parts, nothing to load, nothing evaluated.
#pragma once

#include <cstdint>

#include "platform/toolbox/types.h"

// A loaded library part as the archive writer sees it.
struct ArchivePartInfo {
  char title[32];
  char fileName[64];
  int16_t vRefNum;  // 0: the part has no file
  int32_t dirID;
  bool missing;     // the library lacks the part
};

struct ArchiveLibHooks {
  // The number of loaded parts (indexes 1 .. count).
  int32_t (*countParts)();
  // The part of an index; false for an index outside the list.
  bool (*getPart)(int32_t index, ArchivePartInfo* out);
  // The first part of the title (kind 0: any kind) that the library has; 0 when none.
  int32_t (*findPart)(const char* title, int16_t kind);
  // Loads the library again from the current library folders and binds the placed parts to it.
  void (*reloadLibrary)();
  // Loads the library from the folder list (made the current one) and carries the placed parts of
  // every database over to it, showing what is missing.
  void (*reloadFromFolders)(tb::Handle folderList) = nullptr;
  // Converts an extracted library part file of the other platform towards the target byte-order
  // word (name length-prefixed); sets *partsMissing when the part cannot be had. 0 or the error.
  // Without it such files stay as extracted and count as missing.
  int16_t (*convertPartFile)(int16_t volume, int32_t folderId, const unsigned char* name, tb::OSType type,
                             uint8_t* partsMissing, uint16_t target) = nullptr;
  // Empties the evaluated part data and clears the slots of the placed parts (a plan was opened or
  // made anew: the slots its elements carry name nothing in this run).
  void (*resetEvaluatedData)() = nullptr;
  // The file of a material's texture picture in the library folders (its name length-prefixed in
  // fileName, 256 bytes); false when none holds it.
  bool (*findTextureFile)(const char* name, int16_t* volume, int32_t* folderId, unsigned char* fileName) = nullptr;
  // The library's special file of entry 0 .. 4 (the files of the wall, fill, slab, roof and column
  // settings): its place and length-prefixed name (32 bytes); volume 0x7FFF when the entry holds no
  // file. False for an entry outside.
  bool (*getSpecialFile)(int16_t entry, int16_t* volume, int32_t* folderId, unsigned char* name) = nullptr;
  // The library's other files that scripts reach by name (pictures, texts), indexes 0 .. count - 1:
  // their number, one of them (title, file name and place; false outside), and the index of the one
  // of a title (-1 when none).
  int32_t (*countFiles)() = nullptr;
  bool (*getFile)(int32_t index, ArchivePartInfo* out) = nullptr;
  int32_t (*findFile)(const char* title) = nullptr;
  // The checks after a plan was opened, made new or merged: the materials' textures, the room
  // categories' stamp parts and the background picture the library or the disk lacks are added to
  // the missing items (emptied first with clearFirst); with show the report of what is missing is
  // shown when anything is, else the list is emptied again.
  void (*checkMissingItems)(bool clearFirst, bool show) = nullptr;
};

void SetArchiveLibHooks(const ArchiveLibHooks& hooks);
const ArchiveLibHooks& GetArchiveLibHooks();
