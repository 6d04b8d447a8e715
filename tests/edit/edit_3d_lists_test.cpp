// The 3D window's editing commands on the floor plan: the list made from the selection, the
// reselection of the new records, the outline shown while the parameters are given (a prism over
// one element's outline, the box around several), the resize of the listed elements and the
// settings of the listed elements, each in one undo step.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "base/handle_utils.h"
#include "base/memory_blocks.h"
#include "base/standin_calls.h"
#include "database/heap_blocks.h"
#include "database/record_layouts.h"
#include "database/record_store.h"
#include "database/selection.h"
#include "database/undo_log.h"
#include "edit/3d/edit_3d_lists.h"
#include "base/story_lookups.h"
#include "edit/3d/repeat_xform_3d.h"
#include "edit/edit_xform.h"
#include "edit/undo_redo.h"
#include "edit/xform_commands.h"
#include "settings/dialogs/apply/sel_settings.h"
#include "settings/dialogs/apply/settings_3d.h"
#include "tools/point_script.h"
#include "undo_redo_fixture.h"

namespace edit_3d_lists_test {

namespace {

// Runs each test on the base fixture's plan database with a plan input window open, and keeps the
// list handle that the editing commands work on. A test fills the list through CollectEdit3DList
// or copies Edit3DEntry records into a cleared handle, then hands it to the outline, reselection,
// settings or resize command. Results are read back from the list with Entry, from the shared
// coordinate buffers with Outline, or from the element tables. Where a test writes record fields
// directly and then runs a command on the list, Stamp has to run in between.
class Edit3DLists : public DbOpsFixture {
 protected:
  void SetUp() override {
    DbOpsFixture::SetUp();
    window_.Open(1);
    ResetMultiplySettings();
  }
  // Tears down before the base fixture does, since the list, the coordinate buffers and the edit
  // transform outlive a test body. The transform is shared through CurEditXform, so a resize set
  // by one test would otherwise still be there for the next.
  void TearDown() override {
    DisposeHdl1(&list_);
    FreeCoordBufs();
    window_.Close();
    ClearEditXform();
    DbOpsFixture::TearDown();
  }
  // Renews the check sum of each record in each element table, counting records from 1. Call it
  // after the last direct write to a field; a later write leaves the sum stale again.
  static void Stamp() {
    for (ElemTypeCode t = kFirstElemType; t <= kLastElemType; ++t) {
      for (int32_t i = 1; i <= GetElemCount(t, nullptr, false); ++i) UpdElemCheckSum(GetElemRec(t, i), false);
    }
  }
  // Returns a copy of the entry at i, which counts from 0, unlike selection positions. Changing
  // the copy does not change the list; it has to be copied back into the handle. There is no range
  // check.
  Edit3DEntry Entry(int32_t i) const {
    Edit3DEntry e;
    std::memcpy(&e, *list_ + static_cast<size_t>(i) * sizeof e, sizeof e);
    return e;
  }
  // Copies out the outline left by the latest build. Buffer entries lie kCoordDirEntrySize bytes
  // apart, so the loop steps by that size and takes just the leading Coord3D of each.
  static std::vector<Coord3D> Outline() {
    std::vector<Coord3D> out(static_cast<size_t>(CoordBufCount()));
    for (size_t i = 0; i < out.size(); ++i) std::memcpy(&out[i], *CoordDirBuf() + i * kCoordDirEntrySize, sizeof(Coord3D));
    return out;
  }
  // Makes a 4 by 3 slab whose top is at 3.0 and whose underside is at 3.0 - 0.25 = 2.75. The
  // contour is closed by repeating its first corner, so five points stand for four corners.
  int32_t AddSquareSlab() {
    const int32_t slab = AddElem(kCeilType);
    Ceil* c = R<Ceil>(kCeilType, slab);
    c->poly.poly = AddPolyBlock(5, 0, 0);
    c->poly.pointCount = 5;
    c->poly.contourCount = 1;
    Coord* pts = GetPolyCoords(c->poly.poly);
    const Coord sq[6] = {{0, 0}, {0, 0}, {4, 0}, {4, 3}, {0, 3}, {0, 0}};
    // Polygon points are stored from index 1, which is why sq starts with a filler that is never
    // copied.
    for (int i = 1; i <= 5; ++i) pts[i] = sq[i];
    c->thick = 0.25;
    c->elev = 3.0;
    return slab;
  }
  pointscript::PlanInputWindow window_;
  // Owned by the fixture and released in TearDown. A test that wants a second list must dispose of
  // the first one before reusing the handle.
  tb::Handle list_ = nullptr;
};

// The walls are selected as b, line, a, so the list order differs from the order in which the
// records were made.
TEST_F(Edit3DLists, TheListHoldsTheFlaggedSelectionItemsInListOrderAndReselectsTheirNewRecords) {
  const int32_t a = AddWallAt({0, 0}, {5, 0});
  const int32_t b = AddWallAt({0, 3}, {5, 3});
  const int32_t line = AddLineAt({0, 1}, {1, 1});
  const int32_t renewed = AddWallAt({0, 6}, {5, 6});
  ASSERT_EQ(AppendSelElem(kWallType, b, 1), 0);
  ASSERT_EQ(AppendSelElem(kLineType, line, 1), 0);
  ASSERT_EQ(AppendSelElem(kWallType, a, 1), 0);
  ASSERT_EQ(NewConstrSelFlags(), 0);
  ASSERT_TRUE(SelListToFlags(true, false, false, false));
  int32_t n = 0;
  ASSERT_TRUE(CollectEdit3DList(&n, &list_, nullptr));
  DisposeConstrSelFlags();
  ASSERT_EQ(n, 2) << "the line has no construction flag";
  EXPECT_EQ(Entry(0).type, kWallType);
  EXPECT_EQ(Entry(0).index, b);
  EXPECT_EQ(Entry(0).pos, 1);
  EXPECT_EQ(Entry(1).index, a);
  // The position is the one in the selection, not in the list: the unflagged line still takes
  // position 2, so the second entry has position 3.
  EXPECT_EQ(Entry(1).pos, 3);
  // A new record for the first entry: the old item leaves the selection, the new one joins it.
  Edit3DEntry e = Entry(0);
  e.newIndex = renewed;
  std::memcpy(*list_, &e, sizeof e);
  e = Entry(1);
  // With no new record, the entry's old wall leaves the selection and nothing replaces it. That is
  // why just the line and the renewed wall are left below.
  e.newIndex = 0;
  std::memcpy(*list_ + sizeof e, &e, sizeof e);
  ReselectEdit3DList(list_, n);
  std::vector<std::pair<int, int32_t>> sel;
  for (int32_t pos = 1; pos <= SelListCount(); ++pos) {
    SelItem item{};
    // A position can be empty, so items of kind 0 are skipped rather than counted.
    if (GetSelItem(pos, &item) && item.kind != 0) sel.emplace_back(item.kind, item.index);
  }
  ASSERT_EQ(sel.size(), 2u);
  EXPECT_EQ(sel[0].second, line);
  EXPECT_EQ(sel[1].second, renewed);
  // Nothing flagged: no list.
  DisposeHdl1(&list_);
  // The flags are made anew and SelListToFlags is not called, so nothing is flagged although the
  // selection still holds items.
  ASSERT_EQ(NewConstrSelFlags(), 0);
  EXPECT_FALSE(CollectEdit3DList(&n, &list_, nullptr));
  DisposeConstrSelFlags();
  EXPECT_EQ(list_, nullptr);
}

TEST_F(Edit3DLists, OneSlabShowsItsPolygonWithTheEdgesDownToItsUnderside) {
  const int32_t slab = AddSquareSlab();
  Stamp();
  list_ = NewHdlClear(sizeof(Edit3DEntry));
  const Edit3DEntry e{kCeilType, 1, slab, 1, 0};
  std::memcpy(*list_, &e, sizeof e);
  // The box is empty on purpose: with a count of 1 the shape has to come from the listed element
  // itself.
  ASSERT_TRUE(BuildOutline3D(Box3D{}, 1, list_));
  const std::vector<Coord3D> pts = Outline();
  // Two closed rings take 2(n + 1) points, the n - 1 other edges take a separator and two ends
  // each, and one separator closes the buffer: 10 + 9 + 1 = 20. The edge at the first corner needs
  // no entry, because the run goes straight from the end of the top ring to the start of the lower
  // one.
  ASSERT_EQ(pts.size(), 20u) << "5 n points for n = 4";
  const double top = 3.0, bottom = 2.75;
  const std::vector<Coord3D> want = {
      {0, 0, top}, {4, 0, top}, {4, 3, top}, {0, 3, top}, {0, 0, top},                         // the top ring closed
      {0, 0, bottom}, {4, 0, bottom}, {4, 3, bottom}, {0, 3, bottom}, {0, 0, bottom},          // the lower ring
      {1.1e25, 1.1e25, 1.1e25}, {4, 0, top}, {4, 0, bottom},                                   // the other edges
      {1.1e25, 1.1e25, 1.1e25}, {4, 3, top}, {4, 3, bottom},
      {1.1e25, 1.1e25, 1.1e25}, {0, 3, top}, {0, 3, bottom}, {1.1e25, 1.1e25, 1.1e25}};
  for (size_t i = 0; i < want.size(); ++i) {
    EXPECT_NEAR(pts[i].x, want[i].x, 1e-9) << i;
    EXPECT_NEAR(pts[i].y, want[i].y, 1e-9) << i;
    EXPECT_NEAR(pts[i].z, want[i].z, 1e-9) << i;
  }
}

TEST_F(Edit3DLists, SeveralElementsShowTheirBoxAndAFlatOrImpossibleOutlineIsHandled) {
  list_ = NewHdlClear(2 * sizeof(Edit3DEntry));
  // With a count of 2 the outline comes from the box alone; the two entries are still zeroed.
  ASSERT_TRUE(BuildOutline3D(Box3D{0, 0, 2, 1, 0, 3}, 2, list_));
  std::vector<Coord3D> pts = Outline();
  ASSERT_EQ(pts.size(), 20u);
  EXPECT_EQ(pts[2].x, 2.0);
  EXPECT_EQ(pts[2].y, 1.0);
  // The second ring starts at index 5. For the box it is the upper one, whereas the slab's outline
  // starts with its top.
  EXPECT_EQ(pts[5].z, 3.0);
  // A flat outline is the ring alone.
  const Coord ring[3] = {{0, 0}, {1, 0}, {0, 1}};
  // With a height of 0 there is no second ring and the first is not closed: three points in, three
  // points out, all at the plane's 1.5.
  ASSERT_TRUE(BuildPrismOutline(ring, 3, Plane3D{0, 0, 1, 1.5}, 0.0));
  pts = Outline();
  ASSERT_EQ(pts.size(), 3u);
  EXPECT_EQ(pts[1].z, 1.5);
  // No points, or more than a 16-bit count, give no outline.
  EXPECT_FALSE(BuildPrismOutline(ring, 0, Plane3D{0, 0, 1, 0}, 1.0));
  std::vector<Coord> many(40000);
  // 40000 is above 32767, the largest signed 16-bit count.
  EXPECT_FALSE(BuildPrismOutline(many.data(), 40000, Plane3D{0, 0, 1, 0}, 1.0));
  // An element type without an outline of its own.
  const int32_t line = AddLineAt({0, 0}, {1, 0});
  const Edit3DEntry e{kLineType, 1, line, 1, 0};
  std::memcpy(*list_, &e, sizeof e);
  EXPECT_FALSE(BuildOutline3D(Box3D{}, 1, list_));
}

// One listed wall or second-kind wall stands from its bottom up by its height; an old roof has no
// outline of its own.
// A new roof lies on its plane: the pivot line at the story level + the pivot height, rising at the
// slope towards its side; a roof without a pivot direction or with an upright slope has no plane.
TEST_F(Edit3DLists, ANewRoofShowsItsPolygonOnItsPlane) {
  const int32_t roof = AddElem(kNewRoofType);
  NewRoof* r = R<NewRoof>(kNewRoofType, roof);
  r->poly.poly = AddPolyBlock(5, 0, 0);
  r->poly.pointCount = 5;
  r->poly.contourCount = 1;
  Coord* pts = GetPolyCoords(r->poly.poly);
  const Coord sq[6] = {{0, 0}, {0, 0}, {4, 0}, {4, 3}, {0, 3}, {0, 0}};
  for (int i = 1; i <= 5; ++i) pts[i] = sq[i];
  const double level = GetStoryLevel(GetElemRec(kNewRoofType, roof)->story);
  list_ = NewHdlClear(sizeof(Edit3DEntry));
  const Edit3DEntry e{kNewRoofType, 1, roof, 1, 0};
  std::memcpy(*list_, &e, sizeof e);
  const struct {
    Coord beg, end;
    int16_t side;
    double slope;
    bool made;
    // Height above the story level, pivot height of 1.0 included. At 45 degrees the rise over 3
    // units is 3, giving 4.0 or, on the falling side, -2.0; at 30 degrees it is about 1.73, giving
    // about 2.73.
    double zFar;  // at y = 3, the pivot line being y = 0
  } cases[] = {
      {{0, 0}, {4, 0}, 1, 45.0, true, 1.0 + 3.0},    // rising to the left of the pivot line
      {{0, 0}, {4, 0}, -1, 45.0, true, 1.0 - 3.0},   // the other side falls
      {{4, 0}, {0, 0}, -1, 45.0, true, 1.0 + 3.0},   // the pivot turned round, the side with it
      {{0, 0}, {4, 0}, 1, 30.0, true, 1.0 + 3.0 * std::tan(M_PI / 6)},
      {{2, 0}, {2, 0}, 1, 45.0, false, 0.0},         // no direction
      {{0, 0}, {4, 0}, 1, 90.0, false, 0.0},         // upright
  };
  for (const auto& c : cases) {
    r = R<NewRoof>(kNewRoofType, roof);
    r->pivotBeg = c.beg;
    r->pivotEnd = c.end;
    r->side = c.side;
    r->slopeAngle = c.slope;
    r->pivotHeight = 1.0;
    Stamp();
    ASSERT_EQ(BuildOutline3D(Box3D{}, 1, list_), c.made) << c.side << " " << c.slope;
    if (!c.made) continue;
    const std::vector<Coord3D> out = Outline();
    ASSERT_EQ(out.size(), 4u) << "a flat outline: the contour's points";
    for (const Coord3D& p : out) {
      // Interpolates between the pivot line and the far edge: level + 1.0 at y = 0 and level +
      // zFar at y = 3.
      const double want = level + 1.0 + (c.zFar - 1.0) * p.y / 3.0;
      EXPECT_NEAR(p.z, want, 1e-9) << c.side << " " << c.slope << " at " << p.x << "," << p.y;
    }
  }
}

TEST_F(Edit3DLists, OneWallShowsItsCornersFromItsBottomUpAndAnOldRoofHasNoOutline) {
  const int32_t wall = AddWallAt({0, 0}, {4, 0});
  R<Wall>(kWallType, wall)->height = 3.0;
  R<Wall>(kWallType, wall)->bottom = 0.5;
  R<Wall>(kWallType, wall)->thick = 0.3;
  R<Wall>(kWallType, wall)->dirX = 1.0;
  const int32_t wall2 = AddElem(kWall2Type);
  Wall2* w2 = R<Wall2>(kWall2Type, wall2);
  w2->baseOutline.poly = AddPolyBlock(5, 0, 0);
  w2->baseOutline.pointCount = 5;
  w2->baseOutline.contourCount = 1;
  Coord* pts = GetPolyCoords(w2->baseOutline.poly);
  // A band 5 long and 0.2 wide, again with a filler at index 0 and the first corner repeated at
  // the end.
  const Coord band[6] = {{0, 0}, {0, 2}, {5, 2}, {5, 2.2}, {0, 2.2}, {0, 2}};
  for (int i = 1; i <= 5; ++i) pts[i] = band[i];
  w2->height = 2.0;
  w2->bottom = -1.0;
  const int32_t roof = AddElem(kOldRoofType);
  Stamp();
  const double level = GetStoryLevel(GetElemRec(kWallType, wall)->story);
  list_ = NewHdlClear(sizeof(Edit3DEntry));
  const struct {
    ElemTypeCode type;
    int32_t ind;
    // Expected heights are story level + bottom, then the element's height on top: 0.5 + 3.0 = 3.5
    // for the wall and -1.0 + 2.0 = 1.0 for the second-kind wall.
    double bottom, top;
  } cases[] = {{kWallType, wall, level + 0.5, level + 3.5}, {kWall2Type, wall2, level - 1.0, level + 1.0}};
  for (const auto& c : cases) {
    const Edit3DEntry e{static_cast<int16_t>(c.type), 1, c.ind, 1, 0};
    std::memcpy(*list_, &e, sizeof e);
    ASSERT_TRUE(BuildOutline3D(Box3D{}, 1, list_)) << c.type;
    const std::vector<Coord3D> out = Outline();
    ASSERT_EQ(out.size(), 20u) << c.type;
    for (size_t i = 0; i < 5; ++i) EXPECT_NEAR(out[i].z, c.bottom, 1e-9) << c.type << " " << i;
    for (size_t i = 5; i < 10; ++i) EXPECT_NEAR(out[i].z, c.top, 1e-9) << c.type << " " << i;
  }
  // The buffers still hold the last case, so this reads the band's third corner at x = 5; the
  // first wall ends at x = 4.
  EXPECT_NEAR(Outline()[2].x, 5.0, 1e-9) << "the second-kind wall's own outline";
  const Edit3DEntry r{kOldRoofType, 1, roof, 1, 0};
  std::memcpy(*list_, &r, sizeof r);
  EXPECT_FALSE(BuildOutline3D(Box3D{}, 1, list_));
}

TEST_F(Edit3DLists, TheSlabsSettingsFromTheListChangeTheListedSlabOnlyInOneStep) {
  const int16_t layer = AddLayer(0);
  const int32_t slab = AddSquareSlab();
  const int32_t wall = AddWallAt({0, 0}, {5, 0});
  Stamp();
  list_ = NewHdlClear(2 * sizeof(Edit3DEntry));
  const Edit3DEntry entries[2] = {{kCeilType, 1, slab, 1, 0}, {kWallType, 1, wall, 2, 0}};
  std::memcpy(*list_, entries, sizeof entries);
  SettingsOverride ovr{};
  ovr.setLayer = true;
  ovr.layer = layer;
  const int32_t before = CurUndoLog().count;
  // Code 9 picks the slab out of a mixed list. The command writes the replacing record's index
  // into newIndex of the entry it changed.
  ASSERT_TRUE(ApplySettingsToList(9, 2, list_, &ovr));
  EXPECT_GT(CurUndoLog().count, before);
  const int32_t renewed = Entry(0).newIndex;
  ASSERT_GT(renewed, 0);
  EXPECT_NE(renewed, slab);
  EXPECT_EQ(GetElemRec(kCeilType, renewed)->layer, layer);
  EXPECT_EQ(Entry(1).newIndex, 0) << "the wall is not the code's kind";
  EXPECT_GT(State(kWallType, wall), 0);
  EXPECT_NE(GetElemRec(kWallType, wall)->layer, layer);
  // A dimension's code changes nothing.
  EXPECT_FALSE(ApplySettingsToList(12, 2, list_, &ovr));
}

TEST_F(Edit3DLists, AResizeFromTheListResizesTheWallAndLeavesTheSlabAsItWas) {
  const int32_t wall = AddWallAt({0, 0}, {5, 0});
  R<Wall>(kWallType, wall)->dirX = 1;
  const int32_t slab = AddSquareSlab();
  Stamp();
  list_ = NewHdlClear(2 * sizeof(Edit3DEntry));
  const Edit3DEntry entries[2] = {{kWallType, 1, wall, 1, 0}, {kCeilType, 1, slab, 2, 0}};
  std::memcpy(*list_, entries, sizeof entries);
  EditXform& xf = CurEditXform();
  xf.kind = kXformResize;
  // The wall's end lies at the centre (5, 0), so the vector (2, 0) should carry it to x = 7 while
  // the start stays.
  xf.centre = Coord{5, 0};
  xf.vector = Coord{2, 0};
  ASSERT_TRUE(Resize3DInPlan(1006, 2, list_));
  std::vector<double> ends;
  // The whole table is searched because the resized wall may have a new index; exactly one live
  // wall must remain.
  for (int32_t i = 1; i <= GetElemCount(kWallType, nullptr, false); ++i) {
    if (State(kWallType, i) > 0) ends.push_back(R<Node>(kNodeType, R<Wall>(kWallType, i)->endNode)->pos.x);
  }
  ASSERT_EQ(ends.size(), 1u);
  EXPECT_DOUBLE_EQ(ends[0], 7.0);
  EXPECT_GT(State(kCeilType, slab), 0) << "the slab keeps its record";
  // One undo step must bring back the wall under its old index, with its end node at x = 5 again.
  DoUndoRedo(-1, &CurUndoLog().position);
  EXPECT_GT(State(kWallType, wall), 0);
  EXPECT_DOUBLE_EQ(R<Node>(kNodeType, R<Wall>(kWallType, wall)->endNode)->pos.x, 5.0);
}

}  // namespace

}  // namespace edit_3d_lists_test
