/*
 * Renders the plan, or one element list, into an offscreen 32-bit world and turns its pixels into
 * a bitmap picture. The box to show is settled first, from the list's own box or the drawing
 * extent; then SavedDrawing captures the port, colours, mapping and display mode, the mapping is
 * fitted to the target rectangle, and the drawing runs inside the world. The capture has to come
 * before the mapping changes, since its destructor is what puts the settings back on every later
 * return.
 */
#include "plandraw/plan_pictures.h"

#include <algorithm>
#include <cstring>

#include "base/memory_blocks.h"
#include "base/pen_colours.h"
#include "base/screen_mapping.h"
#include "plandraw/plan_output.h"
#include "plandraw/plan_redraw.h"
#include "platform/emulation/dib_pictures.h"
#include "platform/toolbox/color.h"
#include "platform/toolbox/gworld.h"
#include "platform/toolbox/quickdraw.h"
#include "database/plan_db.h"
#include "windows/view_contexts.h"
#include "windows/section_windows.h"
#include "windows/window_list.h"
#include "windows/window_records.h"
#include "windows/window_frames.h"

namespace {

constexpr int32_t kListBoxOffset = 8;
constexpr int16_t kThumbSize = 128;

// The element list's box grown by a tenth of its width and height on each side.
bool ListBox(tb::Handle list, Box* box) {
  if (list == nullptr || *list == nullptr || GetHdlSize(list) < kListBoxOffset + static_cast<int32_t>(sizeof(Box))) {
    return false;
  }
  std::memcpy(box, *list + kListBoxOffset, sizeof *box);
  // Both margins are taken before a side moves, so they are equal: a box from 0 to 100 becomes -10
  // to 110.
  const double dx = (box->xMax - box->xMin) / 10.0;
  const double dy = (box->yMax - box->yMin) / 10.0;
  box->xMin -= dx;
  box->xMax += dx;
  box->yMin -= dy;
  box->yMax += dy;
  return true;
}

void UniteBox(Box* a, const Box& b) {
  a->xMin = std::min(a->xMin, b.xMin);
  a->yMin = std::min(a->yMin, b.yMin);
  a->xMax = std::max(a->xMax, b.xMax);
  a->yMax = std::max(a->yMax, b.yMax);
}

// Every setting a picture run changes, taken at its start and put back at its end.
class SavedDrawing {
 public:
  SavedDrawing() {
    tb::GetGWorld(&port_, &device_);
    tb::GetForeColor(&fore_);
    tb::GetBackColor(&back_);
    mapping_ = ScreenMapping();
    mode_ = PlanDisplayMode();
    if (mode_ == 3) PlanDisplayMode() = 2;
  }
  ~SavedDrawing() {
    tb::SetGWorld(port_, device_);
    tb::RGBForeColor(&fore_);
    tb::RGBBackColor(&back_);
    PlanDisplayMode() = mode_;
    ForgetPenFore();
    tb::GrafPtr plan = FindWin(kWinKindPlan);
    const tb::Rect r = plan != nullptr ? GetWinDrawRect(plan, kWinKindPlan) : tb::Rect{0, 0, 0, 0};
    // A plan window with a drawable rectangle gets its transform worked out afresh from that
    // rectangle; otherwise the mapping captured at the start is copied back.
    if (plan != nullptr && r.right > r.left && r.bottom > r.top) {
      SetWindowTransform(&r, nullptr, plan);
    } else {
      ScreenMapping() = mapping_;
    }
  }
  // A copy would have a second destructor putting the settings back again.
  SavedDrawing(const SavedDrawing&) = delete;
  SavedDrawing& operator=(const SavedDrawing&) = delete;

 private:
  tb::CGrafPtr port_ = nullptr;
  tb::GDHandle device_ = nullptr;
  tb::RGBColor fore_{};
  tb::RGBColor back_{};
  ScreenMappingRec mapping_{};
  int16_t mode_ = kStdDisplayMode;
};

}  // namespace

tb::Handle RenderPlanPicture(const tb::Rect* rect, Box* box, tb::Handle list) {
  if (rect == nullptr || rect->right <= rect->left || rect->bottom <= rect->top) return nullptr;
  Box shown{};
  if (list != nullptr) {
    if (!ListBox(list, &shown)) return nullptr;
  } else {
    GetDrawingExtent(0, &shown);
    if (box != nullptr) UniteBox(&shown, *box);
  }
  // Built only after the box is settled, so the nil returns above leave the drawing settings
  // untouched.
  SavedDrawing saved;
  tb::GrafPtr plan = FindWin(kWinKindPlan);
  FitBoxToRect(&shown, rect);
  SetWindowTransform(rect, &shown, plan);

  tb::CGrafPtr prevPort = nullptr;
  tb::GDHandle prevDevice = nullptr;
  tb::GetGWorld(&prevPort, &prevDevice);
  tb::GWorldPtr world = nullptr;
  // A return here still runs the destructor of saved, which undoes the transform set above.
  if (tb::NewGWorld(&world, 32, rect, nullptr, nullptr, 0) != tb::noErr || world == nullptr) return nullptr;
  tb::PixMapHandle pm = tb::GetGWorldPixMap(world);
  tb::LockPixels(pm);
  tb::SetGWorld(world, nullptr);
  tb::RGBBackColor(&PlanBackColor());
  tb::EraseRect(rect);
  ForgetPenFore();
  if (list != nullptr) {
    DrawElemList(0, list, plan);
  } else {
    DrwPlanElems(reinterpret_cast<tb::GrafPtr>(world));
  }
  // The caller gets the box as FitBoxToRect left it, which can differ from the one passed in.
  if (box != nullptr) *box = shown;
  tb::Handle pict = emu::PixMapToDIBPict(pm, rect, emu::kDIBPictValue, 0);
  tb::UnlockPixels(pm);
  tb::SetGWorld(prevPort, prevDevice);  // leave the world before it goes
  tb::DisposeGWorld(world);
  return pict;
}

tb::Handle RenderPlanThumb(tb::Handle list) {
  if (list == nullptr) return nullptr;
  const tb::Rect r{0, 0, kThumbSize, kThumbSize};
  return RenderPlanPicture(&r, nullptr, list);
}
