// The polygon-based 3D commands whose bodies other generators make: what each reads from its
// arguments and hands to its host slot (counts, arrays, conversions), and the warnings of their checks.
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "base/memory_blocks.h"
#include "compile_fixture.h"
#include "script/interp_state.h"
#include "script/interpreter.h"
#include "script/messages.h"
#include "script/run_block.h"
#include "scripthost/polygon_check.h"
#include "support/recording_host.h"

namespace poly_commands_test {

namespace {

constexpr double kDeg = 0.017453292519943295;

// One recorded call of a host slot. The order of v and arrays is set by the slot's lambda in
// FillSlots, and the tests index by it, so a change there has to be followed in the tests.
struct Got {
  std::string slot;
  std::vector<double> v;  // the fixed values
  std::vector<std::vector<double>> arrays;
};
// The slot lambdas capture nothing, so what they receive reaches the tests through globals.
std::vector<Got> gGot;
// What the MakeBinary slot returns. Run leaves it alone, so a test sets it before the run; SetUp
// puts it back to 0.
int16_t gBinaryAnswer = 0;

// Copies the values, so a record stays good after the command has let go of its arrays.
std::vector<double> Arr(const double* p, int32_t n) { return std::vector<double>(p, p + n); }
std::vector<double> Arr16(const int16_t* p, int32_t n) {
  std::vector<double> v;
  // A null array is recorded as n zeros, which keeps the record's length the same either way.
  for (int32_t i = 0; i < n; i++) v.push_back(p == nullptr ? 0 : p[i]);
  return v;
}

// CheckPolygon is the real check, so refused polygons give their real warnings. The Make slots
// build nothing: they record their arguments and report success, apart from MakeBinary, whose
// answer a test can choose.
void FillSlots(HostCallbacks* h) {
  h->CheckPolygon = CheckPolygon;
  h->MakePrism = [](int16_t kind, int16_t, int16_t, int16_t, int16_t, int16_t, int16_t, int16_t, int16_t, int16_t,
                    int32_t n, double* x, double* y, double* third, int16_t*, int16_t* status, const int16_t*,
                    int16_t mask, double v1, double v2, double v3, double v4, double v5, const Transf*,
                    BodyBuildState*) -> int16_t {
    // More than one command ends up here, BPRISM_ without a radius and CROOF_ among them, and kind
    // tells them apart. The third array may be null, which is recorded as an empty array.
    gGot.push_back({"MakePrism", {double(kind), double(n), double(mask), v1, v2, v3, v4, v5},
                    {Arr(x, n), Arr(y, n), third != nullptr ? Arr(third, n) : std::vector<double>{}, Arr16(status, n)}});
    return 0;
  };
  h->MakeBPrism = [](int16_t kind, int16_t, int16_t, int16_t, int16_t, int16_t, int32_t n, double*, double*,
                     int16_t*, double hh, double r, int16_t segs, const Transf*, BodyBuildState*) -> int16_t {
    gGot.push_back({"MakeBPrism", {double(kind), double(n), hh, r, double(segs)}, {}});
    return 0;
  };
  h->MakeFPrism = [](int16_t, int16_t, int16_t, int16_t, int16_t, int16_t, int32_t n, double*, double*, int16_t*,
                     double v6, double v7, double v8, int16_t segs, const Transf*, BodyBuildState*) -> int16_t {
    gGot.push_back({"MakeFPrism", {double(n), v6, v7, v8, double(segs)}, {}});
    return 0;
  };
  h->MakeRevolve = [](int16_t, int16_t, int16_t, int32_t n, double* x, double* y, int16_t*, double angle,
                      int16_t flags, int16_t segs, const Transf*, BodyBuildState*) -> int16_t {
    gGot.push_back({"MakeRevolve", {double(n), angle, double(flags), double(segs)}, {Arr(x, n), Arr(y, n)}});
    return 0;
  };
  h->MakePyramid = [](int16_t, int16_t, int16_t, int32_t n, double*, double*, int16_t*, double z1, double z2,
                      double hh, int16_t mask, const Transf*, BodyBuildState*) -> int16_t {
    gGot.push_back({"MakePyramid", {double(n), z1, z2, hh, double(mask)}, {}});
    return 0;
  };
  h->MakeSweep = [](int16_t, int16_t, int16_t, int32_t n, double* x, double* y, int16_t*, int32_t m, double* px,
                    double* py, double* pz, double angle, double scale, int16_t mask, const Transf*,
                    BodyBuildState*) -> int16_t {
    gGot.push_back({"MakeSweep", {double(n), double(m), angle, scale, double(mask)},
                    {Arr(x, n), Arr(y, n), Arr(px, m), Arr(py, m), Arr(pz, m)}});
    return 0;
  };
  h->MakeTube = [](int16_t, int16_t, int16_t, int32_t n, double*, double*, int16_t*, int32_t m, double* px,
                   double* py, double* pz, double* pa, int16_t mask, const Transf*, BodyBuildState*) -> int16_t {
    gGot.push_back({"MakeTube", {double(n), double(m), double(mask)}, {Arr(px, m), Arr(py, m), Arr(pz, m), Arr(pa, m)}});
    return 0;
  };
  h->MakeRuled = [](int16_t, int16_t, int16_t, int32_t n, double* x1, double*, int16_t* status, double* x2,
                    double*, double* z2, uint8_t reversed, int16_t mask, const Transf*, BodyBuildState*) -> int16_t {
    // Array 1 holds the status codes and array 3 the heights of the second curve; the y values of
    // both curves are not recorded.
    gGot.push_back({"MakeRuled", {double(n), double(reversed), double(mask)},
                    {Arr(x1, n), Arr16(status, n), Arr(x2, n), Arr(z2, n)}});
    return 0;
  };
  h->MakeMesh = [](int16_t, int16_t, int16_t, double a, double b, int32_t nx, int32_t ny, double* z, int16_t mask,
                   const Transf*, BodyBuildState*) -> int16_t {
    gGot.push_back({"MakeMesh", {a, b, double(nx), double(ny), double(mask)}, {Arr(z, nx * ny)}});
    return 0;
  };
  h->MakeCoons = [](int16_t, int16_t, int16_t, int32_t n, int32_t m, double* values, int16_t mask, const Transf*,
                    BodyBuildState*) -> int16_t {
    // Two curves of n points and two of m points with three coordinates each make 2 * 3 * (n + m)
    // values, 24 for 2 and 2.
    gGot.push_back({"MakeCoons", {double(n), double(m), double(mask)}, {Arr(values, 6 * (n + m))}});
    return 0;
  };
  h->MakeWall = [](int16_t, int16_t, const int16_t*, const double* numbers, int16_t flag8, const int16_t* flags,
                   const double* numbers2, int32_t n, double* openings, int16_t* openingFlags, const Transf*,
                   BodyBuildState*) -> int16_t {
    // Layout of v: six numbers, flag8, six flags, four more numbers and the opening count, 18
    // values in all. Each opening has four numbers and four flags.
    std::vector<double> v = Arr(numbers, 6);
    v.push_back(flag8);
    for (double f : Arr16(flags, 6)) v.push_back(f);
    for (double x : Arr(numbers2, 4)) v.push_back(x);
    v.push_back(n);
    gGot.push_back({"MakeWall", v, {Arr(openings, 4 * n), Arr16(openingFlags, 4 * n)}});
    return 0;
  };
  h->MakeCWall = [](int16_t, int16_t, const int16_t*, const double* numbers, int16_t segs, const int16_t* integers,
                    int32_t n, double* holes, int16_t* codes, int32_t m, double* lines, const Transf*,
                    BodyBuildState*) -> int16_t {
    // Layout of v: seven numbers with the radius at index 6, the segment count, four integers,
    // then the counts of holes and lines, 14 values in all. A hole has four numbers and one code,
    // a line four numbers.
    std::vector<double> v = Arr(numbers, 7);
    v.push_back(segs);
    for (double i : Arr16(integers, 4)) v.push_back(i);
    v.push_back(n);
    v.push_back(m);
    gGot.push_back({"MakeCWall", v, {Arr(holes, 4 * n), Arr16(codes, n), Arr(lines, 4 * m)}});
    return 0;
  };
  h->MakeBinary = [](int16_t, int16_t, int16_t, const QZLSource*, int16_t i1, int16_t i2, int16_t i3, int16_t,
                     const Transf*, BodyBuildState*) -> int16_t {
    gGot.push_back({"MakeBinary", {double(i1), double(i2), double(i3)}, {}});
    return gBinaryAnswer;
  };
}

class PolyCommandsTest : public CompileTest {
 protected:
  void SetUp() override {
    CompileTest::SetUp();
    gGot.clear();
    gBinaryAnswer = 0;
  }
  // Part type 1 is a plain text, where BINARY has no data to read; 2 an object part.
  int16_t Run(const std::string& text, int16_t partType = 1) {
    // Calls are forgotten at each run, so Only and the checks for an empty gGot speak of the
    // latest run alone, also in tests that run several scripts.
    gGot.clear();
    MakeRecordingEnv(&env_, kScript3D);
    // The recording slots go into the environment after it is set up and before SetRunEnv hands it
    // to the interpreter.
    FillSlots(&env_.callbacks);
    SetRunEnv(0, &env_);
    ResetRecorder();
    // The handle is exactly as long as the text, with no closing zero; its size alone marks the
    // end of the script.
    tb::Handle h = NewHdl(static_cast<int32_t>(text.size()));
    std::memcpy(*h, text.data(), text.size());
    // Errors come back as a result other than 0. A shape refused by its check is just a warning:
    // the result stays 0, and the tests look for PutWarning and for no Make call.
    int16_t r = QZLRun(nullptr, h, nullptr, partType, letters_, nullptr, 0, nullptr, 1, 1, false);
    DisposeHdl(h);
    return r;
  }
  // Warnings are compared by their text, looked up by number, so the tests do not depend on the
  // wording.
  static std::string Text(int16_t id) {
    char text[256];
    GetQZLMessage(id, text);
    return text;
  }
  // The one call made, of the given slot.
  static Got Only(const std::string& slot) {
    EXPECT_EQ(gGot.size(), 1u);
    if (gGot.size() != 1u || gGot[0].slot != slot) {
      // Fails the test without stopping it and returns an empty record, which ExpectValues then
      // reports as a wrong size.
      ADD_FAILURE() << "expected one call of " << slot;
      return Got{};
    }
    return gGot[0];
  }
  double letters_[52] = {};
};

void ExpectValues(const std::vector<double>& got, const std::vector<double>& want) {
  // Without equal sizes the loop would read past the end of the shorter list.
  ASSERT_EQ(got.size(), want.size());
  for (size_t i = 0; i < want.size(); i++) EXPECT_NEAR(got[i], want[i], 1e-9) << "value " << i;
}

TEST_F(PolyCommandsTest, WallCountsAndValues) {
  // Numbers 1..6 must keep number 3 >= number 2 and number 5 <= number 4.
  const std::string fixed = "1, 2, 3, 4, 3, 6, 1, 0, 1, 0, 1, 0, 1, 0, 15, 16, 17, 18";
  ASSERT_EQ(Run("WALL_ " + fixed + ", 0\n"), 0);
  // Argument 7 is not in the record: flag8 is argument 8 and the six flags are arguments 9 to 14.
  ExpectValues(Only("MakeWall").v, {1, 2, 3, 4, 3, 6, 0, 1, 0, 1, 0, 1, 0, 15, 16, 17, 18, 0});

  // The count says no openings, so the 5 is left over. This is an error that stops the script,
  // unlike the warnings below.
  EXPECT_NE(Run("WALL_ " + fixed + ", 0, 5\n"), 0);
  EXPECT_EQ(GetQZLErrRec()->code, -27);
  EXPECT_TRUE(gGot.empty());

  // The opening's last four values are taken as yes or no, so 2.5 arrives as 1.
  ASSERT_EQ(Run("WALL_ " + fixed + ", 1, 0.5, 0.6, 0.7, 0.8, 1, 0, 2.5, 0\n"), 0);
  const Got w = Only("MakeWall");
  ExpectValues(w.arrays[0], {0.5, 0.6, 0.7, 0.8});
  ExpectValues(w.arrays[1], {1, 0, 1, 0});

  // Number 3 is 2 and number 2 is 3, which breaks the rule above; the wall is left out with a
  // warning.
  ASSERT_EQ(Run("WALL_ 1, 3, 2, 4, 3, 6, 1, 0, 1, 0, 1, 0, 1, 0, 15, 16, 17, 18, 0\n"), 0);
  EXPECT_TRUE(gGot.empty());
  ASSERT_EQ(CallsOf("PutWarning").size(), 1u);
  EXPECT_EQ(CallsOf("PutWarning")[0].text, Text(1042));
}

TEST_F(PolyCommandsTest, CurvedWallHolesAndLines) {
  // Materials, numbers 4..9, integers 10..13, three holes of five values, one line.
  const std::string head = "CWALL_ 1, 2, 3, 0.3, 1, 2, 2, 1, 0, 7, 8, 9, 10, 3, ";
  ASSERT_EQ(Run(head + "0,0,1,1,2.7, 1,1,2,2,-3.2, 2,2,3,3,0.4, 1, 5,6,7,8\n"), 0);
  const Got w = Only("MakeCWall");
  // The fifth value of each hole loses its fraction and becomes a code: 2.7 gives 255, -3.2 gives
  // 3 and 0.4 gives 0.
  ExpectValues(w.arrays[1], {255, 3, 0});
  ExpectValues(w.arrays[0], {0, 0, 1, 1, 1, 1, 2, 2, 2, 2, 3, 3});
  ExpectValues(w.arrays[2], {5, 6, 7, 8});
  // Numbers 4 to 9, 0 for the bent radius, its segment count (6 for no radius), the integers, n, m.
  ExpectValues(w.v, {0.3, 1, 2, 2, 1, 0, 0, 6, 7, 8, 9, 10, 3, 1});

  // Too few values to reach the line count; then a line too many.
  EXPECT_NE(Run(head + "0,0,1,1,1, 1,1,2,2,1\n"), 0);
  EXPECT_EQ(GetQZLErrRec()->code, -26);
  EXPECT_NE(Run(head + "0,0,1,1,1, 1,1,2,2,1, 2,2,3,3,1, 1, 5,6,7,8,9\n"), 0);
  EXPECT_EQ(GetQZLErrRec()->code, -27);
  EXPECT_TRUE(gGot.empty());

  // BWALL_ carries its radius as number 10; a span of more than a full turn of it is refused.
  ASSERT_EQ(Run("BWALL_ 1, 2, 3, 0.3, 1, 2, 2, 1, 0, 5, 7, 8, 9, 10, 0, 0\n"), 0);
  EXPECT_NEAR(Only("MakeCWall").v[6], 5, 1e-12);
  // A full turn of radius 5 is 2 * pi * 5, about 31.4. The spans of 2 in the run before fit, while
  // 40 does not.
  ASSERT_EQ(Run("BWALL_ 1, 2, 3, 0.3, 1, 40, 40, 1, 0, 5, 7, 8, 9, 10, 0, 0\n"), 0);
  EXPECT_TRUE(gGot.empty());
  EXPECT_EQ(CallsOf("PutWarning")[0].text, Text(1125));
}

TEST_F(PolyCommandsTest, SweepProfileArcsAddPoints) {
  // Profile (0,0), (1,0) then a quarter arc of radius 1 (9 points at RESOL 36); path of two points.
  ASSERT_EQ(Run("RESOL 36\nSWEEP 3, 2, 45, 1, 7, 0,0,0, 1,0,0, 1,90,2000, 0,0,0, 0,0,1\n"), 0);
  // The count of 3 in the script includes the arc code. The host gets the points it stands for: 2
  // plain ones and 9 of the arc make 11.
  const Got s = Only("MakeSweep");
  EXPECT_EQ(s.v[0], 11);
  EXPECT_EQ(s.v[1], 2);
  EXPECT_NEAR(s.v[2], 45 * kDeg, 1e-12);
  ExpectValues(s.arrays[4], {0, 1});
  // The path must rise, the scale be positive.
  ASSERT_EQ(Run("SWEEP 3, 2, 0, 1, 7, 0,0,0, 1,0,0, 0,1,0, 0,0,1, 0,0,0\n"), 0);
  EXPECT_EQ(CallsOf("PutWarning")[0].text, Text(1124));
  ASSERT_EQ(Run("SWEEP 3, 2, 0, 0, 7, 0,0,0, 1,0,0, 0,1,0, 0,0,0, 0,0,1\n"), 0);
  EXPECT_EQ(CallsOf("PutWarning")[0].text, Text(1123));
  EXPECT_TRUE(gGot.empty());
}

TEST_F(PolyCommandsTest, RuledKeepsItsStatusCodes) {
  ASSERT_EQ(Run("RULED 3, 7, 0,0,1, 1,0,0, 0,1,1, 0,0,5, 1,0,6, 0,1,7\n"), 0);
  const Got r = Only("MakeRuled");
  // These are the status codes as the script gave them; unlike SWEEP, RULED does not have them
  // interpreted.
  ExpectValues(r.arrays[1], {1, 0, 1});
  ExpectValues(r.arrays[3], {5, 6, 7});
  EXPECT_EQ(r.v[1], 0);
  // A code that would be an arc elsewhere reaches the check as it is, which refuses it.
  ASSERT_EQ(Run("RULED 3, 7, 0,0,1, 1,0,1000, 0,1,1, 0,0,5, 1,0,6, 0,1,7\n"), 0);
  EXPECT_EQ(CallsOf("PutWarning")[0].text, Text(1074));
  // Given clockwise, the planar curve is turned and the host is told.
  ASSERT_EQ(Run("RULED 3, 7, 0,0,0, 0,1,0, 1,0,0, 0,0,5, 1,0,6, 0,1,7\n"), 0);
  EXPECT_EQ(Only("MakeRuled").v[1], 1);
}

TEST_F(PolyCommandsTest, RevolveSegmentsFollowTheLargestRadius) {
  // With a tolerance the segment count grows with the radius; below 1 the count of radius 1 is taken.
  const std::string profile = "0,0.2,0, 1,0.5,0, 2,0.2,0";
  ASSERT_EQ(Run("TOLER 0.01\nREVOLVE 3, 360, 3, " + profile + "\n"), 0);
  const Got small = Only("MakeRevolve");
  EXPECT_NEAR(small.v[1], 2 * M_PI, 1e-12);
  EXPECT_EQ(small.v[2], 3);
  ASSERT_EQ(Run("TOLER 0.01\nREVOLVE 3, 360, 3, 0,0.2,0, 1,4,0, 2,0.2,0\n"), 0);
  const Got large = Only("MakeRevolve");
  ASSERT_EQ(Run("TOLER 0.01\nREVOLVE 3, 360, 3, 0,1,0, 1,1,0, 2,1,0\n"), 0);
  const Got one = Only("MakeRevolve");
  // The largest radius of the small profile is 0.5, yet it gets as many segments as the profile of
  // radius 1. The profile reaching 4 must get more. The three scripts share one tolerance, so the
  // radius alone makes the difference.
  EXPECT_EQ(small.v[3], one.v[3]);
  EXPECT_GT(large.v[3], one.v[3]);
  // Profiles on the axis are refused by the check.
  ASSERT_EQ(Run("REVOLVE 3, 360, 3, 0,0,0, 1,0,0, 2,1,0\n"), 0);
  EXPECT_EQ(CallsOf("PutWarning")[0].text, Text(1066));
}

TEST_F(PolyCommandsTest, ValuesOfTheOtherShapes) {
  struct Case {
    const char* script;
    const char* slot;
    std::vector<double> values;
  };
  // Angles arrive in radians and lengths as given, in the order FillSlots records them; the 36 at
  // the end of some lists is the count set by RESOL. BPRISM_ chooses its slot by its radius: 5 or
  // 1 goes to MakeBPrism as kind 5418, while 0 needs no bending and goes to MakePrism as kind
  // 5416, with mask 63 and the vector 0, 0, 1 after the height.
  const Case cases[] = {
      {"PYRAMID 3, 2, 3, 0,0,0, 1,0,0, 0,1,0", "MakePyramid", {3, 0, 0, 2, 3}},
      {"RESOL 36\nFPRISM_ 1, 2, 3, 4, 3, 0.5, 0.6, 0.7, 0,0,15, 1,0,15, 0,1,15", "MakeFPrism", {3, 0.5, 0.6, 0.7, 36}},
      {"RESOL 36\nBPRISM_ 1, 2, 3, 3, 1, 5, 0,0,15, 1,0,15, 0,1,15", "MakeBPrism", {5418, 3, 1, 5, 36}},
      {"RESOL 36\nBPRISM_ 1, 2, 3, 3, 3, 1, 0,0,15, 1,0,15, 0,1,15", "MakeBPrism", {5418, 3, 3, 1, 36}},
      {"BPRISM_ 1, 2, 3, 3, 1, 0, 0,0,15, 1,0,15, 0,1,15", "MakePrism", {5416, 3, 63, 1, 0, 0, 1, 0}},
      {"MESH 2, 3, 2, 2, 1, 1, 2, 3, 4", "MakeMesh", {2, 3, 2, 2, 1}},
      {"COONS 2, 2, 1, 0,0,0, 1,0,0, 0,1,0, 1,1,0, 0,0,0, 0,1,0, 1,0,0, 1,1,0", "MakeCoons", {2, 2, 1}},
      {"TUBE 3, 4, 1, 0,0,0, 1,0,0, 0,1,0, 0,0,0,0, 0,0,1,10, 0,0,2,20, 0,0,3,30", "MakeTube", {3, 4, 1}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.script);
    ASSERT_EQ(Run(std::string(c.script) + "\n"), 0);
    EXPECT_TRUE(CallsOf("PutWarning").empty());
    ExpectValues(Only(c.slot).v, c.values);
  }
  // The table compares the fixed values only, so two of its scripts run again for their arrays:
  // the mesh heights in the order given, and the tube's angles at each path point turned into
  // radians.
  ASSERT_EQ(Run("MESH 2, 3, 2, 2, 1, 1, 2, 3, 4\n"), 0);
  ExpectValues(Only("MakeMesh").arrays[0], {1, 2, 3, 4});
  ASSERT_EQ(Run("TUBE 3, 4, 1, 0,0,0, 1,0,0, 0,1,0, 0,0,0,0, 0,0,1,10, 0,0,2,20, 0,0,3,30\n"), 0);
  ExpectValues(Only("MakeTube").arrays[3], {0, 10 * kDeg, 20 * kDeg, 30 * kDeg});
  ASSERT_EQ(Run("BINARY 1, 2, 3\n", 2), 0);
  ExpectValues(Only("MakeBinary").v, {1, 2, 3});
  // The flag is set by running the command and can still be read from the interpreter's state
  // after the run.
  EXPECT_NE(GetQZLState()->runFlags & kRunBinary, 0u);
}

TEST_F(PolyCommandsTest, ChecksOfTheOtherShapes) {
  struct Case {
    const char* script;
    int16_t warning;
  };
  // The last point of the COONS script is (1, 1, 0.5), where the second curve ends at (1, 1, 0),
  // so the curves do not meet in that corner. The MESH has a single row one way, which makes no
  // surface. The last TUBE gives the same path point twice in a row and gets the same warning as a
  // path that turns back.
  const Case cases[] = {
      {"PYRAMID 3, 0, 3, 0,0,0, 1,0,0, 0,1,0", 1007},
      {"FPRISM_ 1, 2, 3, 4, 3, -0.5, 0.6, 0.7, 0,0,15, 1,0,15, 0,1,15", 1007},
      {"BPRISM_ 1, 2, 3, 3, -1, 1, 0,0,15, 1,0,15, 0,1,15", 1121},
      {"BPRISM_ 1, 2, 3, 3, 1, -1, 0,0,15, 1,0,15, 0,1,15", 1007},
      {"MESH 1, 1, 1, 4, 1, 1, 2, 3, 4", 1025},
      {"COONS 2, 2, 1, 0,0,0, 1,0,0, 0,1,0, 1,1,0, 0,0,0, 0,1,0, 1,0,0, 1,1,0.5", 1050},
      {"REVOLVE 2, -1, 0, 0,1,0, 1,1,0", 1025},
      // The path turns back on itself at its second point and then has too few points.
      {"TUBE 3, 4, 1, 0,0,0, 1,0,0, 0,1,0, 0,0,0,0, 0,0,1,0, 0,0,0.5,0, 0,0,3,0", 1025},
      {"TUBE 3, 4, 1, 0,0,0, 1,0,0, 0,1,0, 0,0,0,0, 0,0,1,0, 0,0,1,0, 0,0,3,0", 1025},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.script);
    ASSERT_EQ(Run(std::string(c.script) + "\n"), 0);
    // Exactly one warning: a shape is dropped at its first failed check and reports no further
    // ones.
    ASSERT_EQ(CallsOf("PutWarning").size(), 1u);
    EXPECT_EQ(CallsOf("PutWarning")[0].text, Text(c.warning));
    EXPECT_TRUE(gGot.empty());
  }
}

TEST_F(PolyCommandsTest, BinaryFailuresAreWarnings) {
  // The slot's -6000 has a message of its own, while -3 gets another one. Neither ends the script:
  // the run still returns 0.
  gBinaryAnswer = -6000;
  ASSERT_EQ(Run("BINARY 1, 0, 0\n", 2), 0);
  EXPECT_EQ(CallsOf("PutWarning")[0].text, Text(1120));
  gBinaryAnswer = -3;
  ASSERT_EQ(Run("BINARY 1, 0, 0\n", 2), 0);
  EXPECT_EQ(CallsOf("PutWarning")[0].text, Text(1041));
}

TEST_F(PolyCommandsTest, RoofPlaneFromItsPivotLine) {
  ASSERT_EQ(Run("CROOF_ 0,0,0, 3, 0,0, 2,0, 3, 30, 0.25, 0,0,10,15, 2,0,-20,15, 0,2,30,15\n"), 0);
  const Got p = Only("MakePrism");
  const double c120 = std::cos(120 * kDeg), s120 = std::sin(120 * kDeg);
  // The values after the thickness 0.25 are a vector of length 1 made from the slope of 30
  // degrees: 0, -cos 120 = 0.5 and sin 120 = 0.866. The last one is the height 3 of the pivot line
  // times 0.866, about 2.598, which ties the plane to that line.
  ExpectValues(p.v, {5456, 3, 63, 0.25, 0, -c120, s120, 3 * s120});
  // Side angles in radians.
  ExpectValues(p.arrays[2], {10 * kDeg, -20 * kDeg, 30 * kDeg});
}

}  // namespace

}  // namespace poly_commands_test
