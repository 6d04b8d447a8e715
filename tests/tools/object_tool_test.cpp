// The object and lamp tool, driven through the event loop's nested point input with scripted points:
// the element made from the library default at the click (its anchor on the click), the direction
// point that turns it about the click, the box corner that sizes it, the undo step that takes it
// (and its label) away, its drawing with its snap points, and the refusals and cancels that leave
// no live element, parameter block or undo step behind.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <iterator>
#include <cstring>
#include <utility>
#include <vector>

#include "base/handle_utils.h"
#include "base/memory_blocks.h"
#include "base/tools_typesets.h"
#include "database/element_tables.h"
#include "database/memo_handles.h"
#include "database/record_layouts.h"
#include "database/record_store.h"
#include "database/undo_log.h"
#include "edit/undo_redo.h"
#include "geom/elem_ref_points.h"
#include "settings/lib_default_recs.h"
#include "support/fake_lib_part_geom.h"
#include "support/fake_lib_symbols.h"
#include "plandraw/disp_list.h"
#include "platform/toolbox/memory.h"
#include "platform/toolbox/windows.h"
#include "settings/default_settings.h"
#include "support/probe_drawers.h"
#include "support/undo_fixture.h"
#include "support/window_rig.h"
#include "tools/input_feedback.h"
#include "tools/object_tool.h"
#include "tools/object_tool_box.h"
#include "tools/point_script.h"
#include "windows/info_box.h"
#include "windows/window_updates.h"

namespace object_tool_test {

namespace {

using pointscript::Cancel;
using pointscript::Give;
using pointscript::Pending;

constexpr double kPi = 3.141592653589793;
constexpr int32_t kChairPart = 12;
constexpr int32_t kLampPart = 13;
// Eight raw bytes, small enough for a placed element's parameter block to be compared with them
// one by one through Params().
const std::vector<char> kChairParams = {'A', 'B', 'C', 'D', 1, 2, 3, 4};

// The tool's default part and its parameter values.
void SetSymbDefault(int16_t id, int32_t part, const std::vector<char>& params) {
  // A failed ASSERT here returns only from this helper, so the calling SetUp or test still runs
  // on. The id passed in is 3 for the object tool's default and 4 for the lamp's, the same numbers
  // the tests later expect in a placed record's kind.
  ASSERT_TRUE(SetLibDefault(id, nullptr, &part, nullptr));
  ASSERT_TRUE(SetLibDefaultPars(id, params.data(), static_cast<int32_t>(params.size())));
}

// Sets up a plan window, one default object and one default lamp, so that a test only has to
// choose a method and script its points. The static helpers read results back from the element
// tables by type and one-based index.
class ObjectToolTest : public UndoFixture {
 protected:
  // The order matters: defaults, library records and part geometry are reset first and filled in
  // afterwards, since a later reset would wipe the chair and lamp set up here. One test also calls
  // this by hand, so it has to work again after each TearDown.
  void SetUp() override {
    UndoFixture::SetUp();
    window_.Open(7);
    SetCurWin(reinterpret_cast<tb::GrafPtr>(tb::FrontWindow()));
    ResetToolDefaults();
    ResetToolDispatch();
    InitLibDefaultRecs();
    ClearLibPartGeoms();
    ClearLibPartSymbols();
    GetToolMethods() = ToolMethods{};
    // The first element placed is then expected to carry unique id 101.
    SetUnIdCounter(100);
    InstallProbeDrawers();

    // Slot 0 holds the object tool's settings and slot 1 the lamp tool's. The lamp starts as a
    // copy of the chair, so pen, layer, material, elevation and sizes are shared, and only its
    // name and anchor offset differ.
    SymbSettings& chair = ToolDefaults().obj[0];
    chair.pen = 4;
    chair.layer = 1;
    chair.material = 9;
    chair.mirror = 0;
    chair.elev = 0.5;
    chair.sizeX = 1.0;
    chair.sizeY = 1.0;
    std::strcpy(chair.name.text, "Chair-7");
    // An offset that differs in x and y shows up swapped or wrongly turned axes in the expected
    // positions; the lamp's zero offset puts its position right on the click.
    chair.anchorOffs = Coord{2.0, 1.0};
    SymbSettings& lamp = ToolDefaults().obj[1];
    lamp = chair;
    std::strcpy(lamp.name.text, "L9");
    lamp.anchorOffs = Coord{0.0, 0.0};
    SetSymbDefault(3, kChairPart, kChairParams);
    SetSymbDefault(4, kLampPart, {7, 7});
    // The chair's symbol: a 20 x 10 box from its position, with one line.
    for (int32_t part : {kChairPart, kLampPart}) {
      // The box is the part's extent at size 1, so the expected sizes in the tests are a drawn
      // length divided by 20 and a drawn width divided by 10.
      LibPartGeom geom{};
      geom.hasBox = true;
      geom.box = Box{0, 0, 20, 10};
      SetLibPartGeom(part, geom);
      LibPartSymbolEntry symbol;
      symbol.nominalWidth = 1.0;
      symbol.symbol = SymbolBuilder(Box{0, 0, 20, 10}).AddLine({0, 0}, {20, 10}).Bytes();
      SetLibPartSymbol(part, symbol);
    }
  }
  void TearDown() override {
    // The current window is let go before window_ closes, so it does not go on naming a closed
    // port.
    SetCurWin(nullptr);
    DisposeDispLists();
    RemoveProbeDrawers();
    window_.Close();
    ResetToolDispatch();
    ResetToolDefaults();
    DisposeLibDefaultRecs();
    ClearLibPartGeoms();
    ClearLibPartSymbols();
    UndoFixture::TearDown();
  }

  // Only tool 8 gives lamps; any other code counts as objects, so user tools such as 28 must not
  // be passed through here.
  static ElemTypeCode TypeOf(int16_t tool) { return tool == 8 ? kLightType : kSymbType; }
  // The live elements of the type.
  static std::vector<int32_t> Live(ElemTypeCode type) {
    // Records are numbered from 1 up to and including the count. Those whose state is not positive
    // are skipped, so the result holds table indices and not positions among the live elements.
    std::vector<int32_t> out;
    for (int32_t i = 1; i <= GetElemCount(type, nullptr, false); ++i) {
      if (GetElemRec(type, i)->state > 0) out.push_back(i);
    }
    return out;
  }
  static Symb Rec(ElemTypeCode type, int32_t ind) {
    // The bytes are copied out, so the result is a snapshot that later tool runs or undo steps do
    // not alter. Lamp records are read through the same Symb layout. The index is not checked;
    // callers pass one from 1 to the element count.
    Symb s;
    std::memcpy(&s, GetElemRec(type, ind), sizeof s);
    return s;
  }
  static std::vector<std::pair<int16_t, int32_t>> Changes() { return LoggedChanges(); }
  static std::vector<char> Params(int32_t block) {
    // The handle starts as null, and if it is still null after the copy the result is an empty
    // vector. The copy belongs to this helper, which frees it once the bytes are in the vector.
    tb::Handle h = nullptr;
    CopyMemoToHandle(block, &h);
    std::vector<char> out;
    if (h != nullptr) out.assign(*h, *h + GetHdlSize(h));
    KillHandle(&h);
    return out;
  }
  static void Run(int16_t tool, int16_t method, Coord click, std::initializer_list<Coord> pts, bool cancel = false) {
    // Points are queued before the tool runs because its nested input takes them while
    // InputSymbLight is still executing; a cancel is queued last, behind the points. Clearing the
    // queue afterwards keeps a point the tool did not ask for from reaching the next run.
    SetToolCode(tool);
    GetToolMethods().objectMethod = method;
    for (const Coord& p : pts) Give(p);
    if (cancel) Cancel();
    InputSymbLight(click, tool);
    Pending().clear();
  }
  // No live element, no undo step, the ID text not counted up; a reserved record gave back its
  // parameter block.
  static void ExpectNothing(ElemTypeCode type = kSymbType) {
    EXPECT_TRUE(Live(type).empty());
    // This goes through the whole table and not just the live elements, since a record reserved
    // and then given up could still hold a parameter block.
    for (int32_t i = 1; i <= GetElemCount(type, nullptr, false); ++i) EXPECT_EQ(Rec(type, i).addPar, 0);
    EXPECT_TRUE(Changes().empty());
    EXPECT_STREQ(ToolDefaults().obj[0].name.text, "Chair-7");
  }
  // The placed box of an element: its smallest and largest corner.
  static std::pair<Coord, Coord> PlacedBox(ElemTypeCode type, int32_t ind) {
    const Symb s = Rec(type, ind);
    // Turning or mirroring changes which corner comes first, so the smallest and largest values
    // are taken over all four. The part kind handed over is 4 for lamps and 3 for objects.
    Coord c[4];
    EXPECT_TRUE(CalcVisObjCorners(ind, &s, type == kLightType ? 4 : 3, c));
    Coord lo = c[0], hi = c[0];
    for (const Coord& p : c) {
      lo = Coord{std::min(lo.x, p.x), std::min(lo.y, p.y)};
      hi = Coord{std::max(hi.x, p.x), std::max(hi.y, p.y)};
    }
    return {lo, hi};
  }

  pointscript::PlanInputWindow window_;
};

TEST_F(ObjectToolTest, OneClickPlacesTheDefaultWithItsAnchorOnTheClickDrawnAndUndoable) {
  Run(7, 1, {100, 60}, {});
  ASSERT_EQ(Live(kSymbType), (std::vector<int32_t>{1}));
  const Symb s = Rec(kSymbType, 1);
  EXPECT_EQ(s.kind, 3);
  EXPECT_EQ(s.libInd, kChairPart);
  // The state field carries the pen here, and Live() counts a record by that same field being
  // positive, so a placed element with pen 4 is live.
  EXPECT_EQ(s.head.state, 4) << "the settings' pen";
  EXPECT_EQ(s.material, 9);
  EXPECT_EQ(s.elev, 0.5);
  EXPECT_EQ(s.pos.x, 98.0) << "click less the anchor offset";
  EXPECT_EQ(s.pos.y, 59.0);
  EXPECT_EQ(s.angle, 0.0);
  EXPECT_EQ(s.head.unId, 101);
  EXPECT_STREQ(s.idText, "Chair-7");
  EXPECT_EQ(Params(s.addPar), kChairParams) << "the default's parameter values";
  EXPECT_EQ(s.box3D.xMin, 98.0) << "the extent is cached";
  // The position 98 plus the 20 units of the box at size 1 gives 118.
  EXPECT_EQ(s.box3D.xMax, 118.0);
  ASSERT_EQ(ProbeDraws().size(), 1u) << "drawn once";
  EXPECT_EQ(ProbeDraws()[0].type, kSymbType);
  EXPECT_EQ(ProbeDraws()[0].index, 1);
  EXPECT_TRUE(ProbeDraws()[0].immediate) << "with its snap points registered";
  EXPECT_FALSE(ProbeDraws()[0].erase);
  EXPECT_EQ(Changes(), (std::vector<std::pair<int16_t, int32_t>>{{kSymbChange, 1}}));
  EXPECT_STREQ(ToolDefaults().obj[0].name.text, "Chair-8");

  // A step of -1 goes back and 1 goes forward, both from the log's current position.
  DoUndoRedo(-1, &CurUndoLog().position);
  EXPECT_TRUE(Live(kSymbType).empty()) << "one undo takes it away";
  DoUndoRedo(1, &CurUndoLog().position);
  EXPECT_EQ(Live(kSymbType), (std::vector<int32_t>{1}));

  // The redo has brought record 1 back, so this second object is looked up as record 2.
  Run(7, 1, {0, 0}, {});
  EXPECT_STREQ(Rec(kSymbType, 2).idText, "Chair-8") << "the next takes the counted-up text";
}

TEST_F(ObjectToolTest, TheLampToolPlacesLampsOnlyInTheFloorPlan) {
  Run(8, 1, {50, 50}, {});
  ASSERT_EQ(Live(kLightType), (std::vector<int32_t>{1}));
  EXPECT_EQ(Rec(kLightType, 1).kind, 4);
  EXPECT_EQ(Rec(kLightType, 1).libInd, kLampPart);
  EXPECT_EQ(Changes(), (std::vector<std::pair<int16_t, int32_t>>{{kLightChange, 1}}));
  EXPECT_TRUE(Live(kSymbType).empty());

  struct Case {
    const char* name;
    int16_t winKind;
    int16_t tool;
    bool places;
  } const cases[] = {
      {"lamp in a section", 22, 8, false},
      {"object in a section", 22, 7, true},
      {"object in the 3D window", 27, 7, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    tb::GrafPtr port = reinterpret_cast<tb::GrafPtr>(tb::FrontWindow());
    // The port is listed again under another window kind, and made current once more, so the tool
    // meets the same window as a section or a 3D window.
    UnlistPort(port);
    ListPortAsWindow(port, c.winKind);
    SetCurWin(port);
    // Elements from earlier runs stay in the plan, so each case is judged by the growth of the
    // count and not by its total.
    const size_t before = Live(TypeOf(c.tool)).size();
    Run(c.tool, 1, {10, 10}, {});
    EXPECT_EQ(Live(TypeOf(c.tool)).size(), before + (c.places ? 1 : 0));
  }
}

TEST_F(ObjectToolTest, TheDirectionPointTurnsTheElementAboutTheClick) {
  // The anchor offset is turned by the new angle less the settings' angle, then taken from the
  // click. Straight up turns (2, 1) into (-1, 2), so the position is (101, 98). With settings
  // already at a quarter turn and a direction of 0, (0, 1) turns back to (1, 0), giving (99, 100).
  // A direction point within 0.00005 of the click in x and y gives no direction.
  struct Case {
    const char* name;
    double setAngle;
    Coord anchorOffs;
    Coord dirPt;
    double angle;
    Coord pos;
  } const cases[] = {
      {"straight up", 0.0, {2, 1}, {100, 150}, kPi / 2, {101, 98}},
      {"backwards", 0.0, {2, 1}, {40, 100}, kPi, {102, 101}},
      {"on the click keeps the settings", 0.0, {2, 1}, {100.00005, 99.99995}, 0.0, {98, 99}},
      {"turned settings", kPi / 2, {0, 1}, {180, 100}, 0.0, {99, 100}},
  };
  // The plan is not emptied between cases, so n is both the expected number of live objects and
  // the index of the newest one.
  int32_t n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ToolDefaults().obj[0].angle = c.setAngle;
    ToolDefaults().obj[0].anchorOffs = c.anchorOffs;
    Run(7, 2, {100, 100}, {c.dirPt});
    ASSERT_EQ(Live(kSymbType).size(), static_cast<size_t>(++n));
    const Symb s = Rec(kSymbType, n);
    EXPECT_NEAR(s.angle, c.angle, 1e-12);
    EXPECT_NEAR(s.pos.x, c.pos.x, 1e-9);
    EXPECT_NEAR(s.pos.y, c.pos.y, 1e-9);
    EXPECT_EQ(PointInputKind(), 0);
    EXPECT_EQ(CoordBufCount(), 0) << "the outline buffer is given back";
  }
}

TEST_F(ObjectToolTest, TheBoxCornerSizesTheElementBetweenTheClickAndTheCorner) {
  // Sizes are the box's sides over the part's 20 by 10: a corner 40 right and 30 up gives 2 and 3.
  // After turning up, the length runs along y, so 30 across and 40 up again give 40 / 20 = 2 and
  // 30 / 10 = 3. A corner on the click leaves the object on its anchor, from (98, 99) to (118,
  // 109).
  struct Case {
    const char* name;
    int16_t method;
    std::vector<Coord> pts;
    Coord lo, hi;
    double sizeX, sizeY;
  } const cases[] = {
      {"up and right", 3, {{140, 130}}, {100, 100}, {140, 130}, 2.0, 3.0},
      {"down and left", 3, {{90, 95}}, {90, 95}, {100, 100}, 0.5, 0.5},
      {"no size keeps the placement", 3, {{100, 100}}, {98, 99}, {118, 109}, 1.0, 1.0},
      // Turned up first: the box's length runs along y.
      {"direction, then corner", 4, {{100, 200}, {70, 140}}, {70, 100}, {100, 140}, 2.0, 3.0},
  };
  int32_t n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The steps of Run() are written out because the points come in a vector, while Run() takes an
    // initializer list.
    SetToolCode(7);
    GetToolMethods().objectMethod = c.method;
    for (const Coord& p : c.pts) Give(p);
    InputSymbLight({100, 100}, 7);
    Pending().clear();
    ASSERT_EQ(Live(kSymbType).size(), static_cast<size_t>(++n));
    const Symb s = Rec(kSymbType, n);
    EXPECT_NEAR(s.sizeX, c.sizeX, 1e-9);
    EXPECT_NEAR(s.sizeY, c.sizeY, 1e-9);
    const auto [lo, hi] = PlacedBox(kSymbType, n);
    EXPECT_NEAR(lo.x, c.lo.x, 1e-9);
    EXPECT_NEAR(lo.y, c.lo.y, 1e-9);
    EXPECT_NEAR(hi.x, c.hi.x, 1e-9);
    EXPECT_NEAR(hi.y, c.hi.y, 1e-9);
    EXPECT_NEAR(s.box3D.xMin, c.lo.x, 1e-9) << "the extent follows the new box";
    EXPECT_NEAR(s.box3D.yMax, c.hi.y, 1e-9);
  }
  EXPECT_EQ(Changes().size(), std::size(cases)) << "one step each";
}

// A part whose only parameters are its sizes A and B leaves the tool's default block empty: the
// object is placed all the same, without parameters of its own, drawn and undoable.
TEST_F(ObjectToolTest, APartWithoutParametersOfItsOwnIsPlaced) {
  // This replaces the eight bytes stored by SetUp with an empty block; the part itself stays the
  // same.
  SetSymbDefault(3, kChairPart, {});
  Run(7, 1, {100, 60}, {});
  ASSERT_EQ(Live(kSymbType), (std::vector<int32_t>{1}));
  const Symb s = Rec(kSymbType, 1);
  EXPECT_EQ(s.libInd, kChairPart);
  EXPECT_EQ(s.addPar, 0) << "no parameter block";
  EXPECT_EQ(s.pos.x, 98.0);
  ASSERT_EQ(ProbeDraws().size(), 1u);
  EXPECT_EQ(Changes(), (std::vector<std::pair<int16_t, int32_t>>{{kSymbChange, 1}}));
  DoUndoRedo(-1, &CurUndoLog().position);
  EXPECT_TRUE(Live(kSymbType).empty());
}

TEST_F(ObjectToolTest, APartWithoutABoxTakesOnlyTheDirection) {
  // Only the boxes go; the part's symbol and default records stay, so the tool still has something
  // to place.
  ClearLibPartGeoms();
  // Method 4 falls back to the direction alone; method 3 places at once.
  Run(7, 4, {100, 100}, {{100, 150}, {0, 0}});
  ASSERT_EQ(Live(kSymbType).size(), 1u);
  EXPECT_NEAR(Rec(kSymbType, 1).angle, kPi / 2, 1e-12);
  EXPECT_EQ(Rec(kSymbType, 1).sizeX, 1.0);
  // No corner is queued, as without a box this method is expected to finish on the click alone.
  Run(7, 3, {50, 50}, {});
  ASSERT_EQ(Live(kSymbType).size(), 2u);
  EXPECT_EQ(Rec(kSymbType, 2).sizeX, 1.0);
}

TEST_F(ObjectToolTest, CancelsAndRefusalsLeaveNothingBehind) {
  struct Case {
    const char* name;
    int16_t method;
    std::vector<Coord> pts;  // given before the cancel
    bool cancel;
    // A plain function pointer is enough, since the lambdas capture nothing and work on the global
    // settings.
    void (*arrange)();
  } const cases[] = {
      {"direction cancelled", 2, {}, true, [] {}},
      {"corner cancelled", 3, {}, true, [] {}},
      {"corner cancelled after the direction", 4, {{100, 150}}, true, [] {}},
      {"no part loaded for the tool", 1, {}, false, [] { InitLibDefaultRecs(); }},
      // The layer alert is left unanswered.
      {"layer refused", 1, {}, false, [] { ToolDefaults().obj[0].layer = 55; }},
      {"label layer refused while labelling", 1, {}, false,
       [] {
         // The object's own layer stays at 1 here, so it is the label's layer alone that stops the
         // object as well.
         SetAutoLabel(kAutoLabelObjects, true);
         ToolDefaults().label.layer = 55;
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The framework has already run SetUp once and will run TearDown after the test, so tearing
    // down first keeps the calls in pairs. arrange() has to follow SetUp, which would otherwise
    // reset the settings it changes.
    TearDown();  // a fresh plan for each case
    SetUp();
    c.arrange();
    SetToolCode(7);
    GetToolMethods().objectMethod = c.method;
    for (const Coord& p : c.pts) Give(p);
    if (c.cancel) Cancel();
    InputSymbLight({100, 100}, 7);
    Pending().clear();
    ExpectNothing();
  }
}

TEST_F(ObjectToolTest, AutomaticLabelGoesWithItsObject) {
  SetAutoLabel(kAutoLabelObjects, true);
  ToolDefaults().label.layer = 1;
  Run(7, 1, {60, 70}, {});
  ASSERT_EQ(Live(kSymbType).size(), 1u);
  ASSERT_EQ(Live(kLabelType).size(), 1u);
  // The object names its label by the label's index in its own table, here the first one.
  EXPECT_EQ(Rec(kSymbType, 1).label, 1);
  DoUndoRedo(-1, &CurUndoLog().position);
  EXPECT_TRUE(Live(kSymbType).empty());
  EXPECT_TRUE(Live(kLabelType).empty()) << "the label goes with its object";
}

TEST_F(ObjectToolTest, FitToBoxRefusesADegenerateBox) {
  // The record is built by hand and is not in the element table, which is why 0 is passed as its
  // index below.
  Symb s{};
  s.head.state = 1;
  s.kind = 3;
  s.libInd = kChairPart;
  s.sizeX = 1.0;
  s.sizeY = 1.0;
  s.pos = Coord{5, 5};
  const Symb before = s;
  // The three corners give a box with no extent at all, one 25 long but only 0.00005 wide, and one
  // 0.00005 long and 25 wide; one side that is too small is enough for a refusal.
  for (const Coord corner : {Coord{5, 5}, Coord{30, 5.00005}, Coord{5.00005, 30}}) {
    EXPECT_FALSE(FitSymbToBox(&s, 0, 3, Coord{5, 5}, corner));
    EXPECT_EQ(std::memcmp(&s, &before, sizeof s), 0) << "the record is unchanged";
  }
  // From (5, 5) to (15, 10) the box is 10 by 5, so both sizes become 0.5 against the part's 20 by
  // 10.
  EXPECT_TRUE(FitSymbToBox(&s, 0, 3, Coord{5, 5}, Coord{15, 10}));
  EXPECT_DOUBLE_EQ(s.sizeX, 0.5);
  EXPECT_DOUBLE_EQ(s.sizeY, 0.5);
}

TEST_F(ObjectToolTest, ToolboxLibraryPartToolsPlaceByTheirBaseTool) {
  // User tools 27 (an object tool) and 28 (a lamp tool), each with the part kind of its default.
  tb::Handle table = tb::NewHandleClear(29 * 16);
  // Each pair is the base tool and the default's part kind, written as 16-bit values at bytes 12
  // and 14 of a 16-byte entry. Entry 27 starts at byte 432, so its base tool lies at 444; the 29
  // entries allocated leave room for index 28.
  const int16_t entries[][2] = {{7, 3}, {8, 4}};
  for (int16_t i = 0; i < 2; ++i) {
    std::memcpy(*table + (27 + i) * 16 + 12, &entries[i][0], sizeof(int16_t));
    std::memcpy(*table + (27 + i) * 16 + 14, &entries[i][1], sizeof(int16_t));
  }
  SetUserTools(table, 28);
  Run(27, 1, {20, 20}, {});
  Run(28, 1, {40, 40}, {});
  // The table is withdrawn before its handle is disposed, so the tools are not left pointing at
  // freed memory.
  SetUserTools(nullptr, 0);
  tb::DisposeHandle(table);
  ASSERT_EQ(Live(kSymbType).size(), 1u);
  EXPECT_EQ(Rec(kSymbType, 1).libInd, kChairPart);
  ASSERT_EQ(Live(kLightType).size(), 1u);
  EXPECT_EQ(Rec(kLightType, 1).libInd, kLampPart);
  EXPECT_EQ(Changes(), (std::vector<std::pair<int16_t, int32_t>>{{kSymbChange, 1}, {kLightChange, 1}}));
}

}  // namespace

}  // namespace object_tool_test
