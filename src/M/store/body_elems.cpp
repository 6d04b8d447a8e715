/*
 * Keeps a growable table of one element index for each body number, reading 0 where nothing was
 * recorded, and beside it one independent counter; ResetBodyElems clears both together.
 */
#include "M/store/body_elems.h"

#include <new>
#include <vector>

#include "M/store/model_arrays.h"

namespace {

std::vector<int32_t> gElemOfBody;  // [body - 1]
int32_t gRegistered = 0;

}  // namespace

int32_t GetBodyElemIndex(int32_t body) {
  if (body < 1 || static_cast<size_t>(body) > gElemOfBody.size()) return 0;
  return gElemOfBody[static_cast<size_t>(body) - 1];
}

bool SetBodyElemIndex(int32_t body, int32_t elemIndex) {
  if (body < 1 || body > kMaxModelItems) return false;
  try {
    // Growth fills the gap with 0: recording body 5 in an empty table leaves bodies 1 to 4 at 0.
    if (static_cast<size_t>(body) > gElemOfBody.size()) gElemOfBody.resize(static_cast<size_t>(body), 0);
  } catch (const std::bad_alloc&) {
    return false;
  }
  gElemOfBody[static_cast<size_t>(body) - 1] = elemIndex;
  return true;
}

void ResetBodyElems() {
  gElemOfBody.clear();
  gRegistered = 0;
}

int32_t GetRegisteredBodyNum() { return gRegistered; }
void SetRegisteredBodyNum(int32_t n) { gRegistered = n < 0 ? 0 : n; }
