// Small services around the plan format that saving, opening and the file dialogs share: the
// in-use mark that tells other users who has a plan open, the font map that lets a plan's texts
// find their fonts on another machine, file dates that survive a header rewrite, the exchange of a
// file name's extension by file kind, the 3D colour block of the preferences file, the text kept
// for the plan's text window and the reset of the document data before a plan is read.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "planfile/plan_header.h"
#include "platform/toolbox/types.h"
#include "platform/toolbox/windows.h"

// The plan file this program has marked as in use, and this user's name.
struct InUseRec {
  int16_t volume;        // 0 with folderId 0: nothing marked
  int32_t folderId;
  unsigned char name[64];  // length-prefixed
  char user[64];           // "user @ computer", zero-terminated
};
const InUseRec& GetInUseRec();

// The stream in file mode without swapping, and the in-use record cleared with this user's name.
void InitPlanStream();

// The shared-project information of a member copy's plan file (section 520), its 144-byte record.
struct ShareInfoRec {
  char name[32];
  uint32_t date;
  int32_t folderId;
  int16_t volume;
  int16_t memberId;
  int32_t valueA;        // at 44
  uint8_t idBlock[32];
  int16_t value80;
  int16_t value82;
  int32_t memberListSize;
  int32_t value88;
  int32_t valueB;        // at 92
  uint8_t flag96;
  uint8_t scrambled;     // the member list is stored scrambled
  uint8_t zero[46];
};
static_assert(sizeof(ShareInfoRec) == 144 && offsetof(ShareInfoRec, valueA) == 44 &&
              offsetof(ShareInfoRec, memberListSize) == 84 && offsetof(ShareInfoRec, valueB) == 92 &&
              offsetof(ShareInfoRec, scrambled) == 97);

// The shared-project section (520) that the header's shareInfoPos names, read through the stream of
// refNum (swapped as SwapOnRead says) and the position given back: the record into *share and, when
// asked for, the member data and the member list (as stored) into new handles. 2 when there is no
// such section, 5000 when its sizes do not add up, or the read error; nothing is given out then.
int16_t ReadShareInfoSect(int16_t refNum, const PlanFileHeader& header, ShareInfoRec* share, tb::Handle* memberData,
                          tb::Handle* memberList);
// ReadPlanFileHeader, and for a member copy ('C') the shared-project record: 2 when the section at
// shareInfoPos has another id, 5000 when the record claims more member bytes than the section has.
int16_t ReadPlanHeaderEx(int16_t refNum, int32_t* fileSize, int32_t* headerSize, PlanFileHeader* header,
                         tb::Handle* folderList, uint8_t* libInfo, bool headerOnly, ShareInfoRec* share);
// For the file dialogs: version, the two shared-project values (-1 without), the byte order, and a
// new handle of the window image picture (nil when the file has none or it cannot be read).
tb::Handle ReadPlanPreviewInfo(int16_t refNum, int32_t* version, int32_t* shareValueA, int32_t* shareValueB,
                               int16_t* byteOrder);

// In-use marks in the header (openedBy). Names are length-prefixed or zero-terminated (a first byte
// below 32 is taken as a length). None of them reports a failure: a file that cannot be marked stays
// unmarked.
void MarkInUse(tb::WindowPtr window);
// Marks the given file (the work of MarkInUse once the window's file is known).
void MarkFileInUse(int16_t volume, int32_t folderId, const unsigned char* name);
void UnmarkInUse();
bool IsInUseByOther(int16_t volume, int32_t folderId, const void* name, char* otherUser);
void ClearInUseMark(int16_t volume, int32_t folderId, const void* name);

// Creation and modification dates; SetFileDates does nothing for dates of 0.
int16_t GetFileDates(int16_t volume, int32_t folderId, const unsigned char* name, uint32_t* created,
                     uint32_t* modified);
int16_t SetFileDates(int16_t volume, int32_t folderId, const unsigned char* name, uint32_t created,
                     uint32_t modified);

// The font map of the plan being read, built from the font table section at the stream position of
// refNum: for each stored font that this system has, its stored number and the local one.
int16_t BuildFontRemap(int16_t refNum);
void ClearFontRemap();
int32_t FontRemapCount();
// The map as two 1-based arrays (entry 0 unused), as the database check takes them.
void GetFontRemap(std::vector<int16_t>* oldIds, std::vector<int16_t>* newIds);
// The local font of a stored font number; 0 when the map does not know it.
int16_t RemapFont(int16_t oldFont);
// The local font of a font of an old plan (its old font entries and the 'CVFN' resources of its
// fork): false at once for a negative file number; otherwise the installed font of that name
// (compared without regard to case) or, when none has it, the application font standing in for
// it, in *local; true when that number differs from the file's.
bool MatchFontByName269(int16_t fileFont, const unsigned char* pname, int16_t* local);
// Appends a pair to the font map. -1 when the map already holds the most pairs a plan can have
// (kMaxFontRemap; its count is a 16-bit value where the database check takes it).
constexpr int32_t kMaxFontRemap = 32000;
int16_t AddFontRemap(int16_t fileFont, int16_t local);
// The font map of an old plan's fork is read before its sections: the next plan read keeps it
// (the start of a read clears the map otherwise). TakeKeptFontRemap answers and forgets it.
void KeepFontRemapForRead();
bool TakeKeptFontRemap();
// The script of the local font matching an old font; the system script when the map has none.
int16_t OldFontScript(int16_t oldFont);

// The character translation of the plan about to be read from refNum: for a file of the other byte
// order (byteOrder not this platform's word), version 4220 or later, the fonts of its font table at
// fontTablePos are matched by name with the font-script list, so that its texts are translated by
// the scripts of their fonts; any other file leaves no such mapping (the program's own translation).
void MapForeignFonts(int16_t refNum, int32_t byteOrder, int32_t version, int32_t fontTablePos);

// The 3D colour and light block (56 bytes, as section 312) to and from a file reference of the file
// layer at its position; swap: the block was written in the other byte order.
int16_t WritePrefs3DBlock(int16_t fileRef);
int16_t ReadPrefs3DBlock(int16_t fileRef, bool swap);

// Exchanges the extension of a name (the length-prefixed one when given, else the zero-terminated
// one) in place: the extension after the last dot must be the source kind's (sourceKind below 1:
// any) and becomes the target kind's (none: the name ends at the dot). False, the name unchanged,
// when there is no dot, the extension differs or the result would have 260 characters or more (a
// length-prefixed name also refuses more than 255).
bool ReplaceKindExt(unsigned char* pname, char* cname, int16_t sourceKind, int16_t targetKind);


// Resets the document data before a plan is read or a new plan begins.
void ClearPlanDoc();
