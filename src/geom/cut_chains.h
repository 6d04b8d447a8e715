// Tests of a box against cutting lines, and the reconnection of the chains that a polygon cut by a
// line leaves behind.
//
// A cutting line is a triple (a, b, c); a point is on the kept side when a*x + b*y - c < 0.00001.
// Chain lists are 1-based int32 arrays of point numbers; a 0 ends a chain and a negative entry marks
// an exit crossing (a point where a contour left the kept side). In a chain, each exit crossing is
// followed (cyclically) by an entry crossing, and the edge between the two runs along the cut line.
#pragma once

#include <cstdint>

#include "geom/geom_types.h"

// allIn = 1 when every corner of the box lies on the kept side of every line; allOut = 1 when, for
// some line, no corner does. Stops early once allIn is 0 and allOut is 1.
void PreclassifyBox2D(int32_t n, const double* lines, const Box* box, uint8_t* allOut, uint8_t* allIn);

// Counts the negative entries (exit crossings) and zero entries (chain ends) of links[1..count];
// true when count > 3 and there is more than one exit crossing.
bool NeedsCutRepair2D(int32_t count, const int32_t* links, int32_t* nExits, int32_t* nEnds);

// One crossing on the cut line, as the sort comparators see it.
struct CutCrossing {
  Coord pt;
  int32_t pos;   // list position
  int32_t exit;  // 1 exit crossing, 0 entry crossing
};

// Tolerance comparison of two crossings along the line (1e-10): -1, 0 or 1.
using CrossCompareProc = int (*)(const Coord* a, const Coord* b);
// Sort comparator over CutCrossing records.
using CrossSortProc = int (*)(const void* a, const void* b);

// A cut segment: the edge from an exit crossing to the list position that follows it in its chain
// (an entry crossing when the chains hold together), which runs along the cut line.
struct CutSegment2D {
  int16_t orient;  // 1 when the exit crossing comes first along the line
  int16_t kind;    // 0
  int32_t entry;   // the exit's list entry (negative)
  Coord first;     // the segment's end that comes first along the line
  Coord second;
};
static_assert(sizeof(CutSegment2D) == 40);

int ComparePt2DX(const Coord* a, const Coord* b);
int ComparePt2DY(const Coord* a, const Coord* b);
int SortCrossX(const void* a, const void* b);
int SortCrossY(const void* a, const void* b);
// Sort comparators over CutSegment2D records: by first point, then by second point in reverse (of
// two segments that start together, the longer one first).
int CompareCutSeg2DX(const void* a, const void* b);
int CompareCutSeg2DY(const void* a, const void* b);

// Makes the exit crossings at list positions posA and posB take over each other's successor in the
// successor table (each cut segment then leads into the other's chain). Both positions must hold
// exit crossings of list[1..n]; otherwise error (1, 134) is reported and -1 returned, nothing changed.
int16_t SwapCutLinks2D(int32_t n, const int32_t* list, int32_t* succ, int32_t posA, int32_t posB);

// Reconnects the chains so that each chain, on reaching an exit crossing, goes on at the entry
// crossing that comes next along the cut line in the direction the kept boundary runs there. The list
// The new pairing is applied as exchanges of successors between cut segments (SwapCutLinks2D),
// taken in the segments' order along the line (segCompare). The list
// is rebuilt in a new block of capacity entries, the old block released (DisposeBlock) and count
// updated. flag is set when crossings coincide or cannot be paired; when they cannot be paired the
// chains are left as they were (and a message reported). Returns 0, or -1111 when memory is short (the
// list is then unchanged).
int16_t RepairConcaveCut2D(int32_t capacity, int32_t* count, int32_t** links, const Coord* points,
                      int32_t nExits, int32_t nEnds, uint8_t* flag, CrossCompareProc compare,
                      CrossSortProc sortCompare, CrossSortProc segCompare);
