// The commands with fixed argument lists and the body-description commands: what each hands to its
// host slot (order, conversions, degenerate forms), the warnings of their checks, and the counts and
// picture part of PGON and PIPG.
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "base/memory_blocks.h"
#include "compile_fixture.h"
#include "script/part_files.h"
#include "support/script_parts.h"
#include "script/interp_state.h"
#include "script/interpreter.h"
#include "script/messages.h"
#include "script/run_block.h"
#include "support/recording_host.h"

namespace fixed_commands_test {

namespace {

// Scripts give angles in degrees, while the host slots receive radians.
constexpr double kDeg = 0.017453292519943295;

// One captured host call. v holds the checked arguments in the order its slot lists them, and tr
// keeps its default unless the slot passes a transformation to Put.
struct Got {
  std::string slot;
  std::vector<double> v;
  Transf tr{};
  std::string name;  // a picture part's name
};
// The slots are lambdas that capture nothing, so they can hand over what they receive only through
// globals.
std::vector<Got> gGot;
// What PutPipg returns to the interpreter. A positive answer turns up as the texture reference of
// the polygon that follows, and -1 means that the host could not make the texture.
int16_t gPipgAnswer = 0;

// The transformation is copied, because the pointer belongs to the caller and the tests look at it
// after the run.
void Put(const char* slot, std::vector<double> v, const Transf* tr = nullptr) {
  Got g{slot, std::move(v), {}, {}};
  if (tr != nullptr) g.tr = *tr;
  gGot.push_back(g);
}

// Replaces the geometry slots with ones that record their values and answer 0, so the script goes
// on. Arguments left unnamed are not checked by these tests. Only PutPipg answers with a value
// that a test can choose.
void FillCapturingSlots(HostCallbacks* h) {
  h->PutVert = [](const Transf*, double x, double y, double z, BodyBuildState*) -> int16_t {
    Put("PutVert", {x, y, z});
    return 0;
  };
  h->PutLine = [](int16_t, int32_t a, int32_t b, int32_t chain, BodyBuildState*) -> int16_t {
    Put("PutLine", {double(a), double(b), double(chain)});
    return 0;
  };
  h->PutTri = [](int16_t, int16_t, int32_t a, int32_t b, int32_t c, int32_t*, int32_t*, BodyBuildState*) -> int16_t {
    Put("PutTri", {double(a), double(b), double(c)});
    return 0;
  };
  // The edges are copied out after the four fixed values, so a polygon of three edges is recorded
  // as seven numbers.
  h->PutPgon = [](int16_t, int16_t, int16_t texture, int32_t n, const int32_t* edges, int32_t vect, int16_t s,
                  int16_t, BodyBuildState*) -> int16_t {
    std::vector<double> v{double(texture), double(n), double(vect), double(s)};
    for (int32_t i = 0; i < n; i++) v.push_back(edges[i]);
    Put("PutPgon", v);
    return 0;
  };
  h->PutEdge = [](int16_t, int32_t a, int32_t b, int32_t p, int32_t q, int16_t s, BodyBuildState*) -> int16_t {
    Put("PutEdge", {double(a), double(b), double(p), double(q), double(s)});
    return 0;
  };
  h->MakeBlock = [](int16_t, int16_t, int16_t, double a, double b, double c, const Transf*,
                    BodyBuildState*) -> int16_t {
    Put("MakeBlock", {a, b, c});
    return 0;
  };
  h->MakeRect = [](int16_t, int16_t, int16_t, int16_t, double a, double b, int16_t flag, double c, double d,
                   const Transf*, BodyBuildState*) -> int16_t {
    Put("MakeRect", {a, b, double(flag), c, d});
    return 0;
  };
  h->MakeLin = [](int16_t, int16_t, int16_t, double x1, double y1, double z1, double x2, double y2, double z2,
                  const Transf*, BodyBuildState*) -> int16_t {
    Put("MakeLin", {x1, y1, z1, x2, y2, z2});
    return 0;
  };
  h->MakeCircle3D = [](int16_t, int16_t, int16_t, int16_t, int32_t, double r, int16_t segs, const Transf*,
                       BodyBuildState*) -> int16_t {
    Put("MakeCircle3D", {r, double(segs)});
    return 0;
  };
  h->MakeSphere = [](int16_t, int16_t, int16_t, double r, int16_t segs, const Transf*, BodyBuildState*) -> int16_t {
    Put("MakeSphere", {r, double(segs)});
    return 0;
  };
  h->MakeEllips = [](int16_t, int16_t, int16_t, double hh, double r, int16_t segs, const Transf*,
                     BodyBuildState*) -> int16_t {
    Put("MakeEllips", {hh, r, double(segs)});
    return 0;
  };
  h->MakeCone = [](int16_t, int16_t, int16_t, double hh, double r, int16_t segs, const Transf*,
                   BodyBuildState*) -> int16_t {
    Put("MakeCone", {hh, r, double(segs)});
    return 0;
  };
  h->MakeFrustum = [](int16_t, int16_t, int16_t, double v1, double v2, double v3, double v4, double v5, double v6,
                      int16_t kind, int16_t segs, const Transf*, BodyBuildState*) -> int16_t {
    Put("MakeFrustum", {v1, v2, v3, v4, v5, v6, double(kind), double(segs)});
    return 0;
  };
  h->MakeElbow = [](int16_t, int16_t, int16_t, double r1, double a, double r2, int16_t s1, int16_t s2, const Transf*,
                    BodyBuildState*) -> int16_t {
    Put("MakeElbow", {r1, a, r2, double(s1), double(s2)});
    return 0;
  };
  h->MakeLight = [](int16_t, int16_t, int16_t, double r, double g, double b, int16_t shadow, double radius,
                    double a1, double a2, double v8, double v9, double v10, double v11, const Transf*,
                    BodyBuildState*) -> int16_t {
    Put("MakeLight", {r, g, b, double(shadow), radius, a1, a2, v8, v9, v10, v11});
    return 0;
  };
  // The source name is length-prefixed, like the one in PutPipg. It goes into gGot.back(), so Put
  // has to come first to create that entry.
  h->MakePicture = [](int16_t, int16_t, int16_t, const QZLSource* source, int16_t index, double w, double hh,
                      int16_t mask, const Transf*, BodyBuildState*) -> int16_t {
    Put("MakePicture", {double(index), w, hh, double(mask)});
    gGot.back().name.assign(reinterpret_cast<const char*>(source->name) + 1, source->name[0]);
    return 0;
  };
  h->PutPipg = [](const QZLSource* source, int16_t mask, double w, double hh, BodyBuildState*) -> int16_t {
    Put("PutPipg", {double(mask), w, hh});
    gGot.back().name.assign(reinterpret_cast<const char*>(source->name) + 1, source->name[0]);
    return gPipgAnswer;
  };
  h->DrawHotspot2 = [](int16_t, int16_t, double x, double y, const Transf*, BodyBuildState*) -> int16_t {
    Put("DrawHotspot2", {x, y});
    return 0;
  };
  h->DrawLine2 = [](int16_t, int16_t, int16_t, double x1, double y1, double x2, double y2, const Transf*,
                    BodyBuildState*) -> int16_t {
    Put("DrawLine2", {x1, y1, x2, y2});
    return 0;
  };
  h->DrawRect2 = [](int16_t, int16_t, int16_t, double x1, double y1, double x2, double y2, const Transf*,
                    BodyBuildState*) -> int16_t {
    Put("DrawRect2", {x1, y1, x2, y2});
    return 0;
  };
  // The centre is not among the arguments of the arc and circle slots; it arrives inside the
  // transformation, so these two pass it on to be checked.
  h->DrawArc2 = [](int16_t, int16_t, int16_t, int16_t, double r, double a, double b, int16_t segs, const Transf* tr,
                   BodyBuildState*) -> int16_t {
    Put("DrawArc2", {r, a, b, double(segs)}, tr);
    return 0;
  };
  h->DrawCircle2 = [](int16_t, int16_t, int16_t, int16_t, double r, int16_t segs, const Transf* tr,
                      BodyBuildState*) -> int16_t {
    Put("DrawCircle2", {r, double(segs)}, tr);
    return 0;
  };
}

class FixedCommandsTest : public CompileTest {
 protected:
  // Starts from empty globals and no registered parts, so one test's calls, picture answer or
  // pictures cannot reach the next.
  void SetUp() override {
    CompileTest::SetUp();
    gGot.clear();
    gPipgAnswer = 0;
    ClearScriptParts();
  }
  void TearDown() override {
    ClearScriptParts();
    CompileTest::TearDown();
  }
  // Clears the captured calls first, which lets a test loop over many scripts. The capturing slots
  // go in after MakeRecordingEnv has prepared the environment. PutWarning is not replaced, so
  // warnings are read through CallsOf. Registered parts survive from run to run within a test.
  int16_t Run(const std::string& text) {
    gGot.clear();
    MakeRecordingEnv(&env_, kScript3D);
    FillCapturingSlots(&env_.callbacks);
    return RunText(text);
  }
  static std::string Warning(int16_t id) { return MessageText(id); }
  // The calls of one slot.
  static std::vector<Got> Of(const std::string& slot) {
    std::vector<Got> out;
    for (const Got& g : gGot) {
      if (g.slot == slot) out.push_back(g);
    }
    return out;
  }
};

// The sizes are asserted first, so the loop cannot read past the shorter list. A failed ASSERT
// leaves only this helper, and the calling test goes on.
void ExpectValues(const std::vector<double>& got, const std::vector<double>& want) {
  ASSERT_EQ(got.size(), want.size());
  for (size_t i = 0; i < want.size(); i++) EXPECT_NEAR(got[i], want[i], 1e-9) << "value " << i;
}

TEST_F(FixedCommandsTest, EachCommandHandsItsValuesToItsSlot) {
  struct Case {
    const char* script;
    const char* slot;
    std::vector<double> values;
  };
  // RESOL 36 makes every segment count 36.
  const Case cases[] = {
      {"NODE 0,0,0\nNODE 1,0,0\nLINE 1.9, 2.9", "PutLine", {0, 1, 0}},
      {"NODE 0,0,0\nNODE 1,0,0\nNODE 0,1,0\nTRI 3, 1.5, 2", "PutTri", {2, 0, 1}},
      {"BRICK 1, 2, 3", "MakeBlock", {1, 2, 3}},
      {"BLOCK 1, 2, 3", "MakeBlock", {1, 2, 3}},
      {"RECT 2, 3", "MakeRect", {2, 3, 0, 0, 0}},
      {"RECT_ 2, 3, 0.5, 0.25", "MakeRect", {2, 3, 1, 0.5, 0.25}},
      {"SPHERE 2", "MakeSphere", {2, 36}},
      {"ELLIPS 2, 1", "MakeEllips", {2, 1, 36}},
      {"ELLIPS 0, 1", "MakeCircle3D", {1, 36}},
      {"CONE 1, 1, 0, 90, 90", "MakeCone", {1, 1, 36}},
      {"CONE 1, 1, 0.5, 90, 90", "MakeFrustum", {1, 1, 0.5, 90 * kDeg, 90 * kDeg, 0, 1300, 36}},
      {"CONE 2, 1, 0, 80, 90", "MakeFrustum", {2, 1, 0, 80 * kDeg, 90 * kDeg, 0, 1300, 36}},
      {"CONE 1, 0, 0, 90, 90", "MakeLin", {0, 0, 0, 0, 0, 1}},
      {"ARMC 1, 0.5, 3, 4, 0.1, 60", "MakeFrustum", {3, 0.5, 1, 4, 0.1, 60 * kDeg, 1400, 36}},
      {"ARME 1, 2, 0.5, 1, 0.1", "MakeFrustum", {1, 0.5, 1, 2, 0.1, 0, 1500, 36}},
      {"ELBOW 2, 90, 0.5", "MakeElbow", {2, 90 * kDeg, 0.5, 36, 36}},
      {"LIGHT 0.1, 0.2, 0.3, 1.9, 5, 10, 20, 8, 9, 10, 11", "MakeLight",
       {0.1, 0.2, 0.3, 1, 5, 10 * kDeg, 20 * kDeg, 8, 9, 10, 11}},
      {"HOTSPOT2 1, 2", "DrawHotspot2", {1, 2}},
      {"LINE2 1, 2, 3, 4", "DrawLine2", {1, 2, 3, 4}},
      {"RECT2 1, 2, 1, 4", "DrawRect2", {1, 2, 1, 4}},
      {"ARC2 5, 6, 1, 0, 90", "DrawArc2", {1, 0, 90 * kDeg, 36}},
      {"CIRCLE2 5, 6, 2", "DrawCircle2", {2, 36}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.script);
    ASSERT_EQ(Run(std::string("RESOL 36\n") + c.script + "\n"), 0);
    // A valid command must not warn, and below it must reach its slot exactly once.
    EXPECT_TRUE(CallsOf("PutWarning").empty());
    std::vector<Got> got = Of(c.slot);
    ASSERT_EQ(got.size(), 1u);
    ExpectValues(got[0].v, c.values);
  }
}

// The command is accepted without a warning, yet none of the captured slots is called.
TEST_F(FixedCommandsTest, TetraSucceedsAndMakesNothing) {
  ASSERT_EQ(Run("TETRA 1, 2, 3, 4\n"), 0);
  EXPECT_TRUE(gGot.empty());
  EXPECT_TRUE(CallsOf("PutWarning").empty());
}

TEST_F(FixedCommandsTest, ArcAndCircleOfThePlanAreCentredByTheirTransformation) {
  // The later ROTZ acts on the point before the earlier ADD does, so the order of these two
  // statements decides the expected centre.
  ASSERT_EQ(Run("ADD 1, 2, 0\nROTZ 90\nARC2 5, 6, 1, 0, 90\nCIRCLE2 5, 6, 2\n"), 0);
  for (const char* slot : {"DrawArc2", "DrawCircle2"}) {
    SCOPED_TRACE(slot);
    std::vector<Got> got = Of(slot);
    ASSERT_EQ(got.size(), 1u);
    // (5, 6) turned by 90 degrees is (-6, 5), then moved by (1, 2).
    EXPECT_NEAR(got[0].tr.tx, -5, 1e-9);
    EXPECT_NEAR(got[0].tr.ty, 7, 1e-9);
    // The turn itself is handed on as well, not just the moved centre: m21 is the sine of 90
    // degrees.
    EXPECT_NEAR(got[0].tr.m21, 1, 1e-9);
  }
}

TEST_F(FixedCommandsTest, BadValuesGiveWarningsAndCallNothing) {
  struct Case {
    const char* script;
    int16_t warning;
  };
  // Several cases sit just past a limit. ARMC with 0.9 and 0.2 fails because 0.9 + 0.2 = 1.1
  // exceeds the first radius 1, and ELBOW fails with a tube radius of 1.1 against 1. LIGHT refuses
  // a first angle of 30 above a second of 20. A radius of 0.000001 counts as zero. RECT2 is
  // refused only when both sides vanish; the test above accepts one with zero width.
  const Case cases[] = {
      {"SPHERE 0", 1007},
      {"SPHERE -1", 1007},
      {"ELLIPS -1, 1", 1006},
      {"ELLIPS 0, 0", 1007},
      {"CONE -1, 1, 1, 90, 90", 1006},
      {"CONE 1, 1, 1, 0, 90", 1025},
      {"CONE 1, 1, 1, 90, 180", 1025},
      {"ARMC 1, 0.9, 3, 4, 0.2, 60", 1025},
      {"ARMC 1, 0.5, 1, 4, 0.1, 60", 1025},
      {"ARMC -1, 0.5, 3, 4, 0.1, 60", 1025},
      {"ARME 1, 0.5, 0.5, 1, 0.1", 1025},
      {"ARME 0.1, 2, 0.5, 1, 0.1", 1025},
      {"ARME 1, 0, 0, 1, 0", 1025},
      {"ELBOW 0, 90, 0", 1025},
      {"ELBOW 1, 90, 1.1", 1025},
      {"LIGHT 1.5, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0", 1025},
      {"LIGHT 0, 0, 0, 0, 0, 30, 20, 0, 0, 0, 0", 1025},
      {"LIGHT 0, 0, 0, 0, 0, 10, 81, 0, 0, 0, 0", 1025},
      {"RECT2 1, 1, 1, 1", 1058},
      {"ARC2 0, 0, 0, 0, 90", 1007},
      {"CIRCLE2 0, 0, 0.000001", 1007},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.script);
    // The run still returns 0, since a bad value gives a warning and not an error. Exactly one
    // warning may come, and no slot may see the values.
    ASSERT_EQ(Run(std::string(c.script) + "\n"), 0);
    std::vector<HostCall> w = CallsOf("PutWarning");
    ASSERT_EQ(w.size(), 1u);
    EXPECT_EQ(w[0].text, Warning(c.warning));
    EXPECT_TRUE(gGot.empty());
  }
}

// The count comes first in PGON and fifth in PIPG, followed by the vector, the status and the
// edges. With a count of 3, two edges give error -26 (too few) and four give -27 (too many).
// Unlike the bad values above, a wrong count stops the run.
TEST_F(FixedCommandsTest, PolygonCountsOfPgonAndPipg) {
  struct Case {
    const char* command;
    int16_t error;  // 0: the polygon is made
  };
  const Case cases[] = {
      {"PGON 3, 0, 0, 1, 2", -26},
      {"PGON 3, 0, 0, 1, 2, 3", 0},
      {"PGON 3, 0, 0, 1, 2, 3, 4", -27},
      {"PIPG \"brick.pict\", 1, 1, 0, 3, 0, 0, 1, 2, 3", 0},
      {"PIPG \"brick.pict\", 1, 1, 0, 3, 0, 0, 1, 2, 3, 1", -27},
      {"PIPG \"brick.pict\", 1, 1, 0, 3, 0, 0, 1, 2", -26},
  };
  // Registered once for all cases, as Run does not clear the parts.
  tb::FSSpec pict{};
  ASSERT_EQ(AddScriptPart("brick.pict", tb::FourCC("PICT"), &pict), 0);
  const std::string triangle = "VERT 0,0,0\nVERT 1,0,0\nVERT 0,1,0\nEDGE 1,2,-1,-1,0\nEDGE 2,3,-1,-1,0\n"
                               "EDGE 3,1,-1,-1,0\n";
  // A number that differs from 0, so the polygon of PIPG shows whether it took the picture's
  // reference, while that of PGON stays at 0.
  gPipgAnswer = 7;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.command);
    const int16_t r = Run(triangle + c.command + "\n");
    const bool pipg = std::strncmp(c.command, "PIPG", 4) == 0;
    // The picture of PIPG is handed over before its polygon's count is checked.
    EXPECT_EQ(Of("PutPipg").size(), pipg ? 1u : 0u);
    if (c.error != 0) {
      EXPECT_NE(r, 0);
      EXPECT_EQ(GetQZLErrRec()->code, c.error);
      EXPECT_TRUE(Of("PutPgon").empty());
      // No polygon was made, so there are no values left to compare.
      continue;
    }
    ASSERT_EQ(r, 0);
    std::vector<Got> pg = Of("PutPgon");
    ASSERT_EQ(pg.size(), 1u);
    // Picture reference, count, vector, status, the edges.
    ExpectValues(pg[0].v, {pipg ? 7.0 : 0.0, 3, 0, 0, 1, 2, 3});
    if (pipg) {
      std::vector<Got> pp = Of("PutPipg");
      EXPECT_EQ(pp[0].name, "brick.pict");
      ExpectValues(pp[0].v, {0, 1, 1});
    }
  }
}

// Both commands reach the same slot. A picture given by number passes that number as its index,
// here 2, while one given by name passes -1 and is identified by the source's name.
TEST_F(FixedCommandsTest, PicturesByNumberAndByName) {
  tb::FSSpec pict{};
  ASSERT_EQ(AddScriptPart("tile.pict", tb::FourCC("PICT"), &pict), 0);
  ASSERT_EQ(Run("PICTURE 2, 1.5, 0.5, 1\nPICTURE2 \"tile.pict\", 2, 3, 0\n"), 0);
  std::vector<Got> got = Of("MakePicture");
  ASSERT_EQ(got.size(), 2u);
  ExpectValues(got[0].v, {2, 1.5, 0.5, 1});
  ExpectValues(got[1].v, {-1, 2, 3, 0});
  EXPECT_EQ(got[1].name, "tile.pict");
  // Using a picture also leaves its mark in the flags of the run.
  EXPECT_NE(GetQZLState()->runFlags & kRunPicture, 0u);
}

TEST_F(FixedCommandsTest, RefusedPicturesWarnButTheRunGoesOn) {
  struct Case {
    const char* script;
    int16_t warning;
  };
  const Case cases[] = {
      {"PICTURE \"nowhere.pict\", 1, 1, 0", 1001},
      {"PICTURE 1, 0, 1, 0", 1007},
      {"PICTURE2 1, 1, 0.000001, 0", 1007},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.script);
    // The BLOCK after the refused picture is the proof that the script went on: its slot must
    // still be called once.
    ASSERT_EQ(Run(std::string(c.script) + "\nBLOCK 1, 1, 1\n"), 0);
    std::vector<HostCall> w = CallsOf("PutWarning");
    ASSERT_EQ(w.size(), 1u);
    // rfind from position 0 tests for a prefix, so only the first ten characters of the message
    // have to match and the rest of the warning may differ.
    EXPECT_EQ(w[0].text.rfind(Warning(c.warning).substr(0, 10), 0), 0u) << w[0].text;
    EXPECT_TRUE(Of("MakePicture").empty());
    EXPECT_EQ(Of("MakeBlock").size(), 1u);
  }
}

// A PIPG whose picture fails is still worth a polygon, so both causes must end in one warning and
// one PutPgon call with texture reference 0.
TEST_F(FixedCommandsTest, PipgWithARefusedPictureMakesAPolygonWithoutOne) {
  const std::string triangle = "VERT 0,0,0\nVERT 1,0,0\nVERT 0,1,0\nEDGE 1,2,-1,-1,0\nEDGE 2,3,-1,-1,0\n"
                               "EDGE 3,1,-1,-1,0\n";
  // The host cannot make the texture: warning 1055; an unknown name: warning 1001.
  tb::FSSpec pict{};
  ASSERT_EQ(AddScriptPart("brick.pict", tb::FourCC("PICT"), &pict), 0);
  // Affects only "brick.pict", which is found and offered to the host. The other name is not
  // registered as a part.
  gPipgAnswer = -1;
  for (const char* name : {"brick.pict", "nowhere.pict"}) {
    SCOPED_TRACE(name);
    ASSERT_EQ(Run(triangle + "PIPG \"" + name + "\", 1, 1, 0, 3, 0, 0, 1, 2, 3\n"), 0);
    EXPECT_EQ(CallsOf("PutWarning").size(), 1u);
    std::vector<Got> pg = Of("PutPgon");
    ASSERT_EQ(pg.size(), 1u);
    EXPECT_EQ(pg[0].v[0], 0);
  }
}

}  // namespace

}  // namespace fixed_commands_test
