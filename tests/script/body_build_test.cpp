// 3D scripts through the graphic command executor into the body builder and the model arrays: bodies
// described item by item and made by BLOCK, stored and checked; bad indices and counts refused.
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "M/store/model_arrays.h"
#include "base/cursors.h"
#include "base/memory_blocks.h"
#include "base/user_break.h"
#include "platform/toolbox/events.h"
#include "platform/toolbox/misc.h"
#include "shell/main_loop.h"
#include "compile_fixture.h"
#include "script/interp_state.h"
#include "script/interpreter.h"
#include "script/messages.h"
#include "script/run_block.h"
#include "scripthost/body_builder.h"
#include "support/recording_host.h"

namespace body_build_test {

namespace {

std::vector<std::string> gSunk;
void Sink(const char* text) { gSunk.emplace_back(text); }

class BodyBuildTest : public CompileTest {
 protected:
  void SetUp() override {
    CompileTest::SetUp();
    ResetModel3D();
    gSunk.clear();
    SetBuildMsgProcs(HostGetIndStr, Sink);
  }
  void TearDown() override {
    ClearBuildMsgProcs();
    ResetModel3D();
    CompileTest::TearDown();
  }
  int16_t Run(const std::string& text, int32_t bodyLimit = 0) {
    MakeRecordingEnv(&env_, kScript3D);
    FillBody3DSlots(&env_.callbacks);
    env_.BodyLimit = bodyLimit;
    return RunText(text);
  }
  static std::string Warning(int16_t id) { return MessageText(id); }
  static ModelBody Body(int32_t i) {
    ModelBody* b;
    return *GetBody(&b, i);
  }
};

int32_t Count(int32_t first, int32_t last) { return last - first + 1; }

// The vertices of body i, in order.
std::vector<ModelVert> Verts(const ModelBody& b) {
  std::vector<ModelVert> out;
  for (int32_t i = b.vertFirst; i <= b.vertLast; i++) {
    ModelVert* v;
    out.push_back(*GetVert(&v, i));
  }
  return out;
}

// For every polygon: its normal (sign applied) points away from the body's centre, and the edges of its
// outline chain around it counter-clockwise.
// A point inside the body is given, or the centre of its box is taken.
void ExpectOutwardFaces(const ModelBody& b, const double* inside = nullptr) {
  std::vector<ModelVert> vs = Verts(b);
  const double boxCentre[3] = {(b.box[0] + b.box[3]) / 2, (b.box[1] + b.box[4]) / 2, (b.box[2] + b.box[5]) / 2};
  const double* c = inside != nullptr ? inside : boxCentre;
  for (int32_t p = b.pgonFirst; p <= b.pgonLast; p++) {
    ModelPgon* pg;
    const ModelPgon g = *GetPgon(&pg, p);
    ModelVect* n;
    GetVect(&n, b.vectFirst + std::abs(g.ivect) - 1);
    const double s = g.ivect < 0 ? -1 : 1;
    double centre[3] = {0, 0, 0}, newell[3] = {0, 0, 0};
    int32_t k = g.pedgLast - g.pedgFirst + 1;
    for (int32_t j = g.pedgFirst; j <= g.pedgLast; j++) {
      int32_t* pe;
      int32_t ref = *GetPedg(&pe, b.pedgFirst + j);
      ModelEdge* e;
      GetEdge(&e, b.edgeFirst + std::abs(ref) - 1);
      ModelVert a = vs[ref > 0 ? e->v1 : e->v2], z = vs[ref > 0 ? e->v2 : e->v1];
      centre[0] += a.x / k;
      centre[1] += a.y / k;
      centre[2] += a.z / k;
      newell[0] += (a.y - z.y) * (a.z + z.z);
      newell[1] += (a.z - z.z) * (a.x + z.x);
      newell[2] += (a.x - z.x) * (a.y + z.y);
    }
    const double out = s * (n->x * (centre[0] - c[0]) + n->y * (centre[1] - c[1]) + n->z * (centre[2] - c[2]));
    EXPECT_GT(out, 0) << "polygon " << p;
    const double turn = s * (n->x * newell[0] + n->y * newell[1] + n->z * newell[2]);
    EXPECT_GT(turn, 0) << "polygon " << p;
  }
}

const char* const kCubeItems =
    "VERT 0,0,0\nVERT 1,0,0\nVERT 1,1,0\nVERT 0,1,0\n"
    "VERT 0,0,1\nVERT 1,0,1\nVERT 1,1,1\nVERT 0,1,1\n"
    "EDGE 1,2,-1,-1,0\nEDGE 2,3,-1,-1,0\nEDGE 3,4,-1,-1,0\nEDGE 4,1,-1,-1,0\n"
    "EDGE 5,6,-1,-1,0\nEDGE 6,7,-1,-1,0\nEDGE 7,8,-1,-1,0\nEDGE 8,5,-1,-1,0\n"
    "EDGE 1,5,-1,-1,0\nEDGE 2,6,-1,-1,0\nEDGE 3,7,-1,-1,0\nEDGE 4,8,-1,-1,0\n"
    "PGON 4,0,0,-4,-3,-2,-1\nPGON 4,0,0,5,6,7,8\nPGON 4,0,0,1,10,-5,-9\n"
    "PGON 4,0,0,2,11,-6,-10\nPGON 4,0,0,3,12,-7,-11\nPGON 4,0,0,4,9,-8,-12\n";

TEST_F(BodyBuildTest, CubeFromItemsIsStoredClosedAndMoved) {
  ASSERT_EQ(Run(std::string("ADD 10, 20, 30\n") + kCubeItems + "BODY -1\n"), 0);
  ASSERT_EQ(GetBodyNum(), 1);
  const ModelBody b = Body(1);
  EXPECT_EQ(b.status & (kBodyDeleted | 0x0001), 0x0001);
  EXPECT_EQ(Count(b.vertFirst, b.vertLast), 8);
  EXPECT_EQ(Count(b.edgeFirst, b.edgeLast), 12);
  EXPECT_EQ(Count(b.pgonFirst, b.pgonLast), 6);
  EXPECT_EQ(Count(b.pedgFirst, b.pedgLast), 24);
  // Opposite faces share one vector with a negative reference.
  EXPECT_EQ(Count(b.vectFirst, b.vectLast), 3);
  const double box[6] = {10, 20, 30, 11, 21, 31};
  for (int k = 0; k < 6; k++) EXPECT_FLOAT_EQ(b.box[k], box[k]) << k;
  std::vector<ModelVert> vs = Verts(b);
  EXPECT_DOUBLE_EQ(vs[6].x, 11);
  EXPECT_DOUBLE_EQ(vs[6].y, 21);
  EXPECT_DOUBLE_EQ(vs[6].z, 31);
  // Every edge found both of its polygons.
  for (int32_t e = b.edgeFirst; e <= b.edgeLast; e++) {
    ModelEdge* edge;
    GetEdge(&edge, e);
    EXPECT_GE(edge->pgon1, 0);
    EXPECT_GE(edge->pgon2, 0);
    EXPECT_NE(edge->pgon1, edge->pgon2);
  }
  ExpectOutwardFaces(b);
  EXPECT_TRUE(gSunk.empty());
}

TEST_F(BodyBuildTest, BlockUnderTransformationsIsAClosedOutwardBox) {
  struct Case {
    const char* transf;
    double box[6];
  };
  const Case cases[] = {
      {"", {0, 0, 0, 2, 3, 4}},
      {"ADD 1, 1, 1\n", {1, 1, 1, 3, 4, 5}},
      {"MULX -1\n", {-2, 0, 0, 0, 3, 4}},
      {"ROTZ 90\n", {-3, 0, 0, 0, 2, 4}},
      {"MUL 2, 1, -1\n", {0, 0, -4, 4, 3, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.transf);
    ResetModel3D();
    ASSERT_EQ(Run(std::string(c.transf) + "BLOCK 2, 3, 4\n"), 0);
    ASSERT_EQ(GetBodyNum(), 1);
    const ModelBody b = Body(1);
    EXPECT_EQ(b.type, 100);
    EXPECT_EQ(b.status & (kBodyDeleted | 0x0001), 0x0001);
    EXPECT_EQ(Count(b.vertFirst, b.vertLast), 8);
    EXPECT_EQ(Count(b.edgeFirst, b.edgeLast), 12);
    EXPECT_EQ(Count(b.pgonFirst, b.pgonLast), 6);
    for (int k = 0; k < 6; k++) EXPECT_NEAR(b.box[k], c.box[k], 1e-6) << k;
    ExpectOutwardFaces(b);
  }
}

TEST_F(BodyBuildTest, BodiesAreSplitByTheFlushRules) {
  struct Case {
    const char* script;
    int32_t bodyLimit;
    std::vector<int16_t> types;
  };
  const Case cases[] = {
      // Primitives are closed into their own body before a generator starts.
      {"VERT 0,0,0\nVERT 1,0,0\nEDGE 1,2,0,0,0\nBLOCK 1,1,1\n", 0, {kBodyTypeUnset, 100}},
      // A closed box and an open face never share a body.
      {"BLOCK 1,1,1\nBLOCK 1,1,0\n", 0, {100, 8700}},
      // Two solids stay in one body unless the per-body switch is on.
      {"BLOCK 1,1,1\nADDX 3\nBLOCK 1,1,1\n", 0, {32767}},
      // BODY closes the body at once.
      {"BLOCK 1,1,1\nBODY 1\nADDX 3\nBLOCK 1,1,1\n", 0, {100, 100}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.script);
    ResetModel3D();
    ASSERT_EQ(Run(c.script, c.bodyLimit), 0);
    std::vector<int16_t> types;
    for (int32_t i = 1; i <= GetBodyNum(); i++) types.push_back(Body(i).type);
    EXPECT_EQ(types, c.types);
  }
}

TEST_F(BodyBuildTest, RepeatedBodySharesTheTopologyButKeepsItsPlace) {
  ASSERT_EQ(Run("BLOCK 1,1,1\nBODY 1\nADDX 5\nBLOCK 1,1,1\n"), 0);
  ASSERT_EQ(GetBodyNum(), 2);
  const ModelBody a = Body(1), b = Body(2);
  EXPECT_EQ(b.status & kBodyRepeats, kBodyRepeats);
  EXPECT_EQ(a.status & 0x3000, 0x3000) << "the earlier body is marked as lending its ranges";
  EXPECT_EQ(b.status & 0x1000, 0);
  EXPECT_EQ(b.edgeFirst, a.edgeFirst);
  EXPECT_EQ(b.pgonFirst, a.pgonFirst);
  EXPECT_EQ(GetEdgeNum(), 12);
  EXPECT_NE(b.vertFirst, a.vertFirst);
  EXPECT_FLOAT_EQ(b.box[0], 5);
  EXPECT_FLOAT_EQ(b.box[3], 6);
}

TEST_F(BodyBuildTest, ItemNumbersCountAgainAfterAnotherCommand) {
  ASSERT_EQ(Run("VERT 9,9,9\nBLOCK 1,1,1\nVERT 7,0,0\nVERT 8,0,0\nEDGE 1,2,0,0,0\n"), 0);
  // The lone vertex, then the box continued by the line.
  ASSERT_EQ(GetBodyNum(), 2);
  const ModelBody b = Body(2);
  ModelEdge* e;
  GetEdge(&e, b.edgeLast);
  std::vector<ModelVert> vs = Verts(b);
  ASSERT_LT(e->v2, static_cast<int32_t>(vs.size()));
  EXPECT_DOUBLE_EQ(vs[e->v1].x, 7);
  EXPECT_DOUBLE_EQ(vs[e->v2].x, 8);
}

TEST_F(BodyBuildTest, BadIndicesGiveWarningsAndAddNothing) {
  struct Case {
    const char* command;
    int16_t warning;
  };
  const Case cases[] = {
      {"EDGE 1, 4, 0, 0, 0", 1018},
      {"EDGE 2, 2, 0, 0, 0", 1018},
      {"EDGE 0, 1, 0, 0, 0", 1018},
      {"EDGE 1, 2147483647, 0, 0, 0", 1018},
      {"EDGE 1, -1e30, 0, 0, 0", 1018},
      {"PGON 3, 0, 0, 1, 2, 4", 1017},
      {"PGON 3, 0, 0, 1, 2, -9", 1017},
      {"PGON 3, 2, 0, 1, 2, 3", 1019},
      {"PGON 3, -1e12, 0, 1, 2, 3", 1019},
  };
  const std::string triangle = "VERT 0,0,0\nVERT 1,0,0\nVERT 0,1,0\nEDGE 1,2,-1,-1,0\nEDGE 2,3,-1,-1,0\n"
                               "EDGE 3,1,-1,-1,0\n";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.command);
    ResetModel3D();
    ASSERT_EQ(Run(triangle + c.command + "\n"), 0);
    std::vector<HostCall> w = CallsOf("PutWarning");
    ASSERT_EQ(w.size(), 1u);
    EXPECT_EQ(w[0].text, Warning(c.warning));
    EXPECT_EQ(w[0].first, 7);
    EXPECT_EQ(GetEdgeNum(), 3);
    EXPECT_EQ(GetPgonNum(), 0);
  }
}

TEST_F(BodyBuildTest, BadCountsStopTheRunWithTheStatementsLines) {
  struct Case {
    const char* command;
    int16_t error;
  };
  const Case cases[] = {
      {"PGON 3, 0, 0, 1, 2", -26},
      {"PGON 3, 0, 0, 1, 2, 3, 1", -27},
      {"PGON -5, 0, 0, 1, 2", -26},
      {"PGON 1e9, 0, 0, 1, 2, 3", -26},
  };
  const std::string triangle = "VERT 0,0,0\nVERT 1,0,0\nVERT 0,1,0\nEDGE 1,2,-1,-1,0\nEDGE 2,3,-1,-1,0\n"
                               "EDGE 3,1,-1,-1,0\n";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.command);
    ResetModel3D();
    EXPECT_NE(Run(triangle + "\n" + c.command + "\nBLOCK 1,1,1\n"), 0);
    EXPECT_EQ(GetQZLErrRec()->code, c.error);
    std::vector<HostCall> e = CallsOf("PutError");
    ASSERT_EQ(e.size(), 1u);
    EXPECT_EQ(e[0].first, 8);
    EXPECT_EQ(e[0].last, 8);
    // The BLOCK after the failure never ran.
    for (int32_t i = 1; i <= GetBodyNum(); i++) EXPECT_NE(Body(i).type, 100);
  }
}

TEST_F(BodyBuildTest, SizesOfBlockAreChecked) {
  struct Case {
    const char* command;
    int16_t warning;
  };
  const Case cases[] = {
      {"BLOCK -1, 1, 1", 1006},
      {"BRICK 0, 0, 0", 1007},
      {"BLOCK 0.000001, 0, 0.000001", 1007},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.command);
    ResetModel3D();
    ASSERT_EQ(Run(std::string(c.command) + "\n"), 0);
    std::vector<HostCall> w = CallsOf("PutWarning");
    ASSERT_EQ(w.size(), 1u);
    EXPECT_EQ(w[0].text, Warning(c.warning));
    EXPECT_EQ(GetBodyNum(), 0);
  }
}

TEST_F(BodyBuildTest, DegenerateBlocksMakeFacesAndLines) {
  struct Case {
    const char* command;
    int16_t type;
    int32_t verts, edges, pgons;
    double normal[3];
  };
  const Case cases[] = {
      {"BLOCK 0, 2, 3", 8700, 4, 4, 1, {-1, 0, 0}},
      {"BLOCK 2, 3, 0", 8700, 4, 4, 1, {0, 0, -1}},
      {"BLOCK 2, 0, 3", 8700, 4, 4, 1, {0, 1, 0}},
      {"BLOCK 2, 0, 0", 8100, 2, 1, 0, {0, 0, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.command);
    ResetModel3D();
    ASSERT_EQ(Run(std::string(c.command) + "\n"), 0);
    ASSERT_EQ(GetBodyNum(), 1);
    const ModelBody b = Body(1);
    EXPECT_EQ(b.type, c.type);
    EXPECT_EQ(b.status & (kBodyDeleted | 0x0001), 0);
    EXPECT_GE(Count(b.vertFirst, b.vertLast), c.verts);
    EXPECT_EQ(Count(b.edgeFirst, b.edgeLast), c.edges);
    EXPECT_EQ(Count(b.pgonFirst, b.pgonLast), c.pgons);
    if (c.pgons == 1) {
      ModelPgon* pg;
      GetPgon(&pg, b.pgonFirst);
      ModelVect* n;
      GetVect(&n, b.vectFirst + std::abs(pg->ivect) - 1);
      const double s = pg->ivect < 0 ? -1 : 1;
      EXPECT_NEAR(s * n->x, c.normal[0], 1e-9);
      EXPECT_NEAR(s * n->y, c.normal[1], 1e-9);
      EXPECT_NEAR(s * n->z, c.normal[2], 1e-9);
    }
  }
}

TEST_F(BodyBuildTest, BodyFailingItsCheckIsDeletedAndTheRunGoesOn) {
  // The first edge claims a second polygon that the body does not have.
  ASSERT_EQ(Run("VERT 0,0,0\nVERT 1,0,0\nVERT 0,1,0\nEDGE 1,2,1,2,0\nEDGE 2,3,-1,0,0\nEDGE 3,1,-1,0,0\n"
                "PGON 3,0,0,1,2,3\nBODY 0\nBLOCK 1,1,1\n"),
            0);
  ASSERT_EQ(GetBodyNum(), 2);
  const ModelBody bad = Body(1);
  EXPECT_EQ(bad.status, kBodyDeleted);
  EXPECT_EQ(bad.type, 30100);
  EXPECT_EQ(Count(bad.vertFirst, bad.vertLast), 0);
  ASSERT_EQ(gSunk.size(), 1u);
  // Message 19 with side 2, polygon 2 and edge 1.
  char format[256];
  ASSERT_TRUE(HostGetIndStr(format, kBodyCheckList, 19));
  char expected[256];
  std::snprintf(expected, sizeof expected, format, 2, 2, 1);
  EXPECT_EQ(gSunk[0], expected);
  EXPECT_EQ(Body(2).type, 100);
  EXPECT_EQ(Body(2).status & kBodyDeleted, 0);
}

TEST_F(BodyBuildTest, CommandsWaitWhileALineChainIsOpen) {
  EXPECT_NE(Run("SFLINE 2\nBLOCK 1,1,1\n"), 0);
  EXPECT_EQ(GetQZLErrRec()->code, -42);
  EXPECT_EQ(GetBodyNum(), 0);
}

TEST_F(BodyBuildTest, CurvedAndFlatGeneratorsMakeTheirItems) {
  struct Case {
    const char* script;
    int16_t type;
    int32_t verts, edges, pgons, vects;
    bool closed;
    double box[6];
  };
  const Case cases[] = {
      {"RESOL 8\nCYLIND 2, 1", 208, 20, 24, 10, 5, true, {-1, -1, 0, 1, 1, 2}},
      {"RESOL 8\nMULZ -1\nCYLIND 2, 1", 208, 20, 24, 10, 5, true, {-1, -1, -2, 1, 1, 0}},
      // Seven sides: the corners at k * 2pi / 7 from the x axis; the coordinate system's point (0, r, 0)
      // is among the vertices.
      {"RESOL 7\nADDZ 1\nCYLIND 1, 2", 207, 18, 21, 9, 8, true,
       {2 * std::cos(6 * M_PI / 7), 2 * std::sin(10 * M_PI / 7), 1, 2, 2, 2}},
      {"RESOL 6\nCIRCLE 1", 8606, 9, 6, 1, 1, false, {-1, -1, 0, 1, 1, 0}},
      {"RESOL 8\nARC 1, 0, 90", 8508, 7, 4, 1, 1, false, {-1, -1, 0, 1, 1, 0}},
      {"RESOL 8\nARC 1, 0, 360", 8608, 11, 8, 1, 1, false, {-1, -1, 0, 1, 1, 0}},
      {"RECT 2, 3", 8700, 4, 4, 1, 1, false, {0, 0, 0, 2, 3, 0}},
      {"RECT_ 2, 3, 0.5, 0.5", 8700, 8, 6, 1, 1, false, {0, 0, 0, 2, 3, 0}},
      {"RECT_ 0, 2, 1, 1", 8300, 2, 1, 0, 0, false, {1, 0, 0, 1, 2, 0}},
      {"RECT 2, 0", 8300, 2, 1, 0, 0, false, {0, 0, 0, 2, 0, 0}},
      {"RESOL 6\nCYLIND 0, 1", 8606, 9, 6, 1, 1, false, {-1, -1, 0, 1, 1, 0}},
      {"CYLIND 1, 0", 8300, 2, 1, 0, 0, false, {0, 0, 0, 0, 0, 1}},
      // Only the line's start is a corner of its box: the flush adds the three axis ends to the body.
      {"LIN_ 1, 2, 3, 4, 5, 6", 8300, 5, 1, 0, 0, false, {1, 2, 3, 4, 5, 6}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.script);
    ResetModel3D();
    ASSERT_EQ(Run(std::string(c.script) + "\n"), 0);
    EXPECT_TRUE(CallsOf("PutWarning").empty());
    ASSERT_EQ(GetBodyNum(), 1);
    const ModelBody b = Body(1);
    EXPECT_EQ(b.type, c.type);
    EXPECT_EQ(b.status & kBodyDeleted, 0);
    EXPECT_EQ((b.status & 0x0001) != 0, c.closed);
    EXPECT_EQ(Count(b.vertFirst, b.vertLast), c.verts);
    EXPECT_EQ(Count(b.edgeFirst, b.edgeLast), c.edges);
    EXPECT_EQ(Count(b.pgonFirst, b.pgonLast), c.pgons);
    EXPECT_EQ(Count(b.vectFirst, b.vectLast), c.vects);
    for (int k = 0; k < 6; k++) EXPECT_NEAR(b.box[k], c.box[k], 1e-5) << k;
    if (c.closed) ExpectOutwardFaces(b);
  }
}

TEST_F(BodyBuildTest, ArcRunsFromItsStartTheShortWayRound) {
  ASSERT_EQ(Run("RESOL 36\nARC 2, 350, 10\n"), 0);
  ASSERT_EQ(GetBodyNum(), 1);
  const ModelBody b = Body(1);
  std::vector<ModelVert> vs = Verts(b);
  // 20 degrees at 36 segments a turn: two segments, three arc points, then the centre.
  ASSERT_GE(vs.size(), 4u);
  EXPECT_EQ(Count(b.edgeFirst, b.edgeLast), 4);
  const double a0 = 350 * M_PI / 180, a2 = 10 * M_PI / 180;
  EXPECT_NEAR(vs[0].x, 2 * std::cos(a0), 1e-9);
  EXPECT_NEAR(vs[0].y, 2 * std::sin(a0), 1e-9);
  EXPECT_NEAR(vs[2].x, 2 * std::cos(a2), 1e-9);
  EXPECT_NEAR(vs[2].y, 2 * std::sin(a2), 1e-9);
  EXPECT_NEAR(vs[3].x, 0, 1e-12);
  EXPECT_NEAR(vs[3].y, 0, 1e-12);
}

TEST_F(BodyBuildTest, NodeCommandsCheckTheirNumbers) {
  struct Case {
    const char* script;
    int32_t warnings;
    int32_t edges;
  };
  const Case cases[] = {
      {"NODE 0,0,0\nNODE 1,0,0\nLINE 1, 2", 0, 1},
      {"NODE 0,0,0\nNODE 1,0,0\nLINE 1.9, 2.9", 0, 1},
      {"NODE 0,0,0\nNODE 1,0,0\nLINE 1, 1", 1, 0},
      {"NODE 0,0,0\nNODE 1,0,0\nLINE 1, 3", 1, 0},
      {"NODE 0,0,0\nNODE 1,0,0\nTETRA 1, 2, 1, 2", 0, 0},
      {"RESOL 6\nCYLIND 0, 0", 1, 0},
      {"CYLIND -1, 1", 1, 0},
      {"CIRCLE 0", 1, 0},
      {"RECT_ 1, 0, 0, 0", 1, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.script);
    ResetModel3D();
    ASSERT_EQ(Run(std::string(c.script) + "\n"), 0);
    EXPECT_EQ(static_cast<int32_t>(CallsOf("PutWarning").size()), c.warnings);
    EXPECT_EQ(GetEdgeNum(), c.edges);
  }
}

TEST_F(BodyBuildTest, SurfaceLineChainGetsItsStatusesAndNormals) {
  ASSERT_EQ(Run("SFLINE 3\nNODE 0,0,0\nNODE 1,0,0\nNODE 1,1,0\nNODE 1,1,1\nLINE 1,2\nLINE 2,3\nLINE 3,4\n"
                "BLOCK 1,1,1\n"),
            0);
  ASSERT_EQ(GetBodyNum(), 2);
  const ModelBody b = Body(1);
  EXPECT_EQ(b.status & kBodyDeleted, 0);
  ASSERT_EQ(Count(b.edgeFirst, b.edgeLast), 3);
  ASSERT_EQ(Count(b.pgonFirst, b.pgonLast), 3);
  const uint16_t statuses[3] = {6, 2, 10};
  for (int32_t e = 0; e < 3; e++) {
    ModelEdge* edge;
    GetEdge(&edge, b.edgeFirst + e);
    EXPECT_EQ(edge->status, statuses[e]) << e;
    EXPECT_EQ(edge->pgon1, e) << e;
    EXPECT_EQ(edge->pgon2, e < 2 ? e + 1 : 0) << e << ": the first polygon closes the chain on the last edge";
    // The carrier polygon's normal is perpendicular to the edge.
    ModelPgon* pg;
    GetPgon(&pg, b.pgonFirst + e);
    EXPECT_LT(pg->pedgLast, pg->pedgFirst);
    ModelVect* n;
    GetVect(&n, b.vectFirst + std::abs(pg->ivect) - 1);
    ModelVert *p, *q;
    const ModelVert a = *GetVert(&p, b.vertFirst + edge->v1), z = *GetVert(&q, b.vertFirst + edge->v2);
    EXPECT_NEAR(n->x * (z.x - a.x) + n->y * (z.y - a.y) + n->z * (z.z - a.z), 0, 1e-9) << e;
  }
  EXPECT_EQ(Body(2).type, 100);
}

TEST_F(BodyBuildTest, VocaRecordGoesWithTheFollowingBodies) {
  ASSERT_EQ(Run("VOCA 9, 9, 9\nBLOCK 1,1,1\nBODY 1\nVOCA 1, 2, 3, 4, 5, 6, 7.9\nADDX 2\nBLOCK 1,1,1\n"), 0);
  ASSERT_EQ(GetBodyNum(), 2);
  ASSERT_EQ(GetVocaNum(), 2);
  ModelVoca* v;
  const ModelVoca first = *GetVoca(&v, 1), second = *GetVoca(&v, 2);
  EXPECT_EQ(first.valueA, 9);
  EXPECT_EQ(first.source, 0);
  EXPECT_EQ(second.valueA, 1);
  EXPECT_EQ(second.elemKey, 3);
  EXPECT_EQ(second.source, 4);
  EXPECT_EQ(second.elemType, 7);
}

TEST_F(BodyBuildTest, WronglyTurnedFaceIsTurnedUnlessTheBodyIsTakenAsClosed) {
  std::string cube = kCubeItems;
  const std::string last = "PGON 4,0,0,4,9,-8,-12\n";
  cube.replace(cube.find(last), last.size(), "PGON 4,0,0,12,8,-9,-4\n");
  // Status given: the orientation pass turns the face, and the body is then closed and sound.
  ASSERT_EQ(Run(cube + "BODY 0\n"), 0);
  ASSERT_EQ(GetBodyNum(), 1);
  EXPECT_EQ(Body(1).status & (kBodyDeleted | 0x0001), 0x0001);
  ExpectOutwardFaces(Body(1));
  EXPECT_TRUE(gSunk.empty());
  // Status computed: the body counts as closed before the pass, which then leaves it, so the check
  // finds the edge used twice in one direction and the body is deleted.
  ResetModel3D();
  gSunk.clear();
  ASSERT_EQ(Run(cube + "BODY -1\n"), 0);
  ASSERT_EQ(GetBodyNum(), 1);
  EXPECT_EQ(Body(1).status, kBodyDeleted);
  ASSERT_EQ(gSunk.size(), 1u);
  // Edge 4 is the first one that both the bottom and the turned face walk backwards.
  char format[256], expected[256];
  ASSERT_TRUE(HostGetIndStr(format, kBodyCheckList, 38));
  std::snprintf(expected, sizeof expected, format, 4);
  EXPECT_EQ(gSunk[0], expected);
}

TEST_F(BodyBuildTest, TrianglesShareTheirEdgesIntoAClosedBody) {
  ASSERT_EQ(Run("NODE 0,0,0\nNODE 1,0,0\nNODE 0,1,0\nNODE 0,0,1\n"
                "TRI 1,3,2\nTRI 1,2,4\nTRI 2,3,4\nTRI 3,1,4\nBODY -1\n"),
            0);
  ASSERT_EQ(GetBodyNum(), 1);
  const ModelBody b = Body(1);
  EXPECT_EQ(b.status & (kBodyDeleted | 0x0001), 0x0001);
  EXPECT_EQ(Count(b.vertFirst, b.vertLast), 4);
  EXPECT_EQ(Count(b.edgeFirst, b.edgeLast), 6);
  EXPECT_EQ(Count(b.pgonFirst, b.pgonLast), 4);
  const double inside[3] = {0.25, 0.25, 0.25};
  ExpectOutwardFaces(b, inside);
  EXPECT_TRUE(gSunk.empty());
}

TEST_F(BodyBuildTest, BadTrianglesAreRefused) {
  // Repeated or missing nodes: a warning and nothing added.
  ASSERT_EQ(Run("NODE 0,0,0\nNODE 1,0,0\nNODE 0,1,0\nTRI 1,1,2\nTRI 1,2,4\n"), 0);
  EXPECT_EQ(CallsOf("PutWarning").size(), 2u);
  EXPECT_EQ(GetEdgeNum(), 0);
  // Three nodes on a line make no triangle: the body is discarded at its flush.
  ResetModel3D();
  EXPECT_NE(Run("NODE 0,0,0\nNODE 1,0,0\nNODE 2,0,0\nTRI 1,2,3\n"), 0);
  EXPECT_EQ(GetBodyNum(), 0);
  EXPECT_EQ(GetVertNum(), 0);
}

TEST_F(BodyBuildTest, CoorReferencesAreChecked) {
  struct Case {
    const char* coor;
    bool accepted;
    int16_t kind;
    int32_t refs[4];
  };
  const Case cases[] = {
      {"COOR 1, 1, 2, 3, 0", true, 1, {1, 2, 3, 0}},
      {"COOR 2, 1, 2, 3, -4", true, 2, {1, 2, 3, -4}},
      {"COOR 2, 1, 2, 3, 0", false, 0, {}},
      {"COOR 1, 1, 2, 9, 0", false, 0, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.coor);
    ResetModel3D();
    ASSERT_EQ(Run(std::string("VERT 0,0,0\nVERT 1,0,0\nVERT 0,1,0\nVERT 0,0,1\n") + c.coor + "\n"), 0);
    EXPECT_EQ(CallsOf("PutWarning").size(), c.accepted ? 0u : 1u);
    ASSERT_EQ(GetBextNum(), 1);
    ModelBext* x;
    const ModelBext bext = *GetBext(&x, 1);
    if (c.accepted) {
      EXPECT_EQ(bext.wrap, c.kind);
      for (int k = 0; k < 4; k++) EXPECT_EQ(bext.coorRef[k], c.refs[k]) << k;
    } else {
      // None given: the flush finds the corners among the vertices.
      EXPECT_EQ(bext.wrap, 99);
      EXPECT_EQ(bext.coorRef[0], 1);
      EXPECT_EQ(bext.coorRef[3], 4);
    }
  }
}

TEST_F(BodyBuildTest, CornersFoundNowhereGetVerticesOfTheBodysOwn) {
  // A tilted triangle: only the minimum corner is one of its vertices, so the flush adds a vertex at
  // each of the three axis ends; they belong to the stored body, where its references name them.
  ASSERT_EQ(Run("VERT 0,0,0\nVERT 1,1,0\nVERT 0,1,1\n"), 0);
  ASSERT_EQ(GetBodyNum(), 1);
  const ModelBody b = Body(1);
  ModelBext* x;
  const ModelBext bext = *GetBext(&x, 1);
  EXPECT_EQ(bext.wrap, 99);
  EXPECT_EQ(bext.coorRef[0], 1);
  EXPECT_EQ(Count(b.vertFirst, b.vertLast), 6) << "three vertices and three added corners";
  EXPECT_EQ(b.vertLast, GetVertNum());
  const double corner[4][3] = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
  for (int k = 1; k < 4; k++) {
    SCOPED_TRACE(k);
    ASSERT_LT(bext.coorRef[k], 0);
    const int32_t at = b.vertFirst - bext.coorRef[k] - 1;
    ASSERT_LE(at, b.vertLast);
    ModelVert* v;
    GetVert(&v, at);
    EXPECT_EQ(v->x, corner[k][0]);
    EXPECT_EQ(v->y, corner[k][1]);
    EXPECT_EQ(v->z, corner[k][2]);
  }
}

TEST_F(BodyBuildTest, PolygonsOfItems) {
  const std::string square = "VERT 0,0,0\nVERT 2,0,0\nVERT 2,2,0\nVERT 0,2,0\nVERT 1.5,0.5,0\n"
                             "EDGE 1,2,-1,0,0\nEDGE 2,3,-1,0,0\nEDGE 3,4,-1,0,0\nEDGE 4,1,-1,0,0\n"
                             "EDGE 3,1,-1,-1,0\nEDGE 3,5,-1,0,0\nEDGE 5,1,-1,0,0\n";
  struct Case {
    const char* pgons;
    int32_t pgons_, vects;
    std::vector<int32_t> pedgCounts;
    std::vector<uint16_t> statuses;
  };
  const Case cases[] = {
      // Too few edges: an empty polygon.
      {"PGON 2, 0, 0, 1, 2", 1, 0, {0}, {0}},
      // Two polygons in one plane share their vector.
      {"PGON 3, 0, 0, 1, 2, 5\nPGON 3, 0, 0, -5, 3, 4", 2, 1, {3, 3}, {0, 0}},
      // A negative status asks for the classification: the dented outline is concave.
      {"PGON 4, 0, -1, 1, 2, 6, 7", 1, 1, {4}, {0x10}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.pgons);
    ResetModel3D();
    ASSERT_EQ(Run(square + c.pgons + "\n"), 0);
    ASSERT_EQ(GetBodyNum(), 1);
    const ModelBody b = Body(1);
    ASSERT_EQ(Count(b.pgonFirst, b.pgonLast), c.pgons_);
    EXPECT_EQ(Count(b.vectFirst, b.vectLast), c.vects);
    for (int32_t p = 0; p < c.pgons_; p++) {
      ModelPgon* pg;
      GetPgon(&pg, b.pgonFirst + p);
      EXPECT_EQ(pg->pedgLast - pg->pedgFirst + 1, c.pedgCounts[p]) << p;
      EXPECT_EQ(pg->status & 0x30, c.statuses[p]) << p;
    }
  }
  // A wire model keeps no polygons.
  ResetModel3D();
  ASSERT_EQ(Run("MODEL WIRE\n" + square + "PGON 3, 0, 0, 1, 2, 5\n"), 0);
  EXPECT_EQ(GetPgonNum(), 0);
  EXPECT_EQ(GetEdgeNum(), 7);
}

TEST_F(BodyBuildTest, WireModelKeepsEdgesOnly) {
  ASSERT_EQ(Run("MODEL WIRE\nBLOCK 1,1,1\n"), 0);
  ASSERT_EQ(GetBodyNum(), 1);
  const ModelBody b = Body(1);
  EXPECT_EQ(Count(b.edgeFirst, b.edgeLast), 12);
  EXPECT_EQ(GetPgonNum(), 0);
  EXPECT_EQ(GetVectNum(), 0);
  ModelEdge* e;
  GetEdge(&e, b.edgeFirst);
  EXPECT_EQ(e->pgon1, -1);
  EXPECT_EQ(e->pgon2, -1);
}

// A flush of a large body polls the user break as the statement loop does: a Command-period posted
// before the run ends the flush of a revolved body of 100 x 360 faces (a few statements, far fewer
// steps than the loop's own poll needs), the run stops with the break error and no body is stored.
// Without the key the same script stores its body.
class FlushBreakTest : public BodyBuildTest {
 protected:
  void SetUp() override {
    BodyBuildTest::SetUp();
    tb::ResetEventQueue();
    ClearUserBreak();
    InitInterruptible();
    SetBreakInterval(0);
  }
  void TearDown() override {
    tb::ResetEventQueue();
    ClearUserBreak();
    InitInterruptible();
    SetBreakInterval(60);
    BodyBuildTest::TearDown();
  }
  static std::string Revolve(int n) {
    std::string text = "RESOL 360\nREVOLVE " + std::to_string(n) + ", 360, 3";
    for (int i = 0; i < n; i++) {
      const double t = 1 - 2.0 * i / (n - 1);
      // One point a line: a statement may run over lines after a comma.
      text += ",\n" + std::to_string(t) + ", " + std::to_string(std::sqrt(1 - t * t) + 0.1) + ", 0";
    }
    return text + "\nBODY -1\n";
  }
};

TEST_F(FlushBreakTest, CommandPeriodEndsALongFlushWithTheBreakError) {
  const std::string script = Revolve(100);
  for (bool posted : {false, true}) {
    SCOPED_TRACE(posted ? "Command-period posted" : "no key");
    ResetModel3D();
    ClearUserBreak();
    InitInterruptible();
    tb::ResetEventQueue();
    if (posted) tb::PostEventRecord(tb::EventRecord{tb::keyDown, '.', tb::TickCount(), {0, 0}, tb::cmdKey});
    BeginInterruptible(true);
    const int16_t r = Run(script);
    EndInterruptible(false);
    if (posted) {
      EXPECT_NE(r, 0);
      EXPECT_EQ(GetQZLErrRec()->code, -2);
      EXPECT_EQ(GetBodyNum(), 0);
      EXPECT_TRUE(IsInterrupted());
    } else {
      EXPECT_EQ(r, 0);
      EXPECT_EQ(GetQZLErrRec()->code, 0);
      EXPECT_EQ(GetBodyNum(), 1);
      EXPECT_GT(Body(1).pgonLast - Body(1).pgonFirst, 100 * 360 / 2);
    }
  }
}

}  // namespace

}  // namespace body_build_test
