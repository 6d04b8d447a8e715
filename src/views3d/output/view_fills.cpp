#include "views3d/output/view_fills.h"

#include <algorithm>
#include <cmath>

#include "M/store/vect_out_opts.h"
#include "base/screen_mapping.h"
#include "M/store/view3d_access.h"
#include "database/plan_db.h"
#include "database/record_layouts.h"
#include "plandraw/draw_procs.h"
#include "plandraw/line_types.h"
#include "platform/emulation/dib_pictures.h"
#include "platform/toolbox/color.h"
#include "platform/toolbox/gworld.h"
#include "platform/toolbox/quickdraw.h"
#include "views3d/output/vect_out.h"
#include "views3d/view3d_draw.h"
#include "views3d/view_xforms.h"
#include "windows/image_worlds.h"
#include "windows/view3d_state.h"
#include "windows/window_images.h"
#include "windows/window_list.h"
#include "windows/zoom_display.h"

namespace {

constexpr int16_t kFillFail = -1111;
constexpr int16_t kLineModeRecords = 3;

}  // namespace

bool SoundViewContours(int32_t nContours, const int32_t* ends, const Coord* coords, int32_t maxPoint) {
  if (nContours < 1 || ends == nullptr || coords == nullptr || ends[0] != 0) return false;
  for (int32_t k = 1; k <= nContours; ++k) {
    if (ends[k] <= ends[k - 1]) return false;
  }
  return maxPoint < 0 || ends[nContours] <= maxPoint;
}

namespace {

// Each contour traced in pixels into the open polygon: closed on its own first point, then back to
// the polygon's first point (the bridge is run both ways, so it adds no area).
void TraceContours(const DrawProcs& procs, int32_t nContours, const int32_t* ends, const Coord* coords) {
  int16_t h0 = 0, v0 = 0;
  ModelToPix(&h0, &v0, coords[1].x, coords[1].y);
  for (int32_t k = 1; k <= nContours; ++k) {
    int16_t fh = 0, fv = 0;
    ModelToPix(&fh, &fv, coords[ends[k - 1] + 1].x, coords[ends[k - 1] + 1].y);
    if (k > 1) procs.line(h0, v0, fh, fv);
    int16_t h = fh, v = fv;
    for (int32_t j = ends[k - 1] + 2; j <= ends[k]; ++j) {
      int16_t nh = 0, nv = 0;
      ModelToPix(&nh, &nv, coords[j].x, coords[j].y);
      procs.line(h, v, nh, nv);
      h = nh;
      v = nv;
    }
    if (h != fh || v != fv) procs.line(h, v, fh, fv);
    if (k > 1) procs.line(fh, fv, h0, v0);
  }
}

// Every edge of every contour, its closing edge included, as a line record in the pass's output line.
void EdgesAsLineRecords(int32_t nContours, const int32_t* ends, const Coord* coords) {
  Line rec = *OutLineRec();
  for (int32_t k = 1; k <= nContours; ++k) {
    const int32_t first = ends[k - 1] + 1, last = ends[k];
    for (int32_t j = first; j <= last; ++j) {
      const Coord& a = coords[j];
      const Coord& b = j < last ? coords[j + 1] : coords[first];
      if (a.x == b.x && a.y == b.y) continue;
      rec.beg = a;
      rec.end = b;
      DrwLineRec(&rec, 0, false, 0);
    }
  }
}

}  // namespace

int16_t DrawViewPolygon(int32_t nContours, const int32_t* ends, const Coord* coords, int16_t hidden,
                        const tb::RGBColor* colour, int16_t shade) {
  if (colour == nullptr || hidden != 0) return 0;
  if (!SoundViewContours(nContours, ends, coords, -1)) return kFillFail;
  const DrawProcs& procs = GetDrawProcs();
  if (procs.foreColor == nullptr || procs.openPoly == nullptr || procs.line == nullptr || procs.closePoly == nullptr ||
      procs.killPoly == nullptr || procs.paintCurPoly == nullptr || procs.blackCurPoly == nullptr) {
    return kFillFail;
  }
  tb::RGBColor savedColour{};
  tb::GetForeColor(&savedColour);
  tb::PenState savedPen{};
  tb::GetPenState(&savedPen);
  const uint8_t linePen = OutLinePen(OutLineRec());

  procs.foreColor(colour);
  procs.openPoly();
  TraceContours(procs, nContours, ends, coords);
  procs.closePoly();
  if (shade == 0) {
    procs.blackCurPoly();
  } else if (shade >= 1 && shade <= 3) {
    tb::Pattern pat{};
    GetStdPattern(&pat, shade);
    procs.paintCurPoly(&pat);
  } else {
    procs.killPoly();
  }
  if (GetVectOutLineMode() == kLineModeRecords) EdgesAsLineRecords(nContours, ends, coords);

  tb::SetPenState(&savedPen);
  tb::RGBForeColor(&savedColour);
  // The port's colour is no longer the pen's: the next line sets it again.
  SetOutPen(kNoOutPen);
  SetOutPen(linePen);
  return 0;
}

tb::Rect VectorPaperFrame(int32_t width, int32_t height, double scaleDen, double hPerPixel, double vPerPixel) {
  constexpr double kPointsPerMetre = 2834.6456692913;  // 72 per inch
  const auto side = [scaleDen](int32_t pixels, double perPixel) -> int16_t {
    if (pixels <= 0 || !(scaleDen > 0.0) || !std::isfinite(scaleDen) || !(perPixel > 0.0) || !std::isfinite(perPixel)) {
      return 0;
    }
    const double points = std::round(pixels / scaleDen * perPixel * kPointsPerMetre);
    return points >= 1.0 && points <= 32767.0 ? static_cast<int16_t>(points) : 0;
  };
  return tb::Rect{0, 0, side(height, vPerPixel), side(width, hPerPixel)};
}

tb::Handle Get3DWindowPictureToSave(tb::WindowPtr window, bool* made) {
  if (made != nullptr) *made = false;
  if (window == nullptr) return nullptr;
  if (tb::Handle stored = GetWinImage(window); stored != nullptr) {
    if (IsShadedMethod() || GetVectOutLineMode() == 1) return stored;
    RestoreWinImageState(stored);
  }
  tb::GrafPtr saved = nullptr;
  tb::GetPort(&saved);
  tb::SetPort(window);
  // Line mode 3: the model fitted into the window, the picture as large as its paper.
  const bool paper = !IsShadedMethod() && GetVectOutLineMode() == 3;
  const bool pushed = paper && PushFitView(false);
  tb::PicHandle picture = nullptr;
  if (CreateImageWorld(window) == 0 && LockAndSetImageWorld() == 0) {
    const tb::RGBColor back = View3DBackground();
    EraseImagePane(&back);
    const bool pieces = GetVectOutFlag();
    const bool failed = DrawView3DToPort(pieces ? 46 : 45, 1, nullptr, pieces);
    UnlockImageWorld();
    RestoreImageWorldPort();
    if (!failed) ImageWorldToPict(nullptr, &picture);
  }
  DisposeImageWorld();
  if (paper && picture != nullptr) {
    const tb::Rect drawn = (*picture)->picFrame;
    const int32_t w = int32_t{drawn.right} - drawn.left, h = int32_t{drawn.bottom} - drawn.top;
    // The view's model length per pixel is the drawing mapping the fitted view set.
    const ScreenMappingRec& m = ScreenMapping();
    // The plan's scale (the plan window's, which the 3D window's own context does not hold).
    tb::WindowPtr plan = FindWin(20);
    const int32_t denom = plan != nullptr ? GetWinScale(plan) : CurDrawScale().denom;
    const tb::Rect sheet = VectorPaperFrame(w, h, denom, m.scaleH, m.scaleV);
    const tb::Rect frame{0, 0, std::max<int16_t>(static_cast<int16_t>(h), sheet.bottom),
                         std::max<int16_t>(static_cast<int16_t>(w), sheet.right)};
    if ((frame.right != w || frame.bottom != h) && IsImageSizeSound(frame.right, frame.bottom)) {
      // Drawn once more at the final frame's size, so that it is scaled to it (a bitmap picture of
      // its own: the picture writers take a bitmap picture's pixels as they are).
      tb::GWorldPtr world = nullptr;
      if (tb::NewGWorld(&world, 32, &frame, nullptr, nullptr, 0) == 0 && world != nullptr) {
        tb::CGrafPtr port = nullptr;
        tb::GDHandle device = nullptr;
        tb::GetGWorld(&port, &device);
        tb::SetGWorld(world, nullptr);
        const tb::RGBColor back = View3DBackground();
        tb::RGBForeColor(&back);
        tb::PaintRect(&frame);
        const tb::RGBColor black{0, 0, 0};
        tb::RGBForeColor(&black);
        tb::DrawPicture(picture, &frame);
        tb::SetGWorld(port, device);
        auto scaled = reinterpret_cast<tb::PicHandle>(
            emu::PixMapToDIBPict(tb::GetGWorldPixMap(world), &frame, emu::kDIBPictValue, 0));
        tb::DisposeGWorld(world);
        if (scaled != nullptr) {
          tb::KillPicture(picture);
          picture = scaled;
        }
      }
    }
  }
  if (pushed) {
    PopView();
    SetMappingFromTopXform();
  }
  tb::SetPort(saved);
  if (picture != nullptr && made != nullptr) *made = true;
  return reinterpret_cast<tb::Handle>(picture);
}
