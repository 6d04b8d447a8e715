// The library copy: an optional local folder that mirrors the library folders, so that a library on
// a shared drive can be loaded from the copy alone. A file of library folder L at L/sub/.../file is
// kept in the copy at copy/L/sub/.../file. Parts saved by the user go into the copy and are carried
// back to the library folder they came from; a carry-back that cannot be done (the library folder is
// not reachable) waits in a queue file in the copy and is retried.
//
// Marker files (empty, type "TEXT", creator "?!?!") in each library folder and in the copy are made
// anew whenever their folder changed, so their modification dates tell whether the copy is out of
// date. The copy keeps an index of the files it copied: 8-byte header (the program's byte-order word,
// 6 zero bytes), then 72-byte records (library file name, copy file name, each 32 bytes terminated,
// the library file's modification date when copied, its byte-order word, 2 zero bytes). The queue:
// the same header, then 320-byte records (int32 number of folder names, 28 zero bytes, the file name
// in 32 bytes, then the folder names from the copy folder down, each terminated, in 256 bytes).
//
// Index and queue are files on disk that anyone may have changed: every record is checked before it
// is used, and every name read from them must be one item of a path (1 to 31 characters, no '/', not
// "." or ".."), so that a queued path never leads out of the copy folder. Nothing is ever written
// over a library file but through a temporary file renamed over it once complete.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/toolbox/files.h"
#include "platform/toolbox/types.h"

constexpr char kCopyIndexName[] = "Library Copy Index";
constexpr char kCopyQueueName[] = "Library Copy Queue";
constexpr char kLibMarkerName[] = "Library Changed";
constexpr char kCopyMarkerName[] = "Library Copy Changed";
constexpr int32_t kCopyFileHeader = 8;
constexpr int32_t kCopyIndexRecSize = 72;
constexpr int32_t kCopyQueueRecSize = 320;
constexpr int32_t kCopyQueueNamesSize = 256;
constexpr int16_t kCopyChangedAlert = 842;  // the library file changed since it was copied
constexpr int16_t kCopyOutdatedAlert = 845;  // update the copy?

// The folder names of a path, top first.
using CopyPathNames = std::vector<std::string>;

// The copy's switch and folder as the preferences keep them (a resource of the preferences file):
// byte 0 the switch (0 or 1), bytes 1-3 zero, then the copy folder's full path, zero-terminated, in
// 256 bytes.
constexpr tb::OSType kLibCopyPrefsType = tb::FourCC("LCPY");
constexpr int16_t kLibCopyPrefsId = 128;
constexpr int32_t kLibCopyPrefsSize = 260;
void PackLibCopyPrefs(uint8_t block[kLibCopyPrefsSize]);
// Takes the switch and folder from a block read back. A block of another size, a switch other than 0
// or 1, nonzero filler, or a path without its zero is refused (false): the copy is then off and
// without a folder. A sound block whose folder is gone or lies inside a library folder of
// folderList keeps its path but leaves the copy off.
bool UnpackLibCopyPrefs(const uint8_t* block, int32_t size, tb::Handle folderList);

// Whether the library is loaded from its copy, and the copy's folder.
bool LibCopyInUse();
void SetLibCopyInUse(bool on);
void GetLibCopyFolder(int16_t* volume, int32_t* folderId);
void SetLibCopyFolder(int16_t volume, int32_t folderId);

// True for a name that may stand as one item of a path in the copy: 1 to 31 characters, no '/', not
// "." or "..".
bool IsCopyItemName(const std::string& name);

// Deletes and makes again the marker of a library folder or (inCopy) of the copy; its date, 0 when
// there is none.
int16_t TouchLibMarker(int16_t volume, int32_t folderId, bool inCopy);
uint32_t GetLibMarkerDate(int16_t volume, int32_t folderId, bool inCopy);

// The record of an open index file found by the library name (byCopyName false) or the copy name,
// without case: its file offset, with both names, the date and the byte-order word given; -1 when
// there is none. Records whose names are no path items are passed over.
int32_t FindCopyIndexRec(int16_t refNum, bool byCopyName, std::string* libraryName, std::string* copyName,
                         uint32_t* dateOut, int16_t* byteOrderOut);
// The index: the record of the library name is written (replaced when there is one). Lookup by the
// library name (byCopyName false) or the copy name: the other name, the date and the byte-order word;
// 0, -1 when there is none, or the file's error.
int16_t PutCopyIndexRec(const std::string& libraryName, const std::string& copyName, uint32_t date, int16_t byteOrder);
int16_t LookupCopyIndex(bool byCopyName, std::string* libraryName, std::string* copyName, uint32_t* dateOut,
                        int16_t* byteOrderOut);

// The queue. QueueCopyBack refuses (-1) a path or file name that is no path item or does not fit.
int16_t QueueCopyBack(const CopyPathNames& path, const std::string& fileName);
int32_t CountQueuedCopies();
// The record at position n (from 0): 0; -1 beyond the end or for a record whose count or names are
// not usable; or the file's error.
int16_t ReadQueuedCopy(int32_t n, CopyPathNames* pathOut, std::string* nameOut);
int16_t RemoveQueuedCopy(int32_t n);
// The file reached by the path's folders from the copy folder: 0, -1 for a name that is no path item,
// or the lookup's error (a folder that is not there).
int16_t ResolveQueuedPath(tb::FSSpec* specOut, const CopyPathNames& path, const std::string& fileName);

// The folders from the file's folder up to a library folder of the list (its own name included) or to
// the copy folder (its name not included); insideCopy tells which. False when neither is met or a
// folder cannot be looked up.
bool LibCopyPath(const tb::FSSpec& file, CopyPathNames* pathOut, bool* insideCopyOut);

// A file of a library folder (insideCopy false) into the copy at copy/path/..., or a file of the copy
// back into the library folder named by the path's first name (without case) at the rest of the path;
// folders are made as needed. A library folder that cannot be reached: the carry-back is queued with
// mayQueue, else -1. A file just saved (saved) is carried even when its date is not past the other
// side's (dates count whole seconds).
int16_t CopyIntoLibCopy(const tb::FSSpec& file, const CopyPathNames& path, bool insideCopy, bool mayQueue,
                        bool saved);
// Copies source into the target folder: into the copy (intoLibrary false) when the copy is older than
// the source or missing (or whatever the dates when saved), the index updated; or back into the library
// (CopyBackChecked).
int16_t CopyToLibCopy(const tb::FSSpec& source, int16_t targetVolume, int32_t targetFolder, bool intoLibrary,
                      bool saved);
// A file of the copy carried back to its library folder: when the library file changed after it was
// copied, the caution alert 842 asks (answer 1 keeps the library file); nothing when the copy is not
// newer than its last copy, unless it was just saved (saved). The library file's name comes from the
// index.
int16_t CopyBackChecked(const tb::FSSpec& copyFile, int16_t libVolume, int32_t libFolder, bool saved);

// A part file just saved: entered in the loaded part list (EnterLibPartFile) and, while the copy is in
// use, carried into the copy (a file of a library folder) or back to its library folder (a file of the
// copy; queued when that folder cannot be reached). The part's index, 0 when nothing was entered.
int32_t EnterAndCopyPart(const char* title, const tb::FSSpec& file, int16_t kind, uint32_t modDate);
// A file just saved in a library folder or in the copy, carried to the other side while the copy is in
// use (a carry-back to a library folder that cannot be reached is queued); nothing otherwise.
void CarrySavedFile(const tb::FSSpec& file);
// Another library file just saved: registered (RegisterLibFile) and carried as EnterAndCopyPart does.
bool RegisterAndCopyFile(const tb::FSSpec& file, int16_t tool);

// Carries back every queued file, the last queued first; each done is removed from the queue. The
// first error shows the stop alert 708/25 and ends the pass. 0 or that error; nothing when the copy
// is not in use.
int16_t ProcessCopyQueue();
// The queue, then every file of every library folder copied where the copy is older, in the progress
// window (one phase per library folder); the copy's marker made anew. The user may stop it between two
// files: what was copied stays (each file and its index record whole), the marker keeps its date, and
// the result is false.
bool UpdateLibCopy();
// Asks (alert 845) to update the copy when a library folder's marker is later than the copy's; answer
// 1 updates it and reloads the library with remapping.
void CheckLibCopyCurrent();
