/*
 * Keeps the window side's small 3D view state: a look record, a table of five image rectangles and
 * a fixed pattern table. The pane getters copy out whatever the last pane setter stored, and empty
 * rectangles before the first one or after a reset. The two rectangle-fitting functions work on
 * the caller's rectangle alone and touch none of this state.
 */
#include "windows/view3d_state.h"

#include <algorithm>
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

// With 101 by 81 the halves are 50 and 40. Pane 2 ends before column 50 and pane 0 starts at 51,
// so column 50 and row 40 stay free as the divider.
void SetQuadImagePanes(int16_t width, int16_t height) {
  const auto w = width, h = height;
  const auto w2 = static_cast<int16_t>(w / 2), h2 = static_cast<int16_t>(h / 2);
  gPanes[4] = tb::Rect{0, 0, h, w};
  gPanes[0] = tb::Rect{static_cast<int16_t>(h2 + 1), static_cast<int16_t>(w2 + 1), h, w};
  gPanes[1] = tb::Rect{0, static_cast<int16_t>(w2 + 1), h2, w};
  gPanes[2] = tb::Rect{0, 0, h2, w2};
  gPanes[3] = tb::Rect{static_cast<int16_t>(h2 + 1), 0, h, w2};
}

// Panes 1 to 3 keep what an earlier quad layout stored; only entries 0 and 4 describe a single
// image.
void SetSingleImagePane(int16_t width, int16_t height) {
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

void GrowRectToAspect(const double model[4], tb::Rect* rect) {
  if (rect == nullptr || model == nullptr) return;
  const double mw = model[2] - model[0], mh = model[3] - model[1];
  const double rw = rect->right - rect->left, rh = rect->bottom - rect->top;
  // Written as negated comparisons so that a NaN extent is refused along with zero and negative
  // ones.
  if (!(mw > 0) || !(mh > 0) || !(rw > 0) || !(rh > 0)) return;
  // Model units per pixel each way. A 20 by 10 model on a 100 by 100 rectangle gives 0.2 and 0.1,
  // so the right side moves to 20 / 0.1 = 200 pixels from the left.
  const double rX = mw / rw, rY = mh / rh;
  if (rY < rX) rect->right = static_cast<int16_t>(std::clamp(rect->left + mw / rY, -32767.0, 32767.0));
  else rect->bottom = static_cast<int16_t>(std::clamp(rect->top + mh / rX, -32767.0, 32767.0));
}

int16_t FitRectToRatio(int16_t mode, int16_t* margin, double rw, double rh, tb::Rect* rect) {
  if (mode == 0 || rect == nullptr) return 0;
  int16_t m = 0;
  if (margin != nullptr) *margin = 0;
  if (!(rw > 0) || !(rh > 0)) return 0;
  const double W = rect->right - rect->left, H = rect->bottom - rect->top;
  // For a 100 by 100 rectangle and the ratio 2:1, a is 50 and b is 100. Growing moves left and
  // right out by 50 (200 by 100), shrinking moves top and bottom in by 25 (100 by 50). The half
  // difference is truncated, so an odd one ends a pixel off the exact ratio.
  const double a = W / rw, b = H / rh;
  int16_t result = 0;
  auto trunc16 = [](double t) { return static_cast<int16_t>(std::clamp(t, -32767.0, 32767.0)); };
  if (mode == 1) {
    if (b < a) {
      m = trunc16((rh * a - H) * 0.5);
      rect->bottom = static_cast<int16_t>(rect->bottom + m);
      rect->top = static_cast<int16_t>(rect->top - m);
      result = 1;
    } else {
      m = trunc16((rw * b - W) * 0.5);
      rect->right = static_cast<int16_t>(rect->right + m);
      rect->left = static_cast<int16_t>(rect->left - m);
      result = 2;
    }
  } else if (b < a) {
    m = trunc16((W - rw * b) * 0.5);
    rect->left = static_cast<int16_t>(rect->left + m);
    rect->right = static_cast<int16_t>(rect->right - m);
    result = 3;
  } else {
    m = trunc16((H - rh * a) * 0.5);
    rect->top = static_cast<int16_t>(rect->top + m);
    rect->bottom = static_cast<int16_t>(rect->bottom - m);
    result = 4;
  }
  if (margin != nullptr) *margin = m;
  return result;
}

void Reset3DViewState() {
  gView = View3DLook{0, 0, kWhite};
  for (tb::Rect& r : gPanes) r = tb::Rect{0, 0, 0, 0};
}
