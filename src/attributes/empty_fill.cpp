/*
 * Finds the first fill with neither pattern nor hatch lines, or appends one when the search finds
 * none.
 */
#include "attributes/empty_fill.h"

#include <cstring>

#include "attributes/attr_store.h"

namespace {

// Fill record fields after the 48-byte header.
constexpr int32_t kPatternOffset = 48;
constexpr int32_t kSpacingOffset = 56;
constexpr int32_t kLineCountOffset = 72;
constexpr int32_t kEmptyFillSize = 80;
constexpr int16_t kEmptyFillFlags = 6;

bool IsEmptyFill(const char* rec) {
  int32_t length;
  std::memcpy(&length, rec, 4);
  // The line count at offset 72 lies within these 80 bytes, so a shorter record must be turned
  // away before that field is read.
  if (length < kEmptyFillSize) return false;
  int16_t lines;
  std::memcpy(&lines, rec + kLineCountOffset, 2);
  if (lines != 0) return false;
  for (int i = 0; i < 8; ++i) {
    if (rec[kPatternOffset + i] != 0) return false;
  }
  return true;
}

}  // namespace

int16_t FindEmptyFill() {
  int16_t max = 0;
  if (GetAttrMaxInd(kAttrFill, &max) == 0) {
    for (int32_t i = 1; i <= max; ++i) {
      const char* rec = GetAttrRec(kAttrFill, i);
      if (rec != nullptr && IsEmptyFill(rec)) return i;
    }
  }
  // The body follows the 48-byte header, so the spacing lands at 56 - 48 = 8; the zeros around it
  // already are the empty pattern and the line count of 0.
  char body[kEmptyFillSize - 48] = {};
  const double spacing = 1.0;
  std::memcpy(body + (kSpacingOffset - 48), &spacing, sizeof spacing);
  int16_t index = 0;
  if (AddAttrWith(kAttrFill, "Empty Fill", kEmptyFillFlags, body, sizeof body, &index) != 0) return 1;
  return index;
}
