// The slab tool, driven through the nested point input with scripted points: the slab made from the
// settings over the drawn contour with its POLY block, the prompts of each input method, the story's
// marked slab moving from the old slab to the new one, the automatic label, the undo step, and the
// refusals and cancels that leave nothing behind.
#include <gtest/gtest.h>

#include <cstring>
#include <utility>
#include <vector>

#include "base/handle_utils.h"
#include "base/story_lookups.h"
#include "database/element_tables.h"
#include "database/heap_blocks.h"
#include "database/record_heap.h"
#include "database/record_layouts.h"
#include "database/record_store.h"
#include "database/stories.h"
#include "database/undo_log.h"
#include "edit/undo_redo.h"
#include "plandraw/disp_list.h"
#include "platform/toolbox/memory.h"
#include "platform/toolbox/windows.h"
#include "settings/default_settings.h"
#include "support/probe_drawers.h"
#include "support/undo_fixture.h"
#include "support/window_rig.h"
#include "tools/point_script.h"
#include "tools/poly_input.h"
#include "tools/slab_tool.h"
#include "windows/info_box.h"
#include "windows/prompt_stack.h"
#include "windows/window_updates.h"

namespace slab_tool_test {

namespace {

using pointscript::Cancel;
using pointscript::Give;
using pointscript::Pending;
using Pts = std::vector<Coord>;

// Each test scripts its clicks with Run, lets InputCeil consume them, then reads the results back:
// records through Count and Rec, the story's mark through Marked, drawing through the probe
// drawers and changes through the undo log. These are global state, so SetUp puts the tool state,
// prompts and stories into a known condition, and tests count slabs from index 1.
class SlabToolTest : public UndoFixture {
 protected:
  void SetUp() override {
    UndoFixture::SetUp();
    window_.Open(9);
    SetCurWin(reinterpret_cast<tb::GrafPtr>(tb::FrontWindow()));
    ResetToolDefaults();
    ResetToolDispatch();
    GetToolMethods() = ToolMethods{};
    // The first element made takes the next number, which is why the first slab is expected to
    // carry 201.
    SetUnIdCounter(200);
    MagicWandFlag() = false;
    // Lets a click near the start close a contour: (100.5, 100.5) and (100.2, 100.2) both count as
    // the starting point (100, 100).
    PolyCloseTolerance() = 3;
    InstallProbeDrawers();
    ResetPromptStack();  // another test may have left prompts on the stack
    // Stories 0 and 1 (and the top entry), story 0 current.
    StoryInfo& info = CurStoryInfo();
    // The old handle has to go before the struct is cleared, since the assignment below overwrites
    // the only pointer to it held here.
    KillHandle(&info.entries);
    info = StoryInfo{};
    info.first = 0;
    info.last = 1;
    ASSERT_EQ(NewHandleClearErr(&info.entries, 3 * kStoryEntrySize), 0);

    // Values differ from field to field so that a setting copied into the wrong slab field shows
    // up in the comparisons.
    CeilSettings& set = ToolDefaults().ceil;
    set.pen = 6;
    set.layer = 1;
    set.material[0] = 11;
    set.material[1] = 12;
    set.material[2] = 13;
    set.fillOrComp = -4;
    set.thick = 25.0;
    set.topOffset = 300.0;
    std::strcpy(set.idText, "S-07");
  }
  // The current window is dropped before window_ closes, so nothing keeps pointing at a closed
  // port. The entries handle is freed before StoryInfo is cleared, and the base fixture goes last
  // because SetUp started with it.
  void TearDown() override {
    SetCurWin(nullptr);
    DisposeDispLists();
    RemoveProbeDrawers();
    window_.Close();
    KillHandle(&CurStoryInfo().entries);
    CurStoryInfo() = StoryInfo{};
    ResetToolDispatch();
    ResetToolDefaults();
    UndoFixture::TearDown();
  }

  // Counts slots, not live slabs: a slot whose record has a state of 0 or less is still included,
  // so tests for absence must look at the state too.
  static int32_t Count(ElemTypeCode type) { return GetElemCount(type, nullptr, false); }
  // Returns a copy, so a test can hold a slab as it was and compare it with the record after an
  // undo and redo.
  static Ceil Rec(int32_t ind) {
    Ceil c;
    std::memcpy(&c, GetElemRec(kCeilType, ind), sizeof c);
    return c;
  }
  // Gives the index of the story's marked slab, with 0 meaning that none is marked.
  static int32_t Marked(int16_t story) {
    StoryEntry e{};
    EXPECT_TRUE(GetStoryEntry(CurStoryInfo(), story, &e));
    return e.slab;
  }
  // The click is the contour's first point and pts are the later ones. They are queued before
  // InputCeil because its nested input takes them while the call runs. Clearing the queue
  // afterwards keeps points that a refused call never read from leaking into the next run.
  static void Run(int16_t method, Coord click, const Pts& pts, bool cancel = false) {
    GetToolMethods().slabMethod = method;
    for (const Coord& p : pts) Give(p);
    if (cancel) Cancel();
    InputCeil(click);
    Pending().clear();
  }
  // A 60 x 40 rectangle from (100, 100).
  static void Rect(Coord at = {100, 100}) { Run(kPolyMethodRect, at, {{at.x + 60, at.y + 40}}); }
  // The POLY block's points (entry 0 left out) and contour ends.
  static Pts PolyPoints(const PolySubRec& sub, std::vector<int32_t>* ends) {
    Pts all;
    std::vector<PolyArc> arcs;
    EXPECT_TRUE(ReadPolyMemo(sub.poly, &all, ends, &arcs));
    if (all.empty()) return {};
    // Entry 0 is skipped, so the result starts at the first real vertex while the contour ends
    // still count from the block's own numbering.
    return Pts(all.begin() + 1, all.end());
  }
  // Accepts slab slots that were reserved and then given up, as long as their state is not
  // positive. The mark, the log, the labels and the default text must be as they were before the
  // attempt.
  static void ExpectNothing() {
    for (int32_t i = 1; i <= Count(kCeilType); ++i) EXPECT_LE(GetElemRec(kCeilType, i)->state, 0) << "slab " << i;
    EXPECT_EQ(Count(kLabelType), 0);
    EXPECT_TRUE(LoggedChanges().empty());
    EXPECT_EQ(Marked(0), 0);
    EXPECT_STREQ(ToolDefaults().ceil.idText, "S-07");
  }

  pointscript::PlanInputWindow window_;
};

TEST_F(SlabToolTest, ADrawnContourMakesASlabFromTheSettingsDrawnAndUndoableInOneStep) {
  // Four corners, then a click about 0.7 from the start that closes the contour instead of adding
  // a vertex. Four corners plus the closing point give the five points expected below.
  Run(0, {100, 100}, {{200, 100}, {200, 180}, {100, 180}, {100.5, 100.5}});
  ASSERT_EQ(Count(kCeilType), 1);
  const Ceil c = Rec(1);
  EXPECT_EQ(c.head.state, 1);
  EXPECT_EQ(c.head.layer, 1);
  EXPECT_EQ(c.head.story, 0);
  EXPECT_EQ(c.head.unId, 201);
  EXPECT_STREQ(c.idText, "S-07") << "the slab takes the text before it is counted up";
  EXPECT_EQ(c.poly.pen, 6);
  EXPECT_EQ(c.poly.contourLineType, 1);
  EXPECT_EQ(c.poly.fillOrComp, -4);
  EXPECT_EQ(c.material1, 11);
  EXPECT_EQ(c.material3, 13);
  EXPECT_EQ(c.thick, 25.0);
  EXPECT_EQ(c.elev, 300.0);
  EXPECT_EQ(c.label, 0);
  // The contour is stored in the slab's own POLY block, closed.
  std::vector<int32_t> ends;
  const Pts pts = PolyPoints(c.poly, &ends);
  ASSERT_EQ(pts.size(), 5u);
  EXPECT_EQ(c.poly.pointCount, 5);
  EXPECT_EQ(c.poly.contourCount, 1);
  // One contour gives two values: 0 for the unused first entry and 5 for the index of the
  // contour's last point.
  EXPECT_EQ(ends, (std::vector<int32_t>{0, 5}));
  EXPECT_EQ(pts.front().x, pts.back().x);
  EXPECT_EQ(pts.front().y, pts.back().y);
  // The cached box covers the contour and the slab's height range.
  EXPECT_EQ(c.box3D.xMin, 100.0);
  EXPECT_EQ(c.box3D.xMax, 200.0);
  EXPECT_EQ(c.box3D.yMin, 100.0);
  EXPECT_EQ(c.box3D.yMax, 180.0);
  EXPECT_EQ(c.box3D.zMax - c.box3D.zMin, 25.0);

  EXPECT_EQ(Marked(0), 1) << "the new slab is the story's marked slab";
  // Asserted rather than expected, because back() below needs at least one recorded draw.
  ASSERT_EQ(CountProbeDraws(kCeilType, 1, false), 1) << "drawn once";
  EXPECT_EQ(CountProbeDraws(kCeilType, 1, true), 0);
  EXPECT_TRUE(ProbeDraws().back().immediate) << "with its snap points registered";
  EXPECT_EQ(LoggedChanges(), (std::vector<std::pair<int16_t, int32_t>>{{kCeilChange, 1}}));
  EXPECT_STREQ(ToolDefaults().ceil.idText, "S-08");

  DoUndoRedo(-1, &CurUndoLog().position);
  EXPECT_LE(State(kCeilType, 1), 0) << "one undo takes the slab away";
  DoUndoRedo(1, &CurUndoLog().position);
  EXPECT_GT(State(kCeilType, 1), 0);
  const Ceil again = Rec(1);
  // Compares the handle itself, not just the contents: undoing the slab must leave its POLY block
  // allocated for the redo to use.
  EXPECT_EQ(again.poly.poly, c.poly.poly) << "the redo brings back the slab with its block";
  EXPECT_EQ(PolyPoints(again.poly, &ends).size(), 5u);
}

TEST_F(SlabToolTest, EachInputMethodPushesItsPromptsAndMakesItsContour) {
  struct Case {
    const char* name;
    int16_t method;
    Pts clicks;
    std::vector<PromptEntry> prompts;  // bottom to top
    int32_t points;                    // closing point included
  } const cases[] = {
      {"rectangle", kPolyMethodRect, {{160, 140}}, {{520, 19, 0, 0}}, 5},
      {"rotated rectangle", kPolyMethodRotRect, {{160, 100}, {160, 140}}, {{520, 19, 0, 0}, {520, 18, 0, 0}}, 5},
      {"free vertices", 1, {{150, 100}, {150, 150}, {100.2, 100.2}}, {{520, 6, 1, 0}}, 4},
      {"an unknown method is free vertices", 7, {{150, 100}, {150, 150}, {100.2, 100.2}}, {{520, 6, 1, 0}}, 4},
  };
  int32_t n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ResetPromptStack();
    // The prompts are checked by pushing them directly, since a finished input has already removed
    // its own. The top is a zero-based index, so two prompts give 1 and an empty stack gives -1.
    ASSERT_EQ(PushSlabPrompts(c.method), static_cast<int>(c.prompts.size()));
    ASSERT_EQ(PromptStackTop(), static_cast<int16_t>(c.prompts.size()) - 1);
    for (int16_t i = 0; i <= PromptStackTop(); ++i) {
      const PromptEntry e = GetPromptEntry(i);
      EXPECT_EQ(e.listId, c.prompts[i].listId);
      EXPECT_EQ(e.index, c.prompts[i].index);
      EXPECT_EQ(e.keep, c.prompts[i].keep);
    }
    // Without this the prompts pushed by hand would still be there after Run, and the check for an
    // empty stack would fail.
    ResetPromptStack();

    Run(c.method, {100, 100}, c.clicks);
    // Slabs pile up over the cases, so case n makes slab n and the story's mark has to follow to
    // it.
    ASSERT_EQ(Count(kCeilType), ++n);
    EXPECT_EQ(PromptStackTop(), -1) << "every prompt is taken off again";
    EXPECT_EQ(Rec(n).poly.pointCount, c.points);
    EXPECT_EQ(Marked(0), n);
  }
}

TEST_F(SlabToolTest, TheMarkMovesToTheNewSlabOfItsStoryOnly) {
  Rect({0, 0});
  ASSERT_EQ(Marked(0), 1);
  // Forgets the draws made while creating slab 1, so the counts below cover only the second slab's
  // creation.
  ClearProbeDraws();
  Rect({100, 100});
  ASSERT_EQ(Count(kCeilType), 2);
  EXPECT_EQ(Marked(0), 2);
  // The old slab is taken off and drawn again without its thicker contour; the new one drawn once.
  EXPECT_EQ(CountProbeDraws(kCeilType, 1, true), 1);
  EXPECT_EQ(CountProbeDraws(kCeilType, 1, false), 1);
  EXPECT_EQ(CountProbeDraws(kCeilType, 2, false), 1);
  EXPECT_EQ(CountProbeDraws(kCeilType, 2, true), 0);

  // From here new slabs belong to story 1, which has no marked slab yet, so no old slab needs
  // redrawing.
  CurStoryInfo().current = 1;
  ClearProbeDraws();
  Rect({300, 100});
  ASSERT_EQ(Count(kCeilType), 3);
  EXPECT_EQ(Rec(3).head.story, 1);
  EXPECT_EQ(Marked(1), 3);
  EXPECT_EQ(Marked(0), 2) << "the other story keeps its mark";
  EXPECT_EQ(CountProbeDraws(kCeilType, 2, true), 0) << "and its slab is not redrawn";
}

TEST_F(SlabToolTest, AutomaticLabelIsMadeAndUndoneWithTheSlab) {
  SetAutoLabel(kAutoLabelSlabs, true);
  // Layer 1 is one the tool accepts; a refused label layer would stop the slab as well, as the
  // refusal cases show.
  ToolDefaults().label.layer = 1;
  Rect();
  ASSERT_EQ(Count(kCeilType), 1);
  ASSERT_EQ(Count(kLabelType), 1);
  EXPECT_EQ(Rec(1).label, 1) << "the slab is linked to its label";
  // Only the slab is logged although two elements were made; the label must still disappear in the
  // same undo step.
  EXPECT_EQ(LoggedChanges(), (std::vector<std::pair<int16_t, int32_t>>{{kCeilChange, 1}}));
  DoUndoRedo(-1, &CurUndoLog().position);
  EXPECT_LE(State(kCeilType, 1), 0);
  EXPECT_LE(State(kLabelType, 1), 0) << "the label goes with its slab";
}

TEST_F(SlabToolTest, RefusalsAndCancelsMakeNothing) {
  struct Case {
    const char* name;
    // A plain function pointer is enough because the lambdas capture nothing and change only
    // global settings.
    void (*arrange)();
    int16_t method;
    Pts clicks;
    bool cancel;
  } const cases[] = {
      {"slab layer refused", [] { ToolDefaults().ceil.layer = 55; }, kPolyMethodRect, {{160, 140}}, false},
      {"label layer refused while labelling",
       [] {
         SetAutoLabel(kAutoLabelSlabs, true);
         ToolDefaults().label.layer = 55;
       },
       kPolyMethodRect, {{160, 140}}, false},
      {"polygon cancelled", [] {}, 1, {{150, 100}, {150, 150}}, true},
      {"rectangle cancelled", [] {}, kPolyMethodRect, {}, true},
      {"two vertices only", [] {}, 1, {{150, 100}, {100, 100}}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Undoes the previous case's arrangement, such as a layer of 55, before the valid layer and
    // the text that ExpectNothing compares are set again. The case's own change has to come after
    // these.
    ResetToolDefaults();
    ToolDefaults().ceil.layer = 1;
    std::strcpy(ToolDefaults().ceil.idText, "S-07");
    c.arrange();
    // A layer dialog is left unanswered (cancel).
    Run(c.method, {100, 100}, c.clicks, c.cancel);
    ExpectNothing();
    EXPECT_EQ(PromptStackTop(), -1);
    EXPECT_EQ(CountProbeDraws(kCeilType, 1, false), 0);
  }
}

TEST_F(SlabToolTest, OnlyTheFloorPlanTakesSlabs) {
  tb::GrafPtr port = reinterpret_cast<tb::GrafPtr>(tb::FrontWindow());
  ASSERT_NE(port, nullptr);
  // The same port is listed again as another kind of window, then made current once more so that
  // the tool sees the new kind.
  UnlistPort(port);
  ListPortAsWindow(port, 22);  // a section window
  SetCurWin(port);
  Run(kPolyMethodRect, {100, 100}, {{160, 140}});
  ExpectNothing();
  EXPECT_EQ(Count(kCeilType), 0) << "not even a slot is reserved";
}

TEST_F(SlabToolTest, NoRecordSlotMakesNothing) {
  // Fails only requests of exactly 50 slab records, the size asked for when the slab table needs
  // room. Other allocations succeed, so the input itself can still run.
  tb::SetMemFaultHook([](tb::MemCall, tb::Size requested) {
    return requested == 50 * kCeilRecSize ? tb::MemFault::kFail : tb::MemFault::kNone;
  });
  Run(kPolyMethodRect, {100, 100}, {{160, 140}});
  // The hook is global and TearDown does not remove it, so it must be cleared here before later
  // code allocates.
  tb::SetMemFaultHook(nullptr);
  ExpectNothing();
}

}  // namespace

}  // namespace slab_tool_test
