// Settings of the drafting elements applied on a plan database: which arrow a changed line gets,
// the pen and layer change of lines, arcs, circles, fills and hotspots, and one undo step that
// Undo takes back byte for byte.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "database/elem_links.h"
#include "database/element_tables.h"
#include "database/record_layouts.h"
#include "database/record_store.h"
#include "database/selection.h"
#include "database/undo_log.h"
#include "edit/undo_redo.h"
#include "settings/dialogs/apply/draft_apply.h"
#include "settings/dialogs/apply/sel_settings.h"
#include "settings/default_settings.h"
#include "tools/tool_dispatch.h"
#include "undo_redo_fixture.h"

namespace draft_settings_test {

namespace {

constexpr int16_t kStep = 521;

Arrow ArrowOf(int8_t placement, uint8_t pen1, uint8_t pen2) {
  Arrow a{};
  a.head.state = placement;
  a.end1.kind = pen1;
  a.end2.kind = pen2;
  a.end1.bytes1[0] = 20;
  a.end2.bytes1[0] = 20;
  a.end1.vals[0] = a.end2.vals[0] = 2.0;
  return a;
}

class DraftSettingsApply : public DbOpsFixture {
 protected:
  void TearDown() override {
    SelPenLayerChange() = PenLayerChange{};
    DbOpsFixture::TearDown();
  }
  static int32_t AddArrow(const Arrow& a) {
    const int32_t ind = AddElem(kArrowType, a.head.state);
    Arrow* r = R<Arrow>(kArrowType, ind);
    r->end1 = a.end1;
    r->end2 = a.end2;
    UpdElemCheckSum(r, false);
    return ind;
  }
  static int32_t AddLineWithArrow(const Arrow* a) {
    const int32_t l = AddLineAt({0, 0}, {5, 0});
    Line* r = R<Line>(kLineType, l);
    r->head.layer = 1;
    if (a != nullptr) r->arrow = AddArrow(*a);
    UpdElemCheckSum(r, false);
    return l;
  }
  template <class T>
  static std::vector<T> Live(ElemTypeCode type) {
    std::vector<T> out;
    for (int32_t i = 1; i <= GetElemCount(type, nullptr, false); ++i) {
      if (State(type, i) > 0) out.push_back(*R<T>(type, i));
    }
    return out;
  }
  template <class T>
  static std::vector<std::vector<unsigned char>> Bytes(ElemTypeCode type) {
    std::vector<std::vector<unsigned char>> out;
    for (const T& r : Live<T>(type)) {
      const auto* p = reinterpret_cast<const unsigned char*>(&r);
      std::vector<unsigned char> b(p, p + sizeof r);
      std::fill(b.begin() + 4, b.begin() + 8, 0);  // the time stamp of the last store
      out.push_back(b);
    }
    return out;
  }
};

// Which arrow record a changed line gets, from its arrow (or none) and the dialog's changes.
TEST_F(DraftSettingsApply, TheArrowOfAChangedLine) {
  const Arrow both = ArrowOf(3, 4, 4);
  struct Case {
    const char* what;
    bool hasArrow;
    Arrow dlg;
    SettingsMask mask;
    bool wantArrow;
    int8_t wantPlacement;
    uint8_t wantPen1, wantPen2;
  } cases[] = {
      {"arrowhead pen alone on a line without arrow", false, ArrowOf(3, 7, 7), 0x20 | 0x100, false, 0, 0, 0},
      {"placement chosen on a line without arrow", false, ArrowOf(3, 7, 7), 0x10, true, 3, 7, 7},
      {"placement 1 clears the pen of the end not used", false, ArrowOf(1, 7, 7), 0x10, true, 1, 7, 0},
      {"placement 0 on a line with an arrow", true, ArrowOf(0, 7, 7), 0x10, false, 0, 0, 0},
      {"first arrowhead pen on a line with an arrow", true, ArrowOf(0, 7, 7), 0x20, true, 3, 7, 4},
      {"nothing of the arrow changed keeps it", true, ArrowOf(0, 7, 7), 0x2, true, 3, 4, 4},
  };
  for (const Case& c : cases) {
    Arrow out{};
    const bool got = ChangedArrow(c.hasArrow ? &both : nullptr, c.dlg, c.mask, &out);
    ASSERT_EQ(got, c.wantArrow) << c.what;
    if (!got) continue;
    EXPECT_EQ(out.head.state, c.wantPlacement) << c.what;
    EXPECT_EQ(out.end1.kind, c.wantPen1) << c.what;
    EXPECT_EQ(out.end2.kind, c.wantPen2) << c.what;
  }
}

// The pen and layer change of a line with an arrow whose second arrowhead has no pen: the first
// arrowhead takes the pen, the second stays without; the old line and its arrow are removed.
TEST_F(DraftSettingsApply, ThePenAndLayerChangeOfALineWithAnArrow) {
  const int16_t other = AddLayer(0);
  const Arrow first = ArrowOf(1, 4, 0);
  const int32_t l = AddLineWithArrow(&first);
  const int32_t oldArrow = R<Line>(kLineType, l)->arrow;
  SelPenLayerChange() = PenLayerChange{9, other, false, false};
  BegUndoStep(kStep);
  EXPECT_TRUE(ChLine_Elem(-1, 0, l, nullptr, nullptr));
  EndUndoStep(kStep);
  const std::vector<Line> lines = Live<Line>(kLineType);
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_NE(lines[0].head.index, l);
  EXPECT_EQ(lines[0].head.state, 9);
  EXPECT_EQ(lines[0].head.layer, other);
  ASSERT_GT(lines[0].arrow, 0);
  EXPECT_NE(lines[0].arrow, oldArrow);
  const Arrow* a = R<Arrow>(kArrowType, lines[0].arrow);
  EXPECT_EQ(a->head.state, 1);
  EXPECT_EQ(a->end1.kind, 9);
  EXPECT_EQ(a->end2.kind, 0);
  EXPECT_LE(State(kArrowType, oldArrow), 0) << "the old arrow goes with its line";
}

// A closed spline injected with defaults that ask for arrows and closed splines: a closed spline
// has no ends to mark, so its copy's arrow is switched off (placement and both arrowhead pens 0, the
// rest kept) and the copy names none; the old spline's arrow is removed with it, whole, for Undo.
TEST_F(DraftSettingsApply, AClosedSplineInjectedWithArrowDefaultsLosesItsArrow) {
  const int32_t s = AddElem(kSplineType);
  Spline* r = R<Spline>(kSplineType, s);
  r->head.layer = 1;
  r->bytes104[0] = 1;
  r->arrow = AddArrow(ArrowOf(3, 4, 4));
  const int32_t oldArrow = r->arrow;
  UpdElemCheckSum(r, false);
  const ToolDefaultsRec saved = ToolDefaults();
  ToolDefaults().closedSplineOpt = 1;
  ToolDefaults().splineArrow = ArrowOf(3, 5, 5);
  BegUndoStep(kStep);
  const bool changed = ChSpline_Elem(0, 0, s, nullptr, nullptr);
  EndUndoStep(kStep);
  ToolDefaults() = saved;
  EXPECT_TRUE(changed);
  const std::vector<Spline> splines = Live<Spline>(kSplineType);
  ASSERT_EQ(splines.size(), 1u);
  EXPECT_NE(splines[0].head.index, s);
  EXPECT_EQ(splines[0].arrow, 0);
  const Arrow* old = R<Arrow>(kArrowType, oldArrow);
  EXPECT_EQ(old->head.state, -3) << "the old spline's arrow is removed with it, whole for Undo";
  EXPECT_EQ(old->end1.kind, 4);
  int cleared = 0;
  for (int32_t i = 1; i <= GetElemCount(kArrowType, nullptr, false); ++i) {
    if (i == oldArrow) continue;
    const Arrow* a = R<Arrow>(kArrowType, i);
    EXPECT_EQ(a->head.state, 0) << i;
    EXPECT_EQ(a->end1.kind, 0) << i;
    EXPECT_EQ(a->end2.kind, 0) << i;
    EXPECT_EQ(a->end1.bytes1[0], 20) << "the arrowhead types stay";
    ++cleared;
  }
  EXPECT_EQ(cleared, 1) << "the copy's arrow, switched off";
}

// ClearArrowRec switches an arrow off and keeps its arrowheads' types and sizes; FreeArrow, which
// frees it for good, also clears the second arrowhead's type; an index outside the table is left.
TEST_F(DraftSettingsApply, AnArrowSwitchedOffAndFreed) {
  const int32_t a = AddArrow(ArrowOf(3, 4, 6));
  const int32_t b = AddArrow(ArrowOf(2, 0, 6));
  ClearArrowRec(a);
  ClearArrowRec(0);
  ClearArrowRec(GetElemCount(kArrowType, nullptr, false) + 1);
  FreeArrow(b);
  const Arrow* ra = R<Arrow>(kArrowType, a);
  EXPECT_EQ(ra->head.state, 0);
  EXPECT_EQ(ra->end1.kind, 0);
  EXPECT_EQ(ra->end2.kind, 0);
  EXPECT_EQ(ra->end1.bytes1[0], 20);
  EXPECT_EQ(ra->end2.bytes1[0], 20);
  EXPECT_EQ(ra->end1.vals[0], 2.0);
  const Arrow* rb = R<Arrow>(kArrowType, b);
  EXPECT_EQ(rb->head.state, 0);
  EXPECT_EQ(rb->end2.kind, 0);
  EXPECT_EQ(rb->end2.bytes1[0], 0);
  EXPECT_EQ(rb->end1.bytes1[0], 20);
}

// Arcs and circles: the kind under the cursor tells which table the index names; a circle gets no
// arrow.
TEST_F(DraftSettingsApply, ThePenChangeOfAnArcAndOfACircle) {
  const int32_t arc = AddElem(kArcType);
  R<Arc>(kArcType, arc)->radius = 2;
  UpdElemCheckSum(GetElemRec(kArcType, arc), false);
  const int32_t circ = AddElem(kCircType);
  R<Circ>(kCircType, circ)->radius = 3;
  UpdElemCheckSum(GetElemRec(kCircType, circ), false);
  SelPenLayerChange() = PenLayerChange{6, 0, false, false};
  BegUndoStep(kStep);
  CursorHit().kind = 27;
  EXPECT_TRUE(ChArc_Elem(-1, 0, arc, nullptr, nullptr));
  CursorHit().kind = 29;
  EXPECT_TRUE(ChArc_Elem(-1, 0, circ, nullptr, nullptr));
  EndUndoStep(kStep);
  CursorHit() = SelItem{};
  const std::vector<Arc> arcs = Live<Arc>(kArcType);
  const std::vector<Circ> circs = Live<Circ>(kCircType);
  ASSERT_EQ(arcs.size(), 1u);
  ASSERT_EQ(circs.size(), 1u);
  EXPECT_EQ(arcs[0].head.state, 6);
  EXPECT_EQ(arcs[0].radius, 2);
  EXPECT_EQ(circs[0].head.state, 6);
  EXPECT_EQ(circs[0].radius, 3);
  EXPECT_EQ(circs[0].arrow, 0);
  EXPECT_EQ(arcs[0].head.layer, 1) << "no new layer keeps the layer";
}

// A fill without background stays transparent under a new pen; one with a background takes it.
TEST_F(DraftSettingsApply, APenChangeKeepsAFillWithoutBackgroundTransparent) {
  const int32_t clear = AddElem(kHatchType);
  const int32_t backed = AddElem(kHatchType);
  R<Hatch>(kHatchType, backed)->byte169 = 3;
  for (int32_t f : {clear, backed}) {
    R<Hatch>(kHatchType, f)->poly.pen = 2;
    UpdElemCheckSum(GetElemRec(kHatchType, f), false);
  }
  SelPenLayerChange() = PenLayerChange{8, 0, false, false};
  BegUndoStep(kStep);
  EXPECT_TRUE(ChHatch_Elem(-1, 0, clear, nullptr, nullptr));
  EXPECT_TRUE(ChHatch_Elem(-1, 0, backed, nullptr, nullptr));
  EndUndoStep(kStep);
  const std::vector<Hatch> fills = Live<Hatch>(kHatchType);
  ASSERT_EQ(fills.size(), 2u);
  for (Hatch h : fills) {
    EXPECT_EQ(h.poly.pen, 8);
    EXPECT_EQ(HatchBackPen(&h), h.head.unId == R<Hatch>(kHatchType, clear)->head.unId ? 0 : 8);
  }
}

// Two selected lines and a hotspot take the override's layer in one step; Undo gives back the old
// records byte for byte; an element of another kind is not touched.
TEST_F(DraftSettingsApply, TheSelectedLinesChangeInOneStepThatUndoTakesBack) {
  const int16_t other = AddLayer(0);
  const int32_t a = AddLineWithArrow(nullptr);
  const Arrow both = ArrowOf(3, 4, 4);
  const int32_t b = AddLineWithArrow(&both);
  const int32_t hot = AddElem(kHotType);
  ASSERT_EQ(AppendSelEntry(25, a, 1), 0);
  ASSERT_EQ(AppendSelEntry(25, b, 1), 0);
  ASSERT_EQ(AppendSelEntry(32, hot, 1), 0);
  const auto lineBytes = Bytes<Line>(kLineType);
  const auto hotBytes = Bytes<Hot>(kHotType);
  SettingsOverride ovr{};
  ovr.setLayer = true;
  ovr.layer = other;
  BegUndoStep(kStep);
  EXPECT_TRUE(ChLine_Elem(2, 2, b, &ovr, nullptr));
  EndUndoStep(kStep);
  EXPECT_EQ(LastSettingsMask(), 0x8u);
  const std::vector<Line> lines = Live<Line>(kLineType);
  ASSERT_EQ(lines.size(), 2u);
  for (const Line& l : lines) {
    EXPECT_EQ(l.head.layer, other);
    EXPECT_NE(l.head.index, a);
    EXPECT_NE(l.head.index, b);
  }
  EXPECT_EQ(Bytes<Hot>(kHotType), hotBytes);
  int32_t pos = CurUndoLog().position;
  DoUndoRedo(-1, &pos);
  EXPECT_EQ(Bytes<Line>(kLineType), lineBytes);
}

}  // namespace

}  // namespace draft_settings_test
