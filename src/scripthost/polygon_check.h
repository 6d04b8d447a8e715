// The check every polygon-based command hands its point list to before anything is generated: it
// removes repeated points, splits the list into contours at the contour-end markers (a negative
// status), refuses malformed lists with a problem code, turns the outline counter-clockwise and the
// holes clockwise (reversing a contour in place) and makes sure a polygon with holes can be
// decomposed. It fills the CheckPolygon slot of the host callbacks.
#pragma once

#include <cstdint>

// Problem codes.
enum : int16_t {
  kPolyNegativeY = 1,       // revolve: a second coordinate below 0
  kPolyOnAxis = 2,          // revolve: two consecutive points on the axis
  kPolyNotClosed = 3,       // a contour's end is more than 0.0001 from its start
  kPolyTooFewPoints = 4,    // the first contour has fewer points than the minimum
  kPolyRevolveHoles = 5,    // revolve: more than one contour
  kPolyLastUnmarked = 6,    // more contours follow but the last point carries no end marker
  kPolyTwoPoints = 7,       // three points, the last repeating the first
  kPolyBadStatus2 = 8,      // a second status outside -2..99
  kPolyFirstEnds = 9,       // the first point's second status is negative
  kPolyBadStatus1 = 10,     // a first status outside -1..2
  kPolySelfCrossing = 11,   // the polygon with holes cannot be decomposed
  kPolyBadHole = 13,        // a hole failed its own check
};

// n in/out; the arrays that are given (not nil) are edited in step. 0, or -1111 with *problem set.
// With outline set, *reversed and *problem are cleared first; *reversed is set when the outline
// was turned round.
int16_t CheckPolygon(int32_t* n, double* x, double* y, double* z, double* extra, double* segmentItems,
                     int16_t* status1, int16_t* status2, int16_t* status3, int32_t minPoints, uint8_t revolve,
                     uint8_t closed, uint8_t merge, uint8_t outline, uint8_t* reversed, int16_t* problem);

// The decomposition switch: true skips the last step of the check (set while the 3D engine runs,
// cleared by the callers that need the full check).
void SetPolyDecompSkip(bool skip);
bool GetPolyDecompSkip();
