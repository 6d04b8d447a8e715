// The targets of the 3D vector output over small projected models (a cube and a wall-like slab): the
// shade colours, the picture scale and its clamped coordinates, pieces of no stretch, the plotter's
// millimetres, refused stretches and model-corner origin, the printer's polygon fills, the section
// targets' element filter and the symbol target's options restored after a failed run.
#include "views3d/output/vect_out.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "M/model_projection.h"
#include "M/store/env_record.h"
#include "M/store/model_store.h"
#include "M/store/vect_out_opts.h"
#include "M/store/view3d_access.h"
#include "base/dyn_arrays.h"
#include "base/user_break.h"
#include "database/plan_db.h"
#include "library/out2d_collector.h"
#include "plandraw/draw_procs.h"
#include "plandraw/plot_sinks.h"
#include "platform/toolbox/memory.h"
#include "store/cut_test_bodies.h"
#include "views3d/output/sect_polys.h"
#include "views3d/view3d_draw.h"
#include "views3d/view_xforms.h"

namespace vect_out_test {

namespace {

using namespace cut_test_bodies;

// Pixel size of the view image. SetUp and Project both use it and have to agree; the image
// rectangle takes the height before the width.
constexpr int16_t kW = 300, kH = 200;

// ---- Shade colours ----

TEST(ShadeColour, TheEntryOfMaterialAndLevelTheLastBeyondTheTableBlackBelowIt) {
  // The table is laid out by hand. An entry is four 16-bit words, so 8 bytes, and entries count
  // from 1, so 30 of them need 31 slots with slot 0 left clear.
  DynArr table{};
  table.elemSize = 8;
  table.step = 16;
  // Two materials of 15 shades: entry i holds red = i, green = 2 i, blue = 3 i.
  table.capacity = 31;
  table.hdl = tb::NewHandleClear(31 * 8);
  ASSERT_NE(table.hdl, nullptr);
  for (int32_t i = 1; i <= 30; ++i) {
    const uint16_t words[4] = {static_cast<uint16_t>(i), static_cast<uint16_t>(2 * i), static_cast<uint16_t>(3 * i), 0};
    std::memcpy(*table.hdl + i * 8, words, sizeof words);
  }
  table.count = 30;
  struct Case {
    int16_t material, level;
    uint16_t red;  // 0: black
  };
  const Case cases[] = {
      {1, 0, 1},   // 15 (1 - 1) + 0 + 1
      {1, 14, 15}, // the last shade of material 1
      {2, 3, 19},  // 15 + 3 + 1
      {3, 5, 30},  // beyond the table: the last entry
      {0, 0, 0},   // index -14: black
      {1, -2, 0},  // index -1: black
  };
  for (const Case& c : cases) {
    // The 9s are a marker: no case expects red 9, so a call that leaves the colour untouched
    // fails, also where black is expected.
    tb::RGBColor rgb{9, 9, 9};
    GetShadeColor(&table, c.material, c.level, &rgb);
    EXPECT_EQ(rgb.red, c.red) << c.material << "/" << c.level;
    // Green and blue are derived from the expected red, as the table was filled: material 2, level
    // 3 picks entry 19, which holds 19, 38, 57. Black fits the same rule with 0.
    EXPECT_EQ(rgb.green, 2 * c.red) << c.material << "/" << c.level;
    EXPECT_EQ(rgb.blue, 3 * c.red) << c.material << "/" << c.level;
  }
  tb::RGBColor rgb{9, 9, 9};
  // The 30 entries stay in memory and just the count says the table is empty. Material 1, level 0
  // would otherwise find entry 1 with red 1.
  table.count = 0;
  GetShadeColor(&table, 1, 0, &rgb);
  EXPECT_EQ(rgb.red, 0) << "an empty table gives black";
  tb::DisposeHandle(table.hdl);
}

// Truncation is towards zero, so -12.9 gives -12 where rounding down would give -13. The limits
// are symmetric, with -32767 and not -32768 at the low end, and a NaN becomes 0.
TEST(PictCoord, TruncatedAndClampedKeepingTheSign) {
  EXPECT_EQ(PictCoord3D(12.9), 12);
  EXPECT_EQ(PictCoord3D(-12.9), -12);
  EXPECT_EQ(PictCoord3D(40000), 32767);
  EXPECT_EQ(PictCoord3D(-40000), -32767) << "a point far left stays left";
  EXPECT_EQ(PictCoord3D(std::nan("")), 0);
}

// ---- The targets over a model ----

struct PlotLog {
  std::vector<std::array<double, 4>> lines;
  std::vector<int16_t> pensAsked;
  int32_t refuseAfter = -1;  // the plotter refuses the line with this number (0-based); -1 none
  // One entry per polygon, its points counted from 0 because the unused slot 0 is dropped.
  std::vector<std::vector<Coord>> polys;
};
// The fake sinks get no context argument, so they write to this global. SetUp replaces it, which
// also clears refuseAfter.
PlotLog gPlot;

bool FakeActivePen(int16_t pen, double) {
  gPlot.pensAsked.push_back(pen);
  return true;
}
int16_t FakePlotLine(double x1, double y1, double x2, double y2) {
  const int32_t n = static_cast<int32_t>(gPlot.lines.size());
  gPlot.lines.push_back({x1, y1, x2, y2});
  return gPlot.refuseAfter >= 0 && n >= gPlot.refuseAfter ? 1 : 0;
}
// Both arrays count from 1 behind an unused slot 0. ends[contours] is the number of the last
// point: for one contour with ends {0, 4} it reads 4 and copies points 1 to 4. The copy lets the
// test look at them after the handles are gone.
int16_t FakePlotPolygon(int32_t contours, tb::Handle points, tb::Handle ends, int16_t) {
  int32_t last = 0;
  std::memcpy(&last, *ends + contours * 4, 4);
  std::vector<Coord> pts(static_cast<size_t>(last));
  std::memcpy(pts.data(), *points + sizeof(Coord), pts.size() * sizeof(Coord));
  gPlot.polys.push_back(pts);
  return 0;
}

// Each test starts with an empty model store, reset 3D settings and a fake plotter. A test adds
// its meshes, calls Project and then runs a target; the settings and sinks are global, so TearDown
// has to put them back.
class VectOut : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(m3d::InitModelStore(nullptr, nullptr, true), 0);
    ASSERT_EQ(Init3DEnv(), 0);
    ResetEnv3D();
    ResetVectOut3D();
    SetView3DPassHooks(nullptr);
    ClearInterrupted();
    SetView3DImageRect(0, 0, kH, kW);
    SetView3DMethod(10);
    gPlot = PlotLog{};
    PlotSinks sinks{};
    sinks.activePen = FakeActivePen;
    sinks.plotLine = FakePlotLine;
    sinks.plotPolygon = FakePlotPolygon;
    SetPlotSinks(sinks);
  }
  // Runs also when a test stops at a failed ASSERT, so a sink or an element filter set by that
  // test does not reach the next one. The model store goes last.
  void TearDown() override {
    ResetPlotSinks();
    SetView3DPassHooks(nullptr);
    SectElemFilter() = 0;
    ClearInterrupted();
    ResetEnv3D();
    m3d::ReleaseModelStore();
  }
  // Call it after the meshes are added and before a target or PassLines is run: it processes the
  // model and then fits the view to the kW x kH image.
  static void Project() {
    ASSERT_EQ(ProcessModel3D(false, false), 0);
    SetUpModelView(kW, kH, true, false, false);
  }
  // The lines the plain pass gives, as a reference.
  static std::vector<std::array<double, 4>> PassLines() {
    std::vector<std::array<double, 4>> out;
    // The lambda captures nothing; the vector reaches it as the context pointer, the last
    // argument. Returning 0 lets the pass go on. Offsets are 0 and there is no clip box, so these
    // are the unshifted view coordinates that other targets are compared with.
    DrawView3D(nullptr, false, 0, 0, false, 1, 0,
               [](void* ctx, Line*, double x1, double y1, double x2, double y2) -> int16_t {
                 static_cast<std::vector<std::array<double, 4>>*>(ctx)->push_back({x1, y1, x2, y2});
                 return 0;
               },
               nullptr, nullptr, false, false, false, false, false, &out);
    return out;
  }
};

TEST_F(VectOut, ThePictureScaleIsPointsPerMetreAtTheDrawingScaleAndItsHeightTheBoxs) {
  AddMesh(BoxMesh(0, 0, 0, 1, 1, 1));
  Project();
  const Box box{-2, -1, 3, 4};
  // Scale and height are globals that outlive a call, so they are zeroed first; a value left by an
  // earlier picture cannot satisfy the checks.
  PictScale3D() = 0;
  PictHeight3D() = 0;
  EXPECT_FALSE(PutView3DToPict(45, 100, &box, false));
  // A metre is 72 / 0.0254 = 2834.6457 points, and at 1:100 that is 28.3465. The height is yMax -
  // yMin = 4 - (-1) = 5.
  EXPECT_NEAR(PictScale3D(), 28.346456692913, 1e-12);
  EXPECT_DOUBLE_EQ(PictHeight3D(), 5.0);
}

TEST_F(VectOut, APictureFileWrittenFirstScalesAsThePictureDoes) {
  AddMesh(BoxMesh(0, 0, 0, 1, 1, 1));
  Project();
  // The file target has no scale argument and takes the current drawing scale, so this must be set
  // before the call. At 1:50 the result is 2834.6457 / 50 = 56.69 points per metre.
  CurDrawScale().denom = 50;
  const Box box{0, 0, 2, 3};
  PictScale3D() = 0;
  PictHeight3D() = 0;
  EXPECT_FALSE(PutView3DToPictFile(45, &box, false));
  EXPECT_NEAR(PictScale3D(), kPictPointsPerMetre / 50, 1e-9) << "not the 0 a copy never made would leave";
  EXPECT_DOUBLE_EQ(PictHeight3D(), 3.0);
}

TEST_F(VectOut, PiecesWithoutAStretchDrawNothing) {
  Line rec{};
  InitOutLineRec(&rec, 1);
  int16_t count = 0;
  // The arrays do hold a full stretch from 0 to 1, so a plotter target that ignored the count of 0
  // would show up in the log. Nothing to draw counts as success, not as a refusal.
  double tb0[1] = {0}, te0[1] = {1};
  EXPECT_EQ(PlotPieces3D(nullptr, &rec, &count, 0, 0, 1, 1, tb0, te0), 0);
  EXPECT_EQ(PictPieces3D(nullptr, &rec, &count, 0, 0, 1, 1, tb0, te0), 0);
  EXPECT_TRUE(gPlot.lines.empty());
}

TEST_F(VectOut, ThePlotterPiecesStopAtTheFirstRefusedStretch) {
  Line rec{};
  InitOutLineRec(&rec, 1);
  SetOutPen(3);
  std::memcpy(&rec, OutLineRec(), 1);
  int16_t count = 3;
  // Begin and end are fractions along the line from (0, 0) to (1, 2) metres. Stretch 0 ends at
  // 0.2, which is (0.2, 0.4) m or (200, 400) mm; stretch 1 begins at 0.4, which is (400, 800) mm.
  double tBeg[3] = {0.0, 0.4, 0.8}, tEnd[3] = {0.2, 0.6, 1.0};
  gPlot.refuseAfter = 1;
  // The sink answers 1 for the second stretch, and the target turns that into -1111 and gives up
  // the rest.
  EXPECT_EQ(PlotPieces3D(nullptr, &rec, &count, 0, 0, 1, 2, tBeg, tEnd), -1111);
  ASSERT_EQ(gPlot.lines.size(), 2u) << "the third stretch is not sent";
  // The stretches in millimetres.
  EXPECT_NEAR(gPlot.lines[0][2], 200, 1e-9);
  EXPECT_NEAR(gPlot.lines[0][3], 400, 1e-9);
  EXPECT_NEAR(gPlot.lines[1][0], 400, 1e-9);
  EXPECT_NEAR(gPlot.lines[1][1], 800, 1e-9);
}

TEST_F(VectOut, ThePlotterPolygonIsScaledOnACopy) {
  std::vector<Coord> pts{{0, 0}, {0, 0}, {1, 0}, {1, 2}, {0, 0}};
  const int32_t ends[2] = {0, 4};
  const tb::RGBColor red{65535, 0, 0};
  EXPECT_EQ(PlotPoly3D(nullptr, 1, ends, 4, pts.data(), 1, 1, 0, 1, 0, 0, &red, 0), 0);
  ASSERT_EQ(gPlot.polys.size(), 1u);
  // The log has no slot 0, so its point 2 is pts[3], (1, 2) in metres, and y becomes 2000 mm.
  EXPECT_DOUBLE_EQ(gPlot.polys[0][2].y, 2000.0);
  EXPECT_DOUBLE_EQ(pts[3].y, 2.0) << "the caller's points are its own";
  EXPECT_EQ(gPlot.pensAsked.back(), 124);
}

TEST_F(VectOut, ThePlotStartsAtTheModelsLowerLeftCorner) {
  AddMesh(BoxMesh(2, 3, 0, 4, 5, 1));
  Project();
  const auto plain = PassLines();
  ASSERT_FALSE(plain.empty());
  // The plot's origin is the lower left corner of the model limits, so a view point 0.5 m to the
  // right of limits[0] is plotted at x = 500 mm.
  double limits[6] = {};
  m3d::GetModelLimits(limits);
  ASSERT_EQ(PlotView3D(false), 0);
  // Equal sizes are needed before the loop indexes both lists together; the check above that the
  // reference is not empty keeps the loop from passing without comparing a line.
  ASSERT_EQ(gPlot.lines.size(), plain.size());
  for (size_t i = 0; i < plain.size(); ++i) {
    EXPECT_NEAR(gPlot.lines[i][0], (plain[i][0] - limits[0]) * 1000, 1e-6);
    EXPECT_NEAR(gPlot.lines[i][1], (plain[i][1] - limits[1]) * 1000, 1e-6);
  }
  // A refused line fails the plot.
  gPlot = PlotLog{};
  gPlot.refuseAfter = 0;
  EXPECT_LT(PlotView3D(false), 0);
}

// ---- The printer's polygons ----

struct PrintLog {
  std::vector<std::string> calls;
  tb::Pattern painted{};
};
// The fixture does not reset this log, so a test clears it just before the call it observes.
PrintLog gPrint;

TEST_F(VectOut, APrinterColourPolygonOfShade4IsPaintedWhiteAndShade0FilledSolid) {
  AddMesh(BoxMesh(0, 0, 0, 1, 1, 1));
  Project();
  // The drawing procedures are global and TearDown does not restore them, so the test keeps the
  // old set and puts it back at its end. SetDrawProcs takes them by position, in the order of the
  // fields listed there.
  const DrawProcs saved = GetDrawProcs();
  SetDrawProcs(
      0, nullptr, [](const tb::RGBColor*) { gPrint.calls.push_back("fore"); }, nullptr, nullptr, nullptr,
      [](int16_t, int16_t, int16_t, int16_t) { gPrint.calls.push_back("line"); }, nullptr, nullptr, nullptr,
      [] { gPrint.calls.push_back("open"); }, [] { gPrint.calls.push_back("close"); }, nullptr, nullptr, nullptr,
      nullptr, nullptr,
      [](const tb::Pattern* p) {
        gPrint.calls.push_back("paint");
        gPrint.painted = *p;
      },
      [] { gPrint.calls.push_back("solid"); }, nullptr);
  // Two contours: a square and a hole in it.
  const Coord pts[9] = {{0, 0}, {0, 0}, {1, 0}, {1, 1}, {0, 1}, {0.2, 0.2}, {0.4, 0.2}, {0.4, 0.4}, {0.2, 0.4}};
  // Contour 1 is points 1 to 4 and contour 2 is points 5 to 8; slot 0 is unused in both arrays.
  const int32_t ends[3] = {0, 4, 8};
  const tb::RGBColor grey{30000, 30000, 30000};
  gPrint = PrintLog{};
  EXPECT_EQ(PrintPoly3D(nullptr, 2, ends, 8, pts, 2, 2, 0, 1, 0, 0, &grey, 4), 0);
  // 8 point lines and the line back to the start after the second contour; then the polygon's pen
  // is selected for the lines that follow.
  const std::vector<std::string> expected{"fore", "open", "line", "line", "line", "line", "line",
                                          "line", "line", "line", "line", "close", "paint", "fore"};
  EXPECT_EQ(gPrint.calls, expected);
  for (uint8_t b : gPrint.painted.pat) EXPECT_EQ(b, 0) << "the white standard pattern";
  gPrint = PrintLog{};
  EXPECT_EQ(PrintPoly3D(nullptr, 2, ends, 8, pts, 2, 2, 0, 1, 0, 0, &grey, 0), 0);
  ASSERT_GE(gPrint.calls.size(), 2u);
  // The last call is the colour selection for the lines that follow, so the fill is the one before
  // it.
  EXPECT_EQ(gPrint.calls[gPrint.calls.size() - 2], "solid");
  // A fill index or no colour: nothing.
  gPrint = PrintLog{};
  EXPECT_EQ(PrintPoly3D(nullptr, 2, ends, 8, pts, 2, 2, 5, 1, 0, 0, &grey, 0), 0);
  EXPECT_EQ(PrintPoly3D(nullptr, 2, ends, 8, pts, 2, 2, 0, 1, 0, 0, nullptr, 0), 0);
  EXPECT_TRUE(gPrint.calls.empty());
  SetDrawProcs(saved.kind, saved.clipRect, saved.foreColor, saved.penWidth, saved.penPat, saved.xorMode, saved.line,
               saved.eraseRect, saved.fillRect, saved.fillPoly, saved.openPoly, saved.closePoly, saved.killPoly,
               saved.moveTo, saved.lineTo, saved.spare, saved.fillCurPoly, saved.paintCurPoly, saved.blackCurPoly,
               saved.shadeCurPoly);
}

TEST_F(VectOut, ThePrinterWithoutAPiecesCallbackGetsWholeLinesEvenWithThePiecesOption) {
  AddMesh(BoxMesh(0, 0, 0, 1, 1, 1));
  Project();
  const size_t lines = PassLines().size();
  ASSERT_GT(lines, 0u);
  SetVectOutFlag(1);
  const DrawProcs saved = GetDrawProcs();
  // Colour and pen width do nothing here, so the log holds line calls alone and its size can be
  // compared with the line count of the plain pass.
  SetDrawProcs(0, nullptr, [](const tb::RGBColor*) {}, [](int16_t) {}, nullptr, nullptr,
               [](int16_t, int16_t, int16_t, int16_t) { gPrint.calls.push_back("line"); }, nullptr, nullptr, nullptr,
               nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr);
  gPrint = PrintLog{};
  EXPECT_FALSE(PrintView3D(40, nullptr));
  EXPECT_EQ(gPrint.calls.size(), lines);
  SetDrawProcs(saved.kind, saved.clipRect, saved.foreColor, saved.penWidth, saved.penPat, saved.xorMode, saved.line,
               saved.eraseRect, saved.fillRect, saved.fillPoly, saved.openPoly, saved.closePoly, saved.killPoly,
               saved.moveTo, saved.lineTo, saved.spare, saved.fillCurPoly, saved.paintCurPoly, saved.blackCurPoly,
               saved.shadeCurPoly);
}

// ---- The section and symbol targets ----

// The records of the current 2D context, by kind (2 hotspot, 3 line ... 9 picture).
std::vector<int32_t> CollectedCounts() {
  tb::Handle data = TakeOut2DData(true);
  std::vector<int32_t> counts(8, 0);
  if (data == nullptr) return counts;
  int32_t c[8];
  // Eight counters start at byte 52 of the collected data. Index i stands for kind i + 2, so
  // counts[1] is lines and counts[4] is kind 6, the fills. The function disposes of the handle;
  // without data the eight counts stay 0.
  std::memcpy(c, *data + 52, sizeof c);
  counts.assign(c, c + 8);
  tb::DisposeHandle(data);
  return counts;
}

TEST_F(VectOut, TheSectionElementTargetWithElement0IsUnfilteredAndAnOtherElementIsSkipped) {
  ASSERT_EQ(InitOut2DStack(), 0);
  ASSERT_EQ(PushOut2DContext(true, false, 0, "sect", 0), 0);
  Line rec{};
  InitOutLineRec(&rec, 1);
  CurBodyElemId() = 7;
  SectElemFilter() = 0;
  EXPECT_EQ(SectElemLine3D(nullptr, &rec, 0, 0, 1, 0), 0);
  SectElemFilter() = 7;
  EXPECT_EQ(SectElemLine3D(nullptr, &rec, 0, 0, 1, 1), 0);
  // Element 8 is wanted while the current body is of element 7. The line and the first polygon
  // below are dropped, yet both calls return 0, since a skipped element must not end the pass.
  SectElemFilter() = 8;
  EXPECT_EQ(SectElemLine3D(nullptr, &rec, 0, 0, 2, 2), 0);
  const Coord pts[5] = {{0, 0}, {0, 0}, {1, 0}, {1, 1}, {0, 0}};
  const int32_t ends[2] = {0, 4};
  EXPECT_EQ(SectPoly3D(nullptr, 1, ends, 4, pts, 2, 2, 0, 1, 0, 0, nullptr, 0), 0);
  SectElemFilter() = 0;
  EXPECT_EQ(SectPoly3D(nullptr, 1, ends, 4, pts, 2, 2, 0, 1, 0, 0, nullptr, 0), 0);
  const std::vector<int32_t> counts = CollectedCounts();
  EXPECT_EQ(counts[1], 2) << "two lines: element 7 unfiltered and filtered to itself";
  EXPECT_EQ(counts[4], 1) << "one fill: the filtered one is skipped";
  PopOut2DContext();
  DisposeOut2DStack();
}

TEST_F(VectOut, TheSectionTargetDrawsTheModelsLinesIntoTheContextAndFlushesTheCutPolygons) {
  AddMesh(BoxMesh(0, 0, 0, 1, 1, 1));
  Project();
  const size_t lines = PassLines().size();
  ASSERT_GT(lines, 0u);
  ASSERT_EQ(InitOut2DStack(), 0);
  ASSERT_EQ(PushOut2DContext(true, false, 0, "sect", 0), 0);
  ASSERT_EQ(InitSectPolys(), 0);
  // One cut polygon of element 5: a fill and its four edges after the pass.
  const Coord pts[6] = {{0, 0}, {0, 0}, {1, 0}, {1, 1}, {0, 1}, {0, 0}};
  // The fifth point repeats the first and is stored, so the five points give four edges.
  const int32_t ends[2] = {0, 5};
  SectPolyInput in;
  in.pen = 3;
  in.defaultEdgePen = 2;
  in.layer = 1;
  in.elemId = 5;
  in.nContours = 1;
  in.ends = ends;
  in.nPoints = 5;
  in.coords = pts;
  ASSERT_EQ(AddSectPoly(in), 0);
  // Filter 9 does not match the cut polygon's element 5. Its fill and edges come out because the
  // filter is back at 0 by the time they are flushed.
  SectElemFilter() = 9;
  EXPECT_FALSE(PutView3DToSection(45, false, false, false, false));
  EXPECT_EQ(SectElemFilter(), 0) << "the flush is not filtered";
  const std::vector<int32_t> counts = CollectedCounts();
  // The wireframe's 12 cube edges and the 4 edges of the cut polygon make 16 line records.
  EXPECT_EQ(counts[1], static_cast<int32_t>(lines) + 4);
  EXPECT_EQ(counts[4], 1);
  FreeSectPolys();
  PopOut2DContext();
  DisposeOut2DStack();
}

TEST_F(VectOut, TheSymbolTargetRestoresTheUsersOptionsAlsoWhenItFails) {
  AddMesh(BoxMesh(0, 0, 0, 1, 1, 1));
  Project();
  SetVectOut3D(VectOutSettings{4, 3, 2, 1, 1, 2});
  VectOutSettings user{};
  // Reads the options back through the getter, so the later comparisons are between values that
  // came the same way.
  GetVectOut3D(&user);
  // No 2D context open: the first line is refused and the pass fails.
  EXPECT_TRUE(PutView3DToSymbol(1));
  auto same = [](const VectOutSettings& a, const VectOutSettings& b) {
    return a.fillMode == b.fillMode && a.contourMode == b.contourMode && a.shadeMode == b.shadeMode &&
           a.lineFlag == b.lineFlag && a.hatchFlag == b.hatchFlag && a.lineMode == b.lineMode;
  };
  VectOutSettings after{};
  GetVectOut3D(&after);
  EXPECT_TRUE(same(after, user));
  // With a context it draws the lines and succeeds, the options again as they were.
  ASSERT_EQ(InitOut2DStack(), 0);
  ASSERT_EQ(PushOut2DContext(true, false, 0, "symb", 0), 0);
  EXPECT_FALSE(PutView3DToSymbol(1));
  // The counts belong to the current context, so they are taken before it is popped.
  EXPECT_GT(CollectedCounts()[1], 0);
  GetVectOut3D(&after);
  EXPECT_TRUE(same(after, user));
  PopOut2DContext();
  DisposeOut2DStack();
}

}  // namespace

}  // namespace vect_out_test
