// The section tool, driven through the nested point input with scripted points: the stepped line
// (steps across the direction, runs along it and always forward), the even point count, the ten
// points at most, the depth beyond the line, the settings copied into their fields, and the marker
// ID counted up only for a stored marker.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "base/handle_utils.h"
#include "database/element_tables.h"
#include "database/record_layouts.h"
#include "database/record_store.h"
#include "database/undo_log.h"
#include "platform/toolbox/memory.h"
#include "support/probe_drawers.h"
#include "support/undo_fixture.h"
#include "tools/coord_lock.h"
#include "tools/point_script.h"
#include "tools/section_tool.h"
#include "windows/prompt_stack.h"
#include "windows/window_updates.h"

namespace section_tool_test {

namespace {

using pointscript::Cancel;
using pointscript::Give;
using pointscript::Pending;

constexpr int16_t kSectionTool = 25;

class SectionToolTest : public UndoFixture {
 protected:
  void SetUp() override {
    UndoFixture::SetUp();
    window_.Open(kSectionTool);
    SetCurWin(reinterpret_cast<tb::GrafPtr>(tb::FrontWindow()));
    ResetSectionToolSets();
    ResetCoordLock();
    InstallProbeDrawers();
    ResetPromptStack();
    SetUnIdCounter(700);
    std::strcpy(SectionToolSets().idText, "A-9");
  }
  void TearDown() override {
    tb::SetMemoryCeiling(0);
    RemoveProbeDrawers();
    SetCurWin(nullptr);
    window_.Close();
    ResetCoordLock();
    UndoFixture::TearDown();
  }
  static void Run(Coord click, const std::vector<Coord>& pts, bool cancel = false) {
    for (const Coord& p : pts) Give(p);
    if (cancel) Cancel();
    InputCutPlane(click);
    Pending().clear();
  }
  static int32_t Count() { return GetElemCount(kCutPlaneType, nullptr, false); }
  static CutPlane Rec(int32_t ind) {
    CutPlane c;
    std::memcpy(&c, GetElemRec(kCutPlaneType, ind), sizeof c);
    return c;
  }
  pointscript::PlanInputWindow window_;
};

// Three points entered (the third a step), the line ended by a click on the last point, then the
// depth: two points are stored, the line ends with its run.
TEST_F(SectionToolTest, ThreePointsStoreTwoAndTheDepthSide) {
  Run({10, 10}, {{110, 10}, {110, 60}, {110, 60}, {50, 80}});
  ASSERT_EQ(Count(), 1);
  const CutPlane c = Rec(1);
  EXPECT_EQ(c.head.state, 1);
  EXPECT_EQ(c.pointCount, 2);
  EXPECT_EQ(c.pts[0].x, 10.0);
  EXPECT_EQ(c.pts[1].x, 110.0);
  EXPECT_EQ(c.pts[1].y, 10.0);
  EXPECT_NEAR(c.depth, 70.0, 1e-9) << "the depth point's distance across the line";
  EXPECT_EQ(c.bytes60[0], 0);
  EXPECT_EQ(c.bytes60[2], 1);
  EXPECT_GT(c.head.unId, 700);
  EXPECT_STREQ(c.text2, "A-9") << "the marker takes the ID before it is counted up";
  EXPECT_STREQ(SectionToolSets().idText, "A-10");
  EXPECT_EQ(CoordLock(), kLockNone);
  const auto changes = LoggedChanges();
  ASSERT_EQ(changes.size(), 1u);
  EXPECT_EQ(changes[0].first, kCutPlaneChange);
}

// Steps go either side; a run entered behind the last point is mirrored forward.
TEST_F(SectionToolTest, StepsGoEitherSideAndRunsAlwaysForward) {
  Run({0, 0}, {{100, 0}, {130, -40}, {60, -40}, {140, -40}, {0, 50}});
  ASSERT_EQ(Count(), 1);
  const CutPlane c = Rec(1);
  ASSERT_EQ(c.pointCount, 4);
  EXPECT_NEAR(c.pts[2].x, 100.0, 1e-9) << "a step keeps to the perpendicular";
  EXPECT_NEAR(c.pts[2].y, -40.0, 1e-9);
  EXPECT_NEAR(c.pts[3].x, 140.0, 1e-9) << "the run 40 back is taken 40 forward";
  EXPECT_NEAR(c.pts[3].y, -40.0, 1e-9);
}

TEST_F(SectionToolTest, TheTenthPointEndsTheInput) {
  std::vector<Coord> pts;
  double x = 0, y = 0;
  for (int i = 1; i <= 9; ++i) {
    if (i % 2 == 1) x += 20;
    else y += 10;
    pts.push_back({x, y});
  }
  pts.push_back({0, -30});  // taken as the depth point: no further point was asked
  Run({0, 0}, pts);
  ASSERT_EQ(Count(), 1);
  const CutPlane c = Rec(1);
  EXPECT_EQ(c.pointCount, 10);
  EXPECT_NEAR(c.pts[9].x, 100.0, 1e-9);
  EXPECT_NEAR(c.pts[9].y, 40.0, 1e-9);
  EXPECT_GT(c.depth, 0.0);
}

TEST_F(SectionToolTest, ADepthOnTheLineGoesAFractionBeyondIt) {
  Run({0, 0}, {{100, 0}, {100, 0}, {50, 0}});
  ASSERT_EQ(Count(), 1);
  EXPECT_NEAR(Rec(1).depth, 0.1, 1e-9);
}

TEST_F(SectionToolTest, CancelsAndAShortFirstSegmentStoreNothingAndKeepTheId) {
  struct Case {
    const char* name;
    std::vector<Coord> pts;
    bool cancel;
  };
  const Case cases[] = {
      {"cancel at the second point", {}, true},
      {"first segment too short", {{10.00001, 10.00002}}, false},
      {"cancel at the depth", {{110, 10}, {110, 10}}, true},
  };
  const int16_t top = PromptStackTop();
  for (const Case& c : cases) {
    Run({10, 10}, c.pts, c.cancel);
    EXPECT_EQ(Count(), 0) << c.name;
    EXPECT_STREQ(SectionToolSets().idText, "A-9") << c.name;
    EXPECT_TRUE(LoggedChanges().empty()) << c.name;
    EXPECT_EQ(PromptStackTop(), top) << c.name;
  }
}

// No record can be had: nothing is stored and the ID stays for the next marker.
TEST_F(SectionToolTest, NoFreeRecordKeepsTheMarkerId) {
  for (const Coord& p : std::vector<Coord>{{110, 10}, {110, 10}, {50, 80}}) Give(p);
  pointscript::BeforeStep() = [] {
    if (Pending().size() == 1) tb::SetMemoryCeiling(tb::GetMemoryInUse() + 16);
  };
  InputCutPlane({10, 10});
  tb::SetMemoryCeiling(0);
  Pending().clear();
  ClearMemFullFlag();
  EXPECT_EQ(Count() > 0 ? GetElemRec(kCutPlaneType, 1)->state : 0, 0);
  EXPECT_STREQ(SectionToolSets().idText, "A-9");
}

TEST(SectionNextPoint, StepsProjectAcrossAndRunsForward) {
  const Coord u{1, 0};
  struct Case {
    int32_t lastIndex;
    Coord entered;
    Coord want;
  };
  const Case cases[] = {
      {1, {15, 7}, {10, 7}}, {1, {3, -4}, {10, -4}}, {2, {25, 3}, {25, 0}}, {2, {-5, 3}, {25, 0}},
  };
  for (const Case& c : cases) {
    const Coord p = SectionNextPoint({10, 0}, c.lastIndex, c.entered, u);
    EXPECT_NEAR(p.x, c.want.x, 1e-12) << c.lastIndex << " " << c.entered.x;
    EXPECT_NEAR(p.y, c.want.y, 1e-12) << c.lastIndex << " " << c.entered.x;
  }
}

TEST(SetCutPlaneFromSettings, EachSettingGoesToItsFieldAndTextsOnlyWhenAsked) {
  SectionSettings s;
  std::memset(&s, 0, sizeof s);
  s.pen = 7;
  s.lineType = 3;
  s.layer = 5;
  s.pen3 = 11;
  s.pen4 = 12;
  s.pen2 = 13;
  s.font = 14;
  s.size1 = 1.5;
  s.size2 = 2.5;
  s.markerKind = 21;
  s.flag1 = 22;
  s.flag2 = 23;
  s.sideFlag = 24;
  s.rangeOn = 25;
  s.rangeBottom = 3.5;
  s.rangeTop = 4.5;
  std::memset(s.name, 'N', sizeof s.name);  // no terminator: at most 31 characters are taken
  std::strcpy(s.idText, "B-1");
  for (bool texts : {false, true}) {
    CutPlane c;
    std::memset(&c, 0, sizeof c);
    SetCutPlaneFromSettings(&c, s, texts);
    const auto* b = reinterpret_cast<const uint8_t*>(&c);
    auto i16 = [b](size_t at) {
      int16_t v;
      std::memcpy(&v, b + at, sizeof v);
      return v;
    };
    auto f64 = [b](size_t at) {
      double v;
      std::memcpy(&v, b + at, sizeof v);
      return v;
    };
    EXPECT_EQ(b[0], 7);
    EXPECT_EQ(i16(52), 3);
    EXPECT_EQ(c.head.layer, 5);
    EXPECT_EQ(i16(68), 11);
    EXPECT_EQ(i16(70), 12);
    EXPECT_EQ(i16(48), 13);
    EXPECT_EQ(i16(56), 14);
    EXPECT_EQ(f64(280), 1.5);
    EXPECT_EQ(f64(72), 2.5);
    EXPECT_EQ(b[66], 21);
    EXPECT_EQ(b[63], 22);
    EXPECT_EQ(b[64], 23);
    EXPECT_EQ(b[61], 24);
    EXPECT_EQ(b[65], 25);
    EXPECT_EQ(f64(296), 3.5);
    EXPECT_EQ(f64(304), 4.5);
    if (texts) {
      EXPECT_EQ(std::strlen(c.text), sizeof c.text - 1);
      EXPECT_STREQ(c.text2, "B-1");
    } else {
      EXPECT_EQ(c.text[0], 0);
      EXPECT_EQ(c.text2[0], 0);
    }
  }
}

}  // namespace

}  // namespace section_tool_test
