// Copying the current model into another entry: refused copies change nothing, every array arrives
// with its element size, name and contents, the working copy gets its own headers, the copy owns its
// polygon data and textures, and a paged copy writes its snapshot.
#include "M/store/model_copy.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "M/store/model_arrays.h"
#include "M/store/model_files.h"
#include "M/store/model_lists.h"
#include "M/store/model_store.h"
#include "M/store/model_textures.h"
#include "M/store/scratch_folder.h"
#include "base/big_arrays.h"
#include "base/memory_blocks.h"
#include "cut_test_bodies.h"
#include "platform/toolbox/memory.h"

namespace model_copy_test {

namespace {

using namespace m3d;
using namespace cut_test_bodies;

constexpr int16_t kTarget = 2;

std::vector<char> Bytes(BigArray* a) {
  std::vector<char> out(static_cast<size_t>(a->count) * static_cast<size_t>(a->elemSize));
  if (a->count > 0) {
    EXPECT_EQ(GetBigArrItems(out.data(), a, 1, a->count), 0);
  }
  return out;
}

std::vector<char> ListBytes(const DynArr& l) {
  if (l.hdl == nullptr || l.count < 1) return {};
  const char* p = *l.hdl + l.elemSize;
  return std::vector<char>(p, p + static_cast<size_t>(l.count) * static_cast<size_t>(l.elemSize));
}

// Appends n records of a byte pattern to an array.
void Fill(BigArray* a, int32_t n, char seed) {
  int32_t first = 0;
  ASSERT_EQ(AddBigArrItems(a, n, &first), 0);
  std::vector<char> bytes(static_cast<size_t>(n) * static_cast<size_t>(a->elemSize));
  for (size_t i = 0; i < bytes.size(); i++) bytes[i] = static_cast<char>(seed + static_cast<char>(i % 97));
  ASSERT_EQ(PutBigArrItems(a, first, bytes.data(), n), 0);
}

class ModelCopy : public ::testing::Test {
 protected:
  void Start(bool inMemory) {
    if (!inMemory) {
      ASSERT_TRUE(folder_.Make());
    }
    ASSERT_EQ(InitModelStore(nullptr, nullptr, inMemory), 0);
    ASSERT_EQ(SelectModel(kTarget, true), 0);
    ASSERT_EQ(SelectModel(0, false), 0);
  }
  void TearDown() override { ReleaseModelStore(); }

  // Model 0 with two boxes, polygon extra data on the first polygon, a texture with pixels, a
  // material, fill data, header values and records in every array of the record.
  void FillSource() {
    AddMesh(BoxMesh(0, 0, 0, 1, 1, 1));
    AddMesh(BoxMesh(2, 0, 0, 3, 2, 5));
    ModelPgon* pg;
    extra_ = NewPgonExtra(NewHdlClear(32));
    GetPgon(&pg, 1)->extra = extra_;
    texture_ = AddRtxtRec(2, 2, 1.0f, 1.0f, nullptr, 0);
    ASSERT_GT(texture_, 0);
    GetRtxtRec(texture_)->pixels = NewHdlClear(16);
    UmatRec mat{};
    std::strcpy(mat.name, "Brick");
    ASSERT_GT(AddUMAT(&mat), 0);
    ASSERT_GT(AddFIDES(5, "abcde"), 0);
    SetModelText("source text", 11);
    SetModelStamp(41);
    SetModelStamp(42);
    ASSERT_EQ(NewRenderArrays(2), 0);
    Model3D* m = CurModel();
    char seed = 1;
    for (const ModelArrSlot& s : ModelRecordArrays()) {
      BigArray* a = s.of(m);
      if (a->count == 0) Fill(a, 3, seed);
      seed = static_cast<char>(seed + 7);
    }
  }

  store_test_support::ScratchFolder folder_;
  int32_t extra_ = 0;
  int32_t texture_ = 0;
};

// A copy that is refused leaves both models exactly as they were: the source's polygon data and
// texture pixels are still held and the target still has nothing.
TEST_F(ModelCopy, ARefusedCopyChangesNothing) {
  Start(true);
  FillSource();
  tb::Handle data = GetPgonExtra(extra_);
  tb::Handle pixels = GetRtxtRec(texture_)->pixels;
  const std::vector<char> pgons = Bytes(&CurModel()->prim[kArrPgon]);
  struct Case {
    const char* name;
    int16_t index;
  } const cases[] = {{"the current model", 0}, {"an empty entry", 1},     {"beyond the table", GetModelCount()},
                     {"far beyond", 9999},       {"a negative index", -1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(CopyModelToEntry(c.index, true), -1111);
    EXPECT_EQ(GetCurModelIndex(), 0);
    EXPECT_EQ(GetPgonExtra(extra_), data);
    EXPECT_EQ(GetRtxtRec(texture_)->pixels, pixels);
    EXPECT_EQ((GetRtxtRec(texture_)->status & kRtxtNoPixels), 0);
    EXPECT_EQ(Bytes(&CurModel()->prim[kArrPgon]), pgons);
    EXPECT_EQ(GetModelEntry(1), nullptr);
    EXPECT_EQ(GetModelEntry(kTarget)->prim[kArrBody].count, 0);
  }
  ReleaseModelStore();
  EXPECT_EQ(CopyModelToEntry(kTarget, false), -1111) << "no current model";
}

// Every array of the record arrives with the source's element size, name index and contents; the
// header comes along, the target's own stamps, folder and snapshot stay.
TEST_F(ModelCopy, EveryArrayListAndHeaderValueArrives) {
  Start(true);
  FillSource();
  Model3D* src = CurModel();
  Model3D* dst = GetModelEntry(kTarget);
  dst->prevStamp = 7;
  dst->stampSlot3 = 8;
  dst->snapshotRef = 9;
  const int16_t folder = dst->folderRef;
  ASSERT_EQ(CopyModelToEntry(kTarget, false), 0);
  EXPECT_EQ(GetCurModelIndex(), 0);

  const std::vector<std::pair<const char*, int16_t>> names = {
      {"Body", 6},    {"Pgon", 7},    {"Pedg", 8},    {"Edge", 9},    {"Vert", 10},   {"Vect", 11},
      {"Bext", 12},   {"Voca", 13},   {"rBody", 21},  {"rVect", 22},  {"uBody", 23},  {"uPgon", 24},
      {"uEdge", 25},  {"uVert", 26},  {"hEdge", 27},  {"hVert", 28},  {"ohPgon", 29}, {"ohPver", 30},
      {"chPgon", 31}, {"chPver", 32}, {"hePgo", 33},  {"heTri", 34}};
  ASSERT_EQ(ModelRecordArrays().size(), names.size());
  for (size_t i = 0; i < names.size(); i++) {
    const ModelArrSlot& s = ModelRecordArrays()[i];
    SCOPED_TRACE(s.name);
    EXPECT_STREQ(s.name, names[i].first);
    BigArray* a = s.of(src);
    BigArray* b = s.of(dst);
    EXPECT_NE(a, b);
    EXPECT_EQ(a->nameIdx, names[i].second) << "the store made the source's array under this name";
    EXPECT_EQ(b->nameIdx, names[i].second);
    EXPECT_EQ(b->elemSize, a->elemSize);
    ASSERT_GT(a->count, 0);
    EXPECT_EQ(b->count, a->count);
    if (b->block != nullptr) {
      EXPECT_NE(b->block, a->block);
    }
    if (s.nameIdx == 7) continue;  // the polygons' extra data indices differ, checked below
    EXPECT_EQ(Bytes(b), Bytes(a));
  }
  // The lists, the textures' pixels excepted.
  for (DynArr Model3D::*l : {&Model3D::lights, &Model3D::ufil, &Model3D::umat, &Model3D::fides,
                             &Model3D::bodyRanges, &Model3D::colours, &Model3D::ulght}) {
    EXPECT_EQ((dst->*l).count, (src->*l).count);
    EXPECT_EQ(ListBytes(dst->*l), ListBytes(src->*l));
    if ((dst->*l).hdl != nullptr) {
      EXPECT_NE((dst->*l).hdl, (src->*l).hdl);
    }
  }
  EXPECT_EQ(dst->umat.count, 1);
  EXPECT_EQ(dst->fides.count, 5);
  ASSERT_EQ(dst->textures.count, src->textures.count);
  const auto* t = reinterpret_cast<const RtxtRec*>(*dst->textures.hdl + texture_ * kTextureRecBytes);
  EXPECT_EQ(t->pixels, nullptr) << "the copy reads its own pixels";
  EXPECT_NE(t->status & kRtxtNoPixels, 0);
  EXPECT_NE(GetRtxtRec(texture_)->pixels, nullptr) << "the source keeps its pixels";

  EXPECT_STREQ(dst->text, "source text");
  EXPECT_EQ(dst->stamp, 42);
  EXPECT_EQ(dst->prevStamp, 7);
  EXPECT_EQ(dst->stampSlot3, 8);
  EXPECT_EQ(dst->snapshotRef, 9);
  EXPECT_EQ(dst->folderRef, folder);
  EXPECT_EQ(std::memcmp(dst->box, src->box, sizeof dst->box), 0);
  EXPECT_EQ(std::memcmp(dst->dataWords, src->dataWords, sizeof dst->dataWords), 0);
  EXPECT_EQ(dst->hPgon, &dst->ohPgon);
  EXPECT_EQ(dst->hPver, &dst->ohPver);
  for (int k = 0; k < kPrimaryArrs; k++) EXPECT_EQ(dst->cur[k], &dst->prim[k]);
  dst->snapshotRef = 0;
}

// The copy goes its own way: changing or dropping the source's data leaves it, and its polygon data
// is its own (freeing one model's leaves the other's).
TEST_F(ModelCopy, ChangingTheSourceAfterwardsLeavesTheCopy) {
  Start(true);
  FillSource();
  ASSERT_EQ(CopyModelToEntry(kTarget, false), 0);
  Model3D* dst = GetModelEntry(kTarget);
  const std::vector<char> verts = Bytes(&dst->prim[kArrVert]);
  const std::vector<char> uPgons = Bytes(&dst->uPgon);

  ModelVert* v;
  GetVert(&v, 1)->x = 99;
  AddModelVert(false, 5, 5, 5);
  Fill(&CurModel()->uPgon, 2, 50);
  SetModelText("changed", 7);
  UmatRec mat{};
  AddUMAT(&mat);
  EXPECT_EQ(Bytes(&dst->prim[kArrVert]), verts);
  EXPECT_EQ(Bytes(&dst->uPgon), uPgons);
  EXPECT_STREQ(dst->text, "source text");
  EXPECT_EQ(dst->umat.count, 1);

  // The copy's first polygon names its own copy of the data.
  ModelPgon copyPgon{};
  ASSERT_EQ(GetBigArrItems(&copyPgon, &dst->prim[kArrPgon], 1, 1), 0);
  ASSERT_NE(copyPgon.extra, 0);
  EXPECT_NE(copyPgon.extra, extra_);
  tb::Handle own = GetPgonExtra(copyPgon.extra);
  ASSERT_NE(own, nullptr);
  EXPECT_EQ(GetHdlSize(own), 32);
  FreePgonData();
  EXPECT_EQ(GetPgonExtra(extra_), nullptr);
  EXPECT_EQ(GetPgonExtra(copyPgon.extra), own) << "the source's data went, the copy's stays";

  // Copying again over the filled copy replaces it: its old data is released, nothing leaks.
  ASSERT_EQ(CopyModelToEntry(kTarget, false), 0);
  EXPECT_EQ(GetPgonExtra(copyPgon.extra), nullptr);
  EXPECT_EQ(GetModelEntry(kTarget)->prim[kArrVert].count, CurModel()->prim[kArrVert].count);
  ASSERT_EQ(SelectModel(kTarget, false), 0);
  EXPECT_EQ(GetVert(&v, 1)->x, 99.0);
  ASSERT_EQ(SelectModel(0, false), 0);
}

// A model with a working copy gives a copy with its own working-copy headers, under their names, its
// current-array table naming them and its own Voca; a copy without one drops the target's.
TEST_F(ModelCopy, TheWorkingCopyGetsItsOwnHeaders) {
  Start(true);
  FillSource();
  ASSERT_EQ(BeginSecondary(), 0);
  for (int i = 0; i < 5; i++) ASSERT_GT(AddModelVert(true, i, 5, 6), 0);  // into the working copy
  Model3D* src = CurModel();
  ASSERT_GT(src->sec[kArrVert]->count, 0);
  ASSERT_EQ(CopyModelToEntry(kTarget, false), 0);
  Model3D* dst = GetModelEntry(kTarget);
  EXPECT_NE(dst->flags & kModelSecondary, 0);
  const std::vector<std::pair<const char*, int16_t>> names = {{"sBody", 14}, {"sPgon", 15}, {"sPedg", 16},
                                                              {"sEdge", 17}, {"sVert", 18}, {"sVect", 19},
                                                              {"sBext", 20}};
  ASSERT_EQ(ModelSecondaryArrays().size(), names.size());
  for (int k = 0; k < kSecondaryArrs; k++) {
    SCOPED_TRACE(names[static_cast<size_t>(k)].first);
    EXPECT_STREQ(ModelSecondaryArrays()[static_cast<size_t>(k)].name, names[static_cast<size_t>(k)].first);
    ASSERT_NE(dst->sec[k], nullptr);
    EXPECT_NE(dst->sec[k], src->sec[k]);
    EXPECT_EQ(dst->cur[k], dst->sec[k]);
    EXPECT_EQ(src->sec[k]->nameIdx, names[static_cast<size_t>(k)].second);
    EXPECT_EQ(dst->sec[k]->nameIdx, names[static_cast<size_t>(k)].second);
    EXPECT_EQ(dst->sec[k]->elemSize, src->sec[k]->elemSize);
    if (k != kArrPgon) {
      EXPECT_EQ(Bytes(dst->sec[k]), Bytes(src->sec[k]));
    }
  }
  EXPECT_EQ(dst->cur[kArrVoca], &dst->prim[kArrVoca]);

  // Working on the copy's working copy leaves the source's.
  const std::vector<char> srcVerts = Bytes(src->sec[kArrVert]);
  ASSERT_EQ(SelectModel(kTarget, false), 0);
  EndSecondary();
  EXPECT_EQ(dst->sec[0], nullptr);
  ASSERT_EQ(SelectModel(0, false), 0);
  EXPECT_EQ(Bytes(src->sec[kArrVert]), srcVerts);

  // The other way round: a source without a working copy removes the target's.
  ASSERT_EQ(SelectModel(kTarget, false), 0);
  ASSERT_EQ(BeginSecondary(), 0);
  ASSERT_EQ(SelectModel(0, false), 0);
  DisposeSecondary(false);
  ASSERT_EQ(CopyModelToEntry(kTarget, false), 0);
  for (int k = 0; k < kSecondaryArrs; k++) EXPECT_EQ(dst->sec[k], nullptr) << k;
  for (int k = 0; k < kPrimaryArrs; k++) EXPECT_EQ(dst->cur[k], &dst->prim[k]) << k;
  EXPECT_EQ(dst->flags & kModelSecondary, 0);
}

std::vector<char> ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::vector<char>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Paged models: the copy's arrays are written into its own folder under their own names, with
// toDisk its snapshot holds the copied header, and the source is current again.
TEST_F(ModelCopy, APagedCopyWritesItsSnapshotAndTheSourceIsCurrentAgain) {
  Start(false);
  FillSource();
  for (int i = 1; i <= 7000; i++) ASSERT_GT(AddModelVert(false, i, 2.0 * i, 0), 0);
  const std::string sight = folder_.Root() + "/3D_S2/sight";
  const std::vector<char> before = ReadAll(sight);
  ASSERT_FALSE(before.empty());
  ASSERT_EQ(CopyModelToEntry(kTarget, true), 0);
  EXPECT_EQ(GetCurModelIndex(), 0);
  const std::vector<char> after = ReadAll(sight);
  const std::string text = "source text";
  EXPECT_NE(std::search(after.begin(), after.end(), text.begin(), text.end()), after.end())
      << "the snapshot holds the copied header";
  EXPECT_EQ(std::search(before.begin(), before.end(), text.begin(), text.end()), before.end());
  std::ifstream vertFile(folder_.Root() + "/3D_S2/Vert", std::ios::binary);
  EXPECT_TRUE(vertFile.good()) << "the copy's vertices are in its own folder";

  const int32_t n = GetVertNum();
  ASSERT_EQ(SelectModel(kTarget, false), 0);
  ASSERT_EQ(GetVertNum(), n);
  ModelVert* v;
  EXPECT_EQ(GetVert(&v, n)->y, 2.0 * 7000);
  EXPECT_EQ(GetVert(&v, 100)->x, 100.0 - 16) << "the boxes' 16 vertices come first";
  ASSERT_EQ(SelectModel(0, false), 0);
  EXPECT_EQ(GetVert(&v, n)->y, 2.0 * 7000);
}

}  // namespace

}  // namespace model_copy_test
