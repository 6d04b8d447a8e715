/*
 * Draws a small house as an axonometric projection and checks the axis images it is built from.
 * AxisVectorsFromBlock turns the axis block (a length and an angle per axis) into plane vectors,
 * ComputeAxisRows turns the vectors into the rows r0, r1 and r2, and the drawing code multiplies
 * model points by these rows. All of it shares the one state gPreview, and no step notices that an
 * earlier one is stale: after a change of the block, renew the vectors first, then the rows, then
 * the drawing. ValidateAxes covers the rows and, given a dialog, the drawing.
 */
#include "views3d/axono_preview.h"

#include <cmath>
#include <cstring>
#include <initializer_list>

#include "base/number_texts.h"
#include "base/platform_helpers.h"
#include "base/text_measure.h"
#include "dialogs/dialog_items.h"
#include "geom/planes_matrices.h"
#include "platform/emulation/qd_forwards.h"
#include "platform/toolbox/copybits.h"
#include "platform/toolbox/polygons.h"
#include "platform/toolbox/text.h"
#include "windows/image_worlds.h"

namespace {

constexpr double kAxEps = 0.0001;
constexpr double kAxDegToRad = 0.017453292519943295;

AxonoPreviewState gPreview;
// The last valid axis block: zeros at the program's start, kept from one opening to the next.
double gLastValid[8] = {};

// Cuts towards zero and clamps to 16 bits. The first test is a negation so that a NaN also gives
// -32768 instead of reaching the cast, where it would be undefined.
int16_t Trunc16(double x) {
  if (!(x > -32768.0)) return -32768;
  if (x > 32767.0) return 32767;
  return static_cast<int16_t>(x);
}

double Dot(const double* r, const double* p) { return r[0] * p[0] + r[1] * p[1] + r[2] * p[2]; }

// r1 holds the v parts negated, so the minus brings back the downward v that AxisToPoint takes. A
// z vector of (0, -1) makes r1[2] = 1, and the model point (0, 0, 1) lands at v = -1, above the
// centre.
tb::Point ScreenOf(const double* p) {
  const AxonoPreviewState& s = gPreview;
  return AxisToPoint(Dot(s.r0, p), -Dot(s.r1, p));
}

// Larger means nearer to the viewer. The callers use only the order and the sign, so the scale of
// r2 does not matter.
double DepthOf(const double* p) { return Dot(gPreview.r2, p); }

void Grey(uint16_t level) {
  const tb::RGBColor c{level, level, level};
  tb::RGBForeColor(&c);
}

void Black() {
  const tb::RGBColor c{0, 0, 0};
  tb::RGBForeColor(&c);
}

// A polygon through the screen points of model points; filled in the grey level (fill) and/or
// outlined in black, closed or open.
void DrawModelPoly(const double (*pts)[3], int n, bool fill, uint16_t level, bool outline, bool closed) {
  // Until ClosePoly the line calls are recorded, not drawn, so that one set of points can be
  // filled first and framed afterwards.
  tb::PolyHandle poly = tb::OpenPoly();
  for (int i = 0; i < n; ++i) {
    const tb::Point p = ScreenOf(pts[i]);
    if (i == 0) tb::MoveTo(p.h, p.v);
    else tb::LineTo(p.h, p.v);
  }
  if (closed && n > 0) {
    const tb::Point p = ScreenOf(pts[0]);
    tb::LineTo(p.h, p.v);
  }
  tb::ClosePoly();
  if (poly == nullptr) return;
  if (fill) {
    Grey(level);
    tb::FillPoly(poly, &tb::qd.black);
  }
  if (outline) {
    Black();
    tb::PenPat(&tb::qd.black);
    tb::FramePoly(poly);
  }
  tb::KillPoly(poly);
}

void HousePoly(std::initializer_list<int> idx, bool fill, uint16_t level, bool outline) {
  double pts[6][3];
  int n = 0;
  for (int i : idx) std::memcpy(pts[n++], gPreview.house[i], sizeof pts[0]);
  DrawModelPoly(pts, n, fill, level, outline, true);
}

void SetAxisFields() {
  const AxonoPreviewState& s = gPreview;
  for (int k = 0; k < 3; ++k) {
    SetDItemValue(kAxisLenItem[k], false, RoundToLenDecimals(s.axes[2 * k]));
    SetDItemValue(kAxisAngleItem[k], false, RoundToLenDecimals(-s.axes[2 * k + 1]));
  }
}

}  // namespace

AxonoPreviewState& AxonoPreview() { return gPreview; }

tb::Point AxisToPoint(double x, double y) {
  const AxonoPreviewState& s = gPreview;
  // Adding 0.5 before the cut rounds positive pixels to the nearest: with unit 40 and centre.h
  // 100, x = 0.33 gives 113.7 and so 113.
  return tb::Point{Trunc16(s.unit * y + s.centre.v + 0.5), Trunc16(s.unit * x + s.centre.h + 0.5)};
}

void PointToAxis(tb::Point p, double* x, double* y) {
  const AxonoPreviewState& s = gPreview;
  *x = (p.h - s.centre.h) / s.unit;
  *y = (p.v - s.centre.v) / s.unit;
}

void InitHouseModel() {
  // Points 0 to 4 are the gable at y = 1, points 5 to 9 the same outline at y = 0. The index lists
  // in DrawHouse rely on this order.
  static const double kHouse[10][3] = {{0, 1, 0},   {1, 1, 0}, {1, 1, 0.5}, {0.5, 1, 1}, {0, 1, 0.5},
                                       {0, 0, 0},   {1, 0, 0}, {1, 0, 0.5}, {0.5, 0, 1}, {0, 0, 0.5}};
  std::memcpy(gPreview.house, kHouse, sizeof kHouse);
}

void AxisVectorsFromBlock() {
  AxonoPreviewState& s = gPreview;
  for (int k = 0; k < 3; ++k) {
    const double a = s.axes[2 * k + 1] * kAxDegToRad;
    s.vec[k][0] = s.axes[2 * k] * std::cos(a);
    s.vec[k][1] = s.axes[2 * k] * std::sin(a);
  }
}

double ComputeAxisRows() {
  AxonoPreviewState& s = gPreview;
  const double(&X)[2] = s.vec[0];
  const double(&Y)[2] = s.vec[1];
  const double(&Z)[2] = s.vec[2];
  const double r0[3] = {X[0], Y[0], Z[0]}, r1[3] = {-X[1], -Y[1], -Z[1]};
  std::memcpy(s.r0, r0, sizeof r0);
  std::memcpy(s.r1, r1, sizeof r1);
  // c = r1 x r0.
  const double c[3] = {Z[1] * Y[0] - Y[1] * Z[0], X[1] * Z[0] - Z[1] * X[0], Y[1] * X[0] - X[1] * Y[0]};
  // As c is r1 x r0, this equals minus the squared length of c: it is 0 when the three images lie
  // on one line, and dividing by it turns r2 towards the viewer. With x = (1, 0), y = (0.5, -0.5)
  // and z = (0, -1), c is (-0.5, 1, -0.5), the determinant -1.5 and r2 about (0.33, -0.67, 0.33).
  const double det = r0[0] * (r1[1] * c[2] - r1[2] * c[1]) - r0[1] * (r1[0] * c[2] - r1[2] * c[0]) +
                     r0[2] * (r1[0] * c[1] - r1[1] * c[0]);
  std::memcpy(s.r2, c, sizeof c);
  if (std::fabs(det) > kAxEps) {
    for (double& v : s.r2) v /= det;
  }
  return det;
}

bool ValidateAxes(tb::DialogPtr dialog) {
  AxonoPreviewState& s = gPreview;
  const double det = ComputeAxisRows();
  // The sum also refuses huge axes: the divided r2 is as long as 1 / |c|, so it shrinks as the
  // images grow.
  bool valid = std::fabs(det) > kAxEps && std::fabs(s.r2[0]) + std::fabs(s.r2[1]) + std::fabs(s.r2[2]) >= 0.0003;
  if (valid) {
    double m[9] = {s.r0[0], s.r0[1], s.r0[2], s.r1[0], s.r1[1], s.r1[2], s.r2[0], s.r2[1], s.r2[2]}, inv[9];
    valid = InvertMatrix(3, m, inv) == 0;
  }
  if (valid) {
    std::memcpy(gLastValid, s.axes, sizeof gLastValid);
  } else {
    // The vectors and rows must follow the restored block, or the house would still be drawn with
    // the refused axes. Before the first valid block this restores zeros. The result still reports
    // on the refused input.
    std::memcpy(s.axes, gLastValid, sizeof s.axes);
    for (tb::Point& h : s.handles) h = tb::Point{0, 0};
    AxisVectorsFromBlock();
    if (dialog != nullptr) SetAxisFields();
    ComputeAxisRows();
  }
  if (dialog != nullptr) DrawAxesPreview(dialog, kPreviewFromProgram);
  return valid;
}

void ResetLastValidAxes() { std::memset(gLastValid, 0, sizeof gLastValid); }

void DrawHouse(tb::DialogPtr dialog) {
  AxonoPreviewState& s = gPreview;
  // The nearest and the farthest corner of the unit cube (bit 0: x = 1, bit 1: y = 1, bit 2: z = 1).
  int nearest = 0, farthest = 0;
  // On equal depths the lower corner number stays. For r2 = (0.33, -0.67, 0.33) the nearest corner
  // is 5 (x and z at 1) and the farthest is 2 (y at 1).
  double nearDepth = -1e300, farDepth = 1e300;
  for (int c = 0; c < 8; ++c) {
    const double p[3] = {static_cast<double>(c & 1), static_cast<double>((c >> 1) & 1), static_cast<double>((c >> 2) & 1)};
    const double d = DepthOf(p);
    if (d > nearDepth) {
      nearDepth = d;
      nearest = c;
    }
    if (d < farDepth) {
      farDepth = d;
      farthest = c;
    }
  }
  if (dialog != nullptr) s.depth = WindowScreenDepth(dialog);
  const bool fills = s.depth > 4;
  const bool nearX1 = (nearest & 1) != 0, nearY1 = (nearest & 2) != 0, nearZ1 = (nearest & 4) != 0;
  tb::PenNormal();
  tb::PenMode(tb::patOr);
  // The gable on the viewer's side, then the wall.
  if (nearY1) HousePoly({0, 1, 2, 3, 4}, fills, 51000, true);
  else HousePoly({5, 6, 7, 8, 9}, fills, 51000, true);
  // Only the fill here; the outline follows after the window, so that the fill cannot cover it.
  if (nearX1) HousePoly({1, 2, 7, 6}, fills, 54000, false);
  else HousePoly({0, 4, 9, 5}, fills, 54000, false);
  if (!nearY1) {
    const double door[4][3] = {{0.4, 0, 0}, {0.4, 0, 0.45}, {0.6, 0, 0.45}, {0.6, 0, 0}};
    DrawModelPoly(door, 4, false, 0, true, false);
  }
  if (nearX1) {
    const double window[4][3] = {{1, 0.35, 0.2}, {1, 0.65, 0.2}, {1, 0.65, 0.4}, {1, 0.35, 0.4}};
    DrawModelPoly(window, 4, false, 0, true, true);
  }
  if (nearX1) HousePoly({1, 2, 7, 6}, false, 0, true);
  else HousePoly({0, 4, 9, 5}, false, 0, true);
  if (!nearZ1) HousePoly({5, 0, 1, 6}, fills, 45000, true);
  // Outward normals of the two roof slopes; a slope is drawn when its normal has a positive depth,
  // that is, when it faces the viewer.
  const double left[3] = {-0.5, 0, 0.5}, right[3] = {0.5, 0, 0.5};
  if (DepthOf(left) > 0) HousePoly({4, 9, 8, 3}, fills, 41000, true);
  if (DepthOf(right) > 0) HousePoly({2, 7, 8, 3}, fills, 38000, true);
  // The unit axes from corner 0, hidden ones in the light pattern.
  Black();
  const double zero[3] = {0, 0, 0};
  const tb::Point o = ScreenOf(zero);
  for (int corner : {1, 2, 4}) {
    const double p[3] = {static_cast<double>(corner & 1), static_cast<double>((corner >> 1) & 1),
                         static_cast<double>((corner >> 2) & 1)};
    // If corner 0 is farthest, all three axes run behind the house; otherwise only an axis that
    // ends in the farthest corner does. With farthest = 2 the y axis alone gets the hidden
    // pattern.
    const bool hidden = farthest == 0 || farthest == corner;
    tb::PenPat(hidden ? &s.hidden : &tb::qd.black);
    const tb::Point e = ScreenOf(p);
    emu::MMoveTo(o.h, o.v);
    emu::PatternLineTo(e.h, e.v);
  }
  tb::PenNormal();
}

void DrawAxesPreview(tb::DialogPtr dialog, int16_t item) {
  AxonoPreviewState& s = gPreview;
  if (dialog == nullptr) return;
  tb::CGrafPtr savedPort = nullptr;
  tb::GDHandle savedDevice = nullptr;
  tb::GetGWorld(&savedPort, &savedDevice);
  tb::PixMapHandle pixels = nullptr;
  if (s.world != nullptr) {
    tb::SetGWorld(s.world, nullptr);
    pixels = tb::GetGWorldPixMap(s.world);
    tb::LockPixels(pixels);
    tb::ClipRect(&s.world->portRect);
  } else {
    tb::SetPort(dialog);
    tb::ClipRect(&s.rect);
  }
  const tb::RGBColor white{0xFFFF, 0xFFFF, 0xFFFF};
  tb::RGBColor back{};
  tb::GetBackColor(&back);
  tb::RGBBackColor(&white);
  tb::EraseRect(&s.rect);
  tb::RGBBackColor(&back);
  // Must be set before DrawHouse, since AxisToPoint measures from this centre.
  s.centre = tb::Point{static_cast<int16_t>((s.rect.top + s.rect.bottom) / 2),
                       static_cast<int16_t>((s.rect.left + s.rect.right) / 2)};
  DrawHouse(dialog);
  Black();
  s.origin = AxisToPoint(0, 0);
  tb::Rect box{};
  emu::MSetRect(&box, static_cast<int16_t>(s.origin.h - 3), static_cast<int16_t>(s.origin.v - 3),
                static_cast<int16_t>(s.origin.h + 3), static_cast<int16_t>(s.origin.v + 3));
  emu::MFrameRect(&box);
  SetSmallAppFont();
  static const char kLetters[3] = {'x', 'y', 'z'};
  for (int k = 0; k < 3; ++k) {
    const tb::Point e = AxisToPoint(s.vec[k][0], s.vec[k][1]);
    const tb::Rect ring{static_cast<int16_t>(e.v - 6), static_cast<int16_t>(e.h - 6), static_cast<int16_t>(e.v + 6),
                        static_cast<int16_t>(e.h + 6)};
    tb::FrameOval(&ring);
    s.handles[k] = e;
    // The letter goes on the outer side of the ring, whose radius is 6 pixels.
    tb::MoveTo(static_cast<int16_t>(e.h < s.centre.h ? e.h - 15 : e.h + 9), e.v);
    tb::DrawChar(kLetters[k]);
  }
  tb::SetPort(dialog);
  if (s.world != nullptr) {
    // The same rectangle serves as source and target, so the world has to use the dialog's
    // coordinates. The pixels stay locked until the copy is done.
    tb::ClipRect(&dialog->portRect);
    tb::CopyBits(reinterpret_cast<const tb::BitMap*>(*pixels), tb::GetPortBitMapForCopyBits(dialog), &s.rect, &s.rect,
                 tb::srcCopy, nullptr);
    tb::UnlockPixels(pixels);
  }
  if (item != kPreviewFromProgram) DrawSunkenFrame(&s.rect, true);
  tb::ClipRect(&dialog->portRect);
  tb::SetGWorld(savedPort, savedDevice);
}
