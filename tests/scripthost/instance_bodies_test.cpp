// The bodies of placed parts written into their cache stream, placed, and loaded back from it, over
// bodies that real 3D script runs build.
#include "scripthost/instance_bodies.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "M/store/body_build.h"
#include "M/store/model_arrays.h"
#include "M/store/model_materials.h"
#include "base/memory_blocks.h"
#include "script/engine.h"
#include "script/host_env.h"
#include "scripthost/run_drivers.h"

namespace instance_bodies_test {

namespace {

std::string gStream;
int gFailWrites = 0;

int16_t CaptureWrite(const void* bytes, int32_t size) {
  if (gFailWrites > 0 && --gFailWrites == 0) return -36;
  gStream.append(static_cast<const char*>(bytes), static_cast<size_t>(size));
  return 0;
}

const void* StreamAt(int32_t offset, int32_t size) {
  if (offset < 0 || size < 0 || static_cast<size_t>(offset) + static_cast<size_t>(size) > gStream.size()) return nullptr;
  return gStream.data() + offset;
}

struct Snapshot {
  std::vector<ModelBody> bodies;
  std::vector<ModelVert> verts;
  std::vector<int32_t> pedgs;
  std::vector<ModelPgon> pgons;
};

Snapshot Take() {
  Snapshot s;
  for (int32_t i = 1; i <= GetBodyNum(); ++i) {
    ModelBody* p = nullptr;
    s.bodies.push_back(*GetBody(&p, i));
  }
  for (int32_t i = 1; i <= GetVertNum(); ++i) {
    ModelVert* p = nullptr;
    s.verts.push_back(*GetVert(&p, i));
  }
  for (int32_t i = 1; i <= GetPedgNum(); ++i) {
    int32_t* p = nullptr;
    s.pedgs.push_back(*GetPedg(&p, i));
  }
  for (int32_t i = 1; i <= GetPgonNum(); ++i) {
    ModelPgon* p = nullptr;
    s.pgons.push_back(*GetPgon(&p, i));
  }
  return s;
}

class InstanceBodies : public ::testing::Test {
 protected:
  void SetUp() override {
    gStream.clear();
    gFailWrites = 0;
    ResetModel3D();
    ASSERT_EQ(StartQZLEngine(HostGetStrfText), 0);
    InstanceCacheHooks hooks{CaptureWrite, StreamAt};
    SetInstanceCacheHooks(&hooks);
  }
  void TearDown() override {
    SetInstanceCacheHooks(nullptr);
    StopQZLEngine(1);
    ResetModel3D();
  }
  static void Run3D(const std::string& script) {
    tb::Handle h = NewHdl(static_cast<int32_t>(script.size()));
    std::memcpy(*h, script.data(), script.size());
    double letters[64] = {};
    ASSERT_EQ(RunQZL3D(nullptr, h, tb::FourCC("TEXT"), letters, nullptr, 0, nullptr, 1, 0, false, nullptr, 1, false,
                       nullptr),
              0);
    DisposeHdl(h);
  }
  static Transf Mirror() {
    Transf tr{};
    InitTransf(&tr);
    tr.m11 = -1;
    tr.tx = 10;
    CalcTransfStatus3D(&tr);
    return tr;
  }
};

TEST_F(InstanceBodies, AMirroredGroupIsStoredUnmirroredAndPlacedAndLoadedReversed) {
  Run3D("BLOCK 1, 2, 3\nBODY -1\nADDX 5\nBLOCK 1, 1, 1\n");
  ASSERT_EQ(GetBodyNum(), 2);
  const Snapshot before = Take();
  const Transf tr = Mirror();
  InstanceCounts counts{};
  ASSERT_EQ(StoreInstanceBodies(1, 2, &tr, false, &counts), 0);
  EXPECT_EQ(counts.bodies, 2);
  EXPECT_EQ(counts.verts, static_cast<int32_t>(before.verts.size()));
  ASSERT_EQ(static_cast<int64_t>(gStream.size()), InstanceStreamBytes(counts));
  // The stream holds the vertices as they were, in the part's own coordinates.
  ModelVert first{};
  std::memcpy(&first, gStream.data() + 2 * (sizeof(ModelBody) + sizeof(ModelBext)), sizeof first);
  EXPECT_EQ(first.x, before.verts[0].x);
  // Placed: moved, boxed, and every polygon reversed.
  const Snapshot placed = Take();
  EXPECT_EQ(placed.verts[0].x, 10 - before.verts[0].x);
  EXPECT_FLOAT_EQ(placed.bodies[0].box[0], 9);   // x from 10 - 1
  EXPECT_FLOAT_EQ(placed.bodies[0].box[3], 10);
  for (size_t k = 0; k < before.pgons.size(); ++k) EXPECT_EQ(placed.pgons[k].ivect, -before.pgons[k].ivect) << k;
  // Loaded from the stream with the same transformation: the same records as placed.
  TruncateModel(0, 0, 0, 0, 0, 0);
  ASSERT_EQ(GetBodyNum(), 0);
  ASSERT_EQ(LoadInstanceBodies(counts, &tr), 0);
  const Snapshot loaded = Take();
  ASSERT_EQ(loaded.bodies.size(), placed.bodies.size());
  for (size_t i = 0; i < placed.bodies.size(); ++i) {
    EXPECT_EQ(loaded.bodies[i].vertFirst, placed.bodies[i].vertFirst) << i;
    EXPECT_EQ(loaded.bodies[i].pgonLast, placed.bodies[i].pgonLast) << i;
    EXPECT_EQ(loaded.bodies[i].iumat, placed.bodies[i].iumat) << i;
    for (int k = 0; k < 6; ++k) EXPECT_FLOAT_EQ(loaded.bodies[i].box[k], placed.bodies[i].box[k]) << i << " " << k;
  }
  EXPECT_EQ(loaded.pedgs, placed.pedgs);
  for (size_t k = 0; k < placed.pgons.size(); ++k) EXPECT_EQ(loaded.pgons[k].ivect, placed.pgons[k].ivect) << k;
  for (size_t k = 0; k < placed.verts.size(); ++k) EXPECT_EQ(loaded.verts[k].x, placed.verts[k].x) << k;
  // A second load appends a second copy after the first.
  ASSERT_EQ(LoadInstanceBodies(counts, &tr), 0);
  EXPECT_EQ(GetBodyNum(), 4);
  ModelBody* b = nullptr;
  EXPECT_EQ(GetBody(&b, 3)->vertFirst, static_cast<int32_t>(placed.verts.size()) + 1);
}

TEST_F(InstanceBodies, IdentityOrNoPlacementChangesNothing) {
  Run3D("BLOCK 1, 2, 3\n");
  const Snapshot before = Take();
  Transf unit{};
  InitTransf(&unit);
  PlaceBody(1, &unit);
  PlaceBody(1, nullptr);
  PlaceBody(0, nullptr);
  PlaceBody(9, nullptr);
  const Snapshot after = Take();
  EXPECT_EQ(std::memcmp(after.bodies.data(), before.bodies.data(), sizeof(ModelBody)), 0);
  EXPECT_EQ(after.verts[1].y, before.verts[1].y);
}

TEST_F(InstanceBodies, AuxiliaryVerticesStayOutOfTheBox) {
  Run3D("BLOCK 1, 1, 1\n");
  // The body gets an extra vertex far away that its Bext names as an auxiliary texture axis point.
  ModelBody* b = nullptr;
  ModelBody body = *GetBody(&b, 1);
  ASSERT_EQ(body.vertLast, GetVertNum());
  ASSERT_GT(AddModelVert(false, 100, 100, 100), 0);
  body.vertLast += 1;
  *GetBody(&b, 1) = body;
  ModelBext* e = nullptr;
  GetBext(&e, 1)->coorRef[1] = -(body.vertLast - body.vertFirst + 1);
  Transf tr{};
  MakeTranslTransf(&tr, 1, 0, 0);
  PlaceBody(1, &tr);
  EXPECT_FLOAT_EQ(GetBody(&b, 1)->box[3], 2) << "x max of the unit block moved by 1";
  EXPECT_FLOAT_EQ(GetBody(&b, 1)->box[5], 1);
}

TEST_F(InstanceBodies, ABodyWithAddedTextureCornersLoadsBackFromTheCache) {
  // A tilted triangle: the flush adds vertices for the three box corners that no vertex is; the
  // cache keeps them with the body, so that the body loads back whole with its references.
  Run3D("VERT 0,0,0\nVERT 1,1,0\nVERT 0,1,1\n");
  ASSERT_EQ(GetBodyNum(), 1);
  ModelBext* e = nullptr;
  const ModelBext stored = *GetBext(&e, 1);
  InstanceCounts counts{};
  ASSERT_EQ(StoreInstanceBodies(1, 1, nullptr, false, &counts), 0);
  EXPECT_EQ(counts.verts, 6);
  TruncateModel(0, 0, 0, 0, 0, 0);
  ASSERT_EQ(LoadInstanceBodies(counts, nullptr), 0);
  ASSERT_EQ(GetBodyNum(), 1);
  for (int k = 0; k < 4; ++k) EXPECT_EQ(GetBext(&e, 1)->coorRef[k], stored.coorRef[k]) << k;
  ModelBody* b = nullptr;
  EXPECT_EQ(GetBody(&b, 1)->vertLast - GetBody(&b, 1)->vertFirst + 1, 6);
}

TEST_F(InstanceBodies, MaterialsAreMappedByTheirGlobalNumbers) {
  Run3D("BLOCK 1, 1, 1\n");
  InstanceCounts counts{};
  ASSERT_EQ(StoreInstanceBodies(1, 1, nullptr, false, &counts), 0);
  // The body's material 0 stays 0; a polygon's is mapped to the used material of its number.
  ModelBody body{};
  std::memcpy(&body, gStream.data(), sizeof body);
  const size_t pgonAt = gStream.size() - static_cast<size_t>(counts.pgons) * sizeof(ModelPgon);
  ModelPgon pg{};
  std::memcpy(&pg, gStream.data() + pgonAt, sizeof pg);
  EXPECT_EQ(pg.extra, 0);
  std::string stream = gStream;
  body.iumat = 0;
  std::memcpy(gStream.data(), &body, sizeof body);
  TruncateModel(0, 0, 0, 0, 0, 0);
  ASSERT_EQ(LoadInstanceBodies(counts, nullptr), 0);
  ModelBody* b = nullptr;
  EXPECT_EQ(GetBody(&b, 1)->iumat, 0);
  // A polygon whose global number 0 matches no used material: the load fails and appends nothing.
  pg.iumat = 0;
  std::memcpy(gStream.data() + pgonAt, &pg, sizeof pg);
  const int32_t bodiesBefore = GetBodyNum();
  EXPECT_EQ(LoadInstanceBodies(counts, nullptr), -1);
  EXPECT_EQ(GetBodyNum(), bodiesBefore);
  EXPECT_EQ(MapCachedMaterial(0), -1111);
  // A pen-coloured material is made for a negative number, and found again.
  const int32_t m = MapCachedMaterial(-5);
  ASSERT_GT(m, 0);
  EXPECT_EQ(MapCachedMaterial(-5), m);
}

TEST_F(InstanceBodies, ShortOrDamagedCachedDataAppendsNothing) {
  Run3D("BLOCK 1, 1, 1\n");
  InstanceCounts counts{};
  ASSERT_EQ(StoreInstanceBodies(1, 1, nullptr, false, &counts), 0);
  const std::string whole = gStream;
  TruncateModel(0, 0, 0, 0, 0, 0);
  gStream = whole.substr(0, whole.size() - 1);
  EXPECT_EQ(LoadInstanceBodies(counts, nullptr), -1111);
  EXPECT_EQ(GetBodyNum(), 0);
  // A body whose range points past its block.
  gStream = whole;
  ModelBody body{};
  std::memcpy(&body, gStream.data(), sizeof body);
  body.vertLast = counts.verts + 5;
  std::memcpy(gStream.data(), &body, sizeof body);
  EXPECT_EQ(LoadInstanceBodies(counts, nullptr), -1111);
  EXPECT_EQ(GetBodyNum(), 0);
  InstanceCounts bad = counts;
  bad.pgons = -1;
  EXPECT_EQ(LoadInstanceBodies(bad, nullptr), -1111);
}

TEST_F(InstanceBodies, AWriterErrorStopsTheStoreButTheBodiesArePlaced) {
  Run3D("BLOCK 1, 1, 1\n");
  Transf tr{};
  MakeTranslTransf(&tr, 0, 0, 4);
  gFailWrites = 3;
  EXPECT_EQ(StoreInstanceBodies(1, 1, &tr, false, nullptr), -36);
  ModelBody* b = nullptr;
  EXPECT_FLOAT_EQ(GetBody(&b, 1)->box[2], 4);
  // noBodies writes nothing and still places.
  gStream.clear();
  EXPECT_EQ(StoreInstanceBodies(1, 1, &tr, true, nullptr), 0);
  EXPECT_TRUE(gStream.empty());
  EXPECT_FLOAT_EQ(GetBody(&b, 1)->box[2], 8);
}

TEST_F(InstanceBodies, TruncatingBeyondTheArraysChangesNothing) {
  Run3D("BLOCK 1, 1, 1\nBODY -1\nADDX 2\nBLOCK 1, 1, 1\n");
  const int32_t bodies = GetBodyNum(), verts = GetVertNum(), pgons = GetPgonNum();
  TruncateModel(bodies + 5, verts + 1, 999, 999, 999, pgons + 1);
  EXPECT_EQ(GetBodyNum(), bodies);
  EXPECT_EQ(GetVertNum(), verts);
  EXPECT_EQ(GetPgonNum(), pgons);
  TruncateModel(1, verts, 999, 999, 999, pgons);
  EXPECT_EQ(GetBodyNum(), 1);
  EXPECT_EQ(GetBextNum(), 1);
  EXPECT_EQ(GetVertNum(), verts);
  InstanceRanges r{};
  GetBodyRangeCounts(2, 1, &r);
  EXPECT_EQ(r.vertCount, 0);
  GetBodyRangeCounts(1, 1, &r);
  EXPECT_EQ(r.vertFirst, 1);
  EXPECT_EQ(r.vertCount, 8);
}


TEST_F(InstanceBodies, ASharedLoadTakesOnlyVerticesAndVectorsFromTheCache) {
  Run3D("BLOCK 1, 2, 3\nBODY -1\nADDX 5\nBLOCK 1, 1, 1\n");
  ASSERT_EQ(GetBodyNum(), 2);
  InstanceCounts counts{};
  ASSERT_EQ(StoreInstanceBodies(1, 2, nullptr, false, &counts), 0);
  const Snapshot before = Take();
  const int32_t pgons = GetPgonNum(), edges = GetEdgeNum(), pedgs = GetPedgNum();
  // Cached bodies that do not match the model's, or data cut short, append nothing.
  EXPECT_EQ(LoadSharedInstanceBodies(1, 1, counts, nullptr, nullptr), -1111);
  const std::string whole = gStream;
  gStream = whole.substr(0, 2 * (sizeof(ModelBody) + sizeof(ModelBext)) + 10);
  EXPECT_EQ(LoadSharedInstanceBodies(1, 2, counts, nullptr, nullptr), -1111);
  gStream = whole;
  ASSERT_EQ(GetBodyNum(), 2);
  Transf tr{};
  MakeTranslTransf(&tr, 0, 20, 0);
  ASSERT_EQ(LoadSharedInstanceBodies(1, 2, counts, &tr, nullptr), 0);
  ASSERT_EQ(GetBodyNum(), 4);
  EXPECT_EQ(GetBextNum(), 4);
  EXPECT_EQ(GetVocaNum(), 4);
  EXPECT_EQ(GetPgonNum(), pgons) << "no polygon of their own";
  EXPECT_EQ(GetEdgeNum(), edges);
  EXPECT_EQ(GetPedgNum(), pedgs);
  EXPECT_EQ(GetVertNum(), static_cast<int32_t>(before.verts.size()) + counts.verts);
  const Snapshot after = Take();
  for (size_t i = 0; i < 2; ++i) {
    const ModelBody& model = after.bodies[i];
    const ModelBody& copy = after.bodies[i + 2];
    // The second block already repeats the first one (the same topology) and keeps its mark.
    EXPECT_EQ(model.status & 0x3000, i == 0 ? 0x3000 : 0x2000) << i;
    EXPECT_EQ(copy.status & 0x3000, 0x2000) << i;
    EXPECT_EQ(copy.pgonFirst, model.pgonFirst) << i;
    EXPECT_EQ(copy.edgeLast, model.edgeLast) << i;
    EXPECT_EQ(copy.vertFirst, model.vertFirst + counts.verts) << i;
    EXPECT_EQ(copy.vertLast - copy.vertFirst, model.vertLast - model.vertFirst) << i;
    EXPECT_FLOAT_EQ(copy.box[1], model.box[1] + 20) << i;
    EXPECT_FLOAT_EQ(copy.box[3], model.box[3]) << i;
  }
}

// The outward normal of a body's polygon: its vector (an offset in the body's vectors), negated when
// its reference is.
ModelVect Normal(const ModelBody& b, const ModelPgon& g) {
  ModelVect* p = nullptr;
  ModelVect v = *GetVect(&p, b.vectFirst + std::abs(g.ivect) - 1);
  if (g.ivect < 0) v = ModelVect{-v.x, -v.y, -v.z};
  return v;
}

// The mean x of the ends of a body's polygon's edges (references are offsets in the body's ranges).
double MiddleX(const ModelBody& b, const ModelPgon& g) {
  double sum = 0;
  int32_t n = 0;
  for (int32_t k = g.pedgFirst; k <= g.pedgLast; ++k) {
    int32_t* pe = nullptr;
    const int32_t ref = *GetPedg(&pe, b.pedgFirst + k);
    if (ref == 0) continue;
    ModelEdge* e = nullptr;
    const ModelEdge edge = *GetEdge(&e, b.edgeFirst + std::abs(ref) - 1);
    ModelVert* v = nullptr;
    sum += GetVert(&v, b.vertFirst + edge.v1)->x + GetVert(&v, b.vertFirst + edge.v2)->x;
    n += 2;
  }
  return n > 0 ? sum / n : 0;
}

// A copy that mirrors unlike the bodies it would share with gets polygons of its own, reversed as its
// placement needs: every face of the mirrored block still faces out (the face at the block's larger x
// has its normal along +x). A copy that mirrors alike shares.
TEST_F(InstanceBodies, ASharedLoadSharesPolygonsOnlyWithBodiesThatMirrorAlike) {
  Run3D("BLOCK 1, 2, 3\n");
  ASSERT_EQ(GetBodyNum(), 1);
  InstanceCounts counts{};
  ASSERT_EQ(StoreInstanceBodies(1, 1, nullptr, false, &counts), 0);
  const int32_t pgons = GetPgonNum();
  const Transf mirror = Mirror();
  ASSERT_EQ(LoadSharedInstanceBodies(1, 1, counts, &mirror, nullptr), 0);
  ASSERT_EQ(GetBodyNum(), 2);
  EXPECT_EQ(GetPgonNum(), 2 * pgons) << "polygons of its own";
  ModelBody* pb = nullptr;
  const ModelBody copy = *GetBody(&pb, 2);
  EXPECT_EQ(copy.status & 0x2000, 0) << "shares nothing";
  EXPECT_FLOAT_EQ(copy.box[0], 9);
  EXPECT_FLOAT_EQ(copy.box[3], 10);
  int32_t sideFaces = 0;
  for (int32_t k = copy.pgonFirst; k <= copy.pgonLast; ++k) {
    ModelPgon* pp = nullptr;
    const ModelPgon g = *GetPgon(&pp, k);
    const ModelVect n = Normal(copy, g);
    if (std::abs(n.x) < 0.5) continue;
    ++sideFaces;
    const double mid = MiddleX(copy, g);
    EXPECT_EQ(n.x > 0, mid > 9.5) << "face " << k << " at x " << mid << " faces in";
  }
  EXPECT_EQ(sideFaces, 2);
  // A second mirrored copy shares with the first one, which mirrors alike.
  ASSERT_EQ(LoadSharedInstanceBodies(2, 2, counts, &mirror, &mirror), 0);
  EXPECT_EQ(GetPgonNum(), 2 * pgons);
  const ModelBody again = *GetBody(&pb, 3);
  EXPECT_EQ(again.status & 0x2000, 0x2000);
  EXPECT_EQ(again.pgonFirst, copy.pgonFirst);
}

TEST_F(InstanceBodies, PenMaterialsAreMadeForNegativeGlobalNumbers) {
  const int32_t m = MapCachedMaterial(-7);
  ASSERT_GT(m, 0);
  EXPECT_EQ(m3d::GetUMAT(nullptr, m)->genfrom, -7);
  char name[32] = {};
  ASSERT_EQ(m3d::GetUMatName(static_cast<int16_t>(m), name), 0);
  EXPECT_STREQ(name, "PEN_MATERIAL7");
  EXPECT_EQ(MapCachedMaterial(-7), m) << "found again, not made twice";
  EXPECT_EQ(MapCachedMaterial(-300), -1111);
}

TEST_F(InstanceBodies, TheAttributeSetsOfTheBodiesAreCountedAndWritten) {
  Run3D("BLOCK 1, 1, 1\nBODY -1\nADDX 2\nBLOCK 1, 1, 1\n");
  int32_t record[2] = {-1, -1};
  NoteBodyCount(record);
  EXPECT_EQ(record[0], 2);
  ASSERT_EQ(SetBodyAttrLongs(2, 11, 12), 0);
  int16_t attr = 0, type = 0, story = 0, source = 0;
  int32_t a = 0, b = 0, key = 0;
  bool changed = false;
  ASSERT_EQ(m3d::ReadBodyAttrs(2, &attr, &type, &story, &source, &a, &b, &key, &changed), 0);
  EXPECT_EQ(a, 11);
  EXPECT_EQ(b, 12);
  EXPECT_EQ(SetBodyAttrLongs(3, 1, 1), -1111) << "no third body";
  CloseBodyAttrArray();
  EXPECT_EQ(GetVocaNum(), 2);
}

}  // namespace

}  // namespace instance_bodies_test
