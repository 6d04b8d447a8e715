#include "windows/view3d_state.h"

#include <cstring>

#include "M/store/view3d_access.h"

namespace {

constexpr tb::RGBColor kWhite{0xFFFF, 0xFFFF, 0xFFFF};
View3DLook gView{0, 0, kWhite};
tb::Rect gPanes[5]{};

constexpr uint8_t kStdPatterns[5][8] = {
    {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF},  // black
    {0xDD, 0x77, 0xDD, 0x77, 0xDD, 0x77, 0xDD, 0x77},  // dark gray
    {0xAA, 0x55, 0xAA, 0x55, 0xAA, 0x55, 0xAA, 0x55},  // gray
    {0x88, 0x22, 0x88, 0x22, 0x88, 0x22, 0x88, 0x22},  // light gray
    {0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00},  // white
};

}  // namespace

View3DLook& Cur3DView() { return gView; }

tb::RGBColor View3DBackground() {
  uint16_t rgb[3];
  GetView3DBackColor(rgb);
  return tb::RGBColor{rgb[0], rgb[1], rgb[2]};
}

void GetStdPattern(tb::Pattern* pat, int16_t index) {
  if (pat == nullptr) return;
  if (index < 0 || index > 4) index = 0;
  std::memcpy(pat, kStdPatterns[index], 8);
}

void SetImagePanes(int16_t width, int16_t height) {
  const auto w = width, h = height;
  const auto w2 = static_cast<int16_t>(w / 2), h2 = static_cast<int16_t>(h / 2);
  gPanes[4] = tb::Rect{0, 0, h, w};
  gPanes[0] = tb::Rect{static_cast<int16_t>(h2 + 1), static_cast<int16_t>(w2 + 1), h, w};
  gPanes[1] = tb::Rect{0, static_cast<int16_t>(w2 + 1), h2, w};
  gPanes[2] = tb::Rect{0, 0, h2, w2};
  gPanes[3] = tb::Rect{static_cast<int16_t>(h2 + 1), 0, h, w2};
}

void SetImageRectSize(int16_t width, int16_t height) {
  gPanes[4] = tb::Rect{0, 0, height, width};
  gPanes[0] = gPanes[4];
}

void GetImageRect(tb::Rect* rect) {
  if (rect != nullptr) *rect = gPanes[4];
}

void GetImagePane(int16_t index, tb::Rect* rect) {
  if (rect == nullptr) return;
  *rect = index >= 0 && index <= 4 ? gPanes[index] : gPanes[4];
}

void Reset3DViewState() {
  gView = View3DLook{0, 0, kWhite};
  for (tb::Rect& r : gPanes) r = tb::Rect{0, 0, 0, 0};
}
