// The drawing-method switch: the options word, the plan of view passes of each drawing-method code
// with the passes already done, and the progress steps of the passes.
#include "views3d/view_methods.h"

#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <initializer_list>
#include <vector>

#include "M/store/env_record.h"
#include "M/store/model_lists.h"
#include "M/store/model_materials.h"
#include "M/store/model_store.h"
#include "M/store/render_mats.h"
#include "M/store/view3d_access.h"
#include "attributes/attr_layouts.h"

namespace view_methods_test {

namespace {

// A slot carries two values: a state, set through SetModelSlot and read by the plan as done or
// not, and a run request, written by the plan and read back through GetSlotRun.
class ViewMethods : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(Init3DEnv(), 0);
    ASSERT_EQ(m3d::InitModelStore(nullptr, nullptr, true), 0);
    // The first test expects the starting word 1, so the flags are put back here and again in
    // TearDown, whatever options an earlier test set.
    InitViewMethodFlags();
  }
  void TearDown() override {
    m3d::ReleaseModelStore();
    Dispose3DEnv();
    InitViewMethodFlags();
  }
  // The request words of slots 7 to 11.
  static std::array<int16_t, 5> Requests() {
    std::array<int16_t, 5> r{};
    for (int16_t s = 7; s <= 11; ++s) r[static_cast<size_t>(s - 7)] = m3d::GetSlotRun(s);
    return r;
  }
  static void Done(std::initializer_list<int16_t> slots) {
    // All five states are cleared first, so a case never inherits a finished pass from the one
    // before it.
    for (int16_t s = 7; s <= 11; ++s) m3d::SetModelSlot(s, 0);
    for (int16_t s : slots) m3d::SetModelSlot(s, 8);
  }
};

TEST_F(ViewMethods, TheOptionsWordHoldsOneOptionAndTheSuppressionMark) {
  EXPECT_EQ(GetViewMethodFlags(), 1) << "option 2 from the start";
  EXPECT_EQ(SetViewMethodFlags(1, false), 2);
  EXPECT_EQ(SetViewMethodFlags(3, false), 4);
  // An option of -1 keeps the current option and changes only the mark: 4 stays from the call
  // before and 0x100 is added, giving 0x104; the next call takes the mark off again.
  EXPECT_EQ(SetViewMethodFlags(-1, true), 0x104);
  EXPECT_EQ(SetViewMethodFlags(-1, false), 4);
  // Option 5 has no bit and leaves the word at 0, so the next call has to name an option again: 1
  // for option 2 plus the mark is 0x101.
  EXPECT_EQ(SetViewMethodFlags(5, false), 0);
  EXPECT_EQ(SetViewMethodFlags(2, true), 0x101);
  QuitViewMethod();
  EXPECT_EQ(GetViewMethodFlags(), 0x101) << "the quit hook does nothing";
}

TEST_F(ViewMethods, EachMethodPlansItsPassesUnlessDone) {
  using R = std::array<int16_t, 5>;  // requests of slots 7, 8, 9, 10, 11
  struct Case {
    const char* what;
    int16_t code;
    std::initializer_list<int16_t> done;
    int16_t option;  // 3: option 3 active
    int16_t pass, result, text, report;
    R requests;
  };
  // Finished line work shrinks the plan. Code 15 with nothing done gets pass 13 and requests slots
  // 7 and 9; with slot 8 done it gets pass 12, result 14 and slot 9 alone. Pass 0 does not mean
  // that nothing is requested: code 18 with slot 11 done and option 3 active still requests slot
  // 8.
  const Case cases[] = {
      {"wireframe", 10, {}, 2, 0, 10, 12, 1, {0, 0, 0, 0, 0}},
      {"a code outside the methods", 25, {}, 2, 0, 25, 12, 1, {0, 0, 0, 0, 0}},
      {"band hidden lines", 11, {}, 2, 11, 11, 19, 2, {2, 0, 0, 0, 0}},
      {"band hidden lines done", 11, {7}, 2, 0, 11, 19, 2, {0, 0, 0, 0, 0}},
      {"shaded image", 12, {7, 9}, 2, 12, 0, 33, 3, {0, 0, 2, 0, 0}},
      {"shaded with edges", 13, {}, 2, 13, 13, 34, 4, {2, 0, 2, 0, 0}},
      {"shaded with edges done", 13, {7}, 2, 12, 11, 34, 4, {0, 0, 2, 0, 0}},
      {"vector hidden lines", 14, {}, 2, 14, 14, 18, 1, {0, 2, 0, 0, 0}},
      {"vector hidden lines done", 14, {8}, 2, 0, 14, 18, 1, {0, 0, 0, 0, 0}},
      {"shaded over vector lines", 15, {}, 2, 13, 13, 34, 4, {2, 0, 2, 0, 0}},
      {"shaded over vector lines done", 15, {8}, 2, 12, 14, 34, 4, {0, 0, 2, 0, 0}},
      {"painter's polygons", 16, {}, 2, 16, 16, 57, 6, {0, 0, 0, 2, 0}},
      {"painter's polygons with option 3", 17, {}, 3, 17, 17, 57, 6, {0, 2, 0, 2, 0}},
      {"painter's polygons, merged ones there", 16, {11}, 2, 0, 16, 57, 6, {0, 0, 0, 0, 0}},
      {"painter's polygons done, option 3", 16, {10}, 3, 14, 16, 57, 6, {0, 2, 0, 0, 0}},
      {"merged polygons", 18, {}, 2, 18, 18, 58, 7, {0, 0, 0, 2, 2}},
      {"merged polygons, visible ones there", 19, {10}, 2, 19, 19, 58, 7, {0, 0, 0, 0, 2}},
      {"merged polygons done, option 3", 18, {11}, 3, 0, 18, 58, 7, {0, 2, 0, 0, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Done(c.done);
    // The filler is the same 2 that the plan writes, so a request left uncleared shows up where a
    // row expects 0.
    for (int16_t s = 7; s <= 11; ++s) m3d::SetSlotRun(s, 2);  // earlier requests are cleared first
    SetViewMethodFlags(c.option, false);
    // No row expects -1, so an output the plan fails to write is caught.
    int16_t pass = -1, result = -1, text = -1, report = -1;
    PlanViewPasses(c.code, false, &pass, &result, &text, &report);
    EXPECT_EQ(pass, c.pass);
    EXPECT_EQ(result, c.result);
    EXPECT_EQ(text, c.text);
    EXPECT_EQ(report, c.report);
    EXPECT_EQ(Requests(), c.requests);
  }
  // The suppression mark keeps option 3 out of the plan.
  Done({});
  // The last row left a request in slot 8, so the 0 below needs the plan both to clear it and not
  // to ask again.
  SetViewMethodFlags(3, true);
  int16_t pass = 0, result = 0, text = 0, report = 0;
  PlanViewPasses(18, false, &pass, &result, &text, &report);
  EXPECT_EQ(m3d::GetSlotRun(8), 0);
}

// Vector hidden lines (14) with the polygon passes asked for: they are planned only when a material
// of the model has a hatched fill; the auxiliary pass flag adds the merge pass to the visible one.
TEST_F(ViewMethods, HatchedMaterialsBringThePolygonPassesOfVectorHiddenLines) {
  using R = std::array<int16_t, 5>;  // requests of slots 7, 8, 9, 10, 11
  int16_t pass = -1, result = -1, text = -1, report = -1;
  Done({});
  PlanViewPasses(14, true, &pass, &result, &text, &report);
  EXPECT_EQ(Requests(), (R{0, 2, 0, 0, 0})) << "no material: the vector hidden lines only";
  // A material whose fill is a model fill of one hatch line 50 apart.
  std::vector<char> fill(sizeof(FillRec) + sizeof(HatchLine), 0);
  FillRec f{};
  // The length covers the header and the hatch line behind it, since both lie in one block.
  f.head.length = static_cast<int32_t>(fill.size());
  f.hSpac = 50;
  f.hLineNumb = 1;
  std::memcpy(fill.data(), &f, sizeof f);
  m3d::UfilRec u{};
  u.dataLength = static_cast<int32_t>(fill.size());
  const int16_t hatch = m3d::FindOrAddUFILDesc(u, fill.data());
  ASSERT_GT(hatch, 0);
  m3d::UmatRec m{};
  // A model fill is stored as its negated index, while a positive number names an attribute fill;
  // this is why the index must be above 0.
  m.fill = static_cast<int16_t>(-hatch);
  ASSERT_GT(m3d::AddUMAT(&m), 0);
  // Checked first, so that a failing case below points to the plan and not to the material.
  ASSERT_TRUE(m3d::NeedsPgonPasses());
  const struct {
    const char* what;
    // aux goes to SetViewAuxFlag, flag is the second argument of PlanViewPasses.
    bool aux, flag;
    std::initializer_list<int16_t> done;
    R requests;
  } cases[] = {
      {"auxiliary flag: visible and merge", true, true, {}, {0, 2, 0, 2, 2}},
      {"auxiliary flag, visible done: merge", true, true, {10}, {0, 2, 0, 0, 2}},
      {"auxiliary flag, merge done: nothing more", true, true, {11}, {0, 2, 0, 0, 0}},
      {"no auxiliary flag: visible only", false, true, {}, {0, 2, 0, 2, 0}},
      {"no auxiliary flag, merge done: nothing more", false, true, {11}, {0, 2, 0, 0, 0}},
      {"passes not asked for", true, false, {}, {0, 2, 0, 0, 0}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Done(c.done);
    SetViewAuxFlag(c.aux);
    PlanViewPasses(14, c.flag, &pass, &result, &text, &report);
    // Pass and result stay 14 even when polygon passes are added; only the slot requests show
    // them.
    EXPECT_EQ(pass, 14);
    EXPECT_EQ(result, 14);
    EXPECT_EQ(Requests(), c.requests);
  }
  // The fixture does not touch this flag, so the test turns it off itself.
  SetViewAuxFlag(false);
}

TEST_F(ViewMethods, PassStepsFollowThePassCode) {
  SetViewMethodFlags(2, false);
  EXPECT_EQ(CountViewPassSteps(11, true, true, true), 3);
  EXPECT_EQ(CountViewPassSteps(13, false, false, false), 3);
  EXPECT_EQ(CountViewPassSteps(12, true, true, true), 2);
  EXPECT_EQ(CountViewPassSteps(14, false, false, true), 3);
  // The first two flags together add two steps to the three of the line above.
  EXPECT_EQ(CountViewPassSteps(14, true, true, true), 5);
  EXPECT_EQ(CountViewPassSteps(16, true, true, true), 1);
  EXPECT_EQ(CountViewPassSteps(10, true, false, true), 1);
  EXPECT_EQ(CountViewPassSteps(0, true, true, true), 2);
  SetViewMethodFlags(3, false);
  // With option 3 active the last flag adds three steps to the single one.
  EXPECT_EQ(CountViewPassSteps(18, false, false, true), 4);
  EXPECT_EQ(CountViewPassSteps(18, false, false, false), 1);
  // The option stays 3 but is suppressed, so the last flag no longer adds steps.
  SetViewMethodFlags(-1, true);
  EXPECT_EQ(CountViewPassSteps(19, false, false, true), 1);
}

}  // namespace

}  // namespace view_methods_test
