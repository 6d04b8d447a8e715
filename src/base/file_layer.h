// The file layer: folder references and file references, buffered sequential I/O with line reading,
// the safe save through a temporary name, and the file-kind descriptions.
//
// A folder reference (1-based index of the folder table, 0 none) names a volume and a folder; a file
// reference names a volume, a folder and a name and, while open, carries its data-fork reference
// number, an optional read/write buffer, a resource-fork reference number and a sticky error. Once a
// reference has an error, every operation on it but the closing, freeing and error calls returns the
// error at once and does nothing, so a run of reads or writes is tested once at the end. Entry 0 of the
// file table holds the error of the last failed attempt to make a reference (and the last error of a
// freed one); every operation on reference 0 returns it.
//
// Every name handed to the layer (a file or folder name, the wanted name of a safe save, the name of a
// spec) is one item name (IsItemName); a path, "." or ".." is refused with -37 before anything is
// touched. Full paths are read only by PathToRef and PathToRefResolved.
//
// Folder references 1 to 75 and file references 1 to 3 are predefined by InitFileRefs and never freed
// or deleted here.
//
// A file created for a safe save lives under the temporary save name until RenameFileRef gives it the
// wanted name, which is kept with its reference; the old file of the wanted name is replaced only by
// an exchange of contents once the new file is complete, so a failure never loses both.
#pragma once

#include <cstdint>

#include "base/system_utils.h"
#include "platform/toolbox/files.h"
#include "platform/toolbox/types.h"

constexpr int16_t kLastFixedDirRef = 75;
constexpr int16_t kLastFixedFileRef = 3;
constexpr int16_t kSysDirRef = 1;
constexpr int16_t kPrefsDirRef = 2;
constexpr int16_t kDefaultDirRef = 3;
constexpr int16_t kAppFileRef = 1;
constexpr int16_t kAuxFileRef = 2;
constexpr int16_t kAppSelfFileRef = 3;

constexpr int16_t kFileRefInUse = 1;
constexpr int16_t kFileRefTempName = 2;

constexpr int16_t kLineTooLong = -1111;
constexpr int16_t kNoLineEnd = -36;

struct DirRefRec {
  int16_t flags;      // bit value 1: in use
  int16_t volume;
  int32_t folderId;
  int32_t enumIndex;  // last item visited by NextDirItem; 0 after StartDirEnum; -1 when ended
};
static_assert(sizeof(DirRefRec) == 12 && offsetof(DirRefRec, enumIndex) == 8);

struct FileRefRec {
  int16_t flags;       // kFileRefInUse, kFileRefTempName
  int16_t error;       // the sticky error
  int16_t volume;
  int32_t folderId;
  int32_t nameOffset;  // of the name in the name pool (index x 32)
  int16_t resRefNum;   // resource fork while open, else 0
  int16_t refNum;      // data fork while open, else 0
  tb::Handle buffer;   // FileBuf of the open file, or nil
  int32_t lastCount;   // bytes moved by the last successful read or write
};

// The buffer header (24 bytes, little-endian fields) in front of the buffered bytes.
constexpr int32_t kFileBufHeader = 24;

// Set-up.
int16_t InitFileRefs();
void DisposeFileRefs();
int16_t ResetFolderRefs();
void FileLayerNop();

// Folder references.
void GetDirRefLoc(int16_t dirRef, int16_t* volume, int32_t* folderId);
void SetDirRefLoc(int16_t dirRef, int16_t volume, int32_t folderId);
int16_t CopyDirRef(int16_t dirRef, int16_t* target);
void CopyDirRefLocs(int16_t dirRef, int16_t target1, int16_t target2, int16_t target3);
int16_t OpenSubDirRef(int16_t dirRef, const char* name, int16_t* newRef);
int16_t CreateSubDirRef(int16_t dirRef, const char* name, int16_t* newRef);
void StartDirEnum(int16_t dirRef);
int16_t NextDirItem(int16_t dirRef, ItemInfo* info);
void StepBackDirEnum(int16_t dirRef);
int16_t GetDirItemInfo(int16_t dirRef, const char* name, ItemInfo* info);
int16_t CheckDirName(int16_t volume, int32_t folderId, const char* name);
int16_t DeleteDirTree(int16_t dirRef, bool keepAt, bool closeOpen, const char* name);
int16_t DeleteDirRef(int16_t dirRef, const char* name);
void FreeDirRef(int16_t dirRef);
int16_t GetRefVolInfo(int16_t reference, bool isFolder, ItemInfo* info);
int16_t NewDirRef(int16_t volume, int32_t folderId, int16_t* dirRef);
// Valid until the next call that can grow the table; nil for a reference outside the table.
DirRefRec* GetDirRefRec(int16_t dirRef);

// File references.
int16_t MakeFileRef(int16_t dirRef, const char* name, int16_t* ref);
int16_t FindFileRefInTree(int16_t dirRef, const char* name, int16_t* ref);
int16_t SpecToFileRef(const tb::FSSpec* spec, int16_t* ref);
void FileRefToSpec(int16_t ref, tb::FSSpec* spec);
int16_t GetFileRefLoc(int16_t ref, int16_t* volume, int32_t* folderId, tb::StringPtr name);
int16_t PathToRef(const char* path, bool isFolder, int16_t* reference);
int16_t PathToRefResolved(const char* path, bool isFolder, int16_t* reference);
int16_t GetFileRefPath(int16_t reference, bool isFolder, char* text);
int16_t GetRefPath(int16_t reference, bool isFolder, char* text);
int16_t GetFileRefName(int16_t ref, char* name);
// Type and creator both 0: created under the temporary save name (see the header comment).
int16_t CreateFileRef(int16_t dirRef, char* name, int32_t type, int32_t creator, int16_t* ref);
int16_t RenameFileRef(int16_t ref, const char* newName);
int16_t MoveFileRef(int16_t ref, int16_t dirRef, bool move);
int16_t GetFileRefInfo(int16_t ref, ItemInfo* info);
int16_t SetFileRefInfo(int16_t ref, const ItemInfo* info);
int16_t GetFileRefType(int16_t ref, int32_t* type);
int16_t DeleteFileRef(int16_t* ref);
void FreeFileRef(int16_t* ref);
int16_t GetFileRefErr(int16_t ref, bool clear);
// Closes every open file reference of the named file (used before deleting it).
void CloseFileRefsAt(int16_t volume, int32_t folderId, tb::ConstStringPtr name);

// The safe save.
int16_t CreateSaveFileRef(int16_t dirRef, char* name, int16_t* ref);
int16_t FinishSaveFileRef(int16_t ref, int32_t creator, int32_t type);

// Open files.
int16_t OpenFileRef(int16_t ref, int16_t permission);
int16_t SetFileRefBuffer(int16_t ref, int32_t capacity);
int16_t ReadFileRef(int16_t ref, int32_t count, void* dest);
int16_t WriteFileRef(int16_t ref, int32_t count, const void* src);
int32_t GetFileRefCount(int16_t ref);
int16_t GetFileRefPos(int16_t ref, int32_t* position);
int16_t SetFileRefPos(int16_t ref, int32_t position);
int16_t MoveFileRefPos(int16_t ref, int32_t delta);
int16_t SetFileRefEOF(int16_t ref, int32_t length);
int16_t GetFileRefEOF(int16_t ref, int32_t* length);
int16_t AllocFileRef(int16_t ref, int32_t* count);
int16_t FlushFileRef(int16_t ref);
int16_t GetFileRefRefNum(int16_t ref, int16_t* refNum);
void SetFileRefRefNum(int16_t ref, int16_t refNum);
int16_t CloseFileRef(int16_t ref);
bool SetFileRefLineEnd(int16_t ref, const char* sample);
bool GetFileRefLineEnd(int16_t ref, char* text);
// Reads one line (line end removed) into text of `room` bytes: -39 without a buffer, -36 without a
// line-end convention, -1111 when the line does not fit.
int16_t ReadFileRefLine(int16_t ref, int32_t room, char* text);
using FileLineProc = void (*)(int32_t length, int32_t offset, int32_t lineNumber);
int16_t ReadFileRefLines(int16_t ref, int32_t n, FileLineProc callback);

// Resource forks.
int16_t CreateResFileRef(int16_t ref);
int16_t OpenResFileRef(int16_t ref, int16_t permission);
int16_t UseResFileRef(int16_t ref);
int16_t UpdateResFileRef(int16_t ref);
int16_t CloseResFileRef(int16_t ref);
int16_t GetFileRefResRefNum(int16_t ref, int16_t* number);

// File kinds. Output buffers: name 32 bytes, second name 13, extension 16; any may be nil.
// Kinds outside 1..75 (and the tests of kinds 60 and 61) are answered by the add-on manager through
// hooks; without them those kinds are unknown.
using AddOnFileKindProc = bool (*)(int16_t kind, char* name, int32_t* creator, int32_t* type, char* text);
using AddOnKindTestProc = bool (*)(int16_t kind, const char* name, int32_t type);
void SetAddOnFileKindProcs(AddOnFileKindProc info, AddOnKindTestProc test);
bool GetFileKindInfo(int16_t kind, char* name, char* name2, int32_t* creator, int32_t* type, char* ext);
bool GetFileKindExt(int16_t kind, char* ext);
bool IsFileOfKind(int16_t kind, const char* name, int32_t type);
int16_t FindFileKindOf(const char* name, int32_t type, int16_t k1, int16_t k2, int16_t k3, int16_t k4, int16_t k5,
                       int16_t k6);
int16_t GuessFileKind(const char* name, int32_t type, const tb::FSSpec* spec);

// File-spec operations.
int16_t ReplaceFile(const tb::FSSpec* spec, int16_t* refNum, int32_t type, int32_t creator);
int16_t FinishReplaceFile(const tb::FSSpec* spec, int16_t refNum, tb::ConstStringPtr finalName);
int16_t DeleteFolderContents(const tb::FSSpec* spec, bool keepAt, bool keepFolder);
int16_t DeleteFileSpec(const tb::FSSpec* spec);
int16_t DeleteFolderSpec(const tb::FSSpec* spec);
int16_t CompareSpecs(const tb::FSSpec* spec1, const tb::FSSpec* spec2);
void InitDefaultSpec(tb::FSSpec* spec);
bool IsEmptyPName(tb::ConstStringPtr name);
void StripTmpSuffix(tb::FSSpec* spec);
void CNameToSpecName(tb::FSSpec* spec, const char* name);
void PStrToCName31(char* out, const unsigned char* name);
void PNameToC(char* out, const unsigned char* name);
int16_t GetWDDirID(int16_t wdRef, int16_t* volume, int32_t* folderId);
bool DetectLineEnd(const char* text, uint8_t* kind, uint8_t* character, uint8_t* length);
void LineEndText(int16_t kind, char* text);
// The next line of text[0..end) from *pos, without its line end, cut to size - 1 bytes and
// terminated; *pos moves past the line end. Each CR, LF and CR LF ends a line, so a text whose lines
// end in different ways reads line by line. Its length, or -1010 at the end of the text.
int32_t ReadTextLine(const char* text, int32_t end, int32_t* pos, char* buf, int32_t size);
void GetTempBaseName(tb::StringPtr text);
void GetTempSaveName(tb::StringPtr text);
