// The appenders of the static build area and the working copy, finishing and storing their bodies,
// the per-record copies between the array sets, the steps of the remap after a bulk append, folding
// a generation step of the working copy into the primary arrays, and the model's byte counts.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "M/store/body_build.h"
#include "M/store/body_ops.h"
#include "M/store/body_ranges.h"
#include "M/store/cut_build_area.h"
#include "M/store/model_access.h"
#include "M/store/model_arrays.h"
#include "M/store/model_store.h"
#include "base/memory_blocks.h"
#include "cut_test_bodies.h"
#include "platform/toolbox/memory.h"

namespace build_area_test {

namespace {

using namespace m3d;
using namespace cut_test_bodies;

// Lets ReadBody read a body of the working copy through its own getters, as PrimaryCutSource()
// does for the primary arrays.
const CutSource kCurrent{GetCurBody, GetCurPgon, GetCurPedg, GetCurEdge, GetCurVert, GetCurVect, GetCurBext};

class BuildArea : public ::testing::Test {
 protected:
  // The model store comes up first and the build area second; TearDown takes them down in the
  // opposite order.
  void SetUp() override {
    ASSERT_EQ(InitModelStore(nullptr, nullptr, true), 0);
    ASSERT_EQ(InitBuildArea(), 0);
  }
  // Tests may end with the working copy still in use or with polygon data attached, so both are
  // given up here, before the store itself is released, and the next test starts from empty
  // arrays.
  void TearDown() override {
    FreeBuildArea();
    SetSecondaryArrays(false);
    FreePgonData();
    ReleaseModelStore();
  }
};

// Takes no array family: the same fresh ctx serves the static and the current appenders, and its
// ranges get their place from the elements appended through it.
BodyCtx FreshCtx() {
  BodyCtx c{};
  InitBodyCtx(&c);
  return c;
}

// The appenders of both families answer 0-based offsets, keep the ranges and treat vectors alike.
TEST_F(BuildArea, StaticAndCurrentAppendersKeepTheBodysRangesAndNormaliseVectors) {
  // One row per appender family, so that the same checks run on both. marksBadEdge holds the one
  // difference the test expects between them.
  struct Family {
    const char* name;
    int32_t (*vert)(BodyCtx*, double, double, double);
    int32_t (*vect)(BodyCtx*, double, double, double);
    int32_t (*edge)(int16_t, int32_t, int32_t, int32_t, int32_t, int16_t, BodyCtx*);
    int32_t (*pgon)(int16_t, int32_t, int32_t, int32_t, int32_t, const int32_t*, int16_t, BodyCtx*);
    GetVectProc getVect;
    GetPgonProc getPgon;
    bool marksBadEdge;
  };
  // The current family appends to the working copy, so that has to be in use before the loop
  // reaches it.
  SetSecondaryArrays(true);
  const Family fams[] = {
      {"static", AddStaticVert, AddStaticVect, AddStaticEdge, AddStaticPgon, GetStaticVect, GetStaticPgon, true},
      {"current", AddCurVert, AddCurVect, AddCurEdge, AddCurPgon, GetCurVect, GetCurPgon, false},
  };
  for (const Family& f : fams) {
    SCOPED_TRACE(f.name);
    BodyCtx c = FreshCtx();
    EXPECT_EQ(f.vert(&c, 0, 0, 0), 0);
    EXPECT_EQ(f.vert(&c, 1, 0, 0), 1);
    // Ranges include both ends: two vertices give last - first = 1, and a count is last - first +
    // 1.
    EXPECT_EQ(c.vert.last - c.vert.first, 1);
    // Vectors: too short refused without marking the body; off unit length normalised; close to unit
    // length stored as given.
    struct VectCase {
      double z;
      int32_t result;
      double stored;
    } vc[] = {{0.001, -1111, 0}, {2.0, 0, 1.0}, {1.000004, 1, 1.000004}};
    // The refused vector takes no place, so the normalised one gets offset 0 and the third case
    // offset 1. The length 1.000004 is within the tolerance and comes back unchanged, not as 1.0.
    for (const VectCase& v : vc) {
      EXPECT_EQ(f.vect(&c, 0, 0, v.z), v.result) << v.z;
      // A refused vector has no record to read; adding -1111 to the range's start would give a
      // meaningless index.
      if (v.result < 0) continue;
      ModelVect* vp;
      // Appenders answer offsets within the body while getters take indices into the whole array,
      // hence the addition of the range's first index.
      EXPECT_EQ(f.getVect(&vp, c.vect.first + v.result)->z, v.stored) << v.z;
    }
    EXPECT_EQ(c.status & kCtxFailed, 0);
    EXPECT_EQ(f.edge(1, 0, 1, -1, -1, 0, &c), 0);
    // A negative vertex offset is refused, although -1 is accepted in the two arguments after the
    // vertices, as the call above shows.
    EXPECT_EQ(f.edge(1, -1, 1, -1, -1, 0, &c), -1111);
    EXPECT_EQ((c.status & kCtxFailed) != 0, f.marksBadEdge) << "only the static family marks a bad edge";
    // Clears the mark the static family has just set, so that both families enter the polygon
    // checks in the same state.
    c.status = 0;
    const int32_t list[] = {1, -1};
    EXPECT_EQ(f.pgon(2, 0, 7, 1, 2, list, 0, &c), 0);
    EXPECT_EQ(f.pgon(2, 0, 8, 1, 0, nullptr, 0, &c), 1);
    ModelPgon* pp;
    // Both records are copied by value, since pp is pointed at the second polygon by the next
    // call.
    const ModelPgon a = *f.getPgon(&pp, c.pgon.first);
    const ModelPgon b = *f.getPgon(&pp, c.pgon.first + 1);
    // A polygon counts its edges from its body's first one, not from the start of the array: two
    // entries give 0 to 1, to be added to c.pedg.first.
    EXPECT_EQ(a.pedgFirst, 0);
    EXPECT_EQ(a.pedgLast, 1);
    EXPECT_EQ(a.gpgonId, 7);
    EXPECT_EQ(b.pedgFirst, 1) << "no polygon edges: the range (1, 0)";
    EXPECT_EQ(b.pedgLast, 0);
    // Still the two entries of the first polygon: the one without edges added none.
    EXPECT_EQ(c.pedg.last - c.pedg.first, 1);
  }
}

TEST_F(BuildArea, AFinishedStaticBodyGetsItsBoxAndNamesItsEmptyKinds) {
  BodyCtx c = FreshCtx();
  c.type = 12;
  c.status = kBodySharesRanges | 0x0001;
  c.gpgon = 5;
  c.wrap = 99;
  AddStaticVert(&c, 1, 2, 3);
  AddStaticVert(&c, -1, 5, 0);
  ASSERT_EQ(FinishStaticBody(&c), 0);
  const int32_t n = GetStaticBodyNum();
  ASSERT_EQ(n, 1);
  ModelBody* bp;
  const ModelBody b = *GetStaticBody(&bp, n);
  EXPECT_EQ(b.status, 0x0001) << "the sharing bits do not go with the body";
  EXPECT_EQ(b.type, 12);
  // Minimum corner first, then maximum, taken per axis: x of 1 and -1 gives -1 and 1, y of 2 and 5
  // gives 2 and 5, z of 3 and 0 gives 0 and 3.
  const float box[6] = {-1, 2, 0, 1, 5, 3};
  for (int k = 0; k < 6; k++) EXPECT_EQ(b.box[k], box[k]) << k;
  // An empty kind is stored as (1, 0), so last - first + 1 gives 0 and a loop from first to last
  // does not run.
  EXPECT_EQ(b.pgonFirst, 1);
  EXPECT_EQ(b.pgonLast, 0);
  EXPECT_EQ(b.edgeFirst, 1);
  EXPECT_EQ(b.vectFirst, 1);
  EXPECT_EQ(b.pedgFirst, 0) << "polygon edges keep their empty range";
  ModelBext* xp;
  EXPECT_EQ(GetStaticBext(&xp, n)->gpgon, 5);
  EXPECT_EQ(GetStaticBext(&xp, n)->wrap, 99);
  // A failed body is refused.
  BodyCtx f = FreshCtx();
  AddStaticVert(&f, 0, 0, 0);
  // Sets by hand the mark that a failed append leaves in the ctx.
  f.status |= kCtxFailed;
  EXPECT_EQ(FinishStaticBody(&f), -1111);
  EXPECT_EQ(GetStaticBodyNum(), 1);
  // Dropping a body cuts the area back to before it.
  DropStaticBody(&f);
  ModelVert* vp;
  EXPECT_EQ(GetStaticVert(&vp, 3)->x, 0.0);
  BodyCtx g = FreshCtx();
  // Offset 0 again, because a new ctx counts its own vertices; the place in the array shows in
  // g.vert.first. The finished body holds vertices 1 and 2, so the dropped body's vertex was
  // number 3.
  EXPECT_EQ(AddStaticVert(&g, 9, 9, 9), 0);
  EXPECT_EQ(g.vert.first, 3) << "the dropped vertex's place is used again";
}

TEST_F(BuildArea, StoreStaticBodyRewritesTheLastBodyAsATemporaryOne) {
  BodyCtx c = FreshCtx();
  c.type = 4;
  // The range is set by hand without appending polygons, as this test looks at the body record
  // alone.
  c.pgon = BodyRange{2, 3};
  EXPECT_EQ(StoreStaticBody(77, &c), 1) << "an empty area gets its first body";
  ModelBody* bp;
  EXPECT_EQ(GetStaticBody(&bp, 1)->irtxt, 77);
  EXPECT_EQ(GetStaticBody(&bp, 1)->status & kBodyTemporary, kBodyTemporary);
  c.type = 6;
  // The area already holds a body, so this call overwrites it: the answer is 1 again and the count
  // stays at 1.
  EXPECT_EQ(StoreStaticBody(78, &c), 1);
  EXPECT_EQ(GetStaticBodyNum(), 1);
  EXPECT_EQ(GetStaticBody(&bp, 1)->type, 6);
  // A negative range end makes the ctx unfit to store. The record must then keep the values of the
  // previous call, texture 78 included.
  c.edge.last = -1111;
  EXPECT_EQ(StoreStaticBody(79, &c), -1111);
  EXPECT_EQ(GetStaticBody(&bp, 1)->irtxt, 78) << "a refused body changes nothing";
}

TEST_F(BuildArea, DuplicatedRangesAndReversedPolygonsOfTheArea) {
  BodyCtx c = FreshCtx();
  // Two contours, 3 -5 7 and 2 4, divided by the separator 0; the sign of an entry gives the
  // direction in which its edge is run.
  const int32_t list[] = {3, -5, 7, 0, 2, 4};
  ASSERT_EQ(AddStaticPgon(1, 0, 0, 4, 6, list, 0, &c), 0);
  ASSERT_EQ(AddStaticVert(&c, 1, 2, 3), 0);
  // The arguments are pairs of first index and count for polygons, polygon edges, edges and
  // vertices; 0, 0 leaves a kind out, here the edges, of which the body has none.
  ASSERT_EQ(DuplicateBuildRanges(1, 1, 1, 6, 0, 0, 1, 1), 0);
  ModelPgon* pp;
  int32_t* ip;
  ModelVert* vp;
  EXPECT_EQ(GetStaticPgon(&pp, 2)->ivect, 4);
  // The six entries are copied behind the originals, so entry 12 is the copy of entry 6.
  EXPECT_EQ(*GetStaticPedg(&ip, 12), 4);
  EXPECT_EQ(GetStaticVert(&vp, 2)->z, 3.0);
  // Five entries from 10 would reach 14, but the array holds 12 after the duplication.
  EXPECT_EQ(DuplicateBuildRanges(0, 0, 10, 5, 0, 0, 0, 0), -1111) << "a range past its array";
  // Turning a polygon over negates its vector reference and runs each contour backwards with the
  // signs changed: 3 -5 7 becomes -7 5 -3. The separator stays in place, so the contours keep
  // their order. The third argument is the base that the polygon's own edge range is counted from.
  ReverseStaticPgons(1, 1, c.pedg.first);
  EXPECT_EQ(GetStaticPgon(&pp, 1)->ivect, -4);
  const int32_t want[] = {-7, 5, -3, 0, -4, -2};
  for (int k = 0; k < 6; k++) EXPECT_EQ(*GetStaticPedg(&ip, 1 + k), want[k]) << k;
  EXPECT_EQ(*GetStaticPedg(&ip, 7), 3) << "the duplicate is left alone";
  ReverseStaticContours(5, 99);  // past the array: nothing
  // Entry 5 begins the second contour and lies inside the array, yet it keeps its value: a range
  // that runs past the end is not reversed in part.
  EXPECT_EQ(*GetStaticPedg(&ip, 5), -4);
}

TEST_F(BuildArea, RecordCopiesBetweenTheArraySets) {
  const int32_t a = AddMesh(BoxMesh(0, 0, 0, 1, 1, 1));
  ModelBody* bp;
  ModelBext* xp;
  const ModelBody src = *GetBody(&bp, a);
  // The area gets polygon edges of the primary arrays.
  const int32_t first = CopyPedgsToStatic(src.pedgFirst, 4);
  // The answer is the index of the first copied entry, 1 in an empty area.
  ASSERT_EQ(first, 1);
  int32_t* ip;
  for (int k = 0; k < 4; k++) EXPECT_EQ(*GetStaticPedg(&ip, first + k), *GetPedg(&ip, src.pedgFirst + k));
  // Starts at the last entry and asks for two, one more than there is.
  EXPECT_EQ(CopyPedgsToStatic(GetPedgNum(), 2), -1111);
  // A primary body into the working copy, whole and at its own index only.
  SetSecondaryArrays(true);
  // Kept to show that a refused copy adds no record.
  const int32_t nCur = GetCurBodyNum();
  EXPECT_EQ(CopyBodyToCurrentSlot(a), -1111) << "the working copy already holds body 1";
  EXPECT_EQ(GetCurBodyNum(), nCur);
  SetSecondaryArrays(false);
  const int32_t b = AddMesh(BoxMesh(0, 0, 0, 2, 2, 2));
  SetSecondaryArrays(true);
  // Switching the working copy on brings it up to the primary arrays' body count, so body b has
  // its record there before anything is copied.
  ASSERT_EQ(GetCurBodyNum(), b);
  ASSERT_EQ(CopyBodyToCurrentSlot(b), -1111) << "body 2 is there already";
  // A body added to the primary arrays after the working copy began is not there yet.
  const int32_t c = AddMesh(BoxMesh(5, 5, 5, 6, 6, 6));
  ASSERT_EQ(GetCurBodyNum(), c - 1);
  // Index c + 1 is neither a primary body nor the next free place in the working copy, which is c.
  EXPECT_EQ(CopyBodyToCurrentSlot(c + 1), -1111);
  // The element counts before the copy; the new body's ranges must begin one past them.
  const int32_t curVerts = GetCurVertNum(), curPgons = GetCurPgonNum();
  ASSERT_EQ(CopyBodyToCurrentSlot(c), 0);
  EXPECT_EQ(GetCurBodyNum(), c);
  // The body asked for, not the record alone: its vertices and polygons are in the working copy's
  // own arrays, after what they held, and they are the primary body's.
  const ModelBody prim = *GetBody(&bp, c);
  const ModelBody copy = *GetCurBody(&bp, c);
  EXPECT_EQ(copy.vertFirst, curVerts + 1);
  EXPECT_EQ(copy.pgonFirst, curPgons + 1);
  ASSERT_EQ(copy.vertLast - copy.vertFirst, prim.vertLast - prim.vertFirst);
  ASSERT_EQ(copy.pgonLast - copy.pgonFirst, prim.pgonLast - prim.pgonFirst);
  EXPECT_EQ(GetCurVertNum(), curVerts + prim.vertLast - prim.vertFirst + 1);
  ModelVert* vp;
  for (int32_t k = 0; k <= prim.vertLast - prim.vertFirst; ++k) {
    const ModelVert p = *GetVert(&vp, prim.vertFirst + k);
    const ModelVert q = *GetCurVert(&vp, copy.vertFirst + k);
    // Compares the records bit for bit, so a coordinate that was recomputed or rounded on the way
    // would show.
    EXPECT_EQ(std::memcmp(&p, &q, sizeof p), 0) << k;
  }
  for (int k = 0; k < 6; ++k) EXPECT_EQ(copy.box[k], prim.box[k]) << k;
  EXPECT_EQ(GetCurBext(&xp, c)->gpgon, 0);
  // Not while the working copy is not in use.
  SetSecondaryArrays(false);
  EXPECT_EQ(CopyBodyToCurrentSlot(c), -1111);
  SetSecondaryArrays(true);
  SetSecondaryArrays(false);
  // Bexts appended zeroed.
  const int32_t nBext = GetBextNum();
  ASSERT_EQ(AddBexts(2), 0);
  EXPECT_EQ(GetBextNum(), nBext + 2);
  EXPECT_EQ(GetBext(&xp, nBext + 2)->gpgon, 0);
}

TEST_F(BuildArea, TheStaticBodyReachesThePrimaryArraysInTwoSteps) {
  BodyCtx c = FreshCtx();
  c.type = 9;
  AddStaticVert(&c, 0, 0, 0);
  AddStaticVert(&c, 2, 0, 0);
  AddStaticEdge(3, 0, 1, -1, -1, 0, &c);
  ASSERT_EQ(FinishStaticBody(&c), 0);
  const int32_t nBody = GetBodyNum(), nVert = GetVertNum();
  BodyCtx copy{};
  // The first step appends the static body's elements to the primary arrays and fills copy with
  // their ranges there. The second, StorePrimaryRecord, writes the body record from that ctx, so
  // the order cannot be changed.
  ASSERT_EQ(CopyStaticRanges(&copy), 0);
  EXPECT_EQ(GetVertNum(), nVert + 2);
  EXPECT_EQ(GetBodyNum(), nBody) << "the elements alone";
  EXPECT_EQ(copy.vert.first, nVert + 1);
  const int32_t at = StorePrimaryRecord(&copy);
  ASSERT_EQ(at, nBody + 1);
  ModelBody* bp;
  EXPECT_EQ(GetBody(&bp, at)->type, 9);
  // A difference of 0 means one edge, not none, as both ends belong to the range.
  EXPECT_EQ(GetBody(&bp, at)->edgeLast - GetBody(&bp, at)->edgeFirst, 0);
}

TEST_F(BuildArea, ACopyOfADeletedBodyStaysDeletedWithoutFailingItsCopy) {
  const int32_t a = AddMesh(BoxMesh(0, 0, 0, 1, 1, 1));
  ModelBody* bp;
  GetBody(&bp, a)->status |= kBodyDeleted;
  SetSecondaryArrays(true);
  BodyCtx c{};
  ASSERT_EQ(CopyBodyToCurrent(a, &c), 0);
  EXPECT_EQ(c.status & kCtxFailed, 0) << "the copy did not fail";
  // The deletion is carried in a field of its own, apart from the failed mark in c.status, so that
  // finishing a copy of a deleted body is not refused as a failure.
  EXPECT_TRUE(c.deleted);
  EXPECT_NE(GetCurBody(&bp, a)->status & kBodyDeleted, 0) << "the copied record keeps its deleted mark";
  // A body built further from the copy's ctx is stored: it is not a failed one.
  EXPECT_EQ(AddCurVert(&c, 3, 3, 3) >= 0, true);
  EXPECT_EQ(FinishCurBody(&c, a), 0);
}

TEST_F(BuildArea, FinishCurBodyWritesTheGivenBodyOfTheWorkingCopy) {
  AddMesh(BoxMesh(0, 0, 0, 1, 1, 1));
  AddMesh(BoxMesh(0, 0, 0, 1, 1, 1));
  SetSecondaryArrays(true);
  BodyCtx c = FreshCtx();
  c.type = 21;
  AddCurVert(&c, 4, 4, 4);
  AddCurVert(&c, 5, 6, 7);
  EXPECT_EQ(FinishCurBody(&c, 3), -1111) << "beyond the working copy";
  // Body 2 is rewritten in place: its record now names the two new vertices, and the body count
  // stays at 2.
  ASSERT_EQ(FinishCurBody(&c, 2), 0);
  EXPECT_EQ(GetCurBodyNum(), 2);
  ModelBody* bp;
  const ModelBody b = *GetCurBody(&bp, 2);
  EXPECT_EQ(b.type, 21);
  EXPECT_EQ(b.box[0], 4.0f);
  EXPECT_EQ(b.box[5], 7.0f);
  EXPECT_EQ(b.vertFirst, c.vert.first);
  EXPECT_EQ(GetCurBody(&bp, 1)->type, 5) << "the other body is left alone";
}

TEST_F(BuildArea, TheRemapStepsOfAnAppend) {
  const int32_t a = AddMesh(BoxMesh(0, 0, 0, 1, 1, 1));
  ModelBody* bp;
  const ModelBody before = *GetBody(&bp, a);
  AppendOffsets off{};
  // Each kind has a different offset, so a range shifted by another kind's amount would fail the
  // checks below.
  off.before = RangeSet{0, 10, 20, 30, 40, 50};
  off.rtxt = 3;
  const int16_t mats[] = {11, 12, 13};
  GetBody(&bp, a)->iumat = 2;
  // Shifts only the record, not the elements, so from here on the body's ranges no longer name its
  // polygons and edges; the later steps use the copy in before. Material 2 becomes the second
  // entry of mats, 12.
  ShiftBodyRecord(off, a, 6, mats, 3);
  const ModelBody b = *GetBody(&bp, a);
  EXPECT_EQ(b.pgonFirst, before.pgonFirst + 10);
  EXPECT_EQ(b.vectLast, before.vectLast + 50);
  EXPECT_EQ(b.color, 6);
  EXPECT_EQ(b.iumat, 12);
  // Polygons: materials 2 -> second entry, 0 and 5 -> first; texture 1 shifted, 2 through the map.
  AppendOffsets poff{};
  poff.rtxt = 3;
  const int16_t iumat[] = {2, 0, 5, 1};
  // Texture 1 becomes 1 + 3 = 4 and texture 2 becomes 40; 0 and 9 stay as they are.
  const int32_t irtxt[] = {1, 2, 0, 9};
  const int32_t texMap[] = {40};
  for (int k = 0; k < 4; k++) {
    ModelPgon* p;
    GetPgon(&p, before.pgonFirst + k)->iumat = iumat[k];
    GetPgon(&p, before.pgonFirst + k)->irtxt = irtxt[k];
  }
  // The offset is the number of polygons before the appended ones: work starts at the index after
  // it, hence the - 1 to include the body's first polygon.
  poff.before.pgon = before.pgonFirst - 1;
  RemapPgons(poff, 4, mats, 3, texMap, 1);
  const int16_t wantMat[] = {12, 11, 11, 11};
  const int32_t wantTex[] = {4, 40, 0, 9};
  for (int k = 0; k < 4; k++) {
    ModelPgon* p;
    EXPECT_EQ(GetPgon(&p, before.pgonFirst + k)->iumat, wantMat[k]) << k;
    EXPECT_EQ(GetPgon(&p, before.pgonFirst + k)->irtxt, wantTex[k]) << k;
  }
  AppendOffsets eoff{};
  // Here the offset is the first edge itself, so the two coloured edges are the second and third;
  // the edges on both sides of them must keep their colour.
  eoff.before.edge = before.edgeFirst;
  SetEdgeColors(eoff, 2, 9);
  ModelEdge* e;
  EXPECT_NE(GetEdge(&e, before.edgeFirst)->color, 9);
  EXPECT_EQ(GetEdge(&e, before.edgeFirst + 1)->color, 9);
  EXPECT_EQ(GetEdge(&e, before.edgeFirst + 2)->color, 9);
  EXPECT_NE(GetEdge(&e, before.edgeFirst + 3)->color, 9);
}

// A polygon of body index with extra data; the data's index.
int32_t GiveExtra(int32_t body, const char* text) {
  tb::Handle h = nullptr;
  // The count includes the text's closing zero. On failure the answer is 0, which callers can tell
  // from a real index, as those are above 0.
  if (tb::PtrToHand(text, &h, static_cast<int32_t>(std::strlen(text) + 1)) != tb::noErr) return 0;
  const int32_t k = NewPgonExtra(h);
  ModelBody* bp;
  ModelPgon* p;
  // The polygon holds only the index of its data, not the handle.
  GetPgon(&p, GetBody(&bp, body)->pgonFirst)->extra = k;
  return k;
}

TEST_F(BuildArea, EndingTheWorkingCopyFreesTheReplacedPolygonsData) {
  const int32_t a = AddMesh(BoxMesh(0, 0, 0, 1, 1, 1));
  const int32_t extra = GiveExtra(a, "pattern");
  ASSERT_GT(extra, 0);
  SetSecondaryArrays(true);
  ASSERT_EQ(CopyBodyToCurrent(a), 0);
  ModelBody* bp;
  ModelPgon* p;
  // The copied polygon has data under an index of its own, so freeing the original's does not take
  // the copy's away.
  const int32_t copied = GetCurPgon(&p, GetCurBody(&bp, a)->pgonFirst)->extra;
  ASSERT_GT(copied, 0);
  // Ending the working copy puts its body in the primary one's place. The old polygon's data then
  // has no owner and goes, while the copy's data stays with the polygon that now refers to it.
  EndSecondary();
  EXPECT_EQ(GetPgonExtra(extra), nullptr) << "the replaced polygon's data is freed";
  EXPECT_NE(GetPgonExtra(copied), nullptr);
  EXPECT_EQ(GetPgon(&p, GetBody(&bp, a)->pgonFirst)->extra, copied);
}

TEST_F(BuildArea, FoldingAGenerationStepMovesTheWorkingCopysBodiesIntoThePrimaryArrays) {
  const int32_t a = AddMesh(BoxMesh(0, 0, 0, 1, 1, 1));
  const int32_t b = AddMesh(BoxMesh(0, 0, 0, 2, 2, 2));
  const int32_t extra = GiveExtra(b, "old");
  // Bodies from this index on belong to the generation step; body a lies before it and must come
  // through the fold unchanged.
  SetBodyStart(b);
  SetSecondaryArrays(true);
  ASSERT_EQ(CopyBodyToCurrent(a), 0);
  // The step's body as a pass left it in the working copy: four vertices of another place.
  BodyCtx c = FreshCtx();
  c.type = 5;
  const double xs[] = {3, 4, 5, 6};
  for (double x : xs) AddCurVert(&c, x, 3, 3);
  ASSERT_EQ(FinishCurBody(&c, b), 0);
  // With false the working copy stays in use after the fold; the call with true at the end of this
  // test closes it.
  FoldStepIntoPrimary(false);
  EXPECT_TRUE(HasSecondary());
  // The step's body replaces the old body b and is not appended as a third.
  EXPECT_EQ(GetBodyNum(), 2);
  EXPECT_EQ(GetBextNum(), 2);
  EXPECT_EQ(GetPgonExtra(extra), nullptr) << "the replaced step's data is freed";
  const ReadMesh folded = ReadBody(PrimaryCutSource(), b);
  ASSERT_EQ(folded.verts.size(), 4u);
  for (size_t i = 0; i < 4; i++) EXPECT_EQ(folded.verts[i].x, xs[i]) << i;
  EXPECT_TRUE(folded.pgons.empty());
  ModelBody* bp;
  EXPECT_EQ(GetBody(&bp, b)->vertFirst, 9) << "the step's vertices follow the earlier body's";
  // Eight vertices of body a and four of the step; the eight that the old body b had are gone.
  EXPECT_EQ(GetVertNum(), 12);
  EXPECT_EQ(GetPgonNum(), 6) << "only the earlier body's polygons are left";
  EXPECT_EQ(GetBody(&bp, a)->vertLast, 8) << "the earlier body keeps its place";
  EXPECT_EQ(GetCurBodyNum(), 1) << "the working copy keeps the earlier body";
  EXPECT_EQ(ReadBody(kCurrent, a).verts.size(), 8u);
  // A body start beyond the bodies: nothing is folded; the working copy goes.
  SetBodyStart(5);
  FoldStepIntoPrimary(true);
  EXPECT_FALSE(HasSecondary());
  EXPECT_EQ(GetBodyNum(), 2);
  EXPECT_EQ(GetVertNum(), 12);
}

TEST_F(BuildArea, TruncatingTheWorkingCopyDropsTheStepAndItsData) {
  const int32_t a = AddMesh(BoxMesh(0, 0, 0, 1, 1, 1));
  const int32_t b = AddMesh(BoxMesh(0, 0, 0, 2, 2, 2));
  GiveExtra(b, "step");
  SetSecondaryArrays(true);
  ASSERT_EQ(CopyBodyToCurrent(a), 0);
  ASSERT_EQ(CopyBodyToCurrent(b), 0);
  ModelBody* bp;
  ModelPgon* p;
  const int32_t copied = GetCurPgon(&p, GetCurBody(&bp, b)->pgonFirst)->extra;
  ASSERT_GT(copied, 0);
  // Body a was copied first, so its last vertex index is also the number of vertices left once the
  // step behind it is cut off.
  const int32_t vertsOfA = GetCurBody(&bp, a)->vertLast;
  SetBodyStart(b);
  TruncateSecondary();
  EXPECT_EQ(GetCurBodyNum(), 1);
  EXPECT_EQ(GetCurVertNum(), vertsOfA);
  EXPECT_EQ(GetPgonExtra(copied), nullptr);
  EXPECT_EQ(GetBodyNum(), 2) << "the primary arrays are left alone";
}

TEST_F(BuildArea, TheModelsByteCounts) {
  // A null second argument is accepted: the number of bytes freed is then not reported.
  EXPECT_EQ(PageOutModel(-1, nullptr), 0);
  AddMesh(BoxMesh(0, 0, 0, 1, 1, 1));  // 6 polygons, 24 polygon edges, 12 edges, 8 vertices, 6 vectors
  int32_t largest = -1;
  const int32_t bytes = EstimateStoredBytes(&largest);
  // Each part one extra record: 2 bodies, 7 polygons, 25 polygon edges, 13 edges, 9 vertices, 7 vectors.
  const int32_t perArray[] = {2 * 136, 7 * 28, 25 * 4, 13 * 20, 9 * 24, 7 * 24};
  int32_t sum = 0, big = 0;
  for (int32_t v : perArray) {
    sum += v;
    big = std::max(big, v);
  }
  EXPECT_EQ(largest, big);
  // A lower bound, as the estimate may count more than the six arrays listed.
  EXPECT_GE(bytes, sum);
  EXPECT_GT(ModelMemoryBytes(), 0);
  EXPECT_GT(ModelPageBytes(), 0);
  // Starts at -1 so that the 0 expected below shows that the call wrote it.
  int32_t freed = -1;
  EXPECT_EQ(PageOutModel(-1, &freed), 0);
  EXPECT_EQ(freed, 0) << "arrays in memory have no pages to give up";
}

}  // namespace

}  // namespace build_area_test
