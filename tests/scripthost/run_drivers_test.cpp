// The run drivers over the started engine: the record each kind of run registers, the random
// sequence, the body flags, the channels of nested previews, the part header expressions, and symbol
// runs that draw into the symbol receivers.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "M/store/model_arrays.h"
#include "M/store/model_store.h"
#include "base/memory_blocks.h"
#include "base/report_lines.h"
#include "platform/toolbox/types.h"
#include "script/debugger.h"
#include "script/engine.h"
#include "script/part_files.h"
#include "support/script_parts.h"
#include "script/host_env.h"
#include "script/run_block.h"
#include "scripthost/collector_2d.h"
#include "scripthost/projection_2d.h"
#include "scripthost/run_drivers.h"
#include "support/recording_host.h"
#include "symbol_recorder.h"
#include "windows/watch_palette.h"

namespace run_drivers_test {

namespace {

// The hooks and the report procedure are free functions with no object to write to, so what they
// see lands in these shared vectors. SetUp empties them before each test; a test that compares the
// output of a later run alone must clear gLines itself.
std::vector<std::string> gLines;
std::vector<std::string> gChannelCalls;
std::vector<std::vector<int64_t>> gBodyFlags;

const tb::OSType kTextType = tb::FourCC("TEXT");
const tb::OSType kObjectType = tb::FourCC("GSYM");

// A null line is kept as an empty one, because building a std::string from null is undefined.
void CaptureLine(const char* text) { gLines.push_back(text != nullptr ? text : ""); }

// The recording host's services (warnings, errors) for every run.
void RecordingServices(HostCallbacks* slots, int16_t kind) {
  // A whole recording environment is built for the same kind, but just its three warning and error
  // slots are copied. The other slots stay as the driver left them, which the tests rely on when
  // they check that a slot is null.
  QZLHostEnv rec;
  MakeRecordingEnv(&rec, kind);
  slots->ResetWarnings = rec.callbacks.ResetWarnings;
  slots->PutWarning = rec.callbacks.PutWarning;
  slots->PutError = rec.callbacks.PutError;
}

// One function serves as both begin and end of a properties run; the tests compare its address to
// see that the hook's slots reached the registered record.
int16_t RecordProps() { return 0; }
int16_t RecordDescriptor(const char*, int16_t) { return 0; }

void PropsSlots(HostCallbacks* slots) {
  slots->BeginProps = RecordProps;
  slots->EndProps = RecordProps;
  slots->PutDescriptor = RecordDescriptor;
}

// Just the begin and end calls are logged, since the tests check that pair and its order. The
// lambdas capture nothing, so they can convert to plain function pointers.
void ChannelSlots(HostCallbacks* slots) {
  slots->BeginChannels = []() -> int16_t {
    gChannelCalls.push_back("BeginChannels");
    return 0;
  };
  slots->EndChannels = []() -> int16_t {
    gChannelCalls.push_back("EndChannels");
    return 0;
  };
  slots->OpenChannel = [](const char*, const char*, const char*, int16_t* ch) -> int16_t {
    *ch = 1;
    return 0;
  };
  slots->OutputChannel = [](int16_t, const char*, const char*, int32_t, const double*, tb::Handle,
                            const int32_t*) -> int16_t { return 0; };
  slots->CloseChannel = [](int16_t) -> int16_t { return 0; };
}

// The flags are widened from unsigned 32 bits to 64, so a set top bit stays positive beside the
// body numbers in the same row.
int16_t RecordBodyFlags(int32_t first, int32_t last, uint32_t flags) {
  gBodyFlags.push_back({first, last, static_cast<int64_t>(flags)});
  return 0;
}

// Header items of a part: texts of items 0..4 (an empty text: the stored value 10 + item).
// Part 5's header has four expressions; part 6's first one does not parse, its second reads C_.
bool HeaderExpr(int16_t item, int32_t partIndex, double* value, char* text, int32_t size) {
  // The item indexes these arrays unchecked, so it has to be 0 to 4. With A_ = 2 and B_ = 3, part
  // 5 gives 1, 2, the stored 12, 6 and 5, all different, so a value tells which item was read.
  static const char* const kTexts[5] = {"1", "A_", "", "B_*2", "A_+B_"};
  static const char* const kBroken[5] = {"1 +", "C_", "", "", ""};
  // Other parts are refused before value or text is touched.
  if (partIndex != 5 && partIndex != 6) return false;
  *value = 10.0 + item;
  std::strncpy(text, (partIndex == 5 ? kTexts : kBroken)[item], static_cast<size_t>(size) - 1);
  return true;
}

const char* ProgramName() { return "murvidax"; }

// The handle holds the script's bytes without a closing zero, so its size is the script's length.
// The caller owns it and has to dispose of it.
tb::Handle Text(const std::string& s) {
  tb::Handle h = NewHdl(static_cast<int32_t>(s.size()));
  if (!s.empty()) std::memcpy(*h, s.data(), s.size());
  return h;
}

// Each test gets a freshly started engine, an empty model and the hooks above. The helpers wrap
// one driver each: they put the script in a handle, run it, free the handle whether or not the run
// failed, and return the driver's result.
class RunDriversTest : public ::testing::Test {
 protected:
  void SetUp() override {
    gLines.clear();
    gChannelCalls.clear();
    gBodyFlags.clear();
    ResetRecorder();
    ResetModel3D();
    ASSERT_EQ(StartQZLEngine(HostGetStrfText), 0);
    SetReportProcs(nullptr, nullptr, CaptureLine, nullptr);
    RunDriverHooks hooks{};
    hooks.GetProgramName = ProgramName;
    hooks.FillHostServices = RecordingServices;
    hooks.GetPartHdrExpr = HeaderExpr;
    hooks.SetBodyFlags = RecordBodyFlags;
    hooks.FillPropsSlots = PropsSlots;
    hooks.FillChannelSlots = ChannelSlots;
    SetRunDriverHooks(&hooks);
  }
  // The hooks and report procedures are set back to null so that nothing later calls into this
  // test's functions.
  void TearDown() override {
    ClearScriptParts();
    SetRunDriverHooks(nullptr);
    SetReportProcs(nullptr, nullptr, nullptr, nullptr);
    StopQZLEngine(1);
    ResetModel3D();
  }
  // The seed also turns up as ElemUnId in the registered record, and "main-id" as its MainId.
  int16_t Run3D(const std::string& script, int32_t seed, uint32_t* flags = nullptr) {
    tb::Handle h = Text(script);
    const int16_t r = RunQZL3D(nullptr, h, kTextType, letters_, nullptr, 0, nullptr, 1, 0, false, flags, seed,
                               false, "main-id");
    DisposeHdl(h);
    return r;
  }
  // The 9 becomes the record's ElemUnId. With allowOutput false the OutputChannel slot stays null
  // while OpenChannel is still filled.
  int16_t Props(const std::string& script, bool allowOutput = true) {
    tb::Handle h = Text(script);
    const int16_t r = RunQZLProps(nullptr, h, kTextType, letters_, nullptr, 0, 9, false, allowOutput, nullptr);
    DisposeHdl(h);
    return r;
  }
  // With ownChannels false the run gets no BeginChannels and EndChannels slots; with true it calls
  // each once around the script.
  int16_t Preview(const std::string& script, bool ownChannels, uint32_t* masks = nullptr) {
    tb::Handle h = Text(script);
    const int16_t r = RunQZLPreview(nullptr, h, kTextType, letters_, nullptr, 0, nullptr, 1, 0, masks, false,
                                    ownChannels, 3, nullptr);
    DisposeHdl(h);
    return r;
  }
  int16_t Params(const std::string& script) {
    tb::Handle h = Text(script);
    const int16_t r = RunQZLParams(nullptr, h, nullptr, kObjectType, letters_, nullptr, 0, nullptr, 1, 0, 1, false,
                                   nullptr);
    DisposeHdl(h);
    return r;
  }
  // The record stays readable after a run has returned, until the next run registers its own.
  // Checks therefore have to come before the next run.
  static const QZLHostEnv& Registered() { return GetRunBlock()->env; }
  // Index 0 is A_, 1 is B_ and 2 is C_. The fixture is built anew for each test, so the letters
  // start at zero every time.
  double letters_[52] = {};
};

// Each group checks a slot that its kind must have and one of another kind that must be null. A
// driver that left slots of the previous run in the record would fail here.
TEST_F(RunDriversTest, EachDriverRegistersTheHeadOfItsKind) {
  ASSERT_EQ(Run3D("PRINT 1", 42), 0);
  EXPECT_EQ(Registered().ScriptKind, kScript3D);
  EXPECT_EQ(Registered().ElemUnId, 42);
  EXPECT_EQ(Registered().EnvVersion, 1);
  EXPECT_STREQ(Registered().ProgramName, "murvidax");
  EXPECT_STREQ(Registered().MainId, "main-id");
  EXPECT_NE(Registered().callbacks.FlushBody3D, nullptr);
  EXPECT_EQ(Registered().callbacks.DrawLine2, nullptr);

  ASSERT_EQ(Params("PRINT 1"), 0);
  EXPECT_EQ(Registered().ScriptKind, kScript2D);
  EXPECT_NE(Registered().callbacks.DrawLine2, nullptr);
  EXPECT_EQ(Registered().callbacks.MakeBlock, nullptr);
  // Level -1 means that no collector is open, so the 2D run has given its own back.
  EXPECT_EQ(GetCollectorLevel(), -1);

  ASSERT_EQ(Props("PRINT 1", false), 0);
  EXPECT_EQ(Registered().ScriptKind, kScriptProps);
  EXPECT_EQ(Registered().ElemUnId, 9);
  EXPECT_EQ(Registered().callbacks.OutputChannel, nullptr);
  EXPECT_NE(Registered().callbacks.OpenChannel, nullptr);
  EXPECT_EQ(Registered().callbacks.BeginProps, RecordProps);
}

TEST_F(RunDriversTest, TheEditorRunsAnUnknownKindAsAPropertiesScript) {
  tb::Handle h = Text("DESCRIPTOR \"x\"\n");
  // Kind 7 matches none of the known kinds. The run has to succeed with the properties slots, and
  // with neither the 2D drawing slots nor the body slots.
  ASSERT_EQ(RunQZLEditor(nullptr, h, kTextType, letters_, nullptr, 0, nullptr, 1, 0, 7, false, false), 0);
  DisposeHdl(h);
  EXPECT_EQ(Registered().ScriptKind, kScriptProps);
  EXPECT_EQ(Registered().DefineMode, 1);
  EXPECT_EQ(Registered().CheckMode, 1);
  EXPECT_EQ(Registered().callbacks.BeginProps, RecordProps);
  EXPECT_EQ(Registered().callbacks.PutDescriptor, RecordDescriptor);
  EXPECT_EQ(Registered().callbacks.DrawLine2, nullptr);
  EXPECT_EQ(Registered().callbacks.MakeBlock, nullptr);
}

// The first run draws three numbers from seed 7. The second starts again from 7 and draws the
// first; the properties and preview runs do not reseed, so they draw the second and third. The
// joined lines must equal the first run's.
TEST_F(RunDriversTest, OneSeedGivesOneRandomSequenceThatLaterRunsContinue) {
  ASSERT_EQ(Run3D("PRINT RND(1000)\nPRINT RND(1000)\nPRINT RND(1000)", 7), 0);
  const std::vector<std::string> three = gLines;
  ASSERT_EQ(three.size(), 3u);
  gLines.clear();
  ASSERT_EQ(Run3D("PRINT RND(1000)", 7), 0);
  ASSERT_EQ(Props("PRINT RND(1000)"), 0);
  ASSERT_EQ(Preview("PRINT RND(1000)", true), 0);
  EXPECT_EQ(gLines, three);
  gLines.clear();
  // Another seed restarts the sequence elsewhere, so its first number differs from the first one
  // of seed 7.
  ASSERT_EQ(Run3D("PRINT RND(1000)", 8), 0);
  ASSERT_EQ(gLines.size(), 1u);
  EXPECT_NE(gLines[0], three[0]);
}

TEST_F(RunDriversTest, OnlyARunThatMadeBodiesWritesBodyFlags) {
  // All bits are set beforehand, so a changed value proves that the run wrote the flags even
  // though it made no body and the hook was not called.
  uint32_t flags = 0xFFFFFFFFu;
  ASSERT_EQ(Run3D("PRINT 1", 1, &flags), 0);
  EXPECT_TRUE(gBodyFlags.empty());
  EXPECT_NE(flags, 0xFFFFFFFFu);
  ASSERT_EQ(Run3D("BLOCK 1, 1, 1\nADDX 2\nBLOCK 1, 1, 1", 1, &flags), 0);
  // The count is not fixed at two here, as the checks need no more than the range from body 1 to
  // the last one.
  ASSERT_GE(GetBodyNum(), 1);
  ASSERT_EQ(gBodyFlags.size(), 1u);
  EXPECT_EQ(gBodyFlags[0][0], 1);
  EXPECT_EQ(gBodyFlags[0][1], GetBodyNum());
  // A further run's bodies are numbered on from the ones before.
  const int32_t before = GetBodyNum();
  ASSERT_EQ(Run3D("BLOCK 1, 1, 1", 1, &flags), 0);
  ASSERT_EQ(gBodyFlags.size(), 2u);
  EXPECT_EQ(gBodyFlags[1][0], before + 1);
  // By now flags holds the result of the third run. It equals what the second run recorded because
  // both made nothing but plain blocks.
  EXPECT_EQ(gBodyFlags[0][2], static_cast<int64_t>(flags));
}

TEST_F(RunDriversTest, ANestedPreviewLeavesTheEnclosingChannelsOpen) {
  ASSERT_EQ(Preview("PRINT 1", false), 0);
  EXPECT_EQ(Registered().callbacks.BeginChannels, nullptr);
  EXPECT_EQ(Registered().callbacks.EndChannels, nullptr);
  EXPECT_NE(Registered().callbacks.OpenChannel, nullptr);
  EXPECT_TRUE(gChannelCalls.empty());
  ASSERT_EQ(Preview("PRINT 1", true), 0);
  // The log was not cleared after the nested run, so the exact match also shows that the nested
  // run added nothing.
  EXPECT_EQ(gChannelCalls, (std::vector<std::string>{"BeginChannels", "EndChannels"}));
}

TEST_F(RunDriversTest, APreviewHandsBackTheLettersItUsed) {
  // The masks start full to show that a preview overwrites them. B_ and D_ give bits 1 and 3 of
  // the first word, which is 10, and a~ gives bit 0 of the second.
  uint32_t masks[2] = {0xFFFFFFFFu, 0xFFFFFFFFu};
  ASSERT_EQ(Preview("PRINT B_\nPRINT D_ + a~", true, masks), 0);
  EXPECT_EQ(masks[0], (1u << 1) | (1u << 3));
  EXPECT_EQ(masks[1], 1u);
}

TEST_F(RunDriversTest, PartHeaderExpressionsAreEvaluatedItemByItem) {
  letters_[0] = 2.0;  // A
  letters_[1] = 3.0;  // B
  double value = 0.0;
  uint32_t masks[2] = {};
  // Item 2 needs a place for its value and item 9 needs one for the masks; without it each is
  // refused.
  EXPECT_EQ(EvalPartExprs(5, nullptr, 0, letters_, 2, nullptr, nullptr), -1111);
  EXPECT_EQ(EvalPartExprs(5, nullptr, 0, letters_, 9, &value, nullptr), -1111);
  // Item 9 gives the value of the last expression, A_+B_ = 2 + 3 = 5, and the letters read, bits 0
  // and 1, which make 3.
  ASSERT_EQ(EvalPartExprs(5, nullptr, 0, letters_, 9, &value, masks), 0);
  EXPECT_EQ(value, 5.0);
  EXPECT_EQ(masks[0] & 0xFFFFu, 3u);
  // Item 2 has an empty text, so the stored 10 + 2 comes back. The masks still held the bits of
  // the call before, so the zeros show that they are written anew.
  ASSERT_EQ(EvalPartExprs(5, nullptr, 0, letters_, 2, &value, masks), 0);
  EXPECT_EQ(value, 12.0);
  EXPECT_EQ(masks[0], 0u);
  EXPECT_EQ(masks[1], 0u);
  ASSERT_EQ(EvalPartExprs(5, nullptr, 0, letters_, 3, &value, nullptr), 0);
  EXPECT_EQ(value, 6.0);
  // Item 0 needs no value place; a part outside the library leaves the value alone at 0.
  EXPECT_EQ(EvalPartExprs(5, nullptr, 0, letters_, 0, nullptr, nullptr), 0);
  // The value still holds 6 from item 3, so the 0 is written by this call, which succeeds although
  // the header hook refuses part 77.
  ASSERT_EQ(EvalPartExprs(77, nullptr, 0, letters_, 1, &value, nullptr), 0);
  EXPECT_EQ(value, 0.0);
}

// The parameter script's masks are or-ed into what the caller has (the 3D script's), its value is
// expression 0's; a failing expression fails the run and still names the letters the others read.
TEST_F(RunDriversTest, TheParameterScriptAddsTheLettersItReadsToTheMasks) {
  letters_[0] = 2.0;
  letters_[1] = 3.0;
  // Bit 20 stands for what the caller already has. It lies above the 20 low bits compared below,
  // so it can be checked apart from A_ and B_.
  const uint32_t kOwn = 1u << 20;
  uint32_t masks[2] = {kOwn, kOwn};
  ASSERT_EQ(RunQZLParamMasks(5, nullptr, 0, letters_, -1, nullptr, masks), 0);
  EXPECT_EQ(masks[0] & 0xFFFFFu, 3u) << "A_ and B_";
  EXPECT_NE(masks[0] & kOwn, 0u);
  EXPECT_NE(masks[1] & kOwn, 0u);
  double value = -1.0;
  ASSERT_EQ(RunQZLParamMasks(5, nullptr, 0, letters_, 0, &value, nullptr), 0);
  EXPECT_EQ(value, 1.0);
  struct Refused {
    int16_t selector;
    bool withValue, withMasks;
  };
  // Selector 0 needs a value place and -1 needs the masks; 1 and -2 are refused even with both
  // given.
  for (const Refused& c : {Refused{0, false, true}, Refused{-1, true, false}, Refused{1, true, true},
                           Refused{-2, true, true}}) {
    uint32_t m[2] = {};
    double v = 0.0;
    EXPECT_EQ(RunQZLParamMasks(5, nullptr, 0, letters_, c.selector, c.withValue ? &v : nullptr,
                               c.withMasks ? m : nullptr),
              -1111)
        << "selector " << c.selector;
  }
  uint32_t broken[2] = {};
  EXPECT_EQ(RunQZLParamMasks(6, nullptr, 0, letters_, 0, &value, nullptr), -1111);
  // With C_ set, the second expression itself can be evaluated, so the failure comes from the
  // first, "1 +". The masks must still carry C_, bit 2.
  letters_[2] = 4.0;
  EXPECT_EQ(RunQZLParamMasks(6, nullptr, 0, letters_, -1, nullptr, broken), -1111);
  EXPECT_NE(broken[0] & (1u << 2), 0u) << "C_ read by the second expression";
}

TEST_F(RunDriversTest, ASymbolRunDrawsThroughTheReceivers) {
  SymbolRecorder rec;
  // ROT2 90 takes the hotspot from (1, 1) to (-1, 1). DEL 1 drops the rotation, and MUL2 2, 1
  // stretches the circle into an ellipse, which reaches the line receiver as 36 pieces. With the 4
  // sides of the rectangle that makes 40 lines and no circle.
  ASSERT_EQ(Params("ROT2 90\nRECT2 0, 0, 2, 1\nHOTSPOT2 1, 1\nDEL 1\nMUL2 2, 1\nCIRCLE2 0, 0, 1\n"), 0);
  EXPECT_EQ(SymbolRecorder::Of("line").size(), 4u + 36u);
  const auto hot = SymbolRecorder::Of("hotspot");
  ASSERT_EQ(hot.size(), 1u);
  EXPECT_NEAR(hot[0].pts[0].x, -1.0, 1e-9);
  EXPECT_NEAR(hot[0].pts[0].y, 1.0, 1e-9);
  EXPECT_TRUE(SymbolRecorder::Of("circle").empty());
  EXPECT_EQ(GetCollectorLevel(), -1);
  // A failing receiver fails the run, and the collector is still given back.
  SymbolRecorder::Failing() = "line";
  EXPECT_EQ(Params("LINE2 0, 0, 1, 1\n"), -1111);
  EXPECT_EQ(GetCollectorLevel(), -1);
}

TEST_F(RunDriversTest, WallCommandsOfA3DScriptMakeWallBodies) {
  struct Case {
    const char* script;
    int32_t verts;
    double zTop;
  };
  const Case cases[] = {
      // WALL_: height, x1, x2, x3, x4, t, two flags, six side flags, the slanted top, no openings.
      {"WALL_ 2.5, 0, 4, 4, 0, 0.3, 0, 0, 1, 1, 1, 1, 1, 1, 0, 0, 0, 0, 0", 8, 2.5},
      // CWALL_: three materials, height, x1, x2, x3, x4, t, four masks, no holes, no cuts.
      {"CWALL_ 0, 0, 0, 2, 0, 3, 3, 0, 0.2, 15, 15, 15, 15, 0, 0", 8, 2.0},
      // The same with one opening through it: the piece goes to the builder with openings.
      {"CWALL_ 0, 0, 0, 2, 0, 3, 3, 0, 0.2, 15, 15, 15, 15, 1, 1, 0.5, 2, 1.5, -1, 0", 16, 2.0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.script);
    // The model is emptied for each case, so the wall is always body 1.
    ResetModel3D();
    ASSERT_EQ(Run3D(c.script, 1), 0);
    ASSERT_EQ(GetBodyNum(), 1);
    ModelBody* body = nullptr;
    GetBody(&body, 1);
    ASSERT_NE(body, nullptr);
    // The vertex range includes both ends, hence the + 1. A plain wall has the 8 corners of a box;
    // a rectangular opening through it adds 4 on each of two faces, making 16.
    EXPECT_EQ(body->vertLast - body->vertFirst + 1, c.verts);
    // Entries 2 and 5 of the box are the lowest and highest z.
    EXPECT_NEAR(body->box[2], 0.0, 1e-6);
    EXPECT_NEAR(body->box[5], c.zTop, 1e-6);
    EXPECT_NE(body->status & 1, 0) << "a closed solid";
  }
  // A wall of no thickness is one open face.
  ResetModel3D();
  ASSERT_EQ(Run3D("WALL_ 2.5, 0, 4, 4, 0, 0, 0, 0, 1, 1, 1, 1, 1, 1, 0, 0, 0, 0, 0", 1), 0);
  ASSERT_EQ(GetBodyNum(), 1);
  ModelBody* face = nullptr;
  GetBody(&face, 1);
  EXPECT_EQ(face->status & 1, 0);
  EXPECT_EQ(face->pgonLast - face->pgonFirst + 1, 1);
}

// The handle packs the names one after another, each as a length byte and that many characters.
// For m1 and m2 the 6 bytes are read at 0 and 3, and the loop stops at 6. A null handle gives an
// empty list.
std::vector<std::string> NamesOf(tb::Handle names) {
  std::vector<std::string> got;
  for (int32_t at = 0; names != nullptr && at < GetHdlSize(names);) {
    // Read as unsigned, a length above 127 does not turn negative where char is signed.
    const auto n = static_cast<uint8_t>((*names)[at]);
    got.emplace_back(*names + at + 1, n);
    at += 1 + n;
  }
  return got;
}

TEST_F(RunDriversTest, TheMacroListOfA3DScriptIsCollectedUnderAMinimalRecord) {
  QZLSource main{}, m1{}, m2{};
  ASSERT_EQ(AddScriptPart("main", kTextType, &main), 0);
  ASSERT_EQ(AddScriptPart("m1", kTextType, &m1), 0);
  ASSERT_EQ(AddScriptPart("m2", kTextType, &m2), 0);
  // The second call differs from the first in case alone and must not be listed again. m2 is not
  // called here at all, so it can get into the list just by following m1.
  SetScriptPartText(&main, 3, "CALL \"m1\"\nCALL \"M1\"\n");
  SetScriptPartText(&m1, 3, "CALL \"m2\"\nBLOCK 1, 1, 1\n");
  SetScriptPartText(&m2, 3, "BLOCK 1, 1, 1\n");
  // The run fills in this handle and the test has to dispose of it.
  tb::Handle names = nullptr;
  ASSERT_EQ(RunQZLMacro3D(&main, nullptr, 0, false, &names), 0);
  EXPECT_EQ(NamesOf(names), (std::vector<std::string>{"m1", "m2"}));
  if (names != nullptr) DisposeHdl(names);
  EXPECT_EQ(Registered().ScriptKind, kScript3D);
  EXPECT_EQ(Registered().DefineMode, 1);
  EXPECT_EQ(Registered().callbacks.MakeBlock, nullptr);
  EXPECT_NE(Registered().callbacks.GetIndStr, nullptr);
  EXPECT_EQ(GetBodyNum(), 0) << "collecting runs nothing";
}

// A debug run takes three steps: the edit call prepares it and stops before the first command,
// DebugContinue runs the script, and the end call undoes the preparation. Reaching the script's
// end is not enough, as the collector or the open body is still held then.
TEST_F(RunDriversTest, DebugRunsKeepTheirPreparationUntilTheyEnd) {
  SymbolRecorder rec;
  uint8_t ended = 0;
  tb::Handle h = Text("LINE2 0, 0, 1, 1\nLINE2 0, 0, 2, 2\n");
  ASSERT_EQ(RunQZLEdit2D(nullptr, h, kObjectType, letters_, nullptr, 0, nullptr, 1, 0, false, 1, false, "id"), 0);
  EXPECT_EQ(Registered().ScriptKind, kScript2D);
  EXPECT_EQ(GetCollectorLevel(), 0) << "the steps draw into the collector of the debug run";
  EXPECT_TRUE(SymbolRecorder::Of("line").empty()) << "begun, not run";
  ASSERT_EQ(DebugContinue(nullptr, 0, &ended), 0);
  EXPECT_EQ(ended, 1);
  EXPECT_EQ(SymbolRecorder::Of("line").size(), 2u);
  EXPECT_EQ(RunQZLEditEnd(kScript2D), 0);
  EXPECT_EQ(GetCollectorLevel(), -1);
  EXPECT_FALSE(DebugRunActive());
  // The script's handle is kept until the debug run has ended, since the steps still run from that
  // text.
  DisposeHdl(h);

  h = Text("BLOCK 1, 1, 1\nADDX 2\nBLOCK 1, 1, 1\n");
  ASSERT_EQ(RunQZLEdit3D(nullptr, h, kTextType, letters_, nullptr, 0, nullptr, 1, 0, false, 1, false, "id"), 0);
  EXPECT_EQ(Registered().ScriptKind, kScript3D);
  EXPECT_EQ(GetBodyNum(), 0);
  ended = 0;
  ASSERT_EQ(DebugContinue(nullptr, 0, &ended), 0);
  EXPECT_EQ(ended, 1);
  EXPECT_EQ(GetBodyNum(), 0) << "the body stays open until the run ends";
  EXPECT_EQ(RunQZLEditEnd(kScript3D), 0);
  EXPECT_FALSE(DebugRunActive());
  EXPECT_GE(GetBodyNum(), 1) << "the run's end closes the body";
  DisposeHdl(h);
  // An end without a debug run undoes nothing it did not prepare.
  EXPECT_EQ(RunQZLEditEnd(kScript2D), 0);
  EXPECT_EQ(GetCollectorLevel(), -1);
}

// The watch palette's Stop ends a debug run by the end call of what began it: a 2D run gives back
// its collector, also when its script had already come to its end; a 3D run closes its body.
TEST_F(RunDriversTest, TheWatchPalettesStopEndsADebugRunAsItsBeginningAsks) {
  SymbolRecorder rec;
  tb::Handle h = Text("LINE2 0, 0, 1, 1\nLINE2 0, 0, 2, 2\n");
  // The first pass stops before any command has run, the second after the script has finished but
  // before its end call. Both must bring the collector level from 0 back to -1.
  for (const bool ranToItsEnd : {false, true}) {
    ASSERT_EQ(RunQZLEdit2D(nullptr, h, kObjectType, letters_, nullptr, 0, nullptr, 1, 0, false, 1, false, "id"), 0);
    ASSERT_EQ(GetCollectorLevel(), 0);
    if (ranToItsEnd) {
      uint8_t ended = 0;
      ASSERT_EQ(DebugContinue(nullptr, 0, &ended), 0);
      ASSERT_EQ(ended, 1);
    }
    EndDebugRun();
    EXPECT_FALSE(DebugRunActive()) << ranToItsEnd;
    EXPECT_EQ(GetCollectorLevel(), -1) << ranToItsEnd;
  }
  DisposeHdl(h);

  h = Text("BLOCK 1, 1, 1\nADDX 2\nBLOCK 1, 1, 1\n");
  ASSERT_EQ(RunQZLEdit3D(nullptr, h, kTextType, letters_, nullptr, 0, nullptr, 1, 0, false, 1, false, "id"), 0);
  uint8_t ended = 0;
  ASSERT_EQ(DebugContinue(nullptr, 0, &ended), 0);
  // The script has ended, yet no body is counted, so the bodies found below come from the stop
  // itself.
  ASSERT_EQ(GetBodyNum(), 0);
  EndDebugRun();
  EXPECT_FALSE(DebugRunActive());
  EXPECT_GE(GetBodyNum(), 1) << "the run's end closes the body";
  EXPECT_EQ(GetCollectorLevel(), -1);
  DisposeHdl(h);
}

TEST_F(RunDriversTest, SurfaceAndVolumeOfAPartAreCountedInAScratchModel) {
  QZLSource box{}, broken{};
  ASSERT_EQ(AddScriptPart("Box", kObjectType, &box), 0);
  // The 1 by 2 by 3 block has a surface of 2 * (2 + 3 + 6) = 22 and a volume of 6, the unit block
  // 6 and 1. The line adds to neither, so the sums are 28 and 7.
  SetScriptPartText(&box, 3, "BLOCK 1, 2, 3\nADDX 5\nBLOCK 1, 1, 1\nLIN_ 0, 0, 0, 1, 1, 1\n");
  ASSERT_EQ(AddScriptPart("Broken", kObjectType, &broken), 0);
  SetScriptPartText(&broken, 3, "BLOCK 1, 1\n");
  // The current model keeps its bodies.
  ASSERT_EQ(Run3D("BLOCK 1, 1, 1", 1), 0);
  ASSERT_EQ(GetBodyNum(), 1);
  double surface = -1.0, volume = -1.0;
  ASSERT_EQ(CalcSurfVol3D(&box, nullptr, 0, &surface, &volume), 0);
  EXPECT_NEAR(surface, 22.0 + 6.0, 1e-9);
  EXPECT_NEAR(volume, 6.0 + 1.0, 1e-9);
  EXPECT_EQ(m3d::GetCurModelIndex(), 0);
  EXPECT_EQ(GetBodyNum(), 1);
  EXPECT_EQ(m3d::SelectModel(kScratchModel, false), -2222) << "the scratch model is released";
  EXPECT_EQ(m3d::GetCurModelIndex(), 0);
  // A script that fails, or no part at all, gives -1111 and nothing.
  EXPECT_EQ(CalcSurfVol3D(&broken, nullptr, 0, &surface, &volume), -1111);
  // Both still held 28 and 7 from the call before, so the zeros show that a failed count clears
  // them.
  EXPECT_EQ(surface, 0.0);
  EXPECT_EQ(volume, 0.0);
  EXPECT_EQ(CalcSurfVol3D(nullptr, nullptr, 0, &surface, &volume), -1111);
  EXPECT_EQ(GetBodyNum(), 1);
  // SURFACE3D and VOLUME3D of a properties run are the running part's.
  gLines.clear();
  tb::Handle h = Text("PRINT SURFACE3D()\nPRINT VOLUME3D()\n");
  ASSERT_EQ(RunQZLProps(&box, h, kObjectType, letters_, nullptr, 0, 1, false, true, nullptr), 0);
  DisposeHdl(h);
  EXPECT_EQ(gLines, (std::vector<std::string>{" 28 ", " 7 "}));
}

TEST_F(RunDriversTest, Project2DrawsThePartsOwn3DModelIntoItsSymbol) {
  SymbolRecorder rec;
  QZLSource box{};
  ASSERT_EQ(AddScriptPart("Box", kObjectType, &box), 0);
  SetScriptPartText(&box, 3, "BLOCK 1, 2, 3\n");
  // One body is put into the current model first, so the last checks can tell whether the
  // projection disturbed it.
  ASSERT_EQ(Run3D("BLOCK 1, 1, 1", 1), 0);
  tb::Handle h = Text("ADD2 10, 0\nPROJECT2 3, 270, 2\n");
  ASSERT_EQ(RunQZLParams(&box, h, nullptr, kObjectType, letters_, nullptr, 0, nullptr, 1, 0, 1, false, nullptr), 0);
  DisposeHdl(h);
  // The block's outline seen from above, each line once, moved with the symbol's transformation.
  const auto lines = SymbolRecorder::Of("line");
  // Of the block's 12 edges the 4 upright ones shrink to points seen from above, and the top 4
  // fall on the bottom 4, which leaves 4 lines. ADD2 moves their x range from 0..1 to 10..11,
  // while y stays 0..2.
  ASSERT_EQ(lines.size(), 4u);
  double xmin = 1e9, xmax = -1e9, ymin = 1e9, ymax = -1e9;
  for (const RecordedItem& l : lines) {
    for (const Coord& p : l.pts) {
      xmin = std::min(xmin, p.x), xmax = std::max(xmax, p.x), ymin = std::min(ymin, p.y), ymax = std::max(ymax, p.y);
    }
  }
  EXPECT_NEAR(xmin, 10.0, 1e-9);
  EXPECT_NEAR(xmax, 11.0, 1e-9);
  EXPECT_NEAR(ymin, 0.0, 1e-9);
  EXPECT_NEAR(ymax, 2.0, 1e-9);
  EXPECT_EQ(m3d::GetCurModelIndex(), 0);
  EXPECT_EQ(GetBodyNum(), 1) << "the model of the 3D window keeps its bodies";
  EXPECT_EQ(GetCollectorLevel(), -1);
}

TEST_F(RunDriversTest, Project2CodesMapToTheProjectionsOfTheModelSide) {
  // 3 and 4 keep their value, and -3, -6 and -9 have projections of their own. The other codes
  // listed, 10, -10, -1 and -5, come out as 3.
  const int16_t cases[][2] = {{3, 3}, {4, 4}, {10, 3}, {-10, 3}, {-6, 12}, {-9, 15}, {-3, 11}, {-1, 3}, {-5, 3}};
  for (const auto& c : cases) EXPECT_EQ(MapProject2Code(c[0]), c[1]) << c[0];
}

// Every slot of the host record is filled by some driver, or README's list of what is not done names it.
TEST_F(RunDriversTest, EverySlotIsFilledByADriverOrNamedAsNotDone) {
  // Without this the slots filled by the test's own hooks would count as filled by the drivers.
  SetRunDriverHooks(nullptr);
  QZLHostEnv all{};
  void (*fills[])(HostCallbacks*) = {Fill3DRunSlots, Fill2DRunSlots, FillPropsRunSlots, FillUIRunSlots,
                                     FillLoadRunSlots};
  // Slots are numbered from 1, so there is one entry more than there are slots and entry 0 is
  // unused.
  std::vector<bool> filled(kHostSlotCount + 1, false);
  for (auto fill : fills) {
    // The record is cleared before each driver fills it, while filled gathers the result over all
    // of them.
    ClearHostEnv(&all);
    fill(&all.callbacks);
    for (int32_t n = 1; n <= kHostSlotCount; ++n) filled[static_cast<size_t>(n)] = filled[n] || GetHostSlot(&all, n);
  }
  // The test needs this environment variable, because it finds the README two directories above
  // the folder it names.
  const char* data = std::getenv("MX_TEST_DATA");
  ASSERT_NE(data, nullptr);
  std::ifstream in(std::string(data) + "/../../README.md");
  ASSERT_TRUE(in.good());
  std::stringstream text;
  text << in.rdbuf();
  const std::string readme = text.str();
  const size_t notDone = readme.find("## Not done yet");
  ASSERT_NE(notDone, std::string::npos);
  // The text runs from the heading to the end of the README, so a name in a later section counts
  // as well.
  const std::string section = readme.substr(notDone);
  for (int32_t n = 1; n <= kHostSlotCount; ++n) {
    if (filled[static_cast<size_t>(n)]) continue;
    // The backquotes are part of the search, so a slot's name does not match inside a longer one.
    const std::string name = std::string("`") + GetHostSlotName(n) + "`";
    EXPECT_NE(section.find(name), std::string::npos) << "slot " << n << " " << name << " is filled by no driver";
  }
}

}  // namespace

}  // namespace run_drivers_test
