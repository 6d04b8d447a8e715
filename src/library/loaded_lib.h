// The loaded library: the list of library parts found in the library folders, the parts that placed
// elements name but the library lacks (entries marked missing, without a file), the library-loaded
// flag and the loaded library's 264-byte information block.
//
// Index 0 is the pseudo-part "Noimage", the "no part" of elements whose part index is 0; the parts
// found are 1 .. CountLoadedLibParts(). A part is known by its title and its kind; titles are compared
// without regard to case. Part indices stay stable until the list is cleared for a new scan.
#pragma once

#include <cstdint>

#include "plandraw/lib_part_symbols.h"  // kLibPartMissing
#include "platform/toolbox/files.h"
#include "platform/toolbox/types.h"

// Library part kinds.
constexpr int16_t kLibKindDoor = 1;
constexpr int16_t kLibKindWindow = 2;
constexpr int16_t kLibKindObject = 3;
constexpr int16_t kLibKindLamp = 4;
constexpr int16_t kLibKindRoomStamp = 6;
constexpr int16_t kLibKindMacro = 7;
constexpr int16_t kLibKindMaxProps = 12;  // 8 to 12: wall, column, slab, roof, fill properties

constexpr int32_t kLibTitleMax = 31;
// Flag bit 3: the part belongs to a part kind of an add-on that is not installed (it is entered
// under its base kind and placed by that kind's tool).
constexpr uint16_t kLibPartAddOnAbsent = 8;
constexpr char kNoPartTitle[] = "Noimage";

struct LoadedLibPartInfo {
  char title[kLibTitleMax + 1];
  char fileName[64];   // empty for a missing part
  int16_t vRefNum;     // 0 for a missing part: it has no file
  int32_t dirID;
  int16_t kind;
  int16_t searchKind;
  int16_t tool;
  uint16_t flags;
  uint32_t modDate;
};

// The data of a part in memory (library/lib_part_data.h): its 2D symbol data, its parameter list and
// its 2D script text, each nil until loaded.
struct LibPartData {
  tb::Handle symbol = nullptr;
  tb::Handle params = nullptr;
  tb::Handle script = nullptr;
  // A part made by the program draws each instance by this routine (element kind and index; a new
  // symbol handle or nil) and has no file.
  tb::Handle (*drawInstance)(int16_t kind, int32_t elemInd) = nullptr;
  // The 3D script's traits and the two masks of the letter variables it reads, each marked valid
  // with kPartTraitsValid once the script was inspected.
  uint32_t traits = 0, useMask1 = 0, useMask2 = 0;
  // Whether the masks also hold the letters the part's parameter script reads.
  bool paramMasksAdded = false;
};
constexpr uint32_t kPartTraitsValid = 0x40000000;

// The tool that places parts of a kind: 6 door, 5 window, 8 lamp, 19 room stamp, 7 all others.
int16_t DefaultToolOfKind(int16_t kind);

int32_t CountLoadedLibParts();
// Entry index (0 .. count); false with out zeroed for an index outside.
bool GetLoadedLibPart(int32_t index, LoadedLibPartInfo* out);
// The data slot of an entry (0 .. count); nil outside. It stays valid until the list changes.
LibPartData* GetLibPartDataSlot(int32_t index);
// Sets an entry's flags; false for an index outside.
bool SetLoadedLibPartFlags(int32_t index, uint16_t flags);
// Empties the list (entry 0 stays) before a scan; the entries' data are disposed.
void ClearLoadedLibParts();
// Before a scan: the data in memory of every entry read from a file whose size was known when it was
// entered are kept aside by the file (volume, folder, name, date, size and part kind) instead of being
// disposed by ClearLoadedLibParts, and an entry of the scan that enters the very same file takes them
// back, so that a rescan reads again only the part files that changed. DropKeptLibPartData disposes
// what no entry took (every scan ends with it).
void KeepLibPartDataForScan();
void DropKeptLibPartData();
// Drops the data in memory of entry index (1 .. count), so that its next use reads its file again.
void ResetLibPartData(int32_t index);
// Drops the data in memory of every entry, the entries and their flags kept, so that the next use
// of each part reads its file again (the plan's rebuild).
void ResetAllLibPartData();

// Enters a part file found by the scan: a part of the same title and kind (and that kind as its search
// kind, so not a part of an add-on's kind) takes the file when it is
// missing or when this file was modified later (with equal dates the first one found stays); else a
// new entry is appended (an entry that takes a new file drops its data, and takes the data kept for
// that file, KeepLibPartDataForScan). size: the file's length (both forks), -1 when not known. Titles
// longer than kLibTitleMax and empty titles are ignored. The index, 0 when nothing was entered.
int32_t EnterLibPartFile(const char* title, const char* fileName, int16_t vRefNum, int32_t dirID, int16_t kind,
                         uint32_t modDate, int64_t size = -1);

// The kinds a part file is entered under: its kind (1 door, 2 window, 3 object, 4 lamp, ...), the
// search kind tools find it by (the tool default id of an add-on's part kind, else the kind), the tool
// that places it, and kLibPartAddOnAbsent or 0.
struct LibPartKinds {
  int16_t kind;
  int16_t searchKind;
  int16_t tool;
  uint16_t flags;
};
// EnterLibPartFile for a part of an add-on's part kind: the entry of the same title, kind and search
// kind is the one that may take the file.
int32_t EnterAddOnPartFile(const char* title, const char* fileName, int16_t vRefNum, int32_t dirID,
                           const LibPartKinds& kinds, uint32_t modDate, int64_t size = -1);

// Appends an entry as given (title, file, kinds, tool, flags; an add-on kind or a part made by the
// program); its index. The title is cut to kLibTitleMax characters.
int32_t AppendLoadedLibPart(const LoadedLibPartInfo& part);

// The first part (1 .. count) of the kind (0: any kind) with the title; missing ones only with
// withMissing. 0 when none.
int32_t FindLibPartByName(const char* title, int16_t kind, bool withMissing);
// The file of the first part of any kind with the title that is not missing: its place and its file
// (a length-prefixed name in spec). Its index, 0 when there is none (spec zeroed).
int32_t FindLibPartSpec(const char* title, tb::FSSpec* spec);
// The first part (1 .. count) of any kind whose file has that name (without case); missing ones only
// with withMissing. 0 when none.
int32_t FindLibPartByFileName(const char* fileName, bool withMissing);
// The part of the kind with the title, preferring one that is not missing; 0 for an empty title or
// "Noimage" (in any case). When only a missing entry has it, that entry (reported missing with
// report). When none has it, a missing entry is appended (reported with report) and its index given;
// 0 when the title is too long.
int32_t FindOrAddLibPart(const char* title, int16_t kind, bool report);

// Set while the plan redraws everything after the part data were reset: the 2D evaluation then
// looks for no earlier result of another element to share.
void SetLibRedrawAllFlag(bool on);
bool IsLibRedrawAll();

// The library-loaded flag: set by every scan.
bool IsLibLoaded();
void SetLibLoadedFlag(bool on);

// The loaded library's information block: bytes 0-3 an int32, 4-5 an int16, byte 6 set while the
// block is in use, from 8 the zero-terminated full path of the library it names.
constexpr int32_t kLibInfoBlockSize = 264;
constexpr int32_t kLibInfoInUse = 6;
constexpr int32_t kLibInfoText = 8;
const uint8_t* LoadedLibInfo();
void SetLoadedLibInfo(const uint8_t block[kLibInfoBlockSize]);
void ClearLoadedLibInfo();
// True when the two blocks name the same library: the same in-use byte and the same text.
bool SameLibInfo(const uint8_t a[kLibInfoBlockSize], const uint8_t b[kLibInfoBlockSize]);
// True when the folder that the block's text names exists on disk (an unterminated text names none).
bool CheckLibInfoBlock(const uint8_t block[kLibInfoBlockSize]);

// Everything back to the start (tests and quit): no parts, not loaded, the block cleared.
void ResetLoadedLib();
