// Laying out every loaded library part of a kind on the floor plan, so that the whole library can be
// looked at in one place: every object and lamp in a grid (Special menu item 24), every window and
// door each in a short straight wall of its own (item 25). Each placed element is its own undo step;
// an opening's wall is logged in the same step, so that one Undo takes both away.
#pragma once

#include <cstdint>

#include "database/record_layouts.h"
#include "geom/geom_types.h"
#include "platform/toolbox/types.h"
#include "settings/default_settings.h"
#include "settings/lib_settings_records.h"

// Where the next object or lamp goes. Rows break after every part number that is a multiple of 10
// (the row's tallest depth + 2 lower), blocks after every multiple of 100 (a new block right of the
// widest part so far + 3). The breaks go by the part number of a placed part: a skipped part moves
// nothing.
struct ObjCatalogueGrid {
  Coord p{0.0, 0.0};
  double rowHeight = 0.0;  // the tallest part of the row so far
  double widest = 0.0;     // the largest right edge seen
  double left = 0.0;       // the block's left edge
};
// Notes the part (number part, box width w and depth d) placed at g->p and moves g->p on.
void AdvanceObjGrid(ObjCatalogueGrid* g, int32_t part, double w, double d);
// The openings' rows: 8 to a row, each wall 1 after the previous one's end, rows 4 apart.
// count is the number of openings placed so far (this one included); wallEndX the new wall's end.
void AdvanceOpeningGrid(Coord* p, int32_t count, double wallEndX);

// The scale of a part's box (w, d) to its nominal sizes (a, b); 1.0 where the part keeps its size or
// a box side is 0.0001 or less.
void CatalogueScale(double w, double d, double a, double b, bool keepsSize, double* sx, double* sy);
// The wall thickness for an opening: l is the opening's depth across the wall, r the defaults' sill
// value, saved the wall tool's thickness.
double CatalogueWallThick(double l, double r, double saved, bool window);

// Menu items 24 and 25. Nothing without library parts; a beep when the floor plan is not in front.
void PlaceAllLibObjects();
void PlaceAllLibOpenings();

// One object (kind 3, tool 7) or lamp (kind 4, tool 8) of library part `part` with its box corner
// (x1, y1) at p, scaled by sx, sy, with the part's parameters. Its index, 0 when not placed.
int32_t PlaceLibObject(Coord p, const SymbSettings& defaults, int32_t part, tb::Handle parameters, int16_t tool,
                       int16_t kind, Coord boxCorner, double sx, double sy);
// A zeroed record with the defaults' pen, layer, settings bytes, mirror flag and sizes and the
// part's name as its ID text.
void FillObjFromDefaults(Symb* rec, const SymbSettings& defaults);
// A zeroed window or door record (kind 2 or 1) of library part `part` from the defaults.
void FillOpeningFromDefaults(Wind* rec, const OpeningSettings& defaults, int32_t part, int16_t kind);
// A straight wall from begin to end from the wall tool's settings; its index, 0 when none was made.
int32_t MakeCatalogueWall(Coord begin, Coord end);
// Stores the wall record between two new nodes at begin and end; its index, 0 on failure.
int32_t NewWallWithNodes(Wall* rec, Coord begin, Coord end);
