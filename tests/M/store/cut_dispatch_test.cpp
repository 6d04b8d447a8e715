// The cutting dispatcher: the box test, model mode (primary to current arrays, through the static
// build area for lists), build mode (the last body replaced), shadow bodies, deleted bodies, the
// faces of a cut and their colours.
#include "M/store/cut_dispatch.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "M/store/cut_build_area.h"
#include "M/store/model_access.h"
#include "M/store/model_arrays.h"
#include "M/store/model_materials.h"
#include "M/store/model_store.h"
#include "cut_test_bodies.h"

namespace cut_dispatch_test {

namespace {

using namespace m3d;
using namespace cut_test_bodies;

// Reads a body from the current arrays. Tests fetch results through it after
// SetSecondaryArrays(true) or CutStepBodies, and fetch the originals through PrimaryCutSource(),
// so mixing up the two would compare a body with itself.
const CutSource kCurrent{GetCurBody, GetCurPgon, GetCurPedg, GetCurEdge, GetCurVert, GetCurVect, GetCurBext};

class Dispatch : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_EQ(InitModelStore(nullptr, nullptr, true), 0); }
  void TearDown() override {
    // Several tests switch the secondary arrays on, directly or through CutStepBodies. They are
    // switched off here because later tests start from a store without a working copy, and one
    // asserts exactly that.
    SetSecondaryArrays(false);
    ReleaseModelStore();
  }
  // Builds a half-space record that removes points with ax + by + cz above d and keeps the rest:
  // Plane(0, 0, 1, 0.5) leaves the lower half of a unit box. The attributes are colour 4, material
  // 0 and effective material 6, and tests below look for 4 on new edges and 6 on new faces.
  static CutRec Plane(double a, double b, double c, double d) {
    CutRec r;
    InitCutRec(&r, a, b, c, d);
    SetCutRecAttrs(&r, false, 4, 0, 6);
    return r;
  }
};

TEST_F(Dispatch, TheBoxTestSparesBodiesClearOfEveryRecord) {
  const int32_t body = AddMesh(BoxMesh(0, 0, 0, 1, 1, 1));
  struct Case {
    const char* name;
    std::vector<CutRec> recs;
    // Both flags false means the box test cannot decide, because the record runs through the box,
    // and the body needs a real cut.
    bool removed, kept;
  };
  std::vector<Case> cases;
  cases.push_back({"beyond a plane", {}, true, false});
  cases.back().recs.push_back(Plane(0, 0, 1, -1));
  cases.push_back({"behind a plane", {}, false, true});
  cases.back().recs.push_back(Plane(0, 0, 1, 2));
  cases.push_back({"across a plane", {}, false, false});
  cases.back().recs.push_back(Plane(0, 0, 1, 0.5));
  cases.push_back({"in a slab", {}, true, false});
  cases.back().recs.emplace_back();
  // The main plane is z = -1 and the second plane is x = -1. With depth 3 the slab spans x from -1
  // to 2 above z = -1, so it swallows the whole unit box.
  InitBoundedCutRec(&cases.back().recs.back(), 0, 0, 1, -1, 0, -1, 1, 0, 0, 3);
  cases.push_back({"beside a slab", {}, false, true});
  cases.back().recs.emplace_back();
  // Here the slab spans x from 2 to 2.5, while the box ends at x = 1. The main plane alone would
  // remove the box, so the second plane has to be what spares it.
  InitBoundedCutRec(&cases.back().recs.back(), 0, 0, 1, 2, 0, -1, 1, 0, 0, 0.5);
  cases.push_back({"inside a prism", {}, true, false});
  cases.back().recs.emplace_back();
  const Coord3D big[4] = {{-1, -1, 0}, {2, -1, 0}, {2, 2, 0}, {-1, 2, 0}};
  InitPrismCutRec(&cases.back().recs.back(), 4, 0, 0, 1, 0, big, Coord3D{0, 0, 1});
  cases.push_back({"beside a prism", {}, false, true});
  cases.back().recs.emplace_back();
  const Coord3D away[4] = {{5, 5, 0}, {6, 5, 0}, {6, 6, 0}, {5, 6, 0}};
  InitPrismCutRec(&cases.back().recs.back(), 4, 0, 0, 1, 0, away, Coord3D{0, 0, 1});
  for (const Case& c : cases) {
    bool removed = false, kept = false;
    PreclassifyBox(body, static_cast<int16_t>(c.recs.size()), c.recs.data(), &removed, &kept);
    EXPECT_EQ(removed, c.removed) << c.name;
    EXPECT_EQ(kept, c.kept) << c.name;
  }
  ModelBody* b;
  GetBody(&b, body)->status |= kBodyDeleted;
  bool removed = false, kept = true;
  // cases[1] holds the plane z = 2, which gave kept for this same body above. The deleted bit must
  // therefore win over the geometry, and kept starts true so that the call has to clear it.
  PreclassifyBox(body, 1, cases[1].recs.data(), &removed, &kept);
  EXPECT_TRUE(removed) << "a deleted body counts as removed";
  EXPECT_FALSE(kept);
}

// One body stays below z = 1.5, one crosses it and one lies above it, so a single record list
// exercises the copy, cut and delete outcomes. The bodies are added before the secondary arrays
// are switched on, so they are in the primary arrays when the working copy starts.
TEST_F(Dispatch, ModelModeWritesEachBodysResultToTheCurrentArrays) {
  const int32_t kept = AddMesh(BoxMesh(0, 0, 0, 1, 1, 1));
  const int32_t cut = AddMesh(BoxMesh(0, 0, 0, 1, 1, 2));
  const int32_t gone = AddMesh(BoxMesh(0, 0, 5, 1, 1, 6));
  SetSecondaryArrays(true);
  ASSERT_TRUE(HasSecondaryArrays());
  // The first record leaves every body alone, the second cuts at z = 1.5.
  std::vector<CutRec> recs;
  recs.push_back(Plane(1, 0, 0, 10));
  recs.push_back(Plane(0, 0, 1, 1.5));
  bool unchanged = true;
  for (int32_t b : {kept, cut}) ASSERT_EQ(CutModelBody(b, false, false, true, 2, 2, recs.data(), &unchanged), 0);
  // The flag is read after both calls, and the second body, cut from height 2 to 1.5, is what must
  // leave it false.
  EXPECT_FALSE(unchanged);
  ASSERT_EQ(CutModelBody(gone, false, false, true, 2, 2, recs.data(), &unchanged), 0);
  ASSERT_EQ(GetCurBodyNum(), 3) << "each result replaces its body's record in the working copy";
  const ReadMesh k = ReadBody(kCurrent, 1), c = ReadBody(kCurrent, 2), g = ReadBody(kCurrent, 3);
  EXPECT_NEAR(Volume(k), 1.0, 1e-12);
  EXPECT_EQ(k.body.type, 5) << "copied unchanged";
  EXPECT_NEAR(Volume(c), 1.5, 1e-12);
  EXPECT_TRUE(IsClosed(c));
  EXPECT_EQ(c.body.type, kCutBodyType);
  EXPECT_EQ(c.bext.realType, 5) << "the real type of the cut body";
  // A removed body keeps its slot with the deleted bit set instead of vanishing, so a body has the
  // same index in the primary and the current arrays.
  EXPECT_NE(g.body.status & kBodyDeleted, 0);
  EXPECT_EQ(GetBodyNum(), 3) << "the primary arrays keep their bodies";
  EXPECT_NEAR(Volume(ReadBody(PrimaryCutSource(), cut)), 2.0, 1e-12);
}

TEST_F(Dispatch, TheWholeModelIsCutIntoTheWorkingCopyThenTheNewBodiesFromTheFirstGiven) {
  const int32_t low = AddMesh(BoxMesh(0, 0, 0, 1, 1, 1));
  const int32_t tall = AddMesh(BoxMesh(2, 0, 0, 3, 1, 2));
  ASSERT_FALSE(HasSecondaryArrays());
  std::vector<CutRec> recs;
  recs.push_back(Plane(0, 0, 1, 1.5));
  bool unchanged = false;
  // A first body of 0 asks for the whole model. No working copy exists yet, so the call also has
  // to create one; the primary bodies remain the source.
  ASSERT_EQ(CutStepBodies(1, 1, recs.data(), true, 0, &unchanged), 0);
  ASSERT_TRUE(HasSecondaryArrays()) << "the working copy is made";
  EXPECT_FALSE(unchanged);
  ASSERT_EQ(GetCurBodyNum(), 2);
  EXPECT_NEAR(Volume(ReadBody(kCurrent, low)), 1.0, 1e-12);
  EXPECT_NEAR(Volume(ReadBody(kCurrent, tall)), 1.5, 1e-12);
  EXPECT_TRUE(IsClosed(ReadBody(kCurrent, tall)));
  // A body added later is cut on its own; the earlier results stay.
  const int32_t high = AddMesh(BoxMesh(4, 0, 5, 5, 1, 6));
  // Passing the index of the new body restricts the cut to bodies from there on. The box spans z
  // from 5 to 6, entirely beyond 1.5, so its slot ends up marked deleted while the count still
  // grows to 3.
  ASSERT_EQ(CutStepBodies(1, 1, recs.data(), true, high, &unchanged), 0);
  EXPECT_FALSE(unchanged);
  ASSERT_EQ(GetCurBodyNum(), 3);
  EXPECT_NE(ReadBody(kCurrent, high).body.status & kBodyDeleted, 0);
  EXPECT_NEAR(Volume(ReadBody(kCurrent, low)), 1.0, 1e-12);
  EXPECT_NEAR(Volume(ReadBody(kCurrent, tall)), 1.5, 1e-12);
  EXPECT_EQ(GetBodyNum(), 3) << "the primary arrays keep their bodies";
}

TEST_F(Dispatch, RecordsThatLeaveEveryBodyAloneCopyTheModelUnchanged) {
  const int32_t low = AddMesh(BoxMesh(0, 0, 0, 1, 1, 2));
  const int32_t high = AddMesh(BoxMesh(4, 0, 5, 5, 1, 6));
  std::vector<CutRec> recs;
  recs.push_back(Plane(0, 0, 1, 10));
  // Starts false so that the true expected below must have been written by the call. Even when
  // nothing is cut, both bodies have to arrive in the current arrays.
  bool unchanged = false;
  ASSERT_EQ(CutStepBodies(1, 1, recs.data(), false, 0, &unchanged), 0);
  EXPECT_TRUE(unchanged);
  ASSERT_EQ(GetCurBodyNum(), 2);
  EXPECT_NEAR(Volume(ReadBody(kCurrent, low)), 2.0, 1e-12);
  EXPECT_NEAR(Volume(ReadBody(kCurrent, high)), 1.0, 1e-12);
}

TEST_F(Dispatch, RecordsThatBothCutChainThroughTheBuildArea) {
  const int32_t body = AddMesh(BoxMesh(0, 0, 0, 2, 2, 2));
  SetSecondaryArrays(true);
  std::vector<CutRec> recs;
  recs.push_back(Plane(0, 0, 1, 1));  // keeps z <= 1
  recs.push_back(Plane(1, 0, 0, 1));  // keeps x <= 1
  recs.push_back(Plane(0, 1, 0, 5));  // touches nothing: the earlier result comes from the area
  bool unchanged = true;
  // Each record works on the result of the one before: volume 8 becomes 4 at z = 1 and 2 at x = 1.
  // The third record misses, so the final body must be copied from the build area; taking the
  // source body again would bring back volume 8.
  ASSERT_EQ(CutBodyByRecs(body, false, false, false, true, 3, 3, recs.data(), &unchanged), 0);
  EXPECT_FALSE(unchanged);
  EXPECT_FALSE(HasBuildArea()) << "freed at the end";
  const ReadMesh m = ReadBody(kCurrent, body);
  EXPECT_NEAR(Volume(m), 2.0, 1e-12);
  EXPECT_TRUE(IsClosed(m));
  int caps = 0;
  for (const ModelPgon& p : m.pgons) {
    // The first cap, cut again, keeps its mark but loses 0x0020 like any small rebuilt polygon.
    if ((p.status & 0x1000) != 0) {
      caps++;
      EXPECT_EQ(p.iumat, 6) << "the record's effective material";
    }
  }
  // One cap lies at z = 1, later trimmed by the x = 1 plane, and one at x = 1. The third record
  // adds none.
  EXPECT_EQ(caps, 2);
}

TEST_F(Dispatch, BuildModeReplacesTheLastBody) {
  bool unchanged = false;
  // With a count of 0 the record pointer may be null, and the body index is passed before any body
  // has been added, so this path must return early with success.
  EXPECT_EQ(CutBuiltBody(1, nullptr, 0, &unchanged), 0);
  EXPECT_TRUE(unchanged) << "no records";
  AddMesh(BoxMesh(5, 5, 5, 6, 6, 6));
  const int32_t body = AddMesh(BoxMesh(0, 0, 0, 1, 1, 1));
  std::vector<CutRec> recs;
  recs.push_back(Plane(0, 0, 1, 0.25));
  recs[0].colour = 3;
  recs[0].material = 0;
  // No secondary arrays are on, so the cut happens in the primary arrays. The record is also an
  // output: the call works out effMaterial from colour and material and writes it back.
  ASSERT_EQ(CutBuiltBody(body, recs.data(), 1, &unchanged), 0);
  EXPECT_FALSE(unchanged);
  // The count stays at 2 because the result takes the place of the last body instead of being
  // appended after it.
  ASSERT_EQ(GetBodyNum(), 2);
  const ReadMesh m = ReadBody(PrimaryCutSource(), 2);
  EXPECT_EQ(m.body.type, kCutBodyType);
  EXPECT_NEAR(Volume(m), 0.25, 1e-12);
  EXPECT_TRUE(IsClosed(m));
  // Material 0 asks for a material derived from the pen, looked up under the negated colour, here
  // -3 for colour 3.
  EXPECT_EQ(recs[0].effMaterial, FindUMatByGenfrom(-3)) << "a pen-coloured material for material 0";
  EXPECT_NEAR(Volume(ReadBody(PrimaryCutSource(), 1)), 1.0, 1e-12) << "the body before is untouched";
  // A list that removes the body drops it with its attribute set.
  recs[0] = Plane(0, 0, 1, -1);
  ASSERT_EQ(CutBuiltBody(2, recs.data(), 1, &unchanged), 0);
  EXPECT_EQ(GetBodyNum(), 1);
  // The attribute set has to go together with its body; one left behind would make this count 2.
  EXPECT_EQ(GetVocaNum(), 1);
}

TEST_F(Dispatch, AShadowBodyBeyondTheLimitGetsNoCapAndStaysAShadow) {
  Mesh box = BoxMesh(0, 0, 0, 1, 1, 1);
  box.type = kShadowBodyType;
  const int32_t body = AddMesh(box);
  SetSecondaryArrays(true);
  std::vector<CutRec> recs;
  recs.push_back(Plane(0, 0, 1, 0.5));
  bool unchanged = true;
  // The record count is 1 but the limit after it is 0, so this record lies past the limit. The
  // shadow body is still cut by it, but no face closes the opening, and status bit 0x0001 must
  // come out clear.
  ASSERT_EQ(CutModelBody(body, false, false, true, 1, 0, recs.data(), &unchanged), 0);
  const ReadMesh m = ReadBody(kCurrent, 1);
  EXPECT_EQ(m.body.type, kShadowBodyType);
  for (const ModelPgon& p : m.pgons) EXPECT_NE(p.status & 0x0030, 0x0030) << "no cap";
  EXPECT_EQ(m.body.status & 0x0001, 0);
}

TEST_F(Dispatch, ColourCutFacesGivesTheCapsTheRecordsMaterial) {
  const int32_t body = AddMesh(BoxMesh(0, 0, 0, 1, 1, 1));
  SetSecondaryArrays(true);
  std::vector<CutRec> recs;
  recs.push_back(Plane(0, 0, 1, 0.5));
  bool unchanged = true;
  ASSERT_EQ(CutModelBody(body, false, false, true, 1, 1, recs.data(), &unchanged), 0);
  // Changed after the cut, which used material 6 and colour 4. The values 11 and 12 can therefore
  // reach the faces and edges only through ColourCutFaces, which recolours the current arrays in
  // place.
  recs[0].effMaterial = 11;
  recs[0].colour = 12;
  ColourCutFaces(1, 1, recs.data());
  const ReadMesh m = ReadBody(kCurrent, 1);
  int recoloured = 0;
  for (const ModelPgon& p : m.pgons) {
    if ((p.status & 0x1000) != 0) {
      EXPECT_EQ(p.iumat, 11);
      recoloured++;
    }
  }
  // Guards the loop above, whose check would pass silently if no polygon carried the 0x1000 mark.
  EXPECT_EQ(recoloured, 1);
  for (const ModelEdge& e : m.edges) {
    if ((e.status & 0x1000) != 0) {
      EXPECT_EQ(e.color, 12);
    }
  }
}

TEST(CutFaces, PointsAndNormalsOnTheFacesOfARecord) {
  CutRec plane;
  InitCutRec(&plane, 0, 0, 1, 0);
  // A value no face has, so that the -1 below proves the call writes the index on a miss too.
  int16_t face = 9;
  EXPECT_FALSE(PointOnCutFace(plane, &face, 0, 0, 0.00002)) << "0.00002 beyond is off the face";
  EXPECT_EQ(face, -1);
  EXPECT_TRUE(PointOnCutFace(plane, &face, 0, 0, 0.000019));
  EXPECT_EQ(face, 0);
  // The vector is three units long and points against the plane's normal, so neither unit length
  // nor the same sense is required.
  EXPECT_TRUE(NormalAlongCutFace(plane, 0, 0, 0, -3));
  EXPECT_FALSE(NormalAlongCutFace(plane, 0, 0, 1, 1));
  EXPECT_FALSE(NormalAlongCutFace(plane, 1, 1, 0, 0)) << "a half-space has no second face";
  EXPECT_FALSE(NormalAlongCutFace(plane, 0, 0, 0, 0.001)) << "too short a vector";
  CutRec slab;
  InitBoundedCutRec(&slab, 0, 0, 1, 0, 0, 0, 1, 0, 0, 2);
  struct Case {
    Coord3D p;
    int16_t face;
  };
  // The slab fills z above 0 for x from 0 to 2. Face 0 is z = 0, face 1 is x = 0 and face 2 is x =
  // 2. The point (3, 0, 0) lies on the main plane but past the depth, and (1, 0, 1) lies in the
  // interior, so both give -1.
  for (const Case& c : {Case{{1, 0, 0}, 0}, Case{{0, 0, 1}, 1}, Case{{2, 0, 1}, 2}, Case{{3, 0, 0}, -1},
                        Case{{1, 0, 1}, -1}}) {
    PointOnCutFace(slab, &face, c.p.x, c.p.y, c.p.z);
    EXPECT_EQ(face, c.face) << c.p.x << " " << c.p.z;
  }
  EXPECT_TRUE(NormalAlongCutFace(slab, 2, -1, 0, 0));
  CutRec open;
  InitOpenBoundedCutRec(&open, 0, 0, 1, 0, 0, 0, 1, 0, 0);
  EXPECT_FALSE(NormalAlongCutFace(open, 2, -1, 0, 0)) << "no far side";
}

TEST_F(Dispatch, ABodyOfAnotherStoreIsCutIntoTheAreaRecordAfterRecord) {
  // The primary arrays stand for the other store: the body there stays as it was.
  const int32_t body = AddMesh(BoxMesh(0, 0, 0, 1, 1, 1));
  struct Case {
    const char* name;
    std::vector<double> planes;  // a, b, c, d of each record
    int16_t result;
    double volume;
    int caps;
  };
  // A later record can overturn an earlier result: z = 0.5 stores a half, then z = -1 removes it,
  // and the answer is kCutRemoved. In the last case z = 0.75 misses the box already shortened to
  // 0.5, so the first result stands with its single cap.
  const Case cases[] = {
      {"touching from the kept side", {0, 0, 1, 1}, kCutUnchanged, 0, 0},
      {"beyond the first plane", {0, 0, 1, 0.5, 0, 0, 1, -1}, kCutRemoved, 0, 0},
      {"two planes", {0, 0, 1, 0.5, 1, 0, 0, 0.5}, kCutStored, 0.25, 2},
      {"the second plane leaves it", {0, 0, 1, 0.5, 0, 0, 1, 0.75}, kCutStored, 0.5, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<CutRec> recs;
    for (size_t i = 0; i + 3 < c.planes.size(); i += 4)
      recs.push_back(Plane(c.planes[i], c.planes[i + 1], c.planes[i + 2], c.planes[i + 3]));
    // Every case begins and frees its own area, so no body from an earlier case is left when
    // GetStaticBodyNum() picks the last body as the result.
    ASSERT_EQ(InitBuildArea(), 0);
    const int16_t r = CutBodyIntoArea(PrimaryCutSource(), body, recs.data(), static_cast<int32_t>(recs.size()));
    EXPECT_EQ(r, c.result);
    if (r == kCutStored) {
      const ReadMesh m = ReadBody(StaticCutSource(), GetStaticBodyNum());
      EXPECT_TRUE(IsClosed(m));
      EXPECT_NEAR(Volume(m), c.volume, 1e-9);
      // New faces take the record's colour and effective material.
      int caps = 0;
      for (const ModelPgon& pg : m.pgons) {
        if ((pg.status & 0x1000) == 0) continue;
        caps++;
        EXPECT_EQ(pg.iumat, 6);
      }
      EXPECT_EQ(caps, c.caps);
      for (const ModelEdge& e : m.edges) {
        if ((e.status & 0x1000) != 0) { EXPECT_EQ(e.color, 4); }
      }
    }
    FreeBuildArea();
    EXPECT_NEAR(Volume(ReadBody(PrimaryCutSource(), body)), 1.0, 1e-12);
  }
  // Without a begun area nothing is cut.
  std::vector<CutRec> one;
  one.push_back(Plane(0, 0, 1, 0.5));
  EXPECT_EQ(CutBodyIntoArea(PrimaryCutSource(), body, one.data(), 1), -1111);
}

}  // namespace

}  // namespace cut_dispatch_test
