#include "base/screen_mapping.h"

#include <cmath>

#include "base/core_hooks.h"
#include "base/number_texts.h"
#include "base/pix_mapper.h"
#include "geom/points_boxes.h"
#include "base/print_state.h"
#include "plandraw/draw_procs.h"
#include "plandraw/pen_services.h"
#include "platform/toolbox/quickdraw.h"
#include "scripthost/view_transform_stack.h"
#include "tools/input_globals.h"
#include "database/plan_db.h"
#include "windows/view_contexts.h"
#include "windows/section_windows.h"
#include "windows/window_list.h"
#include "windows/window_records.h"

namespace {

ScreenMappingRec gMapping{1.0, 1.0, 0.0, 0.0};
double gPixPerMM = 0.0;
int16_t gTempLinePen = 0;

int16_t ClampPix(int32_t x) {
  if (x > gPixLimit) return gPixLimit;
  if (x < -gPixLimit) return -gPixLimit;
  return static_cast<int16_t>(x);
}

// A rectangle side of at least one pixel, so that no scale divides by zero.
int32_t Extent(int16_t lo, int16_t hi) {
  const int32_t d = static_cast<int32_t>(hi) - lo;
  return d > 0 ? d : 1;
}

bool DrawnBoxFrozen() { return IsPictureCapture() || IsPrinting(); }

void ClampIntoView(Coord* pt) {
  const int16_t kind = GetInputKind();
  if (kind >= 1 && kind <= 5) return;
  const Box& v = ShownRect();
  if (pt->x < v.xMin) pt->x = v.xMin;
  if (pt->x > v.xMax) pt->x = v.xMax;
  if (pt->y < v.yMin) pt->y = v.yMin;
  if (pt->y > v.yMax) pt->y = v.yMax;
}

double SnapPatternAxis(double p, const PatternGridAxis& a) {
  const double period = a.nMain * a.sMain + a.nSmall * a.sSmall;
  if (a.nMain == 0 || std::fabs(period) <= 1e-12) return p;
  const double k = std::floor(p / period);
  const double r = p - k * period;
  double nMain = k * a.nMain;
  double nSmall = k * a.nSmall;
  if (a.nSmall > 0 && a.sSmall >= 0.0001) {
    const int32_t j = RoundL(r / a.sSmall);
    if (j < a.nSmall) {
      nSmall += j;
    } else {
      nSmall += a.nSmall;
      if (a.nSmall * a.sSmall < r) nMain += RoundL((r - a.nSmall * a.sSmall) / a.sMain);
    }
  } else {
    nMain += RoundL(r / a.sMain);
  }
  return nMain * a.sMain + nSmall * a.sSmall;
}

}  // namespace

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

void SetWindowTransform(const tb::Rect* rect, const Box* zoomBox, tb::GrafPtr window) {
  ScreenMappingRec* m = &ScreenMapping();
  Box& shown = ShownRect();
  const int16_t kind = GetWinKind(window);
  if (kind == kWinKind3D || kind == kWinKind3DLinked) {
    SetMappingFrom3DView();
    const int16_t width = ClampPix(static_cast<int32_t>(rect->right) - rect->left);
    const int16_t height = ClampPix(static_cast<int32_t>(rect->bottom) - rect->top);
    shown.xMin = PixToX(0);
    shown.yMin = PixToY(0);
    shown.xMax = PixToX(width);
    // The 3D view code owns the meaning of this value; it is the window height mapped horizontally.
    shown.yMax = PixToX(height);
  } else if (kind == kWinKindPicture || kind == kWinKindPicture2) {
    m->scaleH = 1.0;
    m->scaleV = 1.0;
    m->originX = 0.0;
    m->originY = static_cast<double>(rect->top) + rect->bottom;
  } else {
    Box box;
    if (zoomBox != nullptr) {
      shown = *zoomBox;
    } else if (GetWinViewRect(window, &box)) {
      shown = box;
    } else {
      shown = LiveZoomTop();
    }
    const Box& v = shown;
    m->scaleH = (v.xMax - v.xMin) / Extent(rect->left, rect->right);
    m->scaleV = (v.yMax - v.yMin) / Extent(rect->top, rect->bottom);
    m->originX = v.xMin - rect->left * m->scaleH;
    m->originY = v.yMin + rect->bottom * m->scaleV;
  }

  const DrawScaleRec* scale = &CurDrawScale();
  if (IsPrinting()) {
    const int16_t scaleWord = GetPrintScaleWord();
    gPixPerMM = scaleWord != 0
                    ? static_cast<double>(GetPrinterHRes()) / scaleWord * scale->factor * kMetreToInch
                    : 0.0;
  } else {
    gPixPerMM = m->scaleH != 0.0 ? scale->factor / m->scaleH : 0.0;
  }

  if (window != nullptr && window == FindWin(kWinKindPlan)) {
    const int16_t state = GetInputState();
    InputRectRec* in = GetInputRect();
    if ((state == kInputStateRect || state == kInputStateRect2) && in->shown) {
      BoxToPixRect(&in->pixRect, in->box.xMin, in->box.yMin, in->box.xMax, in->box.yMax);
    }
  }
}

double GetPixPerMM() { return gPixPerMM; }

void FitBoxToRect(Box* box, const tb::Rect* rect) {
  const double rw = static_cast<double>(rect->right) - rect->left;
  const double rh = static_cast<double>(rect->bottom) - rect->top;
  if (rw <= 0.0 || rh <= 0.0) return;
  const double k = rw / rh;
  const double w = box->xMax - box->xMin;
  const double h = box->yMax - box->yMin;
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

tb::Point XYToPt(double x, double y) { return tb::Point{YToPix(y), XToPix(x)}; }
tb::Point CoordToPt(Coord c) { return PixMapper{gMapping}.Pt(c); }
Coord PtToCoord(tb::Point pt) { return Coord{PixToX(pt.h), PixToY(pt.v)}; }
Coord PtToCoordL(const tb::Point* pt) { return PtToCoord(*pt); }

void PixRectToBox(const tb::Rect* rect, Box* box) {
  box->xMin = PixToX(rect->left);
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

bool SameScreenPt(const Coord* a, const Coord* b) {
  return XToPixL(a->x) == XToPixL(b->x) && YToPixL(a->y) == YToPixL(b->y);
}

void SetPixRect(tb::Rect* rect, int32_t left, int32_t top, int32_t right, int32_t bottom) {
  tb::SetRect(rect, ClampPix(left), ClampPix(top), ClampPix(right), ClampPix(bottom));
}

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

void BoxToCornersCW(Coord corners[4], const Box* box) {
  corners[0] = Coord{box->xMin, box->yMin};
  corners[1] = Coord{box->xMin, box->yMax};
  corners[2] = Coord{box->xMax, box->yMax};
  corners[3] = Coord{box->xMax, box->yMin};
}

void CornersToBox(Box* box, const Coord corners[4]) {
  box->xMin = corners[3].x;
  box->yMin = corners[1].y;
  box->xMax = corners[2].x;
  box->yMax = corners[3].y;
}

void RotateCorners(const Box* box, const Coord* centre, double angle, Coord corners[4]) {
  BoxToCornersCW(corners, box);
  if (std::fabs(angle) < 0.0001) return;
  const double s = std::sin(angle);
  const double c = std::cos(angle);
  for (int i = 0; i < 4; ++i) {
    const Coord p = corners[i];
    RotCoordAround(centre, &p, &corners[i], s, c);
  }
}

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
  const int64_t h = static_cast<int64_t>(RoundL(dh * cosA - dv * sinA)) + centre.h;
  const int64_t v = static_cast<int64_t>(RoundL(dh * sinA + dv * cosA)) + centre.v;
  // A point turned off the plane stays on its edge instead of wrapping round.
  auto clamp = [](int64_t x) {
    return static_cast<int16_t>(x > gPixLimit ? gPixLimit : (x < -gPixLimit ? -gPixLimit : x));
  };
  return tb::Point{clamp(v), clamp(h)};
}

void ResetDrawnBox() {
  DrawnBox() = Box{0.0, 0.0, 0.0, 0.0};
  DrawnBoxValid() = 0;
}

DrawnBoxWidener::DrawnBoxWidener() : frozen_(DrawnBoxFrozen()), box_(&DrawnBox()), valid_(&DrawnBoxValid()) {}

void AddToDrawnBox(const Box* box) { DrawnBoxWidener().Add(*box); }

void ExtendDrawnBox(const Box* box) { AddToDrawnBox(box); }

void AddPtToDrawnBox(const Coord* pt) {
  const Box b{pt->x, pt->y, pt->x, pt->y};
  AddToDrawnBox(&b);
}

void AddPtsToDrawnBox(int32_t n, const Coord* pts) {
  for (int32_t i = 0; i < n; ++i) AddPtToDrawnBox(&pts[i]);
}

void SnapToGrid(Coord* pt) {
  const SnapGridRec* g = GetSnapGrid();
  if (std::fabs(g->stepX) > 1e-12) {
    pt->x = RoundL((pt->x - g->origin.x - g->offset.x) / g->stepX) * g->stepX + g->origin.x + g->offset.x;
  }
  if (std::fabs(g->stepY) > 1e-12) {
    pt->y = RoundL((pt->y - g->origin.y - g->offset.y) / g->stepY) * g->stepY + g->origin.y + g->offset.y;
  }
  ClampIntoView(pt);
}

void SnapToPatternGrid(Coord* pt) {
  const SnapGridRec* g = GetSnapGrid();
  pt->x = SnapPatternAxis(pt->x, g->patX);
  pt->y = SnapPatternAxis(pt->y, g->patY);
  ClampIntoView(pt);
}

int16_t RectOutCode(int16_t h, int16_t v, const tb::Rect* rect) {
  int16_t code = 0;
  if (h < rect->left) code |= 1;
  if (h > rect->right) code |= 2;
  if (v < rect->top) code |= 4;
  if (v > rect->bottom) code |= 8;
  return code;
}

bool ClipLineToRect(int16_t* h1, int16_t* v1, int16_t* h2, int16_t* v2, const tb::Rect* rect) {
  int16_t c1 = RectOutCode(*h1, *v1, rect);
  int16_t c2 = RectOutCode(*h2, *v2, rect);
  while (c1 != 0 || c2 != 0) {
    if ((c1 & c2) != 0) return false;
    const bool first = c1 != 0;
    const int16_t code = first ? c1 : c2;
    // Wide products: differences of two 16-bit values multiplied need more than 32 bits.
    const int64_t ah = *h1, av = *v1, bh = *h2, bv = *v2;
    int64_t h = 0, v = 0;
    if (code & 1) {
      h = rect->left;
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
      c1 = RectOutCode(*h1, *v1, rect);
    } else {
      *h2 = static_cast<int16_t>(h);
      *v2 = static_cast<int16_t>(v);
      c2 = RectOutCode(*h2, *v2, rect);
    }
  }
  return true;
}

void FrameRectBW(const tb::Rect* rect) {
  tb::PenState pen;
  tb::RGBColor fore, back;
  tb::GetPenState(&pen);
  tb::GetForeColor(&fore);
  tb::GetBackColor(&back);
  tb::PenSize(1, 1);
  PenXorGray();
  tb::ForeColor(tb::blackColor);
  tb::BackColor(tb::whiteColor);
  tb::FrameRect(rect);
  tb::RGBForeColor(&fore);
  tb::RGBBackColor(&back);
  tb::SetPenState(&pen);
}

void SetTempLinePen(int16_t pen) { gTempLinePen = pen; }
int16_t GetTempLinePen() { return gTempLinePen; }

void DrawTempLine(bool erase, const Coord* a, const Coord* b) {
  if (gTempLinePen <= 0) return;
  const tb::Point pa = CoordToPt(*a);
  const tb::Point pb = CoordToPt(*b);
  if (erase) {
    PenPatWhite();
    tb::MoveTo(pa.h, pa.v);
    tb::LineTo(pb.h, pb.v);
    gTempLinePen = 0;
    PenPatBlack();
    return;
  }
  SetPenFore(gTempLinePen);
  tb::MoveTo(pa.h, pa.v);
  tb::LineTo(pb.h, pb.v);
}

void BoxToPixRect(tb::Rect* rect, double xMin, double yMin, double xMax, double yMax) {
  rect->left = RoundPix((xMin - gMapping.originX) / gMapping.scaleH);
  rect->right = RoundPix((xMax - gMapping.originX) / gMapping.scaleH);
  rect->bottom = RoundPix((gMapping.originY - yMin) / gMapping.scaleV);
  rect->top = RoundPix((gMapping.originY - yMax) / gMapping.scaleV);
}

void BoxToCorners(Coord corners[4], const Box* box) {
  const Box b = *box;
  corners[0] = {b.xMin, b.yMin};
  corners[1] = {b.xMax, b.yMin};
  corners[2] = {b.xMax, b.yMax};
  corners[3] = {b.xMin, b.yMax};
}
