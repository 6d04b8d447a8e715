/*
 * Routes 2D drawing through one replaceable table of function pointers and turns pictures into
 * pixels, pixels into pictures, and pictures into windows. InitDrawProcs fills the table with the
 * QuickDraw set, and the pen, fill and clip helpers then call whichever entries are installed,
 * skipping null ones. Polygons follow a bracket held in shared state: open, move and line, close,
 * then one fill, paint, shade or kill call that uses the polygon up. The picture functions save
 * the current port, redirect drawing to an offscreen world or a window, and put the port back.
 * Picture ownership differs between them and is part of each one's contract.
 */
#include "plandraw/draw_procs.h"

#include "windows/image_worlds.h"
#include "windows/model_windows.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "base/handle_utils.h"
#include "plandraw/pixmap32.h"
#include "platform/emulation/qd_forwards.h"
#include "platform/toolbox/color.h"
#include "platform/toolbox/gworld.h"
#include "platform/toolbox/memory.h"
#include "platform/toolbox/quickdraw.h"
#include "shell/editor_hooks.h"
#include "windows/image_worlds.h"
#include "windows/model_windows.h"
#include "windows/view3d_state.h"
#include "windows/window_seams.h"
#include "database/window_services.h"
#include "windows/progress_win.h"
#include "M/store/view3d_access.h"

namespace {

// All entries are null until a set is installed, so a helper that goes through the table before
// then draws nothing.
DrawProcs gProcs{};
// The polygon being recorded, or recorded and waiting to be filled. The QuickDraw set owns this
// handle and resets it to null whenever it kills it.
tb::PolyHandle gCurPoly = nullptr;

// The largest pixel buffer PictToPixels makes (a picture frame read from a file can claim anything).
constexpr int64_t kMaxPixelBytes = int64_t{256} * 1024 * 1024;

// Indices run from black to white as the callers below use them: 0 black, 1 dark gray, 2 gray, 3
// light gray, 4 white.
tb::Pattern StdPat(int16_t index) {
  tb::Pattern p{};
  GetStdPattern(&p, index);
  return p;
}

void QDClipRect(const tb::Rect* rect) { tb::ClipRect(rect); }
void QDForeColor(const tb::RGBColor* color) { tb::RGBForeColor(color); }
void QDPenPat(const tb::Pattern* pat) { tb::PenPat(pat); }
void QDLine(int16_t h1, int16_t v1, int16_t h2, int16_t v2) {
  emu::MMoveTo(h1, v1);
  emu::MLineTo(h2, v2);
}
void QDEraseRect(const tb::Rect* rect, const tb::RGBColor* color) {
  tb::RGBBackColor(color);
  tb::EraseRect(rect);
}
void QDFillRect(const tb::Rect* rect, const tb::Pattern* pat) { emu::MFillRect(rect, pat); }
void QDFillPoly(tb::PolyHandle poly, const tb::Pattern* pat) { tb::FillPoly(poly, pat); }
// Ends the life of the current polygon. Calling it with none pending does nothing, so the fill
// procs can call it unconditionally.
void QDKillCurPoly() {
  if (gCurPoly != nullptr) tb::KillPoly(gCurPoly);
  gCurPoly = nullptr;
}
void QDSpare() {}
void QDFillCurPoly(const tb::Pattern* pat) {
  if (gCurPoly != nullptr) tb::FillPoly(gCurPoly, pat);
  QDKillCurPoly();
}
// Unlike the fills, this paints with patOr, so only the pattern's set bits are laid down and what
// is already drawn shows through the rest. The mode and pattern belong to the port, hence the
// saved and restored pen state.
void QDPaintCurPoly(const tb::Pattern* pat) {
  tb::PenState saved{};
  tb::GetPenState(&saved);
  tb::PenMode(tb::patOr);
  tb::PenPat(pat);
  if (gCurPoly != nullptr) tb::PaintPoly(gCurPoly);
  QDKillCurPoly();
  tb::SetPenState(&saved);
}
// A higher shade is darker, the reverse of the pattern index: shade 4 gives pattern 0 (black),
// shade 1 gives pattern 3 (light gray) and shade 0 gives pattern 4 (white). A shade outside 0 to 4
// falls back to black. The outline is framed with the current pen, so a white polygon still has a
// visible edge when that pen is dark.
void QDShadeCurPoly(int16_t shade) {
  const tb::Pattern p = StdPat(static_cast<int16_t>(shade >= 0 && shade <= 4 ? 4 - shade : 0));
  if (gCurPoly != nullptr) {
    tb::FillPoly(gCurPoly, &p);
    tb::FramePoly(gCurPoly);
  }
  QDKillCurPoly();
}

void FillStd(const tb::Rect* rect, int16_t index) {
  const tb::Pattern p = StdPat(index);
  if (gProcs.fillRect != nullptr) gProcs.fillRect(rect, &p);
}
void FillPolyStd(tb::PolyHandle poly, int16_t index) {
  const tb::Pattern p = StdPat(index);
  if (gProcs.fillPoly != nullptr) gProcs.fillPoly(poly, &p);
}
// Regions have no entry in the table, so this fill goes straight to QuickDraw whichever set is
// installed.
void FillRgnStd(tb::RgnHandle rgn, int16_t index) {
  const tb::Pattern p = StdPat(index);
  emu::MFillRgn(rgn, &p);
}
void PenPatStd(int16_t index) {
  const tb::Pattern p = StdPat(index);
  if (gProcs.penPat != nullptr) gProcs.penPat(&p);
}
// The pane rectangle is read at the time of the call. A clip set earlier does not follow a later
// change of the panes, so clip again after changing them.
void ClipTo(int16_t pane) {
  tb::Rect r{};
  GetImagePane(pane, &r);
  if (gProcs.clipRect != nullptr) gProcs.clipRect(&r);
}

}  // namespace

const DrawProcs& GetDrawProcs() { return gProcs; }

// Replaces the whole table at once. Several neighbouring parameters have the same signature
// (openPoly, closePoly and killPoly, or moveTo and lineTo), so two arguments in the wrong order
// still compile. Keep this list, the initializer below and the DrawProcs fields in one order.
void SetDrawProcs(int16_t kind, decltype(DrawProcs::clipRect) clipRect, decltype(DrawProcs::foreColor) foreColor,
                  decltype(DrawProcs::penWidth) penWidth, decltype(DrawProcs::penPat) penPat,
                  decltype(DrawProcs::xorMode) xorMode, decltype(DrawProcs::line) line,
                  decltype(DrawProcs::eraseRect) eraseRect, decltype(DrawProcs::fillRect) fillRect,
                  decltype(DrawProcs::fillPoly) fillPoly, decltype(DrawProcs::openPoly) openPoly,
                  decltype(DrawProcs::closePoly) closePoly, decltype(DrawProcs::killPoly) killPoly,
                  decltype(DrawProcs::moveTo) moveTo, decltype(DrawProcs::lineTo) lineTo,
                  decltype(DrawProcs::spare) spare, decltype(DrawProcs::fillCurPoly) fillCurPoly,
                  decltype(DrawProcs::paintCurPoly) paintCurPoly, decltype(DrawProcs::blackCurPoly) blackCurPoly,
                  decltype(DrawProcs::shadeCurPoly) shadeCurPoly) {
  gProcs = DrawProcs{kind,     clipRect, foreColor, penWidth, penPat,      xorMode,      line,
                     eraseRect, fillRect, fillPoly, openPoly, closePoly,   killPoly,     moveTo,
                     lineTo,   spare,    fillCurPoly, paintCurPoly, blackCurPoly, shadeCurPoly};
}

void InstallQDDrawProcs() {
  SetDrawProcs(0, QDClipRect, QDForeColor, SetPenWidthProc, QDPenPat, PenModeXor, QDLine, QDEraseRect, QDFillRect,
               QDFillPoly, QDOpenPoly, QDClosePoly, QDKillCurPoly, QDMoveTo, QDLineTo, QDSpare, QDFillCurPoly,
               QDPaintCurPoly, QDBlackCurPoly, QDShadeCurPoly);
}

void InitDrawProcs() { InstallQDDrawProcs(); }

// The width acts as a switch, not a size: with the view option on, widths 1 and 5 both give a 2 by
// 2 pen. Zero, a negative width or the option off gives 1 by 1.
void SetPenWidthProc(int16_t width) {
  if (width > 0 && GetViewOpt04() != 0) {
    tb::PenSize(2, 2);
  } else {
    tb::PenSize(1, 1);
  }
}

void PenModeXor() { tb::PenMode(tb::patXor); }

// From here to the close call QuickDraw records lines into the polygon instead of drawing them.
void QDOpenPoly() {
  // A bracket left open by its caller is ended here, so its handle is not lost.
  if (gCurPoly != nullptr) {
    tb::ClosePoly();
    tb::KillPoly(gCurPoly);
  }
  gCurPoly = tb::OpenPoly();
}
void QDClosePoly() { tb::ClosePoly(); }
void QDMoveTo(int16_t h, int16_t v) { emu::MMoveTo(h, v); }
void QDLineTo(int16_t h, int16_t v) { emu::MLineTo(h, v); }
void QDBlackCurPoly() {
  const tb::Pattern p = StdPat(0);
  if (gCurPoly != nullptr) tb::FillPoly(gCurPoly, &p);
  QDKillCurPoly();
}
// The handle stays owned by the polygon bracket. It is null before an open and after any call that
// uses the polygon up, so do not keep or kill it.
tb::PolyHandle CurDrawPoly() { return gCurPoly; }

void PenPatWhite() { PenPatStd(4); }
void PenPatBlack() { PenPatStd(0); }
void PenPatGray() { PenPatStd(2); }
void PenPatLtGray() { PenPatStd(3); }
void PenPatDkGray() { PenPatStd(1); }
// The pen stays in xor mode afterwards. Drawing the same line twice in this mode restores what was
// under it.
void PenXorBlack() {
  if (gProcs.xorMode != nullptr) gProcs.xorMode();
  PenPatStd(0);
}
void PenXorGray() {
  if (gProcs.xorMode != nullptr) gProcs.xorMode();
  PenPatStd(2);
}
void FillRectWhite(const tb::Rect* rect) { FillStd(rect, 4); }
void FillRectBlack(const tb::Rect* rect) { FillStd(rect, 0); }
void FillRectLtGray(const tb::Rect* rect) { FillStd(rect, 3); }
void FillRectDkGray(const tb::Rect* rect) { FillStd(rect, 1); }
// The parameters come left first, but a Rect is laid out top, left, bottom, right, so the values
// are reordered here.
void FillRectPat(int16_t left, int16_t top, int16_t right, int16_t bottom, const tb::Pattern* pat) {
  const tb::Rect r{top, left, bottom, right};
  if (gProcs.fillRect != nullptr) gProcs.fillRect(&r, pat);
}
void FillPolyWhite(tb::PolyHandle poly) { FillPolyStd(poly, 4); }
void FillPolyBlack(tb::PolyHandle poly) { FillPolyStd(poly, 0); }
void FillPolyGray(tb::PolyHandle poly) { FillPolyStd(poly, 2); }
void FillRgnWhite(tb::RgnHandle rgn) { FillRgnStd(rgn, 4); }
void FillRgnBlack(tb::RgnHandle rgn) { FillRgnStd(rgn, 0); }
void FillRgnGray(tb::RgnHandle rgn) { FillRgnStd(rgn, 2); }

void ClipToImageRect() { ClipTo(4); }
void ClipToFirstPane() { ClipTo(0); }
void ClipToImagePane(int16_t n) { ClipTo(n); }
// Leaves the clip set to pane 0 after erasing. Code that then draws elsewhere must set its own
// clip.
void EraseImagePane(const tb::RGBColor* color) {
  ClipTo(0);
  tb::Rect r{};
  GetImagePane(0, &r);
  if (gProcs.eraseRect != nullptr) gProcs.eraseRect(&r, color);
}

// The resolution is reported as 72 for every picture and the result is always 0. A null picture,
// or a handle too small to hold a picture header, yields an empty frame instead of a read past its
// end, so callers detect failure by the frame's size.
int16_t GetPictFrameRes(tb::PicHandle picture, int16_t* resolution, tb::Rect* frame) {
  if (resolution != nullptr) *resolution = 72;
  if (frame != nullptr) {
    *frame = tb::Rect{0, 0, 0, 0};
    if (picture != nullptr && *picture != nullptr &&
        tb::GetHandleSize(reinterpret_cast<tb::Handle>(picture)) >= static_cast<tb::Size>(sizeof(tb::Picture))) {
      *frame = (*picture)->picFrame;
    }
  }
  return 0;
}

// A false result for a non-null picture means the handle has already been killed, so the caller
// must neither use nor kill it again.
bool IsValidPicture(tb::PicHandle picture) {
  if (picture == nullptr) return false;
  if (tb::GetHandleSize(reinterpret_cast<tb::Handle>(picture)) >= static_cast<tb::Size>(sizeof(tb::Picture))) return true;
  tb::KillPicture(picture);
  return false;
}

// Takes ownership of the picture and disposes of it on every path, success or failure. The result
// is a new handle of 32-bit pixels without row padding, which the caller owns; on failure it is
// null and both sizes stay 0. With fit set, the target gives only the proportions to crop to, and
// the picture is never scaled.
tb::Handle PictToPixels(tb::PicHandle picture, int16_t targetW, int16_t targetH, bool fit, int32_t* width,
                        int32_t* height) {
  if (width != nullptr) *width = 0;
  if (height != nullptr) *height = 0;
  // No kill is needed on this exit, because a picture that fails the test is either null or
  // already disposed of.
  if (!IsValidPicture(picture)) return nullptr;
  tb::Rect frame{};
  GetPictFrameRes(picture, nullptr, &frame);
  // The frame comes from a file: sizes in 32 bits, refused when empty, negative or too large.
  int32_t w = static_cast<int32_t>(frame.right) - frame.left;
  int32_t h = static_cast<int32_t>(frame.bottom) - frame.top;
  if (fit && w > 0 && h > 0 && targetW > 0 && targetH > 0) {
    // Cut the frame about its centre to the target's aspect.
    const double want = static_cast<double>(targetW) / targetH;
    // A 400 by 300 frame with a 200 by 200 target has a ratio of 1.33 against 1, so the width is
    // cut to 300 and the height kept. The minimum of 1 keeps a very thin frame from rounding to
    // nothing.
    if (static_cast<double>(w) / h > want) {
      w = std::max<int32_t>(1, static_cast<int32_t>(std::lround(h * want)));
    } else {
      h = std::max<int32_t>(1, static_cast<int32_t>(std::lround(w / want)));
    }
  }
  // The product is formed in 64 bits because two sides near 65535 would overflow 32. The signs are
  // tested separately, since two negative sides multiply to a positive size. A frame of 8192 by
  // 8192 meets the limit exactly and passes.
  const int64_t bytes = int64_t{w} * 4 * int64_t{h};
  if (w <= 0 || h <= 0 || bytes > kMaxPixelBytes) {
    tb::KillPicture(picture);
    return nullptr;
  }
  const tb::Rect bounds{0, 0, static_cast<int16_t>(h), static_cast<int16_t>(w)};
  tb::GWorldPtr world = nullptr;
  if (tb::NewGWorld(&world, 32, &bounds, nullptr, nullptr, 0) != 0 || world == nullptr) {
    tb::KillPicture(picture);
    return nullptr;
  }
  tb::Handle pixels = tb::NewHandle(static_cast<tb::Size>(bytes));
  if (pixels == nullptr) {
    tb::DisposeGWorld(world);
    tb::KillPicture(picture);
    return nullptr;
  }
  tb::CGrafPtr savePort = nullptr;
  tb::GDHandle saveDev = nullptr;
  tb::GetGWorld(&savePort, &saveDev);
  tb::SetGWorld(world, nullptr);
  tb::PixMapHandle pm = tb::GetGWorldPixMap(world);
  // The pixels must stay locked until the rows are copied, because the copy reads them through a
  // raw base address.
  tb::LockPixels(pm);
  // A picture need not paint its whole frame, so the world is first filled with the 3D view's
  // background.
  const tb::RGBColor back = View3DBackground();
  tb::RGBBackColor(&back);
  tb::EraseRect(&bounds);
  // A cut frame is drawn at its full size, centred on the world.
  const int32_t fw = static_cast<int32_t>(frame.right) - frame.left;
  const int32_t fh = static_cast<int32_t>(frame.bottom) - frame.top;
  // In the 400 by 300 example, w is 300, so left is -50 and right is 350: 50 pixels fall outside
  // the world on each side.
  const tb::Rect dst{static_cast<int16_t>((h - fh) / 2), static_cast<int16_t>((w - fw) / 2),
                     static_cast<int16_t>((h - fh) / 2 + fh), static_cast<int16_t>((w - fw) / 2 + fw)};
  tb::DrawPicture(picture, &dst);
  // The world's rows, as they are (no mask asked for), packed w pixels a row.
  const int32_t rowBytes = (*pm)->rowBytes & tb::kRowBytesMask;
  CopyPixRowsMasked(reinterpret_cast<uint8_t*>(*pixels), reinterpret_cast<const uint8_t*>((*pm)->baseAddr), w * 4,
                    rowBytes, w, h, 0, 0, nullptr);
  tb::UnlockPixels(pm);
  // The old port comes back before the world is disposed of, so the current port never refers to a
  // freed world.
  tb::SetGWorld(savePort, saveDev);
  tb::DisposeGWorld(world);
  tb::KillPicture(picture);
  if (width != nullptr) *width = w;
  if (height != nullptr) *height = h;
  return pixels;
}

// The caller keeps its picture. The background is handed over through the current 3D view state,
// which is changed for the duration of the call and then put back; a null background leaves the
// view's own colour in use.
tb::Handle PictToPixelsAt72(tb::PicHandle picture, const tb::RGBColor* background, int32_t* width, int32_t* height) {
  if (width != nullptr) *width = 0;
  if (height != nullptr) *height = 0;
  if (picture == nullptr) return nullptr;
  // PictToPixels takes the picture it draws: it is given a copy.
  tb::Handle copy = reinterpret_cast<tb::Handle>(picture);
  if (tb::HandToHand(&copy) != tb::noErr || copy == nullptr) return nullptr;
  uint16_t saved[3];
  GetView3DBackColor(saved);
  if (background != nullptr) {
    const uint16_t rgb[3] = {background->red, background->green, background->blue};
    std::memcpy(CurView3DState()->backColor, rgb, sizeof rgb);
  }
  // The copy is gone after this call whatever the result, so there is nothing to dispose of here.
  // A zero target with fit off keeps the full frame.
  tb::Handle pixels = PictToPixels(reinterpret_cast<tb::PicHandle>(copy), 0, 0, false, width, height);
  std::memcpy(CurView3DState()->backColor, saved, sizeof saved);
  return pixels;
}

// Returns a picture the caller must take over. The picture and passOk report separate things: the
// pass can succeed while the picture is null because no image world could be opened.
tb::PicHandle RenderWinImage(tb::GrafPtr window, int16_t depthCode, int16_t flag, int32_t extra, bool toWindow,
                             bool* passOk) {
  if (passOk != nullptr) *passOk = false;
  if (window == nullptr) return nullptr;
  tb::GrafPtr save = nullptr;
  tb::GetPort(&save);
  emu::MSetPort(window);
  const tb::Rect& r = window->portRect;
  SetQuadImagePanes(static_cast<int16_t>(r.right - r.left), static_cast<int16_t>(r.bottom - r.top));
  // The pass draws into the window's image world, which becomes the picture.
  const bool open = CreateImageWorld(window) == 0 && LockAndSetImageWorld() == 0;
  const tb::RGBColor back = View3DBackground();
  if (open) EraseImagePane(&back);
  bool progress = false;
  int16_t title = 0;
  const int32_t steps = GetEditorHooks().get3DProgressSteps(&title);
  // A progress display that is already running belongs to an outer operation, so it is neither
  // restarted nor stopped here.
  if (!IsProgressRunning() && steps > 0) {
    StartProgress(title, steps, 600);
    progress = true;
  }
  // The pass runs even when the image world failed to open, and passOk reflects only the pass
  // itself.
  const bool ok = GetEditorHooks().draw3DPass(depthCode, flag, extra) == 0;
  if (progress) StopProgress();
  tb::PicHandle picture = nullptr;
  if (open) {
    UnlockImageWorld();
    RestoreImageWorldPort();
    ImageWorldToPict(toWindow ? window : nullptr, &picture);
  }
  // Runs whether or not the world opened, since creation may have succeeded and only the locking
  // failed. It must follow the conversion to a picture, which needs the world.
  DisposeImageWorld();
  tb::SetPort(save);
  if (passOk != nullptr) *passOk = ok;
  return picture;
}

// The rendered picture goes to SaveWinImage even when it is null. True means that the pass
// succeeded and a picture was made.
bool UpdImageWindow(tb::GrafPtr window, int16_t depthCode, int16_t flag, int32_t extra) {
  if (window == nullptr) return false;
  bool passOk = false;
  tb::PicHandle picture = RenderWinImage(window, depthCode, flag, extra, true, &passOk);
  tb::GrafPtr save = nullptr;
  tb::GetPort(&save);
  emu::MSetPort(window);
  SaveWinImage(window, picture);
  // A clip belongs to the current port, so it is set while the window is still current.
  ClipToImageRect();
  tb::SetPort(save);
  return passOk && picture != nullptr;
}

// The panes come first because the closing clip reads pane 4 from them.
void ResetImagePanes() {
  int16_t w = 0, h = 0;
  GetView3DImageSize(&w, &h);
  SetQuadImagePanes(w, h);
  GetEditorHooks().setup3DView();
  ClipToImageRect();
}

// Takes the picture over: it goes to the window on success and is killed if no window opens. The
// result is 0 on success and -1111 otherwise. Titles longer than 255 characters are cut.
int16_t ShowPictInWindow(tb::PicHandle picture, const char* title, const tb::Rect* frame) {
  if (picture == nullptr) return -1111;
  char name[256] = {};
  if (title != nullptr) std::snprintf(name, sizeof name, "%s", title);
  // The window takes the frame's size (the picture's own frame when none is given).
  tb::Rect size = frame != nullptr ? *frame : (**picture).picFrame;
  tb::GrafPtr w = OpenPictWin(static_cast<int16_t>(size.right - size.left), static_cast<int16_t>(size.bottom - size.top),
                              name);
  if (w == nullptr) {
    // No window to hand the picture to: it is not kept.
    tb::KillPicture(picture);
    return -1111;
  }
  SaveWinImage(w, picture);
  return 0;
}

void NullWinProc(tb::GrafPtr) {}
int16_t NullPictProc(tb::PicHandle) { return 0; }
