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

int ComparePt2DX(const Coord* a, const Coord* b);
int ComparePt2DY(const Coord* a, const Coord* b);
int SortCrossX(const void* a, const void* b);
int SortCrossY(const void* a, const void* b);

// Reconnects the chains so that each chain, on reaching an exit crossing, goes on at the entry
// crossing that comes next along the cut line in the direction the kept boundary runs there. The list
// is rebuilt in a new block of capacity entries, the old block released (DisposeBlock) and count
// updated. flag is set when crossings coincide or cannot be paired; when they cannot be paired the
// chains are left as they were (and a message reported). Returns 0, or -1111 when memory is short (the
// list is then unchanged).
int16_t RepairConcaveCut2D(int32_t capacity, int32_t* count, int32_t** links, const Coord* points,
                      int32_t nExits, int32_t nEnds, uint8_t* flag, CrossCompareProc compare,
                      CrossSortProc sortCompare);
