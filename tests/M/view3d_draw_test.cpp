// The 3D window's update and the drawing pass over small projected models: the wireframe drawn into
// an offscreen image where the view maps each edge, the drawing pass's lines in a counting sink (the
// frame, the pen filter, hidden and shadow bodies, pieces without their callback, offsets and clipping,
// a user break, the method kept), and the body drawers' rules (null segments, pen 1 with a pen filter,
// a junction body's attribute records, opening ranges of curved walls).
#include "views3d/view3d_draw.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "M/model_projection.h"
#include "M/view_method_hooks.h"
#include "M/store/env_record.h"
#include "M/store/hidden_line_arrays.h"
#include "M/store/model_arrays.h"
#include "M/store/model_lists.h"
#include "M/store/model_materials.h"
#include "M/store/model_store.h"
#include "M/store/vect_out_opts.h"
#include "M/store/view3d_access.h"
#include "M/store/view_arrays.h"
#include "attributes/attr_layouts.h"
#include "base/user_break.h"
#include "geom/view_projections.h"
#include "plandraw/draw_procs.h"
#include "platform/toolbox/gworld.h"
#include "platform/toolbox/quickdraw.h"
#include "platform/backend/framebuffer.h"
#include "store/cut_test_bodies.h"
#include "views3d/body_edges.h"
#include "views3d/view3d_projection.h"
#include "views3d/view_methods.h"
#include "views3d/view_pass_links.h"
#include "views3d/view_xforms.h"

namespace view3d_draw_test {

namespace {

using namespace cut_test_bodies;

struct SinkLine {
  int16_t pen, layer;
  double x1, y1, x2, y2;
  int32_t elemId;
};
std::vector<SinkLine> gLines;
int16_t gStopAfter = -1;

int16_t CountLine(void*, Line* rec, double x1, double y1, double x2, double y2) {
  gLines.push_back(SinkLine{OutLinePen(rec), rec->head.layer, x1, y1, x2, y2, CurBodyElemId()});
  if (gStopAfter >= 0 && static_cast<int16_t>(gLines.size()) >= gStopAfter) return -1;
  return 0;
}

int32_t gPieceLines = 0;
int16_t CountPieces(void*, Line*, int16_t*, double, double, double, double, double*, double*) {
  ++gPieceLines;
  return 0;
}

constexpr int16_t kW = 300, kH = 200;

class View3DDraw : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(m3d::InitModelStore(nullptr, nullptr, true), 0);
    ASSERT_EQ(Init3DEnv(), 0);
    ResetEnv3D();
    ResetVectOut3D();
    SetView3DPassHooks(nullptr);
    // The window's hidden-line and shaded drawing runs its passes through the model's projecting
    // drawing, which reaches the 3D views' driver as the program installs it.
    ViewMethodProcs methods{};
    methods.runHiddenDriver = RunHiddenDriver3D;
    SetViewMethodProcs(&methods);
    ClearInterrupted();
    SetView3DImageRect(0, 0, kH, kW);
    SetView3DMethod(10);
    gLines.clear();
    gStopAfter = -1;
  }
  void TearDown() override {
    SetView3DPassHooks(nullptr);
    SetViewMethodProcs(nullptr);
    ClearInterrupted();
    ResetEnv3D();
    m3d::ReleaseModelStore();
  }
  // The model projected and the view fitted to a kW x kH image.
  static void Project() {
    ASSERT_EQ(ProcessModel3D(false, false), 0);
    SetUpModelView(kW, kH, true, false, false);
  }
  static int16_t Pass(int16_t penFilter = 0, const Box* clip = nullptr, double xOff = 0, double yOff = 0,
                      bool pieces = false) {
    gLines.clear();
    return DrawView3D(clip, false, xOff, yOff, false, 1, penFilter, CountLine, nullptr, nullptr, pieces, false,
                      false, false, false);
  }
  static void SetBodyStatus(int32_t body, uint16_t status) {
    ModelBody* b = nullptr;
    GetBody(&b, body);
    b->status = status;
  }
  static void SetBodyType(int32_t body, int16_t type) {
    ModelBody* b = nullptr;
    GetBody(&b, body);
    b->type = type;
  }
};

// ---- The window ----

class View3DWindow : public View3DDraw {
 protected:
  void SetUp() override {
    View3DDraw::SetUp();
    ASSERT_TRUE(tb::StartScreen(320, 240));
    tb::InitGraf(nullptr);
    tb::GetGWorld(&savedPort_, &savedDevice_);
    const tb::Rect bounds{0, 0, kH, kW};
    ASSERT_EQ(tb::NewGWorld(&world_, 32, &bounds, nullptr, nullptr, 0), tb::noErr);
    tb::SetGWorld(world_, nullptr);
    tb::EraseRect(&bounds);
    InitDrawProcs();
  }
  void TearDown() override {
    tb::SetGWorld(savedPort_, savedDevice_);
    if (world_ != nullptr) tb::DisposeGWorld(world_);
    tb::StopScreen();
    View3DDraw::TearDown();
  }
  bool Ink(int h, int v) const {
    if (h < 0 || v < 0 || h >= kW || v >= kH) return false;
    const tb::PixMap& pm = **tb::GetGWorldPixMap(world_);
    const auto* row = reinterpret_cast<const uint8_t*>(pm.baseAddr) + static_cast<size_t>(v) * (pm.rowBytes & 0x3FFF);
    return !(row[4 * h + 1] == 0xFF && row[4 * h + 2] == 0xFF && row[4 * h + 3] == 0xFF);
  }
  bool InkNear(int h, int v) const {
    for (int dv = -1; dv <= 1; ++dv) {
      for (int dh = -1; dh <= 1; ++dh) {
        if (Ink(h + dh, v + dv)) return true;
      }
    }
    return false;
  }
  static tb::Point PixOf(Coord3D p) {
    ProjCoord3DVis(&p.x, &p.y, &p.z);
    int16_t h = 0, v = 0;
    ModelToPix(&h, &v, p.x, p.y);
    return tb::Point{v, h};
  }
  tb::GWorldPtr world_ = nullptr;
  tb::CGrafPtr savedPort_ = nullptr;
  tb::GDHandle savedDevice_ = nullptr;
};

double SegDist(double ph, double pv, tb::Point a, tb::Point b) {
  const double dh = b.h - a.h, dv = b.v - a.v, len2 = dh * dh + dv * dv;
  double t = len2 > 0 ? ((ph - a.h) * dh + (pv - a.v) * dv) / len2 : 0;
  t = std::fmax(0, std::fmin(1, t));
  return std::hypot(ph - (a.h + t * dh), pv - (a.v + t * dv));
}

TEST_F(View3DWindow, TheWireframeInksEveryEdgeOfTheCubeWhereTheViewMapsIt) {
  const Mesh cube = BoxMesh(0, 0, 0, 1, 1, 1);
  AddMesh(cube);
  Project();
  ASSERT_EQ(UpdateView3DWindow(32, false, true), 0);
  std::vector<std::pair<tb::Point, tb::Point>> segs;
  for (const auto& e : cube.edges) {
    const Coord3D a = cube.verts[static_cast<size_t>(e[0])], b = cube.verts[static_cast<size_t>(e[1])];
    const Coord3D mid{(a.x + b.x) / 2, (a.y + b.y) / 2, (a.z + b.z) / 2};
    const tb::Point m = PixOf(mid);
    EXPECT_TRUE(InkNear(m.h, m.v)) << "edge " << e[0] << "-" << e[1] << " at " << m.h << "," << m.v;
    segs.emplace_back(PixOf(a), PixOf(b));
  }
  ASSERT_EQ(segs.size(), 12u);
  // The middle of a face, away from every drawn edge, stays background.
  const tb::Point top = PixOf(Coord3D{0.5, 0.5, 1});
  const tb::Point side = PixOf(Coord3D{0.5, 0, 0.5});
  const tb::Point probe{static_cast<int16_t>((top.v + side.v) / 2), static_cast<int16_t>((top.h + side.h) / 2)};
  double nearest = 1e9;
  for (const auto& s : segs) nearest = std::fmin(nearest, SegDist(probe.h, probe.v, s.first, s.second));
  if (nearest > 3) {
    EXPECT_FALSE(InkNear(probe.h, probe.v)) << probe.h << "," << probe.v;
  }
  const tb::Point centre = PixOf(Coord3D{0.5, 0.5, 0.5});
  nearest = 1e9;
  for (const auto& s : segs) nearest = std::fmin(nearest, SegDist(centre.h, centre.v, s.first, s.second));
  if (nearest > 3) {
    EXPECT_FALSE(InkNear(centre.h, centre.v));
  }
}

// A box of a material whose fill has horizontal lines 0.25 apart in pen 1 (the pen this test's
// window has a colour of), mapped from its corner, seen from the front.
void HatchedBoxFromTheFront() {
  m3d::UmatRec mat{};
  std::strcpy(mat.name, "hatched");
  mat.fillPen = 1;
  std::vector<char> rec(sizeof(FillRec) + sizeof(HatchLine), 0);
  FillRec f{};
  f.head.length = static_cast<int32_t>(rec.size());
  f.hSpac = 0.25;
  f.hLineNumb = 1;
  HatchLine line{};
  line.lFreq = 1.0;
  std::memcpy(rec.data(), &f, sizeof f);
  std::memcpy(rec.data() + sizeof f, &line, sizeof line);
  const int16_t fill = m3d::AddUFILFromFill(1, rec.data(), static_cast<int32_t>(rec.size()));
  ASSERT_GT(fill, 0);
  mat.fill = static_cast<int16_t>(-fill);
  const int16_t material = m3d::AddUMAT(&mat);
  Mesh m = BoxMesh(0, 0, 0, 2, 1, 2);
  for (Face& face : m.faces) face.material = material;
  const int32_t b = AddMesh(m);
  ModelBext* bx = nullptr;
  GetBext(&bx, b);
  bx->wrap = 2;
  bx->coorRef[0] = 1, bx->coorRef[1] = 2, bx->coorRef[2] = 3, bx->coorRef[3] = 5;
  const Coord3D eye{1, -100, 1}, target{1, 0, 1};
  SetViewProj(kProjParallel, &eye, 0.0f, &target, 0.0f, 60.0, nullptr);
}

// The hidden-line window with the hatch option and the merged polygons lays the material's hatch over
// the faces: ink inside the front face, where the hidden lines alone leave none.
TEST_F(View3DWindow, TheHiddenLineWindowLaysTheMaterialHatchOverTheFaces) {
  InstallView3DPasses();
  HatchedBoxFromTheFront();
  Project();
  SetView3DMethod(14);
  auto interiorInk = [&] {
    const tb::Point a = PixOf(Coord3D{0, 0, 0}), b = PixOf(Coord3D{2, 0, 2});
    int ink = 0;
    for (int v = std::min(a.v, b.v) + 4; v <= std::max(a.v, b.v) - 4; ++v) {
      for (int h = std::min(a.h, b.h) + 4; h <= std::max(a.h, b.h) - 4; ++h) ink += Ink(h, v) ? 1 : 0;
    }
    return ink;
  };
  ASSERT_EQ(UpdateView3DWindow(32, false, true), 0);
  EXPECT_EQ(interiorInk(), 0) << "the hidden lines alone";
  const tb::Rect bounds{0, 0, kH, kW};
  tb::EraseRect(&bounds);
  SetView3DFlags(static_cast<uint16_t>(GetView3DFlags() | kViewMethodOpt));
  SetViewAuxFlag(true);
  m3d::SetModelSlot(kVectHiddenSlot, 0);
  ASSERT_EQ(UpdateView3DWindow(32, false, true), 0);
  EXPECT_EQ(m3d::GetModelSlot(kMergePgonSlot), m3d::kSlotComplete);
  EXPECT_GT(interiorInk(), 20) << "hatch lines across the face";
  SetViewAuxFlag(false);
}

TEST_F(View3DWindow, AModelWithoutBodiesDrawsNothingAndAnswers0) {
  Project();
  ASSERT_EQ(UpdateView3DWindow(32, false, true), 0);
  int ink = 0;
  for (int v = 0; v < kH; ++v) {
    for (int h = 0; h < kW; ++h) ink += Ink(h, v);
  }
  EXPECT_EQ(ink, 0);
}

TEST_F(View3DWindow, AUserBreakAnswers1111AndEndsTheInterruptibleOperation) {
  AddMesh(BoxMesh(0, 0, 0, 1, 1, 1));
  Project();
  const int16_t nesting = GetInterruptibleNesting();
  SetInterrupted();
  EXPECT_EQ(UpdateView3DWindow(32, false, true), -1111);
  EXPECT_EQ(GetInterruptibleNesting(), nesting);
}

// ---- The drawing pass ----

TEST_F(View3DDraw, TheWireframePassOutputsEachEdgeOnceWithTheBodysPen) {
  Mesh a = BoxMesh(0, 0, 0, 1, 1, 1);
  Mesh b = BoxMesh(3, 0, 0, 4, 1, 1);
  b.colour = 2;
  AddMesh(a);
  AddMesh(b);
  Project();
  ASSERT_EQ(Pass(), 0);
  EXPECT_EQ(gLines.size(), 24u);
  // Pen filter 2: only the second cube's lines.
  ASSERT_EQ(Pass(2), 0);
  ASSERT_EQ(gLines.size(), 12u);
  for (const SinkLine& l : gLines) EXPECT_EQ(l.pen, 2);
  // Each line lies where the projection puts the model's edges: nearer the second cube's projected
  // centre than the first's.
  double x = 3.5, y = 0.5, z = 0.5, fx = 0.5, fy = 0.5, fz = 0.5;
  ProjCoord3DVis(&x, &y, &z);
  ProjCoord3DVis(&fx, &fy, &fz);
  for (const SinkLine& l : gLines) EXPECT_LT(std::hypot(l.x1 - x, l.y1 - y), std::hypot(l.x1 - fx, l.y1 - fy));
}

// A perspective with the view frame asked for (view flag 0x2): with no bodies the pass outputs the
// frame's four sides in pen 1 and answers 0; with a body the frame comes besides its edges, also in
// pieces mode without the pieces callback (which draws no edge); a pen filter other than 0 or 1
// leaves the frame out, and so does the view flag cleared.
TEST_F(View3DDraw, ThePerspectivesFrameIsDrawnAloneWithoutBodiesAndNotForAnotherPen) {
  View3DProjection persp{};
  persp.code = kPerspViewCode;
  persp.eye[0] = 10;
  persp.eye[1] = -10;
  persp.eye[2] = 1.6;
  persp.direction = 315;
  persp.persp[0] = 60;
  SetView3DProjection(persp);
  ASSERT_EQ(CurView3DState()->proj.kind, kProjPersp);
  SetViewOpt02(true);
  Project();
  double fx = 0, fy = 0;
  CalcViewFrameSize(&CurView3DState()->proj, kW, kH, &fx, &fy);
  ASSERT_GT(fx, 0);
  ASSERT_GT(fy, 0);
  for (int16_t filter : {0, 1}) {
    SCOPED_TRACE(filter);
    ASSERT_EQ(Pass(filter), 0);
    ASSERT_EQ(gLines.size(), 4u);
    for (const SinkLine& l : gLines) {
      EXPECT_EQ(l.pen, 1);
      // Each side runs along the frame's border: one coordinate stays at its half size.
      const bool vertical = l.x1 == l.x2;
      if (vertical) {
        EXPECT_DOUBLE_EQ(std::fabs(l.x1), fx);
        EXPECT_DOUBLE_EQ(std::fabs(l.y1 - l.y2), 2 * fy);
      } else {
        EXPECT_DOUBLE_EQ(std::fabs(l.y1), fy);
        EXPECT_DOUBLE_EQ(std::fabs(l.x1 - l.x2), 2 * fx);
      }
    }
  }
  ASSERT_EQ(Pass(2), 0);
  EXPECT_EQ(gLines.size(), 0u) << "pen filter 2: no frame";
  // A cube in pen 3 in the view: its twelve edges beside the frame; in pieces mode without the
  // pieces callback only the frame; with pen filter 3 only the cube.
  Mesh cube = BoxMesh(0, 0, 0, 1, 1, 1);
  cube.colour = 3;
  AddMesh(cube);
  Project();
  const auto count = [](int16_t pen) {
    return std::count_if(gLines.begin(), gLines.end(), [pen](const SinkLine& l) { return l.pen == pen; });
  };
  ASSERT_EQ(Pass(), 0);
  EXPECT_EQ(count(1), 4);
  EXPECT_EQ(count(3), 12);
  EXPECT_EQ(gLines.size(), 16u);
  ASSERT_EQ(Pass(0, nullptr, 0, 0, true), 0);
  EXPECT_EQ(count(1), 4) << "the frame still";
  EXPECT_EQ(gLines.size(), 4u) << "no edges without the pieces callback";
  ASSERT_EQ(Pass(3), 0);
  EXPECT_EQ(count(3), 12);
  EXPECT_EQ(gLines.size(), 12u);
  SetViewOpt02(false);
  ASSERT_EQ(Pass(), 0);
  EXPECT_EQ(count(1), 0) << "no frame asked for";
  EXPECT_EQ(gLines.size(), 12u);
}

TEST_F(View3DDraw, HiddenAndShadowBodiesAreLeftOutAsTheirStatusAndTypeSay) {
  AddMesh(BoxMesh(0, 0, 0, 1, 1, 1));
  AddMesh(BoxMesh(3, 0, 0, 4, 1, 1));
  Project();
  SetBodyStatus(2, 0x0800 | 0x0001);
  ASSERT_EQ(Pass(), 0);
  EXPECT_EQ(gLines.size(), 12u) << "a body with status 0x0800 is never output";
  SetBodyStatus(2, 0x0001);
  SetBodyType(2, m3d::kTypeShadowLines);
  const struct {
    bool shadowsShown;
    int16_t contour;
    size_t lines;
  } cases[] = {{false, 4, 12}, {true, 4, 24}, {true, 2, 24}, {true, 1, 12}, {true, 3, 12}};
  for (const auto& c : cases) {
    SetView3DFlags(c.shadowsShown ? kViewShadowsShown : 0);
    SetVectOut3D(4, c.contour, 2, 2, 2, 3);
    ASSERT_EQ(Pass(), 0);
    EXPECT_EQ(gLines.size(), c.lines) << c.shadowsShown << " " << c.contour;
  }
  // A type-30200 body takes its type from the extension record.
  SetBodyType(2, m3d::kTypeInBext);
  ModelBext* ext = nullptr;
  GetBext(&ext, 2);
  ext->realType = m3d::kTypeShadowLines;
  SetView3DFlags(0);
  ASSERT_EQ(Pass(), 0);
  EXPECT_EQ(gLines.size(), 12u);
}

TEST_F(View3DDraw, OffsetsAreAddedAndTheClipBoxCutsEverySegment) {
  AddMesh(BoxMesh(0, 0, 0, 1, 1, 1));
  Project();
  ASSERT_EQ(Pass(), 0);
  const std::vector<SinkLine> plain = gLines;
  ASSERT_EQ(Pass(0, nullptr, 10, -5), 0);
  ASSERT_EQ(gLines.size(), plain.size());
  for (size_t i = 0; i < plain.size(); ++i) {
    EXPECT_DOUBLE_EQ(gLines[i].x1, plain[i].x1 + 10);
    EXPECT_DOUBLE_EQ(gLines[i].y2, plain[i].y2 - 5);
  }
  // A box over the left half of the drawing.
  Box ext{1e9, 1e9, -1e9, -1e9};
  for (const SinkLine& l : plain) {
    ext.xMin = std::fmin(ext.xMin, std::fmin(l.x1, l.x2)), ext.xMax = std::fmax(ext.xMax, std::fmax(l.x1, l.x2));
    ext.yMin = std::fmin(ext.yMin, std::fmin(l.y1, l.y2)), ext.yMax = std::fmax(ext.yMax, std::fmax(l.y1, l.y2));
  }
  const Box left{ext.xMin - 1, ext.yMin - 1, (ext.xMin + ext.xMax) / 2, ext.yMax + 1};
  ASSERT_EQ(Pass(0, &left), 0);
  EXPECT_GT(gLines.size(), 0u);
  EXPECT_LT(gLines.size(), plain.size());
  for (const SinkLine& l : gLines) {
    EXPECT_LE(std::fmax(l.x1, l.x2), left.xMax + 1e-9);
  }
}

TEST_F(View3DDraw, PiecesGoToTheirCallbackAndWithoutItNoEdgeIsDrawn) {
  AddMesh(BoxMesh(0, 0, 0, 1, 1, 1));
  Project();
  ASSERT_EQ(Pass(0, nullptr, 0, 0, true), 0);
  EXPECT_EQ(gLines.size(), 0u);
  // With a pieces callback the edges go out as lines with their pieces, none edge by edge: one line
  // for each straight line of the picture that the cube's projected edges lie on.
  ASSERT_EQ(Pass(), 0);
  const std::vector<SinkLine> edges = gLines;
  ASSERT_EQ(edges.size(), 12u);
  auto onLine = [](const SinkLine& l, double x, double y) {
    const double dx = l.x2 - l.x1, dy = l.y2 - l.y1;
    return std::fabs(dx * (y - l.y1) - dy * (x - l.x1)) <= 1e-9 * std::hypot(dx, dy);
  };
  int lines = 0;
  for (size_t i = 0; i < edges.size(); ++i) {
    bool seen = false;
    for (size_t j = 0; j < i && !seen; ++j) {
      seen = onLine(edges[j], edges[i].x1, edges[i].y1) && onLine(edges[j], edges[i].x2, edges[i].y2);
    }
    lines += seen ? 0 : 1;
  }
  gLines.clear();
  gPieceLines = 0;
  EXPECT_EQ(DrawView3D(nullptr, false, 0, 0, false, 1, 0, CountLine, CountPieces, nullptr, true, false, false, false,
                       false),
            0);
  EXPECT_EQ(gLines.size(), 0u);
  EXPECT_EQ(gPieceLines, lines);
}

TEST_F(View3DDraw, ANegativeLineResultEndsTheBodyButNotThePass) {
  AddMesh(BoxMesh(0, 0, 0, 1, 1, 1));
  AddMesh(BoxMesh(3, 0, 0, 4, 1, 1));
  Project();
  gStopAfter = 1;
  gLines.clear();
  ASSERT_EQ(DrawView3D(nullptr, false, 0, 0, false, 1, 0, CountLine, nullptr, nullptr, false, false, false, false,
                       false),
            0);
  // The first body stopped at its first line; the second gets its first line too and stops.
  EXPECT_EQ(gLines.size(), 2u);
}

// A model whose processing was dropped (or never ran) is projected by the pass first, as the window's
// update does; a user break answers -1111.
TEST_F(View3DDraw, AUserBreakAnswers1111AndAModelNotProjectedIsProjectedFirst) {
  AddMesh(BoxMesh(0, 0, 0, 1, 1, 1));
  ASSERT_EQ(m3d::GetModelSlot(3), m3d::kSlotAbsent);
  EXPECT_EQ(Pass(), 0) << "not projected yet";
  EXPECT_EQ(m3d::GetModelSlot(3), m3d::kSlotComplete);
  EXPECT_GT(gLines.size(), 0u) << "the box drawn";
  Project();
  const int16_t nesting = GetInterruptibleNesting();
  SetInterrupted();
  EXPECT_EQ(Pass(), -1111);
  EXPECT_EQ(GetInterruptibleNesting(), nesting);
  ClearInterrupted();
  EXPECT_EQ(Pass(), 0);
}

int16_t gMethodInPass = 0;
int32_t gPolyPasses = 0;

TEST_F(View3DDraw, ThePolygonOutputOfAHiddenLineViewLeavesTheViewsMethodAsItWas) {
  AddMesh(BoxMesh(0, 0, 0, 1, 1, 1));
  Project();
  View3DPassHooks hooks{};
  hooks.runViewPasses = [](int16_t, int16_t, bool, bool, const Box*, bool) -> int16_t { return 16; };
  hooks.hPgonsToProcs = [](const Box*, bool, double, double, bool, bool, bool, int16_t, const View3DSink&, bool,
                           bool, int32_t) -> int16_t {
    gMethodInPass = GetView3DMethod();
    ++gPolyPasses;
    return 0;
  };
  SetView3DPassHooks(&hooks);
  // The visible polygons are there, the merge is not: the polygon passes must run.
  m3d::SetModelSlot(kVisiblePgonSlot, m3d::kSlotComplete);
  m3d::SetModelFlag(true);
  SetView3DMethod(14);
  gPolyPasses = 0;
  ASSERT_EQ(Pass(), 0);
  EXPECT_EQ(gPolyPasses, 1);
  EXPECT_EQ(gMethodInPass, 16) << "the pass draws the polygon output";
  EXPECT_EQ(GetView3DMethod(), 14) << "the view keeps its method";
}

// ---- The body drawers ----

TEST_F(View3DDraw, ANullSegmentIsNotOutputByThePassDrawers) {
  Mesh m;
  m.verts = {Coord3D{0, 0, 0}, Coord3D{0, 0, 0.000001}, Coord3D{1, 0, 0}};
  m.edges = {{0, 1}, {0, 2}};
  AddMesh(m);
  Project();
  ASSERT_EQ(Pass(), 0);
  EXPECT_EQ(gLines.size(), 1u) << "only the edge of some length";
}

TEST_F(View3DDraw, Pen1ForEverythingWithAPenFilterOtherThan1DrawsNothing) {
  Mesh m = BoxMesh(0, 0, 0, 1, 1, 1);
  m.colour = 2;
  AddMesh(m);
  Project();
  SetViewOpt08(true);
  ASSERT_EQ(Pass(2), 0);
  EXPECT_EQ(gLines.size(), 0u);
  ASSERT_EQ(Pass(1), 0);
  EXPECT_EQ(gLines.size(), 12u);
  for (const SinkLine& l : gLines) EXPECT_EQ(l.pen, 1);
}

TEST_F(View3DDraw, AJunctionBodysLineTakesTheLayerOfTheAttributeRecordItNames) {
  for (int i = 0; i < 8; ++i) AddMesh(BoxMesh(i * 2.0, 0, 0, i * 2.0 + 1, 1, 1));
  Project();
  // Attribute record 7 holds layer 42; the attribute sets are readable.
  ModelVoca* v = nullptr;
  GetVoca(&v, 7);
  v->attrWord = 42;
  m3d::SetModelSlot(17, m3d::kSlotComplete);
  // Body 8 becomes a junction body with one hidden-line edge naming record 7.
  ASSERT_EQ(m3d::SizeHEdges(4, 8), 0);
  int32_t firstVert = 0, edge = 0;
  ASSERT_EQ(m3d::AddHEdge(3, 8, 0, 0, 0, 2, 1, 0, -7, &firstVert, &edge), 0);
  m3d::UBodyRec* u = nullptr;
  m3d::GetUBody(&u, 8);
  u->hEdgeFirst = u->hEdgeLast = edge;
  u->hVertFirst = firstVert;
  u->hVertLast = firstVert + 1;
  gLines.clear();
  HLineBodyToProc(8, m3d::kTypeNoBox, true, false, nullptr, 0, 0, 0, CountLine, nullptr, false, false);
  ASSERT_EQ(gLines.size(), 1u);
  EXPECT_EQ(gLines[0].layer, 42);
  EXPECT_EQ(gLines[0].pen, 3);
}

TEST_F(View3DDraw, AnOpeningRangeHoldsAnEdgeOnlyWithBothEnds) {
  const std::vector<OpeningRange> ranges = {OpeningRange{6.0, 6.3, 0, 3, 77, 1, 0},
                                            OpeningRange{1.0, 2.0, 0, 2, 88, 0, 0}};
  // A curved wall's edge at angles -0.1 and 0.1: -0.1 is raised to 2 pi - 0.1 and lies in the range,
  // 0.1 does not: the edge keeps the wall's id (0 here).
  const Coord3D a{-0.1, 0, 1}, b{0.1, 0, 1};
  EXPECT_EQ(FindOpeningRange(&a, &b, &ranges), 0);
  const Coord3D c{-0.1, 0, 1}, d{-0.05, 0, 1};
  EXPECT_EQ(FindOpeningRange(&c, &d, &ranges), 77);
  // A straight wall's range: both ends within the length and the heights.
  const Coord3D e{1.2, 0, 0.5}, f{1.8, 0, 1.5};
  EXPECT_EQ(FindOpeningRange(&e, &f, &ranges), 88);
  const Coord3D g{1.2, 0, 0.5}, h{1.8, 0, 2.5};
  EXPECT_EQ(FindOpeningRange(&g, &h, &ranges), 0) << "above the opening";
  // A wall the plan does not hold has no ranges: the load fails and lists none.
  std::vector<OpeningRange> loaded = ranges;
  Coord3D origin{}, dir{};
  EXPECT_EQ(LoadOpeningRanges(1, &origin, &dir, &loaded), -1111);
  EXPECT_TRUE(loaded.empty());
}

TEST_F(View3DDraw, ThePenOfAnOutputLineAndItsReset) {
  InitOutLineRec(OutLineRec(), 5);
  EXPECT_EQ(OutLineRec()->head.layer, 5);
  EXPECT_EQ(OutLineRec()->lineType, 1);
  SetOutPen(255);
  EXPECT_EQ(OutLinePen(OutLineRec()), kNoOutPen);
  SetOutPen(7);
  EXPECT_EQ(OutLinePen(OutLineRec()), 7);
  SetDepthShade(1);
  EXPECT_TRUE(BWDepth3D());
  EXPECT_EQ(ShadeSteps3D(), 36);
  SetDepthShade(8);
  EXPECT_EQ(ShadeSteps3D(), 14);
  SetShadeOutFlags(false, true);
  EXPECT_FALSE(ShadeOutLines());
  EXPECT_TRUE(ShadeOutFills());
  SetShadeOutFlags(true, true);
}

}  // namespace

}  // namespace view3d_draw_test
