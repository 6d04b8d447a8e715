#include "windows/view3d_state.h"

#include <cstring>

namespace {

constexpr tb::RGBColor kWhite{0xFFFF, 0xFFFF, 0xFFFF};
View3DLook gView{0, kWhite, 0, kWhite, 0};
tb::Rect gView3DImage{0, 0, 0, 0};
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

void GetView3DImageSize(int16_t* width, int16_t* height) {
  if (width != nullptr) *width = static_cast<int16_t>(gView3DImage.right - gView3DImage.left);
  if (height != nullptr) *height = static_cast<int16_t>(gView3DImage.bottom - gView3DImage.top);
}

void SetView3DImageRect(tb::Point topLeft, tb::Point botRight) {
  gView3DImage = tb::Rect{topLeft.v, topLeft.h, botRight.v, botRight.h};
}

void Reset3DViewState() {
  gView = View3DLook{0, kWhite, 0, kWhite, 0};
  gView3DImage = tb::Rect{0, 0, 0, 0};
  for (tb::Rect& r : gPanes) r = tb::Rect{0, 0, 0, 0};
}
