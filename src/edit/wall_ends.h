// Moving one end of a wall and keeping what hangs on it consistent: the direction and arc angle,
// the openings' positions along it (openings pushed off the wall are removed undoably), the gables
// (those that would now cut inside the wall are freed), a Wall2's outline, and the window
// dimensions of its openings.
#pragma once

#include <cstdint>

#include "database/record_layouts.h"
#include "geom/geom_types.h"

constexpr int16_t kWallEndTooShort = 100;  // the moved end came within 0.0001 of the other end

// end 1 moves the begin, any other the end. rotateGables: a curved wall's gables follow its turn;
// useDir: a curved wall's turning sense is (end is 1) xor the edit transformation's clockwise flag,
// else the sign of its arc angle; keepCentre: a curved wall keeps its arc centre. *status: 0, or
// kWallEndTooShort with nothing changed.
void MoveWallEnd(int32_t wall, int16_t end, Coord pt, bool rotateGables, bool useDir, bool keepCentre,
                 int16_t* status);
// interpolWidths: a straight Wall2's begin/end width pairs stay linear along the old line.
void MoveWall2End(int32_t wall2, int16_t end, Coord pt, bool rotateGables, bool useDir, bool keepCentre,
                  bool interpolWidths, int16_t* status);
// Writes the band outline of a Wall2 (its reference line, the four widths, the arc and the side
// flag) into its base outline block and counts; false, with the record left as it was, when the
// block cannot be written.
bool StoreWall2BandOutline(Wall2* w);
// Openings of one chain (kind 1 doors, 2 windows) after the wall's length changed by lenChange to
// newLen (along the arc for curved walls); a moved begin shifts them towards it.
void ShiftWallOpenings(int16_t end, int32_t firstOpening, double newLen, double lenChange, int16_t kind);
void ShiftWallGables(int32_t wall, int16_t end, double lenChange, double newLen, bool keepAll);
void ShiftWall2Gables(int32_t wall2, int16_t end, double lenChange, double newLen, bool keepAll);
// Re-expresses the gables of a chain in the wall's new frame: its direction angle, the turn from the
// old one and the displacement of its begin.
void RotateGables(int32_t firstGable, double angle, double rotation, double dx, double dy);
// The gables of the chain from firstGable mirrored across their owner's axis (the y of each plane
// negated), each gable once.
void MirrorGablesAcrossAxis(int32_t firstGable);
// Reverses an outline of n points (coords[1..n], point n closing) and its arc entries in place.
void ReverseBandPoly(int32_t n, Coord* coords, int32_t arcCount, PolyArc* arcs);
void UpdWallWinDims(int32_t wall);
void UpdWall2WinDims(int32_t wall2);
// Rewrites the width, height and sill texts of a window dimension (as the flags ask) from the
// opening and places them again.
void UpdWinDimFromOpening(int32_t winDim, const Wind* opening, bool width, bool height, bool sill);
