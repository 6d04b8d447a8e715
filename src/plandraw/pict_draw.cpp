/*
 * Draws one placed picture on whichever target is current. DrwPictElem makes the choice: a plot
 * pass gets the four sides as pen lines, the QZL writer gets the picture with its placement, and
 * screen and printer get pixels. For pixels, the corners give an outline region and a bounding
 * pixel rectangle. An upright picture is drawn straight into that rectangle, while a turned or
 * mirrored one is rendered offscreen, rotated and then copied through the outline. The
 * display-list replays end in the same function, so InstallPictReplays has to run before a replay
 * can draw these records.
 */
#include "plandraw/pict_draw.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "base/cursors.h"
#include "base/screen_mapping.h"
#include "database/element_tables.h"
#include "database/heap_blocks.h"
#include "geom/elem_ref_points.h"
#include "geom/geom_tolerances.h"
#include "plandraw/disp_list.h"
#include "plandraw/draw_procs.h"
#include "plandraw/draw_target.h"
#include "plandraw/export_sinks.h"
#include "plandraw/line_markers.h"
#include "plandraw/pixmap_rotate.h"
#include "plandraw/plot_sinks.h"
#include "platform/emulation/dib_pictures.h"
#include "platform/emulation/print_state.h"
#include "platform/emulation/qd_forwards.h"
#include "platform/toolbox/color.h"
#include "platform/toolbox/copybits.h"
#include "platform/toolbox/memory.h"
#include "platform/toolbox/pictures.h"
#include "platform/toolbox/quickdraw.h"
#include "windows/window_images.h"

namespace {

// Storage behind PictFrameOption. Zero, the starting value, draws no frame marks.
uint8_t gPictFrameOption = 0;

// Largest side of an offscreen picture, since rectangle fields are signed 16-bit.
constexpr int32_t kMaxSide = 32767;

// Rounds and limits before the cast, because converting an out-of-range double to int16_t is
// undefined: 40000.0 becomes 32767. NaN and infinities become 0.
int16_t ClampPixel(double v) {
  if (!std::isfinite(v)) return 0;
  return static_cast<int16_t>(std::clamp(std::round(v), -32767.0, 32767.0));
}

// A toolbox Point holds v before h, so the y value comes first.
tb::Point PixOf(Coord c) { return tb::Point{ClampPixel(YToPixReal(c.y)), ClampPixel(XToPixReal(c.x))}; }

// The ring order of the corners (x0, y1), (x1, y1), (x1, y0), (x0, y0).
constexpr int kRing[4] = {0, 1, 3, 2};

// The pixel rectangle of the corners' box.
tb::Rect OutlineRect(const Coord corners[4]) {
  // The box starts inside out, so the first corner replaces all four limits. For a turned picture
  // the result is larger than the picture itself, which is why the drawing is also limited by the
  // outline region.
  Box b{1e35, 1e35, -1e35, -1e35};
  for (int i = 0; i < 4; ++i) {
    b.xMin = std::min(b.xMin, corners[i].x);
    b.yMin = std::min(b.yMin, corners[i].y);
    b.xMax = std::max(b.xMax, corners[i].x);
    b.yMax = std::max(b.yMax, corners[i].y);
  }
  tb::Rect r{};
  BoxToPixRect(&r, b.xMin, b.yMin, b.xMax, b.yMax);
  return r;
}

// Returns the bits per pixel of a bitmap picture, or 0 when the handle holds no valid one. The bit
// count sits 14 bytes into the Windows bitmap header that follows the picture header; memcpy
// avoids an unaligned read.
int16_t DIBDepth(tb::PicHandle pict) {
  auto h = reinterpret_cast<tb::Handle>(pict);
  if (!emu::IsDIBPictValid(h)) return 0;
  uint16_t bits = 0;
  std::memcpy(&bits, *h + emu::kPictHeaderSize + 14, 2);
  return static_cast<int16_t>(bits);
}

// Remembers the current port and device and puts both back when the scope ends, so early returns
// need no restoring code of their own.
struct PortState {
  tb::CGrafPtr port = nullptr;
  tb::GDHandle device = nullptr;
  PortState() { tb::GetGWorld(&port, &device); }
  ~PortState() { tb::SetGWorld(port, device); }
};

// The turned (and mirrored) pixels of the picture, ready to be copied into the outline.
tb::GWorldPtr TurnedWorld(tb::PicHandle pict, const tb::Rect& dest, double angle, bool mirror, bool direct) {
  tb::GWorldPtr src = nullptr;
  if (PictToGWorld(pict, dest, direct, &src) != tb::noErr || src == nullptr) return nullptr;
  tb::GWorldPtr turned = nullptr;
  const tb::OSErr err = NewRotatedGWorld(src, &turned, angle, mirror, nullptr);
  // The upright world is finished with whether or not the turn worked. The turned one passes to
  // the caller, who disposes it.
  tb::DisposeGWorld(src);
  return err == tb::noErr ? turned : nullptr;
}

// Replays a picture element: the record key is the element's index. The record is copied to the
// stack first, so the drawing does not depend on a pointer into the element table. The nil picture
// makes DrwPictElem fetch its own copy from the record heap.
void ReplayPictElem(const DispReplayArgs& args) {
  const ElemHead* head = GetPictObjRec(args.head.key);
  if (head == nullptr) return;
  PictObj rec{};
  std::memcpy(&rec, head, sizeof rec);
  tb::GrafPtr port = nullptr;
  tb::GetPort(&port);
  DrwPictElem(port, nullptr, rec);
}

// Replays a library-part picture. Its placement travels inside the display record, so the size is
// checked before that is read. Because the picture is handed to DrwPictElem, that function does
// not dispose it; the image's state is restored here after drawing.
void ReplaySymbPict(const DispReplayArgs& args) {
  if (args.rec == nullptr || args.size < static_cast<int32_t>(sizeof(DispSymbPictRec))) return;
  const auto r = ReadDispRec<DispSymbPictRec>(args.rec);
  // The symbol's picture is a window image of the temporary resource file, loaded locked.
  tb::PicHandle pict = LoadWinImageRes(r.imageId);
  if (pict == nullptr) return;
  PictObj rec{};
  std::memcpy(&rec, r.pictObj, sizeof rec);
  tb::GrafPtr port = nullptr;
  tb::GetPort(&port);
  DrwPictElem(port, pict, rec);
  RestoreWinImageState(reinterpret_cast<tb::Handle>(pict));
}

// The depth of the port's pixel map (GetPixDepth); 0 for no port. A printing port's map is the
// device's, so a print onto a colour device renders turned pictures in direct colour.
int16_t PortDepth(tb::GrafPtr port) {
  if (port == nullptr) return 0;
  int16_t depth = 0;
  int32_t second = 0;
  GetPixDepth(port->portPixMap, &depth, &second);
  return depth;
}

}  // namespace

uint8_t& PictFrameOption() { return gPictFrameOption; }

// Reorders the element's ring of corners into rows, upper y first. An unturned picture from (0, 0)
// to (4, 2) gives (0, 2), (4, 2), (0, 0), (4, 0). Code that walks the sides must go through kRing,
// or it would draw the diagonals.
void GetPictElemCorners(const PictObj& rec, Coord corners[4]) {
  // The element's own corners run (x0, y0), (x1, y0), (x1, y1), (x0, y1).
  Coord c[4];
  GetPictObjCorners(&rec, c);
  corners[0] = c[3];
  corners[1] = c[2];
  corners[2] = c[0];
  corners[3] = c[1];
}

// Non-finite angles count as 0. fmod keeps the sign, so a negative remainder is moved up by a full
// turn: -pi/2 becomes 3 pi/2. Snapping can round a value just below 2 pi up to 2 pi, so the last
// test brings that back to 0.
double NormPictAngle(double angle) {
  if (!std::isfinite(angle)) return 0.0;
  double a = std::fmod(angle, kTwoPi);
  if (a < 0.0) a += kTwoPi;
  const double q = std::round(a / (kPi / 2.0));
  if (std::fabs(a - q * (kPi / 2.0)) < 1e-7) a = q * (kPi / 2.0);
  if (a >= kTwoPi) a = 0.0;
  return a;
}

// Between OpenRgn and CloseRgn the lines are collected into the region instead of being drawn. The
// path returns to its first corner because a region needs a closed outline. The caller disposes
// the result.
tb::RgnHandle PictElemRgn(const Coord corners[4]) {
  tb::RgnHandle rgn = tb::NewRgn();
  if (rgn == nullptr) return nullptr;
  tb::OpenRgn();
  const tb::Point first = PixOf(corners[kRing[0]]);
  tb::MoveTo(first.h, first.v);
  for (int i = 1; i < 4; ++i) {
    const tb::Point p = PixOf(corners[kRing[i]]);
    tb::LineTo(p.h, p.v);
  }
  tb::LineTo(first.h, first.v);
  tb::CloseRgn(rgn);
  return rgn;
}

// Sizes the offscreen rendering. To reach the element's proportions one side is enlarged and
// neither is reduced: a 100 x 100 frame for a 20 x 10 element has ratio 0.5, so h / ratio = 200
// exceeds w and the size becomes 200 x 100. On the screen it is then limited to the element's
// pixels: at 0.2 model units per pixel that is 100 x 50. An element with a zero or non-finite
// extent keeps the frame's own size.
void CalcPictDestRect(const tb::Rect& frame, const PictObj& rec, tb::Rect* dest) {
  if (dest == nullptr) return;
  double w = static_cast<double>(int32_t{frame.right} - frame.left);
  double h = static_cast<double>(int32_t{frame.bottom} - frame.top);
  const double ex = std::fabs(rec.corner.x - rec.anchor.x), ey = std::fabs(rec.corner.y - rec.anchor.y);
  if (ex > 0.0 && ey > 0.0 && std::isfinite(ex) && std::isfinite(ey)) {
    const double ratio = ey / ex;
    if (w * ratio > h) {
      h = w * ratio;
    } else if (h / ratio > w) {
      w = h / ratio;
    }
    if (IsScreenTarget()) {
      const double pix = std::fabs(WinScaleX());
      if (pix > 0.0) {
        w = std::min(w, ex / pix);
        h = std::min(h, ey / pix);
      }
    }
  }
  // A side is never below 1, so the world made from this rectangle is not empty.
  auto side = [](double v) {
    if (!std::isfinite(v)) return 1;
    return static_cast<int>(std::clamp(std::round(v), 1.0, static_cast<double>(kMaxSide)));
  };
  *dest = tb::Rect{0, 0, static_cast<int16_t>(side(h)), static_cast<int16_t>(side(w))};
}

// Estimates how far the picture's edges drift from upright, in pixels. At angle 0.001 a span of
// 800 gives about 0.8 and the picture is drawn straight; a span of 1200 gives about 1.2 and it is
// turned. The test at 1 comes first because the tangent is positive and rising only below pi/2.
bool IsPictTurned(double normAngle, const tb::Rect& dest) {
  if (normAngle >= 1.0) return true;
  if (normAngle < 1e-7) return false;
  const double span = static_cast<double>(int32_t{dest.right} - dest.left) + (int32_t{dest.bottom} - dest.top);
  return std::tan(normAngle) * span >= 1.0;
}

// On success the caller owns the world and must dispose it. The caller's port and device are
// current again on return, whatever the outcome.
tb::OSErr PictToGWorld(tb::PicHandle pict, const tb::Rect& dest, bool direct, tb::GWorldPtr* world) {
  if (world == nullptr) return tb::paramErr;
  *world = nullptr;
  // A drawing (a metafile picture) is rendered in direct colour.
  tb::Rect frame{};
  // The frame itself is not used; reading it rejects a bad picture before any memory is taken.
  if (!tb::GetPictureFrame(pict, &frame)) return tb::paramErr;
  const int16_t dibBits = DIBDepth(pict);
  const int16_t bits = dibBits != 0 ? dibBits : 32;
  // Bitmaps of 4, 8 or 24 bits all render at 32. A 1-bit world is made just for a 1-bit bitmap
  // when direct is false.
  const int16_t depth = bits == 1 && !direct ? 1 : 32;
  const tb::OSErr err = tb::NewGWorld(world, depth, &dest, nullptr, nullptr, 0);
  if (err != tb::noErr) {
    *world = nullptr;
    return err;
  }
  PortState saved;
  tb::SetGWorld(*world, nullptr);
  tb::ForeColor(tb::blackColor);
  tb::BackColor(tb::whiteColor);
  // New pixels are wiped to white, so parts the picture leaves untouched do not show leftover
  // memory.
  tb::EraseRect(&dest);
  if (!tb::DrawPictureChecked(pict, &dest)) {
    // The port is put back by hand here because the destructor of saved runs after the next lines,
    // and a world must not be disposed while it is the current port.
    tb::SetGWorld(saved.port, saved.device);
    tb::DisposeGWorld(*world);
    *world = nullptr;
    return tb::paramErr;
  }
  return tb::noErr;
}

void GetPixDepth(tb::PixMapHandle pm, int16_t* depth, int32_t* second) {
  if (depth != nullptr) *depth = 0;
  if (second != nullptr) *second = 0;
  if (pm == nullptr || *pm == nullptr || depth == nullptr) return;
  const tb::PixMap& map = **pm;
  bool fromDevice = false;
  // Looks for a screen device whose pixels this map uses: either it is the device's own map, or it
  // has the same base address, as a window port's copy does.
  for (tb::GDHandle gd = tb::GetDeviceList(); gd != nullptr && !fromDevice; gd = tb::GetNextDevice(gd)) {
    tb::PixMapHandle devMap = (*gd)->gdPMap;
    if (devMap == nullptr || *devMap == nullptr) continue;
    fromDevice = devMap == pm || (map.baseAddr != nullptr && map.baseAddr == (*devMap)->baseAddr);
  }
  tb::GDHandle current = tb::GetGDevice();
  // The size reported is that of the current device, which need not be the one matched in the
  // loop.
  if (fromDevice && current != nullptr && (*current)->gdPMap != nullptr && *(*current)->gdPMap != nullptr) {
    *depth = (*(*current)->gdPMap)->pixelSize;
    return;
  }
  const int32_t bits = int32_t{map.cmpCount} * map.cmpSize;
  *depth = static_cast<int16_t>(std::clamp(bits, 0, 32767));
}

void DrawPictMarked(tb::PicHandle pict, const tb::Rect* rect) {
  auto h = reinterpret_cast<tb::Handle>(pict);
  if (h == nullptr || *h == nullptr || rect == nullptr || tb::GetHandleSize(h) < emu::kPictHeaderSize) return;
  const uint8_t flags = (*pict)->flags;
  (*pict)->flags = static_cast<uint8_t>(flags | tb::kPictMarkedFlag);
  tb::DrawPicture(pict, rect);
  // Drawing may move an unlocked handle: the header is reached through the handle again.
  if (*h != nullptr) (*pict)->flags = flags;
}

// Walks the ring with (i + 1) % 4, so the fourth side returns to the first corner. The first
// failed line sets the abort flag and skips the sides that are left.
void PlotPictFrame(const PictObj& rec) {
  if (!GetPlotSinks().activePen(rec.head.state, 0.0)) return;
  Coord corners[4];
  GetPictElemCorners(rec, corners);
  for (int i = 0; i < 4; ++i) {
    const Coord a = ModelToPlotUnits(corners[kRing[i]]), b = ModelToPlotUnits(corners[kRing[(i + 1) % 4]]);
    if (GetPlotSinks().plotLine(a.x, a.y, b.x, b.y) != 0) {
      gOpAborted() = 1;
      return;
    }
  }
}

// Returns false without drawing when the map is unsuitable or memory fails. The temporary picture
// is made and disposed here; the map stays the caller's.
bool DrawPixMapAsPict(tb::PixMapHandle pm, const tb::Rect* dst) {
  if (pm == nullptr || *pm == nullptr || dst == nullptr) return false;
  // Only a direct map of three 8-bit components (32-bit pixels) becomes a bitmap picture.
  int16_t depth = 0;
  int32_t second = 0;
  GetPixDepth(pm, &depth, &second);
  // Three components of 8 bits give 24. A map that shares a device's pixels reports that device's
  // pixel size instead, so on a 32-bit device it is refused.
  if (depth != 24 || (*pm)->pixelSize != 32) return false;
  const tb::Rect bounds = (*pm)->bounds;
  tb::Handle pict = emu::PixMapToDIBPict(pm, &bounds, emu::kDIBPictValue, 0);
  if (pict == nullptr) return false;
  DrawPictMarked(reinterpret_cast<tb::PicHandle>(pict), dst);
  tb::DisposeHandle(pict);
  return true;
}

// Draws with the white pen while an element is being removed, which erases earlier marks, and
// leaves the black pen set afterwards.
void DrwPictFrameMarks(const tb::Point corners[4]) {
  if (gRemoving() != 0) {
    PenPatWhite();
  } else {
    tb::ForeColor(tb::blackColor);
  }
  for (int i = 0; i < 4; ++i) {
    const tb::Point p = corners[kRing[i]], q = corners[kRing[(i + 1) % 4]];
    const double dx = q.h - p.h, dy = q.v - p.v;
    const double len = std::hypot(dx, dy);
    // Each end of a side gets a mark 8 pixels long. On sides of 16 pixels or less the two marks
    // would meet, so the whole side is drawn. A side of (30, 40) has length 50, which makes the
    // mark offset (5, 6) after rounding.
    if (len > 16.0) {
      const auto ox = static_cast<int16_t>(std::lround(8.0 * dx / len));
      const auto oy = static_cast<int16_t>(std::lround(8.0 * dy / len));
      emu::MMoveTo(p.h, p.v);
      emu::MLineTo(static_cast<int16_t>(p.h + ox), static_cast<int16_t>(p.v + oy));
      emu::MMoveTo(q.h, q.v);
      emu::MLineTo(static_cast<int16_t>(q.h - ox), static_cast<int16_t>(q.v - oy));
    } else {
      emu::MMoveTo(p.h, p.v);
      emu::MLineTo(q.h, q.v);
    }
  }
  PenPatBlack();
}

// A picture passed in stays the caller's. With nil, a copy is taken from the record heap and
// disposed before returning, so each exit after that point has to release both the copy and the
// outline.
void DrwPictElem(tb::GrafPtr port, tb::PicHandle pict, const PictObj& rec) {
  const uint8_t target = gDrawTarget();
  // 0. A pen plotter takes the picture's frame.
  if (gPlotPass() != 0) {
    if (!DrawingStopped()) PlotPictFrame(rec);
    return;
  }
  // 1. The QZL writer takes the picture as it is.
  if (target == kTargetQzl && gDrawToPicture() == 0) {
    Coord corners[4];
    GetPictElemCorners(rec, corners);
    GetQzlSinks().qzlPutPicture(rec.pict, NormPictAngle(rec.angle), rec.anchor, rec.corner, rec.mirror != 0);
    return;
  }
  if (!IsScreenTarget() || DrawingStopped() || CheckUserBreak()) return;
  Coord corners[4];
  GetPictElemCorners(rec, corners);
  // Taken before SetPort, so the caller's port comes back on every return below.
  PortState saved;
  if (port != nullptr) tb::SetPort(port);
  tb::GrafPtr cur = nullptr;
  tb::GetPort(&cur);
  tb::RgnHandle outline = PictElemRgn(corners);
  if (outline == nullptr) return;
  const bool printing = gPrinting() != 0;
  // A port that records a picture takes the picture wherever it lies: what is copied need not show.
  if (!printing && cur != nullptr && cur->visRgn != nullptr && cur->picSave == nullptr) {
    // Compares bounding boxes rather than the regions themselves. This is a cheap rejection made
    // before the picture is fetched; a picture that passes may still turn out to be hidden.
    tb::Rect a{}, b{}, c{};
    tb::GetRegionBounds(outline, &a);
    tb::GetRegionBounds(cur->visRgn, &b);
    if (!tb::SectRect(&a, &b, &c)) {
      tb::DisposeRgn(outline);
      return;
    }
  }
  // The picture: the given one, or a copy from the record heap.
  tb::Handle own = nullptr;
  if (pict == nullptr) {
    if (!GetPictMemo(rec.pict, &own) || own == nullptr) {
      tb::DisposeRgn(outline);
      return;
    }
    // The copy is locked because the drawing below can allocate memory, which may move unlocked
    // blocks.
    tb::HLock(own);
    pict = reinterpret_cast<tb::PicHandle>(own);
  }
  tb::Rect frame{};
  if (!tb::GetPictureFrame(pict, &frame)) {
    if (own != nullptr) tb::DisposeHandle(own);
    tb::DisposeRgn(outline);
    return;
  }
  const tb::Rect pixRect = OutlineRect(corners);
  tb::Rect dest{};
  CalcPictDestRect(frame, rec, &dest);
  const double angle = NormPictAngle(rec.angle);
  const bool turned = IsPictTurned(angle, dest);
  const bool mirror = rec.mirror != 0;
  // An upright, unmirrored picture needs no offscreen world and is scaled straight into the pixel
  // rectangle.
  if (!turned && !mirror) {
    if (printing) {
      DrawPictMarked(pict, &pixRect);
    } else {
      tb::DrawPicture(pict, &pixRect);
    }
  } else if (tb::GWorldPtr world = TurnedWorld(pict, dest, turned ? angle : 0.0, mirror, printing && PortDepth(cur) > 1)) {
    if (cur != nullptr) tb::SetPort(cur);
    // CopyBits tints what it copies with the port's foreground and background colours, so black on
    // white is needed to keep the picture's own colours.
    tb::ForeColor(tb::blackColor);
    tb::BackColor(tb::whiteColor);
    tb::PixMapHandle pm = tb::GetGWorldPixMap(world);
    const tb::Rect bounds = (*pm)->bounds;
    if (printing) {
      tb::RgnHandle clip = tb::NewRgn();
      if (clip != nullptr) {
        tb::GetClip(clip);
        // The print path draws a full rectangle and has no mask argument, so the outline becomes
        // the clip; otherwise the corners around a turned picture would be painted as well. The
        // earlier clip is put back afterwards.
        tb::SetClip(outline);
        DrawPixMapAsPict(pm, &pixRect);
        tb::SetClip(clip);
        tb::DisposeRgn(clip);
      }
    } else if (cur != nullptr) {
      // The outline is passed as the mask region, which leaves the plan visible in the corners
      // around a turned picture.
      tb::CopyBits(reinterpret_cast<const tb::BitMap*>(*pm),
                   tb::GetPortBitMapForCopyBits(reinterpret_cast<tb::CGrafPtr>(cur)), &bounds, &pixRect,
                   tb::ditherCopy, outline);
    }
    tb::DisposeGWorld(world);
  }
  if (!printing && gPictFrameOption != 0) {
    tb::Point px[4];
    for (int i = 0; i < 4; ++i) px[i] = PixOf(corners[i]);
    DrwPictFrameMarks(px);
  }
  if (own != nullptr) tb::DisposeHandle(own);
  tb::DisposeRgn(outline);
}

void InstallPictReplays() {
  SetDispReplayHook(kDispPictElem, ReplayPictElem);
  SetDispReplayHook(kDispSymbPict, ReplaySymbPict);
}
