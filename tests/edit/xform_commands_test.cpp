// The transform commands of the Edit menu, with their point inputs given by the scripted input: the
// selection moved, mirrored, rotated and multiplied as one undo step that undo takes back byte for
// byte, and the inputs and selections that change nothing.

#include <gtest/gtest.h>

#include <cmath>
#include <cstddef>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "base/handle_utils.h"
#include "base/memory_blocks.h"
#include "database/elem_links.h"
#include "database/record_layouts.h"
#include "database/record_store.h"
#include "database/selection.h"
#include "database/stories.h"
#include "database/undo_log.h"
#include "edit/edit_xform.h"
#include "edit/undo_redo.h"
#include "edit/resize_command.h"
#include "edit/xform_commands.h"
#include "database/heap_blocks.h"
#include "database/record_heap.h"
#include "base/story_lookups.h"
#include "base/text_measure.h"
#include "edit/xform_selection.h"
#include "edit/xform_sel_tests.h"
#include "geom/wall_geometry.h"
#include "geom/elem_record_fields.h"
#include "tools/wall_make.h"
#include "database/edit_rights.h"
#include "platform/toolbox/memory.h"
#include "platform/toolbox/misc.h"
#include "shell/app/editor_installs.h"
#include "tools/point_script.h"
#include "undo_redo_fixture.h"
#include "windows/section_windows.h"
#include "windows/window_updates.h"

namespace xform_commands_test {

namespace {

// Runs the plan transform commands through DoXformMenuItem and compares the resulting records with
// what the geometry predicts. A test builds records, writes fields directly, recomputes the
// checksums, selects elements, queues points with pointscript::Give and then issues the menu item
// that takes those points in order. A moved wall, for one, is replaced by a new record while the
// old one stays in the table with a negative state, so results are read from records whose state
// is above zero. Undo and redo are judged by comparing raw record bytes. Later tests call the
// group reference, roof side block and outline feedback functions directly.
constexpr double kPi = 3.14159265358979323846;

class XformCommandsTest : public DbOpsFixture {
 protected:
  void SetUp() override {
    DbOpsFixture::SetUp();
    window_.Open(1);
    // The multiply settings are global, so values left by an earlier test would otherwise carry
    // over into this one.
    ResetMultiplySettings();
  }
  // The fault hook goes first: a failed ASSERT can leave a test while the hook is still installed,
  // and the memory calls made during teardown would then fail as well. The base class comes last
  // because the window and the current transform were set up on top of it.
  void TearDown() override {
    tb::SetMemFaultHook(nullptr);
    InstallEditorHooks();  // the program's dialogs back in place of the test's answers
    window_.Close();
    ClearEditXform();
    DbOpsFixture::TearDown();
  }
  // The first argument is the direction, -1 back and 1 forward. The log's own position is handed
  // over by address, so an Undo followed by a Redo works on the same place in the log.
  static void Undo() { DoUndoRedo(-1, &CurUndoLog().position); }
  static void Redo() { DoUndoRedo(1, &CurUndoLog().position); }
  // The names of the steps in the log, oldest first.
  static std::vector<int32_t> StepNames() {
    std::vector<int32_t> out;
    // The scan runs over the log's whole count, not up to its position, so steps that were undone
    // but could still be redone are listed too. A step has many entries; taking just its begin
    // entry gives one name per step.
    for (int32_t i = 0; i < CurUndoLog().count; ++i) {
      UndoEntry e{};
      if (GetUndoEntry(i, &e) && e.code == kStepBegCode) out.push_back(e.cmdId);
    }
    return out;
  }
  // The bytes of every record of every table, by type.
  using Records = std::vector<std::vector<char>>;
  static Records TakeRecords() {
    Records out;
    // Slot 0 of the outer vector belongs to kFirstElemType, so type t lies at t - kFirstElemType.
    // Record indexes start at 1. The state is not looked at, so deleted records are included,
    // which is what lets a diff notice a record that came back with other bytes. Polygon and side
    // blocks lie outside the tables and are not part of the snapshot.
    for (ElemTypeCode t = kFirstElemType; t <= kLastElemType; ++t) {
      std::vector<char> bytes;
      const int32_t size = GetElemRecSize(t);
      for (int32_t i = 1; i <= GetElemCount(t, nullptr, false); ++i) {
        const char* r = reinterpret_cast<const char*>(GetElemRec(t, i));
        bytes.insert(bytes.end(), r, r + size);
      }
      out.push_back(bytes);
    }
    return out;
  }
  // The records that existed at the first take are the same bytes in the second (tables may have
  // grown since).
  static std::string OldRecordsDiff(const Records& before, const Records& now) {
    std::string out;
    for (size_t k = 0; k < before.size(); ++k) {
      const size_t size = static_cast<size_t>(GetElemRecSize(static_cast<ElemTypeCode>(kFirstElemType + k)));
      // The loop is bounded by the earlier snapshot, so records added since then are ignored,
      // while a table that has become shorter counts as a difference.
      for (size_t b = 0; b < before[k].size(); ++b) {
        if (b >= now[k].size() || before[k][b] != now[k][b]) {
          // The byte offset is turned back into a record number and a place within it. With
          // records of 100 bytes, offset 250 gives record 250 / 100 + 1 = 3, byte 50. The break
          // after it limits the report to the first difference of a type, which keeps the message
          // short.
          out += "type " + std::to_string(kFirstElemType + k) + " record " + std::to_string(b / size + 1) + " byte " +
                 std::to_string(b % size) + "; ";
          break;
        }
      }
    }
    return out;
  }
  // The live records of a type.
  template <class T>
  static std::vector<T> Live(ElemTypeCode type) {
    // The records are returned as copies in table order. They stay valid when a later command
    // changes or grows the table, and tests that expect the source element before its copies rely
    // on this order.
    std::vector<T> out;
    for (int32_t i = 1; i <= GetElemCount(type, nullptr, false); ++i) {
      if (State(type, i) > 0) out.push_back(*R<T>(type, i));
    }
    return out;
  }
  // A wall holds the indexes of its two end nodes, so its position has to be read through the node
  // table.
  static Coord NodePos(int32_t node) { return R<Node>(kNodeType, node)->pos; }

  pointscript::PlanInputWindow window_;
};

TEST_F(XformCommandsTest, MovedWallsTakeTheirOpeningsAndLabelsAndUndoGivesThemBack) {
  const int32_t a = AddWallAt({0, 0}, {5, 0});
  const int32_t b = AddWallAt({0, 3}, {5, 3});
  // Both walls run from x = 0 to x = 5 at a constant y, so the x component of their unit direction
  // is (5 - 0) / 5 = 1.
  R<Wall>(kWallType, a)->dirX = 1;
  R<Wall>(kWallType, b)->dirX = 1;
  const int32_t door = AddOpening(a, 1);
  R<Wind>(kDoorType, door)->pos = 2;
  R<Wind>(kDoorType, door)->width = 0.9;
  UpdElemCheckSum(R<Wind>(kDoorType, door), false);
  const int32_t doorLabel = R<Wind>(kDoorType, door)->label;
  // The label points at (2, 0), the spot on the wall where the door sits. After a move by (1, 0)
  // it has to point at x = 3, although the door's own pos stays 2.
  R<Label>(kLabelType, doorLabel)->pointerPt1 = Coord{2, 0};
  UpdElemCheckSum(R<Label>(kLabelType, doorLabel), false);
  ASSERT_EQ(AppendSelElem(kWallType, a, 1), 0);
  ASSERT_EQ(AppendSelElem(kWallType, b, 1), 0);
  // The builders set fields directly: the checksums are made right once, as stored records have them.
  for (ElemTypeCode t = kFirstElemType; t <= kLastElemType; ++t) {
    for (int32_t i = 1; i <= GetElemCount(t, nullptr, false); ++i) UpdElemCheckSum(GetElemRec(t, i), false);
  }
  // The snapshot is taken after the checksums and the selection are in place, so a later
  // difference can come from the command or its undo and not from the setup.
  const Records before = TakeRecords();
  const std::vector<int32_t> stepsBefore = StepNames();

  pointscript::Give(Coord{0, 0});
  // The move vector is the second point less the first, here (1, 0). The wall ends at x = 0 and x
  // = 5 therefore go to 1 and 6.
  pointscript::Give(Coord{1, 0});
  ASSERT_TRUE(DoXformMenuItem(22));

  const std::vector<Wall> walls = Live<Wall>(kWallType);
  ASSERT_EQ(walls.size(), 2u);
  for (const Wall& w : walls) {
    EXPECT_EQ(NodePos(w.begNode).x, 1.0);
    EXPECT_EQ(NodePos(w.endNode).x, 6.0);
  }
  EXPECT_LT(State(kWallType, a), 0) << "the old records are removed undoably";
  const std::vector<Wind> doors = Live<Wind>(kDoorType);
  ASSERT_EQ(doors.size(), 1u);
  // An opening's pos is measured along its wall. The wall's nodes carry the movement, so adding
  // the vector here too would shift the door twice.
  EXPECT_EQ(doors[0].pos, 2.0) << "openings keep their place along the wall";
  ASSERT_GT(doors[0].label, 0);
  EXPECT_EQ(R<Label>(kLabelType, doors[0].label)->pointerPt1.x, 3.0) << "the label moved with it";
  std::vector<int32_t> steps = StepNames();
  // Two walls, a door and a label are renewed, yet the log gains exactly one step, so a single
  // Undo takes back the whole command.
  ASSERT_EQ(steps.size(), stepsBefore.size() + 1);
  EXPECT_EQ(steps.back(), 1002);
  EXPECT_EQ(CurEditXform().kind, kXformNone);

  // This second snapshot is the reference for Redo. It holds the old walls as removed and the new
  // ones as live, and Redo has to reproduce both.
  const Records moved = TakeRecords();
  Undo();
  EXPECT_EQ(OldRecordsDiff(before, TakeRecords()), "");
  EXPECT_EQ(Live<Wall>(kWallType).size(), 2u);
  EXPECT_GT(State(kWallType, a), 0);
  Redo();
  EXPECT_EQ(OldRecordsDiff(moved, TakeRecords()), "");
  EXPECT_LT(State(kWallType, a), 0);
}

TEST_F(XformCommandsTest, InputsAndSelectionsThatChangeNothing) {
  const int32_t a = AddWallAt({0, 0}, {5, 0});
  const int32_t line = AddLineAt({0, 1}, {2, 1});
  struct Case {
    const char* what;
    bool select;
    int16_t item;
    std::vector<Coord> points;
  };
  // The first axis is 0.00005 long, too short to give a direction. An empty point list stands for
  // a cancelled input. The expected outcome is the same in the three cases, so the table holds no
  // result column.
  const Case cases[] = {
      {"a mirror axis shorter than the tolerance", true, 24, {{1, 1}, {1.00005, 1}}},
      {"nothing selected", false, 22, {{0, 0}, {1, 0}}},
      {"a cancelled reference point", true, 22, {}},
  };
  for (const Case& c : cases) {
    // The loop reuses one database, so the selection of the case before is dropped first. Without
    // this the case with nothing selected would still have the wall and the line selected.
    ClearSelList();
    if (c.select) {
      ASSERT_EQ(AppendSelElem(kWallType, a, 1), 0);
      ASSERT_EQ(AppendSelElem(kLineType, line, 1), 0);
    }
    const DbSnapshot before = TakeSnapshot();
    for (const Coord& p : c.points) pointscript::Give(p);
    if (c.points.empty()) pointscript::Cancel();
    // The command returns true even though nothing is transformed, so the return value does not
    // tell whether there was an effect. The snapshot comparison after it does.
    ASSERT_TRUE(DoXformMenuItem(c.item)) << c.what;
    EXPECT_EQ(SnapshotDiff(before, TakeSnapshot(), true), "") << c.what;
    // A command that stops early may leave its points unread. They are dropped here, or the next
    // case would take them as its own input.
    pointscript::Pending().clear();
  }
}

TEST_F(XformCommandsTest, MirrorAndRotateInPlace) {
  const int32_t line = AddLineAt({1, 0}, {3, 0});
  ASSERT_EQ(AppendSelElem(kLineType, line, 1), 0);
  // Mirror about the vertical through the origin.
  pointscript::Give(Coord{0, 0});
  // The axis runs from (0, 0) to (0, 1), so mirroring negates x and keeps y. The line's ends at x
  // = 1 and x = 3 become -1 and -3 without changing places.
  pointscript::Give(Coord{0, 1});
  ASSERT_TRUE(DoXformMenuItem(24));
  std::vector<Line> lines = Live<Line>(kLineType);
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_NEAR(lines[0].beg.x, -1.0, 1e-12);
  EXPECT_NEAR(lines[0].end.x, -3.0, 1e-12);
  EXPECT_EQ(StepNames().back(), 1004);
  // A quarter turn about the origin: the direction (1, 0) turned to (0, 1).
  pointscript::Give(Coord{0, 0});
  // A rotation takes three points: the centre, a start and an end. The line now begins at (-1, 0),
  // and a quarter turn sends (x, y) to (-y, x), which gives (0, -1). Nothing is selected again
  // before this command, so it works on the selection that the mirroring left behind.
  pointscript::Give(Coord{1, 0});
  pointscript::Give(Coord{0, 1});
  ASSERT_TRUE(DoXformMenuItem(23));
  lines = Live<Line>(kLineType);
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_NEAR(lines[0].beg.x, 0.0, 1e-12);
  EXPECT_NEAR(lines[0].beg.y, -1.0, 1e-12);
  EXPECT_EQ(StepNames().back(), 1003);
}

TEST_F(XformCommandsTest, MultiplyMakesCopiesAlongTheWayOrAround) {
  const int32_t line = AddLineAt({1, 0}, {2, 0});
  ASSERT_EQ(AppendSelElem(kLineType, line, 1), 0);
  // The variable is static so that the lambda below can read it without a capture. It can then be
  // given new settings between two commands while the same dialog procedure stays installed.
  static MultiplySettings answer;
  // The procedure takes the place of the multiply dialog: it fills in the settings and returns
  // true, as if the user had accepted them. TearDown installs the program's own procedures again.
  SetXformDialogProcs(XformDialogProcs{[](MultiplySettings* s) {
                                         *s = answer;
                                         return true;
                                       },
                                       nullptr});
  // Move, 5 copies, distributed over 10 m: copies every 2 m.
  answer = MultiplySettings{1, 5, 0.0, 1};
  pointscript::Give(Coord{0, 0});
  pointscript::Give(Coord{10, 0});
  ASSERT_TRUE(DoXformMenuItem(29));
  std::vector<double> xs;
  for (const Line& l : Live<Line>(kLineType)) xs.push_back(l.beg.x);
  // The distance of 10 is divided by 5 copies, a step of 2. The source line begins at x = 1, so
  // the copies begin at 3, 5, 7, 9 and 11, and the source itself is the first entry.
  EXPECT_EQ(xs, (std::vector<double>{1, 3, 5, 7, 9, 11}));
  EXPECT_EQ(StepNames().back(), 1007);
  Undo();
  EXPECT_EQ(Live<Line>(kLineType).size(), 1u);
  ClearSelList();
  // The undo has removed the copies, so the source line is selected explicitly again instead of
  // relying on what the selection holds after the undo.
  ASSERT_EQ(AppendSelElem(kLineType, line, 1), 0);

  // Rotate, 4 copies, distributed, angle 0: a full turn in quarters.
  answer = MultiplySettings{2, 4, 0.0, 1};
  pointscript::Give(Coord{0, 0});
  pointscript::Give(Coord{1, 0});
  // The start and end points are the same, so the drawn angle is 0. Distributed over a full turn,
  // four copies stand 90 degrees apart.
  pointscript::Give(Coord{1, 0});
  ASSERT_TRUE(DoXformMenuItem(29));
  std::vector<Line> lines = Live<Line>(kLineType);
  // Four copies and the source make five lines. The fourth copy has turned 360 degrees and lies
  // exactly on the source, which is why the first and last expected points are equal.
  ASSERT_EQ(lines.size(), 5u);
  const Coord expect[] = {{1, 0}, {0, 1}, {-1, 0}, {0, -1}, {1, 0}};
  for (size_t k = 0; k < lines.size(); ++k) {
    EXPECT_NEAR(lines[k].beg.x, expect[k].x, 1e-9) << k;
    EXPECT_NEAR(lines[k].beg.y, expect[k].y, 1e-9) << k;
  }
  EXPECT_EQ(StepNames().back(), 1008);
}

TEST_F(XformCommandsTest, AMemoryFailureInTheThirdCopyLeavesNoCopies) {
  const int32_t line = AddLineAt({1, 0}, {2, 0});
  ASSERT_EQ(AppendSelElem(kLineType, line, 1), 0);
  SetXformDialogProcs(XformDialogProcs{[](MultiplySettings* s) {
                                         *s = MultiplySettings{1, 5, 0.0, 0};
                                         return true;
                                       },
                                       nullptr});
  const size_t steps = StepNames().size();
  // The line table is filled up to two records below its capacity, so that the third copy has to
  // grow it; that growth fails.
  tb::Handle block = nullptr;
  int32_t count = 0, recSize = 0;
  ASSERT_TRUE(GetElemTableView(kLineType, &block, &count, &recSize));
  while (GetHdlSize(block) / recSize - GetElemCount(kLineType, nullptr, false) > 2) AddLineAt({5, 5}, {6, 6});
  // The filling loop adds records, so the handle is asked for once more before its size is taken
  // as the limit.
  ASSERT_TRUE(GetElemTableView(kLineType, &block, &count, &recSize));
  // Static for the same reason as the dialog answers: the hook reads it without a capture.
  static int64_t full;
  full = GetHdlSize(block);
  tb::SetMemFaultHook([](tb::MemCall call, tb::Size size) {
    // The fault is aimed at the line table alone. It strikes a handle request larger than the
    // present table, by at most 100000 bytes, whose size is a whole number of Line records.
    // Smaller requests go through, so the command gets as far as the third copy before it fails.
    return (call == tb::MemCall::kSetHandleSize || call == tb::MemCall::kNewHandle) && size > full &&
                   size <= full + 100000 && size % static_cast<int64_t>(sizeof(Line)) == 0
               ? tb::MemFault::kFail
               : tb::MemFault::kNone;
  });
  // The count includes the filler lines that brought the table close to its capacity, so it is
  // taken after they were added and not compared with a fixed number.
  const size_t linesBefore = Live<Line>(kLineType).size();
  pointscript::Give(Coord{0, 0});
  pointscript::Give(Coord{1, 0});
  ASSERT_TRUE(DoXformMenuItem(29));
  // The hook is removed before the checks, so that reading the results cannot run into the
  // simulated failure.
  tb::SetMemFaultHook(nullptr);
  // The first two copies fitted into the table and were made. An unchanged count means that they
  // were taken back as well, not merely that the third was missing.
  EXPECT_EQ(Live<Line>(kLineType).size(), linesBefore);
  EXPECT_EQ(StepNames().size(), steps) << "no step left to redo";
  // A position equal to the count means that no entries lie beyond it. If the abandoned step had
  // stayed there, a Redo would bring back half of the copies.
  EXPECT_EQ(CurUndoLog().count, CurUndoLog().position);
}

TEST_F(XformCommandsTest, MirroredWallsObjectsAndOpenings) {
  const int32_t wall = AddWallAt({0, 1}, {5, 1});
  Wall* w = R<Wall>(kWallType, wall);
  w->dirX = 1;
  w->thick = 0.3;
  w->skinOrder = 0;
  w->offset = 0;
  const int32_t door = AddOpening(wall, 1);
  R<Wind>(kDoorType, door)->pos = 2;
  R<Wind>(kDoorType, door)->width = 0.9;
  const int32_t obj = AddElem(kSymbType);
  Symb* o = R<Symb>(kSymbType, obj);
  o->kind = 3;
  o->pos = Coord{2, 2};
  o->angle = 0.5;
  for (ElemTypeCode t = kFirstElemType; t <= kLastElemType; ++t) {
    for (int32_t i = 1; i <= GetElemCount(t, nullptr, false); ++i) UpdElemCheckSum(GetElemRec(t, i), false);
  }
  ASSERT_EQ(AppendSelElem(kWallType, wall, 1), 0);
  ASSERT_EQ(AppendSelElem(kSymbType, obj, 1), 0);
  // Mirror about the x axis.
  pointscript::Give(Coord{0, 0});
  // The axis lies along x, so y changes its sign and x stays. The wall at y = 1 goes to y = -1 and
  // the object at (2, 2) to (2, -2).
  pointscript::Give(Coord{1, 0});
  ASSERT_TRUE(DoXformMenuItem(24));
  const std::vector<Wall> walls = Live<Wall>(kWallType);
  ASSERT_EQ(walls.size(), 1u);
  EXPECT_EQ(NodePos(walls[0].begNode).x, 0.0) << "a straight wall keeps its begin and end";
  EXPECT_EQ(NodePos(walls[0].begNode).y, -1.0);
  EXPECT_EQ(NodePos(walls[0].endNode).x, 5.0);
  EXPECT_EQ(walls[0].skinOrder, 1) << "the reference line goes to the other face";
  const std::vector<Wind> doors = Live<Wind>(kDoorType);
  ASSERT_EQ(doors.size(), 1u);
  // The flags are read by their byte offsets within the record. A field inserted ahead of byte 99
  // in Wind would break these checks even though the command still worked.
  const uint8_t* bytes = reinterpret_cast<const uint8_t*>(&doors[0]);
  EXPECT_EQ(bytes[96], 1) << "mirror flag";
  EXPECT_EQ(bytes[97], 1) << "side flag";
  EXPECT_EQ(bytes[99], 1) << "reveal side flag";
  const std::vector<Symb> objs = Live<Symb>(kSymbType);
  ASSERT_EQ(objs.size(), 1u);
  // The axis angle is 0, so the angle of 0.5 becomes 0 - 0.5 + pi, about 2.64. The half turn
  // belongs to the formula together with the mirror flag checked next; leaving out either one
  // would show the object facing the wrong way.
  EXPECT_NEAR(objs[0].angle, 2 * 0.0 - 0.5 + kPi + 0.0, 1e-12) << "2 x axis - angle + pi";
  EXPECT_EQ(objs[0].mirror, 1);
  EXPECT_NEAR(objs[0].pos.y, -2.0, 1e-12);
}

TEST_F(XformCommandsTest, ADoorLinkedToItselfInADamagedChainIsMirroredOnce) {
  // Another wall's door fills the table beside the one whose chain names itself.
  const int32_t other = AddWallAt({0, 5}, {5, 5});
  // This second door matters for the test: with two records in the table, a walk bounded only by
  // the table's record count would take the self-linked door twice. With one record such a bound
  // would hide the loop.
  AddOpening(other, 1);
  const int32_t wall = AddWallAt({0, 1}, {5, 1});
  Wall* w = R<Wall>(kWallType, wall);
  w->dirX = 1;
  w->thick = 0.3;
  w->skinOrder = 0;
  w->offset = 0;
  const int32_t door = AddOpening(wall, 1);
  R<Wind>(kDoorType, door)->pos = 2;
  R<Wind>(kDoorType, door)->width = 0.9;
  // The link is damaged by hand: following it from the door leads to the door itself and not to
  // the 0 that ends a chain.
  R<Wind>(kDoorType, door)->nextLink = door;
  for (ElemTypeCode t = kFirstElemType; t <= kLastElemType; ++t) {
    for (int32_t i = 1; i <= GetElemCount(t, nullptr, false); ++i) UpdElemCheckSum(GetElemRec(t, i), false);
  }
  ASSERT_EQ(AppendSelElem(kWallType, wall, 1), 0);
  pointscript::Give(Coord{0, 0});
  pointscript::Give(Coord{1, 0});
  ASSERT_TRUE(DoXformMenuItem(24));
  // The mirrored wall holds one door, flipped once.
  int32_t mirrored = 0;
  // The mirrored wall is found by its place, since its index is not known beforehand. Only the
  // selected wall, at y = 1, is mirrored to y = -1; the other one stays at y = 5.
  for (int32_t i = 1; i <= GetElemCount(kWallType, nullptr, false); ++i) {
    const Wall* r = R<Wall>(kWallType, i);
    if (r->head.state > 0 && NodePos(r->begNode).y == -1.0) mirrored = i;
  }
  ASSERT_NE(mirrored, 0);
  const int32_t copy = R<Wall>(kWallType, mirrored)->firstDoor;
  ASSERT_GE(copy, 1);
  // The copy's chain is written properly and ends with 0, so the damage in the source is not
  // handed on to the new wall.
  EXPECT_EQ(R<Wind>(kDoorType, copy)->nextLink, 0) << "one door in the chain";
  // The two live doors are the one in the other wall and the single mirrored copy. The self-linked
  // source door is removed with its wall.
  EXPECT_EQ(Live<Wind>(kDoorType).size(), 2u);
  const uint8_t* bytes = reinterpret_cast<const uint8_t*>(R<Wind>(kDoorType, copy));
  EXPECT_EQ(bytes[96], 1) << "mirror flag";
  EXPECT_EQ(bytes[97], 1) << "side flag";
  EXPECT_EQ(bytes[99], 1) << "reveal side flag";
}

TEST_F(XformCommandsTest, TwoDoorsWhoseChainLoopsBackAreMirroredOnceEach) {
  // Another wall's door fills the table beside the two whose chain runs from the second back to the
  // first.
  const int32_t other = AddWallAt({0, 5}, {5, 5});
  // The table now holds three doors while the looping chain has two. A walk bounded by the table's
  // count alone would come round to the first door and copy it a second time.
  AddOpening(other, 1);
  const int32_t wall = AddWallAt({0, 1}, {5, 1});
  Wall* w = R<Wall>(kWallType, wall);
  w->dirX = 1;
  w->thick = 0.3;
  w->skinOrder = 0;
  w->offset = 0;
  const int32_t a = AddOpening(wall, 1);
  const int32_t b = AddOpening(wall, 1);
  R<Wind>(kDoorType, a)->pos = 1;
  R<Wind>(kDoorType, b)->pos = 3;
  for (int32_t d : {a, b}) R<Wind>(kDoorType, d)->width = 0.9;
  R<Wall>(kWallType, wall)->firstDoor = a;
  R<Wind>(kDoorType, a)->nextLink = b;
  // The second door leads back to the first, so neither link ends the chain. Comparing a door with
  // just its own link would not notice this, unlike in the test before.
  R<Wind>(kDoorType, b)->nextLink = a;
  for (ElemTypeCode t = kFirstElemType; t <= kLastElemType; ++t) {
    for (int32_t i = 1; i <= GetElemCount(t, nullptr, false); ++i) UpdElemCheckSum(GetElemRec(t, i), false);
  }
  ASSERT_EQ(AppendSelElem(kWallType, wall, 1), 0);
  pointscript::Give(Coord{0, 0});
  pointscript::Give(Coord{1, 0});
  ASSERT_TRUE(DoXformMenuItem(24));
  int32_t mirrored = 0;
  for (int32_t i = 1; i <= GetElemCount(kWallType, nullptr, false); ++i) {
    const Wall* r = R<Wall>(kWallType, i);
    if (r->head.state > 0 && NodePos(r->begNode).y == -1.0) mirrored = i;
  }
  ASSERT_NE(mirrored, 0);
  // The mirrored wall's chain holds the two doors once each and ends.
  std::vector<double> places;
  // The limit of ten ends the walk even if the copied chain looped, so a failure shows as a wrong
  // count and not as a test that hangs.
  for (int32_t d = R<Wall>(kWallType, mirrored)->firstDoor; d > 0 && places.size() < 10;
       d = R<Wind>(kDoorType, d)->nextLink) {
    places.push_back(R<Wind>(kDoorType, d)->pos);
  }
  EXPECT_EQ(places.size(), 2u);
  // One door belongs to the other wall and two are the mirrored copies.
  EXPECT_EQ(Live<Wind>(kDoorType).size(), 3u);
}

TEST_F(XformCommandsTest, AMirroredWall2RunsFromItsOldEndWithItsDoorAndGable) {
  Wall2 rec{};
  rec.head.state = 1;
  rec.head.story = GetCurStory();
  rec.head.layer = 1;
  // The two ends differ in thickness and offset on purpose. With equal values, a wall whose ends
  // were not exchanged would look the same as a correct one.
  rec.begThick = 0.2;
  rec.endThick = 0.4;
  rec.begOffset = -0.2;
  rec.endOffset = -0.4;
  rec.forwardFlag = 1;
  rec.outlineKind = 1;
  // These three fields number corners of the four-cornered outline. When the corners run the other
  // way, corner k becomes 4 - k for the numbers used here: 3 turns into 1 and 1 into 3.
  rec.refFaceVertex = 3;
  rec.faceVertex1 = 3;
  rec.faceVertex2 = 1;
  const Coord p1{0, 1}, p2{5, 1};
  const int32_t w2 = NewWall2Rec(&rec, &p1, &p2);
  ASSERT_GT(w2, 0);
  // A door and a gable made on a helper wall and handed over to the Wall2.
  const int32_t helper = AddWallAt({0, 10}, {5, 10});
  const int32_t door = AddOpening(helper, 1);
  const int32_t gable = AddGable(helper);
  R<Wall2>(kWall2Type, w2)->firstDoor = door;
  R<Wall2>(kWall2Type, w2)->firstGable = gable;
  // The helper's chain heads are cleared, because the door and the gable would otherwise hang on
  // two walls at once and their owner links could match only one of them.
  R<Wall>(kWallType, helper)->firstDoor = R<Wall>(kWallType, helper)->firstGable = 0;
  // An opening in a Wall2 names its owner by the negated index; the gable's prevLink below does
  // the same. A positive value here would lead to the Wall table and a different record.
  R<Wind>(kDoorType, door)->ownerLink = -w2;
  R<Wind>(kDoorType, door)->pos = 1;
  R<Wind>(kDoorType, door)->width = 0.9;
  Gable* g = R<Gable>(kGableType, gable);
  g->prevLink = -w2;
  // The first two components are the plane's parts along and across the wall, and 0.6 and 0.8 give
  // a unit length. Being different, they show which of them changes its sign.
  g->plane[0] = 0.6;
  g->plane[1] = 0.8;
  g->plane[3] = 2;
  for (ElemTypeCode t = kFirstElemType; t <= kLastElemType; ++t) {
    for (int32_t i = 1; i <= GetElemCount(t, nullptr, false); ++i) UpdElemCheckSum(GetElemRec(t, i), false);
  }
  ASSERT_EQ(AppendSelElem(kWall2Type, w2, 1), 0);
  // A refused edit right would leave the wall as it is and look like a failed mirroring. Checking
  // for 0 here tells the two apart.
  ASSERT_EQ(CheckElemEditRight(kWall2Type, w2, 1, 0), 0);
  const Records before = TakeRecords();
  // Mirror about the x axis.
  pointscript::Give(Coord{0, 0});
  pointscript::Give(Coord{1, 0});
  ASSERT_TRUE(DoXformMenuItem(24));
  const std::vector<Wall2> walls = Live<Wall2>(kWall2Type);
  ASSERT_EQ(walls.size(), 1u);
  const Wall2& w = walls[0];
  // Mirroring alone gives a wall from (0, -1) to (5, -1). The Wall2 is then also turned round, so
  // it begins at (5, -1) and ends at (0, -1). An ordinary straight wall keeps its begin and end
  // instead.
  EXPECT_EQ(w.begC.x, 5.0);
  EXPECT_EQ(w.begC.y, -1.0);
  EXPECT_EQ(w.endC.x, 0.0);
  EXPECT_EQ(w.begThick, 0.4) << "the thick end is the mirror image of the thick end";
  // The offsets change ends along with the thicknesses: the old begin offset of -0.2 is now found
  // at the end.
  EXPECT_EQ(w.endOffset, -0.2);
  EXPECT_EQ(w.forwardFlag, 0);
  EXPECT_EQ(w.refFaceVertex, 1) << "the outline's points run the other way";
  EXPECT_EQ(w.faceVertex1, 1);
  EXPECT_EQ(w.faceVertex2, 3);
  // The outline is the mirror image, its corners in reversed order.
  std::vector<Coord> pts;
  std::vector<int32_t> ends;
  std::vector<PolyArc> arcs;
  ASSERT_TRUE(ReadPolyMemo(w.baseOutline.poly, &pts, &ends, &arcs));
  // The six entries are an unused entry 0, four corners and a closing point that repeats the first
  // corner. That is why entries 5 and 1 are compared below.
  ASSERT_EQ(pts.size(), 6u);
  for (const Coord& c : pts) EXPECT_LE(c.y, 0.0);
  EXPECT_EQ(pts[5].x, pts[1].x);
  // The door keeps its place on the mirrored wall: 1 m from the old begin is 4 m from the new one,
  // and it is mirrored.
  const std::vector<Wind> doors = Live<Wind>(kDoorType);
  ASSERT_EQ(doors.size(), 1u);
  EXPECT_NEAR(doors[0].pos, 4.0, 1e-12);
  EXPECT_EQ(reinterpret_cast<const uint8_t*>(&doors[0])[96], 1) << "mirror flag";
  // In the test with the ordinary wall the side flag becomes 1. Here the wall's direction is
  // reversed as well, and the flag stays 0.
  EXPECT_EQ(reinterpret_cast<const uint8_t*>(&doors[0])[97], 0) << "side flag";
  // The gable plane in the reversed frame: the along component and the offset change, the across one
  // keeps its sign (mirror and reversal both turn it).
  const std::vector<Gable> gables = Live<Gable>(kGableType);
  ASSERT_EQ(gables.size(), 1u);
  EXPECT_NEAR(gables[0].plane[0], -0.6, 1e-12);
  EXPECT_NEAR(gables[0].plane[1], 0.8, 1e-12);
  // Take the plane as 0.6 along + 0.8 across = 2. On a wall of length 5 the old distance is 5 less
  // the new one, so the equation becomes -0.6 along + 0.8 across = 2 - 3, and the offset is -1.
  EXPECT_NEAR(gables[0].plane[3], 2 - 0.6 * 5, 1e-12);
  EXPECT_EQ(StepNames().back(), 1004);
  Undo();
  EXPECT_EQ(OldRecordsDiff(before, TakeRecords()), "");
}

// A square polygon block (0 0)-(4 4) moved by (x, y), its first edge an arc of angle arc.
int32_t AddSquareBlock(double x, double y, double arc) {
  // Entry 0 is a filler, as point numbers start at 1. The square takes points 1 to 5, where point
  // 5 repeats point 1 to close the contour, so a square counts as five points.
  const Coord pts[6] = {{0, 0}, {x, y}, {x + 4, y}, {x + 4, y + 4}, {x, y + 4}, {x, y}};
  // A contour k covers the points from ends[k] + 1 to ends[k + 1]. With 0 and 5 the single contour
  // runs from point 1 to point 5.
  const int32_t ends[2] = {0, 5};
  // The arc names points 1 and 2, the ends of the square's first edge, and the angle between them.
  const PolyArc arcs[1] = {{1, 2, arc}};
  const int32_t block = NewPolyMemoInd();
  // Without an arc the pointer is null and the count is 0, so the two agree. EXPECT is used
  // because ASSERT cannot return from a function that gives back a value.
  EXPECT_TRUE(WritePolyMemoFromPtrs(block, pts, ends, arc != 0 ? arcs : nullptr, 5, 1, arc != 0 ? 1 : 0));
  return block;
}

TEST_F(XformCommandsTest, SlabsRoofsAndFillsAreMirroredWithTheirLabelsAndUndoGivesThemBack) {
  const int32_t slab = AddElem(kCeilType);
  Ceil* c = R<Ceil>(kCeilType, slab);
  c->head.layer = 1;
  c->head.story = GetCurStory();
  c->poly.poly = AddSquareBlock(0, 1, 0);
  c->poly.pointCount = 5;
  c->poly.contourCount = 1;
  const int32_t label = AddElem(kLabelType);
  c->label = label;
  Label* l = R<Label>(kLabelType, label);
  // The slab and its label name each other, and the owner's type goes with the index. With one
  // direction missing, the label could not be found from the slab or traced back to it.
  l->owner = slab;
  l->ownerKind = kCeilType;
  l->pointerPt1 = Coord{1, 2};
  const int32_t roof = AddElem(kNewRoofType);
  NewRoof* r = R<NewRoof>(kNewRoofType, roof);
  r->head.layer = 1;
  r->head.story = GetCurStory();
  // The roof's first edge is an arc of 0.5, the one curved edge in this test, so that the change
  // of the arc's sign can be seen.
  r->poly.poly = AddSquareBlock(10, 1, 0.5);
  r->poly.pointCount = 5;
  r->poly.contourCount = 1;
  r->poly.arcCount = 1;
  r->pivotBeg = Coord{10, 1};
  r->pivotEnd = Coord{14, 1};
  const int32_t fill = AddElem(kHatchType);
  Hatch* h = R<Hatch>(kHatchType, fill);
  h->head.layer = 1;
  h->head.story = GetCurStory();
  h->poly.poly = AddSquareBlock(20, 1, 0);
  h->poly.pointCount = 5;
  h->poly.contourCount = 1;
  h->textPt = Coord{22, 3};
  h->value205 = 0.5;
  for (ElemTypeCode t = kFirstElemType; t <= kLastElemType; ++t) {
    for (int32_t i = 1; i <= GetElemCount(t, nullptr, false); ++i) UpdElemCheckSum(GetElemRec(t, i), false);
  }
  ASSERT_EQ(AppendSelElem(kCeilType, slab, 1), 0);
  ASSERT_EQ(AppendSelElem(kNewRoofType, roof, 1), 0);
  ASSERT_EQ(AppendSelElem(kHatchType, fill, 1), 0);
  const Records before = TakeRecords();
  // Mirror about the x axis.
  pointscript::Give(Coord{0, 0});
  pointscript::Give(Coord{1, 0});
  ASSERT_TRUE(DoXformMenuItem(24));
  auto points = [](int32_t poly) {
    std::vector<Coord> pts;
    std::vector<int32_t> ends;
    std::vector<PolyArc> arcs;
    EXPECT_TRUE(ReadPolyMemo(poly, &pts, &ends, &arcs));
    return std::make_pair(pts, arcs);
  };
  const std::vector<Ceil> slabs = Live<Ceil>(kCeilType);
  ASSERT_EQ(slabs.size(), 1u);
  const auto sp = points(slabs[0].poly.poly).first;
  ASSERT_EQ(sp.size(), 6u);
  // The square covers y from 1 to 5, so its mirror image covers -1 to -5. Points 1 and 3 are
  // opposite corners, and reversing the order of the contour would leave both of these values the
  // same.
  EXPECT_EQ(sp[1].y, -1.0);
  EXPECT_EQ(sp[3].y, -5.0);
  ASSERT_GT(slabs[0].label, 0);
  EXPECT_EQ(R<Label>(kLabelType, slabs[0].label)->pointerPt1.y, -2.0) << "the slab's label follows";
  const std::vector<NewRoof> roofs = Live<NewRoof>(kNewRoofType);
  ASSERT_EQ(roofs.size(), 1u);
  const auto rp = points(roofs[0].poly.poly);
  ASSERT_EQ(rp.second.size(), 1u);
  EXPECT_EQ(rp.second[0].arcAng, -0.5) << "a mirrored arc turns the other way";
  // The pivot line runs from x = 10 to x = 14. Mirroring in the x axis leaves x alone, so a begin
  // at 14 can only come from the exchange of its ends.
  EXPECT_EQ(roofs[0].pivotBeg.x, 14.0) << "the pivot line's ends exchange";
  EXPECT_EQ(roofs[0].pivotBeg.y, -1.0);
  EXPECT_EQ(roofs[0].pivotEnd.x, 10.0);
  const std::vector<Hatch> fills = Live<Hatch>(kHatchType);
  ASSERT_EQ(fills.size(), 1u);
  EXPECT_EQ(fills[0].textPt.y, -3.0);
  // The field is mirrored like an angle about an axis of angle 0: 0 - 0.5 = -0.5, brought into the
  // range of a full turn, gives about 5.78.
  EXPECT_NEAR(fills[0].value205, 2 * 3.14159265358979323846 - 0.5, 1e-12);
  // Point 2 was (24, 1) and is now at y = -1. Had the contour been reversed, this place would hold
  // the old point 4, (20, 5), and read -5, so the check also shows that the fill keeps its order
  // of points.
  EXPECT_EQ(points(fills[0].poly.poly).first[2].y, -1.0);
  EXPECT_EQ(StepNames().back(), 1004);
  Undo();
  EXPECT_EQ(OldRecordsDiff(before, TakeRecords()), "");
}

TEST_F(XformCommandsTest, OpeningsAloneFlipInTheirWallButAreNotCopiedTurned) {
  const int32_t wall = AddWallAt({0, 0}, {5, 0});
  R<Wall>(kWallType, wall)->dirX = 1;
  const int32_t wind = AddOpening(wall, 2);
  R<Wind>(kWindType, wind)->pos = 2;
  R<Wind>(kWindType, wind)->width = 1;
  for (ElemTypeCode t = kFirstElemType; t <= kLastElemType; ++t) {
    for (int32_t i = 1; i <= GetElemCount(t, nullptr, false); ++i) UpdElemCheckSum(GetElemRec(t, i), false);
  }
  ASSERT_EQ(AppendSelElem(kWindType, wind, 1), 0);
  // Rotated in place: no point is asked, the window turns round within its wall.
  ASSERT_TRUE(DoXformMenuItem(23));
  std::vector<Wind> winds = Live<Wind>(kWindType);
  ASSERT_EQ(winds.size(), 1u);
  const uint8_t* bytes = reinterpret_cast<const uint8_t*>(&winds[0]);
  // The window faces the other way while its pos of 2 stays, so it has been turned on the spot and
  // has not moved along the wall.
  EXPECT_EQ(bytes[97], 1);
  EXPECT_EQ(bytes[99], 1);
  EXPECT_EQ(winds[0].pos, 2.0);
  ASSERT_FALSE(StepNames().empty());
  EXPECT_EQ(StepNames().back(), 1003);
  // Rotated as copies: one beep and nothing changes.
  ClearSelList();
  // The turned window may have another index than before, so the live record is looked up by its
  // state and not through the index kept in wind.
  for (int32_t i = 1; i <= GetElemCount(kWindType, nullptr, false); ++i) {
    if (State(kWindType, i) > 0) { ASSERT_EQ(AppendSelElem(kWindType, i, 1), 0); }
  }
  const size_t steps = StepNames().size();
  const Records before = TakeRecords();
  // The counter is set to zero right before the command, so the single beep counted below belongs
  // to the refused copy.
  tb::ResetSysBeepCount();
  ASSERT_TRUE(DoXformMenuItem(26));
  EXPECT_EQ(tb::GetSysBeepCount(), 1);
  EXPECT_EQ(OldRecordsDiff(before, TakeRecords()), "");
  EXPECT_EQ(Live<Wind>(kWindType).size(), 1u);
  EXPECT_EQ(StepNames().size(), steps);
}

// The middle of a text block's box.
Coord WordMiddle(const Word& w) {
  TextBoxRec box{};
  CalcWordBox(&box, &w, false);
  // Corners 0 and 2 lie opposite each other, so their mean is the middle of the box however it is
  // turned. Unlike the anchor, which can move to another corner when the text is kept readable,
  // this point can be compared directly after a transformation.
  return Coord{(box.corners[0].x + box.corners[2].x) * 0.5, (box.corners[0].y + box.corners[2].y) * 0.5};
}

TEST_F(XformCommandsTest, TextsPicturesAndSectionLinesFollowTheTransformationAndUndoGivesThemBack) {
  const int32_t word = AddElem(kWordType);
  Word* w = R<Word>(kWordType, word);
  w->anchor = Coord{1, 1};
  w->blockWidth = 20;
  w->blockHeight = 5;
  w->anchorCode = 1;
  // The middle is kept as a value before the first command, since each later result is compared
  // with this first position and not with the result before it.
  const Coord wordMiddle = WordMiddle(*w);
  const int32_t pict = AddElem(kPictObjType);
  R<PictObj>(kPictObjType, pict)->anchor = Coord{1, 3};
  R<PictObj>(kPictObjType, pict)->corner = Coord{3, 4};
  const int32_t cut = AddElem(kCutPlaneType);
  CutPlane* c = R<CutPlane>(kCutPlaneType, cut);
  c->pointCount = 2;
  c->pts[0] = Coord{1, 5};
  c->pts[1] = Coord{4, 5};
  for (ElemTypeCode t = kFirstElemType; t <= kLastElemType; ++t) {
    for (int32_t i = 1; i <= GetElemCount(t, nullptr, false); ++i) UpdElemCheckSum(GetElemRec(t, i), false);
  }
  const Records before = TakeRecords();
  auto selectAll = [] {
    ClearSelList();
    for (ElemTypeCode t : {kWordType, kPictObjType, kCutPlaneType}) {
      for (int32_t i = 1; i <= GetElemCount(t, nullptr, false); ++i) {
        // Removed records stay in the table after a command, so the state is tested before
        // selecting. A failed ASSERT in here leaves the lambda but not the test.
        if (State(t, i) > 0) { ASSERT_EQ(AppendSelElem(t, i, 1), 0); }
      }
    }
  };
  selectAll();

  // Mirrored in the y axis: the text reads on from left to right in the mirrored box, the picture is
  // mirrored about its anchor, the section line looks to its other side.
  pointscript::Give(Coord{0, 0});
  pointscript::Give(Coord{0, 1});
  ASSERT_TRUE(DoXformMenuItem(24));
  std::vector<Word> words = Live<Word>(kWordType);
  ASSERT_EQ(words.size(), 1u);
  EXPECT_NEAR(words[0].angle, 0.0, 1e-9);
  EXPECT_NEAR(WordMiddle(words[0]).x, -wordMiddle.x, 1e-9);
  EXPECT_NEAR(WordMiddle(words[0]).y, wordMiddle.y, 1e-9);
  std::vector<PictObj> picts = Live<PictObj>(kPictObjType);
  ASSERT_EQ(picts.size(), 1u);
  EXPECT_EQ(picts[0].mirror, 1);
  EXPECT_NEAR(picts[0].anchor.x, -1.0, 1e-12);
  // An angle of 0 and one of a whole turn look the same, so full turns are taken off before the
  // comparison.
  EXPECT_NEAR(std::fmod(picts[0].angle, 2 * kPi), 0.0, 1e-9);
  std::vector<CutPlane> cuts = Live<CutPlane>(kCutPlaneType);
  ASSERT_EQ(cuts.size(), 1u);
  EXPECT_NEAR(cuts[0].pts[0].x, -1.0, 1e-12);
  EXPECT_NEAR(cuts[0].pts[1].x, -4.0, 1e-12);
  EXPECT_EQ(elemfields::Read<uint8_t>(&cuts[0], elemfields::kCutPlaneSide), 1);
  EXPECT_EQ(StepNames().back(), 1004);
  Undo();
  EXPECT_EQ(OldRecordsDiff(before, TakeRecords()), "");

  // A half turn about the origin: the text is turned to read upright and keeps its box.
  selectAll();
  pointscript::Give(Coord{0, 0});
  pointscript::Give(Coord{1, 0});
  // From (1, 0) to (-1, 0) about the origin is a half turn, which negates both coordinates. The
  // picture takes the angle pi, while the text stays at 0 and just its box moves.
  pointscript::Give(Coord{-1, 0});
  ASSERT_TRUE(DoXformMenuItem(23));
  words = Live<Word>(kWordType);
  ASSERT_EQ(words.size(), 1u);
  EXPECT_NEAR(words[0].angle, 0.0, 1e-9);
  EXPECT_NEAR(WordMiddle(words[0]).x, -wordMiddle.x, 1e-9);
  EXPECT_NEAR(WordMiddle(words[0]).y, -wordMiddle.y, 1e-9);
  picts = Live<PictObj>(kPictObjType);
  ASSERT_EQ(picts.size(), 1u);
  EXPECT_NEAR(picts[0].angle, kPi, 1e-9);
  EXPECT_NEAR(picts[0].corner.x - picts[0].anchor.x, 2.0, 1e-12);  // the size is kept
  Undo();
  EXPECT_EQ(OldRecordsDiff(before, TakeRecords()), "");

  // Two copies a metre apart.
  selectAll();
  static MultiplySettings answer;
  answer = MultiplySettings{1, 2, 0.0, 0};
  SetXformDialogProcs(XformDialogProcs{[](MultiplySettings* m) {
                                         *m = answer;
                                         return true;
                                       },
                                       nullptr});
  pointscript::Give(Coord{0, 0});
  pointscript::Give(Coord{1, 0});
  ASSERT_TRUE(DoXformMenuItem(29));
  std::vector<double> xs;
  for (const CutPlane& k : Live<CutPlane>(kCutPlaneType)) xs.push_back(k.pts[0].x);
  // The section line starts at x = 1 and the step is 1, which gives 1, 2 and 3. Three records of
  // the other two types mean the source and its two copies.
  EXPECT_EQ(xs, (std::vector<double>{1, 2, 3}));
  EXPECT_EQ(Live<Word>(kWordType).size(), 3u);
  EXPECT_EQ(Live<PictObj>(kPictObjType).size(), 3u);
  Undo();
  EXPECT_EQ(OldRecordsDiff(before, TakeRecords()), "");
}

// The type argument is ignored: the table is fixed by the function, so passing another type would
// still read a camera. The same holds for the set below.
Camera* CamRec(ElemTypeCode, int32_t ind) { return reinterpret_cast<Camera*>(GetElemRec(kCameraType, ind)); }
CamSet* SetRec(ElemTypeCode, int32_t ind) { return reinterpret_cast<CamSet*>(GetElemRec(kCamSetType, ind)); }

// A path set of two cameras at (0 0) and (10 0), each looking 1 m along +x, made current.
std::vector<int32_t> MakeCameraPath(int32_t* setOut) {
  const int32_t set = XformCommandsTest::AddElem(kCamSetType);
  SetCurCamSet(set);
  std::vector<int32_t> cams;
  for (double x : {0.0, 10.0}) {
    const int32_t c = XformCommandsTest::AddElem(kCameraType);
    Camera* r = CamRec(kCameraType, c);
    r->pos = Coord3D{x, 0, 1.7};
    r->target = Coord3D{x + 1, 0, 1.7};
    r->camSet = static_cast<int16_t>(set);
    cams.push_back(c);
  }
  // The first camera has no predecessor, and its prevCam holds the negated number of cameras in
  // the path instead, here -2. A walk backwards must stop at a value below zero and not take it
  // for an index.
  CamRec(kCameraType, cams[0])->prevCam = -2;
  CamRec(kCameraType, cams[0])->nextCam = cams[1];
  CamRec(kCameraType, cams[1])->prevCam = cams[0];
  // The checksums are computed after the links between the cameras are complete, since writing a
  // link later would make them wrong again.
  for (int32_t c : cams) UpdElemCheckSum(GetElemRec(kCameraType, c), false);
  SetRec(kCamSetType, set)->firstCam = cams[0];
  UpdElemCheckSum(GetElemRec(kCamSetType, set), false);
  *setOut = set;
  return cams;
}

// The positions along the current set's chain as "x " texts, and the first camera's counter.
std::string CameraChain(int32_t set, int32_t* counter) {
  std::string out;
  int32_t c = SetRec(kCamSetType, set)->firstCam;
  *counter = c > 0 ? CamRec(kCameraType, c)->prevCam : 0;
  // The walk stops after 20 cameras, so a chain that looped would give a wrong text and not an
  // endless loop. Positions are rounded to whole metres to make the text easy to compare.
  for (int32_t steps = 0; c > 0 && steps < 20; ++steps) {
    out += std::to_string(static_cast<int>(std::lround(CamRec(kCameraType, c)->pos.x))) + " ";
    c = CamRec(kCameraType, c)->nextCam;
  }
  return out;
}

TEST_F(XformCommandsTest, SelectedCamerasMoveAndTheirCopiesJoinThePathBehindThem) {
  int32_t set = 0;
  const std::vector<int32_t> cams = MakeCameraPath(&set);
  ASSERT_EQ(AppendSelElem(kCameraType, cams[0], 1), 0);
  Records before = TakeRecords();
  int32_t counter = 0;

  // Moved 2 m: only the selected camera, its target along; one step that Undo takes back whole.
  pointscript::Give(Coord{0, 0});
  pointscript::Give(Coord{2, 0});
  ASSERT_TRUE(DoXformMenuItem(22));
  // The selected camera goes from 0 to 2 and the unselected one stays at 10. The number of cameras
  // is unchanged, so the counter remains -2.
  EXPECT_EQ(CameraChain(set, &counter), "2 10 ");
  EXPECT_EQ(counter, -2);
  EXPECT_EQ(StepNames().back(), 1002);
  Undo();
  // The cameras come back byte for byte; the set keeps its links (only its time stamp may differ, and
  // its current camera is the moved one, which the move made current and the undo gives back).
  Records now = TakeRecords();
  EXPECT_EQ(SetRec(kCamSetType, set)->lastCam, cams[0]);
  const size_t setSlot = static_cast<size_t>(kCamSetType - kFirstElemType);
  const size_t setSize = static_cast<size_t>(GetElemRecSize(kCamSetType));
  // The three fields are set to zero in both snapshots, because they may rightly differ after the
  // undo. The checksum is among them as it depends on the other two; it has two bytes, the others
  // four. The remaining bytes of the set must still match, and so must the records of the other
  // types.
  for (Records* r : {&before, &now}) {
    for (size_t rec = 0; rec < (*r)[setSlot].size(); rec += setSize) {
      for (size_t at : {offsetof(ElemHead, checkSum), offsetof(ElemHead, modTime), offsetof(CamSet, lastCam)}) {
        if (rec + at + sizeof(uint32_t) <= (*r)[setSlot].size()) std::memset(&(*r)[setSlot][rec + at], 0, at == offsetof(ElemHead, checkSum) ? sizeof(uint16_t) : sizeof(uint32_t));
      }
    }
  }
  EXPECT_EQ(OldRecordsDiff(before, now), "");
  EXPECT_EQ(CameraChain(set, &counter), "0 10 ");

  // Three copies 1 m apart: each copy follows the one before it in the chain, the set counts five.
  static MultiplySettings answer;
  answer = MultiplySettings{1, 3, 0.0, 0};
  SetXformDialogProcs(XformDialogProcs{[](MultiplySettings* s) {
                                         *s = answer;
                                         return true;
                                       },
                                       nullptr});
  // The undone move leaves a selection that the test does not rely on, so the first camera is
  // selected afresh before copying.
  ClearSelList();
  ASSERT_EQ(AppendSelElem(kCameraType, cams[0], 1), 0);
  pointscript::Give(Coord{0, 0});
  pointscript::Give(Coord{1, 0});
  ASSERT_TRUE(DoXformMenuItem(29));
  // The copies at 1, 2 and 3 come between their source at 0 and the next camera at 10. Appending
  // them at the end of the path would give 0 10 1 2 3. The counter checked next becomes -(2 + 3) =
  // -5.
  EXPECT_EQ(CameraChain(set, &counter), "0 1 2 3 10 ");
  EXPECT_EQ(counter, -5);
  Undo();
  EXPECT_EQ(CameraChain(set, &counter), "0 10 ");
  EXPECT_EQ(counter, -2);
}

// The set's bytes.
std::vector<char> SetBytes(int32_t set) {
  const char* r = reinterpret_cast<const char*>(GetElemRec(kCamSetType, set));
  return std::vector<char>(r, r + GetElemRecSize(kCamSetType));
}
// The offsets where two records differ, as text (empty when equal).
std::string BytesDiff(const std::vector<char>& a, const std::vector<char>& b) {
  std::string out;
  // The comparison stops at the shorter of the two. Both come from SetBytes and so have the same
  // length; a difference in length would go unnoticed.
  for (size_t i = 0; i < a.size() && i < b.size(); ++i) {
    if (a[i] != b[i]) out += std::to_string(i) + " ";
  }
  return out;
}

TEST_F(XformCommandsTest, CopiesOfACameraResetThePathsFrameRangeAndUndoAndRedoPutItBackExactly) {
  static MultiplySettings answer;
  answer = MultiplySettings{1, 2, 0.0, 0};
  SetXformDialogProcs(XformDialogProcs{[](MultiplySettings* s) {
                                         *s = answer;
                                         return true;
                                       },
                                       nullptr});
  struct Case {
    const char* name;
    int16_t item;
    std::string chain;
  };
  // A new set of cameras is made for each case, so the second does not depend on how well the
  // first was undone.
  for (const Case& c : {Case{"drag a copy", 25, "0 1 10 "}, Case{"multiply", 29, "0 1 2 10 "}}) {
    SCOPED_TRACE(c.name);
    ClearSelList();
    int32_t set = 0;
    const std::vector<int32_t> cams = MakeCameraPath(&set);
    // The movie runs from the second camera to the second; the set was last changed at time 12345.
    CamSet* rec = SetRec(kCamSetType, set);
    rec->firstLimit = 2;
    rec->lastLimit = 2;
    // A fixed time makes an unwanted update visible: had the copying stamped the set with the
    // current time, the value would no longer be 12345.
    rec->head.modTime = 12345;
    UpdElemCheckSum(rec, false);
    // Selected, the camera is its set's current camera (as its selection marks make it).
    ASSERT_EQ(AppendSelElem(kCameraType, cams[0], 1), 0);
    int32_t current = cams[0];
    SetCamSetField(set, 1222, &current);
    // The bytes are taken after the current camera has been set, so that writing this field does
    // not count as a change made by the command.
    const std::vector<char> before = SetBytes(set);
    pointscript::Give(Coord{0, 0});
    pointscript::Give(Coord{1, 0});
    ASSERT_TRUE(DoXformMenuItem(c.item));
    int32_t counter = 0;
    ASSERT_EQ(CameraChain(set, &counter), c.chain);
    // Each copy resets the range to the whole path and moves its end on by one.
    EXPECT_EQ(SetRec(kCamSetType, set)->firstLimit, 0);
    // The value is 10001 after one copy and also after two. Each copy sets the range back before
    // adding one, so the increments do not pile up to 10002.
    EXPECT_EQ(SetRec(kCamSetType, set)->lastLimit, 10001);
    EXPECT_EQ(SetRec(kCamSetType, set)->head.modTime, 12345u);
    const std::vector<char> copied = SetBytes(set);

    Undo();
    EXPECT_EQ(CameraChain(set, &counter), "0 10 ");
    EXPECT_EQ(SetRec(kCamSetType, set)->firstLimit, 2);
    EXPECT_EQ(SetRec(kCamSetType, set)->lastLimit, 2);
    EXPECT_EQ(BytesDiff(SetBytes(set), before), "") << "the set comes back byte for byte, its time too";
    EXPECT_TRUE(IsElemCheckSumOK(GetElemRec(kCamSetType, set)));
    Redo();
    EXPECT_EQ(CameraChain(set, &counter), c.chain);
    // The current camera follows the selection, which the copy's step hands to the copy afterwards and
    // Redo leaves as it is: every other byte is the copy's.
    auto butCurrent = [](std::vector<char> bytes) {
      // The checksum covers the current camera's field, so it differs whenever that field does.
      // Both are set to zero in copies of the bytes, and the rest is compared exactly.
      std::memset(&bytes[offsetof(ElemHead, checkSum)], 0, sizeof(uint16_t));
      std::memset(&bytes[offsetof(CamSet, lastCam)], 0, sizeof(int32_t));
      return bytes;
    };
    EXPECT_EQ(BytesDiff(butCurrent(SetBytes(set)), butCurrent(copied)), "");
    Undo();
    // The second undo runs after a redo, which shows that the replay kept what is needed to
    // restore the set once more, its range and time included.
    EXPECT_EQ(BytesDiff(SetBytes(set), before), "");
  }
}

TEST_F(XformCommandsTest, AGroupsReferenceRecordFollowsItsMembers) {
  auto block = [](std::vector<double> values, int32_t bytes) {
    tb::Handle h = NewHdl(bytes);
    // The byte count decides how much is copied, not the number of values, which lets the same
    // five values fill a block cut short by one byte. It must not exceed the 40 bytes that they
    // take up.
    std::memcpy(*h, values.data(), static_cast<size_t>(bytes));
    return h;
  };
  auto values = [](tb::Handle h) {
    std::vector<double> v(5);
    std::memcpy(v.data(), *h, sizeof(double) * 5);
    return v;
  };
  // Mirrored in the y axis: the position mirrors, the angle 2 axis - angle + pi, the factor flips.
  SetMirrorXform(Coord{0, 0}, kPi / 2);
  // No menu command runs here, so the current transform that XformGroupRef reads is filled in by
  // hand. TearDown clears it again.
  CurEditXform().kind = kXformMirror;
  tb::Handle h = block({2, 1, 0.5, 1, 0}, 40);
  XformGroupRef(h, kXformMirror, 1, 0);
  std::vector<double> v = values(h);
  EXPECT_NEAR(v[0], -2, 1e-12);
  EXPECT_NEAR(v[1], 1, 1e-12);
  EXPECT_NEAR(v[2], 0.5, 1e-12);
  EXPECT_NEAR(v[3], -1, 1e-12);
  // The axis stands at pi / 2 and the old angle is 0, so the new one is pi - 0 + pi, a full turn,
  // which counts as 0.
  EXPECT_NEAR(std::fmod(v[4], 2 * kPi), 0, 1e-9);
  // A copy is raised by the elevation offset; a block shorter than the record is left alone.
  SetMoveXform(Coord{1, 0});
  CurEditXform().kind = kXformMove;
  CurEditXform().zOffset = 2;
  XformGroupRef(h, kXformMove, 0, 0);
  v = values(h);
  // The record still holds the mirrored values, so x goes from -2 to -1 by the move and the height
  // from 0.5 to 2.5 by the offset of 2.
  EXPECT_NEAR(v[0], -1, 1e-12);
  EXPECT_NEAR(v[2], 2.5, 1e-12);
  DisposeHdl(h);
  // The record is five doubles, 40 bytes, and this block has 39. Had it been transformed, its
  // first value would read 3 after the move by (1, 0) and not 2.
  tb::Handle shortBlock = block({2, 1, 0.5, 1, 0}, 39);
  XformGroupRef(shortBlock, kXformMove, 0, 0);
  double x = 0;
  std::memcpy(&x, *shortBlock, sizeof x);
  EXPECT_EQ(x, 2.0);
  DisposeHdl(shortBlock);
}

TEST_F(XformCommandsTest, ARoofSideBlockGrowsWithItsPolygonAndAFailureKeepsTheOldOne) {
  // Entries 0..4 of a 4-point polygon, entry k filled with the byte k + 1.
  std::vector<char> entries(5 * 16);
  // A block for 4 points has five entries of 16 bytes, since entry 0 exists but belongs to no
  // point. Filling each entry with its own byte shows later whether entries were moved or lost.
  for (size_t k = 0; k < entries.size(); ++k) entries[k] = static_cast<char>(k / 16 + 1);
  auto block = [&entries] {
    const int32_t ind = NewRoofSideMemoInd();
    EXPECT_GT(ind, 0);
    EXPECT_TRUE(PutRoofSideMemoFrom(ind, entries.data(), 4));
    EXPECT_EQ(GetRoofSideMemoCount(ind), 4);
    return ind;
  };
  int32_t old = block();

  // Growing fails while memory cannot be had (a block of 100000 points needs the heap to grow): the
  // reference and its block stay as they were.
  int32_t ref = old;
  tb::SetMemFaultHook([](tb::MemCall call, tb::Size) {
    return call == tb::MemCall::kSetHandleSize || call == tb::MemCall::kNewHandle ? tb::MemFault::kFail
                                                                                   : tb::MemFault::kNone;
  });
  const bool grown = ResizeRoofSideMemo(&ref, 100000);
  // The hook is removed before the first expectation, so a failed check cannot leave it active for
  // the rest of the test.
  tb::SetMemFaultHook(nullptr);
  EXPECT_FALSE(grown);
  EXPECT_NE(MemFullFlag(), 0);
  EXPECT_EQ(ref, old);
  EXPECT_EQ(GetRoofSideMemoCount(old), 4);
  ASSERT_NE(GetRoofSideMemoData(old), nullptr);
  EXPECT_EQ(std::memcmp(GetRoofSideMemoData(old), entries.data(), entries.size()), 0);
  // The flag stays set after the failure, so it is cleared here; the successful resize that
  // follows should not start with an old error.
  ClearMemFullFlag();

  // Grown to 5 points: six entries, the old five kept, the last zero.
  old = block();
  ref = old;
  ASSERT_TRUE(ResizeRoofSideMemo(&ref, 5));
  // Growing yields another index, since the larger block is a new one. A caller has to store the
  // updated reference and may not go on with a copy of the old index.
  EXPECT_NE(ref, old);
  ASSERT_EQ(GetRoofSideMemoCount(ref), 5);
  const char* data = GetRoofSideMemoData(ref);
  ASSERT_NE(data, nullptr);
  EXPECT_EQ(std::memcmp(data, entries.data(), entries.size()), 0);
  // Five points need entries 0 to 5, so the new one starts at byte 5 x 16 = 80 and ends before
  // byte 96.
  EXPECT_EQ(std::vector<char>(data + 80, data + 96), std::vector<char>(16, 0));
  // The same count changes nothing; no points drop the reference.
  const int32_t same = ref;
  EXPECT_TRUE(ResizeRoofSideMemo(&ref, 5));
  EXPECT_EQ(ref, same);
  EXPECT_TRUE(ResizeRoofSideMemo(&ref, 0));
  EXPECT_EQ(ref, 0);
}

// The slab with a square hole, picked at the hole's edge 7 as the arrow tool picks it.
int32_t PickedHole() {
  const int32_t slab = DbOpsFixture::AddSlabWithHole(0, 0, 8);
  EXPECT_EQ(AppendSelEntry(12, slab, 7), 0);
  // The outline has points 1 to 5 and the hole 6 to 10, so 7 lies on the hole. The flag is what
  // marks the item as the hole alone; the selection call before it does not pass it.
  GetSelItemPtr(1)->inHole = 1;
  return slab;
}

// The live slabs' contours as the x of their first points; *slab the last live slab.
std::vector<double> ContourXs(int32_t* slab) {
  std::vector<double> xs;
  for (int32_t i = 1; i <= GetElemCount(kCeilType, nullptr, false); ++i) {
    const Ceil* c = reinterpret_cast<const Ceil*>(GetElemRec(kCeilType, i));
    if (c->head.state <= 0) continue;
    *slab = i;
    std::vector<Coord> coords;
    std::vector<int32_t> ends;
    std::vector<PolyArc> arcs;
    if (!ReadPolyMemo(c->poly.poly, &coords, &ends, &arcs)) return xs;
    // Both arrays carry an extra entry 0, so their sizes are one more than the counts in the
    // record. This checks that the record and its polygon block agree after a contour was added or
    // moved.
    EXPECT_EQ(static_cast<int32_t>(coords.size()) - 1, c->poly.pointCount);
    EXPECT_EQ(static_cast<int32_t>(ends.size()) - 1, c->poly.contourCount);
    // A contour starts one point after the end of the one before. With ends 0, 5 and 10 the first
    // points are 1 and 6, so the slab with its hole gives {0, 2}.
    for (size_t k = 0; k + 1 < ends.size(); ++k) xs.push_back(coords[static_cast<size_t>(ends[k] + 1)].x);
  }
  return xs;
}

TEST_F(XformCommandsTest, AHolePickedAloneIsMovedByItselfAndUndoPutsItBack) {
  const int32_t slab = PickedHole();
  const Records before = TakeRecords();
  pointscript::Give(Coord{2, 2});
  // The vector is (1, 0.5). The hole's first point goes from x = 2 to x = 3 while the outline
  // still starts at 0.
  pointscript::Give(Coord{3, 2.5});
  ASSERT_TRUE(DoXformMenuItem(22));
  int32_t now = 0;
  EXPECT_EQ(ContourXs(&now), (std::vector<double>{0, 3}));
  EXPECT_NE(now, slab) << "the slab is replaced by a copy";
  EXPECT_LT(State(kCeilType, slab), 0);
  EXPECT_EQ(StepNames().back(), 1002);
  SelItem item{};
  ASSERT_TRUE(GetSelItem(1, &item));
  EXPECT_EQ(item.kind, 12);
  // The selection has to name the copy's index, or the next command on the picked hole would reach
  // for the removed slab.
  EXPECT_EQ(item.index, now) << "the picked hole follows the copy";
  const Records moved = TakeRecords();
  Undo();
  EXPECT_EQ(OldRecordsDiff(before, TakeRecords()), "");
  EXPECT_GT(State(kCeilType, slab), 0);
  Redo();
  EXPECT_EQ(OldRecordsDiff(moved, TakeRecords()), "");
}

TEST_F(XformCommandsTest, ThreeCopiesOfAHoleAreAppendedToItsSlabAndOneUndoRemovesThem) {
  const int32_t slab = PickedHole();
  SetXformDialogProcs(XformDialogProcs{[](MultiplySettings* s) {
                                         *s = MultiplySettings{1, 3, 0.0, 0};
                                         return true;
                                       },
                                       nullptr});
  const Records before = TakeRecords();
  pointscript::Give(Coord{0, 0});
  pointscript::Give(Coord{1, 0});
  ASSERT_TRUE(DoXformMenuItem(29));
  int32_t now = 0;
  // The outline and the source hole stay at 0 and 2; the copies follow at 2 + 1, 2 + 2 and 2 + 3
  // as further contours in the order they were made.
  EXPECT_EQ(ContourXs(&now), (std::vector<double>{0, 2, 3, 4, 5}));
  EXPECT_EQ(Live<Ceil>(kCeilType).size(), 1u) << "the copies are holes of the one slab";
  EXPECT_EQ(StepNames().back(), 1007);
  Undo();
  EXPECT_EQ(OldRecordsDiff(before, TakeRecords()), "");
  EXPECT_EQ(ContourXs(&now), (std::vector<double>{0, 2}));
  EXPECT_EQ(now, slab);
}

TEST_F(XformCommandsTest, ASlabPickedAtItsOutlineMovesWhole) {
  const int32_t slab = DbOpsFixture::AddSlabWithHole(0, 0, 8);
  // Point 2 belongs to the outline and the hole flag is left alone, so the pick stands for the
  // whole slab and both contours move by 1.
  ASSERT_EQ(AppendSelEntry(12, slab, 2), 0);
  pointscript::Give(Coord{0, 0});
  pointscript::Give(Coord{1, 0});
  ASSERT_TRUE(DoXformMenuItem(22));
  int32_t now = 0;
  EXPECT_EQ(ContourXs(&now), (std::vector<double>{1, 3}));
}

TEST_F(XformCommandsTest, ADimensionTextAloneMovesApartFromItsLineOrIsCopiedAsAText) {
  // A dimension of two points, (0, 0) and (2, 0); the second carries the value text.
  const int32_t dim = AddElem(kDimType);
  const int32_t first = AddElem(kDimElemType);
  const int32_t e = AddElem(kDimElemType);
  const int32_t note = AddElem(kNoteType);
  R<Dim>(kDimType, dim)->firstDimElem = first;
  R<Dim>(kDimType, dim)->dir = Coord{1, 0};
  R<DimElem>(kDimElemType, first)->dim = dim;
  R<DimElem>(kDimElemType, first)->nextLink = e;
  DimElem* de = R<DimElem>(kDimElemType, e);
  de->dim = dim;
  de->prevLink = first;
  de->note1 = note;
  de->pt = Coord{2, 0};
  Note* n = R<Note>(kNoteType, note);
  n->owner = e;
  n->ownerKind = 0;
  n->ownerSubKind = 1;
  n->pos = Coord{2, 0.3};
  n->size = 2.0f;
  n->slant = static_cast<float>(kPi / 2);
  // Four bytes are copied: the three digits and the zero that ends the text.
  std::memcpy(n->text, "200", 4);
  for (ElemTypeCode t = kFirstElemType; t <= kLastElemType; ++t) {
    for (int32_t i = 1; i <= GetElemCount(t, nullptr, false); ++i) UpdElemCheckSum(GetElemRec(t, i), false);
  }
  ASSERT_EQ(AppendSelElem(kNoteType, note, 1), 0);
  const Records before = TakeRecords();
  pointscript::Give(Coord{0, 0});
  pointscript::Give(Coord{1, 1});
  ASSERT_TRUE(DoXformMenuItem(22));
  std::vector<Note> notes = Live<Note>(kNoteType);
  ASSERT_EQ(notes.size(), 1u);
  EXPECT_EQ(notes[0].pos.x, 3.0);
  EXPECT_NEAR(notes[0].pos.y, 1.3, 1e-12);
  EXPECT_LT(State(kNoteType, note), 0) << "the dimension is renewed with its text";
  EXPECT_LT(State(kDimType, dim), 0);
  const std::vector<DimElem> points = Live<DimElem>(kDimElemType);
  ASSERT_EQ(points.size(), 2u);
  const DimElem& moved = points[1];
  EXPECT_NE(moved.note1, note) << "the dimension point names the new text";
  EXPECT_GT(State(kNoteType, moved.note1), 0);
  EXPECT_EQ(moved.flag193, 1) << "the text keeps its own place";
  // The flag marks a text placed apart from its line. The offset checked next is the text's
  // position less its dimension point: (3, 1.3) - (2, 0) = (1, 1.3).
  EXPECT_EQ(moved.textOffset[0], 1.0);
  EXPECT_NEAR(moved.textOffset[1], 1.3, 1e-12);
  EXPECT_EQ(moved.pt.x, 2.0) << "the dimension stays";
  SelItem picked{};
  ASSERT_TRUE(GetSelItem(1, &picked));
  EXPECT_EQ(picked.index, moved.note1) << "the selection follows the text";
  EXPECT_EQ(StepNames().back(), 1002);
  Undo();
  EXPECT_EQ(OldRecordsDiff(before, TakeRecords()), "");

  // A copy of the text alone is a free text block where the text went; the dimension keeps its own.
  ClearSelList();
  ASSERT_EQ(AppendSelElem(kNoteType, note, 1), 0);
  const size_t wordsBefore = Live<Word>(kWordType).size();
  pointscript::Give(Coord{0, 0});
  pointscript::Give(Coord{0, 5});
  ASSERT_TRUE(DoXformMenuItem(25));
  const std::vector<Word> words = Live<Word>(kWordType);
  ASSERT_EQ(words.size(), wordsBefore + 1);
  EXPECT_EQ(words.back().anchorCode, 7);
  // The note was at y = 0.3 and moved by 5, which gives 5.3. The tolerance of 0.1 is much wider
  // than elsewhere in this test because the text becomes another kind of element with its own
  // anchor.
  EXPECT_NEAR(words.back().anchor.y, 5.3, 0.1);
  EXPECT_EQ(Live<Note>(kNoteType).size(), 1u);
  EXPECT_EQ(R<DimElem>(kDimElemType, e)->note1, note);
  EXPECT_EQ(R<Note>(kNoteType, note)->pos.y, 0.3) << "the dimension's own text stays";
  EXPECT_EQ(StepNames().back(), 1007);

  // A fill's area text alone: a new record that the fill names, and undo links the old one back.
  ClearSelList();
  const int32_t fill = AddElem(kHatchType);
  const int32_t area = AddElem(kNoteType);
  // The fill and its area text name each other. A moved text gets a new record, so the fill's
  // field has to be changed with it and put back by the undo.
  R<Hatch>(kHatchType, fill)->areaNote = area;
  R<Note>(kNoteType, area)->owner = fill;
  R<Note>(kNoteType, area)->ownerKind = 3;
  R<Note>(kNoteType, area)->pos = Coord{4, 4};
  UpdElemCheckSum(R<Hatch>(kHatchType, fill), false);
  UpdElemCheckSum(R<Note>(kNoteType, area), false);
  ASSERT_EQ(AppendSelElem(kNoteType, area, 1), 0);
  pointscript::Give(Coord{0, 0});
  pointscript::Give(Coord{1, 0});
  ASSERT_TRUE(DoXformMenuItem(22));
  const int32_t renewed = R<Hatch>(kHatchType, fill)->areaNote;
  EXPECT_NE(renewed, area);
  ASSERT_GT(State(kNoteType, renewed), 0);
  EXPECT_EQ(R<Note>(kNoteType, renewed)->pos.x, 5.0);
  Undo();
  // (The replay links the old text back through the fill's field, which stamps the fill's time.)
  EXPECT_EQ(R<Hatch>(kHatchType, fill)->areaNote, area);
  EXPECT_GT(State(kNoteType, area), 0);
  EXPECT_EQ(R<Note>(kNoteType, area)->pos.x, 4.0);
  EXPECT_LT(State(kNoteType, renewed), 0);
}

TEST_F(XformCommandsTest, ADimensionTextMovedInADamagedChainGoesWithItsOwnPointAndEachPointOnce) {
  // Three points at x = 0, 1, 2; the second and third carry value texts; the third point's next link
  // goes back to itself or to the second point. The third point's text is moved. The points of
  // another dimension fill the point table beside them.
  const int32_t other = AddElem(kDimType);
  {
    const int32_t a = AddElem(kDimElemType), b = AddElem(kDimElemType), c = AddElem(kDimElemType);
    R<Dim>(kDimType, other)->firstDimElem = a;
    R<DimElem>(kDimElemType, a)->nextLink = b;
    R<DimElem>(kDimElemType, b)->nextLink = c;
    // These three further points raise the number of records above the length of the damaged
    // chain, so a walk limited by the table's count alone would pass some points twice.
    for (int32_t e : {a, b, c}) R<DimElem>(kDimElemType, e)->dim = other;
  }
  // The value is a position in pts: with 2 the third point leads to itself, with 1 it leads back
  // to the second.
  for (const int back : {2, 1}) {
    ClearSelList();
    const int32_t dim = AddElem(kDimType);
    R<Dim>(kDimType, dim)->dir = Coord{1, 0};
    std::vector<int32_t> pts, notes;
    for (int k = 0; k < 3; ++k) {
      const int32_t e = AddElem(kDimElemType);
      DimElem* de = R<DimElem>(kDimElemType, e);
      de->dim = dim;
      de->pt = Coord{double(k), 0};
      if (k > 0) {
        const int32_t note = AddElem(kNoteType);
        Note* n = R<Note>(kNoteType, note);
        n->owner = e;
        n->ownerKind = 0;
        n->ownerSubKind = 1;
        n->pos = Coord{double(k), 0.3};
        n->size = 2.0f;
        std::memcpy(n->text, "100", 4);
        R<DimElem>(kDimElemType, e)->note1 = note;
        R<DimElem>(kDimElemType, e)->prevLink = pts.back();
        R<DimElem>(kDimElemType, pts.back())->nextLink = e;
        notes.push_back(note);
      }
      pts.push_back(e);
    }
    // As with a camera path, the first element has no predecessor and holds the negated length of
    // its chain, here -3.
    R<DimElem>(kDimElemType, pts[0])->prevLink = -3;
    R<DimElem>(kDimElemType, pts[2])->nextLink = pts[static_cast<size_t>(back)];
    R<Dim>(kDimType, dim)->firstDimElem = pts[0];
    for (ElemTypeCode t = kFirstElemType; t <= kLastElemType; ++t) {
      for (int32_t i = 1; i <= GetElemCount(t, nullptr, false); ++i) UpdElemCheckSum(GetElemRec(t, i), false);
    }
    ASSERT_EQ(AppendSelElem(kNoteType, notes[1], 1), 0);
    pointscript::Give(Coord{0, 0});
    pointscript::Give(Coord{0, 1});
    ASSERT_TRUE(DoXformMenuItem(22)) << back;
    EXPECT_LT(State(kDimType, dim), 0) << back;
    int32_t copy = 0;
    // The copy is the one live dimension besides the helper, since the source was removed and the
    // copy of the round before is deleted at the end of the loop.
    for (int32_t d = 1; d <= GetElemCount(kDimType, nullptr, false); ++d) {
      if (d != other && State(kDimType, d) > 0) copy = d;
    }
    ASSERT_NE(copy, 0) << back;
    // The copy holds the three points once each; the moved text is the third point's.
    std::vector<double> xs, textYs;
    for (int32_t e = R<Dim>(kDimType, copy)->firstDimElem; e > 0 && xs.size() < 100;
         e = R<DimElem>(kDimElemType, e)->nextLink) {
      const DimElem* de = R<DimElem>(kDimElemType, e);
      xs.push_back(de->pt.x);
      // A point without a text is noted as -1, so the three lists stay in step and a text that
      // ended up at the wrong point would be seen.
      textYs.push_back(de->note1 > 0 ? R<Note>(kNoteType, de->note1)->pos.y : -1.0);
    }
    EXPECT_EQ(xs, (std::vector<double>{0, 1, 2})) << back;
    ASSERT_EQ(textYs.size(), 3u) << back;
    EXPECT_NEAR(textYs[1], 0.3, 1e-12) << back;
    // Only the third point's text was selected, so it goes from 0.3 to 1.3 and the second keeps
    // 0.3. Exchanged values would mean that the loop led to the wrong point.
    EXPECT_NEAR(textYs[2], 1.3, 1e-12) << back;
    // The dimension is made anew for the next case.
    RmveDim(copy);
  }
}

TEST_F(XformCommandsTest, WithASectionWindowInFrontElevateBeepsAndChangesNothing) {
  const int32_t line = AddLineAt({1, 0}, {2, 0});
  ASSERT_EQ(AppendSelElem(kLineType, line, 1), 0);
  const WinRef plan = NewPlanWin();
  const WinRef sec = OpenElemWin(plan, kSectionWinKind, 15000, false);
  ActivateWin(sec, true);
  ASSERT_EQ(CurWinKind(), kSectionWinKind);
  static int asked = 0;
  // A static variable keeps its value when the test is run again in the same process, so it is set
  // to zero here as well.
  asked = 0;
  SetXformDialogProcs(XformDialogProcs{nullptr, [](double* step) {
                                         ++asked;
                                         *step = 1.0;
                                         return true;
                                       }});
  tb::ResetSysBeepCount();
  ASSERT_TRUE(DoXformMenuItem(28));
  EXPECT_EQ(asked, 0) << "the elevation is not asked";
  EXPECT_EQ(tb::GetSysBeepCount(), 1);
  // The plan comes to the front again before the section window is closed, so the window being
  // closed is not the active one.
  ActivateWin(plan, true);
  EXPECT_EQ(R<Line>(kLineType, line)->beg.x, 1.0);
  CloseSectionWin(sec, false);
}

TEST_F(XformCommandsTest, AResizedDoorShowsTheEdgeBeingDraggedAndNothingForAMissingWall) {
  const int32_t wall = AddWallAt({0, 1}, {5, 1});
  Wall* w = R<Wall>(kWallType, wall);
  w->dirX = 1;
  w->thick = 0.3;
  w->offset = 0;
  const int32_t door = AddOpening(wall, 1);
  R<Wind>(kDoorType, door)->pos = 2;
  R<Wind>(kDoorType, door)->width = 0.9;
  Coord c[4];
  // The expected corners are computed by the same function that lays out openings, so the cases
  // below test which edge is chosen and not the arithmetic of the corners.
  CalcOpeningCorners(door, R<Wall>(kWallType, wall), c, nullptr, nullptr, 1);
  ASSERT_LT(c[0].x, c[1].x) << "corners 1 and 4 lie at the door's begin side";
  struct Case {
    const char* what;
    bool beginSide;
    int32_t wall;
    bool given;
    std::vector<Coord> outline;
  };
  const Case cases[] = {
      {"begin side dragged", true, wall, true, {c[0], c[3]}},
      {"end side dragged", false, wall, true, {c[1], c[2]}},
      {"no wall", true, 0, false, {}},
      {"a wall index below 1", false, -2, false, {}},
  };
  for (const Case& k : cases) {
    XformOpeningSide() = k.beginSide;
    EXPECT_EQ(SetOpeningFeedback(door, 1, k.wall), k.given) << k.what;
    // The outline is copied out before ClearXformFeedback empties the shared buffer, and the
    // clearing comes before the checks so that a failed one leaves nothing behind for other tests.
    std::vector<Coord> got(static_cast<size_t>(CoordBufCount()));
    if (!got.empty()) std::memcpy(got.data(), *CoordBuf(), got.size() * sizeof(Coord));
    ClearXformFeedback();
    ASSERT_EQ(got.size(), k.outline.size()) << k.what;
    for (size_t n = 0; n < got.size(); ++n) {
      EXPECT_EQ(got[n].x, k.outline[n].x) << k.what << " " << n;
      EXPECT_EQ(got[n].y, k.outline[n].y) << k.what << " " << n;
    }
  }
  // The side is a global setting that outlives the test and that TearDown does not touch, so it is
  // put back here.
  XformOpeningSide() = false;
}

TEST_F(XformCommandsTest, APolygonElementsOutlineNeedsThreePoints) {
  const int32_t slab = DbOpsFixture::AddSlabWithHole(0, 0, 8);
  const int32_t flat = AddElem(kCeilType);
  R<Ceil>(kCeilType, flat)->poly.poly = AddPolyBlock(2, 0, 0);
  const int32_t line = AddLineAt({1, 0}, {3, 0});
  // A pair of these values closes each contour in the buffer. It lies far outside real
  // coordinates, so it cannot be mistaken for a point.
  constexpr double kBreak = 1e25;
  struct Case {
    const char* what;
    ElemTypeCode type;
    int32_t index;
    // A vertex of 0 asks for the whole polygon. A point number picks the contour that holds it: 7
    // lies within 6 to 10 and gives the hole.
    int32_t vertex;
    bool given;
    std::vector<Coord> outline;
  };
  const Case cases[] = {
      {"a slab: every contour",
       kCeilType,
       slab,
       0,
       true,
       {{0, 0}, {8, 0}, {8, 8}, {0, 8}, {0, 0}, {kBreak, kBreak}, {2, 2}, {4, 2}, {4, 4}, {2, 4}, {2, 2}, {kBreak, kBreak}}},
      {"a slab's hole vertex: the hole alone", kCeilType, slab, 7, true, {{2, 2}, {4, 2}, {4, 4}, {2, 4}, {2, 2}, {kBreak, kBreak}}},
      {"a polygon of two points", kCeilType, flat, 0, false, {}},
      {"a line has no polygon", kLineType, line, 0, false, {}},
      {"an index beyond the table", kCeilType, 99, 0, false, {}},
  };
  for (const Case& k : cases) {
    EXPECT_EQ(SetInputPolyFromElem(k.type, k.index, k.vertex), k.given) << k.what;
    std::vector<Coord> got(static_cast<size_t>(CoordBufCount()));
    if (!got.empty()) std::memcpy(got.data(), *CoordBuf(), got.size() * sizeof(Coord));
    ClearXformFeedback();
    // The sizes are compared with ASSERT because the loop below indexes the expected outline by
    // the length of the buffer and would run past its end if the buffer were longer.
    ASSERT_EQ(got.size(), k.outline.size()) << k.what;
    for (size_t n = 0; n < got.size(); ++n) {
      EXPECT_EQ(got[n].x, k.outline[n].x) << k.what << " " << n;
      EXPECT_EQ(got[n].y, k.outline[n].y) << k.what << " " << n;
    }
  }
}

TEST_F(XformCommandsTest, TheOneSelectedElementShowsItsOwnOutline) {
  const int32_t line = AddLineAt({1, 0}, {3, 0});
  const int32_t slab = DbOpsFixture::AddSlabWithHole(0, 0, 8);
  struct Case {
    const char* what;
    uint8_t kind;
    int32_t index;
    int16_t part;
    uint8_t inHole;
    int16_t op;
    std::vector<Coord> outline;  // x of 1e25 separates the pieces
  };
  constexpr double kBreak = 1e25;
  const Case cases[] = {
      {"a line: its ends", 25, line, 1, 0, 1, {{1, 0}, {3, 0}}},
      {"a picked hole: its contour alone", 12, slab, 7, 1, 4, {{2, 2}, {4, 2}, {4, 4}, {2, 4}, {2, 2}, {kBreak, kBreak}}},
      {"a slab moved whole: every contour",
       11,
       slab,
       1,
       0,
       1,
       {{0, 0}, {8, 0}, {8, 8}, {0, 8}, {0, 0}, {kBreak, kBreak}, {2, 2}, {4, 2}, {4, 4}, {2, 4}, {2, 2}, {kBreak, kBreak}}},
  };
  for (const Case& c : cases) {
    ClearSelList();
    ASSERT_EQ(AppendSelEntry(c.kind, c.index, c.part), 0) << c.what;
    // The flag is written for every case, also as 0, so the item does not depend on what the
    // selection call left in it.
    GetSelItemPtr(1)->inHole = c.inHole;
    ASSERT_TRUE(SetSelItemFeedback(1, c.op, 0)) << c.what;
    std::vector<Coord> got(static_cast<size_t>(CoordBufCount()));
    if (!got.empty()) std::memcpy(got.data(), *CoordBuf(), got.size() * sizeof(Coord));
    ClearXformFeedback();
    ASSERT_EQ(got.size(), c.outline.size()) << c.what;
    for (size_t k = 0; k < got.size(); ++k) {
      EXPECT_EQ(got[k].x, c.outline[k].x) << c.what << " " << k;
      EXPECT_EQ(got[k].y, c.outline[k].y) << c.what << " " << k;
    }
  }
}

TEST_F(XformCommandsTest, CopiesOfARoofsHoleRepeatItsSidesAndAFillsAreaTextFollows) {
  // A roof whose hole is points 6..10; its side entries hold their point's number.
  const int32_t roof = AddElem(kNewRoofType);
  NewRoof* r = R<NewRoof>(kNewRoofType, roof);
  r->poly.poly = AddPolyBlock(5, 1, 5);
  r->poly.pointCount = 10;
  r->poly.contourCount = 2;
  r->head.story = CurStoryInfo().current;
  char sides[11 * 16] = {};
  // An entry's first byte holds its own point number, so a copied entry can be traced back to the
  // point it came from.
  for (int32_t i = 0; i <= 10; ++i) sides[i * 16] = static_cast<char>(i);
  r->roofSide = NewRoofSideMemoInd();
  // The index is kept apart because the roof record is replaced by the command, and the check at
  // the end needs the old block's number.
  const int32_t oldSides = r->roofSide;
  ASSERT_TRUE(PutRoofSideMemoFrom(oldSides, sides, 10));
  UpdElemCheckSum(r, false);
  ASSERT_EQ(AppendSelEntry(16, roof, 7), 0);
  GetSelItemPtr(1)->inHole = 1;
  SetXformDialogProcs(XformDialogProcs{[](MultiplySettings* s) {
                                         *s = MultiplySettings{1, 2, 0.0, 0};
                                         return true;
                                       },
                                       nullptr});
  pointscript::Give(Coord{0, 0});
  pointscript::Give(Coord{0, 5});
  ASSERT_TRUE(DoXformMenuItem(29));
  const std::vector<NewRoof> roofs = Live<NewRoof>(kNewRoofType);
  ASSERT_EQ(roofs.size(), 1u);
  // Two copies of a five-point hole are added to 10 points in 2 contours: 10 + 2 x 5 = 20 points
  // and 2 + 2 = 4 contours.
  EXPECT_EQ(roofs[0].poly.pointCount, 20);
  EXPECT_EQ(roofs[0].poly.contourCount, 4);
  ASSERT_EQ(GetRoofSideMemoCount(roofs[0].roofSide), 20);
  const char* got = GetRoofSideMemoData(roofs[0].roofSide);
  ASSERT_NE(got, nullptr);
  for (int32_t i = 0; i <= 20; ++i) {
    // Up to 10 an entry equals its number. After that the hole's entries 6 to 10 repeat: 11 gives
    // 6, 15 gives 10, and 16 gives 6 again for the second copy.
    const int32_t expect = i <= 10 ? i : 6 + (i - 11) % 5;
    EXPECT_EQ(got[i * 16], expect) << i;
  }
  EXPECT_NE(roofs[0].roofSide, oldSides) << "a new block; the old one stays with the removed roof";

  // A fill's hole moved alone: its area text is copied for the new fill.
  ClearSelList();
  const int32_t fill = AddElem(kHatchType);
  const int32_t note = AddElem(kNoteType);
  Hatch* h = R<Hatch>(kHatchType, fill);
  h->poly.poly = AddPolyBlock(5, 1, 5);
  h->poly.pointCount = 10;
  h->poly.contourCount = 2;
  h->head.story = CurStoryInfo().current;
  h->areaNote = note;
  R<Note>(kNoteType, note)->owner = fill;
  R<Note>(kNoteType, note)->ownerKind = 3;
  UpdElemCheckSum(h, false);
  UpdElemCheckSum(R<Note>(kNoteType, note), false);
  ASSERT_EQ(AppendSelEntry(23, fill, 7), 0);
  GetSelItemPtr(1)->inHole = 1;
  const Records before = TakeRecords();
  pointscript::Give(Coord{0, 0});
  pointscript::Give(Coord{1, 0});
  ASSERT_TRUE(DoXformMenuItem(22));
  const std::vector<Hatch> fills = Live<Hatch>(kHatchType);
  // Moving just the hole still renews the whole fill, so its area text gets a new record too;
  // sharing it would tie the new fill to the text of the removed one.
  ASSERT_EQ(fills.size(), 1u);
  ASSERT_NE(fills[0].areaNote, note);
  EXPECT_GT(State(kNoteType, fills[0].areaNote), 0);
  EXPECT_EQ(GetPolyCoords(fills[0].poly.poly)[6].x, 7.0) << "the hole's first point, (6, 0), one metre on";
  EXPECT_EQ(GetPolyCoords(fills[0].poly.poly)[1].x, 1.0) << "the outline stays";
  Undo();
  EXPECT_EQ(OldRecordsDiff(before, TakeRecords()), "");
}

TEST_F(XformCommandsTest, AMirroredArcKeepsItsArrowheadAtTheSamePoint) {
  // A quarter arc about (2, 0) from (3, 0) to (2, 1), its head at the end (arrow kind 2).
  const int32_t arc = AddElem(kArcType);
  Arc* a = R<Arc>(kArcType, arc);
  a->centre = Coord{2, 0};
  a->radius = 1;
  a->begAng = 0;
  a->endAng = kPi / 2;
  a->beg = Coord{3, 0};
  a->end = Coord{2, 1};
  const int32_t arrow = AddElem(kArrowType, 2);
  // One end alone gets a head, with a kind different from 0, so it can be told afterwards which
  // end it went to.
  R<Arrow>(kArrowType, arrow)->end2.kind = 5;
  a->arrow = arrow;
  for (ElemTypeCode t : {kArcType, kArrowType}) {
    for (int32_t i = 1; i <= GetElemCount(t, nullptr, false); ++i) UpdElemCheckSum(GetElemRec(t, i), false);
  }
  ASSERT_EQ(AppendSelElem(kArcType, arc, 1), 0);
  pointscript::Give(Coord{0, 0});
  pointscript::Give(Coord{0, 1});
  ASSERT_TRUE(DoXformMenuItem(24));
  const std::vector<Arc> arcs = Live<Arc>(kArcType);
  ASSERT_EQ(arcs.size(), 1u);
  // The old end (2, 1) is mirrored to (-2, 1), which is now the begin, and carries the head.
  EXPECT_NEAR(arcs[0].beg.x, -2.0, 1e-12);
  EXPECT_NEAR(arcs[0].beg.y, 1.0, 1e-12);
  ASSERT_GT(arcs[0].arrow, 0);
  const Arrow* head = R<Arrow>(kArrowType, arcs[0].arrow);
  EXPECT_EQ(head->head.state, 1);
  // Mirroring reverses the sense of rotation, so the arc's begin and end change places: it now
  // runs from (-2, 1) to (-3, 0). The head therefore has to go from the end2 field to end1 to stay
  // at the same point of the drawing.
  EXPECT_EQ(head->end1.kind, 5);
  EXPECT_EQ(head->end2.kind, 0);
}

}  // namespace

}  // namespace xform_commands_test
