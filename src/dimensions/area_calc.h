// The written-out area calculation of rooms: for each room a block on a calculation sheet with four
// header lines, a scaled drawing of the room polygon cut into lettered pieces, one formula line per
// piece and per arc segment, and a total line. The same computation runs without output (quiet) for
// the area of a room as the sum of its rounded pieces.
//
// Sheet coordinates run x to the right and y upward; blocks grow downward, so the y values on the
// sheet are negative. Items of pieces and formulas are made hidden and shown only when the room's
// pieces add up to its area; header lines and the room outline are shown at once.
#pragma once

#include <cstdint>
#include <vector>

#include "database/record_layouts.h"
#include "dimensions/room_sort.h"
#include "geom/geom_types.h"
#include "platform/toolbox/types.h"

struct SheetText {
  uint8_t pen;      // always 1
  int16_t anchor;   // 0 left-aligned text, 1 centred label
  int32_t textOffs; // into the character buffer (zero-terminated)
  Coord pos;
  double size;      // textHeight x 10
  uint8_t shown;
};
static_assert(sizeof(SheetText) == 40);

struct SheetLine {
  uint8_t pen;       // style code: 1 an edge on the room outline, 4 a dividing edge inside the room
  int16_t lineType;  // the same code
  Coord beg;
  Coord end;
  uint8_t shown;
};
static_assert(sizeof(SheetLine) == 48);

struct SheetArc {
  uint8_t pen;  // 1
  int16_t lineType;
  double radius;
  Coord beg;  // the arc runs counter-clockwise from beg to end
  Coord end;
  Coord centre;
  uint8_t shown;
};
static_assert(sizeof(SheetArc) == 72);

struct AreaCalcSheet {
  double headerHeight = 2.5;
  double roomGap = 1.0;
  double lineGap = 0.2;
  double textHeight = 0.25;
  double maxDrawWidth = 10.0;
  double maxDrawHeight = 10.0;
  double drawScale = 1.0;
  double formulaX = 11.0;
  double textCursor = 0.0;
  double blockCursor = 0.0;
  double bandEnd = 0.0;
  double savedBandEnd = 0.0;
  double drawHeight = 0.0;
  double drawBottom = 0.0;
  int32_t nLines = 0, nArcs = 0, nTexts = 0;
  int32_t charsUsed = 0;
  int32_t savedBandCount = 0;
  tb::Handle arcItems = nullptr, lineItems = nullptr, textItems = nullptr, chars = nullptr;
};

// The sheet of a run (its item lists empty), and its release. NewAreaCalcSheet also empties the band
// list.
AreaCalcSheet* NewAreaCalcSheet();
void DisposeAreaCalcSheet(AreaCalcSheet** sheet);
// The sheet that non-quiet calculations write into (none: they write nothing).
void SetCurAreaCalcSheet(AreaCalcSheet* sheet);

// The band ends of the sheet (one per finished room, flag 1): distances from the previous end.
void ResetSheetBreaks();
int32_t SheetBreakCount();
double SheetBreakDist(int32_t i);  // 0-based
uint8_t SheetBreakFlag(int32_t i);


// The marked rooms (marks[i] non-zero for room i, 1 .. markCount - 1), their quantities renewed, in
// the order of the calculation: by story, category code and room number (storyFirst), or by category
// code, story and room number. Room numbers compare as numbers when both are whole numbers, else as
// texts without case. False when the user broke off (out then holds the rooms collected so far).
bool CollectCalcRooms(const uint8_t* marks, int32_t markCount, std::vector<RoomSortItem>* out, bool storyFirst);

// The calculation of one room; its total area (0 when the polygon cannot be read).
double CalcAreaSteps(const Room* room, bool quiet);

// True when contour k (0-based; points ends[k] .. ends[k + 1] - 1 of the 0-based coordinates) runs the
// standard way: counter-clockwise for the outline, clockwise for a hole. Arcs are named by their
// 1-based begin index; with closed clear the edge back to the first point is added.
bool IsStdContourOrient(int32_t k, const int32_t* ends, const Coord* coords, int32_t nArcs, const PolyArc* arcs,
                        bool closed);

// The label of piece n: A .. Z, AA .. ZZ, then "*".
void PieceLetter(int32_t n, char* out);
// The number of decimals of the calculation (1 .. 20, else 2) from its texts.
int16_t AreaCalcDecimals();
