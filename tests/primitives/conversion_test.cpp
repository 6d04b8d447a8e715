// The conversion of walls, doors, windows and objects against a recording driver, and the pass's
// selection, marquee and list cases: every slot call is written as a line, so that a case states
// what the driver receives and in which order.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "M/store/body_build.h"
#include "M/store/body_measure.h"
#include "M/store/model_arrays.h"
#include "attributes/attr_layouts.h"
#include "attributes/attr_store.h"
#include "base/memory_blocks.h"
#include "base/tools_typesets.h"
#include "base/user_break.h"
#include "database/element_tables.h"
#include "database/record_layouts.h"
#include "database/selection.h"
#include "database/shell_services.h"
#include "library/lib_part_data.h"
#include "library/loaded_lib.h"
#include "primitives/model_build_driver.h"
#include "primitives/model_prims.h"
#include "primitives/opening_conversion.h"
#include "walls/wall_fixture.h"
#include "primitives/prim_driver.h"
#include "primitives/wall_conversion.h"
#include "support/cur_win_rig.h"
#include "support/stories_fixture.h"
#include "support/test_library.h"
#include "tools/marquee_services.h"
#include "walls/wall_frames.h"

namespace conversion_test {

namespace {

std::vector<std::string> gLog;
std::vector<double> gLastHoles;
std::vector<int16_t> gLastFlags;
int32_t gLastParamBytes = -1;
std::vector<std::pair<int16_t, double>> gVars;

std::string Fmt(const char* f, double a) {
  char b[64];
  std::snprintf(b, sizeof b, f, a);
  return b;
}
std::string N(double v) { return Fmt("%g", std::fabs(v) < 1e-9 ? 0.0 : v); }

void Log(const std::string& s) { gLog.push_back(s); }

void RBegin(int32_t, int32_t) { Log("begin"); }
void REnd() { Log("end"); }
void RElemInfo(int16_t k, int32_t i, int32_t s, int32_t) {
  Log("info " + std::to_string(k) + " " + std::to_string(i) + " " + std::to_string(s));
}
void KeepHoles(int32_t n, tb::Handle holes, tb::Handle flags) {
  gLastHoles.clear();
  gLastFlags.clear();
  for (int32_t i = 0; i < 4 * n; ++i) gLastHoles.push_back(reinterpret_cast<double*>(*holes)[i]);
  for (int32_t i = 0; i < n; ++i) gLastFlags.push_back(reinterpret_cast<int16_t*>(*flags)[i]);
}
void RWall(int16_t, int16_t, int16_t, int16_t, double h, double x1, double x2, double x3, double x4, double t,
           int32_t holes, tb::Handle hh, tb::Handle hf, int32_t cuts, tb::Handle ch) {
  Log("wall h" + N(h) + " " + N(x1) + " " + N(x2) + " " + N(x3) + " " + N(x4) + " t" + N(t) + " holes " +
      std::to_string(holes) + (hh == nullptr ? " nil" : "") + " cuts " + std::to_string(cuts) +
      (ch == nullptr ? " nil" : ""));
  KeepHoles(holes, hh, hf);
}
// The four materials of the last straight wall: its faces, its 3D edge material, its edge material.
std::vector<int16_t> gWallMats;
void RWallMats(int16_t matA, int16_t matB, int16_t mat3D, int16_t matEdge, double, double, double, double, double,
               double, int32_t, tb::Handle, tb::Handle, int32_t, tb::Handle) {
  gWallMats = {matA, matB, mat3D, matEdge};
}
std::vector<double> gArc;  // x1..x4 and the radius of the last curved wall
// Every curved wall sent: its two face materials, x1..x4, the radius, then its holes (four values each).
std::vector<std::vector<double>> gArcWalls;
void RWallArc(int16_t matA, int16_t matB, int16_t, int16_t, double, double x1, double x2, double x3, double x4, double,
              double r, int32_t holes, tb::Handle hh, tb::Handle hf, int32_t, tb::Handle) {
  gArc = {x1, x2, x3, x4, r};
  Log("wallarc r" + N(r) + " holes " + std::to_string(holes));
  KeepHoles(holes, hh, hf);
  std::vector<double> sent = {static_cast<double>(matA), static_cast<double>(matB), x1, x2, x3, x4, r};
  sent.insert(sent.end(), gLastHoles.begin(), gLastHoles.end());
  gArcWalls.push_back(sent);
}
void RCall(int32_t elem, int32_t part, tb::Handle params, int32_t, int32_t, const char*, uint8_t) {
  gLastParamBytes = params != nullptr ? GetHdlSize(params) : -1;
  Log("call " + std::to_string(elem) + " part " + std::to_string(part));
}
void RIntVar(int16_t i, int16_t v) { gVars.emplace_back(i, v); }
void RLenVar(int16_t i, double v) { gVars.emplace_back(i, v); }
void RRealVar(int16_t i, double v) { gVars.emplace_back(i, v); }
void RResol(int32_t n) { Log("resol " + std::to_string(n)); }
void RDel(int16_t n) {
  Log("del " + std::to_string(n));
  gXformCount = static_cast<int16_t>(gXformCount - (n < gXformCount ? n : gXformCount));
}
void RAdd(double x, double y, double z) {
  Log("add " + N(x) + " " + N(y) + " " + N(z));
  ++gXformCount;
}
void RXform(int16_t c, double v) {
  Log("xform " + std::to_string(c) + " " + N(v));
  ++gXformCount;
}
void ROpen() { Log("open"); }
void RClose() { Log("close"); }
void RCut(int16_t pen, int16_t mat, double a, double b, double c, double d) {
  Log("cut " + std::to_string(pen) + " " + std::to_string(mat) + " " + N(a) + " " + N(b) + " " + N(c) + " " + N(d));
}
void RCutEnd() { Log("cutend"); }
void RComment(const char*) { Log("comment"); }
// Every prism sent: its polygon, point status and edge materials (when sent).
struct SentPrism {
  std::vector<double> x, y;
  std::vector<int16_t> status, materials;
};
std::vector<SentPrism> gPrisms;
void RPrism(int16_t top, int16_t bot, int16_t side, double h, double bend, int32_t n, const double* x, const double* y,
            const int16_t* status, const int16_t* materials, int32_t kind, const char*) {
  Log("prism " + std::to_string(top) + " " + std::to_string(bot) + " " + std::to_string(side) + " h" + N(h) + " r" +
      N(bend) + " n" + std::to_string(n) + " kind " + std::to_string(kind));
  gPrisms.push_back({std::vector<double>(x, x + n), std::vector<double>(y, y + n), std::vector<int16_t>(status, status + n),
                     materials != nullptr ? std::vector<int16_t>(materials, materials + n) : std::vector<int16_t>{}});
}
void RLine(double x1, double y1, double z1, double x2, double y2, double z2) {
  Log("line " + N(x1) + " " + N(y1) + " " + N(z1) + " " + N(x2) + " " + N(y2) + " " + N(z2));
}

PrimDriver Recorder() {
  PrimDriver d{};
  d.PrimBegin = RBegin;
  d.PrimEnd = REnd;
  d.PrimElemInfo = RElemInfo;
  d.PrimWall = RWall;
  d.PrimWallArc = RWallArc;
  d.PrimCallLibPart = RCall;
  d.PrimIntVar = RIntVar;
  d.PrimLenVar = RLenVar;
  d.PrimRealVar = RRealVar;
  d.PrimResol = RResol;
  d.PrimDel = RDel;
  d.PrimAdd = RAdd;
  d.PrimXform = RXform;
  d.PrimBodyOpen = ROpen;
  d.PrimBodyClose = RClose;
  d.PrimCutPlane = RCut;
  d.PrimCutEnd = RCutEnd;
  d.PrimComment = RComment;
  d.PrimPrism = RPrism;
  d.PrimLine = RLine;
  return d;
}

std::string Joined(const std::vector<std::string>& v) {
  std::string out;
  for (const std::string& s : v) out += (out.empty() ? "" : " | ") + s;
  return out;
}

// The lines that start with prefix.
std::vector<std::string> Lines(const char* prefix) {
  std::vector<std::string> out;
  for (const std::string& s : gLog)
    if (s.rfind(prefix, 0) == 0) out.push_back(s);
  return out;
}

class ConversionTest : public StoriesFixture {
 protected:
  void SetUp() override {
    StoriesFixture::SetUp();
    ResetPrimDriver();
    ResetFilter3D();
    SetElemConverters(nullptr);
    ClearInterrupted();
    gLog.clear();
    gVars.clear();
    gArcWalls.clear();
    gPrisms.clear();
    gLastParamBytes = -1;
    MakeStories(0, 0);
    InstallPrimDriver(Recorder(), nullptr);
  }
  void TearDown() override {
    ResetMarquee();
    SetToolCode(0);
    ResetPrimDriver();
    ResetFilter3D();
    plan_.Drop();
    StoriesFixture::TearDown();
  }
  static int32_t Node(Coord at) {
    const int32_t n = AddRecord(kNodeType, 1);
    R<::Node>(kNodeType, n)->pos = at;
    return n;
  }
  static int32_t Wall(Coord a, Coord b, double thick = 0.3, double arc = 0.0) {
    const int32_t w = AddRecord(kWallType, 1);
    ::Wall* wall = R<::Wall>(kWallType, w);
    wall->begNode = Node(a);
    wall->endNode = Node(b);
    wall->thick = thick;
    wall->height = 3.0;
    wall->arcAngle = arc;
    wall->head.unId = 100 + w;
    const double len = std::hypot(b.x - a.x, b.y - a.y);
    wall->dirX = (b.x - a.x) / len;
    wall->dirY = (b.y - a.y) / len;
    return w;
  }
  // An opening at pos along the wall, appended to its chain of the kind (3 door, 4 window).
  static int32_t Opening(int32_t wall, int16_t kind, double pos, double width, int32_t libInd) {
    const ElemTypeCode type = kind == kOwnerDoor ? kDoorType : kWindType;
    const int32_t o = AddRecord(type, 1);
    Wind* op = R<Wind>(type, o);
    op->kind = kind == kOwnerDoor ? 1 : 2;
    op->pos = pos;
    op->width = width;
    op->height = 1.2;
    op->sillHeight = 0.9;
    op->libInd = libInd;
    ::Wall* w = R<::Wall>(kWallType, wall);
    int32_t& first = kind == kOwnerDoor ? w->firstDoor : w->firstWind;
    if (first == 0) {
      first = o;
      op->ownerLink = -wall;
    } else {
      int32_t last = first;
      while (R<Wind>(type, last)->nextLink != 0) last = R<Wind>(type, last)->nextLink;
      R<Wind>(type, last)->nextLink = o;
      op->ownerLink = last;
    }
    return o;
  }
  void Convert(int16_t flags = 0) {
    plan_.Use(20, false);
    gLog.clear();
    gVars.clear();
    gPrisms.clear();
    BuildModelPrims(1, flags, 0, 0, -1, 0);
  }
  CurWinRig plan_;
};

// A driver that fills only begin, end and the straight wall gets exactly those: everything else the
// conversion sends is dropped without harm.
TEST_F(ConversionTest, ADriverOfThreeSlotsGetsBeginEndAndStraightWalls) {
  Wall({0, 0}, {5, 0});
  Wall({0, 4}, {4, 4}, 0.3, 0.5);  // curved: no slot for it
  AddOn(kSymbType, 0);
  PrimDriver d{};
  d.PrimBegin = RBegin;
  d.PrimEnd = REnd;
  d.PrimWall = RWall;
  InstallPrimDriver(d, nullptr);
  Convert();
  ASSERT_EQ(gLog.size(), 3u) << Joined(gLog);
  EXPECT_EQ(gLog[0], "begin");
  EXPECT_EQ(gLog[1].rfind("wall h3 0 5", 0), 0u) << gLog[1];
  EXPECT_EQ(gLog[2], "end");
}

// A wall without openings and gables: placed at its first face's begin, turned along it, named, and
// sent as one body with no holes and no cuts (empty handles).
TEST_F(ConversionTest, AWallWithoutOpeningsSendsItsFrameAndAnEmptyHoleList) {
  const int32_t w = Wall({1, 2}, {1, 7});
  Convert();
  const std::string expected = "begin | info 0 0 0 | resol 36 | del 0 | comment | add 1 2 0 | xform 6 " + N(M_PI / 2) +
                               " | info 1 " + std::to_string(w) +
                               " 0 | open | wall h3 0 5 5 0 t0.3 holes 0 nil cuts 0 nil | close | end";
  EXPECT_EQ(Joined(gLog), expected);
}

// The settings' 3D model option word: with bit 0 the wall's 3D edge material (its end faces) is its
// first material, else its edge material; bit 1 does not touch the materials.
TEST_F(ConversionTest, TheModelOptionWordGivesAWallsEndFacesItsFirstMaterial) {
  const int32_t w = Wall({0, 0}, {5, 0});
  R<::Wall>(kWallType, w)->material1 = 11;
  R<::Wall>(kWallType, w)->material2 = 12;
  R<::Wall>(kWallType, w)->material3 = 13;
  PrimDriver d{};
  d.PrimWall = RWallMats;
  InstallPrimDriver(d, nullptr);
  struct Case {
    int16_t bits, mat3D;
  };
  for (const Case c : {Case{0, 13}, Case{2, 13}, Case{1, 11}, Case{3, 11}}) {
    SetModelOptionBits(c.bits);
    gWallMats.clear();
    Convert();
    ASSERT_EQ(gWallMats.size(), 4u) << c.bits;
    EXPECT_EQ(gWallMats[2], c.mat3D) << c.bits;
    EXPECT_EQ(gWallMats[3], 13) << c.bits;
    EXPECT_EQ(std::min(gWallMats[0], gWallMats[1]), 11) << c.bits;
    EXPECT_EQ(std::max(gWallMats[0], gWallMats[1]), 12) << c.bits;
  }
  SetModelOptionBits(0);
}

// A wall on a hidden layer sends nothing at all, not even the transformation drop.
TEST_F(ConversionTest, AWallOnAHiddenLayerSendsNothing) {
  int16_t hidden = 0;
  ASSERT_EQ(AddAttrWith(kAttrLayer, "Hidden", 1, nullptr, 0, &hidden), 0);
  const int32_t w = Wall({0, 0}, {5, 0});
  R<::Wall>(kWallType, w)->head.layer = hidden;
  Convert();
  EXPECT_EQ(Joined(gLog), "begin | info 0 0 0 | resol 36 | end");
}

// A curved wall: its resolution is sent from its radius before it and put back to 36 after it; the
// corners lie along the first face's arc, the first at its start and the second a quarter turn on.
TEST_F(ConversionTest, ACurvedWallRunsAlongItsArcWithItsOwnResolution) {
  Wall({0, 0}, {4, 0}, 0.3, M_PI / 2);
  Convert();
  const std::vector<std::string> resol = Lines("resol");
  ASSERT_EQ(Lines("wallarc").size(), 1u) << Joined(gLog);
  ASSERT_EQ(gArc.size(), 5u);
  const double r = gArc[4];
  EXPECT_GT(r, 1.0);
  EXPECT_NEAR(gArc[0], 0.0, 1e-9);
  EXPECT_NEAR(gArc[1], r * M_PI / 2, 1e-6);
  EXPECT_LT(gArc[3], gArc[2]);
  ASSERT_EQ(resol.size(), 3u) << Joined(gLog);
  EXPECT_NE(resol[1], "resol 36") << "the wall's own resolution";
  EXPECT_EQ(resol[2], "resol 36");
  const std::string all = Joined(gLog);
  EXPECT_LT(all.find(resol[1]), all.find("wallarc"));
}

// A clockwise quarter wall and the same arc drawn counter-clockwise from its end (100 m further along
// x, its offset putting its faces where the clockwise wall has them, its materials named the other
// way round so that each face keeps its material), each with a door 1 m from the same end: both are
// sent in the same frame (turned alike, placed 100 m apart) with the same extents, radius, materials
// on the frame's two faces and hole, and the model builds them into bodies a quarter arc long.
TEST_F(ConversionTest, AClockwiseCurvedWallIsSentAsTheSameArcDrawnTheOtherWay) {
  const double quarter = M_PI / 2, lineRadius = 2.0 * std::sqrt(2.0);
  const int32_t cw = Wall({0, 0}, {4, 0}, 0.3, -quarter);  // about (2, -2), over its top
  ::Wall* c = R<::Wall>(kWallType, cw);
  c->material1 = 1;
  c->material2 = 2;
  c->skinOrder = 1;
  Opening(cw, kOwnerDoor, 1.0, 0.9, 0);
  const int32_t ccw = Wall({104, 0}, {100, 0}, 0.3, quarter);  // about (102, -2)
  ::Wall* t = R<::Wall>(kWallType, ccw);
  t->offset = -0.3;
  t->material1 = 2;
  t->material2 = 1;
  t->skinOrder = 1;
  Opening(ccw, kOwnerDoor, quarter * lineRadius - 1.0, 0.9, 0);
  Convert();
  ASSERT_EQ(gArcWalls.size(), 2u) << Joined(gLog);
  const std::vector<double>& a = gArcWalls[0];
  const std::vector<double>& b = gArcWalls[1];
  ASSERT_EQ(a.size(), 11u) << "the clockwise wall's frame, radius and one hole";
  ASSERT_EQ(b.size(), a.size());
  const char* what[] = {"material of the frame's first face", "its second face's", "x1", "x2", "x3", "x4", "radius",
                        "hole begin", "hole bottom", "hole end", "hole top"};
  for (size_t i = 0; i < a.size(); ++i) EXPECT_NEAR(a[i], b[i], 1e-9) << what[i];
  EXPECT_EQ(a[0], 2.0) << "the clockwise wall's second face is the outer one";
  EXPECT_NEAR(a[6], lineRadius + 0.3, 1e-9);
  EXPECT_NEAR(a[3] - a[2], quarter * a[6], 1e-9) << "a quarter of the outer face";
  const std::vector<std::string> turns = Lines("xform 6");
  const std::vector<std::string> places = Lines("add");
  ASSERT_EQ(turns.size(), 2u) << Joined(gLog);
  EXPECT_EQ(turns[0], turns[1]);
  ASSERT_EQ(places.size(), 2u) << Joined(gLog);
  double x0 = 0, y0 = 0, z0 = 0, x1 = 0, y1 = 0, z1 = 0;
  ASSERT_EQ(std::sscanf(places[0].c_str(), "add %lf %lf %lf", &x0, &y0, &z0), 3);
  ASSERT_EQ(std::sscanf(places[1].c_str(), "add %lf %lf %lf", &x1, &y1, &z1), 3);
  EXPECT_NEAR(x1 - x0, 100.0, 1e-3);
  EXPECT_NEAR(y1, y0, 1e-4);

  // The bodies the model builds from them: each wall's box, the twin's 100 m along x.
  ResetModel3D();
  tb::WindowPtr plan = reinterpret_cast<tb::WindowPtr>(plan_.Use(20, false));
  ASSERT_EQ(BuildPlanWinModelPrims(plan, 0), plan);
  ASSERT_EQ(gPrimAbort, 0);
  std::map<int32_t, std::vector<double>> boxes;
  for (int32_t i = 1; i <= GetBodyNum(); ++i) {
    ModelBody* p = nullptr;
    const ModelBody body = *GetBody(&p, i);
    int16_t kind = 0;
    int32_t key = 0;
    if ((body.status & kBodyDeleted) != 0 || m3d::GetBodyElem(i, &kind, &key) != 0) continue;
    std::vector<double>& box = boxes[key];
    if (box.empty()) box = {1e9, 1e9, 1e9, -1e9, -1e9, -1e9};
    for (int k = 0; k < 3; ++k) {
      box[k] = std::min(box[k], static_cast<double>(body.box[k]));
      box[k + 3] = std::max(box[k + 3], static_cast<double>(body.box[k + 3]));
    }
  }
  const int32_t cwKey = 100 + cw, ccwKey = 100 + ccw;
  ASSERT_EQ(boxes.count(cwKey), 1u) << "the clockwise wall has a body";
  ASSERT_EQ(boxes.count(ccwKey), 1u);
  const std::vector<double>& cb = boxes[cwKey];
  const std::vector<double>& tb = boxes[ccwKey];
  for (int k = 0; k < 6; ++k) EXPECT_NEAR(cb[k], tb[k] - (k % 3 == 0 ? 100.0 : 0.0), 1e-4) << "box value " << k;
  // A quarter arc over the top of the circle: its radial ends reach 0.3 sqrt(1/2) beyond the chord's
  // ends and its top is the outer face's (three quarters of a circle would reach 1.13 past them).
  const double past = 0.3 * std::sqrt(0.5);
  EXPECT_NEAR(cb[0], -past, 0.05);
  EXPECT_NEAR(cb[3], 4.0 + past, 0.05);
  EXPECT_NEAR(cb[4], lineRadius + 0.3 - 2.0, 0.05);
  ResetModel3D();
}

// The gables of a wall become its cutting planes in the wall's frame (moved across by the wall's
// offset); a gable chain that loops back ends where it loops.
TEST_F(ConversionTest, GablesBecomeTheWallsCutsAndALoopingChainEnds) {
  const int32_t w = Wall({0, 0}, {5, 0});
  R<::Wall>(kWallType, w)->offset = 0.1;
  const int32_t g1 = AddRecord(kGableType, 1), g2 = AddRecord(kGableType, 1);
  R<Gable>(kGableType, g1)->plane[0] = 0.6;
  R<Gable>(kGableType, g1)->plane[1] = 0.8;
  R<Gable>(kGableType, g1)->plane[3] = 2.0;
  R<Gable>(kGableType, g1)->nextLink = g2;
  R<Gable>(kGableType, g2)->plane[2] = 1.0;
  R<Gable>(kGableType, g2)->plane[3] = 2.5;
  R<::Wall>(kWallType, w)->firstGable = g1;
  int32_t count = 0;
  tb::Handle planes = nullptr;
  ASSERT_EQ(GetWallCutPlanes(g1, &count, 0.1, &planes, false, 0, 0, 0, 0), 0);
  ASSERT_EQ(count, 2);
  const double* p = reinterpret_cast<const double*>(*planes);
  EXPECT_DOUBLE_EQ(p[0], 0.6);
  EXPECT_DOUBLE_EQ(p[3], 2.0 - 0.1 * 0.8);
  EXPECT_DOUBLE_EQ(p[7], 2.5);
  DisposeHdl(planes);
  Convert();
  ASSERT_EQ(Lines("wall").size(), 1u);
  EXPECT_NE(Lines("wall")[0].find("cuts 2"), std::string::npos) << Lines("wall")[0];
  // The second gable leads back to the first: the walk stops after the two it has.
  R<Gable>(kGableType, g2)->nextLink = g1;
  ASSERT_EQ(GetWallCutPlanes(g1, &count, 0.0, &planes, false, 0, 0, 0, 0), 0);
  EXPECT_EQ(count, 2);
  DisposeHdl(planes);
}

// The resolution of a curved wall follows its radius, never below 36 nor above 360.
TEST_F(ConversionTest, ArcResolutionFollowsTheRadiusWithinItsBounds) {
  struct Case {
    double radius;
    int32_t resol;
  } cases[] = {{0.5, 36}, {10.0, 99}, {0.0, 36}, {5000.0, 360}};
  for (const Case& c : cases) {
    gLog.clear();
    SetArcResol(false, c.radius);
    EXPECT_EQ(gArcResol, c.resol) << c.radius;
    EXPECT_EQ(Joined(gLog), "resol " + std::to_string(c.resol));
  }
  gLog.clear();
  SetArcResol(true, 10.0);
  EXPECT_TRUE(gLog.empty()) << "no send asked";
}

// The holes go to the driver ordered by their start along the wall although the doors come after the
// windows; an opening whose part is missing cuts its nominal hole with flag 255.
TEST_F(ConversionTest, HolesAreSortedAlongTheWallAndAMissingPartCutsWithFlag255) {
  const int32_t w = Wall({0, 0}, {6, 0});
  Opening(w, kOwnerWindow, 4.0, 1.0, 7);
  Opening(w, kOwnerDoor, 1.0, 0.8, 9);
  Opening(w, kOwnerWindow, 2.5, 1.0, 7);
  Convert();
  ASSERT_EQ(Lines("wall").size(), 1u) << Joined(gLog);
  EXPECT_NE(Lines("wall")[0].find("holes 3"), std::string::npos);
  ASSERT_EQ(gLastHoles.size(), 12u);
  const double xBeg[3] = {0.6, 2.0, 3.5};
  for (int i = 0; i < 3; ++i) {
    EXPECT_NEAR(gLastHoles[4 * i], xBeg[i], 1e-9) << i;
    EXPECT_NEAR(gLastHoles[4 * i + 1], 0.9, 1e-9);
    EXPECT_NEAR(gLastHoles[4 * i + 3], 2.1, 1e-9);
    EXPECT_EQ(gLastFlags[i], 255);
  }
  EXPECT_TRUE(Lines("call").empty()) << "missing parts are not called";
}

// Columns standing in a wall cut it as plain holes over the height they share with it, sorted
// with the openings' holes; a column standing on the wall, beside it or on a hidden layer cuts
// nothing.
TEST_F(ConversionTest, AColumnInAWallCutsAPlainHoleOverTheirCommonHeight) {
  const int32_t w = Wall({0, 0}, {6, 0});
  Opening(w, kOwnerWindow, 4.5, 1.0, 7);
  auto column = [](Coord centre, double bottom, double height) {
    const int32_t c = AddRecord(kColuType, 1);
    Colu* colu = R<Colu>(kColuType, c);
    colu->centre = centre;
    colu->coreSizeX = 0.4;
    colu->coreSizeY = 0.4;
    colu->height = height;
    colu->bottom = bottom;
    colu->rotCos = 1;
    colu->rotSin = 0;
    colu->head.unId = 500 + c;
  };
  column({2, -0.15}, -0.5, 2.0);  // from below the wall's bottom to 1.5 above it
  column({3.5, -0.15}, 3.0, 1.0);  // standing on the wall
  column({5, 4}, 0, 3.0);          // away from the wall
  int16_t hidden = 0;
  ASSERT_EQ(AddAttrWith(kAttrLayer, "Hidden", 1, nullptr, 0, &hidden), 0);
  column({1, -0.15}, 0, 3.0);  // on a hidden layer
  R<Colu>(kColuType, GetElemCount(kColuType, nullptr, false))->head.layer = hidden;
  Convert();
  ASSERT_EQ(Lines("wall").size(), 1u) << Joined(gLog);
  ASSERT_EQ(gLastFlags.size(), 2u) << Joined(gLog);
  // The column first (it starts nearer the wall's begin), then the window, which is missing.
  const double expected[2][4] = {{1.8, 0, 2.2, 1.5}, {4.0, 0.9, 5.0, 2.1}};
  for (int i = 0; i < 2; ++i) {
    for (int k = 0; k < 4; ++k) EXPECT_NEAR(gLastHoles[4 * i + k], expected[i][k], 1e-9) << i << " " << k;
    EXPECT_EQ(gLastFlags[i], 255) << i;
  }
}

// A column whose veneer is a skin of its own stands in the core of a composite wall (skins 0.05,
// core 0.2, 0.05), 0.26 deep where the wall is 0.3: the wall is cut through its whole thickness
// where the column stands, and the column's prism reaches both of the wall's faces, its edges along
// them in the faces' materials and its ends inside the wall hidden. Cutting the whole wall (no skin
// of its own), it keeps its rectangle.
TEST_F(ConversionTest, AVeneerSkinColumnInACompositesCoreFillsTheWallFromFaceToFace) {
  struct Case {
    bool ownSkin;
    bool turned;  // the column turned a quarter, its sizes swapped: the same column in the plan
  };
  for (const Case k : {Case{true, false}, Case{false, false}, Case{true, true}}) {
    const bool ownSkin = k.ownSkin;
    // A fresh plan for each case.
    TearDown();
    SetUp();
    const int16_t comp = AddComposite({{1, 0.05f}, {2, 0.2f, kSkinCoreFlag}, {1, 0.05f}});
    const int32_t w = Wall({0, 0}, {6, 0});
    ::Wall* wall = R<::Wall>(kWallType, w);
    wall->fillInd = static_cast<int16_t>(-comp);
    wall->skinOrder = 1;
    wall->material1 = 11;
    wall->material2 = 12;
    wall->material3 = 13;
    const int32_t c = AddRecord(kColuType, 1);
    Colu* colu = R<Colu>(kColuType, c);
    colu->coreSizeX = k.turned ? 0.26 : 0.4;
    colu->coreSizeY = k.turned ? 0.4 : 0.26;
    colu->height = 3.0;
    colu->rotCos = k.turned ? 0 : 1;
    colu->rotSin = k.turned ? 1 : 0;
    colu->material = 5;
    colu->bytes126[0] = ownSkin ? 1 : 0;
    // The body's side: the column stands at the middle of its thickness.
    Coord corners[5] = {};
    CalcWallPoly(w, corners, nullptr, nullptr, 1, 5);
    double lo = 1e9, hi = -1e9;
    for (int k = 1; k <= 4; ++k) {
      lo = std::min(lo, corners[k].y);
      hi = std::max(hi, corners[k].y);
    }
    ASSERT_NEAR(hi - lo, 0.3, 1e-9) << ownSkin;
    colu->centre = {3, (lo + hi) / 2};
    Convert();
    ASSERT_EQ(gPrisms.size(), 1u) << Joined(gLog);
    const SentPrism& p = gPrisms[0];
    ASSERT_EQ(p.materials.size(), p.x.size()) << ownSkin;
    ASSERT_GE(p.x.size(), 5u) << ownSkin;
    // The outline in plan directions about the column's centre (along the wall, across it).
    std::vector<double> along, across;
    for (size_t i = 0; i < p.x.size(); ++i) {
      along.push_back(k.turned ? -p.y[i] : p.x[i]);
      across.push_back(k.turned ? p.x[i] : p.y[i]);
    }
    const auto [ylo, yhi] = std::minmax_element(across.begin(), across.end());
    const double reach = ownSkin ? 0.15 : 0.13;
    EXPECT_NEAR(*ylo, -reach, 1e-6) << ownSkin << k.turned;
    EXPECT_NEAR(*yhi, reach, 1e-6) << ownSkin << k.turned;
    // The body keeps to the wall's hole (2.8 to 3.2 along the wall): it neither runs into the wall's
    // skins beyond the hole's ends nor leaves a gap, so it covers the hole's width times its reach.
    const auto [xlo, xhi] = std::minmax_element(along.begin(), along.end());
    EXPECT_NEAR(*xlo, -0.2, 1e-6) << ownSkin << k.turned;
    EXPECT_NEAR(*xhi, 0.2, 1e-6) << ownSkin << k.turned;
    double area = 0.0;
    for (size_t i = 0; i + 1 < along.size(); ++i) area += along[i] * across[i + 1] - along[i + 1] * across[i];
    EXPECT_NEAR(std::fabs(area) / 2.0, 0.4 * 2.0 * reach, 1e-6) << ownSkin << k.turned;
    if (ownSkin && !k.turned) {
      // The face at the reference line (y 0) takes the first material, the other face the second.
      const double face0 = 0.0 - (lo + hi) / 2;
      std::map<int16_t, int> alongFaces;
      for (size_t i = 0; i + 1 < p.x.size(); ++i) {
        if (std::fabs(p.y[i] - p.y[i + 1]) > 1e-9) {
          if (std::fabs(p.x[i] - p.x[i + 1]) < 1e-9) {
            EXPECT_NE(p.status[i], 15) << "an end inside the wall, " << i;
          }
          continue;
        }
        EXPECT_EQ(p.status[i], 15) << i;
        alongFaces[p.materials[i]] = std::fabs(p.y[i] - face0) < 1e-6 ? 0 : 1;
      }
      EXPECT_EQ(alongFaces, (std::map<int16_t, int>{{11, 0}, {12, 1}})) << Joined(gLog);
    }
    ASSERT_EQ(gLastFlags.size(), 1u) << Joined(gLog);
    EXPECT_NEAR(gLastHoles[0], 2.8, 1e-9) << "cut through the whole wall over the column's extent";
    EXPECT_NEAR(gLastHoles[2], 3.2, 1e-9);
  }
}

// A selection holding only a window converts the window's wall, with the holes of all its openings
// of both kinds, and no other wall.
TEST_F(ConversionTest, ASelectionOfAWindowConvertsItsWallWithAllItsOpenings) {
  const int32_t w = Wall({0, 0}, {6, 0});
  Wall({0, 5}, {6, 5});
  const int32_t win = Opening(w, kOwnerWindow, 2.0, 1.0, 7);
  Opening(w, kOwnerDoor, 4.5, 0.9, 9);
  plan_.Use(20, false);
  ASSERT_EQ(AppendSelElem(kWindType, win, 1), 0);
  Convert(kConvFiltered);
  EXPECT_TRUE(PassIsSelectionOnly());
  const std::vector<std::string> walls = Lines("wall");
  ASSERT_EQ(walls.size(), 1u) << Joined(gLog);
  EXPECT_NE(walls[0].find("holes 2"), std::string::npos) << walls[0];
  EXPECT_EQ(Lines("info 1 ")[0], "info 1 " + std::to_string(w) + " 0");
}

// A marquee drawn with the marquee tool, with marqueeCuts: one cutting plane per edge (pen and
// material 1, vertical, facing out of the area) before the elements and as many ends after them.
TEST_F(ConversionTest, AMarqueePassSendsOnePlanePerEdgeAndAsManyEnds) {
  Wall({0, 0}, {5, 0});
  MarqueeRec& m = CurMarquee();
  m.shown = 1;
  m.area.kind = 1;
  m.area.box = Box{-1, -1, 2, 1};
  SetToolCode(2);
  Filter3DRec().marqueeCuts = 1;
  Convert(kConvFiltered | kConvSendCuts);
  const std::vector<std::string> cuts = Lines("cut "), ends = Lines("cutend");
  ASSERT_EQ(cuts.size(), 4u) << Joined(gLog);
  EXPECT_EQ(ends.size(), 4u);
  for (const std::string& c : cuts) EXPECT_EQ(c.rfind("cut 1 1 ", 0), 0u) << c;
  EXPECT_NE(std::find(cuts.begin(), cuts.end(), "cut 1 1 1 0 0 2"), cuts.end()) << Joined(cuts);
  EXPECT_NE(std::find(cuts.begin(), cuts.end(), "cut 1 1 -1 0 0 1"), cuts.end()) << Joined(cuts);
  // The planes come before the wall, the ends after it.
  const std::string all = Joined(gLog);
  EXPECT_LT(all.find("cut 1 1"), all.find("wall h3"));
  EXPECT_GT(all.find("cutend"), all.find("wall h3"));
  EXPECT_TRUE(PassIsMarqueeOnly());
}

// With the marquee tool on but no marquee drawn, the pass falls back to the story range: no planes.
TEST_F(ConversionTest, AnEmptyMarqueeFallsBackToTheStoryRange) {
  Wall({0, 0}, {5, 0});
  SetToolCode(2);
  Filter3DRec().marqueeCuts = 1;
  Convert(kConvFiltered | kConvSendCuts);
  EXPECT_FALSE(PassIsMarqueeOnly());
  EXPECT_TRUE(Lines("cut").empty()) << Joined(gLog);
  EXPECT_EQ(Lines("wall").size(), 1u);
}

// An L-shaped marquee is made convex: its reflex point is dropped and the ring runs counter-clockwise
// from its point of largest x; a polygon of fewer than three distinct points is none.
TEST(ConvexMarquee, AnLShapeLosesItsReflexPoint) {
  const Coord l[] = {{0, 0}, {2, 0}, {2, 1}, {1, 1}, {1, 2}, {0, 2}};
  std::vector<Coord> ring;
  ASSERT_TRUE(ConvexMarqueePoly(l, 6, &ring));
  ASSERT_EQ(ring.size(), 5u);
  for (const Coord& p : ring) EXPECT_FALSE(p.x == 1 && p.y == 1) << "the reflex point stays out";
  EXPECT_EQ(ring[0].x, 2);
  // Clockwise input gives the same ring.
  const Coord cw[] = {{0, 2}, {1, 2}, {1, 1}, {2, 1}, {2, 0}, {0, 0}};
  std::vector<Coord> ring2;
  ASSERT_TRUE(ConvexMarqueePoly(cw, 6, &ring2));
  EXPECT_EQ(ring2.size(), 5u);
  const Coord two[] = {{0, 0}, {1, 0}, {0, 0}};
  EXPECT_FALSE(ConvexMarqueePoly(two, 3, &ring));
  EXPECT_TRUE(ring.empty());
}

// A list pass converts the listed elements in order; a code it does not know converts nothing and
// the pass goes on.
TEST_F(ConversionTest, AListPassSkipsAnUnknownCodeAndGoesOn) {
  const int32_t a = Wall({0, 0}, {5, 0});
  const int32_t b = Wall({0, 5}, {5, 5});
  plan_.Use(20, false);
  const int16_t types[] = {kWallType, 99, kLineType, kWallType};
  const int32_t indexes[] = {b, 1, 1, a};
  EXPECT_TRUE(ConvElemListPrims(4, types, indexes));
  const std::vector<std::string> infos = Lines("info 1 ");
  ASSERT_EQ(infos.size(), 2u) << Joined(gLog);
  EXPECT_EQ(infos[0], "info 1 " + std::to_string(b) + " 0");
  EXPECT_EQ(infos[1], "info 1 " + std::to_string(a) + " 0");
  EXPECT_EQ(gLog.back(), "end");
}

// The committed test library loaded, for the cases whose openings and objects call a part.
class ConversionWithParts : public ConversionTest {
 protected:
  void SetUp() override {
    ConversionTest::SetUp();
    ASSERT_EQ(LoadCommittedTestLibrary(), 4);
    for (int32_t part = 1; part <= 4; ++part) ASSERT_EQ(LoadLibPartData(part), 0);
    door_ = LoadedPartOfKind(1);
    window_ = LoadedPartOfKind(2);
    table_ = LoadedPartOfKind(3);
    ASSERT_GT(door_, 0);
    ASSERT_GT(window_, 0);
    ASSERT_GT(table_, 0);
  }
  static int32_t Object(Coord at, int32_t libInd) {
    const int32_t o = AddRecord(kSymbType, 1);
    Symb* sym = R<Symb>(kSymbType, o);
    sym->kind = 3;
    sym->libInd = libInd;
    sym->pos = at;
    sym->sizeX = sym->sizeY = 1.0;
    sym->head.unId = 500 + o;
    return o;
  }
  // The values sent for global index, in order.
  static std::vector<double> VarValues(int16_t index) {
    std::vector<double> out;
    for (const auto& [i, v] : gVars)
      if (i == index) out.push_back(v);
    return out;
  }
  int32_t door_ = 0, window_ = 0, table_ = 0;
};

// A door without a part sends nothing (no call) while the wall's other door, after it in the chain,
// is converted.
TEST_F(ConversionWithParts, ADoorWithoutAPartSendsNothingWhileTheWallsOtherDoorConverts) {
  const int32_t w = Wall({0, 0}, {6, 0});
  Opening(w, kOwnerDoor, 1.0, 0.9, 0);
  const int32_t real = Opening(w, kOwnerDoor, 4.0, 0.9, door_);
  Convert();
  EXPECT_EQ(Lines("call"), std::vector<std::string>{"call " + std::to_string(real) + " part " + std::to_string(door_)})
      << Joined(gLog);
}

// W~ (global 48) is 0 for a window flipped to the wall's other side and 180 for one that is not.
TEST_F(ConversionWithParts, TheOpeningsAngleIsZeroWhenFlippedElse180) {
  const int32_t a = Wall({0, 0}, {6, 0});
  Opening(a, 4, 2.0, 0.9, window_);
  const int32_t b = Wall({0, 10}, {6, 10});
  const int32_t flipped = Opening(b, 4, 2.0, 0.9, window_);
  R<Wind>(kWindType, flipped)->depthFlag = 1;
  Convert();
  ASSERT_EQ(Lines("call").size(), 2u) << Joined(gLog);
  // The walls are converted first, each sending its openings' globals, then the openings themselves.
  EXPECT_EQ(VarValues(48), (std::vector<double>{180.0, 0.0, 180.0, 0.0}));
}

// A window on a curved wall is first moved to the arc's centre, turned about it by its position's
// angle and moved back out: PrimXform (3, -R), (5, v), (3, R) before its other steps.
TEST_F(ConversionWithParts, AWindowOnACurvedWallTurnsAboutTheArcsCentreFirst) {
  const int32_t w = Wall({0, 4}, {4, 4}, 0.3, 0.5);
  Opening(w, 4, 1.5, 0.9, window_);
  Convert();
  const auto call = std::find_if(gLog.begin(), gLog.end(), [](const std::string& l) { return l.rfind("call", 0) == 0; });
  ASSERT_NE(call, gLog.end()) << Joined(gLog);
  // The window's own steps follow the step list's reset ("del") at its start.
  auto del = call;
  while (del != gLog.begin() && del->rfind("del", 0) != 0) --del;
  ASSERT_EQ(del->rfind("del", 0), 0u) << Joined(gLog);
  std::vector<std::pair<int, double>> steps;
  for (auto it = del; it != call; ++it) {
    int code = 0;
    double value = 0;
    if (std::sscanf(it->c_str(), "xform %d %lf", &code, &value) == 2) steps.emplace_back(code, value);
  }
  ASSERT_GE(steps.size(), 3u) << Joined(gLog);
  EXPECT_EQ(steps[0].first, 3);
  EXPECT_EQ(steps[1].first, 5);
  EXPECT_EQ(steps[2].first, 3);
  EXPECT_LT(steps[0].second, 0);
  EXPECT_NEAR(steps[0].second, -steps[2].second, 1e-9);
  EXPECT_NE(steps[1].second, 0);
}

// An object without parameters of its own gets a list of just its A and B records (48 bytes).
TEST_F(ConversionWithParts, AnObjectWithAnEmptyMemoGetsItsAAndBRecords) {
  Object({2, 2}, table_);
  Convert();
  ASSERT_EQ(Lines("call").size(), 1u) << Joined(gLog);
  EXPECT_EQ(gLastParamBytes, 48);
}

// A window with a reveal of its jambs on the wall's first face: the wall's body is followed, in
// the wall's upright frame, by one prism per jamb strip on that face (from the face to the frame
// plane, the depth offset deep) with the face's materials and the layout's edge status, and by the
// lines along the hole's corners where the reveal steps back to the nominal hole.
TEST_F(ConversionWithParts, AWindowsJambRevealBecomesTwoStripsOnItsFace) {
  const int32_t w = Wall({0, 0}, {6, 0});
  R<::Wall>(kWallType, w)->material1 = 11;
  R<::Wall>(kWallType, w)->material2 = 12;
  R<::Wall>(kWallType, w)->material3 = 13;
  R<::Wall>(kWallType, w)->skinOrder = 1;
  const int32_t o = Opening(w, kOwnerWindow, 3.0, 1.0, window_);
  Wind* op = R<Wind>(kWindType, o);
  op->byte98 = 1;
  op->revealDepth = 0.1;
  op->jambStep = 0.05;
  Convert();
  ASSERT_EQ(gLastHoles.size(), 4u) << Joined(gLog);
  const double xb = gLastHoles[0], yl = gLastHoles[1], xe = gLastHoles[2], yh = gLastHoles[3];
  // After the wall: turned upright, placed at the frame plane, two prisms, back.
  const auto wall = std::find_if(gLog.begin(), gLog.end(), [](const std::string& l) { return l.rfind("wall", 0) == 0; });
  ASSERT_NE(wall, gLog.end());
  const std::vector<std::string> after(wall + 1, wall + std::min<ptrdiff_t>(7, gLog.end() - wall - 1) + 1);
  EXPECT_EQ(after, (std::vector<std::string>{"xform 4 1.5708", "xform 3 -0.1", "prism 11 13 11 h0.1 r0 n4 kind 5414",
                                             "prism 11 13 11 h0.1 r0 n4 kind 5414", "del 1", "del 1", "close"}))
      << Joined(gLog);
  ASSERT_EQ(gPrisms.size(), 2u);
  // The right jamb's strip, then the left one's; hole corners 9, the strip's inner ends 15, the
  // layout's marked edges with 0x10.
  EXPECT_EQ(gPrisms[0].x, (std::vector<double>{xe, xe, xe - 0.05, xe - 0.05}));
  EXPECT_EQ(gPrisms[0].y, (std::vector<double>{yl, yh, yh, yl}));
  EXPECT_EQ(gPrisms[0].status, (std::vector<int16_t>{9, 25, 15, 27}));
  EXPECT_EQ(gPrisms[1].x, (std::vector<double>{xb, xb, xb + 0.05, xb + 0.05}));
  EXPECT_EQ(gPrisms[1].y, (std::vector<double>{yh, yl, yl, yh}));
  EXPECT_EQ(gPrisms[1].status, (std::vector<int16_t>{9, 25, 15, 27}));
  // No outline flag: only the four corner lines, from the second face to the frame plane.
  const std::vector<std::string> lines = Lines("line");
  ASSERT_EQ(lines.size(), 4u) << Joined(gLog);
  EXPECT_EQ(lines[0], "line " + N(xb) + " " + N(yl) + " -0.3 " + N(xb) + " " + N(yl) + " -0.1");
}

// Reveals at the wall's edges and on the other face: which faces get pieces, where they are placed,
// and how many frame lines come with them.
TEST_F(ConversionWithParts, RevealsFollowTheirFaceAndAreClippedAtTheWall) {
  struct Case {
    const char* what;
    double pos, side, top;
    uint8_t secondSide;
    int32_t outline;
    std::vector<std::string> placed;  // the face placements and prisms, in order
    size_t lines;
  };
  const Case cases[] = {
      // A negative top depth measured from the other face: the hole rises by it, one top piece on
      // the first face (0.2 from it), the layout's two frame lines and two corner lines.
      {"top, second side, outline", 3.0, 0.0, -0.1, 1, 1, {"xform 3 -0.2", "prism 11 13 11 h0.2 r0 n4 kind 5414"}, 4},
      // A hole running past the wall's start: the left jamb's strip lies beyond the wall and goes;
      // the corners on the wall's edge get no lines.
      {"left jamb off the wall", 0.3, 0.05, 0.0, 0, 0, {"xform 3 -0.1", "prism 11 13 11 h0.1 r0 n4 kind 5414"}, 2},
      // Both faces: positive jambs on the first, a negative top on the second face; the top
      // corners have pieces on both faces, so only the bottom corners get a step line.
      {"two faces", 3.0, 0.05, -0.1, 0, 0,
       {"xform 3 -0.1", "prism 11 13 11 h0.1 r0 n4 kind 5414", "prism 11 13 11 h0.1 r0 n4 kind 5414", "xform 3 -0.3",
        "prism 13 12 12 h0.2 r0 n4 kind 5414"},
       2},
  };
  int32_t previousWall = 0, previousWindow = 0;
  for (const Case& c : cases) {
    // The case before leaves the plan.
    if (previousWall != 0) {
      R<::Wall>(kWallType, previousWall)->head.state = 0;
      R<Wind>(kWindType, previousWindow)->head.state = 0;
    }
    const int32_t w = Wall({0, 0}, {6, 0});
    R<::Wall>(kWallType, w)->material1 = 11;
    R<::Wall>(kWallType, w)->material2 = 12;
    R<::Wall>(kWallType, w)->material3 = 13;
    R<::Wall>(kWallType, w)->skinOrder = 1;
    const int32_t o = Opening(w, kOwnerWindow, c.pos, 1.0, window_);
    Wind* op = R<Wind>(kWindType, o);
    op->byte98 = 1;
    op->revealDepth = 0.1;
    op->jambStep = c.side;
    op->rsv144[0] = c.top;
    op->sideFlag = c.secondSide;
    op->rsv80 = c.outline;
    previousWall = w;
    previousWindow = o;
    Convert();
    // From the wall's body to its close.
    std::vector<std::string> placed;
    auto l = std::find_if(gLog.begin(), gLog.end(), [](const std::string& x) { return x.rfind("wall", 0) == 0; });
    for (; l != gLog.end() && *l != "close"; ++l)
      if (l->rfind("xform 3", 0) == 0 || l->rfind("prism", 0) == 0) placed.push_back(*l);
    EXPECT_EQ(placed, c.placed) << c.what << ": " << Joined(gLog);
    EXPECT_EQ(Lines("line").size(), c.lines) << c.what << ": " << Joined(gLog);
  }
}

// Through the real build driver the reveal's pieces join the wall's body: a window with jamb
// reveals 5 cm wide and 10 cm deep gives back to the wall two pieces of 5 x 10 cm over the hole's
// height, and its outline flag a body of frame lines.
TEST_F(ConversionWithParts, TheRevealsPiecesAreSolidPartsOfTheWall) {
  const int32_t w = Wall({0, 0}, {6, 0});
  const int32_t o = Opening(w, kOwnerWindow, 3.0, 1.0, window_);
  Wind* op = R<Wind>(kWindType, o);
  op->byte98 = 1;
  op->revealDepth = 0.1;
  op->jambStep = 0.05;
  op->rsv80 = 1;
  // The hole as the recording driver receives it, then the model.
  Convert();
  ASSERT_EQ(gLastHoles.size(), 4u);
  const double holeWidth = gLastHoles[2] - gLastHoles[0], holeHeight = gLastHoles[3] - gLastHoles[1];
  ResetModel3D();
  tb::WindowPtr win = plan_.Use(20, false);
  ASSERT_EQ(BuildPlanWinModelPrims(win, 0), win);
  ASSERT_EQ(gPrimAbort, 0);
  std::vector<double> volumes;
  int32_t lineBodies = 0;
  for (int32_t i = 1; i <= GetBodyNum(); ++i) {
    ModelBody* b = nullptr;
    const ModelBody body = *GetBody(&b, i);
    if ((body.status & kBodyDeleted) != 0) continue;
    int16_t kind = 0;
    int32_t key = 0;
    ASSERT_EQ(m3d::GetBodyElem(i, &kind, &key), 0);
    if (key != R<::Wall>(kWallType, w)->head.unId) continue;
    if (body.pgonFirst <= 0 || body.pgonLast < body.pgonFirst) {
      ++lineBodies;
      continue;
    }
    double area = 0, volume = 0;
    m3d::BodySurfaceVolume(i, &area, &volume);
    volumes.push_back(volume);
  }
  ASSERT_EQ(volumes.size(), 1u);
  const double plain = 6.0 * 0.3 * 3.0 - holeWidth * holeHeight * 0.3;
  EXPECT_NEAR(volumes[0], plain + 2 * 0.05 * 0.1 * holeHeight, 1e-6);
  EXPECT_EQ(lineBodies, 1) << "the frame lines of an opening with its outline flag";
}

// On a curved wall the reveal's pieces are bent prisms about the wall's centre: their radius is the
// wall's less the distance of their face's placement, their x the arc lengths on that radius.
TEST_F(ConversionWithParts, ACurvedWallsRevealPiecesAreBentAboutItsCentre) {
  const int32_t w = Wall({0, 4}, {4, 4}, 0.3, 0.5);
  const int32_t o = Opening(w, kOwnerWindow, 2.0, 0.9, window_);
  Wind* op = R<Wind>(kWindType, o);
  op->byte98 = 1;
  op->revealDepth = 0.1;
  op->jambStep = 0.05;
  Convert();
  ASSERT_EQ(gArc.size(), 5u) << Joined(gLog);
  ASSERT_EQ(gLastHoles.size(), 4u);
  const double radius = gArc[4], bend = radius - 0.1;
  ASSERT_EQ(gPrisms.size(), 2u) << Joined(gLog);
  const std::string expected = "r" + N(bend) + " n4 kind 5414";
  for (const std::string& l : Lines("prism")) EXPECT_NE(l.find(expected), std::string::npos) << l;
  // The right jamb's piece starts at the hole's end, scaled onto the bent radius.
  EXPECT_NEAR(gPrisms[0].x[0], gLastHoles[2] * bend / radius, 1e-9);
  EXPECT_NEAR(gPrisms[1].x[1], gLastHoles[0] * bend / radius, 1e-9);
}

}  // namespace

}  // namespace conversion_test
