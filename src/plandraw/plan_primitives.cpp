/*
 * Draws the basic shapes of the plan into the current port: turned text, wide lines, ovals and
 * arcs, corner ticks and the wall beside an opening, along with the pen widths, point lists and
 * clipping they rest on. A pen's width comes from the pen table or else from its attribute record,
 * in millimetres or pixels. Thin pens go to QuickDraw as they are, while wide lines and arcs are
 * built as filled outlines. The routines depend on shared state: the port, the screen mapping, and
 * the removing, miniature, recording and plotting switches. The line, oval and arc routines put
 * the port's pen size back when they finish.
 */
#include "plandraw/plan_primitives.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "attributes/attr_layouts.h"
#include "attributes/attr_store.h"
#include "dialogs/error_alerts.h"
#include "base/number_texts.h"
#include "base/screen_mapping.h"
#include "plandraw/window_redraw.h"
#include "geom/view_clipping.h"
#include "geom/geom_tolerances.h"
#include "base/print_state.h"
#include "plandraw/display_options.h"
#include "plandraw/draw_procs.h"
#include "plandraw/draw_target.h"
#include "plandraw/pen_table.h"
#include "plandraw/plan_draw_services.h"
#include "platform/emulation/qd_forwards.h"
#include "platform/toolbox/color.h"
#include "platform/toolbox/copybits.h"
#include "platform/toolbox/gworld.h"
#include "platform/toolbox/memory.h"
#include "platform/toolbox/quickdraw.h"
#include "platform/toolbox/regions.h"
#include "platform/toolbox/text.h"
#include "platform/toolbox/windows.h"
#include "windows/view3d_state.h"
#include "database/plan_db.h"
#include "windows/view_contexts.h"
#include "windows/window_list.h"
#include "windows/window_records.h"
#include "windows/window_seams.h"
#include "windows/window_updates.h"

namespace {

// The plotter's step in millimetres while no plotter driver is chosen.
constexpr double kDefaultPlotterStep = 0.025;

// Doubles become integers only after clamping (a NaN becomes 0).
int32_t TruncClamp(double x, int32_t lo, int32_t hi) {
  if (!(x == x)) return 0;
  if (x <= lo) return lo;
  if (x >= hi) return hi;
  return static_cast<int32_t>(x);
}
// The lower limit is -32767, not -32768, so a result can be negated and still fit 16 bits.
int16_t Trunc16(double x) { return static_cast<int16_t>(TruncClamp(x, -32767, 32767)); }
int16_t Pix(double x) { return RoundPix(x); }

bool Removing() { return gRemoving() != 0; }

tb::GrafPtr CurPort() {
  tb::GrafPtr port = nullptr;
  tb::GetPort(&port);
  return port;
}

bool RectsMeet(const tb::Rect& a, const tb::Rect& b) {
  // The comparisons are strict, so rectangles that only share an edge do not meet.
  return a.left < b.right && b.left < a.right && a.top < b.bottom && b.top < a.bottom;
}

void FillBlackOrWhite(tb::PolyHandle poly) {
  if (Removing()) {
    FillPolyWhite(poly);
  } else {
    FillPolyBlack(poly);
  }
}

// The number of chord steps of a wide arc piece: sweep / (2 / sqrt(radius)) + 1, within 3..512.
int32_t ArcPieceSteps(double sweep, double radius) {
  // The negated test also catches a NaN radius. As an example, a half turn at radius 100 gives
  // 3.1416 / 0.2 + 1 = 16.7, so 16 steps.
  if (!(radius > 0.0)) return 3;
  const double n = std::fabs(sweep) / (2.0 / std::sqrt(radius)) + 1.0;
  return TruncClamp(n, 3, 512);
}

// Appends the points of an arc of radius r about (cx, cy) from angle t0 by sweep (pixel axes).
void ArcPoints(double cx, double cy, double r, double t0, double sweep, bool first) {
  const int32_t n = ArcPieceSteps(sweep, r);
  // Only the first piece of an outline moves the pen to its start. Later pieces skip point 0,
  // because the piece before them has already ended there.
  for (int32_t i = first ? 0 : 1; i <= n; ++i) {
    const double t = t0 + sweep * i / n;
    const int16_t h = Pix(cx + r * std::cos(t));
    const int16_t v = Pix(cy + r * std::sin(t));
    if (first && i == 0) {
      tb::MoveTo(h, v);
    } else {
      tb::LineTo(h, v);
    }
  }
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Text

double NormAngle(double x) {
  if (!std::isfinite(x)) return 0.0;
  // Angles this close to zero are settled here, so a tiny negative one is not lifted to nearly a
  // full turn.
  if (std::fabs(x) < 0.0001) return 0.0;
  // Far-off angles are first brought near the range, so the loops below stay short.
  if (std::fabs(x) > 1000.0) x = std::fmod(x, kTwoPi);
  while (x < 0.0) x += kTwoPi;
  while (x > kTwoPi + 0.0001) x -= kTwoPi;
  // Adding turns can land just above zero, as for an angle slightly over -2 pi, so the small-angle
  // test is repeated. A full turn stays 2 pi and is not folded to 0; the result lies between 0 and
  // 2 pi, both included.
  if (std::fabs(x) < 0.0001) return 0.0;
  if (x > kTwoPi) return kTwoPi;
  return x;
}

// Turns the four corners about the origin and takes their extremes, with two pixels added on each
// side to cover the rounding. A rectangle 10 wide and 4 high at the origin, turned by a quarter,
// spans x -4 to 0 and y 0 to 10, and comes back as left -6, top -2, right 2, bottom 12.
tb::Rect RotRectBounds(const tb::Rect& rect, double angle) {
  const double c = std::cos(angle), s = std::sin(angle);
  const double xs[4] = {static_cast<double>(rect.left), static_cast<double>(rect.right),
                        static_cast<double>(rect.right), static_cast<double>(rect.left)};
  const double ys[4] = {static_cast<double>(rect.top), static_cast<double>(rect.top),
                        static_cast<double>(rect.bottom), static_cast<double>(rect.bottom)};
  double minX = 1e300, minY = 1e300, maxX = -1e300, maxY = -1e300;
  for (int i = 0; i < 4; ++i) {
    const double x = xs[i] * c - ys[i] * s;
    const double y = xs[i] * s + ys[i] * c;
    minX = std::min(minX, x);
    maxX = std::max(maxX, x);
    minY = std::min(minY, y);
    maxY = std::max(maxY, y);
  }
  auto side = [](double v, int32_t grow) {
    return static_cast<int16_t>(std::clamp<int32_t>(RoundL(v) + grow, -32767, 32767));
  };
  return tb::Rect{side(minY, -2), side(minX, -2), side(maxY, 2), side(maxX, 2)};
}

namespace {

// The offscreen method of rotated text, used while printing when the emulation asks for it: the text
// is drawn upright into a one-bit world and the world turned onto the port.
void DrawRotTextOffscreen(const char* text, int16_t start, int16_t length, const char* raised, double angle,
                          int16_t barHeight) {
  tb::GrafPtr port = CurPort();
  if (port == nullptr) return;
  // Angles passed in run anticlockwise on screen, but pixel y grows downwards, so the rotation
  // used here needs the opposite sign.
  const double a = NormAngle(-angle);
  tb::FontInfo fi{};
  tb::GetFontInfo(&fi);
  const tb::Rect bounds = port->portRect;
  const tb::Point p = port->pnLoc;
  tb::Rect t{};
  int16_t w = 0;
  char joined[256] = {};
  int16_t joinedLen = 0;
  // From here t is the upright box of the bar or text relative to the pen position, with some room
  // around it.
  if (barHeight > 0) {
    w = tb::TextWidth(text, start, length);
    t = tb::Rect{-2, 0, static_cast<int16_t>(std::min(32767, barHeight + 2)), static_cast<int16_t>(std::min(32767, w + 6))};
  } else {
    const int16_t n = static_cast<int16_t>(std::min<int32_t>(length, 255));
    std::memcpy(joined, text + start, static_cast<size_t>(std::max<int16_t>(n, 0)));
    joinedLen = std::max<int16_t>(n, 0);
    // The raised text is measured at full size although it is drawn at two thirds, so the box errs
    // on the wide side. Both texts together are held to the 255 characters joined has room for.
    if (raised != nullptr) {
      const auto rl = static_cast<int16_t>(std::min<size_t>(std::strlen(raised), static_cast<size_t>(255 - joinedLen)));
      std::memcpy(joined + joinedLen, raised, static_cast<size_t>(rl));
      joinedLen = static_cast<int16_t>(joinedLen + rl);
    }
    w = tb::TextWidth(joined, 0, joinedLen);
    t = tb::Rect{static_cast<int16_t>(-fi.ascent - 1), static_cast<int16_t>(-fi.ascent), static_cast<int16_t>(fi.descent + 1),
                 static_cast<int16_t>(std::min(32767, w + 20))};
  }
  // Only the part that can show gets a world. The box is turned and moved to the pen, cut to the
  // port, moved back and turned upright again, and cut to the original box. The remaining piece s
  // is still relative to the pen; if either cut is empty there is nothing to draw.
  tb::Rect r = RotRectBounds(t, a);
  tb::OffsetRect(&r, p.h, p.v);
  tb::Rect v{};
  if (!tb::SectRect(&r, &bounds, &v)) return;
  tb::OffsetRect(&v, static_cast<int16_t>(-p.h), static_cast<int16_t>(-p.v));
  tb::Rect back = RotRectBounds(v, -a);
  tb::Rect s{};
  if (!tb::SectRect(&back, &t, &s)) return;
  const tb::Rect r2 = RotRectBounds(s, a);
  const tb::Point at{r2.top, r2.left};
  const tb::Rect worldRect{0, 0, static_cast<int16_t>(s.bottom - s.top), static_cast<int16_t>(s.right - s.left)};
  tb::GWorldPtr world = nullptr;
  if (tb::NewGWorld(&world, 1, &worldRect, nullptr, nullptr, tb::noNewDevice) != 0 || world == nullptr) return;
  tb::CGrafPtr savePort = nullptr;
  tb::GDHandle saveDev = nullptr;
  tb::GetGWorld(&savePort, &saveDev);
  tb::SetGWorld(world, nullptr);
  // The new world has text settings of its own, so the port's font, face, size and spacing are
  // copied over; otherwise the glyphs would not match the width measured above.
  tb::TextFont(port->txFont);
  tb::TextFace(port->txFace);
  tb::TextSize(port->txSize);
  tb::SpaceExtra(port->spExtra);
  tb::TextMode(tb::srcCopy);
  tb::PixMapHandle pm = tb::GetGWorldPixMap(world);
  tb::LockPixels(pm);
  tb::ClipRect(&worldRect);
  tb::ForeColor(tb::blackColor);
  tb::EraseRect(&worldRect);
  // The world's corner stands for the corner of s, so the pen position, 0,0 in the coordinates of
  // s, lies at minus that corner.
  tb::MoveTo(static_cast<int16_t>(-s.left), static_cast<int16_t>(-s.top));
  if (barHeight > 0) {
    tb::Move(0, static_cast<int16_t>(RoundL((barHeight + 1) * 0.5)));
    tb::PenSize(barHeight, barHeight);
    if (barHeight > 1) PenPatDkGray();
    tb::Line(w, 0);
    tb::PenNormal();
  } else {
    tb::DrawText(text, start, length);
    if (raised != nullptr) {
      const int16_t size = port->txSize;
      // The raised part sits a third of the size higher and is drawn at two thirds of it: size 12
      // gives 4 pixels up and size 8.
      tb::Move(0, static_cast<int16_t>(-RoundL(size / 3.0)));
      tb::TextSize(static_cast<int16_t>(size * 2 / 3));
      tb::DrawText(raised, 0, static_cast<int16_t>(std::min<size_t>(std::strlen(raised), 255)));
    }
  }
  tb::UnlockPixels(pm);
  // The port has to be current again before the turned world is made and copied onto it.
  tb::SetGWorld(savePort, saveDev);
  tb::GWorldPtr turned = nullptr;
  if (RotatePixMap(world, -a, &turned) && turned != nullptr) {
    tb::PixMapHandle tpm = tb::GetGWorldPixMap(turned);
    tb::Rect src = (*tpm)->bounds;
    tb::Rect dst = src;
    // The turned image keeps its size and is moved so that its top left falls on the corner of r2,
    // shifted by the pen position.
    tb::OffsetRect(&dst, static_cast<int16_t>(at.h + p.h - dst.left), static_cast<int16_t>(at.v + p.v - dst.top));
    // The world was drawn in copy mode; the port's own text mode is applied here, when the image
    // lands on the port.
    tb::CopyBits(reinterpret_cast<const tb::BitMap*>(*tpm), tb::GetPortBitMapForCopyBits(port), &src, &dst, port->txMode, nullptr);
    tb::DisposeGWorld(turned);
  }
  tb::DisposeGWorld(world);
}

}  // namespace

void DrawRotText(const char* text, int16_t start, int16_t length, const char* raised, double angle,
                 int16_t barHeight) {
  tb::GrafPtr port = CurPort();
  if (port == nullptr || text == nullptr || length < 0 || start < 0) return;
  // This path returns before the emulation's text angle is touched.
  if (IsPrinting() && emu::bTextRotation != 0) {
    DrawRotTextOffscreen(text, start, length, raised, angle, barHeight);
    return;
  }
  const tb::Point p = port->pnLoc;
  emu::MMoveTo(p.h, p.v);
  const double a = angle;
  if (barHeight > 0) {
    tb::PenSize(barHeight, barHeight);
    const int16_t w = tb::TextWidth(text, start, length);
    const double r = (barHeight + 1) * 0.5;
    // The start is shifted at right angles to the baseline by half the bar height plus a half.
    // With a height of 5 and an angle of 0 the pen goes up 3 pixels, and as the pen hangs below
    // its position the bar covers rows -3 to 1 around the baseline.
    tb::Move(Trunc16(-r * std::sin(a)), Trunc16(-r * std::cos(a)));
    tb::Line(Trunc16(w * std::cos(a)), Trunc16(-w * std::sin(a)));
    tb::PenSize(1, 1);
    return;
  }
  emu::TextAngle(static_cast<float>(angle));
  emu::MDrawText(text, start, length);
  if (raised != nullptr) {
    // The width is measured before the size changes, since it places the raised text after the
    // main text. At angle 0, with the pen at 100,50, a width of 40 and size 12, the raised text
    // starts at 140,46 in size 8.
    const int16_t w = tb::TextWidth(text, start, length);
    const int16_t size = port->txSize;
    const double r = size / 3.0;
    tb::TextSize(static_cast<int16_t>(size * 2 / 3));
    emu::MMoveTo(Trunc16(p.h + w * std::cos(a) - r * std::sin(a)), Trunc16(p.v - w * std::sin(a) - r * std::cos(a)));
    emu::MDrawText(raised, 0, static_cast<int16_t>(std::min<size_t>(std::strlen(raised), 255)));
    tb::TextSize(size);
  }
  // The angle stays in force until it is reset, so later text would come out turned without this.
  emu::TextAngle(0.0f);
}

// ---------------------------------------------------------------------------------------------
// Pens

double GetPenWidthMM(int16_t pen) {
  // A miniature has no pen widths, and this test comes before the pen table so that a table entry
  // cannot override it.
  if (gMiniature() != 0) return 0.0;
  double mm = 0.0;
  // A width found in the table counts even when it is 0; the attribute record is consulted only
  // when the table has no answer.
  return PenTableWidthMM(pen, &mm) ? mm : LookupPenWidthMM(pen);
}

double LookupPenWidthMM(int16_t pen) {
  // A width of 0 makes LookupPenPixWidth return 0, which the line, oval and arc routines draw with
  // the port's own pen size.
  if (GetDisplayOptions().trueLineWidths == 0 || gMiniature() != 0) return 0.0;
  if (GetWinKind(CurWin()) == 23) return 0.0;  // the front (current) window
  return PenAttrWidthMM(pen);
}

// Reads the width straight from the pen's record, regardless of the display options that
// LookupPenWidthMM applies first.
double PenAttrWidthMM(int16_t pen) {
  if (pen < 1 || pen > 99) return 0.0;
  // A pen index past the pens defined, or a record too short to hold its width, has no width.
  const char* rec = GetAttrRec(kAttrPen, pen);
  if (rec == nullptr) return 0.0;
  int32_t length = 0;
  // The record opens with its own length in bytes. Both fields are copied out with memcpy because
  // a char pointer promises no alignment.
  std::memcpy(&length, rec, sizeof length);
  if (length < static_cast<int32_t>(offsetof(PenRec, width) + sizeof(float))) return 0.0;
  float width = 0.0f;
  std::memcpy(&width, rec + offsetof(PenRec, width), sizeof width);
  // An infinite or NaN width is turned into 0 here, before it can reach a pixel calculation.
  return std::isfinite(width) ? static_cast<double>(width) : 0.0;
}

int16_t GetPenPixWidth(int16_t pen) {
  int16_t width = 0;
  return PenTablePixWidth(pen, &width) ? width : LookupPenPixWidth(pen);
}

int16_t LookupPenPixWidth(int16_t pen) {
  const double mm = LookupPenWidthMM(pen);
  if (mm == 0.0) return 0;
  // Millimetres times pixels per millimetre: 0.5 mm at 4 pixels per millimetre gives 2.
  return RoundShort(mm * GetPixPerMM());
}

void SetPenPatStd() {
  static const tb::Pattern kStd{{0xB1, 0x30, 0x03, 0x1B, 0xD8, 0xC0, 0x0C, 0x8D}};
  tb::PenPat(&kStd);
}

// ---------------------------------------------------------------------------------------------
// Lines, ovals, arcs

void DrwThickSeg(Coord p1, Coord p2, double width) {
  tb::GrafPtr port = CurPort();
  if (port == nullptr || !(width > 0.0)) return;
  const double half = width / 2.0;
  const tb::Rect portRect = port->portRect;
  // The round ends come first and each is tested against the port alone, so a line of no length
  // still leaves a dot. The coordinates are already pixels, not model units.
  for (const Coord& c : {p1, p2}) {
    const tb::Rect disc{Pix(c.y - half), Pix(c.x - half), Pix(c.y + half), Pix(c.x + half)};
    if (!RectsMeet(disc, portRect)) continue;
    tb::Pattern pat{};
    GetStdPattern(&pat, Removing() ? 4 : 0);
    tb::FillOval(&disc, &pat);
  }
  const double dx = p2.x - p1.x, dy = p2.y - p1.y;
  const double len = std::sqrt(dx * dx + dy * dy);
  // Without this the division by len below would fail for two equal points.
  if (!(len > 1e-9)) return;
  // The normal is scaled to half the width. For a line from 0,0 to 10,0 that is 6 wide, the two
  // long sides run at y 3 and y -3.
  const double nx = -dy / len * half, ny = dx / len * half;
  Coord a1{p1.x + nx, p1.y + ny}, b1{p2.x + nx, p2.y + ny};
  Coord a2{p1.x - nx, p1.y - ny}, b2{p2.x - nx, p2.y - ny};
  // The port is grown by a full width so that cut ends fall outside it, and so that the polygon's
  // points stay near the port even for very long lines.
  const Box box{portRect.left - width, portRect.top - width, portRect.right + width, portRect.bottom + width};
  const bool vis1 = ClipSegToBox(&a1, &b1, &box, false, true);
  const bool vis2 = ClipSegToBox(&a2, &b2, &box, false, true);
  // Where the line covers a port pixel, both long sides pass within one width of that pixel and so
  // reach the grown box. If neither side does, there is nothing to fill.
  if (!vis1 && !vis2) return;
  tb::Point pts[8];
  int n = 0;
  auto add = [&](const Coord& c) {
    const tb::Point pt{Pix(c.y), Pix(c.x)};
    // Corners that round to the same pixel as the one before are dropped.
    if (n > 0 && pts[n - 1].h == pt.h && pts[n - 1].v == pt.v) return;
    pts[n++] = pt;
  };
  if (vis1) {
    add(a1);
    add(b1);
  }
  if (vis2) {
    // The second side is added backwards, so the outline runs round the strip and does not cross
    // itself.
    add(b2);
    add(a2);
  }
  if (n < 2) return;
  tb::PolyHandle poly = tb::OpenPoly();
  tb::MoveTo(pts[0].h, pts[0].v);
  for (int i = 1; i < n; ++i) tb::LineTo(pts[i].h, pts[i].v);
  tb::LineTo(pts[0].h, pts[0].v);
  tb::ClosePoly();
  if (poly != nullptr) {
    FillBlackOrWhite(poly);
    tb::KillPoly(poly);
  }
}

void DrwPenLine(int16_t width, tb::Point p1, tb::Point p2) {
  tb::GrafPtr port = CurPort();
  if (port == nullptr) return;
  const tb::Point size = port->pnSize;
  // Up to 1 the port's present pen size is used, 2 to 4 set a square pen, and from 5 the line
  // becomes a filled strip with round ends.
  if (width <= 1) {
    emu::MMoveTo(p1.h, p1.v);
    emu::MLineTo(p2.h, p2.v);
  } else if (width <= 4) {
    tb::PenSize(width, width);
    emu::MMoveTo(p1.h, p1.v);
    emu::MLineTo(p2.h, p2.v);
  } else {
    DrwThickSeg(Coord{static_cast<double>(p1.h), static_cast<double>(p1.v)},
                Coord{static_cast<double>(p2.h), static_cast<double>(p2.v)}, width);
    // The thick line is filled, not stroked, so the pen is moved to the end point as the other two
    // cases leave it.
    emu::MMoveTo(p2.h, p2.v);
  }
  tb::PenSize(size.h, size.v);
}

void FrameOvalPen(int16_t width, const tb::Rect* rect) {
  tb::GrafPtr port = CurPort();
  if (port == nullptr || rect == nullptr) return;
  if (width <= 1) {
    tb::FrameOval(rect);
    return;
  }
  const tb::Point size = port->pnSize;
  // QuickDraw strokes an oval inside its rectangle, so the rectangle is grown by half the width to
  // centre the stroke on the edge. With width 4 a left side at 10 moves to 8 and the stroke covers
  // 8 to 12.
  const int16_t g = static_cast<int16_t>(width / 2);
  tb::Rect r = *rect;
  tb::InsetRect(&r, static_cast<int16_t>(-g), static_cast<int16_t>(-g));
  tb::PenSize(width, width);
  tb::FrameOval(&r);
  tb::PenSize(size.h, size.v);
}

void FrameArcPen(int16_t width, const tb::Rect* rect, Coord centre, double radius, double startDeg, double arcDeg) {
  tb::GrafPtr port = CurPort();
  if (port == nullptr || !std::isfinite(arcDeg) || !std::isfinite(startDeg) || std::fabs(arcDeg) < 0.0001) return;
  tb::Rect r{};
  if (rect != nullptr) {
    r = *rect;
  } else {
    const double rad = std::isfinite(radius) && radius > 0.0 ? radius : 0.0;
    // The top comes from centre.y plus the radius because model y grows upwards while pixel y
    // grows downwards.
    r = tb::Rect{Pix(YToPixReal(centre.y + rad)), Pix(XToPixReal(centre.x - rad)), Pix(YToPixReal(centre.y - rad)),
                 Pix(XToPixReal(centre.x + rad))};
  }
  const tb::Point size = port->pnSize;
  if (width <= 2) {
    if (width == 2) tb::PenSize(2, 2);
    // FrameArc takes whole degrees, so the angles are rounded; the wide outline further down keeps
    // their fractions.
    tb::FrameArc(&r, static_cast<int16_t>(TruncClamp(std::round(startDeg), -32767, 32767)),
                 static_cast<int16_t>(TruncClamp(std::round(arcDeg), -32767, 32767)));
    tb::PenSize(size.h, size.v);
    return;
  }
  const double cx = (static_cast<double>(r.left) + r.right) / 2.0 + 0.5;
  const double cy = (static_cast<double>(r.top) + r.bottom) / 2.0 + 0.5;
  // The radius is taken from the width of the rectangle alone, so a wide pen always draws a
  // circular arc.
  const double rp = std::max(0.0, (static_cast<double>(r.right) - r.left) / 2.0);
  const double w = width / 2.0;
  const double sweepDeg = std::clamp(arcDeg, -360.0, 360.0);
  // QuickDraw counts degrees clockwise from the top, whereas cosine and sine with y downwards
  // start at the right. Taking off 90 makes start 0 the top and start 90 the right.
  const double t0 = (startDeg - 90.0) * kPi / 180.0;
  const double sweep = sweepDeg * kPi / 180.0;
  const double t1 = t0 + sweep;
  tb::PenSize(1, 1);
  tb::PolyHandle poly = tb::OpenPoly();
  // The four pieces form one closed outline, each beginning where the last ended: out along the
  // outer radius, a half turn round the end, back along the inner radius, and a half turn round
  // the start. The caps turn the same way as the sweep, so their sign follows it. Where the pen is
  // wider than the arc's diameter, the inner radius is held at 0.
  ArcPoints(cx, cy, rp + w, t0, sweep, true);                                         // outer arc
  ArcPoints(cx + rp * std::cos(t1), cy + rp * std::sin(t1), w, t1, sweep > 0 ? kPi : -kPi, false);  // end cap
  ArcPoints(cx, cy, std::max(0.0, rp - w), t1, -sweep, false);                        // inner arc back
  ArcPoints(cx + rp * std::cos(t0), cy + rp * std::sin(t0), w, t0 + (sweep > 0 ? kPi : -kPi),
            sweep > 0 ? kPi : -kPi, false);                                             // start cap
  tb::ClosePoly();
  if (poly != nullptr) {
    FillBlackOrWhite(poly);
    tb::KillPoly(poly);
  }
  tb::PenSize(size.h, size.v);
}

namespace {

// Room for `needed` bytes in the list: a new handle of grownTo bytes, or the handle grown to grownTo
// when smaller than needed.
tb::OSErr EnsureRoom(tb::Handle* list, int64_t needed, int64_t grownTo) {
  // Handle sizes are signed 32-bit numbers, so the 64-bit request is checked before it is
  // narrowed.
  if (grownTo > 0x7FFFFFFF) return tb::memFullErr;
  if (*list == nullptr) {
    *list = tb::NewHandle(static_cast<tb::Size>(grownTo));
    return *list == nullptr ? tb::MemError() : tb::noErr;
  }
  if (tb::GetHandleSize(*list) >= needed) return tb::noErr;
  tb::SetHandleSize(*list, static_cast<tb::Size>(grownTo));
  return tb::MemError();
}

}  // namespace

tb::OSErr ArcToCoords(Coord centre, Coord begin, double arcAngle, tb::Handle* coordList, int32_t* count,
                      double pixelSize) {
  if (coordList == nullptr || count == nullptr || !std::isfinite(arcAngle)) return -50;
  const double dx = begin.x - centre.x, dy = begin.y - centre.y;
  const double r = std::sqrt(dx * dx + dy * dy);
  const uint8_t target = gDrawTarget();
  const bool plotting = gPlotPass() != 0;
  // The largest distance allowed between a chord and the true arc, in the units of the
  // coordinates. Plotting and targets 4 to 6 do not depend on pixelSize; otherwise it is half a
  // pixel.
  double e = 0.0;
  if (plotting) {
    e = kDefaultPlotterStep * 0.00005;
  } else if (target == 4 || target == 5 || target == 6) {
    e = CurDrawScale().denom * 0.00005;
  } else {
    e = pixelSize * 0.5;
  }
  const double absArc = std::fabs(arcAngle);
  // A deviation of 0 or less (a pixel size of 0) asks for as many steps as allowed.
  const double want = e > 0.0 && std::isfinite(e) ? std::sqrt(r / e * 0.125) * absArc + 1.0 : 512.0;
  int32_t n = TruncClamp(want, 1, 512);
  // For target 0 the factor of 4 / pi sets a floor of one step per eighth of a turn, so a tiny
  // full circle still gets 8.
  if (!plotting && target == 0) n = std::max(n, TruncClamp(std::round(absArc * 1.2732395447351628), 1, 512));
  n = std::clamp(n, 1, 512);
  // A full positive turn is rounded up to a multiple of four, 17 becoming 20, so that points fall
  // on the quarter turns from the begin point. The limit of 512 is itself such a multiple and is
  // not exceeded.
  if (std::fabs(arcAngle - kTwoPi) < 0.0001) n = (n + 3) / 4 * 4;
  const double step = arcAngle / n;
  const double c = std::cos(step), s = std::sin(step);
  // The begin point and the n points after it, room for all of them taken in one resize.
  if (*count < 0) return tb::paramErr;
  const int64_t first = *count;
  const int64_t bytes = (first + n + 1) * static_cast<int64_t>(sizeof(Coord));
  const tb::OSErr err = EnsureRoom(coordList, bytes, bytes);
  if (err != tb::noErr) return err;
  // The address is taken only after the resize, which may move the block, and nothing allocates
  // before the last point is copied.
  char* const out = **coordList + first * static_cast<int64_t>(sizeof(Coord));
  std::memcpy(out, &begin, sizeof begin);
  double x = dx, y = dy;
  for (int32_t i = 1; i <= n; ++i) {
    // Each point is the one before it turned by one step, so cosine and sine are computed once.
    // The new x is held aside because the y formula still needs the old one.
    const double nx = x * c - y * s;
    y = x * s + y * c;
    x = nx;
    const Coord pt{centre.x + x, centre.y + y};
    std::memcpy(out + static_cast<size_t>(i) * sizeof pt, &pt, sizeof pt);
  }
  *count = static_cast<int32_t>(first + n + 1);
  return tb::noErr;
}

// ---------------------------------------------------------------------------------------------
// Point lists

tb::OSErr AddCoordToHdl(tb::Handle* list, int32_t* count, Coord coord) {
  if (list == nullptr || count == nullptr || *count < 0) return tb::paramErr;
  const int64_t n = *count;
  // Room is taken ten points at a time, so *count and not the handle's size tells how many are in
  // use. A nil list starts at 160 bytes and next grows at the eleventh point. On failure the count
  // is unchanged.
  const tb::OSErr err = EnsureRoom(list, (n + 1) * 16, (n + 10) * 16);
  if (err != tb::noErr) return err;
  std::memcpy(**list + n * 16, &coord, 16);
  ++*count;
  return tb::noErr;
}

tb::OSErr AddLongToHdl(tb::Handle* list, int32_t* count, int32_t value) {
  if (list == nullptr || count == nullptr || *count < 0) return tb::paramErr;
  const int64_t n = *count;
  const tb::OSErr err = EnsureRoom(list, (n + 1) * 4, n * 4 + 40);
  if (err != tb::noErr) return err;
  std::memcpy(**list + n * 4, &value, 4);
  ++*count;
  return tb::noErr;
}

tb::OSErr AddPairToHdl(tb::Handle* list, int32_t* count, int32_t a, int32_t b) {
  const int32_t pair[2] = {a, b};
  return AddPairsToHdl(list, count, pair, 1);
}

tb::OSErr AddPairsToHdl(tb::Handle* list, int32_t* count, const int32_t* pairs, int32_t n) {
  if (list == nullptr || count == nullptr || n < 0 || (n > 0 && pairs == nullptr)) return tb::paramErr;
  if (*list == nullptr) *list = tb::NewHandle(0);
  // More pairs than a handle can hold fail as a full memory does.
  const int64_t bytes = int64_t{n} * 8;
  // PtrAndHand appends at the handle's end, not at *count, so the handle must hold exactly its
  // pairs with no spare room, unlike the lists grown by AddCoordToHdl and AddLongToHdl.
  const tb::OSErr err = *list != nullptr && bytes <= 0x7FFFFFFF ? tb::PtrAndHand(pairs, *list, static_cast<int32_t>(bytes))
                                                                : tb::memFullErr;
  if (err != tb::noErr) {
    // A failure raises the alert here and sets the count to 0, whereas the other two list routines
    // only return the error.
    MemFullAlert(*list);
    *count = 0;
    return err;
  }
  *count += n;
  return tb::noErr;
}

// ---------------------------------------------------------------------------------------------
// Clipping

void SaveClipEmpty(tb::RgnHandle* holder) {
  // The region made here belongs to the holder until RestoreClip disposes of it. With no holder
  // the clip is emptied all the same, and RestoreClip then needs a rectangle.
  if (holder != nullptr) {
    *holder = tb::NewRgn();
    if (*holder != nullptr) tb::GetClip(*holder);
  }
  const tb::Rect empty{0, 0, 0, 0};
  tb::ClipRect(&empty);
}

void RestoreClip(tb::RgnHandle* holder, const tb::Rect* rect) {
  if (holder != nullptr && *holder != nullptr) {
    // SetClip copies the region, so it can be disposed of at once. Clearing the holder keeps a
    // second call from disposing of it again; such a call falls back to the rectangle.
    tb::SetClip(*holder);
    tb::DisposeRgn(*holder);
    *holder = nullptr;
    return;
  }
  if (rect != nullptr) tb::ClipRect(rect);
}

namespace {

// The right and bottom sides count as outside, as in QuickDraw.
bool PtOutside(const tb::Point& p, const tb::Rect& r) { return p.h < r.left || p.h >= r.right || p.v < r.top || p.v >= r.bottom; }

}  // namespace

// Returns true when an end still lies outside the rectangle after the cut, or when an argument is
// null, so false is the answer that allows drawing.
bool ClipSegToPixRect(const tb::Rect* rect, const Coord* a, const Coord* b, tb::Point* ptA, tb::Point* ptB) {
  if (rect == nullptr || a == nullptr || b == nullptr || ptA == nullptr || ptB == nullptr) return true;
  const bool outA = PtOutside(*ptA, *rect), outB = PtOutside(*ptB, *rect);
  const bool samePixel = ptA->h == ptB->h && ptA->v == ptB->v;
  if ((!outA && !outB) || samePixel) return outA || outB;
  // The cut works on the unrounded positions of the model ends, so the slope does not suffer from
  // the rounding in ptA and ptB.
  Coord p{XToPixReal(a->x), YToPixReal(a->y)};
  Coord q{XToPixReal(b->x), YToPixReal(b->y)};
  // The last column and row inside are one less than right and bottom: a rectangle from 0 to 100
  // gives a box from 0 to 99.
  const Box box{static_cast<double>(rect->left), static_cast<double>(rect->top), rect->right - 1.0, rect->bottom - 1.0};
  if (ClipSegToBox(&p, &q, &box, false, true)) {
    // An end that was already inside keeps the pixel it was given.
    if (outA) *ptA = tb::Point{Pix(p.y), Pix(p.x)};
    if (outB) *ptB = tb::Point{Pix(q.y), Pix(q.x)};
  } else {
    // With no part in the box, both ends collapse to one point, and the test below decides the
    // result.
    const tb::Point mid{Pix((p.y + q.y) / 2.0), Pix((p.x + q.x) / 2.0)};
    *ptA = *ptB = mid;
  }
  return PtOutside(*ptA, *rect) || PtOutside(*ptB, *rect);
}

bool ClipSegToPort(const Coord* a, const Coord* b, tb::Point* ptA, tb::Point* ptB, int16_t margin) {
  tb::GrafPtr port = CurPort();
  if (port == nullptr) return true;
  tb::Rect r = port->portRect;
  // The sums are made in int and then limited, so a large margin cannot wrap round in 16 bits.
  r.left = static_cast<int16_t>(std::max(-32767, r.left - margin));
  r.top = static_cast<int16_t>(std::max(-32767, r.top - margin));
  r.right = static_cast<int16_t>(std::min(32767, r.right + margin));
  r.bottom = static_cast<int16_t>(std::min(32767, r.bottom + margin));
  return ClipSegToPixRect(&r, a, b, ptA, ptB);
}

bool ClipSegToWinRect(const Coord* a, const Coord* b, tb::Point* ptA, tb::Point* ptB) {
  if (a == nullptr || b == nullptr) return true;
  // Given points are the callers' own conversions of a and b; only missing ones are converted here.
  tb::Point la{}, lb{};
  // When no point is passed in, the cut end goes to a local, and the caller learns only whether
  // the segment fits.
  if (ptA == nullptr) {
    la = CoordToPt(*a);
    ptA = &la;
  }
  if (ptB == nullptr) {
    lb = CoordToPt(*b);
    ptB = &lb;
  }
  const auto l = static_cast<int16_t>(gPixLimit - 1);
  // The right and bottom sides are outside, hence the extra 1: pixels from -l to l are accepted on
  // both axes.
  const tb::Rect r{static_cast<int16_t>(-l), static_cast<int16_t>(-l), static_cast<int16_t>(l + 1), static_cast<int16_t>(l + 1)};
  return ClipSegToPixRect(&r, a, b, ptA, ptB);
}

void FramePolyClipped(tb::Handle coordHdl) {
  if (coordHdl == nullptr) return;
  // This is the index of the last point, not the number of points: 80 bytes hold five points and
  // give 4. Fewer than two points draw nothing.
  const int32_t count = tb::GetHandleSize(coordHdl) / 16 - 1;
  if (count < 1) return;
  const Box view = GetVisibleModelBox();
  auto at = [&](int32_t i) {
    Coord c{};
    std::memcpy(&c, *coordHdl + static_cast<int64_t>(i) * 16, 16);
    return c;
  };
  const Coord first = at(0);
  const tb::Point firstPt = CoordToPt(first);
  for (int32_t i = 0; i < count + 1; ++i) {
    Coord a = at(i);
    Coord b = i < count ? at(i + 1) : first;
    if (i == count) {
      // The closing edge, unless the last point falls on the first one's pixel.
      const tb::Point lastPt = CoordToPt(a);
      if (lastPt.h == firstPt.h && lastPt.v == firstPt.v) break;
    }
    // The cut is made in model units on copies of the ends, and each edge has its own move,
    // because an edge that was cut need not start where the last one stopped.
    if (!ClipSegToBox(&a, &b, &view, false, true)) continue;
    const tb::Point pa = CoordToPt(a), pb = CoordToPt(b);
    emu::MMoveTo(pa.h, pa.v);
    emu::MLineTo(pb.h, pb.v);
  }
}

void DrwCornerTicks(const Coord corners[4], double) {
  if (corners == nullptr) return;
  tb::PenState pen{};
  // A QuickDraw pen state does not include the colour, so the fore colour is saved separately.
  tb::GetPenState(&pen);
  tb::RGBColor fore{};
  tb::GetForeColor(&fore);
  CheckDarkBackColor();
  if (DarkBackground() != 0) {
    const tb::RGBColor white{0xFFFF, 0xFFFF, 0xFFFF};
    tb::RGBForeColor(&white);
  } else {
    tb::ForeColor(tb::blackColor);
  }
  tb::PenNormal();
  tb::Point pts[4];
  for (int i = 0; i < 4; ++i) pts[i] = CoordToPt(corners[i]);
  for (int i = 0; i < 4; ++i) {
    // The next and the previous corner, so the four corners must be given in order round the
    // shape.
    for (int j : {(i + 1) % 4, (i + 3) % 4}) {
      const double dx = pts[j].h - pts[i].h, dy = pts[j].v - pts[i].v;
      const double len = std::sqrt(dx * dx + dy * dy);
      if (!(len > 0.0)) continue;
      // A tick is at most 3 pixels long: a side of 30 gives a factor of 0.1, while a side of 2 is
      // drawn whole.
      const double k = std::min(len, 3.0) / len;
      emu::MMoveTo(pts[i].h, pts[i].v);
      emu::MLineTo(static_cast<int16_t>(pts[i].h + RoundL(dx * k)), static_cast<int16_t>(pts[i].v + RoundL(dy * k)));
    }
  }
  tb::RGBForeColor(&fore);
  tb::SetPenState(&pen);
}

void DrwOpeningRef(tb::GrafPtr window) {
  OpeningRefInfo info{};
  if (window == nullptr || !GetOpeningRefInfo(window, &info)) return;
  if (std::fabs(info.wallThick) < 0.0001) return;
  const bool removing = Removing();
  // The opening is centred on x 0. With a width of 1.0 and 0.1 extra on each side it reaches from
  // -0.6 to 0.6.
  const double a2 = info.width / 2.0;
  const int16_t xL = XToPix(-a2 - info.extraLeft);
  const int16_t xR = XToPix(a2 + info.extraRight);
  const int16_t yT = YToPix(info.refY);
  const int16_t yB = YToPix(info.refY - info.wallThick);
  // The opening's width in pixels, used again as the width of the wall piece drawn on either side
  // of it.
  const int16_t w = static_cast<int16_t>(std::clamp(xR - xL, -32767, 32767));
  const int16_t snapKind = info.isDoor ? 42 : 41;
  auto piece = [&](int16_t left, int16_t right, int16_t top, int16_t bottom) {
    // Nothing is painted while removing, but the snap points below are still passed on with the
    // removing flag.
    if (removing) return;
    const tb::Rect r{top, left, bottom, right};
    FillRectLtGray(&r);
    emu::MMoveTo(left, top);
    emu::MLineTo(right, top);
  };
  piece(static_cast<int16_t>(xL - w), xL, yT, yB);
  piece(xR, static_cast<int16_t>(xR + w), yT, yB);
  if (gRecording() != 0) {
    const double xs[2] = {-a2 - info.extraLeft, a2 + info.extraRight};
    const double ys[2] = {info.refY, info.refY - info.wallThick};
    // The four corners take keys 1 to 4, left side first and refY before the wall's other face;
    // the reveal's points below continue with 5 to 10.
    int16_t key = 1;
    for (double x : xs) {
      for (double y : ys) RegisterOpeningSnap(Coord{x, y}, snapKind, key++, removing);
    }
  }
  // Frame kind 2 with a reveal gets two more pieces between refY and y 0, each reaching into the
  // opening by the reveal. Both values must be clearly above 0, or the pieces would have no area.
  if (info.frameKind == 2 && info.refY > 0.0001 && info.reveal > 0.0001) {
    const int16_t y0 = YToPix(0.0);
    const int16_t l1 = XToPix(-a2 - info.extraLeft + info.reveal);
    const int16_t r1 = XToPix(a2 - info.reveal + info.extraRight);
    piece(xL, l1, yT, y0);
    piece(r1, xR, yT, y0);
    if (gRecording() != 0) {
      RegisterOpeningSnap(Coord{-a2 - info.extraLeft + info.reveal, info.refY}, snapKind, 5, removing);
      RegisterOpeningSnap(Coord{-a2 - info.extraLeft + info.reveal, 0.0}, snapKind, 6, removing);
      RegisterOpeningSnap(Coord{-a2 - info.extraLeft, 0.0}, snapKind, 7, removing);
      RegisterOpeningSnap(Coord{a2 - info.reveal + info.extraRight, info.refY}, snapKind, 8, removing);
      RegisterOpeningSnap(Coord{a2 - info.reveal + info.extraRight, 0.0}, snapKind, 9, removing);
      RegisterOpeningSnap(Coord{a2 + info.extraRight, 0.0}, snapKind, 10, removing);
    }
  }
}
