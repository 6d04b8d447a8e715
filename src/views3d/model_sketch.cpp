#include "views3d/model_sketch.h"

#include <algorithm>
#include <cstring>
#include <cmath>
#include <vector>

#include "M/store/model_arrays.h"
#include "M/store/model_store.h"
#include "base/tools_typesets.h"
#include "database/element_tables.h"
#include "database/record_layouts.h"
#include "database/stories.h"
#include "edit/3d/hotspots_3d.h"
#include "plandraw/redraw_seams.h"
#include "platform/toolbox/quickdraw.h"
#include "shell/editor_hooks.h"
#include "tools/tool_dispatch.h"
#include "views3d/view_xforms.h"
#include "M/store/view3d_access.h"
#include "tools/tool_edit_hooks.h"
#include "windows/model_windows.h"
#include "windows/view3d_state.h"
#include "windows/window_records.h"

namespace {

// A drawn edge with the element it belongs to (type 0: none, it cannot be picked).
struct Seg3 {
  double ax, ay, az, bx, by, bz;
  ElemTypeCode type;
  int32_t index;
};

// An edge projected onto the sketch plane.
struct SegUV {
  double u1, v1, u2, v2;
  ElemTypeCode type;
  int32_t index;
};

// How the sketch plane maps onto the drawing rectangle's pixels: h = u sx + ox, v = -(v sy + oy).
struct SketchFit {
  double sx, sy, ox, oy;
};

int32_t gLines = 0;
// The drawing rectangle of the last pass, in the coordinates of the port it drew into, and that
// port's top-left corner: the picture of the pass is shown from the window's top-left corner.
tb::Rect gLastArea{};
tb::Point gLastOrigin{};
bool gDrawn = false;

constexpr double kAzimuth = -0.5235987755982988;  // 30 degrees clockwise: the view from the south-west
constexpr double kElevation = 0.6154797086703874;  // the isometric elevation, asin(1 / sqrt(3))
// A click picks an edge drawn at most this many pixels away.
constexpr double kPickSlop = 4.0;

double StoryLevel(int16_t story) {
  StoryEntry e{};
  return GetStoryEntry(CurStoryInfo(), story, &e) ? e.level : 0.0;
}

// The walls' outlines as boxes: the four outline corners at the bottom and at the top.
void AddWallSegments(std::vector<Seg3>* segs) {
  const int32_t count = GetElemCount(kWallType, nullptr, false);
  for (int32_t i = 1; i <= count; ++i) {
    int32_t recSize = 0;
    const ElemHead* h = GetElemRecSized(kWallType, i, &recSize);
    if (h == nullptr || h->state <= 0 || recSize < static_cast<int32_t>(sizeof(Wall))) continue;
    Wall w{};
    std::memcpy(&w, h, sizeof w);
    if (!std::isfinite(w.height) || !std::isfinite(w.bottom)) continue;
    const double z0 = StoryLevel(w.head.story) + w.bottom;
    const double z1 = z0 + w.height;
    for (int k = 0; k < 4; ++k) {
      const Coord& a = w.polyCorners[k];
      const Coord& b = w.polyCorners[(k + 1) % 4];
      segs->push_back({a.x, a.y, z0, b.x, b.y, z0, kWallType, i});
      segs->push_back({a.x, a.y, z1, b.x, b.y, z1, kWallType, i});
      segs->push_back({a.x, a.y, z0, a.x, a.y, z1, kWallType, i});
    }
  }
}

// Every edge of the live bodies of the current 3D model.
void AddModelSegments(std::vector<Seg3>* segs) {
  const int32_t bodies = GetBodyNum();
  for (int32_t b = 1; b <= bodies; ++b) {
    ModelBody* body = nullptr;
    GetBody(&body, b);
    if ((body->status & kBodyDeleted) != 0 || body->edgeFirst <= 0) continue;
    const ModelBody copy = *body;
    ElemTypeCode type = 0;
    int32_t index = 0;
    GetBodyElem(b, &type, &index);  // none recorded: type 0
    for (int32_t e = copy.edgeFirst; e <= copy.edgeLast; ++e) {
      ModelEdge* edge = nullptr;
      GetEdge(&edge, e);
      const int32_t v1 = copy.vertFirst + edge->v1;
      const int32_t v2 = copy.vertFirst + edge->v2;
      if (edge->v1 < 0 || edge->v2 < 0 || v1 > copy.vertLast || v2 > copy.vertLast) continue;
      ModelVert* p = nullptr;
      GetVert(&p, v1);
      const ModelVert a = *p;
      GetVert(&p, v2);
      segs->push_back({a.x, a.y, a.z, p->x, p->y, p->z, type, index});
    }
  }
}

bool ModelHasBody(int16_t slot) {
  const int16_t saved = m3d::GetCurModelIndex();
  if (m3d::SelectModel(slot, false) != 0) return false;
  const bool has = GetBodyNum() > 0;
  m3d::SelectModel(saved, false);
  return has;
}

void ResetCurModel() {
  if (m3d::CurModel() != nullptr) m3d::ClearModel(false);
}

void NoteWinOpened() {}

// The walls and the current model's edges, projected; false when nothing is there to draw.
bool CollectSketch(std::vector<SegUV>* out, double* umin, double* umax, double* vmin, double* vmax) {
  std::vector<Seg3> segs;
  AddWallSegments(&segs);
  // The 3D window's environment entry made its model current (SelectEnvEntry) before the drawing.
  if (m3d::CurModel() != nullptr) AddModelSegments(&segs);
  *umin = 1e300, *umax = -1e300, *vmin = 1e300, *vmax = -1e300;
  out->clear();
  out->reserve(segs.size());
  for (const Seg3& s : segs) {
    SegUV p{0, 0, 0, 0, s.type, s.index};
    ProjectSketchPoint(s.ax, s.ay, s.az, &p.u1, &p.v1);
    ProjectSketchPoint(s.bx, s.by, s.bz, &p.u2, &p.v2);
    if (!std::isfinite(p.u1) || !std::isfinite(p.v1) || !std::isfinite(p.u2) || !std::isfinite(p.v2)) continue;
    out->push_back(p);
    *umin = std::min({*umin, p.u1, p.u2});
    *umax = std::max({*umax, p.u1, p.u2});
    *vmin = std::min({*vmin, p.v1, p.v2});
    *vmax = std::max({*vmax, p.v1, p.v2});
  }
  return !out->empty();
}

// The sketch plane's box of the last collection: the plane box the view fitting shows.
Box gPlaneBox{0, 0, 1, 1};
bool gHavePlaneBox = false;

bool SketchPlaneBox(Box* box) {
  if (!gHavePlaneBox) return false;
  *box = gPlaneBox;
  return true;
}

// The mapping of the sketch plane into the drawing rectangle: the 3D view's transform (its top
// entry) with the image's top-left corner at the rectangle's. At the base view the base entry
// follows the rectangle and the model, so a window drawn at another size shows the whole sketch.
SketchFit FitSketch(const tb::Rect& area, double umin, double umax, double vmin, double vmax) {
  gPlaneBox = Box{umin, vmin, umax, vmax};
  gHavePlaneBox = true;
  SetView3DImageRect(area.top, area.left, area.bottom, area.right);
  if (ViewStackDepth() == 0) {
    const int16_t w = static_cast<int16_t>(area.right - area.left), h = static_cast<int16_t>(area.bottom - area.top);
    SetUpModelView(w, h, true, false, false);
  }
  const ViewXform t = TopViewXform();
  return SketchFit{t.hScale, t.vScale, t.hOffset + area.left, t.vOffset - area.top};
}

// The pixel of a sketch-plane point, before rounding.
double PixelH(const SketchFit& f, double u) { return u * f.sx + f.ox; }
double PixelV(const SketchFit& f, double v) { return -(v * f.sy + f.oy); }

int16_t RoundPixel(double x) { return static_cast<int16_t>(std::lround(std::clamp(x, -32000.0, 32000.0))); }

// The distance from p to the segment a-b, in pixels.
double SegDistance(double ph, double pv, double ah, double av, double bh, double bv) {
  const double dh = bh - ah, dv = bv - av;
  const double len2 = dh * dh + dv * dv;
  double t = len2 > 0 ? ((ph - ah) * dh + (pv - av) * dv) / len2 : 0.0;
  t = std::clamp(t, 0.0, 1.0);
  return std::hypot(ph - (ah + t * dh), pv - (av + t * dv));
}

// The drawing rectangle the window's picture was drawn in, in the picture's own coordinates, and
// where the click lies in them.
tb::Rect PickArea(tb::GrafPtr window, tb::Point pt, double* h, double* v) {
  const tb::Rect& port = window->portRect;
  if (!gDrawn) {
    *h = pt.h;
    *v = pt.v;
    return GetWinDrawRect(window, 0);
  }
  *h = pt.h - port.left + gLastOrigin.h;
  *v = pt.v - port.top + gLastOrigin.v;
  return gLastArea;
}

}  // namespace

void ProjectSketchPoint(double x, double y, double z, double* u, double* v) {
  const double ca = std::cos(kAzimuth), sa = std::sin(kAzimuth);
  const double rx = x * ca - y * sa;  // across the view
  const double ry = x * sa + y * ca;  // into the view
  *u = rx;
  *v = z * std::cos(kElevation) + ry * std::sin(kElevation);
}

int16_t DrawModelSketch(int16_t, int16_t, int32_t) {
  gLines = 0;
  tb::GrafPtr port = nullptr;
  tb::GetPort(&port);
  tb::Rect area = GetWinDrawRect(port, 0);
  if (tb::EmptyRect(&area)) area = port->portRect;
  const tb::RGBColor back = View3DBackground();
  tb::RGBBackColor(&back);
  tb::EraseRect(&area);
  gLastArea = area;
  gLastOrigin = tb::Point{port->portRect.top, port->portRect.left};
  gDrawn = true;
  std::vector<SegUV> segs;
  double umin, umax, vmin, vmax;
  if (!CollectSketch(&segs, &umin, &umax, &vmin, &vmax)) return 0;
  const SketchFit fit = FitSketch(area, umin, umax, vmin, vmax);
  tb::PenNormal();
  const tb::RGBColor black{0, 0, 0};
  tb::RGBForeColor(&black);
  for (const SegUV& s : segs) {
    tb::MoveTo(RoundPixel(PixelH(fit, s.u1)), RoundPixel(PixelV(fit, s.v1)));
    tb::LineTo(RoundPixel(PixelH(fit, s.u2)), RoundPixel(PixelV(fit, s.v2)));
    ++gLines;
  }
  return 0;
}

bool Pick3DElem(SelItem* item, tb::Point pt) {
  *item = SelItem{};
  tb::GrafPtr window = nullptr;
  tb::GetPort(&window);
  if (window == nullptr) return false;
  std::vector<SegUV> segs;
  double umin, umax, vmin, vmax;
  if (!CollectSketch(&segs, &umin, &umax, &vmin, &vmax)) return false;
  double h = 0, v = 0;
  const SketchFit fit = FitSketch(PickArea(window, pt, &h, &v), umin, umax, vmin, vmax);
  double best = kPickSlop;
  const SegUV* hit = nullptr;
  for (const SegUV& s : segs) {
    if (s.type == 0) continue;
    // Measured to the drawn (rounded) ends, so that a pixel of a drawn line is on it.
    const double d = SegDistance(h, v, RoundPixel(PixelH(fit, s.u1)), RoundPixel(PixelV(fit, s.v1)),
                                 RoundPixel(PixelH(fit, s.u2)), RoundPixel(PixelV(fit, s.v2)));
    // The later edge is drawn over the earlier one: it wins a tie.
    if (d <= best) {
      best = d;
      hit = &s;
    }
  }
  if (hit == nullptr) return false;
  const int16_t kind = TypeCodeToKind(hit->type);
  if (kind == 0) return false;
  *item = SelItem{static_cast<uint8_t>(kind), 0, 1, hit->index};
  return true;
}

bool SketchPixelOf(tb::GrafPtr window, double x, double y, double z, tb::Point* pt) {
  if (window == nullptr || pt == nullptr) return false;
  std::vector<SegUV> segs;
  double umin, umax, vmin, vmax;
  if (!CollectSketch(&segs, &umin, &umax, &vmin, &vmax)) return false;
  double h = 0, v = 0;
  const tb::Rect area = PickArea(window, tb::Point{window->portRect.top, window->portRect.left}, &h, &v);
  const SketchFit fit = FitSketch(area, umin, umax, vmin, vmax);
  double u = 0, w = 0;
  ProjectSketchPoint(x, y, z, &u, &w);
  // Back from the picture's coordinates into the window's.
  pt->h = RoundPixel(PixelH(fit, u) - h + window->portRect.left);
  pt->v = RoundPixel(PixelV(fit, w) - v + window->portRect.top);
  return true;
}

int32_t GetSketchLineCount() { return gLines; }

int16_t SketchVectors(int16_t, double, const tb::Rect* area, Box* box, double* pixPerUnit,
                      const VectOutSinks& sinks) {
  std::vector<SegUV> segs;
  double umin, umax, vmin, vmax;
  if (!CollectSketch(&segs, &umin, &umax, &vmin, &vmax)) return 0;
  tb::GrafPtr port = nullptr;
  tb::GetPort(&port);
  if (port == nullptr) return 0;
  // Placed as the window shows it (the drawing rectangle of its last pass).
  double h0 = 0, v0 = 0;
  const SketchFit fit = FitSketch(PickArea(port, tb::Point{port->portRect.top, port->portRect.left}, &h0, &v0), umin,
                                  umax, vmin, vmax);
  if (pixPerUnit != nullptr) *pixPerUnit = fit.sx;
  if (box != nullptr) {
    if (area != nullptr && area->right > area->left && area->bottom > area->top) {
      // The window's pixels back onto the sketch plane.
      const double left = area->left - port->portRect.left + h0, right = area->right - port->portRect.left + h0;
      const double top = area->top - port->portRect.top + v0, bottom = area->bottom - port->portRect.top + v0;
      *box = Box{(left - fit.ox) / fit.sx, (-bottom - fit.oy) / fit.sy, (right - fit.ox) / fit.sx,
                 (-top - fit.oy) / fit.sy};
    } else {
      *box = Box{umin, vmin, umax, vmax};
    }
  }
  if (sinks.line == nullptr) return 0;
  for (const SegUV& s : segs) {
    Line rec{};
    rec.head.state = 1;  // pen 1
    rec.head.layer = 1;
    rec.head.recSize = static_cast<int16_t>(sizeof rec);
    rec.head.story = CurStoryInfo().current;
    rec.beg = Coord{s.u1, s.v1};
    rec.end = Coord{s.u2, s.v2};
    rec.lineType = 1;
    if (!sinks.line(&rec)) return -1;
  }
  return 0;
}

void InstallModelSketch() {
  const ModelWinHooks hooks{ModelHasBody, ResetCurModel, NoteWinOpened};
  SetModelWinHooks(&hooks);
  EditorHooks editor = GetEditorHooks();
  editor.draw3DPass = DrawModelSketch;
  SetEditorHooks(editor);
  SetVectOutDrawer(SketchVectors);
  SetPlaneBoxSource(SketchPlaneBox);
  ToolEdits().pick3D = [](tb::Point pt, SelItem* picked) { return Pick3DElem(picked, pt); };
  // The 3D window's element picking is on from the start: the arrow selects what it shows.
  ToolClick().picking3D = true;
}
