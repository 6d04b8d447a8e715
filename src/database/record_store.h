// Storing element records: whole records with Put<Type>Rec, single fields in place with
// Set<Type>Field, both keeping the header consistent (tag, size, own index, creating member, checksum
// and, while stamping is on, the modification time). Also the unique element ids, the checksum checks
// and repairs of the database check and the plan-file reader, and the developer diagnostics sink.
//
// The checksum covers the record from offset 8 (the tag) to its recSize rounded down to a multiple of
// 4, so the state byte and the modification time may change without invalidating it. Walkers over
// stored tables never sum past the table's own record size, whatever a damaged recSize field says;
// the single-record calls never past 400 bytes (the largest record), so check records read from a
// file through the table walkers.
//
// A store or field change with a bad index writes into DummyElemRec and has no effect on the plan.
#pragma once

#include <cstdint>

#include "database/elem_head.h"
#include "database/record_layouts.h"
#include "platform/toolbox/types.h"

// ElemFieldCode: the thousands digit is the action, the rest names the field.
enum : int16_t {
  kFieldSet = 1,
  kFieldClear = 2,
  kFieldAdd = 3,
  kFieldIncr = 4,
  kFieldDecr = 5,
};

// Whole records. The caller's record is stamped and copied into slot ind (unless it is the slot);
// the result is the record in its table.
Node* PutNodeRec(int32_t ind, Node* rec);
Wall* PutWallRec(int32_t ind, Wall* rec);
Wall2* PutWall2Rec(int32_t ind, Wall2* rec);
Colu* PutColuRec(int32_t ind, Colu* rec);
Gable* PutGableRec(int32_t ind, Gable* rec);
Ceil* PutCeilRec(int32_t ind, Ceil* rec);
OldRoof* PutOldRoofRec(int32_t ind, OldRoof* rec);
NewRoof* PutNewRoofRec(int32_t ind, NewRoof* rec);
Room* PutRoomRec(int32_t ind, Room* rec);
Label* PutLabelRec(int32_t ind, Label* rec);
Dim* PutDimRec(int32_t ind, Dim* rec);
DimElem* PutDimElemRec(int32_t ind, DimElem* rec);
LevDim* PutLevDimRec(int32_t ind, LevDim* rec);
RadDim* PutRadDimRec(int32_t ind, RadDim* rec);
AngDim* PutAngDimRec(int32_t ind, AngDim* rec);
ElDim* PutElDimRec(int32_t ind, ElDim* rec);
WinDim* PutWinDimRec(int32_t ind, WinDim* rec);
Note* PutNoteRec(int32_t ind, Note* rec);
Word* PutWordRec(int32_t ind, Word* rec);
Hatch* PutHatchRec(int32_t ind, Hatch* rec);
Line* PutLineRec(int32_t ind, Line* rec);
Arc* PutArcRec(int32_t ind, Arc* rec);
Circ* PutCircRec(int32_t ind, Circ* rec);
Spline* PutSplineRec(int32_t ind, Spline* rec);
Arrow* PutArrowRec(int32_t ind, Arrow* rec);
Hot* PutHotRec(int32_t ind, Hot* rec);
PictObj* PutPictObjRec(int32_t ind, PictObj* rec);
CutPlane* PutCutPlaneRec(int32_t ind, CutPlane* rec);
Camera* PutCameraRec(int32_t ind, Camera* rec);
CamSet* PutCamSetRec(int32_t ind, CamSet* rec);
Group* PutGroupRec(int32_t ind, Group* rec);
// kind 2 stores a window (Wind table, kind byte 2), any other kind a door (Door table, kind byte 1).
Wind* PutWindDoorRec(int32_t ind, Wind* rec, int16_t kind);
// kind 3 object (Symb), 4 lamp (Light), 5 virtual symbol (VirtSy), written into the kind byte too;
// any other kind stores nothing and gives null.
Symb* PutSymbKindRec(int32_t ind, Symb* rec, int16_t kind);
// Stores a CutPlane into the floor plan's table (through the saved tables while another window's
// database is current), stamping the time only when stamp is true.
CutPlane* PutPlanCutPlaneRec(int32_t ind, CutPlane* rec, bool stamp);

// A node's place changed through a copy of its record, stored as a whole (stamped, its check word
// and the wall index updated): false, nothing written, for an index outside the node table.
bool SetNodePos(int32_t node, Coord pos);

// Single fields. value points to the new value (not read for clear, increment and decrement codes).
void SetNodeField(int32_t ind, int16_t code, const void* value);
void SetWallField(int32_t ind, int16_t code, const void* value);
void SetWall2Field(int32_t ind, int16_t code, const void* value);
void SetColuField(int32_t ind, int16_t code, const void* value);
void SetGableField(int32_t ind, int16_t code, const void* value);
void SetCeilField(int32_t ind, int16_t code, const void* value);
void SetOldRoofField(int32_t ind, int16_t code, const void* value);
void SetNewRoofField(int32_t ind, int16_t code, const void* value);
void SetRoomField(int32_t ind, int16_t code, const void* value);
void SetLevDimField(int32_t ind, int16_t code, const void* value);
void SetRadDimField(int32_t ind, int16_t code, const void* value);
void SetAngDimField(int32_t ind, int16_t code, const void* value);
void SetElDimField(int32_t ind, int16_t code, const void* value);
void SetDimElemField(int32_t ind, int16_t code, const void* value);
void SetWinDimField(int32_t ind, int16_t code, const void* value);
void SetHatchField(int32_t ind, int16_t code, const void* value);
void SetNoteField(int32_t ind, int16_t code, const void* value);
void SetLabelField(int32_t ind, int16_t code, const void* value);
void SetWordField(int32_t ind, int16_t code, const void* value);
void SetHotField(int32_t ind, int16_t code, const void* value);
void SetLineField(int32_t ind, int16_t code, const void* value);
void SetArcField(int32_t ind, int16_t code, const void* value);
void SetCircField(int32_t ind, int16_t code, const void* value);
void SetSplineField(int32_t ind, int16_t code, const void* value);
void SetPictObjField(int32_t ind, int16_t code, const void* value);
void SetCameraField(int32_t ind, int16_t code, const void* value);
void SetCamSetField(int32_t ind, int16_t code, const void* value);
void SetWindDoorField(int32_t ind, int16_t code, const void* value, int16_t kind);
// kind 3 Symb, 4 Light, 5 VirtSy, 6 Room; any other kind changes nothing.
void SetSymbKindField(int32_t ind, int16_t code, const void* value, int16_t kind);
// Any type by its code (the shared-project mark 1245 on every type, and the type's own fields).
void SetElemField(ElemTypeCode typeCode, int32_t ind, int16_t code, const void* value);

// Checksums.
uint16_t CalcElemCheckSum(const void* rec);
uint16_t CalcSwappedCheckSum(const void* rec);
bool IsElemCheckSumOK(const void* rec);
void UpdElemCheckSum(void* rec, bool stamp);
void UpdTableCheckSums(tb::Handle h, int32_t recSize, int32_t count, bool renumber);
void UpdAllCheckSums(bool renumber);
// Counts and repairs wrong checksums of all tables, then of the record heap and the attributes;
// stop (may be null) is cleared first and set when pending input cut the check short.
int32_t CheckElemCheckSums(uint8_t* stop, bool attrArg);
int32_t ReportCorruptElems(tb::Handle h, int32_t recSize, int32_t count, const char* typeName,
                           uint8_t* stop);
void UpdRangeCheckSums(tb::Handle h, int32_t recSize, int32_t offset, int32_t length);
int32_t CountBadCheckSums(tb::Handle h, int32_t recSize, int32_t offset, int32_t length,
                          bool swapped);
void StampAllRecords();
void StampTableRecords(tb::Handle h, tb::OSType tag, int32_t recSize, int32_t count);

// Time stamps.
void UpdStampTime();
uint32_t GetStampTime();
void TimeStampOn();
void TimeStampOff();
bool IsTimeStampOn();

// Unique element ids: 0 while the counter is 0 and in windows of kinds 21, 23 and 24; local ids in
// section windows; in a shared project the member's id range, and 0 (after an alert) once the range
// is used up.
int32_t GetNewUnId();
// The current member's unique-id range in a shared project: ids are handed out from the first block,
// then the second. The shared-project code sets it; GetNewUnId advances it.
struct MemberIdRange {
  int32_t current;    // the last id handed out
  int32_t end1;       // last id of the first block
  int32_t start2;     // first id of the second block
  int32_t end2;       // last id of the second block
};
MemberIdRange* GetMemberIdRange();
int32_t GetUnIdCounter();
void SetUnIdCounter(int32_t counter);
int32_t GetSectIdCounter();
void SetSectIdCounter(int32_t counter);

// Creates an Arrow from a 120-byte template whose first byte is the arrow kind 1..3; its index, or 0.
int32_t NewArrowFromLine(const void* templ, bool swapEnds);
// Creates a camera set of the kind and makes it the current one; its index, or 0.
int32_t NewCamSet(int16_t kind);

// The story context that stores read, filled by the stories module: the current story and the
// current camera set. Until it is set the story is 0 and the camera set is not recorded.
struct StoryHooks {
  int16_t (*curStory)();
  void (*setCurCamSet)(int32_t camSet);
};
void SetStoryHooks(const StoryHooks& hooks);

// The developer diagnostics sink: takes a zero-terminated text, discards it and returns true.
bool WriteDebugMsg(const char* text);
