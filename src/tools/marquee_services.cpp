#include "tools/marquee_services.h"

#include <algorithm>
#include <cmath>

#include "base/memory_blocks.h"
#include "database/element_tables.h"
#include "database/record_layouts.h"
#include "geom/geom_tolerances.h"

namespace {

MarqueeRec gMarquee{};
bool gDragDone = false;
tb::Rect gDragRect{0, 0, 0, 0};
TypeSet gPending{};
uint8_t gExtendSel = 0;
uint8_t gCommandKey = 0;

double SegDist(const Coord& p, const Coord& a, const Coord& b) {
  double dx = b.x - a.x, dy = b.y - a.y;
  double len2 = dx * dx + dy * dy;
  double t = len2 > 0.0 ? ((p.x - a.x) * dx + (p.y - a.y) * dy) / len2 : 0.0;
  t = std::clamp(t, 0.0, 1.0);
  return std::hypot(p.x - (a.x + t * dx), p.y - (a.y + t * dy));
}

// The polygon of a marquee, no more points than its handle holds.
int32_t MarqueePoints(const AreaShape* m, const Coord** pts) {
  if (m == nullptr || m->kind != 0 || m->points == nullptr || *m->points == nullptr || m->count <= 0) return 0;
  *pts = reinterpret_cast<const Coord*>(*m->points);
  return std::min(m->count, GetHdlSize(m->points) / static_cast<int32_t>(sizeof(Coord)));
}

}  // namespace

int16_t ClassifyMarqueePoint(const Coord* pt, int32_t n, const Coord* poly) {
  if (pt == nullptr || poly == nullptr) return -1;
  if (n > 1 && poly[n - 1].x == poly[0].x && poly[n - 1].y == poly[0].y) --n;
  if (n < 3) return -1;
  bool inside = false;
  for (int32_t i = 0, j = n - 1; i < n; j = i++) {
    const Coord& a = poly[j];
    const Coord& b = poly[i];
    if (SegDist(*pt, a, b) < InterEps) return 0;
    // Crossing number: edges that straddle the horizontal through the point, right of it.
    if ((a.y > pt->y) != (b.y > pt->y)) {
      double x = a.x + (pt->y - a.y) * (b.x - a.x) / (b.y - a.y);
      if (x > pt->x) inside = !inside;
    }
  }
  return inside ? 1 : -1;
}

bool AnyCoordInMarquee(int32_t count, const Coord* coords, const AreaShape* marquee) {
  const Coord* poly = nullptr;
  int32_t n = MarqueePoints(marquee, &poly);
  if (n == 0 || coords == nullptr) return false;
  for (int32_t i = 0; i < count; ++i) {
    if (ClassifyMarqueePoint(&coords[i], n, poly) >= 0) return true;
  }
  return false;
}

bool AnyCoordOutsideMarquee(int32_t count, const Coord* coords, const AreaShape* marquee) {
  const Coord* poly = nullptr;
  int32_t n = MarqueePoints(marquee, &poly);
  if (n == 0 || coords == nullptr) return false;
  for (int32_t i = 0; i < count; ++i) {
    if (ClassifyMarqueePoint(&coords[i], n, poly) <= 0) return true;
  }
  return false;
}

MarqueeRec& CurMarquee() { return gMarquee; }

void SetMarquee(const tb::Rect* area, void* window, bool first, bool second) {
  (void)window;
  (void)first;
  (void)second;
  ++gMarquee.setCount;
  if (area == nullptr || area->right <= area->left || area->bottom <= area->top) gMarquee.shown = 0;
}

void ResetMarquee() { gMarquee = MarqueeRec{}; }

bool DragSelRect(tb::Point click, tb::Rect* pixRect) {
  (void)click;
  if (!gDragDone) return false;
  if (pixRect != nullptr) *pixRect = gDragRect;
  return true;
}

void SetDragSelRectResult(bool done, const tb::Rect& rect) {
  gDragDone = done;
  gDragRect = rect;
}

int32_t FindCamInChain(int32_t first, int32_t unId) {
  int32_t count = GetElemCount(kCameraType, nullptr, false);
  int32_t c = first;
  for (int32_t steps = 0; steps < count && c >= 1 && c <= count; ++steps) {
    const Camera* cam = reinterpret_cast<const Camera*>(GetElemRec(kCameraType, c));
    if (cam->head.unId == unId) return c;
    c = cam->nextCam;
  }
  return -1;
}

TypeSet& PendingUpdates() { return gPending; }
uint8_t& ExtendSelModifier() { return gExtendSel; }
uint8_t& CommandKeyHeld() { return gCommandKey; }
