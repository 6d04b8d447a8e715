// Stretch and resize with their point inputs given by the scripted input: the marquee drawn with the
// marquee tool and Edit > Resize without a selection stretching what lies in it, as one undo step that
// undo takes back byte for byte; the per-type resizes of a grabbed point; and the grip search.

#include <gtest/gtest.h>

#include <cmath>
#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "database/record_layouts.h"
#include "database/record_store.h"
#include "geom/elem_edges.h"
#include "geom/elem_record_fields.h"
#include "geom/elem_ref_points.h"
#include "geom/splines.h"
#include "database/groups.h"
#include "database/selection.h"
#include "database/undo_log.h"
#include "database/elem_links.h"
#include "database/heap_blocks.h"
#include "database/plan_db.h"
#include "database/record_heap.h"
#include "edit/edit_xform.h"
#include "edit/resize_command.h"
#include "edit/resize_grip.h"
#include "edit/stretch_command.h"
#include "edit/undo_redo.h"
#include "edit/xform_commands.h"
#include "base/core_hooks.h"
#include "base/handle_utils.h"
#include "support/fake_lib_part_geom.h"
#include "plandraw/lib_part_symbols.h"
#include "plandraw/symbol_data.h"
#include "tools/symb_hotspot_stretch.h"
#include "shell/app/commands/menu_commands.h"
#include "shell/app/editor_installs.h"
#include "shell/loop_tool_state.h"
#include "tools/marquee_services.h"
#include "tools/marquee_tool.h"
#include "tools/point_script.h"
#include "undo_redo_fixture.h"
#include "tools/wall_make.h"
#include "walls/wall_node_join.h"
#include "windows/info_box.h"

namespace stretch_resize_test {

namespace {

constexpr double kPi = 3.14159265358979323846;

// Gives each test a window whose point inputs come from a script. A test writes its records
// directly, calls FixSums, queues the points with pointscript::Give and runs the command. An edit
// usually replaces a record instead of changing it: the old one gets a negative state, so that
// undo can bring it back, and the new one has another index. Results are therefore looked up with
// Live and not by the index the test started with.
class StretchResizeTest : public DbOpsFixture {
 protected:
  void SetUp() override {
    DbOpsFixture::SetUp();
    window_.Open(1);
  }
  void TearDown() override {
    // The marquee and the edit transform are global; left standing, they would reach into the next
    // test.
    ResetMarquee();
    window_.Close();
    ClearEditXform();
    DbOpsFixture::TearDown();
  }
  // The log position is passed by address, so the call can move it. Undo and Redo differ in the
  // direction alone.
  static void Undo() { DoUndoRedo(-1, &CurUndoLog().position); }
  static void Redo() { DoUndoRedo(1, &CurUndoLog().position); }
  // Walks the whole log and keeps the command id of the last step-begin entry, or 0 if there is
  // none. It goes by count and not by position, so an undone step is still reported as long as its
  // entries are in the log.
  static int32_t LastStepName() {
    int32_t name = 0;
    for (int32_t i = 0; i < CurUndoLog().count; ++i) {
      UndoEntry e{};
      if (GetUndoEntry(i, &e) && e.code == kStepBegCode) name = e.cmdId;
    }
    return name;
  }
  // Returns index and copy of each record with a positive state, which leaves out freed records
  // (0) and undoably removed ones (negative). Being copies, they stay valid when a later edit
  // moves the table. Changes must go through R with the index.
  template <class T>
  static std::vector<std::pair<int32_t, T>> Live(ElemTypeCode type) {
    std::vector<std::pair<int32_t, T>> out;
    for (int32_t i = 1; i <= GetElemCount(type, nullptr, false); ++i) {
      if (State(type, i) > 0) out.emplace_back(i, *R<T>(type, i));
    }
    return out;
  }
  static Coord NodePos(int32_t node) { return R<Node>(kNodeType, node)->pos; }
  static std::string WallText(const Wall& w) {
    char t[96];
    const Coord b = NodePos(w.begNode), e = NodePos(w.endNode);
    // Adding 0.0 turns a negative zero into a plain one, which would otherwise print as "-0.000"
    // and spoil the comparison of texts.
    std::snprintf(t, sizeof t, "(%.3f %.3f)-(%.3f %.3f)", b.x + 0.0, b.y + 0.0, e.x + 0.0, e.y + 0.0);
    return t;
  }
  static std::vector<std::string> Walls() {
    std::vector<std::string> out;
    for (const auto& [i, w] : Live<Wall>(kWallType)) out.push_back(WallText(w));
    return out;
  }
  // Direct writes into a record leave its stored check sum out of date. This computes the sums
  // anew for every table, so it belongs after the last such write and before the command or the
  // snapshot.
  static void FixSums() {
    for (ElemTypeCode t = kFirstElemType; t <= kLastElemType; ++t) {
      for (int32_t i = 1; i <= GetElemCount(t, nullptr, false); ++i) UpdElemCheckSum(GetElemRec(t, i), false);
    }
  }
  // The marquee drawn as the user does: the marquee tool, the box method, a click at one corner and
  // the other corner given to the tool's input.
  static void DrawBoxMarquee(Coord a, Coord b) {
    SetToolCode(kMarqueeTool);
    GetToolMethods().marqueeMethod = 1;
    // The second corner must be queued before DrawNewMarquee runs, because the tool reads it
    // during that call. The first corner is the click and goes in as the argument.
    pointscript::Give(b);
    DrawNewMarquee(a);
  }
  static Box MarqueeBox() {
    Box box{};
    GetAreaShapeBox(&CurMarquee().area, &box);
    return box;
  }
  static int32_t AddArc(Coord centre, double r, double a0, double a1) {
    const int32_t i = AddElem(kArcType);
    Arc* a = R<Arc>(kArcType, i);
    a->centre = centre;
    a->radius = r;
    a->axisRatio = 1.0;
    a->begAng = a0;
    a->endAng = a1;
    // The record holds the end points as well as the angles; both are derived from the same centre
    // and radius so that they agree.
    a->beg = Coord{centre.x + r * std::cos(a0), centre.y + r * std::sin(a0)};
    a->end = Coord{centre.x + r * std::cos(a1), centre.y + r * std::sin(a1)};
    a->head.story = CurStoryInfo().current;
    return i;
  }
  static int32_t AddCirc(Coord centre, double r) {
    const int32_t i = AddElem(kCircType);
    Circ* c = R<Circ>(kCircType, i);
    c->centre = centre;
    c->radius = r;
    c->axisRatio = 1.0;
    c->wholeFigure = 1;
    c->endAng = 2 * kPi;
    // A whole circle begins and ends at the same point, the one at angle 0.
    c->beg = c->end = Coord{centre.x + r, centre.y};
    c->head.story = CurStoryInfo().current;
    return i;
  }
  // A section line (0 0) (4 0) (4 2) (8 2), or its first count points, 3 deep, on the current story.
  static int32_t AddSteppedLine(int16_t count) {
    const int32_t i = AddElem(kCutPlaneType);
    CutPlane* c = R<CutPlane>(kCutPlaneType, i);
    const Coord pts[4] = {{0, 0}, {4, 0}, {4, 2}, {8, 2}};
    std::memcpy(c->pts, pts, sizeof pts);
    // The count is stored as given, even beyond the four points written above. The last section
    // line test uses that to make a record with a count of 12.
    c->pointCount = count;
    c->depth = 3;
    c->head.layer = 1;
    c->head.story = CurStoryInfo().current;
    return i;
  }
  // The counter-clockwise angle from begin to end, above 0 and at most a full turn. About the
  // origin, (1, 0) to (0, 1) gives pi / 2, while (0, 1) to (1, 0) gives -pi / 2 first and 3 pi / 2
  // after the loop. Ends that coincide count as a full turn.
  static double Sweep(const Arc& a) {
    double s = std::atan2(a.end.y - a.centre.y, a.end.x - a.centre.x) -
               std::atan2(a.beg.y - a.centre.y, a.beg.x - a.centre.x);
    while (s <= 0) s += 2 * kPi;
    return s;
  }

  // The bytes of every record of every table, by type.
  using Records = std::vector<std::vector<char>>;
  static Records TakeRecords() {
    Records out;
    for (ElemTypeCode t = kFirstElemType; t <= kLastElemType; ++t) {
      // Used just as a sign that the table has records; the bytes themselves are fetched record by
      // record through their indexes.
      const char* first = GetElemCount(t, nullptr, false) > 0 ? reinterpret_cast<const char*>(GetElemRec(t, 1)) : nullptr;
      const size_t size = static_cast<size_t>(GetElemRecSize(t));
      std::vector<char> bytes;
      for (int32_t i = 1; first != nullptr && i <= GetElemCount(t, nullptr, false); ++i) {
        const char* r = reinterpret_cast<const char*>(GetElemRec(t, i));
        bytes.insert(bytes.end(), r, r + size);
      }
      out.push_back(bytes);
    }
    return out;
  }
  // Where the records that existed at the first take differ in the second (tables may have grown).
  static std::string OldRecordsDiff(const Records& before, const Records& now) {
    // Compares no further than the first take reaches, since records added by an edit may stay in
    // the table after undo. Each table reports its first difference and no more.
    std::string out;
    for (size_t k = 0; k < before.size(); ++k) {
      const size_t size = static_cast<size_t>(GetElemRecSize(static_cast<ElemTypeCode>(kFirstElemType + k)));
      for (size_t b = 0; b < before[k].size(); ++b) {
        if (b >= now[k].size() || before[k][b] != now[k][b]) {
          // Turns a byte offset into a record number counted from 1: with records of 100 bytes,
          // offset 250 gives 250 / 100 + 1 = 3.
          out += "type " + std::to_string(kFirstElemType + k) + " record " + std::to_string(b / size + 1) + "; ";
          break;
        }
      }
    }
    return out;
  }

  pointscript::PlanInputWindow window_;
};

TEST_F(StretchResizeTest, ResizeWithoutSelectionStretchesTheWallEndInTheMarqueeAndUndoGivesItBack) {
  const int32_t a = AddWallAt({0, 0}, {5, 0});
  const int32_t b = AddWallAt({0, 0}, {0, 3});
  R<Wall>(kWallType, a)->dirX = 1;
  R<Wall>(kWallType, b)->dirY = 1;
  FixSums();
  JoinWallNodes(a, 1, false);
  // Joining changes the wall records, so their sums are computed a second time before the snapshot
  // is taken.
  FixSums();
  const Records before = TakeRecords();

  // The box holds the end at (5, 0) alone. The begin, which the second wall shares, lies outside
  // and has to stay.
  DrawBoxMarquee({4.5, -0.5}, {5.5, 0.5});
  ASSERT_EQ(CurMarquee().area.empty, 0) << "the marquee tool made a marquee";
  // With nothing selected, Resize takes the marquee as its subject; a leftover selection would
  // test the other path.
  ASSERT_EQ(SelListCount(), 0);
  // The two points give the move (1, 0): the wall end goes from x = 5 to 6, and the marquee from
  // 4.5 .. 5.5 to 5.5 .. 6.5.
  pointscript::Give(Coord{5, 0});
  pointscript::Give(Coord{6, 0});
  DoEditMenu(17, false);

  std::vector<std::string> walls = Walls();
  // Sorted because the stretched wall is a new record, and its place in the table is not part of
  // what is tested.
  std::sort(walls.begin(), walls.end());
  EXPECT_EQ(walls, (std::vector<std::string>{"(0.000 0.000)-(0.000 3.000)", "(0.000 0.000)-(6.000 0.000)"}));
  EXPECT_GT(State(kWallType, b), 0) << "the joined wall is not touched";
  EXPECT_LT(State(kWallType, a), 0) << "the stretched wall was replaced undoably";
  EXPECT_EQ(LastStepName(), 1006);
  const Box m = MarqueeBox();
  EXPECT_NEAR(m.xMin, 5.5, 1e-9) << "the marquee follows the stretch";
  EXPECT_NEAR(m.xMax, 6.5, 1e-9);
  EXPECT_EQ(CurEditXform().kind, kXformNone);

  // Taken before the undo, so that redo can be held against the stretched state byte for byte.
  const Records stretched = TakeRecords();
  Undo();
  EXPECT_EQ(OldRecordsDiff(before, TakeRecords()), "") << "undo gives the records back byte for byte";
  EXPECT_GT(State(kWallType, a), 0);
  Redo();
  EXPECT_EQ(OldRecordsDiff(stretched, TakeRecords()), "");
}

TEST_F(StretchResizeTest, StretchMovesLinesAndArcsByTheirEndsInTheArea) {
  const int32_t whole = AddLineAt({0, 0}, {1, 0});
  const int32_t meets = AddLineAt({3, 0}, {4, 0});
  const int32_t arc = AddArc({10, 0}, 1, 0, kPi / 2);  // (11, 0) to (10, 1)
  FixSums();
  const double sweep = Sweep(*R<Arc>(kArcType, arc));
  struct Step {
    const char* what;
    Coord m1, m2, from, to;
  };
  const Step steps[] = {
      {"a marquee over both ends of a line moves it whole", {-0.5, -0.5}, {1.5, 0.5}, {0, 0}, {-1, 0}},
      {"a stretch that brings a line's ends together deletes it", {3.5, -0.5}, {4.5, 0.5}, {4, 0}, {3, 0}},
      {"an arc's begin moved", {10.5, -0.5}, {11.5, 0.5}, {11, 0}, {10, 0}},
  };
  // The steps run one after another on the same drawing, each on its own element, and the results
  // are checked together after the last one.
  for (const Step& st : steps) {
    // The marquee moves along with a stretch, so the previous one must go before the next is
    // drawn.
    ResetMarquee();
    DrawBoxMarquee(st.m1, st.m2);
    pointscript::Give(st.from);
    pointscript::Give(st.to);
    DoResize(false, false);
    SCOPED_TRACE(st.what);
    EXPECT_EQ(LastStepName(), 1006);
  }
  const auto lines = Live<Line>(kLineType);
  ASSERT_EQ(lines.size(), 1u) << "the line whose ends met is deleted";
  // The line from (0, 0) to (1, 0) moved by (-1, 0).
  EXPECT_EQ(lines[0].second.beg.x, -1.0);
  EXPECT_EQ(lines[0].second.end.x, 0.0);
  EXPECT_LT(State(kLineType, whole), 0);
  EXPECT_LT(State(kLineType, meets), 0);
  const auto arcs = Live<Arc>(kArcType);
  ASSERT_EQ(arcs.size(), 1u);
  const Arc& s = arcs[0].second;
  EXPECT_NEAR(s.beg.x, 10.0, 1e-12);
  EXPECT_NEAR(s.end.x, 10.0, 1e-12);
  EXPECT_NEAR(s.end.y, 1.0, 1e-12);
  EXPECT_NEAR(Sweep(s), sweep, 1e-9) << "a stretched arc keeps its sweep";
  EXPECT_NEAR(s.radius, std::hypot(s.beg.x - s.centre.x, s.beg.y - s.centre.y), 1e-12);
  // The begin moved to (10, 0) and the end stayed at (10, 1), a chord of 1. With the quarter turn
  // kept, the radius is 1 / (2 sin 45°), about 0.707, which is sqrt(0.5).
  EXPECT_NEAR(s.radius, std::sqrt(0.5), 1e-12) << "its radius follows the chord";
}

TEST_F(StretchResizeTest, ResizeOfCurvedWallsArcsCirclesLinesAndPictures) {
  // A quarter-circle wall about (0, 0) from (2, 0) to (0, 2), with a door 1 m along it.
  auto curvedWall = [] {
    const int32_t w = AddWallAt({2, 0}, {0, 2});
    R<Wall>(kWallType, w)->arcAngle = kPi / 2;
    const int32_t d = AddOpening(w, 1);
    // A place measured along the arc, which is pi long here (radius 2, quarter turn).
    R<Wind>(kDoorType, d)->pos = 1.0;
    FixSums();
    return w;
  };
  {
    SCOPED_TRACE("a curved wall's end slides along its circle");
    const int32_t w = curvedWall();
    ASSERT_EQ(AppendSelElem(kWallType, w, 1), 0);
    pointscript::Give(Coord{0, 2});
    // Seen from the centre, (-3, 3) lies at 135 degrees. On the circle of radius 2 that is (-sqrt
    // 2, sqrt 2), so the pointer gives the direction and the wall keeps the radius.
    pointscript::Give(Coord{-3, 3});
    DoResize(false, false);
    const auto walls = Live<Wall>(kWallType);
    ASSERT_EQ(walls.size(), 1u);
    const Coord e = NodePos(walls[0].second.endNode), bg = NodePos(walls[0].second.begNode);
    EXPECT_NEAR(std::hypot(e.x, e.y), 2.0, 1e-9) << "the radius is kept";
    EXPECT_NEAR(e.x, -std::sqrt(2.0), 1e-9);
    EXPECT_NEAR(bg.x, 2.0, 1e-12);
    // Brings the quarter circle back for the next block, which works on the same wall.
    Undo();
    ClearSelList();
  }
  {
    SCOPED_TRACE("a point in a curved wall's middle scales it and its openings");
    int32_t w = 0;
    // One wall is live after the undo; its index is looked up instead of being carried over from
    // the block above.
    for (const auto& [i, r] : Live<Wall>(kWallType)) w = i;
    ASSERT_GT(w, 0);
    ASSERT_EQ(AppendSelElem(kWallType, w, 1), 0);
    const double s = std::sqrt(2.0);
    // (s, s) is the middle of the arc, at distance 2 from the centre, and the target lies at
    // distance 4. The factor is 2: the ends go to (4, 0) and (0, 4), and the door's place from 1
    // to 2.
    pointscript::Give(Coord{s, s});
    pointscript::Give(Coord{2 * s, 2 * s});
    DoResize(false, false);
    const auto walls = Live<Wall>(kWallType);
    ASSERT_EQ(walls.size(), 1u);
    EXPECT_NEAR(NodePos(walls[0].second.begNode).x, 4.0, 1e-9);
    EXPECT_NEAR(NodePos(walls[0].second.endNode).y, 4.0, 1e-9);
    const auto doors = Live<Wind>(kDoorType);
    ASSERT_EQ(doors.size(), 1u);
    EXPECT_NEAR(doors[0].second.pos, 2.0, 1e-9) << "the door's place along the wall doubles";
    ClearSelList();
  }
}

// A band Wall2 from a to b (curved by arc) on layer 1, 0.2 thick at its begin and 0.4 at its end,
// the reference line on its first face.
int32_t AddWall2At(Coord a, Coord b, double arc) {
  // Fields not set here stay zero. The new record's index comes back, and callers check that it is
  // above 0 before using it.
  Wall2 rec{};
  rec.head.state = 1;
  rec.head.layer = 1;
  rec.head.story = CurStoryInfo().current;
  rec.refKind = 1;
  rec.begThick = 0.2;
  rec.endThick = 0.4;
  rec.forwardFlag = 1;
  rec.outlineKind = 1;
  rec.arcAngle = arc;
  rec.refFaceVertex = 1;
  rec.faceVertex1 = 1;
  rec.faceVertex2 = 3;
  return NewWall2Rec(&rec, &a, &b);
}

TEST_F(StretchResizeTest, ResizeOfWall2sDragsAnEndOrScalesACurvedOne) {
  auto outlineMaxX = [](const Wall2& w) {
    std::vector<Coord> pts;
    std::vector<int32_t> ends;
    std::vector<PolyArc> arcs;
    // Comes back unchanged when the outline cannot be read, which makes the comparison fail
    // instead of passing by chance.
    double m = -1e9;
    if (ReadPolyMemo(w.baseOutline.poly, &pts, &ends, &arcs)) {
      // Outline points count from 1; the entry at index 0 is not a corner.
      for (size_t k = 1; k < pts.size(); ++k) m = std::max(m, pts[k].x);
    }
    return m;
  };
  {
    SCOPED_TRACE("a straight Wall2's end dragged keeps its widths and its outline follows");
    const int32_t w = AddWall2At({0, 0}, {4, 0}, 0);
    ASSERT_GT(w, 0);
    FixSums();
    const Records before = TakeRecords();
    ASSERT_EQ(AppendSelElem(kWall2Type, w, 1), 0);
    pointscript::Give(Coord{4, 0});
    pointscript::Give(Coord{6, 0});
    DoResize(false, false);
    const auto walls = Live<Wall2>(kWall2Type);
    ASSERT_EQ(walls.size(), 1u);
    const Wall2& r = walls[0].second;
    EXPECT_EQ(r.begC.x, 0.0);
    EXPECT_NEAR(r.endC.x, 6.0, 1e-12);
    EXPECT_EQ(r.begThick, 0.2);
    EXPECT_EQ(r.endThick, 0.4);
    EXPECT_NEAR(outlineMaxX(r), 6.0, 1e-9);
    EXPECT_LT(State(kWall2Type, w), 0) << "the old record is removed undoably";
    EXPECT_EQ(LastStepName(), 1006);
    Undo();
    EXPECT_EQ(OldRecordsDiff(before, TakeRecords()), "");
    ClearSelList();
    // Undo has made the wall live again. It is freed by hand, so that the next block finds its own
    // wall alone.
    R<Wall2>(kWall2Type, w)->head.state = 0;
  }
  {
    SCOPED_TRACE("a point in a curved Wall2's middle scales it and its openings");
    const int32_t w = AddWall2At({2, 0}, {0, 2}, kPi / 2);
    ASSERT_GT(w, 0);
    // The door is made on a straight helper wall out of the way and then handed over: the helper
    // lets go of it, the Wall2 takes it as its first door, and the owner link becomes minus the
    // Wall2's index. The links on both sides have to agree.
    const int32_t helper = AddWallAt({0, 10}, {5, 10});
    const int32_t d = AddOpening(helper, 1);
    R<Wall>(kWallType, helper)->firstDoor = 0;
    R<Wall2>(kWall2Type, w)->firstDoor = d;
    R<Wind>(kDoorType, d)->ownerLink = -w;
    R<Wind>(kDoorType, d)->pos = 1.0;
    FixSums();
    ASSERT_EQ(AppendSelElem(kWall2Type, w, 1), 0);
    // As with the plain curved wall, the middle of the arc goes from distance 2 to distance 4, a
    // factor of 2 for the radius and for the door's place.
    const double s = std::sqrt(2.0);
    pointscript::Give(Coord{s, s});
    pointscript::Give(Coord{2 * s, 2 * s});
    DoResize(false, false);
    const auto walls = Live<Wall2>(kWall2Type);
    ASSERT_EQ(walls.size(), 1u);
    const Wall2& r = walls[0].second;
    EXPECT_NEAR(r.begC.x, 4.0, 1e-9);
    EXPECT_NEAR(r.endC.y, 4.0, 1e-9);
    EXPECT_NEAR(outlineMaxX(r), 4.0, 1e-9);
    // The band is made anew for the new radius: its inner face 0.2 inside at the begin and 0.4 at
    // the end.
    std::vector<Coord> pts;
    std::vector<int32_t> ends;
    std::vector<PolyArc> arcs;
    ASSERT_TRUE(ReadPolyMemo(r.baseOutline.poly, &pts, &ends, &arcs));
    bool inner0 = false, inner1 = false;
    for (const Coord& p : pts) {
      // The thickness is not scaled: 4 - 0.2 = 3.8 at the begin and 4 - 0.4 = 3.6 at the end. A
      // band that was merely enlarged would give 3.6 and 3.2.
      inner0 = inner0 || (std::fabs(p.x - 3.8) < 1e-6 && std::fabs(p.y) < 1e-6);
      inner1 = inner1 || (std::fabs(p.x) < 1e-6 && std::fabs(p.y - 3.6) < 1e-6);
    }
    EXPECT_TRUE(inner0 && inner1);
    EXPECT_NEAR(R<Wind>(kDoorType, r.firstDoor)->pos, 2.0, 1e-9) << "the door's place along the wall doubles";
    ClearSelList();
  }
  {
    SCOPED_TRACE("a curved Wall2's begin dragged along its circle keeps its turning sense");
    // A quarter turning left from (2, 0) to (0, 2) about the origin; its begin taken down to
    // (0, -2) makes the right half circle, still turning left.
    for (const auto& [k, rec] : Live<Wall2>(kWall2Type)) R<Wall2>(kWall2Type, k)->head.state = 0;
    const int32_t w = AddWall2At({2, 0}, {0, 2}, kPi / 2);
    ASSERT_GT(w, 0);
    FixSums();
    // The preparation is called directly first, to check its answers one by one. It leaves the
    // record alone, so the command below can still run on the same wall.
    Wall2Resize prep;
    // (0, -3) is brought onto the circle of radius 2 as (0, -2). Turning left from there to (0, 2)
    // is half a turn, hence the angle pi.
    ASSERT_EQ(PrepWall2Resize(w, Coord{2, 0}, Coord{0, -3}, &prep), kWall2ResizeGo);
    EXPECT_EQ(prep.end, 1);
    EXPECT_NEAR(prep.newPt.y, -2.0, 1e-9) << "the end stays on its circle";
    EXPECT_NEAR(prep.arcAngle, kPi, 1e-9);
    // (1, 1) is about 1.41 from the centre, so it is neither an end nor a point on the circle of
    // radius 2.
    EXPECT_EQ(PrepWall2Resize(w, Coord{1, 1}, Coord{0, -3}, &prep), kWall2ResizeNotHere);
    // (0, 4) comes onto the circle at (0, 2), where the wall already ends, which would leave no
    // arc.
    EXPECT_EQ(PrepWall2Resize(w, Coord{2, 0}, Coord{0, 4}, &prep), kWall2ResizeNone)
        << "onto the other end";
    ASSERT_EQ(AppendSelElem(kWall2Type, w, 1), 0);
    pointscript::Give(Coord{2, 0});
    pointscript::Give(Coord{0, -3});
    DoResize(false, false);
    const auto walls = Live<Wall2>(kWall2Type);
    ASSERT_EQ(walls.size(), 1u);
    const Wall2& r = walls[0].second;
    EXPECT_NEAR(r.begC.x, 0.0, 1e-9);
    EXPECT_NEAR(r.begC.y, -2.0, 1e-9);
    EXPECT_NEAR(r.endC.y, 2.0, 1e-9);
    EXPECT_NEAR(r.arcAngle, kPi, 1e-9) << "turning left from (0, -2) to (0, 2): through (2, 0)";
    ClearSelList();
    // The resize made a new record, so that one is freed here and not the index the block began
    // with.
    R<Wall2>(kWall2Type, walls[0].first)->head.state = 0;
  }
  {
    SCOPED_TRACE("a Wall2 with a free outline is left alone");
    const int32_t w = AddWall2At({0, 20}, {4, 20}, 0);
    ASSERT_GT(w, 0);
    R<Wall2>(kWall2Type, w)->outlineKind = 2;
    FixSums();
    // A copy, because a pointer into the table would show the record as it is after the command
    // and compare it with itself.
    const Wall2 was = *R<Wall2>(kWall2Type, w);
    ASSERT_EQ(AppendSelElem(kWall2Type, w, 1), 0);
    pointscript::Give(Coord{4, 20});
    pointscript::Give(Coord{6, 20});
    DoResize(false, false);
    // A positive state means that the record was not even replaced by an equal one.
    EXPECT_GT(State(kWall2Type, w), 0);
    EXPECT_EQ(R<Wall2>(kWall2Type, w)->endC.x, was.endC.x);
    ClearSelList();
  }
}

TEST_F(StretchResizeTest, StretchMovesWall2EndsAndFreeOutlinePointsInTheArea) {
  const int32_t band = AddWall2At({0, 0}, {4, 0}, 0);
  const int32_t moved = AddWall2At({0, 10}, {4, 10}, 0);
  const int32_t free = AddWall2At({0, 20}, {4, 20}, 0);
  ASSERT_GT(band, 0);
  ASSERT_GT(moved, 0);
  ASSERT_GT(free, 0);
  R<Wall2>(kWall2Type, free)->outlineKind = 2;
  FixSums();
  // Taken after the outline kind is changed, since the undos at the end must lead back to exactly
  // this state.
  const Records before = TakeRecords();
  struct Step {
    const char* what;
    Coord m1, m2, from, to;
  };
  // Each marquee reaches one Wall2: the first holds one end of the band, the second both ends of
  // the wall at y = 10, the third the two corners at x = 4 of the free outline, which lie within
  // 0.4 of y = 20.
  const Step steps[] = {
      {"a band's end in the marquee", {3.5, -0.5}, {4.5, 0.5}, {4, 0}, {6, 0}},
      {"both ends in the marquee: the whole Wall2", {-0.5, 9.5}, {4.5, 10.5}, {0, 10}, {0, 11}},
      {"a free outline's points in the marquee", {3.5, 19}, {4.5, 20.5}, {4, 20}, {5, 20}},
  };
  for (const Step& st : steps) {
    ResetMarquee();
    DrawBoxMarquee(st.m1, st.m2);
    pointscript::Give(st.from);
    pointscript::Give(st.to);
    DoResize(false, false);
    SCOPED_TRACE(st.what);
    EXPECT_EQ(LastStepName(), 1006);
  }
  const auto walls = Live<Wall2>(kWall2Type);
  ASSERT_EQ(walls.size(), 3u);
  auto outline = [](const Wall2& w) {
    std::vector<Coord> pts;
    std::vector<int32_t> ends;
    std::vector<PolyArc> arcs;
    EXPECT_TRUE(ReadPolyMemo(w.baseOutline.poly, &pts, &ends, &arcs));
    return pts;
  };
  const Wall2 *b = nullptr, *m = nullptr, *f = nullptr;
  // The records were replaced, so the walls are told apart by the height of their begin. The
  // second one started at 10 and must now be at 11. Whole numbers of this size compare exactly.
  for (const auto& [i, w] : walls) {
    if (w.begC.y == 0) b = &w;
    if (w.begC.y == 11) m = &w;
    if (w.begC.y == 20) f = &w;
  }
  ASSERT_TRUE(b != nullptr && m != nullptr && f != nullptr);
  EXPECT_EQ(b->begC.x, 0.0) << "the band's other end stays";
  EXPECT_NEAR(b->endC.x, 6.0, 1e-12);
  EXPECT_EQ(b->endThick, 0.4);
  double maxX = 0;
  for (const Coord& p : outline(*b)) maxX = std::max(maxX, p.x);
  EXPECT_NEAR(maxX, 6.0, 1e-9) << "its outline is made anew";
  EXPECT_NEAR(m->endC.y, 11.0, 1e-12);
  // Whichever side the thickness of up to 0.4 lies on, points left behind have y up to 10.4 and
  // moved ones y from 10.6, so 10.5 separates them.
  for (size_t k = 1; k < outline(*m).size(); ++k) EXPECT_GE(outline(*m)[k].y, 10.5) << k;
  // The free outline: its end and the outline points at x = 4 moved by 1, those at x = 0 stayed.
  EXPECT_NEAR(f->endC.x, 5.0, 1e-12);
  EXPECT_EQ(f->begC.x, 0.0);
  int atFive = 0, atZero = 0;
  for (size_t k = 1; k < outline(*f).size(); ++k) {
    // Exact whole values tell the moved corners from the others: 4 + 1 = 5, and those at 0 were
    // not touched.
    atFive += std::fabs(outline(*f)[k].x - 5) < 1e-12 ? 1 : 0;
    atZero += outline(*f)[k].x == 0 ? 1 : 0;
  }
  EXPECT_EQ(atFive, 2);
  // At least two, because a closing point that repeats a corner would be counted again.
  EXPECT_GE(atZero, 2);
  // One undo for each of the three stretches.
  Undo();
  Undo();
  Undo();
  EXPECT_EQ(OldRecordsDiff(before, TakeRecords()), "");
}

TEST_F(StretchResizeTest, StretchMovesTheSlabAndRoofPointsInTheAreaAndTheLabelOnlyWithAll) {
  // A slab (0 0)-(4 4) with a label, and an old roof whose net holds (10 0) (14 0) (14 4).
  const int32_t slab = AddSlabWithHole(0, 0, 4);
  R<Ceil>(kCeilType, slab)->head.layer = 1;
  const int32_t label = AddElem(kLabelType);
  // The slab names its label, and the label names its owner and the owner's kind; both directions
  // are needed for a label that belongs to an element.
  R<Ceil>(kCeilType, slab)->label = label;
  R<Label>(kLabelType, label)->owner = slab;
  R<Label>(kLabelType, label)->ownerKind = kCeilType;
  R<Label>(kLabelType, label)->pointerPt1 = Coord{1, 1};
  // Net points count from 1. Entry 0 is a filler, which is why the point count set below is 3 for
  // an array of four.
  const Coord net[4] = {{0, 0}, {10, 0}, {14, 0}, {14, 4}};
  const int32_t block = NewNetMemoInd();
  const void* p[4] = {net, nullptr, nullptr, nullptr};
  const int32_t bytes[4] = {static_cast<int32_t>(sizeof net), 0, 0, 0};
  // The data comes in as plain pointers with their sizes, so the handles stay null. Of the four
  // parts just the first has content.
  const tb::Handle none[4] = {nullptr, nullptr, nullptr, nullptr};
  ASSERT_TRUE(WriteNetMemo(block, none, p, bytes));
  const int32_t roof = AddElem(kOldRoofType);
  R<OldRoof>(kOldRoofType, roof)->pointBlock = block;
  R<OldRoof>(kOldRoofType, roof)->pointCount = 3;
  R<OldRoof>(kOldRoofType, roof)->head.layer = 1;
  R<OldRoof>(kOldRoofType, roof)->head.story = CurStoryInfo().current;
  FixSums();
  const Records before = TakeRecords();
  auto slabPoints = [] {
    std::vector<Coord> pts;
    std::vector<int32_t> ends;
    std::vector<PolyArc> arcs;
    for (const auto& [i, c] : Live<Ceil>(kCeilType)) EXPECT_TRUE(ReadPolyMemo(c.poly.poly, &pts, &ends, &arcs));
    return pts;
  };
  auto labelX = [] {
    // Goes through the live slab's own link to the label. Without exactly one live slab the answer
    // is -99, which matches no expected value.
    const auto slabs = Live<Ceil>(kCeilType);
    return slabs.size() == 1 ? R<Label>(kLabelType, slabs[0].second.label)->pointerPt1.x : -99.0;
  };
  {
    SCOPED_TRACE("the marquee over the slab's lower right corner and the roof's (10 0) and (14 0)");
    ResetMarquee();
    // The box reaches from x = 3.5 to 14.5 but no higher than y = 0.5. It holds (4, 0) of the slab
    // and (10, 0) and (14, 0) of the roof, which all move by (1, 0); the corners at y = 4 stay.
    DrawBoxMarquee({3.5, -0.5}, {14.5, 0.5});
    pointscript::Give(Coord{4, 0});
    pointscript::Give(Coord{5, 0});
    DoResize(false, false);
    EXPECT_EQ(LastStepName(), 1006);
    const std::vector<Coord> pts = slabPoints();
    // Index 0 is not a corner, 1 to 5 are the outer corners with the first repeated, and 6 to 10
    // are the hole in the same way.
    ASSERT_EQ(pts.size(), 11u);
    EXPECT_EQ(pts[1].x, 0.0) << "a corner outside the marquee stays";
    EXPECT_EQ(pts[2].x, 5.0) << "the corner inside it moves";
    EXPECT_EQ(pts[3].x, 4.0);
    EXPECT_EQ(pts[6].x, 1.0) << "the hole stays";
    EXPECT_EQ(labelX(), 1.0) << "the label stays while points were left behind";
    const auto roofs = Live<OldRoof>(kOldRoofType);
    ASSERT_EQ(roofs.size(), 1u);
    const Coord* q = GetNetMemoCoords(roofs[0].second.pointBlock);
    ASSERT_NE(q, nullptr);
    EXPECT_EQ(q[1].x, 11.0);
    EXPECT_EQ(q[2].x, 15.0);
    EXPECT_EQ(q[3].x, 14.0) << "the roof's point outside the marquee stays";
  }
  {
    SCOPED_TRACE("the marquee over the whole slab moves its label too");
    ResetMarquee();
    // Drawn up to x = 6, because the first step has pushed one slab corner out to x = 5. The roof
    // begins at x = 11 by now and stays outside.
    DrawBoxMarquee({-1, -1}, {6, 5});
    pointscript::Give(Coord{0, 0});
    pointscript::Give(Coord{0, 1});
    DoResize(false, false);
    const std::vector<Coord> pts = slabPoints();
    ASSERT_EQ(pts.size(), 11u);
    EXPECT_EQ(pts[1].y, 1.0);
    EXPECT_EQ(pts[3].y, 5.0);
    const auto slabs = Live<Ceil>(kCeilType);
    ASSERT_EQ(slabs.size(), 1u);
    // The label's point was at y = 1 and moves by 1 with the slab.
    EXPECT_EQ(R<Label>(kLabelType, slabs[0].second.label)->pointerPt1.y, 2.0);
  }
  Undo();
  Undo();
  EXPECT_EQ(OldRecordsDiff(before, TakeRecords()), "");
}

TEST_F(StretchResizeTest, ArcsCirclesLinesAndPicturesChangeKindOrGo) {
  {
    SCOPED_TRACE("an arc's end dragged onto its other end closes it into a circle");
    const int32_t arc = AddArc({0, 0}, 1, 0, kPi);  // (1, 0) to (-1, 0)
    FixSums();
    ASSERT_EQ(AppendSelElem(kArcType, arc, 1), 0);
    pointscript::Give(Coord{-1, 0});
    // Brought onto the circle of radius 1, (2, 0) becomes (1, 0), which is where the arc begins.
    // With no gap left the arc turns into a circle of the same radius.
    pointscript::Give(Coord{2, 0});
    DoResize(false, false);
    EXPECT_TRUE(Live<Arc>(kArcType).empty());
    const auto circs = Live<Circ>(kCircType);
    ASSERT_EQ(circs.size(), 1u);
    EXPECT_NEAR(circs[0].second.radius, 1.0, 1e-12);
    // The arc that was selected is gone, so its selection entry must name the new record and its
    // type; otherwise later commands would work on a removed element.
    SelItem item{};
    ASSERT_TRUE(GetSelItem(1, &item));
    EXPECT_EQ(item.kind, 29) << "the selection follows the type change";
    EXPECT_EQ(item.index, circs[0].first);
    ClearSelList();
  }
  {
    SCOPED_TRACE("a circle's quadrant point opens it into an arc");
    const int32_t circ = AddCirc({10, 0}, 1);
    FixSums();
    ASSERT_EQ(AppendSelElem(kCircType, circ, 1), 0);
    pointscript::Give(Coord{10, 1});  // the top point
    pointscript::Give(Coord{9, 1});   // 45 degrees on
    DoResize(false, false);
    EXPECT_LT(State(kCircType, circ), 0);
    const auto arcs = Live<Arc>(kArcType);
    ASSERT_EQ(arcs.size(), 1u);
    const Arc& a = arcs[0].second;
    EXPECT_NEAR(a.radius, 1.0, 1e-12);
    // From the centre (10, 0) the target points at 135 degrees, which is (10 - sqrt 0.5, sqrt 0.5)
    // on the circle. The arc begins there and runs counter-clockwise to the old top point, so 45
    // degrees are cut out and 315 remain.
    EXPECT_NEAR(std::hypot(a.beg.x - 10 + std::sqrt(0.5), a.beg.y - std::sqrt(0.5)), 0.0, 1e-9);
    EXPECT_NEAR(a.end.x, 10.0, 1e-12);
    EXPECT_NEAR(a.end.y, 1.0, 1e-12);
    ClearSelList();
  }
  {
    SCOPED_TRACE("a line's end dragged onto its other end deletes the line");
    const int32_t line = AddLineAt({0, 5}, {2, 5});
    FixSums();
    ASSERT_EQ(AppendSelElem(kLineType, line, 1), 0);
    pointscript::Give(Coord{2, 5});
    // The line would have no length left, so it is removed instead of stored.
    pointscript::Give(Coord{0, 5});
    DoResize(false, false);
    EXPECT_TRUE(Live<Line>(kLineType).empty());
    ClearSelList();
  }
  {
    SCOPED_TRACE("a picture corner dragged past the opposite side mirrors it");
    const int32_t p = AddElem(kPictObjType);
    R<PictObj>(kPictObjType, p)->anchor = Coord{0, 10};
    R<PictObj>(kPictObjType, p)->corner = Coord{2, 11};
    R<PictObj>(kPictObjType, p)->head.story = CurStoryInfo().current;
    FixSums();
    ASSERT_EQ(AppendSelElem(kPictObjType, p, 1), 0);
    pointscript::Give(Coord{2, 10});  // corner 1
    // The corner starts 2 to the right of the anchor and ends 1 to its left. The picture becomes 1
    // wide on the other side of x = 0, and the mirror flag records the change of side.
    pointscript::Give(Coord{-1, 10});
    DoResize(false, false);
    const auto picts = Live<PictObj>(kPictObjType);
    ASSERT_EQ(picts.size(), 1u);
    const PictObj& q = picts[0].second;
    EXPECT_EQ(q.mirror, 1);
    // Asked for by corner number, so that the check shows where the dragged corner went and not
    // just how large the box is.
    Coord c[4];
    for (int16_t k = 0; k < 4; ++k) GetPictObjCorner(picts[0].first, k, &c[k]);
    EXPECT_NEAR(c[1].x, -1.0, 1e-12) << "the dragged corner is where it was put";
    EXPECT_NEAR(c[0].x, 0.0, 1e-12) << "the anchor stays";
    EXPECT_NEAR(c[2].y, 11.0, 1e-12);
  }
}

TEST_F(StretchResizeTest, GripSearchOrder) {
  const int32_t wall = AddWallAt({0, 0}, {3, 0});
  const int32_t line = AddLineAt({3, 0}, {3, 2});
  // A quarter circle of radius 2 whose middle is at 45 degrees.
  const int32_t curved = AddWallAt({12, 0}, {10, 2});  // about (10, 0)
  R<Wall>(kWallType, curved)->arcAngle = kPi / 2;
  const int32_t circ = AddCirc({20, 0}, 1);
  const int32_t wall2 = AddWall2At({0, 0}, {0, -3}, 0);        // shares the wall's begin
  const int32_t line2 = AddLineAt({40, 0}, {42, 0});
  const int32_t wall2b = AddWall2At({42, 0}, {44, 0}, 0);      // shares the second line's end
  const int32_t curved2 = AddWall2At({32, 0}, {30, 2}, kPi / 2);  // about (30, 0)
  FixSums();
  // Lines are selected before the walls that share a point with them, so a wall that wins at such
  // a point does so by its type and not by its place in the selection.
  for (auto [t, i] : {std::pair<ElemTypeCode, int32_t>{kLineType, line}, {kWallType, wall}, {kWallType, curved},
                      {kCircType, circ}, {kWall2Type, wall2}, {kLineType, line2}, {kWall2Type, wall2b}, {kWall2Type, curved2}}) {
    ASSERT_EQ(AppendSelElem(t, i, 1), 0);
  }
  struct Case {
    const char* what;
    Coord click;
    int16_t gripClass;
    ElemTypeCode type;
    int16_t point;
  };
  // (s, s) is the point at 45 degrees on a circle of radius 2. Half of it serves for the circle of
  // radius 1.
  const double s = std::sqrt(2.0);
  // The class rises as the hit gets less definite: 1 for the end of a straight element, 2 for the
  // end of a curved one or a main point of a circle, 3 for somewhere along a curve. There the
  // point number is 0, since no particular point was hit, and a miss gives 0 throughout.
  const Case cases[] = {
      {"a wall end beats a line end", {3, 0}, 1, kWallType, 2},
      {"the line's other end", {3, 2}, 1, kLineType, 2},
      {"a curved wall's end", {10, 2}, 2, kWallType, 2},
      {"a curved wall's middle", {10 + s, s}, 3, kWallType, 0},
      {"a circle's top point", {20, 1}, 2, kCircType, 2},
      {"a point on the circle", {20 + s / 2, s / 2}, 3, kCircType, 0},
      {"a wall end beats a Wall2 end", {0, 0}, 1, kWallType, 1},
      {"a Wall2 end beats a line end", {42, 0}, 1, kWall2Type, 1},
      {"a straight Wall2's end", {0, -3}, 1, kWall2Type, 2},
      {"a curved Wall2's end", {30, 2}, 2, kWall2Type, 2},
      {"a curved Wall2's middle", {30 + s, s}, 3, kWall2Type, 0},
      {"nothing", {50, 50}, 0, 0, 0},
  };
  for (const Case& c : cases) {
    const ResizeGrip g = FindResizeGrip(c.click, nullptr);
    EXPECT_EQ(g.gripClass, c.gripClass) << c.what;
    EXPECT_EQ(g.type, c.type) << c.what;
    EXPECT_EQ(g.point, c.point) << c.what;
  }
  // A hit on the circle has a narrow tolerance: a radius of 1.001 instead of 1 is already off.
  Circ rec = *R<Circ>(kCircType, circ);
  EXPECT_TRUE(IsOnCircle(Coord{20, -1}, &rec));
  EXPECT_FALSE(IsOnCircle(Coord{20, -1.001}, &rec));
}

TEST_F(StretchResizeTest, GroupedElementsMoveWholeAndAreNotResized) {
  const int32_t line = AddLineAt({0, 0}, {2, 0});
  const int32_t other = AddLineAt({10, 0}, {12, 0});
  ASSERT_GT(NewGroup(1, 1, 0, nullptr, false), 0);
  // Both group fields name the same group, as the lines lie directly in it with no group in
  // between.
  for (int32_t i : {line, other}) {
    R<Line>(kLineType, i)->head.group = 1;
    R<Line>(kLineType, i)->head.topGroup = 1;
  }
  FixSums();
  ASSERT_EQ(AppendSelElem(kLineType, line, 1), 0);
  // Compared after a resize that must be refused, so even an undo step left without effect on the
  // lines would be worth noticing here.
  const DbSnapshot before = TakeSnapshot();
  pointscript::Give(Coord{2, 0});
  pointscript::Give(Coord{3, 0});
  DoResize(false, false);
  EXPECT_EQ(SnapshotDiff(before, TakeSnapshot(), true), "") << "a grouped element is not resized";
  // A refused resize may leave its points unread, and the marquee drawn next would take them for
  // its own.
  pointscript::Pending().clear();

  // The marquee covers only the first line's end; the group takes part whole and moves whole.
  ClearSelList();
  DrawBoxMarquee({1.5, -0.5}, {2.5, 0.5});
  pointscript::Give(Coord{2, 0});
  pointscript::Give(Coord{2, 1});
  DoResize(false, false);
  std::vector<std::pair<double, double>> begs;
  for (const auto& [i, l] : Live<Line>(kLineType)) begs.emplace_back(l.beg.x, l.beg.y);
  std::sort(begs.begin(), begs.end());
  // The move is (0, 1). The second line begins at x = 10, far from the marquee, and still rises to
  // y = 1 with its group.
  EXPECT_EQ(begs, (std::vector<std::pair<double, double>>{{0, 1}, {10, 1}}));
}

TEST_F(StretchResizeTest, StretchMovesSplineAndLabelPartsInTheAreaAndPicturesWhole) {
  // A spline through (0 0) (2 0) (4 0) with automatic directions; a free label whose anchor is at
  // (10 0) and whose leader ends at (12 2); a picture inside the marquee and one half in it.
  const int32_t spline = AddElem(kSplineType);
  const std::vector<Coord> pts{{0, 0}, {2, 0}, {4, 0}};
  // All directions start level, so a direction that differs from 0 later must have been computed
  // by the stretch.
  const std::vector<SplineDir> dirs{{0, 1, 0}, {0, 1, 0}, {0, 1, 0}};
  const int32_t bez = NewBezierMemoInd();
  ASSERT_TRUE(PutBezierMemoPtrs(bez, pts.data(), dirs.data(), 3 * sizeof(Coord), 3 * sizeof(SplineDir)));
  Spline* s = R<Spline>(kSplineType, spline);
  s->bezier = bez;
  s->bytes104[1] = 1;  // automatic directions
  const int32_t label = AddElem(kLabelType);
  Label* l = R<Label>(kLabelType, label);
  l->pointerPt1 = Coord{10, 0};
  l->elbow = Coord{11, 2};
  l->pointerPt2 = Coord{12, 2};
  l->pos = Coord{12, 2};
  const int32_t inside = AddElem(kPictObjType);
  R<PictObj>(kPictObjType, inside)->anchor = Coord{20, 0};
  R<PictObj>(kPictObjType, inside)->corner = Coord{21, 1};
  const int32_t across = AddElem(kPictObjType);
  R<PictObj>(kPictObjType, across)->anchor = Coord{22, 0};
  R<PictObj>(kPictObjType, across)->corner = Coord{26, 1};
  for (ElemTypeCode t : {kSplineType, kLabelType, kPictObjType}) {
    for (int32_t i = 1; i <= GetElemCount(t, nullptr, false); ++i) {
      // Gives the new records the layer and story of the plan being edited, which AddElem is not
      // relied on to do.
      GetElemRec(t, i)->layer = 1;
      GetElemRec(t, i)->story = CurStoryInfo().current;
    }
  }
  FixSums();
  const Records before = TakeRecords();

  // The marquee holds the spline's last point, the label's anchor and the first picture, and
  // reaches into the second.
  DrawBoxMarquee({3, -1}, {23, 1.5});
  pointscript::Give(Coord{4, 0});
  pointscript::Give(Coord{4, 1});
  DoResize(false, false);
  EXPECT_EQ(LastStepName(), 1006);

  const auto splines = Live<Spline>(kSplineType);
  ASSERT_EQ(splines.size(), 1u);
  tb::Handle ptsH = nullptr, dirsH = nullptr;
  ASSERT_TRUE(GetBezierMemo(splines[0].second.bezier, &ptsH, &dirsH));
  // Both pointers lead into the blocks of the handles, so the checks must be done before the two
  // KillHandle calls. Spline points count from 0, unlike the points of outlines and nets.
  const Coord* q = reinterpret_cast<const Coord*>(*ptsH);
  const SplineDir* d = reinterpret_cast<const SplineDir*>(*dirsH);
  EXPECT_EQ(q[0].y, 0.0) << "the points outside the marquee stay";
  EXPECT_EQ(q[1].y, 0.0);
  EXPECT_EQ(q[2].y, 1.0) << "the point inside it moves";
  // The middle point itself did not move, but its next neighbour rose to y = 1, so the curve now
  // climbs as it passes through.
  EXPECT_GT(d[1].dirAng, 0.0) << "the automatic directions follow the moved point";
  // GetBezierMemo leaves the two handles to the caller, who has to release them.
  KillHandle(&ptsH);
  KillHandle(&dirsH);

  const auto labels = Live<Label>(kLabelType);
  ASSERT_EQ(labels.size(), 1u);
  EXPECT_EQ(labels[0].second.pointerPt1.y, 1.0) << "the anchor in the marquee moves";
  EXPECT_EQ(labels[0].second.pointerPt2.y, 2.0) << "the leader's end and the text stay";
  EXPECT_EQ(labels[0].second.elbow.y, 2.0);

  std::vector<double> pictY;
  for (const auto& [i, p] : Live<PictObj>(kPictObjType)) pictY.push_back(p.anchor.y);
  // The moved picture has a new index, so the order in the table says nothing about which one it
  // is.
  std::sort(pictY.begin(), pictY.end());
  EXPECT_EQ(pictY, (std::vector<double>{0.0, 1.0})) << "the picture inside moves whole, the one across stays";

  Undo();
  EXPECT_EQ(OldRecordsDiff(before, TakeRecords()), "") << "undo gives the records back byte for byte";
}

TEST_F(StretchResizeTest, ResizeOfATextCornerScalesTheTextOrLaysItOutInTheNewWidth) {
  // "abc" anchored at its top left corner (0 0), 2.5 mm high in a box of 10 x 4 mm: its corners are
  // (0 -4s) (0 0) (10s 0) (10s -4s) with s the model length of a paper millimetre.
  const double s = CurDrawScale().denom * 0.001;
  auto addWord = [] {
    const int32_t w = AddElem(kWordType);
    Word* r = R<Word>(kWordType, w);
    r->head.layer = 1;
    r->head.story = CurStoryInfo().current;
    r->anchorCode = 1;
    r->textSize = 2.5;
    r->spacing = -1.0;
    r->slant = kPi / 2;
    r->font = -1;
    r->blockWidth = 10.0;
    r->blockHeight = 4.0;
    r->byte124 = 1;  // the box follows the widest line
    const int32_t memo = NewTextMemoInd();
    EXPECT_TRUE(PutTextMemoData(memo, "abc", nullptr, 3, 0));
    r->text = memo;
    // The sum is computed last, after the text block is attached, because it has to cover all the
    // fields written above.
    UpdElemCheckSum(GetElemRec(kWordType, w), false);
    return w;
  };
  // Runs one resize on the given text alone and returns the text that results. If the text was
  // deleted, an empty record comes back, whose zero sizes cannot pass the checks.
  auto resize = [](int32_t w, Coord from, Coord to) {
    ClearSelList();
    EXPECT_EQ(AppendSelElem(kWordType, w, 1), 0);
    pointscript::Give(from);
    pointscript::Give(to);
    DoResize(false, false);
    EXPECT_EQ(LastStepName(), 1006);
    const auto words = Live<Word>(kWordType);
    return words.empty() ? Word{} : words.back().second;
  };
  {
    SCOPED_TRACE("the grip search finds the box corner, the opposite corner fixed");
    const int32_t w = addWord();
    ASSERT_EQ(AppendSelElem(kWordType, w, 1), 0);
    const ResizeGrip g = FindResizeGrip(Coord{10 * s, -4 * s}, nullptr);
    EXPECT_EQ(g.gripClass, 4);
    EXPECT_EQ(g.type, kWordType);
    // The number counts from 0 in the order of the corners given above, so 3 is the bottom right
    // one; its opposite, the top left at (0, 0), is the fixed point.
    EXPECT_EQ(g.point, 3);
    EXPECT_NEAR(g.fixed.x, 0.0, 1e-12);
    EXPECT_NEAR(g.fixed.y, 0.0, 1e-12);
    ClearSelList();
    // Each block removes its text, so that the next one finds no other live text.
    RmveWord(w);
  }
  {
    SCOPED_TRACE("the bottom right corner dragged out twice as far scales the text");
    const int32_t w = addWord();
    const Records before = TakeRecords();
    const Word r = resize(w, {10 * s, -4 * s}, {20 * s, -8 * s});
    EXPECT_LT(State(kWordType, w), 0);
    // The diagonal becomes twice as long, so size, width and height all double: 2.5 to 5, 10 to 20
    // and 4 to 8.
    EXPECT_NEAR(r.textSize, 5.0, 1e-9);
    EXPECT_NEAR(r.blockWidth, 20.0, 1e-9);
    EXPECT_NEAR(r.blockHeight, 8.0, 1e-9);
    EXPECT_NEAR(r.anchor.x, 0.0, 1e-9) << "the top left corner stays";
    EXPECT_NEAR(r.anchor.y, 0.0, 1e-9);
    Undo();
    EXPECT_EQ(OldRecordsDiff(before, TakeRecords()), "") << "undo gives the text back byte for byte";
    RmveWord(w);
  }
  {
    SCOPED_TRACE("the top right corner dragged to the right widens the box and keeps the text size");
    const int32_t w = addWord();
    const Word r = resize(w, {10 * s, 0}, {20 * s, 0});
    EXPECT_NEAR(r.textSize, 2.5, 1e-9);
    // Here the text size stays and just the width follows the corner, from 10 to 20.
    EXPECT_NEAR(r.blockWidth, 20.0, 1e-9);
    EXPECT_EQ(r.byte124, 0) << "the box no longer follows the widest line";
    EXPECT_GT(r.blockHeight, 0.0);
    EXPECT_NEAR(r.anchor.x, 0.0, 1e-9);
    // The height is laid out anew, and the anchor at the top takes up the difference. If the new
    // height were 3, the anchor would go to y = -s, so that -s - 3s is still -4s.
    EXPECT_NEAR(r.anchor.y - r.blockHeight * s, -4 * s, 1e-9) << "the bottom left corner stays";
    for (const auto& [i, rec] : Live<Word>(kWordType)) RmveWord(i);
  }
  {
    SCOPED_TRACE("a corner dragged onto the opposite one deletes the text");
    const int32_t w = addWord();
    // No size is left between the two corners. The returned record is ignored, since the text is
    // expected to be gone.
    resize(w, {10 * s, -4 * s}, {0, 0});
    EXPECT_TRUE(Live<Word>(kWordType).empty());
  }
}

TEST_F(StretchResizeTest, StretchOfSectionLinePointsKeepsTheSteps) {
  // A stepped line (0 0) (4 0) (4 2) (8 2) (or its first piece alone), looking to +y, with its depth
  // line 3 from the first piece: (0 3) to (8 3).
  auto addLine = [](int16_t count) {
    const int32_t i = AddSteppedLine(count);
    CutPlane* c = R<CutPlane>(kCutPlaneType, i);
    // These two values are written through field descriptions with an explicit type, not through
    // members of CutPlane.
    elemfields::Write<uint8_t>(c, elemfields::kCutPlaneSide, 1);
    elemfields::Write<uint8_t>(c, elemfields::kCutPlaneDepthLine, 1);
    return i;
  };
  struct Case {
    const char* what;
    int16_t count;
    Coord m1, m2, from, to;
    std::vector<Coord> after;
    double depth;
  };
  // Pieces must stay parallel to the axes, so neighbours give way. In the first case (8, 2) moves
  // by (1, 1), and its neighbour follows in y alone, to (4, 3). In the third both points at y = 2
  // move by -2, and (4, 0) follows in x to (2, 0). In the fourth the end passes x = 4, so the step
  // drops out and the begin takes over y = 2. In the last the end goes to x = -2, past the begin,
  // which is set 0.1 behind it at -2.1 to keep the direction.
  const Case cases[] = {
      {"the last point moved across takes its neighbour along", 4, {7, 1}, {9, 2.5}, {8, 2}, {9, 3},
       {{0, 0}, {4, 0}, {4, 3}, {9, 3}}, 3},
      {"the first point moved along keeps the step", 4, {-1, -1}, {1, 1}, {0, 0}, {1, 0},
       {{1, 0}, {4, 0}, {4, 2}, {8, 2}}, 3},
      {"the last piece moved along takes the step with it", 4, {3, 1}, {9, 2.5}, {4, 2}, {2, 2},
       {{0, 0}, {2, 0}, {2, 2}, {6, 2}}, 3},
      {"the last point moved back past its neighbour takes the piece out", 4, {7, 1}, {9, 2.5}, {8, 2}, {2, 2},
       {{0, 2}, {2, 2}}, 3},
      {"the depth line in the marquee moves", 4, {-1, 2.5}, {9, 4}, {0, 3}, {0, 5},
       {{0, 0}, {4, 0}, {4, 2}, {8, 2}}, 5},
      {"a two-point line stretched back past its begin stays 0.1 long the old way", 2, {3, -1}, {5, 1}, {4, 0},
       {-2, 0}, {{-2.1, 0}, {-2, 0}}, 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    addLine(c.count);
    FixSums();
    ResetMarquee();
    DrawBoxMarquee(c.m1, c.m2);
    pointscript::Give(c.from);
    pointscript::Give(c.to);
    DoResize(false, false);
    const auto lines = Live<CutPlane>(kCutPlaneType);
    ASSERT_EQ(lines.size(), 1u);
    const CutPlane& r = lines[0].second;
    // Checked before the loop, since a shorter result would leave old values in the points that
    // follow.
    ASSERT_EQ(static_cast<size_t>(r.pointCount), c.after.size());
    for (size_t k = 0; k < c.after.size(); ++k) {
      EXPECT_NEAR(r.pts[k].x, c.after[k].x, 1e-9) << "point " << k + 1;
      EXPECT_NEAR(r.pts[k].y, c.after[k].y, 1e-9) << "point " << k + 1;
    }
    EXPECT_NEAR(r.depth, c.depth, 1e-9);
    // The result is removed, so that each case starts with a single section line.
    RmveCutPlane(lines[0].first);
  }
}

TEST_F(StretchResizeTest, SectionLinePointsAndSegments) {
  // A stepped line: along x, a step up, along x again.
  auto addLine = [](int16_t count) {
    const int32_t i = AddSteppedLine(count);
    UpdElemCheckSum(GetElemRec(kCutPlaneType, i), false);
    return i;
  };
  const int32_t line = addLine(4);
  ASSERT_EQ(AppendSelElem(kCutPlaneType, line, 1), 0);
  // (8, 2) ends the segment that comes from (4, 2). It may slide along x alone, and the neighbour
  // at x = 4 is the fixed point.
  const ResizeGrip last = FindResizeGrip(Coord{8, 2}, nullptr);
  EXPECT_EQ(last.gripClass, 5);
  EXPECT_EQ(last.point, 10);
  EXPECT_TRUE(last.oneAxis) << "the last point keeps to its segment's direction";
  EXPECT_NEAR(last.axis.x, 1.0, 1e-12);
  EXPECT_NEAR(last.axis.y, 0.0, 1e-12);
  EXPECT_EQ(last.fixed.x, 4.0);
  EXPECT_EQ(FindResizeGrip(Coord{4, 1}, nullptr).point, 13) << "the midpoint of the second segment";

  struct Case {
    const char* what;
    Coord from, to;
    int16_t count;
    Coord lastPt;
  };
  // The end dragged to x = 2 stops 0.1 beyond its neighbour, at 4.1. The step taken to x = 9
  // passes the line's end at 8, so one straight piece from (0, 0) to (8, 0) remains. At x = 6
  // there is room on both sides, and all four points are kept.
  const Case cases[] = {
      {"the end dragged back past its neighbour stays 0.1 beyond it", {8, 2}, {2, 2}, 4, {4.1, 2}},
      {"the step dragged past the next step merges the pieces", {4, 1}, {9, 1}, 2, {8, 0}},
      {"the step moved within its room", {4, 1}, {6, 1}, 4, {8, 2}},
  };
  for (const Case& c : cases) {
    const int32_t i = addLine(4);
    EXPECT_FALSE(ResizeCutPlane(i, c.from, c.to)) << c.what << ": the item stays selected";
    const auto lines = Live<CutPlane>(kCutPlaneType);
    // Results of earlier cases are still live; the last one in the list is taken for the line just
    // made.
    const CutPlane& r = lines.back().second;
    EXPECT_LT(State(kCutPlaneType, i), 0) << c.what;
    ASSERT_EQ(r.pointCount, c.count) << c.what;
    EXPECT_NEAR(r.pts[r.pointCount - 1].x, c.lastPt.x, 1e-9) << c.what;
    EXPECT_NEAR(r.pts[r.pointCount - 1].y, c.lastPt.y, 1e-9) << c.what;
  }
  {
    const int32_t i = addLine(4);
    ResizeCutPlane(i, Coord{4, 1}, Coord{6, 1});
    const CutPlane r = Live<CutPlane>(kCutPlaneType).back().second;
    // The step is the piece between the second and third points, so both must get the same x to
    // keep it upright.
    EXPECT_EQ(r.pts[1].x, 6.0);
    EXPECT_EQ(r.pts[2].x, 6.0);
  }
  // A point count read from a damaged file is not walked.
  ClearSelList();
  const int32_t bad = addLine(12);
  ASSERT_EQ(AppendSelElem(kCutPlaneType, bad, 1), 0);
  EXPECT_EQ(FindResizeGrip(Coord{0, 0}, nullptr).gripClass, 0);
  // The whole record is kept for a byte comparison, so that any write at all would show. The
  // resize is called directly, as the grip search has already turned the record down.
  const CutPlane before = *R<CutPlane>(kCutPlaneType, bad);
  EXPECT_FALSE(ResizeCutPlane(bad, Coord{0, 0}, Coord{-1, 0}));
  EXPECT_EQ(std::memcmp(&before, R<CutPlane>(kCutPlaneType, bad), sizeof before), 0);
}

// The part every placed object of these tests shows: its 2D symbol from the test's builder.
std::vector<char>& PartSymbol() {
  // The service callbacks capture nothing, so they reach the current symbol through this function.
  // SetPart replaces the bytes, and the next fetch sees the new part.
  static std::vector<char> bytes;
  return bytes;
}

// Adds a library part to the stretch fixture: the symbol services hand out the bytes built by
// SetPart, and the geometry hook gives the part's box. Objects placed by AddObject all show this
// one part.
class SymbHotspotTest : public StretchResizeTest {
 protected:
  void SetUp() override {
    StretchResizeTest::SetUp();
    LibPartSymbolServices s{};
    s.loadLibPartData = [](int32_t) -> int16_t { return 0; };
    s.getLibPartFlags = [](int32_t) -> uint16_t { return 0; };
    s.copyLibPartSymbol = [](int32_t) { return SymbolBytesToHandle(PartSymbol()); };
    SetLibPartSymbolServices(s);
    // The part's 2D box, as the element geometry reads it through the core's hook.
    saved_ = GetCoreHooks();
    // The hooks were saved just before, so that TearDown can put them back. The box has to be the
    // same as the one in SetPart, or the element geometry and the symbol would disagree about the
    // part's size.
    SetLibPartGeom(1, LibPartGeom{true, Box{0, 0, 1, 0.5}, false, 0.0, {0, 0, 0, 0}});
  }
  void TearDown() override {
    // The part's services and hooks are taken down before the base fixture, in the reverse order
    // of SetUp.
    ClearLibPartGeoms();
    SetCoreHooks(saved_);
    ResetLibPartSymbolServices();
    StretchResizeTest::TearDown();
  }
  // A 1 m x 0.5 m part with a hotspot at each corner (or only at its centre).
  static void SetPart(bool corners) {
    SymbolBuilder b(Box{0, 0, 1, 0.5});
    // The tests rely on this order: 0 is the lower left corner, 1 the lower right, 2 the upper
    // right and 3 the upper left.
    if (corners) b.AddHotspot({0, 0}).AddHotspot({1, 0}).AddHotspot({1, 0.5}).AddHotspot({0, 0.5});
    else b.AddHotspot({0.5, 0.25});
    PartSymbol() = b.Bytes();
  }
  static int32_t AddObject(Coord pos) {
    const int32_t i = AddElem(kSymbType);
    Symb* r = R<Symb>(kSymbType, i);
    r->kind = 3;
    // The library index for which SetUp registered the box.
    r->libInd = 1;
    r->pos = pos;
    // Size factors of 1, so the object measures 1 m x 0.5 m in the plan, just as the part does.
    r->sizeX = r->sizeY = 1.0;
    r->head.story = CurStoryInfo().current;
    UpdElemCheckSum(r, false);
    return i;
  }
  // The object's hotspots in the plan.
  static std::vector<Coord> Hotspots(int32_t i) {
    Coord* pts = nullptr;
    int32_t n = 0;
    std::vector<Coord> out;
    if (FetchSymbHotspots(i, 3, &pts, &n)) out.assign(pts, pts + n);
    // The array belongs to the caller. The pointer starts as null, so the delete also holds when
    // nothing was fetched.
    delete[] pts;
    return out;
  }
  CoreHooks saved_{};
};

TEST_F(SymbHotspotTest, CornerHotspotsFindTheirOpposites) {
  SetPart(true);
  const int32_t o = AddObject({0, 0});
  int16_t g = -1, x = -1, y = -1;
  ASSERT_TRUE(FindStretchHotspots(o, 3, Coord{0, 0}, nullptr, &g, &x, &y));
  EXPECT_EQ(g, 0);
  EXPECT_EQ(x, 1) << "the lower-right is the x-opposite";
  EXPECT_EQ(y, 3) << "the upper-left is the y-opposite";
  const Coord3D click3D{1, 0.5, 2.0};
  // The plan click is (0, 0), which would find hotspot 0. Getting 2 shows that the 3D click takes
  // its place, with its height of 2.0 left out of account.
  ASSERT_TRUE(FindStretchHotspots(o, 3, Coord{}, &click3D, &g, &x, &y)) << "a 3D click's x and y count";
  EXPECT_EQ(g, 2);
  EXPECT_FALSE(FindStretchHotspots(o, 3, Coord{0.3, 0}, nullptr, &g, &x, &y)) << "not on a hotspot";
  Coord pos{};
  // Failure comes back as an x above kHotspotFailX, so callers must test x before they use the
  // point.
  EXPECT_GT(GetSymbHotspotPos(&pos, 3, o, 7, -1, -1).x, kHotspotFailX) << "an index outside the list fails";
  EXPECT_EQ(GetSymbHotspotPos(&pos, 3, o, 0, 1, 3).x, 1.0);

  // A single hotspot has no partner to measure a width or a depth against.
  SetPart(false);
  EXPECT_FALSE(FindStretchHotspots(o, 3, Coord{0.5, 0.25}, nullptr, &g, &x, &y))
      << "a part with only a centre hotspot cannot be stretched";
}

TEST_F(SymbHotspotTest, DraggingACornerAcrossMirrorsOrTurns) {
  SetPart(true);
  struct Case {
    const char* what;
    Coord to;
    uint8_t mirror;
    double angle;
    double xs[2];  // the hotspots' x range afterwards
  };
  // Hotspot 0 starts at (0, 0), and the sides at x = 1 and y = 0.5 stay fixed. Taken to x = -1 the
  // object is 2 wide. Taken to x = 2 it lies from 1 to 2 on the other side, hence mirrored.
  // Crossing both sides mirrors it twice, which is the same as half a turn, so the mirror flag
  // stays 0 and the angle is pi.
  const Case cases[] = {
      {"wider", {-1, 0}, 0, 0.0, {-1, 1}},
      {"across on x only", {2, 0}, 1, 0.0, {1, 2}},
      {"across both", {2, 1}, 0, kPi, {1, 2}},
  };
  for (const Case& c : cases) {
    const int32_t o = AddObject({0, 0});
    ASSERT_TRUE(StretchSymbByHotspot(o, 3, 0, 1, 3, c.to, false)) << c.what;
    const Symb r = *R<Symb>(kSymbType, o);
    EXPECT_EQ(r.mirror, c.mirror) << c.what;
    EXPECT_NEAR(r.angle, c.angle, 1e-12) << c.what;
    // Read again through the symbol, so that size, mirror and angle are checked in their combined
    // effect on the plan.
    const std::vector<Coord> hs = Hotspots(o);
    ASSERT_EQ(hs.size(), 4u) << c.what;
    EXPECT_NEAR(hs[0].x, c.to.x, 1e-9) << c.what << ": the grabbed hotspot is where it was put";
    EXPECT_NEAR(hs[0].y, c.to.y, 1e-9) << c.what;
    double lo = 1e9, hi = -1e9;
    for (const Coord& h : hs) {
      lo = std::min(lo, h.x);
      hi = std::max(hi, h.x);
    }
    EXPECT_NEAR(lo, c.xs[0], 1e-9) << c.what;
    EXPECT_NEAR(hi, c.xs[1], 1e-9) << c.what;
  }
  // A stretch onto the opposite side would leave a size factor of 0: refused, nothing stored.
  const int32_t o = AddObject({0, 0});
  const Symb before = *R<Symb>(kSymbType, o);
  EXPECT_FALSE(StretchSymbByHotspot(o, 3, 0, 1, 3, Coord{1, 0}, false));
  EXPECT_EQ(std::memcmp(&before, R<Symb>(kSymbType, o), sizeof before), 0);
}

TEST_F(SymbHotspotTest, ResizeDragsTheGrabbedHotspotOfASelectedObject) {
  SetPart(true);
  const int32_t o = AddObject({0, 0});
  FixSums();
  ASSERT_EQ(AppendSelElem(kSymbType, o, 1), 0);
  // The grabbed corner is the upper right one, and its two opposites fix the sides at x = 0 and y
  // = 0.
  const ResizeGrip grip = FindResizeGrip(Coord{1, 0.5}, nullptr);
  EXPECT_EQ(grip.gripClass, 4);
  EXPECT_FALSE(grip.oneAxis) << "both opposites: a box input";
  EXPECT_NEAR(grip.fixed.x, 0.0, 1e-12);
  pointscript::Give(Coord{1, 0.5});
  pointscript::Give(Coord{2, 1});
  DoResize(false, false);
  const auto objs = Live<Symb>(kSymbType);
  ASSERT_EQ(objs.size(), 1u);
  // The distance from the fixed corner goes from (1, 0.5) to (2, 1), which doubles both size
  // factors.
  EXPECT_NEAR(objs[0].second.sizeX, 2.0, 1e-9);
  EXPECT_NEAR(objs[0].second.sizeY, 2.0, 1e-9);
  EXPECT_LT(State(kSymbType, o), 0);
  EXPECT_EQ(LastStepName(), 1006);
}

}  // namespace

}  // namespace stretch_resize_test
