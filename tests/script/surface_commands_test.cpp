// The surface commands (FPRISM_, PYRAMID, RULED, REVOLVE, SWEEP, TUBE, MESH, COONS) run end to end
// into the model through their generators: the command checks and turns the point lists (clockwise
// outlines, holes, closing points), the generator builds the body and the run stores it closed and
// outward; a refused shape stores nothing and is the statement's error.
#include <cmath>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "M/store/body_measure.h"
#include "M/store/model_arrays.h"
#include "compile_fixture.h"
#include "script/interp_state.h"
#include "scripthost/body_builder.h"
#include "scripthost/body_check.h"
#include "support/recording_host.h"

namespace surface_commands_test {

namespace {

class SurfaceCommandsTest : public CompileTest {
 protected:
  void SetUp() override {
    CompileTest::SetUp();
    ResetModel3D();
  }
  void TearDown() override {
    ResetModel3D();
    CompileTest::TearDown();
  }
  int16_t Run(const std::string& text) {
    ResetModel3D();
    MakeRecordingEnv(&env_, kScript3D);
    FillBody3DSlots(&env_.callbacks);
    return RunText(text + "\n");
  }
};

int32_t Count(int32_t first, int32_t last) { return first == 0 ? 0 : last - first + 1; }

// Volume of a stored body by the divergence theorem: each face is fanned from its first point A,
// each oriented edge P to Q adding the tetrahedron (origin, A, P, Q); positive when the faces look out.
double Volume(const ModelBody& b) {
  auto point = [&](int32_t r, bool head) {
    ModelEdge* e;
    GetEdge(&e, b.edgeFirst + std::abs(r) - 1);
    ModelVert* v;
    return *GetVert(&v, b.vertFirst + ((r > 0) == head ? e->v2 : e->v1));
  };
  double vol = 0;
  for (int32_t p = b.pgonFirst; p <= b.pgonLast && b.pgonFirst != 0; p++) {
    ModelPgon* pg;
    const ModelPgon g = *GetPgon(&pg, p);
    int32_t* pe;
    const ModelVert A = point(*GetPedg(&pe, b.pedgFirst + g.pedgFirst), false);
    for (int32_t j = g.pedgFirst; j <= g.pedgLast; j++) {
      const int32_t r = *GetPedg(&pe, b.pedgFirst + j);
      if (r == 0) continue;
      const ModelVert P = point(r, false), Q = point(r, true);
      vol += (A.x * (P.y * Q.z - P.z * Q.y) + A.y * (P.z * Q.x - P.x * Q.z) + A.z * (P.x * Q.y - P.y * Q.x)) / 6;
    }
  }
  return vol;
}

TEST_F(SurfaceCommandsTest, CommandsStoreClosedOutwardBodies) {
  struct Case {
    const char* script;
    int16_t type;
    double volume;
  };
  const double frustum = 0.2 / 3 * (4 + 1.6 * 1.6 + 2 * 1.6);
  const Case cases[] = {
      {"FPRISM_ 1, 2, 3, 4, 4, 1, 45, 0.2, 0,0,0, 2,0,0, 2,2,0, 0,2,0", 5419, 4 * 0.8 + frustum},
      // Given clockwise and closed: the check turns it round and drops the repeated point.
      {"FPRISM_ 1, 2, 3, 4, 5, 1, 45, 0.2, 0,0,0, 0,2,0, 2,2,0, 2,0,0, 0,0,0", 5419, 4 * 0.8 + frustum},
      // An outline with a hole, each ending with a point that repeats its start.
      {"FPRISM_ 1, 2, 3, 4, 10, 1, 45, 0.2, 0,0,0, 4,0,0, 4,4,0, 0,4,0, 0,0,-1, "
       "1,1,0, 3,1,0, 3,3,0, 1,3,0, 1,1,-1",
       5419, 0.8 * 12 + 0.2 / 3 * (16 + 3.6 * 3.6 + 4 * 3.6) - 0.2 / 3 * (4 + 2.4 * 2.4 + 2 * 2.4)},
      {"PYRAMID 4, 3, 5, -1,-1,0, 1,-1,0, 1,1,0, -1,1,0", 5300, 4},
      {"PYRAMID 4, 3, 5, -1,-1,0, -1,1,0, 1,1,0, 1,-1,0", 5300, 4},
      {"RULED 5, 3, 0,0,0, 1,0,0, 1,1,0, 0,1,0, 0,0,0, 0,0,2, 1,0,2, 1,1,2, 0,1,2, 0,0,2", 6500, 2},
      // A clockwise planar curve is turned round and the space curve paired backwards.
      {"RULED 5, 3, 0,0,0, 0,1,0, 1,1,0, 1,0,0, 0,0,0, 0,0,2, 0,1,2, 1,1,2, 1,0,2, 0,0,2", 6500, 2},
      // A cylinder of radius 1 and length 1 with both disks: the 12-gon's area.
      {"RESOL 12\nREVOLVE 2, 360, 3, 1,1,0, 0,1,0", 5112, 3},
      {"SWEEP 4, 2, 0, 1, 3, 0,0,0, 1,0,0, 1,1,0, 0,1,0, 0,0,0, 0,0,2", 6100, 2},
      // A square tube round a right angle: the profile's area times the centre line's length.
      {"TUBE 4, 5, 3, -0.5,-0.5,0, 0.5,-0.5,0, 0.5,0.5,0, -0.5,0.5,0, -1,0,0,0, 0,0,0,0, 1,0,0,0, 1,1,0,0, 1,2,0,0",
       6200, 2},
      // A 3 x 2 height field over 2 x 1 closed by its base and sides; cells split on their diagonals.
      {"MESH 2, 1, 3, 2, 5, 1,2,1, 1.5,3,1", 7100, (1 + 2 + 3) / 6.0 + (1 + 3 + 1.5) / 6.0 + (2 + 1 + 1) / 6.0 + (2 + 1 + 3) / 6.0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.script);
    ASSERT_EQ(Run(c.script), 0);
    EXPECT_TRUE(CallsOf("PutWarning").empty());
    EXPECT_TRUE(CallsOf("PutError").empty());
    ASSERT_EQ(GetBodyNum(), 1);
    ModelBody* pb;
    const ModelBody b = *GetBody(&pb, 1);
    EXPECT_EQ(b.type, c.type);
    EXPECT_NE(b.status & 0x0001, 0);  // closed
    EXPECT_GT(Count(b.pgonFirst, b.pgonLast), 0);
    EXPECT_NEAR(Volume(b), c.volume, 1e-9);
    // The store's measurement (faces with holes and concave outlines split into pieces) agrees.
    double area = 0.0, volume = 0.0;
    EXPECT_EQ(m3d::BodySurfaceVolume(1, &area, &volume), 0);
    EXPECT_NEAR(volume, c.volume, 1e-9);
    EXPECT_GT(area, 0.0);
    char text[kBodyCheckTextSize];
    EXPECT_NE(CheckBody(1, HostGetIndStr, text), -1111) << text;
  }
}

TEST_F(SurfaceCommandsTest, CoonsPatchIsAnOpenSurface) {
  ASSERT_EQ(Run("COONS 2, 3, 0, 0,0,0, 0,1,0, 1,0,0, 1,1,0, 0,0,0, 0.5,0,0.5, 1,0,0, 0,1,0, 0.5,1,0.5, 1,1,0"), 0);
  EXPECT_TRUE(CallsOf("PutWarning").empty());
  ASSERT_EQ(GetBodyNum(), 1);
  ModelBody* pb;
  const ModelBody b = *GetBody(&pb, 1);
  EXPECT_EQ(b.type, 7200);
  EXPECT_EQ(b.status & 0x0001, 0);
  // Six points of the patch and the box's z-end, which no point of the patch is.
  EXPECT_EQ(Count(b.vertFirst, b.vertLast), 7);
  EXPECT_EQ(Count(b.pgonFirst, b.pgonLast), 4);
}

TEST_F(SurfaceCommandsTest, RefusedShapeIsTheStatementsErrorAndEndsTheRun) {
  const char* commands[] = {
      "FPRISM_ 1, 2, 3, 4, 4, 1, 10, 0.9, 0,0,0, 2,0,0, 2,2,0, 0,2,0",  // the bevel meets itself
      "FPRISM_ 1, 2, 3, 4, 4, 1, 45, 2, 0,0,0, 2,0,0, 2,2,0, 0,2,0",    // bevel above the thickness
      "REVOLVE 2, 0, 0, 0,1,0, 1,1,0",                                   // turned by no angle
  };
  for (const char* c : commands) {
    SCOPED_TRACE(c);
    EXPECT_EQ(Run(std::string("A = 1\n\n") + c + "\nBLOCK 1, 1, 1"), -1111);
    EXPECT_EQ(GetQZLErrRec()->code, -1002);
    const std::vector<HostCall> e = CallsOf("PutError");
    ASSERT_EQ(e.size(), 1u);
    EXPECT_EQ(e[0].text, MessageText(-1002));
    EXPECT_FALSE(e[0].text.empty());
    EXPECT_EQ(e[0].first, 3);
    EXPECT_EQ(e[0].last, 3);
    // Nothing of the refused shape is stored and the BLOCK after it never ran.
    EXPECT_EQ(GetBodyNum(), 0);
  }
}

}  // namespace

}  // namespace surface_commands_test
