/*
 * Keeps one view state that all callers share by pointer.
 */
#include "M/store/view_state.h"

#include <cstring>

namespace {

View3DState gState{};

}  // namespace

View3DState* GetView3DState() { return &gState; }

void ResetView3DState() {
  std::memset(&gState, 0, sizeof gState);
  for (int i = 0; i < 3; i++) {
    // Elements 0, 4 and 8 are the diagonal of a 3x3 matrix.
    gState.proj.b1.matrix[4 * i] = 1.0;
    gState.proj.b2.inverse[4 * i] = 1.0;
  }
}
