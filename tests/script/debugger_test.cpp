// The step debugger through real debug runs of scripts from memory and library part files (step over,
// into and out of a CALL, continue to breakpoints, variables), and the engine's entries after a run.
#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "base/memory_blocks.h"
#include "compile_fixture.h"
#include "script/debugger.h"
#include "script/interp_state.h"
#include "script/interpreter.h"
#include "script/part_files.h"
#include "support/script_parts.h"
#include "script/run_block.h"
#include "support/recording_host.h"

namespace debugger_test {

namespace {

// Holds one reported stop as a copy, so the tests can read it after the callback has returned and
// the run has moved on.
struct Stop {
  std::string source;  // part name, "" for the script in memory
  int32_t line;
};
std::vector<Stop> gStops;

// Stands in the ShowStopPosition slot and appends each reported place to gStops. The part name is
// length-prefixed: byte 0 is its length and the text starts at byte 1, so "sub" is read as 3
// characters from name + 1. The first statement line is kept as the stop's line.
int16_t RecordStop(int16_t, const void* position) {
  const auto* w = static_cast<const QZLWhere*>(position);
  gStops.push_back({std::string(reinterpret_cast<const char*>(w->source.name + 1), w->source.name[0]), w->firstLine});
  return 0;
}

// The tests compare Last().line with the numbers at the right, so an added or removed line shifts
// their expectations. Each assignment writes a different letter, and letters_[2] to letters_[5]
// (C_ to F_) therefore show how far the script has run. The called part writes only A_ and B_,
// indexes 0 and 1.
const char* const kMain =
    "C_ = 1\n"            // 1
    "CALL \"sub\"\n"      // 2
    "D_ = 2\n"            // 3
    "BREAKPOINT 1\n"      // 4
    "E_ = 3\n"            // 5
    "BREAKPOINT 0\n"      // 6
    "F_ = 4\n";           // 7

class DebuggerTest : public CompileTest {
 protected:
  // Registers the part that kMain calls before any run begins. gStops is a global and outlives the
  // fixture, so it is emptied here or a test would count the stops of the one before.
  void SetUp() override {
    CompileTest::SetUp();
    QZLSource sub{};
    ASSERT_EQ(AddScriptPart("sub", tb::FourCC("TEXT"), &sub), 0);
    SetScriptPartText(&sub, 3, "A_ = 10\nB_ = 20\n");
    gStops.clear();
  }
  // The run is ended before its text is freed. The result of DebugRunEnd is ignored, since a test
  // may already have ended the run and the call then answers -1111.
  void TearDown() override {
    DebugRunEnd();
    if (text_ != nullptr) DisposeHdl(text_);
    ClearScriptParts();
    CompileTest::TearDown();
  }
  // Opens a debug run over a copy of the text, with letters_ as the letter variables, which is how
  // the tests see assignments directly. The copy has no terminating zero, so the handle's size is
  // the script's length. A failed ASSERT here leaves only this helper, not the calling test.
  void Begin(const std::string& text) {
    MakeRecordingEnv(&env_, kScript3D);
    env_.callbacks.ShowStopPosition = RecordStop;
    SetRunEnv(0, &env_);
    if (text_ != nullptr) DisposeHdl(text_);
    text_ = NewHdl(static_cast<int32_t>(text.size()));
    std::memcpy(*text_, text.data(), text.size());
    ASSERT_EQ(DebugRunBegin(nullptr, text_, nullptr, 1, letters_, nullptr, 0, nullptr, 1, 1, false), 0);
  }
  // The place of the last stop.
  static Stop Last() { return gStops.empty() ? Stop{"none", 0} : gStops.back(); }
  // Written by the step calls: 0 after a stop, 1 once the script has finished, a statement has
  // failed, or there is no debug run to step.
  uint8_t ended_ = 0;
  tb::Handle text_ = nullptr;
};

TEST_F(DebuggerTest, StepOverACallStopsAfterIt) {
  Begin(kMain);
  ASSERT_EQ(DebugStepOver(nullptr, 0, &ended_), 0);
  EXPECT_EQ(Last().line, 1);
  EXPECT_EQ(letters_[2], 0);  // the statement has not run yet
  ASSERT_EQ(DebugStepOver(nullptr, 0, &ended_), 0);
  EXPECT_EQ(Last().line, 2);
  EXPECT_EQ(letters_[2], 1);
  ASSERT_EQ(DebugStepOver(nullptr, 0, &ended_), 0);
  EXPECT_EQ(Last().source, "");
  EXPECT_EQ(Last().line, 3);
  EXPECT_EQ(letters_[1], 20);  // the called script ran whole
  // Three steps gave three stops, so nothing inside the called part was reported.
  EXPECT_EQ(gStops.size(), 3u);
  EXPECT_EQ(ended_, 0);
}

TEST_F(DebuggerTest, StepIntoStopsAtTheCalledScriptsFirstStatementAndStepOutAtTheCallersNext) {
  Begin(kMain);
  ASSERT_EQ(DebugStepInto(nullptr, 0, &ended_), 0);
  ASSERT_EQ(DebugStepInto(nullptr, 0, &ended_), 0);
  EXPECT_EQ(Last().line, 2);
  ASSERT_EQ(DebugStepInto(nullptr, 0, &ended_), 0);
  EXPECT_EQ(Last().source, "sub");
  EXPECT_EQ(Last().line, 1);
  // A_ is still 0, as the stop comes before the part's first statement has run.
  EXPECT_EQ(letters_[0], 0);
  ASSERT_EQ(DebugStepOut(nullptr, 0, &ended_), 0);
  EXPECT_EQ(Last().source, "");
  EXPECT_EQ(Last().line, 3);
  EXPECT_EQ(letters_[1], 20);
  EXPECT_EQ(letters_[3], 0);
}

TEST_F(DebuggerTest, ContinueRunsToTheNextBreakpointThenToTheEnd) {
  Begin(kMain);
  ASSERT_EQ(DebugContinue(nullptr, 0, &ended_), 0);
  EXPECT_EQ(Last().line, 4);
  EXPECT_EQ(letters_[3], 2);
  EXPECT_EQ(letters_[4], 0);
  EXPECT_EQ(ended_, 0);
  // BREAKPOINT 0 does not stop.
  ASSERT_EQ(DebugContinue(nullptr, 0, &ended_), 0);
  EXPECT_EQ(ended_, 1);
  EXPECT_EQ(letters_[5], 4);
}

TEST_F(DebuggerTest, WithBreakpointsOffContinueRunsToTheEnd) {
  Begin(kMain);
  SetBreakpointsEnabled(false);
  ASSERT_EQ(DebugContinue(nullptr, 0, &ended_), 0);
  EXPECT_EQ(ended_, 1);
  EXPECT_EQ(letters_[4], 3);
  // A script that has reached its end still leaves the debug run open, so the first DebugRunEnd
  // succeeds. The second finds nothing to end and answers -1111.
  EXPECT_EQ(DebugRunEnd(), 0);
  EXPECT_EQ(DebugRunEnd(), -1111);
}

// No run has begun when the first step is made. ended_ starts at 0, so the value 1 shows that the
// failing call itself wrote it.
TEST_F(DebuggerTest, StepsOutsideADebugRunFail) {
  EXPECT_EQ(DebugStepOver(nullptr, 0, &ended_), -1111);
  EXPECT_EQ(ended_, 1);
  // A failing statement ends the debug run.
  Begin("A_ = 1\nDIM q[2]\nN = 5\nq[N] = 1\nB_ = 2\n");
  // q has 2 elements and N is 5, so the fourth statement fails on its index. The next step then
  // fails just as it does with no run begun.
  EXPECT_EQ(DebugContinue(nullptr, 0, &ended_), -1111);
  EXPECT_EQ(ended_, 1);
  EXPECT_EQ(DebugStepOver(nullptr, 0, &ended_), -1111);
}

TEST_F(DebuggerTest, VariablesByName) {
  // Set before the run begins, to show that the script sees the caller's letter values: A_ is
  // later read back as 7.5.
  letters_[0] = 7.5;
  Begin("DIM arr[3]\nabc = 5\narr[2] = 6\nt = \"txt\"\nBREAKPOINT 1\nA~ = abc\n");
  ASSERT_EQ(DebugContinue(nullptr, 0, &ended_), 0);
  double number = 0;
  char text[256];
  int16_t type = 0;
  ASSERT_TRUE(DebugGetVariable("A_", &number, text, nullptr, &type));
  EXPECT_EQ(number, 7.5);
  EXPECT_EQ(type, 4);
  // A variable written in lower case is found as its upper-case name.
  ASSERT_TRUE(DebugGetVariable("ABC", &number, text, nullptr, &type));
  EXPECT_EQ(number, 5);
  ASSERT_TRUE(DebugGetVariable("arr[2]", &number, text, nullptr, &type));
  EXPECT_EQ(number, 6);
  // These three must fail: index 4 is beyond the 3 elements, arr has one dimension and takes no
  // second index, and the last name does not occur in the script.
  EXPECT_FALSE(DebugGetVariable("arr[4]", &number, text, nullptr, &type));
  EXPECT_FALSE(DebugGetVariable("arr[1][1]", &number, text, nullptr, &type));
  EXPECT_FALSE(DebugGetVariable("nothing", &number, text, nullptr, &type));
  ASSERT_TRUE(DebugGetVariable("t", &number, text, nullptr, &type));
  EXPECT_EQ(type, 12);
  EXPECT_STREQ(text, "txt");
  ASSERT_TRUE(DebugSetVariable("abc", nullptr, 9, nullptr));
  tb::Handle names = nullptr;
  int32_t count = 0;
  ASSERT_EQ(DebugListVariables(&names, &count), 0);
  ASSERT_NE(names, nullptr);
  // The three are arr, abc and t. The letter variables A_ and A~ are not counted. The list starts
  // with the zero-terminated upper-case name of the variable mentioned first.
  EXPECT_EQ(count, 3);
  EXPECT_STREQ(*names, "ARR");
  DisposeHdl(names);
  ASSERT_EQ(DebugContinue(nullptr, 0, &ended_), 0);
  // Index 26 is A~: the letters with "_" take 0 to 25 and those with "~" follow.
  EXPECT_EQ(letters_[26], 9);  // the value set is the one the script goes on with
}

// An index that is not written comes back as 0, spaces around the parts are dropped and the name
// keeps its case. Both indexes start at -1, so a 0 must have been written by the parser. An
// unclosed bracket, a non-numeric index, an empty text and a third index are refused.
TEST_F(DebuggerTest, VariableReferences) {
  struct Case {
    const char* ref;
    bool ok;
    const char* name;
    int32_t i, j;
  };
  const Case cases[] = {{"a", true, "a", 0, 0},         {"m[2]", true, "m", 2, 0}, {"m[2][3]", true, "m", 2, 3},
                        {" m [ 4 ] ", true, "m", 4, 0}, {"m[2", false, "", 0, 0},  {"m[x]", false, "", 0, 0},
                        {"", false, "", 0, 0},          {"m[1][2][3]", false, "", 0, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.ref);
    char name[256];
    int32_t i = -1, j = -1;
    ASSERT_EQ(ParseVarRef(c.ref, name, &i, &j), c.ok);
    if (!c.ok) continue;
    EXPECT_STREQ(name, c.name);
    EXPECT_EQ(i, c.i);
    EXPECT_EQ(j, c.j);
  }
}

class EngineEntriesTest : public CompileTest {};

TEST_F(EngineEntriesTest, FlagsAndAnswersAfterARun) {
  MakeRecordingEnv(&env_, kScript3D);
  ASSERT_EQ(RunText("N = REQUEST(\"RGB_OF_PEN\", 3, R, G, B)\nX = A_ + RND(1)\n"), 0);
  // REQUEST's flag lies above 16 bits and is kept.
  EXPECT_NE(GetRunFlags() & kRunRequest, 0u);
  EXPECT_NE(GetRunFlags() & kRunUsedRnd, 0u);
  uint32_t use1 = 0, use2 = 0, flags = 0;
  GetRunUseMasks(&use1, &use2, &flags);
  // Bit 0 stands for A_, which the script reads.
  EXPECT_EQ(use1 & 1u, 1u);
  EXPECT_EQ(flags, GetRunFlags());
  tb::Handle answers = nullptr;
  ASSERT_EQ(GetRequestAnswers(&answers), 0);
  ASSERT_NE(answers, nullptr);
  EXPECT_EQ(static_cast<size_t>(GetHdlSize(answers)), GetQZLRequestAnswers().size());
  DisposeHdl(answers);
  EXPECT_EQ(GetRequestAnswers(nullptr), -1111);
  ASSERT_EQ(RunText("X = 1\n"), 0);
  ASSERT_EQ(GetRequestAnswers(&answers), 0);
  // The script without a REQUEST succeeds with a null handle, so the answers of the earlier run
  // are not carried over. answers still held the disposed handle before this call, hence null was
  // really written.
  EXPECT_EQ(answers, nullptr);
  EXPECT_FALSE(GetLastQZLError(nullptr, nullptr, nullptr, nullptr, nullptr));
}

TEST_F(EngineEntriesTest, LastErrorOfARun) {
  MakeRecordingEnv(&env_, kScript3D);
  ASSERT_NE(RunText("X = 1\nDIM q[2]\nN = 5\nq[N] = 1\n"), 0);
  int32_t depth = -1;
  QZLWhere where{}, mainWhere{};
  char text[kErrTextSize];
  int16_t loadCode = -1;
  ASSERT_TRUE(GetLastQZLError(&depth, &mainWhere, &where, text, &loadCode));
  EXPECT_EQ(depth, 0);
  EXPECT_EQ(where.firstLine, 4);
  EXPECT_EQ(loadCode, 0);
  EXPECT_NE(text[0], 0);
}

TEST_F(EngineEntriesTest, ScriptContentAndNamesOfParts) {
  struct Case {
    const char* text;
    bool content;
  };
  for (const Case& c : {Case{"", false}, Case{"! a comment\n\n   ! another\n", false}, Case{"A_ = 1\n", true},
                        Case{"\n! x\nPRINT 1 ! y\n", true}}) {
    SCOPED_TRACE(c.text);
    tb::Handle h = NewHdl(static_cast<int32_t>(std::strlen(c.text)));
    std::memcpy(*h, c.text, std::strlen(c.text));
    EXPECT_EQ(ScriptHasContent(h, kScript3D), c.content);
    DisposeHdl(h);
  }
  // A null handle counts as having content, unlike an empty text.
  EXPECT_TRUE(ScriptHasContent(nullptr, kScript3D));

  QZLSource a{}, b{}, c{};
  ASSERT_EQ(AddScriptPart("a", tb::FourCC("TEXT"), &a), 0);
  ASSERT_EQ(AddScriptPart("b", tb::FourCC("TEXT"), &b), 0);
  ASSERT_EQ(AddScriptPart("c", tb::FourCC("TEXT"), &c), 0);
  // The calls form a ring: a calls b and c, b calls c, and c calls a. The deep collection must
  // still end, and a's second call of "B" differs from its first only in case.
  SetScriptPartText(&a, 3, "CALL \"b\"\nCALL \"c\"\nCALL \"B\"\n");
  SetScriptPartText(&b, 3, "CALL \"c\"\n");
  SetScriptPartText(&c, 3, "CALL \"a\"\n");
  // The name is matched without regard to case, and only direct calls count: b reaches a through c
  // alone, so the second check is false.
  EXPECT_TRUE(PartCallsMacro(&a, "C"));
  EXPECT_FALSE(PartCallsMacro(&b, "a"));
  tb::Handle names = nullptr;
  ASSERT_EQ(CollectMacrosDeep(&b, nullptr, 0, kScript3D, false, &names), 0);
  ASSERT_NE(names, nullptr);
  // c, then a (called by c), then b (called by a); each once.
  std::vector<std::string> got;
  // The names are packed one after another as a length byte and that many characters. The length
  // is read as unsigned, and each turn moves on by 1 + n until the handle's size is reached.
  for (int32_t at = 0; at < GetHdlSize(names);) {
    const auto n = static_cast<uint8_t>((*names)[at]);
    got.emplace_back(*names + at + 1, n);
    at += 1 + n;
  }
  DisposeHdl(names);
  EXPECT_EQ(got, (std::vector<std::string>{"c", "a", "b"}));
  EXPECT_EQ(GetRunFeatureFlags() & 0x10000000u, 0u);

  ASSERT_EQ(CollectPartNames(&a, &names, false), 0);
  ASSERT_NE(names, nullptr);
  int32_t count3D = 0;
  std::memcpy(&count3D, *names, 4);
  EXPECT_EQ(count3D, 2);  // the 3D script's table: b and c (the compiler keeps each name once)
  DisposeHdl(names);
  QZLSource none{};
  // A zeroed source names no part and gives -3.
  EXPECT_EQ(CollectPartNames(&none, &names, false), -3);
  ClearScriptParts();
}

}  // namespace

}  // namespace debugger_test
