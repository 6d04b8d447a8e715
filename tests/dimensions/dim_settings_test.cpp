// Settings of linear dimensions applied: a selected dimension copied once whatever else of it is
// selected, its texts and layer changed in the copy, and Undo bringing the old one back; the pen and
// layer change of one dimension, which writes no texts again.
#include <gtest/gtest.h>

#include <vector>

#include "database/selection.h"
#include "dim_chain_fixture.h"
#include "edit/edit_dim_procs.h"
#include "edit/undo_redo.h"
#include "platform/toolbox/misc.h"
#include "settings/dialogs/apply/dim_apply.h"
#include "settings/dialogs/apply/sel_prep.h"
#include "settings/dialogs/apply/sel_settings.h"
#include "tools/lin_dim_tool.h"
#include "tools/tool_dispatch.h"

namespace dim_settings_test {

namespace {

int gTextUpdates = 0;

class DimSettings : public DimChainFixture {
 protected:
  void SetUp() override {
    DimChainFixture::SetUp();
    saved_ = GetEditDimProcs();
    EditDimProcs procs = saved_;
    procs.dupDimChain = DupDimChain;
    procs.recalcDimChain = nullptr;
    procs.updDimElemPos = nullptr;
    procs.updDimTexts = [](int32_t, int16_t) { ++gTextUpdates; };
    SetEditDimProcs(procs);
    gTextUpdates = 0;
  }
  void TearDown() override {
    SetEditDimProcs(saved_);
    SelPenLayerChange() = PenLayerChange{};
    CursorHit() = SelItem{};
    DimChainFixture::TearDown();
  }
  int32_t ThreePointDim() {
    return MakeDim({1, 0}, {0, -1}, {{DimRef{}, {0, 0}}, {DimRef{}, {2, 0}}, {DimRef{}, {5, 0}}});
  }
  static int32_t LiveDim() {
    int32_t found = 0;
    for (int32_t i = 1; i <= GetElemCount(kDimType, nullptr, false); ++i) {
      if (GetElemRec(kDimType, i)->state > 0) found = found == 0 ? i : -1;
    }
    return found;
  }
  EditDimProcs saved_{};
};

// The dimension and one of its texts selected: one copy, every text of it sized, the layer taken;
// the texts written again once; Undo brings back the old dimension.
TEST_F(DimSettings, ADimensionSelectedWithOneOfItsTextsIsCopiedOnce) {
  const int16_t layer = 5;
  const int32_t d = ThreePointDim();
  const std::vector<int32_t> pts = Points(d);
  ASSERT_EQ(AppendSelEntry(20, d, 1), 0);
  ASSERT_EQ(AppendSelEntry(36, P(pts[2])->note1, 1), 0);
  int16_t code = 12, undoCode = 12;
  int32_t count = 0, editable = 0;
  CountSelOfType(&code, &undoCode, 0, &count, &editable);
  ASSERT_GT(SelPrimePos(), 0);
  SettingsOverride ovr{};
  ovr.setLayer = true;
  ovr.layer = layer;
  ovr.setBottom = true;
  ovr.bottom = 3.5;
  BegUndoStep(512);
  // The program's start-up makes the step's index maps through the core hooks; this plan has none.
  ASSERT_TRUE(NewElemIndexMaps());
  EXPECT_TRUE(ChDim_Elem(count > 0 ? count : 1, editable, d, &ovr, nullptr));
  EndUndoStep(512);
  EXPECT_EQ(LastSettingsMask(), 0x800u | 0x200u);
  const int32_t copy = LiveDim();
  ASSERT_GT(copy, 0) << "exactly one live dimension";
  EXPECT_NE(copy, d);
  EXPECT_EQ(R<Dim>(kDimType, copy)->head.layer, layer);
  const std::vector<int32_t> newPts = Points(copy);
  ASSERT_EQ(newPts.size(), 3u);
  for (size_t k = 1; k < newPts.size(); ++k) {
    ASSERT_GT(P(newPts[k])->note1, 0);
    EXPECT_FLOAT_EQ(NoteRec(P(newPts[k])->note1)->size, 3.5f) << k;
  }
  EXPECT_EQ(gTextUpdates, 1) << "the text size is a text group: one pass over the one copy";
  int32_t pos = CurUndoLog().position;
  DoUndoRedo(-1, &pos);
  EXPECT_EQ(LiveDim(), d);
  EXPECT_FLOAT_EQ(NoteRec(P(pts[1])->note1)->size, 2.5f);
}

// The pen and layer change of a dimension: both pens and its texts' pens, no texts written again.
TEST_F(DimSettings, ThePenAndLayerChangeOfADimensionWritesNoTexts) {
  const int32_t d = ThreePointDim();
  SelPenLayerChange() = PenLayerChange{7, 4, false, false};
  CursorHit() = SelItem{20, 0, 1, d};
  BegUndoStep(1001);
  EXPECT_TRUE(ChDim_Elem(-1, 0, d, nullptr, nullptr));
  EndUndoStep(1001);
  const int32_t copy = LiveDim();
  ASSERT_GT(copy, 0);
  const Dim* r = R<Dim>(kDimType, copy);
  EXPECT_EQ(r->head.state, 7);
  EXPECT_EQ(r->pen, 7);
  EXPECT_EQ(r->head.layer, 4);
  for (int32_t p : Points(copy)) {
    if (P(p)->note1 <= 0) continue;
    EXPECT_EQ(NoteRec(P(p)->note1)->head.state, 7);
    EXPECT_FLOAT_EQ(NoteRec(P(p)->note1)->size, 2.5f) << "the size stays";
  }
  EXPECT_EQ(gTextUpdates, 0);
}

// A point given the tool's witness kind: kinds 2 and 3 take the tool's length of that kind, kinds 0
// and 1 none, and a kind out of range becomes 1.
TEST_F(DimSettings, APointTakesTheWitnessLengthOfItsKind) {
  const LinDimSettings saved = LinDimDefaults();
  LinDimDefaults().witnessGap = 0.25;
  LinDimDefaults().witnessLength = 1.5;
  const struct {
    int16_t kind;
    uint8_t style;
    double len;
  } cases[] = {{0, 0, 0.0}, {1, 1, 0.0}, {2, 2, 0.25}, {3, 3, 1.5}, {7, 1, 0.0}, {-1, 1, 0.0}};
  for (const auto& c : cases) {
    DimElem p{};
    p.witnessLen = 9.0;
    SetDimElemWitness(&p, c.kind);
    EXPECT_EQ(p.witnessStyle, c.style) << c.kind;
    EXPECT_DOUBLE_EQ(p.witnessLen, c.len) << c.kind;
  }
  LinDimDefaults() = saved;
}

// The tool's defaults injected into a whole dimension: every point takes the tool's witness kind
// and length, and the copy's box spans its first and last points.
TEST_F(DimSettings, AnInjectedDimensionTakesTheWitnessAndItsBox) {
  const int32_t d = ThreePointDim();
  const LinDimSettings saved = LinDimDefaults();
  LinDimDefaults().witnessKind = 3;
  LinDimDefaults().witnessLength = 1.5;
  LinDimDefaults().layer = 1;
  CursorHit() = SelItem{20, 0, 1, d};
  BegUndoStep(512);
  ASSERT_TRUE(NewElemIndexMaps());
  EXPECT_TRUE(ChDim_Elem(0, 0, d, nullptr, nullptr));
  EndUndoStep(512);
  LinDimDefaults() = saved;
  const int32_t copy = LiveDim();
  ASSERT_GT(copy, 0);
  ASSERT_NE(copy, d);
  for (int32_t p : Points(copy)) {
    EXPECT_EQ(P(p)->witnessStyle, 3) << p;
    EXPECT_DOUBLE_EQ(P(p)->witnessLen, 1.5) << p;
  }
  const Box& box = R<Dim>(kDimType, copy)->box;
  EXPECT_DOUBLE_EQ(box.xMin, 0.0);
  EXPECT_DOUBLE_EQ(box.xMax, 5.0);
  EXPECT_DOUBLE_EQ(box.yMin, -1.0);
  EXPECT_DOUBLE_EQ(box.yMax, -1.0);
}

// A prime entry that is no linear dimension, segment, point or text of one: a beep, nothing changes.
TEST_F(DimSettings, APrimeOfAnotherKindBeeps) {
  const int32_t d = ThreePointDim();
  const int32_t l = AddRecord(kLineType, 1, NextId());
  ASSERT_EQ(AppendSelEntry(25, l, 1), 0);
  std::vector<uint8_t> flags(static_cast<size_t>(GetElemCount(kDimType, nullptr, false)) + 1, 0);
  const int32_t beeps = tb::GetSysBeepCount();
  EXPECT_FALSE(ChSelDims(1, 1, nullptr, flags.data()));
  EXPECT_EQ(tb::GetSysBeepCount(), beeps + 1);
  EXPECT_EQ(LiveDim(), d);
}

}  // namespace

}  // namespace dim_settings_test
