// The conversion of walls: one wall record becomes a wall body in the wall's own frame (x along the
// first face from its begin, y across towards the second face, z up from the wall's bottom), with the
// holes of its windows and doors sorted along the wall and the cutting planes of its gables, and the
// frame lines that the openings ask for.
#pragma once

#include <cstdint>

#include "database/record_layouts.h"
#include "platform/toolbox/types.h"

// One wall; false when the pass must stop (memory), true otherwise (also for a skipped wall).
bool ConvWall(int32_t index);

// gArcResol for a radius: trunc(2 pi / arccos(r / (r + 0.02))), held within 36..360; PrimResol
// is sent unless noSend.
void SetArcResol(bool noSend, double radius);

// One hole of a wall: along the wall from xBeg to xEnd, up from yLow to yHigh (wall frame), and its
// flag (255 a plain cut, 0 an ordinary opening, else the reveal mask).
struct WallHole {
  double xBeg, yLow, xEnd, yHigh;
  int16_t flag;
  // For an opening with a reveal: its kind (3 door, 4 window; 0 for other holes), its index and the
  // order it was collected in (windows, then doors, each in chain order).
  int16_t revealKind = 0;
  int32_t revealIndex = 0, order = 0;
};
// The holes of the wall's windows, then doors, then (with the wall's index) the columns standing in
// it as plain cuts, ordered by xBeg (a stable order: equal starts keep windows before doors before
// columns); radius and lineRadius 0 on a straight wall. Sends each opening's variables. False when
// memory is short. *anyReveal tells whether an opening has a reveal.
bool CollectWallHoles(const Wall& wall, double radius, double lineRadius, WallHole** holes, int32_t* count,
                      bool* anyReveal, int32_t wallIndex = 0);
void FreeWallHoles(WallHole* holes);

// The pieces that line one opening's reveal, in the wall's frame turned upright (x along the wall, y
// up from its bottom, z into the wall from its first face): a prism (kind 5414) per polygon of each
// face's layout and, with the outline flag, the frame lines around the reveal (AddWallLine).
struct RevealInput {
  int16_t matA, matB, matEdge;
  double xBeg, xEnd, yLow, yHigh;  // the hole, widened by the negative depths
  double thick, start, end, height;  // the wall: its thickness, its extent along x, its height
  double depthOffset;
  bool secondSide, outline;
  double bottom, side, top;  // the reveal depths, signed (side scaled by the radius ratio on a curved wall)
  double radius;             // 0 on a straight wall
};
void ConvReveal(const RevealInput& in);
// The faces a reveal's sides lie on: a 4-bit mask per face (bit 0 bottom, 1 right, 2 top, 3 left) from
// the signed widths: a side with a positive depth on face 0 (face 1 with the second side flag), one
// with a negative depth on the other face, a side of width 0 on neither.
void CalcRevealMask(bool secondSide, double bottom, double right, double top, double left, int16_t masks[2]);

// The wall loop's work: its frame lines and the index of the walls' neighbours; begun before the
// walls, ended after them.
bool BeginWallLines();
void EndWallLines();
// A line of the wall frame (a curved wall's line follows its arc: radius above 0.0001).
void AddWallLine(double x1, double y1, double z1, double x2, double y2, double z2, double radius);
// Sends the collected lines as one body and empties the list.
void EmitWallLines(bool curved);
