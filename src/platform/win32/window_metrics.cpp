#include "platform/win32/window_metrics.h"

namespace w32 {

namespace {
// The system font's average character width and height, in pixels.
constexpr LONG kBaseUnitX = 8;
constexpr LONG kBaseUnitY = 16;
}  // namespace

LONG GetDialogBaseUnits() { return (kBaseUnitY << 16) | kBaseUnitX; }

}  // namespace w32
