// The snapping service the database calls when a line, arc or circle goes away: the element's
// snap references are dropped.
//
// The snap grid is not built yet: the call is recorded so that tests can check what was forgotten.
#pragma once

#include <cstdint>
#include <vector>

// Snap kinds of the elements whose references the database drops.
constexpr int16_t kSnapKindLine = 26;
constexpr int16_t kSnapKindArc = 28;
constexpr int16_t kSnapKindCirc = 30;

struct SnapRef {
  int16_t kind;
  int32_t index;
};

// Removes a snap reference from every segment slot of the snap grid.
void ForgetSnapElem(SnapRef ref);

const std::vector<SnapRef>& GetForgottenSnapRefs();
void ClearForgottenSnapRefs();
