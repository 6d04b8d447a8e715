// The 36 element tables of the current plan database and the access to their records.
//
// Each table is a relocatable handle holding fixed-size records addressed by a 1-based index, with its
// record count in the count table. Records are handed out as `ElemHead*`: every record starts with
// the 40-byte header, and the typed record layouts are reached by casting that address. Table records
// sit at multiples of their size (all multiples of 8) from the start of the handle, so the address is
// aligned for the header and the typed layouts.
//
// Trap: the count table and the handle table use the same slot for every type except two. Count word
// 11 holds the NewRoof count and count word 12 the Room count, while handle 11 is the Room table and
// handle 12 the NewRoof table. The free-slot hints follow the count table.
//
// An index outside 1..count gives the zeroed 1024-byte DummyElemRec, never a null pointer. Addresses
// stay valid only until the table handle moves: anything that allocates (New<Type>Ind included) may
// move it.
#pragma once

#include <cstdint>

#include "database/elem_head.h"
#include "geom/geom_types.h"
#include "platform/toolbox/types.h"

// Element type codes.
enum : ElemTypeCode {
  kWallType = 10,
  kWindType = 11,
  kDoorType = 12,
  kSymbType = 13,
  kLightType = 14,
  kCeilType = 15,
  kOldRoofType = 16,
  kNewRoofType = 17,
  kHatchType = 18,
  kLabelType = 19,
  kDimType = 20,
  kDimElemType = 21,
  kLevDimType = 22,
  kNoteType = 23,
  kCutPlaneType = 24,
  kCameraType = 25,
  kCamSetType = 26,
  kHotType = 27,
  kElDimType = 28,
  kWinDimType = 29,
  kWordType = 30,
  kLineType = 31,
  kArcType = 32,
  kCircType = 33,
  kSplineType = 34,
  kPictObjType = 35,
  kArrowType = 36,
  kVirtSyType = 37,
  kGableType = 38,
  kAngDimType = 39,
  kRoomType = 40,
  kRadDimType = 41,
  kColuType = 42,
  kGroupType = 43,
  kNodeType = 44,
  kWall2Type = 45,
};
constexpr ElemTypeCode kFirstElemType = 10;
constexpr ElemTypeCode kLastElemType = 45;

// Handle slots of the tables (the count word is the same except for Room and NewRoof).
enum : int16_t {
  kNodeSlot, kWallSlot, kWall2Slot, kColuSlot, kGableSlot, kWindSlot, kDoorSlot, kSymbSlot, kLightSlot,
  kCeilSlot, kOldRoofSlot, kRoomSlot, kNewRoofSlot, kLabelSlot, kDimSlot, kDimElemSlot, kLevDimSlot,
  kRadDimSlot, kAngDimSlot, kElDimSlot, kWinDimSlot, kNoteSlot, kWordSlot, kHatchSlot, kLineSlot,
  kArcSlot, kCircSlot, kSplineSlot, kArrowSlot, kHotSlot, kPictObjSlot, kCutPlaneSlot, kCameraSlot,
  kCamSetSlot, kVirtSySlot, kGroupSlot,
};
constexpr int16_t kNewRoofCountWord = 11;
constexpr int16_t kRoomCountWord = 12;

constexpr int kElemTableNum = 36;
constexpr int kElemCountWords = 37;  // 36 record counts, then the number of record-heap indexes
constexpr int kElemHdlSlots = 38;    // 36 tables, then the record heap and its index
constexpr int kMemoCountWord = 36;
constexpr int kMemoHeapSlot = 36;
constexpr int kMemoIndexSlot = 37;

// Record sizes in bytes.
constexpr int16_t kNodeRecSize = 72;
constexpr int16_t kWallRecSize = 296;
constexpr int16_t kWall2RecSize = 400;
constexpr int16_t kColuRecSize = 240;
constexpr int16_t kGableRecSize = 96;
constexpr int16_t kWindRecSize = 192;
constexpr int16_t kDoorRecSize = 192;
constexpr int16_t kSymbRecSize = 216;
constexpr int16_t kLightRecSize = 216;
constexpr int16_t kCeilRecSize = 192;
constexpr int16_t kOldRoofRecSize = 208;
constexpr int16_t kRoomRecSize = 344;
constexpr int16_t kNewRoofRecSize = 240;
constexpr int16_t kLabelRecSize = 280;
constexpr int16_t kDimRecSize = 128;
constexpr int16_t kDimElemRecSize = 208;
constexpr int16_t kLevDimRecSize = 168;
constexpr int16_t kRadDimRecSize = 224;
constexpr int16_t kAngDimRecSize = 352;
constexpr int16_t kElDimRecSize = 144;
constexpr int16_t kWinDimRecSize = 184;
constexpr int16_t kNoteRecSize = 168;
constexpr int16_t kWordRecSize = 136;
constexpr int16_t kHatchRecSize = 192;
constexpr int16_t kLineRecSize = 120;
constexpr int16_t kArcRecSize = 208;
constexpr int16_t kCircRecSize = 208;
constexpr int16_t kSplineRecSize = 120;
constexpr int16_t kArrowRecSize = 120;
constexpr int16_t kHotRecSize = 80;
constexpr int16_t kPictObjRecSize = 112;
constexpr int16_t kCutPlaneRecSize = 320;
constexpr int16_t kCameraRecSize = 240;
constexpr int16_t kCamSetRecSize = 120;
constexpr int16_t kVirtSyRecSize = 216;
constexpr int16_t kGroupRecSize = 152;

constexpr int32_t kDummyElemRecSize = 1024;
constexpr int32_t kCutPlaneWinIdOffset = 54;  // int16 window id of the section window

// One table: its type code, handle slot, count word, record size, record tag and record name.
struct ElemTableInfo {
  ElemTypeCode typeCode;
  int16_t slot;
  int16_t countWord;
  int16_t recSize;
  tb::OSType tag;
  const char* name;
};

// The table of a type code; nil for a code outside 10..45.
const ElemTableInfo* GetElemTableInfo(ElemTypeCode typeCode);
// The table in a handle slot 0..35.
const ElemTableInfo& GetElemTableInfoAt(int slot);
// Record size and tag of a type; 0 for an unknown code.
int16_t GetElemRecSize(ElemTypeCode typeCode);
tb::OSType GetElemTag(ElemTypeCode typeCode);

// The current database's globals: 37 count words, 38 handles and 37 free-slot hints.
int32_t* ElemCounts();
tb::Handle* ElemHdls();
int32_t* FreeSlotHints();
void ClearFreeSlotHints();

// The floor plan's saved copies, meaningful while another window's database is current.
int32_t* PlanDbCounts();
tb::Handle* PlanDbHdls();
int32_t* PlanDbHints();

// Makes the current database an empty one: 38 empty handles (the record heap's two left empty for
// its own set-up), all counts and hints 0. DisposeElemTables disposes every handle of the handle
// table and clears counts, handles and hints. Neither touches the saved floor-plan copies.
bool NewElemTables();
void DisposeElemTables();

// The zeroed record handed out for a bad index (its address; not cleared by this call).
ElemHead* DummyElemRec();

// Record access by 1-based index.
ElemHead* GetNodeRec(int32_t ind);
ElemHead* GetWallRec(int32_t ind);
ElemHead* GetWall2Rec(int32_t ind);
ElemHead* GetColuRec(int32_t ind);
ElemHead* GetGableRec(int32_t ind);
ElemHead* GetWindRec(int32_t ind);
ElemHead* GetDoorRec(int32_t ind);
ElemHead* GetSymbRec(int32_t ind);
ElemHead* GetLightRec(int32_t ind);
ElemHead* GetCeilRec(int32_t ind);
ElemHead* GetOldRoofRec(int32_t ind);
ElemHead* GetRoomRec(int32_t ind);
ElemHead* GetNewRoofRec(int32_t ind);
ElemHead* GetLabelRec(int32_t ind);
ElemHead* GetDimRec(int32_t ind);
ElemHead* GetDimElemRec(int32_t ind);
ElemHead* GetLevDimRec(int32_t ind);
ElemHead* GetRadDimRec(int32_t ind);
ElemHead* GetAngDimRec(int32_t ind);
ElemHead* GetElDimRec(int32_t ind);
ElemHead* GetWinDimRec(int32_t ind);
ElemHead* GetNoteRec(int32_t ind);
ElemHead* GetWordRec(int32_t ind);
ElemHead* GetHatchRec(int32_t ind);
ElemHead* GetLineRec(int32_t ind);
ElemHead* GetArcRec(int32_t ind);
ElemHead* GetCircRec(int32_t ind);
ElemHead* GetSplineRec(int32_t ind);
ElemHead* GetArrowRec(int32_t ind);
ElemHead* GetHotRec(int32_t ind);
ElemHead* GetPictObjRec(int32_t ind);
ElemHead* GetCutPlaneRec(int32_t ind);
ElemHead* GetCameraRec(int32_t ind);
ElemHead* GetCamSetRec(int32_t ind);
ElemHead* GetVirtSyRec(int32_t ind);
ElemHead* GetGroupRec(int32_t ind);

// By type code; null for a code outside 10..45.
ElemHead* GetElemRec(ElemTypeCode typeCode, int32_t ind);

// The place of wall node `node` of the current tables. The first form is false (leaving *out as it
// was) for an index outside 1..count, the second gives the origin then. A deleted node keeps its place
// and is answered like a live one: walls of any state still name it.
bool NodePos(int32_t node, Coord* out);
Coord NodePos(int32_t node);
// As NodePos, but a deleted or free node (state 0 or below) is answered like one outside the table:
// for the snaps and edits that look at live elements only.
bool LiveNodePos(int32_t node, Coord* out);
Coord LiveNodePos(int32_t node);
// GetElemRec with the type's record size (GetElemRecSize) in one look-up, for the drawers' prologue.
const ElemHead* GetElemRecSized(ElemTypeCode typeCode, int32_t ind, int32_t* recSize);
// The block, count and record size of a type's current table, for reading many records by index while
// no record is added or removed: record ind (1..count) lies at *block + (ind - 1) * recSize when the
// block is there. False for an unknown code.
bool GetElemTableView(ElemTypeCode typeCode, tb::Handle* block, int32_t* count, int32_t* recSize);
// The count of a type from counts; with counts null, the floor plan's saved counts when plan is true
// and another window's database is current, else the current counts. -1 for an unknown code.
int32_t GetElemCount(ElemTypeCode typeCode, const int32_t* counts, bool plan);

// The per-type old-to-new index maps of the copy and transform commands; null for an unknown code or
// while no map exists.
tb::Handle GetElemMarkHdl(ElemTypeCode typeCode);
void SetElemMarkHdl(ElemTypeCode typeCode, tb::Handle h);

// Floor-plan access for code that must see the floor plan while another window's database is current.
// While the floor plan (or no database) is current the live tables are read whatever useCurrent says:
// the saved copies are only up to date while another database is current.
ElemHead* GetPlanWallRec(int32_t ind, bool useCurrent);
ElemHead* GetPlanWall2Rec(int32_t ind, bool useCurrent);
ElemHead* GetPlanColuRec(int32_t ind, bool useCurrent);
ElemHead* GetPlanDoorRec(int32_t ind, bool useCurrent);
ElemHead* GetPlanWindRec(int32_t ind, bool useCurrent);
ElemHead* GetPlanSymbRec(int32_t ind, bool useCurrent);
ElemHead* GetPlanLightRec(int32_t ind, bool useCurrent);
ElemHead* GetPlanCeilRec(int32_t ind, bool useCurrent);
ElemHead* GetPlanOldRoofRec(int32_t ind, bool useCurrent);
ElemHead* GetPlanNewRoofRec(int32_t ind, bool useCurrent);
ElemHead* GetPlanCutPlaneRec(int32_t ind, bool useCurrent);
ElemHead* GetPlanNodeRec(int32_t ind, bool useCurrent);
ElemHead* GetPlanGroupRec(int32_t ind, bool useCurrent);
// By type code for 10-17, 24, 42, 43, 44 and 45; null for other codes.
ElemHead* GetPlanElemRec(ElemTypeCode typeCode, int32_t ind, bool useCurrent);
int32_t GetPlanElemUnId(ElemTypeCode typeCode, int32_t ind);

// Search by unique id: the first live record (state > 0) of records 1..count whose unId is the key.
ElemHead* FindRecByUnId(tb::Handle h, int32_t recSize, int32_t count, int32_t unId, int32_t* ind);
ElemHead* FindRoomByUnId(int32_t unId, int32_t* ind, tb::Handle h, int32_t count);
ElemHead* FindDimElemByUnId(int32_t unId, int32_t* ind, tb::Handle h, int32_t count);
ElemHead* FindLevDimByUnId(int32_t unId, int32_t* ind, tb::Handle h, int32_t count);
ElemHead* FindAngDimByUnId(int32_t unId, int32_t* ind, tb::Handle h, int32_t count);
ElemHead* FindRadDimByUnId(int32_t unId, int32_t* ind, tb::Handle h, int32_t count);
ElemHead* FindElemByUnId(ElemTypeCode typeCode, int32_t unId, int32_t* ind);
ElemHead* FindPlanElemByUnId(ElemTypeCode typeCode, int32_t unId, int32_t* ind);
ElemHead* FindAnyElemByUnId(int32_t unId, ElemTypeCode* typeCode, int32_t* ind, int16_t elemClass);
ElemHead* FindPlanAnyElemByUnId(int32_t unId, ElemTypeCode* typeCode, int32_t* ind, int16_t elemClass);
// A library-part element by unique id: kind 2 Door, 3 Wind, 4 Light, 5 Symb, then Room; other kinds
// Symb, Door, Wind, Light, Room. Sets *story and fills storyName (zero-terminated, at least 32 bytes)
// with the story's text; null when nothing matches.
ElemHead* FindOpeningByUnId(int32_t unId, int16_t kind, int16_t* story, char* storyName);
// The CutPlane of a section window (ids from 15000) in the floor plan, a live one preferred, else the
// last deleted one; name (at least 32 bytes) receives the window title, empty when none is found.
ElemHead* FindCutPlaneOfWin(int16_t winId, char* name);

// Slot allocation: the index of a zeroed record, or 0 on failure (after an alert).
int32_t NewElemInd(tb::Handle h, int32_t recSize, int32_t* count, int32_t* hint);
int32_t NewNodeInd();
int32_t NewWallInd();
int32_t NewWall2Ind();
int32_t NewColuInd();
int32_t NewGableInd();
int32_t NewWindInd();
int32_t NewDoorInd();
int32_t NewSymbInd();
int32_t NewLightInd();
int32_t NewCeilInd();
int32_t NewOldRoofInd();
int32_t NewRoomInd();
int32_t NewNewRoofInd();
int32_t NewLabelInd();
int32_t NewDimInd();
int32_t NewDimElemInd();
int32_t NewLevDimInd();
int32_t NewRadDimInd();
int32_t NewAngDimInd();
int32_t NewElDimInd();
int32_t NewWinDimInd();
int32_t NewNoteInd();
int32_t NewWordInd();
int32_t NewHatchInd();
int32_t NewLineInd();
int32_t NewArcInd();
int32_t NewCircInd();
int32_t NewSplineInd();
int32_t NewArrowInd();
int32_t NewHotInd();
int32_t NewPictObjInd();
int32_t NewCutPlaneInd();
int32_t NewCameraInd();
int32_t NewCamSetInd();  // always appends
int32_t NewVirtSyInd();
int32_t NewGroupInd();
// New<Type>Ind by type code; 0 for an unknown code.
int32_t NewElemIndOfType(ElemTypeCode typeCode);

// Makes room for byteCount / recSize more zeroed records at the end of a table; returns the index of
// the first new one (the count unchanged when byteCount is below 1), or 0 on failure after an alert.
int32_t GrowElemTable(tb::Handle h, int32_t byteCount, int32_t recSize, int32_t* count);
// The same on the current table of a type, and as a per-type callback for the plan-file reader.
using GrowElemTableProc = int32_t (*)(int32_t byteCount);
int32_t GrowElemTableOfType(ElemTypeCode typeCode, int32_t byteCount);
GrowElemTableProc GetGrowElemTableProc(ElemTypeCode typeCode);

// Type classes: 1 construction, 2 drafting, 3 dimensions; any other class admits every code.
bool IsElemTypeInClass(ElemTypeCode typeCode, int16_t elemClass);
