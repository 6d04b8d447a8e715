// The view keyframe path: its frame count, where a frame lies, the views in between (sun through
// north, standard kinds turned, different kinds through free axonometries, one axonometry turned),
// a growth that fails, and the list as a plan file brings it (corrected state).
#include "planfile/view_keyframes.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "planfile/settings_sects.h"
#include "platform/toolbox/memory.h"

namespace view_keyframes_test {

namespace {

ViewKeyframe Key(int16_t kind, double viewAngle, double sunAz, int32_t extra = 0) {
  ViewKeyframe k{};
  k.mark = kKeyframeMark;
  k.projKind = kind;
  k.extraFrames = extra;
  k.viewAngle = viewAngle;
  k.sunAzimuth = sunAz;
  k.sunAltitude = 30;
  if (!StdAxonoAxes(kind, k.axes, viewAngle)) {
    const double free[6] = {1, 0, 1, 90, 1, 225};
    std::memcpy(k.axes, free, sizeof free);
  }
  return k;
}

class ViewKeyframesTest : public ::testing::Test {
 protected:
  void SetUp() override { ResetViewKeyframes(); }
  void TearDown() override {
    tb::SetMemFaultHook(nullptr);
    ResetViewKeyframes();
  }
  static void Add(const ViewKeyframe& k) { ASSERT_GE(InsertViewKeyframe(&k, CountKeyFrames(true), false), 0); }
};

TEST_F(ViewKeyframesTest, ANewListHasRoomForTenAndNoFrames) {
  EXPECT_EQ(gViewKeyList.count, 0);
  EXPECT_EQ(gViewKeyList.capacity, 9);
  ASSERT_NE(gViewKeyframes, nullptr);
  EXPECT_EQ(tb::GetHandleSize(gViewKeyframes), 10 * 120);
  EXPECT_EQ(CountKeyFrames(false), 0);
  ViewKeyframe v{};
  EXPECT_FALSE(GetKeyFrameView(1, false, &v, nullptr));
}

TEST_F(ViewKeyframesTest, FramesOfAStoppingAndAReturningPath) {
  gViewKeyList.framesBetween = 10;
  for (double a : {0.0, 90.0, 180.0}) Add(Key(3, a, 0));
  gViewKeyList.pathOption = 1;
  EXPECT_EQ(CountKeyFrames(false), 21);
  EXPECT_EQ(CountKeyFrames(true), 3);
  gViewKeyList.pathOption = 0;
  EXPECT_EQ(CountKeyFrames(false), 30);
  EXPECT_EQ(CountKeyFrames(true), 3);
  // The returning path's last frame lies between the last keyframe and the first; the next is beyond.
  int32_t key = 0, start = 0, left = 0;
  bool atKey = false, between = false;
  LocateKeyFrame(29, &key, &start, &left, &atKey, &between);
  EXPECT_TRUE(between);
  EXPECT_EQ(key, 2);
  LocateKeyFrame(30, &key, &start, &left, &atKey, &between);
  EXPECT_FALSE(atKey || between);
  // Frames between 0 (from a file or typed) count as 1.
  gViewKeyList.framesBetween = 0;
  EXPECT_EQ(CountKeyFrames(false), 3);
}

TEST_F(ViewKeyframesTest, ExtraFramesHoldAKeyframeAndTheSegmentFollows) {
  gViewKeyList.framesBetween = 10;
  gViewKeyList.pathOption = 1;
  Add(Key(3, 0, 0, 2));
  Add(Key(3, 90, 100));
  Add(Key(3, 180, 100));
  EXPECT_EQ(CountKeyFrames(false), 23);
  for (int32_t f = 0; f <= 2; ++f) {
    ViewKeyframe v{};
    int32_t remaining = 0;
    ASSERT_TRUE(GetKeyFrameView(f + 1, false, &v, &remaining));
    EXPECT_EQ(remaining, 3 - f) << f;
    EXPECT_EQ(v.viewAngle, 0.0) << f;
  }
  for (int32_t f = 3; f <= 11; ++f) {
    ViewKeyframe v{};
    int32_t remaining = 0;
    ASSERT_TRUE(GetKeyFrameView(f + 1, false, &v, &remaining));
    const double t = (f - 2) / 10.0;
    EXPECT_NEAR(v.viewAngle, 90.0 * t, 1e-9) << f;
    EXPECT_NEAR(v.sunAzimuth, 100.0 * t, 1e-9) << f;
    EXPECT_EQ(v.projKind, 3) << f;
    EXPECT_EQ(remaining, 1);
    // The standard kind's axes follow the view angle.
    double axes[6];
    ASSERT_TRUE(StdAxonoAxes(3, axes, v.viewAngle));
    for (int k = 0; k < 6; ++k) EXPECT_NEAR(v.axes[k], axes[k], 1e-9) << f;
  }
  ViewKeyframe v{};
  ASSERT_TRUE(GetKeyFrameView(13, false, &v, nullptr));
  EXPECT_EQ(v.viewAngle, 90.0);
  // By keyframe number, clamped into the list.
  ASSERT_TRUE(GetKeyFrameView(9, true, &v, nullptr));
  EXPECT_EQ(v.viewAngle, 180.0);
}

TEST_F(ViewKeyframesTest, TheSunTurnsThroughNorth) {
  gViewKeyList.framesBetween = 10;
  gViewKeyList.pathOption = 1;
  Add(Key(3, 0, 350));
  Add(Key(3, 0, 10));
  ViewKeyframe v{};
  InterpolateViews(5, 0, 0, &v);
  EXPECT_NEAR(v.sunAzimuth, 360.0, 1e-9);
  EXPECT_EQ(Wrap180(200), -160);
  EXPECT_EQ(Wrap180(-200), 160);
  EXPECT_EQ(Wrap180(180), 180);
}

TEST_F(ViewKeyframesTest, DifferentKindsMeetThroughFreeAxonometries) {
  gViewKeyList.framesBetween = 4;
  gViewKeyList.pathOption = 1;
  const ViewKeyframe a = Key(3, 30, 0), b = Key(5, 30, 0);
  Add(a);
  Add(b);
  for (int32_t f = 1; f <= 3; ++f) {
    ViewKeyframe v{};
    InterpolateViews(f, 0, 0, &v);
    const double t = f / 4.0;
    EXPECT_EQ(v.projKind, kFreeAxonoKind);
    EXPECT_EQ(v.viewAngle, 30.0);
    for (int k = 0; k < 3; ++k) {
      EXPECT_NEAR(v.axes[2 * k], a.axes[2 * k] + t * (b.axes[2 * k] - a.axes[2 * k]), 1e-9);
      EXPECT_NEAR(v.axes[2 * k + 1], a.axes[2 * k + 1] + t * Wrap180(b.axes[2 * k + 1] - a.axes[2 * k + 1]), 1e-9);
    }
  }
  // An in-between whose axes lie on one line shows the second view.
  ResetViewKeyframes();
  gViewKeyList.framesBetween = 2;
  gViewKeyList.pathOption = 1;
  ViewKeyframe p = Key(15, 0, 0), q = Key(15, 0, 0);
  const double pa[6] = {1, 0, 1, 90, 0, 0}, qa[6] = {1, 90, 1, 0, 0, 0};
  std::memcpy(p.axes, pa, sizeof pa);
  std::memcpy(q.axes, qa, sizeof qa);
  q.projKind = 3;
  Add(p);
  Add(q);
  ViewKeyframe v{};
  InterpolateViews(1, 0, 0, &v);
  EXPECT_EQ(v.projKind, 3);
  EXPECT_EQ(v.axes[1], 90.0);
}

TEST_F(ViewKeyframesTest, OneAxonometryFromTwoAnglesIsTurned) {
  gViewKeyList.framesBetween = 10;
  gViewKeyList.pathOption = 1;
  // A free axonometry and the same one turned by 60 degrees about the vertical.
  ViewKeyframe a = Key(15, 10, 0);
  const double axes[6] = {1, 330, 0.8, 20, 1, 90};
  std::memcpy(a.axes, axes, sizeof axes);
  ViewKeyframe b = a;
  b.viewAngle = 70;
  {
    // b's axes: a's matrix turned back by a's angle and on by b's.
    double m[9];
    for (int k = 0; k < 3; ++k) {
      const double r = axes[2 * k + 1] * M_PI / 180;
      m[k] = axes[2 * k] * std::cos(r);
      m[3 + k] = -axes[2 * k] * std::sin(r);
      m[6 + k] = 0;
    }
    TurnAxisMatrix(m, -10 * M_PI / 180);
    TurnAxisMatrix(m, 70 * M_PI / 180);
    for (int k = 0; k < 3; ++k) {
      b.axes[2 * k] = std::hypot(m[k], m[3 + k]);
      b.axes[2 * k + 1] = std::atan2(-m[3 + k], m[k]) * 180 / M_PI;
    }
  }
  Add(a);
  Add(b);
  ViewKeyframe early{}, late{}, mid{};
  InterpolateViews(1, 0, 0, &early);
  InterpolateViews(9, 0, 0, &late);
  InterpolateViews(5, 0, 0, &mid);
  EXPECT_EQ(mid.projKind, kFreeAxonoKind);
  EXPECT_NEAR(mid.viewAngle, 40, 1e-9);
  EXPECT_NEAR(early.viewAngle, 16, 1e-9);
  // Turning keeps each axis's length (a linear blend of the angles would not, nor give 16 and 64).
  for (int k = 0; k < 3; ++k) {
    EXPECT_NEAR(early.axes[2 * k], a.axes[2 * k], 0.15) << k;
    EXPECT_NEAR(late.axes[2 * k], b.axes[2 * k], 0.15) << k;
  }
  auto close = [](double x, double y) { return std::fabs(Wrap180(x - y)) < 10; };
  for (int k = 0; k < 3; ++k) {
    EXPECT_TRUE(close(early.axes[2 * k + 1], a.axes[2 * k + 1])) << k;
    EXPECT_TRUE(close(late.axes[2 * k + 1], b.axes[2 * k + 1])) << k;
  }
  // Turning the whole way gives the second view.
  double m[9];
  for (int k = 0; k < 3; ++k) {
    const double r = mid.axes[2 * k + 1] * M_PI / 180;
    m[k] = mid.axes[2 * k] * std::cos(r);
    m[3 + k] = -mid.axes[2 * k] * std::sin(r);
    m[6 + k] = 0;
  }
  TurnAxisMatrix(m, 30 * M_PI / 180);
  for (int k = 0; k < 3; ++k) {
    EXPECT_NEAR(std::hypot(m[k], m[3 + k]), b.axes[2 * k], 1e-6);
    EXPECT_NEAR(Wrap180(std::atan2(-m[3 + k], m[k]) * 180 / M_PI - b.axes[2 * k + 1]), 0, 1e-6);
  }
}

tb::MemFault FailResize(tb::MemCall call, tb::Size) {
  return call == tb::MemCall::kSetHandleSize ? tb::MemFault::kFail : tb::MemFault::kNone;
}

char gPromptName[32];
bool Prompt(char* name) {
  std::memcpy(name, gPromptName, sizeof gPromptName);
  return gPromptName[0] != '\0';
}

TEST_F(ViewKeyframesTest, AFailedGrowthKeepsTheListAndAPromptNamesTheView) {
  for (int i = 0; i < 9; ++i) Add(Key(3, i * 10, 0));
  ASSERT_EQ(gViewKeyList.capacity, 9);
  tb::SetMemFaultHook(FailResize);
  const ViewKeyframe k = Key(5, 0, 0);
  EXPECT_EQ(InsertViewKeyframe(&k, 0, false), -1);
  tb::SetMemFaultHook(nullptr);
  EXPECT_EQ(gViewKeyList.count, 9);
  EXPECT_EQ(gViewKeyList.capacity, 9);
  ViewKeyframe v{};
  ASSERT_TRUE(GetViewKeyframe(8, &v));
  EXPECT_EQ(v.viewAngle, 80.0);
  // Growth by ten; a new view inserted before the others moves them up.
  EXPECT_EQ(InsertViewKeyframe(&k, 0, false), 0);
  EXPECT_EQ(gViewKeyList.capacity, 19);
  ASSERT_TRUE(GetViewKeyframe(1, &v));
  EXPECT_EQ(v.viewAngle, 0.0);
  EXPECT_EQ(v.projKind, 3);
  // The name comes from the prompt; a cancelled prompt inserts nothing.
  SetKeyframeNamePrompt(Prompt);
  std::strcpy(gPromptName, "Front");
  EXPECT_EQ(InsertViewKeyframe(&k, 2, true), 2);
  ASSERT_TRUE(GetViewKeyframe(2, &v));
  EXPECT_STREQ(v.name, "Front");
  gPromptName[0] = '\0';
  EXPECT_EQ(InsertViewKeyframe(&k, 2, true), -1);
  EXPECT_EQ(gViewKeyList.count, 11);
  SetKeyframeNamePrompt(nullptr);
  EXPECT_EQ(InsertViewKeyframe(&k, 12, false), -1);  // beyond the end
  RemoveViewKeyframe(0);
  RemoveViewKeyframe(40);
  EXPECT_EQ(gViewKeyList.count, 10);
  ASSERT_TRUE(GetViewKeyframe(1, &v));
  EXPECT_STREQ(v.name, "Front");
}

// A stored list with a state no path can use is corrected as it is taken.
TEST_F(ViewKeyframesTest, AStoredListIsCorrectedAsItIsTaken) {
  struct Case {
    const char* name;
    ViewKeyList state;
    int32_t held;
    int32_t count, framesBetween, pathOption;
  };
  const Case cases[] = {
      {"as written", {2, 9, 10, 1, {}}, 2, 2, 10, 1},
      {"count beyond the records", {5, 9, 10, 0, {}}, 2, 2, 10, 0},
      {"negative count, zero frames", {-3, -1, 0, 1, {}}, 2, 0, 1, 1},
      {"strange path option", {1, 1, -7, 9, {}}, 1, 1, 1, 0},
  };
  for (const Case& c : cases) {
    tb::Handle block = tb::NewHandleClear(40 + c.held * 120);
    std::memcpy(*block, &c.state, sizeof c.state);
    for (int32_t i = 0; i < c.held; ++i) {
      ViewKeyframe k = Key(3, 10.0 * i, 0, i == 0 ? -5 : 200000);
      std::memset(k.name, 'N', sizeof k.name);  // not terminated
      std::memcpy(*block + 40 + i * 120, &k, sizeof k);
    }
    ASSERT_TRUE(TakeStoredViewList(block)) << c.name;
    EXPECT_EQ(gViewKeyList.count, c.count) << c.name;
    EXPECT_GE(gViewKeyList.capacity, gViewKeyList.count) << c.name;
    EXPECT_LE(gViewKeyList.capacity, tb::GetHandleSize(gViewKeyframes) / 120) << c.name;
    EXPECT_EQ(gViewKeyList.framesBetween, c.framesBetween) << c.name;
    EXPECT_EQ(gViewKeyList.pathOption, c.pathOption) << c.name;
    for (int32_t i = 0; i < gViewKeyList.count; ++i) {
      ViewKeyframe v{};
      ASSERT_TRUE(GetViewKeyframe(i, &v));
      EXPECT_EQ(std::strlen(v.name), 31u) << c.name;
      EXPECT_EQ(v.extraFrames, i == 0 ? 0 : kMaxKeyExtraFrames) << c.name;
    }
    EXPECT_GE(CountKeyFrames(false), 0) << c.name;
  }
}

}  // namespace

}  // namespace view_keyframes_test
