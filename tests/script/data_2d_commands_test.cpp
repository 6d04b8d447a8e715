// The 2D polygon, spline, text and fragment commands and the data, property, channel and interface
// commands run from memory: what each hands its host slot, the checks of their arguments, and PUT.
#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "base/memory_blocks.h"
#include "compile_fixture.h"
#include "database/par_records.h"
#include "script/interp_state.h"
#include "script/interpreter.h"
#include "script/run_block.h"
#include "scripthost/polygon_check.h"
#include "support/recording_host.h"

namespace data_2d_commands_test {

namespace {

struct Got {
  std::string slot;
  std::vector<double> v;
  std::vector<std::string> texts;
  std::vector<std::vector<double>> arrays;
};
std::vector<Got> gGot;

std::vector<double> Arr(const double* p, int32_t n) {
  return p == nullptr ? std::vector<double>{} : std::vector<double>(p, p + n);
}

std::vector<std::string> TextsOf(tb::Handle h) {
  std::vector<std::string> out;
  if (h == nullptr) return out;
  const int32_t size = GetHdlSize(h);
  for (int32_t at = 0; at < size;) {
    out.emplace_back(*h + at);
    at += static_cast<int32_t>(out.back().size()) + 1;
  }
  return out;
}

void FillSlots(HostCallbacks* h) {
  h->CheckPolygon = CheckPolygon;
  h->DrawPoly2 = [](int16_t, int16_t, int16_t, int16_t, int16_t flags, int16_t pen, int32_t n, double* x, double* y,
                    double* arcs, int16_t*, const Transf*, BodyBuildState*) -> int16_t {
    gGot.push_back({"DrawPoly2", {double(flags), double(pen), double(n)}, {}, {Arr(x, n), Arr(y, n), Arr(arcs, n)}});
    return 0;
  };
  h->DrawSpline2 = [](int16_t, int16_t, int16_t, int32_t n, double* x, double*, double* angles, int16_t flag,
                      double* l1, double*, const Transf*, BodyBuildState*) -> int16_t {
    gGot.push_back({"DrawSpline2", {double(n), double(flag), l1 != nullptr ? 1.0 : 0.0}, {}, {Arr(x, n), Arr(angles, n)}});
    return 0;
  };
  h->DrawText2 = [](int16_t, int16_t, int16_t, const char* text, double x, double y, double, int16_t code,
                    const Transf*, BodyBuildState*) -> int16_t {
    gGot.push_back({"DrawText2", {x, y, double(code)}, {text}, {}});
    return 0;
  };
  h->DrawFragment2 = [](int16_t flag, int16_t fragment, int16_t, int16_t, int16_t, const Transf*) -> int16_t {
    gGot.push_back({"DrawFragment2", {double(fragment), double(flag)}, {}, {}});
    return 0;
  };
  h->PutDescriptor = [](const char* text, int16_t) -> int16_t {
    gGot.push_back({"PutDescriptor", {}, {text}, {}});
    return 0;
  };
  h->PutComponent = [](const char* name, const char* unit, double q, int16_t flag, int16_t, int16_t) -> int16_t {
    gGot.push_back({"PutComponent", {q, double(flag)}, {name, unit}, {}});
    return 0;
  };
  h->OutputChannel = [](int16_t ch, const char* rec, const char* field, int32_t n, const double* numbers,
                        tb::Handle texts, const int32_t* kinds) -> int16_t {
    std::vector<double> k;
    int32_t numberCount = 0;
    for (int32_t i = 0; i < n; i++) {
      k.push_back(kinds[i]);
      if (kinds[i] > 0) numberCount++;
    }
    gGot.push_back({"OutputChannel", {double(ch), double(n)}, TextsOf(texts), {k, Arr(numbers, numberCount)}});
    gGot.back().texts.insert(gGot.back().texts.begin(), {rec, field});
    return 0;
  };
  h->CloseChannel = [](int16_t ch) -> int16_t {
    gGot.push_back({"CloseChannel", {double(ch)}, {}, {}});
    return 0;
  };
  h->UISize = [](double w, double hh) -> int16_t {
    gGot.push_back({"UISize", {w, hh}, {}, {}});
    return 0;
  };
  h->UIButton = [](int16_t kind, int16_t, const char* text, double x, double y, double w, double hh) -> int16_t {
    gGot.push_back({"UIButton", {double(kind), x, y, w, hh}, {text}, {}});
    return 0;
  };
  h->UIInfield = [](int16_t, const char* name, const char* text, double, double, double, double) -> int16_t {
    gGot.push_back({"UIInfield", {}, {name, text}, {}});
    return 0;
  };
  h->UIOutfield = [](int16_t, const char* text, int16_t flag, double value, const char* valueText, double x, double y,
                     double vx, double vy) -> int16_t {
    gGot.push_back({"UIOutfield", {double(flag), value, x, y, vx, vy}, {text, valueText}, {}});
    return 0;
  };
  h->PutValues = [](uint8_t, const char* name, int32_t n, const double* numbers, tb::Handle texts) -> int16_t {
    gGot.push_back({"PutValues", {double(n)}, TextsOf(texts), {Arr(numbers, numbers != nullptr ? n : 0)}});
    gGot.back().texts.insert(gGot.back().texts.begin(), name);
    return 0;
  };
}

class DataCommandsTest : public CompileTest {
 protected:
  int16_t Run(const std::string& text, int16_t kind = kScript2D, const std::vector<ParamSpec>& params = {}) {
    gGot.clear();
    MakeRecordingEnv(&env_, kind);
    FillSlots(&env_.callbacks);
    SetRunEnv(0, &env_);
    ResetRecorder();
    std::vector<char> p = MakeParams(params);
    tb::Handle list = nullptr;
    if (!p.empty()) {
      list = NewHdl(static_cast<int32_t>(p.size()));
      std::memcpy(*list, p.data(), p.size());
    }
    tb::Handle h = NewHdl(static_cast<int32_t>(text.size()));
    std::memcpy(*h, text.data(), text.size());
    const int16_t r = QZLRun(nullptr, h, nullptr, 1, letters_, list, static_cast<int32_t>(p.size()), nullptr, 1, 1,
                             false);
    DisposeHdl(h);
    if (list != nullptr) DisposeHdl(list);
    return r;
  }
  static Got Only(const std::string& slot) {
    std::vector<Got> of;
    for (const Got& g : gGot) {
      if (g.slot == slot) of.push_back(g);
    }
    EXPECT_EQ(of.size(), 1u) << slot;
    return of.empty() ? Got{} : of[0];
  }
  static std::vector<std::string> Warnings() {
    std::vector<std::string> out;
    for (const HostCall& c : CallsOf("PutWarning")) out.push_back(c.text);
    return out;
  }
};

// A polygon with a quarter arc of radius 2 turning left after its second point.
const char* const kArcPoly = "POLY2_ 4, 7, 0, 0, 1, 1, 0, 1, 2, 90, 2001, 0, 0, 700";

TEST_F(DataCommandsTest, Poly2KeepsArcsOnlyAtFineResolutionWithoutScaling) {
  ASSERT_EQ(Run(std::string("RESOL 36\n") + kArcPoly), 0);
  Got g = Only("DrawPoly2");
  ASSERT_FALSE(g.arrays[2].empty());
  double sweep = 0;
  for (double a : g.arrays[2]) sweep += a;
  EXPECT_NEAR(sweep, 1.5707963267948966, 1e-12);
  const size_t keptPoints = g.arrays[0].size();

  for (const char* setup : {"RESOL 36\nMUL2 2, 2\n", "RADIUS 0.1, 1\n"}) {
    SCOPED_TRACE(setup);
    ASSERT_EQ(Run(std::string(setup) + kArcPoly), 0);
    g = Only("DrawPoly2");
    EXPECT_TRUE(g.arrays[2].empty());
    EXPECT_GT(g.arrays[0].size(), keptPoints);
  }
}

TEST_F(DataCommandsTest, PolygonsAndSplinesHandTheirCountsAndPens) {
  ASSERT_EQ(Run("PEN 4\nPOLY2 3, 7, 0, 0, 1, 0, 1, 1"), 0);
  Got g = Only("DrawPoly2");
  EXPECT_EQ(g.v, (std::vector<double>{7, 4, 3}));
  ASSERT_EQ(Run("PEN 4\nPOLY2_A 3, 7, 9, 0, 0, 1, 1, 0, 1, 1, 1, 1"), 0);
  EXPECT_EQ(Only("DrawPoly2").v[1], 9);
  // A pen outside 1..99 is the current one.
  ASSERT_EQ(Run("PEN 4\nPOLY2_A 3, 7, 300, 0, 0, 1, 1, 0, 1, 1, 1, 1"), 0);
  EXPECT_EQ(Only("DrawPoly2").v[1], 4);
  ASSERT_EQ(Run("PUT 1, 0, 0\nPOLY2 1, GET(3)"), 0);
  EXPECT_TRUE(gGot.empty());
  EXPECT_EQ(Warnings(), std::vector<std::string>{MessageText(1025)});
  EXPECT_NE(Run("POLY2 4, 1, 0, 0, 1, 0"), 0);
  EXPECT_EQ(GetQZLErrRec()->code, -26);

  ASSERT_EQ(Run("SPLINE2 2, 0, 0, 0, 45, 1, 0, 90"), 0);
  g = Only("DrawSpline2");
  EXPECT_EQ(g.v, (std::vector<double>{2, 0, 0}));
  EXPECT_EQ(g.arrays[1], (std::vector<double>{45, 90}));
  ASSERT_EQ(Run("SPLINE2A 2, 1, 0, 0, 45, 0.5, 0.5, 1, 0, 90, 0.5, 0.5"), 0);
  g = Only("DrawSpline2");
  EXPECT_EQ(g.v, (std::vector<double>{2, 1, 1}));
}

TEST_F(DataCommandsTest, TextsWriteWholeNumbersWithoutAPoint) {
  struct Case {
    const char* script;
    const char* text;
  };
  for (const Case& c : {Case{"TEXT2 0, 0, 2.5", "2.5"}, Case{"TEXT2 0, 0, 3", "3"}, Case{"TEXT2 1, 2, \"ab\"", "ab"},
                        Case{"TEXT2 0, 0, -4", "-4"}}) {
    SCOPED_TRACE(c.script);
    ASSERT_EQ(Run(c.script), 0);
    EXPECT_EQ(Only("DrawText2").texts[0], c.text);
  }
  ASSERT_EQ(Run("TEXT2 1, 2, \"ab\""), 0);
  EXPECT_EQ(Only("DrawText2").v, (std::vector<double>{1, 2, 0}));
}

TEST_F(DataCommandsTest, FragmentsAreChecked) {
  ASSERT_EQ(Run("FRAGMENT2 3, 1"), 0);
  EXPECT_EQ(Only("DrawFragment2").v, (std::vector<double>{3, 1}));
  EXPECT_NE(GetQZLRunFlags() & kRunFragment2, 0u);
  ASSERT_EQ(Run("FRAGMENT2 17, 1"), 0);
  EXPECT_TRUE(gGot.empty());
  EXPECT_EQ(Warnings(), std::vector<std::string>{MessageText(1061)});
}

TEST_F(DataCommandsTest, PutAppendsToTheBuffer) {
  ASSERT_EQ(Run("PUT 4\nPUT 1, 2, 3\nE_ = NSP\nA_ = GET(1)\nB_ = GET(1)\nC_ = GET(1)\nD_ = GET(1)", kScript3D), 0);
  EXPECT_EQ(std::vector<double>(letters_, letters_ + 5), (std::vector<double>{4, 1, 2, 3, 4}));
}

TEST_F(DataCommandsTest, OutputSortsItsValuesIntoNumbersAndTexts) {
  ASSERT_EQ(Run("OUTPUT 1, \"r\", 0, 5, \"s\", 7"), 0);
  Got g = Only("OutputChannel");
  EXPECT_EQ(g.v, (std::vector<double>{1, 3}));
  EXPECT_EQ(g.arrays[0], (std::vector<double>{1, -1, 2}));
  EXPECT_EQ(g.arrays[1], (std::vector<double>{5, 7}));
  EXPECT_EQ(g.texts, (std::vector<std::string>{"r", "0", "s"}));
  // Numbers as identifiers are written with %g.
  ASSERT_EQ(Run("OUTPUT 2, 1.5, 1E7, \"v\""), 0);
  g = Only("OutputChannel");
  EXPECT_EQ(g.v, (std::vector<double>{2, 1}));
  EXPECT_EQ(g.texts, (std::vector<std::string>{"1.5", "1e+07", "v"}));
  ASSERT_EQ(Run("CLOSE 3"), 0);
  EXPECT_EQ(Only("CloseChannel").v, std::vector<double>{3});
}

TEST_F(DataCommandsTest, ValueListsAreOfOneKind) {
  ASSERT_EQ(Run("VALUES \"p\" 1, 2.5", kScriptValues), 0);
  Got g = Only("PutValues");
  EXPECT_EQ(g.v, std::vector<double>{2});
  EXPECT_EQ(g.arrays[0], (std::vector<double>{1, 2.5}));
  ASSERT_EQ(Run("VALUES \"p\" \"a\", \"bc\"", kScriptValues), 0);
  g = Only("PutValues");
  EXPECT_EQ(g.texts, (std::vector<std::string>{"p", "a", "bc"}));
  struct Bad {
    const char* script;
    int16_t error;
  };
  for (const Bad& b : {Bad{"VALUES \"p\" \"a\", 2", -64}, Bad{"VALUES \"p\" 1, \"b\"", -65},
                       Bad{"VALUES \"p\", \"a\"", -65}}) {
    SCOPED_TRACE(b.script);
    EXPECT_NE(Run(b.script, kScriptValues), 0);
    EXPECT_EQ(GetQZLErrRec()->code, b.error);
    EXPECT_TRUE(gGot.empty());
  }
}

TEST_F(DataCommandsTest, PropertiesAndInterface) {
  ASSERT_EQ(Run("DESCRIPTOR \"d\"\nDESCRIPTOR \"\"\nCOMPONENT \"c\", 2, \"m\"", kScriptProps), 0);
  EXPECT_EQ(Only("PutDescriptor").texts, std::vector<std::string>{"d"});
  Got g = Only("PutComponent");
  EXPECT_EQ(g.v, (std::vector<double>{2, 1}));
  EXPECT_EQ(g.texts, (std::vector<std::string>{"c", "m"}));

  ASSERT_EQ(Run("SIZE 4, 3\nBUTTON 2, \"b\", 1, 2, 3, 4", kScriptUI), 0);
  EXPECT_EQ(Only("UISize").v, (std::vector<double>{4, 3}));
  EXPECT_EQ(Only("UIButton").v, (std::vector<double>{2, 1, 2, 3, 4}));

  // Five arguments (the compiler adds the flag code after the place): the fifth is the flag code,
  // the value's place stays 0, 0.
  ASSERT_EQ(Run("OUTFIELD \"t\", COMPONENT \"c\", 1, 2", kScriptUI), 0);
  g = Only("UIOutfield");
  EXPECT_EQ(g.v, (std::vector<double>{1, 0, 1, 2, 0, 0}));
  EXPECT_EQ(g.texts, (std::vector<std::string>{"t", "c"}));
  ASSERT_EQ(Run("OUTFIELD \"t\", 2.5, 1, 2, 5, 6", kScriptUI), 0);
  EXPECT_EQ(Only("UIOutfield").v, (std::vector<double>{0, 2.5, 1, 2, 5, 6}));
}

TEST_F(DataCommandsTest, InfieldNamesAParameterOrIsReported) {
  ASSERT_EQ(Run("INFIELD \"t\", \"w\", 0, 0, 1, 1", kScriptUI, {{"W", 4}}), 0);
  EXPECT_EQ(Only("UIInfield").texts, (std::vector<std::string>{"t", "w"}));
  ASSERT_EQ(Run("INFIELD \"t\", \"q\", 0, 0, 1, 1\nSIZE 1, 1", kScriptUI, {{"W", 4}}), 0);
  for (const Got& got : gGot) EXPECT_NE(got.slot, "UIInfield");
  ASSERT_EQ(CallsOf("PutError").size(), 1u);
  EXPECT_EQ(CallsOf("PutError")[0].first, 1);
  EXPECT_EQ(GetQZLErrRec()->code, -69);
  // The script went on.
  EXPECT_EQ(Only("UISize").v, (std::vector<double>{1, 1}));
}

// The projection's host runs the part's 3D script inside the 2D run: the 2D run goes on afterwards
// with its own values, and the flags of the 3D run are kept.
std::vector<std::string> gProjection;
double gInner[52] = {};

TEST_F(DataCommandsTest, Project2RunsA3DScriptInsideThe2DRun) {
  gProjection.clear();
  MakeRecordingEnv(&env_, kScript2D);
  env_.callbacks.Project2Begin = [](int16_t code, int16_t method, double angle, const Transf*) -> int16_t {
    gProjection.push_back("begin " + std::to_string(code) + " " + std::to_string(method) + " " +
                          std::to_string(static_cast<int>(angle)));
    return 0;
  };
  env_.callbacks.Project2Run = [](const QZLSource*, void*, void*, int16_t, int32_t, const char*) -> int16_t {
    const char text[] = "X = RND(1)\nFOR I = 1 TO 3\nBLOCK 1, 1, 1\nNEXT I\n";
    tb::Handle h = NewHdl(static_cast<int32_t>(sizeof text - 1));
    std::memcpy(*h, text, sizeof text - 1);
    const int16_t r = QZLRun(nullptr, h, nullptr, 1, gInner, nullptr, 0, nullptr, 1, 1, false);
    DisposeHdl(h);
    gProjection.push_back("run " + std::to_string(r));
    return r;
  };
  env_.callbacks.Project2End = [](int16_t, int16_t, int16_t) -> int16_t {
    gProjection.push_back("end");
    return 0;
  };
  ASSERT_EQ(RunText("A = 5\nFOR J = 1 TO 2\nPROJECT2 3, 270, 2\nNEXT J\nB_ = A + J"), 0);
  EXPECT_EQ(gProjection, (std::vector<std::string>{"begin 3 2 270", "run 0", "end", "begin 3 2 270", "run 0", "end"}));
  EXPECT_EQ(letters_[1], 8);
  EXPECT_NE(GetQZLRunFlags() & kRunProject2, 0u);
  EXPECT_NE(GetQZLRunFlags() & kRunUsedRnd, 0u);
  // A code out of -9..9 is refused with its warning.
  gProjection.clear();
  ASSERT_EQ(RunText("PROJECT2 12, 270, 2"), 0);
  EXPECT_TRUE(gProjection.empty());
  ASSERT_EQ(CallsOf("PutWarning").size(), 1u);
  EXPECT_EQ(CallsOf("PutWarning")[0].text, MessageText(1064));
}

TEST_F(DataCommandsTest, NoCommandIsUnknownWithoutSlots) {
  // A host without any of these slots: every command checks its arguments and does nothing.
  const char* const script =
      "POLY2 3, 1, 0, 0, 1, 0, 1, 1\nPOLY2_ 3, 1, 0, 0, 1, 1, 0, 1, 1, 1, 1\nSPLINE2 2, 0, 0, 0, 0, 1, 0, 0\n"
      "TEXT2 0, 0, 1\nTEXT 0.1, 0, \"x\"\nFRAGMENT2 1, 0\nPROJECT2 3, 270, 2\nCUTPLANE\nCUTEND\n"
      "CUTPOLY 3, 0, 0, 1, 0, 0, 1\nCUTEND\nCUTSHAPE 1\nCUTEND\nPUT 1\nDESCRIPTOR \"d\"\n"
      "COMPONENT \"c\", 1, \"u\"\nOUTPUT 1, \"a\", \"b\", 1\nCLOSE 1\nSIZE 1, 1\nBUTTON 1, \"b\", 0, 0, 1, 1\n"
      "OUTFIELD \"t\", 1, 0, 0\nVALUES \"v\" 1, 2\n";
  MakeRecordingEnv(&env_, kScript2D);
  EXPECT_EQ(RunText(script), 0);
  EXPECT_TRUE(CallsOf("PutError").empty());
}

}  // namespace

}  // namespace data_2d_commands_test
