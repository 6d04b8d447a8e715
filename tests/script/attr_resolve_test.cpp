// Attribute references of a run turned into host indexes: inline definitions go to the host when a
// command first uses them, host attributes pass as they are, and STW measures in the resolved style.
#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "base/memory_blocks.h"
#include "compile_fixture.h"
#include "script/part_files.h"
#include "support/script_parts.h"
#include "platform/toolbox/resources.h"
#include "script/attr_defs.h"
#include "script/builtins.h"
#include "script/interpreter.h"
#include "script/run_block.h"
#include "support/recording_host.h"

namespace attr_resolve_test {

namespace {

// One call of a definition slot as the host saw it.
struct DefCall {
  std::string slot;
  int16_t mode;
  std::string name;
  std::vector<double> values;
  std::string text;  // texture picture or font
  std::vector<double> textureValues;
  std::string device1, device2;
};

std::vector<DefCall> gDefs;
int16_t gAnswer = 7;       // what the definition slots answer
int16_t gFillPlace = -1;   // CheckMaterialArgs
int16_t gTexturePlace = -1;  // GetMaterialTextureArg
std::vector<std::pair<int16_t, std::string>> gMeasured;

std::vector<double> ValuesOf(tb::Handle h, int32_t n) {
  if (h == nullptr || n <= 0) return {};
  const double* v = reinterpret_cast<const double*>(*h);
  return std::vector<double>(v, v + n);
}

int16_t RecMaterial(int16_t mode, const char* name, int32_t n, tb::Handle values, const char* texture, int32_t count,
                    tb::Handle textureValues) {
  gDefs.push_back({"material", mode, name, ValuesOf(values, n), texture != nullptr ? texture : "",
                   ValuesOf(textureValues, count), "", ""});
  return gAnswer;
}

int16_t RecFill(int16_t mode, const char* name, int32_t n, tb::Handle values) {
  gDefs.push_back({"fill", mode, name, ValuesOf(values, n), "", {}, "", ""});
  return gAnswer;
}

int16_t RecLineType(int16_t mode, const char* name, int32_t n, tb::Handle values) {
  gDefs.push_back({"linetype", mode, name, ValuesOf(values, n), "", {}, "", ""});
  return gAnswer;
}

int16_t RecStyle(int16_t mode, const char* name, int32_t n, tb::Handle values, char* font, const char* d1,
                 const char* d2) {
  if (values == nullptr) {
    // The default style: the host names its font.
    std::strcpy(font, "Default");
    gDefs.push_back({"style", mode, name, {}, "", {}, "", ""});
    return 1;
  }
  gDefs.push_back({"style", mode, name, ValuesOf(values, n), font, {}, d1 != nullptr ? d1 : "", d2 != nullptr ? d2 : ""});
  return gAnswer;
}

int16_t FillPlace(int32_t, tb::Handle) { return gFillPlace; }
int16_t TexturePlace(int32_t, tb::Handle) { return gTexturePlace; }

double RecMeasure(int16_t style, const char* text) {
  gMeasured.push_back({style, text});
  return 2.5 * static_cast<double>(std::strlen(text));
}

class AttrResolve : public CompileTest {
 protected:
  void SetUp() override {
    CompileTest::SetUp();
    gDefs.clear();
    gMeasured.clear();
    gAnswer = 7;
    gFillPlace = gTexturePlace = -1;
  }
  void TearDown() override {
    EndRunBlock();
    ClearScriptParts();
    CompileTest::TearDown();
  }
  // A run block of the script kind with the recording definition slots.
  void Begin(int16_t kind) {
    MakeRecordingEnv(&env_, kind);
    env_.callbacks.DefineMaterial = RecMaterial;
    env_.callbacks.DefineFill = RecFill;
    env_.callbacks.DefineLineType = RecLineType;
    env_.callbacks.DefineStyle = RecStyle;
    env_.callbacks.CheckMaterialArgs = FillPlace;
    env_.callbacks.GetMaterialTextureArg = TexturePlace;
    env_.callbacks.MeasureText = RecMeasure;
    ASSERT_EQ(SetRunEnv(0, &env_), 0);
    ResetRecorder();
    ASSERT_EQ(BeginRunBlock(), 0);
  }
  // DEFINE with the values given (the first one is the text's place for styles and textures).
  int16_t Define(int16_t kind, const char* name, const char* text, const std::vector<double>& values) {
    tb::Handle h = NewHdlClear(static_cast<int32_t>((values.empty() ? 1 : values.size()) * sizeof(double)));
    if (!values.empty()) std::memcpy(*h, values.data(), values.size() * sizeof(double));
    int16_t r = DefineAttr(kind, name, text, static_cast<int32_t>(values.size()), h);
    DisposeHdl(h);
    return r;
  }
  size_t CallsOfSlot(const std::string& slot) {
    size_t n = 0;
    for (const DefCall& c : gDefs) n += c.slot == slot;
    return n;
  }
};

TEST_F(AttrResolve, MaterialReferencesGoToTheHostOnce) {
  Begin(kScript3D);
  ASSERT_EQ(Define(kAttrMaterial, "m", "", {1, 2, 3}), 0);
  ASSERT_EQ(gDefs.size(), 1u);
  EXPECT_EQ(gDefs[0].mode, 1);  // the definition's check, in the default define mode
  // A reference used twice defines the material once; the script's index reaches the host negative.
  AttrRef ref{0, 1};
  EXPECT_EQ(ResolveMatRef(&ref), -7);
  EXPECT_EQ(ref.kind, 2);
  EXPECT_EQ(ref.value, 7);
  EXPECT_EQ(ResolveMatRef(&ref), -7);
  ASSERT_EQ(CallsOfSlot("material"), 2u);
  EXPECT_EQ(gDefs[1].mode, 0);
  EXPECT_EQ(gDefs[1].name, "m");
  EXPECT_EQ(gDefs[1].values, (std::vector<double>{1, 2, 3}));
  // A material number given to a command: negative numbers are defined at each use, positive ones and
  // host references pass as they are.
  EXPECT_EQ(ResolveMatNum(-1), -7);
  EXPECT_EQ(ResolveMatNum(-1), -7);
  EXPECT_EQ(CallsOfSlot("material"), 4u);
  EXPECT_EQ(ResolveMatNum(5), 5);
  SetAttrRef(kAttrMaterial, AttrRef{1, 3});
  EXPECT_EQ(ResolveMatNum(0), 3);
  EXPECT_EQ(CallsOfSlot("material"), 4u);
  // No such definition: no host call and no index.
  EXPECT_EQ(ResolveMatNum(-9), 0);
  AttrRef none{0, 2};
  EXPECT_EQ(ResolveMatRef(&none), 0);
  EXPECT_EQ(CallsOfSlot("material"), 4u);
  EXPECT_TRUE(CallsOf("PutWarning").empty());
  // The host refuses: warning, no index, and the reference stays as it was.
  gAnswer = 0;
  AttrRef refused{0, 1};
  EXPECT_EQ(ResolveMatRef(&refused), 0);
  EXPECT_EQ(refused.kind, 0);
  ASSERT_EQ(CallsOf("PutWarning").size(), 1u);
  char want[256];
  HostGetIndStr(want, 10028, 107);
  EXPECT_EQ(CallsOf("PutWarning")[0].text, want);
}

TEST_F(AttrResolve, MaterialWithItsFillAndTexture) {
  Begin(kScript3D);
  ASSERT_EQ(Define(kAttrFill, "f", "", {4, 5}), 0);
  QZLSource pict{};
  ASSERT_EQ(AddScriptPart("brick.pict", tb::FourCC("PICT"), &pict), 0);
  ASSERT_EQ(Define(kAttrTexture, "t", "brick.pict", {0, 1.5, 2.5, 0, 45}), 0);
  // Value 2 names the fill (inline fill 1), value 3 the texture (inline texture 1).
  gFillPlace = 1;
  gTexturePlace = 2;
  ASSERT_EQ(Define(kAttrMaterial, "m", "", {9, -1, -1}), 0);
  gDefs.clear();
  gAnswer = 6;
  AttrRef ref{0, 1};
  EXPECT_EQ(ResolveMatRef(&ref), -6);
  ASSERT_EQ(gDefs.size(), 2u);
  EXPECT_EQ(gDefs[0].slot, "fill");
  EXPECT_EQ(gDefs[0].mode, 0);  // a 3D script
  EXPECT_EQ(gDefs[0].values, (std::vector<double>{4, 5}));
  EXPECT_EQ(gDefs[1].slot, "material");
  EXPECT_EQ(gDefs[1].values, (std::vector<double>{9, -6, -1}));
  EXPECT_EQ(gDefs[1].text, "brick.pict");
  EXPECT_EQ(gDefs[1].textureValues, (std::vector<double>{1.5, 2.5, 0, 45}));
  // A host texture has no inline values.
  char name[256];
  int32_t count = 3;
  tb::Handle values = nullptr;
  EXPECT_EQ(ResolveTextureDef(2, name, &count, &values), -1);
  EXPECT_EQ(values, nullptr);
  EXPECT_EQ(ResolveTextureDef(-2, name, &count, &values), -1);
  ASSERT_EQ(ResolveTextureDef(-1, name, &count, &values), 0);
  EXPECT_STREQ(name, "brick.pict");
  EXPECT_EQ(ValuesOf(values, count), (std::vector<double>{1.5, 2.5, 0, 45}));
  DisposeHdl(values);
}

TEST_F(AttrResolve, FillsAndLineTypesByScriptKind) {
  const struct {
    int16_t kind;
    int16_t fillMode, lineMode, result;
  } kCases[] = {
      {kScript2D, 2, 2, 7},
      {kScript3D, 0, 0, -7},
      {kScriptUI, -1, 2, -7},
      {kScriptProps, -1, -1, -7},
  };
  for (const auto& c : kCases) {
    gDefs.clear();
    Begin(c.kind);
    ASSERT_EQ(Define(kAttrFill, "f", "", {1}), 0);
    ASSERT_EQ(Define(kAttrLineType, "l", "", {2}), 0);
    gDefs.clear();
    AttrRef fill{0, 1}, line{0, 1};
    EXPECT_EQ(ResolveFillRef(&fill), c.result) << c.kind;
    EXPECT_EQ(ResolveLineTypeRef(&line), c.result) << c.kind;
    EXPECT_EQ(ResolveFillRef(&fill), c.result) << c.kind;
    ASSERT_EQ(gDefs.size(), 2u) << c.kind;
    EXPECT_EQ(gDefs[0].mode, c.fillMode) << c.kind;
    EXPECT_EQ(gDefs[1].mode, c.lineMode) << c.kind;
    AttrRef host{1, 4};
    EXPECT_EQ(ResolveFillRef(&host), 4);
    EndRunBlock();
  }
  // A refused fill and a refused line type give their warnings and no index.
  Begin(kScript3D);
  ASSERT_EQ(Define(kAttrFill, "f", "", {1}), 0);
  ASSERT_EQ(Define(kAttrLineType, "l", "", {2}), 0);
  gAnswer = -3;
  AttrRef fill{0, 1}, line{0, 1};
  EXPECT_EQ(ResolveFillRef(&fill), 0);
  EXPECT_EQ(ResolveLineTypeRef(&line), 0);
  char w1108[256], w1109[256];
  HostGetIndStr(w1108, 10028, 108);
  HostGetIndStr(w1109, 10028, 109);
  std::vector<HostCall> warnings = CallsOf("PutWarning");
  ASSERT_EQ(warnings.size(), 2u);
  EXPECT_EQ(warnings[0].text, w1108);
  EXPECT_EQ(warnings[1].text, w1109);
}

TEST_F(AttrResolve, StylesAreDefinedAgainAtEachUse) {
  Begin(kScript2D);
  ASSERT_EQ(Define(kAttrStyle, "s", "Serif", {0, 2, 1, 0, 3}), 0);
  gDefs.clear();
  AttrRef ref{0, 1};
  EXPECT_EQ(ResolveStyleRef(&ref), 7);
  EXPECT_EQ(ResolveStyleRef(&ref), 7);
  // Each use: the default style first, then the script's style with its font and the two devices.
  ASSERT_EQ(gDefs.size(), 4u);
  EXPECT_TRUE(gDefs[0].values.empty());
  EXPECT_EQ(gDefs[1].name, "s");
  EXPECT_EQ(gDefs[1].mode, 0);
  EXPECT_EQ(gDefs[1].text, "Serif");
  EXPECT_EQ(gDefs[1].values, (std::vector<double>{2, 1, 0, 3}));
  EXPECT_EQ(gDefs[1].device1, "PLOTTER");
  EXPECT_EQ(gDefs[1].device2, "PAGEMONDE");
  // No definition: only the default style, and no index.
  AttrRef none{0, 0};
  EXPECT_EQ(ResolveStyleRef(&none), 0);
  EXPECT_EQ(gDefs.size(), 5u);
}

TEST_F(AttrResolve, StwMeasuresInTheResolvedStyle) {
  MakeRecordingEnv(&env_, kScript2D);
  env_.callbacks.DefineStyle = RecStyle;
  env_.callbacks.MeasureText = RecMeasure;
  ASSERT_EQ(SetRunEnv(0, &env_), 0);
  gAnswer = 12;
  const std::string text = "X = STW(\"ab\")\nDEFINE STYLE \"s\" \"Serif\", 2, 1, 0\nSTYLE \"s\"\nPRINT X, STW(\"abcd\")";
  tb::Handle h = NewHdl(static_cast<int32_t>(text.size()));
  std::memcpy(*h, text.data(), text.size());
  double letters[52] = {};
  ResetRecorder();
  ASSERT_EQ(QZLRun(nullptr, h, nullptr, 1, letters, nullptr, 0, nullptr, 1, 1, false), 0);
  DisposeHdl(h);
  ASSERT_EQ(CallsOf("PutReportLine").size(), 1u);
  EXPECT_EQ(CallsOf("PutReportLine")[0].text, " 5  10 ");
  ASSERT_EQ(gMeasured.size(), 2u);
  EXPECT_EQ(gMeasured[0].first, 0);  // no style defined yet: the default
  EXPECT_EQ(gMeasured[1].first, 12);
  EXPECT_EQ(gMeasured[1].second, "abcd");
  // Without the measuring slot the width is 0.
  MakeRecordingEnv(&env_, kScript2D);
  ASSERT_EQ(SetRunEnv(0, &env_), 0);
  double out = 1;
  EXPECT_EQ(FnStw("abc", &out), 0);
  EXPECT_EQ(out, 0);
  EXPECT_EQ(FnStw("abc", nullptr), -1);
}

}  // namespace

}  // namespace attr_resolve_test
