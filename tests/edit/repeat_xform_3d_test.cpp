// The transform of a 3D window's picked elements carried out in the floor plan: the list selects its
// elements, the transformation is repeated (or divided into steps) in one undo step, openings alone
// move within their wall, and each entry gets the index of its element after the edit.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "base/memory_blocks.h"
#include "database/heap_blocks.h"
#include "database/record_layouts.h"
#include "database/record_store.h"
#include "database/selection.h"
#include "database/undo_log.h"
#include "edit/3d/repeat_xform_3d.h"
#include "edit/edit_xform.h"
#include "edit/undo_redo.h"
#include "edit/xform_commands.h"
#include "tools/point_script.h"
#include "undo_redo_fixture.h"

namespace repeat_xform_3d_test {

namespace {

class RepeatXform3D : public DbOpsFixture {
 protected:
  void SetUp() override {
    DbOpsFixture::SetUp();
    window_.Open(1);
    ResetMultiplySettings();
  }
  void TearDown() override {
    DisposeHdl1(&list_);
    window_.Close();
    ClearEditXform();
    ResetMultiplySettings();
    DbOpsFixture::TearDown();
  }
  void MakeList(const std::vector<Edit3DEntry>& entries) {
    DisposeHdl1(&list_);
    list_ = NewHdl(static_cast<int32_t>(entries.size() * sizeof(Edit3DEntry)));
    ASSERT_NE(list_, nullptr);
    std::memcpy(*list_, entries.data(), entries.size() * sizeof(Edit3DEntry));
  }
  Edit3DEntry Entry(int32_t i) const {
    Edit3DEntry e;
    std::memcpy(&e, *list_ + static_cast<size_t>(i) * sizeof e, sizeof e);
    return e;
  }
  static void Stamp() {
    for (ElemTypeCode t = kFirstElemType; t <= kLastElemType; ++t) {
      for (int32_t i = 1; i <= GetElemCount(t, nullptr, false); ++i) UpdElemCheckSum(GetElemRec(t, i), false);
    }
  }
  template <class T>
  static std::vector<T> Live(ElemTypeCode type) {
    std::vector<T> out;
    for (int32_t i = 1; i <= GetElemCount(type, nullptr, false); ++i) {
      if (State(type, i) > 0) out.push_back(*R<T>(type, i));
    }
    return out;
  }
  pointscript::PlanInputWindow window_;
  tb::Handle list_ = nullptr;
};

// The list selects walls, openings and the other listed types; an unknown type or an index outside
// its table is passed over; a window or door listed gives 3.
TEST_F(RepeatXform3D, TheListSelectsItsElements) {
  const int32_t wall = AddWallAt({0, 0}, {5, 0});
  const int32_t wind = AddOpening(wall, 2);
  const int32_t line = AddLineAt({0, 1}, {1, 1});
  ASSERT_EQ(NewSelFlags(), 0);
  MakeList({{kWallType, 1, wall, 1, 0}, {kLineType, 1, line, 2, 0}, {kWallType, 1, 99, 3, 0}});
  EXPECT_EQ(SelectEdit3DList(3, list_), 1);
  EXPECT_TRUE(IsElemSelFlagged(kWallType, wall));
  EXPECT_FALSE(IsElemSelFlagged(kLineType, line)) << "lines are not 3D-editable";
  MakeList({{kWindType, 1, wind, 1, 0}});
  EXPECT_EQ(SelectEdit3DList(1, list_), 3);
  EXPECT_TRUE(IsElemSelFlagged(kWindType, wind));
  // A count beyond the handle reads only the entries the handle holds.
  EXPECT_EQ(SelectEdit3DList(1000, list_), 3);
  DisposeSelFlags();
}

// An object multiplied three times, distributed over a 3 m move: copies 1, 2 and 3 m away, one
// undo step, the entry keeping its own index; undo takes the copies back.
TEST_F(RepeatXform3D, AnObjectMultipliedThreeTimesWithDistribute) {
  const int32_t obj = AddElem(kSymbType);
  Symb* o = R<Symb>(kSymbType, obj);
  o->kind = 3;
  o->pos = Coord{2, 2};
  Stamp();
  SetMoveXform(Coord{3, 0});
  CurMultiplySettings().distribute = 1;
  MakeList({{kSymbType, 1, obj, 1, 0}});
  ASSERT_TRUE(RepeatXformInPlan(1007, 1, list_, 3, false));
  std::vector<double> xs;
  for (const Symb& s : Live<Symb>(kSymbType)) xs.push_back(s.pos.x);
  EXPECT_EQ(xs, (std::vector<double>{2, 3, 4, 5}));
  EXPECT_EQ(Entry(0).newIndex, obj);
  EXPECT_DOUBLE_EQ(CurEditXform().vector.x, 3.0) << "the transformation is given back as it came";
  DoUndoRedo(-1, &CurUndoLog().position);
  EXPECT_EQ(Live<Symb>(kSymbType).size(), 1u);
}

// Moved in place without distribute: the object is renewed and the entry names the new record.
TEST_F(RepeatXform3D, InPlaceTheEntryNamesTheRenewedRecord) {
  const int32_t obj = AddElem(kSymbType);
  R<Symb>(kSymbType, obj)->kind = 3;
  R<Symb>(kSymbType, obj)->pos = Coord{1, 1};
  Stamp();
  SetMoveXform(Coord{0, 2});
  MakeList({{kSymbType, 1, obj, 1, 0}});
  ASSERT_TRUE(RepeatXformInPlan(1001, 1, list_, 1, true));
  const std::vector<Symb> objs = Live<Symb>(kSymbType);
  ASSERT_EQ(objs.size(), 1u);
  EXPECT_DOUBLE_EQ(objs[0].pos.y, 3.0);
  const int32_t now = Entry(0).newIndex;
  ASSERT_GT(now, 0);
  EXPECT_NE(now, obj);
  EXPECT_GT(State(kSymbType, now), 0);
}

// Two windows alone go through the opening transform: they move along their wall, which stays, and
// the wall's door stays where it was.
TEST_F(RepeatXform3D, WindowsAloneMoveWithinTheirWall) {
  const int32_t wall = AddWallAt({0, 0}, {10, 0});
  R<Wall>(kWallType, wall)->dirX = 1;
  const int32_t w1 = AddOpening(wall, 2);
  R<Wind>(kWindType, w1)->pos = 2;
  R<Wind>(kWindType, w1)->width = 1;
  const int32_t w2 = AddOpening(wall, 2);
  R<Wind>(kWindType, w2)->pos = 5;
  R<Wind>(kWindType, w2)->width = 1;
  const int32_t door = AddOpening(wall, 1);
  R<Wind>(kDoorType, door)->pos = 8;
  R<Wind>(kDoorType, door)->width = 0.9;
  Stamp();
  const Wall wallBefore = *R<Wall>(kWallType, wall);
  SetMoveXform(Coord{1, 0});
  MakeList({{kWindType, 1, w1, 1, 0}, {kWindType, 1, w2, 2, 0}});
  ASSERT_TRUE(RepeatXformInPlan(1001, 2, list_, 1, true));
  std::vector<double> pos;
  for (const Wind& w : Live<Wind>(kWindType)) pos.push_back(w.pos);
  std::sort(pos.begin(), pos.end());
  EXPECT_EQ(pos, (std::vector<double>{3, 6}));
  const std::vector<Wind> doors = Live<Wind>(kDoorType);
  ASSERT_EQ(doors.size(), 1u);
  EXPECT_DOUBLE_EQ(doors[0].pos, 8.0);
  const std::vector<Wall> walls = Live<Wall>(kWallType);
  ASSERT_EQ(walls.size(), 1u);
  EXPECT_EQ(walls[0].begNode, wallBefore.begNode);
  EXPECT_EQ(walls[0].endNode, wallBefore.endNode);
}

}  // namespace

}  // namespace repeat_xform_3d_test
