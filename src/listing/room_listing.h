// The room listing: one block per listed room (name, number, the values its parameters hold, its
// property components, the walls, doors and windows and objects around it, equal ones merged with a
// count), group headings by story and room category, a summary after each group and at the end, and
// tables of the room areas by category and story. It goes into the room list window (kind 38, a
// text window) or, as spreadsheet text, into a file; it shares the output channel of the element
// listing (listing/list_output.h, listing/list_cells.h) and its scope rules (listing/list_state.h).
//
// Every writer exists in a window form (texts at the character columns of the run's layout values)
// and a file form (texts in numbered cells of a row: 0 major heading, 1 minor heading, 2 room name,
// 3 section label, 4 label, 5 value, 6 unit). Labels are items of string list 411; the layout values
// and the decimals codes come from string list 412.
#pragma once

#include <cstdint>

#include "database/record_layouts.h"
#include "dimensions/room_quant.h"
#include "dimensions/room_sort.h"
#include "platform/toolbox/types.h"
#include "platform/toolbox/windows.h"

constexpr int16_t kRoomListWinKind = 38;
constexpr int16_t kRoomListTexts = 411;
constexpr int16_t kRoomListLayouts = 412;

// Decimals codes of the run (the number of decimals of a value's text).
enum RoomListDecimals : int16_t {
  kRlDecBaseLevel = 0,
  kRlDecFloorThick,
  kRlDecHeight,
  kRlDecArea,
  kRlDecPerim,
  kRlDecHolePerim,
  kRlDecWallPerim,
  kRlDecWallSurf,
  kRlDecDoorSurf,
  kRlDecDoorWidth,
  kRlDecWindSurf,
  kRlDecWindWidth,
  kRlDecComps,
  kRlDecWalls,
  kRlDecOpenings,
  kRlDecObjects,
  kRlDecCount
};
// Layout values of the run: five character columns and the area tables' geometry.
enum RoomListLayout : int16_t {
  kRlHeadCol = 0,
  kRlLabelCol,
  kRlSubLabelCol,
  kRlValueCol,
  kRlUnitCol,
  kRlTableOffset,
  kRlTableWidth,
  kRlStoriesPerSlice,
  kRlTableDecimals,
  kRlLayoutCount
};

// One summed component of the totals tables.
struct CompTotal {
  char name[32];
  char unit[32];
  double quantity;
};
static_assert(sizeof(CompTotal) == 72);

// The record of one running room listing; CurRoomListRun() is nil between runs.
struct RoomListRun {
  int32_t groupRooms;  // rooms listed since the last group summary
  int32_t groupTotalsCount, groupTotalsCap;
  int32_t runRooms;
  int32_t runTotalsCount, runTotalsCap;
  int16_t firstStory, lastStory;
  int16_t curStory, curCategory;  // the group key of the rooms listed last
  int16_t catSlots;               // the highest room category index + 1
  int16_t storyCount;
  int16_t decimals[kRlDecCount];
  int16_t layout[kRlLayoutCount];
  char unitVolume[12], unitArea[12], unitLength[12], unitCount[12];
  char storyHeading[256], catHeading[256];
  uint8_t toFile;  // 1: spreadsheet text into a file, 0: the list window
};
RoomListRun* CurRoomListRun();
// The run's two CompTotal tables (handles of CompTotal records; nil between runs).
tb::Handle RoomGroupTotals();
tb::Handle RoomRunTotals();
// The run's settings flag n (the settings of RoomListOpts).
bool RoomRunFlag(int16_t n);

// ---- The run ----
// Lists the rooms of the current scope into the room list window (opened, owned by the plan window,
// when there is none).
void RunRoomListWindow();
// Brings the room list window forward; lists anew when there is none or its contents are outdated.
void ShowRoomListWindow();
// Writes the room listing as spreadsheet text into a file of that name (length-prefixed) in the
// folder; an old file of that name is replaced only by a whole listing. False when nothing was
// written.
bool ExportRoomListText(const unsigned char* fileName, int16_t vRefNum, int32_t dirID);
void RunRoomListing(bool toFile, tb::WindowPtr textWin);
void ListMarkedRooms(tb::WindowPtr textWin);
bool BeginRoomListRun(tb::WindowPtr textWin, int16_t fileRef);
void EndRoomListRun();
void LoadRoomListLayout();
// count numbers of item (item + 1 with imperial length units) of string list listId into out,
// separated by commas, a "#" ending the list. False when fewer were found or one lies outside int16.
bool ReadIntList(int16_t listId, int16_t item, int16_t count, int16_t* out);
void StartRoomListOutput(tb::WindowPtr textWin);
void WriteRoomListHeading(const char* name);
// The area table's cell count, 0 when it would pass kRoomAreaCellsMax.
constexpr int64_t kRoomAreaCellsMax = int64_t{1} << 22;
int64_t RoomAreaCells(int32_t catSlots, int32_t storyCount);

// ---- A room's block ----
void ListRoomBlock(int32_t room);
void PutRoomBlockCells(int32_t room);
void ListRoomProps(int32_t partIndex, const Room* room, int32_t roomIndex);
void PutRoomPropCells(int32_t partIndex, const Room* room, int32_t roomIndex);
void ListRoomWalls(const Room* room);
void PutRoomWallCells(const Room* room);
void ListRoomOpens(const Room* room);
void PutRoomOpenCells(const Room* room);
void ListRoomObjs(const Room* room);
void PutRoomObjCells(const Room* room);
// Sums a component into a totals table (by its name without case; a new entry at the end, the table
// grown 10 entries at a time). False when the table could not grow (nothing added).
bool AddCompTotal(tb::Handle table, int32_t* count, int32_t* capacity, const char* name, const char* unit,
                  double quantity);
// The surface of a wall part: the wall's quantities over the part's range.
double CalcWallPartSurf(const RoomWallPart& part);
// The distance of an opening from the room side of its wall and whether it opens to the room side.
void GetOpeningRoomSide(const Wind* opening, const RoomOpening& entry, double* value, bool* flag);

// Line writers (window) and row writers (file); item: the label's item of string list 411.
void PutRoomHeadLine(int16_t item);
void PutRoomCountLine(int16_t item, int32_t n);
void PutRoomCountCells(int16_t item, int32_t n);
void PutRoomLengthLine(int16_t item, double length);
void PutRoomLengthCells(int16_t item, double length);
void PutRoomAreaLine(int16_t item, double area);
void PutRoomAreaCells(int16_t item, double area);
void PutRoomTextLine(int16_t item, const char* text);
void PutRoomTextCells(int16_t item, const char* text);
// kind: 0 number without unit, 1 length, 2 area, 3 volume, 4 number with the count unit; code: a
// decimals code (its value modulo 10 is used), -1 for 0 decimals.
void PutRoomParLine(int16_t item, int16_t parIndex, tb::Handle pars, int16_t kind, int16_t code);
void PutRoomParCells(int16_t item, int16_t parIndex, tb::Handle pars, int16_t kind, int16_t code);

// ---- Headings, summaries and area tables ----
void PutStoryHeading(int16_t story);
void PutCategoryHeading(const RoomSortItem* item);
void PutRoomGroupSum();
void PutRoomGroupSumCells();
void PutRoomListSum();
void PutRoomListSumCells();
// table: category slots x story count doubles of the run.
void PutRoomAreaTables(const double* table);
void PutRoomAreaSlice(const double* table, int16_t firstStory, int16_t n, bool withTotal);
void PutRoomAreaTableCells(const double* table);
void PutCompTotals(tb::Handle table, int32_t count);
void PutCompTotalCells(tb::Handle table, int32_t count);
// The story's column title: its name, or its display number and item 8 when it has none.
void RoomAreaStoryTitle(int16_t story, char* out);
