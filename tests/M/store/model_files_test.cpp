// A model's arrays as the store makes and releases them: capacities, the scratch folder and the
// snapshot of a paged model (none in memory), the three release routines with their orders, and the
// page a caller still points into surviving a memory shortage.
#include "M/store/model_files.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "M/store/model_access.h"
#include "M/store/model_arrays.h"
#include "M/store/model_slots.h"
#include "M/store/model_store.h"
#include "M/store/scratch_folder.h"
#include "M/store/temp_arrays.h"
#include "M/store/view_arrays.h"
#include "base/big_arrays.h"
#include "base/memory_blocks.h"
#include "platform/toolbox/memory.h"

namespace model_files_test {

namespace {

using namespace m3d;

// Takes a model's arrays through creation, growth, spilling to scratch files and release, and
// judges the outcome by capacities, block sizes, access ranges and the files on disk. The paged
// tests first start the store in a temporary folder, then fill arrays and set access ranges,
// because the range decides what a release may take away. A range of -1 to -2 marks an array as
// not in use. The current model is shared state that nearly every helper reads. Paths are looked
// up with lstat, so a symbolic link is seen as itself, whatever it points to.
bool Exists(const std::string& path) {
  struct stat st {};
  return lstat(path.c_str(), &st) == 0;
}

// A file that cannot be opened gives an empty vector, so callers check the size before reading
// from it.
std::vector<char> ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::vector<char>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The pointer reaches into the model record and owns nothing, so an entry made before a release
// shows the array's state after it.
struct Named {
  const char* name;
  BigArray* arr;
};

// Every big array of the current model with its name.
std::vector<Named> AllArrays() {
  Model3D* m = CurModel();
  // The k-th name labels the k-th primary array, so the order must match the array indexes. Some
  // tests pick arrays out by these strings.
  const char* prim[] = {"Body", "Pgon", "Pedg", "Edge", "Vert", "Vect", "Bext", "Voca"};
  std::vector<Named> out;
  for (int k = 0; k < kPrimaryArrs; k++) out.push_back({prim[k], &m->prim[k]});
  const Named rest[] = {{"uBody", &m->uBody},   {"uPgon", &m->uPgon},   {"uEdge", &m->uEdge},
                        {"uVert", &m->uVert},   {"hEdge", &m->hEdge},   {"hVert", &m->hVert},
                        {"ohPgon", &m->ohPgon}, {"ohPver", &m->ohPver}, {"chPgon", &m->chPgon},
                        {"chPver", &m->chPver}, {"hePgo", &m->hePgo},   {"heTri", &m->heTri}};
  out.insert(out.end(), std::begin(rest), std::end(rest));
  return out;
}

TEST(ModelArrayCapacities, TheMainModelGetsFiveTimesTheOthersAndMultiplierZeroTwo) {
  ASSERT_EQ(InitModelStore(nullptr, nullptr, true), 0);
  // Capacities of model 0. Model 1 is expected to have a fifth of each: 3000 becomes 600, and 100
  // becomes 20.
  const int32_t main[kPrimaryArrs] = {100, 3000, 12000, 6000, 6000, 2000, 100, 100};
  for (int16_t index : {0, 1}) {
    ASSERT_EQ(SelectModel(index, true), 0);
    for (int k = 0; k < kPrimaryArrs; k++) {
      EXPECT_EQ(CurModel()->prim[k].capacity, index == 0 ? main[k] : main[k] / 5) << index << " " << k;
      // The eight primary arrays take name indexes 6 to 13. The next test expects 14 to 20 for the
      // secondary arrays and 21 and 22 for the render arrays, so no two share a name.
      EXPECT_EQ(CurModel()->prim[k].nameIdx, 6 + k);
    }
  }
  for (int k = 0; k < kPrimaryArrs; k++) EXPECT_EQ(ModelArrCapacity(static_cast<ModelArr>(k), 0), 2);
  uint8_t inMemory = 0;
  GetBigArrInMemory(&inMemory);
  EXPECT_EQ(inMemory, 1);
  ReleaseModelStore();
}

// Five steps for the sun's shadows alone.
int32_t FiveShadowSteps(bool, int32_t first, int32_t last) { return first == 0 && last == 0 ? 5 : -100; }

TEST(ModelArrayCapacities, RenderAndSecondaryArraysGetTheirNamesAndRoom) {
  ASSERT_EQ(InitModelStore(nullptr, nullptr, true), 0);
  ASSERT_EQ(NewRenderArrays(7), 0);
  // Room for 7 was asked for, and one element more is allocated.
  EXPECT_EQ(CurModel()->rBody.capacity, 8);
  EXPECT_EQ(CurModel()->rBody.nameIdx, 21);
  EXPECT_EQ(CurModel()->rVect.capacity, 1200);
  EXPECT_EQ(CurModel()->rVect.nameIdx, 22);
  EXPECT_EQ(NewRenderArrays(-1), -1111);
  EXPECT_EQ(NewSecondaryArrays(), -1111) << "the current-array table names the primary arrays";
  // This redirects the cur table from the primary to the secondary arrays, the state whose absence
  // made NewSecondaryArrays refuse above. Voca has no secondary array, so its entry goes on
  // pointing at the primary one.
  ASSERT_EQ(BeginSecondary(), 0);
  const int32_t capacity[kSecondaryArrs] = {100, 600, 2400, 1200, 1200, 400, 100};
  for (int k = 0; k < kSecondaryArrs; k++) {
    EXPECT_EQ(CurModel()->cur[k]->nameIdx, 14 + k) << k;
    EXPECT_EQ(CurModel()->cur[k]->capacity, capacity[k]) << k << ": Body and Bext copy the primary ones";
  }
  EXPECT_EQ(CurModel()->cur[kArrVoca], &CurModel()->prim[kArrVoca]);
  EXPECT_EQ(CountSunShadowSteps(true), 3);
  ModelStoreHooks hooks{};
  hooks.countShadowLightSteps = FiveShadowSteps;
  SetModelStoreHooks(&hooks);
  // The count without a hook is 3, and the hook adds 5. It answers -100 for a light range other
  // than 0 to 0, so a call with the wrong range would show at once.
  EXPECT_EQ(CountSunShadowSteps(true), 8);
  SetModelStoreHooks(nullptr);
  ReleaseModelStore();
}

class ModelFiles : public ::testing::Test {
 protected:
  // Each test calls this itself, because the mode is chosen here: true keeps the arrays in memory,
  // false pages them to files below folder_.
  void Start(bool inMemory) {
    ASSERT_TRUE(folder_.Make());
    ASSERT_EQ(InitModelStore(nullptr, nullptr, inMemory), 0);
  }
  void TearDown() override {
    // Move-on-resize and the array services are switched on by single tests and would outlast
    // them. Undoing them here works even when a test stops at a failed assertion.
    tb::SetMoveOnResize(false);
    tb::SetMemoryCeiling(0);
    SetBigArrServices(nullptr);
    FreeTempArrs();
    ReleaseModelStore();
  }
  std::string Folder(int index) const { return folder_.Root() + "/3D_S" + std::to_string(index); }
  // Gives every array a block larger than its first page, full of elements, and the access range [1, 1].
  static void GrowAndHint() {
    for (const Named& n : AllArrays()) {
      int32_t first = 0;
      // Two pages' worth of elements with a range on element 1 leaves at least one page that a
      // release can give back.
      ASSERT_EQ(AddBigArrItems(n.arr, 2 * n.arr->pageElems, &first), 0) << n.name;
      SetBigArrRange(n.arr, 1, 1, kBigArrRead);
    }
  }
  store_test_support::ScratchFolder folder_;
};

TEST_F(ModelFiles, InMemoryThereIsNoFolderNoSnapshotAndNothingToRelease) {
  Start(true);
  ASSERT_EQ(SelectModel(1, true), 0);
  NewModelSnapshot();
  WriteModelSnapshot();
  EXPECT_FALSE(Exists(Folder(0)));
  EXPECT_FALSE(Exists(Folder(1)));
  EXPECT_EQ(CurModel()->snapshotRef, 0);
  int32_t total = 0;
  // The need of 1 << 30 bytes is far more than these arrays hold, so a total of 0 cannot come from
  // stopping early.
  EXPECT_EQ(ReleaseModelPages(1 << 30, &total, true, true), 0);
  DropIdleModelArrays(-1, &total);
  TrimModelWindows(&total);
  EXPECT_EQ(total, 0);
}

TEST_F(ModelFiles, APagedModelKeepsItsFolderAndSnapshotUntilItIsDropped) {
  Start(false);
  ASSERT_TRUE(Exists(Folder(0)));
  const std::vector<char> sight = ReadAll(Folder(0) + "/sight");
  ASSERT_GE(sight.size(), 4u);
  int32_t magic = 0;
  std::memcpy(&magic, sight.data(), 4);
  EXPECT_EQ(magic, 1001);
  // The arrays spill into the folder under their names.
  for (int i = 1; i <= 7000; i++) ASSERT_EQ(AddModelVert(false, i, 0, 0), i);
  EXPECT_TRUE(Exists(Folder(0) + "/Vert"));
  ASSERT_EQ(SelectModel(2, true), 0);
  EXPECT_TRUE(Exists(Folder(2) + "/sight"));
  // Model 2 was the current one. After the drop, GetVert below reads model 0 without a new
  // SelectModel.
  DropModel(2);
  EXPECT_FALSE(Exists(Folder(2)));
  EXPECT_TRUE(Exists(Folder(0)));
  ModelVert* v;
  EXPECT_EQ(GetVert(&v, 6543)->x, 6543.0) << "model 0 kept its scratch files";
  ReleaseModelStore();
  EXPECT_FALSE(Exists(Folder(0)));
}

TEST_F(ModelFiles, AScratchFolderNameThatLinksElsewhereIsRefusedAndNothingThereEmptied) {
  Start(false);
  char templ[] = "/tmp/mxlinkXXXXXX";
  ASSERT_NE(mkdtemp(templ), nullptr);
  const std::string other = templ;
  { std::ofstream(other + "/keep") << "data"; }
  // The link occupies the very path the store would use as the scratch folder of model 1.
  ASSERT_EQ(symlink(other.c_str(), Folder(1).c_str()), 0);
  EXPECT_EQ(SelectModel(1, true), -1111);
  EXPECT_EQ(GetCurModelIndex(), 0);
  EXPECT_TRUE(Exists(other + "/keep"));
  // This folder lies outside folder_, so it is removed by hand, the file first, since rmdir takes
  // only an empty directory.
  std::remove((other + "/keep").c_str());
  rmdir(other.c_str());
}

TEST_F(ModelFiles, TheSnapshotHoldsHeadersOnlyWithTheSecondaryArraysAndNoBytesForAnEmptyList) {
  Start(false);
  const std::string sight = Folder(0) + "/sight";
  WriteModelSnapshot();
  const size_t plain = ReadAll(sight).size();
  ASSERT_EQ(BeginSecondary(), 0);
  WriteModelSnapshot();
  // The file grows by eight headers of fixed size, so no elements of the arrays are written.
  EXPECT_EQ(ReadAll(sight).size(), plain + 8 * kSnapshotArrBytes);
  DisposeSecondary(false);
  WriteModelSnapshot();
  EXPECT_EQ(ReadAll(sight).size(), plain);
  // A list without a block writes nothing: freeing the fill-data list takes exactly its block away.
  DynArr& fides = CurModel()->fides;
  // A list, unlike an array, is written with its whole block, counted by capacity and not by the
  // elements in use.
  const size_t block = static_cast<size_t>(fides.capacity) * static_cast<size_t>(fides.elemSize);
  ASSERT_GT(block, 0u);
  FreeDynArr(&fides);
  WriteModelSnapshot();
  EXPECT_EQ(ReadAll(sight).size(), plain - block);
}

TEST_F(ModelFiles, ReleasingPagesWithoutForceSkipsHintedArraysButTheProjectedOnes) {
  Start(false);
  GrowAndHint();
  std::vector<int32_t> before;
  for (const Named& n : AllArrays()) before.push_back(GetHdlSize(n.arr->block));
  int32_t total = 0;
  ReleaseModelPages(1 << 30, &total, false, false);
  EXPECT_GT(total, 0);
  // These arrays give back pages although they have a range set. The others are passed over
  // because of theirs.
  const std::vector<std::string> always = {"ohPgon", "ohPver", "chPgon", "chPver", "hEdge", "hVert"};
  const std::vector<Named> arrays = AllArrays();
  for (size_t i = 0; i < arrays.size(); i++) {
    const bool visited = std::find(always.begin(), always.end(), arrays[i].name) != always.end();
    EXPECT_EQ(GetHdlSize(arrays[i].arr->block) < before[i], visited) << arrays[i].name;
  }
  // With force every array gives back what lies beyond its range's page.
  total = 0;
  ReleaseModelPages(1 << 30, &total, true, false);
  // The range 1 to 1 lies on the first page, so exactly one page of bytes is left.
  for (const Named& n : AllArrays()) EXPECT_EQ(GetHdlSize(n.arr->block), n.arr->pageElems * n.arr->elemSize) << n.name;
}

TEST_F(ModelFiles, DroppingIdleArraysVisitsEveryArrayForANegativeNeed) {
  Start(false);
  GrowAndHint();
  for (const Named& n : AllArrays()) SetBigArrRange(n.arr, -1, -2, kBigArrRead);
  ModelVert* v;
  // Vertex 3 is changed and its range then reset, so the drop has to write the page out before it
  // frees the block.
  SetVertAccess(3, 3, kBigArrReadWrite);
  *GetVert(&v, 3) = ModelVert{5, 6, 7};
  SetVertAccess(-1, -2, kBigArrRead);
  // Edge alone keeps a range, so its block has to be the one that remains.
  SetBigArrRange(&CurModel()->prim[kArrEdge], 1, 1, kBigArrRead);
  int32_t total = 0;
  DropIdleModelArrays(-1, &total);
  EXPECT_GT(total, 0);
  for (const Named& n : AllArrays()) {
    // Both sides are truth values: the block is gone for every array except Edge.
    EXPECT_EQ(n.arr->block == nullptr, std::string(n.name) != "Edge") << n.name;
  }
  EXPECT_EQ(GetVert(&v, 3)->y, 6.0) << "the data comes back from the scratch file";
}

TEST_F(ModelFiles, TrimmingWindowsLeavesEveryRangeAsItWas) {
  Start(false);
  GrowAndHint();
  std::vector<std::pair<int32_t, int32_t>> ranges;
  const int32_t pedgBlock = GetHdlSize(CurModel()->prim[kArrPedg].block);
  for (const Named& n : AllArrays()) {
    // The range covers all the elements, so a release that respected ranges would find nothing to
    // give back.
    SetBigArrRange(n.arr, 1, n.arr->count, kBigArrRead);
    ranges.emplace_back(n.arr->accFirst, n.arr->accLast);
  }
  int32_t released = 0;
  TrimModelWindows(&released);
  EXPECT_GT(released, 0);
  std::vector<Named> arrays = AllArrays();
  for (size_t i = 0; i < arrays.size(); i++) {
    EXPECT_EQ(arrays[i].arr->accFirst, ranges[i].first) << arrays[i].name;
    EXPECT_EQ(arrays[i].arr->accLast, ranges[i].second) << arrays[i].name;
  }
  // Pgon is cut down to a single page although its range spans two pages' worth of elements. Pedg
  // keeps its size, since the call ends with the first array that gives something back.
  EXPECT_EQ(GetHdlSize(CurModel()->prim[kArrPgon].block), CurModel()->prim[kArrPgon].pageElems * 28)
      << "Pgon comes first";
  EXPECT_EQ(GetHdlSize(CurModel()->prim[kArrPedg].block), pedgBlock) << "one array gives back at a time";
}

TEST_F(ModelFiles, TheTemporaryArraysAreReleasedWithTheModel) {
  Start(false);
  // The first pair asks for 100 elements of 48 bytes, 4800 bytes in all. The 300 added below need
  // a larger block.
  const TempArrPair pairs[kTempArrs] = {{100, 48}, {0, 0}, {0, 0}, {0, 0}, {0, 0}, {0, 0}};
  ASSERT_EQ(InitTempArrays(pairs), 0);
  BigArray* t = GetTempBigArr(1);
  ASSERT_EQ(AddTempArrIndexes(1, 300), 1);
  const int32_t size = GetHdlSize(t->block);
  ASSERT_GT(size, 100 * 48);
  // The range is reset first, because an array in use would keep its block.
  SetBigArrRange(t, -1, -2, kBigArrRead);
  int32_t total = 0;
  DropIdleModelArrays(-1, &total);
  EXPECT_EQ(t->block, nullptr);
  DisposeTempArrays();
}

TEST_F(ModelFiles, APageACallerPointsIntoSurvivesAMemoryShortage) {
  Start(false);
  InstallModelBigArrServices();
  BigArray* verts = &CurModel()->prim[kArrVert];
  // Three pages of vertices put element n / 2 on the middle page, away from both ends of the
  // resident window.
  const int32_t n = 3 * verts->pageElems;
  for (int32_t i = 1; i <= n; i++) ASSERT_EQ(AddModelVert(false, i, 0, 0), i);
  ASSERT_GE(verts->resLast - verts->resFirst + 1, n);
  const int32_t k = n / 2;
  // The range is set before the pointer is fetched: it is what holds the page in place while v is
  // in use.
  SetVertAccess(k, k, kBigArrRead);
  // From here on a resized block also changes its address, so a pointer into a block that was
  // trimmed would go stale at once.
  tb::SetMoveOnResize(true);
  ModelVert* v = nullptr;
  GetVert(&v, k);
  ASSERT_EQ(v->x, k);
  // Another allocation runs out of memory: the grow zone releases the models' pages.
  const int32_t freed = BigArrGrowZone(1 << 30);
  // How much the other arrays give back does not matter here, only that the call does not fail.
  EXPECT_GE(freed, 0);
  EXPECT_EQ(v->x, k) << "the pointer still reaches its element";
  SetVertAccess(-1, -2, kBigArrRead);
  EXPECT_GT(BigArrGrowZone(1 << 30), 0) << "once the range is reset the page can go";
  // The page may have gone in the last call, so the element is fetched afresh and not read through
  // v.
  ModelVert* again = nullptr;
  EXPECT_EQ(GetVert(&again, k)->x, k);
}

}  // namespace

}  // namespace model_files_test
