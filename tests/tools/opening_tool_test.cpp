// The window and door tool, driven through the event loop's nested point input with scripted points
// over walls drawn (and registered for snapping) by the wall drawer: the opening made from the
// library defaults in the clicked wall's chain, drawn with its wall, and taken away and brought back
// by one undo step; the choice between the walls meeting at a clicked wall end; the direction step;
// the caution for an opening that does not fit; the automatic window dimension and label; and the
// clicks and cancels that leave nothing behind.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "base/tools_typesets.h"
#include "database/elem_links.h"
#include "database/element_tables.h"
#include "database/record_layouts.h"
#include "database/record_store.h"
#include "database/undo_log.h"
#include "edit/undo_redo.h"
#include "dimensions/win_dims.h"
#include "geom/elem_record_fields.h"
#include "geom/wall_geometry.h"
#include "settings/lib_default_recs.h"
#include "support/fake_lib_part_geom.h"
#include "plandraw/constr_draw.h"
#include "plandraw/disp_list.h"
#include "plandraw/draw_procs.h"
#include "plandraw/draw_target.h"
#include "plandraw/plan_draw_services.h"
#include "platform/toolbox/memory.h"
#include "platform/toolbox/windows.h"
#include "platform/backend/headless.h"
#include "dialogs/alerts.h"
#include "settings/default_settings.h"
#include "support/alert_rig.h"
#include "support/undo_fixture.h"
#include "support/window_rig.h"
#include "tools/input_steps.h"
#include "tools/opening_place.h"
#include "tools/opening_tool.h"
#include "tools/point_script.h"
#include "windows/snap_grid.h"
#include "tools/snap_inputs.h"
#include "tools/tool_dispatch.h"
#include "walls/opening_cands.h"
#include "tools/tool_startup.h"
#include "windows/info_box.h"
#include "windows/view_contexts.h"
#include "windows/window_updates.h"

namespace opening_tool_test {

namespace {

using pointscript::Cancel;
using pointscript::Give;
using pointscript::Pending;

namespace ef = elemfields;

using Changes = std::vector<std::pair<int16_t, int32_t>>;

class OpeningToolTest : public UndoFixture {
 protected:
  void SetUp() override {
    UndoFixture::SetUp();
    window_.Open(5);
    SetCurWin(reinterpret_cast<tb::GrafPtr>(tb::FrontWindow()));
    // One model unit a pixel: x = h, y = -v over the window's 400 x 300 pixels.
    SetShownRect(Box{0.0, -300.0, 400.0, 0.0});
    ResetToolDefaults();
    ResetToolDispatch();
    GetToolMethods() = ToolMethods{};
    SetUnIdCounter(100);
    InitLibDefaultRecs();
    ClearLibPartGeoms();
    ResetWinDimDefaults();
    ResetDrawTarget();
    ClearDrawerTables();
    InitDrawProcs();
    InstallConstrDrawers();
    ASSERT_TRUE(NewSnapGridMap());
    const tb::Rect grid{0, 0, 300, 400};
    ASSERT_TRUE(InitSnapGrid(&grid));
    PlanViewSettings().doorWindowDisplay = 1;
    SetDefaults(kWindKind, 0);
    SetDefaults(kDoorKind, 0);
  }
  void TearDown() override {
    EndOpeningPlacement(true);
    DisposeSnapGrid();
    DisposeSnapGridMap();
    SetCurWin(nullptr);
    DisposeDispLists();
    window_.Close();
    ClearDrawerTables();
    ResetToolDispatch();
    ResetToolDefaults();
    DisposeLibDefaultRecs();
    ClearLibPartGeoms();
    ResetWinDimDefaults();
    UndoFixture::TearDown();
  }

  // Openings 40 wide, 150 high on a sill of 90, from part 0 (no parameters) with the ID text W-01.
  static void SetDefaults(int16_t kind, uint8_t settingsWord, int32_t paramSize = 0) {
    OpeningSettings def{};
    def.width = 40.0;
    def.height = 150.0;
    def.sill = 90.0;
    def.insetDepth = 5.0;
    def.insetMode = settingsWord;
    std::strcpy(def.id, kind == kWindKind ? "W-01" : "D-01");
    const int32_t part = 0;
    ASSERT_TRUE(SetLibDefault(kind, nullptr, &part, &def));
    const std::vector<char> pars(static_cast<size_t>(paramSize), 0);
    ASSERT_TRUE(SetLibDefaultPars(kind, pars.data(), paramSize));
  }

  static int32_t Node(Coord p) {
    const int32_t n = AddRecord(kNodeType, 1);
    R<::Node>(kNodeType, n)->pos = p;
    return n;
  }
  // A wall 20 thick and 300 high, its body on the left of its reference line, drawn with its snap
  // points registered.
  static int32_t WallOn(int32_t b, int32_t e) {
    const int32_t w = AddRecord(kWallType, 1);
    Wall* wall = R<Wall>(kWallType, w);
    wall->begNode = b;
    wall->endNode = e;
    wall->thick = 20.0;
    wall->height = 300.0;
    UpdWallDir(wall);
    DrawWallSnapMode(w, SnapRegOn);
    return w;
  }
  static int32_t WallAt(Coord b, Coord e) { return WallOn(Node(b), Node(e)); }
  static int32_t Count(ElemTypeCode type) { return GetElemCount(type, nullptr, false); }
  static Wind Rec(int16_t kind, int32_t ind) {
    Wind w;
    std::memcpy(&w, GetElemRec(kind == kWindKind ? kWindType : kDoorType, ind), sizeof w);
    return w;
  }
  // The live openings of a wall's chain, following its links (at most 20).
  static std::vector<int32_t> Chain(int32_t wall, int16_t kind) {
    std::vector<int32_t> out;
    const Wall* w = R<Wall>(kWallType, wall);
    int32_t at = kind == kWindKind ? w->firstWind : w->firstDoor;
    int32_t prev = -wall;
    while (at > 0 && out.size() < 20) {
      const Wind o = Rec(kind, at);
      EXPECT_EQ(o.ownerLink, prev) << "previous link of opening " << at;
      out.push_back(at);
      prev = at;
      at = o.nextLink;
    }
    return out;
  }
  // The change entries of the undo log (code, value), step markers left out.
  static Changes LoggedChanges() {
    Changes out;
    const UndoLogRec& log = CurUndoLog();
    for (int32_t i = 0; i < log.count; ++i) {
      UndoEntry e{};
      if (GetUndoEntry(i, &e) && e.code != kStepBegCode && e.code != kStepEndCode) out.emplace_back(e.code, e.value);
    }
    return out;
  }
  // The snap points that the drawing registered for an element kind and index.
  static int32_t SnapPointsOf(uint8_t kind, int32_t index) {
    int32_t n = 0;
    for (int32_t i = 1; i <= SnapPointCapacity(); ++i) {
      const SnapPointEntry* e = SnapPointAt(i);
      if (e != nullptr && e->ref.kind == kind && e->ref.index == index) ++n;
    }
    return n;
  }
  // Runs the tool at the click with the scripted points (and a cancel after them); the number of
  // scripted steps the tool did not ask for.
  static size_t Run(int16_t tool, Coord click, std::initializer_list<Coord> pts, bool cancel = false) {
    SetToolCode(tool);
    for (const Coord& p : pts) Give(p);
    if (cancel) Cancel();
    InputWindDoor(click, tool);
    const size_t left = Pending().size();
    Pending().clear();
    return left;
  }
  // Nothing was placed or logged, and no opening is left in a wall or live in its table.
  static void ExpectNothingPlaced(std::initializer_list<int32_t> walls) {
    for (int16_t kind : {kWindKind, kDoorKind}) {
      const ElemTypeCode type = kind == kWindKind ? kWindType : kDoorType;
      for (int32_t i = 1; i <= Count(type); ++i) EXPECT_LE(GetElemRec(type, i)->state, 0) << "opening " << i;
      for (int32_t w : walls) EXPECT_TRUE(Chain(w, kind).empty()) << "wall " << w;
    }
    EXPECT_TRUE(LoggedChanges().empty());
    EXPECT_EQ(CurOpeningPlacement(), nullptr);
  }
  static void Undo() { DoUndoRedo(-1, &CurUndoLog().position); }
  static void Redo() { DoUndoRedo(1, &CurUndoLog().position); }

  pointscript::PlanInputWindow window_;
};

// The wall along y = -100 from x 50 to x 350, its body up to y -80.
constexpr Coord kBeg{50, -100};
constexpr Coord kEnd{350, -100};
// The reference line of the walls of the cases of a table, one row each, 60 apart.
double RowY(size_t row) { return -40.0 - 60.0 * static_cast<double>(row); }

TEST_F(OpeningToolTest, AClickOnAWallPlacesAWindowThatOneUndoTakesAway) {
  const int32_t wall = WallAt(kBeg, kEnd);
  EXPECT_EQ(Run(5, {150, -98}, {{1, 1}}), 1u) << "one place only: nothing is asked";
  ASSERT_EQ(Count(kWindType), 1);
  const Wind w = Rec(kWindKind, 1);
  EXPECT_GT(w.head.state, 0);
  EXPECT_EQ(w.kind, kWindKind);
  EXPECT_NEAR(w.pos, 100.0, 1e-9) << "centred on the click";
  EXPECT_EQ(w.width, 40.0);
  EXPECT_EQ(w.sillHeight, 90.0);
  EXPECT_NE(w.head.unId, 0);
  EXPECT_STREQ(w.idText, "W-01");
  EXPECT_EQ(GetWindWall(1), wall);
  EXPECT_EQ(Chain(wall, kWindKind), std::vector<int32_t>{1});
  EXPECT_EQ(LoggedChanges(), (Changes{{kWindChange, 1}}));
  EXPECT_GT(SnapPointsOf(5, 1), 0) << "the wall drawer drew the window with its snap points";
  EXPECT_EQ(CurOpeningPlacement(), nullptr);
  OpeningSettings def{};
  GetLibDefault(kWindKind, nullptr, nullptr, &def);
  EXPECT_STREQ(def.id, "W-02") << "the next window takes the next ID";

  Undo();
  EXPECT_LE(GetElemRec(kWindType, 1)->state, 0) << "the undo takes the window away";
  EXPECT_TRUE(Chain(wall, kWindKind).empty()) << "and out of its wall";
  Redo();
  EXPECT_GT(GetElemRec(kWindType, 1)->state, 0);
  EXPECT_EQ(Chain(wall, kWindKind), std::vector<int32_t>{1});

  // A second window goes behind the first in the same chain, with its own unique id and ID text.
  EXPECT_EQ(Run(5, {280, -101}, {}), 0u);
  ASSERT_EQ(Count(kWindType), 2);
  EXPECT_EQ(Chain(wall, kWindKind), (std::vector<int32_t>{1, 2}));
  EXPECT_NE(Rec(kWindKind, 2).head.unId, Rec(kWindKind, 1).head.unId);
  EXPECT_STREQ(Rec(kWindKind, 2).idText, "W-02");
  Undo();
  EXPECT_EQ(Chain(wall, kWindKind), std::vector<int32_t>{1}) << "one undo step per window";
}

TEST_F(OpeningToolTest, TheInputMethodPutsTheCentreOrAnEdgeAtTheClick) {
  struct Case {
    const char* name;
    int16_t method;
    double clickX;
    double pos;
  } const cases[] = {
      {"centre", kPlaceAtCentre, 150, 100},
      {"edge: the opening extends towards the wall's end", 2, 150, 120},
      {"edge: no room towards the end, so towards the begin", 2, 340, 270},
      {"edge: no room towards the begin either way round", 2, 62, 32},
  };
  size_t row = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const double y = RowY(row++);
    const int32_t wall = WallAt({50, y}, {350, y});
    GetToolMethods().openingMethod = c.method;
    EXPECT_EQ(Run(5, {c.clickX, y + 1}, {}), 0u);
    ASSERT_EQ(Chain(wall, kWindKind).size(), 1u);
    EXPECT_NEAR(Rec(kWindKind, Chain(wall, kWindKind).front()).pos, c.pos, 1e-9);
  }
}

TEST_F(OpeningToolTest, TheDoorToolAndItsLibraryPartToolsMakeDoors) {
  const int32_t wall = WallAt(kBeg, kEnd);
  // A user tool (27) whose base tool is the door tool.
  struct UserTool {
    uint8_t rsv[12];
    int16_t base;
    int16_t partKind;
  };
  static_assert(sizeof(UserTool) == 16);
  UserTool tools[28] = {};
  tools[27].base = 6;
  tools[27].partKind = kDoorKind;
  tb::Handle h = tb::NewHandle(sizeof tools);
  ASSERT_NE(h, nullptr);
  std::memcpy(*h, tools, sizeof tools);
  SetUserTools(h, 27);
  EXPECT_EQ(Run(6, {120, -100}, {}), 0u);
  EXPECT_EQ(Run(27, {250, -100}, {}), 0u);
  SetUserTools(nullptr, 0);
  tb::DisposeHandle(h);
  EXPECT_EQ(Chain(wall, kDoorKind), (std::vector<int32_t>{1, 2}));
  EXPECT_TRUE(Chain(wall, kWindKind).empty());
  EXPECT_EQ(Rec(kDoorKind, 1).kind, kDoorKind);
  EXPECT_STREQ(Rec(kDoorKind, 2).idText, "D-02");
  EXPECT_EQ(LoggedChanges(), (Changes{{kDoorChange, 1}, {kDoorChange, 2}}));
  EXPECT_GT(SnapPointsOf(8, 1), 0) << "drawn as a door";
  Undo();
  Undo();
  EXPECT_TRUE(Chain(wall, kDoorKind).empty());
}

TEST_F(OpeningToolTest, AClickOnAWindowPlacesTheNewOneInThatWindowsWall) {
  const int32_t other = WallAt({50, -200}, {350, -200});
  const int32_t wall = WallAt(kBeg, kEnd);
  ASSERT_EQ(Run(5, {150, -100}, {}), 0u);
  ASSERT_EQ(Chain(wall, kWindKind), std::vector<int32_t>{1});
  // The window's corner on the wall's far face: no wall item lies within reach there.
  EXPECT_EQ(Run(5, {130, -80}, {}), 0u);
  EXPECT_EQ(Chain(wall, kWindKind), (std::vector<int32_t>{1, 2}));
  EXPECT_TRUE(Chain(other, kWindKind).empty());
  EXPECT_NEAR(Rec(kWindKind, 2).pos, 80.0, 1e-9);
}

TEST_F(OpeningToolTest, AtAWallEndTheUserChoosesAmongTheWallsThatMeetThere) {
  // An L: the first wall along x from the corner, the second down from it.
  const int32_t corner = Node(kBeg);
  const int32_t along = WallOn(corner, Node(kEnd));
  const int32_t down = WallOn(corner, Node({50, -280}));
  GetToolMethods().openingMethod = 2;
  struct Case {
    const char* name;
    Coord choice;
    int32_t wall;
  } const cases[] = {
      {"pointing down the second wall", {55, -200}, down},
      {"pointing along the first wall", {200, -105}, along},
  };
  int32_t made = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(Run(5, kBeg, {c.choice}), 0u) << "the choice is asked";
    ++made;
    ASSERT_EQ(Count(kWindType), made);
    EXPECT_EQ(GetWindWall(made), c.wall);
    EXPECT_NEAR(Rec(kWindKind, made).pos, 20.0, 1e-9) << "extends away from the corner";
    const int32_t notChosen = c.wall == along ? down : along;
    for (int32_t op : Chain(notChosen, kWindKind)) EXPECT_NE(op, made);
    Undo();
    EXPECT_TRUE(Chain(c.wall, kWindKind).empty());
  }
  // A cancelled choice leaves nothing behind: no window, no log entry, no link.
  CurUndoLog().count = 0;
  CurUndoLog().position = 0;
  CurUndoLog().stepCount = 0;
  EXPECT_EQ(Run(5, kBeg, {}, true), 0u);
  ExpectNothingPlaced({along, down});
}

TEST_F(OpeningToolTest, TheDirectionStepTurnsTheOpeningTowardsThePointedFaceAndEnd) {
  SetDefaults(kWindKind, 2);  // the part asks for the direction
  struct Case {
    const char* name;
    Coord pt;
  } const cases[] = {
      {"far face, begin end", {135, 40}},
      {"far face, other end", {165, 40}},
      {"reference face, begin end", {135, -40}},
      {"reference face, other end", {165, -40}},
  };
  std::vector<std::pair<uint8_t, uint8_t>> seen;
  std::vector<uint8_t> flips;
  size_t row = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const double y = RowY(row++);
    const int32_t wall = WallAt({50, y}, {350, y});
    // The direction point is given relative to the wall's reference line.
    EXPECT_EQ(Run(5, {150, y}, {{c.pt.x, y + c.pt.y}}), 0u) << "the direction is asked";
    ASSERT_EQ(Chain(wall, kWindKind).size(), 1u);
    const Wind w = Rec(kWindKind, Chain(wall, kWindKind).front());
    EXPECT_NEAR(w.pos, 100.0, 1e-9);
    seen.emplace_back(ef::Read<uint8_t>(&w, ef::kOpeningSide), ef::Read<uint8_t>(&w, ef::kOpeningMirror));
    flips.push_back(ef::Read<uint8_t>(&w, ef::kOpeningRevealSide));
  }
  // The face byte tells the two faces apart, and with the end byte each quarter is its own.
  EXPECT_EQ(seen[0].first, seen[1].first);
  EXPECT_EQ(seen[2].first, seen[3].first);
  EXPECT_NE(seen[0].first, seen[2].first);
  for (size_t i = 0; i < seen.size(); ++i) {
    for (size_t j = i + 1; j < seen.size(); ++j) EXPECT_NE(seen[i], seen[j]) << i << " " << j;
  }
  // The side flip chosen by pointing survives the record's final fill from the defaults.
  EXPECT_EQ(flips[0], flips[1]);
  EXPECT_EQ(flips[2], flips[3]);
  EXPECT_NE(flips[0], flips[2]);

  // A cancelled direction places nothing.
  const double y = RowY(row);
  const int32_t wall = WallAt({50, y}, {350, y});
  CurUndoLog().count = 0;
  CurUndoLog().position = 0;
  CurUndoLog().stepCount = 0;
  const int32_t before = Count(kWindType);
  EXPECT_EQ(Run(5, {150, y}, {}, true), 0u);
  EXPECT_TRUE(Chain(wall, kWindKind).empty());
  for (int32_t i = before + 1; i <= Count(kWindType); ++i) EXPECT_LE(GetElemRec(kWindType, i)->state, 0);
  EXPECT_TRUE(LoggedChanges().empty());
}

TEST_F(OpeningToolTest, AnOpeningThatDoesNotFitIsPlacedOnlyWhenTheUserAgrees) {
  struct Case {
    const char* name;
    int16_t tool;
    int16_t answer;  // item of the caution: 1 yes
    bool placed;
  } const cases[] = {
      {"window, no", 5, 2, false},
      {"window, yes", 5, 1, true},
      {"door, no", 6, 2, false},
  };
  size_t row = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const double y = RowY(row++);
    const int32_t wall = WallAt({50, y}, {350, y});
    const int16_t kind = c.tool == 5 ? kWindKind : kDoorKind;
    ClearAlertShown();  // as the event loop does on each pass
    tb::ClearModalLog();
    tb::AnswerModal(kQuestionAlertId, {tb::ClickItem(c.answer)});
    // Centred 10 from the wall's begin, the opening would start before it.
    Run(c.tool, {60, y}, {});
    ASSERT_EQ(tb::GetModalLog().size(), 1u);
    EXPECT_EQ(tb::GetModalLog().front().params[0],
              c.tool == 5 ? "The window does not fit into the wall. Place it anyway?"
                          : "The door does not fit into the wall. Place it anyway?");
    EXPECT_EQ(Chain(wall, kind).size(), c.placed ? 1u : 0u);
    if (c.placed) {
      EXPECT_NEAR(Rec(kind, Chain(wall, kind).front()).pos, 10.0, 1e-9);
    }
  }
}

TEST_F(OpeningToolTest, AutomaticDimensionAndLabelComeAndGoWithTheOpening) {
  WinDimDefaults dims = GetWinDimDefaults(true);
  reinterpret_cast<uint8_t*>(&dims)[6] = 1;
  SetWinDimDefaults(true, dims);
  ASSERT_TRUE(AutoWinDimOn(true));
  EXPECT_FALSE(AutoWinDimOn(false));
  SetAutoLabel(kAutoLabelOpenings, true);
  ToolDefaults().label.layer = 1;
  const int32_t wall = WallAt(kBeg, kEnd);
  EXPECT_EQ(Run(5, {150, -100}, {{150, -60}}), 0u) << "the dimension asks for the direction";
  ASSERT_EQ(Chain(wall, kWindKind), std::vector<int32_t>{1});
  const Wind w = Rec(kWindKind, 1);
  ASSERT_GT(w.winDim, 0);
  const WinDim* dim = R<WinDim>(kWinDimType, w.winDim);
  EXPECT_GT(dim->head.state, 0);
  EXPECT_EQ(dim->opening, 1);
  for (int32_t note : {dim->note1, dim->note2, dim->note3, dim->note4}) {
    ASSERT_GT(note, 0);
    EXPECT_EQ(R<Note>(kNoteType, note)->owner, w.winDim);
  }
  ASSERT_GT(w.label, 0);
  EXPECT_EQ(R<Label>(kLabelType, w.label)->owner, 1);
  EXPECT_EQ(LoggedChanges(), (Changes{{kWindChange, 1}}));

  Undo();
  EXPECT_LE(State(kWindType, 1), 0);
  EXPECT_LE(State(kWinDimType, w.winDim), 0) << "the dimension goes with its window";
  EXPECT_LE(State(kLabelType, w.label), 0) << "and so does the label";
  Redo();
  EXPECT_GT(State(kWindType, 1), 0);
  EXPECT_GT(State(kWinDimType, w.winDim), 0);
  EXPECT_GT(State(kLabelType, w.label), 0);
}

TEST_F(OpeningToolTest, ClicksThatFindNoWallToEditPlaceNothing) {
  struct Case {
    const char* name;
    Coord click;
    void (*arrange)(int32_t wall);
  } const cases[] = {
      {"far from every wall", {200, -250}, [](int32_t) {}},
      {"the wall cannot be edited", {150, -100}, [](int32_t w) { R<Wall>(kWallType, w)->head.layer = 55; }},
      {"a section window", {150, -100},
       [](int32_t) {
         tb::GrafPtr port = reinterpret_cast<tb::GrafPtr>(tb::FrontWindow());
         UnlistPort(port);
         ListPortAsWindow(port, 22);
         SetCurWin(port);
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const int32_t wall = WallAt(kBeg, kEnd);
    c.arrange(wall);
    Run(5, c.click, {});
    ExpectNothingPlaced({wall});
    R<Wall>(kWallType, wall)->head.state = 0;
  }
}

TEST_F(OpeningToolTest, NoRecordSlotPlacesNothing) {
  const int32_t wall = WallAt(kBeg, kEnd);
  // The first growth of the (empty) window table fails.
  tb::SetMemFaultHook([](tb::MemCall, tb::Size requested) {
    return requested == 50 * kWindRecSize ? tb::MemFault::kFail : tb::MemFault::kNone;
  });
  Run(5, {150, -100}, {});
  tb::SetMemFaultHook(nullptr);
  ExpectNothingPlaced({wall});
}

TEST_F(OpeningToolTest, SideFlipIsMeasuredAgainstTheDefaultsSettingsWord) {
  EXPECT_FALSE(IsSideFlipOff(false)) << "no placement runs";
  const int32_t wall = WallAt(kBeg, kEnd);
  struct Case {
    uint8_t word;
    uint8_t flip;
    bool off;
  } const cases[] = {{2, 0, true}, {2, 1, false}, {0, 1, true}, {0, 0, false}};
  for (const Case& c : cases) {
    SetDefaults(kWindKind, c.word);
    OpeningPlacement* p = BeginOpeningPlacement(kWindKind, 5, {150, -100}, kPlaceAtCentre);
    ASSERT_TRUE(AddOpeningCandidate(wall, 0, p));
    ASSERT_GT(PlaceNewOpening(p), 0);
    SetOpeningFlip(p->opening, c.flip, kWindKind);
    EXPECT_EQ(IsSideFlipOff(false), c.off) << int(c.word) << " " << int(c.flip);
    IsSideFlipOff(true);
    EXPECT_EQ(ef::Read<uint8_t>(GetElemRec(kWindType, p->opening), ef::kOpeningRevealSide), 0);
    EndOpeningPlacement(false);
  }
}

TEST_F(OpeningToolTest, EdgePlacedOpeningsShiftTheirCentreForUnequalSideSizes) {
  struct Case {
    int16_t mode;
    float a, b;
    uint8_t mirror, side;
    double shift;
  } const cases[] = {
      {2, 10.0f, 30.0f, 0, 0, 10.0},  // orientation bytes equal: by (b - a) / 2
      {2, 10.0f, 30.0f, 1, 0, -10.0},  // they differ: by (a - b) / 2
      {2, 10.0f, 10.00005f, 0, 0, 0.0},  // sizes within 0.0001
      {kPlaceAtCentre, 10.0f, 30.0f, 0, 0, 0.0},
  };
  for (const Case& c : cases) {
    OpeningPlacement* p = BeginOpeningPlacement(kWindKind, 5, {0, 0}, c.mode);
    p->partSizeA = c.a;
    p->partSizeB = c.b;
    Wind rec{};
    rec.pos = 100.0;
    ef::Write<uint8_t>(&rec, ef::kOpeningMirror, c.mirror);
    ef::Write<uint8_t>(&rec, ef::kOpeningSide, c.side);
    ShiftOpeningCentre(&rec);
    EXPECT_NEAR(rec.pos, 100.0 + c.shift, 1e-4) << c.mode << " " << c.a << " " << c.b;
    EndOpeningPlacement(true);
  }
  ShiftOpeningCentre(nullptr);
}

TEST_F(OpeningToolTest, WithoutAQuestionTheOpeningTurnsTowardsTheModelOrigin) {
  // A window placed without any question, and one whose direction step is answered with the model
  // origin, in walls running either way: the orientation bytes agree, and the origin lies beyond the
  // far face of the one wall and beyond the reference face of the other.
  struct Case {
    const char* name;
    bool reversed;
  } const cases[] = {{"along x", false}, {"against x", true}};
  std::vector<std::pair<uint8_t, uint8_t>> byCase;
  size_t row = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::pair<uint8_t, uint8_t> bytes[2];
    for (int asked = 0; asked < 2; ++asked) {
      SetDefaults(kWindKind, asked != 0 ? 2 : 0);
      const double y = RowY(row++);
      const Coord b{50, y}, e{350, y};
      const int32_t wall = c.reversed ? WallAt(e, b) : WallAt(b, e);
      EXPECT_EQ(Run(5, {150, y}, {{0, 0}}), asked != 0 ? 0u : 1u);
      ASSERT_EQ(Chain(wall, kWindKind).size(), 1u);
      const Wind w = Rec(kWindKind, Chain(wall, kWindKind).front());
      bytes[asked] = {ef::Read<uint8_t>(&w, ef::kOpeningSide), ef::Read<uint8_t>(&w, ef::kOpeningMirror)};
    }
    EXPECT_EQ(bytes[0], bytes[1]);
    byCase.push_back(bytes[0]);
  }
  EXPECT_NE(byCase[0].first, byCase[1].first);
}

TEST_F(OpeningToolTest, WithoutMemoryForTheDimensionTheOpeningStaysWithoutIt) {
  WinDimDefaults dims = GetWinDimDefaults(true);
  reinterpret_cast<uint8_t*>(&dims)[6] = 1;
  SetWinDimDefaults(true, dims);
  const int32_t wall = WallAt(kBeg, kEnd);
  // The first growth of the (empty) window dimension table fails.
  tb::SetMemFaultHook([](tb::MemCall, tb::Size requested) {
    return requested == 50 * kWinDimRecSize ? tb::MemFault::kFail : tb::MemFault::kNone;
  });
  Run(5, {150, -100}, {{150, -60}});
  tb::SetMemFaultHook(nullptr);
  ASSERT_EQ(Chain(wall, kWindKind), std::vector<int32_t>{1});
  EXPECT_EQ(Rec(kWindKind, 1).winDim, 0);
  for (int32_t i = 1; i <= Count(kWinDimType); ++i) EXPECT_LE(State(kWinDimType, i), 0);
  for (int32_t i = 1; i <= Count(kNoteType); ++i) EXPECT_LE(State(kNoteType, i), 0);
  EXPECT_EQ(LoggedChanges(), (Changes{{kWindChange, 1}})) << "the window is still one undo step";
  Undo();
  EXPECT_TRUE(Chain(wall, kWindKind).empty());
}

TEST_F(OpeningToolTest, TheDispatcherHandsWindowAndDoorClicksToTheTool) {
  const int32_t wall = WallAt(kBeg, kEnd);
  InstallOpeningTool();
  for (int16_t tool : {5, 6}) {
    SetToolCode(tool);
    DoToolClick(Coord{tool == 5 ? 120.0 : 250.0, -100.0});
  }
  EXPECT_EQ(Chain(wall, kWindKind), std::vector<int32_t>{1});
  EXPECT_EQ(Chain(wall, kDoorKind), std::vector<int32_t>{1});
  EXPECT_EQ(LoggedChanges(), (Changes{{kWindChange, 1}, {kDoorChange, 1}}));
}

TEST_F(OpeningToolTest, TheDirectionIsAskedOnlyWhenThePartOrTheDimensionWantsIt) {
  struct Case {
    const char* name;
    uint8_t settingsWord;
    int32_t paramSize;
    bool autoDim;
    bool asked;
  } const cases[] = {
      {"plain part", 0, 0, false, false},
      {"settings word 2", 2, 0, false, true},
      {"part with parameters", 0, 64, false, true},
      {"automatic dimension", 0, 0, true, true},
  };
  size_t row = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SetDefaults(kWindKind, c.settingsWord, c.paramSize);
    WinDimDefaults dims = GetWinDimDefaults(true);
    reinterpret_cast<uint8_t*>(&dims)[6] = c.autoDim ? 1 : 0;
    SetWinDimDefaults(true, dims);
    const double y = RowY(row++);
    const int32_t wall = WallAt({50, y}, {350, y});
    EXPECT_EQ(Run(5, {150, y}, {{150, y + 40}}), c.asked ? 0u : 1u);
    EXPECT_EQ(Chain(wall, kWindKind).size(), 1u);
  }
}

}  // namespace

}  // namespace opening_tool_test
