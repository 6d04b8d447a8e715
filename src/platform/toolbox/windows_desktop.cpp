// The desktop region and the screens' resolution.
#include <vector>

#include "platform/toolbox/color.h"
#include "platform/toolbox/regions.h"
#include "platform/toolbox/windows.h"
#include "platform/win32/system_info.h"

namespace tb {
namespace {

RgnHandle gGrayRgn = nullptr;

}  // namespace

// One region serves all calls: it is created on first use and refilled from the device list each
// time, so a handle taken earlier sees the new screens too. Null comes back when NewRgn fails.
RgnHandle GetGrayRgn() {
  if (gGrayRgn == nullptr) gGrayRgn = NewRgn();
  if (gGrayRgn == nullptr) return nullptr;
  std::vector<Rect> screens;
  for (GDHandle gd = GetDeviceList(); gd != nullptr; gd = GetNextDevice(gd)) screens.push_back((*gd)->gdRect);
  RectsRgn(gGrayRgn, screens.data(), static_cast<int32_t>(screens.size()));
  return gGrayRgn;
}

void ScreenRes(int16_t* scrnHRes, int16_t* scrnVRes) {
  const auto dpi = static_cast<int16_t>(w32::GetScreenLogPixels());
  if (scrnHRes != nullptr) *scrnHRes = dpi;
  if (scrnVRes != nullptr) *scrnVRes = dpi;
}

// Clearing the handle lets a later GetGrayRgn create the region anew and makes a second call do
// nothing.
void DisposeGrayRgn() {
  if (gGrayRgn != nullptr) DisposeRgn(gGrayRgn);
  gGrayRgn = nullptr;
}

}  // namespace tb
