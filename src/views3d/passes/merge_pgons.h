// The merge pass: the painter's-order polygon list (ohPgon, ohPver) turned into polygons that do not
// overlap. From the nearest polygon backwards each polygon is subtracted from every polygon behind
// it, so that what is left of each is its visible part; the pieces go to the clipped polygon list
// (chPgon, chPver, the same record layouts as the painter's-order list), farthest first.
#pragma once

#include <cstdint>

namespace hline {

// Runs the pass: 0, or -1111 on a failure or a user break (after a break the pieces written so far
// stay, with state slot 11 at 4). text: the progress title; withShadows: shadow pieces take part.
// Keeps request and state slot 11.
int16_t RunMergePgonPass(int16_t text, bool withShadows);

}  // namespace hline
