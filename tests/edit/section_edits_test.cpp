// Edits given in a section window carried over to the floor plan: the plan elements behind the
// selected virtual symbols move along the section line (their symbols with them), copies of a
// wall's symbol are refused, copies of a window's symbol make plan windows that the copied symbols
// stand for, a window's symbol resized resizes the plan window, and deleting symbols deletes the
// plan elements behind them.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <cstring>
#include <vector>

#include "base/standin_calls.h"
#include "base/story_lookups.h"
#include "database/elem_links.h"
#include "database/element_tables.h"
#include "database/heap_blocks.h"
#include "database/record_heap.h"
#include "database/record_layouts.h"
#include "database/record_store.h"
#include "database/selection.h"
#include "database/undo_log.h"
#include "edit/delete_elems.h"
#include "edit/edit_xform.h"
#include "edit/section_edits.h"
#include "edit/undo_redo.h"
#include "edit/xform_commands.h"
#include "database/sym2d_layout.h"
#include "settings/dialogs/apply/pen_layer_change.h"
#include "settings/dialogs/apply/sel_prep.h"
#include "settings/dialogs/apply/sel_settings.h"
#include "settings/dialogs/apply/virt_sy_settings.h"
#include "settings/dialogs/pict_pen_dlgs.h"
#include "platform/toolbox/memory.h"
#include "platform/toolbox/misc.h"
#include "shell/app/editor_installs.h"
#include "tools/point_script.h"
#include "undo_redo_fixture.h"
#include "windows/section_windows.h"
#include "windows/window_updates.h"

namespace section_edits_test {

namespace {

// Ties the marker to its window: MakeScene writes this number into the cut plane's winId and opens
// the section window with the same number.
constexpr int16_t kSectionId = 15000;

// The section windows' model of single elements, faked: every build is counted and fails, as a
// section that cannot be cut for the elements does.
int gModelBuilds = 0;
bool CountedFailingBuild(int16_t, const int16_t*, const int32_t*) {
  // SetUp does not set the counter back to zero, so a test that wants an exact number of recuts
  // reads it first and compares with that value plus one, or plus nothing.
  ++gModelBuilds;
  return false;
}

// Two databases are in play, and the window in front decides which one the record functions reach.
// After MakeScene the section window is in front, so plan records have to be read and written
// inside InPlan. The tests run real menu commands or apply functions in the section and then look
// at both sides.
class SectionEditsTest : public DbOpsFixture {
 protected:
  // Only the first hook gets a function; the other four stay null. The multiply settings are reset
  // so that an answer given in one test does not carry over to the next.
  void SetUp() override {
    DbOpsFixture::SetUp();
    ResetMultiplySettings();
    SetSectImageHooks(SectImageHooks{CountedFailingBuild, nullptr, nullptr, nullptr, nullptr});
  }
  // The plan window comes to the front before the section window is closed, and sec_ is null when
  // no scene was made. Afterwards the editor hooks are installed again and the counting build is
  // taken out, so that neither the fakes nor a half-set transformation reaches the next test.
  void TearDown() override {
    if (sec_ != nullptr) {
      ActivateWin(plan_, true);
      CloseSectionWin(sec_, false);
    }
    InstallEditorHooks();
    SetSectImageHooks(SectImageHooks{});
    window_.Close();
    ClearEditXform();
    DbOpsFixture::TearDown();
  }

  // A plan wall from (0, 1) to (6, 1) with a window 1 m wide at 3 m, a section marker along the x
  // axis (reversed when asked), and its section window in front with a symbol for the wall and one
  // for the window.
  void MakeScene(bool reversed = false) {
    wall_ = AddWallAt({0, 1}, {6, 1});
    R<Wall>(kWallType, wall_)->dirX = 1;
    R<Wall>(kWallType, wall_)->height = 3;
    window_ind_ = AddOpening(wall_, 2);
    Wind* o = R<Wind>(kWindType, window_ind_);
    // The position is measured along the wall from its beginning to the middle of the window: 3
    // with width 1.0 gives 2.5 to 3.5, and sill 0.9 with height 1.2 gives 0.9 to 2.1. The box of
    // the window's symbol below repeats these numbers and has to change with them.
    o->pos = 3;
    o->width = 1.0;
    o->height = 1.2;
    o->sillHeight = 0.9;
    cut_ = AddElem(kCutPlaneType);
    CutPlane* c = R<CutPlane>(kCutPlaneType, cut_);
    c->pointCount = 2;
    // The marker starts at the plan's origin and runs along +x, so in the unreversed scene an x in
    // the section equals the x in the plan.
    c->pts[0] = Coord{0, 0};
    c->pts[1] = Coord{10, 0};
    c->winId = kSectionId;
    c->bytes60[2] = reversed ? 1 : 0;
    // The records above were written field by field, which leaves their check sums behind, so they
    // are stamped again before the section window is opened on them.
    StampAll();
    // Symbols refer to plan elements by unId, not by record index. The ids are read here because
    // the plan's tables are no longer the current ones once the section window is active.
    const int32_t wallId = GetElemRec(kWallType, wall_)->unId;
    const int32_t windowId = GetElemRec(kWindType, window_ind_)->unId;
    plan_ = NewPlanWin();
    sec_ = OpenElemWin(plan_, kSectionWinKind, kSectionId, false);
    ActivateWin(sec_, true);
    // The point inputs' window, listed after the plan's so that the plan window is the one found.
    window_.Open(1);
    // An ASSERT in a helper returns from the helper only. If it fails here, the symbols are not
    // made and wallSy_ and winSy_ stay 0 while the test itself goes on.
    ASSERT_EQ(CurWinKind(), kSectionWinKind);
    // In a section box x runs along the section line and y is the height: the wall is 6 long and 3
    // high, starting at the floor.
    wallSy_ = AddSymbol(kWallType, wallId, {0, 0, 6, 3, 0, 0});
    winSy_ = AddSymbol(kWindType, windowId, {2.5, 0.9, 3.5, 2.1, 0, 0});
  }
  // Runs in the section's database.
  static int32_t AddSymbol(int16_t type, int32_t unId, Box3D box) {
    // Makes the symbol directly instead of having the section cut, which the failing build rules
    // out. The type and the unId together name the plan element it stands for, and several symbols
    // may name the same element.
    const int32_t s = AddElem(kVirtSyType);
    VirtSy* v = R<VirtSy>(kVirtSyType, s);
    v->kind = 5;
    v->vsTypeCode = type;
    v->vsElemInd = unId;
    // Position and size are derived from the box so that the three agree: the window's box gives
    // the position (2.5, 0.9) and the size 1.0 by 1.2.
    v->pos = Coord{box.xMin, box.yMin};
    v->sizeX = box.xMax - box.xMin;
    v->sizeY = box.yMax - box.yMin;
    v->box3D = box;
    UpdElemCheckSum(v, false);
    return s;
  }
  static void StampAll() {
    // Record indexes start at 1 and the count is itself a valid index, hence the inclusive bound.
    // The loop restamps the tables of the database that is current at the call.
    for (ElemTypeCode t = kFirstElemType; t <= kLastElemType; ++t) {
      for (int32_t i = 1; i <= GetElemCount(t, nullptr, false); ++i) UpdElemCheckSum(GetElemRec(t, i), false);
    }
  }
  // An ASSERT inside the passed function returns from that function only, so the section window
  // still comes back to the front, and the test continues after the failure.
  void InPlan(const std::function<void()>& look) {
    ActivateWin(plan_, true);
    look();
    ActivateWin(sec_, true);
  }
  // Gives the indexes of records with a state above 0, in table order. An edit can put a new
  // record in place of the old one, whose state then turns negative, so tests search again after
  // an edit instead of relying on the index they started with.
  static std::vector<int32_t> LiveOf(ElemTypeCode type) {
    std::vector<int32_t> out;
    for (int32_t i = 1; i <= GetElemCount(type, nullptr, false); ++i) {
      if (State(type, i) > 0) out.push_back(i);
    }
    return out;
  }
  // A wall record holds node indexes, not coordinates, so its ends are read through the nodes. The
  // index belongs to the plan's tables, so this is called inside InPlan.
  static Coord NodePos(int32_t node) { return R<Node>(kNodeType, node)->pos; }
  // Counts the entries that begin a step rather than all entries, because one step can hold many.
  // The difference before and after a command is then the number of steps it left behind.
  static int32_t StepCount() {
    int32_t n = 0;
    for (int32_t i = 0; i < CurUndoLog().count; ++i) {
      UndoEntry e{};
      if (GetUndoEntry(i, &e) && e.code == kStepBegCode) ++n;
    }
    return n;
  }
  // Multiply with move, count copies one step apart, each step from -> to.
  static bool DoMultiplyWith(int32_t count, Coord from, Coord to) {
    // The dialog procedure is a plain function pointer, so the lambda may not capture anything. A
    // static variable can be used in it without capture and carries the answer of the current
    // call.
    static MultiplySettings answer;
    answer = MultiplySettings{1, static_cast<int16_t>(count), 0.0, 0};
    SetXformDialogProcs(XformDialogProcs{[](MultiplySettings* s) {
                                           *s = answer;
                                           return true;
                                         },
                                         nullptr});
    // The points are queued before the command starts, since it takes them from the script while
    // it runs. The vector between them is one step: (3, 1) to (2, 1) shifts each copy by -1 in x.
    pointscript::Give(from);
    pointscript::Give(to);
    return DoXformMenuItem(29);
  }
  // Item 22 is the move the tests use; 23 turns and 29 multiplies. Both points are queued first,
  // as for the multiply command.
  static void Move(Coord from, Coord to, int16_t item) {
    pointscript::Give(from);
    pointscript::Give(to);
    ASSERT_TRUE(DoXformMenuItem(item));
  }

  pointscript::PlanInputWindow window_;
  // TearDown goes by sec_ to tell whether a scene was opened.
  WinRef plan_ = nullptr, sec_ = nullptr;
  // The first three are indexes in the plan's database and the two symbols are indexes in the
  // section's. Used with the wrong window in front, an index would name some other record or none.
  int32_t wall_ = 0, window_ind_ = 0, cut_ = 0, wallSy_ = 0, winSy_ = 0;
};

TEST_F(SectionEditsTest, TheSectionDirectionFollowsTheMarkerAndItsReversedFlag) {
  MakeScene();
  for (bool reversed : {false, true}) {
    InPlan([&] {
      // The flag is turned over in the marker's own record in the plan, while the section window
      // stays open, so the direction has to come from the marker at the time of the call.
      R<CutPlane>(kCutPlaneType, cut_)->bytes60[2] = reversed ? 1 : 0;
      UpdElemCheckSum(R<CutPlane>(kCutPlaneType, cut_), false);
    });
    const double len = 2.0;
    Coord v{}, d{};
    // The last argument receives the unit direction and the one before it the direction times the
    // length: with length 2 the pair is 1 and 2, or -1 and -2 when the marker is reversed.
    ASSERT_TRUE(GetSectionDir(sec_, &len, &v, &d));
    EXPECT_DOUBLE_EQ(d.x, reversed ? -1.0 : 1.0);
    EXPECT_DOUBLE_EQ(v.x, reversed ? -2.0 : 2.0);
    EXPECT_DOUBLE_EQ(v.y, 0.0);
  }
}

TEST_F(SectionEditsTest, DraggingAWallsSymbolAlongTheSectionMovesThePlanWallAndMarksItsWindowsSymbol) {
  MakeScene();
  ASSERT_EQ(AppendSelElem(kVirtSyType, wallSy_, 1), 0);
  const int32_t steps = StepCount();
  // The drag is +1 in x and 0 in y. Only the wall's symbol is selected, yet the window's symbol
  // has to go from 2.5 to 3.5 with it, and the plan wall's ends from 0 and 6 to 1 and 7.
  Move({1, 1}, {2, 1}, 22);
  EXPECT_EQ(StepCount(), steps + 1) << "one undo step";
  // The window's symbol followed its wall.
  std::vector<double> symbolX;
  for (int32_t s : LiveOf(kVirtSyType)) symbolX.push_back(R<VirtSy>(kVirtSyType, s)->pos.x);
  // The comparison depends on table order, with the wall's symbol before the window's, as
  // MakeScene adds them.
  EXPECT_EQ(symbolX, (std::vector<double>{1.0, 3.5}));
  InPlan([&] {
    const std::vector<int32_t> walls = LiveOf(kWallType);
    ASSERT_EQ(walls.size(), 1u);
    const Wall* w = R<Wall>(kWallType, walls[0]);
    EXPECT_DOUBLE_EQ(NodePos(w->begNode).x, 1.0);
    EXPECT_DOUBLE_EQ(NodePos(w->begNode).y, 1.0);
    EXPECT_DOUBLE_EQ(NodePos(w->endNode).x, 7.0);
    const std::vector<int32_t> windows = LiveOf(kWindType);
    ASSERT_EQ(windows.size(), 1u);
    // The window's position counts from the wall's beginning, so it stays 3 although the window
    // now lies at x 4 in the plan. Adding the drag to it as well would move the window twice.
    EXPECT_DOUBLE_EQ(R<Wind>(kWindType, windows[0])->pos, 3.0) << "the window keeps its place in the wall";
  });
  // Undo gives the plan wall back.
  DoUndoRedo(-1, &CurUndoLog().position);
  InPlan([&] {
    // The old record is live again under its old index, which is why wall_ can be used here
    // without a search.
    ASSERT_GT(State(kWallType, wall_), 0);
    EXPECT_DOUBLE_EQ(NodePos(R<Wall>(kWallType, wall_)->begNode).x, 0.0);
  });
}

TEST_F(SectionEditsTest, ASymbolDraggedUpwardsRaisesThePlanElementWithoutMovingItInPlan) {
  MakeScene();
  ASSERT_EQ(AppendSelElem(kVirtSyType, winSy_, 1), 0);
  // The drag has no part along the section line and 0.5 upwards, so the window keeps its place in
  // the wall and its sill goes from 0.9 to 1.4.
  Move({3, 1}, {3, 1.5}, 22);
  InPlan([&] {
    const std::vector<int32_t> windows = LiveOf(kWindType);
    ASSERT_EQ(windows.size(), 1u);
    const Wind* o = R<Wind>(kWindType, windows[0]);
    EXPECT_DOUBLE_EQ(o->pos, 3.0);
    EXPECT_NEAR(o->sillHeight, 1.4, 1e-9);
  });
}

TEST_F(SectionEditsTest, TwoCopiesOfAWallsSymbolBeepAndChangeNothing) {
  MakeScene();
  ASSERT_EQ(AppendSelElem(kVirtSyType, wallSy_, 1), 0);
  tb::ResetSysBeepCount();
  const int32_t steps = StepCount();
  // The menu command returns true although the edit is refused. The refusal shows in the beep and
  // in the unchanged step count, records and wall position.
  ASSERT_TRUE(DoMultiplyWith(2, {1, 1}, {2, 1}));
  EXPECT_EQ(StepCount(), steps) << "no undo step is left";
  EXPECT_GE(tb::GetSysBeepCount(), 1);
  EXPECT_EQ(LiveOf(kVirtSyType).size(), 2u);
  InPlan([&] {
    EXPECT_EQ(LiveOf(kWallType).size(), 1u);
    EXPECT_EQ(LiveOf(kWindType).size(), 1u);
    EXPECT_DOUBLE_EQ(NodePos(R<Wall>(kWallType, wall_)->begNode).x, 0.0);
  });
}

TEST_F(SectionEditsTest, TwoCopiesOfAWindowsSymbolMakeTwoPlanWindowsThatTheCopiedSymbolsStandFor) {
  MakeScene();
  ASSERT_EQ(AppendSelElem(kVirtSyType, winSy_, 1), 0);
  // Each copy lies one further to the left: from 3 the new windows come to 2 and 1. At 1 the
  // window still spans 0.5 to 1.5, inside the wall.
  ASSERT_TRUE(DoMultiplyWith(2, {3, 1}, {2, 1}));
  std::vector<int32_t> standFor;
  for (int32_t s : LiveOf(kVirtSyType)) {
    // The ids are gathered while the section is in front, because these symbol records cannot be
    // reached from within InPlan.
    if (R<VirtSy>(kVirtSyType, s)->vsTypeCode == kWindType) standFor.push_back(R<VirtSy>(kVirtSyType, s)->vsElemInd);
  }
  ASSERT_EQ(standFor.size(), 3u);
  InPlan([&] {
    const std::vector<int32_t> windows = LiveOf(kWindType);
    ASSERT_EQ(windows.size(), 3u);
    std::vector<double> pos;
    for (int32_t w : windows) pos.push_back(R<Wind>(kWindType, w)->pos);
    std::sort(pos.begin(), pos.end());
    EXPECT_EQ(pos, (std::vector<double>{1.0, 2.0, 3.0}));
    // Each symbol stands for a window of its own.
    std::vector<int32_t> ids;
    for (int32_t w : windows) ids.push_back(GetElemRec(kWindType, w)->unId);
    std::sort(ids.begin(), ids.end());
    std::sort(standFor.begin(), standFor.end());
    // Equal sorted lists show a one to one match. Copies that all kept the unId of the first
    // window would also give three symbols, but three equal ids.
    EXPECT_EQ(ids, standFor);
  });
}

TEST_F(SectionEditsTest, AResizedWindowSymbolResizesThePlanWindow) {
  struct Case {
    const char* what;
    // The box the symbol has after the resize. Its middle and width give the window's position and
    // width, its lower edge the sill: 2.5 to 3.7 is 1.2 wide with its middle at 3.1, and 1.0 to
    // 2.1 is 1.1 high with the sill at 1.0.
    Box3D resized;
    double width, pos, height, sill;
  };
  const Case cases[] = {
      {"right edge 0.2 m out", {2.5, 0.9, 3.7, 2.1, 0, 0}, 1.2, 3.1, 1.2, 0.9},
      {"left edge 0.2 m out", {2.3, 0.9, 3.5, 2.1, 0, 0}, 1.2, 2.9, 1.2, 0.9},
      {"bottom edge 0.1 m up", {2.5, 1.0, 3.5, 2.1, 0, 0}, 1.0, 3.0, 1.1, 1.0},
      {"top edge 0.1 m up", {2.5, 0.9, 3.5, 2.2, 0, 0}, 1.0, 3.0, 1.3, 0.9},
  };
  MakeScene();
  for (const Case& c : cases) {
    // The resized state is a second symbol of the same window, and the function is handed the old
    // and the new one. winSy_ keeps its first box through all cases, so the plan window has to
    // match that box again before the next one.
    const int32_t resized = AddSymbol(kWindType, R<VirtSy>(kVirtSyType, winSy_)->vsElemInd, c.resized);
    ASSERT_TRUE(ResizeOpeningFromSection(winSy_, resized)) << c.what;
    InPlan([&] {
      const std::vector<int32_t> windows = LiveOf(kWindType);
      ASSERT_EQ(windows.size(), 1u) << c.what;
      Wind* o = R<Wind>(kWindType, windows[0]);
      EXPECT_NEAR(o->width, c.width, 1e-9) << c.what;
      EXPECT_NEAR(o->pos, c.pos, 1e-9) << c.what;
      EXPECT_NEAR(o->height, c.height, 1e-9) << c.what;
      EXPECT_NEAR(o->sillHeight, c.sill, 1e-9) << c.what;
      // Back to the start for the next case.
      o->width = 1.0;
      o->pos = 3;
      o->height = 1.2;
      o->sillHeight = 0.9;
      UpdElemCheckSum(o, false);
    });
    // Taken away so that the next case does not start with a leftover symbol of the same window.
    RmveVirtSy(resized);
  }
}

TEST_F(SectionEditsTest, AResizeThatIsAMoveOrOfAMirroredSymbolOrAcrossTheWallIsRefused) {
  MakeScene();
  const int32_t unId = R<VirtSy>(kVirtSyType, winSy_)->vsElemInd;
  // Both pairs of edges shift by 0.1 and the size stays 1.0 by 1.2, so this is a move and not a
  // resize.
  const int32_t moved = AddSymbol(kWindType, unId, {2.6, 1.0, 3.6, 2.2, 0, 0});
  EXPECT_FALSE(ResizeOpeningFromSection(winSy_, moved));
  // The box is the one accepted as "right edge 0.2 m out" in the test above, so the mirror flag
  // alone accounts for the refusal.
  const int32_t mirrored = AddSymbol(kWindType, unId, {2.5, 0.9, 3.7, 2.1, 0, 0});
  R<VirtSy>(kVirtSyType, mirrored)->mirror = 1;
  EXPECT_FALSE(ResizeOpeningFromSection(winSy_, mirrored));
  // A section across the wall: the marker turned to run along y.
  InPlan([&] {
    CutPlane* c = R<CutPlane>(kCutPlaneType, cut_);
    // The marker now runs from (0, 0) to (0, 10) while the wall runs along x. A width seen in such
    // a section says nothing about the window's extent along its wall.
    c->pts[1] = Coord{0, 10};
    UpdElemCheckSum(c, false);
  });
  const int32_t wider = AddSymbol(kWindType, unId, {2.5, 0.9, 3.7, 2.1, 0, 0});
  EXPECT_FALSE(ResizeOpeningFromSection(winSy_, wider));
  // Read at the original index after the three refusals, so a change made by one of them before it
  // gave up would show here.
  InPlan([&] { EXPECT_DOUBLE_EQ(R<Wind>(kWindType, window_ind_)->width, 1.0); });
}

TEST_F(SectionEditsTest, TheImageOfASymbolIsNotMadeAgainWhileTheSectionCannotBeRecut) {
  MakeScene();
  const Box3D before = R<VirtSy>(kVirtSyType, wallSy_)->box3D;
  const int recuts = gModelBuilds;
  // The recut is tried once and fails. The symbol must then keep its box exactly, which the byte
  // comparison checks without a tolerance.
  EXPECT_FALSE(UpdateWith3DEngine(wallSy_));
  EXPECT_EQ(gModelBuilds, recuts + 1);
  EXPECT_EQ(std::memcmp(&R<VirtSy>(kVirtSyType, wallSy_)->box3D, &before, sizeof before), 0);
}

TEST_F(SectionEditsTest, DeletingAWallsSymbolDeletesThePlanWallWithItsWindowAndTheWindowsSymbol) {
  MakeScene();
  ASSERT_EQ(AppendSelElem(kVirtSyType, wallSy_, 1), 0);
  // Only the wall's symbol is selected. The deletion reaches the plan wall, from there its window,
  // and comes back to the section for the window's symbol. A negative state marks a record that is
  // removed but kept for Undo.
  DeleteSelection();
  EXPECT_LT(State(kVirtSyType, wallSy_), 0);
  EXPECT_LT(State(kVirtSyType, winSy_), 0) << "the window's symbol goes with its wall";
  InPlan([&] {
    EXPECT_LT(State(kWallType, wall_), 0);
    EXPECT_LT(State(kWindType, window_ind_), 0);
  });
}

TEST_F(SectionEditsTest, TheInfoBoxLayerOnTwoSymbolsOfOneWallChangesTheWallOnceAndRenewsBothSymbols) {
  const int16_t layer = AddLayer(0);
  MakeScene();
  // Stands for the same wall through the same unId, with a box from 3 to 4 above the first symbol.
  const int32_t second = AddSymbol(kWallType, R<VirtSy>(kVirtSyType, wallSy_)->vsElemInd, {0, 3, 6, 4, 0, 0});
  ASSERT_EQ(AppendSelElem(kVirtSyType, wallSy_, 1), 0);
  ASSERT_EQ(AppendSelElem(kVirtSyType, second, 1), 0);
  int32_t wallsBefore = 0;
  // This count includes removed records, so it grows by one for each replacement. Two symbols of
  // one wall must add one wall record, not two.
  InPlan([&] { wallsBefore = GetElemCount(kWallType, nullptr, false); });
  SettingsOverride ovr{};
  ovr.setLayer = true;
  ovr.layer = layer;
  const int32_t steps = StepCount();
  ApplySelSettings(kVirtSyChangeCode, 3, 2, 2, 1, &ovr);
  EXPECT_EQ(StepCount(), steps + 1);
  InPlan([&] {
    EXPECT_EQ(GetElemCount(kWallType, nullptr, false), wallsBefore + 1) << "one new wall record";
    const std::vector<int32_t> walls = LiveOf(kWallType);
    ASSERT_EQ(walls.size(), 1u);
    EXPECT_EQ(GetElemRec(kWallType, walls[0])->layer, layer);
  });
  EXPECT_LT(State(kVirtSyType, wallSy_), 0);
  EXPECT_LT(State(kVirtSyType, second), 0);
  int32_t renewed = 0;
  for (int32_t s : LiveOf(kVirtSyType)) {
    // The live symbols include the one of the window, which this check passes over.
    if (R<VirtSy>(kVirtSyType, s)->vsTypeCode != kWallType) continue;
    ++renewed;
    EXPECT_EQ(R<VirtSy>(kVirtSyType, s)->head.layer, layer);
  }
  EXPECT_EQ(renewed, 2);
  EXPECT_GE(gModelBuilds, 1) << "the recut was asked for and failed";
}

TEST_F(SectionEditsTest, APenAndLayerChangeOnAWallSymbolRenewsTheSymbolsOfItsOpeningsToo) {
  const int16_t layer = AddLayer(0);
  MakeScene();
  ASSERT_EQ(AppendSelElem(kVirtSyType, wallSy_, 1), 0);
  // The change covers the openings too, so the symbol of the window is replaced although it was
  // not selected.
  ApplyPenLayerChange(5, layer, true, false, kPenChanged | kLayerChanged | kOpeningsChanged);
  InPlan([&] {
    const std::vector<int32_t> walls = LiveOf(kWallType);
    ASSERT_EQ(walls.size(), 1u);
    // The state of a live record is also its pen, which is why a state above 0 means live and why
    // the new pen is read here.
    EXPECT_EQ(GetElemRec(kWallType, walls[0])->state, 5);
    EXPECT_EQ(GetElemRec(kWallType, walls[0])->layer, layer);
  });
  EXPECT_LT(State(kVirtSyType, wallSy_), 0);
  EXPECT_LT(State(kVirtSyType, winSy_), 0) << "the window's symbol is renewed with its wall's";
  for (int32_t s : LiveOf(kVirtSyType)) EXPECT_EQ(R<VirtSy>(kVirtSyType, s)->head.layer, layer);
  // Two symbols are live again, so the old ones were replaced and not just added to.
  EXPECT_EQ(LiveOf(kVirtSyType).size(), 2u);
}

TEST_F(SectionEditsTest, TheInfoBoxTopAndBottomOfASlabsSymbolSetTheSlabAndScaleAndMoveTheSymbol) {
  // The slab is made before MakeScene so that it goes into the plan's database and gets its check
  // sum from StampAll.
  const int32_t slab = AddElem(kCeilType);
  Ceil* c = R<Ceil>(kCeilType, slab);
  c->poly.poly = AddPolyBlock(5, 0, 0);
  c->poly.pointCount = 5;
  c->poly.contourCount = 1;
  // The elevation is that of the slab's top above its story, and the thickness goes down from
  // there: 2.5 less 0.3 puts the underside at 2.2, which is where the symbol's box begins.
  c->elev = 2.5;
  c->thick = 0.3;
  c->head.story = CurStoryInfo().current;
  const double level = GetStoryLevel(c->head.story);
  const int32_t slabId = c->head.unId;
  MakeScene();
  const int32_t sy = AddSymbol(kCeilType, slabId, {0, level + 2.2, 6, level + 2.5, 0, 0});
  ASSERT_EQ(AppendSelElem(kVirtSyType, sy, 1), 0);
  SettingsOverride ovr{};
  ovr.setTop = true;
  // The Info box gives absolute heights, so the story's level is added. Top 3.0 and bottom 2.8
  // above the story make an elevation of 3.0 and a thickness of 0.2.
  ovr.top = level + 3.0;
  ovr.setBottom = true;
  ovr.bottom = level + 2.8;
  ApplySelSettings(kVirtSyChangeCode, 9, 1, 1, 1, &ovr);
  InPlan([&] {
    const std::vector<int32_t> slabs = LiveOf(kCeilType);
    ASSERT_EQ(slabs.size(), 1u);
    EXPECT_NEAR(R<Ceil>(kCeilType, slabs[0])->elev, 3.0, 1e-9);
    EXPECT_NEAR(R<Ceil>(kCeilType, slabs[0])->thick, 0.2, 1e-9);
  });
  EXPECT_LT(State(kVirtSyType, sy), 0);
  bool found = false;
  for (int32_t s : LiveOf(kVirtSyType)) {
    const VirtSy* v = R<VirtSy>(kVirtSyType, s);
    if (v->vsTypeCode != kCeilType) continue;
    found = true;
    EXPECT_NEAR(v->pos.y, level + 2.8, 1e-9) << "the symbol follows the slab's underside";
    EXPECT_NEAR(v->sizeY, 0.2, 1e-9) << "and its thickness";
  }
  // Without this flag the loop would pass when no slab symbol is live at all.
  EXPECT_TRUE(found);
}

// An image for a symbol in the section's record heap: a line in pen and a fill in fillPen with fill,
// framed in pen; its box is box.
int32_t AddImage(uint8_t pen, uint8_t fillPen, int16_t fill, Box box);

// A new pen on a wall's symbol: the plan wall takes it, and the renewed symbol shows it in a copy of
// its image (line and frame in the wall's new pen, the fill in its new fill pen); the old symbol's
// image stays as it was for Undo, and no recut is asked for.
TEST_F(SectionEditsTest, APenChangeOnAWallSymbolSubstitutesThePensInACopyOfItsImage) {
  MakeScene();
  int32_t oldPen = 0, oldFillPen = 0;
  InPlan([&] {
    R<Wall>(kWallType, wall_)->fillPen = 4;
    UpdElemCheckSum(GetElemRec(kWallType, wall_), false);
    oldPen = State(kWallType, wall_);
    oldFillPen = R<Wall>(kWallType, wall_)->fillPen;
  });
  // The image is made with the wall's present pens because a substitution changes just the parts
  // that have the old pen. With other pens in it nothing would be replaced.
  const int32_t image = AddImage(static_cast<uint8_t>(oldPen), static_cast<uint8_t>(oldFillPen), 7, {0, 0, 6, 3});
  R<VirtSy>(kVirtSyType, wallSy_)->symbImage = image;
  UpdElemCheckSum(GetElemRec(kVirtSyType, wallSy_), false);
  ASSERT_EQ(AppendSelElem(kVirtSyType, wallSy_, 1), 0);
  const int recuts = gModelBuilds;
  ApplyPenLayerChange(9, 0, false, false, kPenChanged);
  int32_t newPen = 0, newFillPen = 0;
  InPlan([&] {
    const std::vector<int32_t> walls = LiveOf(kWallType);
    ASSERT_EQ(walls.size(), 1u);
    newPen = State(kWallType, walls[0]);
    newFillPen = R<Wall>(kWallType, walls[0])->fillPen;
  });
  EXPECT_EQ(newPen, 9);
  // The new look comes from a copy of the existing image, so the counter must not move.
  EXPECT_EQ(gModelBuilds, recuts) << "a pen and layer change cuts nothing";
  EXPECT_LT(State(kVirtSyType, wallSy_), 0);
  int32_t size = 0;
  const char* old = GetSymbImMemoData(image, &size);
  ASSERT_NE(old, nullptr);
  // The pen is byte 5 of the line record, which follows the header: four bytes of length, one of
  // kind, then the pen.
  EXPECT_EQ(static_cast<uint8_t>(old[kSym2DHeaderSize + 5]), oldPen) << "the old image is left as it was";
  int32_t renewed = 0;
  for (int32_t sy : LiveOf(kVirtSyType)) {
    const VirtSy* v = R<VirtSy>(kVirtSyType, sy);
    if (v->vsTypeCode != kWallType) continue;
    ++renewed;
    // A shared image would change the old symbol as well, and Undo would then bring that symbol
    // back with the new pens.
    ASSERT_NE(v->symbImage, image) << "the renewed symbol has an image of its own";
    const char* data = GetSymbImMemoData(v->symbImage, &size);
    ASSERT_NE(data, nullptr);
    Sym2DFillRec f;
    // The fill record follows the 40 bytes of the line. It is copied out because a position in a
    // byte buffer need not be aligned for the struct.
    std::memcpy(&f, data + kSym2DHeaderSize + 40, sizeof f);
    EXPECT_EQ(static_cast<uint8_t>(data[kSym2DHeaderSize + 5]), newPen);
    EXPECT_EQ(f.pen100, newPen);
    EXPECT_EQ(f.pen, newFillPen);
    EXPECT_EQ(f.field104, 7);
  }
  EXPECT_EQ(renewed, 1);
}

// The Info box's top and bottom on a wall's symbol: the recut fails, so the renewed symbol is the old
// image scaled to the wall's new height (against the image's own height) and moved by the change
// of its bottom, and the symbol of the wall's window moves with it.
TEST_F(SectionEditsTest, ANewHeightAndBottomOfAWallScaleAndMoveItsSymbolAndItsWindowsSymbol) {
  MakeScene();
  double level = 0.0, oldBottom = 0.0;
  InPlan([&] {
    level = GetStoryLevel(GetElemRec(kWallType, wall_)->story);
    oldBottom = R<Wall>(kWallType, wall_)->bottom;
  });
  VirtSy* w = R<VirtSy>(kVirtSyType, wallSy_);
  w->symbImage = AddImage(1, 1, 7, {0, 0, 6, 3});
  w->sizeY = 1.0;
  // The heights are copied now, because the command replaces both symbol records.
  const double wallY = w->pos.y, winY = R<VirtSy>(kVirtSyType, winSy_)->pos.y;
  UpdElemCheckSum(w, false);
  ASSERT_EQ(AppendSelElem(kVirtSyType, wallSy_, 1), 0);
  SettingsOverride ovr{};
  ovr.setTop = true;
  // The wall's own bottom is part of both values, so the test does not depend on what it was: from
  // +0.5 to +4.5 gives a height of 4.0 and a bottom 0.5 higher.
  ovr.top = level + oldBottom + 4.5;
  ovr.setBottom = true;
  ovr.bottom = level + oldBottom + 0.5;
  const int recuts = gModelBuilds;
  ApplySelSettings(kVirtSyChangeCode, 3, 1, 1, 1, &ovr);
  double height = 0.0, bottom = 0.0;
  InPlan([&] {
    const std::vector<int32_t> walls = LiveOf(kWallType);
    ASSERT_EQ(walls.size(), 1u);
    height = R<Wall>(kWallType, walls[0])->height;
    bottom = R<Wall>(kWallType, walls[0])->bottom;
  });
  EXPECT_NEAR(bottom, oldBottom + 0.5, 1e-9);
  EXPECT_NEAR(height, 4.0, 1e-9);
  EXPECT_EQ(gModelBuilds, recuts + 1);
  EXPECT_LT(State(kVirtSyType, wallSy_), 0);
  EXPECT_LT(State(kVirtSyType, winSy_), 0) << "the window's symbol is renewed to move with its wall";
  int wallSymbols = 0, windowSymbols = 0;
  for (int32_t sy : LiveOf(kVirtSyType)) {
    const VirtSy* v = R<VirtSy>(kVirtSyType, sy);
    if (v->vsTypeCode == kWallType) {
      ++wallSymbols;
      // The image is 3 high, from its box, and the wall is now 4, so the factor is 4/3.
      EXPECT_NEAR(v->sizeY, 4.0 / 3.0, 1e-9) << "the new height over the image's own height";
      EXPECT_NEAR(v->pos.y, wallY + 0.5, 1e-9);
    } else if (v->vsTypeCode == kWindType) {
      ++windowSymbols;
      EXPECT_NEAR(v->pos.y, winY + 0.5, 1e-9);
    }
  }
  EXPECT_EQ(wallSymbols, 1);
  EXPECT_EQ(windowSymbols, 1);
}

TEST_F(SectionEditsTest, TheSymbolsTakePartOnlyInWhatThePlanCanFollow) {
  MakeScene();
  // Added with the section in front, so it is an element of the section itself and has nothing
  // behind it in the plan.
  const int32_t line = AddLineAt({0, 4}, {1, 4});
  struct Case {
    const char* what;
    bool withLine;
    std::vector<int32_t> symbols;
    XformKind kind;
    int32_t copies;
    bool inPlace;
    bool allowed;
    bool symbolsKept;
  };
  const int32_t wall = wallSy_, win = winSy_;
  // With other elements selected the command is allowed, and the symbols drop out unless it is a
  // move in place. With symbols alone, a move in place is allowed, copies are allowed for window
  // symbols only, and a rotation or mirror is refused. A refusal also clears the symbols' flags.
  const Case cases[] = {
      {"others besides: a move in place", true, {wall}, kXformMove, 1, true, true, true},
      {"others besides: a move with copies", true, {wall}, kXformMove, 3, false, true, false},
      {"others besides: a single copy", true, {win}, kXformMove, 1, false, true, false},
      {"others besides: a rotation", true, {wall}, kXformRotate, 1, true, true, false},
      {"others besides: a mirror", true, {win}, kXformMirror, 1, true, true, false},
      {"a window's symbol alone in place", false, {win}, kXformMove, 1, true, true, true},
      {"a window's symbol alone with copies", false, {win}, kXformMove, 3, false, true, true},
      {"a window's symbol alone turned", false, {win}, kXformRotate, 1, true, false, false},
      {"a window's symbol alone mirrored", false, {win}, kXformMirror, 1, true, false, false},
      {"a wall's symbol alone in place", false, {wall}, kXformMove, 1, true, true, true},
      {"a wall's symbol alone with copies", false, {wall}, kXformMove, 3, false, false, false},
      {"a wall's symbol alone copied once", false, {wall}, kXformMove, 1, false, false, false},
      {"a wall's symbol alone turned", false, {wall}, kXformRotate, 1, true, false, false},
      {"both symbols with copies", false, {wall, win}, kXformMove, 3, false, false, false},
      {"no symbol: a rotation", true, {}, kXformRotate, 1, true, true, true},
  };
  for (const Case& c : cases) {
    ClearSelList();
    if (c.withLine) {
      ASSERT_EQ(AppendSelElem(kLineType, line, 1), 0) << c.what;
    }
    for (int32_t sy : c.symbols) {
      ASSERT_EQ(AppendSelElem(kVirtSyType, sy, 1), 0) << c.what;
    }
    // Each case gets its own set of flags, filled from the selection list and disposed of at the
    // end of the loop, because CheckVirtSySel clears flags and would spoil the next case.
    ASSERT_EQ(NewSelFlags(), 0) << c.what;
    ASSERT_TRUE(SelListToFlags(true, false, false, false)) << c.what;
    bool openings = false;
    // True needs at least one symbol and nothing else selected, so the empty selection of the last
    // case gives false.
    EXPECT_EQ(OnlyVirtSySel(&openings), !c.withLine && !c.symbols.empty()) << c.what;
    bool onlyWindows = !c.symbols.empty();
    for (int32_t sy : c.symbols) onlyWindows = onlyWindows && sy == win;
    // The output tells whether the selected symbols are all of openings, whatever the return
    // value: a line together with the window's symbol gives false but sets it.
    EXPECT_EQ(openings, onlyWindows) << c.what;
    // The kind of transformation is read from this shared state, while the copies and the in-place
    // flag are passed as arguments.
    CurEditXform().kind = c.kind;
    EXPECT_EQ(CheckVirtSySel(c.copies, c.inPlace), c.allowed) << c.what;
    for (int32_t sy : c.symbols) {
      EXPECT_EQ(Flagged(kVirtSyType, sy), c.symbolsKept) << c.what;
    }
    if (c.withLine) {
      EXPECT_TRUE(Flagged(kLineType, line)) << c.what << ": the other elements stay";
    }
    DisposeSelFlags();
  }
  // Put back so that no transformation seems to be under way after the test.
  CurEditXform().kind = kXformNone;
  ClearSelList();
}

TEST_F(SectionEditsTest, ALineTurnsInTheSectionWhileTheSymbolSelectedWithItStays) {
  MakeScene();
  const int32_t line = AddLineAt({1, 4}, {2, 4});
  ASSERT_EQ(AppendSelElem(kLineType, line, 1), 0);
  ASSERT_EQ(AppendSelElem(kVirtSyType, wallSy_, 1), 0);
  tb::ResetSysBeepCount();
  const int32_t steps = StepCount();
  // A quarter turn about (1, 4): from (2, 4) to (1, 5).
  pointscript::Give(Coord{1, 4});
  pointscript::Give(Coord{2, 4});
  pointscript::Give(Coord{1, 5});
  ASSERT_TRUE(DoXformMenuItem(23));
  // An empty queue shows that the rotation took its three points, so it was not refused at the
  // start.
  EXPECT_TRUE(pointscript::Pending().empty());
  pointscript::Pending().clear();
  EXPECT_EQ(tb::GetSysBeepCount(), 0);
  EXPECT_EQ(StepCount(), steps + 1);
  std::vector<Line> lines;
  for (int32_t i : LiveOf(kLineType)) lines.push_back(*R<Line>(kLineType, i));
  ASSERT_EQ(lines.size(), 1u);
  // The line begins at the centre of the turn, so that end stays and the other goes from (2, 4) to
  // (1, 5).
  EXPECT_NEAR(lines[0].beg.x, 1.0, 1e-9);
  EXPECT_NEAR(lines[0].beg.y, 4.0, 1e-9);
  EXPECT_NEAR(lines[0].end.x, 1.0, 1e-9);
  EXPECT_NEAR(lines[0].end.y, 5.0, 1e-9);
  // The wall's symbol and the plan wall behind it did not turn.
  std::vector<double> symbolX;
  for (int32_t s : LiveOf(kVirtSyType)) symbolX.push_back(R<VirtSy>(kVirtSyType, s)->pos.x);
  EXPECT_EQ(symbolX, (std::vector<double>{0.0, 2.5}));
  InPlan([&] {
    // The same index is still the live one, so the wall was not even replaced by an equal record.
    EXPECT_EQ(LiveOf(kWallType), std::vector<int32_t>{wall_});
    EXPECT_DOUBLE_EQ(NodePos(R<Wall>(kWallType, wall_)->endNode).x, 6.0);
  });
}

TEST_F(SectionEditsTest, ARotationOfAWindowsSymbolAloneBeepsAndChangesNothing) {
  MakeScene();
  ASSERT_EQ(AppendSelElem(kVirtSyType, winSy_, 1), 0);
  tb::ResetSysBeepCount();
  const int32_t steps = StepCount();
  pointscript::Give(Coord{3, 1});
  pointscript::Give(Coord{4, 1});
  pointscript::Give(Coord{3, 2});
  ASSERT_TRUE(DoXformMenuItem(23));
  // The check comes before the point input, so the three points are left in the queue. They are
  // cleared next, as a later test would otherwise take them as its own.
  EXPECT_EQ(pointscript::Pending().size(), 3u) << "no point is asked";
  pointscript::Pending().clear();
  EXPECT_EQ(tb::GetSysBeepCount(), 1);
  EXPECT_EQ(StepCount(), steps) << "no undo step is left";
  EXPECT_DOUBLE_EQ(R<VirtSy>(kVirtSyType, winSy_)->pos.x, 2.5);
  InPlan([&] { EXPECT_DOUBLE_EQ(R<Wind>(kWindType, window_ind_)->pos, 3.0); });
}

TEST_F(SectionEditsTest, InjectingIntoASymbolBeeps) {
  MakeScene();
  tb::ResetSysBeepCount();
  // With neither an override nor other settings passed, the call is refused with a single beep.
  EXPECT_FALSE(ChVirtSySettings(0, 0, wallSy_, nullptr, nullptr));
  EXPECT_EQ(tb::GetSysBeepCount(), 1);
}

// A symbol image: the header, a line, a fill and the end.
std::vector<char> MakeImage(uint8_t linePen, uint8_t fillPen, uint8_t framePen, int16_t fill) {
  // The buffer starts as zeros and the parts are copied to fixed offsets: the line right after the
  // header and the fill 40 bytes further. The tests read the pens back from these same offsets.
  std::vector<char> data(kSym2DHeaderSize + 40 + sizeof(Sym2DFillRec) + kSym2DEndSize, 0);
  Sym2DHeader h{};
  h.headerLength = kSym2DHeaderSize;
  std::memcpy(data.data(), &h, sizeof h);
  // Only the head of the line is filled in. Its length of 40 is what leads a walk through the
  // records to the fill.
  Sym2DRecHead line{40, kSym2DLine, linePen};
  std::memcpy(data.data() + kSym2DHeaderSize, &line, sizeof line);
  Sym2DFillRec f{};
  f.length = sizeof f;
  f.kind = kSym2DFill;
  f.pen = fillPen;
  f.pen100 = framePen;
  f.field104 = fill;
  std::memcpy(data.data() + kSym2DHeaderSize + 40, &f, sizeof f);
  return data;
}

int32_t AddImage(uint8_t pen, uint8_t fillPen, int16_t fill, Box box) {
  std::vector<char> data = MakeImage(pen, fillPen, pen, fill);
  Sym2DEndRec end{kSym2DEndSize, kSym2DEnd, {0, 0, 0}};
  data.insert(data.end(), reinterpret_cast<const char*>(&end), reinterpret_cast<const char*>(&end) + sizeof end);
  // The header is read back, given the box and written again, which keeps the header length that
  // MakeImage put there.
  Sym2DHeader h;
  std::memcpy(&h, data.data(), sizeof h);
  h.box[0] = box.xMin;
  h.box[1] = box.yMin;
  h.box[2] = box.xMax;
  h.box[3] = box.yMax;
  std::memcpy(data.data(), &h, sizeof h);
  tb::Handle hdl = tb::NewHandle(static_cast<int32_t>(data.size()));
  std::memcpy(*hdl, data.data(), data.size());
  const int32_t block = NewSymbImMemoInd();
  EXPECT_TRUE(PutSymbImMemo(block, &hdl));
  // The store gets the address of the handle and may set it to null on taking it over. Whatever is
  // still in hdl afterwards belongs to this function and is released here.
  if (hdl != nullptr) tb::DisposeHandle(hdl);
  return block;
}

TEST(SymbImPensTest, PensFillPensAndFillsAreSubstitutedAsAsked) {
  struct Case {
    const char* what;
    // The first three values are the pen, fill pen and fill to look for, and the last three what
    // replaces them. A -1 leaves that part alone, and a pen of 0 matches any pen.
    SymbImPens pens;
    uint8_t line, fillPen, frame;
    int16_t fill;
  };
  // The image starts with line pen 3, fill pen 4, frame pen 3 and fill 7.
  const Case cases[] = {
      {"pen 3 -> 9: the line and the frame", {3, -1, -1, 9, 0, 0}, 9, 4, 9, 7},
      {"pen 2 -> 9: nothing has pen 2", {2, -1, -1, 9, 0, 0}, 3, 4, 3, 7},
      {"any pen -> 9", {0, -1, -1, 9, 0, 0}, 9, 4, 9, 7},
      {"fill pen 4 -> 6", {-1, 4, -1, 0, 6, 0}, 3, 6, 3, 7},
      {"fill 7 -> 255", {-1, -1, 7, 0, 0, 255}, 3, 4, 3, 255},
      {"fill 8 -> 255: not this fill", {-1, -1, 8, 0, 0, 255}, 3, 4, 3, 7},
  };
  for (const Case& c : cases) {
    // The substitution writes into the buffer itself, so each case needs a fresh image.
    std::vector<char> data = MakeImage(3, 4, 3, 7);
    ReplSymbImPens(data.data(), static_cast<int32_t>(data.size()), c.pens);
    Sym2DFillRec f;
    std::memcpy(&f, data.data() + kSym2DHeaderSize + 40, sizeof f);
    EXPECT_EQ(static_cast<uint8_t>(data[kSym2DHeaderSize + 5]), c.line) << c.what;
    EXPECT_EQ(f.pen, c.fillPen) << c.what;
    // The frame of the fill follows the line's pen and not the fill pen: pen 3 to 9 changes the
    // line and the frame and leaves fill pen 4.
    EXPECT_EQ(f.pen100, c.frame) << c.what;
    EXPECT_EQ(f.field104, c.fill) << c.what;
  }
}

TEST(SymbImPensTest, ADamagedImageStopsTheWalkWithoutWritingOutsideIt) {
  struct Case {
    const char* what;
    int32_t lineLength;
  };
  const Case cases[] = {{"length 0", 0}, {"negative length", -8}, {"below the head", 4}, {"past the end", 100000}};
  for (const Case& c : cases) {
    std::vector<char> data = MakeImage(3, 4, 3, 7);
    // Overwrites the length at the start of the line record. A walk steps by this value, so 0
    // would keep it on the spot, -8 would take it backwards and 100000 past the buffer.
    std::memcpy(data.data() + kSym2DHeaderSize, &c.lineLength, 4);
    const std::vector<char> before = data;
    ReplSymbImPens(data.data(), static_cast<int32_t>(data.size()), SymbImPens{0, 0, 0, 9, 9, 9});
    // The whole buffer is compared. The fill behind the damaged line must stay too, since its
    // position can no longer be worked out from the line's length.
    EXPECT_EQ(data, before) << c.what << ": the walk stops at the damaged record";
  }
  // A fill record shorter than its fixed part is passed over.
  std::vector<char> data = MakeImage(3, 4, 3, 7);
  // Enough for a record head but less than the fill struct, so the pen fields at its later offsets
  // would not lie inside the record.
  const int32_t shortFill = 16;
  std::memcpy(data.data() + kSym2DHeaderSize + 40, &shortFill, 4);
  ReplSymbImPens(data.data(), static_cast<int32_t>(data.size()), SymbImPens{0, 0, 0, 9, 9, 9});
  Sym2DFillRec f;
  std::memcpy(&f, data.data() + kSym2DHeaderSize + 40, sizeof f);
  EXPECT_EQ(f.pen, 4);
  EXPECT_EQ(static_cast<uint8_t>(data[kSym2DHeaderSize + 5]), 9) << "the line before it still changes";
  // An image shorter than its header is left alone.
  ReplSymbImPens(data.data(), 20, SymbImPens{0, 0, 0, 1, 1, 1});
}

}  // namespace

}  // namespace section_edits_test
