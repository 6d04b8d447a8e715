// The model primitive generator and the 3D-build driver: which elements a filtered pass hands to the
// converters (story range, type switches, deleted records), the user break, the pass without a plan
// window or with nothing to convert, the seam of element types without a converter, and the 3D
// driver's transformation steps, variables and build guard.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "M/store/model_build_state.h"
#include "base/standin_calls.h"
#include "base/user_break.h"
#include "database/element_tables.h"
#include "primitives/model_build_driver.h"
#include "primitives/model_prims.h"
#include "primitives/prim_driver.h"
#include "windows/progress_win.h"
#include "support/cur_win_rig.h"
#include "support/stories_fixture.h"

namespace model_prims_test {

namespace {

std::vector<std::string> gCalls;
std::vector<std::pair<int16_t, double>> gIntVars;
bool gOpenAnswer = true;

void FakeBegin(int32_t, int32_t) { gCalls.push_back("begin"); }
void FakeEnd() { gCalls.push_back("end"); }
bool FakeOpen(void* window, int32_t) {
  gCalls.push_back("open");
  if (gOpenAnswer) SetPrimOutputWindow(static_cast<tb::WindowPtr>(window));
  return gOpenAnswer;
}
void FakeIntVar(int16_t index, int16_t value) { gIntVars.emplace_back(index, value); }

PrimDriver FakeDriver() {
  PrimDriver d{};
  d.PrimBegin = FakeBegin;
  d.PrimEnd = FakeEnd;
  d.PrimOpenWindow = FakeOpen;
  d.PrimIntVar = FakeIntVar;
  return d;
}

// Converted elements as "type:index".
std::vector<std::string> gConverted;
int32_t gBreakAfter = 0;  // raise the user break after this many conversions (0: never)
bool Note(const char* type, int32_t index) {
  gConverted.push_back(std::string(type) + ":" + std::to_string(index));
  if (gBreakAfter > 0 && static_cast<int32_t>(gConverted.size()) == gBreakAfter) SetInterrupted();
  return true;
}
bool ConvWall(int32_t i) { return Note("wall", i); }
bool ConvColumn(int32_t i) { return Note("column", i); }
bool ConvObject(int32_t i) { return Note("object", i); }
bool ConvSlab(int32_t i) { return Note("slab", i); }
bool ConvRoof(int32_t i) { return Note("roof", i); }

// Conversions as "type:index phase/phase-text step-of-steps", as the progress stood at each.
std::vector<std::string> gInPhase;
enum PhaseType { kInWall, kInColumn, kInObject, kInLamp, kInSlab, kInRoof };
template <PhaseType T>
bool InPhase(int32_t i) {
  static constexpr const char* kNames[] = {"wall", "column", "object", "lamp", "slab", "roof"};
  const ProgressRec r = GetProgressState();
  gInPhase.push_back(std::string(kNames[T]) + ":" + std::to_string(i) + " " + std::to_string(r.phase) + "/" +
                     std::to_string(r.phaseTextIdx) + " " + std::to_string(r.step) + "of" +
                     std::to_string(r.stepCount));
  return true;
}

std::string Joined(const std::vector<std::string>& v) {
  std::string out;
  for (const std::string& s : v) out += (out.empty() ? "" : " ") + s;
  return out;
}

class ModelPrimsTest : public StoriesFixture {
 protected:
  void SetUp() override {
    StoriesFixture::SetUp();
    ResetPrimDriver();
    ResetFilter3D();
    ClearStandInCalls();
    ClearInterrupted();
    gCalls.clear();
    gIntVars.clear();
    gConverted.clear();
    gInPhase.clear();
    gBreakAfter = 0;
    gOpenAnswer = true;
    const ElemConverters conv{ConvWall, nullptr, ConvColumn, ConvObject, nullptr, ConvSlab, ConvRoof, nullptr};
    SetElemConverters(&conv);
    InstallPrimDriver(FakeDriver(), nullptr);
  }
  void TearDown() override {
    SetElemConverters(nullptr);
    ResetPrimDriver();
    ResetFilter3D();
    ClearInterrupted();
    plan_.Drop();
    StoriesFixture::TearDown();
  }
  // Stories 0..2: walls 1, 2, 3 on stories 0, 1, 2; slab 1 on story 1; column 1 on story 2; object
  // 1 on story 0; pivot-line roof 1 on story 2.
  void MakePlan() {
    MakeStories(0, 2);
    AddOn(kWallType, 0);
    AddOn(kWallType, 1);
    AddOn(kWallType, 2);
    AddOn(kCeilType, 1);
    AddOn(kColuType, 2);
    AddOn(kSymbType, 0);
    AddOn(kNewRoofType, 2);
    plan_.Use(20, false);
  }
  std::string Build() {
    gConverted.clear();
    BuildModelPrims(1, kConvFiltered, 0, 0, -1, 0);
    return Joined(gConverted);
  }
  CurWinRig plan_;
};

// A filtered pass converts the live elements of the filter's stories and switched-on types, walls
// first, then objects, columns, slabs and roofs.
TEST_F(ModelPrimsTest, FilteredPassTakesTheStoryRangeAndTheSwitchedOnTypes) {
  MakePlan();
  struct Case {
    const char* what;
    Filter3D filter;
    const char* converted;
  } cases[] = {
      {"all stories, every type", {0, 0, 0, 0, 0, 1, 1, 1, 1, 1, 1, 0},
       "wall:1 wall:2 wall:3 object:1 column:1 slab:1 roof:1"},
      {"story 1 alone", {1, 1, 0, 0, 0, 1, 1, 1, 1, 1, 0, 0}, "wall:2 slab:1"},
      {"stories 1 to 2 without slabs", {1, 2, 0, 0, 0, 1, 1, 0, 1, 1, 0, 0}, "wall:2 wall:3 column:1 roof:1"},
      {"walls and columns off", {0, 2, 0, 0, 0, 0, 1, 1, 1, 1, 0, 0}, "object:1 slab:1 roof:1"},
      {"whole model takes every story", {1, 1, 0, 1, 0, 1, 0, 0, 0, 1, 0, 0}, "wall:1 wall:2 wall:3 column:1"},
      {"stories outside the plan clamp to it", {-5, 9, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0}, "wall:1 wall:2 wall:3 column:1"},
  };
  for (const Case& c : cases) {
    Filter3DRec() = c.filter;
    EXPECT_EQ(Build(), c.converted) << c.what;
  }
}

// Deleted records take no part; an unfiltered pass converts every live element whatever the filter.
TEST_F(ModelPrimsTest, DeletedElementsAreLeftOutAndAnUnfilteredPassIgnoresTheFilter) {
  MakePlan();
  GetElemRec(kWallType, 2)->state = -1;
  Filter3DRec() = Filter3D{1, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
  BuildModelPrims(1, 0, 0, 0, -1, 0);
  EXPECT_EQ(Joined(gConverted), "wall:1 wall:3 object:1 column:1 slab:1 roof:1");
  EXPECT_EQ(GetPrimBuildStats().walls, 2);
  EXPECT_EQ(GetPrimBuildStats().slabs, 1);
  EXPECT_EQ(GetPrimBuildStats().libParts, 1);
}

// The pass opens the window before it begins, sets the environment variables (N_ the caller's value,
// T~ 3 for the 3D build) and ends the driver's pass.
TEST_F(ModelPrimsTest, PassOpensTheWindowSendsTheEnvironmentAndEnds) {
  MakePlan();
  BuildModelPrims(1, kConvFiltered, 0, 0, 7, 0);
  EXPECT_EQ(Joined(gCalls), "open begin end");
  auto valueOf = [](int16_t index) {
    for (const auto& [i, v] : gIntVars)
      if (i == index) return v;
    return -999.0;
  };
  EXPECT_EQ(valueOf(13), 7);
  EXPECT_EQ(valueOf(45), 3);
}

// A user break stops the pass at the next element: the remaining elements and types are skipped,
// but the driver's end still runs and the statistics tell the break.
TEST_F(ModelPrimsTest, UserBreakStopsThePassButTheDriverStillEnds) {
  MakePlan();
  gBreakAfter = 2;
  EXPECT_EQ(Build(), "wall:1 wall:2");
  EXPECT_EQ(Joined(gCalls), "open begin end");
  EXPECT_TRUE(GetPrimBuildStats().interrupted);
  EXPECT_EQ(GetPrimBuildStats().walls, 2);
}

// Without a plan window there is no pass: nil and no driver call. A refused window stops the pass
// before any element.
TEST_F(ModelPrimsTest, NoPlanWindowGivesNilAndARefusedWindowConvertsNothing) {
  MakeStories(0, 2);
  AddOn(kWallType, 0);
  EXPECT_EQ(BuildModelPrims(1, kConvFiltered, 0, 0, -1, 0), nullptr);
  EXPECT_TRUE(gCalls.empty());
  EXPECT_EQ(Build3DModelPrims(-1, 0), nullptr);

  InstallPrimDriver(FakeDriver(), nullptr);
  plan_.Use(20, false);
  gOpenAnswer = false;
  EXPECT_EQ(Build(), "");
  EXPECT_EQ(Joined(gCalls), "open");
}

// A filtered pass over a one-story plan whose switched-on types are empty converts nothing and
// opens no window.
TEST_F(ModelPrimsTest, NothingToConvertOpensNoWindow) {
  MakeStories(0, 0);
  AddOn(kSymbType, 0);
  plan_.Use(20, false);
  Filter3DRec() = Filter3D{0, 0, 0, 0, 0, 1, 0, 1, 1, 1, 0, 0};
  EXPECT_EQ(BuildModelPrims(1, kConvFiltered, 0, 0, -1, 0), nullptr);
  EXPECT_TRUE(gCalls.empty());
  EXPECT_TRUE(gConverted.empty());
}

// An element type without a converter is left out; the seam notes how many elements it left out.
TEST_F(ModelPrimsTest, TypeWithoutConverterIsLeftOutAndNoted) {
  MakePlan();
  AddOn(kLightType, 1);
  AddOn(kLightType, 2);
  Build();
  EXPECT_EQ(CountStandInCalls("ConvLamps"), 1);
  const std::vector<StandInCall>& calls = GetStandInCalls();
  int32_t noted = 0;
  for (const StandInCall& c : calls)
    if (c.name == "ConvLamps") noted = c.value;
  EXPECT_EQ(noted, 2);
  EXPECT_EQ(CountStandInCalls("ConvOldRoofs"), 0) << "no stacked-level roofs in the plan";
}

// An incremental-capable build stores how the model was built, with a fresh stamp: 1 for the whole
// model, 2 for the filter's stories and types; a pass whose window was refused stores 0.
TEST_F(ModelPrimsTest, TheBuildStoresHowTheModelWasBuilt) {
  MakePlan();
  struct Case {
    const char* what;
    uint8_t wholeModel;
    bool windowOpens;
    int16_t status;
  } cases[] = {{"whole model", 1, true, 1}, {"stories and types", 0, true, 2}, {"window refused", 0, false, 0}};
  int32_t lastStamp = 0;
  for (const Case& c : cases) {
    Filter3DRec().wholeModel = c.wholeModel;
    gOpenAnswer = c.windowOpens;
    BuildModelPrims(1, kConvFiltered | kConvIncremental, 0, 0, -1, 0);
    int16_t state[32] = {};
    int32_t length = sizeof state;
    const int32_t stamp = GetModelBuildState(state, &length);
    EXPECT_EQ(state[1], c.status) << c.what;
    EXPECT_NE(stamp, 0) << c.what;
    EXPECT_GE(stamp, lastStamp) << c.what;
    lastStamp = stamp;
    Filter3D kept{};
    std::memcpy(&kept, &state[2], sizeof kept);
    EXPECT_EQ(kept.wholeModel, c.wholeModel) << "the filter is kept with the state: " << c.what;
  }
}

// The pass runs through the eight phases it starts its progress with, whatever the types present:
// the walls of both kinds share the first phase, objects and lamps the fourth (their steps following
// on), and the extra levels of the caller are left to it. Each element is converted in its type's
// phase, with the phase's text and its step.
TEST_F(ModelPrimsTest, ThePassGoesThroughTheEightPhasesItAnnounces) {
  const ElemConverters conv{InPhase<kInWall>, nullptr,          InPhase<kInColumn>, InPhase<kInObject>,
                            InPhase<kInLamp>, InPhase<kInSlab>, InPhase<kInRoof>,   nullptr};
  SetElemConverters(&conv);
  MakePlan();
  AddOn(kLightType, 1);
  AddOn(kWall2Type, 0);
  ResetProgress();
  BuildModelPrims(1, 0, 0, 0, -1, 2);
  EXPECT_EQ(Joined(gInPhase),
            "wall:1 1/1 1of4 wall:2 1/1 2of4 wall:3 1/1 3of4 object:1 4/2 1of2 lamp:1 4/2 2of2 column:1 5/90 1of1 "
            "slab:1 6/3 1of1 roof:1 7/4 1of1");
  const ProgressRec after = GetProgressState();
  EXPECT_TRUE(IsProgressRunning()) << "two extra levels are the caller's";
  EXPECT_EQ(after.phaseCount, 10);
  EXPECT_EQ(after.phase, 8) << "the stacked-level roofs, none in the plan, are the last phase";
  EXPECT_EQ(CountStandInCalls("ConvWalls2"), 1) << "the wall of the second kind has no converter";
  ResetProgress();
}

// The 3D driver: a move pushes one step per component of 0.0001 or more, the conversion's count
// follows, a delete drops steps, and a variable changes only by more than 0.0001.
TEST_F(ModelPrimsTest, BuildDriverCountsStepsAndKeepsVariables) {
  ResetPrimState();
  InstallPrimDriver(Make3DBuildDriver(), nullptr);
  const PrimDriver& d = CurPrimDriver();
  d.PrimAdd(0.5, 0, 0);
  EXPECT_EQ(Get3DBuildState().stepCount, 1);
  d.PrimAdd(0.5, 0.5, 0.00005);
  EXPECT_EQ(Get3DBuildState().stepCount, 3);
  EXPECT_EQ(PrimConv().xformCount, 3);
  d.PrimXform(7, 1.00001);
  d.PrimXform(4, 0.00001);
  EXPECT_EQ(Get3DBuildState().stepCount, 3) << "steps that change nothing are not pushed";
  int16_t code = 0;
  double value = 0;
  ASSERT_TRUE(Get3DBuildStep(2, &code, &value));
  EXPECT_EQ(code, 2);
  EXPECT_DOUBLE_EQ(value, 0.5);
  d.PrimDel(2);
  EXPECT_EQ(Get3DBuildState().stepCount, 1);
  EXPECT_EQ(PrimConv().xformCount, 1);
  d.PrimDel(40);
  EXPECT_EQ(Get3DBuildState().stepCount, 0) << "never below empty";

  d.PrimLenVar(5, 2.0);
  d.PrimLenVar(5, 2.00005);
  EXPECT_DOUBLE_EQ(PrimConv().vars[5], 2.0);
  d.PrimRealVar(5, 2.5);
  EXPECT_DOUBLE_EQ(PrimConv().vars[5], 2.5);
  d.PrimIntVar(200, 1);  // outside the 52 variables: ignored
  d.PrimIntVar(-1, 1);
}

// The step list is bounded: a step beyond its room aborts the pass instead of writing past it.
TEST_F(ModelPrimsTest, BuildDriverRefusesStepsBeyondItsRoom) {
  ResetPrimState();
  InstallPrimDriver(Make3DBuildDriver(), nullptr);
  for (int i = 0; i < 13; ++i) CurPrimDriver().PrimXform(1, 1.0);
  EXPECT_EQ(PrimConv().abort, 0);
  CurPrimDriver().PrimXform(1, 1.0);
  EXPECT_EQ(PrimConv().abort, 1);
  EXPECT_EQ(Get3DBuildState().stepCount, 13);
}

// A build begun while another is under way is aborted, and its end does not end the outer build.
TEST_F(ModelPrimsTest, BuildBegunDuringAnotherIsAbortedAndLeavesTheOuterOne) {
  InstallPrimDriver(Make3DBuildDriver(), nullptr);
  const PrimDriver d = CurPrimDriver();
  d.PrimBegin(0, 0);
  EXPECT_TRUE(Get3DBuildState().buildUnderway);
  EXPECT_EQ(PrimConv().abort, 0);
  d.PrimBegin(0, 0);
  EXPECT_EQ(PrimConv().abort, 1);
  d.PrimEnd();
  EXPECT_TRUE(Get3DBuildState().buildUnderway) << "the inner end leaves the outer build alone";
  d.PrimEnd();
  EXPECT_FALSE(Get3DBuildState().buildUnderway) << "the outer end ends it";
}

}  // namespace

}  // namespace model_prims_test
