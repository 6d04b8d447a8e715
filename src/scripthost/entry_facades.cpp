/*
 * Gives callers plain functions over the model store, the 3D view mapping and the stored code of
 * library parts. The model functions work on the currently selected model. The view functions read
 * the top entry of the view transform stack, compute a new one and push it through PushAndApply,
 * which also updates the screen mapping, so each change adds an entry instead of altering the old
 * one. What depends on the host, such as the image size, comes through gHooks, where a missing
 * hook is skipped.
 */
#include "scripthost/entry_facades.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "M/store/model_access.h"
#include "M/store/model_arrays.h"
#include "M/store/model_files.h"
#include "M/store/model_store.h"
#include "base/big_arrays.h"
#include "base/fail_code.h"
#include "base/report_lines.h"
#include "base/screen_mapping.h"
#include "base/user_break.h"
#include "script/part_files.h"
#include "scripthost/view_transform_stack.h"

namespace {

View3DFacadeHooks gHooks{};

// The current view mapping entry; the unit mapping without a 3D environment.
ViewTransformEntry CurrentEntry() {
  ViewTransformEntry e{1, 1, 0, 0};
  GetViewTransformTop(&e);
  return e;
}

// Without the hook the size is 0 by 0, which ZoomView3D refuses.
void ImageSize(double* w, double* h) {
  int16_t iw = 0, ih = 0;
  if (gHooks.getImageSize != nullptr) gHooks.getImageSize(&iw, &ih);
  *w = iw;
  *h = ih;
}

// Model coordinates of image pixel (h, v) under entry e (as the screen mapping it sets).
void PixToModel(const ViewTransformEntry& e, double h, double v, double* x, double* y) {
  *x = (h - e.offsetX) / e.scaleX;
  *y = (-e.offsetY - v) / e.scaleY;
}

// Refuses an entry before anything is pushed. PixToModel divides by the scales, so they must not
// be 0, and values that overflowed when narrowed to float are caught here as infinite.
bool PushAndApply(const ViewTransformEntry& e) {
  if (!std::isfinite(e.scaleX) || !std::isfinite(e.scaleY) || e.scaleX == 0.0f || e.scaleY == 0.0f ||
      !std::isfinite(e.offsetX) || !std::isfinite(e.offsetY)) {
    return false;
  }
  if (!PushViewTransform(e)) return false;
  ApplyViewMapping();
  return true;
}

}  // namespace

void SetView3DFacadeHooks(const View3DFacadeHooks* hooks) { gHooks = hooks != nullptr ? *hooks : View3DFacadeHooks{}; }

int16_t NullProc3D() { return 0; }

void NullHook3D() {}

// ---- The current model ----

void ClearModel3D(bool withAttrs) { m3d::ClearModel(withAttrs); }

int16_t ResetModelMaterials() {
  m3d::Model3D* m = m3d::CurModel();
  // Bodies and polygons name used materials by number: the list is only emptied under an empty model.
  if (m == nullptr || GetBodyNum() > 0 || GetPgonNum() > 0) return kFail;
  m->umat.count = 0;
  return 0;
}

void ResetModelAccess() { m3d::ResetModelAccess(); }

int16_t PrepareBodyAccess(bool readOnly) {
  if (m3d::CurModel() == nullptr) return kFail;
  ResetModelAccess();
  m3d::SetModelModes(readOnly ? kBigArrRead : kBigArrReadWrite);
  return 0;
}

// A failure does not stop the loop: the remaining arrays are still flushed, and the first nonzero
// result is returned. Having no model counts as success.
int16_t FlushModelArrays() {
  m3d::Model3D* m = m3d::CurModel();
  if (m == nullptr) return 0;
  int16_t first = 0;
  for (BigArray& a : m->prim) {
    const int16_t r = FlushBigArrFile(&a, true);
    if (first == 0) first = r;
  }
  return first;
}

// Another model has to be selected for the reset, and the former one is selected again afterwards.
// If the selection fails, nothing is reset.
void ResetModelAccess3D(int16_t modelIndex) {
  const int16_t current = m3d::GetCurModelIndex();
  if (modelIndex == current) {
    ResetModelAccess();
    return;
  }
  if (m3d::SelectModel(modelIndex, false) != 0) return;
  ResetModelAccess();
  m3d::SelectModel(current, false);
}

int32_t GetModelBodyCount() { return GetBodyNum(); }

bool HasModelBodies() { return GetBodyNum() > 0; }

void GetModelLimits3D(double* xmin, double* ymin, double* xmax, double* ymax) {
  // The limits come in pairs by axis, so xmax is entry 1 and ymin entry 2. The z pair is not
  // passed on.
  double box[6] = {};  // xmin, xmax, ymin, ymax, zmin, zmax
  m3d::GetModelLimits(box);
  if (xmin != nullptr) *xmin = box[0];
  if (ymin != nullptr) *ymin = box[2];
  if (xmax != nullptr) *xmax = box[1];
  if (ymax != nullptr) *ymax = box[3];
}

// Writes the array counts, then a line for each faulty body, or for each body not deleted when the
// detail level is above 3. Returns the number of faulty bodies, or -1 when the user breaks off.
int32_t ReportModel3D() {
  const bool detail = gHooks.reportDetail != nullptr && gHooks.reportDetail() > 3;
  BeginInterruptible(true);
  char line[256];
  const struct {
    const char* name;
    int32_t count;
  } arrays[] = {{"Bodies", GetBodyNum()},     {"Polygons", GetPgonNum()}, {"Polygon edges", GetPedgNum()},
                {"Edges", GetEdgeNum()},      {"Vertices", GetVertNum()}, {"Vectors", GetVectNum()},
                {"Materials", GetUMATNum()}};
  for (const auto& a : arrays) {
    std::snprintf(line, sizeof line, "%s: %d", a.name, static_cast<int>(a.count));
    PutReportLine(line);
  }
  int32_t faulty = 0;
  const int32_t counts[5] = {GetPgonNum(), GetPedgNum(), GetEdgeNum(), GetVertNum(), GetVectNum()};
  for (int32_t i = 1; i <= GetBodyNum(); ++i) {
    // The break is polled at every 1024th body only. This exit has to close the interruptible
    // section itself.
    if ((i & 1023) == 0 && CheckInterrupt(true)) {
      EndInterruptible(true);
      return -1;
    }
    ModelBody* p = nullptr;
    const ModelBody b = *GetBody(&p, i);
    if ((b.status & kBodyDeleted) != 0) continue;
    // The order of f and l must match that of counts, as one index k runs through all three.
    const int32_t f[5] = {b.pgonFirst, b.pedgFirst, b.edgeFirst, b.vertFirst, b.vectFirst};
    const int32_t l[5] = {b.pgonLast, b.pedgLast, b.edgeLast, b.vertLast, b.vectLast};
    bool bad = false;
    for (int k = 0; k < 5; ++k) {
      // A range is empty when its first is 0 or less and its last lies below it, as 0 to -1; 5 to
      // 4 also passes as empty. 5 to 3 is faulty, and so is 90 to 101 among 100 items. Polygon
      // edges and vectors are checked as well, so a body can be faulty although the three printed
      // ranges look right.
      const bool empty = f[k] <= 0 && l[k] < f[k];
      if (!empty && (f[k] < 1 || l[k] < f[k] - 1 || l[k] > counts[k])) bad = true;
    }
    if (bad) ++faulty;
    if (bad || detail) {
      std::snprintf(line, sizeof line, "%sBody %d: polygons %d-%d, edges %d-%d, vertices %d-%d",
                    bad ? "Faulty " : "", static_cast<int>(i), static_cast<int>(b.pgonFirst),
                    static_cast<int>(b.pgonLast), static_cast<int>(b.edgeFirst), static_cast<int>(b.edgeLast),
                    static_cast<int>(b.vertFirst), static_cast<int>(b.vertLast));
      PutReportLine(line);
    }
  }
  EndInterruptible(true);
  return faulty;
}

// ---- The 3D view mapping ----

int16_t InitView3DState(const tb::Point corners[2]) {
  // Without corners the image rectangle stays as it was, but the view slots and the transform
  // stack are still reset.
  if (corners != nullptr && gHooks.setImageRect != nullptr) gHooks.setImageRect(corners[0], corners[1]);
  m3d::SetModelFlag(false);
  m3d::ClearViewSlots();
  ResetViewTransformStack();
  InstallGrowZone();
  return 0;
}

void SetProjection3D(int16_t index, const double values[11]) {
  if (values != nullptr && gHooks.setProjection != nullptr) gHooks.setProjection(index, values);
  // The slot is cleared even when no values were handed on.
  m3d::SetModelSlot(3, 0);
}

// Maps the image corners (0, 0) and (w, h) back to the model. With scale 2, offsets 100 and -300
// and an image of 400 by 300, left is -50, top 150, right 150 and bottom 0: top is the larger
// value, as pixel rows run downwards.
void GetViewModelRect(double* left, double* top, double* right, double* bottom) {
  const ViewTransformEntry e = CurrentEntry();
  double w = 0, h = 0;
  ImageSize(&w, &h);
  double x0 = 0, y0 = 0, x1 = 0, y1 = 0;
  PixToModel(e, 0, 0, &x0, &y0);
  PixToModel(e, w, h, &x1, &y1);
  if (left != nullptr) *left = x0;
  if (top != nullptr) *top = y0;
  if (right != nullptr) *right = x1;
  if (bottom != nullptr) *bottom = y1;
}

// The shifts are in model units, since they are multiplied by the scale: with scale 2 and sx 50
// the offset is 100, and model x 10 lands on pixel 120.
bool SetViewScale(double scale, double sx, double sy) {
  const ViewTransformEntry e{static_cast<float>(scale), static_cast<float>(scale), static_cast<float>(scale * sx),
                             static_cast<float>(scale * sy)};
  if (!PushAndApply(e)) return false;
  if (gHooks.setOutputImageSize != nullptr && gHooks.getImageSize != nullptr) {
    int16_t w = 0, h = 0;
    gHooks.getImageSize(&w, &h);
    gHooks.setOutputImageSize(w, h);
  }
  return true;
}

void ApplyViewMapping() { SetMappingFrom3DView(); }

void GetViewCorners(double pairs[6][2]) {
  const ViewTransformEntry e = CurrentEntry();
  double w = 0, h = 0;
  ImageSize(&w, &h);
  // Three pairs of opposite points: the ends of the horizontal middle line, then top left with
  // bottom right, then bottom left with top right.
  const double pix[6][2] = {{0, h / 2}, {w, h / 2}, {0, 0}, {w, h}, {0, h}, {w, 0}};
  for (int k = 0; k < 6; ++k) PixToModel(e, pix[k][0], pix[k][1], &pairs[k][0], &pairs[k][1]);
}

// dx and dy are pixels: a positive dx moves the picture to the right, a positive dy moves it down.
// The vertical offset is stored negated, hence the minus.
bool ScrollView3D(double dx, double dy) {
  ViewTransformEntry e = CurrentEntry();
  e.offsetX = static_cast<float>(e.offsetX + dx);
  e.offsetY = static_cast<float>(e.offsetY - dy);
  return PushAndApply(e);
}

bool ZoomView3D(int16_t mode, double left, double top, double right, double bottom) {
  // The vertical coordinates of the rectangle are negated, as the image's rows run downwards.
  const double rw = right - left, rh = top - bottom;
  double w = 0, h = 0;
  ImageSize(&w, &h);
  // Top must lie above bottom in model terms. Written as negations, these tests also refuse values
  // that are not numbers.
  if (!(rw > 0) || !(rh > 0) || !(w > 0) || !(h > 0)) return false;
  const ViewTransformEntry cur = CurrentEntry();
  ViewTransformEntry e = cur;
  if (mode == 2) {
    // The whole image now shows in the rectangle: scale by the rectangle's part of the image.
    double vl = 0, vt = 0, vr = 0, vb = 0;
    GetViewModelRect(&vl, &vt, &vr, &vb);
    // The smaller ratio makes the whole view fit: a rectangle covering 0.25 of the width and 0.5
    // of the height gives 0.25. The scales in x and y keep their proportion to each other.
    const double k = std::min(rw / (vr - vl), rh / (vt - vb));
    if (!(k > 0) || !std::isfinite(k)) return false;
    e.scaleX = static_cast<float>(cur.scaleX * k);
    e.scaleY = static_cast<float>(cur.scaleY * k);
    // The centre of the current view lands on the centre of the rectangle's pixels.
    const double cx = (left + right) / 2, cy = (top + bottom) / 2;
    // The pixel of the rectangle's centre under the old entry. The new offsets are solved from the
    // same mapping, so that the view's centre falls on that pixel.
    const double pcx = cx * cur.scaleX + cur.offsetX, pcy = -cur.offsetY - cy * cur.scaleY;
    const double vcx = (vl + vr) / 2, vcy = (vt + vb) / 2;
    e.offsetX = static_cast<float>(pcx - vcx * e.scaleX);
    e.offsetY = static_cast<float>(-pcy - vcy * e.scaleY);
  } else {
    // Again the smaller ratio: an image of 400 by 300 and a rectangle of 40 by 20 give 10 and 15,
    // so the scale is 10 and the rectangle fills the width but 200 of the 300 rows. Both axes get
    // the same scale here.
    const double s = std::min(w / rw, h / rh);
    e.scaleX = e.scaleY = static_cast<float>(s);
    // The rectangle's centre goes to the image's centre.
    const double cx = (left + right) / 2, cy = (top + bottom) / 2;
    e.offsetX = static_cast<float>(w / 2 - cx * s);
    e.offsetY = static_cast<float>(-h / 2 - cy * s);
  }
  return PushAndApply(e);
}

// The first entry of the stack does not count as a mapping; a second one must lie on it.
bool HasViewMapping() { return GetViewTransformDepth() > 1; }

// ---- Library parts ----

int16_t DropStoredCode(const tb::FSSpec* part) {
  if (part == nullptr) return -1111;
  // Any nonzero result is reported as -1111, so the caller cannot tell the causes apart.
  return RemoveStoredCode(part) == 0 ? 0 : -1111;
}
