// Copying whole bodies between the primary arrays and the working copy: the element copy with its
// ranges, the record written from it, the box, absolute polygon numbers and the polygons' own copy of
// their extra data.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "M/store/body_build.h"
#include "M/store/body_ranges.h"
#include "M/store/cut_build_area.h"
#include "M/store/model_access.h"
#include "M/store/model_arrays.h"
#include "M/store/model_store.h"
#include "base/memory_blocks.h"
#include "cut_test_bodies.h"
#include "platform/toolbox/memory.h"

namespace body_copy_test {

namespace {

using namespace m3d;
using namespace cut_test_bodies;

// Lets ReadBody read the working copy the way PrimaryCutSource() lets it read the primary arrays,
// so one helper can compare a body on both sides. The accessors are matched by position: body,
// polygon, polygon edge, edge, vertex, vector, Bext.
const CutSource kCurrent{GetCurBody, GetCurPgon, GetCurPedg, GetCurEdge, GetCurVert, GetCurVect, GetCurBext};

// Each test gets a new store. Teardown switches the working copy off first, because a test, or an
// ASSERT that leaves it early, may end with it still on; the polygon data and the store go after
// that.
class BodyCopy : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_EQ(InitModelStore(nullptr, nullptr, true), 0); }
  void TearDown() override {
    SetSecondaryArrays(false);
    FreePgonData();
    ReleaseModelStore();
  }
};

// The same items in the same order; polygons compared apart from their number and extra data.
void ExpectSameItems(const ReadMesh& a, const ReadMesh& b, int32_t gpgonShift, const char* what) {
  // The size checks are ASSERTs because the loops index b with a's count. A failure returns from
  // this helper only; the calling test carries on.
  ASSERT_EQ(a.verts.size(), b.verts.size()) << what;
  for (size_t i = 0; i < a.verts.size(); i++) {
    EXPECT_EQ(a.verts[i].x, b.verts[i].x) << what << " vertex " << i;
    EXPECT_EQ(a.verts[i].y, b.verts[i].y) << what << " vertex " << i;
    EXPECT_EQ(a.verts[i].z, b.verts[i].z) << what << " vertex " << i;
  }
  ASSERT_EQ(a.edges.size(), b.edges.size()) << what;
  for (size_t i = 0; i < a.edges.size(); i++) {
    // Compared byte for byte although the two bodies lie at different places in their arrays, so
    // the edges ReadBody returns must not depend on that place.
    EXPECT_EQ(std::memcmp(&a.edges[i], &b.edges[i], sizeof a.edges[i]), 0) << what << " edge " << i;
  }
  ASSERT_EQ(a.pgons.size(), b.pgons.size()) << what;
  for (size_t i = 0; i < a.pgons.size(); i++) {
    const ModelPgon& p = a.pgons[i];
    const ModelPgon& q = b.pgons[i];
    EXPECT_EQ(p.status, q.status) << what;
    EXPECT_EQ(p.iumat, q.iumat) << what;
    EXPECT_EQ(p.ivect, q.ivect) << what;
    EXPECT_EQ(p.pedgFirst, q.pedgFirst) << what;
    EXPECT_EQ(p.pedgLast, q.pedgLast) << what;
    // The copy adds the source body's offset to each number: with a shift of 12, a polygon read as
    // 7 must come back as 19.
    EXPECT_EQ(q.gpgonId, p.gpgonId + gpgonShift) << what << " polygon " << i;
    EXPECT_EQ(a.lists[i], b.lists[i]) << what << " polygon " << i;
    EXPECT_EQ(a.normals[i].z, b.normals[i].z) << what << " polygon " << i;
  }
  EXPECT_EQ(a.body.type, b.body.type) << what;
  EXPECT_EQ(a.body.color, b.body.color) << what;
  EXPECT_EQ(a.body.iumat, b.body.iumat) << what;
  for (int k = 0; k < 6; k++) EXPECT_EQ(a.body.box[k], b.body.box[k]) << what << " box " << k;
}

// First and last number for polygons, polygon edges, edges, vertices and vectors, in that order.
// An empty range reads 0, -1, which makes last - first + 1 zero.
std::vector<int32_t> RangeWords(const ModelBody& b) {
  return {b.pgonFirst, b.pgonLast, b.pedgFirst, b.pedgLast, b.edgeFirst,
          b.edgeLast,  b.vertFirst, b.vertLast, b.vectFirst, b.vectLast};
}

// The bodies are copied in the reverse of their stored order, so neither can keep its primary
// ranges and every index has to be renumbered.
TEST_F(BodyCopy, BodiesCopiedIntoTheWorkingCopyKeepTheirItemsAndFollowOneAnother) {
  const int32_t a = AddMesh(BoxMesh(0, 0, 0, 1, 1, 1));
  const int32_t b = AddMesh(BoxMesh(2, 0, 0, 3, 2, 4));
  ModelBext* xp;
  // The offset of 12 has to end up inside the polygon numbers; the three fields after it get
  // marker values that must arrive unchanged.
  GetBext(&xp, b)->gpgon = 12;
  GetBext(&xp, b)->wrap = 99;
  GetBext(&xp, b)->coorRef[2] = -3;
  GetBext(&xp, b)->realType = 7;
  ModelBody* bp;
  // Set on the source so that the status check further down can show the copy dropping it.
  GetBody(&bp, b)->status |= kBodyRangesShared;
  for (int32_t i = 1; i <= GetPgonNum(); i++) {
    ModelPgon* p;
    GetPgon(&p, i)->gpgonId = i;
  }
  const ReadMesh srcA = ReadBody(PrimaryCutSource(), a), srcB = ReadBody(PrimaryCutSource(), b);
  SetSecondaryArrays(true);
  ASSERT_EQ(GetCurPgonNum(), 0);

  // The second body first: its items take the front of the working copy's arrays.
  BodyCtx ctx;
  ASSERT_EQ(CopyBodyToCurrent(b, &ctx), 0);
  EXPECT_EQ(ctx.gpgon, 12) << "the ctx keeps the source's offset";
  EXPECT_EQ(ctx.pgon.first, 1);
  EXPECT_EQ(ctx.pgon.last, 6);
  ASSERT_EQ(CopyBodyToCurrent(a), 0);
  // Both bodies are read only after the second copy, so damage it did to the first one's items
  // would show.
  const ReadMesh curA = ReadBody(kCurrent, a), curB = ReadBody(kCurrent, b);
  ExpectSameItems(srcB, curB, 12, "second body");
  ExpectSameItems(srcA, curA, 0, "first body");
  // A box has 6 polygons with 4 polygon edges each, 12 edges, 8 vertices and 6 vectors. The body
  // copied next starts one past each of these ends: 7, 25, 13, 9 and 7.
  EXPECT_EQ(RangeWords(curB.body), (std::vector<int32_t>{1, 6, 1, 24, 1, 12, 1, 8, 1, 6}));
  EXPECT_EQ(RangeWords(curA.body), (std::vector<int32_t>{7, 12, 25, 48, 13, 24, 9, 16, 7, 12}))
      << "the later copy follows the earlier one in every array";
  EXPECT_EQ(GetCurPgonNum(), 12);
  EXPECT_EQ(GetCurVectNum(), 12);
  EXPECT_EQ(curB.body.status & (kBodyRangesShared | kBodySharesRanges), 0) << "a copy shares nothing";
  EXPECT_EQ(curB.body.status & 0x0001, 0x0001) << "other status bits stay";
  // The offset is already added into each polygon number, so leaving it in the Bext record would
  // count it twice.
  EXPECT_EQ(curB.bext.gpgon, 0) << "polygon numbers are absolute in the copy";
  EXPECT_EQ(curB.bext.wrap, 99);
  EXPECT_EQ(curB.bext.coorRef[2], -3);
  EXPECT_EQ(curB.bext.realType, 7);
  EXPECT_EQ(GetCurBodyNum(), GetBodyNum()) << "records replaced in place, none appended";
}

// The working copy has a record for every body from the start, but a record has no items until its
// body is copied. Primary ranges left in it would point at other bodies' items or past the end.
TEST_F(BodyCopy, ABodyNotYetCopiedIntoTheWorkingCopyReadsEmptyThere) {
  const int32_t a = AddMesh(BoxMesh(0, 0, 0, 1, 1, 1));
  const int32_t b = AddMesh(BoxMesh(0, 0, 5, 2, 2, 6));
  SetSecondaryArrays(true);
  ASSERT_EQ(CopyBodyToCurrent(a), 0);
  const ReadMesh waiting = ReadBody(kCurrent, b);
  EXPECT_TRUE(waiting.verts.empty()) << "not the first body's vertices";
  EXPECT_TRUE(waiting.pgons.empty());
  EXPECT_EQ(waiting.body.type, 5) << "the record itself is there";
  // Bodies stored after the working copy began join it the same way.
  const int32_t c = AddMesh(BoxMesh(3, 3, 3, 4, 4, 4));
  SetBodyStart(c);
  // Starts as true so that the false expected below must have been written by SyncSecondary, for a
  // working copy that was already in use.
  bool fresh = true;
  ASSERT_EQ(SyncSecondary(&fresh), 0);
  EXPECT_FALSE(fresh);
  ASSERT_EQ(GetCurBodyNum(), c);
  EXPECT_TRUE(ReadBody(kCurrent, c).verts.empty());
  ASSERT_EQ(CopyBodyToCurrent(c), 0);
  ExpectSameItems(ReadBody(PrimaryCutSource(), c), ReadBody(kCurrent, c), 0, "later body");
}

TEST_F(BodyCopy, ACopiedPolygonGetsItsOwnCopyOfItsExtraData) {
  const int32_t a = AddMesh(BoxMesh(0, 0, 0, 1, 1, 1));
  const char bytes[] = "hatch 17";
  tb::Handle h = nullptr;
  // sizeof counts the terminating zero, so the handle holds 9 bytes.
  ASSERT_EQ(tb::PtrToHand(bytes, &h, sizeof bytes), tb::noErr);
  const int32_t extra = NewPgonExtra(h);
  ASSERT_GT(extra, 0);
  ModelBody* bp;
  // The third polygon, so the first one stays without data and can show that the copy makes up
  // none.
  const int32_t pg = GetBody(&bp, a)->pgonFirst + 2;
  ModelPgon* p;
  GetPgon(&p, pg)->extra = extra;
  SetSecondaryArrays(true);
  ASSERT_EQ(CopyBodyToCurrent(a), 0);
  const int32_t copied = GetCurPgon(&p, GetCurBody(&bp, a)->pgonFirst + 2)->extra;
  ASSERT_GT(copied, 0);
  EXPECT_NE(copied, extra);
  tb::Handle c = GetPgonExtra(copied);
  ASSERT_NE(c, nullptr);
  ASSERT_NE(c, h);
  ASSERT_EQ(GetHdlSize(c), static_cast<int32_t>(sizeof bytes));
  EXPECT_EQ(std::memcmp(*c, bytes, sizeof bytes), 0);
  EXPECT_EQ(GetCurPgon(&p, GetCurBody(&bp, a)->pgonFirst)->extra, 0) << "a polygon without data gets none";
  // Dropping the working copy frees its data and leaves the model's.
  SetSecondaryArrays(false);
  EXPECT_EQ(GetPgonExtra(copied), nullptr);
  ASSERT_EQ(GetPgonExtra(extra), h);
  EXPECT_EQ(std::memcmp(*h, bytes, sizeof bytes), 0);
}

// Takes the three steps separately: CopyBodyRanges appends the items and fills ctx,
// StoreBodyRecord writes the record from ctx, CopyBodyBox adds the box. With two boxes stored, the
// copy's polygons must be 13 to 18, not 7 to 12.
TEST_F(BodyCopy, CopyingWithinThePrimaryArraysAppendsAfterEveryBody) {
  const int32_t a = AddMesh(BoxMesh(0, 0, 0, 1, 1, 1));
  AddMesh(BoxMesh(0, 0, 2, 1, 1, 3));
  const RangeSet before{GetBodyNum(), GetPgonNum(), GetPedgNum(), GetEdgeNum(), GetVertNum(), GetVectNum()};
  BodyCtx ctx;
  ASSERT_EQ(CopyBodyRanges(BodyDest::kPrimary, a, false, &ctx), 0);
  EXPECT_EQ(GetBodyNum(), before.body) << "the element copy writes no record";
  const int32_t at = StoreBodyRecord(0, &ctx, BodyDest::kPrimary);
  ASSERT_EQ(at, before.body + 1);
  EXPECT_EQ(GetBextNum(), at);
  CopyBodyBox(BodyDest::kPrimary, at, a, false);
  const ReadMesh src = ReadBody(PrimaryCutSource(), a), copy = ReadBody(PrimaryCutSource(), at);
  ExpectSameItems(src, copy, 0, "copy");
  EXPECT_EQ(RangeWords(copy.body),
            (std::vector<int32_t>{before.pgon + 1, before.pgon + 6, before.pedg + 1, before.pedg + 24, before.edge + 1,
                                  before.edge + 12, before.vert + 1, before.vert + 8, before.vect + 1,
                                  before.vect + 6}));
}

TEST_F(BodyCopy, RecordsAreRefusedWhenTheirIndexesDisagreeAndBadSourcesCopyNothing) {
  const int32_t a = AddMesh(BoxMesh(0, 0, 0, 1, 1, 1));
  BodyCtx ctx;
  ASSERT_EQ(CopyBodyRanges(BodyDest::kPrimary, a, false, &ctx), 0);
  const ModelBext spare{};
  // Puts the Bext array one record ahead, so an appended body and its Bext would get different
  // numbers.
  AddModelBext(&spare);
  EXPECT_EQ(StoreBodyRecord(0, &ctx, BodyDest::kPrimary), -1111) << "Bext ahead of Body";

  // Counted after the successful copy above, whose items stay in the arrays although its record
  // was refused.
  const int32_t nPgon = GetPgonNum(), nVert = GetVertNum();
  for (const int32_t bad : {0, -2, GetBodyNum() + 1}) {
    EXPECT_EQ(CopyBodyRanges(BodyDest::kPrimary, bad, false, &ctx), -1111) << bad;
    // ctx still held the range of the earlier copy, so -1 shows that a refused call resets it to
    // empty.
    EXPECT_EQ(ctx.pgon.last, -1) << bad;
  }
  EXPECT_EQ(CopyBodyRanges(BodyDest::kPrimary, 1, true, &ctx), -1111) << "no build area";
  EXPECT_EQ(GetPgonNum(), nPgon);
  EXPECT_EQ(GetVertNum(), nVert);
  EXPECT_EQ(StoreBodyRecord(0, nullptr, BodyDest::kPrimary), -1111);
}

TEST_F(BodyCopy, WritingARecordInPlaceKeepsItsBox) {
  const int32_t a = AddMesh(BoxMesh(0, 0, 0, 1, 1, 1));
  const int32_t b = AddMesh(BoxMesh(5, 5, 5, 6, 7, 8));
  ModelBody* bp;
  // Copied by value, because StoreBodyRecord overwrites the record that GetBody points to.
  const ModelBody old = *GetBody(&bp, b);
  BodyCtx ctx;
  ASSERT_EQ(CopyBodyRanges(BodyDest::kPrimary, a, false, &ctx), 0);
  ctx.type = 9;
  // A nonzero number replaces that record, while 0 appends. The type comes from ctx, hence the 9
  // set by hand, but the box is left alone until CopyBodyBox is called.
  ASSERT_EQ(StoreBodyRecord(b, &ctx, BodyDest::kPrimary), b);
  const ModelBody now = *GetBody(&bp, b);
  EXPECT_EQ(now.type, 9);
  EXPECT_EQ(now.vertFirst, ctx.vert.first);
  for (int k = 0; k < 6; k++) EXPECT_EQ(now.box[k], old.box[k]) << k;
  CopyBodyBox(BodyDest::kPrimary, b, a, false);
  EXPECT_EQ(GetBody(&bp, b)->box[5], 1.0f);
}

// Passing -1 asks for a new body. The body, Bext and attribute arrays run in parallel, so all must
// grow by one and give it the same number.
TEST_F(BodyCopy, NewCurBodyAppendsOneEmptyBodyToEveryParallelArray) {
  AddMesh(BoxMesh(0, 0, 0, 1, 1, 1));
  SetBodyAttrs(1, 0, 2, 4, 0, 0, 77);
  SetSecondaryArrays(true);
  const int32_t n = GetBodyNum();
  const int32_t at = NewCurBody(-1, 12, 33);
  ASSERT_EQ(at, n + 1);
  EXPECT_EQ(GetCurBodyNum(), at);
  EXPECT_EQ(GetBodyNum(), at) << "the primary arrays keep step while the working copy is in use";
  EXPECT_EQ(GetBextNum(), at);
  ASSERT_EQ(GetVocaNum(), at);
  int16_t elemType = 0;
  int32_t key = 0;
  ASSERT_EQ(GetBodyElem(at, &elemType, &key), 0);
  EXPECT_EQ(elemType, 33);
  EXPECT_EQ(key, 77) << "a copy of the current attribute set";
  for (const CutSource* src : {&kCurrent, &PrimaryCutSource()}) {
    const ReadMesh m = ReadBody(*src, at);
    EXPECT_EQ(m.body.type, 12);
    EXPECT_EQ(m.body.status, 0);
    EXPECT_EQ(RangeWords(m.body), (std::vector<int32_t>{0, -1, 0, -1, 0, -1, 0, -1, 0, -1}));
  }
}

// Given an existing number, NewCurBody resets that record in both the primary arrays and the
// working copy, Bext fields included, and appends nothing.
TEST_F(BodyCopy, NewCurBodyEmptiesAGivenBodyAndRefusesWhatItCannotPlace) {
  const int32_t a = AddMesh(BoxMesh(0, 0, 0, 1, 1, 1));
  ModelBext* xp;
  GetBext(&xp, a)->wrap = 99;
  SetSecondaryArrays(true);
  ASSERT_EQ(CopyBodyToCurrent(a), 0);
  ASSERT_EQ(NewCurBody(a, 3, 0), a);
  const ReadMesh m = ReadBody(kCurrent, a);
  EXPECT_EQ(m.body.type, 3);
  EXPECT_EQ(m.body.iumat, 0);
  EXPECT_EQ(m.body.box[3], 0.0f);
  EXPECT_TRUE(m.verts.empty());
  EXPECT_EQ(m.bext.wrap, 0);
  EXPECT_EQ(ReadBody(PrimaryCutSource(), a).body.type, 3);
  EXPECT_EQ(GetCurBodyNum(), 1);
  // Only body 1 exists, so 2 is one past the end; 0 and -2 are neither a body nor the -1 that asks
  // for a new one.
  for (const int32_t bad : {0, -2, 2}) EXPECT_EQ(NewCurBody(bad, 3, 0), -1111) << bad;

  // A Bext record ahead of the bodies: the new records would disagree, so none stays.
  SetSecondaryArrays(false);
  const ModelBext spare{};
  AddModelBext(&spare);
  // Counted with the spare record in place: after the refusal Bext must still be one ahead, with
  // the new record gone and the spare kept.
  const int32_t nBody = GetBodyNum(), nBext = GetBextNum(), nVoca = GetVocaNum();
  EXPECT_EQ(NewCurBody(-1, 3, 0), -1111);
  EXPECT_EQ(GetBodyNum(), nBody);
  EXPECT_EQ(GetBextNum(), nBext);
  EXPECT_EQ(GetVocaNum(), nVoca);
}

}  // namespace

}  // namespace body_copy_test
