// The library's files that are not parts: the five properties-script slots (one file each for
// walls, fills, slabs, roofs and columns) and the list of other library files (pictures, texts,
// master scripts) that scripts reach by name. Both are emptied before each library scan and filled
// by it (library/lib_load.h). Of two files of one title, or two for one slot, the one modified later
// stays; with equal dates the first one registered.
#pragma once

#include <cstdint>

constexpr int16_t kPropSlotCount = 5;
constexpr int16_t kNoPropFile = 0x7FFF;  // the volume of an empty slot

struct PropScriptSlot {
  int16_t volume = kNoPropFile;
  int32_t folderId = 0;
  char fileName[32] = {};
};

// The slot of a tool that has a properties script: wall 3 -> 0, fill 20 -> 1, slab 9 -> 2, roof 10
// and 11 -> 3, column 4 -> 4; -1 for any other tool.
int16_t ToolToPropSlot(int16_t tool);
// A copy of slot 0 .. 4; false (out emptied) outside.
bool GetPropScriptSlot(int16_t slot, PropScriptSlot* out);

// Enters a file found in a library folder: with a tool, into that tool's properties-script slot
// (tools without one are ignored); without, into the other-file list under its title (the file
// name without its extension). Names longer than 31 characters are ignored. False when nothing was
// entered.
bool RegisterLibFile(const char* name, int16_t volume, int32_t folderId, int16_t tool);
// The other file whose title is title (or, with title nil, whose file name is fileName), compared
// without case: its index + 1 and place (a found title copies the file name into fileName, 32
// bytes); 0 when none.
int32_t FindLibFile(char* fileName, const char* title, int16_t* volumeOut, int32_t* folderIdOut);
// The first other file at index start or after whose file name (fileName given) or title (title
// given) begins with the text, without case: its index + 1, the full name or title copied back into
// the text (32 bytes); 0 when none, or when both or neither are given.
int32_t FindLibFileByPrefix(int32_t start, char* fileName, char* title, int16_t* volumeOut, int32_t* folderIdOut);
int32_t CountLibFiles();
// The other file at index + 1 (as FindLibFile answers): its file name (32 bytes), place and opened
// mark; false for an index outside.
bool GetLibFileAt(int32_t found, char* fileName, int16_t* volumeOut, int32_t* folderIdOut, bool* openedOut);
// The title of the other file at index + 1 (32 bytes); false for an index outside.
bool GetLibFileTitle(int32_t found, char* title);
// The opened marks of the other files (a script run reads each file once): set on one (index + 1),
// cleared on all.
void MarkLibFileAt(int32_t found);
void ClearLibFileMarks();
// Empties the slots and the other-file list.
void ClearLibFiles();
