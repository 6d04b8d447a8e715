// The marker kinds of dimension lines and what they measure: the length of a kind's marker and how
// far the dimension line runs past its end points, both as factors of the dimension's marker size;
// and the stored width of a measured-value note.
#pragma once

#include <cstdint>

#include "database/record_layouts.h"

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
