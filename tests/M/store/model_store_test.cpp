// The model record and table: creating, selecting, visiting and dropping models, the header words of
// the current model, and the accessors without a current model.
#include "M/store/model_store.h"

#include <gtest/gtest.h>

#include <cstring>

#include "M/store/model_access.h"
#include "base/memory_blocks.h"
#include "M/store/model_arrays.h"
#include "M/store/scratch_folder.h"
#include "M/store/model_textures.h"
#include "platform/toolbox/memory.h"

namespace model_store_test {

namespace {

using namespace m3d;

// Checks the model store through its public calls, with one current model as the state shared by
// them all. SelectModel, VisitModel and DropModel decide which model is current, and the Add, Get
// and Set accessors then work on that one. SetUp makes a new store with model 0 current and
// TearDown releases it, so a test may drop or clear models without putting them back. Elements are
// numbered from 1, and refused calls answer negative codes that the tests compare exactly.
class ModelStore : public ::testing::Test {
 protected:
  // A failed ASSERT here makes gtest skip the test body, so no test runs on a store that was not
  // made.
  void SetUp() override { ASSERT_EQ(InitModelStore(nullptr, nullptr, true), 0); }
  // Also runs after the paged test has released the store itself, so a second release in a row has
  // to be harmless.
  void TearDown() override { ReleaseModelStore(); }
};

// The count is 4 although just model 0 has been made: it counts places in the table, not existing
// models.
TEST_F(ModelStore, NewMainModel) {
  EXPECT_EQ(GetCurModelIndex(), 0);
  EXPECT_EQ(GetModelCount(), 4);
  EXPECT_EQ(GetModelSlot(17), 8);
  for (int16_t s = 1; s <= 18; s++) {
    if (s != 17) {
      EXPECT_EQ(GetModelSlot(s), 0) << s;
    }
    EXPECT_EQ(GetSlotRun(s), 0) << s;
  }
  double b[6];
  GetModelBox(&b[0], &b[1], &b[2], &b[3], &b[4], &b[5]);
  const double unit[6] = {0, 1, 0, 1, 0, 1};
  for (int i = 0; i < 6; i++) EXPECT_EQ(b[i], unit[i]) << i;
  Model3D* m = CurModel();
  ASSERT_NE(m, nullptr);
  // Until BeginSecondary makes working copies, the current arrays are the primary ones themselves,
  // so both ways of access reach the same elements.
  for (int k = 0; k < kPrimaryArrs; k++) EXPECT_EQ(m->cur[k], &m->prim[k]) << k;
  EXPECT_EQ(m->prim[kArrBody].capacity, 100);
  EXPECT_EQ(m->prim[kArrPgon].capacity, 3000);
  EXPECT_EQ(GetBodyNum(), 0);
}

// Model 0 gets room for 100 bodies and 3000 polygons; another model gets 100 / 5 = 20 and 3000 / 5
// = 600. Slot 17, which is 8 in a new model 0, stays 0 here.
TEST_F(ModelStore, OtherModelsHaveAFifthOfTheRoomAndNoAttributes) {
  ASSERT_EQ(SelectModel(5, false), -2222);
  EXPECT_EQ(GetCurModelIndex(), 0) << "a missing model is not made without create";
  EXPECT_EQ(GetModelCount(), 4);
  ASSERT_EQ(SelectModel(5, true), 0);
  // Making model 5 stretches the table from 4 places to 5 + 1 = 6.
  EXPECT_EQ(GetModelCount(), 6);
  EXPECT_EQ(GetCurModelIndex(), 5);
  EXPECT_EQ(GetModelSlot(17), 0);
  EXPECT_EQ(CurModel()->prim[kArrBody].capacity, 20);
  EXPECT_EQ(CurModel()->prim[kArrPgon].capacity, 600);
}

// An index out of range answers -1111 even with create set, unlike the -2222 for a valid index
// without a model. The failed selection leaves the current model as it was.
TEST_F(ModelStore, BadIndexes) {
  EXPECT_EQ(NewModelEntry(10000), -1111);
  EXPECT_EQ(SelectModel(-1, true), -1111);
  EXPECT_EQ(GetCurModelIndex(), 0);
}

// A visit has three steps: a call with the count starts it, a call for each index answers 1 if it
// made that model current, and a call with -1 ends it and brings back the model that was current
// at the start. Indexes 1 and 3 were never made and 2 is the current one, which leaves 0 and 4.
TEST_F(ModelStore, VisitSkipsTheCurrentModelAndRestoresIt) {
  ASSERT_EQ(SelectModel(4, true), 0);
  ASSERT_EQ(SelectModel(2, true), 0);
  AddModelVert(false, 2, 2, 2);  // marks model 2
  std::vector<int16_t> visited;
  const int16_t count = GetModelCount();
  ASSERT_EQ(VisitModel(count), 0);
  for (int16_t i = 0; i < count; i++) {
    if (VisitModel(i) == 1) {
      visited.push_back(GetCurModelIndex());
      EXPECT_EQ(GetVertNum(), 0) << "model " << i << " is not model 2";
    }
  }
  EXPECT_EQ(VisitModel(-1), -1);
  EXPECT_EQ(visited, (std::vector<int16_t>{0, 4}));
  EXPECT_EQ(GetCurModelIndex(), 2);
  EXPECT_EQ(GetVertNum(), 1);
}

// Dropping the current model falls back to model 0.
TEST_F(ModelStore, DroppingTheCurrentModel) {
  ASSERT_EQ(SelectModel(3, true), 0);
  DropModel(3);
  EXPECT_EQ(GetCurModelIndex(), 0);
  ASSERT_NE(CurModel(), nullptr);
  EXPECT_EQ(SelectModel(3, false), -2222) << "model 3 is gone";
  ASSERT_EQ(SelectModel(2, true), 0);
  // Model 0 is made current first, so that the drop below hits a model that is not current.
  ASSERT_EQ(SelectModel(0, false), 0);
  DropModel(2);
  EXPECT_EQ(GetCurModelIndex(), 0) << "dropping another model keeps the current one";
}

// Dropping model 0 while it is current leaves no model: every accessor answers a zeroed record and
// every change is refused, instead of reaching a released record.
TEST_F(ModelStore, WithoutACurrentModelNothingIsReachedOrChanged) {
  // With a vertex in the model, the count of 0 after the drop can't come from a model that was
  // empty anyway.
  AddModelVert(false, 1, 1, 1);
  DropModel(0);
  ASSERT_EQ(CurModel(), nullptr);
  EXPECT_EQ(GetVertNum(), 0);
  ModelVert* v;
  EXPECT_EQ(GetVert(&v, 1)->x, 0.0);
  EXPECT_EQ(AddModelVert(false, 1, 2, 3), -1111);
  EXPECT_EQ(SetBodyNum(0), -1111);
  SetModelSlot(3, 8);
  EXPECT_EQ(GetModelSlot(3), 0);
  EXPECT_EQ(GetLastBody(), 0);
  ASSERT_EQ(SelectModel(0, true), 0) << "model 0 can be made again";
  EXPECT_EQ(GetModelSlot(17), 8);
}

TEST_F(ModelStore, SlotsAndStamps) {
  SetModelSlot(13, 8);
  EXPECT_EQ(GetModelSlot(13), 0) << "slot 13 has no storage";
  // 0 and 19 lie just outside the slot range 1 to 18; setting them is ignored without an error
  // code.
  SetModelSlot(0, 8);
  SetModelSlot(19, 8);
  EXPECT_EQ(GetModelSlot(0), 0);
  EXPECT_EQ(GetModelSlot(19), 0);
  // Setting a slot to 8 copies the model's stamp at that moment into the slot's stamp field, so
  // the stamp has to be set first.
  SetModelStamp(100);
  SetModelSlot(8, 8);
  EXPECT_EQ(CurModel()->stampSlots78, 100);
  SetModelStamp(200);
  SetModelSlot(7, 8);
  EXPECT_EQ(CurModel()->stampSlots78, 200) << "slots 7 and 8 share one stamp field";
  SetModelSlot(7, 4);
  EXPECT_EQ(CurModel()->stampSlots78, 200) << "only exactly 8 stamps";
  // The slot's stamp is 200 and the previous model stamp 100, so it is not old. After 300 and 400
  // the previous one is 300, and 200 lies below it.
  EXPECT_FALSE(IsSlotStampOld(8));
  SetModelStamp(300);
  SetModelStamp(400);
  EXPECT_TRUE(IsSlotStampOld(8)) << "the stamp is below the previous one";
}

// True saves the slot states and false restores them. Slot 5 goes back from 4 to 8, but slot 12,
// saved as 8 and since set to 0, stays 0.
TEST_F(ModelStore, RestoringSlotsKeepsTheShadowStates) {
  SetModelSlot(12, 8);
  SetModelSlot(5, 8);
  SaveRestoreSlots(true);
  SetModelSlot(12, 0);
  SetModelSlot(5, 4);
  SaveRestoreSlots(false);
  EXPECT_EQ(GetModelSlot(12), 0) << "the shadows were removed meanwhile";
  EXPECT_EQ(GetModelSlot(5), 8);
}

TEST_F(ModelStore, ModelTextIsClippedTo200Bytes) {
  char text[300];
  std::memset(text, 'a', sizeof text);
  SetModelText(text, 300);
  char out[300] = {};
  // The length goes in as 300 and comes back as the number of bytes delivered. Since the source is
  // 'a' throughout and the output starts zeroed, a 0 at index 200 shows that nothing was written
  // past the limit.
  int32_t len = 300;
  GetModelText(out, &len);
  EXPECT_EQ(len, 200);
  EXPECT_EQ(out[199], 'a');
  EXPECT_EQ(out[200], 0);
}

// The mark is set at 10 bodies and 15 more follow. While slot 12 or slot 15 is not 0 the last body
// is the marked 10, otherwise the full 25.
TEST_F(ModelStore, LastBodyFollowsTheBodyMarkWhileShadowsFollow) {
  ModelBody b{};
  for (int i = 0; i < 10; i++) AddModelBody(false, &b);
  MarkBodies();
  for (int i = 0; i < 15; i++) AddModelBody(false, &b);
  SetModelSlot(12, 8);
  EXPECT_EQ(GetLastBody(), 10);
  SetModelSlot(12, 0);
  SetModelSlot(15, 4);
  EXPECT_EQ(GetLastBody(), 10) << "slot 15 present (due) counts too";
  SetModelSlot(15, 0);
  EXPECT_EQ(GetLastBody(), 25);
}

TEST_F(ModelStore, Truncation) {
  ModelBody b{};
  for (int i = 0; i < 3; i++) AddModelBody(false, &b);
  struct Case {
    int32_t n;
    int16_t result;
    int32_t count;
  };
  // The cases share one model and run in order, each starting from the count the one before left.
  // A count can be kept or lowered; 4 with 3 bodies present is refused and changes nothing.
  const Case cases[] = {{4, -1111, 3}, {-1, -1111, 3}, {3, 0, 3}, {1, 0, 1}, {0, 0, 0}};
  for (const Case& c : cases) {
    EXPECT_EQ(SetBodyNum(c.n), c.result) << c.n;
    EXPECT_EQ(GetBodyNum(), c.count) << c.n;
  }
}

// Vector i has x = i, so the result shows which vector was read. With the body's first vector at
// 7, number 3 is vector 7 + 3 - 1 = 9, and -3 is the same vector reversed.
TEST_F(ModelStore, PolygonNormals) {
  for (int i = 1; i <= 10; i++) AddModelVect(false, i, 0, 0);
  double x, y, z;
  GetPgonNormal(7, -3, &x, &y, &z);
  EXPECT_EQ(x, -9.0);
  GetPgonNormal(7, 3, &x, &y, &z);
  EXPECT_EQ(x, 9.0);
  // The report counter keeps running, so the test compares it with its value just before the call.
  const int32_t before = GetZeroNormalReports();
  GetPgonNormal(7, 0, &x, &y, &z);
  EXPECT_EQ(GetZeroNormalReports(), before + 1);
  EXPECT_EQ(x, 0.0);
  EXPECT_EQ(y, 0.0);
  EXPECT_EQ(z, 1.0) << "vector 0 names nothing: not the vector before the body's range";
}

TEST_F(ModelStore, WalkingPolygonEdges) {
  // Edges 5 and 6 of the model are edges 1 and 2 of a body starting at edge 5.
  for (int i = 0; i < 4; i++) {
    ModelEdge e{0, 0, 0, 0, -1, -1};
    AddModelEdge(false, &e);
  }
  ModelEdge e1{0, 0, 3, 4, -1, -1}, e2{0, 0, 4, 7, -1, -1};
  AddModelEdge(false, &e1);
  AddModelEdge(false, &e2);
  // Each entry is an edge number within the body, negative when the edge is walked backwards, and
  // 0 separates contours. Entry 1 is edge 5 + 1 - 1 = 5, walked from vertex 3; entry 4 would be
  // edge 7, past the last edge 6.
  for (int32_t v : {1, -2, 0, 3}) AddModelPedg(false, v);
  EXPECT_EQ(GetPedgVert(5, 6, 1), 3);
  EXPECT_EQ(GetPedgVert(5, 6, 2), 7) << "walked backwards: its second vertex";
  EXPECT_EQ(GetPedgVert(5, 6, 3), -1) << "a separator";
  EXPECT_EQ(GetPedgVert(5, 6, 4), -1111) << "edge 3 lies past the body's last edge";
  int32_t s = 0, e = 0;
  EXPECT_EQ(GetPedgEdgeVerts(5, 6, -2, &s, &e), 0);
  EXPECT_EQ(s, 7);
  EXPECT_EQ(e, 4);
  EXPECT_EQ(GetPedgEdgeVerts(5, 6, 0, &s, &e), -1111);
  int32_t p = 0, q = 0, r = 0;
  // Edge 1 runs from 3 to 4 and edge 2 from 4 to 7, so they meet at 4. The base 100 is added to
  // each of the three vertices.
  EXPECT_EQ(GetPedgCorner(5, 1, 2, 100, &p, &q, &r), 0);
  EXPECT_EQ(p, 103);
  EXPECT_EQ(q, 104);
  EXPECT_EQ(r, 107);
  // Values no vertex number can have show that a refused corner leaves the outputs untouched.
  p = q = -5;
  EXPECT_EQ(GetPedgCorner(5, 1, -2, 100, &p, &q, &r), -1111) << "edge -2 starts at 7, not at 4";
  EXPECT_EQ(p, -5);
}

TEST_F(ModelStore, ArraysMadeOnDemand) {
  RBodyRec* r;
  EXPECT_EQ(GetRBody(&r, 1)->last, 0) << "before they are made: the zeroed record";
  EXPECT_EQ(GetRVectNum(), 0);
  EXPECT_EQ(AddRVects(false, 2), -1111);
  ModelBody b{};
  for (int i = 0; i < 3; i++) AddModelBody(false, &b);
  // False makes a single record and true one for each of the 3 bodies. A new record holds the
  // empty range 0 to -1, so its last of -1 tells it from the zeroed record answered past the end,
  // whose last is 0.
  for (bool all : {false, true}) {
    ASSERT_EQ(InitRBody(all), 0);
    const int32_t n = all ? 3 : 1;
    for (int32_t i = 1; i <= n; i++) {
      EXPECT_EQ(GetRBody(&r, i)->first, 0);
      EXPECT_EQ(r->last, -1);
    }
    EXPECT_EQ(GetRBody(&r, n + 1)->last, 0) << "past the records";
  }
  // The result is the number of the first vector added: 1 for the first two, then 3 for the next
  // three, making 5. True keeps what is there and false empties the array first.
  EXPECT_EQ(AddRVects(true, 2), 1);
  ModelVect* v;
  GetRVect(&v, 2)->x = 5;
  EXPECT_EQ(AddRVects(true, 3), 3);
  EXPECT_EQ(GetRVectNum(), 5);
  EXPECT_EQ(GetRVect(&v, 2)->x, 5.0) << "kept";
  EXPECT_EQ(AddRVects(false, 1), 1) << "emptied first";
  EXPECT_EQ(GetRVect(&v, 1)->x, 0.0);
  EXPECT_EQ(AddRVects(true, -1), -1111);
  DisposeRArrays();
  EXPECT_EQ(GetRVectNum(), 0);
  ASSERT_NE(GetColourList(), nullptr);
  EXPECT_EQ(GetColourList()->elemSize, 8);
  EXPECT_EQ(GetPaletteRef(), &CurModel()->palette);
}

TEST_F(ModelStore, NamedModeWordsReachTheirArrays) {
  struct Case {
    void (*set)(int16_t);
    ModelArr kind;
    bool current;
  };
  const Case cases[] = {{SetBodyMode, kArrBody, false}, {SetPgonMode, kArrPgon, false},
                        {SetPedgMode, kArrPedg, false}, {SetEdgeMode, kArrEdge, false},
                        {SetVertMode, kArrVert, false}, {SetVectMode, kArrVect, false},
                        {SetBextMode, kArrBext, false}, {SetCurBextMode, kArrBext, true}};
  SetModelModes(kBigArrRead);
  for (const Case& c : cases) {
    c.set(kBigArrReadWrite);
    EXPECT_EQ((c.current ? CurArr(c.kind) : PrimArr(c.kind))->accMode, kBigArrReadWrite) << c.kind;
    // No working copies exist here, so the current array is the primary one. Without going back to
    // read mode, the effect of SetBextMode would let the SetCurBextMode case pass by itself.
    c.set(kBigArrRead);
  }
}

TEST_F(ModelStore, TheEdgeModeAroundAnAccessorWriteComesBack) {
  // Whatever mode the edge array had before the write step is put back afterwards: a builder that
  // left it read-only would have later writes through the accessors go unmarked.
  for (int16_t before : {kBigArrRead, kBigArrSeqWrite, kBigArrReadWrite}) {
    SetEdgeMode(before);
    // The read-write call remembers the edge array's mode and the read call puts it back, so the
    // two have to come in pairs.
    SetArrayAccessMode(kBigArrReadWrite);
    EXPECT_EQ(PrimArr(kArrEdge)->accMode, kBigArrReadWrite);
    SetArrayAccessMode(kBigArrReadWrite);  // a nested step keeps the first mode remembered
    SetArrayAccessMode(kBigArrRead);
    EXPECT_EQ(PrimArr(kArrEdge)->accMode, before) << before;
  }
  SetArrayAccessMode(kBigArrRead);  // nothing remembered: the mode given
  EXPECT_EQ(PrimArr(kArrEdge)->accMode, kBigArrRead);
  SetEdgeMode(kBigArrReadWrite);
}

// Type 7 is changed to 8 in the working copy alone; the primary body still reads 7 until
// EndSecondary folds the copy back, which also leaves slot 1 at 4.
TEST_F(ModelStore, SecondaryArraysStartAsCopiesOfBodiesAndFoldBack) {
  ModelBody b{};
  b.type = 7;
  AddModelBody(false, &b);
  ModelBext x{};
  AddModelBext(&x);
  ASSERT_EQ(BeginSecondary(), 0);
  EXPECT_TRUE(HasSecondary());
  EXPECT_EQ(GetCurBodyNum(), 1);
  ModelBody* cb;
  EXPECT_EQ(GetCurBody(&cb, 1)->type, 7);
  cb->type = 8;
  ModelBody* pb;
  EXPECT_EQ(GetBody(&pb, 1)->type, 7) << "the working copy is separate";
  EndSecondary();
  EXPECT_FALSE(HasSecondary());
  EXPECT_EQ(GetBody(&pb, 1)->type, 8);
  EXPECT_EQ(GetModelSlot(1), 4);
}

// The argument decides whether slot 17 is set to 8 again as in a new model 0. Either way the model
// stays usable, and vertex numbering starts over at 1.
TEST_F(ModelStore, ClearModelKeepsTheModel) {
  AddModelVert(false, 1, 1, 1);
  SetModelSlot(3, 8);
  ClearModel(false);
  EXPECT_EQ(GetVertNum(), 0);
  EXPECT_EQ(GetModelSlot(3), 0);
  EXPECT_EQ(GetModelSlot(17), 0);
  ClearModel(true);
  EXPECT_EQ(GetModelSlot(17), 8);
  EXPECT_EQ(AddModelVert(false, 1, 1, 1), 1);
}

TEST_F(ModelStore, ExtraDataOfPolygonsIsFreedWithTheModel) {
  tb::Handle h = NewHdl(16);
  ASSERT_NE(h, nullptr);
  ModelPgon pg{};
  // The polygon holds a number that stands for the handle, not the handle itself. The local pg
  // keeps that number after FreePgonData has zeroed the stored polygon's, so the last check can
  // still look it up.
  pg.extra = NewPgonExtra(h);
  ASSERT_GT(pg.extra, 0);
  AddModelPgon(false, &pg);
  EXPECT_EQ(GetPgonExtra(pg.extra), h);
  FreePgonData();
  ModelPgon* p;
  EXPECT_EQ(GetPgon(&p, 1)->extra, 0);
  EXPECT_EQ(GetPgonExtra(pg.extra), nullptr);
}

TEST_F(ModelStore, PagedModelsKeepTheirElements) {
  store_test_support::ScratchFolder folder;
  ASSERT_TRUE(folder.Make());
  // Whether arrays are held in memory is chosen at init, so the store from SetUp has to go first.
  ReleaseModelStore();
  ASSERT_EQ(InitModelStore(nullptr, nullptr, false), 0);
  EXPECT_NE(CurModel()->prim[kArrVert].state, kBigArrInMemory);
  // Each vertex has its own number as x, so the reads below, far apart and out of order, show
  // whether the right element comes back.
  for (int i = 1; i <= 20000; i++) ASSERT_EQ(AddModelVert(false, i, 0, 0), i);
  ModelVert* v;
  EXPECT_EQ(GetVert(&v, 1)->x, 1.0);
  EXPECT_EQ(GetVert(&v, 20000)->x, 20000.0);
  EXPECT_EQ(GetVert(&v, 7777)->x, 7777.0);
  // Released here because TearDown runs only after the scratch folder object has gone out of
  // scope.
  ReleaseModelStore();
}

// The loading hook takes no arguments, so its calls are counted in a global.
int gLoads = 0;
// The second texture gets pixels, which the store disposes with the temporary list (the leak checker
// of the sanitizer build sees a handle left behind).
void LoadTwoTextures() {
  gLoads++;
  // The first byte 7 tells this record from the model's own, which starts with 42.
  unsigned char rec[kTextureRecBytes] = {7};
  AddRTXT(rec);
  RtxtRec r{};
  r.pixelWidth = r.pixelHeight = 2;
  r.pixels = tb::NewHandleClear(16);
  AddRTXT(&r);
}

// Turning the temporary list on sets the model's own list aside and calls the loading hook to fill
// the new one; turning it off brings the own list back. Only one can be on at a time, while
// turning it off when none is on succeeds and changes nothing.
TEST_F(ModelStore, ATemporaryTextureListStandsInForTheModelsOwnUntilItIsTurnedOff) {
  unsigned char own[kTextureRecBytes] = {42};
  ASSERT_EQ(AddRTXT(own), 1);
  EXPECT_EQ(SetPgonTexture(1, 1), -1111) << "no polygon yet";
  ModelPgon pg{};
  AddModelPgon(false, &pg);
  EXPECT_EQ(SetPgonTexture(1, 2), -1111) << "above the texture count";
  EXPECT_EQ(SetPgonTexture(1, 1), 0);
  ModelStoreHooks hooks{};
  hooks.loadTextures = LoadTwoTextures;
  SetModelStoreHooks(&hooks);
  gLoads = 0;
  ASSERT_EQ(UseTemporaryTextures(true), 0);
  EXPECT_EQ(gLoads, 1);
  ASSERT_EQ(GetRTXTNum(), 2) << "the renderer's loading filled the new list";
  EXPECT_EQ(*static_cast<unsigned char*>(GetRTXT(1)), 7);
  EXPECT_EQ(UseTemporaryTextures(true), -1111) << "one temporary list at a time";
  RtxtRec* loaded = static_cast<RtxtRec*>(GetRTXT(2));
  ASSERT_NE(loaded->pixels, nullptr);
  ASSERT_EQ(UseTemporaryTextures(false), 0);
  ASSERT_EQ(GetRTXTNum(), 1) << "the model's own list is back";
  EXPECT_EQ(*static_cast<unsigned char*>(GetRTXT(1)), 42);
  EXPECT_EQ(GetRTXT(2), nullptr);
  EXPECT_EQ(UseTemporaryTextures(false), 0) << "nothing to put back";
  // A model dropped while its temporary list is in use takes both lists with it.
  ASSERT_EQ(UseTemporaryTextures(true), 0);
  // The count of 0 shows that the model's own list, with its one texture, was not put back by the
  // clearing.
  ClearModel(true);
  EXPECT_EQ(GetRTXTNum(), 0);
  DropModel(0);
  // The fixture does not reset the hooks, so empty ones are set here for the tests that follow.
  const ModelStoreHooks none{};
  SetModelStoreHooks(&none);
}

}  // namespace

}  // namespace model_store_test
