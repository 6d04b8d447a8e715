// Selection by click: where a drag on the selection goes (the selection move or the drag-edit of a
// special point), the click-and-hold tests of the mouse, the 3D click, which hits belong to the
// selection of the current tool, and polygon vertices on one contour.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "database/element_tables.h"
#include "database/record_layouts.h"
#include "database/selection.h"
#include "platform/backend/headless.h"
#include "platform/toolbox/events.h"
#include "shell/main_loop.h"
#include "support/cur_win_rig.h"
#include "support/database_fixture.h"
#include "tools/select_click.h"
#include "tools/tool_dispatch.h"
#include "tools/tool_edit_hooks.h"

namespace select_click_test {

namespace {

std::vector<std::string> gCalls;

class SelectClickTest : public DatabaseFixture {
 protected:
  void SetUp() override {
    DatabaseFixture::SetUp();
    cur_.Use(20, false);
    ResetToolDispatch();
    saved_ = ToolEdits();
    ToolEdits().moveSelection = [](Coord) { gCalls.emplace_back("move"); };
    ToolEdits().dragEdit = [](Coord, bool stored, bool area) {
      gCalls.emplace_back(std::string("edit") + (stored ? " stored" : "") + (area ? " area" : ""));
    };
    gCalls.clear();
    SetToolCode(1);
  }
  void TearDown() override {
    ToolEdits() = saved_;
    ClearSelList();
    ToolClick().picking3D = false;
    LoopState() = MainLoopState{};
    tb::FlushEvents(tb::everyEvent, 0);
    ResetToolDispatch();
    cur_.Drop();
    DatabaseFixture::TearDown();
  }

  // The button pressed at (100, 100) and the mouse moved by dh; the press taken as the loop takes it.
  static void PressAndMove(int16_t dh, bool release = true) {
    tb::ScriptMouseMove(tb::Point{100, 100});
    tb::ScriptMouseDown();
    if (dh != 0) tb::ScriptMouseMove(tb::Point{100, static_cast<int16_t>(100 + dh)});
    if (release) tb::ScriptMouseUp();
    tb::EventRecord e{};
    tb::GetNextEvent(tb::mDownMask, &e);
  }

  CurWinRig cur_;
  ToolEditHooks saved_{};
};

TEST_F(SelectClickTest, ADragOnASelectedWallEditsItsEndAndMovesItsBody) {
  const int32_t w = AddRecord(kWallType, 1);
  ASSERT_EQ(AppendSelEntry(1, w, 1), 0);
  struct Case {
    SelItem pressed;
    int16_t move;
    bool dragged;
    const char* call;
  } cases[] = {
      {{1, 0, 1, w}, 4, true, "edit stored"},  // the wall's begin: the drag-edit
      {{1, 0, 2, w}, 4, true, "edit stored"},  // its end
      {{2, 0, 3, w}, 4, true, "move"},         // its straight body: the selection moves
      {{1, 0, 1, w}, 3, false, ""},            // 3 pixels are no drag
      {{1, 0, 1, w}, 0, false, ""},            // released where pressed
  };
  for (const Case& c : cases) {
    gCalls.clear();
    CursorHit() = c.pressed;
    PressAndMove(c.move);
    bool noted = true;
    EXPECT_EQ(StartDragOnSel(false, &noted, c.pressed), c.dragged) << c.pressed.kind << "/" << c.pressed.part;
    EXPECT_FALSE(noted);
    const std::vector<std::string> want = c.call[0] != 0 ? std::vector<std::string>{c.call} : std::vector<std::string>{};
    EXPECT_EQ(gCalls, want) << c.pressed.kind << "/" << c.pressed.part << " move " << c.move;
    tb::FlushEvents(tb::everyEvent, 0);
  }
}

TEST_F(SelectClickTest, APressBesideTheSelectionNotesADragStartOnlyForAnEditableHit) {
  const int32_t a = AddRecord(kWallType, 1), b = AddRecord(kWallType, 1);
  ASSERT_EQ(AppendSelEntry(1, a, 1), 0);
  CursorHit() = SelItem{2, 0, 3, b};
  bool noted = false;
  EXPECT_FALSE(StartDragOnSel(false, &noted, SelItem{2, 0, 3, b}));
  EXPECT_TRUE(noted);
  EXPECT_TRUE(gCalls.empty());
  // A camera link is never dragged.
  EXPECT_FALSE(StartDragOnSel(true, &noted, SelItem{51, 0, 1, 1}));
  EXPECT_FALSE(noted);
}

TEST_F(SelectClickTest, AClickIsAReleaseWithinFifteenTicksWithoutAMove) {
  PressAndMove(0, false);
  tb::ScriptWait(10);
  tb::ScriptMouseUp();
  EXPECT_TRUE(WaitClickNoDrag());
  tb::FlushEvents(tb::everyEvent, 0);

  PressAndMove(0, false);
  tb::ScriptWait(20);
  tb::ScriptMouseUp();
  EXPECT_FALSE(WaitClickNoDrag());  // held too long
  tb::FlushEvents(tb::everyEvent, 0);

  PressAndMove(5, false);
  tb::ScriptMouseUp();
  EXPECT_FALSE(WaitClickNoDrag());  // moved
}

TEST_F(SelectClickTest, TheThreeDClickActsOnlyInThePerspectiveWindowWithPicking) {
  EXPECT_FALSE(SelectIn3DByClick(Coord{0, 0}));  // a plan window
  cur_.Use(27, false);
  EXPECT_FALSE(SelectIn3DByClick(Coord{0, 0}));  // picking off
  ToolClick().picking3D = true;
  const int32_t w = AddRecord(kWallType, 1);
  ASSERT_EQ(AppendSelEntry(1, w, 1), 0);
  PressAndMove(0, false);
  tb::ScriptWait(5);
  tb::ScriptMouseUp();
  // Released in time: it acted; nothing was picked (no pick yet), so the selection is dropped.
  EXPECT_TRUE(SelectIn3DByClick(Coord{0, 0}));
  EXPECT_EQ(CountSelEntries(nullptr), 0);
  tb::FlushEvents(tb::everyEvent, 0);
  ASSERT_EQ(AppendSelEntry(1, w, 1), 0);
  PressAndMove(0, false);
  tb::ScriptWait(30);
  tb::ScriptMouseUp();
  EXPECT_FALSE(SelectIn3DByClick(Coord{0, 0}));  // held: nothing
  EXPECT_EQ(CountSelEntries(nullptr), 1);
}

// The element the fake 3D pick finds (kind 0: none).
SelItem gPicked{};

TEST_F(SelectClickTest, TheThreeDClickSelectsWhatThePickFindsAndShiftAdds) {
  cur_.Use(27, false);
  ToolClick().picking3D = true;
  ToolEdits().pick3D = [](tb::Point, SelItem* picked) {
    *picked = gPicked;
    return gPicked.kind != 0;
  };
  const int32_t a = AddRecord(kWallType, 1), b = AddRecord(kWallType, 1);
  auto click = [](bool shift, SelItem picked) {
    gPicked = picked;
    LoopState().shift = shift ? 1 : 0;
    PressAndMove(0);
    return SelectIn3DByClick(Coord{0, 0});
  };
  auto selected = [] {
    std::string out;
    for (int32_t p = 1; p <= SelListCount(); ++p) {
      SelItem e{};
      if (GetSelItem(p, &e) && e.kind != 0) out += std::to_string(e.index) + " ";
    }
    return out;
  };
  const std::string sa = std::to_string(a) + " ", sb = std::to_string(b) + " ";
  EXPECT_TRUE(click(false, SelItem{1, 0, 1, a}));
  EXPECT_EQ(selected(), sa);
  EXPECT_TRUE(click(true, SelItem{1, 0, 1, b}));
  EXPECT_EQ(selected(), sa + sb) << "Shift adds";
  EXPECT_TRUE(click(true, SelItem{1, 0, 1, a}));
  EXPECT_EQ(selected(), sa + sb) << "Shift on a selected element keeps it once";
  EXPECT_TRUE(click(true, SelItem{}));
  EXPECT_EQ(selected(), sa + sb) << "Shift on empty ground keeps the selection";
  EXPECT_TRUE(click(false, SelItem{1, 0, 1, b}));
  EXPECT_EQ(selected(), sb) << "a plain click drops the rest";
  EXPECT_TRUE(click(false, SelItem{}));
  EXPECT_EQ(selected(), "") << "a plain click on empty ground drops all";
}

TEST_F(SelectClickTest, HitsOfTheSelectionOfTheCurrentTool) {
  const int32_t line = AddRecord(kLineType, 1), other = AddRecord(kLineType, 1);
  ASSERT_EQ(AppendSelEntry(25, line, 1), 0);
  SetToolCode(21);  // the line tool
  struct Case {
    SelItem hit;
    bool want;
  } cases[] = {
      {{25, 0, 1, line}, true},    // a selected line
      {{25, 0, 1, other}, false},  // a line not selected
      {{26, 0, 1, line}, false},   // a point item of it
      {{0, 0, 0, 0}, false},       // nothing
  };
  for (const Case& c : cases) EXPECT_EQ(IsHitSelOfTool(c.hit), c.want) << int(c.hit.kind) << "/" << c.hit.index;
  SetToolCode(3);  // the wall tool: not a line's
  EXPECT_FALSE(IsHitSelOfTool(SelItem{25, 0, 1, line}));
}

TEST_F(SelectClickTest, OtherKindsAreOnTheSameContourAlways) {
  const int32_t w = AddRecord(kWallType, 1);
  ASSERT_EQ(AppendSelEntry(1, w, 1), 0);
  EXPECT_TRUE(SameContourVertex(SelItem{1, 0, 1, w}, 1));
  EXPECT_TRUE(SameContourVertex(SelItem{27, 0, 2, 1}, 1));
}

}  // namespace

}  // namespace select_click_test
