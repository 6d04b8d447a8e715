// The level and elevation dimension tools: the level of the story or of a selected slab's top with
// its offset to the slab, the second note of the signed marker kinds, single elevation dimensions
// with the hidden layer's note shown once, and the elevation dimension maker's memory flag.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "attributes/attr_layouts.h"
#include "attributes/attr_store.h"
#include "base/handle_utils.h"
#include "database/element_tables.h"
#include "database/record_layouts.h"
#include "database/record_store.h"
#include "database/undo_log.h"
#include "dimensions/dim_tool_installs.h"
#include "platform/toolbox/memory.h"
#include "support/alert_rig.h"
#include "support/probe_drawers.h"
#include "support/undo_fixture.h"
#include "tools/coord_lock.h"
#include "tools/dim_tool_hooks.h"
#include "tools/lev_el_dim_tool.h"
#include "tools/point_script.h"
#include "tools/snap_inputs.h"
#include "windows/info_box.h"
#include "windows/prompt_stack.h"
#include "windows/window_updates.h"

namespace lev_el_dim_tool_test {

namespace {

class LevElDimToolTest : public UndoFixture {
 protected:
  void SetUp() override {
    UndoFixture::SetUp();
    window_.Open(14);
    SetCurWin(reinterpret_cast<tb::GrafPtr>(tb::FrontWindow()));
    ResetLevElDimDefaults();
    ResetCoordLock();
    InstallProbeDrawers();
    InstallDimToolHooks();
    ResetPromptStack();
    GetToolMethods() = ToolMethods{};
    SetUnIdCounter(900);
  }
  void TearDown() override {
    tb::SetMemoryCeiling(0);
    ResetDimToolHooks();
    RemoveProbeDrawers();
    SetCurWin(nullptr);
    window_.Close();
    UndoFixture::TearDown();
  }
  template <typename T>
  static T Rec(ElemTypeCode type, int32_t ind) {
    T r;
    std::memcpy(&r, GetElemRec(type, ind), sizeof r);
    return r;
  }
  pointscript::PlanInputWindow window_;
};

TEST_F(LevElDimToolTest, MarkerKindsFromEightHaveASecondNote) {
  struct Case {
    uint8_t kind;
    bool second;
  };
  for (const Case c : {Case{7, false}, Case{8, true}, Case{9, true}, Case{0, false}}) {
    LevDimDefaults().markerKind = c.kind;
    InputLevDim({1, 2}, 0);
    const int32_t ind = GetElemCount(kLevDimType, nullptr, false);
    ASSERT_GT(ind, 0);
    const LevDim d = Rec<LevDim>(kLevDimType, ind);
    EXPECT_EQ(d.style, c.kind);
    EXPECT_GT(d.note1, 0);
    EXPECT_EQ(d.note2 != 0, c.second) << int(c.kind);
    const Note n1 = Rec<Note>(kNoteType, d.note1);
    EXPECT_EQ(n1.owner, ind);
    EXPECT_EQ(n1.ownerKind, 1);
    if (c.second) {
      const Note n2 = Rec<Note>(kNoteType, d.note2);
      EXPECT_EQ(n2.owner, ind);
      EXPECT_EQ(n2.ownerKind, 1);
    }
  }
  const auto changes = LoggedChanges();
  ASSERT_EQ(changes.size(), 4u) << "one step each";
  for (const auto& ch : changes) EXPECT_EQ(ch.first, kLevDimChange);
}

// On a selected slab: the slab's top level (its story's level and its top offset), linked by index
// and unique id, with the click's offset from the slab polygon's box centre.
TEST_F(LevElDimToolTest, OnASlabTheLevelIsTheSlabTopAndTheOffsetToItsBoxCentreIsKept) {
  const int32_t slab = AddRecord(kCeilType, 1, 77, 0);
  Ceil c = Rec<Ceil>(kCeilType, slab);
  c.elev = 2.5;
  c.poly.poly = AddPolyBlock(4, 0, 0);  // points (1,1) (2,2) (3,0) (4,1): box centre (2.5, 1)
  c.poly.pointCount = 4;
  c.poly.contourCount = 1;
  PutCeilRec(slab, &c);
  InputLevDim({10, 4}, slab);
  ASSERT_EQ(GetElemCount(kLevDimType, nullptr, false), 1);
  const LevDim d = Rec<LevDim>(kLevDimType, 1);
  EXPECT_EQ(d.ceil, slab);
  EXPECT_EQ(d.word140, 77u);
  EXPECT_NEAR(d.level, 2.5, 1e-12);
  EXPECT_NEAR(d.rsv144.x, 10 - 2.5, 1e-12);
  EXPECT_NEAR(d.rsv144.y, 4 - 1.0, 1e-12);
}

TEST_F(LevElDimToolTest, WithoutASlabTheLevelIsTheStorys) {
  InputLevDim({1, 1}, 0);
  const LevDim d = Rec<LevDim>(kLevDimType, 1);
  EXPECT_EQ(d.ceil, 0);
  EXPECT_EQ(d.level, 0.0);
  EXPECT_EQ(d.pt.x, 1.0);
}

// A single elevation dimension in a step of its own, no alert on a shown layer.
TEST_F(LevElDimToolTest, ASingleElevationIsAStepOfItsOwn) {
  GetToolMethods().elevDimMethod = 1;
  SetToolCode(15);
  ClearShownAlerts();
  InputElDim({2, 3});
  ASSERT_EQ(GetElemCount(kElDimType, nullptr, false), 1);
  const ElDim d = Rec<ElDim>(kElDimType, 1);
  EXPECT_EQ(d.pt.y, 3.0);
  EXPECT_EQ(Rec<Note>(kNoteType, d.note).owner, 1);
  EXPECT_EQ(Rec<Note>(kNoteType, d.note).ownerKind, 2);
  EXPECT_TRUE(ShownAlerts().empty());
  const auto changes = LoggedChanges();
  ASSERT_EQ(changes.size(), 1u);
  EXPECT_EQ(changes[0], std::make_pair(int16_t{kElDimChange}, int32_t{1}));
}

int16_t gHiddenLayer = 0;

// Multi-point: the click and four more points (one of them at a height within 0.0004 of another), a
// double click on the last, the placement point. The settings' layer is hidden while the input runs:
// the dimensions are made on it, not drawn, and the note alert 319 is shown once.
TEST_F(LevElDimToolTest, MultiPointElevationsRunTopToBottomOncePerHeight) {
  ASSERT_EQ(AddAttrWith(kAttrLayer, "Hidden", kLayerHidden, nullptr, 0, &gHiddenLayer), 0);
  GetToolMethods().elevDimMethod = 2;
  SetToolCode(15);
  ClearShownAlerts();
  for (Coord p : {Coord{10, -30}, Coord{20, -30.0003}, Coord{10, -10}, Coord{10, -10}, Coord{40, -50}}) {
    pointscript::Give(p);
  }
  pointscript::BeforeStep() = [] {
    if (pointscript::Pending().size() == 1) ElDimDefaults().layer = gHiddenLayer;
  };
  InputElDim({10, -20});
  pointscript::Pending().clear();
  pointscript::BeforeStep() = nullptr;
  std::vector<double> ys;
  for (int32_t i = 1; i <= GetElemCount(kElDimType, nullptr, false); ++i) {
    const ElDim d = Rec<ElDim>(kElDimType, i);
    if (d.head.state <= 0) continue;
    EXPECT_EQ(d.pt.x, 40.0);
    EXPECT_EQ(d.head.layer, gHiddenLayer);
    ys.push_back(d.pt.y);
  }
  ASSERT_EQ(ys.size(), 3u);
  EXPECT_NEAR(ys[0], -10.0, 1e-9);
  EXPECT_NEAR(ys[1], -20.0, 1e-9);
  EXPECT_NEAR(ys[2], -30.0, 1e-3);
  EXPECT_EQ(ShownAlerts().size(), 1u);
  EXPECT_EQ(LoggedChanges().size(), 3u) << "one step for the three";
  EXPECT_TRUE(SnapInputs().inputPts.empty()) << "the collection was ended";
}

TEST_F(LevElDimToolTest, TheMakerDoesNothingOnceTheMemoryFlagIsUpAndRaisesItWithoutARecord) {
  SetMemFullFlag();
  EXPECT_EQ(MakeElDim({1, 1}), 0);
  EXPECT_EQ(GetElemCount(kElDimType, nullptr, false), 0);
  ClearMemFullFlag();
  tb::SetMemoryCeiling(tb::GetMemoryInUse() + 16);
  EXPECT_EQ(MakeElDim({1, 1}), 0);
  tb::SetMemoryCeiling(0);
  EXPECT_TRUE(MemFullFlag());
  ClearMemFullFlag();
}

}  // namespace

}  // namespace lev_el_dim_tool_test
