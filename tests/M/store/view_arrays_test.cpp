// The view-space arrays of a model: their records, sizing before a pass, marks and cuts for partial
// rebuilds, abandoning a pass, the byte counts and the view lights that follow the model's lights.
#include "M/store/view_arrays.h"

#include <gtest/gtest.h>

#include "M/store/model_access.h"
#include "M/store/model_arrays.h"
#include "M/store/model_lights.h"
#include "M/store/model_store.h"
#include "M/store/scratch_folder.h"

namespace view_arrays_test {

namespace {

using namespace m3d;

// Fixture for a store opened in memory mode and released after each test, so the default model
// starts empty every time. The helpers build bodies, view records and lights by hand, which lets a
// test choose index ranges and offsets without projecting any geometry.
class ViewArrays : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_EQ(InitModelStore(nullptr, nullptr, true), 0); }
  void TearDown() override { ReleaseModelStore(); }

  // A body whose polygon, edge and vertex ranges are given (0, -1 for none).
  static int32_t AddBody(int32_t pgonFirst, int32_t pgonLast, int32_t edgeFirst, int32_t edgeLast,
                         int32_t vertFirst, int32_t vertLast, uint16_t status = 0) {
    // Ranges are inclusive, so 0 to -1 counts as empty (-1 - 0 + 1 = 0). The pedg and vect ranges
    // stay empty because these tests only use polygons, edges and vertices.
    ModelBody b{};
    b.status = status;
    b.pgonFirst = pgonFirst, b.pgonLast = pgonLast;
    b.edgeFirst = edgeFirst, b.edgeLast = edgeLast;
    b.vertFirst = vertFirst, b.vertLast = vertLast;
    b.pedgFirst = b.vectFirst = 0;
    b.pedgLast = b.vectLast = -1;
    return AddModelBody(false, &b);
  }
  // uBody i with view data and the offsets given.
  static void SetView(int32_t i, int32_t pgonOff, int32_t edgeOff, int32_t vertOff) {
    UBodyRec* u;
    // Write mode has to be set before GetUBody, since the record behind the pointer is overwritten
    // below.
    SetUBodyMode(kBigArrReadWrite);
    GetUBody(&u, i);
    *u = UBodyRec{};
    // An offset is added to a body's model index to give the view index: polygon 4 with offset 100
    // is view polygon 104.
    u->pgonOffset = pgonOff, u->edgeOffset = edgeOff, u->vertOffset = vertOff;
  }
  static int32_t AddLightOf(uint16_t red) {
    const double pos[3] = {0, 0, 0}, dir[3] = {1, 0, 0};
    const uint16_t colour[3] = {red, 0, 0};
    return AddLight(pos, dir, colour, 0, LightValues{}, red);
  }
};

TEST_F(ViewArrays, EveryModelHasItsViewAndHiddenLineArraysWithTheirSizes) {
  struct Case {
    const char* name;
    const BigArray* arr;
    int16_t elemSize;
    int32_t capacity;
  };
  for (int16_t index : {0, 1}) {
    SCOPED_TRACE(index);
    ASSERT_EQ(SelectModel(index, true), 0);
    const Model3D* m = CurModel();
    // Each row gives the record size in bytes and the starting capacity in records. Both models
    // must match, and the byte count test further down relies on the same figures.
    const Case cases[] = {
        {"uBody", &m->uBody, 64, 20},    {"uPgon", &m->uPgon, 56, 600},   {"uEdge", &m->uEdge, 2, 1200},
        {"uVert", &m->uVert, 24, 1200},  {"hEdge", &m->hEdge, 16, 1200},  {"hVert", &m->hVert, 32, 1200},
        {"ohPgon", &m->ohPgon, 88, 600}, {"ohPver", &m->ohPver, 24, 1200}, {"chPgon", &m->chPgon, 88, 600},
        {"chPver", &m->chPver, 24, 1200}, {"hePgo", &m->hePgo, 40, 600},  {"heTri", &m->heTri, 56, 1000},
    };
    for (const Case& c : cases) {
      SCOPED_TRACE(c.name);
      EXPECT_EQ(c.arr->elemSize, c.elemSize);
      EXPECT_EQ(c.arr->capacity, c.capacity);
      EXPECT_EQ(c.arr->count, 0);
    }
    EXPECT_EQ(m->ulght.elemSize, 40);
    EXPECT_EQ(m->ulght.step, 10);
    EXPECT_EQ(m->hPgon, &m->ohPgon) << "the projected pair is current";
    EXPECT_EQ(m->hPver, &m->ohPver);
  }
}

TEST_F(ViewArrays, AddViewItemsAppendsRunsAndRefusesANegativeCount) {
  int32_t p, e, v;
  // Each output is the index of the first new item. Numbering starts at 1, so after 3 polygons, 5
  // edges and 4 vertices the next runs start at 4, 6 and 5.
  ASSERT_EQ(AddViewItems(3, &p, 5, &e, 4, &v), 0);
  EXPECT_EQ(p, 1);
  EXPECT_EQ(e, 1);
  EXPECT_EQ(v, 1);
  ASSERT_EQ(AddViewItems(2, &p, 0, &e, 1, &v), 0);
  EXPECT_EQ(p, 4);
  EXPECT_EQ(e, 6) << "no edges: the index the next one would get";
  EXPECT_EQ(v, 5);
  EXPECT_EQ(GetUPgonNum(), 5);
  EXPECT_EQ(GetUEdgeNum(), 5);
  EXPECT_EQ(GetUVertNum(), 5);
  // The counts are handled in the order polygons, edges, vertices. The polygon index is already
  // set to 6 when the negative edge count stops the call, and the two later outputs read -1.
  EXPECT_EQ(AddViewItems(1, &p, -1, &e, 1, &v), -1111);
  EXPECT_EQ(p, 6);
  EXPECT_EQ(e, -1);
  EXPECT_EQ(v, -1) << "not reached";
}

TEST_F(ViewArrays, InitUBodyMarksABodyWithoutViewData) {
  AddBody(0, -1, 0, -1, 0, -1);
  ASSERT_EQ(PrepareViewArrays(true), 0);
  ASSERT_EQ(GetUBodyNum(), 1);
  // Nonzero offsets are planted first, so the zeros checked below can only come from InitUBody.
  SetView(1, 5, 6, 7);
  // The mode is left at read on purpose: InitUBody must manage its own write without the caller
  // asking for write access.
  SetUBodyMode(kBigArrRead);
  InitUBody(1);
  UBodyRec* u;
  GetUBody(&u, 1);
  EXPECT_EQ(u->status, kUBodyNoView);
  EXPECT_EQ(u->pgonOffset, 0);
  EXPECT_EQ(u->vertOffset, 0);
  // A range of -1 to -2 is empty by the same count rule as 0 to -1: last - first + 1 is 0.
  EXPECT_EQ(u->furtherFirst, -1);
  EXPECT_EQ(u->furtherLast, -2);
  EXPECT_EQ(u->hEdgeFirst, -1);
  EXPECT_EQ(u->hEdgeLast, -2);
  // The starting box runs from 0 to 1 on each axis, minimums in places 0 to 2 and maximums in 3 to
  // 5.
  EXPECT_EQ(u->box[0], 0.0f);
  EXPECT_EQ(u->box[5], 1.0f);
}

TEST_F(ViewArrays, PrepareSizesTheArraysForTheStep) {
  AddBody(1, 4, 1, 6, 1, 4);
  AddBody(5, 5, 7, 9, 5, 7);
  int32_t p, e, v;
  // The totals are sums over both bodies: 4 + 1 polygons, 6 + 3 edges and 4 + 3 vertices.
  GetStepTotals(true, &p, &e, &v);
  EXPECT_EQ(p, 5);
  EXPECT_EQ(e, 9);
  EXPECT_EQ(v, 7);
  // These leftovers from an earlier pass must be gone after preparation.
  ASSERT_EQ(AddViewItems(10, &p, 10, &e, 10, &v), 0);
  AddLightOf(1);
  ASSERT_EQ(PrepareViewArrays(true), 0);
  EXPECT_EQ(GetUBodyNum(), 2);
  EXPECT_EQ(GetUPgonNum(), 0) << "a step from body 1 starts the arrays afresh";
  EXPECT_EQ(GetUEdgeNum(), 0);
  EXPECT_EQ(GetULGHTNum(), 0);
  EXPECT_GE(CurModel()->ulght.capacity, 2) << "room for the light";
  // A later step keeps what the earlier bodies have.
  ASSERT_EQ(AddViewItems(5, &p, 9, &e, 7, &v), 0);
  AddBody(6, 6, 10, 12, 8, 9);
  // The step now begins at body 3, so preparation must keep the 5 polygons, 9 edges and 7 vertices
  // that belong to bodies 1 and 2.
  SetBodyStart(3);
  ASSERT_EQ(PrepareViewArrays(true), 0);
  EXPECT_EQ(GetUBodyNum(), 3);
  EXPECT_EQ(GetUPgonNum(), 5);
  EXPECT_EQ(GetUVertNum(), 7);
  // Room is asked for body 3's 1 polygon, 3 edges and 2 vertices on top of what is there: 9 + 3
  // edges need a capacity of at least 12, while the count stays 9.
  ASSERT_EQ(ReserveViewArrays(3, 1, 3, 2), 0);
  EXPECT_GE(CurModel()->uEdge.capacity, 12);
  EXPECT_EQ(GetUEdgeNum(), 9) << "counts kept";
  EXPECT_EQ(ReserveViewArrays(3, -1, 0, 0), -1111);
}

TEST_F(ViewArrays, MarksSkipBodiesWithoutViewDataOrDeletedAndBodiesWithoutPolygonsForTheLastPolygon) {
  AddBody(1, 2, 1, 3, 1, 3);    // 1
  AddBody(3, 4, 4, 5, 4, 5);    // 2
  AddBody(0, -1, 6, 8, 6, 9);   // 3: no polygons
  AddBody(5, 6, 9, 9, 10, 10);  // 4: deleted
  ASSERT_EQ(PrepareViewArrays(true), 0);
  for (int32_t i = 1; i <= 4; i++) SetView(i, 100, 200, 300);
  {
    ModelBody* b;
    SetBodyAccess(4, 4, kBigArrReadWrite);
    // The body is deleted after its view record was filled, so only the status can keep its
    // indices out of the mark.
    GetBody(&b, 4)->status = kBodyDeleted;
  }
  ViewArrMark mark{};
  // The mark takes the last index of the nearest earlier body that qualifies, plus that body's
  // offset. Edges come from body 3 (8 + 200), but polygons fall back to body 2 (4 + 100).
  ASSERT_EQ(MarkViewArrays(4, &mark), 0);
  EXPECT_EQ(mark.bodies, 4);
  EXPECT_EQ(mark.lastPgon, 104) << "body 3 has no polygons: body 2's last";
  EXPECT_EQ(mark.lastEdge, 208) << "body 3's edges count";
  EXPECT_EQ(mark.lastVert, 309);
  // A body without view data is passed over entirely.
  InitUBody(3);
  ASSERT_EQ(MarkViewArrays(4, &mark), 0);
  EXPECT_EQ(mark.lastEdge, 205);
  EXPECT_EQ(mark.lastVert, 305);
  // The sevens show that a refused call leaves the caller's mark alone; body 5 is past the four
  // that exist.
  ViewArrMark untouched{7, 7, 7, 7, 7, 7};
  EXPECT_EQ(MarkViewArrays(5, &untouched), -1111);
  EXPECT_EQ(untouched.bodies, 7);
  EXPECT_EQ(MarkViewArrays(-1, &untouched), -1111);
}

TEST_F(ViewArrays, TruncCutsBackToAMarkAndRefusesOneBeyondTheCounts) {
  AddBody(1, 2, 1, 3, 1, 3);
  AddBody(3, 4, 4, 5, 4, 5);
  ASSERT_EQ(PrepareViewArrays(true), 0);
  int32_t p, e, v;
  ASSERT_EQ(AddViewItems(4, &p, 5, &e, 5, &v), 0);
  AddLightOf(1);
  AddLightOf(2);
  // The counts are 2 bodies, 4 polygons, 5 edges and 5 vertices. Each of the first four marks
  // exceeds just one of them by one, and the last has a negative body count.
  const ViewArrMark beyond[] = {{3, 4, 0, 5, 5, 0}, {2, 5, 0, 5, 5, 0}, {2, 4, 0, 6, 5, 0}, {2, 4, 0, 5, 6, 0},
                                {-1, 0, 0, 0, 0, 0}};
  for (const ViewArrMark& mark : beyond) {
    // All limits must be checked before anything is cut, otherwise a refused mark would leave some
    // arrays shortened and others not.
    EXPECT_EQ(TruncViewArrays(&mark, true), -1111);
    EXPECT_EQ(GetUBodyNum(), 2);
    EXPECT_EQ(GetUPgonNum(), 4);
    EXPECT_EQ(GetUEdgeNum(), 5);
    EXPECT_EQ(GetUVertNum(), 5);
    EXPECT_EQ(GetULGHTNum(), 0);
  }
  const ViewArrMark mark{1, 2, 0, 3, 3, 0};
  ASSERT_EQ(TruncViewArrays(&mark, true), 0);
  EXPECT_EQ(GetUBodyNum(), 1);
  EXPECT_EQ(GetUPgonNum(), 2);
  EXPECT_EQ(GetUEdgeNum(), 3);
  EXPECT_EQ(GetUVertNum(), 3);
  EXPECT_EQ(GetULGHTNum(), 2) << "with the lights: one per light";
}

TEST_F(ViewArrays, AbandoningAPassLeavesBodiesWithoutViewDataAndEmptyArrays) {
  AddBody(1, 2, 1, 3, 1, 3);
  AddBody(3, 4, 4, 5, 4, 5);
  ASSERT_EQ(PrepareViewArrays(true), 0);
  SetView(1, 1, 1, 1);
  SetView(2, 1, 1, 1);
  int32_t p, e, v;
  ASSERT_EQ(AddViewItems(4, &p, 5, &e, 5, &v), 0);
  Model3D* m = CurModel();
  for (BigArray* a : {&m->hEdge, &m->hVert, &m->chPgon, &m->hePgo}) ASSERT_EQ(AddBigArrItems(a, 2, &p), 0);
  // The current pair is switched away from its default, so the check below proves that abandoning
  // the pass switches it back.
  m->hPgon = &m->chPgon;
  m->hPver = &m->chPver;
  ASSERT_EQ(SetBigArrState(&CurModel()->uBody, 0), 0);
  ASSERT_EQ(AbandonModelPass(true), 0);
  ASSERT_EQ(GetUBodyNum(), 2);
  for (int32_t i = 1; i <= 2; i++) {
    UBodyRec* u;
    EXPECT_EQ(GetUBody(&u, i)->status, kUBodyNoView);
  }
  EXPECT_EQ(GetUPgonNum(), 0);
  for (BigArray* a : {&m->hEdge, &m->hVert, &m->chPgon, &m->hePgo}) EXPECT_EQ(a->count, 0);
  EXPECT_EQ(m->hPgon, &m->ohPgon);
  EXPECT_EQ(m->hPver, &m->ohPver);
  EXPECT_EQ(CurModel()->ulght.capacity, 11) << "room for 10 (place 0 unused)";
  // With true, one record per body remains, marked as having no view data; with false the body
  // records go as well.
  ASSERT_EQ(AbandonModelPass(false), 0);
  EXPECT_EQ(GetUBodyNum(), 0);
}

TEST_F(ViewArrays, ResettingAPassMarksTheModelForProcessing) {
  AddBody(1, 2, 1, 3, 1, 3);
  SetModelSlot(3, 8);
  SetModelSlot(8, 8);
  SetSlotRun(9, 1);
  for (int k = 0; k < 4; k++) CountModelPass();
  ASSERT_EQ(GetPassCounter(), 4);
  ResetModelPass();
  EXPECT_EQ(GetModelSlot(3), 0);
  EXPECT_EQ(GetSlotRun(3), 2);
  EXPECT_EQ(GetModelSlot(8), 0);
  EXPECT_EQ(GetSlotRun(9), 0);
  EXPECT_TRUE(TestModelFlags(kModelProjFailed));
  EXPECT_EQ(GetPassCounter(), 0);
  // No preparation was done in this test, so the reset itself must have made the record for the
  // one body.
  EXPECT_EQ(GetUBodyNum(), 1);
}

TEST_F(ViewArrays, ByteCountsTakeFortyPerLightBeforeTheViewLightsAreFilled) {
  EXPECT_EQ(GetViewArrBytes(), 0);
  AddLightOf(1);
  AddLightOf(2);
  EXPECT_EQ(GetULGHTNum(), 0);
  // Two lights at 40 bytes each are counted although no view light exists yet.
  EXPECT_EQ(GetViewArrBytes(), 80);
  int32_t p, e, v;
  ASSERT_EQ(AddViewItems(2, &p, 3, &e, 4, &v), 0);
  ASSERT_EQ(AddBigArrItems(&CurModel()->hEdge, 1, &p), 0);
  ASSERT_EQ(AddBigArrItems(&CurModel()->hVert, 2, &p), 0);
  ASSERT_EQ(AddBigArrItems(&CurModel()->hePgo, 2, &p), 0);
  EXPECT_EQ(GetViewArrBytes(), 80 + 2 * 56 + 3 * 2 + 4 * 24 + 16 + 2 * 32) << "hePgo is not counted";
  // In memory every array's block is resident: its whole capacity.
  const int32_t resident = GetViewArrResidentBytes();
  // Lights still count by number (2 * 40), while the other arrays count capacity times record
  // size. hePgo and heTri are left out here too.
  EXPECT_EQ(resident, 80 + 20 * 64 + 600 * 56 + 1200 * 2 + 1200 * 24 + 1200 * 16 + 1200 * 32 + 600 * 88 +
                          1200 * 24 + 600 * 88 + 1200 * 24);
}

TEST_F(ViewArrays, DeletingALightRemovesItsViewLight) {
  for (uint16_t red : {1, 2, 3}) ASSERT_GT(AddLightOf(red), 0);
  // This gives each light its view light; the red values set next tell the records apart after the
  // deletion.
  ASSERT_EQ(SetULGHTNum(), 0);
  ASSERT_EQ(GetULGHTNum(), 3);
  for (int32_t i = 1; i <= 3; i++) {
    ULghtRec* l;
    GetULGHT(&l, i)->red = static_cast<float>(i);
  }
  DeleteLight(2);
  EXPECT_EQ(GetLGHTNum(), 2);
  ASSERT_EQ(GetULGHTNum(), 2);
  ULghtRec* l;
  EXPECT_EQ(GetULGHT(&l, 1)->red, 1.0f);
  // The third record has moved down to place 2, keeping view lights and lights under the same
  // numbers.
  EXPECT_EQ(GetULGHT(&l, 2)->red, 3.0f);
  EXPECT_EQ(GetULGHT(&l, 3)->red, 0.0f) << "past the count: the zeroed scratch record";
}

TEST_F(ViewArrays, WithoutAModelNothingAnswersButScratch) {
  DropModel(0);
  ASSERT_EQ(CurModel(), nullptr);
  UBodyRec* u;
  // The getter still returns a usable record without a model, so callers may dereference the
  // result unchecked.
  EXPECT_NE(GetUBody(&u, 1), nullptr);
  EXPECT_EQ(GetUBodyNum(), 0);
  int32_t p, e, v;
  EXPECT_EQ(AddViewItems(1, &p, 1, &e, 1, &v), -1111);
  EXPECT_EQ(PrepareViewArrays(true), -1111);
  EXPECT_EQ(AbandonModelPass(true), -1111);
  // These two calls return nothing to check; the test is that they come back without a current
  // model.
  ResetModelPass();
  EmptyViewArrays();
  EXPECT_EQ(GetViewArrBytes(), 0);
}

// The same fixture with the store in its paged mode, where access ranges decide which records are
// held ready.
class PagedViewArrays : public ViewArrays {
 protected:
  void SetUp() override {
    ASSERT_TRUE(folder_.Make());
    ASSERT_EQ(InitModelStore(nullptr, nullptr, false), 0);
  }
  // As a member, the folder outlives TearDown, so the store is released before its folder object
  // is destroyed.
  store_test_support::ScratchFolder folder_;
};

TEST_F(PagedViewArrays, TheBodyRangeEndsAtTheMarkOnlyWhileTheModelIsBuilding) {
  for (int i = 0; i < 5; i++) AddBody(0, -1, 0, -1, 0, -1);
  ASSERT_EQ(PrepareViewArrays(true), 0);
  ASSERT_EQ(GetUBodyNum(), 5);
  MarkBodies();
  AddBody(0, -1, 0, -1, 0, -1);
  ASSERT_EQ(PrepareViewArrays(true), 0);
  ASSERT_EQ(GetBodyMark(), 5);
  const BigArray& u = CurModel()->uBody;
  // The last argument asks for the range to stop at the body mark, which has an effect only while
  // the model is building; otherwise it runs to the last of the 6 records.
  SetUBodyAccess(2, kBigArrRead, true);
  EXPECT_EQ(u.accFirst, 2);
  EXPECT_EQ(u.accLast, 6) << "not building: the last uBody";
  SetModelSlot(12, 4);
  SetUBodyAccess(2, kBigArrRead, true);
  EXPECT_EQ(u.accLast, 5) << "building: the body mark";
  SetUBodyAccess(2, kBigArrRead, false);
  EXPECT_EQ(u.accLast, 6);
  ResetUBodyAccess();
  EXPECT_EQ(u.accFirst, -1);
  EXPECT_EQ(u.accLast, -2);
}

TEST_F(PagedViewArrays, RecordsSurviveThePagingOfALongRun) {
  int32_t p, e, v;
  // 5000 records are well beyond the starting capacity of 1200, so the array has to grow as well
  // as page.
  ASSERT_EQ(AddViewItems(0, &p, 0, &e, 5000, &v), 0);
  SetUVertRange(1, 5000, kBigArrSeqWrite);
  for (int32_t i = 1; i <= 5000; i++) {
    UVertRec* r;
    GetUVert(&r, i)->x = i;
  }
  // The write range is given up before a read range is set over part of the same records.
  ResetUVertAccess();
  SetUVertRangeToEnd(4000, kBigArrRead);
  EXPECT_EQ(LoadUVertRange(), 0);
  UVertRec* r;
  EXPECT_EQ(GetUVert(&r, 4321)->x, 4321.0);
  ResetUVertAccess();
  // Record 17 lies outside the range read before, and no range is set now, so single records must
  // still be fetched on demand.
  EXPECT_EQ(GetUVert(&r, 17)->x, 17.0);
  EXPECT_EQ(GetUVert(&r, 5000)->x, 5000.0);
}

}  // namespace

}  // namespace view_arrays_test
