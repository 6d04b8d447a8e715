// Rectangle and point arithmetic, PtToAngle and GetPixel; rectangles painted straight into a port
// whose clip is a rectangle.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "platform/toolbox/memory.h"
#include "platform/toolbox/patterns.h"
#include "platform/toolbox/quickdraw.h"
#include "platform/toolbox/quickdraw_blit.h"
#include "platform/toolbox/quickdraw_draw.h"
#include "platform/toolbox/quickdraw_spans.h"
#include "platform/toolbox/quickdraw_pixels.h"

namespace tb {

namespace qdraw {
namespace {

// A region handle that holds a rectangle (rgnSize 10): its box.
inline bool RectOfRgn(RgnHandle rgn, IRect* r) {
  if (rgn == nullptr || *rgn == nullptr || GetHandleSize(reinterpret_cast<Handle>(rgn)) < 10) return false;
  if ((*rgn)->rgnSize != 10) return false;
  *r = ToIRect((*rgn)->rgnBBox);
  return true;
}

// The view of the map drawn into last, with the fields of the map it was made from: the lines and
// shapes of a redraw all go into one map, which is then checked once.
struct ViewKey {
  const PixMap* map;
  Ptr base;
  int16_t rowBytes;
  uint64_t bounds;
  int16_t pixelSize;
  CTabHandle ctab;
  bool operator==(const ViewKey&) const = default;
};
ViewKey gViewKey{};
bool gViewKnown = false, gViewOk = false;
PixView gView{};

bool CachedViewOfPort(GrafPtr port, PixView* v) {
  const PixMapHandle pmh = port->portPixMap;
  if (pmh == nullptr || *pmh == nullptr) return false;
  const PixMap* pm = *pmh;
  ViewKey key{pm, pm->baseAddr, pm->rowBytes, 0, 0, nullptr};
  std::memcpy(&key.bounds, &pm->bounds, sizeof key.bounds);
  if (pm->rowBytes & kPixMapFlag) {  // a bit map has no depth or colour table to read
    key.pixelSize = pm->pixelSize;
    key.ctab = pm->pmTable;
  }
  if (!gViewKnown || !(key == gViewKey)) {
    gViewKey = key;
    gViewOk = ViewOfPixMap(pmh, &gView);
    gViewKnown = true;
  }
  *v = gView;
  return gViewOk;
}

}  // namespace

bool RectClipOfPort(GrafPtr port, const PixView& v, IRect* clip) {
  IRect vis, cl;
  if (port == nullptr || !RectOfRgn(port->visRgn, &vis) || !RectOfRgn(port->clipRgn, &cl)) return false;
  *clip = SectIRect(SectIRect(v.bounds, vis), cl);
  return true;
}

bool RectTargetOfPort(GrafPtr port, PixView* v, IRect* clip) {
  return port != nullptr && CachedViewOfPort(port, v) && RectClipOfPort(port, *v, clip);
}

bool FastRectVerb(GrafPtr port, GrafVerb verb, const Rect& r) {
  PixView v;
  IRect clip;
  if (!RectTargetOfPort(port, &v, &clip)) return false;
  const IRect area = SectIRect(ToIRect(r), clip);
  if (area.Empty()) return true;
  int16_t mode = patCopy;
  const Pattern* pat = nullptr;
  if (verb == kQDGrafVerbFrame || !VerbPen(port, verb, &mode, &pat)) return false;
  uint32_t fore = 0, back = 0;
  CachedPenPixels(v, port->rgbFgColor, port->rgbBkColor, &fore, &back);
  FillRectPixels(v, area, mode, *pat, fore, back);
  return true;
}

}  // namespace qdraw

void SetRect(Rect* r, int16_t left, int16_t top, int16_t right, int16_t bottom) {
  if (r != nullptr) *r = Rect{top, left, bottom, right};
}

void OffsetRect(Rect* r, int16_t dh, int16_t dv) {
  if (r == nullptr) return;
  r->left = qdraw::Clamp16(r->left + dh);
  r->right = qdraw::Clamp16(r->right + dh);
  r->top = qdraw::Clamp16(r->top + dv);
  r->bottom = qdraw::Clamp16(r->bottom + dv);
}

void InsetRect(Rect* r, int16_t dh, int16_t dv) {
  if (r == nullptr) return;
  r->left = qdraw::Clamp16(r->left + dh);
  r->right = qdraw::Clamp16(r->right - dh);
  r->top = qdraw::Clamp16(r->top + dv);
  r->bottom = qdraw::Clamp16(r->bottom - dv);
  if (r->left >= r->right || r->top >= r->bottom) *r = Rect{0, 0, 0, 0};
}

Boolean SectRect(const Rect* a, const Rect* b, Rect* dst) {
  if (a == nullptr || b == nullptr) return kFalse;
  Rect r{std::max(a->top, b->top), std::max(a->left, b->left), std::min(a->bottom, b->bottom),
         std::min(a->right, b->right)};
  const bool ok = r.left < r.right && r.top < r.bottom;
  if (dst != nullptr) *dst = ok ? r : Rect{0, 0, 0, 0};
  return ok ? kTrue : kFalse;
}

void UnionRect(const Rect* a, const Rect* b, Rect* dst) {
  if (a == nullptr || b == nullptr || dst == nullptr) return;
  *dst = Rect{std::min(a->top, b->top), std::min(a->left, b->left), std::max(a->bottom, b->bottom),
              std::max(a->right, b->right)};
}

Boolean PtInRect(Point pt, const Rect* r) {
  if (r == nullptr) return kFalse;
  return (pt.h >= r->left && pt.h < r->right && pt.v >= r->top && pt.v < r->bottom) ? kTrue : kFalse;
}

void Pt2Rect(Point a, Point b, Rect* dst) {
  if (dst == nullptr) return;
  *dst = Rect{std::min(a.v, b.v), std::min(a.h, b.h), std::max(a.v, b.v), std::max(a.h, b.h)};
}

void PtToAngle(const Rect* r, Point pt, int16_t* angle) {
  if (r == nullptr || angle == nullptr) return;
  // Angles are measured on the rectangle squashed to a square: 45 degrees points at the top-right
  // corner, whatever the rectangle's proportions.
  const double w = std::max(1, int32_t{r->right} - r->left), h = std::max(1, int32_t{r->bottom} - r->top);
  const double dx = (2.0 * pt.h - r->left - r->right) / w;
  const double dy = (2.0 * pt.v - r->top - r->bottom) / h;
  if (dx == 0 && dy == 0) {
    *angle = 0;
    return;
  }
  double deg = std::atan2(dx, -dy) * 180.0 / 3.14159265358979323846;
  int32_t a = static_cast<int32_t>(std::lround(deg));
  a = ((a % 360) + 360) % 360;
  *angle = static_cast<int16_t>(a);
}

Boolean EqualRect(const Rect* a, const Rect* b) {
  if (a == nullptr || b == nullptr) return kFalse;
  return (a->top == b->top && a->left == b->left && a->bottom == b->bottom && a->right == b->right) ? kTrue : kFalse;
}

Boolean EmptyRect(const Rect* r) {
  if (r == nullptr) return kTrue;
  return (r->left >= r->right || r->top >= r->bottom) ? kTrue : kFalse;
}

void SetPt(Point* pt, int16_t h, int16_t v) {
  if (pt != nullptr) *pt = Point{v, h};
}

Boolean EqualPt(Point a, Point b) { return (a.h == b.h && a.v == b.v) ? kTrue : kFalse; }

void AddPt(Point src, Point* dst) {
  if (dst == nullptr) return;
  dst->h = qdraw::Clamp16(dst->h + src.h);
  dst->v = qdraw::Clamp16(dst->v + src.v);
}

void SubPt(Point src, Point* dst) {
  if (dst == nullptr) return;
  dst->h = qdraw::Clamp16(dst->h - src.h);
  dst->v = qdraw::Clamp16(dst->v - src.v);
}

Boolean GetPixel(int16_t h, int16_t v) {
  qdraw::PixView view;
  if (!qdraw::ViewOfPort(qd.thePort, &view)) return kFalse;
  const int32_t x = int32_t{h} - view.bounds.left, y = int32_t{v} - view.bounds.top;
  if (x < 0 || y < 0 || x >= view.bounds.right - view.bounds.left || y >= view.bounds.bottom - view.bounds.top) {
    return kFalse;
  }
  // True for any pixel that is not white.
  const RGBColor c = qdraw::PixelToRGB(view, qdraw::GetPixel(view, x, y));
  return (c.red == 0xFFFF && c.green == 0xFFFF && c.blue == 0xFFFF) ? kFalse : kTrue;
}

}  // namespace tb
