// The hidden-edge pass: with display flag 0x2000 hidden-line views also show the parts of the edges
// that the hidden-line passes did not find visible, each stretch drawn whole or, with a stub length L
// (the second display count x 0.01), as two stubs of length L at its ends when it is 2 L or longer.
// Display flag 0x0400 leaves out edges of status 0x1000; 0x0200 considers only bodies with pieces.
#pragma once

#include <cstdint>
#include <vector>

namespace hline {

constexpr uint16_t kDispHiddenEdges = 0x2000;
constexpr uint16_t kDispNoSectionRuleEdges = 0x0400;
constexpr uint16_t kDispOnlyBodiesWithPieces = 0x0200;

// One line of a hidden stretch (view space x-y, offsets added) with the edge's pen, the hidden line
// type and the body it belongs to.
struct HiddenLine2D {
  double x1, y1, x2, y2;
  int16_t pen;
  int16_t lineType;
  int32_t body;
};
// Receives the lines; a negative result ends the run.
using HiddenLineProc = int16_t (*)(const HiddenLine2D& line, void* ctx);

// Runs the pass over every body: clip (min x, min y, max x, max y; nil none) cuts the lines, xOff and
// yOff are added, a pen filter above 0 passes only that pen. Returns 0, the first negative result of
// the receiver, or -1111 on a user break.
int16_t DrawHiddenEdges(const double* clip, double xOff, double yOff, int16_t penFilter, HiddenLineProc proc,
                        void* ctx);

// The hidden stretches of model edge edge of body as parameter pairs (0..1 along the edge from its
// first vertex), from the body's visible pieces; an edge with no piece is hidden whole. False when the
// edge is not one the pass draws (not drawn, soft, too short, or left out by the display flags).
bool HiddenStretches(int32_t body, int32_t edge, std::vector<double>* out);

// The lines a stretch from (ax, ay) to (bx, by) is drawn with: whole, or two stubs of length stub
// when it is at least 2 stub long (stubs asked for when (2 stub)^2 > 0.00001).
void StretchLines(double ax, double ay, double bx, double by, double stub, std::vector<double>* lines);

}  // namespace hline
