// CUTPLANE, CUTPOLY, CUTSHAPE and CUTEND run from memory: the cutting records they leave for the body
// flush (plane, prism, slab), their warnings and counts, and a body cut by the real body builder.
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "M/store/cut_records.h"
#include "M/store/cut_test_bodies.h"
#include "M/store/model_arrays.h"
#include "base/memory_blocks.h"
#include "compile_fixture.h"
#include "script/cut_planes.h"
#include "script/interp_state.h"
#include "script/interpreter.h"
#include "script/part_files.h"
#include "support/script_parts.h"
#include "script/run_block.h"
#include "scripthost/body_builder.h"
#include "scripthost/polygon_check.h"
#include "support/recording_host.h"

namespace cut_commands_test {

namespace {

// What a flush saw of the newest cutting record.
struct SeenRec {
  uint16_t kind;
  double a, b, c, d;
  int32_t outline;
  int16_t colour;
};
std::vector<SeenRec> gSeen;
int32_t gFlushes = 0;

int16_t WatchFlush(BodyBuildState* st, int32_t) {
  gFlushes++;
  if (m3d::CutRec* recs = CutPlaneRecs(st); recs != nullptr) {
    const m3d::CutRec& r = recs[st->cutPlanes.count - 1];
    gSeen.push_back({r.kind, r.a, r.b, r.c, r.d, r.outlineCount, r.colour});
  }
  return 0;
}

struct Prism {
  int32_t n;
  std::vector<Coord3D> points;
  Coord3D dir;
};
std::vector<Prism> gPrisms;

int16_t WatchPrism(int32_t n, const Coord3D* points, double, double, double, double, const Coord3D* dir,
                   int16_t* problem) {
  gPrisms.push_back({n, std::vector<Coord3D>(points, points + n), *dir});
  *problem = 0;
  return 0;
}

class CutCommandsTest : public CompileTest {
 protected:
  int16_t Run(const std::string& text, int16_t kind = kScript2D) {
    gSeen.clear();
    gPrisms.clear();
    gFlushes = 0;
    MakeRecordingEnv(&env_, kind);
    env_.callbacks.FlushBody3D = WatchFlush;
    env_.callbacks.CheckPolygon = CheckPolygon;
    env_.callbacks.CutWithPlanes = WatchPrism;
    return RunText(text);
  }
  static std::vector<std::string> Warnings() {
    std::vector<std::string> out;
    for (const HostCall& c : CallsOf("PutWarning")) out.push_back(c.text);
    return out;
  }
};

// The plane a x + b y + c z + d = 0 of a script as the record keeps it: unit normal, removed side
// a x + b y + c z > -d.
void ExpectPlane(const SeenRec& r, double a, double b, double c, double d) {
  const double len = std::sqrt(a * a + b * b + c * c);
  EXPECT_NEAR(r.a, a / len, 1e-12);
  EXPECT_NEAR(r.b, b / len, 1e-12);
  EXPECT_NEAR(r.c, c / len, 1e-12);
  EXPECT_NEAR(r.d, -d / len, 1e-12);
}

TEST_F(CutCommandsTest, PlanesFromTheArguments) {
  struct Case {
    const char* script;
    double a, b, c, d;
    int16_t warning;  // 0 none
  };
  const Case cases[] = {
      {"CUTPLANE", 0, 0, 1, 0, 0},
      {"CUTPLANE 30", 0, -0.5, std::sqrt(3.0) / 2, 0, 0},
      {"CUTPLANE 2, 4", 0.5, 0.25, 0, -1, 0},
      {"CUTPLANE 0, 0", 0, 0, 1, 0, 0},
      // One intercept of 0 would divide by it: the degenerate plane with its warning.
      {"CUTPLANE 0, 3", 0, 0, 1, 0, 19},
      {"CUTPLANE 1, 2, 4", 1, 0.5, 0.25, -1, 0},
      {"CUTPLANE 1, 2, 4, 1", -1, -0.5, -0.25, 1, 0},
      {"CUTPLANE 1, 2, 4, 3", 1, 0.5, 0.25, -1, 20},
      {"CUTPLANE 0, 0, 5", 0, 0, 1, 0, 19},
      {"CUTPLANE 0, 0, 5, 1", 0, 0, -1, 0, 19},
      {"CUTPLANE 0, 2, 4", 1, 0, 0, 0, 0},
      // Five values (only a computed list can hand them over): the plane of none, with a warning.
      {"PUT 1, 2, 4, 0, 9\nCUTPLANE GET(5)", 0, 0, 1, 0, -27},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.script);
    ASSERT_EQ(Run(std::string(c.script) + "\nCUTEND\n"), 0);
    ASSERT_EQ(gSeen.size(), 1u);
    EXPECT_EQ(gSeen[0].kind, 0);
    ExpectPlane(gSeen[0], c.a, c.b, c.c, c.d);
    if (c.warning == 0) {
      EXPECT_TRUE(Warnings().empty());
    } else {
      ASSERT_EQ(Warnings().size(), 1u);
      EXPECT_EQ(Warnings()[0], MessageText(c.warning));
    }
  }
}

TEST_F(CutCommandsTest, PlaneFollowsTheTransformation) {
  // (0, 0, 1, 0) moved up by 2 removes z > 2; turned about x by 90 degrees, y < 0 stays.
  ASSERT_EQ(Run("ADDZ 2\nCUTPLANE\nCUTEND\n", kScript3D), 0);
  ASSERT_EQ(gSeen.size(), 1u);
  ExpectPlane(gSeen[0], 0, 0, 1, -2);
  ASSERT_EQ(Run("ROTX 90\nCUTPLANE\nCUTEND\n", kScript3D), 0);
  ASSERT_EQ(gSeen.size(), 1u);
  ExpectPlane(gSeen[0], 0, -1, 0, 0);
  // The pen of the record is the current one.
  ASSERT_EQ(Run("PEN 7\nCUTPLANE\nCUTEND\n", kScript3D), 0);
  EXPECT_EQ(gSeen.at(0).colour, 7);
}

TEST_F(CutCommandsTest, CutEndWithoutCutWarnsAndFlushesNothing) {
  ASSERT_EQ(Run("PEN 1\n"), 0);
  const int32_t baseline = gFlushes;
  ASSERT_EQ(Run("CUTEND\nPEN 1\n"), 0);
  EXPECT_EQ(gFlushes, baseline);
  ASSERT_EQ(Warnings().size(), 1u);
  EXPECT_EQ(Warnings()[0], MessageText(18));
  EXPECT_EQ(CallsOf("PutWarning")[0].first, 1);
  // CUTPLANE and CUTEND each close the body so far.
  ASSERT_EQ(Run("CUTPLANE\nCUTEND\nPEN 1\n"), 0);
  EXPECT_EQ(gFlushes, baseline + 2);
}

TEST_F(CutCommandsTest, CutPolyCountsAndDirection) {
  ASSERT_EQ(Run("CUTPOLY 3, 0, 0, 1, 0, 0, 1\nCUTEND\n"), 0);
  ASSERT_EQ(gPrisms.size(), 1u);
  EXPECT_EQ(gPrisms[0].n, 3);
  EXPECT_DOUBLE_EQ(gPrisms[0].dir.z, 1.0);
  ASSERT_EQ(gSeen.size(), 1u);
  EXPECT_EQ(gSeen[0].kind, m3d::kCutPrism);
  EXPECT_EQ(gSeen[0].outline, 3);

  // An eighth argument is the direction's x.
  ASSERT_EQ(Run("CUTPOLY 3, 0, 0, 1, 0, 0, 1, 8\nCUTEND\n"), 0);
  ASSERT_EQ(gPrisms.size(), 1u);
  EXPECT_DOUBLE_EQ(gPrisms[0].dir.x, 1.0);
  EXPECT_DOUBLE_EQ(gPrisms[0].dir.z, 0.0);

  // Counts the executor checks: the values a GET hands over are counted only as the script runs.
  struct Bad {
    const char* script;
    int16_t error;
  };
  for (const Bad& b : {Bad{"PUT 0, 0, 1, 0, 0, 1, 0, 0, 1, 5\nCUTPOLY 3, GET(10)", -27},
                       Bad{"PUT 0, 0, 1, 0\nCUTPOLY 3, GET(4)", -26}, Bad{"PUT 1, 2, 3, 4, 5, 6\nCUTPOLY -2, GET(6)", -27}}) {
    SCOPED_TRACE(b.script);
    EXPECT_NE(Run(b.script), 0);
    EXPECT_EQ(GetQZLErrRec()->code, b.error);
    EXPECT_TRUE(gPrisms.empty());
  }
}

TEST_F(CutCommandsTest, CutPolyDownwardsIsTakenInReverse) {
  ASSERT_EQ(Run("CUTPOLY 3, 0, 0, 1, 0, 0, 1, 0, 0, -1\nCUTEND\n"), 0);
  ASSERT_EQ(gPrisms.size(), 1u);
  const std::vector<Coord3D>& p = gPrisms[0].points;
  ASSERT_EQ(p.size(), 3u);
  EXPECT_DOUBLE_EQ(p[0].y, 1.0);
  EXPECT_DOUBLE_EQ(p[1].x, 1.0);
  EXPECT_DOUBLE_EQ(p[2].x, 0.0);
  EXPECT_DOUBLE_EQ(p[2].y, 0.0);
  EXPECT_DOUBLE_EQ(gPrisms[0].dir.z, -1.0);
}

TEST_F(CutCommandsTest, TooFewPolygonPointsCutNothingButPair) {
  // A count a script computed (GET can give any) below 3: refused before its points are read; the
  // CUTEND that follows closes a record that cuts nothing instead of an outer cut.
  ASSERT_EQ(Run("CUTPLANE\nPUT 0, 0, 1, 0\nCUTPOLY 2, GET(4)\nCUTEND\nCUTEND\n"), 0);
  EXPECT_TRUE(gPrisms.empty());
  ASSERT_EQ(Warnings().size(), 1u);
  EXPECT_EQ(Warnings()[0], MessageText(1025));
  // The flushes of CUTPOLY (the plane newest), of the first CUTEND (the inert record newest) and of
  // the second (the plane again).
  ASSERT_EQ(gSeen.size(), 3u);
  EXPECT_EQ(gSeen[0].kind, 0);
  EXPECT_EQ(gSeen[1].kind, m3d::kCutOff);
  EXPECT_EQ(gSeen[2].kind, 0);
  ASSERT_EQ(Run("PUT 0\nCUTPOLY GET(1)\nCUTEND\n"), 0);
  EXPECT_TRUE(gPrisms.empty());
}

TEST_F(CutCommandsTest, CutShapeZeroIsAPlainPlane) {
  ASSERT_EQ(Run("CUTSHAPE 0\nCUTEND\n"), 0);
  ASSERT_EQ(gSeen.size(), 1u);
  EXPECT_EQ(gSeen[0].kind, 0);
  ExpectPlane(gSeen[0], 0, 0, 1, 0);
  ASSERT_EQ(Run("CUTSHAPE 0.5\nCUTEND\n"), 0);
  EXPECT_EQ(gSeen.at(0).kind, m3d::kCutBounded);
  ASSERT_EQ(Run("CUTSHAPE -0.5\nCUTEND\n"), 0);
  EXPECT_EQ(gSeen.at(0).kind, m3d::kCutBounded | m3d::kCutOpenBound);
}

TEST_F(CutCommandsTest, CutsLeftOpenByACalledScriptEndWithIt) {
  QZLSource src{};
  ASSERT_EQ(AddScriptPart("sub", tb::FourCC("TEXT"), &src), 0);
  SetScriptPartText(&src, 3, "CUTPLANE\nCUTPLANE 30\n");
  ASSERT_EQ(Run("CALL \"sub\"\nCUTEND\n", kScript3D), 0);
  // The called script's END ends both cuts with one warning 17: the caller's CUTEND finds nothing
  // left (warning 18), and no flush after that sees a record.
  ASSERT_FALSE(gSeen.empty());
  const std::vector<std::string> w = Warnings();
  ASSERT_EQ(w.size(), 2u);
  EXPECT_EQ(w[0], MessageText(17));
  EXPECT_EQ(w[1], MessageText(18));
  ClearScriptParts();
}

// Every edge its polygons use is walked once forward and once backward (the body is closed whatever
// polygon references its edges keep); the vertices those edges join.
bool EdgesPaired(const cut_test_bodies::ReadMesh& m, std::vector<Coord3D>* used) {
  std::vector<int> fwd(m.edges.size()), back(m.edges.size());
  for (const std::vector<int32_t>& list : m.lists) {
    for (int32_t v : list) {
      if (v == 0) continue;
      const size_t e = static_cast<size_t>(std::abs(v) - 1);
      if (e >= m.edges.size()) return false;
      (v > 0 ? fwd : back)[e]++;
    }
  }
  for (size_t e = 0; e < m.edges.size(); e++) {
    if (fwd[e] == 0 && back[e] == 0) continue;
    if (fwd[e] != 1 || back[e] != 1) return false;
    used->push_back(m.verts.at(static_cast<size_t>(m.edges[e].v1)));
    used->push_back(m.verts.at(static_cast<size_t>(m.edges[e].v2)));
  }
  return !used->empty();
}

class CutBodyTest : public CompileTest {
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
    MakeRecordingEnv(&env_, kScript3D);
    FillBody3DSlots(&env_.callbacks);
    return RunText(text);
  }
};

TEST_F(CutBodyTest, BlockCutHalfwayIsOneClosedBodyOfHalfTheVolume) {
  ASSERT_EQ(Run("ADDZ 0.5\nCUTPLANE\nDEL 1\nBLOCK 1, 1, 1\nCUTEND\n"), 0);
  ASSERT_EQ(GetBodyNum(), 1);
  const cut_test_bodies::ReadMesh m = cut_test_bodies::ReadBody(m3d::PrimaryCutSource(), 1);
  std::vector<Coord3D> used;
  EXPECT_TRUE(EdgesPaired(m, &used));
  EXPECT_NE(m.body.status & kBodyClosed, 0);
  EXPECT_NEAR(cut_test_bodies::Volume(m), 0.5, 1e-9);
  for (const Coord3D& v : used) EXPECT_LE(v.z, 0.5 + 1e-9);
}

TEST_F(CutBodyTest, OnlyBodiesBeforeCutEndAreCut) {
  // CUTPLANE 90 is the plane y = 0 keeping y > 0: a quarter of the first block goes; the second
  // block, made after CUTEND, stays whole.
  ASSERT_EQ(Run("CUTPLANE 90\nADDY -0.25\nBLOCK 1, 1, 1\nCUTEND\nADDZ 5\nBLOCK 1, 1, 1\n"), 0);
  ASSERT_EQ(GetBodyNum(), 2);
  const cut_test_bodies::ReadMesh first = cut_test_bodies::ReadBody(m3d::PrimaryCutSource(), 1);
  const cut_test_bodies::ReadMesh second = cut_test_bodies::ReadBody(m3d::PrimaryCutSource(), 2);
  std::vector<Coord3D> used;
  EXPECT_TRUE(EdgesPaired(first, &used));
  EXPECT_NEAR(cut_test_bodies::Volume(first), 0.75, 1e-9);
  EXPECT_NEAR(cut_test_bodies::Volume(second), 1.0, 1e-9);
}

TEST_F(CutBodyTest, CutAwayWholeLeavesNoBody) {
  ASSERT_EQ(Run("ADDZ -1\nCUTPLANE\nDEL 1\nBLOCK 1, 1, 1\nCUTEND\n"), 0);
  EXPECT_EQ(GetBodyNum(), 0);
}

}  // namespace

}  // namespace cut_commands_test
