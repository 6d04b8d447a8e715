// Patterns: the standard ones, 'PAT ' and 'PAT#' resources.
//
// A pattern is 8 rows of 8 bits, the top row first and the leftmost pixel in the high bit of each
// row. GetPattern reads a 'PAT ' resource and GetIndPattern an item of a 'PAT#' list (a big-endian
// count, then the patterns); an index outside the list leaves the pattern unchanged. The system
// pattern list (id 0), unless a resource gives it, is built in: its items are the shades from black
// (item 1) to white (item 9), each one lighter than the one before.
#pragma once

#include "platform/toolbox/quickdraw_types.h"

namespace tb {

constexpr int16_t sysPatListID = 0;

PatHandle GetPattern(int16_t patID);
void GetIndPattern(Pattern* thePattern, int16_t patternListID, int16_t index);

// The layer's own: the five standard patterns of the QuickDraw globals.
const Pattern& WhitePattern();
const Pattern& BlackPattern();
const Pattern& GrayPattern();
const Pattern& LtGrayPattern();
const Pattern& DkGrayPattern();

}  // namespace tb
