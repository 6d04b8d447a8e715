// The Resource Manager over the classic resource file format.
//
// A resource file (the resource fork of a file, or a whole data fork for the program's own resource
// files) holds a 16-byte header (offsets and lengths of the data and the map), the data (each
// resource a 4-byte length and its bytes) and the map (a copy of the header, the file attributes, the
// type list, the reference lists and the names), all numbers big-endian. Standard resources keep
// their documented big-endian layouts ('STR#', 'STR ', 'CURS', 'PAT#' ...); resources that the program
// itself writes and parses are bytes in the program's own order.
//
// Open files form a chain: a file opened later is searched first, and a search starts at the current
// file (UseResFile) and goes on through the files opened before it. Every size, offset and count of a
// map is checked against the fork when the file is opened; a damaged map gives mapReadErr and the file
// is not opened. Changes are written whole (data and map rebuilt) by UpdateResFile or CloseResFile.
#pragma once

#include <string>

#include "platform/toolbox/types.h"

namespace tb {

struct FSSpec;

constexpr OSErr resNotFound = -192;
constexpr OSErr resFNotFound = -193;
constexpr OSErr addResFailed = -194;
constexpr OSErr rmvResFailed = -196;
constexpr OSErr resAttrErr = -198;
constexpr OSErr mapReadErr = -199;

// Resource attributes.
constexpr int16_t resSysHeap = 64;
constexpr int16_t resPurgeable = 32;
constexpr int16_t resLocked = 16;
constexpr int16_t resProtected = 8;
constexpr int16_t resPreload = 4;
constexpr int16_t resChanged = 2;

// Resource file attributes.
constexpr int16_t mapReadOnly = 128;
constexpr int16_t mapCompact = 64;
constexpr int16_t mapChanged = 32;

OSErr ResError();

int16_t HOpenResFile(int16_t vRefNum, int32_t dirID, ConstStringPtr fileName, int8_t permission);
void HCreateResFile(int16_t vRefNum, int32_t dirID, ConstStringPtr fileName);
int16_t FSpOpenResFile(const FSSpec* spec, int8_t permission);
void FSpCreateResFile(const FSSpec* spec, OSType creator, OSType fileType, int16_t scriptTag);
void CloseResFile(int16_t refNum);
void UpdateResFile(int16_t refNum);
void UseResFile(int16_t refNum);
int16_t CurResFile();
int16_t HomeResFile(Handle theResource);
int16_t GetResFileAttrs(int16_t refNum);
void SetResFileAttrs(int16_t refNum, int16_t attrs);

void SetResLoad(Boolean load);
Handle GetResource(ResType theType, int16_t theID);
Handle Get1Resource(ResType theType, int16_t theID);
Handle GetNamedResource(ResType theType, ConstStringPtr name);
Handle Get1NamedResource(ResType theType, ConstStringPtr name);
Handle GetIndResource(ResType theType, int16_t index);
Handle Get1IndResource(ResType theType, int16_t index);
int16_t CountResources(ResType theType);
int16_t Count1Resources(ResType theType);
int16_t CountTypes();
int16_t Count1Types();
void GetIndType(ResType* theType, int16_t index);
void Get1IndType(ResType* theType, int16_t index);
void LoadResource(Handle theResource);
void ReleaseResource(Handle theResource);
void DetachResource(Handle theResource);
void GetResInfo(Handle theResource, int16_t* theID, ResType* theType, StringPtr name);
void SetResInfo(Handle theResource, int16_t theID, ConstStringPtr name);
int16_t GetResAttrs(Handle theResource);
void SetResAttrs(Handle theResource, int16_t attrs);
int32_t GetResourceSizeOnDisk(Handle theResource);
int32_t GetMaxResourceSize(Handle theResource);
void AddResource(Handle theData, ResType theType, int16_t theID, ConstStringPtr name);
void RemoveResource(Handle theResource);
void ChangedResource(Handle theResource);
void WriteResource(Handle theResource);
int16_t UniqueID(ResType theType);
int16_t Unique1ID(ResType theType);

// Strings: 'STR ' resources and items of 'STR#' lists (the empty string when missing).
StringHandle GetString(int16_t stringID);
void GetIndString(StringPtr theString, int16_t strListID, int16_t index);
// The same item as a zero-terminated string (at most 255 bytes and the zero).
void getindstring(char* theString, int16_t strListID, int16_t index);

// The layer's own calls (not Toolbox calls).
// Sets what ResError answers: the managers that read standard templates report damaged ones so.
void SetResError(OSErr err);
// Opens a whole data fork as a resource file (the program's own resource files are kept so).
int16_t HOpenDataResFile(int16_t vRefNum, int32_t dirID, ConstStringPtr fileName, int8_t permission);
// Makes an empty resource file in a data fork (creating the file when it is missing).
OSErr HCreateDataResFile(int16_t vRefNum, int32_t dirID, ConstStringPtr fileName);
// The program's own resource file and the national texts, in the program's resource folder. National
// files are data only: resource files whose names begin with the program's first three letters and
// end in kNationalFileEnding, which the program's own file lacks.
constexpr const char* kProgramResFile = "murvidax.rsrc";
constexpr const char* kNationalFileEnding = ".nrsrc";
constexpr const char* kDefaultNationalFile = "murvidax.nrsrc";
// Opens the program's resource files: the national file (kDefaultNationalFile, or the one that
// UseNationalResFile chose) and above it "murvidax.rsrc" (the program's own, current afterwards,
// whose number LMGetCurApRefNum answers), so that the program's file is searched first and the
// national file further down the chain. Files already open are not opened again. Returns the first
// error. The first use of the Resource Manager does this by itself, as the resources of a launched
// application are open from its start; at the end of the program every resource file is closed.
OSErr OpenProgramResFiles();
// Chooses the national file by its host path (absolute). Before the program's files are open it is
// only noted; afterwards it is opened read-only at the bottom of the chain in place of the national
// file there (which is closed), the current file staying as it was. An error leaves the chain as it
// was.
OSErr UseNationalResFile(const std::string& hostPath);
// The reference number of the national file in the chain (0 when none is open).
int16_t GetNationalResFile();
// For tools that build resource files: the first use opens no program resources.
void SkipProgramResFiles();
// How many resource files are open (tests check that nothing is left open).
int32_t CountOpenResFiles();

}  // namespace tb
