// The Info box's choices applied to the selected elements.
//
// A dozen choice controls of the Info box describe an element's own look (reference line of walls,
// arrows of lines, text alignment ...). After the palette has stored the new default it calls the
// matching edit here, which writes the value into every selected element of the tool's type that the
// user may change and whose value differs. Nothing is changed in place: each element is replaced by
// a copy carrying the new value, all inside one undo step named 500 plus the element's change code,
// so that one undo brings every old element back. Elements that may not be edited (layer, owner,
// reservation) or that belong to a group in force are skipped.
#pragma once

#include <cstdint>

#include "database/record_layouts.h"

// Whether a choice goes to the selection now: the floor plan is the current window, no point input
// and no long operation runs, and the selection is not empty.
bool InfoBoxEditAllowed();

void SetSelWallRefKind(uint8_t kind);    // walls, undo 503
void SetSelWall2RefKind(uint8_t kind);   // walls of the second type, undo 503
void SetSelColuOption(uint8_t option);   // columns, undo 504
void SetSelDimMode(uint8_t mode);        // linear dimensions, undo 512
void SetSelRadDimOption(uint8_t option); // radial dimensions, undo 513
void SetSelAngDimDir(uint8_t dir);       // angle dimensions, undo 516
void SetSelWordJust(int16_t just);       // texts, undo 517
void SetSelHatchAreaOff(uint8_t off);    // fills, undo 520
void SetSelLineArrows(uint8_t kind);     // lines, undo 521
void SetSelArcArrows(uint8_t kind);      // arcs and circles, undo 522
void SetSelSplineArrows(uint8_t kind);   // splines, undo 523

// The opening offset of the window (tool 5) or door (tool 6) tool: mode 0 none, 1 an offset of x
// from the reference face, 2 from the other face; windows undo 505, doors 506. Only openings whose
// offset changes are renewed (a mode other than 0 with |x| below 0.0001 changes nothing).
void SetSelOpeningOffset(int16_t tool, int16_t mode, double x);
// Whether mode m with distance x changes the opening's offset (its reveal depth and the flag that
// measures it from the other face) in a wall of thickness t; unless test, the change is made.
bool ApplyOpeningOffset(Wind* opening, int16_t mode, double x, double wallThick, bool test);
