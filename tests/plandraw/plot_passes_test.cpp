// Plotting: the plot name, the grid pass, what is never plotted, pens the plotter refuses, a refused
// plot, the carousel assignment and the 3D plot through the vector output.
#include "plandraw/plot_passes.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "M/store/vect_out_opts.h"
#include "attributes/attr_layouts.h"
#include "attributes/attr_store.h"
#include "base/standin_calls.h"
#include "database/element_tables.h"
#include "support/recording_plot_driver.h"
#include "plandraw/disp_list.h"
#include "plandraw/draw_target.h"
#include "plandraw/plot_sinks.h"
#include "plandraw/view3d_vect_hooks.h"
#include "platform/toolbox/memory.h"
#include "shell/app/editor_installs.h"
#include "shell/main_loop.h"
#include "support/probe_drawers.h"
#include "windows/view3d_state.h"
#include "windows/window_records.h"
#include "windows/window_updates.h"
#include "windows/windows_fixture.h"
#include "M/store/view3d_access.h"

namespace plot_passes_test {

namespace {

// Plans and 3D views are plotted here against a recording driver and probe drawers, so each test
// judges a plot by what was drawn and by the driver's log. Setting up installs the probes and two
// pass drawers that write to the variables below, then makes the plan window current. A test adds
// elements or pens, adjusts the driver's settings, runs the plot or the pen assignment, and then
// reads the draws, the log and the global plot state. That state outlives a test, so it is reset
// on both sides of each one.
std::vector<int16_t> gGridPens;
int32_t gOriginDraws = 0;

class PlotPassesTest : public WindowsFixture {
 protected:
  void SetUp() override {
    WindowsFixture::SetUp();
    ResetDrawTarget();
    ResetPlotDriver();
    ResetRedrawSeams();
    ResetWindowUpdates();
    InstallProbeDrawers();
    // The lambdas capture nothing and so record through file-level variables, which have to be
    // emptied below or one test would see another's pens.
    SetPassDrawer(kGridDrawer, [](int16_t pen) { gGridPens.push_back(pen); });
    SetPassDrawer(kUserOriginDrawer, [](int16_t) { ++gOriginDraws; });
    gGridPens.clear();
    gOriginDraws = 0;
    ClearStandInCalls();
    SetCurWin(plan_);
  }
  // The base fixture goes last, the reverse of setting up, so the resets above still run with its
  // windows in place.
  void TearDown() override {
    RemoveProbeDrawers();
    DisposeDispLists();
    ResetDrawTarget();
    ResetPlotDriver();
    ResetRedrawSeams();
    ResetEnv3D();
    ResetWindowUpdates();
    WindowsFixture::TearDown();
  }
  // Returns the record's index, which lets a test tell two elements of one type apart, such as the
  // circles with pens 100 and 3.
  static int32_t Add(ElemTypeCode type, int8_t pen = 1) {
    const int32_t ind = AddRecord(type, pen, 0, 0);
    GetElemRec(type, ind)->layer = 1;
    return ind;
  }
  static int32_t Draws(ElemTypeCode type) {
    return static_cast<int32_t>(std::count_if(ProbeDraws().begin(), ProbeDraws().end(),
                                              [type](const ProbeDraw& d) { return d.type == type; }));
  }
  // Compares whole entries, so "pass 1" does not also count an entry such as "pass 10".
  static int32_t LogCount(const std::string& entry) {
    const std::vector<std::string>& log = GetPlotLog();
    return static_cast<int32_t>(std::count(log.begin(), log.end(), entry));
  }
};

TEST(PlotName, FileAndStoryWithinThirtyOneCharacters) {
  EXPECT_EQ(MakePlotName("A", "Ground"), "A-Ground");
  EXPECT_EQ(MakePlotName("A", std::string(29, 's')), "A-" + std::string(29, 's')) << "31 characters";
  // The hyphen counts too: 1 + 1 + 29 is 31 and fits, while 1 + 1 + 30 is 32. A name that is too
  // long loses the whole story part and is not cut to length.
  EXPECT_EQ(MakePlotName("A", std::string(30, 's')), "A") << "32 characters";
  EXPECT_EQ(MakePlotName("House", ""), "House-");
}

TEST_F(PlotPassesTest, GridPenZeroPlotsNoGrid) {
  Add(kLineType);
  PlotPlanWindow(0);
  EXPECT_TRUE(gGridPens.empty());
  EXPECT_EQ(Draws(kLineType), 1);
  EXPECT_EQ(LogCount("pass 1"), 1) << "one run of passes, the elements'";

  // Clears the first plot's log and draws so the counts below belong to the second plot alone. The
  // grid pens need no clearing, having just been found empty.
  ResetPlotDriver();
  ClearProbeDraws();
  PlotPlanWindow(7);
  EXPECT_EQ(gGridPens, std::vector<int16_t>{7}) << "the grid in the grid pen, in passes of its own";
  // One run is the grid's and one the elements'. The line is still drawn once, so the grid's run
  // draws no elements.
  EXPECT_EQ(LogCount("pass 1"), 2);
  EXPECT_EQ(LogCount("reset"), 2);
  EXPECT_EQ(Draws(kLineType), 1);
  EXPECT_EQ(gDrawTarget(), kTargetScreen) << "the target is put back";
  EXPECT_EQ(gPlotPass(), 0);
  EXPECT_EQ(GetPlotLog().back(), "close 0");
}

// Hotspots, cameras and the user origin are never plotted; pictures are (as their frames), with the
// lines, arcs and walls.
TEST_F(PlotPassesTest, HotspotsAndCamerasAreNeverPlottedButPicturesAre) {
  // These all get the default pen 1, which the plotter accepts, so a missing draw is due to the
  // type and not to the pen.
  for (ElemTypeCode t : {kHotType, kPictObjType, kCameraType, kCamSetType, kLineType, kArcType, kWallType}) Add(t);
  const int32_t refused = Add(kCircType, 100);
  const int32_t accepted = Add(kCircType, 3);
  const int32_t refusedText = Add(kWordType, 101);
  PlotPlanWindow(0);
  for (ElemTypeCode t : {kHotType, kCameraType, kCamSetType}) EXPECT_EQ(Draws(t), 0) << t;
  EXPECT_EQ(gOriginDraws, 0) << "nor the user origin";
  for (ElemTypeCode t : {kPictObjType, kLineType, kArcType, kWallType}) EXPECT_EQ(Draws(t), 1) << t;
  EXPECT_EQ(CountProbeDraws(kCircType, refused, false), 0) << "a pen the plotter refuses";
  EXPECT_EQ(CountProbeDraws(kCircType, accepted, false), 1);
  EXPECT_EQ(CountProbeDraws(kWordType, refusedText, false), 0);
  EXPECT_TRUE(std::all_of(ProbeDraws().begin(), ProbeDraws().end(), [](const ProbeDraw& d) { return !d.immediate; }))
      << "plotting records nothing";
}

TEST_F(PlotPassesTest, ARefusedPlotDrawsNothing) {
  Add(kLineType);
  PlotDriverSettings().openResult = -1;
  gDrawTarget() = kTargetScreen;
  // A grid pen other than 0 matters here: with 0 the grid pens would be empty even if the plot had
  // gone ahead.
  PlotPlanWindow(5);
  EXPECT_TRUE(ProbeDraws().empty());
  EXPECT_TRUE(gGridPens.empty());
  // Stops the test unless there are exactly two entries, since the next line reads the second by
  // index.
  ASSERT_EQ(GetPlotLog().size(), 2u);
  EXPECT_EQ(GetPlotLog()[1], "close 1") << "closed as aborted";
  EXPECT_EQ(gPlotPass(), 0);
}

// Drawing without an output layer (the plot sinks' defaults): there is no plotter, so plotting a
// window draws nothing, leaves the plot pass off and sends nothing to the program's driver.
TEST_F(PlotPassesTest, WithoutAPlotterNothingIsPlotted) {
  Add(kLineType);
  ResetPlotSinks();
  gDrawTarget() = kTargetScreen;
  PlotPlanWindow(5);
  const PlotSinks& sinks = GetPlotSinks();
  EXPECT_FALSE(sinks.activePen(1, 0.0));
  // Starts at 0 so that a default which leaves the step unwritten fails the check below.
  double step = 0.0;
  sinks.getPlotterStep(&step);
  EXPECT_GT(step, 0.0) << "line types divide by the step";
  // The default sinks are queried before this call replaces them.
  InstallPlotSinks();
  EXPECT_TRUE(ProbeDraws().empty());
  EXPECT_TRUE(gGridPens.empty());
  EXPECT_TRUE(GetPlotLog().empty());
  EXPECT_EQ(gPlotPass(), 0);
}

TEST_F(PlotPassesTest, PensGoToTheCarouselInTurnForThePlotOnly) {
  for (int i = 1; i <= 4; ++i) {
    // The body is the pen record without its header, all zero, so each pen starts with carousel
    // and stock 0, the values checked again after the assignment.
    uint8_t body[sizeof(PenRec) - sizeof(AttrRecHeader)] = {};
    const char name[] = {'p', static_cast<char>('0' + i), 0};
    ASSERT_EQ(AddAttrWith(kAttrPen, name, 0, body, sizeof body, nullptr), 0);
  }
  auto pen = [](int16_t i) {
    PenRec rec{};
    std::memcpy(&rec, GetAttrRec(kAttrPen, i), sizeof rec);
    return rec;
  };
  PlotDriverSettings().carouselPens = 0;
  AssignPensToCarousel();
  EXPECT_EQ(LogCount("assign 0"), 0) << "no carousel: the pens keep their places";

  // Four pens on three places, so there are more pens than the carousel holds. The log gets one
  // entry for the whole assignment, not one a pen.
  PlotDriverSettings().carouselPens = 3;
  AssignPensToCarousel();
  EXPECT_EQ(LogCount("assign 3"), 1) << "the plotter places the pens in turn on its three";
  for (int16_t i = 1; i <= 4; ++i) {
    EXPECT_EQ(pen(i).carousel, 0) << "the plan's pen " << i << " is not changed";
    EXPECT_EQ(pen(i).stock, 0) << i;
  }
  EXPECT_FALSE(IsDocChanged(plan_)) << "plotting does not change the plan";
  EXPECT_EQ(CheckAttrCheckSums(false), 0);
}

// The 3D views' plot, as start-up installs it: what the vector output's fill mode was while it ran,
// and its answer.
std::vector<int16_t> gPlotFills;
int16_t gPlotAnswer = 0;
// The fill mode has to be read during the call, because the plot puts the old settings back before
// it returns.
int16_t FakePlotView(bool) {
  int16_t fill = 0;
  GetVectOut3D(&fill, nullptr, nullptr, nullptr, nullptr, nullptr);
  gPlotFills.push_back(fill);
  return gPlotAnswer;
}

TEST_F(PlotPassesTest, ThreeDPlotRunsTheVectorOutputAndPutsItsSettingsBack) {
  const View3DVectHooks hooks{FakePlotView, nullptr};
  SetView3DVectHooks(&hooks);
  // The fixture does not clear this vector, so the test does it itself.
  gPlotFills.clear();
  gPlotAnswer = 0;
  // Method 12 is turned down before the driver is reached: the log stays empty, without even a
  // close.
  SetView3DMethod(12);
  Plot3DWindow();
  EXPECT_TRUE(GetPlotLog().empty()) << "the pixel-image method is refused";
  EXPECT_TRUE(gPlotFills.empty());

  SetView3DMethod(16);
  SetHiddenLineParam(2);
  PlotDriverSettings().options = 1u << 4;  // area fills
  // 9 differs from the fill modes 3 and 2 that the plot sets, so a setting left behind would show.
  const VectOutSettings before{9, 9, 9, 9, 9, 9};
  SetVectOut3D(before);
  Plot3DWindow();
  ASSERT_EQ(gPlotFills.size(), 1u);
  EXPECT_EQ(gPlotFills[0], 3) << "hidden-line output for method 16";
  VectOutSettings after{};
  GetVectOut3D(&after);
  EXPECT_EQ(after.fillMode, 9) << "the settings are put back";
  EXPECT_EQ(GetPlotLog().back(), "close 0");

  // Any answer but 0 would not do as a success: 0 above ended in "close 0", this one sets the
  // abort flag and ends in "close 1".
  gPlotAnswer = -1111;
  // Method 16 and the hidden-line parameter still stand from the first plot, so only the missing
  // option bit turns fill mode 3 into 2.
  PlotDriverSettings().options = 0;
  Plot3DWindow();
  ASSERT_EQ(gPlotFills.size(), 2u);
  EXPECT_EQ(gPlotFills[1], 2) << "a plotter without area fills";
  EXPECT_EQ(gOpAborted(), 1);
  EXPECT_EQ(GetPlotLog().back(), "close 1") << "a failed output closes the plot as aborted";
  EXPECT_EQ(gPlotPass(), 0);
  SetView3DVectHooks(nullptr);
}

TEST_F(PlotPassesTest, WithoutThe3DViewsAPlotOfThe3DWindowFailsAsAborted) {
  SetView3DVectHooks(nullptr);
  // Method 16 plots when hooks are set, as the test above shows, so the failure here comes from
  // the null hooks. Unlike a refused method, it does leave a close in the log.
  SetView3DMethod(16);
  Plot3DWindow();
  EXPECT_EQ(gOpAborted(), 1);
  EXPECT_EQ(GetPlotLog().back(), "close 1");
}

}  // namespace

}  // namespace plot_passes_test
