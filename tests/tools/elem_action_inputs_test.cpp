// The shared point inputs of the element actions: the prompt of each kind while the input runs, the
// point held on the segment's perpendicular by a lock or offered it as a snap direction, and the
// guide input that counts only a moved point.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "base/handle_utils.h"
#include "support/undo_fixture.h"
#include "support/window_rig.h"
#include "tools/coord_lock.h"
#include "tools/elem_action_inputs.h"
#include "tools/point_script.h"
#include "tools/rubber_band.h"
#include "windows/prompt_stack.h"

namespace elem_action_inputs_test {

namespace {

using pointscript::BeforeStep;
using pointscript::Cancel;
using pointscript::Give;
using pointscript::Pending;

struct Seen {
  PromptEntry prompt{};
  int16_t lock = 0;
  double lockAngle = 0;
  uint8_t moveShape = 0;
};
Seen& Observed() {
  static Seen s;
  return s;
}

}  // namespace

class ElemActionInputs : public UndoFixture {
 protected:
  void SetUp() override {
    UndoFixture::SetUp();
    window_.Open(25);
    ResetPromptStack();
    Observed() = Seen{};
    BeforeStep() = [] {
      Seen& s = Observed();
      s.prompt = GetPromptEntry(PromptStackTop());
      s.lock = CoordLock();
      s.lockAngle = CoordLockVars().lockValue;
      s.moveShape = RubberModes().moveShape;
    };
  }
  void TearDown() override {
    BeforeStep() = nullptr;
    Pending().clear();
    window_.Close();
    UndoFixture::TearDown();
  }
  pointscript::PlanInputWindow window_;
};

TEST_F(ElemActionInputs, SegmentInputPromptsByKindAndHoldsThePerpendicular) {
  struct Case {
    int16_t kind;
    int16_t list, item;
    bool locked;
  };
  for (const Case& c : std::vector<Case>{{-25, 527, 9, true}, {25, 527, 4, true}, {12, 522, 22, true},
                                         {20, 527, 5, false}, {11, 527, 4, false}}) {
    Observed() = Seen{};
    Give({50, 80});
    Coord out{};
    // A segment along x: its perpendicular points up (90 degrees).
    EXPECT_TRUE(PointFromSegment(c.kind, false, {0, 0}, {100, 0}, &out)) << c.kind;
    EXPECT_EQ(Observed().prompt.listId, c.list) << c.kind;
    EXPECT_EQ(Observed().prompt.index, c.item) << c.kind;
    EXPECT_EQ(Observed().moveShape, 1) << c.kind;
    if (c.locked) {
      EXPECT_EQ(Observed().lock, 4) << c.kind;
      EXPECT_NEAR(Observed().lockAngle, 90.0, 1e-9) << c.kind;
    } else {
      EXPECT_EQ(Observed().lock, 0) << c.kind;
    }
    // Everything is taken down afterwards.
    EXPECT_EQ(PromptStackTop(), -1) << c.kind;
    EXPECT_EQ(CoordLock(), 0) << c.kind;
    EXPECT_EQ(RubberModes().moveShape, 0) << c.kind;
    EXPECT_EQ(CoordBuf(), nullptr) << c.kind;
  }
}

TEST_F(ElemActionInputs, CancelledSegmentInputGivesNoPoint) {
  Cancel();
  Coord out{};
  EXPECT_FALSE(PointFromSegment(25, false, {0, 0}, {100, 0}, &out));
  EXPECT_EQ(PromptStackTop(), -1);
}

TEST_F(ElemActionInputs, GuideInputCountsOnlyAMovedPoint) {
  Give({30, 30});
  Coord out{};
  EXPECT_TRUE(PointAlongGuide(20, &out, {0, 0}, {10, 10}, true));
  EXPECT_EQ(Observed().prompt.listId, 522);
  EXPECT_EQ(Observed().prompt.index, 18);
  Give({10, 10});
  EXPECT_FALSE(PointAlongGuide(20, &out, {0, 0}, {10, 10}, false));
  Cancel();
  EXPECT_FALSE(PointAlongGuide(18, &out, {0, 0}, {10, 10}, true));
  EXPECT_EQ(PromptStackTop(), -1);
}

}  // namespace elem_action_inputs_test
