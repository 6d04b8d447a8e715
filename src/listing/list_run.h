// The record of one running element listing (or plan-dump property run): the current element's
// quantities, the settings copy, the value arrays of the story being collected, the component
// summary, the unit texts and the column layout. It lives in memory only, from the start of a run to
// its end; CurListRun() is nil between runs.
//
// The fields here are those the output, column layout and value-array services use; the run itself,
// the collection and the grouping fill the rest.
#pragma once

#include <cstdint>

#include "listing/list_settings.h"
#include "platform/toolbox/types.h"

// Story keys of the listings.
constexpr int16_t kAllStoriesKey = -32001;
constexpr int16_t kStorySumKey = -32002;
constexpr int16_t kRunSumKey = -32003;

// The quantities of the element being collected.
struct CurElemQty {
  double q0, q1, q2, q3, q4, q5;
  int32_t q6;
  double q7;
};

// The values of one group of walls (a record of the wall value array).
struct WallVals {
  int32_t key;       // the first wall of the group
  int16_t story;
  int32_t pairPos;   // scratch file position of the group's property items, 0 none
  int32_t count;     // walls in the group
  int32_t windows, doors, columns;
  double surfaceA, surfaceB;  // the two faces after deductions
  double length;              // the mean of the two face lengths
  double lengthA, lengthB;
  double sideSurface1, sideSurface2;  // the faces ordered by the wall's side flag
  double volume;
  double windowsSurface, doorsSurface;
};

// The values of one group of columns.
struct ColuVals {
  int32_t key;
  int16_t story;
  int32_t corePairPos;
  int32_t veneerPairPos;
  int32_t count;
  double coreSurface, veneerSurface, coreVolume, veneerVolume;
};

// The values of one group of doors or of windows (one array for both).
struct OpeningVals {
  int32_t key;
  int16_t story;
  int16_t kindCode;  // 5 window, 6 door
  int32_t pairPos;
  int16_t wallLayer;
  int32_t libInd;
  int32_t count;      // openings whose side flag is 0
  int32_t countSide;  // openings whose side flag is set
  double wallThick;
};

// The values of one group of objects or of lamps (one array for both).
struct ObjectVals {
  int32_t key;
  int16_t story;
  int16_t kindCode;  // 7 object, 8 lamp
  int32_t pairPos;
  int32_t count;
  int32_t libInd;
  double width, depth;  // the plan size
};

// The values of one group of slabs or of new roofs.
struct SlabVals {
  int32_t key;
  int32_t count;
  int16_t story;
  int32_t pairPos;
  int32_t segments;
  int32_t holes;
  double area, volume, perimeter, holesPerimeter, holesArea;
};
using NewRoofVals = SlabVals;

struct OldRoofVals {
  int32_t key;
  int32_t count;
  int16_t story;
  int32_t pairPos;
  double area, volume, perimeter;
};

// A fill's group keeps copies of the fields its grouping compares.
struct FillVals {
  int32_t key;
  int32_t count;
  int16_t story;
  int16_t layer;
  int32_t pairPos;
  int16_t fillInd;
  int16_t pen;
  int32_t unId;
  int32_t labelInd;
  char idText[16];
  double area, perimeter;
  int32_t segments;
  int32_t holes;
  double holesPerimeter, holesArea;
};

// The walls joined to each wall, gathered once for the run (listing/wall_val_qty.h).
struct WallJoinIndex;

// One entry of the component summary: a component name's sums within the story and over the run.
struct CompSum {
  int16_t storyKey;  // the story in which it was last counted; kStorySumKey after a story ended
  int16_t listCode;
  double storyQty;
  double totalQty;
  double storyQty2;  // the second story quantity, behind the total
  char name[32];
  char unit[32];
};

// A growable array of fixed-size records: a handle of bytes, its record count and capacity.
struct ListValArray {
  tb::Handle data;
  int32_t count;
  int32_t capacity;
};

// The value arrays in their fixed order.
enum ListValKind : int32_t {
  kWallValArr = 0,
  kColuValArr,
  kOpeningValArr,
  kObjectValArr,
  kFillValArr,
  kSlabValArr,
  kNewRoofValArr,
  kOldRoofValArr,
  kListValArrCount
};

// The column layout tables in their fixed order.
enum ListColTable : int32_t {
  kWallCols = 0,
  kColuCols,
  kOpeningCols,
  kFillCols,
  kSlabCols,
  kRoofCols,
  kCompSumCols,
  kPropLineCols,
  kListColTableCount
};
constexpr int32_t kListColEntries = 13;

constexpr int32_t kListKeyFiles = 5;  // walls, columns, fills, slabs, roofs

struct ListRun {
  CurElemQty curQty;
  ListSettings sets;                  // the settings copy of the run
  uint8_t toFile;                     // 1: spreadsheet text to a file, 0: the list window
  uint8_t keyFilePending[kListKeyFiles];
  tb::Handle keyFileTexts[kListKeyFiles];
  ListValArray vals[kListValArrCount];
  ListValArray compSums;              // CompSum records
  tb::Handle idList;                  // zero-terminated element IDs one after the other
  int32_t idCount;
  int32_t idUsed;                     // bytes used
  char unitVolume[12];
  char unitArea[12];
  char unitLength[12];
  char unitAngle[12];
  int16_t columns[kListColTableCount][kListColEntries];  // width x 10 + decimals
  int16_t storiesSummed;
  uint8_t propPartPresent[kListKeyFiles];
  uint8_t coluCore;                   // 1 while a column's core is handled, 0 for its veneer
  int16_t curKind;
  int32_t curLibInd;
  void* curElem;
  WallJoinIndex* wallJoins;           // nil until a wall's junctions are asked for
  // The item scratch file of the run (listing/list_items.h): its reference number (0 none), folder,
  // name (length-prefixed) and end position (the next write position; 0 before the first write).
  int16_t scratchRef;
  int16_t scratchVol;
  int32_t scratchDir;
  unsigned char scratchName[32];
  int32_t scratchEnd;
};

// The running listing's record, nil between runs.
ListRun* CurListRun();
void SetCurListRun(ListRun* run);
