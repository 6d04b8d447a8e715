// The File Manager over the host's file system.
//
// Addressing: an item is named by a volume reference, a folder id and a name of Windows-1252 bytes.
// Folder ids come from a two-way table of folder ids and canonical folder paths that grows as folders
// are met; id 2 is the root "/" and id 1 its parent. Every host device is a volume of its own
// (references -1, -2, ...); a volume only tells where free space is measured, since folder ids are
// unique across volumes. Names are looked up exactly, then case-insensitively with the fixed
// Windows-1252 fold by a scan of the folder. A name never holds '/', '\', ':' or a zero byte and is
// never "." or ".."; such names are refused with bdNamErr, so no name escapes its folder. (The one
// exception is the partial path below a folder, see FSMakeFSSpec, whose parts obey the same rule.)
//
// Files have two forks. The data fork is the host file. The resource fork and the Finder information
// (type, creator, flags) and a creation date set by the program live in an AppleDouble side file
// "._name" beside it, made only when needed: when a resource fork is written, or when Finder
// information is set that differs from what the file's name implies (see SetFileTypeDeriveProc; with
// no derive procedure a file without side file has type and creator 0). Side files are not shown as
// items of their folders.
//
// Symbolic links stand for aliases: the catalogue shows a link as a file with the alias flag, never as
// the folder it points to, so a walk of a folder tree never leaves the tree; ResolveAliasFile follows
// links up to a depth of 8. Opening a link opens its target.
//
// Dates are clock seconds from 1970 (see datetime.h).
#pragma once

#include <string>

#include "platform/toolbox/types.h"

namespace tb {

// Result codes of the File Manager.
constexpr OSErr dirFulErr = -33;
constexpr OSErr dskFulErr = -34;
constexpr OSErr nsvErr = -35;
constexpr OSErr ioErr = -36;
constexpr OSErr bdNamErr = -37;
constexpr OSErr fnOpnErr = -38;
constexpr OSErr eofErr = -39;
constexpr OSErr posErr = -40;
constexpr OSErr tmfoErr = -42;
constexpr OSErr fnfErr = -43;
constexpr OSErr wPrErr = -44;
constexpr OSErr fLckdErr = -45;
constexpr OSErr vLckdErr = -46;
constexpr OSErr fBsyErr = -47;
constexpr OSErr dupFNErr = -48;
constexpr OSErr opWrErr = -49;
constexpr OSErr rfNumErr = -51;
constexpr OSErr permErr = -54;
constexpr OSErr wrPermErr = -61;
constexpr OSErr dirNFErr = -120;
constexpr OSErr badMovErr = -122;
constexpr OSErr notAFileErr = -1302;

constexpr int8_t fsCurPerm = 0;
constexpr int8_t fsRdPerm = 1;
constexpr int8_t fsWrPerm = 2;
constexpr int8_t fsRdWrPerm = 3;
constexpr int8_t fsRdWrShPerm = 4;

constexpr int16_t fsAtMark = 0;
constexpr int16_t fsFromStart = 1;
constexpr int16_t fsFromLEOF = 2;
constexpr int16_t fsFromMark = 3;

constexpr int32_t fsRtParID = 1;
constexpr int32_t fsRtDirID = 2;

constexpr int16_t kOnSystemDisk = -32768;
constexpr Boolean kCreateFolder = 1;
constexpr Boolean kDontCreateFolder = 0;
constexpr OSType kPreferencesFolderType = FourCC("pref");
constexpr OSType kTemporaryFolderType = FourCC("temp");
constexpr OSType kSystemFolderType = FourCC("macs");
// The user's own folder (HOME), where documents go when nothing else names a place.
constexpr OSType kDocumentsFolderType = FourCC("docs");

// Catalogue attribute bits (ioFlAttrib).
constexpr int8_t kioFlAttribLockedMask = 0x01;
constexpr int8_t kioFlAttribResOpenMask = 0x04;
constexpr int8_t kioFlAttribDataOpenMask = 0x08;
constexpr int8_t kioFlAttribDirMask = 0x10;
constexpr int8_t kioFlAttribFileOpenMask = static_cast<int8_t>(0x80);

// Finder flags.
constexpr uint16_t kIsAlias = 0x8000;
constexpr uint16_t kIsInvisible = 0x4000;
constexpr uint16_t kHasCustomIcon = 0x0400;

struct FInfo {
  OSType fdType;
  OSType fdCreator;
  uint16_t fdFlags;
  Point fdLocation;
  int16_t fdFldr;
};
static_assert(sizeof(FInfo) == 16);

struct FXInfo {
  int16_t fdIconID;
  int16_t fdReserved[3];
  int8_t fdScript;
  int8_t fdXFlags;
  int16_t fdComment;
  int32_t fdPutAway;
};
static_assert(sizeof(FXInfo) == 16);

struct DInfo {
  Rect frRect;
  uint16_t frFlags;
  Point frLocation;
  int16_t frView;
};
static_assert(sizeof(DInfo) == 16);

struct DXInfo {
  Point frScroll;
  int32_t frOpenChain;
  int8_t frScript;
  int8_t frXFlags;
  int16_t frComment;
  int32_t frPutAway;
};
static_assert(sizeof(DXInfo) == 16);

// An FSSpec (volume, parent folder id, name) with natural alignment, 72 bytes as the emulation lays it out.
struct FSSpec {
  int16_t vRefNum;
  int32_t parID;
  Str63 name;
};
static_assert(sizeof(FSSpec) == 72 && offsetof(FSSpec, parID) == 4 && offsetof(FSSpec, name) == 8);

// Catalogue parameter blocks. The file and folder views share their leading fields and the folder id
// (ioDirID / ioDrDirID) and parent id (ioFlParID / ioDrParID) positions.
#define MX_CAT_HEADER              \
  void* qLink;                     \
  int16_t qType;                   \
  int16_t ioTrap;                  \
  Ptr ioCmdAddr;                   \
  void* ioCompletion;              \
  OSErr ioResult;                  \
  StringPtr ioNamePtr;             \
  int16_t ioVRefNum;               \
  int16_t ioFRefNum;               \
  int8_t ioFVersNum;               \
  int8_t filler1;                  \
  int16_t ioFDirIndex;             \
  int8_t ioFlAttrib;               \
  int8_t ioACUser;

struct HFileInfo {
  MX_CAT_HEADER
  FInfo ioFlFndrInfo;
  int32_t ioDirID;
  uint16_t ioFlStBlk;
  int32_t ioFlLgLen;
  int32_t ioFlPyLen;
  uint16_t ioFlRStBlk;
  int32_t ioFlRLgLen;
  int32_t ioFlRPyLen;
  uint32_t ioFlCrDat;
  uint32_t ioFlMdDat;
  uint32_t ioFlBkDat;
  FXInfo ioFlXFndrInfo;
  int32_t ioFlParID;
  int32_t ioFlClpSiz;
};

struct DirInfo {
  MX_CAT_HEADER
  DInfo ioDrUsrWds;
  int32_t ioDrDirID;
  uint16_t ioDrNmFls;
  int32_t filler3[5];  // keeps the dates at the file view's offsets
  uint32_t ioDrCrDat;
  uint32_t ioDrMdDat;
  uint32_t ioDrBkDat;
  DXInfo ioDrFndrInfo;
  int32_t ioDrParID;
};
#undef MX_CAT_HEADER

union CInfoPBRec {
  HFileInfo hFileInfo;
  DirInfo dirInfo;
};
static_assert(offsetof(HFileInfo, ioDirID) == offsetof(DirInfo, ioDrDirID));
static_assert(offsetof(HFileInfo, ioFlCrDat) == offsetof(DirInfo, ioDrCrDat));
static_assert(offsetof(HFileInfo, ioFlParID) == offsetof(DirInfo, ioDrParID));

struct HVolumeParam {
  void* qLink;
  int16_t qType;
  int16_t ioTrap;
  Ptr ioCmdAddr;
  void* ioCompletion;
  OSErr ioResult;
  StringPtr ioNamePtr;
  int16_t ioVRefNum;
  int32_t filler2;
  int16_t ioVolIndex;
  uint32_t ioVCrDate;
  uint32_t ioVLsMod;
  int16_t ioVAtrb;
  uint16_t ioVNmFls;
  uint16_t ioVBitMap;
  uint16_t ioAllocPtr;
  uint16_t ioVNmAlBlks;
  int32_t ioVAlBlkSiz;
  int32_t ioVClpSiz;
  uint16_t ioAlBlSt;
  int32_t ioVNxtCNID;
  uint16_t ioVFrBlk;
  uint16_t ioVSigWord;
  int16_t ioVDrvInfo;
  int16_t ioVDRefNum;
  int16_t ioVFSID;
  uint32_t ioVBkUp;
  int16_t ioVSeqNum;
  int32_t ioVWrCnt;
  int32_t ioVFilCnt;
  int32_t ioVDirCnt;
  int32_t ioVFndrInfo[8];
};

struct HFileParam {
  void* qLink;
  int16_t qType;
  int16_t ioTrap;
  Ptr ioCmdAddr;
  void* ioCompletion;
  OSErr ioResult;
  StringPtr ioNamePtr;
  int16_t ioVRefNum;
  int16_t ioFRefNum;
  int8_t ioFVersNum;
  int8_t filler1;
  int16_t ioFDirIndex;
  int8_t ioFlAttrib;
  int8_t ioFlVersNum;
  FInfo ioFlFndrInfo;
  int32_t ioDirID;
  uint16_t ioFlStBlk;
  int32_t ioFlLgLen;
  int32_t ioFlPyLen;
  uint16_t ioFlRStBlk;
  int32_t ioFlRLgLen;
  int32_t ioFlRPyLen;
  uint32_t ioFlCrDat;
  uint32_t ioFlMdDat;
};

union HParamBlockRec {
  HVolumeParam volumeParam;
  HFileParam fileParam;
};

struct WDPBRec {
  void* qLink;
  int16_t qType;
  int16_t ioTrap;
  Ptr ioCmdAddr;
  void* ioCompletion;
  OSErr ioResult;
  StringPtr ioNamePtr;
  int16_t ioVRefNum;
  int16_t filler1;
  int16_t ioWDIndex;
  int32_t ioWDProcID;
  int16_t ioWDVRefNum;
  int16_t filler2[7];
  int32_t ioWDDirID;
};

struct CMovePBRec {
  void* qLink;
  int16_t qType;
  int16_t ioTrap;
  Ptr ioCmdAddr;
  void* ioCompletion;
  OSErr ioResult;
  StringPtr ioNamePtr;
  int16_t ioVRefNum;
  int32_t filler1;
  StringPtr ioNewName;
  int32_t filler2;
  int32_t ioNewDirID;
  int32_t filler3[2];
  int32_t ioDirID;
};

// Files and forks.
OSErr HCreate(int16_t vRefNum, int32_t dirID, ConstStringPtr fileName, OSType creator, OSType fileType);
OSErr HOpen(int16_t vRefNum, int32_t dirID, ConstStringPtr fileName, int8_t permission, int16_t* refNum);
OSErr HOpenDF(int16_t vRefNum, int32_t dirID, ConstStringPtr fileName, int8_t permission, int16_t* refNum);
OSErr HOpenRF(int16_t vRefNum, int32_t dirID, ConstStringPtr fileName, int8_t permission, int16_t* refNum);
OSErr FSRead(int16_t refNum, int32_t* count, void* buffPtr);
OSErr FSWrite(int16_t refNum, int32_t* count, const void* buffPtr);
OSErr GetEOF(int16_t refNum, int32_t* logEOF);
OSErr SetEOF(int16_t refNum, int32_t logEOF);
OSErr GetFPos(int16_t refNum, int32_t* filePos);
OSErr SetFPos(int16_t refNum, int16_t posMode, int32_t posOff);
OSErr Allocate(int16_t refNum, int32_t* count);
OSErr FSClose(int16_t refNum);
OSErr HDelete(int16_t vRefNum, int32_t dirID, ConstStringPtr fileName);
OSErr HRename(int16_t vRefNum, int32_t dirID, ConstStringPtr oldName, ConstStringPtr newName);
OSErr DirCreate(int16_t vRefNum, int32_t parentDirID, ConstStringPtr directoryName, int32_t* createdDirID);
OSErr HGetFInfo(int16_t vRefNum, int32_t dirID, ConstStringPtr fileName, FInfo* fndrInfo);
OSErr HSetFInfo(int16_t vRefNum, int32_t dirID, ConstStringPtr fileName, const FInfo* fndrInfo);

// FSSpec records. Every call that takes a name also takes a partial path below the folder given:
// names joined by '/' or '\', each a valid name, none "." or "..", and no separator first. A name never
// becomes an absolute host path; full paths are made into FSSpec records by HostPathToFSSpec only.
OSErr FSMakeFSSpec(int16_t vRefNum, int32_t dirID, ConstStringPtr fileName, FSSpec* spec);
OSErr FSpCreate(const FSSpec* spec, OSType creator, OSType fileType, int16_t scriptTag = 0);
OSErr FSpOpenDF(const FSSpec* spec, int8_t permission, int16_t* refNum);
OSErr FSpOpenRF(const FSSpec* spec, int8_t permission, int16_t* refNum);
OSErr FSpDelete(const FSSpec* spec);
OSErr FSpRename(const FSSpec* spec, ConstStringPtr newName);
OSErr FSpGetFInfo(const FSSpec* spec, FInfo* fndrInfo);
OSErr FSpSetFInfo(const FSSpec* spec, const FInfo* fndrInfo);
OSErr FSpDirCreate(const FSSpec* spec, int16_t scriptTag, int32_t* createdDirID);
// Exchanges the contents (both forks) of two files of one volume; names stay.
OSErr FSpExchangeFiles(const FSSpec* source, const FSSpec* dest);
OSErr ResolveAliasFile(FSSpec* theSpec, Boolean resolveAliasChains, Boolean* targetIsFolder, Boolean* wasAliased);

// Catalogue and volumes.
OSErr PBGetCatInfo(CInfoPBRec* pb, Boolean async);
OSErr PBGetCatInfoSync(CInfoPBRec* pb);
OSErr PBSetCatInfo(CInfoPBRec* pb, Boolean async);
OSErr PBSetCatInfoSync(CInfoPBRec* pb);
OSErr PBCatMove(CMovePBRec* pb, Boolean async);
OSErr PBCatMoveSync(CMovePBRec* pb);
OSErr PBHGetVInfo(HParamBlockRec* pb, Boolean async);
OSErr PBHGetVInfoSync(HParamBlockRec* pb);
OSErr PBHGetFInfo(HParamBlockRec* pb, Boolean async);
OSErr PBHGetFInfoSync(HParamBlockRec* pb);
OSErr PBHSetFInfo(HParamBlockRec* pb, Boolean async);
OSErr PBHSetFInfoSync(HParamBlockRec* pb);
OSErr PBGetWDInfo(WDPBRec* pb, Boolean async);
OSErr PBGetWDInfoSync(WDPBRec* pb);
OSErr GetVInfo(int16_t drvNum, StringPtr volName, int16_t* vRefNum, int32_t* freeBytes);
// For tests: the free bytes GetVInfo reports for every volume instead of the file system's
// (negative: the real ones).
void SetVolumeFreeBytesForTest(int64_t freeBytes);
OSErr FlushVol(ConstStringPtr volName, int16_t vRefNum);
// The default folder as a working-directory reference, and as volume and folder id.
OSErr GetVol(StringPtr volName, int16_t* vRefNum);
OSErr HGetVol(StringPtr volName, int16_t* vRefNum, int32_t* dirID);
OSErr HSetVol(ConstStringPtr volName, int16_t vRefNum, int32_t dirID);
OSErr FindFolder(int16_t vRefNum, OSType folderType, Boolean createFolder, int16_t* foundVRefNum,
                 int32_t* foundDirID);

// The application: its name (without folder) and its folder; the resource-file reference number of
// the program's own resources (the Resource Manager keeps it and opens those files when asked for
// it first, as a launched application's resources are open from its start; 0 when they cannot be
// opened or a tool skipped them).
StringPtr LMGetCurApName();
int16_t LMGetCurApRefNum();
void LMSetCurApRefNum(int16_t refNum);

// The layer's own calls (not Toolbox calls).
// Registers a host folder path (UTF-8) and gives its volume and folder id.
OSErr HostPathToDirID(const std::string& hostPath, int16_t* vRefNum, int32_t* dirID);
// The FSSpec of an absolute host path (UTF-8): each folder on the way is looked up like a name
// (exactly, then by the case fold); the last item need not exist (fnfErr, the FSSpec filled).
// A "." or ".." part or a part that is not a valid name is refused with bdNamErr.
OSErr HostPathToFSSpec(const std::string& hostPath, FSSpec* spec);
// The host path (UTF-8) of a folder, or of an item in it when name is given (nil: the folder).
OSErr DirIDToHostPath(int16_t vRefNum, int32_t dirID, ConstStringPtr name, std::string* hostPath);
// The host path a folder id was registered for, whether or not the folder is still there: a folder
// deleted during the run keeps the path it had. No existence check, so no folder is opened by it.
OSErr DirIDToRegisteredPath(int16_t vRefNum, int32_t dirID, std::string* hostPath);
// The host path of an open fork's file.
OSErr RefNumToHostPath(int16_t refNum, std::string* hostPath);
// The Finder type and creator a file has when no side file says otherwise; the procedure gets the
// file's full path as a Windows path text ("\\" separators, Windows-1252).
using FileTypeDeriveProc = void (*)(const char* fullPath, OSType* fileType, OSType* creator);
void SetFileTypeDeriveProc(FileTypeDeriveProc proc);
// The program's folder (holding the executable) and its resource folder.
std::string GetProgramFolderPath();
std::string GetProgramResourcePath();
// The per-user folder of settings ($XDG_CONFIG_HOME/murvidax), made on demand with mode 0700.
std::string GetConfigFolderPath();
// For a safe save: makes the named file (a plain file, never through a link) and its side file
// readable and writable by the owner only (HSetOwnerOnly), or writes their contents through to the
// disk (HSyncFile). fnfErr for a missing file, notAFileErr for anything but a plain file.
OSErr HSetOwnerOnly(int16_t vRefNum, int32_t dirID, ConstStringPtr fileName);
OSErr HSyncFile(int16_t vRefNum, int32_t dirID, ConstStringPtr fileName);
// Writes a folder's entries (names made, renamed or removed in it) through to the disk.
OSErr HSyncFolder(int16_t vRefNum, int32_t dirID);
// Closes every open fork of the named file; the number closed.
int32_t CloseOpenForks(int16_t vRefNum, int32_t dirID, ConstStringPtr fileName);
// Gives a file of the folder the new name in one step, taking the place of a file that has that name
// (looked up like any name, so an item differing only in letter case is the one replaced); the old
// file's contents go only once the new ones carry its name, and its side file goes with them. A
// folder of the new name is refused (notAFileErr), a replaced file that is open too (fBsyErr).
OSErr HRenameReplacing(int16_t vRefNum, int32_t dirID, ConstStringPtr oldName, ConstStringPtr newName);
// A fault hook through which tests script the failure of a call that changes the disk: the hook is
// asked before the call acts, with the host path of the file; an answer other than noErr is the
// call's result and nothing is done.
// kExchange is asked by FSpExchangeFiles with the source's path (a file system that cannot exchange
// contents answers so: paramErr or unimpErr).
enum class FileCall : int { kWrite, kSetEOF, kAllocate, kRename, kDelete, kExchange };
using FileFaultHook = OSErr (*)(FileCall call, const std::string& path);
void SetFileFaultHook(FileFaultHook hook);
// Work inside one folder that never leaves it. OpenFolderHandle opens the folder of a folder id once,
// and only while it is still the very folder the id was made for (the same device and inode): a
// folder replaced since by a link or by another folder is refused (dirNFErr). OpenFileInFolder opens
// a single name (Windows-1252, looked up as any name, so letter case aside) relative to that open
// folder, never through a link and only as a plain file (notAFileErr otherwise): for reading, for
// writing from an empty file, or for appending at its end; a missing file is made for writing only
// when mayCreate is set (*created tells). A file open as a fork cannot be opened for writing
// (fBsyErr). Handles are closed with CloseHostHandle; ReadHostHandle reads up to *count bytes (eofErr
// when fewer were there), WriteHostHandle writes them all.
enum class FolderFileMode : int { kRead, kWrite, kAppend };
OSErr OpenFolderHandle(int16_t vRefNum, int32_t dirID, int32_t* folder);
OSErr OpenFileInFolder(int32_t folder, const char* name, FolderFileMode mode, bool mayCreate, int32_t* file,
                       bool* created);
void CloseHostHandle(int32_t handle);
OSErr ReadHostHandle(int32_t file, void* buffer, int32_t* count);
OSErr WriteHostHandle(int32_t file, const void* buffer, int32_t count);
OSErr HostHandleSize(int32_t file, int64_t* size);
// How many forks are open (tests check that nothing is left open).
int32_t CountOpenForks();
// How many times a folder's items were read to look up names (a listing is kept while the folder
// does not change, and a file this layer makes is added to it).
int32_t CountFolderListings();

}  // namespace tb
