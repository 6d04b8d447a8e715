// Page 2 of the rendering settings dialog: the rendered picture's size (in pixels, centimetres or
// inches, all three pairs kept equal), its resolution, the proportions of the 3D window, and the
// background: two colours or a picture, shown in a preview.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <initializer_list>

#include "attributes/dialogs/attr_dialog_common.h"
#include "base/file_layer.h"
#include "base/temp_names.h"
#include "dialogs/alerts.h"
#include "dialogs/dialog_bracket.h"
#include "dialogs/dialog_context.h"
#include "dialogs/dialog_filter.h"
#include "dialogs/dialog_items.h"
#include "dialogs/dialog_utils.h"
#include "dialogs/files/file_dialogs.h"
#include "dialogs/settings/render_settings_dlg.h"
#include "platform/toolbox/color.h"
#include "platform/toolbox/memory.h"
#include "platform/toolbox/misc.h"
#include "platform/toolbox/pictures.h"
#include "platform/toolbox/quickdraw.h"
#include "platform/toolbox/windows.h"
#include "windows/color_palettes.h"
#include "windows/window_list.h"

namespace {

constexpr int16_t kPictureAlert = 603;
constexpr int16_t kMaxDerived = 4048;  // a size derived from another is at most this
constexpr int32_t kMaxPlaced = 32000;  // the placed background picture's sides
// The order matters: ChooseBgPicture passes the first three or all four entries, so a kind that
// needs the JPEG library has to stay at the end.
constexpr int16_t kPictureKinds[4] = {50, 54, 52, 53};  // the last only with the JPEG library

// The numbers are the dialog's item numbers, and code here relies on their layout. Each height
// item directly follows its width item, which ShowUnitPair uses, and the three pairs fill 40 to 45
// without a gap, which RenderSizePage skips as one block. HidePage covers everything from kFirst
// to kLast, including items that have no name here.
enum : int16_t {
  kFirst = 37,
  kUpper = 38,
  kLower = 39,
  kCmWidth = 40,
  kCmHeight = 41,
  kInWidth = 42,
  kInHeight = 43,
  kPxWidth = 44,
  kPxHeight = 45,
  kChoose = 46,
  kOptBit = 47,
  kWinSize = 48,
  kPreview = 49,
  kPicDpi = 50,
  kZoom = 51,
  kResolution = 52,
  kColours = 53,
  kPicture = 54,
  kKeepProp = 55,
  kFit = 56,
  kZoomMode = 57,
  kFileName = 58,
  kPicWidthText = 63,
  kPicHeightText = 64,
  kUnit = 67,
  kLast = 75,
};

// The page's state between SetupRenderSizePage and DisposeRenderSizePage. Change procedures and
// loop actions edit it together with the dialog items; the caller's settings are written only by
// ApplyRenderSizePage. The work pointer is borrowed, while bgPicture is owned and has to be killed
// before it is replaced.
struct SizePage {
  EnvSettings* work = nullptr;
  int16_t outWidth = 300, outHeight = 200, outRes = 72;
  bool keepProp = false;
  tb::RGBColor upper{}, lower{};
  EnvFileRef pictureRef{};
  // Where the background picture lies, in rendered pixels counted from the rendered picture's
  // top-left corner. It may start at negative coordinates or reach beyond the rendered picture.
  tb::Rect imgRect{};
  double aspect = 1.0;
  tb::Rect winRect{};
  tb::PicHandle bgPicture = nullptr;
  // The picture's own frame. SetBgZoom measures each zoom from it rather than from imgRect, so
  // rounding does not build up over repeated changes.
  tb::Rect picFrame{};
  // picScale is kept equal to picDpi / outRes, so a change to either of those must recompute it. A
  // zoom of 1 is shown as 100 in the zoom item.
  double picDpi = 72, picScale = 1, zoom = 1;
  bool fitMode = true;
  // Tells whether colours are in use, independently of bgPicture: a picture stays loaded after the
  // user turns to colours, so both have to be tested, as PictureShown does.
  bool noPicture = true;
  // Set once a picture has been read for this page; from then on PictureRead refills the
  // resolution and zoom items only for a newly chosen file.
  bool everRead = false;
  // The unit pop-up's value: 1 pixels, 2 centimetres, 3 inches.
  int16_t unit = 1;
  // Depth of running WidthHeightProc calls; only the outermost one applies the proportion.
  int16_t nesting = 0;
};
SizePage gPage;

// Item values are doubles, so a switch counts as on above a small threshold instead of by an exact
// comparison.
bool On(int16_t item) { return GetDItemValue(item) > 0.0001; }
void Set(int16_t item, bool on, bool callProc = false) { SetDItemValue(item, callProc, on ? 1 : 0); }
// Rounds to nearest and then limits to the 16-bit range, so a large product becomes 32767 instead
// of wrapping to a negative coordinate.
int16_t Round16(double v) { return static_cast<int16_t>(std::clamp(std::lround(v), -32768L, 32767L)); }
int32_t Width(const tb::Rect& r) { return r.right - r.left; }
int32_t Height(const tb::Rect& r) { return r.bottom - r.top; }

// A unit other than 2 or 3 means the pixel pair. The height item is found as the width item plus
// one.
void ShowUnitPair(int16_t unit, bool show) {
  const int16_t first = unit == 2 ? kCmWidth : unit == 3 ? kInWidth : kPxWidth;
  HideDItem(first, !show);
  HideDItem(static_cast<int16_t>(first + 1), !show);
}

void HidePage() {
  for (int16_t i = kFirst; i <= kLast; ++i) HideDItem(i, true);
}

// The stored name begins with its length byte. At most 31 characters are copied, which leaves the
// last byte of the buffer as the terminator. A single space is shown when there is no name or no
// picture is in use.
void SetNameItem() {
  char name[32] = {};
  const uint8_t n = std::min<uint8_t>(gPage.pictureRef.name[0], 31);
  std::memcpy(name, gPage.pictureRef.name + 1, n);
  SetDItemText(kFileName, gPage.noPicture || n == 0 ? " " : name);
}

// The centimetre and inch fields' limits for a resolution: the sizes of 32 to 4048 pixels.
void SetUnitLimits(int16_t res) {
  // 81.28 is 32 * 2.54 and 10281.92 is 4048 * 2.54. At 72 dots per inch the limits are about 1.13
  // and 142.8 centimetres.
  SetDItemMin(kCmWidth, 81.28 / res);
  SetDItemMax(kCmWidth, 10281.92 / res);
  SetDItemMin(kInHeight, 32.0 / res);
  SetDItemMax(kInHeight, 4048.0 / res);
}

// Writes all four fields without running their procedures; otherwise UnitSizeProc would turn the
// values back into pixels and start another round of updates. For 300 pixels at 72 dots per inch
// the width fields become 4.17 inches and 10.58 centimetres.
void SetUnitFields(int16_t w, int16_t h, double res) {
  SetDItemValue(kCmWidth, false, w / res * 2.54);
  SetDItemValue(kCmHeight, false, h / res * 2.54);
  SetDItemValue(kInWidth, false, w / res);
  SetDItemValue(kInHeight, false, h / res);
}

// The picture's frame with its bottom and right scaled to the picture's resolution.
void TakePictureFrame() {
  // Needs a picture already loaded by ReadBgPicture and outRes already set, as the last line
  // divides by it.
  const tb::Rect f = (**gPage.bgPicture).picFrame;
  gPage.picDpi = 72;  // the picture layer gives every picture 72 dots per inch
  gPage.picFrame = f;
  gPage.picFrame.bottom = Round16(std::trunc(f.top + (f.bottom - f.top) * gPage.picDpi / 72 + 0.5));
  gPage.picFrame.right = Round16(std::trunc(f.left + (f.right - f.left) * gPage.picDpi / 72 + 0.5));
  gPage.picScale = gPage.picDpi / gPage.outRes;
}

// Tries a zoom and a picture scale: the placed picture must stay within 1..32000 pixels.
bool SetBgZoom(double z, double scale) {
  if (scale <= 0) {
    tb::SysBeep(1);
    return false;
  }
  // Dividing by the scale turns picture pixels into rendered pixels. A frame 720 wide at 72 dots
  // per inch, rendered at 144, has scale 0.5 and covers 1440 rendered pixels at zoom 1.
  const double w = std::round(Width(gPage.picFrame) / scale * z), h = std::round(Height(gPage.picFrame) / scale * z);
  // The size test is a negated conjunction, so a value that is not a number is refused too. The
  // second half keeps the right and bottom edges within the coordinates a rectangle can hold.
  if (!(w >= 1 && w <= kMaxPlaced && h >= 1 && h <= kMaxPlaced) || std::fabs(gPage.picFrame.left + w) > kMaxPlaced ||
      std::fabs(gPage.picFrame.top + h) > kMaxPlaced) {
    tb::SysBeep(1);
    return false;
  }
  // The placement is rebuilt at the frame's own corner only when the size really changes. With an
  // unchanged size, the position the user dragged the picture to is kept.
  if (Width(gPage.imgRect) != w || Height(gPage.imgRect) != h) {
    gPage.imgRect = tb::Rect{gPage.picFrame.top, gPage.picFrame.left, static_cast<int16_t>(gPage.picFrame.top + h),
                             static_cast<int16_t>(gPage.picFrame.left + w)};
  }
  char text[32];
  // The texts give the zoomed size in the picture's own pixels, without the scale, so they do not
  // change with the rendering resolution.
  std::snprintf(text, sizeof text, "%ld", std::lround(Width(gPage.picFrame) * z));
  SetDItemText(kPicWidthText, text);
  std::snprintf(text, sizeof text, "%ld", std::lround(Height(gPage.picFrame) * z));
  SetDItemText(kPicHeightText, text);
  return true;
}

// ---- Preview ----

void PaintIn(const tb::Rect& r, const tb::RGBColor& c) {
  tb::RGBForeColor(&c);
  tb::PaintRect(&r);
  // Black is restored because the frame drawn after the two colour halves relies on the current
  // foreground colour.
  tb::ForeColor(tb::blackColor);
}

bool PictureShown() { return gPage.bgPicture != nullptr && !gPage.noPicture; }

// In zoom mode: the preview's pixels per picture pixel, and the frame of the rendered picture on the
// picture as the preview shows it.
double ZoomScale(const tb::Rect& preview) {
  // An empty placement gives 1 instead of a division by zero.
  return Width(gPage.imgRect) > 0 ? static_cast<double>(Width(preview)) / Width(gPage.imgRect) : 1;
}
tb::Rect ZoomFrame(const tb::Rect& preview) {
  const double s = ZoomScale(preview);
  // With a preview 100 pixels wide and a placement 400 wide, the scale is 0.25 and a rendered
  // picture of 200 by 100 gives a frame of 50 by 25. If the placement's left is -80, the frame
  // starts 20 pixels right of the preview's left edge.
  tb::Rect frame{0, 0, Round16(gPage.outHeight * s), Round16(gPage.outWidth * s)};
  tb::OffsetRect(&frame, Round16(preview.left - std::lround(gPage.imgRect.left * s)),
                 Round16(preview.top - std::lround(gPage.imgRect.top * s)));
  return frame;
}

// The rectangle drawn inverted with a 2-pixel pen, clipped to the preview; drawn again it is gone.
void InvertFrame(const tb::Rect& frame, const tb::Rect& preview) {
  tb::ClipRect(&preview);
  tb::PenSize(2, 2);
  tb::PenMode(tb::patXor);
  tb::FrameRect(&frame);
  tb::PenNormal();
  // The clip is opened to the dialog's whole port again; left at the preview, it would cut off
  // later drawing in the other items.
  if (tb::DialogPtr dlg = GetCurrDlgWin(); dlg != nullptr) tb::ClipRect(&dlg->portRect);
}

tb::Rect PreviewRect(tb::DialogPtr dialog) {
  tb::Rect preview = DItemRectOf(dialog, kPreview);
  // The one-pixel inset must match the one in DrawPreview: both clip the inverted frame to this
  // rectangle, and drawing it again erases it only if both cover the same pixels.
  tb::InsetRect(&preview, 1, 1);
  return preview;
}

void DrawPreview(tb::DialogPtr dialog, int16_t item) {
  if (tb::FrontWindow() != dialog) return;
  tb::Rect preview = DItemRectOf(dialog, item);
  tb::InsetRect(&preview, 1, 1);
  tb::EraseRect(&preview);
  if (PictureShown() && !gPage.fitMode) {
    const tb::Rect box = FitRectInRect(Width(gPage.imgRect), Height(gPage.imgRect), preview);
    tb::DrawPicture(gPage.bgPicture, &box);
    tb::Rect frame = ZoomFrame(preview);
    tb::Rect meets{};
    if (!tb::SectRect(&frame, &preview, &meets)) {
      // A frame moved off the preview comes back: the picture's top-left goes to the frame's.
      tb::OffsetRect(&gPage.imgRect, static_cast<int16_t>(-gPage.imgRect.left), static_cast<int16_t>(-gPage.imgRect.top));
      frame = ZoomFrame(preview);
    }
    InvertFrame(frame, preview);
    return;
  }
  const tb::Rect box = FitRectInRect(gPage.outWidth, gPage.outHeight, preview);
  if (tb::EmptyRect(&box)) return;
  if (gPage.bgPicture != nullptr && !gPage.noPicture) {
    // In fit mode the box stands for the rendered picture, so the placement is scaled by the box.
    // With 300 rendered pixels shown in 150, the factor is 0.5 and a picture placed at left 40 is
    // drawn 20 pixels right of the box's edge.
    const double s = static_cast<double>(Width(box)) / gPage.outWidth;
    tb::Rect r{Round16(gPage.imgRect.top * s), Round16(gPage.imgRect.left * s), Round16(gPage.imgRect.bottom * s),
               Round16(gPage.imgRect.right * s)};
    tb::OffsetRect(&r, box.left, box.top);
    tb::DrawPicture(gPage.bgPicture, &r);
    tb::FrameRect(&box);
    return;
  }
  tb::Rect top = box, bottom = box;
  top.bottom = static_cast<int16_t>(box.top + Height(box) / 2);
  // The halves share one edge, so no gap shows at an odd height: of 61 rows the upper colour takes
  // 30 and the lower 31.
  bottom.top = top.bottom;
  PaintIn(top, gPage.upper);
  PaintIn(bottom, gPage.lower);
  tb::FrameRect(&box);
}

void Redraw() { InvalDItem(kPreview); }

// A press in the preview while a picture is in use: the frame of the rendered picture follows the
// mouse inside the preview, drawn inverted, while the button is down. On release the picture moves
// the other way by the frame's movement in picture pixels, so that the frame lies where it was
// dropped on the picture. In fit mode the frame is the whole preview box.
void DragPreviewFrame() {
  tb::DialogPtr dlg = GetCurrDlgWin();
  if (dlg == nullptr || !PictureShown()) return;
  const tb::Rect preview = PreviewRect(dlg);
  double s = 1;
  tb::Rect frame{};
  if (gPage.fitMode) {
    frame = FitRectInRect(gPage.outWidth, gPage.outHeight, preview);
    if (tb::EmptyRect(&frame)) return;
    s = static_cast<double>(Width(frame)) / gPage.outWidth;
    // In fit mode DrawPreview leaves no inverted frame on the screen, so one is drawn here first.
    // In zoom mode the frame is already there, and the first movement inverts it away.
    InvertFrame(frame, preview);
  } else {
    s = ZoomScale(preview);
    frame = ZoomFrame(preview);
  }
  // The frame moves from where the button went down (the mouse may have moved on since).
  const tb::Point start = CurrDlgInfo()->clickWhere;
  tb::Point at = start;
  auto follow = [&](tb::Point mouse) {
    // The right and bottom edges of a rectangle lie outside it, hence the 1 taken off.
    mouse.h = std::clamp<int16_t>(mouse.h, preview.left, static_cast<int16_t>(preview.right - 1));
    mouse.v = std::clamp<int16_t>(mouse.v, preview.top, static_cast<int16_t>(preview.bottom - 1));
    if (mouse.h == at.h && mouse.v == at.v) return;
    // Inverting at the old place erases the frame, the offset moves it and the second inversion
    // shows it. The three steps must stay in this order, or traces remain on the picture.
    InvertFrame(frame, preview);
    tb::OffsetRect(&frame, static_cast<int16_t>(mouse.h - at.h), static_cast<int16_t>(mouse.v - at.v));
    InvertFrame(frame, preview);
    at = mouse;
  };
  while (tb::StillDown()) {
    tb::Point mouse{};
    tb::GetMouse(&mouse);
    follow(mouse);
  }
  // The mouse is read once more after the loop, so a last movement just before the release still
  // counts.
  tb::Point mouse{};
  tb::GetMouse(&mouse);
  follow(mouse);
  if (gPage.fitMode) InvertFrame(frame, preview);
  // Screen movement becomes rendered pixels through the scale, with the sign turned. At scale
  // 0.25, a frame dragged 10 pixels right moves the placement by -40, and ZoomFrame then puts the
  // frame 10 pixels further right.
  const int32_t dh = -std::lround((at.h - start.h) / s), dv = -std::lround((at.v - start.v) / s);
  // The placed picture stays within the sides a placement can have.
  const int32_t left = std::clamp<int32_t>(gPage.imgRect.left + dh, -kMaxPlaced, kMaxPlaced - Width(gPage.imgRect));
  const int32_t top = std::clamp<int32_t>(gPage.imgRect.top + dv, -kMaxPlaced, kMaxPlaced - Height(gPage.imgRect));
  tb::OffsetRect(&gPage.imgRect, static_cast<int16_t>(left - gPage.imgRect.left), static_cast<int16_t>(top - gPage.imgRect.top));
  Redraw();
}

// ---- Change procedures ----

void WidthHeightProc(int16_t item, double oldValue, double newValue) {
  if (oldValue == newValue) return;
  ++gPage.nesting;
  const bool width = item == kPxWidth;
  if (width) gPage.outWidth = Round16(newValue);
  else gPage.outHeight = Round16(newValue);
  if (gPage.nesting == 1) {
    if (On(kKeepProp) && gPage.aspect > 0) {
      if (width) {
        // With a proportion of 0.75, a width of 800 gives a height of 600. With a proportion of 2,
        // a width of 3000 would give 6000, so the width is cut to 2024 and the height becomes
        // 4048.
        double h = std::round(gPage.outWidth * gPage.aspect);
        if (h > kMaxDerived) {
          gPage.outWidth = Round16(kMaxDerived / gPage.aspect);
          // The corrected side is written without its procedure, as this call is still handling
          // that same item and refreshes its unit fields at the end.
          SetDItemValue(kPxWidth, false, gPage.outWidth);
          h = kMaxDerived;
        }
        SetDItemValue(kPxHeight, true, h);
      } else {
        double w = std::round(gPage.outHeight / gPage.aspect);
        if (w > kMaxDerived) {
          gPage.outHeight = Round16(kMaxDerived * gPage.aspect);
          SetDItemValue(kPxHeight, false, gPage.outHeight);
          w = kMaxDerived;
        }
        SetDItemValue(kPxWidth, true, w);
      }
    }
    Redraw();
  }
  // At least 1, because the unit fields are divided by it.
  const double res = std::max(1.0, GetDItemValue(kResolution));
  if (width) {
    SetDItemValue(kCmWidth, false, gPage.outWidth / res * 2.54);
    SetDItemValue(kInWidth, false, gPage.outWidth / res);
  } else {
    SetDItemValue(kCmHeight, false, gPage.outHeight / res * 2.54);
    SetDItemValue(kInHeight, false, gPage.outHeight / res);
  }
  --gPage.nesting;
}

// Converts the entry to whole pixels and lets WidthHeightProc do the rest, including the
// proportion and writing the unit fields back. So 10 centimetres at 72 dots per inch becomes 283
// pixels, and the field then holds about 9.98.
void UnitSizeProc(int16_t item, double oldValue, double newValue) {
  if (oldValue == newValue) return;
  const double res = std::max<double>(1, std::lround(GetDItemValue(kResolution)));
  const bool cm = item == kCmWidth || item == kCmHeight;
  const double px = std::min<double>(std::round(cm ? newValue * res / 2.54 : newValue * res), kMaxDerived);
  const int16_t target = (item == kCmWidth || item == kInWidth) ? kPxWidth : kPxHeight;
  // Set to a value it cannot hold first, so that its procedure always runs.
  SetDItemValue(target, false, 32);
  SetDItemValue(target, true, std::max(1.0, px));
}

// The pixel size stays and the centimetre and inch sizes follow: 300 pixels are 4.17 inches at 72
// and 2 inches at 150. A picture in use must accept its new scale first; if it does not, the old
// resolution is put back before any state has changed.
void ResolutionProc(int16_t, double oldValue, double newValue) {
  if (oldValue == newValue || newValue < 1) {
    if (newValue < 1) SetDItemValue(kResolution, false, oldValue);
    return;
  }
  const bool ok = gPage.noPicture || gPage.bgPicture == nullptr || SetBgZoom(gPage.zoom, gPage.picDpi / newValue);
  if (!ok) {
    SetDItemValue(kResolution, false, oldValue);
    return;
  }
  gPage.outRes = Round16(newValue);
  gPage.picScale = gPage.picDpi / gPage.outRes;
  Redraw();
  SetUnitLimits(gPage.outRes);
  SetUnitFields(Round16(GetDItemValue(kPxWidth)), Round16(GetDItemValue(kPxHeight)), gPage.outRes);
}

// The item holds percent and SetBgZoom takes a factor. The zoom is stored only once the placement
// is accepted.
void ZoomProc(int16_t, double oldValue, double newValue) {
  if (oldValue == newValue) return;
  if (!SetBgZoom(newValue / 100, gPage.picScale)) {
    SetDItemValue(kZoom, false, oldValue);
    return;
  }
  gPage.zoom = newValue / 100;
  Redraw();
}

// A higher picture resolution makes the placed picture smaller: doubling it from 72 to 144 doubles
// the scale and halves the placement's sides.
void PicDpiProc(int16_t, double oldValue, double newValue) {
  if (oldValue == newValue) return;
  if (!SetBgZoom(gPage.zoom, newValue / gPage.outRes)) {
    SetDItemValue(kPicDpi, false, oldValue);
    return;
  }
  gPage.picDpi = std::round(newValue);
  gPage.picScale = gPage.picDpi / gPage.outRes;
  Redraw();
}

// Picture items are grayed when colours are in use, while the two colour swatches are hidden when
// a picture is.
void DimPictureItems(bool colours) {
  // Items 56 to 65, 46, 71, 73, 47, 50 and 51.
  static constexpr int16_t kPictureItems[] = {56, 57, 58, 59, 60, 61, 62, 63, 64, 65, 46, 71, 73, 47, 50, 51};
  for (int16_t i : kPictureItems) GrayDItem(i, colours);
  HideDItem(kUpper, !colours);
  HideDItem(kLower, !colours);
}

// Serves both radio buttons. Colours switched on and picture switched off lead to the same dimmed
// state, so it does not matter which of the two is changed first.
void BackgroundProc(int16_t item, double oldValue, double newValue) {
  if (oldValue == newValue) return;
  const bool on = newValue > 0.0001;
  DimPictureItems((item == kColours && on) || (item == kPicture && !on));
}

void UnitProc(int16_t, double oldValue, double newValue) {
  if (oldValue == newValue) return;
  // The old value names the pair on screen, which has to be hidden before the new one appears, as
  // otherwise two pairs would be visible.
  ShowUnitPair(static_cast<int16_t>(std::lround(oldValue)), false);
  gPage.unit = static_cast<int16_t>(std::clamp<long>(std::lround(newValue), 1, 3));
  ShowUnitPair(gPage.unit, true);
}

// ---- Loop actions ----

void NoPictureInUse() {
  gPage.noPicture = true;
  Set(kFit, false);
  Set(kZoomMode, false);
  GrayDItem(kFit, true);
  GrayDItem(kZoomMode, true);
}

void PickBackground(bool upper) {
  tb::RGBColor& c = upper ? gPage.upper : gPage.lower;
  tb::RGBColor picked = c;
  bool ok = false;
  const bool changed = PickColor(&ok, &picked);
  // Confirming an unchanged colour still counts while a picture is in use, because it means
  // turning from the picture to colours.
  if (ok && (changed || !gPage.noPicture)) {
    c = picked;
    NoPictureInUse();
    // The upper colour has palette entry 3 and dialog slot 2, the lower entry 4 and slot 3. Setup
    // and the swatches' drawing procedures depend on the same pairing.
    SetPalettesEntry(upper ? 3 : 4, c);
    SetDlgColorSlot(upper ? 2 : 3, c);
  }
  ActivateWinPalette(GetCurrDlgWin(), false);
  InvalDItem(upper ? kUpper : kLower);
  Redraw();
}

// Brings the items in line with a picture just read. The caller must already have set the frame,
// the placement, the zoom and fitMode, since the switch turned on here is taken from fitMode.
void PictureRead(bool chosen) {
  gPage.noPicture = false;
  GrayDItem(kFit, false);
  GrayDItem(kZoomMode, false);
  Set(gPage.fitMode ? kFit : kZoomMode, true);
  if (chosen || !gPage.everRead) {
    SetDItemValue(kPicDpi, false, gPage.picDpi);
    SetDItemValue(kZoom, false, gPage.zoom * 100);
  }
  gPage.everRead = true;
  SetNameItem();
  SetBgZoom(1, gPage.picScale);
}

void ChoosePictureButton() {
  // Works on a copy, so a cancelled dialog or an unreadable file leaves the current reference as
  // it was.
  EnvFileRef ref = gPage.pictureRef;
  if (!ChooseBgPicture(&ref)) return;
  gPage.pictureRef = ref;
  Set(kZoomMode, true);
  gPage.fitMode = false;
  gPage.zoom = 1;
  PictureRead(true);
  Set(kColours, false);
  // Running the procedure here makes BackgroundProc enable the picture items and hide the
  // swatches.
  Set(kPicture, true, true);
  Redraw();
}

// Tries the remembered file first, without an alert, and opens the file dialog only when that
// fails. If no picture comes of either, the radio buttons go back to colours, with their
// procedures run so that the dimming follows.
void PictureRadioOn() {
  bool chosen = false;
  bool read = ReadBgPicture(gPage.pictureRef, 0, false);
  if (read) {
    TakePictureFrame();
    gPage.zoom = 1;
    gPage.imgRect = gPage.picFrame;
  } else {
    EnvFileRef ref = gPage.pictureRef;
    read = chosen = ChooseBgPicture(&ref);
    if (chosen) gPage.pictureRef = ref;
  }
  if (!read) {
    Set(kColours, true, true);
    Set(kPicture, false, true);
    SetDItemText(kFileName, " ");
    SetUnitFields(gPage.outWidth, gPage.outHeight, gPage.outRes);
    SetDItemValue(kPxWidth, false, gPage.outWidth);
    SetDItemValue(kPxHeight, false, gPage.outHeight);
    return;
  }
  PictureRead(chosen);
  Redraw();
}

void TakeWindowSize() {
  const int32_t w = Width(gPage.winRect), h = Height(gPage.winRect);
  if (w <= 0 || h <= 0 || (w == gPage.outWidth && h == gPage.outHeight)) return;
  gPage.outWidth = static_cast<int16_t>(std::min<int32_t>(w, kMaxPlaced));
  gPage.outHeight = static_cast<int16_t>(std::min<int32_t>(h, kMaxPlaced));
  // The items are set without their procedures: the window's size is taken as it is, with no
  // proportion applied, so the unit fields have to be refreshed separately below.
  SetDItemValue(kPxWidth, false, gPage.outWidth);
  SetDItemValue(kPxHeight, false, gPage.outHeight);
  SetUnitFields(gPage.outWidth, gPage.outHeight, std::max(1.0, GetDItemValue(kResolution)));
  Redraw();
}

}  // namespace

tb::Rect FitRectInRect(double width, double height, const tb::Rect& box) {
  const int32_t bw = Width(box), bh = Height(box);
  if (bw <= 0 || bh <= 0 || width < 1 || height < 1) return tb::Rect{0, 0, 0, 0};
  tb::Rect r = box;
  // For 300 by 200 in a box of 90 by 90, the box's ratio 1 exceeds 0.667, so the full width is
  // used, the height becomes 60 and 15 pixels stay free above and below.
  if (bh / static_cast<double>(bw) > height / width) {
    // The box is relatively taller: full width, centred vertically.
    const int32_t h = static_cast<int32_t>(std::lround(bw * height / width));
    r.top = static_cast<int16_t>(box.top + (bh - h) / 2);
    r.bottom = static_cast<int16_t>(r.top + h);
  } else {
    const int32_t w = static_cast<int32_t>(std::lround(bh * width / height));
    r.left = static_cast<int16_t>(box.left + (bw - w) / 2);
    r.right = static_cast<int16_t>(r.left + w);
  }
  return r;
}

// Replaces only bgPicture; the caller follows up with TakePictureFrame and sets the placement. The
// file and folder references made here are released on failure as well as on success.
bool ReadBgPicture(const EnvFileRef& ref, char kind, bool report) {
  bool ok = false;
  const uint8_t n = ref.name[0];
  // A name is one length byte and up to 31 characters; an empty or longer one counts as a failed
  // read.
  if (n > 0 && n <= 31) {
    char name[32] = {};
    std::memcpy(name, ref.name + 1, n);
    int16_t dir = 0, file = 0;
    if (NewDirRef(ref.volume, ref.folderId, &dir) == 0 && MakeFileRef(dir, name, &file) == 0 &&
        OpenFileRef(file, tb::fsRdPerm) == 0) {
      char k = kind;
      if (k == 0) SniffPictFileKind(file, &k);
      tb::Handle picture = nullptr;
      if (k != 0 && ReadPictFile(file, k, &picture) == 0 && picture != nullptr) {
        // Only a picture with a frame that can be placed is kept.
        // The frame is read only from a handle that holds a picture record.
        const bool whole = tb::GetHandleSize(picture) >= static_cast<int32_t>(sizeof(tb::Picture));
        const tb::Rect f = whole ? reinterpret_cast<tb::PicHandle>(picture)[0]->picFrame : tb::Rect{};
        if (whole && Width(f) >= 1 && Height(f) >= 1 && Width(f) <= kMaxPlaced && Height(f) <= kMaxPlaced) {
          // The previous picture is given up only now that the new one has passed the tests, so a
          // failed read leaves it loaded.
          if (gPage.bgPicture != nullptr) tb::KillPicture(gPage.bgPicture);
          gPage.bgPicture = reinterpret_cast<tb::PicHandle>(picture);
          ok = true;
        } else {
          // A refused picture is still owned here and has to be released.
          tb::DisposeHandle(picture);
        }
      }
      CloseFileRef(file);
    }
    if (file != 0) FreeFileRef(&file);
    if (dir != 0) FreeDirRef(dir);
  }
  if (!ok && report) NoteAlertStr(kPictureAlert, 0, false);
  return ok;
}

bool ChooseBgPicture(EnvFileRef* ref) {
  const int16_t count = GetRenderSettingsSources().hasJPEGLib() ? 4 : 3;
  // The picture kinds' folders start at the current picture's folder, when that file is a picture.
  int16_t savedVol[4] = {};
  int32_t savedDir[4] = {};
  // The folders of the offered kinds are saved first, since they are redirected for the dialog and
  // put back after it, whether or not a file was chosen.
  for (int i = 0; i < count; ++i) GetDirRefLoc(kPictureKinds[i], &savedVol[i], &savedDir[i]);
  if (ref->name[0] > 0 && ref->name[0] <= 31) {
    char name[32] = {};
    std::memcpy(name, ref->name + 1, ref->name[0]);
    int16_t dir = 0, file = 0;
    char kind = 0;
    if (NewDirRef(ref->volume, ref->folderId, &dir) == 0 && MakeFileRef(dir, name, &file) == 0 &&
        OpenFileRef(file, tb::fsRdPerm) == 0) {
      SniffPictFileKind(file, &kind);
      CloseFileRef(file);
    }
    if (file != 0) FreeFileRef(&file);
    if (dir != 0) FreeDirRef(dir);
    if (kind != 0) {
      for (int i = 0; i < count; ++i) SetDirRefLoc(kPictureKinds[i], ref->volume, ref->folderId);
    }
  }
  int16_t kind = 0, file = 0;
  const bool chose = GetFileDlg(count, kPictureKinds, 0, &kind, &file);
  EnvFileRef picked{};
  bool named = false;
  if (chose && file != 0) {
    tb::Str255 name{};
    // GetFileRefLoc answers the volume, not an error: the name it writes tells whether it found one.
    GetFileRefLoc(file, &picked.volume, &picked.folderId, name);
    named = name[0] > 0 && name[0] <= 31;
    if (named) std::memcpy(picked.name, name, static_cast<size_t>(name[0]) + 1);
  }
  // The file reference is released before the read, as ReadBgPicture makes its own from the
  // volume, folder and name.
  if (file != 0) FreeFileRef(&file);
  for (int i = 0; i < count; ++i) SetDirRefLoc(kPictureKinds[i], savedVol[i], savedDir[i]);
  if (!named || !ReadBgPicture(picked, 0, true)) return false;
  *ref = picked;
  TakePictureFrame();
  gPage.imgRect = gPage.picFrame;
  gPage.zoom = 1.0;
  return true;
}

// Call it before RenderSizePage. It discards what an earlier run left, copies the settings into
// the page state and then into the items. The procedures are attached only after the values are
// set, and the values are set without running them, so filling the page triggers no recalculation.
bool SetupRenderSizePage(EnvSettings* work, double aspect, const tb::Rect& winRect) {
  if (gPage.bgPicture != nullptr) tb::KillPicture(gPage.bgPicture);
  gPage = SizePage{};
  gPage.work = work;
  gPage.aspect = aspect > 0 ? aspect : 1.0;
  gPage.winRect = winRect;
  SetDItemSmallFont(kFileName);
  gPage.outWidth = work->picWidth;
  gPage.outHeight = work->picHeight;
  // Must be set before TakePictureFrame runs below, which divides by it.
  gPage.outRes = work->picResolution;
  gPage.keepProp = work->keepProportions != 0;
  gPage.upper = tb::RGBColor{work->skyColour[0], work->skyColour[1], work->skyColour[2]};
  gPage.lower = tb::RGBColor{work->groundColour[0], work->groundColour[1], work->groundColour[2]};
  gPage.pictureRef = work->bkgPictRef;
  gPage.imgRect = tb::Rect{work->bkgPictRect[0], work->bkgPictRect[1], work->bkgPictRect[2], work->bkgPictRect[3]};
  gPage.noPicture = work->bkgPict == 0;
  Set(kOptBit, (work->bkgFlags & 1) != 0);
  if (!gPage.noPicture) {
    // A stored picture that no longer reads is dropped: the page shows colours.
    if (!ReadBgPicture(gPage.pictureRef, 0, false)) {
      gPage.noPicture = true;
    } else {
      TakePictureFrame();
      // Recovers the zoom from the stored placement, the inverse of SetBgZoom. With a frame 400
      // wide, scale 0.5 and a stored width of 1600, it gives 2; SetBgZoom then computes 1600 again
      // and keeps the stored position.
      gPage.zoom = Width(gPage.picFrame) > 0 ? static_cast<double>(Width(gPage.imgRect)) / Width(gPage.picFrame) * gPage.picScale : 1;
      gPage.everRead = true;
    }
  }
  Set(kFit, true);
  if (gPage.noPicture) {
    Set(kColours, true);
    Set(kPicture, false);
    SetDItemText(kFileName, " ");
    Set(kFit, false);
    Set(kZoomMode, false);
    GrayDItem(kFit, true);
    GrayDItem(kZoomMode, true);
  } else {
    Set(kPicture, true);
    Set(kColours, false);
    SetDItemValue(kPicDpi, false, gPage.picDpi);
    SetDItemValue(kZoom, false, gPage.zoom * 100);
    SetBgZoom(gPage.zoom, gPage.picScale);
    SetNameItem();
  }
  SetDItemValue(kUnit, false, 1);
  SetDItemValue(kPxWidth, false, gPage.outWidth);
  SetDItemValue(kPxHeight, false, gPage.outHeight);
  SetUnitLimits(gPage.outRes);
  SetUnitFields(gPage.outWidth, gPage.outHeight, gPage.outRes);
  SetDItemValue(kResolution, false, gPage.outRes);
  Set(kKeepProp, gPage.keepProp);
  SetDItemDrawProc(kPreview, DrawPreview);
  for (int16_t i : {kCmWidth, kCmHeight, kInWidth, kInHeight}) SetDItemProc(i, UnitSizeProc);
  SetDItemProc(kPxWidth, WidthHeightProc);
  SetDItemProc(kPxHeight, WidthHeightProc);
  SetDItemProc(kResolution, ResolutionProc);
  SetDItemProc(kZoom, ZoomProc);
  SetDItemProc(kPicDpi, PicDpiProc);
  SetDItemProc(kUnit, UnitProc);
  SetDItemProc(kColours, BackgroundProc);
  SetDItemProc(kPicture, BackgroundProc);
  SetDItemDrawProc(kUpper, DrawColorSlot3);
  SetDItemDrawProc(kLower, DrawColorSlot4);
  SetDlgColorSlot(2, gPage.upper);
  SetDlgColorSlot(3, gPage.lower);
  // The whole page is hidden, its swatches and size pairs included, until it is shown.
  HidePage();
  return false;
}

// Runs until OK, Cancel or a move to another page, and returns that item's number. It does not
// write to the working copy; the edits stay in the page state and the items for
// ApplyRenderSizePage.
int16_t RenderSizePage() {
  for (int16_t i = kFirst; i <= kLast; ++i) {
    // Items 40 to 45 are left out, because only the pair of the chosen unit may show.
    if (i < kCmWidth || i > kPxHeight) HideDItem(i, false);
  }
  ShowUnitPair(gPage.unit, true);
  DimPictureItems(On(kColours));
  int16_t item = 0;
  for (;;) {
    tb::ModalDialog(GetDlgFilter(), &item);
    int16_t pending = 0;
    // Empties the queue of pending items, so none is left over for a later pass.
    while (PopPendingItem(&pending)) {
    }
    if (item == 1 || item == 2) break;
    if (item == 3) {
      // The pop-up's value is the page number. Choosing page 2 again is no change, so the loop
      // goes on.
      if (GetDItemLong(3) != 2) break;
      continue;
    }
    switch (item) {
      case kUpper: PickBackground(true); break;
      case kLower: PickBackground(false); break;
      case kChoose: ChoosePictureButton(); break;
      case kWinSize: TakeWindowSize(); break;
      case kColours:
        if (On(kColours) && !gPage.noPicture) {
          NoPictureInUse();
          Redraw();
        }
        break;
      case kPicture:
        // The test on noPicture keeps a click on the button already on from reading the file
        // again.
        if (On(kPicture) && gPage.noPicture) PictureRadioOn();
        break;
      case kKeepProp: gPage.keepProp = On(kKeepProp); break;
      case kPreview: DragPreviewFrame(); break;
      case kFit:
        if (On(kFit) && !gPage.fitMode) {
          gPage.fitMode = true;
          Redraw();
        }
        break;
      case kZoomMode:
        if (On(kZoomMode) && gPage.fitMode) {
          gPage.fitMode = false;
          Redraw();
        }
        break;
      default: break;
    }
  }
  if (item == 3) HidePage();
  tb::ForeColor(tb::blackColor);
  if (gPage.work != nullptr) {
    // The colour picks changed these palette entries while the page ran. They are set back to the
    // working copy's colours, while the picked ones remain in the page state.
    SetPalettesEntry(3, tb::RGBColor{gPage.work->skyColour[0], gPage.work->skyColour[1], gPage.work->skyColour[2]});
    SetPalettesEntry(4, tb::RGBColor{gPage.work->groundColour[0], gPage.work->groundColour[1], gPage.work->groundColour[2]});
  }
  if (tb::WindowPtr front = tb::FrontWindow(); front != nullptr) {
    const WinKind kind = GetWinKind(front);
    if (kind == 27 || kind == 28 || kind == 30 || kind == 31) ActivateWinPalette(front, false);
  }
  return item;
}

void ApplyRenderSizePage(EnvSettings* work) {
  // Taken from the item and limited again, so a size outside 1 to 32000 does not reach the
  // settings.
  const int16_t w = static_cast<int16_t>(std::clamp<int32_t>(GetDItemLong(kPxWidth), 1, kMaxPlaced));
  const int16_t h = static_cast<int16_t>(std::clamp<int32_t>(GetDItemLong(kPxHeight), 1, kMaxPlaced));
  gPage.outWidth = w;
  gPage.outHeight = h;
  work->picWidth = w;
  work->picHeight = h;
  const uint16_t up[3] = {gPage.upper.red, gPage.upper.green, gPage.upper.blue};
  const uint16_t low[3] = {gPage.lower.red, gPage.lower.green, gPage.lower.blue};
  std::memcpy(work->skyColour, up, sizeof up);
  std::memcpy(work->groundColour, low, sizeof low);
  work->bkgPictRef = gPage.pictureRef;
  // The four numbers are stored as top, left, bottom, right, the order in which
  // SetupRenderSizePage reads them.
  work->bkgPictRect[0] = gPage.imgRect.top;
  work->bkgPictRect[1] = gPage.imgRect.left;
  work->bkgPictRect[2] = gPage.imgRect.bottom;
  work->bkgPictRect[3] = gPage.imgRect.right;
  work->picResolution = static_cast<int16_t>(std::clamp<int32_t>(GetDItemLong(kResolution), 1, 32767));
  work->keepProportions = On(kKeepProp) ? 1 : 0;
  work->bkgPict = On(kColours) ? 0 : 1;
  work->oldBkgPict = work->bkgPict;
  // Only bit 0 belongs to this page; the other flag bits are carried over.
  work->bkgFlags = static_cast<int16_t>((work->bkgFlags & ~1) | (On(kOptBit) ? 1 : 0));
}

void DisposeRenderSizePage() {
  if (gPage.bgPicture != nullptr) tb::KillPicture(gPage.bgPicture);
  // Both pointers are cleared so that a later setup or dispose does not kill the picture twice and
  // the page no longer refers to the caller's settings.
  gPage.bgPicture = nullptr;
  gPage.work = nullptr;
}
