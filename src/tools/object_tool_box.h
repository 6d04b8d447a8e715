// The 2D box of a placed library-part element (an object or a lamp) as the object tool uses it: the
// box's placed corners, the input of its opposite corner, and the resizing of the element so that its
// box spans two points.
#pragma once

#include <cstdint>

#include "database/record_layouts.h"
#include "geom/geom_types.h"

// The placed corners of the element's 2D box (rec, or the table's record ind when rec is null);
// false when its part has no 2D box.
bool GetLibElemBox2D(int32_t ind, const Symb* rec, int16_t kind, Coord corners[4]);

// Asks the point opposite from on the element's box, with the rubber rectangle in the element's
// direction. False when the input was cancelled.
bool InputLibElemBoxCorner(int32_t ind, int16_t kind, Coord from, Coord* corner);

// Scales the record so that its box spans from and corner along and across its direction, and moves
// it so that the box lies between them. False (the record unchanged) when it has no box or the two
// points lie within 0.0001 of each other along or across its direction.
bool FitSymbToBox(Symb* rec, int32_t ind, int16_t kind, Coord from, Coord corner);
// FitSymbToBox on the table's record, which is stored with its extent. False when nothing changed.
bool ResizeLibElemToBox(int32_t ind, int16_t kind, Coord from, Coord corner);
