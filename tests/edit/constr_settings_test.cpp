// Column, slab and roof settings applied to selected elements: the elevation rules of the Info box's
// override, the levels of a stacked roof brought to a new top, the roof mode and thickness of a roof
// with a pivot line, the floor slab of the current story, and a copy that cannot keep its label.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "base/handle_utils.h"
#include "database/element_tables.h"
#include "database/record_heap.h"
#include "database/record_layouts.h"
#include "base/story_lookups.h"
#include "database/selection.h"
#include "database/stories.h"
#include "database/undo_log.h"
#include "platform/toolbox/memory.h"
#include "settings/default_settings.h"
#include "settings/dialogs/apply/constr_apply.h"
#include "settings/dialogs/apply/sel_settings.h"
#include "undo_redo_fixture.h"

namespace constr_settings_test {

namespace {

// Settings are tested at two depths. The Write...Settings functions get zeroed records, a mask and
// mostly an override, and their results are compared with hand-computed numbers. The slab command
// ChCeil_Elem runs on table records that are selected first and changed inside an undo step, after
// which the live records, tool defaults or undo log are read. Heights in the override are
// absolute, whereas records hold them relative to the story level passed in, so tests with a
// nonzero level also check that conversion.
constexpr double kEps = 1e-9;

class ConstrSettings : public DbOpsFixture {
 protected:
  // The hook is removed first because a failed ASSERT leaves a test before its own reset, and
  // later allocations would then still fail. Tool defaults outlive a single record, so they are
  // reset here too.
  void TearDown() override {
    tb::SetMemFaultHook(nullptr);
    ResetToolDefaults();
    DbOpsFixture::TearDown();
  }
  // The elevation is the slab's top; the bottom is elev - thick, so (0.0, 0.3) spans -0.3 to 0.
  static int32_t AddSlab(double top, double thick) {
    const int32_t s = AddElem(kCeilType);
    Ceil* c = R<Ceil>(kCeilType, s);
    c->head.layer = 1;
    c->elev = top;
    c->thick = thick;
    return s;
  }
  // Opens and closes the undo step with the same code, 509, around the given change.
  template <class Fn>
  static void InOneStep(Fn fn) {
    BegUndoStep(509);
    fn();
    EndUndoStep(509);
  }
  // Returns copies of the records with a positive state, so a test can count what is left without
  // relying on indexes from before a change.
  template <class T>
  static std::vector<T> Live(ElemTypeCode type) {
    std::vector<T> out;
    for (int32_t i = 1; i <= GetElemCount(type, nullptr, false); ++i) {
      if (State(type, i) > 0) out.push_back(*R<T>(type, i));
    }
    return out;
  }
};

TEST_F(ConstrSettings, SlabTopAndBottomFromTheOverride) {
  struct Case {
    const char* what;
    bool top, bottom;
    double wantTop, wantThick;
  };
  // A slab at story level 0 from -0.3 to 0; the override names top 1 and bottom -1.
  const Case cases[] = {
      {"top alone keeps the bottom", true, false, 1.0, 1.3},
      {"bottom alone keeps the top", false, true, 0.0, 1.0},
      {"both", true, true, 1.0, 2.0},
  };
  for (const Case& c : cases) {
    Ceil slab{};
    slab.elev = 0.0;
    slab.thick = 0.3;
    SettingsOverride ovr{};
    ovr.setTop = c.top;
    ovr.setBottom = c.bottom;
    ovr.top = 1.0;
    ovr.bottom = -1.0;
    CeilSettings set{};
    const SettingsMask mask = (c.top ? 0x2u : 0u) | (c.bottom ? 0x1u : 0u);
    // The settings are all zero, so nonzero results come from the slab or the override. With the
    // top alone, the old bottom -0.3 stays and the thickness becomes 1 - (-0.3) = 1.3; with the
    // bottom alone it is 0 - (-1) = 1.
    WriteCeilSettings(&slab, set, mask, &ovr, 0.0);
    EXPECT_NEAR(slab.elev, c.wantTop, kEps) << c.what;
    EXPECT_NEAR(slab.thick, c.wantThick, kEps) << c.what;
  }
}

TEST_F(ConstrSettings, ColumnEndsFromTheOverrideLandWhereItPutsThem) {
  Colu c{};
  c.bottom = 0.5;
  c.height = 2.0;
  SettingsOverride ovr{};
  ovr.setTop = ovr.setBottom = true;
  ovr.top = 13.0;
  ovr.bottom = 10.2;
  ColuSettings set{};
  // The story is at 10, so the bottom becomes 10.2 - 10 = 0.2 and the height 13 - 10.2 = 2.8. A
  // height measured from the old bottom 0.5 would be 2.5 and end the column at 12.7.
  WriteColuSettings(&c, set, 0x40 | 0x80, &ovr, 10.0);
  EXPECT_NEAR(c.bottom, 0.2, kEps);
  EXPECT_NEAR(c.bottom + c.height + 10.0, 13.0, kEps);
}

TEST_F(ConstrSettings, StackedRoofLevelsFollowANewTop) {
  struct Case {
    const char* what;
    int16_t levels;
    double first;          // first-level height
    double heights[5];     // levelHeights (entry 0 is the base's and never written)
    double top;
    double wantFirst;
    double want[5];
  };
  // Elevation 1 above a story at level 2: the base at 3.
  const Case cases[] = {
      {"a lower top cuts the lowest level first", 3, 1.0, {0, 1.0, 1.0}, 4.5, 1.0, {0, 0.5, 0.0}},
      {"a top below the first level cuts it, never negative", 3, 1.0, {0, 1.0, 1.0}, 2.0, 0.0, {0, 0.0, 0.0}},
      {"a higher top lengthens the first empty level", 4, 1.0, {0, 1.0, 0.0, 0.5}, 6.0, 1.0, {0, 1.0, 0.5, 0.5}},
      {"or else the last level", 3, 1.0, {0, 1.0, 1.0}, 6.5, 1.0, {0, 1.0, 1.5}},
      {"a roof of one level is not lengthened", 1, 1.0, {0}, 6.0, 1.0, {0}},
  };
  for (const Case& c : cases) {
    OldRoof r{};
    r.pointCount = c.levels;
    r.pivotElev = 1.0;
    r.rsv168 = c.first;
    std::memcpy(r.levelHeights, c.heights, sizeof r.levelHeights);
    SettingsOverride ovr{};
    ovr.setTop = true;
    ovr.top = c.top;
    OldRoofSettings set{};
    // Heights are measured from the base at 2 + 1 = 3. Top 4.5 leaves 1.5: the first level keeps
    // 1.0, the next gets 0.5 and the last 0. Top 6 on levels 1, 1, 0, 0.5 adds 3 - 2.5 = 0.5,
    // which goes to the empty one.
    WriteOldRoofSettings(&r, set, 0x10 | 0x100 | 0x200 | 0x400 | 0x800, &ovr, 2.0);
    EXPECT_NEAR(r.rsv168, c.wantFirst, kEps) << c.what;
    // The loop runs past the levels in use, so it also shows that the unused entries stay 0.
    for (int k = 1; k < 5; ++k) {
      EXPECT_NEAR(r.levelHeights[k], c.want[k], kEps) << c.what << " level " << k;
      EXPECT_GE(r.levelHeights[k], 0.0) << c.what;
    }
  }
}

TEST_F(ConstrSettings, PivotRoofModeAndThickness) {
  struct Case {
    const char* what;
    int16_t mode;
    int16_t wantMode;
    bool keepsSides;
  };
  // Modes 3 and 0 are both stored as 0, so the stored mode cannot tell them apart; what differs is
  // whether the side memo survives.
  const Case cases[] = {
      {"mode 3 is stored as 0 and keeps the custom sides", 3, 0, true},
      {"mode 0 frees them", 0, 0, false},
      {"mode 1 frees them", 1, 1, false},
  };
  for (const Case& c : cases) {
    NewRoof r{};
    // Starting from 3, a value none of the cases expects, makes a missing write visible.
    r.rsv228[0] = 3;
    r.roofSide = NewRoofSideMemoInd();
    ASSERT_GT(r.roofSide, 0);
    NewRoofSettings set{};
    set.word4 = c.mode;
    WriteNewRoofSettings(&r, set, 0x4000, 0.0);
    EXPECT_EQ(r.rsv228[0], c.wantMode) << c.what;
    EXPECT_EQ(r.roofSide > 0, c.keepsSides) << c.what;
    // A memo that was kept still belongs to this local record, which is in no table, so the test
    // has to release it.
    if (r.roofSide > 0) DisposeRoofSideMemo(r.roofSide);
  }
  // A thickness given without a new slope: the thickness across the roof stays.
  NewRoof r{};
  r.slopeAngle = 30.0;
  r.thick = 0.2;
  NewRoofSettings set{};
  set.slope = 60.0;
  set.thick = 0.5;
  WriteNewRoofSettings(&r, set, 0x8000, 0.0);
  // The given 0.5 is vertical at 60 degrees, which is 0.5 * cos 60 = 0.25 across the roof. At the
  // roof's own 30 degrees that takes 0.25 / cos 30, about 0.289, measured vertically.
  EXPECT_NEAR(r.thick, 0.5 * std::cos(60.0 * M_PI / 180.0) / std::cos(30.0 * M_PI / 180.0), 1e-12);
  EXPECT_NEAR(r.slopeAngle, 30.0, kEps);
}

TEST_F(ConstrSettings, TheCurrentStorysFloorSlabMovesTheObjectDefaultElevation) {
  const int32_t floor = AddSlab(0.0, 0.3), other = AddSlab(0.0, 0.3);
  ToolDefaults().obj[0].elev = 0.0;
  ToolDefaults().obj[1].elev = 0.0;
  struct Case {
    int32_t slab;
    double wantElev;
  };
  // The ordinary slab goes first, while the defaults are still 0. After the floor slab they hold
  // 0.7, and the reverse order could not show that the other slab leaves them alone.
  for (const Case& c : {Case{other, 0.0}, Case{floor, 0.7}}) {
    StoryEntry e{};
    ASSERT_TRUE(GetStoryEntry(CurStoryInfo(), CurStoryInfo().current, &e));
    // The story entry names the floor slab in both passes; what changes is the slab selected and
    // edited.
    e.slab = floor;
    ASSERT_TRUE(PutStoryEntry(CurStoryInfo(), CurStoryInfo().current, e));
    ClearSelList();
    ASSERT_EQ(AppendSelEntry(11, c.slab, 1), 0);
    SettingsOverride ovr{};
    ovr.setTop = true;
    ovr.top = 0.7;
    InOneStep([&] { ChCeil_Elem(1, 1, c.slab, &ovr, nullptr); });
    EXPECT_NEAR(ToolDefaults().obj[0].elev, c.wantElev, kEps);
    EXPECT_NEAR(ToolDefaults().obj[1].elev, c.wantElev, kEps);
  }
}

// The label table is full; growing it fails.
int32_t gLabelBytes = 0;
// Fails a resize when it exceeds the recorded label table size and is a whole number of Label
// records. Other memory calls pass, so the step gets as far as needing room for a label.
tb::MemFault FailLabelTableGrowth(tb::MemCall call, tb::Size requested) {
  if (call == tb::MemCall::kSetHandleSize && requested > gLabelBytes &&
      requested % static_cast<tb::Size>(sizeof(Label)) == 0) {
    return tb::MemFault::kFail;
  }
  return tb::MemFault::kNone;
}

TEST_F(ConstrSettings, ASlabCopyThatCannotKeepItsLabelFailsTheWholeStep) {
  const int16_t other = AddLayer(0);
  const int32_t slab = AddSlab(0.0, 0.3);
  const int32_t label = AddElem(kLabelType);
  // Slab and label refer to each other: the slab holds the label's index, the label its owner's
  // index and kind.
  R<Ceil>(kCeilType, slab)->label = label;
  R<Label>(kLabelType, label)->owner = slab;
  R<Label>(kLabelType, label)->ownerKind = static_cast<uint8_t>(kCeilType);
  tb::Handle table = nullptr;
  int32_t count = 0, recSize = 0;
  ASSERT_TRUE(GetElemTableView(kLabelType, &table, &count, &recSize));
  // Cuts the table to exactly the size of its records. Spare room at the end would let a new label
  // fit without a resize, and the hook would never act.
  tb::SetHandleSize(table, count * recSize);
  ASSERT_EQ(tb::MemError(), 0);
  gLabelBytes = count * recSize;
  ASSERT_EQ(AppendSelEntry(11, slab, 1), 0);
  const int32_t steps = CurUndoLog().stepCount;
  tb::SetMemFaultHook(FailLabelTableGrowth);
  SettingsOverride ovr{};
  ovr.setLayer = true;
  ovr.layer = other;
  InOneStep([&] { ChCeil_Elem(1, 1, slab, &ovr, nullptr); });
  tb::SetMemFaultHook(nullptr);
  const std::vector<Ceil> slabs = Live<Ceil>(kCeilType);
  // One live slab on its old layer with its old label means that neither a half-made copy nor a
  // changed original is left behind.
  ASSERT_EQ(slabs.size(), 1u);
  EXPECT_EQ(slabs[0].head.layer, 1);
  EXPECT_EQ(slabs[0].label, label);
  // The failed step must not remain in the undo log as something to undo.
  EXPECT_EQ(CurUndoLog().stepCount, steps);
}

TEST_F(ConstrSettings, TheOverrideChangesEverySelectedSlabAndOnlyThem) {
  const int16_t other = AddLayer(0);
  const int32_t a = AddSlab(0.0, 0.3), b = AddSlab(0.0, 0.3), c = AddSlab(0.0, 0.3);
  // Slabs a and c are selected under different entry codes, 11 and 12, and b is left out, so the
  // change has to reach both kinds of entry.
  ASSERT_EQ(AppendSelEntry(11, a, 1), 0);
  ASSERT_EQ(AppendSelEntry(12, c, 1), 0);
  SettingsOverride ovr{};
  ovr.setLayer = true;
  ovr.layer = other;
  InOneStep([&] { ChCeil_Elem(2, 2, c, &ovr, nullptr); });
  int changed = 0, kept = 0;
  for (const Ceil& s : Live<Ceil>(kCeilType)) (s.head.layer == other ? changed : kept)++;
  EXPECT_EQ(changed, 2);
  EXPECT_EQ(kept, 1);
  // The counts alone do not say which slab was kept; this confirms that b's own record is still
  // live.
  EXPECT_EQ(State(kCeilType, b), 1);
  int logged = 0;
  // Each copy is logged under the slabs' change code.
  for (const auto& [code, value] : LoggedChanges()) {
    // The range is tested before State looks the record up. Entries that name b or a record no
    // longer live are not counted, which leaves one for each changed slab.
    logged += code == kCeilChange && value >= 1 && value <= GetElemCount(kCeilType, nullptr, false) &&
                      State(kCeilType, value) > 0 && value != b
                  ? 1
                  : 0;
  }
  EXPECT_EQ(logged, 2);
}

}  // namespace

}  // namespace constr_settings_test
