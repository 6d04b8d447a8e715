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

// Whether a choice goes to the selection now: the floor plan is the current window, no point input
// and no long operation runs, and the selection is not empty.
bool InfoBoxEditAllowed();

void SetSelWallRefKind(uint8_t kind);    // walls, undo 503
void SetSelWall2RefKind(uint8_t kind);   // walls of the second type, undo 503 (not built yet: recorded)
void SetSelColuOption(uint8_t option);   // columns, undo 504 (not built yet: recorded)
void SetSelDimMode(uint8_t mode);        // linear dimensions, undo 512
void SetSelRadDimOption(uint8_t option); // radial dimensions, undo 513
void SetSelAngDimDir(uint8_t dir);       // angle dimensions, undo 516
void SetSelWordJust(int16_t just);       // texts, undo 517
void SetSelHatchAreaOff(uint8_t off);    // fills, undo 520
void SetSelLineArrows(uint8_t kind);     // lines, undo 521
void SetSelArcArrows(uint8_t kind);      // arcs and circles, undo 522
void SetSelSplineArrows(uint8_t kind);   // splines, undo 523
