// The tool dispatcher: which routine a click reaches by window, tool and selection, and the click on
// selected polygon elements.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/screen_mapping.h"
#include "base/tools_typesets.h"
#include "database/element_tables.h"
#include "database/selection.h"
#include "platform/backend/headless.h"
#include "platform/toolbox/events.h"
#include "platform/toolbox/misc.h"
#include "support/database_fixture.h"
#include "windows/snap_grid.h"
#include "tools/snap_inputs.h"
#include "tools/coord_lock.h"
#include "tools/tool_dispatch.h"
#include "tools/tool_startup.h"
#include "support/cur_win_rig.h"

namespace tool_dispatch_test {

namespace {

std::vector<std::string> gCalls;
int32_t gLevDimSlab = -1;
bool gTracing = false;
SelItem gEdited{};
int16_t gPolyAnswer = 0;  // what the point-in-polygon test answers for fills
int16_t gPolyEdge = 0;

void Rec(const char* name) { gCalls.emplace_back(name); }

void InstallRecorders() {
  ToolHooks& h = ToolRoutines();
  h.arrowRect = [](Coord) { Rec("arrow"); };
  h.marquee = [](Coord) { Rec("marquee"); };
  h.inputWall = [](Coord, bool tracing) {
    gTracing = tracing;
    Rec("wall");
  };
  h.inputColu = [](Coord) { Rec("column"); };
  h.inputWindDoor = [](Coord, int16_t tool) { Rec(tool == 5 ? "window" : "door"); };
  h.inputSymbLight = [](Coord, int16_t tool) { Rec(tool == 7 ? "object" : "lamp"); };
  h.slab = [](Coord) { Rec("slab"); };
  h.oldRoof = [](Coord) { Rec("oldroof"); };
  h.roofPlane = [](Coord) { Rec("roof"); };
  h.inputDim = [](Coord) { Rec("dim"); };
  h.inputRadDim = [](Coord, tb::Point) { Rec("raddim"); };
  h.inputLevDim = [](Coord, int32_t slab) {
    gLevDimSlab = slab;
    Rec("levdim");
  };
  h.inputElDim = [](Coord) { Rec("eldim"); };
  h.inputAngDim = [](Coord) { Rec("angdim"); };
  h.inputWord = [](Coord, tb::Point, bool) { Rec("text"); };
  h.label = [](Coord) { Rec("label"); };
  h.inputRoom = [](Coord) { Rec("room"); };
  h.inputHatch = [](Coord) { Rec("fill"); };
  h.inputLine = [](Coord) { Rec("line"); };
  h.arc = [](Coord) { Rec("arc"); };
  h.spline = [](Coord) { Rec("spline"); };
  h.hotspot = [](Coord) { Rec("hotspot"); };
  h.section = [](Coord) { Rec("section"); };
  h.camera = [](Coord) { Rec("camera"); };
  h.selectionClick = [](Coord) { Rec("select"); };
  h.polyWholeEdit = [](Coord, const SelItem& e) {
    gEdited = e;
    Rec("polywhole");
  };
  h.polyVertexEdit = [](Coord, const SelItem& e) {
    gEdited = e;
    Rec("polyvertex");
  };
  h.pointInPoly = [](const SelItem& e, Coord, int16_t* edge) -> int16_t {
    if (e.kind != 22 && e.kind != 23) return 1;  // anything else: the click is inside
    *edge = gPolyEdge;
    return gPolyAnswer;
  };
}

class ToolDispatchTest : public DatabaseFixture {
 protected:
  void SetUp() override {
    DatabaseFixture::SetUp();
    ResetScreenMapping();
    ResetSnapInputs();
    ResetToolDispatch();
    InstallRecorders();
    cur_.Use(20, false);  // a floor plan window current
    ASSERT_TRUE(NewSnapGridMap());
    const tb::Rect grid{0, 0, 200, 360};
    ASSERT_TRUE(InitSnapGrid(&grid));
    gCalls.clear();
    gLevDimSlab = -1;
    gTracing = false;
    gEdited = SelItem{};
    tb::ResetSysBeepCount();
  }
  void TearDown() override {
    tb::ReleaseKey(kTracingKey);
    tb::FlushEvents(tb::everyEvent, 0);
    ClearSelList();
    SetToolCode(1);
    ResetToolDispatch();
    ResetSnapInputs();
    DisposeSnapGrid();
    DisposeSnapGridMap();
    cur_.Drop();
    DatabaseFixture::TearDown();
  }
  CurWinRig cur_;

  static std::vector<std::string> ClickWith(int16_t tool) {
    gCalls.clear();
    SetToolCode(tool);
    DoToolClick(Coord{50, -50});
    return gCalls;
  }
};

TEST_F(ToolDispatchTest, WithoutASelectionEveryToolGetsTheClick) {
  const char* want[27] = {"",     "arrow", "marquee", "wall",   "column", "window", "door",   "object", "lamp",
                          "slab", "oldroof", "roof",  "dim",    "raddim", "levdim", "eldim",  "angdim", "text",
                          "label", "room",  "fill",   "line",   "arc",    "spline", "hotspot", "section", "camera"};
  for (int16_t tool = 1; tool <= 26; ++tool) {
    EXPECT_EQ(ClickWith(tool), std::vector<std::string>{want[tool]}) << "tool " << tool;
  }
  EXPECT_EQ(gLevDimSlab, 0);
  // The arrow only with nothing under the cursor: otherwise the click selects.
  CursorHit() = SelItem{25, 0, 1, 1};
  EXPECT_EQ(ClickWith(1), std::vector<std::string>{"select"});
  CursorHit() = SelItem{};
  // Shift alone makes any other tool's click a selection click.
  ToolClick().modifiers = kShiftKeyBit;
  EXPECT_EQ(ClickWith(21), std::vector<std::string>{"select"});
  ToolClick().modifiers = kShiftKeyBit | kOptionKeyBit;
  EXPECT_EQ(ClickWith(21), std::vector<std::string>{"line"});
  ToolClick().modifiers = 0;
  EXPECT_TRUE(ClickWith(406).empty()) << "the virtual-symbol pseudo tool";
}

TEST_F(ToolDispatchTest, MarqueeOnlyWindowsAndIgnoringWindows) {
  ToolRoutines().arrowClick3D = [](Coord) {
    Rec("pick3D");
    return true;
  };
  struct Case {
    int16_t kind;
    bool picking;
    bool input3D;
    int16_t tool;
    std::vector<std::string> want;
  };
  const Case cases[] = {
      {28, true, false, 21, {"marquee"}}, {27, false, false, 21, {"marquee"}}, {23, false, false, 21, {"marquee"}},
      {24, false, false, 21, {"marquee"}}, {30, false, false, 21, {"marquee"}}, {31, false, false, 21, {"marquee"}},
      {39, false, false, 21, {}},
      // The perspective window with picking: the arrow picks; another tool needs the 3D input, else
      // it keeps to the marquee (the view's coordinates are no plan points).
      {27, true, false, 1, {"pick3D"}}, {27, false, false, 1, {"marquee"}}, {27, true, false, 21, {"marquee"}},
      {27, true, true, 21, {"line"}},
  };
  for (const Case& c : cases) {
    cur_.Use(c.kind, false);
    ToolClick().picking3D = c.picking;
    CoordLockVars().input3D = c.input3D;
    EXPECT_EQ(ClickWith(c.tool), c.want) << "window kind " << c.kind << " tool " << c.tool;
  }
  CoordLockVars().input3D = false;
}

TEST_F(ToolDispatchTest, WithASelectionAClickNoRuleTakesOnlyDropsIt) {
  const int32_t line = AddRecord(kLineType, 1);
  AppendSelEntry(25, line, 1);
  ASSERT_EQ(SelListCount(), 1);
  EXPECT_TRUE(ClickWith(4).empty());
  EXPECT_EQ(GetLastSelInd(), 0) << "the selection is dropped";
  EXPECT_EQ(ClickWith(4), std::vector<std::string>{"column"}) << "a second click places a column";

  // With the tracing key the wall tool starts its input on the element under the click.
  AppendSelEntry(25, line, 1);
  tb::PressKey(0, kTracingKey);
  EXPECT_EQ(ClickWith(3), std::vector<std::string>{"wall"});
  EXPECT_TRUE(gTracing);
  EXPECT_GT(GetLastSelInd(), 0) << "the selection stays";
}

TEST_F(ToolDispatchTest, LevelDimensionToolPlacesOnTheSelectedSlab) {
  const int32_t slab = AddRecord(kCeilType, 1);
  AppendSelEntry(11, slab, 1);
  EXPECT_EQ(ClickWith(14), std::vector<std::string>{"levdim"});
  EXPECT_EQ(gLevDimSlab, slab);
}

TEST_F(ToolDispatchTest, FillToolOnASelectedFill) {
  const int32_t fill = AddRecord(kHatchType, 1);
  const int32_t slab = AddRecord(kCeilType, 1);
  AppendSelEntry(23, fill, 1);

  gPolyAnswer = 1;  // inside
  EXPECT_EQ(ClickWith(20), std::vector<std::string>{"polywhole"});
  EXPECT_EQ(gEdited.index, fill);

  gPolyAnswer = 2;  // on edge 3 of its outline
  gPolyEdge = 3;
  SetToolCode(20);
  SelItem hit{};
  EXPECT_EQ(ClickOnSelPoly(Coord{0, 0}, &hit), 2);
  EXPECT_EQ(hit.index, fill);
  EXPECT_EQ(hit.part, 4);

  // A selected slab is no fill: nothing for the fill tool.
  ClearSelList();
  AppendSelEntry(12, slab, 1);
  hit = SelItem{};
  EXPECT_EQ(ClickOnSelPoly(Coord{0, 0}, &hit), 0);

  // A fill of a group in force is refused with one beep.
  ClearSelList();
  GetElemRec(kHatchType, fill)->topGroup = 7;
  AppendSelEntry(23, fill, 1);
  gPolyAnswer = 1;
  hit = SelItem{};
  EXPECT_EQ(ClickOnSelPoly(Coord{0, 0}, &hit), 0);
  EXPECT_EQ(tb::GetSysBeepCount(), 1);
}

}  // namespace

namespace {

// A headless script clicks with Shift and Caps Lock held: the mouse-down carries both, and the keys are
// up again after the click.
TEST(ScriptedClicks, ModifiersGoDownAroundTheClick) {
  ASSERT_TRUE(tb::StartHeadless(320, 240));
  tb::ScriptModifiedClick(tb::Point{20, 30}, static_cast<tb::EventModifiers>(tb::shiftKey | tb::alphaLock));
  tb::EventRecord e{};
  bool down = false;
  for (int i = 0; i < 50 && !down; ++i) down = tb::GetNextEvent(tb::mDownMask, &e) && e.what == tb::mouseDown;
  ASSERT_TRUE(down);
  EXPECT_EQ(e.modifiers & (tb::shiftKey | tb::alphaLock | tb::optionKey | tb::cmdKey), tb::shiftKey | tb::alphaLock);
  for (int i = 0; i < 50 && tb::CountScriptSteps() > 0; ++i) tb::GetNextEvent(tb::everyEvent, &e);
  EXPECT_EQ(tb::GetModifiers() & (tb::shiftKey | tb::alphaLock), 0);
  tb::StopHeadless();
}

}  // namespace

}  // namespace tool_dispatch_test
