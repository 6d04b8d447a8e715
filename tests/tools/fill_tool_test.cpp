// The fill tool, driven through the nested point input with scripted points: the fill made over the
// drawn polygon with its POLY block, its area text placed and linked, the fill's vector drawn first,
// the undo step, the windows without area texts, and the refusals and cancels that leave nothing.
#include <gtest/gtest.h>

#include <cstring>
#include <utility>
#include <vector>

#include "base/screen_mapping.h"
#include "database/element_tables.h"
#include "database/heap_blocks.h"
#include "database/record_heap.h"
#include "database/record_layouts.h"
#include "database/record_store.h"
#include "database/undo_log.h"
#include "edit/undo_redo.h"
#include "plandraw/disp_list.h"
#include "platform/toolbox/memory.h"
#include "platform/toolbox/windows.h"
#include "settings/default_settings.h"
#include "support/probe_drawers.h"
#include "support/undo_fixture.h"
#include "support/window_rig.h"
#include "tools/fill_tool.h"
#include "tools/point_script.h"
#include "tools/poly_input.h"
#include "windows/info_box.h"
#include "windows/prompt_stack.h"
#include "windows/window_updates.h"

namespace fill_tool_test {

namespace {

using pointscript::Cancel;
using pointscript::Give;
using pointscript::Pending;
using Pts = std::vector<Coord>;

// Drives the fill tool by queueing points and an optional cancel, then calling InputHatch, which
// takes them as it asks for input. The tests then compare what is left in the record heap, the
// undo log, the prompt stack and the probe drawers' list of draws. FillDefaults and ToolDefaults
// decide which questions the tool asks, so a script must match the settings in force. The current
// window's kind matters too, as it decides whether an area text and a label are made.
class FillToolTest : public UndoFixture {
 protected:
  void SetUp() override {
    UndoFixture::SetUp();
    window_.Open(20);
    SetCurWin(reinterpret_cast<tb::GrafPtr>(tb::FrontWindow()));
    ResetToolDefaults();
    ResetToolDispatch();
    ResetFillDefaults();
    GetToolMethods() = ToolMethods{};
    SetUnIdCounter(300);
    MagicWandFlag() = false;
    PolyCloseTolerance() = 3;
    InstallProbeDrawers();
    ResetPromptStack();  // another test may have left prompts on the stack
    FillSettings& set = FillDefaults();
    set.pen = 4;
    set.outlinePen = 2;
    set.layer = 1;
    set.pattern = 9;
    // This id doubles as a marker: a finished fill moves the default on to "F-2", while a refused
    // or cancelled one must leave "F-1".
    std::strcpy(set.idText, "F-1");
    // Area texts are off by default, so a script needs no text point; tests that want one set this
    // to 0.
    ToolDefaults().fillAreaOff = 1;
  }
  void TearDown() override {
    // Cleared before the window closes, so the current window does not point at a closed port.
    SetCurWin(nullptr);
    DisposeDispLists();
    RemoveProbeDrawers();
    window_.Close();
    ResetToolDispatch();
    ResetToolDefaults();
    ResetFillDefaults();
    UndoFixture::TearDown();
  }

  // Counts freed slots as well: a cancelled fill still leaves a count of 1. Use Live for records
  // in use.
  static int32_t Count(ElemTypeCode type) { return GetElemCount(type, nullptr, false); }
  static Hatch Rec(int32_t ind) {
    Hatch h;
    std::memcpy(&h, GetElemRec(kHatchType, ind), sizeof h);
    return h;
  }
  // click is the point that starts the tool, and pts are the ones it asks for afterwards. They
  // must be queued before InputHatch, and leftovers are cleared so that a refused run cannot feed
  // the next one.
  static void Run(int16_t method, Coord click, const Pts& pts, bool cancel = false) {
    GetToolMethods().fillMethod = method;
    for (const Coord& p : pts) Give(p);
    if (cancel) Cancel();
    InputHatch(click);
    Pending().clear();
  }
  static int32_t Live(ElemTypeCode type) {
    int32_t n = 0;
    for (int32_t i = 1; i <= Count(type); ++i) n += GetElemRec(type, i)->state > 0 ? 1 : 0;
    return n;
  }
  static void ExpectNothing() {
    EXPECT_EQ(Live(kHatchType), 0);
    EXPECT_EQ(Live(kNoteType), 0);
    EXPECT_EQ(Live(kLabelType), 0);
    EXPECT_TRUE(LoggedChanges().empty());
    EXPECT_STREQ(FillDefaults().idText, "F-1");
    EXPECT_EQ(PromptStackTop(), -1);
  }
  // The port is taken off the list first, so that it is listed under the new kind alone.
  void ListFrontAs(int16_t kind) {
    tb::GrafPtr port = reinterpret_cast<tb::GrafPtr>(tb::FrontWindow());
    UnlistPort(port);
    ListPortAsWindow(port, kind);
    SetCurWin(port);
  }

  pointscript::PlanInputWindow window_;
};

TEST_F(FillToolTest, ARectangleMakesAFillFromTheSettingsDrawnAndUndoableInOneStep) {
  Run(kPolyMethodRect, {100, 100}, {{160, 140}});
  ASSERT_EQ(Count(kHatchType), 1);
  const Hatch h = Rec(1);
  EXPECT_EQ(h.head.state, 1);
  EXPECT_EQ(h.head.layer, 1);
  EXPECT_EQ(h.head.unId, 301);
  EXPECT_STREQ(h.idText, "F-1");
  EXPECT_EQ(h.poly.pen, 4);
  EXPECT_EQ(h.poly.pen2, 2);
  EXPECT_EQ(h.poly.fill, 9);
  EXPECT_EQ(h.areaNote, 0);
  EXPECT_EQ(h.hideArea, 1);
  // Four corners plus the repeated first one make 5; the block read below holds 6 because its slot
  // 0 is unused.
  EXPECT_EQ(h.poly.pointCount, 5);
  EXPECT_EQ(h.poly.contourCount, 1);
  Pts coords;
  std::vector<int32_t> ends;
  std::vector<PolyArc> arcs;
  ASSERT_TRUE(ReadPolyMemo(h.poly.poly, &coords, &ends, &arcs)) << "the polygon is in the fill's own block";
  EXPECT_EQ(coords.size(), 6u);
  EXPECT_EQ(h.box.xMin, 100.0);
  EXPECT_EQ(h.box.xMax, 160.0);
  EXPECT_EQ(h.box.yMax, 140.0);
  EXPECT_EQ(CountProbeDraws(kHatchType, 1, false), 1);
  EXPECT_TRUE(ProbeDraws().back().immediate) << "drawn with its snap points registered";
  EXPECT_EQ(LoggedChanges(), (std::vector<std::pair<int16_t, int32_t>>{{kHatchChange, 1}}));
  EXPECT_STREQ(FillDefaults().idText, "F-2");
  EXPECT_EQ(PromptStackTop(), -1);

  DoUndoRedo(-1, &CurUndoLog().position);
  EXPECT_LE(State(kHatchType, 1), 0) << "one undo takes the fill away";
  DoUndoRedo(1, &CurUndoLog().position);
  EXPECT_GT(State(kHatchType, 1), 0);
  // Redo must bring back the same polygon block, so undo may not give it up.
  EXPECT_EQ(Rec(1).poly.poly, h.poly.poly);
}

TEST_F(FillToolTest, TheAreaTextIsPlacedLinkedAndUndoneWithTheFill) {
  ToolDefaults().fillAreaOff = 0;
  // The second scripted point closes the rectangle and the third places the text. The area is 60 x
  // 40 = 2400, and (130, 170) lies outside the rectangle, so the box must grow from 140 to 170.
  Run(kPolyMethodRect, {100, 100}, {{160, 140}, {130, 170}});
  ASSERT_EQ(Live(kHatchType), 1);
  ASSERT_EQ(Live(kNoteType), 1);
  const Hatch h = Rec(1);
  ASSERT_EQ(h.areaNote, 1) << "the fill is linked to its area text";
  EXPECT_EQ(h.hideArea, 0);
  EXPECT_DOUBLE_EQ(h.poly.area, 2400.0);
  EXPECT_EQ(h.textPt.x, 130.0);
  EXPECT_EQ(h.textPt.y, 170.0);
  EXPECT_EQ(h.box.yMax, 170.0) << "the box takes in the text point";
  const Note* n = reinterpret_cast<const Note*>(GetElemRec(kNoteType, 1));
  EXPECT_EQ(n->owner, 1);
  EXPECT_EQ(n->ownerKind, 3);
  EXPECT_EQ(n->pos.x, 130.0);
  EXPECT_EQ(n->pos.y, 170.0);
  EXPECT_NE(n->text[0], '\0') << "the note shows the area";
  // The note gets no entry of its own; undoing the fill's single change has to take it along.
  EXPECT_EQ(LoggedChanges(), (std::vector<std::pair<int16_t, int32_t>>{{kHatchChange, 1}}));

  DoUndoRedo(-1, &CurUndoLog().position);
  EXPECT_EQ(Live(kHatchType), 0);
  EXPECT_EQ(Live(kNoteType), 0) << "the area text goes with its fill";
}

TEST_F(FillToolTest, CancellingTheAreaTextRemovesTheFill) {
  ToolDefaults().fillAreaOff = 0;
  SetAutoLabel(kAutoLabelFills, true);
  ToolDefaults().label.layer = 1;
  // The script runs out at the text point, so the cancel comes when the fill is already made and
  // drawn and has to be taken back.
  Run(kPolyMethodRect, {100, 100}, {{160, 140}}, true);
  ASSERT_EQ(Count(kHatchType), 1);
  const Hatch h = Rec(1);
  EXPECT_EQ(h.head.state, 0) << "the fill's slot is free again";
  EXPECT_EQ(GetMemoBlockAddr(h.poly.poly), nullptr) << "and its polygon block disposed";
  EXPECT_EQ(CountProbeDraws(kHatchType, 1, true), 1) << "it is taken off the screen";
  ExpectNothing();
}

TEST_F(FillToolTest, WindowsWithoutAreasGetNoLabelAndNoAreaText) {
  ToolDefaults().fillAreaOff = 0;
  SetAutoLabel(kAutoLabelFills, true);
  ToolDefaults().label.layer = 1;
  for (int16_t kind : {21, 23, 24}) {
    SCOPED_TRACE(kind);
    ListFrontAs(kind);
    const int32_t before = Live(kHatchType);
    // Area text and label are switched on but no text point is queued: in these windows the tool
    // must finish without asking for one.
    Run(kPolyMethodRect, {100, 100}, {{160, 140}});
    EXPECT_EQ(Live(kHatchType), before + 1);
    EXPECT_EQ(Rec(Count(kHatchType)).areaNote, 0);
    EXPECT_EQ(Live(kNoteType), 0);
    EXPECT_EQ(Live(kLabelType), 0);
  }
  ListFrontAs(kWinKindPlan);
  Run(kPolyMethodRect, {100, 100}, {{160, 140}, {120, 120}});
  EXPECT_EQ(Live(kNoteType), 1);
  EXPECT_EQ(Live(kLabelType), 1) << "the floor plan gets both";
}

TEST_F(FillToolTest, TheVectorIsDrawnBeforeThePolygon) {
  // With 0 the tool asks for the vector first, so the starting click becomes the vector's start
  // instead of a polygon corner.
  FillDefaults().vectorGiven = 0;
  // The vector from (10, 10) to (40, 10), then the rectangle from (100, 100) to (160, 140).
  Run(kPolyMethodRect, {10, 10}, {{40, 10}, {100, 100}, {160, 140}});
  ASSERT_EQ(Live(kHatchType), 1);
  const Hatch h = Rec(1);
  EXPECT_EQ(h.box.xMin, 100.0) << "the polygon starts at the point given after the vector";
  EXPECT_EQ(h.box.xMax, 160.0);
  EXPECT_EQ(GetTempLinePen(), 0) << "the vector's temporary line is erased";
}

TEST_F(FillToolTest, RefusalsAndCancelsMakeNothing) {
  struct Case {
    const char* name;
    uint8_t vectorGiven;
    int16_t layer;
    Pts clicks;
    bool cancel;
  } const cases[] = {
      {"layer refused", 1, 55, {{160, 140}}, false},
      {"polygon cancelled", 1, 1, {{150, 100}, {150, 150}}, true},
      {"vector on the first point's pixel", 0, 1, {{10.2, 10.2}, {100, 100}, {160, 140}}, false},
      {"vector cancelled", 0, 1, {}, true},
      {"first polygon point cancelled", 0, 1, {{40, 10}}, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FillDefaults().vectorGiven = c.vectorGiven;
    FillDefaults().layer = c.layer;
    // The first letter of the case name picks the method: "polygon cancelled" alone runs method 1,
    // so renaming a case can change what it tests.
    Run(c.name[0] == 'p' ? 1 : kPolyMethodRect, {10, 10}, c.clicks, c.cancel);
    ExpectNothing();
    EXPECT_EQ(GetTempLinePen(), 0);
  }
}

}  // namespace

}  // namespace fill_tool_test
