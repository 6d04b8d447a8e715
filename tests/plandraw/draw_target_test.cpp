// The drawer table and the prologue every element drawer runs: which elements it lets through on
// which target, the drawn box, the view cull, the user break and the plot pen test.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <iterator>
#include <vector>

#include "addons/exchange_sinks.h"
#include "attributes/attr_store.h"
#include "base/cursors.h"
#include "base/screen_mapping.h"
#include "base/standin_calls.h"
#include "database/element_tables.h"
#include "database/record_layouts.h"
#include "support/recording_plot_driver.h"
#include "base/print_state.h"
#include "plandraw/draw_target.h"
#include "plandraw/drawn_box.h"
#include "plandraw/pen_services.h"
#include "plandraw/plan_draw_services.h"
#include "platform/toolbox/events.h"
#include "shell/main_loop.h"
#include "support/database_fixture.h"
#include "support/window_rig.h"
#include "windows/view_contexts.h"
#include "support/pq_sink_recorder.h"

namespace draw_target_test {

namespace {

struct Drawn {
  int32_t index;
  int16_t arg;
};
// Shared by the recording drawers, which are plain function pointers and can carry no state of
// their own; SetUp empties it.
std::vector<Drawn> gDrawn;
void RecordingDrawer(int32_t index, int16_t arg) { gDrawn.push_back({index, arg}); }

// The box function the prologue is given. The ends may come in either order, so each side takes
// the smaller or larger of the two. It reads a Line at the address it gets, so a longer record
// must begin with one.
bool LineBox(const void* rec, Box* box) {
  const auto* line = static_cast<const Line*>(rec);
  box->xMin = std::min(line->beg.x, line->end.x);
  box->xMax = std::max(line->beg.x, line->end.x);
  box->yMin = std::min(line->beg.y, line->end.y);
  box->yMax = std::max(line->beg.y, line->end.y);
  return true;
}

class DrawTargetTest : public DatabaseFixture {
 protected:
  // Target, drawer tables, plot driver and break state are global, so each is put back before a
  // test. The event queue is flushed because a waiting key could count as a user break and make
  // the prologue refuse an element.
  void SetUp() override {
    DatabaseFixture::SetUp();
    ResetDrawTarget();
    ClearDrawerTables();
    ResetScreenView();
    ResetPlotDriver();
    ClearStandInCalls();
    ClearUserBreak();
    tb::FlushEvents(tb::everyEvent, 0);
    gDrawn.clear();
    // The culling tests rely on this view: a line from (10, 10) to (20, 30) lies inside it, one
    // from (200, 200) to (300, 300) wholly outside.
    SetShownRect(Box{0.0, 0.0, 100.0, 100.0});
  }
  void TearDown() override {
    ResetDrawTarget();
    ClearDrawerTables();
    ResetPlotDriver();
    ClearUserBreak();
    tb::FlushEvents(tb::everyEvent, 0);
    DatabaseFixture::TearDown();
  }
  static int32_t AddLine(Coord a, Coord b, int16_t story = 0) {
    const int32_t ind = AddRecord(kLineType, 3, 0, story);
    auto* line = reinterpret_cast<Line*>(GetElemRec(kLineType, ind));
    line->beg = a;
    line->end = b;
    return ind;
  }
  // For tests that need only the prologue's answer; the copy is dropped. Without a story function
  // the prologue applies its own story test, and a given one decides instead.
  static bool Begin(int32_t ind, ElemStoryFn story = nullptr) {
    Line copy{};
    return BeginElemDraw(kLineType, ind, &copy, sizeof copy, LineBox, story);
  }
};

TEST_F(DrawTargetTest, TableCallsTheTypesDrawerAndEmptyEntriesDrawNothing) {
  DrawElem(kLineType, 4);  // nothing set yet
  SetElemDrawer(kRoomType, RecordingDrawer);
  SetElemDrawer(9, RecordingDrawer);   // outside the element types: ignored
  SetElemDrawer(46, RecordingDrawer);
  EXPECT_EQ(GetElemDrawer(9), nullptr);
  EXPECT_EQ(GetElemDrawer(46), nullptr);
  DrawElem(kRoomType, 7, kRoomStampPass);
  DrawElem(kLineType, 2);
  DrawElem(9, 1);
  // Four DrawElem calls have run, but only the room type has an entry: the line type's is empty
  // and type 9 was never stored.
  ASSERT_EQ(gDrawn.size(), 1u);
  EXPECT_EQ(gDrawn[0].index, 7);
  EXPECT_EQ(gDrawn[0].arg, kRoomStampPass);

  SetPassDrawer(kGridDrawer, [](int16_t pen) { gDrawn.push_back({-1, pen}); });
  DrawPass(kGridDrawer, 5);
  DrawPass(kUserOriginDrawer);
  ASSERT_EQ(gDrawn.size(), 2u);
  EXPECT_EQ(gDrawn[1].arg, 5);
  ClearDrawerTables();
  DrawElem(kRoomType, 1);
  DrawPass(kGridDrawer);
  EXPECT_EQ(gDrawn.size(), 2u);
}

TEST_F(DrawTargetTest, RunDrawersBelongToTheDrawerSetWithThem) {
  const ElemRunDrawer run = [](int32_t first, int32_t last, int16_t arg) { gDrawn.push_back({first * 1000 + last, arg}); };
  SetElemRunDrawer(kLineType, run);
  SetElemRunDrawer(9, run);  // outside the element types: ignored
  EXPECT_EQ(GetElemRunDrawer(kLineType), run);
  EXPECT_EQ(GetElemRunDrawer(9), nullptr);
  // A drawer set again (a probe in a test, another module's drawer) is not passed by the run drawer
  // of the one before.
  SetElemDrawer(kLineType, RecordingDrawer);
  EXPECT_EQ(GetElemRunDrawer(kLineType), nullptr);
  // Set once more so that the clear below has a run drawer to remove; SetElemDrawer has already
  // dropped the first.
  SetElemRunDrawer(kLineType, run);
  ClearDrawerTables();
  EXPECT_EQ(GetElemRunDrawer(kLineType), nullptr);
  EXPECT_EQ(GetElemDrawer(kLineType), nullptr);
}

// The prologue with a run state (the story, the last layer's flags and the table read once a run)
// answers and copies what it does without one, element by element, as the layers change along the run.
TEST_F(DrawTargetTest, RunStateGivesThePrologueItsOwnAnswers) {
  int16_t hidden = 0;
  ASSERT_EQ(AddAttrWith(kAttrLayer, "Hidden", kLayerHidden, nullptr, 0, &hidden), 0);
  struct Case {
    int16_t story;
    int16_t layer;
    int8_t state;
    bool outside;
  };
  // The order matters. Going from layer 1 to the hidden layer, staying there and coming back makes
  // the run state both reuse and replace the layer flags it remembers. The other story, the
  // negative state and the lines out of view follow, and a plain visible line ends the run to show
  // that no refusal sticks.
  const Case cases[] = {
      {0, 1, 3, false}, {0, hidden, 3, false}, {0, hidden, 3, false}, {0, 1, 3, false}, {1, 1, 3, false},
      {0, 1, -2, false}, {0, 1, 3, true},     {0, hidden, 3, true},  {0, 1, 3, false},
  };
  std::vector<int32_t> indexes;
  std::vector<bool> outside;  // by position in indexes: culled by the box test
  for (const Case& c : cases) {
    const int32_t ind = c.outside ? AddLine({200, 200}, {300, 300}, c.story) : AddLine({10, 10}, {20, 30}, c.story);
    auto* line = reinterpret_cast<Line*>(GetElemRec(kLineType, ind));
    line->head.layer = c.layer;
    line->head.state = c.state;
    // Gives each record a different content, so that copying a neighbour's record would show in
    // the byte comparison.
    line->lineType = static_cast<int16_t>(ind);
    indexes.push_back(ind);
    outside.push_back(c.outside);
  }
  indexes.push_back(0);
  // The list holds nine lines and the 0 by now, so this gives 10 + 5 = 15.
  indexes.push_back(static_cast<int32_t>(indexes.size()) + 5);  // past the table
  outside.resize(indexes.size(), false);
  for (uint8_t target : {kTargetScreen, kTargetExport}) {
    gDrawTarget() = target;
    ElemRunState run;
    for (size_t k = 0; k < indexes.size(); ++k) {
      const int32_t ind = indexes[k];
      Line alone{}, inRun{};
      // Both copies start with the same filler, so refused elements can be compared too, and a
      // byte that only one of the two calls writes shows up.
      std::memset(&alone, 0x5A, sizeof alone);
      std::memset(&inRun, 0x5A, sizeof inRun);
      const bool a = BeginElemDraw(kLineType, ind, &alone, sizeof alone, LineBox);
      const bool b = BeginElemDraw(kLineType, ind, &inRun, sizeof inRun, LineBox, nullptr, &run);
      EXPECT_EQ(a, b) << "element " << ind << ", target " << int{target};
      EXPECT_EQ(std::memcmp(&alone, &inRun, sizeof alone), 0) << "element " << ind << ", target " << int{target};
      // The head tests alone, which culling drawers run before copying, pass the same elements
      // (the elements outside the view are culled after them) and give the record that is copied.
      int32_t size = 0;
      const ElemHead* head = ElemDrawHead(kLineType, ind, nullptr, &run, &size);
      // On the screen an element out of view can pass the head tests and still be refused by the
      // cull, so the two answers may differ there. The export target does not cull, so there they
      // must agree for every index.
      if (target == kTargetExport || !outside[k]) {
        EXPECT_EQ(head != nullptr, a) << "element " << ind;
      }
      if (head != nullptr && a) {
        // The table's record must be at least as long as a Line, or the comparison below would
        // read past its end.
        ASSERT_GE(size, static_cast<int32_t>(sizeof(Line)));
        EXPECT_EQ(std::memcmp(head, &alone, sizeof alone), 0) << "element " << ind;
      }
    }
  }
}

TEST_F(DrawTargetTest, PrologueSkipsDeletedFreeHiddenAndOtherStoryElements) {
  const int32_t live = AddLine({1, 1}, {2, 2});
  EXPECT_TRUE(Begin(live));
  Line copy{};
  ASSERT_TRUE(BeginElemDraw(kLineType, live, &copy, sizeof copy, LineBox));
  EXPECT_EQ(copy.end.x, 2.0) << "the drawer works on a copy of the record";

  const int32_t deleted = AddLine({1, 1}, {2, 2});
  // A negative state marks the record deleted but leaves it in the table, which is why the export
  // target can still pass it below.
  SetRecState(kLineType, deleted, -3);
  EXPECT_FALSE(Begin(deleted));
  EXPECT_FALSE(Begin(99)) << "an index past the table gives the empty record";
  EXPECT_FALSE(Begin(0));

  const int32_t upstairs = AddLine({1, 1}, {2, 2}, 1);
  EXPECT_FALSE(Begin(upstairs));
  // The story function replaces the prologue's own comparison both ways: true admits a line on
  // story 1, false refuses one that passed before.
  EXPECT_TRUE(Begin(upstairs, [](int32_t, int16_t) { return true; })) << "the element's own story rule";
  EXPECT_FALSE(Begin(live, [](int32_t, int16_t) { return false; }));

  char* layer = GetAttrRec(kAttrLayer, 1);
  ASSERT_NE(layer, nullptr);
  int16_t flags = kLayerHidden;
  // The record is handled as raw bytes, so the flags are copied to their offset in the header.
  // This replaces all the flags of layer 1, the layer the live line has to be on for the refusal
  // below.
  std::memcpy(layer + offsetof(AttrRecHeader, flags), &flags, sizeof flags);
  EXPECT_FALSE(Begin(live)) << "hidden layer";

  gDrawTarget() = kTargetExport;  // the export filters for itself
  EXPECT_TRUE(Begin(live));
  EXPECT_TRUE(Begin(deleted));
  EXPECT_TRUE(Begin(upstairs));
}

TEST_F(DrawTargetTest, ScreenTargetCullsToTheViewAndWidensTheDrawnBoxOnlyWhileRecording) {
  const int32_t inside = AddLine({10, 10}, {20, 30});
  const int32_t outside = AddLine({200, 200}, {300, 300});
  ResetDrawnBox();
  EXPECT_TRUE(Begin(inside));
  EXPECT_FALSE(DrawnBoxValid()) << "not recording";
  gRecording() = 1;
  // Refused, yet its box has been added by then: with the inside line the drawn box starts at xMin
  // 10 and reaches yMax 300.
  EXPECT_FALSE(Begin(outside));
  EXPECT_TRUE(Begin(inside));
  ASSERT_TRUE(DrawnBoxValid());
  EXPECT_EQ(DrawnBox().xMin, 10.0);
  EXPECT_EQ(DrawnBox().yMax, 300.0) << "an element out of view still widens the drawn box";
  ResetDrawnBox();
  gRemoving() = 1;
  EXPECT_TRUE(Begin(inside));
  EXPECT_FALSE(DrawnBoxValid()) << "removing does not widen it";

  gRemoving() = 0;
  for (uint8_t target : {kTargetWallOutline, kTargetQzl, kTargetDump}) {
    gDrawTarget() = target;
    EXPECT_TRUE(Begin(outside)) << "no cull off screen, target " << int{target};
  }
  gDrawTarget() = kTargetScreenAlt;
  EXPECT_FALSE(Begin(outside));
  // The target is still the one that has just culled this line, so the plot pass flag alone turns
  // the cull off.
  gPlotPass() = 1;
  EXPECT_TRUE(Begin(outside)) << "no cull while plotting";
}

TEST_F(DrawTargetTest, ARecordLongerThanTheTablesIsCulledOnItsCopyWhoseRestIsZeroed) {
  // A drawer's record longer than the table's: the table's bytes are copied, the rest zeroed, and the
  // element culled on the copy as one the table holds whole is culled where it lies.
  struct Longer {
    Line line;
    uint8_t extra[24];
  };
  const int32_t inside = AddLine({10, 10}, {20, 30});
  const int32_t outside = AddLine({200, 200}, {300, 300});
  gRecording() = 1;
  ResetDrawnBox();
  for (const bool run : {false, true}) {
    for (const int32_t ind : {inside, outside}) {
      Longer rec;
      // A filler other than zero, so the extra bytes can read as zero only if the prologue cleared
      // them.
      std::memset(&rec, 0xAB, sizeof rec);
      ElemRunState state;
      const bool drawn = BeginElemDraw(kLineType, ind, &rec, sizeof rec, LineBox, nullptr, run ? &state : nullptr);
      EXPECT_EQ(drawn, ind == inside) << "element " << ind << (run ? " in a run" : "");
      if (!drawn) continue;
      EXPECT_EQ(std::memcmp(&rec.line, GetElemRec(kLineType, ind), sizeof rec.line), 0);
      EXPECT_TRUE(std::all_of(std::begin(rec.extra), std::end(rec.extra), [](uint8_t b) { return b == 0; }));
    }
  }
  ASSERT_TRUE(DrawnBoxValid());
  EXPECT_EQ(DrawnBox().yMax, 300.0) << "the culled element widens the drawn box";
}

TEST_F(DrawTargetTest, PagemondeTargetOpensTheElementsGroup) {
  const PQSinkRecorder pqSinks;  // what the drawers hand the Pagemonde writer
  const int32_t ind = AddLine({1, 1}, {2, 2});
  gDrawTarget() = kTargetPagemonde;
  EXPECT_TRUE(Begin(ind));
  EXPECT_EQ(CountStandInCalls("PutPQBegGroup"), 1);
  gDrawTarget() = kTargetScreen;
  EXPECT_TRUE(Begin(ind));
  EXPECT_EQ(CountStandInCalls("PutPQBegGroup"), 1);
}

TEST_F(DrawTargetTest, UserBreakSkipsTheElementAndAsksForAFullRedraw) {
  const int32_t ind = AddLine({1, 1}, {2, 2});
  SetBreakInterval(-1);
  // 0x1B is the Escape character. It must be in the queue before Begin runs, because the prologue
  // looks for the break itself; the line is otherwise one that passes.
  tb::PostEvent(tb::keyDown, 0x1B);
  EXPECT_FALSE(Begin(ind));
  EXPECT_EQ(gDrawInterrupted(), 1);
  EXPECT_TRUE(DrawingStopped());
  SetBreakInterval(0);
}

TEST_F(DrawTargetTest, PlotPassDrawsOnlyPensThePlotterAccepts) {
  const int32_t a = AddLine({1, 1}, {2, 2});
  gPlotPass() = 1;
  EXPECT_TRUE(Begin(a));
  // Each pen is written into the record that has just passed with pen 3, so the pen alone changes
  // the answer.
  for (int8_t pen : {int8_t{100}, int8_t{101}, int8_t{120}}) {
    SetRecState(kLineType, a, pen);
    EXPECT_FALSE(Begin(a)) << "pen " << int{pen};
  }
  SetRecState(kLineType, a, 123);
  EXPECT_TRUE(Begin(a)) << "pen 123 is always accepted";
}

// Both names must reach the same storage, so the test writes through one and reads through the
// other, first from older to newer, then back.
TEST_F(DrawTargetTest, OlderNamesForwardToTheModeFlags) {
  EraseMode() = 1;
  ImmediateMode() = 1;
  SetPictureCapture(true);
  SetPrintState(true, 300, 100);
  EXPECT_EQ(gRemoving(), 1);
  EXPECT_EQ(gRecording(), 1);
  EXPECT_EQ(gDrawToPicture(), 1);
  EXPECT_EQ(gPrinting(), 1);
  gRemoving() = 0;
  gDrawToPicture() = 0;
  EXPECT_EQ(EraseMode(), 0);
  EXPECT_FALSE(IsPictureCapture());
  ResetPrintState();
  EXPECT_FALSE(IsPrinting());

  // Values beyond 0 and 1 are brought to the nearer of the two: 7 becomes 1 and -2 becomes 0, so a
  // negative number does not switch it on.
  SetScreenTarget(7);
  EXPECT_EQ(gScreenTarget(), 1);
  SetScreenTarget(-2);
  EXPECT_EQ(gScreenTarget(), 0);
  ResetDrawTarget();
  // The reset gives the miniature switches their defaults, which are not all 0.
  EXPECT_EQ(MiniatureSwitch(kMiniCamSets), 0);
  EXPECT_EQ(MiniatureSwitch(kMiniConstr), 1);
}

// A reset leaves no drawing mode behind for the next drawing: every mode flag is cleared.
TEST_F(DrawTargetTest, ResetClearsEveryModeFlag) {
  // Each accessor returns a reference, so one table serves to raise the flags and to read them
  // back. A flag is covered only if it has a row here.
  const struct {
    const char* name;
    uint8_t& (*flag)();
  } flags[] = {{"target", gDrawTarget},         {"recording", gRecording},   {"removing", gRemoving},
               {"interrupted", gDrawInterrupted}, {"aborted", gOpAborted},     {"plot pass", gPlotPass},
               {"printing", gPrinting},          {"to picture", gDrawToPicture}, {"miniature", gMiniature},
               {"extent pass", ExtentPassFlag}};
  for (const auto& f : flags) f.flag() = 1;
  ResetDrawTarget();
  for (const auto& f : flags) EXPECT_EQ(f.flag(), 0) << f.name;
}

}  // namespace

}  // namespace draw_target_test
