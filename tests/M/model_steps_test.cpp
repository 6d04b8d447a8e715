// The progress step counts of the 3D rebuild, of a fly-through frame and of the next 3D window
// update, and the services that start a generation of model bodies.
#include "M/model_steps.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "M/store/env_record.h"
#include "M/store/model_lights.h"
#include "M/store/model_store.h"
#include "M/store/view3d_access.h"
#include "M/view_method_hooks.h"
#include "views3d/view_methods.h"

namespace model_steps_test {

namespace {

// The renderer's count: 4 steps for the sun, 2 for each lamp of first..last.
int32_t gShadowCalls = 0;
int32_t ShadowSteps(bool, int32_t first, int32_t last) {
  ++gShadowCalls;
  if (first == 0) return 4;
  return 2 * (last - first + 1);
}

class ModelSteps : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(Init3DEnv(), 0);
    ASSERT_EQ(m3d::InitModelStore(nullptr, nullptr, true), 0);
    static const ViewMethodProcs kViews{InitViewMethodFlags, QuitViewMethod, PlanViewPasses, CountViewPassSteps, nullptr, nullptr, nullptr};
    SetViewMethodProcs(&kViews);
    InitViewMethodFlags();
    m3d::ModelStoreHooks hooks{};
    hooks.countShadowLightSteps = ShadowSteps;
    m3d::SetModelStoreHooks(&hooks);
    gShadowCalls = 0;
  }
  void TearDown() override {
    m3d::SetModelStoreHooks(nullptr);
    SetViewMethodProcs(nullptr);
    m3d::ReleaseModelStore();
    Dispose3DEnv();
  }
  static void Flags(uint16_t flags) { SetView3DFlags(flags); }
  static void Shadows(uint8_t on, int16_t kinds) {
    EnvSettings s{};
    GetEnvSettings(&s);
    s.shadowOn = on;
    s.lightFlags = kinds;
    SetEnvSettings(s);
  }
  static void AddLamps(int n) {
    const double pos[3] = {0, 0, 0}, dir[3] = {1, 0, 0};
    const uint16_t colour[3] = {1, 1, 1};
    for (int i = 0; i < n; ++i) ASSERT_GT(m3d::AddLight(pos, dir, colour, 1, m3d::LightValues{}, 1), 0);
  }
};

TEST_F(ModelSteps, ARebuildCountsTheMethodsPassesAndWhatTheViewFlagsAdd) {
  SetView3DMethod(10);
  Flags(0);
  const int16_t base = CountViewPassSteps(10, false, false, true) + 2;
  EXPECT_EQ(CountBuildSteps3D(true), base);
  Flags(0x400);
  EXPECT_EQ(CountBuildSteps3D(false), base + 1) << "a cut model";
  Flags(0x20);
  EXPECT_EQ(CountBuildSteps3D(false), base + 1) << "the generation step";
  Flags(0x80);
  EXPECT_EQ(CountBuildSteps3D(false), base + 4 + 3) << "the sun shadows: the renderer's steps and 3";
  Flags(0x400 | 0x80 | 0x20);
  EXPECT_EQ(CountBuildSteps3D(false), base + 1 + 7 + 1);
  // The method's passes: the auxiliary pass flag and the method option go to the count.
  Flags(0x40);
  SetViewAuxFlag(true);
  SetView3DMethod(14);
  EXPECT_EQ(CountBuildSteps3D(false), CountViewPassSteps(14, true, true, true) + 2);
  EXPECT_EQ(CountBuildSteps3D(false), 3 + 1 + 1 + 2);
  SetView3DMethod(11);
  EXPECT_EQ(CountBuildSteps3D(false), 3 + 2);
}

TEST_F(ModelSteps, ARenderedFrameCountsItsShadowPasses) {
  AddLamps(3);
  struct Case {
    uint8_t on;
    int16_t kinds;
    int16_t steps;
  };
  const Case cases[] = {
      {0, 0x2 | 0x8, 7},  // shadows off: whatever the kinds
      {1, 0x1, 7},        // neither the sun's nor the lamps' kind
      {1, 0x2, 7 + 4 + 2},
      {1, 0x8, 7 + 6 + 2},
      {1, 0x2 | 0x8, 7 + 10 + 2},
  };
  for (const Case& c : cases) {
    Shadows(c.on, c.kinds);
    EXPECT_EQ(CountRenderSteps3D(true), c.steps) << int{c.on} << " " << c.kinds;
  }
  // A renderer that counts nothing adds nothing, not even the two.
  m3d::SetModelStoreHooks(nullptr);
  Shadows(1, 0x2 | 0x8);
  EXPECT_EQ(CountRenderSteps3D(true), 7);
  // A drawn frame: the generation step, the sun shadows and the method's passes.
  SetView3DMethod(12);
  Flags(0x20 | 0x80);
  EXPECT_EQ(CountRenderSteps3D(false), 1 + 3 + 2 + 2);
}

TEST_F(ModelSteps, AnUpdateCountLeavesTheViewPassStatesAsTheyWere) {
  for (int16_t slot = 7; slot <= 11; ++slot) m3d::SetModelSlot(slot, slot == 11 ? 4 : 8);
  SetView3DMethod(11);
  Flags(0x80);  // sun shadows shown, their pass not done: the view passes' states are cleared to count
  int16_t text = 0;
  const int16_t n = CountUpdateSteps3D(&text);
  EXPECT_EQ(n, 4 + 3 + 3) << "the shadows and the band pass, planned afresh";
  EXPECT_EQ(text, 52);
  for (int16_t slot = 7; slot <= 11; ++slot) EXPECT_EQ(m3d::GetModelSlot(slot), slot == 11 ? 4 : 8) << slot;
  EXPECT_EQ(m3d::GetSlotRun(7), 2) << "the requests stay as the plan set them";

  // Without shadows the plan sees the states as they are: the band pass is done, nothing to run.
  Flags(0);
  EXPECT_EQ(CountUpdateSteps3D(&text), 0);
  EXPECT_EQ(text, 71);
  EXPECT_EQ(m3d::GetSlotRun(7), 0);
  // The sun-shadow bodies still due: three steps.
  m3d::SetModelSlot(12, 8);
  Flags(0x80);
  EXPECT_EQ(CountUpdateSteps3D(&text), 3 + 3);
  EXPECT_EQ(text, 52);
  m3d::SetModelSlot(14, 8);
  EXPECT_EQ(CountUpdateSteps3D(&text), 0);
  EXPECT_EQ(text, 71);
  // The generation step counts while its pass is not done; the method's own title.
  m3d::SetModelSlot(7, 0);
  Flags(0x20);
  EXPECT_EQ(CountUpdateSteps3D(&text), 1 + 3);
  EXPECT_EQ(text, 19);
}

TEST_F(ModelSteps, AGenerationStartsWithTheModelsInfoStampAndStates) {
  std::string info(300, 'a');
  for (size_t i = 0; i < info.size(); ++i) info[i] = static_cast<char>('a' + i % 26);
  m3d::SetModelSlot(3, 8);
  BeginModelGen(info.data(), 300, 5);
  EXPECT_EQ(m3d::GetBodyStart(), 5);
  EXPECT_EQ(m3d::GetModelSlot(3), 4) << "a complete processing becomes due";
  EXPECT_EQ(m3d::GetSlotRun(3), 2);
  EXPECT_EQ(m3d::GetModelSlot(1), 8);
  char out[300] = {};
  int32_t length = 300, stamp = 0;
  GetModelInfo(out, &length, &stamp);
  EXPECT_EQ(length, 200) << "the info field keeps 200 bytes";
  EXPECT_EQ(std::string(out, 200), info.substr(0, 200));
  EXPECT_EQ(stamp, m3d::GetModelStamp());
  BeginModelGen(info.data(), 10, 1);
  EXPECT_EQ(m3d::GetModelSlot(3), 0) << "a whole build";
  SetGenBodyStart(9);
  EXPECT_EQ(m3d::GetBodyStart(), 9);
  m3d::SetModelSlot(5, 8);
  SetModelPassReq(true, false);
  EXPECT_EQ(m3d::GetModelSlot(5), 0);
  EXPECT_EQ(m3d::GetSlotRun(5), 0);
  SetModelPassReq(false, true);
  EXPECT_EQ(m3d::GetSlotRun(5), 2);

  int32_t s[8] = {};
  GetModelRecSizes(&s[0], &s[1], &s[2], &s[3], &s[4], &s[5], &s[6], &s[7]);
  const int32_t expected[8] = {76, 36, 24, 24, 20, 4, 28, 64};
  for (int i = 0; i < 8; ++i) EXPECT_EQ(s[i], expected[i]) << i;
}

}  // namespace

}  // namespace model_steps_test
