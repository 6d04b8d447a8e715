// The marker kinds of dimension lines and what they measure: the length of a kind's marker and how
// far the dimension line runs past its end points, both as factors of the dimension's marker size;
// and the stored width of a measured-value note.
#pragma once

#include <cstdint>

#include "database/elem_ind_checks.h"
#include "database/element_tables.h"
#include "database/record_layouts.h"
#include "geom/geom_types.h"

// Length factor of a marker kind: 0: 0.0; 1: 0.4; 2: 1.0; 3-5: 0.414; 6: 0.8; 7: 0.4; 8-10: 0.8;
// 11, 12: 0.4; 13 and above: 1.4. Negative kinds take 0.
double DimMarkerLenFactor(int16_t kind);
// Overshoot factor of a marker kind (the line runs past its ends by this times the marker size plus
// 0.2 times the marker size): 0, 1: 0.2; 2: 0.289; 3-5: 0.773; 6: 0.4; 7: 0.2; 8-10: 0.4; 11, 12:
// 0.2; 13 and above: 0.7. Negative kinds take 0.2.
double DimMarkerOvershoot(int16_t kind);

// Stores the note's width (paper millimetres): its text plus the raised text at 2/3 of the size, in
// its font; without a font (-1) the character counts times the size.
void CalcNoteWidth(Note* note);
// Moves the note's position by (width, size) x the plan's millimetre length turned by its angle and
// turns the angle by pi (kept within [0, 2 pi)): the turned text covers the same place upright.
void OffsetNoteByAng(Note* note);
// Sets the note's position and angle. An angle from pi/2 + 0.0001 up to 3 pi/2 + 0.0001 would read
// upside down: the text is turned by pi instead and anchored at the far corner of its box, so that
// the box stays where it would have been. The checksum is refreshed without a new time stamp (placing
// a text is not an edit of it).
void SetNoteUpright(Note* note, Coord p, double angle);

// An angle brought into [0, 2 pi).
double WrapAng2Pi(double a);
