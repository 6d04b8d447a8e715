// The Info box: the layout and values it shows for each tool, the picks that change the method
// variables and the tool defaults, the default prompts, and a changed choice applied to the selected
// elements in one undo step.
#include "windows/info_box.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "base/handle_utils.h"
#include "base/string_lists.h"
#include "base/tools_typesets.h"
#include "plandraw/window_redraw.h"
#include "database/element_tables.h"
#include "database/groups.h"
#include "database/heap_blocks.h"
#include "database/record_heap.h"
#include "database/heap_blocks.h"
#include "database/record_store.h"
#include "database/selection.h"
#include "database/undo_log.h"
#include "edit/undo_redo.h"
#include "plandraw/draw_target.h"
#include "plandraw/plan_draw_services.h"
#include "edit/info_box_edits.h"
#include "plandraw/disp_list.h"
#include "platform/backend/headless.h"
#include "platform/toolbox/dialogs.h"
#include "platform/toolbox/events.h"
#include "platform/toolbox/gworld.h"
#include "platform/toolbox/memory.h"
#include "platform/toolbox/misc.h"
#include "platform/toolbox/quickdraw.h"
#include "settings/default_settings.h"
#include "support/undo_fixture.h"
#include "support/window_rig.h"
#include "tools/input_feedback.h"
#include "windows/window_list.h"
#include "windows/window_updates.h"

namespace info_box_test {

namespace {

class InfoBoxTest : public UndoFixture {
 protected:
  void SetUp() override {
    UndoFixture::SetUp();
    InstallUndoRedo();
    CurUndoLog().stepLimit = 20;
    ResetInfoBox();
    ResetToolDefaults();
    SetWall2Switch(0);
    const tb::Rect bounds{0, 0, 200, 200};
    ASSERT_EQ(tb::NewGWorld(&world_, 32, &bounds, nullptr, nullptr, 0), tb::noErr);
    tb::GetPort(&savedPort_);
    tb::SetPort(Port());
    ShowWinOfKind(kWinKindPlan);
  }
  void TearDown() override {
    tb::SetMemFaultHook(nullptr);
    ClearMemFullFlag();
    DisposeDispLists();  // the lists the redraw of an undo recorded
    SetCurWin(nullptr);
    UnlistPort(Port());
    tb::SetPort(savedPort_);
    tb::DisposeGWorld(world_);
    SetToolCode(1);
    SetWall2Switch(0);
    ResetInfoBox();
    ResetToolDefaults();
    UndoFixture::TearDown();
  }

  tb::GrafPtr Port() const { return reinterpret_cast<tb::GrafPtr>(world_); }

  // The test's port is the current window, of the kind given.
  void ShowWinOfKind(int16_t kind) {
    UnlistPort(Port());
    ListPortAsWindow(Port(), kind);
    SetCurWin(Port());
  }

  void UseTool(int16_t tool) {
    SetToolCode(tool);
    UpdInfoBox(0);
  }

  static void Pick(int16_t item, int16_t x) { InfoBoxItemHit(item, x); }
  static int16_t Shown(int16_t item) { return GetInfoBoxItem(item).value; }

  // A live line on layer 1 from (x, 0) to (x, 1), with an Arrow record of the kind when kind > 0.
  static int32_t AddLine(double x, uint8_t arrowKind) {
    const int32_t ind = AddElem(kLineType);
    Line* l = R<Line>(kLineType, ind);
    l->beg = {x, 0.0};
    l->end = {x, 1.0};
    if (arrowKind > 0) {
      Arrow block = *GetToolArrowBlock(21);
      block.head.state = static_cast<int8_t>(arrowKind);
      const int32_t arrow = NewArrowFromLine(&block, false);
      EXPECT_GT(arrow, 0);
      R<Line>(kLineType, ind)->arrow = arrow;
    }
    return ind;
  }

  // A live text with a text block, left aligned.
  static int32_t AddText(const char* text) {
    const int32_t block = NewTextMemoInd();
    EXPECT_TRUE(PutTextMemoData(block, text, nullptr, static_cast<int32_t>(std::strlen(text)), 0));
    const int32_t ind = AddElem(kWordType);
    Word* w = R<Word>(kWordType, ind);
    w->text = block;
    w->just = 0;
    w->lineCount = 1;
    return ind;
  }

  // A live note owned by a record.
  static int32_t AddNote(int32_t owner, uint8_t ownerKind) {
    const int32_t n = AddElem(kNoteType);
    R<Note>(kNoteType, n)->owner = owner;
    R<Note>(kNoteType, n)->ownerKind = ownerKind;
    return n;
  }

  // A linear dimension of two points, each with a note.
  static int32_t AddDim() {
    const int32_t d = AddElem(kDimType);
    int32_t prev = 0;
    for (int i = 0; i < 2; ++i) {
      const int32_t e = AddElem(kDimElemType);
      DimElem* de = R<DimElem>(kDimElemType, e);
      de->dim = d;
      de->prevLink = prev;
      de->pt = {double(i), 0.0};
      de->note1 = AddNote(e, 0);
      if (prev != 0) {
        R<DimElem>(kDimElemType, prev)->nextLink = e;
      } else {
        R<Dim>(kDimType, d)->firstDimElem = e;
      }
      prev = e;
    }
    return d;
  }

  // A fill over the rectangle (0, 0) - (4, 2) with an area note, showing its area text.
  static int32_t AddFill() {
    const Coord pts[6] = {{0, 0}, {0, 0}, {4, 0}, {4, 2}, {0, 2}, {0, 0}};
    const int32_t ends[2] = {0, 5};
    const int32_t poly = NewPolyMemoInd();
    EXPECT_TRUE(WritePolyMemoFromPtrs(poly, pts, ends, nullptr, 5, 1, 0));
    const int32_t h = AddElem(kHatchType);
    Hatch* rec = R<Hatch>(kHatchType, h);
    rec->poly.poly = poly;
    rec->poly.pointCount = 5;
    rec->poly.contourCount = 1;
    rec->textPt = {9.0, 9.0};
    R<Hatch>(kHatchType, h)->areaNote = AddNote(h, 3);
    return h;
  }

  static int32_t AddRadDim() {
    const int32_t r = AddElem(kRadDimType);
    R<RadDim>(kRadDimType, r)->note = AddNote(r, 6);
    return r;
  }

  static int32_t AddAngDim() {
    const int32_t a = AddElem(kAngDimType);
    R<AngDim>(kAngDimType, a)->noteInd = AddNote(a, 5);
    return a;
  }

  // The selected element at a position of the selection list.
  static int32_t SelIndex(int32_t pos) {
    SelItem item{};
    EXPECT_TRUE(GetSelItem(pos, &item));
    return item.index;
  }

  static uint8_t ArrowKindOfLine(int32_t line) {
    const int32_t a = R<Line>(kLineType, line)->arrow;
    return a > 0 ? static_cast<uint8_t>(State(kArrowType, a) > 0 ? State(kArrowType, a) : -State(kArrowType, a)) : 0;
  }

  static void Undo() { DoUndoRedo(-1, &CurUndoLog().position); }
  static void Redo() { DoUndoRedo(1, &CurUndoLog().position); }

  tb::GWorldPtr world_ = nullptr;
  tb::GrafPtr savedPort_ = nullptr;
};

TEST_F(InfoBoxTest, EachToolKindShowsItsMethodPopUps) {
  struct Case {
    int16_t tool;
    uint8_t large;
    bool splineArcs;
    int16_t ref2, max2;  // 0: item 2 hidden
    int16_t ref3, min3, max3;  // 0: item 3 hidden
  };
  const Case cases[] = {
      {2, 0, false, 1119, 2, 1149, 1, 3},   {3, 0, false, 1105, 3, 1121, -1, 8},
      {4, 0, false, 6069, 2, 1109, 1, 2},
      {6, 0, false, 1137, 3, 1123, 1, 2},   {8, 0, false, 0, 0, 1107, 1, 4},
      {11, 0, false, 0, 0, 1129, -1, 6},    {12, 0, false, 1163, 3, 1111, 1, 3},
      {13, 0, false, 1155, 2, 0, 0, 0},     {16, 0, false, 1157, 2, 0, 0, 0},
      {17, 0, false, 1051, 3, 0, 0, 0},     {19, 0, false, 0, 0, 1151, 1, 2},
      {20, 0, false, 1055, 2, 1133, 1, 3},  {21, 0, false, 1113, 4, 1135, 1, 4},
      {22, 0, false, 1115, 4, 1117, 1, 4},  {22, 0, true, 1115, 4, 5117, -1, 7},
      {23, 0, false, 1145, 4, 1153, 1, 2},
      {26, 0, false, 0, 0, 7100, 1, 3},
      {1, 0, false, 0, 0, 0, 0, 0},         {14, 0, false, 0, 0, 0, 0, 0},
      {24, 0, false, 0, 0, 0, 0, 0},
  };
  for (const Case& c : cases) {
    ASSERT_EQ(InfoBoxPaletteLook().large, c.large) << "the small palette: its size has no option yet";
    SplineArcOption() = c.splineArcs;
    LastInfoBoxKind() = -1;
    UseTool(c.tool);
    const InfoBoxItem& i2 = GetInfoBoxItem(kInfoFirstMethodItem);
    const InfoBoxItem& i3 = GetInfoBoxItem(kInfoSecondMethodItem);
    EXPECT_EQ(i2.shown, c.ref2 != 0) << c.tool << " large " << int(c.large);
    EXPECT_EQ(i3.shown, c.ref3 != 0) << c.tool << " large " << int(c.large);
    if (c.ref2 != 0) {
      EXPECT_EQ(i2.ref, c.ref2) << c.tool;
      EXPECT_EQ(i2.min, 1) << c.tool;
      EXPECT_EQ(i2.max, c.max2) << c.tool;
      EXPECT_GE(i2.value, 1) << c.tool;
      EXPECT_LE(i2.value, c.max2) << c.tool;
    }
    if (c.ref3 != 0) {
      EXPECT_EQ(i3.ref, c.ref3) << c.tool;
      EXPECT_EQ(i3.min, c.min3) << c.tool;
      EXPECT_EQ(i3.max, c.max3) << c.tool;
    }
    EXPECT_EQ(LastInfoBoxKind(), c.tool);
  }
  // The palette's dialog follows the prompt line's switch (the size has no option yet: small).
  const int16_t ids[2] = {4025, 4027};
  for (int16_t prompt : {1, 0}) {
    UpdInfoBox(kInfoPromptSwitch);
    InfoBoxItemHit(kInfoPromptSwitch, prompt);
    EXPECT_EQ(InfoBoxDialogId(), ids[prompt]);
  }
}

TEST_F(InfoBoxTest, ValuesFollowTheToolDefaultsAndMethods) {
  struct Case {
    int16_t tool;
    void (*set)();
    int16_t item, shown;
  };
  const Case cases[] = {
      {3, [] { ToolDefaults().wall.refKind = 0; }, 2, 3},
      {3, [] { ToolDefaults().wall.refKind = 1; }, 2, 1},
      {3, [] { ToolDefaults().wall.refKind = 3; }, 2, 2},
      {3, [] { GetToolMethods().wallMethod = 5; }, 3, 6},
      {12, [] { ToolDefaults().dimMode = 2; }, 2, 3},
      {12, [] { GetToolMethods().chainMode = 0; }, 3, 3},
      {12, [] { GetToolMethods().chainMode = 1; }, 3, 2},
      {13, [] { ToolDefaults().radDimOption = 0; }, 2, 2},
      {17, [] { ToolDefaults().textJust = -1; }, 2, 3},
      {17, [] { ToolDefaults().textJust = 1; }, 2, 2},
      {20, [] { ToolDefaults().fillAreaOff = 1; }, 2, 1},
      {21, [] { SetToolArrowKind(21, 2); }, 2, 3},
      {23, [] { ToolDefaults().closedSplineOpt = 1; }, 3, 1},
      {26, [] { GetToolMethods().camSetKind = 10; }, 3, 3},
      {2, [] { MarqueeStyle() = 2; }, 2, 2},
  };
  for (const Case& c : cases) {
    c.set();
    UseTool(c.tool);
    EXPECT_EQ(Shown(c.item), c.shown) << "tool " << c.tool << " item " << c.item;
    ResetToolDefaults();
    GetToolMethods() = ToolMethods{};
  }
  MarqueeStyle() = 1;
  // With the wall tool making walls of the second type, its record is the one shown.
  ToolDefaults().wall.refKind = 1;
  ToolDefaults().wall2.refKind = 0;
  SetWall2Switch(1);
  UseTool(3);
  EXPECT_EQ(Shown(kInfoFirstMethodItem), 3);
}

TEST_F(InfoBoxTest, TheLayoutFollowsTheToolChange) {
  UseTool(3);
  EXPECT_EQ(GetInfoBoxItem(kInfoFirstMethodItem).ref, 1105);
  ClearInfoBoxRefreshLog();
  // A refresh of one part after a tool change lays the box out anew and refreshes everything.
  SetToolCode(21);
  UpdInfoBox(kInfoSecondMethodItem);
  EXPECT_EQ(InfoBoxRefreshLog().front(), 0);
  EXPECT_EQ(LastInfoBoxKind(), 21);
  EXPECT_EQ(GetInfoBoxItem(kInfoFirstMethodItem).ref, 1113);
  EXPECT_EQ(GetInfoBoxItem(kInfoSecondMethodItem).ref, 1135);
  EXPECT_EQ(GetInfoBoxItem(kInfoSecondMethodItem).min, 1);
  // Window and door share their rows but each shows its own placement choice.
  ToolDefaults().openingPlacement[0] = 2;
  ToolDefaults().openingPlacement[1] = 0;
  UseTool(5);
  EXPECT_EQ(Shown(kInfoFirstMethodItem), 3);
  UseTool(6);
  EXPECT_EQ(GetInfoBoxItem(kInfoFirstMethodItem).ref, 1137);
  EXPECT_EQ(Shown(kInfoFirstMethodItem), 1);
  // A user-tool override is shown instead of the tool.
  UserToolOverride() = 17;
  UpdInfoBox(kInfoGridItem);
  EXPECT_EQ(LastInfoBoxKind(), 17);
  EXPECT_EQ(GetInfoBoxItem(kInfoFirstMethodItem).ref, 1051);
  EXPECT_FALSE(GetInfoBoxItem(kInfoSecondMethodItem).shown);
}

TEST_F(InfoBoxTest, PicksSetMethodVariablesOnlyWithinTheirRange) {
  struct Case {
    int16_t tool, item, x;
    int16_t ToolMethods::*var;
    int16_t expected;
  };
  const Case cases[] = {
      {3, 3, 4, &ToolMethods::wallMethod, 3},     {3, 3, 9, &ToolMethods::wallMethod, 0},
      {3, 3, 0, &ToolMethods::wallMethod, 0},     {4, 3, 2, &ToolMethods::coluMethod, 2},
      {11, 3, 6, &ToolMethods::newRoofMethod, 6}, {11, 3, 7, &ToolMethods::newRoofMethod, 1},
      {12, 3, 1, &ToolMethods::chainMode, 2},     {12, 3, 3, &ToolMethods::chainMode, 0},
      {19, 3, 2, &ToolMethods::roomMethod, 1},    {21, 3, 4, &ToolMethods::lineMethod, 3},
      {22, 3, 5, &ToolMethods::arcMethod, 0},     {26, 3, 2, &ToolMethods::camSetKind, 11},
      {26, 3, 3, &ToolMethods::camSetKind, 10},   {2, 3, 3, &ToolMethods::marqueeMethod, 2},
  };
  for (const Case& c : cases) {
    GetToolMethods() = ToolMethods{};
    UseTool(c.tool);
    Pick(c.item, c.x);
    EXPECT_EQ(GetToolMethods().*c.var, c.expected) << "tool " << c.tool << " x " << c.x;
  }
  // With the spline-arc option the arc tool takes the further methods.
  GetToolMethods() = ToolMethods{};
  SplineArcOption() = true;
  LastInfoBoxKind() = -1;
  UseTool(22);
  Pick(kInfoSecondMethodItem, 7);
  EXPECT_EQ(GetToolMethods().arcMethod, 6);
  // The shown value follows the pick, and the prompt follows the method.
  UseTool(3);
  Pick(kInfoSecondMethodItem, 3);
  EXPECT_EQ(Shown(kInfoSecondMethodItem), 3);
  int16_t list = 0, index = 0;
  GetInfoBoxPrompt(&list, &index);
  EXPECT_EQ(list, kToolPromptList);
  EXPECT_EQ(index, 28);
}

TEST_F(InfoBoxTest, DefaultPicksStoreIntoTheToolDefaults) {
  // Wall reference kind: picks 1, 2, 3 store 1, 2, 0; a stored 3 stays when 2 is picked.
  UseTool(3);
  Pick(kInfoFirstMethodItem, 1);
  EXPECT_EQ(ToolDefaults().wall.refKind, 1);
  Pick(kInfoFirstMethodItem, 3);
  EXPECT_EQ(ToolDefaults().wall.refKind, 0);
  ToolDefaults().wall.refKind = 3;
  Pick(kInfoFirstMethodItem, 2);
  EXPECT_EQ(ToolDefaults().wall.refKind, 3);
  // The second wall record takes the pick while the tool makes walls of the second type.
  SetWall2Switch(1);
  Pick(kInfoFirstMethodItem, 2);
  EXPECT_EQ(ToolDefaults().wall2.refKind, 2);
  EXPECT_EQ(ToolDefaults().wall.refKind, 3);

  struct Case {
    int16_t tool, x;
    int (*read)();
    int expected;
  };
  const Case cases[] = {
      {4, 2, [] { return int(ToolDefaults().coluOption); }, 1},
      {5, 3, [] { return int(ToolDefaults().openingPlacement[0]); }, 2},
      {6, 2, [] { return int(ToolDefaults().openingPlacement[1]); }, 1},
      {12, 3, [] { return int(ToolDefaults().dimMode); }, 2},
      {13, 1, [] { return int(ToolDefaults().radDimOption); }, 1},
      {16, 2, [] { return int(ToolDefaults().angDimDir); }, 0},
      {17, 3, [] { return int(ToolDefaults().textJust); }, -1},
      {20, 1, [] { return int(ToolDefaults().fillAreaOff); }, 1},
      {21, 4, [] { return int(GetToolArrowKind(21)); }, 3},
      {22, 2, [] { return int(GetToolArrowKind(22)); }, 1},
      {23, 3, [] { return int(GetToolArrowKind(23)); }, 2},
      {21, 5, [] { return int(GetToolArrowKind(21)); }, 0},
  };
  for (const Case& c : cases) {
    ResetToolDefaults();
    UseTool(c.tool);
    Pick(kInfoFirstMethodItem, c.x);
    EXPECT_EQ(c.read(), c.expected) << "tool " << c.tool << " x " << c.x;
  }
}

TEST_F(InfoBoxTest, GridAndGroupSwitches) {
  GridMode() = 0;
  UseTool(1);
  EXPECT_EQ(Shown(kInfoGridItem), 1);
  EXPECT_TRUE(GetInfoBoxItem(kInfoGridItem).enabled) << "the grid strip takes clicks";
  Pick(kInfoGridItem, 2);
  EXPECT_EQ(GridMode(), 2);
  EXPECT_EQ(Shown(kInfoGridItem), 2);
  Pick(kInfoGridItem, 3);
  EXPECT_EQ(GridMode(), 1);
  EXPECT_EQ(Shown(kInfoGridItem), 3);
  GridMode() = 0;

  ASSERT_FALSE(AreGroupsSuspended());
  Pick(kInfoGroupItem, 2);
  EXPECT_TRUE(AreGroupsSuspended());
  EXPECT_EQ(Shown(kInfoGroupItem), 2);
  Pick(kInfoGroupItem, 2);  // the shown state again: no toggle
  EXPECT_TRUE(AreGroupsSuspended());
  Pick(kInfoGroupItem, 1);
  EXPECT_FALSE(AreGroupsSuspended());
  // The group switch serves the floor plan and sections only.
  EXPECT_TRUE(GetInfoBoxItem(kInfoGroupItem).enabled);
  ShowWinOfKind(27);
  UpdInfoBox(kInfoGroupItem);
  EXPECT_FALSE(GetInfoBoxItem(kInfoGroupItem).enabled);
}

TEST_F(InfoBoxTest, WindowSwitchSetsTheButtonGroups) {
  struct Case {
    int16_t tool, winKind;
    bool item2, item4;
  };
  const Case cases[] = {
      {21, 20, true, true}, {21, 21, false, false}, {23, 24, false, false},
      {2, 22, false, true}, {2, 20, true, true},    {3, 22, true, true},
  };
  for (const Case& c : cases) {
    UseTool(c.tool);
    EnableInfoBoxBtns(0, true);
    RefreshInfoBoxForWin(false, c.winKind, c.tool);
    EXPECT_EQ(GetInfoBoxItem(kInfoFirstMethodItem).enabled, c.item2) << c.tool << " in " << c.winKind;
    EXPECT_EQ(GetInfoBoxItem(kInfoGroupItem).enabled, c.item4) << c.tool << " in " << c.winKind;
  }
  EnableInfoBoxBtns(5, false);
  EXPECT_FALSE(GetInfoBoxItem(kInfoDirButton1).enabled);
  EXPECT_FALSE(GetInfoBoxItem(kInfoDirButton2).enabled);
  EXPECT_TRUE(GetInfoBoxItem(kInfoGridItem).enabled);
}

TEST_F(InfoBoxTest, DefaultPromptsByToolAndMethod) {
  struct Case {
    int16_t tool;
    int16_t ToolMethods::*var;
    int16_t value;
    int16_t prompt;
  };
  const Case cases[] = {
      {1, nullptr, 0, 1},                           {3, &ToolMethods::wallMethod, 0, 3},
      {3, &ToolMethods::wallMethod, 7, 33},         {5, &ToolMethods::openingMethod, 2, 34},
      {6, &ToolMethods::openingMethod, 2, 35},      {9, &ToolMethods::slabMethod, 3, 37},
      {11, &ToolMethods::newRoofMethod, 6, 44},     {15, &ToolMethods::elevDimMethod, 2, 45},
      {19, &ToolMethods::roomMethod, 0, 46},        {19, &ToolMethods::roomMethod, 1, 19},
      {20, &ToolMethods::fillMethod, 3, 48},        {21, &ToolMethods::lineMethod, 3, 51},
      {22, &ToolMethods::arcMethod, 2, 53},         {26, &ToolMethods::camSetKind, 10, 56},
      {17, nullptr, 0, 17},                         {25, nullptr, 0, 25},
  };
  for (const Case& c : cases) {
    GetToolMethods() = ToolMethods{};
    if (c.var != nullptr) GetToolMethods().*c.var = c.value;
    EXPECT_EQ(GetToolPrompt(c.tool), c.prompt) << "tool " << c.tool << " value " << c.value;
  }
  // The prompts say what the method does: the room's method 0 has the user draw the polygon from
  // its first corner, its method 1 finds the polygon from the walls around the click; the elevation
  // dimension's method 2 collects several points.
  const struct {
    int16_t tool;
    int16_t ToolMethods::*var;
    int16_t value;
    const char* words;
  } texts[] = {{19, &ToolMethods::roomMethod, 0, "first corner"},
               {19, &ToolMethods::roomMethod, 1, "inside the walls"},
               {15, &ToolMethods::elevDimMethod, 1, "the point"},
               {15, &ToolMethods::elevDimMethod, 2, "the points"}};
  for (const auto& t : texts) {
    GetToolMethods() = ToolMethods{};
    GetToolMethods().*t.var = t.value;
    char text[256] = "";
    ASSERT_TRUE(GetIndStr(text, 546, GetToolPrompt(t.tool))) << "tool " << t.tool << " method " << t.value;
    EXPECT_NE(std::string(text).find(t.words), std::string::npos) << "tool " << t.tool << " method " << t.value << ": " << text;
  }
  // The construction tools prompt only on the floor plan; the drafting tools everywhere.
  GetToolMethods() = ToolMethods{};
  ShowWinOfKind(22);
  EXPECT_EQ(GetToolPrompt(3), 0);
  EXPECT_EQ(GetToolPrompt(26), 0);
  EXPECT_EQ(GetToolPrompt(21), 21);
  // The arc's spline methods have no default prompt.
  ShowWinOfKind(kWinKindPlan);
  GetToolMethods().arcMethod = 5;
  EXPECT_EQ(GetToolPrompt(22), 0);
}

TEST_F(InfoBoxTest, LineArrowsGoToTheSelectedLinesInOneUndoStep) {
  const int32_t a = AddLine(0.0, 0);
  const int32_t b = AddLine(1.0, 1);
  const int32_t same = AddLine(2.0, 3);  // already of the new kind
  const int32_t other = AddLine(3.0, 0);  // not selected
  for (int32_t l : {a, b, same}) ASSERT_EQ(AppendSelElem(kLineType, l, 1), 0);
  const int16_t steps = CurUndoLog().stepCount;
  const int32_t lines = GetElemCount(kLineType, nullptr, false);

  UseTool(21);
  Pick(kInfoFirstMethodItem, 4);  // arrows at both ends
  EXPECT_EQ(GetToolArrowKind(21), 3);
  EXPECT_EQ(CurUndoLog().stepCount, steps + 1);
  // Two copies were made; the originals are removed and the selection names the copies.
  EXPECT_EQ(GetElemCount(kLineType, nullptr, false), lines + 2);
  EXPECT_LT(State(kLineType, a), 0);
  EXPECT_LT(State(kLineType, b), 0);
  EXPECT_GT(State(kLineType, same), 0);
  EXPECT_GT(State(kLineType, other), 0);
  std::vector<int32_t> copies;
  for (int32_t pos = 1; pos <= SelListCount(); ++pos) {
    SelItem item{};
    ASSERT_TRUE(GetSelItem(pos, &item));
    EXPECT_GT(State(kLineType, item.index), 0);
    EXPECT_EQ(ArrowKindOfLine(item.index), 3);
    if (item.index != same) copies.push_back(item.index);
  }
  ASSERT_EQ(copies.size(), 2u);
  EXPECT_DOUBLE_EQ(R<Line>(kLineType, copies[0])->beg.x, 0.0);
  EXPECT_DOUBLE_EQ(R<Line>(kLineType, copies[1])->beg.x, 1.0);
  EXPECT_EQ(ArrowKindOfLine(other), 0);

  // One undo brings both old lines back and takes both copies away; redo does it again.
  Undo();
  EXPECT_GT(State(kLineType, a), 0);
  EXPECT_GT(State(kLineType, b), 0);
  EXPECT_EQ(ArrowKindOfLine(a), 0);
  EXPECT_EQ(ArrowKindOfLine(b), 1);
  for (int32_t c : copies) EXPECT_LT(State(kLineType, c), 0);
  Redo();
  EXPECT_LT(State(kLineType, a), 0);
  for (int32_t c : copies) EXPECT_GT(State(kLineType, c), 0);

  // The same pick again changes nothing and opens no step.
  Pick(kInfoFirstMethodItem, 4);
  EXPECT_EQ(CurUndoLog().stepCount, steps + 1);
}

TEST_F(InfoBoxTest, TextAlignmentGoesToTheSelectedTexts) {
  const int32_t a = AddText("one");
  const int32_t b = AddText("two");
  ASSERT_EQ(AppendSelElem(kWordType, a, 1), 0);
  ASSERT_EQ(AppendSelElem(kWordType, b, 1), 0);
  const int16_t steps = CurUndoLog().stepCount;
  UseTool(17);
  Pick(kInfoFirstMethodItem, 3);  // right
  EXPECT_EQ(CurUndoLog().stepCount, steps + 1);
  for (int32_t pos = 1; pos <= 2; ++pos) {
    SelItem item{};
    ASSERT_TRUE(GetSelItem(pos, &item));
    const Word* w = R<Word>(kWordType, item.index);
    EXPECT_NE(item.index, pos == 1 ? a : b);
    EXPECT_EQ(w->just, -1);
    // The copy has a text block of its own.
    EXPECT_NE(w->text, R<Word>(kWordType, pos == 1 ? a : b)->text);
    EXPECT_NE(w->text, 0);
  }
  Undo();
  EXPECT_GT(State(kWordType, a), 0);
  EXPECT_GT(State(kWordType, b), 0);
  EXPECT_EQ(R<Word>(kWordType, a)->just, 0);
}

TEST_F(InfoBoxTest, OnlyEditableSelectedElementsOnTheFloorPlanChange) {
  const int32_t a = AddLine(0.0, 0);
  const int32_t locked = AddLine(1.0, 0);
  R<Line>(kLineType, locked)->head.layer = 77;  // no such layer: may not be edited
  ASSERT_EQ(AppendSelElem(kLineType, a, 1), 0);
  ASSERT_EQ(AppendSelElem(kLineType, locked, 1), 0);
  UseTool(21);
  Pick(kInfoFirstMethodItem, 2);
  EXPECT_LT(State(kLineType, a), 0);
  EXPECT_GT(State(kLineType, locked), 0);
  EXPECT_EQ(ArrowKindOfLine(locked), 0);

  // With a section in front only the tool default changes.
  const int16_t steps = CurUndoLog().stepCount;
  ShowWinOfKind(22);
  UseTool(21);
  Pick(kInfoFirstMethodItem, 3);
  EXPECT_EQ(GetToolArrowKind(21), 2);
  EXPECT_EQ(CurUndoLog().stepCount, steps);
  // Nor does anything change without a selection.
  ShowWinOfKind(kWinKindPlan);
  ASSERT_EQ(ClearSelList(), 0);
  EXPECT_FALSE(InfoBoxEditAllowed());
}

TEST_F(InfoBoxTest, DimensionAndFillChoicesReplaceTheSelectedElements) {
  struct Case {
    const char* what;
    int16_t tool, x;
    ElemTypeCode type;
    int32_t (*make)();
    int (*value)(int32_t ind);
    int before, after;
  };
  const Case cases[] = {
      {"radial option", 13, 1, kRadDimType, AddRadDim,
       [](int32_t i) { return int(R<RadDim>(kRadDimType, i)->hasPt4); }, 0, 1},
      {"angle direction", 16, 1, kAngDimType, AddAngDim,
       [](int32_t i) { return int(R<AngDim>(kAngDimType, i)->belowPi); }, 0, 1},
      {"chain mode", 12, 3, kDimType, AddDim, [](int32_t i) { return int(R<Dim>(kDimType, i)->chainMode); }, 0, 2},
      {"fill area text", 20, 1, kHatchType, AddFill,
       [](int32_t i) { return int(R<Hatch>(kHatchType, i)->hideArea); }, 0, 1},
  };
  for (const Case& c : cases) {
    ASSERT_EQ(ClearSelList(), 0);
    ResetToolDefaults();
    const int32_t a = c.make();
    const int32_t b = c.make();
    ASSERT_EQ(AppendSelElem(c.type, a, 1), 0);
    ASSERT_EQ(AppendSelElem(c.type, b, 1), 0);
    const int32_t before = CurUndoLog().position;
    UseTool(c.tool);
    Pick(kInfoFirstMethodItem, c.x);
    EXPECT_GT(CurUndoLog().position, before) << c.what;
    const int32_t copies[2] = {SelIndex(1), SelIndex(2)};
    for (int i = 0; i < 2; ++i) {
      EXPECT_NE(copies[i], i == 0 ? a : b) << c.what;
      EXPECT_GT(State(c.type, copies[i]), 0) << c.what;
      EXPECT_EQ(c.value(copies[i]), c.after) << c.what;
    }
    EXPECT_LT(State(c.type, a), 0) << c.what;
    Undo();  // one step takes back both
    EXPECT_EQ(CurUndoLog().position, before) << c.what;
    for (int32_t old : {a, b}) {
      EXPECT_GT(State(c.type, old), 0) << c.what;
      EXPECT_EQ(c.value(old), c.before) << c.what;
    }
    for (int32_t copy : copies) EXPECT_LT(State(c.type, copy), 0) << c.what;
  }
}

TEST_F(InfoBoxTest, CopiesOwnTheirNotesChainsAndPolygons) {
  const int32_t dim = AddDim();
  const int32_t fill = AddFill();
  ASSERT_EQ(AppendSelElem(kDimType, dim, 1), 0);
  ASSERT_EQ(AppendSelElem(kHatchType, fill, 1), 0);
  UseTool(12);
  Pick(kInfoFirstMethodItem, 2);
  const int32_t newDim = SelIndex(1);
  ASSERT_NE(newDim, dim);
  // Each point of the copied chain belongs to the copy and has a note of its own.
  int32_t e = R<Dim>(kDimType, newDim)->firstDimElem;
  int points = 0;
  for (; e > 0 && points < 5; ++points) {
    const DimElem* de = R<DimElem>(kDimElemType, e);
    EXPECT_EQ(de->dim, newDim);
    EXPECT_GT(State(kDimElemType, e), 0);
    ASSERT_GT(de->note1, 0);
    EXPECT_EQ(R<Note>(kNoteType, de->note1)->owner, e);
    EXPECT_GT(State(kNoteType, de->note1), 0);
    e = de->nextLink;
  }
  EXPECT_EQ(points, 2);
  // The old chain is removed with its dimension.
  const int32_t oldFirst = R<Dim>(kDimType, dim)->firstDimElem;
  EXPECT_LT(State(kDimElemType, oldFirst), 0);
  EXPECT_LT(State(kNoteType, R<DimElem>(kDimElemType, oldFirst)->note1), 0);

  // Switching the area text back on puts it at the centre of the fill.
  R<Hatch>(kHatchType, fill)->hideArea = 1;
  ToolDefaults().fillAreaOff = 1;
  UseTool(20);
  Pick(kInfoFirstMethodItem, 2);
  const int32_t newFill = SelIndex(2);
  ASSERT_NE(newFill, fill);
  const Hatch* h = R<Hatch>(kHatchType, newFill);
  EXPECT_EQ(h->hideArea, 0);
  EXPECT_DOUBLE_EQ(h->textPt.x, 2.0);
  EXPECT_DOUBLE_EQ(h->textPt.y, 1.0);
  EXPECT_NE(h->poly.poly, R<Hatch>(kHatchType, fill)->poly.poly);
  ASSERT_GT(h->areaNote, 0);
  EXPECT_EQ(R<Note>(kNoteType, h->areaNote)->owner, newFill);
}

TEST_F(InfoBoxTest, RunningOutOfMemoryUndoesTheWholeStep) {
  const int32_t a = AddLine(0.0, 0);
  const int32_t b = AddLine(1.0, 0);
  ASSERT_EQ(AppendSelElem(kLineType, a, 1), 0);
  ASSERT_EQ(AppendSelElem(kLineType, b, 1), 0);
  const int16_t steps = CurUndoLog().stepCount;
  const int32_t beeps = tb::GetSysBeepCount();
  // The first copy is drawn; from then on memory is short, so the second copy cannot be made.
  // (One allocation fails; the undo that follows has memory again.)
  static bool shortOfMemory;
  static int failures;
  shortOfMemory = false;
  failures = 0;
  const ElemDrawer lineDrawer = GetElemDrawer(kLineType);
  SetElemDrawer(kLineType, [](int32_t, int16_t) {
    if (EraseMode() != 0 || shortOfMemory) return;
    // The line table has no spare slot left, so the next copy must grow it.
    const int32_t n = GetElemCount(kLineType, nullptr, false);
    tb::SetHandleSize(ElemHdls()[kLineSlot], n * GetElemRecSize(kLineType));
    shortOfMemory = true;
  });
  // Growing the table fails (both tries); later calls have memory again.
  tb::SetMemFaultHook([](tb::MemCall, tb::Size) {
    if (!shortOfMemory || failures >= 2) return tb::MemFault::kNone;
    ++failures;
    return tb::MemFault::kFail;
  });
  UseTool(21);
  Pick(kInfoFirstMethodItem, 2);
  tb::SetMemFaultHook(nullptr);
  SetElemDrawer(kLineType, lineDrawer);
  ASSERT_EQ(failures, 2);
  // The step is gone, the program beeped, both lines are back as they were and the selection is
  // empty.
  EXPECT_EQ(CurUndoLog().stepCount, steps);
  EXPECT_GT(tb::GetSysBeepCount(), beeps);
  EXPECT_GT(State(kLineType, a), 0);
  EXPECT_GT(State(kLineType, b), 0);
  EXPECT_EQ(ArrowKindOfLine(a), 0);
  for (int32_t i = 1; i <= GetElemCount(kLineType, nullptr, false); ++i) {
    if (i != a && i != b) {
      EXPECT_LE(State(kLineType, i), 0) << i;
    }
  }
  EXPECT_EQ(GetLastSelInd(), 0);
  // The tool default keeps the pick.
  EXPECT_EQ(GetToolArrowKind(21), 1);
}

TEST_F(InfoBoxTest, ThePromptLineIsRedrawnWhenItsPromptChanges) {
  UseTool(3);
  InfoBoxItemHit(kInfoPromptSwitch, 1);
  ASSERT_EQ(InfoBoxPaletteLook().promptLine, 1);
  ClearInfoBoxRefreshLog();
  UpdInfoBox(kInfoSecondMethodItem);  // the same prompt: the line stays
  EXPECT_EQ(InfoBoxRefreshLog(), (std::vector<int16_t>{kInfoSecondMethodItem}));
  ClearInfoBoxRefreshLog();
  GetToolMethods().wallMethod = 2;
  UpdInfoBox(kInfoSecondMethodItem);
  EXPECT_EQ(InfoBoxRefreshLog(), (std::vector<int16_t>{kInfoSecondMethodItem, kInfoPromptItem}));
  int16_t list = 0, index = 0;
  GetInfoBoxPrompt(&list, &index);
  EXPECT_EQ(index, 28);
  ClearInfoBoxRefreshLog();
  UpdInfoBox(kInfoPromptItem);  // asked for: always redrawn
  EXPECT_EQ(InfoBoxRefreshLog(), (std::vector<int16_t>{kInfoPromptItem, kInfoPromptItem}));
  // Without the prompt line nothing is drawn, but the prompt is still worked out.
  InfoBoxItemHit(kInfoPromptSwitch, 0);
  ASSERT_EQ(InfoBoxPaletteLook().promptLine, 0);
  GetToolMethods().wallMethod = 0;
  ClearInfoBoxRefreshLog();
  UpdInfoBox(kInfoPromptItem);
  EXPECT_EQ(InfoBoxRefreshLog(), (std::vector<int16_t>{kInfoPromptItem}));
  GetInfoBoxPrompt(&list, &index);
  EXPECT_EQ(list, kToolPromptList);
  EXPECT_EQ(index, 3);
  // An add-on tool shows the rows of its base tool.
  tb::Handle table = tb::NewHandleClear(28 * 16);  // 16-byte entries indexed by tool number
  int16_t base = 21;
  std::memcpy(*table + 27 * 16 + 12, &base, sizeof base);
  SetUserTools(table, 27);
  UseTool(27);
  EXPECT_EQ(LastInfoBoxKind(), 21);
  EXPECT_EQ(GetInfoBoxItem(kInfoFirstMethodItem).ref, 1113);
  SetUserTools(nullptr, 0);
  tb::DisposeHandle(table);
}

// The two faces of a wall at its begin and end: the reference line moved to its left by the offset
// (face A) and by offset + thickness (face B); radially for a curved wall.
struct WallFaces {
  Coord a[2], b[2];
};

WallFaces FacesOf(int32_t wall) {
  const Wall* w = UndoFixture::R<Wall>(kWallType, wall);
  const Coord ends[2] = {UndoFixture::R<Node>(kNodeType, w->begNode)->pos, UndoFixture::R<Node>(kNodeType, w->endNode)->pos};
  WallFaces f{};
  for (int i = 0; i < 2; ++i) {
    Coord n{-w->dirY, w->dirX};
    if (std::fabs(w->arcAngle) >= 0.0001) {
      // The centre lies on the chord's left for a positive angle.
      const Coord mid{(ends[0].x + ends[1].x) / 2, (ends[0].y + ends[1].y) / 2};
      const double half = std::hypot(ends[1].x - ends[0].x, ends[1].y - ends[0].y) / 2;
      const Coord c{mid.x - w->dirY * half / std::tan(w->arcAngle / 2), mid.y + w->dirX * half / std::tan(w->arcAngle / 2)};
      const double r = std::hypot(c.x - ends[i].x, c.y - ends[i].y);
      const double sign = w->arcAngle > 0 ? 1.0 : -1.0;
      n = {sign * (c.x - ends[i].x) / r, sign * (c.y - ends[i].y) / r};
    }
    f.a[i] = {ends[i].x + n.x * w->offset, ends[i].y + n.y * w->offset};
    f.b[i] = {ends[i].x + n.x * (w->offset + w->thick), ends[i].y + n.y * (w->offset + w->thick)};
  }
  return f;
}

TEST_F(InfoBoxTest, TheWallReferenceKindMovesTheReferenceLineNotTheFaces) {
  // A wall from (0, 0) to (5, 0), 0.3 thick, of a reference kind with its offset.
  auto addWall = [](uint8_t kind, double offset, double arc) {
    const int32_t w = AddWall();
    R<Node>(kNodeType, R<Wall>(kWallType, w)->begNode)->pos = {0.0, 0.0};
    R<Node>(kNodeType, R<Wall>(kWallType, w)->endNode)->pos = {5.0, 0.0};
    Wall* rec = R<Wall>(kWallType, w);
    rec->dirX = 1.0;
    rec->thick = 0.3;
    rec->offset = offset;
    rec->skinOrder = kind;
    rec->arcAngle = arc;
    return w;
  };
  struct Case {
    uint8_t oldKind;
    double oldOffset, arc;
    int16_t x;  // the pick: 1 stores 1, 2 stores 2, 3 stores 0
    uint8_t newKind;
    double newOffset;
  };
  const double halfPi = 1.5707963267948966;
  const Case cases[] = {
      {0, -0.3, 0.0, 1, 1, 0.0},    {1, 0.0, 0.0, 3, 0, -0.3},    {0, -0.1, 0.0, 2, 2, -0.15},
      {2, -0.15, 0.0, 1, 1, 0.0},   {0, -0.3, halfPi, 1, 1, 0.0}, {1, -0.05, -halfPi, 3, 0, -0.25},
  };
  for (const Case& c : cases) {
    ASSERT_EQ(ClearSelList(), 0);
    ToolDefaults().wall.refKind = c.x == 1 ? 0 : 1;  // the default differs from the pick
    const int32_t w = addWall(c.oldKind, c.oldOffset, c.arc);
    const int32_t door = AddOpening(w, 1);
    R<Wind>(kDoorType, door)->pos = 1.5;
    const WallFaces before = FacesOf(w);
    ASSERT_EQ(AppendSelElem(kWallType, w, 1), 0);
    const int32_t pos = CurUndoLog().position;
    UseTool(3);
    Pick(kInfoFirstMethodItem, c.x);
    const int32_t copy = SelIndex(1);
    ASSERT_NE(copy, w) << int(c.oldKind) << " -> " << int(c.newKind);
    const Wall* nw = R<Wall>(kWallType, copy);
    EXPECT_EQ(nw->skinOrder, c.newKind);
    EXPECT_NEAR(nw->offset, c.newOffset, 1e-12);
    const WallFaces after = FacesOf(copy);
    for (int i = 0; i < 2; ++i) {
      EXPECT_NEAR(after.a[i].x, before.a[i].x, 1e-9) << int(c.oldKind) << " -> " << int(c.newKind) << " end " << i;
      EXPECT_NEAR(after.a[i].y, before.a[i].y, 1e-9) << int(c.oldKind) << " -> " << int(c.newKind) << " end " << i;
      EXPECT_NEAR(after.b[i].x, before.b[i].x, 1e-9) << int(c.oldKind) << " -> " << int(c.newKind) << " end " << i;
      EXPECT_NEAR(after.b[i].y, before.b[i].y, 1e-9) << int(c.oldKind) << " -> " << int(c.newKind) << " end " << i;
    }
    // The door went with the wall: a copy at the same place owned by the new wall.
    ASSERT_GT(nw->firstDoor, 0);
    EXPECT_NE(nw->firstDoor, door);
    EXPECT_EQ(R<Wind>(kDoorType, nw->firstDoor)->ownerLink, -copy);
    EXPECT_DOUBLE_EQ(R<Wind>(kDoorType, nw->firstDoor)->pos, 1.5);
    EXPECT_GT(State(kDoorType, nw->firstDoor), 0);
    EXPECT_LT(State(kDoorType, door), 0);
    EXPECT_LT(State(kWallType, w), 0);
    // One undo brings the wall and its door back.
    Undo();
    EXPECT_EQ(CurUndoLog().position, pos);
    EXPECT_GT(State(kWallType, w), 0);
    EXPECT_GT(State(kDoorType, door), 0);
    EXPECT_LT(State(kWallType, copy), 0);
    EXPECT_EQ(R<Wall>(kWallType, w)->skinOrder, c.oldKind);
  }
}

TEST_F(InfoBoxTest, OnlyWallsOfAnotherKindAreReplaced) {
  const int32_t a = AddWall();
  const int32_t same = AddWall();
  const int32_t middle = AddWall();
  R<Wall>(kWallType, a)->skinOrder = 0;
  R<Wall>(kWallType, same)->skinOrder = 2;
  R<Wall>(kWallType, middle)->skinOrder = 3;  // kind 3 stays when 2 is chosen
  for (int32_t w : {a, same, middle}) {
    R<Wall>(kWallType, w)->thick = 0.2;
    R<Wall>(kWallType, w)->offset = -0.1;
    R<Wall>(kWallType, w)->dirX = 1.0;
    ASSERT_EQ(AppendSelElem(kWallType, w, 1), 0);
  }
  ToolDefaults().wall.refKind = 0;
  UseTool(3);
  Pick(kInfoFirstMethodItem, 2);
  EXPECT_EQ(ToolDefaults().wall.refKind, 2);
  EXPECT_NE(SelIndex(1), a);
  EXPECT_EQ(R<Wall>(kWallType, SelIndex(1))->skinOrder, 2);
  EXPECT_EQ(SelIndex(2), same);
  EXPECT_EQ(SelIndex(3), middle);
  EXPECT_GT(State(kWallType, same), 0);
  EXPECT_GT(State(kWallType, middle), 0);
  EXPECT_EQ(R<Wall>(kWallType, middle)->skinOrder, 3);
  // While the wall tool makes walls of the second type, walls of the first are left alone.
  SetWall2Switch(1);
  ToolDefaults().wall2.refKind = 0;
  Pick(kInfoFirstMethodItem, 1);
  EXPECT_EQ(ToolDefaults().wall2.refKind, 1);
  EXPECT_EQ(SelIndex(2), same);
  EXPECT_EQ(R<Wall>(kWallType, same)->skinOrder, 2);
}

TEST_F(InfoBoxTest, ToolTipsFollowTheChoices) {
  struct Base {
    int16_t ref, tip;
  };
  const Base bases[] = {{1103, 6060}, {1104, 6060}, {1170, 6058}, {1105, 6068}, {1106, 6068}, {6070, 6072},
                        {1159, 6202}, {1153, 6202}, {7110, 6114}, {1136, 6190}, {5117, 0},    {5118, 0},
                        {1097, 0}};
  for (const Base& b : bases) EXPECT_EQ(InfoBoxTipBase(b.ref), b.tip) << b.ref;

  // A control's tip follows its value; the buttons have tips of their own.
  ToolDefaults().textJust = 1;
  UseTool(17);
  EXPECT_EQ(InfoBoxItemTip(kInfoFirstMethodItem), 6106 + 1);
  Pick(kInfoFirstMethodItem, 3);
  EXPECT_EQ(InfoBoxItemTip(kInfoFirstMethodItem), 6106 + 2);
  EXPECT_EQ(InfoBoxItemTip(kInfoSecondMethodItem), 0) << "hidden";
  EXPECT_EQ(InfoBoxItemTip(kInfoPromptSwitch), 6050);
  EXPECT_EQ(InfoBoxItemTip(kInfoDirButton1), 6054);
  SplineArcOption() = true;
  UseTool(22);
  EXPECT_EQ(InfoBoxItemTip(kInfoSecondMethodItem), 0) << "the spline-arc methods have no tips";

  // Cells of the strip: one row, or two rows for a minimum of -1.
  struct Cell {
    int16_t min, max, k;
    tb::Rect cell;
  };
  const tb::Rect ctl{10, 20, 30, 100};  // 80 wide, 20 high
  const Cell cells[] = {
      {1, 4, 1, {10, 20, 30, 40}},  {1, 4, 4, {10, 80, 30, 100}}, {-1, 8, 1, {10, 20, 20, 40}},
      {-1, 8, 5, {20, 20, 30, 40}}, {-1, 7, 4, {10, 80, 20, 100}}, {-1, 7, 7, {20, 60, 30, 80}},
      {1, 4, 5, {0, 0, 0, 0}},
  };
  for (const Cell& c : cells) {
    const tb::Rect r = InfoBoxCellRect(ctl, c.min, c.max, c.k);
    EXPECT_EQ(r.top, c.cell.top) << c.min << " " << c.max << " " << c.k;
    EXPECT_EQ(r.left, c.cell.left) << c.min << " " << c.max << " " << c.k;
    EXPECT_EQ(r.bottom, c.cell.bottom) << c.min << " " << c.max << " " << c.k;
    EXPECT_EQ(r.right, c.cell.right) << c.min << " " << c.max << " " << c.k;
  }
}

TEST_F(InfoBoxTest, APaletteOpenedAgainIsLaidOutAgain) {
  UseTool(3);
  Pick(kInfoSecondMethodItem, 4);
  InitInfoBoxState();
  EXPECT_EQ(LastInfoBoxKind(), -1);
  EXPECT_FALSE(GetInfoBoxItem(kInfoFirstMethodItem).shown);
  EXPECT_EQ(GetToolMethods().wallMethod, 3) << "the methods keep their values for the run";
  UpdInfoBox(kInfoGridItem);
  EXPECT_EQ(LastInfoBoxKind(), 3);
  EXPECT_EQ(GetInfoBoxItem(kInfoFirstMethodItem).ref, 1105);
  EXPECT_EQ(Shown(kInfoSecondMethodItem), 4);
}

// The palette open as a dialog: items 1 .. 9 check boxes standing for the palette's controls, item 10
// the prompt line.
class InfoBoxPalette : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(tb::StartHeadless(800, 600));
    tb::InitGraf(nullptr);
    tb::InitWindows();
    tb::InitDialogs(nullptr);
    DisposeWinList();
    ASSERT_TRUE(NewWinList());
    ResetInfoBox();
    ResetToolDefaults();
    std::string ditl;
    auto word = [&ditl](int v) {
      ditl += static_cast<char>((v >> 8) & 0xFF);
      ditl += static_cast<char>(v & 0xFF);
    };
    word(kInfoBoxItemCount - 1);
    for (int16_t i = 1; i <= kInfoBoxItemCount; ++i) {
      ditl.append(4, '\0');
      const int left = 10 + (i - 1) * 30;
      word(10);
      word(left);
      word(30);
      word(left + 25);
      if (i < kInfoPromptItem) {
        ditl += static_cast<char>(tb::ctrlItem + tb::chkCtrl);
        ditl += '\1';
        ditl += 'x';
        ditl += '\0';
      } else {
        ditl += static_cast<char>(tb::userItem);
        ditl += '\0';
      }
    }
    tb::Handle items = tb::NewHandle(static_cast<tb::Size>(ditl.size()));
    std::memcpy(*items, ditl.data(), ditl.size());
    const tb::Rect r{100, 100, 150, 420};
    const unsigned char title[] = {4, 'I', 'n', 'f', 'o'};
    dialog_ = tb::NewDialog(nullptr, &r, title, tb::kTrue, tb::dBoxProc, tb::kFrontmost, tb::kFalse, 0, items);
    tb::DisposeHandle(items);
    ASSERT_NE(dialog_, nullptr);
    ASSERT_TRUE(AddToWinList(dialog_, 10, kInfoBoxPaletteNumber, GetWinClass(10), tb::kFrontmost));
  }
  void TearDown() override {
    RemoveFromWinList(dialog_);
    tb::DisposeDialog(dialog_);
    DisposeWinList();
    tb::ResetDialogManager();
    tb::ResetWindowManager();
    tb::StopHeadless();
    SetToolCode(1);
    ResetInfoBox();
    ResetToolDefaults();
  }
  tb::ControlHandle Control(int16_t item) const {
    int16_t type = 0;
    tb::Handle h = nullptr;
    tb::Rect box{};
    tb::GetDialogItem(dialog_, item, &type, &h, &box);
    return reinterpret_cast<tb::ControlHandle>(h);
  }
  // A click on an item (on choice k of a choice picture, its middle when k is 0); the event it gives
  // goes to the palette's handler.
  bool ClickItem(int16_t item, int16_t k = 0) {
    int16_t type = 0;
    tb::Handle h = nullptr;
    tb::Rect box{};
    tb::GetDialogItem(dialog_, item, &type, &h, &box);
    if (k > 0) box = InfoBoxCellRect(box, GetInfoBoxItem(item).min, GetInfoBoxItem(item).max, k);
    tb::GrafPtr saved = nullptr;
    tb::GetPort(&saved);
    tb::SetPort(dialog_);
    tb::Point p{static_cast<int16_t>((box.top + box.bottom) / 2), static_cast<int16_t>((box.left + box.right) / 2)};
    tb::LocalToGlobal(&p);
    tb::SetPort(saved);
    tb::ScriptClick(p);
    tb::EventRecord event{};
    for (int i = 0; i < 10; ++i) {
      if (tb::GetNextEvent(tb::mDownMask, &event) && event.what == tb::mouseDown) {
        return HandleInfoBoxEvent(dialog_, event);
      }
    }
    return false;
  }
  tb::DialogPtr dialog_ = nullptr;
};

TEST_F(InfoBoxPalette, TheControlsShowTheLayoutAndPicksComeBack) {
  SetToolArrowKind(21, 1);
  SetToolCode(21);
  UpdInfoBox(0);
  tb::ControlHandle first = Control(kInfoFirstMethodItem);
  tb::ControlHandle second = Control(kInfoSecondMethodItem);
  EXPECT_EQ(tb::GetControlReference(first), 1113);
  EXPECT_EQ(tb::GetControlMaximum(first), 4);
  EXPECT_EQ(tb::GetControlValue(first), 2);
  EXPECT_EQ(tb::GetControlReference(second), 1135);
  EXPECT_EQ((*second)->contrlVis, 255);
  // The indicators are dimmed while they are off.
  EXPECT_EQ((*Control(kInfoIndicator1))->contrlHilite, 255);
  // A tool without a second method hides the control.
  SetToolCode(13);
  UpdInfoBox(0);
  EXPECT_EQ((*Control(kInfoSecondMethodItem))->contrlVis, 0);
  EXPECT_EQ(tb::GetControlReference(Control(kInfoFirstMethodItem)), 1155);

  // The user picks the fourth arrow choice of the line tool in the palette.
  SetToolCode(21);
  UpdInfoBox(0);
  EXPECT_TRUE(ClickItem(kInfoFirstMethodItem, 4));
  EXPECT_EQ(GetToolArrowKind(21), 3);
  EXPECT_EQ(tb::GetControlValue(Control(kInfoFirstMethodItem)), 4);
  // And the first, whatever value the control held before.
  EXPECT_TRUE(ClickItem(kInfoFirstMethodItem, 1));
  EXPECT_EQ(GetToolArrowKind(21), 0);
  EXPECT_EQ(tb::GetControlValue(Control(kInfoFirstMethodItem)), 1);
  // Other windows' events are not the palette's.
  tb::EventRecord event{};
  EXPECT_FALSE(HandleInfoBoxEvent(nullptr, event));
}

}  // namespace

}  // namespace info_box_test
