/*
 * Checks the layers a script run rests on, from the host callback table and keyword lists up to
 * the run block, the value stack, the built-in functions and the definition table. Tests that need
 * run state use a fixture, which creates the run block and interpreter state and registers a host
 * that records every call; the plain tests call functions without it. The recorder is shared by
 * the whole program, so a test empties it before a step whose calls it wants to see alone.
 * Expected message texts come partly from the same resource lists the code reads, partly from
 * literals.
 */
#include <cmath>
#include <cstring>
#include <string>

#include <gtest/gtest.h>

#include "base/file_layer.h"
#include "base/memory_blocks.h"
#include "script/builtins.h"
#include "script/def_tables.h"
#include "script/interp_state.h"
#include "script/keywords.h"
#include "script/messages.h"
#include "script/run_block.h"
#include "script/script_source.h"
#include "script/host_env.h"
#include "support/recording_host.h"

namespace foundations_test {

namespace {

// A run block and an interpreter state registered with a recording host of the given kind.
class ScriptFoundations : public ::testing::Test {
 protected:
  // A failed ASSERT here makes gtest skip the test body, but TearDown still runs, so the disposals
  // there must cope with a partly finished setup.
  void SetUp() override {
    ResetRecorder();
    ASSERT_EQ(NewRunBlock(), 0);
    ASSERT_EQ(NewQZLState(), 0);
    ASSERT_EQ(ResetQZLState(), 0);
    MakeRecordingEnv(&env_, kScript3D);
    ASSERT_EQ(SetRunEnv(0, &env_), 0);
  }
  // A test that stops at an ASSERT may leave its handle registered as the run source, so the
  // source is dropped first. The rest goes in reverse order of creation.
  void TearDown() override {
    qzlsrc::SetRunSource(nullptr, 0);
    DisposeQZLState();
    DisposeRunBlock();
  }
  // Its address goes to SetRunEnv, so it lives as long as the test. A test that changes a field
  // registers it again before beginning a run.
  QZLHostEnv env_{};
};

TEST(HostEnv, SlotsInTheirOrder) {
  QZLHostEnv env;
  ClearHostEnv(&env);
  EXPECT_EQ(env.EnvVersion, 1);
  for (int32_t n = 1; n <= kHostSlotCount; ++n) EXPECT_EQ(GetHostSlot(&env, n), nullptr) << n;
  env.callbacks.ShowStopPosition = [](int16_t, const void*) -> int16_t { return 0; };
  env.callbacks.GetStrfText = HostGetStrfText;
  env.callbacks.MakePrism = nullptr;
  // Slot numbers count from 1 in the order of the callbacks. The two functions set above must come
  // back at 109 and 1, so moving a callback within the struct breaks this test.
  EXPECT_EQ(GetHostSlot(&env, 109), reinterpret_cast<void*>(env.callbacks.ShowStopPosition));
  EXPECT_EQ(GetHostSlot(&env, 1), reinterpret_cast<void*>(&HostGetStrfText));
  EXPECT_EQ(GetHostSlot(&env, 110), nullptr);
  const struct {
    int32_t n;
    const char* name;
  } kSome[] = {{1, "GetStrfText"}, {30, "BeginBody3D"}, {49, "MakePrism"}, {62, "ReplayBinary"},
               {83, "MeasureText"}, {93, "GetSurfVol3D"}, {108, "PutValues"}, {109, "ShowStopPosition"}};
  for (const auto& s : kSome) EXPECT_STREQ(GetHostSlotName(s.n), s.name);
}

TEST(HostEnv, KeywordListFromTheResources) {
  char buf[256];
  ASSERT_TRUE(HostGetStrfText(buf, kKeywordListId, 1));
  EXPECT_STREQ(buf, "PARS");
  const struct {
    int16_t kw;
    const char* text;
  } kSome[] = {{kwPRISM_, "PRISM_"}, {kwMOD, "MOD"}, {kwPOLY2_A, "POLY2_A"}, {kwVALUES, "VALUES"},
               {kwPITCHED_ROOFS, "PITCHED_ROOFS"}, {kwSTR, "STR"}};
  for (const auto& s : kSome) {
    // A keyword's number is also its item number in the text list, so the constants and the list
    // must be changed together.
    ASSERT_TRUE(HostGetStrfText(buf, kKeywordListId, s.kw));
    EXPECT_STREQ(buf, s.text);
  }
  // The list ends after the last keyword with an empty text, not a fallback.
  EXPECT_FALSE(HostGetStrfText(buf, kKeywordListId, 208));
  EXPECT_STREQ(buf, "");
  EXPECT_TRUE(HostGetStrfText(buf, 10011, 2));
  EXPECT_STREQ(buf, "PAGEMONDE");
  EXPECT_TRUE(HostGetStrfText(buf, 10017, 27));
  EXPECT_STREQ(buf, "HOME_STORY");
  EXPECT_FALSE(HostGetStrfText(buf, 10015, 11));
}

TEST(Keywords, Classes) {
  for (int16_t kw : {kwTRI, kwABS, kwPI, kwNOD, kwINPUT, kwIND, kwGET, kwNSP, kwSTR, kwSURFACE3D, kwVOLUME3D,
                     kwOPEN, kwSTW, kwNTR}) {
    EXPECT_TRUE(IsFunctionKeyword(kw)) << kw;
  }
  for (int16_t kw : {kwMOD, kwAND, kwOR, kwEXOR}) EXPECT_TRUE(IsOperatorKeyword(kw)) << kw;
  for (int16_t kw : {kwPARS, kwTO, kwTETRA, kwBODY, kwDEFINE, kwPUT, kwALL, kwVOCA, kwVALUES}) {
    EXPECT_TRUE(IsStatementKeyword(kw)) << kw;
  }
  // 0 and 208 lie just outside the keyword numbers, which run from 1 to 207.
  EXPECT_FALSE(IsStatementKeyword(0));
  EXPECT_FALSE(IsStatementKeyword(208));
}

TEST_F(ScriptFoundations, ArcSegmentsFollowTheResolution) {
  ASSERT_EQ(BeginRunBlock(), 0);
  EXPECT_EQ(ArcSegments(1.0), 36);  // RESOL 36 by default
  EXPECT_EQ(ArcSegments(0.000005), 6);
  // A count of 1000 is accepted without an error but limited to 360 segments.
  EXPECT_EQ(SetResolution(kResolCount, 1000, 0, 0, 0), 0);
  EXPECT_EQ(ArcSegments(1.0), 360);
  // RESOL 2 warns 1013 and keeps the resolution.
  ResetRecorder();
  EXPECT_EQ(SetResolution(kResolCount, 2, 0, 0, 0), 0);
  ASSERT_EQ(CallsOf("PutWarning").size(), 1u);
  char text[256];
  ASSERT_TRUE(HostGetIndStr(text, 10028, 13));
  EXPECT_EQ(CallsOf("PutWarning")[0].text, text);
  EXPECT_EQ(ArcSegments(1.0), 360);
  // With a tolerance the count depends on the radius. At radius 1 a chord may leave the arc by
  // 0.01, which takes 2π / (2 · acos(0.99)) = 22.2 segments, rounded up to 23. At radius 0.005 the
  // tolerance exceeds the radius and the minimum of 6 applies.
  EXPECT_EQ(SetResolution(kResolToler, 0, 0.01, 0, 0), 0);
  EXPECT_EQ(ArcSegments(1.0), 23);
  EXPECT_EQ(ArcSegments(0.005), 6);
  ResetRecorder();
  EXPECT_EQ(SetResolution(kResolRadius, 6, 2, 1, 36), 0);  // RADIUS 2, 1
  ASSERT_EQ(CallsOf("PutWarning").size(), 1u);
  // Item 6 of list 10028 is the text of warning 1006, following the numbering that
  // MessageListsById checks.
  ASSERT_TRUE(HostGetIndStr(text, 10028, 6));
  EXPECT_EQ(CallsOf("PutWarning")[0].text, text);
  // Equal limits are accepted although the range between them has no width; radius 0.5 lies above
  // both and gets the upper count.
  EXPECT_EQ(SetResolution(kResolRadius, 6, 0, 0, 36), 0);  // RADIUS 0, 0
  EXPECT_EQ(ArcSegments(0.5), 36);
  // The count rises in a straight line from 6 at radius 1 to 36 at radius 3 and keeps the end
  // values outside that range.
  EXPECT_EQ(SetResolution(kResolRadius, 6, 1, 3, 36), 0);
  EXPECT_EQ(ArcSegments(1.0), 6);
  EXPECT_EQ(ArcSegments(2.0), 21);  // 6 + 30 * 0.5
  EXPECT_EQ(ArcSegments(4.0), 36);
  EXPECT_EQ(EndRunBlock(), 0);
}

TEST_F(ScriptFoundations, PenOutsideItsRangeWarnsAndStays) {
  ASSERT_EQ(BeginRunBlock(), 0);
  ASSERT_EQ(SetRunPen(7), 0);
  // The range has to be checked on the double. Cut to 16 bits, 65537 would become pen 1, and
  // converting 1e300 to an integer is undefined in C++.
  for (double pen : {100.0, 0.0, -1.0, 65537.0, 1e300}) {
    ResetRecorder();
    EXPECT_EQ(SetRunPen(pen), 0);
    EXPECT_EQ(CallsOf("PutWarning").size(), 1u) << pen;
    EXPECT_EQ(GetRunPen(), 7) << pen;
  }
  EXPECT_EQ(EndRunBlock(), 0);
}

TEST_F(ScriptFoundations, RunStartEndsWhatItBeganWhenAServiceFails) {
  // A service named in failing is still recorded before it fails, so it shows in the sequence. It
  // gets no End call itself; the services begun before it are ended in the order they were begun.
  Recorder().failing = {"BeginProps"};
  EXPECT_EQ(BeginRunBlock(), -1);
  EXPECT_EQ(CallSequence(), "ResetWarnings BeginBody3D BeginProps EndBody3D");
  ResetRecorder();
  Recorder().failing = {"BeginValues"};
  EXPECT_EQ(BeginRunBlock(), -1);
  EXPECT_EQ(CallSequence(),
            "ResetWarnings BeginBody3D BeginProps BeginChannels BeginUI BeginValues EndBody3D EndProps EndChannels "
            "EndUI");
  // Besides the calls, this clears the failing list; otherwise the next BeginRunBlock would fail
  // at BeginValues again.
  ResetRecorder();
  ASSERT_EQ(BeginRunBlock(), 0);
  EXPECT_EQ(CallsOf("FlushBody3D").size(), 0u);  // MODEL SOLID at the start changes nothing
  Recorder().failing = {"EndChannels"};
  EXPECT_EQ(EndRunBlock(), -1);
}

TEST_F(ScriptFoundations, ForceFlushFollowsTheBodyLimit) {
  env_.BodyLimit = 0;
  ASSERT_EQ(SetRunEnv(0, &env_), 0);
  ASSERT_EQ(BeginRunBlock(), 0);
  EXPECT_EQ(GetRunBlock()->build.forceFlush, 0);
  EXPECT_EQ(EndRunBlock(), 0);
  env_.BodyLimit = 2;
  ASSERT_EQ(SetRunEnv(0, &env_), 0);
  ASSERT_EQ(BeginRunBlock(), 0);
  EXPECT_EQ(GetRunBlock()->build.forceFlush, 1);
  // With a limit of 2 the flag is set from the start of the run; a counter of 3 is past the limit
  // and clears it. A limit of 0, as in the first run, leaves it clear.
  EXPECT_EQ(SetBodyCounter(3), 0);
  EXPECT_EQ(GetRunBlock()->build.forceFlush, 0);
  EXPECT_EQ(EndRunBlock(), 0);
}

TEST_F(ScriptFoundations, ModelAndShadowFlushOnlyOnChange) {
  ASSERT_EQ(BeginRunBlock(), 0);
  ResetRecorder();
  EXPECT_EQ(SetModelMode(1), 0);
  EXPECT_EQ(CallSequence(), "FlushBody3D MarkBodyBase");
  ResetRecorder();
  EXPECT_EQ(SetModelMode(1), 0);
  // Shadow mode 0, 0 is what the run starts with, so setting it counts as no change.
  EXPECT_EQ(SetShadowMode(0, 0), 0);
  EXPECT_EQ(CallSequence(), "");
  EXPECT_EQ(SetShadowMode(1, 2), 0);
  EXPECT_EQ(CallSequence(), "FlushBody3D MarkBodyBase");
  // The mask leaves out the other bits of status, which this test makes no claim about.
  EXPECT_EQ(GetRunBlock()->build.status & kBodyShadingMask, 0x00A0);
  EXPECT_EQ(EndRunBlock(), 0);
}

TEST_F(ScriptFoundations, MessageListsById) {
  // The sign and the size of an id choose the list. Ids up to 1000 in size are item numbers as
  // they stand, 1000 included; beyond that 1000 is taken off, so -1005 becomes item 5 of list
  // 10025.
  const struct {
    int16_t id;
    int16_t list;
    int16_t item;
  } kCases[] = {{-5, 10020, 5}, {-1000, 10020, 1000}, {-1001, 10025, 1}, {-1005, 10025, 5},
                {3, 10023, 3},  {1000, 10023, 1000},  {1013, 10028, 13}, {1001, 10028, 1}};
  for (const auto& c : kCases) {
    char want[256], got[256];
    HostGetIndStr(want, c.list, c.item);
    qzlsrc::GetMessageText(c.id, got);
    EXPECT_STREQ(got, want) << c.id;
  }
}

TEST_F(ScriptFoundations, ErrorsAreSentOnceAndRecorded) {
  // These values come back unchanged and reach neither the host nor the error record. As reporting
  // an error returns -1, a caller can pass that result through ReportQZLError again without a
  // second message.
  EXPECT_EQ(ReportQZLError(-1), -1);
  EXPECT_EQ(ReportQZLError(0), 0);
  EXPECT_EQ(ReportQZLWarning(1000), 1000);
  EXPECT_EQ(CallSequence(), "");
  EXPECT_EQ(GetQZLErrRec()->code, 0);

  QZLState* s = GetQZLState();
  s->source.vRefNum = 1;
  CNameToSpecName(&s->source, "DOOR.TMP");
  GetRunLinePos()->firstLine = 4;
  GetRunLinePos()->lastLine = 6;
  EXPECT_EQ(ReportQZLError(-32), -1);
  ASSERT_EQ(CallsOf("PutError").size(), 1u);
  HostCall c = CallsOf("PutError")[0];
  EXPECT_EQ(c.source, "DOOR");
  EXPECT_EQ(c.first, 4);
  EXPECT_EQ(c.last, 6);
  EXPECT_EQ(c.text, "Division by zero.");
  EXPECT_EQ(GetQZLErrRec()->code, -32);
  EXPECT_STREQ(GetQZLErrRec()->text, "Division by zero.");
  char stored[64];
  PStrToCName31(stored, s->source.name);
  EXPECT_STREQ(stored, "DOOR.TMP");  // only the copy handed to the host is shortened

  ResetRecorder();
  // The number fills the %d in the text of message -41.
  EXPECT_EQ(ReportQZLErrorNum(-41, 20), -1);
  EXPECT_EQ(CallsOf("PutError")[0].text, "The label 20 is not defined.");
  ResetRecorder();
  EXPECT_EQ(ReportQZLErrorStr(-74, "%n%s%s"), -1);  // a name is only ever an argument
  EXPECT_EQ(CallsOf("PutError")[0].text, "The parameter %n%s%s is given twice.");
  // A message that does not fit its argument is passed on unformatted.
  ResetRecorder();
  EXPECT_EQ(ReportQZLErrorStr(-41, "x"), -1);
  EXPECT_EQ(CallsOf("PutError")[0].text, "The label %d is not defined.");

  ResetRecorder();
  // The host's answer becomes the result, so a host that answers -1 makes a warning look to the
  // caller like a reported error.
  Recorder().warningAnswer = -1;
  EXPECT_EQ(ReportQZLWarning(1014), -1);
  Recorder().warningAnswer = 0;
  EXPECT_EQ(ReportQZLWarningStr(1052, "DOOR PICT"), 0);
  EXPECT_EQ(CallsOf("PutWarning").back().text, "The picture DOOR PICT was not found.");
}

TEST_F(ScriptFoundations, ErrorInACalledScriptRecordsTheCall) {
  QZLState* s = GetQZLState();
  // Cache entry 1 is the main script; the called script's frame holds the lines of the CALL.
  ASSERT_GT(NewDynArrItem(&s->CodeCache), 0);
  CodeCacheEntry main{};
  main.source.vRefNum = 1;
  CNameToSpecName(&main.source, "MAIN");
  std::memcpy(DynArrItemPtr(&s->CodeCache, 1), &main, sizeof main);
  // These cells form the frame's header, below its first variable. Two of them hold the first and
  // last line of the CALL, here 12; the others are zero.
  for (int i = 0; i < kFirstVarCell; ++i) ASSERT_EQ(PushTempNumber(i == kFrameFirstLine || i == kFrameLastLine ? 12 : 0), 0);
  s->frameBottom = s->top;
  s->callDepth = 1;
  CNameToSpecName(&s->source, "CALLED");
  GetRunLinePos()->firstLine = GetRunLinePos()->lastLine = 3;
  EXPECT_EQ(ReportQZLError(-34), -1);
  const QZLErrRec* e = GetQZLErrRec();
  EXPECT_EQ(e->depth, 1);
  EXPECT_EQ(e->where.firstLine, 3);
  EXPECT_EQ(e->mainWhere.firstLine, 12);
  EXPECT_EQ(e->mainWhere.lastLine, 12);
  char name[64];
  PStrToCName31(name, e->mainWhere.source.name);
  EXPECT_STREQ(name, "MAIN");
}

TEST_F(ScriptFoundations, InMemorySourceLines) {
  // CR LF is one line end, but LF CR is two, so "a\n\rb\r\r\nc" has the lines "a", "", "b", "",
  // "c". An end at the close of the text starts no further line, which is why "\r" alone holds one
  // empty line.
  const struct {
    std::string text;
    std::vector<std::string> lines;
  } kCases[] = {
      {"a\r\nb", {"a", "b"}},
      {"one line", {"one line"}},
      {"x\ny\n", {"x", "y"}},
      {"p\rq", {"p", "q"}},
      {"\r\n\r\nz", {"", "", "z"}},
      // Every CR, LF and CR LF ends a line, whichever of them the first bytes hold.
      {"a\r\nb\nc\rd", {"a", "b", "c", "d"}},
      {"a\r\nbb\ncc\n", {"a", "bb", "cc"}},
      {"a\rb\nc\r\n", {"a", "b", "c"}},
      {"a\nb\r\nc\rd", {"a", "b", "c", "d"}},
      {"a\n\rb\r\r\nc", {"a", "", "b", "", "c"}},
      {"\r", {""}},
      // A line longer than the buffer is cut and the next read goes on with the following line.
      {"a\n" + std::string(300, 'w') + "\nnext", {"a", std::string(255, 'w'), "next"}},
  };
  for (const auto& c : kCases) {
    tb::Handle h = NewHdl(static_cast<int32_t>(c.text.size()));
    std::memcpy(*h, c.text.data(), c.text.size());
    qzlsrc::SetRunSource(h, 1);
    int32_t length = 0;
    int16_t kind = 0;
    ASSERT_EQ(qzlsrc::OpenScriptSource(nullptr, &length, &kind), 0);
    EXPECT_EQ(length, static_cast<int32_t>(c.text.size()));
    EXPECT_EQ(kind, 1);
    // Room for 255 characters and the closing zero, so the line of 300 is cut by 45.
    char buf[256];
    for (const std::string& want : c.lines) {
      ASSERT_GE(qzlsrc::ReadScriptLine(buf, sizeof buf), 0) << want;
      EXPECT_EQ(buf, want);
    }
    EXPECT_EQ(qzlsrc::ReadScriptLine(buf, sizeof buf), qzlsrc::kEndOfText) << c.text;
    // Nothing is stored or loaded for a text in memory.
    tb::Handle code = reinterpret_cast<tb::Handle>(1);
    // code starts as a non-null dummy pointer, so finding null afterwards shows that the call
    // itself cleared it.
    EXPECT_EQ(qzlsrc::LoadScriptCode(nullptr, &code), 0);
    EXPECT_EQ(code, nullptr);
    // The handle belongs to the test. Unregistering it before the disposal keeps the source from
    // pointing at a freed block.
    qzlsrc::SetRunSource(nullptr, 0);
    DisposeHdl(h);
  }
  tb::Handle h = NewHdl(4);
  // SetRunSource reports nothing for a bad kind; the refusal comes from OpenScriptSource.
  for (int16_t kind : {0, 6}) {
    qzlsrc::SetRunSource(h, kind);
    EXPECT_EQ(qzlsrc::OpenScriptSource(nullptr, nullptr, nullptr), -1);
  }
  qzlsrc::SetRunSource(nullptr, 0);
  DisposeHdl(h);
}

TEST_F(ScriptFoundations, ValueStackFramesAndPool) {
  QZLState* s = GetQZLState();
  ASSERT_EQ(PushTempNumber(5), 0);
  // The 5 now lies below the frame. A pop must fail with -30 there and leave top at 1, or a called
  // script could consume its caller's values.
  s->frameBottom = s->top;
  QZLValue v{};
  EXPECT_EQ(PopValue(&v), -30);
  EXPECT_EQ(s->top, 1);
  ASSERT_EQ(PushStrLiteral("abc"), 0);
  ASSERT_EQ(PushStrTemp("abc"), 0);
  EXPECT_EQ(GetPoolCount(), 1);
  // Equal texts share one pool cell, so both values carry the same cell number and differ in their
  // origin.
  EXPECT_EQ(ValueAt(1)->value, ValueAt(2)->value);
  EXPECT_EQ(ValueAt(1)->origin, kOriginVar);
  EXPECT_EQ(ValueAt(2)->origin, kOriginTemp);
  ASSERT_EQ(PushStrParam("p", 4), 0);
  EXPECT_EQ(ValueAt(3)->aux, 4);
  EXPECT_EQ(ValueAt(3)->origin, kOriginParam);
  char buf[256];
  // Pool cells count from 1: "abc" is 1, "p" is 2, and 3 is not in use. Stack positions count from
  // 0.
  ASSERT_TRUE(GetPoolString(2, buf));
  EXPECT_STREQ(buf, "p");
  EXPECT_FALSE(GetPoolString(3, buf));
  // A loop marker stops a pop and is gone afterwards.
  QZLValue mark{};
  ASSERT_EQ(PushNumber(&mark), 0);
  ValueAt(4)->type = kValLoopMark;
  EXPECT_EQ(PopValue(&v), -30);
  EXPECT_EQ(s->top, 4);
  // Three pops take top from 4 down to the frame bottom at 1, so the next pop fails.
  EXPECT_EQ(PopValues(3), 0);
  EXPECT_EQ(PopValue(&v), -30);
  // Marks count the values pushed since.
  ASSERT_EQ(PushMark(), 0);
  ASSERT_EQ(PushTempNumber(1), 0);
  ASSERT_EQ(PushTempNumber(2), 0);
  int32_t n = 0;
  EXPECT_EQ(GetArgCount(&n), 0);
  EXPECT_EQ(n, 2);
  // The mark can't be popped while the two values still lie above it.
  EXPECT_EQ(PopMark(&n), -30);
  // Many values grow the stack past its first block.
  for (int i = 0; i < 3000; ++i) ASSERT_EQ(PushTempNumber(i), 0);
  EXPECT_EQ(ValueAt(s->top - 1)->value, 2999);
}

TEST(Builtins, OperatorsAndFunctions) {
  // fn counts for code 32 alone, which calls a function. Code 11 takes the sign of x: -7 and 3
  // give -7 - trunc(-7 / 3) * 3 = -1. Code 8 accepts a negative base with a whole exponent, but
  // doesn't round -2.99999 to one. kwINT rounds down with a small tolerance, so -2 - 5e-8 gives -2
  // and not -3, and kwFRA of -2.5 is -2.5 - (-3) = 0.5.
  const struct {
    int16_t code, fn;
    double x, y;
    int16_t result;
    double value;
  } kCases[] = {
      {11, 0, 7, 3, 0, 1},        {11, 0, -7, 3, 0, -1},         {11, 0, 7, -3, 0, 1},
      {11, 0, 5.5, 2, 0, 1.5},    {11, 0, 1e300, 3, 0, 1e300 - std::trunc(1e300 / 3) * 3},
      {11, 0, 1, 0, -33, 0},      {10, 0, 1, 0, -32, 0},         {8, 0, 2, 10, 0, 1024},
      {8, 0, -8, 3, 0, -512},     {8, 0, -8, 1.0 / 3, -31, 0},   {8, 0, 0, 0, -31, 0},
      {8, 0, 0, 2, 0, 0},         {8, 0, -2, -2.99999, -31, 0},  {8, 0, 2, -1, 0, 0.5},
      {8, 0, 2, 1e10, 0, HUGE_VAL},
      {32, kwINT, -2 - 5e-8, 0, 0, -2}, {32, kwINT, -2.5, 0, 0, -3}, {32, kwFRA, -2.5, 0, 0, 0.5},
      {32, kwINT, 1e20, 0, 0, 1e20},    {32, kwINT, -1e20, 0, 0, -1e20},
      {32, kwSGN, -0.0, 0, 0, 0},       {32, kwNOT, -0.0, 0, 0, 1},  {32, kwSQR, -1, 0, -34, 0},
      {32, kwACS, 1.5, 0, -35, 0},      {32, kwLOG, 0, 0, -37, 0},   {32, kwLGT, 100, 0, 0, 2},
      {32, kwATN, 1, 0, 0, 45},         {32, kwMIN, 2, 1, 0, 1},     {32, kwMAX, 2, 1, 0, 2},
      {32, kwTRI, 5, 0, 3, 0},          {32, kwREQ, 0, 0, -62, 0},   {23, 0, 1, 1, -62, 0},
      {20, 0, 2, -0.0, 0, 0},           {21, 0, -0.0, 3, 0, 1},      {22, 0, 2, 3, 0, 0},
  };
  for (const auto& c : kCases) {
    // No row expects -99, so a value that was never stored fails the comparison.
    double out = -99;
    EXPECT_EQ(EvalNumOp(c.code, c.fn, c.x, c.y, &out), c.result) << c.code << " " << c.fn << " " << c.x;
    // Result 3 also delivers a value; the negative results are errors, and out isn't checked for
    // them.
    if (c.result == 0 || c.result == 3) {
      EXPECT_DOUBLE_EQ(out, c.value) << c.code << " " << c.fn << " " << c.x;
    }
  }
  double out = 0;
  // The table compares with EXPECT_DOUBLE_EQ, which lets the last bits differ; a whole power must
  // match to the bit.
  EXPECT_EQ(EvalNumOp(8, 0, 2, 10, &out), 0);
  EXPECT_EQ(out, 1024.0);  // exactly, by multiplication
  // Angles are in degrees. 90 degrees in radians has no exact double, so the tangent comes out
  // huge instead of failing, and its sign is left open.
  EXPECT_EQ(EvalNumOp(32, kwTAN, 90, 0, &out), 0);
  EXPECT_GT(std::fabs(out), 1e10);
}

TEST(Builtins, RandomSequence) {
  ResetRandom(1);
  EXPECT_EQ(NextRandom(), 4147);
  double out = 0;
  // The same seed makes RND draw the 4147 seen above. RND scales by r / 32767, and as r may be
  // 32767 itself, the result can reach its argument.
  ResetRandom(1);
  EXPECT_EQ(EvalNumOp(32, kwRND, 10, 0, &out), 0);
  EXPECT_DOUBLE_EQ(out, 10.0 * 4147 / 32767);
  ResetRandom(123456);
  for (int i = 0; i < 10000; ++i) {
    int32_t r = NextRandom();
    ASSERT_GE(r, 0);
    ASSERT_LE(r, 32767);
  }
  ResetRandom(7);
  int32_t a = NextRandom(), b = NextRandom();
  ResetRandom(7);
  EXPECT_EQ(NextRandom(), a);
  EXPECT_EQ(NextRandom(), b);
}

TEST(Builtins, TextFunctions) {
  char buf[256];
  // Positions count from 1. A start outside the text moves to the nearest character without using
  // up the count: 10 becomes 3 and gives "c", 0 becomes 1 and gives "ab". A count of 0.5 is cut to
  // 0, and numbers as large as 1e300 have to be limited before they become integers.
  const struct {
    const char* text;
    double start, count;
    const char* want;
  } kSub[] = {{"abc", 10, 2, "c"}, {"abc", 0, 2, "ab"}, {"abc", 2, 0.5, ""}, {"abc", 2, 5, "bc"},
              {"", 1, 1, ""},      {"abc", -1e300, 1e300, "abc"}};
  for (const auto& c : kSub) {
    EXPECT_EQ(FnStrSub(c.text, c.start, c.count, buf), 0);
    EXPECT_STREQ(buf, c.want) << c.text << " " << c.start;
  }
  double out = 0;
  // The search respects case and returns 0 when nothing is found; an empty text is found at
  // position 1.
  EXPECT_EQ(FnStrStr("abc", "C", &out), 0);
  EXPECT_EQ(out, 0);
  EXPECT_EQ(FnStrStr("abc", "", &out), 0);
  EXPECT_EQ(out, 1);
  EXPECT_EQ(FnStrStr("abcbc", "bc", &out), 0);
  EXPECT_EQ(out, 2);
  EXPECT_EQ(FnStrLen(nullptr, &out), 0);
  EXPECT_EQ(out, 0);
  EXPECT_EQ(FnStrLen("abc", nullptr), -1);
  bool isText = false;
  EXPECT_EQ(QZLStrOp(12, std::string(200, 'a').c_str(), std::string(100, 'b').c_str(), buf, &out, &isText), 0);
  EXPECT_TRUE(isText);
  // 200 and 100 characters would make 300; a joined text is cut to 254, not to the 255 the buffer
  // could hold.
  EXPECT_EQ(std::strlen(buf), 254u);
  // The byte 0xE9 is 233 unsigned but -23 as a signed char, which would place it before "a" (97).
  EXPECT_EQ(QZLStrOp(16, "a", "\xe9", buf, &out, &isText), 0);
  EXPECT_EQ(out, 1);  // bytes compare unsigned
  EXPECT_EQ(QZLStrOp(9, "a", "b", buf, &out, &isText), -62);
}

TEST(DefTables, DefinitionsNewestFirstAndTruncation) {
  DefTable t{};
  ASSERT_EQ(NewDefTable(&t), 0);
  tb::Handle v = NewHdl(3 * sizeof(double));
  double vals[3] = {1, 2, 3};
  std::memcpy(*v, vals, sizeof vals);
  EXPECT_EQ(AddDefinition(&t, kAttrFill, "", 1, v), -1111);
  EXPECT_EQ(AddDefinition(&t, kAttrFill, "a", 3, v), 1);
  // The handle is reused with another first value. Definition 1 must still read 1 at the end of
  // the test, so the table has to keep its own copy.
  vals[0] = 9;
  std::memcpy(*v, vals, sizeof vals);
  EXPECT_EQ(AddDefinition(&t, kAttrFill, "a", 2, v), 2);
  EXPECT_EQ(AddDefinition(&t, kAttrMaterial, "m", 1, v), 3);
  // The second "a" doesn't replace the first. The search ignores case and starts at the newest,
  // and the kind has to match too, so "a" isn't found among the materials.
  EXPECT_EQ(FindDefinition(&t, kAttrFill, "A"), 2);
  EXPECT_EQ(FindDefinition(&t, kAttrMaterial, "a"), -1111);
  int32_t key = 0, count = 0;
  char name[256];
  EXPECT_EQ(GetDefinition(&t, 2, &key, name, &count), 0);
  EXPECT_EQ(key, kAttrFill);
  EXPECT_STREQ(name, "a");
  EXPECT_EQ(count, 2);
  EXPECT_EQ(GetDefinition(&t, 4, &key, name, &count), -1111);
  tb::Handle out = NewHdl(3 * sizeof(double));
  EXPECT_EQ(GetDefValues(&t, 2, out), 0);
  EXPECT_EQ(reinterpret_cast<double*>(*out)[0], 9);
  int32_t pos = AddDefString(&t, "Arial");
  ASSERT_GT(pos, 0);
  EXPECT_EQ(GetDefString(&t, name, pos), 0);
  EXPECT_STREQ(name, "Arial");
  EXPECT_EQ(GetDefString(&t, name, -1), -1111);
  EXPECT_EQ(AddDefString(&t, ""), -1111);
  // Truncating to one definition drops the newer "a", and the older one is found again at index 1
  // with its own values.
  EXPECT_EQ(TruncDefTable(&t, 1), 0);
  EXPECT_EQ(CountDefinitions(&t), 1);
  EXPECT_EQ(FindDefinition(&t, kAttrFill, "a"), 1);
  EXPECT_EQ(GetDefValues(&t, 1, out), 0);
  EXPECT_EQ(reinterpret_cast<double*>(*out)[0], 1);
  EXPECT_EQ(TruncDefTable(&t, 0), 0);
  EXPECT_EQ(CountDefinitions(&t), 0);
  DisposeHdl(v);
  DisposeHdl(out);
  FreeDefTable(&t);
}

}  // namespace

}  // namespace foundations_test
