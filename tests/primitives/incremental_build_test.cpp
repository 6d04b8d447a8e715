// Incremental builds of the plan window's 3D model through the real build driver and the real change
// log: a build with nothing changed converts nothing and keeps the model; after a wall moved, the
// build keeps the bodies of every other element where they were, drops and makes again only the
// moved wall's and the crossed walls' bodies, and the model it gives equals one built from scratch,
// body by body; another 3D filter, a stopped log or an element gone unlogged build anew.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "M/store/body_build.h"
#include "M/store/body_measure.h"
#include "M/store/model_arrays.h"
#include "M/store/model_store.h"
#include "addons/elem_change_log.h"
#include "base/user_break.h"
#include "database/element_tables.h"
#include "database/record_layouts.h"
#include "library/lib_part_data.h"
#include "library/loaded_lib.h"
#include "primitives/model_build_driver.h"
#include "primitives/model_prims.h"
#include "primitives/prim_driver.h"
#include "support/cur_win_rig.h"
#include "support/stories_fixture.h"
#include "support/test_library.h"

namespace incremental_build_test {

namespace {

tb::WindowPtr gPlanWindow = nullptr;

// One living body as an element's part of the model.
struct BodySig {
  int16_t kind;
  int32_t pgons, edges, verts;
  double volume;
  bool operator<(const BodySig& o) const {
    if (kind != o.kind) return kind < o.kind;
    if (pgons != o.pgons) return pgons < o.pgons;
    if (edges != o.edges) return edges < o.edges;
    if (verts != o.verts) return verts < o.verts;
    return volume < o.volume;
  }
};

int32_t Count(int32_t first, int32_t last) { return first > 0 && last >= first ? last - first + 1 : 0; }

// The living bodies by the unique id of the element that made them, each element's sorted.
std::map<int32_t, std::vector<BodySig>> ModelByElement() {
  std::map<int32_t, std::vector<BodySig>> out;
  for (int32_t i = 1; i <= GetBodyNum(); ++i) {
    ModelBody* b = nullptr;
    const ModelBody body = *GetBody(&b, i);
    if ((body.status & kBodyDeleted) != 0) continue;
    int16_t kind = 0;
    int32_t key = 0;
    EXPECT_EQ(m3d::GetBodyElem(i, &kind, &key), 0) << "body " << i << " has no readable attribute set";
    double area = 0, volume = 0;
    m3d::BodySurfaceVolume(i, &area, &volume);
    out[key].push_back(BodySig{kind, Count(body.pgonFirst, body.pgonLast), Count(body.edgeFirst, body.edgeLast),
                               Count(body.vertFirst, body.vertLast), volume});
  }
  for (auto& [key, bodies] : out) std::sort(bodies.begin(), bodies.end());
  return out;
}

// The living bodies' indexes by element.
std::map<int32_t, std::vector<int32_t>> BodyIndexesByElement() {
  std::map<int32_t, std::vector<int32_t>> out;
  for (int32_t i = 1; i <= GetBodyNum(); ++i) {
    ModelBody* b = nullptr;
    if ((GetBody(&b, i)->status & kBodyDeleted) != 0) continue;
    int16_t kind = 0;
    int32_t key = 0;
    if (m3d::GetBodyElem(i, &kind, &key) == 0) out[key].push_back(i);
  }
  return out;
}

void ExpectSameModel(const std::map<int32_t, std::vector<BodySig>>& got,
                     const std::map<int32_t, std::vector<BodySig>>& want) {
  ASSERT_EQ(got.size(), want.size()) << "elements with bodies";
  for (const auto& [key, bodies] : want) {
    const auto it = got.find(key);
    ASSERT_NE(it, got.end()) << "element " << key << " has no bodies";
    ASSERT_EQ(it->second.size(), bodies.size()) << "bodies of element " << key;
    for (size_t k = 0; k < bodies.size(); ++k) {
      const BodySig& a = it->second[k];
      const BodySig& b = bodies[k];
      EXPECT_EQ(a.kind, b.kind) << key;
      EXPECT_EQ(a.pgons, b.pgons) << key;
      EXPECT_EQ(a.edges, b.edges) << key;
      EXPECT_EQ(a.verts, b.verts) << key;
      EXPECT_NEAR(a.volume, b.volume, 1e-9) << key;
    }
  }
}

class IncrementalBuild : public StoriesFixture {
 protected:
  void SetUp() override {
    StoriesFixture::SetUp();
    ResetPrimDriver();
    ResetFilter3D();
    SetElemConverters(nullptr);
    ClearInterrupted();
    MakeStories(0, 0);
    ResetModel3D();
    SetModelChangeLogHooks(
        ModelChangeLogHooks{GetChangeLogMode, ResetChangeLog, IsElemChangedSince, DropChangedBodies, RecheckChangeLog});
    ResetChangeLog(true);
    gPlanWindow = plan_.Use(20, false);
  }
  void TearDown() override {
    StopChangeLog();
    SetModelChangeLogHooks(ModelChangeLogHooks{});
    ResetPrimDriver();
    ResetFilter3D();
    plan_.Drop();
    gPlanWindow = nullptr;
    ResetModel3D();
    StoriesFixture::TearDown();
  }

  static int32_t Node(Coord at) {
    const int32_t n = AddRecord(kNodeType, 1);
    R<::Node>(kNodeType, n)->pos = at;
    return n;
  }
  static void PlaceWall(int32_t w, Coord a, Coord b) {
    ::Wall* wall = R<::Wall>(kWallType, w);
    R<::Node>(kNodeType, wall->begNode)->pos = a;
    R<::Node>(kNodeType, wall->endNode)->pos = b;
    const double len = std::hypot(b.x - a.x, b.y - a.y);
    wall->dirX = (b.x - a.x) / len;
    wall->dirY = (b.y - a.y) / len;
  }
  static int32_t Wall(Coord a, Coord b, int32_t unId) {
    const int32_t w = AddRecord(kWallType, 1);
    ::Wall* wall = R<::Wall>(kWallType, w);
    wall->begNode = Node(a);
    wall->endNode = Node(b);
    wall->thick = 0.3;
    wall->height = 3.0;
    wall->head.unId = unId;
    PlaceWall(w, a, b);
    return w;
  }
  // An opening of the test library's part (door 1, window 2) at pos along the wall, first in its chain.
  static int32_t Opening(int32_t wall, int16_t kind, double pos, int32_t libInd, int32_t unId) {
    const ElemTypeCode type = kind == 1 ? kDoorType : kWindType;
    const int32_t o = AddRecord(type, 1);
    Wind* op = R<Wind>(type, o);
    op->kind = static_cast<uint8_t>(kind);
    op->pos = pos;
    op->width = 0.9;
    op->height = kind == 1 ? 2.1 : 1.2;
    op->sillHeight = kind == 1 ? 0.0 : 0.9;
    op->libInd = libInd;
    op->head.unId = unId;
    op->ownerLink = -wall;
    (kind == 1 ? R<::Wall>(kWallType, wall)->firstDoor : R<::Wall>(kWallType, wall)->firstWind) = o;
    return o;
  }
  static int32_t Object(Coord at, int32_t libInd, int32_t unId) {
    const int32_t s = AddOn(kSymbType, 0);
    Symb* sym = R<Symb>(kSymbType, s);
    sym->kind = 3;
    sym->libInd = libInd;
    sym->pos = at;
    sym->sizeX = sym->sizeY = 1.0;
    sym->head.unId = unId;
    return s;
  }

  // Walls 1..60 side by side along x (3 m apart, none touching another); a door in walls 1 and 2;
  // wall 61 across walls 1 and 2 with a window; wall 62 alone; two objects. The openings' holes are
  // cut from their parts' sizes; the parts' 3D scripts do not run in a unit test (no bodies).
  void MakePlan() {
    ASSERT_EQ(LoadCommittedTestLibrary(), 4);
    for (int32_t part = 1; part <= 4; ++part) ASSERT_EQ(LoadLibPartData(part), 0);
    const int32_t door = LoadedPartOfKind(1), window = LoadedPartOfKind(2), table = LoadedPartOfKind(3);
    ASSERT_GT(door, 0);
    ASSERT_GT(window, 0);
    ASSERT_GT(table, 0);
    for (int32_t i = 0; i < 60; ++i) Wall({0, 3.0 * i}, {6, 3.0 * i}, 100 + i);
    Opening(1, 1, 1.0, door, 1001);
    Opening(2, 1, 1.0, door, 1002);
    crossing_ = Wall({3, -1}, {3, 4}, 200);
    Opening(crossing_, 2, 2.5, window, 1003);
    Wall({20, 0}, {20, 6}, 201);
    Object({10, 1}, table, 2001);
    Object({10, 7}, table, 2002);
  }
  // A pass of the plan window's model (the add-on service's build into a given window, which keeps
  // the model's bodies as the change log allows).
  void Build() {
    ASSERT_EQ(BuildPlanWinModelPrims(gPlanWindow, 0), gPlanWindow);
    ASSERT_EQ(gPrimAbort, 0);
  }
  CurWinRig plan_;
  int32_t crossing_ = 0;
};

// With nothing changed since the model was built, a build converts nothing and keeps every body.
TEST_F(IncrementalBuild, NothingChangedKeepsTheWholeModel) {
  MakePlan();
  Build();
  EXPECT_TRUE(IsChangeLogRunning()) << "the first build starts the log";
  EXPECT_EQ(GetPrimBuildStats().walls, 62) << "the first build is a full one";
  const int32_t bodies = GetBodyNum();
  const auto before = BodyIndexesByElement();
  ASSERT_EQ(before.size(), 62u) << "every wall has its body";

  Build();
  EXPECT_EQ(GetPrimBuildStats().walls, 0);
  EXPECT_EQ(GetPrimBuildStats().libParts, 0);
  EXPECT_EQ(GetBodyNum(), bodies);
  EXPECT_EQ(BodyIndexesByElement(), before);
}

// A moved wall: its body and those of the walls it crosses (with their doors' holes) are made again
// at the end of the model; every other element keeps its bodies where they were; the model equals a full build.
TEST_F(IncrementalBuild, AMovedWallIsMadeAgainAndTheModelEqualsAFullBuild) {
  MakePlan();
  Build();
  const auto before = BodyIndexesByElement();
  const int32_t bodiesBefore = GetBodyNum();

  PlaceWall(crossing_, {4, -1}, {4, 4});
  ASSERT_EQ(LogModelChange(crossing_, kWallType, 0, true, 0), 0);
  EXPECT_EQ(GetChangeLogMode(), kChangeLogIncremental);
  Build();
  EXPECT_EQ(GetPrimBuildStats().walls, 3) << "the moved wall and the two it crosses";
  const auto after = BodyIndexesByElement();
  const std::vector<int32_t> remade = {100, 101, 200};
  for (const auto& [key, indexes] : before) {
    const bool isRemade = std::find(remade.begin(), remade.end(), key) != remade.end();
    ASSERT_EQ(after.count(key), 1u) << key;
    if (isRemade) {
      for (int32_t i : after.at(key)) EXPECT_GT(i, bodiesBefore) << "element " << key << " made again";
    } else {
      EXPECT_EQ(after.at(key), indexes) << "element " << key << " keeps its bodies";
    }
  }
  const auto incremental = ModelByElement();

  StopChangeLog();
  Build();
  EXPECT_EQ(GetPrimBuildStats().walls, 62) << "a stopped log forces a full build";
  ExpectSameModel(incremental, ModelByElement());
}

// The moved wall's bodies sit where the wall is now: its box lies about x = 4, none about x = 3.
TEST_F(IncrementalBuild, TheRemadeWallLiesWhereItIsNow) {
  MakePlan();
  Build();
  PlaceWall(crossing_, {4, -1}, {4, 4});
  ASSERT_EQ(LogModelChange(crossing_, kWallType, 0, true, 0), 0);
  Build();
  int32_t walls = 0;
  for (int32_t i = 1; i <= GetBodyNum(); ++i) {
    ModelBody* b = nullptr;
    const ModelBody body = *GetBody(&b, i);
    int16_t kind = 0;
    int32_t key = 0;
    if ((body.status & kBodyDeleted) != 0 || m3d::GetBodyElem(i, &kind, &key) != 0 || key != 200) continue;
    ++walls;
    EXPECT_NEAR(0.5 * (body.box[0] + body.box[3]), 4.0, 0.2) << "body " << i;
  }
  EXPECT_EQ(walls, 1);
}

// A build that may not keep the model: after a change of the 3D filter, or when the log was stopped,
// every element is converted again.
TEST_F(IncrementalBuild, AnotherFilterOrAStoppedLogBuildsAnew) {
  MakePlan();
  Build();
  Filter3DRec().slabs = 0;
  Build();
  EXPECT_EQ(GetPrimBuildStats().walls, 62) << "another 3D filter";
  Build();
  EXPECT_EQ(GetPrimBuildStats().walls, 0) << "the same filter again";
  StopChangeLog();
  Build();
  EXPECT_EQ(GetPrimBuildStats().walls, 62) << "a stopped log";
}

// An element whose bodies the model keeps and that is gone without a logged change (its record
// dead) cannot be built on: the build is a full one.
TEST_F(IncrementalBuild, AnElementGoneUnloggedForcesAFullBuild) {
  MakePlan();
  Build();
  GetElemRec(kWallType, 62)->state = 0;
  Build();
  EXPECT_EQ(GetPrimBuildStats().walls, 61);
  for (const auto& [key, indexes] : BodyIndexesByElement()) EXPECT_NE(key, 201) << "the dead wall's bodies went";
}

}  // namespace

}  // namespace incremental_build_test
