// Colours compared and printed by the test macros, found by argument-dependent lookup.
#pragma once

#include <ostream>

#include "platform/toolbox/quickdraw.h"

namespace tb {

inline bool operator==(const RGBColor& a, const RGBColor& b) {
  return a.red == b.red && a.green == b.green && a.blue == b.blue;
}

inline std::ostream& operator<<(std::ostream& o, const RGBColor& c) {
  return o << "rgb(" << (c.red >> 8) << "," << (c.green >> 8) << "," << (c.blue >> 8) << ")";
}

}  // namespace tb
