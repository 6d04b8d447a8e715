// Perspective views in the 3D window, tried as a new user would: four walls and a slab drawn with
// their tools, Window > 3D Window, 3D > Wireframe, then 3D > Projection switched to the perspective
// dialog and closed with OK. The window draws the model as the camera of the view record sees it:
// the test projects every edge of the model through that camera itself (a pinhole at the eye
// looking at the target, the picture plane at the target), maps the plane to pixels by the window's
// view transform, and finds ink along every edge it expects and nowhere else. A second camera,
// typed into the dialog (direction and distance from the target), stands inside the room: the walls
// behind the eye are drawn nowhere (neither divided by a negative depth nor mirrored into the
// picture), the edges in front of it are drawn where the camera puts them. 3D > Hidden Lines in the
// first camera's view draws the edges in sight and leaves out those the near wall covers; 3D >
// Shading paints the near wall's face and leaves the sky above the room to the background.
// Special > Perspective Frame (the Special menu on from an earlier start) with the first camera and
// View > Zoom Out draws the view cone's frame where the view maps it; turned off, the next drawing
// has none.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "M/store/env_record.h"
#include "M/store/model_arrays.h"
#include "M/store/view3d_access.h"
#include "database/record_layouts.h"
#include "geom/view_projections.h"
#include "platform/emulation/prog_registry.h"
#include "platform/backend/headless.h"
#include "platform/toolbox/dialogs.h"
#include "platform/toolbox/menus.h"
#include "platform/toolbox/windows.h"
#include "program/placed_door_steps.h"
#include "program/program_rig.h"
#include "shell/menu_bar.h"
#include "views3d/view3d_state.h"
#include "views3d/view_xforms.h"
#include "windows/window_list.h"
#include "windows/window_records.h"
#include "windows/window_updates.h"

namespace view3d_persp_program_test {

namespace {

using e2e::Finding;
using e2e::Then;

constexpr int16_t k3DMenu = 132, kProjectionItem = 1, kWireframeItem = 9, kHiddenLinesItem = 10, kShadedItem = 11;
constexpr int16_t kParallelDlg = 30300, kPerspDlg = 1205;
constexpr int16_t kToPerspItem = 23, kCamZItem = 6, kTgtZItem = 7, kDistItem = 8, kDirItem = 9, kConeItem = 10;
constexpr int16_t k3DWinKind = 27;
// Bodies the drawing leaves out (deleted, temporary, hidden) and edges it does not draw.
constexpr uint16_t kBodyLeftOut = 0x8000 | 0x4000 | 0x0800;
constexpr uint16_t kEdgeNotDrawn = 0x1;

struct V3 {
  double x, y, z;
};
V3 Sub(V3 a, V3 b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
V3 Add(V3 a, V3 b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
V3 Mul(V3 a, double k) { return {a.x * k, a.y * k, a.z * k}; }
double Dot(V3 a, V3 b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
V3 Cross(V3 a, V3 b) { return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x}; }
V3 Unit(V3 a) { return Mul(a, 1 / std::sqrt(Dot(a, a))); }

// The camera of the view record as a pinhole: eye, unit forward, right and up (no roll), and the
// distance from the eye to the target, where the picture plane lies.
struct Pinhole {
  V3 eye, fwd, right, up;
  double dist;
};
Pinhole CameraOfView() {
  const Proj3DSettings& p = View3DWin().planViewRec;
  Pinhole c{};
  c.eye = {p.viewPoint.x, p.viewPoint.y, p.viewPoint.z};
  const V3 target{p.targetPoint.x, p.targetPoint.y, p.targetPoint.z};
  c.dist = std::sqrt(Dot(Sub(target, c.eye), Sub(target, c.eye)));
  c.fwd = Unit(Sub(target, c.eye));
  c.right = Unit(Cross(c.fwd, V3{0, 0, 1}));
  c.up = Cross(c.right, c.fwd);
  return c;
}

// A model point to its window pixel (local, fractional) through the camera and the window's view
// transform; false behind minDepth.
bool ToPixel(const Pinhole& c, const tb::WindowPtr w, V3 p, double minDepth, double* h, double* v) {
  const V3 d = Sub(p, c.eye);
  const double depth = Dot(d, c.fwd);
  if (depth < minDepth) return false;
  const double x = Dot(d, c.right) * c.dist / depth, y = Dot(d, c.up) * c.dist / depth;
  const ViewXform t = TopViewXform();
  *h = x * t.hScale + t.hOffset + w->portRect.left;
  *v = -(y * t.vScale + t.vOffset) + w->portRect.top;
  return true;
}

// Every drawable edge of the model, in model space.
struct Seg {
  V3 a, b;
};
std::vector<Seg> ModelEdges() {
  std::vector<Seg> segs;
  for (int32_t body = 1; body <= GetBodyNum(); ++body) {
    ModelBody* pb = nullptr;
    GetBody(&pb, body);
    const ModelBody b = *pb;
    if ((b.status & kBodyLeftOut) != 0) continue;
    for (int32_t e = b.edgeFirst; e >= 1 && e <= b.edgeLast; ++e) {
      ModelEdge* pe = nullptr;
      GetEdge(&pe, e);
      const ModelEdge edge = *pe;
      if ((edge.status & kEdgeNotDrawn) != 0) continue;
      V3 ends[2];
      bool ok = true;
      const int32_t rel[2] = {edge.v1, edge.v2};
      for (int k = 0; k < 2; ++k) {
        if (rel[k] < 0 || rel[k] > b.vertLast - b.vertFirst) ok = false;
        if (!ok) break;
        ModelVert* pv = nullptr;
        GetVert(&pv, b.vertFirst + rel[k]);
        ends[k] = {pv->x, pv->y, pv->z};
      }
      if (ok) segs.push_back({ends[0], ends[1]});
    }
  }
  return segs;
}

// An edge's part inside the camera's view: in front of the plane at depth minDepth and within the
// view pyramid whose sides rise kx and ky across and up per unit of depth (false when nothing is).
bool ClipToView(const Pinhole& c, Seg* s, double minDepth, double kx, double ky) {
  const V3 a = Sub(s->a, c.eye), b = Sub(s->b, c.eye);
  const V3 ca{Dot(a, c.right), Dot(a, c.up), Dot(a, c.fwd)}, cb{Dot(b, c.right), Dot(b, c.up), Dot(b, c.fwd)};
  // Each side as g(P) >= 0, linear along the edge.
  auto sides = [&](V3 p, double g[5]) {
    g[0] = p.z - minDepth;
    g[1] = kx * p.z - p.x;
    g[2] = kx * p.z + p.x;
    g[3] = ky * p.z - p.y;
    g[4] = ky * p.z + p.y;
  };
  double ga[5], gb[5];
  sides(ca, ga);
  sides(cb, gb);
  double t0 = 0, t1 = 1;
  for (int i = 0; i < 5; ++i) {
    if (ga[i] < 0 && gb[i] < 0) return false;
    if (ga[i] < 0) t0 = std::max(t0, ga[i] / (ga[i] - gb[i]));
    if (gb[i] < 0) t1 = std::min(t1, ga[i] / (ga[i] - gb[i]));
  }
  if (t0 >= t1) return false;
  const Seg whole = *s;
  s->a = Add(whole.a, Mul(Sub(whole.b, whole.a), t0));
  s->b = Add(whole.a, Mul(Sub(whole.b, whole.a), t1));
  return true;
}

double PixSegDist(double h, double v, double h1, double v1, double h2, double v2) {
  const double dx = h2 - h1, dy = v2 - v1, l2 = dx * dx + dy * dy;
  const double t = l2 > 0 ? std::clamp(((h - h1) * dx + (v - v1) * dy) / l2, 0.0, 1.0) : 0.0;
  return std::hypot(h - (h1 + t * dx), v - (v1 + t * dy));
}

bool Inked(tb::WindowPtr w, int16_t h, int16_t v) { return e2e::WindowPixel(w, tb::Point{v, h}) != 0xFFFFFF00u; }

// The window's own pixel (no palette or other window over it), inside its picture by more than
// 3 pixels.
bool OwnPixel(tb::WindowPtr w, const tb::Rect& r, int16_t h, int16_t v) {
  if (h < r.left + 3 || h >= r.right - 3 || v < r.top + 3 || v >= r.bottom - 3) return false;
  tb::WindowPtr over = nullptr;
  tb::FindWindow(e2e::GlobalOf(w, tb::Point{v, h}), &over);
  return over == w;
}

// What the picture shows against the camera's own projection of the model: the sample points
// along the edges (in front of the eye by more than half a metre) and how many of them are
// inked, the edges that lie wholly behind the eye, and the inked pixels further than 2.5 pixels
// from every edge part in front of the eye.
void NoteView(const std::string& key) {
  tb::WindowPtr win = FindWin(k3DWinKind);
  if (win == nullptr) return Finding(key + " no 3D window", 1);
  const Pinhole c = CameraOfView();
  const tb::Rect r = GetWinDrawRect(win, k3DWinKind);
  const std::vector<Seg> edges = ModelEdges();
  // The view cone spans the picture's wider side; the other side in the picture's proportion.
  const double picW = r.right - r.left, picH = r.bottom - r.top;
  const double k = std::tan(View3DWin().planViewRec.viewCone / 2 / 57.29577951308232);
  const double kx = picW >= picH ? k : k * picW / picH, ky = picW >= picH ? k * picH / picW : k;
  int64_t samples = 0, inked = 0, behind = 0;
  struct PixSeg {
    double h1, v1, h2, v2;
  };
  std::vector<PixSeg> drawn;
  for (Seg s : edges) {
    Seg near = s;
    if (Dot(Sub(s.a, c.eye), c.fwd) < 0 && Dot(Sub(s.b, c.eye), c.fwd) < 0) ++behind;
    // What may be drawn: the edge within the view (a little widened); what must be: the edge well
    // inside it, half a metre in front of the eye.
    if (!ClipToView(c, &near, 0.01, kx * 1.02, ky * 1.02)) continue;
    PixSeg p{};
    if (ToPixel(c, win, near.a, 0.01, &p.h1, &p.v1) && ToPixel(c, win, near.b, 0.01, &p.h2, &p.v2)) drawn.push_back(p);
    Seg front = s;
    if (!ClipToView(c, &front, 0.5, kx * 0.97, ky * 0.97)) continue;
    for (int step = 1; step < 10; ++step) {
      double h = 0, v = 0;
      if (!ToPixel(c, win, Add(front.a, Mul(Sub(front.b, front.a), step / 10.0)), 0.5, &h, &v)) continue;
      const int16_t ph = static_cast<int16_t>(std::lround(h)), pv = static_cast<int16_t>(std::lround(v));
      if (!OwnPixel(win, r, ph, pv)) continue;
      ++samples;
      bool any = false;
      for (int dv = -1; dv <= 1 && !any; ++dv) {
        for (int dh = -1; dh <= 1 && !any; ++dh) any = Inked(win, static_cast<int16_t>(ph + dh), static_cast<int16_t>(pv + dv));
      }
      inked += any ? 1 : 0;
    }
  }
  int64_t stray = 0, ink = 0;
  for (int16_t pv = r.top; pv < r.bottom; ++pv) {
    for (int16_t ph = r.left; ph < r.right; ++ph) {
      if (!Inked(win, ph, pv) || !OwnPixel(win, r, ph, pv)) continue;
      ++ink;
      bool near = false;
      for (const PixSeg& s : drawn) {
        if (PixSegDist(ph, pv, s.h1, s.v1, s.h2, s.v2) <= 2.5) {
          near = true;
          break;
        }
      }
      stray += near ? 0 : 1;
    }
  }
  Finding(key + " edges", static_cast<int64_t>(edges.size()));
  Finding(key + " edges behind the eye", behind);
  Finding(key + " samples", samples);
  Finding(key + " samples inked", inked);
  Finding(key + " ink", ink);
  Finding(key + " stray ink", stray);
}

// The sample points (well inside the view) along the edges that pass the test, and how many of
// them are inked.
template <typename Pred>
void NoteEdgeInk(const std::string& key, Pred pred) {
  tb::WindowPtr win = FindWin(k3DWinKind);
  if (win == nullptr) return;
  const Pinhole c = CameraOfView();
  const tb::Rect r = GetWinDrawRect(win, k3DWinKind);
  int64_t samples = 0, inked = 0;
  for (Seg s : ModelEdges()) {
    if (!pred(s) || !ClipToView(c, &s, 0.5, 0.5, 0.3)) continue;
    for (int step = 1; step < 10; ++step) {
      double h = 0, v = 0;
      if (!ToPixel(c, win, Add(s.a, Mul(Sub(s.b, s.a), step / 10.0)), 0.5, &h, &v)) continue;
      const int16_t ph = static_cast<int16_t>(std::lround(h)), pv = static_cast<int16_t>(std::lround(v));
      if (!OwnPixel(win, r, ph, pv)) continue;
      ++samples;
      bool any = false;
      for (int dv = -1; dv <= 1 && !any; ++dv) {
        for (int dh = -1; dh <= 1 && !any; ++dh) any = Inked(win, static_cast<int16_t>(ph + dh), static_cast<int16_t>(pv + dv));
      }
      inked += any ? 1 : 0;
    }
  }
  Finding(key + " samples", samples);
  Finding(key + " inked", inked);
}

// From the camera south of the room, below the walls' tops: the south wall's outer top edge (its
// face lies south of the plan's rectangle) is in sight; the north wall's bottom edges lie behind
// the south wall.
void NoteCover(const std::string& key) {
  NoteEdgeInk(key + " south top", [](const Seg& s) { return s.a.y < -0.1 && s.b.y < -0.1 && s.a.z > 2 && s.b.z > 2; });
  NoteEdgeInk(key + " north bottom", [](const Seg& s) { return s.a.y >= 4 && s.b.y >= 4 && s.a.z < 0.01 && s.b.z < 0.01; });
}

// Chooses a menu item, then runs next once the 3D window is drawn and in front again.
void ChooseThen(int16_t menu, int16_t item, void (*next)()) {
  if (!e2e::ScriptMenuChoice(menu, item)) return e2e::QuitByMenu();
  e2e::AfterUpdates([next] {
    if (CurWin() == FindWin(k3DWinKind)) return next();
    if (!e2e::Open3DWindowInFront([next] { e2e::AfterUpdates(next); })) e2e::QuitByMenu();
  });
}

// 3D > Projection answered in the perspective dialog (first the parallel one's switch when the
// view is parallel), then next once the window is drawn again.
void PerspectiveDialog(bool fromParallel, std::vector<tb::ModalStep> steps, void (*next)()) {
  if (fromParallel) tb::AnswerModal(kParallelDlg, {tb::ClickItem(kToPerspItem)});
  steps.push_back(tb::ClickItem(1));
  tb::AnswerModal(kPerspDlg, steps);
  if (!e2e::ScriptMenuChoice(k3DMenu, kProjectionItem)) return e2e::QuitByMenu();
  e2e::AfterModal(kPerspDlg, 0, [next] {
    e2e::AfterUpdates([next] {
      if (CurWin() == FindWin(k3DWinKind)) return Then(next);
      if (!e2e::Open3DWindowInFront([next] { e2e::AfterUpdates(next); })) e2e::QuitByMenu();
    });
  });
}

void NoteCamera(const std::string& key) {
  const Proj3DSettings& p = View3DWin().planViewRec;
  Finding(key + " perspective", p.perspective);
  e2e::FindingReal(key + " camera x", p.viewPoint.x);
  e2e::FindingReal(key + " camera y", p.viewPoint.y);
  e2e::FindingReal(key + " cone", p.viewCone);
}

void Inside() {
  NoteCamera("inside");
  NoteView("inside");
  e2e::QuitByMenu();
}

void WireAgain() {
  // The camera turned to look from the north-east at 2.5 m from the target at the room's corner:
  // it stands inside the room, the north and east walls behind it.
  PerspectiveDialog(false, {tb::TypeIntoItem(kDirItem, "45"), tb::TypeIntoItem(kDistItem, "2.5")}, Inside);
}

// The window's pixel where the camera puts a model point (a bad pixel value when it puts it nowhere).
uint32_t PixelAtModel(V3 p) {
  tb::WindowPtr win = FindWin(k3DWinKind);
  double h = 0, v = 0;
  if (win == nullptr || !ToPixel(CameraOfView(), win, p, 0.5, &h, &v)) return 1;
  return e2e::WindowPixel(win, tb::Point{static_cast<int16_t>(std::lround(v)), static_cast<int16_t>(std::lround(h))});
}

// Shaded: the middle of the south wall's outer face is painted, the sky above the room (and the
// picture's top left corner) keeps the background.
void Shaded() {
  tb::WindowPtr win = FindWin(k3DWinKind);
  if (win == nullptr) return e2e::QuitByMenu();
  const tb::Rect r = GetWinDrawRect(win, k3DWinKind);
  const uint32_t corner = e2e::WindowPixel(win, tb::Point{static_cast<int16_t>(r.top + 5), static_cast<int16_t>(r.left + 5)});
  Finding("shaded sky is background", PixelAtModel({3, 2, 6}) == corner ? 1 : 0);
  Finding("shaded face painted", PixelAtModel({3, -0.3, 1.35}) != corner ? 1 : 0);
  Finding("shaded face is the face's colour", PixelAtModel({3, -0.3, 1.35}) == PixelAtModel({2.5, -0.3, 1.0}) ? 1 : 0);
  ChooseThen(k3DMenu, kWireframeItem, WireAgain);
}

void HiddenLines() {
  NoteView("hidden");
  NoteCover("hidden");
  ChooseThen(k3DMenu, kShadedItem, Shaded);
}

void Outside() {
  NoteCamera("outside");
  NoteView("outside");
  NoteCover("wire");
  ChooseThen(k3DMenu, kHiddenLinesItem, HiddenLines);
}

void Wireframe() {
  PerspectiveDialog(true, {tb::TypeIntoItem(kCamZItem, "1.7"), tb::TypeIntoItem(kTgtZItem, "1.2"),
                           tb::TypeIntoItem(kConeItem, "70")},
                    Outside);
}

// ---- The perspective's view frame (Special > Perspective Frame) ----

constexpr int16_t kSpecialMenu = 144, kFrameItem = 16;
constexpr uint32_t kSpecialMenuValue = 32001;

// The first start turns the Special menu on for the next ones.
void SpecialMenuOn() {
  Then([] {
    emu::GetRegistryDword(nullptr, kSpecialMenuValue, 1, 1);
    e2e::QuitByMenu();
  });
}

void NoteFrameMark(const std::string& key) {
  int16_t mark = 0;
  if (tb::MenuHandle m = GetSlotMenu(MenuSlotOf(kSpecialMenu)); m != nullptr) tb::GetItemMark(m, kFrameItem, &mark);
  Finding(key + " mark", mark != 0 ? 1 : 0);
}

// Points along the four sides of the view frame (the view cone's rectangle on the picture plane,
// half sizes from the view's projection and image) where the window's view transform puts them;
// how many lie in the window's own drawing and how many of those are inked.
void NoteFrame(const std::string& key) {
  tb::WindowPtr win = FindWin(k3DWinKind);
  if (win == nullptr) return Finding(key + " no window", 1);
  int16_t iw = 0, ih = 0;
  GetView3DImageSize(&iw, &ih);
  double fx = 0, fy = 0;
  CalcViewFrameSize(&CurView3DState()->proj, iw, ih, &fx, &fy);
  e2e::FindingReal(key + " half width", fx);
  const ViewXform t = TopViewXform();
  const tb::Rect r = GetWinDrawRect(win, k3DWinKind);
  const double corners[5][2] = {{-fx, -fy}, {fx, -fy}, {fx, fy}, {-fx, fy}, {-fx, -fy}};
  int64_t samples = 0, inked = 0;
  for (int side = 0; side < 4; ++side) {
    for (int step = 1; step < 20; ++step) {
      const double k = step / 20.0;
      const double x = corners[side][0] + (corners[side + 1][0] - corners[side][0]) * k;
      const double y = corners[side][1] + (corners[side + 1][1] - corners[side][1]) * k;
      const int16_t ph = static_cast<int16_t>(std::lround(x * t.hScale + t.hOffset + win->portRect.left));
      const int16_t pv = static_cast<int16_t>(std::lround(-(y * t.vScale + t.vOffset) + win->portRect.top));
      if (!OwnPixel(win, r, ph, pv)) continue;
      ++samples;
      bool any = false;
      for (int dv = -1; dv <= 1 && !any; ++dv) {
        for (int dh = -1; dh <= 1 && !any; ++dh) any = Inked(win, static_cast<int16_t>(ph + dh), static_cast<int16_t>(pv + dv));
      }
      inked += any ? 1 : 0;
    }
  }
  Finding(key + " frame samples", samples);
  Finding(key + " frame inked", inked);
  Finding(key + " frame switch", GetViewOpt02() ? 1 : 0);
  NoteFrameMark(key);
}

void FrameOff() {
  NoteFrame("off");
  NoteView("off");
  e2e::QuitByMenu();
}

void FrameOn() {
  NoteFrame("on");
  NoteView("on");
  // The switch turned off again: the hidden-line drawing that follows has no frame.
  if (!e2e::ScriptMenuChoice(kSpecialMenu, kFrameItem)) return e2e::QuitByMenu();
  Then([] { ChooseThen(k3DMenu, kHiddenLinesItem, FrameOff); });
}

// View > Zoom Out into the middle third of the picture: the view cone's frame, wider than the
// fitted model, comes inside the window.
constexpr int16_t kViewMenu = 133, kZoomOutItem = 7;
void ZoomOutThenFrameOn() {
  tb::WindowPtr w = FindWin(k3DWinKind);
  if (w == nullptr) return e2e::QuitByMenu();
  const tb::Rect pic = GetWinDrawRect(w, k3DWinKind);
  const int16_t ch = static_cast<int16_t>((pic.left + pic.right) / 2), cv = static_cast<int16_t>((pic.top + pic.bottom) / 2);
  const int16_t dh = static_cast<int16_t>((pic.right - pic.left) / 6), dv = static_cast<int16_t>((pic.bottom - pic.top) / 6);
  const tb::Point a = e2e::GlobalOf(w, tb::Point{static_cast<int16_t>(cv - dv), static_cast<int16_t>(ch - dh)});
  const tb::Point b = e2e::GlobalOf(w, tb::Point{static_cast<int16_t>(cv + dv), static_cast<int16_t>(ch + dh)});
  if (!e2e::ScriptMenuChoice(kViewMenu, kZoomOutItem)) return e2e::QuitByMenu();
  Then([a, b] {
    e2e::ClickAt(a);
    e2e::Pause(tb::GetDblTime() + 2);
    e2e::MoveTo(b);
    e2e::Pause(2);
    Then([b] {
      e2e::ClickAt(b);
      e2e::Pause(tb::GetDblTime() + 2);
      Then([] { e2e::AfterUpdates(FrameOn); });
    });
  });
}

void FramePerspective() {
  PerspectiveDialog(true, {tb::TypeIntoItem(kCamZItem, "1.7"), tb::TypeIntoItem(kTgtZItem, "1.2"),
                           tb::TypeIntoItem(kConeItem, "70")},
                    ZoomOutThenFrameOn);
}

void FrameSwitchOn() {
  NoteFrame("before");
  tb::MenuHandle m = GetSlotMenu(MenuSlotOf(kSpecialMenu));
  Finding("special menu", m != nullptr ? 1 : 0);
  Finding("frame item enabled", m != nullptr && tb::IsMenuItemEnabled(m, kFrameItem) ? 1 : 0);
  if (!e2e::ScriptMenuChoice(kSpecialMenu, kFrameItem)) return e2e::QuitByMenu();
  Then([] { ChooseThen(k3DMenu, kWireframeItem, FramePerspective); });
}

class View3DPerspProgram : public e2e::ProgramTest {};

TEST_F(View3DPerspProgram, TheWindowDrawsWhatTheCameraSeesAndNothingBehindTheEye) {
  const e2e::RunResult r = Run([] {
    placed_door_steps::DrawWallsAndASlab([] {
      if (!e2e::Open3DWindowInFront([] { e2e::AfterUpdates([] { ChooseThen(k3DMenu, kWireframeItem, Wireframe); }); })) {
        e2e::QuitByMenu();
      }
    });
  });
  EXPECT_TRUE(r.exited && r.exitStatus == 0) << r.Describe();
  for (const std::string key : {"outside", "inside"}) {
    SCOPED_TRACE(key);
    EXPECT_EQ(r.Int(key + " perspective"), 1) << r.Describe();
    EXPECT_NEAR(r.Real(key + " cone"), 70, 1e-9) << r.Describe();
    ASSERT_GE(r.Int(key + " edges"), 60) << "four walls and a slab, 12 edges each";
    EXPECT_GE(r.Int(key + " samples"), 40) << r.Describe();
    EXPECT_EQ(r.Int(key + " samples inked"), r.Int(key + " samples")) << r.Describe();
    EXPECT_GT(r.Int(key + " ink"), 0) << r.Describe();
    EXPECT_EQ(r.Int(key + " stray ink"), 0) << r.Describe();
  }
  // The first camera stands south of the room (x 0, 10 m before the target at the origin); the
  // second inside it, north-east of the target.
  EXPECT_NEAR(r.Real("outside camera y"), -10, 1e-9) << r.Describe();
  EXPECT_EQ(r.Int("outside edges behind the eye"), 0) << r.Describe();
  EXPECT_NEAR(r.Real("inside camera x"), 2.5 / std::sqrt(2.0), 1e-6) << r.Describe();
  EXPECT_NEAR(r.Real("inside camera y"), 2.5 / std::sqrt(2.0), 1e-6) << r.Describe();
  EXPECT_GE(r.Int("inside edges behind the eye"), 4) << "the north and east walls' far edges lie behind the eye";
  // Hidden lines in the same perspective: what is in sight is drawn, what the south wall covers is
  // not (the wireframe draws it there), and nothing is drawn off the model's edges.
  EXPECT_GE(r.Int("wire south top samples"), 5) << r.Describe();
  EXPECT_EQ(r.Int("wire south top inked"), r.Int("wire south top samples")) << r.Describe();
  EXPECT_GE(r.Int("wire north bottom samples"), 10) << r.Describe();
  EXPECT_EQ(r.Int("wire north bottom inked"), r.Int("wire north bottom samples")) << r.Describe();
  EXPECT_EQ(r.Int("hidden south top inked"), r.Int("hidden south top samples")) << r.Describe();
  EXPECT_EQ(r.Int("hidden north bottom samples"), r.Int("wire north bottom samples")) << r.Describe();
  EXPECT_EQ(r.Int("hidden north bottom inked"), 0) << r.Describe();
  EXPECT_GT(r.Int("hidden ink"), 0) << r.Describe();
  EXPECT_EQ(r.Int("hidden stray ink"), 0) << r.Describe();
  EXPECT_EQ(r.Int("shaded sky is background"), 1) << r.Describe();
  EXPECT_EQ(r.Int("shaded face painted"), 1) << r.Describe();
  EXPECT_EQ(r.Int("shaded face is the face's colour"), 1) << r.Describe();
}

// Special > Perspective Frame with a perspective view: the window draws the view frame's four sides
// where the view maps them, besides the model's edges; turned off, the next drawing has none.
TEST_F(View3DPerspProgram, ThePerspectiveFrameSwitchDrawsTheViewFrame) {
  const e2e::RunResult first = Run(SpecialMenuOn);
  ASSERT_TRUE(first.exited && first.exitStatus == 0) << first.Describe();
  e2e::RunOptions again;
  again.home = first.home;
  const e2e::RunResult r = Run(
      [] {
        placed_door_steps::DrawWallsAndASlab([] {
          if (!e2e::Open3DWindowInFront([] { e2e::AfterUpdates(FrameSwitchOn); })) e2e::QuitByMenu();
        });
      },
      again);
  EXPECT_TRUE(r.exited && r.exitStatus == 0) << r.Describe();
  EXPECT_EQ(r.Int("frame item enabled"), 1) << r.Describe();
  EXPECT_EQ(r.Int("before mark"), 0) << r.Describe();
  EXPECT_EQ(r.Int("before frame switch"), 0) << r.Describe();
  EXPECT_EQ(r.Int("on frame switch"), 1) << r.Describe();
  EXPECT_EQ(r.Int("off frame switch"), 0) << r.Describe();
  EXPECT_EQ(r.Int("on mark"), 1) << r.Describe();
  EXPECT_EQ(r.Int("off mark"), 0) << r.Describe();
  ASSERT_GT(r.Real("on half width"), 0) << r.Describe();
  ASSERT_GE(r.Int("on frame samples"), 20) << r.Describe();
  EXPECT_EQ(r.Int("on frame inked"), r.Int("on frame samples")) << r.Describe();
  // The model is drawn where the camera puts it either way.
  EXPECT_EQ(r.Int("on samples inked"), r.Int("on samples")) << r.Describe();
  EXPECT_GT(r.Int("on samples"), 0) << r.Describe();
  EXPECT_EQ(r.Int("off frame samples"), r.Int("on frame samples")) << r.Describe();
  EXPECT_EQ(r.Int("off frame inked"), 0) << r.Describe();
  EXPECT_EQ(r.Int("off stray ink"), 0) << r.Describe();
}

}  // namespace

}  // namespace view3d_persp_program_test
