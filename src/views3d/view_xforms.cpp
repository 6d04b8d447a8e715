/*
 * Keeps the mapping from the projected model plane to image pixels as a stack of scales and
 * offsets, so that zooms, pans and fits can be stepped back. Pixel h is x * hScale + hOffset and v
 * is -(y * vScale + vOffset), because model y runs up and pixel v runs down. A change of view
 * pushes a copy of the top entry, overwrites the top and calls SetMappingFromTopXform, which hands
 * the inverse to the screen mapping. Drawing reads the top entry, or a pane's own entry when the
 * image is divided.
 */
#include "views3d/view_xforms.h"

#include <algorithm>
#include <cmath>

#include "M/store/model_extents.h"
#include "M/store/model_store.h"
#include "M/store/view3d_access.h"
#include "base/screen_mapping.h"
#include "geom/view_clipping.h"
#include "geom/view_projections.h"
#include "plandraw/draw_procs.h"
#include "views3d/surface_hatch.h"
#include "windows/view3d_state.h"

namespace {

// Serves as a share for the scales (10 percent) and as a distance in pixels for the offsets.
constexpr double kTolerance = 0.1;
constexpr double kPointsPerMetre = 2834.6456692913;  // at scale 1:1
constexpr int16_t kMarginPixels = 4;
constexpr int16_t kImageSlack = 10;

// Stands in for the top entry when the view has no stack, so that reads and writes through Top
// have somewhere to go.
ViewXform gNoStack = kIdentityXform;

ViewXformStack* Stack() {
  ViewXformStack* s = CurViewXforms();
  return s != nullptr && s->capacity > 0 ? s : nullptr;
}

ViewXform& Top() {
  ViewXformStack* s = Stack();
  if (s == nullptr) return gNoStack;
  // The depth is corrected in the stack itself before it is used as an index, so a value out of
  // range cannot reach past the entries.
  s->depth = std::clamp<int16_t>(s->depth, 0, static_cast<int16_t>(s->capacity - 1));
  return ViewXformEntries(s)[s->depth];
}

// Pane n (1..3) uses entry capacity - 4 + n; a stack too small for panes answers the top.
ViewXform& PaneEntry(int16_t pane) {
  ViewXformStack* s = Stack();
  if (s == nullptr || pane < 1 || pane > 3 || s->capacity < 4) return Top();
  return ViewXformEntries(s)[s->capacity - 4 + pane];
}

// A scale of 0 or a value that is not finite would spoil the divisions by which pixels are turned
// back into model units.
bool Usable(const ViewXform& x) {
  return std::isfinite(x.hScale) && std::isfinite(x.vScale) && std::isfinite(x.hOffset) &&
         std::isfinite(x.vOffset) && x.hScale != 0.0f && x.vScale != 0.0f;
}

// Holds both sides at 1 or more, because callers divide by the width and by ratios of the two.
void ImageSize(int16_t* w, int16_t* h) {
  GetView3DImageSize(w, h);
  if (*w < 1) *w = 1;
  if (*h < 1) *h = 1;
}

// Needs a current view state, as the pointer is used without a test.
int16_t ProjKind() { return CurView3DState()->proj.kind; }

// Rounds half away from zero and clamps to -32767..32767 keeping the sign.
int16_t XformRoundPix(double t) {
  // Minus infinity gives -32767; plus infinity and a value that is not a number give 32767, since
  // the comparison with 0 is false for the latter.
  if (!std::isfinite(t)) return t < 0 ? -32767 : 32767;
  const double r = t >= 0 ? t + 0.5 : t - 0.5;
  if (r >= 32767.0) return 32767;
  if (r <= -32767.0) return -32767;
  return static_cast<int16_t>(r);
}

// Cuts towards zero, so 12.9 becomes 12 and -3.7 becomes -3.
int16_t XformTruncPix(double t) {
  if (!std::isfinite(t)) return t < 0 ? -32767 : 32767;
  return static_cast<int16_t>(std::clamp(t, -32767.0, 32767.0));
}

// Tells whether a new mapping is too close to the current one to be worth an entry. A top scale of
// 21 against 20 passes (0.05), while an offset 0.2 pixels away does not.
bool WithinTolerance(const ViewXform& top, double sx, double sy, double ox, double oy) {
  return std::fabs(top.hScale / sx - 1.0) <= kTolerance && std::fabs(top.vScale / sy - 1.0) <= kTolerance &&
         std::fabs(top.hOffset - ox) <= kTolerance && std::fabs(top.vOffset - oy) <= kTolerance;
}

// Overwrites the top entry, so a caller that wants the old view kept must push first.
void StoreTop(double sx, double sy, double ox, double oy) {
  Top() = ViewXform{static_cast<float>(sx), static_cast<float>(sy), static_cast<float>(ox), static_cast<float>(oy)};
}

// The mapping that fits the model into the current image (mode 0).
bool FittedXform(double* sx, double* sy, double* ox, double* oy) {
  int16_t w = 0, h = 0;
  ImageSize(&w, &h);
  double scale = 0;
  Box box{};
  CalcFitBox(w, h, &scale, &box, 0, false);
  CalcFitXform(w, h, &box, scale, sx, sy, ox, oy);
  return std::isfinite(*sx) && *sx != 0 && std::isfinite(*sy) && *sy != 0;
}

}  // namespace

// ---- The stack ----

void PushXform(bool reset) {
  // With reset the current mapping moves to entry 0 and the history above it is given up.
  // Otherwise the top is copied one entry higher, and the caller changes the copy.
  ViewXformStack* s = Stack();
  if (s == nullptr) return;
  ViewXform* e = ViewXformEntries(s);
  const ViewXform top = Top();
  if (reset) {
    if (s->depth > 0) e[0] = top;
    s->depth = 0;
    return;
  }
  const int16_t next = static_cast<int16_t>(s->depth + 1);
  if (next < s->capacity) {
    e[next] = top;
    s->depth = next;
    return;
  }
  // A full stack drops its oldest step but keeps entry 0, the base view. With five entries, 2 to 4
  // move down to 1 to 3, and entry 4 still holds the current mapping for the caller to overwrite.
  for (int16_t i = 1; i + 1 < s->capacity; ++i) e[i] = e[i + 1];
  s->depth = static_cast<int16_t>(s->capacity - 1);
}

void PopView() {
  // At depth 0 there is nothing to step back to and the base view stays.
  if (ViewXformStack* s = Stack(); s != nullptr && s->depth > 0) --s->depth;
  GetViewXform();
}

void ResetViewStack() {
  if (ViewXformStack* s = Stack(); s != nullptr) {
    ViewXform* e = ViewXformEntries(s);
    s->depth = 0;
    // The entries above are filled with the base mapping, so none of them keeps an outdated view.
    for (int16_t i = 1; i < s->capacity; ++i) e[i] = e[0];
  }
  GetViewXform();
}

bool Has3DViewHistory() { return ViewStackDepth() > 0; }

int16_t ViewStackDepth() {
  const ViewXformStack* s = Stack();
  return s != nullptr ? s->depth : 0;
}

ViewXform TopViewXform() { return Top(); }

void SetTopViewXform(const ViewXform& xform) {
  Top() = xform;
  SetMappingFromTopXform();
}

void SetMappingFromTopXform() {
  // A reference and not a copy: after StoreTop the divisions below must see the refitted values.
  ViewXform& top = Top();
  if (!Usable(top)) {
    double sx = 1, sy = 1, ox = 0, oy = 0;
    // If even the fit gives no usable scale, the identity mapping is taken so that the divisions
    // stay defined.
    if (!FittedXform(&sx, &sy, &ox, &oy)) sx = sy = 1, ox = oy = 0;
    StoreTop(sx, sy, ox, oy);
  }
  SetScreenMapping(1.0 / top.hScale, 1.0 / top.vScale, -top.hOffset / top.hScale, -top.vOffset / top.vScale);
}

// ---- Fitting ----

void ResetImagePane() {
  int16_t w = 0, h = 0;
  GetView3DImageSize(&w, &h);
  SetSingleImagePane(w, h);
}

// Answers the box to show and a scale that is half the pixels per unit, which CalcFitXform
// doubles. With w 408, h 308 and a box of 10 by 10, the margins leave halves of 200 and 150; the
// height decides, bw becomes 13.33 and scale 15, so the box is 300 pixels high.
void CalcFitBox(double w, double h, double* scale, Box* box, int16_t mode, bool widen) {
  double halfW = w / 2, halfH = h / 2;
  const View3DState* view = CurView3DState();
  // Modes 1 and 2 take a frame centred on the origin from the projection, and use the image
  // without a margin.
  if (mode == 2 || mode == 1) {
    double a = 0, b = 0;
    if (mode == 2) CalcPanoFrameSize(&view->proj, w, h, &a, &b);
    else CalcViewFrameSize(&view->proj, w, h, &a, &b);
    *box = Box{-a, -b, a, b};
  } else {
    // The value of slot 3 chooses between the projected rectangle and the model limits, of which
    // only the x and y pairs are used.
    if (m3d::GetModelSlot(3) == 0) {
      double r[4];
      GetProjModelRect(r);
      *box = Box{r[0], r[1], r[2], r[3]};
    } else {
      double l[6];
      m3d::GetModelLimits(l);
      *box = Box{l[0], l[1], l[3], l[4]};
    }
    if (widen) AddOriginMarksExtent(box);
    halfW -= kMarginPixels;
    halfH -= kMarginPixels;
  }
  // Written as a negated comparison so that a value that is not a number is caught as well; an
  // image smaller than its margins also ends up here.
  if (!(halfW > 0)) halfW = 1;
  if (!(halfH > 0)) halfH = 1;
  // A box of no extent (a model of one point) is widened to one unit about its centre.
  if (!(box->xMax - box->xMin > 0)) {
    const double c = std::isfinite(box->xMin + box->xMax) ? (box->xMin + box->xMax) / 2 : 0;
    box->xMin = c - 0.5, box->xMax = c + 0.5;
  }
  if (!(box->yMax - box->yMin > 0)) {
    const double c = std::isfinite(box->yMin + box->yMax) ? (box->yMin + box->yMax) / 2 : 0;
    box->yMin = c - 0.5, box->yMax = c + 0.5;
  }
  double bw = box->xMax - box->xMin;
  const double bh = box->yMax - box->yMin;
  // When the box is too tall for the image's proportions, its width is enlarged until the height
  // fits, so one scale serves both directions.
  if ((halfH / halfW) * bw < bh) bw = bh / (halfH / halfW);
  *scale = halfW / bw;
}

// Puts the centre of the box at the centre of the image. With w 400, x from 0 to 10 and scale 15,
// sx is 30 and ox is 50, so x = 5 lands on pixel 200. The vertical offset starts from -h / 2
// because offsets count upwards.
void CalcFitXform(double w, double h, const Box* box, double scale, double* sx, double* sy, double* ox, double* oy) {
  *sx = *sy = 2 * scale;
  *ox = w / 2 - (box->xMin + box->xMax) * scale;
  *oy = -h / 2 - (box->yMin + box->yMax) * scale;
}

// Index 0 is the lower right quarter, 1 the upper right, 2 the upper left and 3 the lower left.
// The y values are negative because they are used as upward offsets.
void SetPaneCentres(double w, double h, double xs[4], double ys[4]) {
  const double x[4] = {0.75 * w, 0.75 * w, 0.25 * w, 0.25 * w};
  const double y[4] = {-0.75 * h, -0.25 * h, -0.25 * h, -0.75 * h};
  for (int i = 0; i < 4; ++i) xs[i] = x[i], ys[i] = y[i];
}

// Fits the model for the current projection and answers whether the mapping changed. A panorama
// takes mode 2; a perspective takes its frame only with both reset and frameFlag; the rest fit the
// model's extent.
bool SetUpModelView(int16_t w, int16_t h, bool reset, bool frameFlag, bool widen) {
  const int16_t kind = ProjKind();
  const int16_t mode = kind == kProjPano ? 2 : (reset && frameFlag && kind == kProjPersp) ? 1 : 0;
  double scale = 0, sx = 0, sy = 0, ox = 0, oy = 0;
  Box box{};
  CalcFitBox(w, h, &scale, &box, mode, widen);
  CalcFitXform(w, h, &box, scale, &sx, &sy, &ox, &oy);
  // Only a fit to the model's extent may be left out as unchanged; the frame modes are stored each
  // time.
  if (mode == 0 && WithinTolerance(Top(), sx, sy, ox, oy)) return false;
  PushXform(reset);
  StoreTop(sx, sy, ox, oy);
  SetSingleImagePane(w, h);
  SetMappingFromTopXform();
  return true;
}

// Adds a fit to the model's extent as a step that PopView can undo, whatever the projection is.
// False means that the view already fitted and no entry was added.
bool PushFitView(bool widen) {
  int16_t w = 0, h = 0;
  ImageSize(&w, &h);
  double scale = 0, sx = 0, sy = 0, ox = 0, oy = 0;
  Box box{};
  CalcFitBox(w, h, &scale, &box, 0, widen);
  CalcFitXform(w, h, &box, scale, &sx, &sy, &ox, &oy);
  if (WithinTolerance(Top(), sx, sy, ox, oy)) return false;
  PushXform(false);
  StoreTop(sx, sy, ox, oy);
  SetSingleImagePane(w, h);
  SetMappingFromTopXform();
  return true;
}

bool PushScaleView(double n) {
  if (!(n > 0) || !std::isfinite(n)) return false;
  const double k = kPointsPerMetre / n;
  int16_t w = 0, h = 0;
  ImageSize(&w, &h);
  // The formulas below divide by the present scales, so an unusable top is refitted first.
  if (!Usable(Top())) SetMappingFromTopXform();
  const ViewXform top = Top();
  // Keeps the model point at the image centre in place. With w 400, scale 20 and offset 100 that
  // point is x = 5; for k = 40 the offset becomes 200 - 200 = 0, and 5 * 40 is pixel 200 again.
  const double ox = top.hOffset * k / top.hScale + (1 - k / top.hScale) * w / 2;
  const double oy = top.vOffset * k / top.vScale - (1 - k / top.vScale) * h / 2;
  if (WithinTolerance(top, k, k, ox, oy)) return false;
  PushXform(false);
  StoreTop(k, k, ox, oy);
  SetMappingFromTopXform();
  return true;
}

// The offsets are in pixels, with dy counted upwards. The push comes first, so that PopView
// returns to the place before the move.
void PanView3D(double dx, double dy) {
  PushXform(false);
  ViewXform& top = Top();
  top.hOffset = static_cast<float>(top.hOffset + dx);
  top.vOffset = static_cast<float>(top.vOffset + dy);
  ResetImagePane();
  SetMappingFromTopXform();
}

// Takes a rectangle in image pixels with y counted upwards from the top edge, so points inside the
// image have negative y. Corners may come in either order.
void ZoomViewToRect(bool zoomIn, double x1, double y1, double x2, double y2) {
  PushXform(false);
  if (x2 < x1) std::swap(x1, x2);
  if (y2 < y1) std::swap(y1, y2);
  int16_t w = 0, h = 0;
  ImageSize(&w, &h);
  FitBoxToAspect(&x1, &y1, &x2, &y2, w, h);
  const double width = x2 - x1;
  if (!(width >= 0.00001)) return;
  double k = 0, dx = 0, dy = 0;
  // Zooming in spreads the rectangle over the image: with w 400 and x from 100 to 300, k is 2 and
  // dx -200, so pixel 100 goes to 0 and 300 to 400. Zooming out is the inverse and shrinks the
  // present image into the rectangle, with k 0.5 and dx 100.
  if (zoomIn) {
    k = w / width;
    dx = -k * x1;
    dy = -k * y2;
  } else {
    k = width / w;
    dx = x1;
    dy = y2;
  }
  ViewXform& top = Top();
  top.hScale = static_cast<float>(top.hScale * k);
  top.vScale = static_cast<float>(top.vScale * k);
  // The old offset is scaled as well, because the zoom acts on pixels that the old mapping has
  // already produced.
  top.hOffset = static_cast<float>(top.hOffset * k + dx);
  top.vOffset = static_cast<float>(top.vOffset * k + dy);
  ResetImagePane();
  SetMappingFromTopXform();
}

void SetUpThreeViews() {
  double xMin = 0, xMax = 0, yMin = 0, yMax = 0, zMin = 0, zMax = 0;
  m3d::GetModelBox(&xMin, &xMax, &yMin, &yMax, &zMin, &zMax);
  // The factor 1.1 leaves a tenth of the extent as free space around the model.
  const double dx = (xMax - xMin) * 1.1, dy = (yMax - yMin) * 1.1, dz = (zMax - zMin) * 1.1;
  int16_t w = 0, h = 0;
  ImageSize(&w, &h);
  double H = std::max(dx, dy);
  const double V = std::max(dz, dy);
  const double r = static_cast<double>(h) / w;
  // One scale serves the three panes, so that their dimensions can be compared. For w 400, h 200,
  // H 20 and V 30, the height decides: H becomes 60 and s 3.33, and 30 units fill the 100 pixels
  // of a half image.
  if (r * H < V) H = V / r;
  if (!(H > 0) || !std::isfinite(H)) H = 1;
  const double s = (w / H) / 2;
  double cx[4], cy[4];
  SetPaneCentres(w, h, cx, cy);
  // Pane 1 shows (y, z), pane 2 (x, z), pane 3 (x, y).
  const double aMin[4] = {0, yMin, xMin, xMin}, aMax[4] = {0, yMax, xMax, xMax};
  const double bMin[4] = {0, zMin, zMin, yMin}, bMax[4] = {0, zMax, zMax, yMax};
  for (int16_t pane = 1; pane <= 3; ++pane) {
    ViewXform& e = PaneEntry(pane);
    // With fewer than four entries PaneEntry answers the top, and stopping here keeps a pane's
    // mapping from replacing the current view.
    if (&e == &Top() && Stack() != nullptr && Stack()->capacity < 4) break;
    e.hScale = e.vScale = static_cast<float>(s);
    e.hOffset = static_cast<float>(cx[pane] - s * (aMin[pane] + aMax[pane]) / 2);
    e.vOffset = static_cast<float>(cy[pane] - s * (bMin[pane] + bMax[pane]) / 2);
  }
  SetQuadImagePanes(w, h);
}

void GetFitModelBox(Box* box) {
  int16_t w = 0, h = 0;
  ImageSize(&w, &h);
  double scale = 0;
  CalcFitBox(w, h, &scale, box, 0, false);
}

void GetModelSpan(double* dx, double* dy) {
  double l[6];
  m3d::GetModelLimits(l);
  *dx = l[3] - l[0];
  *dy = l[4] - l[1];
}

void GetImageModelBox(Box* box) {
  if (!Usable(Top())) SetMappingFromTopXform();
  const ViewXform t = Top();
  int16_t w = 0, h = 0;
  ImageSize(&w, &h);
  // The box reaches 10 pixels beyond the image on each side. The image's bottom edge gives yMin,
  // because v grows downwards.
  box->xMin = (-kImageSlack - t.hOffset) / t.hScale;
  box->xMax = (w + kImageSlack - t.hOffset) / t.hScale;
  box->yMin = -(h + kImageSlack + t.vOffset) / t.vScale;
  box->yMax = -(t.vOffset - kImageSlack) / t.vScale;
}

// ---- Points and segments ----

void ModelToPix(int16_t* h, int16_t* v, double x, double y) {
  const ViewXform t = Top();
  *h = XformRoundPix(x * t.hScale + t.hOffset);
  *v = XformRoundPix(-(y * t.vScale + t.vOffset));
}

void ModelToPanePix(int16_t pane, int16_t* h, int16_t* v, double x, double y) {
  const ViewXform t = PaneEntry(pane);
  *h = XformRoundPix(x * t.hScale + t.hOffset);
  *v = XformRoundPix(-(y * t.vScale + t.vOffset));
}

// Clips while the values are still doubles. Clamping each end to 16 bits on its own would change
// the slope of a long line.
void ClipSegToImage(double x1, double y1, double x2, double y2, int16_t* hA, int16_t* vA, int16_t* hB,
                    int16_t* vB) {
  const ViewXform t = Top();
  double h1 = x1 * t.hScale + t.hOffset, v1 = -(y1 * t.vScale + t.vOffset);
  double h2 = x2 * t.hScale + t.hOffset, v2 = -(y2 * t.vScale + t.vOffset);
  int16_t w = 0, h = 0;
  ImageSize(&w, &h);
  const Box area{-kImageSlack, -kImageSlack, static_cast<double>(w + kImageSlack), static_cast<double>(h + kImageSlack)};
  const bool finite = std::isfinite(h1) && std::isfinite(v1) && std::isfinite(h2) && std::isfinite(v2);
  // A segment outside the area, or one that is not finite, gets both ends at -32767, a single
  // point far off the image.
  if (!finite || ClipSegToBox(&area, &h1, &v1, &h2, &v2)) {
    *hA = *vA = *hB = *vB = -32767;
    return;
  }
  *hA = XformRoundPix(h1);
  *vA = XformRoundPix(v1);
  *hB = XformRoundPix(h2);
  *vB = XformRoundPix(v2);
}

void DrawSegToPix(double x1, double y1, double x2, double y2) {
  int16_t hA = 0, vA = 0, hB = 0, vB = 0;
  ClipSegToImage(x1, y1, x2, y2, &hA, &vA, &hB, &vB);
  GetDrawProcs().line(hA, vA, hB, vB);
}

// Works without clipping, so ends far away are limited only by the clamp in XformRoundPix.
void DrawSegToPane(int16_t pane, double x1, double y1, double x2, double y2) {
  int16_t hA = 0, vA = 0, hB = 0, vB = 0;
  ModelToPanePix(pane, &hA, &vA, x1, y1);
  ModelToPanePix(pane, &hB, &vB, x2, y2);
  GetDrawProcs().line(hA, vA, hB, vB);
}

// Corners are cut and not rounded, so two rectangles that share a model edge get the same pixel
// there. The larger y gives the smaller v, hence the sorting before the fill.
void FillModelRect(const tb::Pattern* pat, double x1, double y1, double x2, double y2) {
  const ViewXform t = Top();
  const int16_t h1 = XformTruncPix(x1 * t.hScale + t.hOffset), v1 = XformTruncPix(-(y1 * t.vScale + t.vOffset));
  const int16_t h2 = XformTruncPix(x2 * t.hScale + t.hOffset), v2 = XformTruncPix(-(y2 * t.vScale + t.vOffset));
  FillRectPat(std::min(h1, h2), std::min(v1, v2), std::max(h1, h2), std::max(v1, v2), pat);
}

void GetPaneModelBox(Box* box) {
  if (!Usable(Top())) SetMappingFromTopXform();
  const ViewXform t = Top();
  tb::Rect r{};
  GetImagePane(0, &r);
  // The edges are drawn in by a tenth of a pixel, so that points on the box stay inside the pane.
  box->xMin = (r.left - t.hOffset + 0.1) / t.hScale;
  box->xMax = (r.right - t.hOffset - 0.1) / t.hScale;
  box->yMin = (-r.bottom - t.vOffset + 0.1) / t.vScale;
  box->yMax = (-r.top - t.vOffset - 0.1) / t.vScale;
}

// Gives the mapping that carries pane 0 into an area of w by h with its proportions kept and
// centred. A pane of 400 by 300 in 800 by 800 gets k = 2 and an offY of 100. sy is negative
// because the target's y runs down, and s is the mean of the two scales.
void FitPaneToSize(double w, double h, double* sx, double* sy, double* s, double* ox, double* oy) {
  if (!Usable(Top())) SetMappingFromTopXform();
  const ViewXform t = Top();
  tb::Rect r{};
  GetImagePane(0, &r);
  const double dw = r.right - r.left, dh = r.bottom - r.top;
  double k = 1, offX = 0, offY = 0;
  if (dw > 0 && dh > 0 && w > 0 && h > 0) {
    if (dh / h > dw / w) {
      k = h / dh;
      offX = (w - k * dw) * 0.5;
    } else {
      k = w / dw;
      offY = (h - k * dh) * 0.5;
    }
  }
  *sx = t.hScale * k;
  *sy = -t.vScale * k;
  *s = (t.hScale + t.vScale) * k * 0.5;
  *ox = (t.hOffset - r.left + 0.0001) * k + offX;
  *oy = -(t.vOffset + r.top) * k + offY;
}

// ---- The window's zoom and pan ----

void Zoom3DView(bool zoomIn, const tb::Rect* rect) {
  if (rect == nullptr) return;
  const int16_t* image = CurView3DState()->imageRect;  // top, left, bottom, right in port pixels
  // Port pixels are made relative to the image's corner and v is negated, so the rectangle's
  // bottom becomes the lower y.
  const double x1 = rect->left - image[1], x2 = rect->right - image[1];
  const double y1 = -(rect->bottom - image[0]), y2 = -(rect->top - image[0]);
  ZoomViewToRect(zoomIn, x1, y1, x2, y2);
}

// dv counts downwards in the window while the stored offset counts upwards, hence the change of
// sign.
void Pan3DViewBy(double dh, double dv) { PanView3D(dh, -dv); }
