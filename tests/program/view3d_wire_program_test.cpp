// The 3D window drawn from the model, tried as a new user would: two parallel walls 4 m apart, a slab
// under them and a roof of several planes over them drawn with their tools; Window > 3D Window, then
// 3D > Wireframe. The window shows ink at the middle of both walls' top and bottom edges and at both
// ends of the roof's ridge, where the view's projection and transform put them, and nothing away from
// the model; View > Zoom In over the left half of the picture moves the ridge's ends to where the new
// transform puts them, and the left end is drawn there. 3D > Mapping Frames then draws each body's
// texture mapping frame (the box of its vertices when it has no mapping of its own) instead of its
// edges.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "M/store/body_build.h"
#include "M/store/model_arrays.h"
#include "database/element_tables.h"
#include "database/record_layouts.h"
#include "platform/backend/headless.h"
#include "platform/toolbox/dialogs.h"
#include "platform/toolbox/windows.h"
#include "program/program_rig.h"
#include "views3d/tex_coords.h"
#include "windows/window_list.h"
#include "windows/window_records.h"
#include "windows/window_updates.h"

namespace view3d_wire_program_test {

namespace {

using e2e::ClickPlan;
using e2e::Finding;
using e2e::Then;

constexpr int16_t kWallTool = 3, kSlabTool = 9, kRoofTool = 11;
constexpr int16_t kWallMethodRef = 1121, kRoofMethodRef = 1129;
constexpr int16_t kRoofLevelsDlg = 1209;
constexpr int16_t k3DMenu = 132, kMappingFramesItem = 8, kWireframeItem = 9;
constexpr int16_t kViewMenu = 133, kZoomInItem = 6;
// The roof's body kind in the model's attribute records.
constexpr int16_t kNewRoofKind = 9;

// The ink of the 3 x 3 pixels around a model point as the 3D window draws it; -1 when it cannot be
// placed.
int64_t InkAtModel(tb::WindowPtr w, double x, double y, double z, tb::Point* at = nullptr) {
  tb::Point p{};
  if (!e2e::Model3DPixel(w, x, y, z, &p)) return -1;
  if (at != nullptr) *at = p;
  const tb::Rect around{static_cast<int16_t>(p.v - 1), static_cast<int16_t>(p.h - 1), static_cast<int16_t>(p.v + 2),
                        static_cast<int16_t>(p.h + 2)};
  return e2e::InkInWindow(w, around);
}

// The ends of the roof's top: among the highest drawn vertices of the roof's bodies (one per roof
// plane), the two farthest apart.
bool RidgeEnds(ModelVert* a, ModelVert* b) {
  std::vector<ModelVert> verts;
  for (int32_t body = 1; body <= GetBodyNum(); ++body) {
    ModelVoca* v = nullptr;
    GetVoca(&v, body);
    if (v->elemType != kNewRoofKind) continue;
    ModelBody* pb = nullptr;
    GetBody(&pb, body);
    const ModelBody rb = *pb;
    // The ends of the body's edges (a body may hold further vertices that no edge draws).
    for (int32_t e = rb.edgeFirst; e <= rb.edgeLast; ++e) {
      ModelEdge* pe = nullptr;
      GetEdge(&pe, e);
      const ModelEdge edge = *pe;
      for (int32_t rel : {edge.v1, edge.v2}) {
        if (rel < 0 || rel > rb.vertLast - rb.vertFirst) continue;
        ModelVert* pv = nullptr;
        GetVert(&pv, rb.vertFirst + rel);
        verts.push_back(*pv);
      }
    }
  }
  if (verts.size() < 2) return false;
  double top = -1e300;
  for (const ModelVert& p : verts) top = std::fmax(top, p.z);
  double best = -1;
  for (const ModelVert& p : verts) {
    if (p.z < top - 1e-6) continue;
    for (const ModelVert& q : verts) {
      if (q.z < top - 1e-6) continue;
      const double d = std::hypot(p.x - q.x, p.y - q.y);
      if (d > best) best = d, *a = p, *b = q;
    }
  }
  return best > 0.01;
}

void NoteWalls(const std::string& key, tb::WindowPtr w) {
  int n = 0;
  const int32_t count = GetElemCount(kWallType, nullptr, false);
  for (int32_t i = 1; i <= count; ++i) {
    const ElemHead* h = GetElemRec(kWallType, i);
    if (h == nullptr || h->state <= 0) continue;
    Wall rec{};
    std::memcpy(&rec, h, sizeof rec);
    ++n;
    const std::string wall = key + " wall " + std::to_string(n);
    // The middle of each outline side's top and bottom edge (the sides along the wall's length).
    for (int k : {0, 2}) {
      const Coord& a = rec.polyCorners[k];
      const Coord& b = rec.polyCorners[(k + 1) % 4];
      const double mx = (a.x + b.x) / 2, my = (a.y + b.y) / 2;
      Finding(wall + " side " + std::to_string(k) + " top", InkAtModel(w, mx, my, rec.bottom + rec.height));
      Finding(wall + " side " + std::to_string(k) + " bottom", InkAtModel(w, mx, my, rec.bottom));
    }
  }
}

void NoteRidge(const std::string& key, tb::WindowPtr w) {
  ModelVert a{}, b{};
  if (!RidgeEnds(&a, &b)) return Finding(key + " no ridge", 1);
  tb::Point pa{}, pb{};
  Finding(key + " ridge a", InkAtModel(w, a.x, a.y, a.z, &pa));
  Finding(key + " ridge b", InkAtModel(w, b.x, b.y, b.z, &pb));
  Finding(key + " ridge a at", std::to_string(pa.h) + "," + std::to_string(pa.v));
  Finding(key + " ridge b at", std::to_string(pb.h) + "," + std::to_string(pb.v));
}

void NoteBeside(const std::string& key, tb::WindowPtr w) {
  // Near the top right corner of the picture, away from the model (which is fitted with a margin).
  const tb::Rect r = GetWinDrawRect(w, 27);
  const tb::Rect corner{static_cast<int16_t>(r.top + 4), static_cast<int16_t>(r.right - 30), static_cast<int16_t>(r.top + 14),
                        static_cast<int16_t>(r.right - 4)};
  Finding(key + " beside", e2e::InkInWindow(w, corner));
}

// Whether a window point lies inside the picture by more than 3 pixels.
bool InPicture(tb::WindowPtr w, tb::Point p) {
  const tb::Rect r = GetWinDrawRect(w, 27);
  return p.h > r.left + 3 && p.h < r.right - 3 && p.v > r.top + 3 && p.v < r.bottom - 3;
}

// The twelve edges of every body's mapping frame as the model gives them (box mappings and bodies
// without a mapping of their own, whose frame is the box of their vertices), in model space.
std::vector<std::pair<Coord3D, Coord3D>> FrameEdges() {
  std::vector<std::pair<Coord3D, Coord3D>> edges;
  for (int32_t body = 1; body <= GetBodyNum(); ++body) {
    ModelBody* pb = nullptr;
    GetBody(&pb, body);
    const ModelBody b = *pb;
    if ((b.status & 0xC800) != 0 || b.vertLast < b.vertFirst) continue;
    int16_t wrap = 0, mapping = 0;
    int32_t refs[4];
    Coord3D o{}, ax{}, ay{}, az{};
    if (m3d::GetBodyCoor(body, &wrap, &mapping, refs) != 0 || wrap == 0 || wrap == 99) {
      ModelVert* pv = nullptr;
      GetVert(&pv, b.vertFirst);
      Coord3D lo{pv->x, pv->y, pv->z}, hi = lo;
      for (int32_t i = b.vertFirst + 1; i <= b.vertLast; ++i) {
        GetVert(&pv, i);
        lo = Coord3D{std::min(lo.x, pv->x), std::min(lo.y, pv->y), std::min(lo.z, pv->z)};
        hi = Coord3D{std::max(hi.x, pv->x), std::max(hi.y, pv->y), std::max(hi.z, pv->z)};
      }
      o = lo, ax = Coord3D{hi.x - lo.x, 0, 0}, ay = Coord3D{0, hi.y - lo.y, 0}, az = Coord3D{0, 0, hi.z - lo.z};
    } else if (GetBodyTexFrame(body, &b, &o, &ax, &ay, &az) != kTexClassBox) {
      continue;
    }
    auto corner = [&](int i) {
      Coord3D p = o;
      if ((i & 1) != 0) p = Coord3D{p.x + ax.x, p.y + ax.y, p.z + ax.z};
      if ((i & 2) != 0) p = Coord3D{p.x + ay.x, p.y + ay.y, p.z + ay.z};
      if ((i & 4) != 0) p = Coord3D{p.x + az.x, p.y + az.y, p.z + az.z};
      return p;
    };
    for (int i = 0; i < 8; ++i) {
      for (int bit = 1; bit < 8; bit <<= 1) {
        if ((i & bit) == 0) edges.push_back({corner(i), corner(i | bit)});
      }
    }
  }
  return edges;
}

double PixSegDist(tb::Point p, tb::Point a, tb::Point b) {
  const double dx = b.h - a.h, dy = b.v - a.v, l2 = dx * dx + dy * dy;
  const double t = l2 > 0 ? std::clamp(((p.h - a.h) * dx + (p.v - a.v) * dy) / l2, 0.0, 1.0) : 0.0;
  return std::hypot(p.h - (a.h + t * dx), p.v - (a.v + t * dy));
}

// Mapping Frames: ink at the middle of every frame edge in the picture; none at the middle of the
// walls' long top edges away from every frame edge (the bodies' edges are not drawn).
void FramesStage() {
  tb::WindowPtr w = FindWin(27);
  if (w == nullptr) return e2e::QuitByMenu();
  Finding("frames 3D window current", CurWin() == w ? 1 : 0);
  const auto edges = FrameEdges();
  std::vector<std::pair<tb::Point, tb::Point>> pixEdges;
  int64_t points = 0, inked = 0;
  for (const auto& [a, b] : edges) {
    tb::Point pa{}, pb{}, mid{};
    if (!e2e::Model3DPixel(w, a.x, a.y, a.z, &pa) || !e2e::Model3DPixel(w, b.x, b.y, b.z, &pb)) continue;
    pixEdges.push_back({pa, pb});
    if (!e2e::Model3DPixel(w, (a.x + b.x) / 2, (a.y + b.y) / 2, (a.z + b.z) / 2, &mid) || !InPicture(w, mid)) continue;
    ++points;
    inked += InkAtModel(w, (a.x + b.x) / 2, (a.y + b.y) / 2, (a.z + b.z) / 2) > 0 ? 1 : 0;
  }
  Finding("frame edge points", points);
  Finding("frame edge points inked", inked);
  int64_t wallPoints = 0, wallInk = 0;
  const int32_t count = GetElemCount(kWallType, nullptr, false);
  for (int32_t i = 1; i <= count; ++i) {
    const ElemHead* h = GetElemRec(kWallType, i);
    if (h == nullptr || h->state <= 0) continue;
    Wall rec{};
    std::memcpy(&rec, h, sizeof rec);
    for (int k : {0, 2}) {
      for (int step = 1; step < 10; ++step) {
        const Coord& a = rec.polyCorners[k];
        const Coord& b = rec.polyCorners[(k + 1) % 4];
        const double s = step / 10.0, x = a.x + s * (b.x - a.x), y = a.y + s * (b.y - a.y);
        const double z = rec.bottom + rec.height;
        tb::Point p{};
        if (!e2e::Model3DPixel(w, x, y, z, &p) || !InPicture(w, p)) continue;
        bool clear = true;
        for (const auto& [ea, eb] : pixEdges) clear = clear && PixSegDist(p, ea, eb) >= 4;
        if (!clear) continue;
        ++wallPoints;
        wallInk += std::max<int64_t>(InkAtModel(w, x, y, z), 0);
      }
    }
  }
  Finding("wall top points off the frames", wallPoints);
  Finding("wall top ink off the frames", wallInk);
  e2e::QuitByMenu();
}

void ZoomedStage() {
  tb::WindowPtr w = FindWin(27);
  if (w == nullptr) return e2e::QuitByMenu();
  NoteRidge("zoomed", w);
  // The ridge's left end, where the zoomed transform puts it, is drawn there.
  ModelVert ra{}, rb{};
  tb::Point pa{}, pb{};
  if (RidgeEnds(&ra, &rb) && e2e::Model3DPixel(w, ra.x, ra.y, ra.z, &pa) && e2e::Model3DPixel(w, rb.x, rb.y, rb.z, &pb)) {
    const ModelVert& l = pa.h < pb.h ? ra : rb;
    Finding("zoomed left ridge", InkAtModel(w, l.x, l.y, l.z));
  }
  if (!e2e::ScriptMenuChoice(k3DMenu, kMappingFramesItem)) return e2e::QuitByMenu();
  e2e::AfterUpdates([] {
    if (CurWin() == FindWin(27)) return FramesStage();
    if (!e2e::Open3DWindowInFront([] { e2e::AfterUpdates(FramesStage); })) e2e::QuitByMenu();
  });
}

// View > Zoom In, then two clicks spanning the left half of the picture.
void ZoomLeftHalf() {
  tb::WindowPtr w = FindWin(27);
  if (w == nullptr) return e2e::QuitByMenu();
  const tb::Rect r = GetWinDrawRect(w, 27);
  const int16_t midH = static_cast<int16_t>((r.left + r.right) / 2);
  // The rectangle spans the left half across and reaches 150 pixels above and below the ridge's
  // left end (which lies in the left half).
  ModelVert ra{}, rb{};
  tb::Point pa{}, pb{};
  if (!RidgeEnds(&ra, &rb) || !e2e::Model3DPixel(w, ra.x, ra.y, ra.z, &pa) || !e2e::Model3DPixel(w, rb.x, rb.y, rb.z, &pb)) {
    return e2e::QuitByMenu();
  }
  const tb::Point left = pa.h < pb.h ? pa : pb;
  Finding("ridge left end in left half", left.h < midH ? 1 : 0);
  const int16_t top = static_cast<int16_t>(std::max<int>(r.top + 20, left.v - 150));
  const tb::Point a = e2e::GlobalOf(w, tb::Point{top, static_cast<int16_t>(r.left + 40)});
  const tb::Point b = e2e::GlobalOf(w, tb::Point{static_cast<int16_t>(top + 300), midH});
  if (!e2e::ScriptMenuChoice(kViewMenu, kZoomInItem)) return e2e::QuitByMenu();
  Then([a, b] {
    e2e::ClickAt(a);
    e2e::Pause(tb::GetDblTime() + 2);
    e2e::MoveTo(b);
    e2e::Pause(2);
    Then([b] {
      e2e::ClickAt(b);
      e2e::Pause(tb::GetDblTime() + 2);
      Then([] { Then(ZoomedStage); });
    });
  });
}

void WireframeStage() {
  tb::WindowPtr w = FindWin(27);
  if (w == nullptr) return e2e::QuitByMenu();
  Finding("3D window current", CurWin() == w ? 1 : 0);
  NoteWalls("wire", w);
  NoteRidge("wire", w);
  NoteBeside("wire", w);
  ZoomLeftHalf();
}

void ChooseWireframe() {
  if (!e2e::ScriptMenuChoice(k3DMenu, kWireframeItem)) return e2e::QuitByMenu();
  Then([] {
    Then([] {
      // A build's report may have come forward: the 3D window is chosen again.
      if (CurWin() == FindWin(27)) return WireframeStage();
      if (!e2e::Open3DWindowInFront(WireframeStage)) e2e::QuitByMenu();
    });
  });
}

void Open3D() {
  Finding("walls", e2e::CountLiveElems(kWallType));
  Finding("slabs", e2e::CountLiveElems(kCeilType));
  Finding("roofs", e2e::CountLiveElems(kNewRoofType));
  if (!e2e::Open3DWindowInFront(ChooseWireframe)) e2e::QuitByMenu();
}

// A roof of several planes over the walls' rectangle, its levels dialog confirmed.
void DrawRoof() {
  if (!e2e::ClickTool(kRoofTool)) return e2e::QuitByMenu();
  Then([] {
    if (!e2e::ClickInfoBoxChoice(kRoofMethodRef, 4)) return e2e::QuitByMenu();
    Then([] {
      tb::AnswerModal(kRoofLevelsDlg, {tb::ClickItem(1)});
      for (Coord p : {Coord{0, 0}, Coord{0, 4}, Coord{6, 4}, Coord{6, 0}, Coord{0, 0}}) ClickPlan(p);
      e2e::AfterModal(kRoofLevelsDlg, 0, [] { Then(Open3D); });
    });
  });
}

void DrawSlab() {
  if (!e2e::ClickTool(kSlabTool)) return e2e::QuitByMenu();
  Then([] {
    for (Coord p : {Coord{0, 0}, Coord{6, 0}, Coord{6, 4}, Coord{0, 4}, Coord{0, 0}}) ClickPlan(p);
    Then(DrawRoof);
  });
}

// Two walls 6 m long, along y = 0 and y = 4.
void DrawWalls() {
  if (!e2e::ClickTool(kWallTool)) return e2e::QuitByMenu();
  Then([] {
    if (!e2e::ClickInfoBoxChoice(kWallMethodRef, 1)) return e2e::QuitByMenu();
    Then([] {
      if (!ClickPlan({0, 0}) || !ClickPlan({6, 0})) return e2e::QuitByMenu();
      e2e::Pause(tb::GetDblTime() + 1);
      Then([] {
        if (!ClickPlan({0, 4}) || !ClickPlan({6, 4})) return e2e::QuitByMenu();
        e2e::Pause(tb::GetDblTime() + 1);
        Then(DrawSlab);
      });
    });
  });
}

class View3DWireProgram : public e2e::ProgramTest {};

TEST_F(View3DWireProgram, TheWireframeShowsTheWallsSlabAndRoofWhereTheViewMapsThem) {
  const e2e::RunResult r = Run(DrawWalls);
  EXPECT_TRUE(r.exited && r.exitStatus == 0) << r.Describe();
  ASSERT_EQ(r.Int("walls"), 2) << r.Describe();
  ASSERT_EQ(r.Int("slabs"), 1) << r.Describe();
  ASSERT_GE(r.Int("roofs"), 1) << "a roof element per plane\n" << r.Describe();
  EXPECT_EQ(r.Int("3D window current"), 1) << r.Describe();
  // Every long edge of both walls, the far wall's bottom edge among them, is drawn.
  for (int wall : {1, 2}) {
    for (int side : {0, 2}) {
      for (const char* level : {"top", "bottom"}) {
        const std::string key =
            "wire wall " + std::to_string(wall) + " side " + std::to_string(side) + " " + level;
        EXPECT_GT(r.Int(key), 0) << key << "\n" << r.Describe();
      }
    }
  }
  ASSERT_FALSE(r.Has("wire no ridge")) << r.Describe();
  EXPECT_GT(r.Int("wire ridge a"), 0) << r.Describe();
  EXPECT_GT(r.Int("wire ridge b"), 0) << r.Describe();
  EXPECT_EQ(r.Int("wire beside"), 0) << "nothing is drawn away from the model\n" << r.Describe();
  // Zoomed into the left half: the ridge ends move where the new transform puts them, and are drawn
  // there (an end outside the window is not looked at).
  ASSERT_FALSE(r.Has("zoomed no ridge")) << r.Describe();
  ASSERT_EQ(r.Int("ridge left end in left half"), 1) << r.Describe();
  EXPECT_NE(r.Get("zoomed ridge a at"), r.Get("wire ridge a at")) << r.Describe();
  EXPECT_NE(r.Get("zoomed ridge b at"), r.Get("wire ridge b at")) << r.Describe();
  EXPECT_GT(r.Int("zoomed left ridge"), 0) << r.Describe();
  // Mapping Frames draws the frames, not the edges.
  EXPECT_EQ(r.Int("frames 3D window current"), 1) << r.Describe();
  EXPECT_GE(r.Int("frame edge points"), 6) << r.Describe();
  EXPECT_EQ(r.Int("frame edge points inked"), r.Int("frame edge points")) << r.Describe();
  EXPECT_GE(r.Int("wall top points off the frames"), 3) << r.Describe();
  EXPECT_EQ(r.Int("wall top ink off the frames"), 0) << r.Describe();
}

}  // namespace

}  // namespace view3d_wire_program_test
