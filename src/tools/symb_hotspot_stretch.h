// Stretching a placed object, lamp or virtual symbol by one of its symbol's hotspots: the hotspot
// that lies exactly the symbol's width away along its local x axis and the one exactly its depth away
// along its local y axis are the opposites; the size factors change so that the box between the
// grabbed hotspot and them follows the dragged point. Kinds: 3 object, 4 lamp, 5 virtual symbol.
// Hotspot indices are 0-based into the symbol's hotspot list; a negative index means none.
#pragma once

#include <cstdint>

#include "database/record_layouts.h"
#include "geom/geom_types.h"

// The failure marker of a hotspot position is x = 1e9; a position whose x lies above this has none.
constexpr double kHotspotFailMark = 1e9;
constexpr double kHotspotFailX = 9.9e8;

// A model point into the instance's own frame (position subtracted, turned back by its angle, x
// negated when mirrored) and back.
void ToSymbLocal(const Symb* rec, Coord* pt);
void SymbLocalToModel(const Symb* rec, Coord* pt);

// The hotspot equal to pt (pt3D's x and y when given) and its x- and y-opposites; true when either
// opposite exists.
bool FindStretchHotspots(int32_t ind, int16_t kind, Coord pt, const Coord3D* pt3D, int16_t* grabbed, int16_t* xOpp,
                         int16_t* yOpp);
// The stretch rectangle's local corners p1 (the grabbed hotspot) and p2 (the opposites, or the box's
// range on an axis without one), its four model corners and the fixed point (model). False when an
// index lies outside the hotspot list or none can be fetched.
bool GetSymbStretchBox(int32_t ind, int16_t kind, int16_t grabbed, int16_t xOpp, int16_t yOpp, Coord rect[2],
                       Coord corners[4], Coord* fixed, bool swapEnds);
// The grabbed hotspot's model position, with its x (y) replaced in the instance's frame by the
// x-opposite's (y-opposite's) when given; x = kHotspotFailMark on failure.
Coord GetSymbHotspotPos(Coord* out, int16_t kind, int32_t ind, int16_t grabbed, int16_t xOpp, int16_t yOpp);
// Resizes and moves the stored instance so that the moving hotspot lands on newPt; false, nothing
// stored, when a size factor would fall below 0.0001 or the hotspot cannot be fetched.
bool StretchSymbByHotspot(int32_t ind, int16_t kind, int16_t grabbed, int16_t xOpp, int16_t yOpp, Coord newPt,
                          bool swapEnds);

// The input of the point a grabbed hotspot goes to: a box input with guide lines through the fixed
// point, or a one-axis input when an opposite is missing.
struct SymbHotspotInput {
  Coord clicked;
  int16_t grabbed, xOpp, yOpp;
  Coord out;
};
bool DragSymbHotspot(int32_t ind, int16_t kind, SymbHotspotInput* input);

// The hotspots of the instance in model coordinates (the placement point when its symbol has none);
// false when the element is missing.
bool FetchSymbHotspots(int32_t ind, int16_t kind, Coord** pts, int32_t* count);
