// The junction edge pass: after the hidden-line passes made the visible edge pieces, the lines where
// two bodies of the same building element kind meet face to face are taken out. Where a piece of a
// wall lies on the line of a piece of a neighbouring wall, between faces of the same orientation, the
// common stretch is a junction and is not drawn; a piece that loses only part of its length is hidden
// and its remaining stretches are appended anew as pieces of the model's junction body (type 30800).
#pragma once

#include <cstdint>
#include <vector>

namespace hline {

// 0, or -1111 on memory exhaustion, a user break or a model error.
int16_t RunEdgePass();

// The pass's fixed option bytes (a null place is skipped): 1 the pass does nothing, 2 straight walls
// compared by their axes, 3 class-0x200 edges compared between bodies of mark 2, 4 material words
// read, 5 not read here, 6 bodies chosen by element kind only.
void GetEdgePassOptions(uint8_t* o1, uint8_t* o2, uint8_t* o3, uint8_t* o4, uint8_t* o5, uint8_t* o6);

// Removes [a, b] from a list of remaining parameter ranges (pairs start, end, ascending). 2 when [a,
// b] lay within one remaining range (trimmed, split or emptied), 0 when it did not overlap or reached
// past the start of a range, 1 when the list holds no range of 0.0005 or more beyond a. changed is set
// when a range was cut. Ranges shorter than 0.0005 count as empty.
int16_t CutEdgeRange(std::vector<double>* ranges, bool* changed, double a, double b);

// The body of type 30800 that receives the junction pieces: body (reset to the type with empty
// ranges) or, for -1, a new body appended with element kind kind. Its index, or -1111.
int32_t GetJunctionBody(int32_t body, int16_t type, int16_t kind);

}  // namespace hline
