// The 3D-model build driver against the real model store: wall bodies with and without holes, a wall
// whose ends are not in order, free-form bodies from vertices, edges and polygons, the cutting planes
// of a pass, the slab polygon check's report, and instances placed from the instance cache (shared
// when they mirror alike, rebuilt when they do not).
#include <gtest/gtest.h>

#include <stdlib.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "M/store/model_arrays.h"
#include "base/memory_blocks.h"
#include "library/eval_cache.h"
#include "platform/toolbox/files.h"
#include "platform/toolbox/memory.h"
#include "script/engine.h"
#include "script/host_env.h"
#include "scripthost/instance_bodies.h"
#include "scripthost/run_drivers.h"
#include "primitives/model_build_driver.h"
#include "primitives/prim_driver.h"

namespace build_driver_test {

namespace {

class BuildDriverTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetModel3D();
    ResetPrimDriver();
    ResetPrimState();
    InstallPrimDriver(Make3DBuildDriver(), nullptr);
    d_ = CurPrimDriver();
    d_.PrimBegin(0, 0);
    ASSERT_EQ(gPrimAbort, 0);
  }
  void TearDown() override {
    if (Get3DBuildState().buildUnderway) d_.PrimEnd();
    ResetPrimDriver();
    ResetModel3D();
  }
  tb::Handle Doubles(const std::vector<double>& v) {
    tb::Handle h = tb::NewHandle(static_cast<int32_t>(v.size() * sizeof(double)));
    std::memcpy(*h, v.data(), v.size() * sizeof(double));
    handles_.push_back(h);
    return h;
  }
  tb::Handle Shorts(const std::vector<int16_t>& v) {
    tb::Handle h = tb::NewHandle(static_cast<int32_t>(v.size() * sizeof(int16_t)));
    std::memcpy(*h, v.data(), v.size() * sizeof(int16_t));
    handles_.push_back(h);
    return h;
  }
  ~BuildDriverTest() override {
    for (tb::Handle h : handles_) DisposeHdl(h);
  }
  PrimDriver d_{};
  std::vector<tb::Handle> handles_;
};

// A straight wall becomes one closed body; a hole adds the faces around it; a wall whose first end
// pair is not increasing builds nothing and does not stop the pass.
// The fly-through frame's part filter: a part shows only on an element of its own kind, by one bit
// per kind; macros, room stamps and property parts never.
TEST(PartKindWanted, APartShowsOnlyOnAnElementOfItsOwnKind) {
  struct Case {
    int16_t elemKind, partType;
    uint32_t bits;
  };
  const Case cases[] = {
      {1, 1, 0x0004}, {2, 2, 0x0008}, {3, 3, 0x0010}, {4, 4, 0x10000},
      {1, 2, 0},      {2, 1, 0},      {3, 4, 0},      {4, 3, 0},
      {3, 7, 0},  // a macro placed as an object
      {3, 6, 0},      {0, 0, 0},      {8, 8, 0},      {12, 12, 0},
  };
  for (const Case& c : cases) {
    const uint32_t got = PartKindWanted(c.elemKind, c.partType);
    EXPECT_EQ(got, c.bits) << c.elemKind << "/" << c.partType;
    EXPECT_EQ((got & kPartKind3DBits) != 0, c.bits != 0) << c.elemKind << "/" << c.partType;
  }
}

TEST_F(BuildDriverTest, WallSlotBuildsABodyAndIgnoresAWallOutOfOrder) {
  d_.PrimElemInfo(1, 1, 0, 77);
  d_.PrimBodyOpen();
  d_.PrimWall(1, 2, 3, 3, 3.0, 0.0, 5.0, 5.0, 0.0, 0.3, 0, nullptr, nullptr, 0, nullptr);
  d_.PrimBodyClose();
  ASSERT_EQ(GetBodyNum(), 1);
  EXPECT_EQ(GetVertNum(), 8) << "a plain wall is a box";
  const int32_t plainPgons = GetPgonNum();

  d_.PrimBodyOpen();
  d_.PrimWall(1, 2, 3, 3, 3.0, 5.0, 5.0, 5.0, 0.0, 0.3, 0, nullptr, nullptr, 0, nullptr);
  d_.PrimWall(1, 2, 3, 3, 3.0, 0.0, 5.0, 4.0, 4.0, 0.3, 0, nullptr, nullptr, 0, nullptr);
  d_.PrimBodyClose();
  EXPECT_EQ(GetBodyNum(), 1) << "no body for ends out of order";
  EXPECT_EQ(gPrimAbort, 0);

  d_.PrimBodyOpen();
  d_.PrimWall(1, 2, 3, 3, 3.0, 0.0, 5.0, 5.0, 0.0, 0.3, 1, Doubles({2.0, 0.9, 3.0, 2.1}), Shorts({0}), 0, nullptr);
  d_.PrimBodyClose();
  ASSERT_EQ(GetBodyNum(), 2);
  EXPECT_GT(GetPgonNum() - plainPgons, plainPgons) << "the hole's reveal faces come with the wall";
  EXPECT_EQ(Get3DBuildCounts().walls, 2);
}

// A column's plain cut from the wall's bottom leaves a notch (the faces of a box with a notch in its
// bottom); one through the wall's whole height leaves the faces of two boxes.
TEST_F(BuildDriverTest, AColumnsCutFromTheWallsBottomOrThroughItsHeight) {
  const struct {
    double top;
    int32_t pgons;
  } cases[] = {{1.5, 10}, {3.0, 12}};
  for (const auto& c : cases) {
    ResetModel3D();
    d_.PrimBodyOpen();
    d_.PrimWall(1, 2, 3, 3, 3.0, 0.0, 5.0, 5.0, 0.0, 0.3, 1, Doubles({1.8, 0.0, 2.2, c.top}), Shorts({255}), 0,
                nullptr);
    d_.PrimBodyClose();
    EXPECT_EQ(gPrimAbort, 0) << c.top;
    EXPECT_EQ(GetBodyNum(), 1) << c.top;
    EXPECT_EQ(GetPgonNum(), c.pgons) << c.top;
  }
}

// Counts that the handles do not hold are refused: the pass stops instead of reading past them.
TEST_F(BuildDriverTest, WallSlotRefusesHandlesShorterThanTheirCounts) {
  d_.PrimBodyOpen();
  d_.PrimWall(1, 2, 3, 3, 3.0, 0.0, 5.0, 5.0, 0.0, 0.3, 2, Doubles({2.0, 0.9, 3.0, 2.1}), Shorts({0}), 0, nullptr);
  EXPECT_EQ(gPrimAbort, 1);
  EXPECT_EQ(GetBodyNum(), 0);
}

// A free-form body: four vertices, four edges and one polygon become one body under the current
// transformation.
TEST_F(BuildDriverTest, FreeFormItemsMakeOneBodyUnderTheTransformation) {
  d_.PrimAdd(10.0, 0.0, 0.0);
  d_.PrimBodyOpen();
  const double pts[4][2] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
  for (const auto& p : pts) d_.PrimVert(p[0], p[1], 0.0);
  for (int i = 1; i <= 4; ++i) d_.PrimEdge(i, i % 4 + 1, 1, 0, 0);
  const int32_t edges[4] = {1, 2, 3, 4};
  d_.PrimPgon(4, 0, 0, edges);
  d_.PrimBodyClose();
  ASSERT_EQ(gPrimAbort, 0);
  ASSERT_EQ(GetBodyNum(), 1);
  EXPECT_EQ(GetVertNum(), 4);
  EXPECT_EQ(GetPgonNum(), 1);
  ModelVert* v = nullptr;
  ASSERT_NE(GetVert(&v, 1), nullptr);
  EXPECT_NEAR(v->x, 10.0, 1e-12) << "moved by the step list";
}

// A cutting plane cuts what is built after it until its end: a wall across the plane x = 2 loses
// the part beyond it.
TEST_F(BuildDriverTest, ACuttingPlaneCutsTheBodiesBuiltUnderIt) {
  d_.PrimCutPlane(1, 1, 1.0, 0.0, 0.0, 2.0);
  d_.PrimBodyOpen();
  d_.PrimWall(1, 2, 3, 3, 3.0, 0.0, 5.0, 5.0, 0.0, 0.3, 0, nullptr, nullptr, 0, nullptr);
  d_.PrimBodyClose();
  d_.PrimCutEnd();
  ASSERT_EQ(GetBodyNum(), 1);
  ModelBody* b = nullptr;
  ASSERT_NE(GetBody(&b, 1), nullptr);
  // The cut body: its corners at the plane (the texture corner of the whole wall stays with it).
  EXPECT_EQ(b->type, 30200);
  int atPlane = 0, beyond = 0;
  for (int32_t i = b->vertFirst; i <= b->vertLast; ++i) {
    ModelVert* v = nullptr;
    if (GetVert(&v, i) == nullptr) continue;
    if (std::fabs(v->x - 2.0) < 1e-9) ++atPlane;
    if (v->x > 2.0 + 1e-9) ++beyond;
  }
  EXPECT_EQ(atPlane, 4);
  EXPECT_LE(beyond, 1);
  EXPECT_NEAR(b->box[0], 0.0, 1e-5);
  // After the end a new wall is whole.
  d_.PrimBodyOpen();
  d_.PrimWall(1, 2, 3, 3, 3.0, 0.0, 5.0, 5.0, 0.0, 0.3, 0, nullptr, nullptr, 0, nullptr);
  d_.PrimBodyClose();
  EXPECT_EQ(GetBodyNum(), 2);
}

// A slab polygon the check refuses builds nothing, is counted and does not stop the pass; a good
// one builds a body.
TEST_F(BuildDriverTest, ARefusedSlabPolygonIsReportedAndTheNextSlabBuilds) {
  const double bx[3] = {0, 1, 0}, by[3] = {0, 0, 0}, bz[3] = {0, 0, 0};
  const int16_t st[3] = {15, 15, 15};
  d_.PrimBodyOpen();
  d_.PrimSlab(1, 1, 1, 0.2, 3, bx, by, bz, st, "S1");
  d_.PrimBodyClose();
  EXPECT_EQ(GetBodyNum(), 0);
  EXPECT_EQ(Get3DBuildCounts().refusedPolygons, 1);
  EXPECT_EQ(gPrimAbort, 0);
  const double x[4] = {0, 4, 4, 0}, y[4] = {0, 0, 2, 2}, z[4] = {3, 3, 3, 3};
  const int16_t s4[4] = {15, 15, 15, 15};
  d_.PrimBodyOpen();
  d_.PrimSlab(1, 1, 1, 0.2, 4, x, y, z, s4, "S2");
  d_.PrimBodyClose();
  EXPECT_EQ(GetBodyNum(), 1);
}

// The instance cache of a 3D build, in a folder of the test's own, with the driver's pass begun
// (which holds the cache's read buffer).
class InstanceCacheTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char folder[] = "/tmp/mxinstcacheXXXXXX";
    ASSERT_NE(mkdtemp(folder), nullptr);
    folder_ = folder;
    int16_t vol = 0;
    int32_t dir = 0;
    ASSERT_EQ(tb::HostPathToDirID(folder_, &vol, &dir), tb::noErr);
    InitBinCache(vol, dir);
    InstallBin3DStream();
    ResetModel3D();
    ASSERT_EQ(StartQZLEngine(HostGetStrfText), 0);
    ResetPrimDriver();
    ResetPrimState();
    InstallPrimDriver(Make3DBuildDriver(), nullptr);
    d_ = CurPrimDriver();
    d_.PrimBegin(0, 0);
    ASSERT_EQ(gPrimAbort, 0);
  }
  void TearDown() override {
    if (Get3DBuildState().buildUnderway) d_.PrimEnd();
    ResetPrimDriver();
    StopQZLEngine(1);
    ResetModel3D();
    CloseBinCache();
    std::filesystem::remove_all(folder_);
  }
  // A part's run in its own coordinates: a 1 x 2 x 3 block, stored as the cache record of element
  // 5 placed with tr, as the driver stores a run; the record's index entry.
  int32_t StoreBlockRun(const Transf& tr) {
    const std::string script = "BLOCK 1, 2, 3\n";
    tb::Handle h = NewHdl(static_cast<int32_t>(script.size()));
    std::memcpy(*h, script.data(), script.size());
    double letters[64] = {};
    const int16_t r = RunQZL3D(nullptr, h, tb::FourCC("TEXT"), letters, nullptr, 0, nullptr, 1, 0, false, nullptr, 1,
                               false, nullptr);
    DisposeHdl(h);
    if (r != 0 || GetBodyNum() != 1) return -1;
    InstanceRanges ranges{};
    GetBodyRangeCounts(1, 1, &ranges);
    if (BeginBin3DRecord(1, ranges.vertCount, ranges.vectCount, ranges.edgeCount, ranges.pedgCount,
                         ranges.pgonCount, 0) != 0)
      return -1;
    const int16_t error = StoreInstanceBodies(1, 1, &tr, false, nullptr);
    const int32_t slot = StoreBin3D(1, 0, kMask, kMask, 0, 1, 1, kUnId, 3, kPart, nullptr, globals_,
                                    (tr.status & kTransfMirror) != 0, error);
    if (slot <= 0) return -1;
    return LookupBin3D(slot, kUnId, 3, kPart, 1, 0, kMask, kMask, nullptr, globals_, true);
  }
  static ModelBody Body(int32_t i) {
    ModelBody* p = nullptr;
    return *GetBody(&p, i);
  }
  static constexpr uint32_t kMask = 0x40000000;
  static constexpr int32_t kUnId = 77, kPart = 4;
  double globals_[64] = {};
  std::string folder_;
  PrimDriver d_{};
};

// The second instance of a part placed as the first is (not mirrored) shares the first one's
// polygons; a mirrored one is rebuilt from the stored data with polygons of its own, since sharing
// would leave its faces turned inwards.
TEST_F(InstanceCacheTest, AMirroredInstanceIsRebuiltNotCopied) {
  Transf first{};
  MakeTranslTransf(&first, 10, 0, 0);
  const int32_t entry = StoreBlockRun(first);
  ASSERT_GE(entry, 0);
  const ModelBody placed = Body(1);
  EXPECT_FLOAT_EQ(placed.box[0], 10);

  Transf along{};
  MakeTranslTransf(&along, 20, 0, 0);
  ASSERT_EQ(PlaceCachedInstance(entry, &along), 0);
  ASSERT_EQ(GetBodyNum(), 2);
  const ModelBody copy = Body(2);
  EXPECT_EQ(copy.pgonFirst, placed.pgonFirst) << "the copy shares the first instance's polygons";
  EXPECT_EQ(copy.status & 0x2000, 0x2000);
  EXPECT_FLOAT_EQ(copy.box[0], 20);
  EXPECT_FLOAT_EQ(copy.box[3], 21);

  Transf mirror{};
  InitTransf(&mirror);
  mirror.m11 = -1;
  mirror.tx = 30;
  CalcTransfStatus3D(&mirror);
  ASSERT_NE(mirror.status & kTransfMirror, 0);
  const int32_t pgons = GetPgonNum();
  ASSERT_EQ(PlaceCachedInstance(entry, &mirror), 0);
  ASSERT_EQ(GetBodyNum(), 3);
  const ModelBody rebuilt = Body(3);
  EXPECT_GT(rebuilt.pgonFirst, pgons) << "polygons of its own";
  EXPECT_EQ(rebuilt.pgonLast - rebuilt.pgonFirst, placed.pgonLast - placed.pgonFirst);
  EXPECT_EQ(rebuilt.status & 0x2000, 0);
  EXPECT_FLOAT_EQ(rebuilt.box[0], 29);
  EXPECT_FLOAT_EQ(rebuilt.box[3], 30);

  // An entry outside the cache's index places nothing.
  EXPECT_EQ(PlaceCachedInstance(entry + 99, &along), -1111);
  EXPECT_EQ(GetBodyNum(), 3);
}

}  // namespace

}  // namespace build_driver_test
