// Thin functions over the File Manager, the Resource Manager and the system calls, taking names as
// zero-terminated strings (one item name of at most 31 characters, see IsItemName; any other name is
// refused with -37, a longer one is never cut) and
// giving catalogue information in the program's ItemInfo record. Every function returns the toolbox
// result code (0 for success) unless said.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/toolbox/files.h"
#include "platform/toolbox/types.h"

constexpr int16_t kItemVolume = 1;
constexpr int16_t kItemFolder = 2;
constexpr int16_t kItemFile = 3;

struct ItemInfo {
  int16_t kind;        // 1 volume, 2 folder, 3 file
  char name[32];       // zero-terminated
  int16_t attributes;  // catalogue attribute byte (volume attributes for a volume)
  int32_t date1;       // folder, file: creation date; volume: creation date
  int32_t date2;       // folder, file: modification date; volume: free bytes
  int32_t date3;       // backup date
  int16_t extra;       // folder: item count; volume: its reference
  uint8_t smallVolume; // volume: blocks x block size below 8,192,000 bytes
  int32_t parent;      // file: the parent folder id (not written back)
  int32_t creator;
  int32_t type;
  int32_t finderFlags;
};

// Folders and the application.
void GetSysFolder(int16_t* volume, int32_t* folderId);
int16_t GetPrefsFolder(int16_t* volume, int32_t* folderId);
void GetDefaultFolder(int16_t* volume, int32_t* folderId);
void GetAppFolder(int16_t* volume, int32_t* folderId);
void WDToDirID(int16_t wdRef, int16_t* volume, int32_t* folderId);
int16_t GetAppFileName(char* name, int16_t* resRef);
void GetAppFileLoc(char* name, int16_t* volume, int32_t* folderId, int16_t* resRef);
int16_t GetVolInfoOf(int16_t volume, ItemInfo* info);
int16_t ResolveNameAlias(int16_t* volume, int32_t* folderId, char* name, bool wantFolder);
int16_t PathToLoc(const char* path, int16_t* volume, int32_t* folderId, char* name);
// The full path text (each folder name followed by "\"); when longer than 254 characters the walk
// stops and the text begins with "...". text holds 256 bytes. The length.
int16_t GetPathText(int16_t volume, int32_t folderId, const char* name, char* text);
int16_t GetDirNameById(int16_t volume, int32_t folderId, int32_t* parentId, char* name);
int16_t GetFolderCatName(int16_t volume, int32_t folderId, char* name);
int16_t GetFolderIdByName(int16_t volume, int32_t folderId, const char* name, int32_t* id);
int16_t CheckFileSystem();

// Catalogue information.
int16_t GetIndItemInfo(int16_t volume, int32_t folderId, int16_t index, ItemInfo* info);
int16_t GetItemInfo(int16_t volume, int32_t folderId, const char* name, ItemInfo* info);
int16_t SetItemInfo(int16_t volume, int32_t folderId, const char* name, const ItemInfo* info);
void CatInfoToItemInfo(const tb::CInfoPBRec* pb, ItemInfo* info);

// Files and folders.
int16_t CreateDirC(int16_t volume, int32_t* folderId, const char* name);
int16_t CreateFileC(int16_t volume, int32_t folderId, const char* name, int32_t creator, int32_t type);
int16_t RenameFileC(int16_t volume, int32_t folderId, const char* oldName, const char* newName);
// A nil name deletes the folder itself.
int16_t DeleteFileC(int16_t volume, int32_t folderId, const char* name);
int16_t OpenFileC(int16_t volume, int32_t folderId, const char* name, int16_t permission, int16_t* refNum);
int16_t ExchangeFilesC(int16_t volume, int32_t folderId1, const char* name1, int32_t folderId2, const char* name2);
int16_t MoveFileC(int16_t volume, int32_t folderId, const char* name, int16_t targetVolume, int32_t targetFolderId,
                  bool move);
// Copies both forks of a file into a new file of the target folder named targetName (the same type
// and creator); the copy is deleted again when a step fails.
int16_t CopyFileC(int16_t volume, int32_t folderId, const char* name, int16_t targetVolume, int32_t targetFolderId,
                  const char* targetName);
// Empties a folder: sub-folders are emptied and deleted, files deleted; with keepAt, files whose name
// begins with "@" stay (and so do the folders holding them); with closeOpen, open files are closed
// first. Links are deleted as links, never followed. The first error other than -43.
int16_t DeleteFolderTree(int16_t volume, int32_t folderId, bool keepAt, bool closeOpen);
// Searches the folder and its sub-folders for a file of that name (case-insensitive, diacritics
// significant); volume and folder id are set to the folder holding it.
int16_t FindItemInTree(int16_t* volume, int32_t* folderId, const char* name);

// Resource files.
int16_t CreateResFileC(int16_t volume, int32_t folderId, const char* name);
int16_t OpenResFileC(int16_t volume, int32_t folderId, const char* name, int16_t permission, int16_t* refNum);
int16_t UseResFileErr(int16_t refNum);
int16_t UpdateResFileErr(int16_t refNum);
int16_t CloseResFileErr(int16_t refNum);

// Copying and counting.
tb::Ptr NewCopyBuffer(int32_t* size);
int16_t CopyForkData(int16_t srcRef, int16_t dstRef, int32_t bufSize, tb::Ptr buf);
int32_t CountFolderFiles(int16_t dirRef, int32_t* count);
bool CountFilesInPath(const char* path, int32_t* count);

// A name of one item of a folder: 1 to maxLen bytes, no '/', '\', ':' or zero byte, not "." or "..".
// Names from plans, dialogs and users are checked with these before they reach the File Manager, and
// refused with -37 otherwise, so that no name reaches outside the folder it is meant for.
bool IsItemName(const char* name, size_t maxLen = 31);
bool IsItemPName(tb::ConstStringPtr name, size_t maxLen = 31);
// Converts a C item name (see IsItemName) into a length-prefixed one; false (and out empty) for
// anything else.
bool CNameToPName(const char* name, tb::Str63 out);
