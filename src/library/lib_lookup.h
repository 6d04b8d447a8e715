// Lookups of library parts and files by name: for the scripts that run (a script reads each file
// once per run and names each file it could not find once), for the element settings and the part
// editor (objects by title, parts or other files, name clashes of a part to be written) and for the
// files of parts held in open editor windows.
#pragma once

#include <cstdint>

#include "platform/toolbox/files.h"
#include "platform/toolbox/types.h"
#include "platform/toolbox/windows.h"

// Flag bit 1 of a loaded part: opened by the script run under way.
constexpr uint16_t kLibPartOpened = 2;

// The editor side of the lookups, filled by the window layer when part editor windows exist; an
// entry left nil finds no window.
struct LibLookupHooks {
  // The text of the open editor or script text window whose document has that file name: a new
  // handle and its file type ("TEXT" for a plain text window). False when no window has it.
  bool (*openScriptText)(const char* fileName, int16_t scriptKind, tb::Handle* textOut, uint32_t* typeOut);
};
void SetLibLookupHooks(const LibLookupHooks& hooks);

// Before a run: the not-found names emptied, every other file's opened mark and every part's flag
// bit 1 cleared.
void ResetLibFileMarks();
// Marks the part of that file name (any kind, not missing) or else the other file of that name.
void MarkLibFileOpened(const char* fileName);
// The place of the part (any kind, not missing) or other library file of that file name when it is
// not marked opened: true. A marked one gives false. When neither exists, notFoundOut tells whether
// the name was new to the not-found list.
bool FindLibFileForScript(const char* fileName, int16_t* volumeOut, int32_t* folderIdOut, bool* notFoundOut);
// The file name (64 bytes) of the part or other file that FindLibFileForScript finds for the name,
// marks aside; false when none.
bool LibFileNameForScript(const char* name, char* fileNameOut);
// True when the name (without case) is in the not-found list; otherwise it is added and false.
bool AddNotFoundName(const char* name);
void DisposeNotFoundNames();
int32_t CountNotFoundNames();
// A script's file by name: first the text of an open editor window (text and type given, volume and
// folder 0), then FindLibFileForScript. textOut and typeOut may be nil.
bool FindScriptSource(const char* fileName, int16_t* volumeOut, int32_t* folderIdOut, tb::Handle* textOut,
                      uint32_t* typeOut, bool* notFoundOut, int16_t scriptKind);
// Copies the script globals (library/script_globals.h) to globalsOut (nil: none), then looks for the open window's text.
bool FindOpenScriptText(const char* fileName, int16_t scriptKind, tb::Handle* textOut, uint32_t* typeOut,
                        double* globalsOut);

// The object (search kind 3, missing ones included) of that title with its place (fileName 32
// bytes); 0 when none.
int32_t FindObjectPartByName(const char* title, int16_t* volumeOut, int32_t* folderIdOut, char* fileNameOut);
// A part of any kind (not missing) of that file name or title, else an other library file: true
// with its index (isFileOut tells which list).
bool FindLibPartOrFile(const char* fileName, const char* title, int32_t* indexOut, bool* isFileOut);
// 0 when the file's type is a picture ("BMP ", "PICT", "GIFF", "TIFF", "JPEG"); 1 for another type;
// the error when its information cannot be read.
int16_t IsPictureFile(int16_t volume, int32_t folderId, const unsigned char* name);
// True for the Finder types of picture files that IsPictureFile takes.
bool IsPictureFileType(tb::OSType type);
// The index (0-based, in the other-file list) of the first other file after index after (every one
// for a negative after) that is a picture: its title (byFileName: its file name; nameOut nil:
// nothing; 32 bytes) and place. -1 when there is none.
int32_t NextLibPictureFile(char* nameOut, int32_t after, bool byFileName, int16_t* volumeOut, int32_t* folderIdOut);
// True when a part of that search kind may be written under that file name into the folder: no part
// of the kind has the name, or it lies in that folder. Otherwise the note alert 766 names the part,
// and the answer is true unless the user answers 1 (cancel).
bool CheckLibPartNameClash(int16_t searchKind, int16_t volume, int32_t folderId, const char* fileName);
// A working-directory reference (folder id 0) turned into volume and folder id; others stay.
void ResolveWDRef(int16_t* volume, int32_t* folderId);
// For a file reference without volume and folder: the text of the open QZL text window (kind 44)
// whose document has that name (without case) written into the temporary folder as a script text
// file, or the part of the library part editor window of that name written there as a part file;
// the reference pointed at it: true. The caller deletes the file after its run (DeleteTempLibFile).
// No other window gives a file.
bool TempPartFromOpenWin(tb::FSSpec* spec);
// The open part editor (kind 50) or QZL text window (kind 44) whose document has that file name
// (without case; a name without extension also finds the file of that name with one); nil when none.
tb::WindowPtr OpenWinOfPartName(const char* name);
// For a file reference without volume and folder: TempPartFromOpenWin; 0, or fnfErr when no open
// window gave a file. A reference with a place is left as it is (0).
int16_t MakeTempPartOfWin(tb::FSSpec* spec);
// Deletes the file when the file reference has a volume or folder, and clears them.
void DeleteTempLibFile(tb::FSSpec* spec);
// The current document's (the plan's) file name, length-prefixed (64 bytes); empty without a plan.
void CopyDocName(unsigned char* nameOut);
