// Keeping the part of a polygon with holes and arc edges that lies on one side of a straight line.
//
// The line is (a, b, c) with (a, b) a unit normal; the side value of a point is s = a*x + b*y - c and
// the point is kept when s <= 0.00001 (points on the line are kept). The element cut command calls the
// cut twice, the second time with the coefficients negated, after bringing the polygon to the standard
// orientation (NormPolyOrient) with both point maps starting as the identity.
//
// Every array is a block (NewBlock). The cut either hands the input blocks back as the output blocks
// or makes new output blocks and releases the inputs; the caller owns whatever comes out. A refused
// cut (too many points or contours, or memory short) is told apart from an empty result, and leaves
// the input blocks with the caller as they were, so that an element is never lost because it could
// not be cut.
#pragma once

#include <cstdint>

#include "geom/geom_types.h"
#include "geom/polygon_orient.h"

// Largest polygon the cut accepts.
constexpr int32_t kCutMaxContours = 32766;
constexpr int32_t kCutMaxPoints = 16382;

// The signed sweep from p1 to p2 about the centre in the turning sense of arcAng, within
// [-2 pi, 2 pi]: the sweep of the part of an arc edge between two of its points.
double SubArcAng(const Coord* centre, const Coord* p1, const Coord* p2, double arcAng);

// Results of SplitPolyByLine.
constexpr int16_t kCutSomethingLeft = 0;
constexpr int16_t kCutNothingLeft = 1;
constexpr int16_t kCutRefusedLimits = -2;  // also a result of CutPolyByLine
// A cut refused for lack of memory answers kNilHandleCode (-1111).

// Results of CutPolyByLine.
constexpr int16_t kCutAllKept = 1;
constexpr int16_t kCutNoneKept = 2;
constexpr int16_t kCutMade = 3;

// Keeps the kept side of the line. Results: kCutSomethingLeft, kCutNothingLeft (no contour in the
// result, or no point in the input), kCutRefusedLimits or -1111 (the cut was refused: *out is set to
// the input with its counts and the caller keeps the element unchanged). in->nPolys is 1.
int16_t SplitPolyByLine(const PolyOut* in, double a, double b, double c, PolyOut* out);

// Where a cut receives the pieces of the line that lie inside the polygon, each once, from the
// point where the boundary leaves the kept side to the point where it comes back. The four values
// are the caller's, passed through.
using CutSegProc = void (*)(void* v1, void* v2, int32_t v3, int32_t v4, const Coord* beg, const Coord* end);
struct CutSegSink {
  CutSegProc proc;
  void* v1;
  void* v2;
  int32_t v3;
  int32_t v4;
};

// The cut proper, of the first polygon's contours: kCutAllKept (out = in), kCutNoneKept (out = the
// input blocks with all counts 0), kCutMade (new blocks in out; the input blocks are untouched),
// kCutRefusedLimits (out untouched) or -1111 for memory (error reported, out untouched). With a sink,
// a made cut sends it the pieces of the line inside the polygon (after the chains are re-paired).
int16_t CutPolyByLine(const double* line, const PolyOut* in, PolyOut* out, const CutSegSink* sink = nullptr);
