// The hidden-line work arrays: sizing before a pass, the appends and what they write, the current
// polygon set, the body ranges and the reversal of the clipped polygons, in memory and paged.
#include "M/store/hidden_line_arrays.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>

#include "M/store/model_arrays.h"
#include "M/store/model_store.h"
#include "M/store/scratch_folder.h"
#include "base/dyn_arrays.h"
#include "M/store/view_arrays.h"
#include "base/file_layer.h"
#include "platform/toolbox/memory.h"

namespace hidden_line_arrays_test {

namespace {

using namespace m3d;

// Every test here runs twice, with the parameter true for a store in memory and false for a paged
// one, so an expectation must hold wherever the records are kept.
class HiddenLineArrays : public ::testing::TestWithParam<bool> {
 protected:
  void SetUp() override {
    const bool inMemory = GetParam();
    // A paged store gets its scratch folder made before InitModelStore runs; in memory no folder
    // is made.
    if (!inMemory) {
      ASSERT_TRUE(folder_.Make());
    }
    ASSERT_EQ(InitModelStore(nullptr, nullptr, inMemory), 0);
  }
  void TearDown() override { ReleaseModelStore(); }

  // n clipped polygons whose first int32 is their number.
  static void AddCHPgons(int32_t n) {
    // The numbers come out as 1 to n only if the list is empty on entry, so a caller that adds
    // twice has to empty it in between.
    for (int32_t k = 1; k <= n; k++) {
      const int32_t i = NewCHPgon();
      ASSERT_EQ(i, k);
      HPgonRec* p;
      SetCHPgonRange(i, i, kBigArrReadWrite);
      std::memcpy(GetCHPgon(&p, i)->bytes, &k, sizeof k);
    }
    CloseCHPgonFile();
  }
  // Reads the stored numbers back in list order: four polygons as added give 1, 2, 3, 4, and
  // reversed 4, 3, 2, 1.
  static std::vector<int32_t> CHPgonOrder() {
    std::vector<int32_t> out;
    for (int32_t i = 1; i <= GetCHPgonNum(); i++) {
      HPgonRec* p;
      int32_t k;
      std::memcpy(&k, GetCHPgon(&p, i)->bytes, sizeof k);
      out.push_back(k);
    }
    return out;
  }

  // As a member it outlives TearDown, so the store is released while its folder object still
  // exists.
  store_test_support::ScratchFolder folder_;
};

TEST_P(HiddenLineArrays, SizingEmptiesTheListsWithTheirRoom) {
  int32_t fv, fe;
  ASSERT_EQ(AddHEdge(1, 0, 0, 0, 0, 1, 1, 1, 0, &fv, &fe), 0);
  // Neither a zero nor a negative request is an error: both lists come out with room for 1200 and
  // without the edge and two vertices just added.
  ASSERT_EQ(SizeHEdges(0, -1), 0);
  const Model3D* m = CurModel();
  EXPECT_EQ(m->hEdge.capacity, 1200);
  EXPECT_EQ(m->hVert.capacity, 1200);
  EXPECT_EQ(GetHEdgeNum(), 0);
  EXPECT_EQ(GetHVertNum(), 0);
  // A large request is a lower bound for the capacity, while the small vertex request of 7 is
  // taken exactly.
  ASSERT_EQ(SizeHEdges(50000, 7), 0);
  EXPECT_GE(m->hEdge.capacity, 50000);
  EXPECT_EQ(m->hVert.capacity, 7);
  int32_t p, e, v;
  // Sizing with true takes the polygon room from the uPgon count, 7 / 2 = 3 in whole numbers; with
  // false it is 600 whatever that count is.
  ASSERT_EQ(AddViewItems(7, &p, 0, &e, 0, &v), 0);
  ASSERT_GT(AddHePgo(1, 2, 3, 4, 5, 6, 7, 8, 9), 0);
  ASSERT_EQ(SizeHePgos(true), 0);
  EXPECT_EQ(m->hePgo.capacity, 3) << "half the seven uPgons";
  EXPECT_EQ(GetHePgoNum(), 0);
  ASSERT_EQ(SizeHePgos(false), 0);
  EXPECT_EQ(m->hePgo.capacity, 600);
  ASSERT_EQ(AddHeTris(20), 1);
  ASSERT_EQ(SizeHeTris(true), 0);
  EXPECT_EQ(m->heTri.capacity, 1000);
  EXPECT_EQ(GetHeTriNum(), 0);
  // The lists still work after their sizing.
  ASSERT_EQ(AddHEdge(1, 0, 0, 0, 0, 1, 1, 1, 0, &fv, &fe), 0);
  EXPECT_EQ(fv, 1);
  EXPECT_EQ(fe, 1);
}

TEST_P(HiddenLineArrays, AddHEdgeWritesTwoVerticesAndTheEdge) {
  int32_t fv = 0, fe = 0;
  // The pen is stored together with its flag bit. 77 ends up in the vertices' from field and 99 in
  // the edge's tag, two values that are easily swapped in this long argument list.
  ASSERT_EQ(AddHEdge(5 | kHEdgeShadowPen, 77, 1, 2, 3, 4, 5, 6, 99, &fv, &fe), 0);
  ASSERT_EQ(AddHEdge(6, 78, 7, 8, 9, 10, 11, 12, 100, &fv, &fe), 0);
  // The returned numbers are the first vertex and the edge of the last call: edge 1 took vertices
  // 1 and 2, so edge 2 starts at vertex 3.
  EXPECT_EQ(fv, 3);
  EXPECT_EQ(fe, 2);
  HEdge* e;
  GetHEdge(&e, 1);
  EXPECT_EQ(e->pen, 5 | kHEdgeShadowPen);
  EXPECT_EQ(e->status, 0);
  EXPECT_EQ(e->v1, 1);
  EXPECT_EQ(e->v2, 2);
  EXPECT_EQ(e->tag, 99);
  HVert* v;
  GetHVert(&v, 2);
  EXPECT_EQ(v->x, 4);
  EXPECT_EQ(v->z, 6);
  EXPECT_EQ(v->from, 77);
  EXPECT_EQ(GetHVert(&v, 4)->y, 11);
}

TEST_P(HiddenLineArrays, AppendHEdgesRebasesTheVertexNumbersAndRefusesBadLists) {
  // Five edges bring ten vertices, so the lists appended below must start at edge 6 and vertex 11,
  // and their vertex numbers move up by 10.
  for (int k = 0; k < 5; k++) {
    int32_t fv, fe;
    ASSERT_EQ(AddHEdge(1, 0, k, 0, 0, k, 1, 0, 0, &fv, &fe), 0);
  }
  ASSERT_EQ(GetHVertNum(), 10);
  DynArr edges{}, verts{};
  ASSERT_EQ(InitDynArr(&edges, 4, sizeof(HEdge)), 0);
  ASSERT_EQ(InitDynArr(&verts, 4, sizeof(HVert)), 0);
  // The edges number their vertices from 1 within the list passed along with them; vertex 2 is
  // shared by both edges.
  const HEdge es[2] = {{3, 0, 1, 2, 41}, {4, 0, 2, 3, 42}};
  const HVert vs[3] = {{1, 0, 0, 7, 0}, {2, 0, 0, 8, 0}, {3, 0, 0, 9, 0}};
  ASSERT_EQ(AppendDynArrItems(&edges, es, 2), 0);
  ASSERT_EQ(AppendDynArrItems(&verts, vs, 3), 0);
  int32_t fe = 0, fv = 0;
  // Counts beyond the lists, and edges naming vertices the list does not hold, append nothing.
  EXPECT_EQ(AppendHEdges(3, &edges, &fe, 3, &verts, &fv), -1111);
  // With only two vertices passed, the second edge's vertex 3 is out of range, although the list
  // itself holds three.
  EXPECT_EQ(AppendHEdges(2, &edges, &fe, 2, &verts, &fv), -1111);
  // Swapped lists are refused as well; the edge list standing in for the vertices has two items
  // where three are asked for.
  EXPECT_EQ(AppendHEdges(2, &verts, &fe, 3, &edges, &fv), -1111);
  EXPECT_EQ(GetHVertNum(), 10);
  EXPECT_EQ(GetHEdgeNum(), 5);
  ASSERT_EQ(AppendHEdges(2, &edges, &fe, 3, &verts, &fv), 0);
  EXPECT_EQ(fv, 11);
  EXPECT_EQ(fe, 6);
  HEdge* e;
  GetHEdge(&e, 6);
  // Local vertices 1 and 2 become 11 and 12, and the next edge's 2 and 3 become 12 and 13, so the
  // shared vertex stays shared.
  EXPECT_EQ(e->v1, 11);
  EXPECT_EQ(e->v2, 12);
  EXPECT_EQ(e->tag, 41);
  GetHEdge(&e, 7);
  EXPECT_EQ(e->v1, 12);
  EXPECT_EQ(e->v2, 13);
  HVert* v;
  EXPECT_EQ(GetHVert(&v, 13)->from, 9);
  FreeDynArr(&edges);
  FreeDynArr(&verts);
}

TEST_P(HiddenLineArrays, TheCurrentPolygonSetFollowsTheChoice) {
  EXPECT_EQ(GetHPgonSet(), 0);
  // The two sets get different counts, 1 polygon with 4 vertices against 2 with 3, so each count
  // below shows which set answered.
  ASSERT_EQ(NewOHPgon(), 1);
  ASSERT_EQ(AddOHPvers(4), 1);
  ASSERT_EQ(NewCHPgon(), 1);
  ASSERT_EQ(NewCHPgon(), 2);
  ASSERT_EQ(AddCHPvers(3), 1);
  EXPECT_EQ(GetHPgonNum(), 1);
  EXPECT_EQ(GetHPverNum(), 4);
  UseCHPgons();
  EXPECT_EQ(GetHPgonSet(), 1);
  EXPECT_EQ(GetHPgonNum(), 2);
  EXPECT_EQ(GetHPverNum(), 3);
  UseOHPgons();
  EXPECT_EQ(GetHPgonSet(), 0);
  // Only the vertex pointer is moved; hPgon still points at the other set. Code that switches sets
  // must change both pointers together, as UseCHPgons does again below.
  CurModel()->hPver = &CurModel()->chPver;
  EXPECT_EQ(GetHPgonSet(), -1) << "a mixed pair is neither set";
  UseCHPgons();
  EmptyCHPgons(true);
  EXPECT_EQ(GetCHPgonNum(), 0);
  EXPECT_EQ(CurModel()->chPver.accMode, kBigArrReadWrite);
  EmptyOHPgons();
  EXPECT_EQ(GetOHPgonNum(), 0);
}

TEST_P(HiddenLineArrays, HePgoTakesTheFirstValueLastAndHeTrisDropFromTheEnd) {
  const int32_t i = AddHePgo(1, 2, 3, 4, 5, 6, 7, 8, 9);
  ASSERT_EQ(i, 1);
  HePgoRec* r;
  GetHePgo(&r, 1);
  // The first argument lands in the last field, f[8], and the other eight move down one place.
  const int32_t want[9] = {2, 3, 4, 5, 6, 7, 8, 9, 1};
  for (int k = 0; k < 9; k++) EXPECT_EQ(r->f[k], want[k]) << k;
  ASSERT_EQ(AddHeTris(5), 1);
  // The result is the number of the first new triangle: after five, the next two start at 6.
  ASSERT_EQ(AddHeTris(2), 6);
  // Seven triangles are held, so dropping eight is refused as a whole and not cut down to seven;
  // the valid drop of three leaves four.
  EXPECT_EQ(DropHeTris(8), -1111);
  EXPECT_EQ(DropHeTris(-1), -1111);
  EXPECT_EQ(GetHeTriNum(), 7);
  EXPECT_EQ(DropHeTris(3), 0);
  EXPECT_EQ(GetHeTriNum(), 4);
  EXPECT_EQ(AddOHPvers(-1), -1111);
}

TEST_P(HiddenLineArrays, BodyRangesAreReachedByBodyNumberAndScratchOutside) {
  // The bodies come before InitBodyRanges, so that the ranges cover entries 0 to 3, entry 0
  // included.
  for (int k = 0; k < 3; k++) {
    ModelBody b{};
    ASSERT_GT(AddModelBody(false, &b), 0);
  }
  ASSERT_EQ(InitBodyRanges(), 0);
  for (int32_t n = 0; n <= 3; n++) {
    HBodyRange* r;
    GetBodyRange(&r, n);
    *r = HBodyRange{n * 10, n * 10 + 5};
  }
  HBodyRange* r;
  EXPECT_EQ(GetBodyRange(&r, 2)->first, 20);
  EXPECT_EQ(GetBodyRange(&r, 3)->last, 35);
  // 4 is the first number past the three bodies. Each round also writes 99 into the scratch entry,
  // so the next round's zeros show that it is cleared on every fetch.
  for (int32_t bad : {-1, 4, 1000000}) {
    GetBodyRange(&r, bad);
    EXPECT_EQ(r->first, 0) << bad;
    EXPECT_EQ(r->last, 0) << bad;
    r->first = 99;  // writing through the scratch entry harms no real entry
  }
  EXPECT_EQ(GetBodyRange(&r, 0)->first, 0);
  EXPECT_EQ(GetBodyRange(&r, 3)->first, 30);
  FreeBodyRanges();
  // Body 1 held 10 before the ranges were freed; a fetch after that is still allowed and reads
  // zero.
  EXPECT_EQ(GetBodyRange(&r, 1)->first, 0);
}

TEST_P(HiddenLineArrays, ReversingTheClippedPolygons) {
  struct Case {
    int32_t n;
    std::vector<int32_t> want;
  };
  // Lengths 0 and 1 have nothing to swap, 4 swaps every record, and 5 leaves its middle one in
  // place.
  const Case cases[] = {{0, {}}, {1, {1}}, {4, {4, 3, 2, 1}}, {5, {5, 4, 3, 2, 1}}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.n);
    // All cases share one store, and AddCHPgons expects its first polygon to be number 1.
    EmptyCHPgons(false);
    AddCHPgons(c.n);
    ReverseCHPgons();
    EXPECT_EQ(CHPgonOrder(), c.want);
    EXPECT_EQ(CurModel()->chPgon.accFirst, -1) << "the range reset";
  }
}

TEST_P(HiddenLineArrays, WithoutAModelFetchesGiveScratchAndAppendsFail) {
  DropModel(0);
  HEdge* e;
  EXPECT_NE(GetHEdge(&e, 1), nullptr);
  EXPECT_EQ(GetHEdgeNum(), 0);
  EXPECT_EQ(NewCHPgon(), -1111);
  EXPECT_EQ(SizeHEdges(1, 1), -1111);
  EXPECT_EQ(InitBodyRanges(), -1111);
  EXPECT_EQ(GetHPgonSet(), -1);
  int32_t fv, fe;
  EXPECT_EQ(AddHEdge(1, 0, 0, 0, 0, 0, 0, 0, 0, &fv, &fe), -1111);
  // There is no result to check; the call only has to return when there is no model.
  ReverseCHPgons();
}

INSTANTIATE_TEST_SUITE_P(InMemoryAndPaged, HiddenLineArrays, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool>& info) {
                           return info.param ? "InMemory" : "Paged";
                         });

// Paged under a memory ceiling: the records of a long list go through the scratch file.
TEST(HiddenLineArraysPaged, ReversingALongListGoesThroughTheScratchFile) {
  store_test_support::ScratchFolder folder;
  ASSERT_TRUE(folder.Make());
  ASSERT_EQ(InitModelStore(nullptr, nullptr, false), 0);
  // The ceiling is set relative to the memory in use after the store is up, which leaves the list
  // 150 KB to grow in.
  tb::SetMemoryCeiling(tb::GetMemoryInUse() + 150 * 1024);
  const int32_t n = 5001;
  for (int32_t k = 1; k <= n; k++) {
    ASSERT_EQ(NewCHPgon(), k);
    HPgonRec* p;
    SetCHPgonRange(k, k, kBigArrReadWrite);
    // The number sits 80 bytes into the record, so a reversal that moved only the start of each
    // record would be noticed.
    std::memcpy(GetCHPgon(&p, k)->bytes + 80, &k, sizeof k);
  }
  CloseCHPgonFile();
  const BigArray& a = CurModel()->chPgon;
  // Guards the premise: if the whole list fitted in memory, the reversal would never need the file
  // and the test would prove nothing.
  ASSERT_LT(a.resLast - a.resFirst + 1, n) << "the list is not all resident";
  ReverseCHPgons();
  // Both ends and the records around the middle: 1 now holds 5001, 2500 holds 2502, and 2501 keeps
  // its own number because the count is odd.
  for (int32_t i : {1, 2, 2500, 2501, 2502, 5000, 5001}) {
    HPgonRec* p;
    int32_t k;
    std::memcpy(&k, GetCHPgon(&p, i)->bytes + 80, sizeof k);
    EXPECT_EQ(k, n + 1 - i) << i;
  }
  tb::SetMemoryCeiling(0);
  ReleaseModelStore();
}

// Passes one after the other on a paged model under a memory ceiling: each sizing empties the edge
// lists but keeps their scratch files, and every pass reads back its own edges and vertices, none
// of the pass before.
TEST(HiddenLineArraysPaged, EachPassReusesTheScratchFilesAndReadsItsOwnEdges) {
  store_test_support::ScratchFolder folder;
  ASSERT_TRUE(folder.Make());
  ASSERT_EQ(InitModelStore(nullptr, nullptr, false), 0);
  constexpr int32_t kBlock = 500, kBlocks = 20, kEdges = kBlock * kBlocks;
  DynArr edges{}, verts{};
  // Whatever ends the test, the ceiling, the lists and the store go with it.
  struct Cleanup {
    // Declared after the two lists and the folder, so it is destroyed before them and its pointers
    // are still valid when it runs.
    DynArr* e;
    DynArr* v;
    ~Cleanup() {
      tb::SetMemoryCeiling(0);
      FreeDynArr(e);
      FreeDynArr(v);
      ReleaseModelStore();
    }
  } cleanup{&edges, &verts};
  ASSERT_EQ(InitDynArr(&edges, kBlock, sizeof(HEdge)), 0);
  ASSERT_EQ(InitDynArr(&verts, kBlock + 1, sizeof(HVert)), 0);
  // Below the 160 KB of edges and the 320 KB of vertices: both lists page.
  tb::SetMemoryCeiling(tb::GetMemoryInUse() + 100 * 1024);
  // The host file of a scratch file ref, and its inode: the first pass's files are kept alive by a
  // second link, so that a file made anew cannot come back under the same inode.
  auto inodeOf = [&folder](int16_t ref, const char* pin) -> ino_t {
    char name[64];
    if (ref == 0 || GetFileRefName(ref, name) <= 1) return 0;
    for (const auto& e : std::filesystem::recursive_directory_iterator(folder.Root())) {
      if (e.path().filename() != name) continue;
      struct stat st {};
      if (stat(e.path().c_str(), &st) != 0) return 0;
      if (pin != nullptr && link(e.path().c_str(), (folder.Root() + "/" + pin).c_str()) != 0) return 0;
      return st.st_ino;
    }
    return 0;
  };
  ino_t edgeFile = 0, vertFile = 0;
  // The pass number goes into each edge's pen, each vertex's from and the factor of x, so a record
  // left from an earlier pass cannot match.
  for (int32_t pass = 1; pass <= 3; pass++) {
    // Every block has one vertex more than it has edges, so 10000 edges need 10020 vertices.
    ASSERT_EQ(SizeHEdges(kEdges, kEdges + kBlocks), 0);
    const Model3D* m = CurModel();
    if (pass > 1) {
      EXPECT_EQ(inodeOf(m->hEdge.fileRef, nullptr), edgeFile) << "pass " << pass << " writes into the edges' old file";
      EXPECT_EQ(inodeOf(m->hVert.fileRef, nullptr), vertFile) << "pass " << pass;
    }
    for (int32_t b = 0; b < kBlocks; b++) {
      SetDynArrSize(&edges, 0, kBlock);
      SetDynArrSize(&verts, 0, kBlock + 1);
      for (int32_t k = 1; k <= kBlock + 1; k++) {
        // Vertices are numbered through all blocks: the first of the second block is 502, and in
        // pass 2 its x is 1004.
        const int32_t global = b * (kBlock + 1) + k;
        const HVert v{static_cast<double>(global * pass), 0.0, 0.0, pass, 0};
        ASSERT_EQ(AppendDynArrItems(&verts, &v, 1), 0);
      }
      for (int32_t k = 1; k <= kBlock; k++) {
        // The ends are numbered within the block, and AppendHEdges has to rebase them; the tag
        // carries the edge's number in the whole list.
        const HEdge e{static_cast<int16_t>(pass), 0, k, k + 1, b * kBlock + k};
        ASSERT_EQ(AppendDynArrItems(&edges, &e, 1), 0);
      }
      int32_t fe = 0, fv = 0;
      ASSERT_EQ(AppendHEdges(kBlock, &edges, &fe, kBlock + 1, &verts, &fv), 0);
      ASSERT_EQ(fe, b * kBlock + 1);
      ASSERT_EQ(fv, b * (kBlock + 1) + 1);
    }
    ASSERT_LT(m->hEdge.resLast - m->hEdge.resFirst + 1, GetHEdgeNum()) << "the edges are not all resident";
    ASSERT_LT(m->hVert.resLast - m->hVert.resFirst + 1, GetHVertNum()) << "the vertices are not all resident";
    if (pass == 1) {
      edgeFile = inodeOf(m->hEdge.fileRef, "first-edges");
      vertFile = inodeOf(m->hVert.fileRef, "first-verts");
      ASSERT_NE(edgeFile, 0u);
      ASSERT_NE(vertFile, 0u);
    }
    ASSERT_EQ(GetHEdgeNum(), kEdges);
    for (int32_t i = 1; i <= kEdges; i++) {
      HEdge* e;
      // The edge is copied out, so the checks after the vertex fetches do not depend on the record
      // pointer staying valid.
      const HEdge edge = *GetHEdge(&e, i);
      ASSERT_EQ(edge.pen, pass) << i;
      ASSERT_EQ(edge.tag, i);
      HVert* v;
      // Undoes the block numbering: edge 501 gives block 1 and k 1, so its first vertex must be
      // number 502.
      const int32_t block = (i - 1) / kBlock, k = (i - 1) % kBlock + 1;
      ASSERT_EQ(GetHVert(&v, edge.v1)->x, (block * (kBlock + 1) + k) * pass) << i;
      ASSERT_EQ(GetHVert(&v, edge.v2)->from, pass) << i;
    }
    CloseHEdgeFile();
    CloseHVertFile();
  }
}

}  // namespace

}  // namespace hidden_line_arrays_test
