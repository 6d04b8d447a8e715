/*
 * Converts between model coordinates and window pixels through one shared mapping, and offers the
 * rectangle, corner, rotation and clipping helpers that go with it. A scale is the model length of
 * one pixel, and the origin is the model point at pixel (0, 0). Model y grows upwards and pixel v
 * downwards, so the vertical formulas subtract. Conversions to pixels divide by the scales, which
 * must not be 0. Two corner orders are in use, and each helper that takes corners expects one of
 * them.
 */
#include "base/screen_mapping.h"

#include <cmath>

#include "base/core_hooks.h"
#include "base/number_texts.h"
#include "base/pix_mapper.h"
#include "geom/points_boxes.h"
#include "platform/toolbox/quickdraw.h"

namespace {

ScreenMappingRec gMapping{1.0, 1.0, 0.0, 0.0};
int16_t gTempLinePen = 0;

}  // namespace

int16_t ClampPix(int32_t x) {
  // The limits are applied before the cast, so that a large value stops at the edge instead of
  // wrapping to the other side.
  if (x > gPixLimit) return gPixLimit;
  if (x < -gPixLimit) return -gPixLimit;
  return static_cast<int16_t>(x);
}

// Hands out the shared record itself: a change made through the reference affects every later
// conversion.
ScreenMappingRec& ScreenMapping() { return gMapping; }
void ResetScreenMapping() { gMapping = {1.0, 1.0, 0.0, 0.0}; }

void SetScreenMapping(double scaleH, double scaleV, double originX, double originY) {
  gMapping = ScreenMappingRec{scaleH, scaleV, originX, originY};
}

void GetScreenMapping(double* scaleH, double* scaleV, double* originX, double* originY) {
  if (scaleH != nullptr) *scaleH = gMapping.scaleH;
  if (scaleV != nullptr) *scaleV = gMapping.scaleV;
  if (originX != nullptr) *originX = gMapping.originX;
  if (originY != nullptr) *originY = gMapping.originY;
}

void PixToModelH(int16_t h, double* x) {
  if (x != nullptr) *x = PixToX(h);
}
void PixToModelV(int16_t v, double* y) {
  if (y != nullptr) *y = PixToY(v);
}

double WinScaleX() { return gMapping.scaleH; }
Box GetVisibleModelBox() {
  Box box{};
  GetCoreHooks().getShownRect(&box);
  return box;
}



// Widens the box along one axis, evenly about its centre, until its proportions match those of the
// rectangle; it is never made smaller. An empty or inverted rectangle leaves it alone.
void FitBoxToRect(Box* box, const tb::Rect* rect) {
  const double rw = static_cast<double>(rect->right) - rect->left;
  const double rh = static_cast<double>(rect->bottom) - rect->top;
  if (rw <= 0.0 || rh <= 0.0) return;
  const double k = rw / rh;
  const double w = box->xMax - box->xMin;
  const double h = box->yMax - box->yMin;
  // The height that the box's width calls for. A 100 by 50 box in a square rectangle gives t =
  // 100, so d = 25 and y grows by 25 at both ends.
  const double t = w / k;
  if (t > h) {
    const double d = (t - h) * 0.5;
    box->yMin -= d;
    box->yMax += d;
  } else {
    const double d = (k * h - w) * 0.5;
    box->xMin -= d;
    box->xMax += d;
  }
}

double PixToX(int16_t h) {
  const ScreenMappingRec* m = &ScreenMapping();
  return h * m->scaleH + m->originX;
}

double PixToY(int16_t v) {
  const ScreenMappingRec* m = &ScreenMapping();
  // With originY 100 and scaleV 2, pixel 10 lies at y = 80, and YToPixReal leads back to (100 -
  // 80) / 2 = 10.
  return m->originY - v * m->scaleV;
}

double XToPixReal(double x) {
  const ScreenMappingRec* m = &ScreenMapping();
  return (x - m->originX) / m->scaleH;
}

double YToPixReal(double y) {
  const ScreenMappingRec* m = &ScreenMapping();
  return (m->originY - y) / m->scaleV;
}

int16_t XToPix(double x) { return RoundPix(XToPixReal(x)); }
int16_t YToPix(double y) { return RoundPix(YToPixReal(y)); }
int32_t XToPixL(double x) { return RoundLong(XToPixReal(x)); }
int32_t YToPixL(double y) { return RoundLong(YToPixReal(y)); }

// The point's first member is v, so y comes before x here.
tb::Point XYToPt(double x, double y) { return tb::Point{YToPix(y), XToPix(x)}; }
tb::Point CoordToPt(Coord c) { return PixMapper{gMapping}.Pt(c); }
Coord PtToCoord(tb::Point pt) { return Coord{PixToX(pt.h), PixToY(pt.v)}; }
Coord PtToCoordL(const tb::Point* pt) { return PtToCoord(*pt); }

void PixRectToBox(const tb::Rect* rect, Box* box) {
  box->xMin = PixToX(rect->left);
  // The bottom of the rectangle has the larger v and so the smaller y: it becomes yMin.
  box->yMin = PixToY(rect->bottom);
  box->xMax = PixToX(rect->right);
  box->yMax = PixToY(rect->top);
}

void PixRectToCorners(const tb::Rect* rect, Coord corners[4]) {
  Box box;
  PixRectToBox(rect, &box);
  BoxToCorners(corners, &box);
}

void CoordsToPts(const Coord coords[4], tb::Point pts[4]) {
  for (int i = 0; i < 4; ++i) pts[i] = CoordToPt(coords[i]);
}

// Compares rounded pixels, not distance: two points much closer than a pixel still differ when a
// rounding boundary lies between them.
bool SameScreenPt(const Coord* a, const Coord* b) {
  return XToPixL(a->x) == XToPixL(b->x) && YToPixL(a->y) == YToPixL(b->y);
}

void SetPixRect(tb::Rect* rect, int32_t left, int32_t top, int32_t right, int32_t bottom) {
  tb::SetRect(rect, ClampPix(left), ClampPix(top), ClampPix(right), ClampPix(bottom));
}

// Returns v after clamping, which may differ from the v passed in.
int16_t SetPixPt(tb::Point* pt, int32_t h, int32_t v) {
  pt->h = ClampPix(h);
  pt->v = ClampPix(v);
  return pt->v;
}

void LocalToGlobalRect(tb::Rect* rect) {
  tb::Point topLeft{rect->top, rect->left};
  tb::Point botRight{rect->bottom, rect->right};
  tb::LocalToGlobal(&topLeft);
  tb::LocalToGlobal(&botRight);
  rect->top = topLeft.v;
  rect->left = topLeft.h;
  rect->bottom = botRight.v;
  rect->right = botRight.h;
}

// Lower left, upper left, upper right, lower right: clockwise with y upwards. RotateCorners and
// ShapeAnchorPoint work with this order.
void BoxToCornersCW(Coord corners[4], const Box* box) {
  corners[0] = Coord{box->xMin, box->yMin};
  corners[1] = Coord{box->xMin, box->yMax};
  corners[2] = Coord{box->xMax, box->yMax};
  corners[3] = Coord{box->xMax, box->yMin};
}

// Reads the order of BoxToCorners, where corner 3 is the upper left; corners from BoxToCornersCW
// would give wrong sides. The corners must be those of an unrotated box.
void CornersToBox(Box* box, const Coord corners[4]) {
  box->xMin = corners[3].x;
  box->yMin = corners[1].y;
  box->xMax = corners[2].x;
  box->yMax = corners[3].y;
}

void RotateCorners(const Box* box, const Coord* centre, double angle, Coord corners[4]) {
  BoxToCornersCW(corners, box);
  // Angles are in radians; a turn this small leaves the exact corners of the box.
  if (std::fabs(angle) < 0.0001) return;
  const double s = std::sin(angle);
  const double c = std::cos(angle);
  for (int i = 0; i < 4; ++i) {
    // Copied, because the result goes into the same element.
    const Coord p = corners[i];
    RotCoordAround(centre, &p, &corners[i], s, c);
  }
}

// Anchors 1 to 9 run row by row from the upper left to the lower right, with 5 the centre. The
// corners must be in the order of BoxToCornersCW and may be rotated. Any other anchor leaves out
// unchanged.
void ShapeAnchorPoint(Coord* out, const Coord corners[4], int16_t anchor) {
  auto mid = [](const Coord& a, const Coord& b) { return Coord{(a.x + b.x) * 0.5, (a.y + b.y) * 0.5}; };
  switch (anchor) {
    case 1: *out = corners[1]; break;
    case 2: *out = mid(corners[1], corners[2]); break;
    case 3: *out = corners[2]; break;
    case 4: *out = mid(corners[0], corners[1]); break;
    case 5: *out = mid(corners[0], corners[2]); break;
    case 6: *out = mid(corners[2], corners[3]); break;
    case 7: *out = corners[0]; break;
    case 8: *out = mid(corners[0], corners[3]); break;
    case 9: *out = corners[3]; break;
    default: break;
  }
}

tb::Point RotatePixPt(tb::Point centre, tb::Point pt, double sinA, double cosA) {
  const double dh = static_cast<double>(pt.h) - centre.h;
  const double dv = static_cast<double>(pt.v) - centre.v;
  // Summed in 64 bits, so that adding the centre cannot overflow before the clamp. As v grows
  // downwards, sine 1 and cosine 0 take a point 10 to the right of the centre to 10 below it.
  const int64_t h = static_cast<int64_t>(RoundL(dh * cosA - dv * sinA)) + centre.h;
  const int64_t v = static_cast<int64_t>(RoundL(dh * sinA + dv * cosA)) + centre.v;
  // A point turned off the plane stays on its edge instead of wrapping round.
  auto clamp = [](int64_t x) {
    return static_cast<int16_t>(x > gPixLimit ? gPixLimit : (x < -gPixLimit ? -gPixLimit : x));
  };
  return tb::Point{clamp(v), clamp(h)};
}



// One bit per side the point lies beyond: 1 left, 2 right, 4 top, 8 bottom. Points on an edge
// count as inside, so 0 means inside or on the border.
int16_t RectOutCode(int16_t h, int16_t v, const tb::Rect* rect) {
  int16_t code = 0;
  if (h < rect->left) code |= 1;
  if (h > rect->right) code |= 2;
  if (v < rect->top) code |= 4;
  if (v > rect->bottom) code |= 8;
  return code;
}

// Moves one outside end at a time onto an edge it lies beyond, until both codes are 0. The ends
// are changed in place, and may have been moved even when the result is false.
bool ClipLineToRect(int16_t* h1, int16_t* v1, int16_t* h2, int16_t* v2, const tb::Rect* rect) {
  int16_t c1 = RectOutCode(*h1, *v1, rect);
  int16_t c2 = RectOutCode(*h2, *v2, rect);
  while (c1 != 0 || c2 != 0) {
    // Both ends lie beyond the same side, so no part of the line can cross the rectangle.
    if ((c1 & c2) != 0) return false;
    const bool first = c1 != 0;
    const int16_t code = first ? c1 : c2;
    // Wide products: differences of two 16-bit values multiplied need more than 32 bits.
    const int64_t ah = *h1, av = *v1, bh = *h2, bv = *v2;
    int64_t h = 0, v = 0;
    if (code & 1) {
      h = rect->left;
      // The divisor is not 0: only one end lies beyond this side, so the two h values differ. From
      // (0, 0) to (10, 20) with left = 5, v becomes 20 * 5 / 10 = 10.
      v = av + (bv - av) * (h - ah) / (bh - ah);
    } else if (code & 2) {
      h = rect->right;
      v = av + (bv - av) * (h - ah) / (bh - ah);
    } else if (code & 4) {
      v = rect->top;
      h = ah + (bh - ah) * (v - av) / (bv - av);
    } else {
      v = rect->bottom;
      h = ah + (bh - ah) * (v - av) / (bv - av);
    }
    if (first) {
      *h1 = static_cast<int16_t>(h);
      *v1 = static_cast<int16_t>(v);
      // The moved end may still lie beyond another side, which the next pass handles.
      c1 = RectOutCode(*h1, *v1, rect);
    } else {
      *h2 = static_cast<int16_t>(h);
      *v2 = static_cast<int16_t>(v);
      c2 = RectOutCode(*h2, *v2, rect);
    }
  }
  return true;
}


void SetTempLinePen(int16_t pen) { gTempLinePen = pen; }
int16_t GetTempLinePen() { return gTempLinePen; }


void BoxToPixRect(tb::Rect* rect, double xMin, double yMin, double xMax, double yMax) {
  rect->left = RoundPix((xMin - gMapping.originX) / gMapping.scaleH);
  rect->right = RoundPix((xMax - gMapping.originX) / gMapping.scaleH);
  // As in PixRectToBox the vertical sides change places: yMin gives the bottom.
  rect->bottom = RoundPix((gMapping.originY - yMin) / gMapping.scaleV);
  rect->top = RoundPix((gMapping.originY - yMax) / gMapping.scaleV);
}

void BoxToCorners(Coord corners[4], const Box* box) {
  // Read in full before a corner is written. The order is counterclockwise from the lower left,
  // with y upwards.
  const Box b = *box;
  corners[0] = {b.xMin, b.yMin};
  corners[1] = {b.xMax, b.yMin};
  corners[2] = {b.xMax, b.yMax};
  corners[3] = {b.xMin, b.yMax};
}
