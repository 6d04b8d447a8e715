// Rectangle and point arithmetic, PtToAngle and GetPixel; rectangles painted straight into a port
// whose clip is a rectangle.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "platform/toolbox/memory.h"
#include "platform/toolbox/patterns.h"
#include "platform/toolbox/quickdraw.h"
#include "platform/toolbox/quickdraw_batch.h"
#include "platform/toolbox/quickdraw_blit.h"
#include "platform/toolbox/quickdraw_draw.h"
#include "platform/toolbox/quickdraw_spans.h"
#include "platform/toolbox/quickdraw_pixels.h"

namespace tb {

namespace qdraw {
namespace {

// The fields of a port that its rectangle target comes from: the port, its map (the handle, the
// block and the fields read from it) and its two regions (the handle, the block and the region's
// size and box). The lines and shapes of a redraw all go into one port, whose target is then made
// once and checked against these fields on every call.
struct RgnKey {
  RgnHandle handle;
  const Region* block;
  uint64_t head;  // rgnSize and the first three sides of rgnBBox
  int16_t right;
  bool operator==(const RgnKey&) const = default;
};
struct TargetKey {
  GrafPtr port;
  PixMapHandle map;
  const PixMap* block;
  Ptr base;
  int16_t rowBytes;
  uint64_t bounds;
  int16_t pixelSize;
  CTabHandle ctab;
  RgnKey vis, clip;
  bool operator==(const TargetKey&) const = default;
};

// Region handles and blocks whose size was found to hold a region's head: the size is read again
// only when a port's region is another handle or its block moved.
RgnKey gCheckedVis{}, gCheckedClip{};

// The key of a region handle; false when it is nil or too small to hold a region's head (read
// only once the size was seen to hold it).
inline bool KeyOfRgn(RgnHandle rgn, RgnKey* checked, RgnKey* k) {
  if (rgn == nullptr || *rgn == nullptr) return false;
  const Region* block = *rgn;
  if (rgn != checked->handle || block != checked->block) {
    if (GetHandleSize(reinterpret_cast<Handle>(rgn)) < static_cast<Size>(sizeof(Region))) return false;
    checked->handle = rgn;
    checked->block = block;
  }
  k->handle = rgn;
  k->block = block;
  std::memcpy(&k->head, block, sizeof k->head);
  k->right = block->rgnBBox.right;
  return true;
}

// Fills *key from the port; false when the port has no map or a region handle too small.
inline bool KeyOfPort(GrafPtr port, TargetKey* key) {
  const PixMapHandle pmh = port->portPixMap;
  if (pmh == nullptr || *pmh == nullptr) return false;
  const PixMap* pm = *pmh;
  key->port = port;
  key->map = pmh;
  key->block = pm;
  key->base = pm->baseAddr;
  key->rowBytes = pm->rowBytes;
  std::memcpy(&key->bounds, &pm->bounds, sizeof key->bounds);
  key->pixelSize = 0;
  key->ctab = nullptr;
  if (pm->rowBytes & kPixMapFlag) {  // a bit map has no depth or colour table to read
    key->pixelSize = pm->pixelSize;
    key->ctab = pm->pmTable;
  }
  return KeyOfRgn(port->visRgn, &gCheckedVis, &key->vis) && KeyOfRgn(port->clipRgn, &gCheckedClip, &key->clip);
}

TargetKey gTargetKey{};
bool gTargetKnown = false, gTargetOk = false;
PortTarget gTarget{};

// The box of a region whose key was made (its size holds the head): false unless it is a rectangle.
inline bool RectOfKey(const RgnKey& k, IRect* r) {
  if (k.block->rgnSize != 10) return false;
  *r = ToIRect(k.block->rgnBBox);
  return true;
}

// Makes the target of a port anew and keeps it with its key.
const PortTarget* NewTargetOf(GrafPtr port) {
  TargetKey key;
  if (!KeyOfPort(port, &key)) return nullptr;
  gTargetKey = key;
  gTargetKnown = true;
  IRect vis, cl;
  ++gTarget.generation;
  gTargetOk = ViewOfPixMap(key.map, &gTarget.view) && RectOfKey(key.vis, &vis) && RectOfKey(key.clip, &cl);
  if (gTargetOk) gTarget.clip = SectIRect(SectIRect(gTarget.view.bounds, vis), cl);
  return gTargetOk ? &gTarget : nullptr;
}

inline bool SameRgn(const Region* block, const RgnKey& k) {
  uint64_t head;
  std::memcpy(&head, block, sizeof head);
  return head == k.head && block->rgnBBox.right == k.right;
}

}  // namespace

const PortTarget* RectTargetOf(GrafPtr port) {
  const PortTarget* t = RectTargetKeepingHeld(port);
  // The caller draws into the map: lines held for it go in first. (Without a target the caller
  // takes the general way, whose view of the map writes them.)
  if (t != nullptr) {
    WriteHeldLinesOver(t->view.base, int64_t{t->view.rowBytes} * (int64_t{t->view.bounds.bottom} - t->view.bounds.top));
  }
  return t;
}

const PortTarget* RectTargetKeepingHeld(GrafPtr port) {
  if (port == nullptr) return nullptr;
  // The same port, map and regions as last time: checked field by field, the handles first.
  const TargetKey& k = gTargetKey;
  const PixMapHandle pmh = port->portPixMap;
  const RgnHandle vis = port->visRgn, clip = port->clipRgn;
  if (!gTargetKnown || port != k.port || pmh != k.map || vis != k.vis.handle || clip != k.clip.handle ||
      pmh == nullptr || vis == nullptr || clip == nullptr) {
    return NewTargetOf(port);
  }
  const PixMap* pm = *pmh;
  const Region* visBlock = *vis;
  const Region* clipBlock = *clip;
  if (pm != k.block || visBlock != k.vis.block || clipBlock != k.clip.block || pm == nullptr) return NewTargetOf(port);
  uint64_t bounds;
  std::memcpy(&bounds, &pm->bounds, sizeof bounds);
  if (pm->baseAddr != k.base || pm->rowBytes != k.rowBytes || bounds != k.bounds ||
      ((pm->rowBytes & kPixMapFlag) != 0 && (pm->pixelSize != k.pixelSize || pm->pmTable != k.ctab)) ||
      !SameRgn(visBlock, k.vis) || !SameRgn(clipBlock, k.clip)) {
    return NewTargetOf(port);
  }
  return gTargetOk ? &gTarget : nullptr;
}

bool RectTargetOfPort(GrafPtr port, PixView* v, IRect* clip) {
  const PortTarget* t = RectTargetOf(port);
  if (t == nullptr) return false;
  *v = t->view;
  *clip = t->clip;
  return true;
}

bool FastRectVerb(GrafPtr port, GrafVerb verb, const Rect& r) {
  if (LineBatchOpen()) {
    // A batch is open: the rectangle is held with the lines, in the order drawn, when it can be.
    const PortTarget* t = RectTargetKeepingHeld(port);
    if (t == nullptr) return false;  // the general way writes what is held first
    const IRect area = SectIRect(ToIRect(r), t->clip);
    if (area.Empty()) return true;
    int16_t mode = patCopy;
    const Pattern* pat = nullptr;
    if (verb == kQDGrafVerbFrame || !VerbPen(port, verb, &mode, &pat)) return false;
    uint32_t fore = 0, back = 0;
    CachedPenPixels(t->view, port->rgbFgColor, port->rgbBkColor, &fore, &back);
    if (HoldRectPixels(*t, area, mode, *pat, fore, back)) return true;
    WriteHeldLines();
    FillRectPixels(t->view, area, mode, *pat, fore, back);
    return true;
  }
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
