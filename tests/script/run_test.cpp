#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "base/memory_blocks.h"
#include "compile_fixture.h"
#include "database/par_records.h"
#include "script/part_files.h"
#include "support/script_parts.h"
#include "platform/toolbox/resources.h"
#include "script/code_writer.h"
#include "script/compile_driver.h"
#include "script/interp_state.h"
#include "script/interpreter.h"
#include "script/keywords.h"
#include "script/run_block.h"
#include "script/code_layout.h"
#include "script/code_verify.h"
#include "script/transf_stack.h"
#include "support/recording_host.h"

namespace run_test {

namespace {

class RunTest : public CompileTest {
 protected:
  void TearDown() override {
    ClearScriptParts();
    SetQZLInstructionBudget(0);
    CompileTest::TearDown();
  }
  // Runs a script text of the given kind from memory; the run's result.
  int16_t Run(const std::string& text, int16_t kind = kScript3D, tb::Handle params = nullptr, int32_t paramLen = 0) {
    MakeRecordingEnv(&env_, kind);
    SetRunEnv(0, &env_);
    ResetRecorder();
    tb::Handle h = NewHdl(static_cast<int32_t>(text.size()));
    if (!text.empty()) std::memcpy(*h, text.data(), text.size());
    int16_t r = QZLRun(nullptr, h, nullptr, 1, letters_, params, paramLen, nullptr, 1, 1, false);
    DisposeHdl(h);
    return r;
  }
  std::vector<std::string> Printed() {
    std::vector<std::string> out;
    for (const HostCall& c : CallsOf("PutReportLine")) out.push_back(c.text);
    return out;
  }
  int16_t ErrorCode() { return GetQZLErrRec()->code; }
  double letters_[52] = {};
};

TEST_F(RunTest, NothingToRun) {
  ResetRecorder();
  EXPECT_EQ(QZLRun(nullptr, nullptr, nullptr, 1, letters_, nullptr, 0, nullptr, 1, 1, false), -1111);
  EXPECT_EQ(CallSequence(), "");
}

TEST_F(RunTest, PrintAndArithmetic) {
  ASSERT_EQ(Run("PRINT 1, \"a\", 2\nX = 2\nPRINT X * 3 + 1, \"b\\tc\""), 0);
  EXPECT_EQ(Printed(), (std::vector<std::string>{" 1 a 2 ", " 7 b\tc"}));
  // The run's begin and end reach the host in their order.
  std::string seq = CallSequence();
  EXPECT_EQ(seq.find("ResetWarnings BeginBody3D BeginProps BeginChannels BeginUI BeginValues"), 0u) << seq;
  EXPECT_NE(seq.find("EndChannels EndBody3D EndProps EndUI EndValues"), std::string::npos) << seq;
  ASSERT_EQ(Run("A_ = 4\nPRINT A_ + B~"), 0);
  EXPECT_EQ(letters_[0], 4);
  ASSERT_EQ(Run("S = \"" + std::string(200, 'x') + "\"\nT = S + S\nPRINT STRLEN(T), STRSTR(T, \"xx\"), STRSUB(\"abc\", 2, 5)"), 0);
  EXPECT_EQ(Printed(), (std::vector<std::string>{" 254  1 bc"}));
  ASSERT_EQ(Run("PRINT STR(-2.5, 6, 1), STR(7.9, 4, 0), MIN(3, A, 5), NOT(1)"), 0);
  EXPECT_EQ(Printed(), (std::vector<std::string>{"  -2.5   7 0  0 "}));
  EXPECT_EQ(Run("PRINT STR(1, 2, 2)"), -1111);
  EXPECT_EQ(ErrorCode(), -61);
  // Width and decimals are cut to whole numbers before they are checked.
  ASSERT_EQ(Run("PRINT STR(1.75, 2, 1.5), \"|\", STR(2.7, 5.9, 0.5), \"|\", STR(3, -3.5, 2.9)"), 0);
  EXPECT_EQ(Printed(), (std::vector<std::string>{"1.8|    2|3.00"}));
}

TEST_F(RunTest, LoopsAndJumps) {
  ASSERT_EQ(Run("X = 0\nFOR I = 1 TO 0\nX = 1\nNEXT I\nPRINT X"), 0);
  EXPECT_EQ(Printed(), (std::vector<std::string>{" 0 "}));
  ASSERT_EQ(Run("FOR I = 10 TO 1 STEP -4\nNEXT I\nPRINT I"), 0);
  EXPECT_EQ(Printed(), (std::vector<std::string>{" -2 "}));
  ASSERT_EQ(Run("S = 0\nFOR I = 1 TO 3\nFOR J = 1 TO 2\nS = S + I * J\nNEXT J\nNEXT I\nPRINT S"), 0);
  EXPECT_EQ(Printed(), (std::vector<std::string>{" 18 "}));
  ASSERT_EQ(Run("N = 0\nWHILE N < 5 DO\nN = N + 2\nENDWHILE\nREPEAT\nN = N - 1\nUNTIL N < 3\nPRINT N"), 0);
  EXPECT_EQ(Printed(), (std::vector<std::string>{" 2 "}));
  ASSERT_EQ(Run("IF 2 > 1 THEN\nPRINT 1\nELSE\nPRINT 2\nENDIF\nIF A THEN PRINT 3 ELSE PRINT 4"), 0);
  EXPECT_EQ(Printed(), (std::vector<std::string>{" 1 ", " 4 "}));
  // GOTO out of a loop, then GOSUB and RETURN.
  ASSERT_EQ(Run("FOR I = 1 TO 5\nIF I = 2 THEN 10\nNEXT I\n10: GOSUB 20\nPRINT I\nEND\n20: I = I * 10\nRETURN"), 0);
  EXPECT_EQ(Printed(), (std::vector<std::string>{" 20 "}));
  ASSERT_EQ(Run("L = 30\nGOTO L\nPRINT 1\n30: PRINT 2"), 0);
  EXPECT_EQ(Printed(), (std::vector<std::string>{" 2 "}));
  // A script without END stops at the end of its code.
  ASSERT_EQ(Run("X = 1"), 0);
}

// The value and mark stacks a run grew are handed to the next run: what a deep run left in them is
// never read as a value of the next, whose marks still find the guards below the first (a RETURN
// without GOSUB fails at once, a statement's mark is its own). A stack too large to keep (70,000
// returns) goes and the next run grows its own.
TEST_F(RunTest, StacksOfOneRunServeTheNext) {
  const std::string deep = "N = 20000\nGOSUB 10\nPRINT N\nEND\n10: IF N > 0 THEN\nN = N - 1\nGOSUB 10\nENDIF\nRETURN\n";
  const std::string deeper = "N = 70000\nGOSUB 10\nPRINT N\nEND\n10: IF N > 0 THEN\nN = N - 1\nGOSUB 10\nENDIF\nRETURN\n";
  for (const std::string& first : {deep, deeper, deep}) {
    ASSERT_EQ(Run(first), 0);
    EXPECT_EQ(Printed(), (std::vector<std::string>{" 0 "}));
    EXPECT_EQ(Run("X = 1\nRETURN"), -1111);
    EXPECT_EQ(ErrorCode(), -40);
    ASSERT_EQ(Run(first), 0);
    ASSERT_EQ(Run("S = 0\nFOR I = 1 TO 3\nIF I MOD 2 = 0 THEN\nS = S + 10\nELSE\nS = S + 1\nENDIF\nNEXT I\nPRINT S, I"), 0);
    EXPECT_EQ(Printed(), (std::vector<std::string>{" 12  4 "}));
  }
}

TEST_F(RunTest, VariablesAfterLargeArrays) {
  // Cells past 32767 take the long form of the cell instructions: an array of 32734 cells puts X in
  // cell 32767 (short) and Y in 32768 (long); arrays of 40000 cells put every later variable past it.
  ASSERT_EQ(Compile("DIM A[32734]\nX = 1\nY = 2\nPRINT X + Y"), 0);
  std::vector<uint8_t> e = Exec();
  auto has = [&e](uint8_t code, int32_t cell, int32_t size) {
    for (size_t i = 0; i + 1 + static_cast<size_t>(size) <= e.size(); ++i) {
      if (e[i] == code && (size == 2 ? ReadShortAt(&e[i + 1]) : ReadLongAt(&e[i + 1])) == cell) return true;
    }
    return false;
  };
  EXPECT_TRUE(has(opStoreVar, 32767, 2));
  EXPECT_TRUE(has(opStoreVarLong, 32768, 4));
  EXPECT_TRUE(has(opLoadVarLong, 32768, 4));
  EXPECT_EQ(VerifyCompiledCode(code_.data(), static_cast<int32_t>(code_.size())), 0);
  const struct {
    const char* text;
    const char* printed;
  } kCases[] = {
      {"DIM A[32734]\nX = 1\nY = 2\nPRINT X + Y", " 3 "},
      {"DIM A[40000]\nX = 5\nFOR I = 1 TO 40000\nA[I] = I\nNEXT I\nS = 0\nFOR I = 1 TO 40000\nS = S + A[I]\nNEXT I\n"
       "PRINT S, X, A[40000]",
       " 8.0002e+08  5  40000 "},
      {"DIM B[200][200]\nDIM C[3]\nC[3] = 7\nB[200][200] = C[3] * 2\nN = B[200][200] + C[3]\nPRINT N", " 21 "},
  };
  for (const auto& c : kCases) {
    ASSERT_EQ(Run(c.text), 0) << c.text;
    EXPECT_EQ(Printed(), (std::vector<std::string>{c.printed})) << c.text;
  }
}

TEST_F(RunTest, RunTimeErrors) {
  const struct {
    const char* text;
    int16_t code;
    int32_t line;
  } kCases[] = {
      {"J = 1\nGOTO 10\nFOR J = 1 TO 2\n10: NEXT J", -39, 4},
      {"X = 1\nRETURN", -40, 2},
      {"DIM A[3]\nI = 0\nX = A[I]", -105, 3},
      {"DIM A[3]\nI = 4\nX = A[I]", -106, 3},
      {"X = 1\nY = X / (X - 1)", -32, 2},
      {"L = 99\nGOTO L", -41, 2},
      // A solid while a line chain is open; a point list shorter than its count.
      {"SFLINE 2\nBLOCK 1, 1, 1", -42, 2},
      {"X = 1\nPUT 3, 1, 0, 0\nPOLY2 GET(4)", -26, 3},
      // Failures inside statements the loop takes whole report the statement's line.
      {"DIM A[2]\nA[1] = \"a\"\nA[2] = 1\nX = 1\nY = X * 2 + A[1]", -63, 5},
      {"DIM A[3]\nS = 0\nFOR I = 1 TO 4\nS = S + A[I]\nNEXT I", -106, 4},
      {"DIM A[3]\nFOR I = 0 TO 2\nA[I] = I\nNEXT I", -105, 3},
      {"X = 5\nIF X MOD (X - 5) = 0 THEN\nY = 1\nENDIF", -33, 2},
      {"X = -2\nY = X ^ 0.5", -31, 2},
  };
  for (const auto& c : kCases) {
    EXPECT_EQ(Run(c.text), -1111) << c.text;
    EXPECT_EQ(ErrorCode(), c.code) << c.text;
    ASSERT_FALSE(CallsOf("PutError").empty()) << c.text;
    EXPECT_EQ(CallsOf("PutError")[0].first, c.line) << c.text;
    // The host's end calls run after a failure too.
    EXPECT_NE(CallSequence().find("EndValues"), std::string::npos) << c.text;
  }
  // A loop variable that holds a text when NEXT (or the loop's head) steps it: its value is a pool
  // cell number, and stepping it would name another text. Both ways of running the statements.
  for (bool inPlace : {true, false}) {
    SetQZLInPlaceSteps(inPlace);
    EXPECT_EQ(Run("S = \"x\"\nT = \"y\"\nFOR I = 1 TO 1\nI = S\nNEXT I\nPRINT I"), -1111) << inPlace;
    EXPECT_EQ(ErrorCode(), -65) << inPlace;
    EXPECT_TRUE(Printed().empty()) << inPlace;
    EXPECT_EQ(Run("S = \"x\"\nFOR I = 1 TO 3\nJ = I\nNEXT I\nPRINT J"), 0) << inPlace;
    EXPECT_EQ(Printed(), (std::vector<std::string>{" 3 "})) << inPlace;
  }
  SetQZLInPlaceSteps(true);
  SetQZLInstructionBudget(100000);
  EXPECT_EQ(Run("FOR I = 1 TO 2 STEP 0\nNEXT I"), -1111);
  EXPECT_EQ(ErrorCode(), -120);
  EXPECT_EQ(Run("10: GOTO 10"), -1111);
  EXPECT_EQ(ErrorCode(), -120);
}

// A run reports at most 10000 lines; the next one is replaced by one warning, later ones are dropped
// (the instruction budget ends the endless loop).
TEST_F(RunTest, ReportLinesOfOneRunAreCapped) {
  SetQZLInstructionBudget(400000);
  EXPECT_EQ(Run("10: PRINT 1\nGOTO 10"), -1111);
  EXPECT_EQ(ErrorCode(), -120);
  EXPECT_EQ(Printed().size(), 10000u);
  const std::vector<HostCall> warnings = CallsOf("PutWarning");
  ASSERT_EQ(warnings.size(), 1u);
  EXPECT_EQ(warnings[0].text, "The script printed 10000 lines: the rest of its report is left out.");
  // The next run starts counting again.
  ASSERT_EQ(Run("PRINT 2"), 0);
  EXPECT_EQ(Printed(), (std::vector<std::string>{" 2 "}));
}

TEST_F(RunTest, GraphicCommandArgumentFrames) {
  ASSERT_EQ(ResetQZLState(), 0);
  const struct {
    int16_t keyword;
    int32_t pushed;
    int16_t result;
  } kCases[] = {
      {kwBLOCK, 3, 0},      {kwBLOCK, 2, -26},  {kwCIRCLE, 2, -27}, {kwCUTEND, 0, 0},   {kwCUTEND, 1, -27},
      {kwLIGHT, 11, 0},     {kwLIGHT, 10, -26}, {kwPRISM_, 0, 0},   {kwPRISM_, 40, 0},  {kwPUT, 7, 0},
      {kwABS, 1, -62},      {kwPRINT, 0, -62},  {0, 0, -62},        {208, 0, -62},      {kwRECT_, 4, 0},
      {kwRECT, 4, -27},
  };
  for (const auto& c : kCases) {
    ASSERT_EQ(PushTempNumber(99), 0);
    ASSERT_EQ(PushMark(), 0);
    for (int32_t i = 1; i <= c.pushed; ++i) ASSERT_EQ(PushTempNumber(i), 0);
    int32_t count = -1, base = -1;
    EXPECT_EQ(CheckArgCount(c.keyword, &count, &base), c.result) << c.keyword << " " << c.pushed;
    if (c.result == 0) {
      EXPECT_EQ(count, c.pushed);
      // Argument k is the entry base + k; base itself is the value below the frame.
      EXPECT_EQ(ValueAt(base)->value, 99);
      if (c.pushed > 0) {
        EXPECT_EQ(ValueAt(base + c.pushed)->value, c.pushed);
      }
    }
    ASSERT_EQ(PopValues(c.pushed + 1), 0);
  }
  // Without a mark there is no frame.
  EXPECT_EQ(CheckArgCount(kwBLOCK, nullptr, nullptr), -30);
  FreeQZLStateArrays();
}

TEST_F(RunTest, TransformationsBySciptKind) {
  ASSERT_EQ(Run("ADD 1, 0, 0\nMUL 2, 2, 2\nROTX 30\nDEL 1, 2\nPRINT NTR()\nDEL 1\nPRINT NTR()"), 0);
  // DEL 1, 2 marks the MUL; DEL 1 then removes the ROTX.
  EXPECT_EQ(Printed(), (std::vector<std::string>{" 2 ", " 1 "}));
  ASSERT_EQ(Run("ADDX 1\nADD2 1, 1\nPRINT NTR()", kScript2D), 0);
  EXPECT_EQ(Printed(), (std::vector<std::string>{" 1 "}));
  ASSERT_EQ(Run("MUL2 1, 1\nPRINT NTR()"), 0);
  EXPECT_EQ(Printed(), (std::vector<std::string>{" 0 "}));
  ASSERT_EQ(Run("ADD 1, 2, 3\nDEL TOP\nPRINT NTR()", kScriptProps), 0);
  EXPECT_EQ(Printed(), (std::vector<std::string>{" 0 "}));
  ASSERT_EQ(Run("ADD 1, 0, 0\nADD 1, 0, 0\nADD 1, 0, 0\nDEL 5\nPRINT NTR()\nROT 0, 0, 0, 45\nPRINT NTR()"), 0);
  EXPECT_EQ(Printed(), (std::vector<std::string>{" 0 ", " 1 "}));
  EXPECT_EQ(CallsOf("PutWarning").size(), 2u);  // 12 and 13
}

TEST_F(RunTest, TransformationOrder) {
  ASSERT_EQ(ResetQZLState(), 0);
  RebuildTransf();
  auto apply = [](double x, double y, double z) {
    const double* m = GetQZLState()->matrix;
    return std::vector<double>{m[0] * x + m[1] * y + m[2] * z + m[3], m[4] * x + m[5] * y + m[6] * z + m[7],
                               m[8] * x + m[9] * y + m[10] * z + m[11]};
  };
  const double add[3] = {1, 0, 0}, rot[1] = {90};
  ASSERT_EQ(PushTransf(36, add, 3), 0);
  ASSERT_EQ(PushTransf(47, rot, 1), 0);
  std::vector<double> p = apply(1, 0, 0);
  EXPECT_NEAR(p[0], 1, 1e-12);
  EXPECT_NEAR(p[1], 1, 1e-12);
  RebuildTransf();
  p = apply(1, 0, 0);
  EXPECT_NEAR(p[0], 1, 1e-12);
  EXPECT_NEAR(p[1], 1, 1e-12);
  GetQZLState()->transfTop = 0;
  RebuildTransf();
  ASSERT_EQ(PushTransf(47, rot, 1), 0);
  ASSERT_EQ(PushTransf(36, add, 3), 0);
  p = apply(1, 0, 0);
  EXPECT_NEAR(p[0], 0, 1e-12);
  EXPECT_NEAR(p[1], 2, 1e-12);
  // XFORM takes its twelve values row by row.
  GetQZLState()->transfTop = 0;
  RebuildTransf();
  const double xf[12] = {0, -1, 0, 5, 1, 0, 0, 6, 0, 0, 1, 7};
  ASSERT_EQ(PushTransf(48, xf, 12), 0);
  p = apply(1, 0, 0);
  EXPECT_EQ(p, (std::vector<double>{5, 7, 7}));
  FreeQZLStateArrays();
}

TEST_F(RunTest, Settings) {
  // The main script's frame gives the run's drawing state back at its end.
  ASSERT_EQ(Run("PEN 5\nRESOL 12\nMODEL WIRE\nPRINT 1"), 0);
  EXPECT_EQ(GetRunBlock()->resolN1, 36);
  EXPECT_EQ(CallsOf("PutWarning").size(), 0u);
  ASSERT_EQ(Run("PEN 100\nPRINT 1"), 0);
  EXPECT_EQ(CallsOf("PutWarning").size(), 1u);
  EXPECT_EQ(Printed().size(), 1u);
  EXPECT_EQ(Run("SFLINE 2\nSFLINE 1"), -1111);
  EXPECT_EQ(ErrorCode(), -42);
}

// An object part file with a 3D script and parameters A, B, C (numbers) and T (a text).
QZLSource AddPart(const char* name, const std::string& script) {
  QZLSource src{};
  AddScriptPart(name, tb::FourCC("GSYM"), &src);
  SetScriptPartText(&src, 3, script);
  tb::Handle list = nullptr;
  int32_t len = 0;
  AppendParRecord(&list, nullptr, "A", 4, 7, nullptr, nullptr);
  AppendParRecord(&list, nullptr, "B", 4, 8, nullptr, nullptr);
  AppendParRecord(&list, nullptr, "C", 4, 9, nullptr, nullptr);
  AppendParRecord(&list, nullptr, "T", kParString, 0, "text", nullptr);
  len = GetHdlSize(list);
  SetScriptPartParams(&src, *list, len);
  DisposeHdl(list);
  return src;
}

TEST_F(RunTest, Calls) {
  AddPart("sub", "PRINT A, B, C, T\nADD 1, 2, 3\nEND");
  ASSERT_EQ(Run("CALL \"sub\" 1, 2\nPRINT NTR()"), 0);
  EXPECT_EQ(Printed(), (std::vector<std::string>{" 1  2  0 text", " 0 "}));
  ASSERT_EQ(Run("CALL \"sub\" PARAMETERS B = 5, T = \"x\"\nCALL \"SUB\" PARAMETERS A = 1"), 0);
  EXPECT_EQ(Printed(), (std::vector<std::string>{" 7  5  9 x", " 1  8  9 text"}));
  // Compiled once for the two calls: one compile after the run's start.
  EXPECT_EQ(CallsOf("ResetWarnings").size(), 3u);
  ASSERT_EQ(Run("CALL \"missing\"\nPRINT 1"), 0);
  EXPECT_EQ(CallsOf("PutWarning").size(), 1u);
  EXPECT_EQ(Printed(), (std::vector<std::string>{" 1 "}));
  EXPECT_EQ(Run("CALL \"sub\" PARAMETERS Q = 1"), -1111);
  EXPECT_EQ(ErrorCode(), -69);
  EXPECT_EQ(Run("CALL \"sub\" \"a\""), -1111);
  EXPECT_EQ(ErrorCode(), -77);
  AddPart("self", "CALL \"self\"");
  EXPECT_EQ(Run("CALL \"self\""), -1111);
  EXPECT_EQ(ErrorCode(), -121);
  AddPart("bad", "X = (");
  EXPECT_EQ(Run("CALL \"bad\"\nPRINT 1"), -1111);
}

// The safety limits of a run stop it with an error the user can read.
TEST_F(RunTest, SafetyStopsAreReportedWithTheirTexts) {
  AddPart("self", "CALL \"self\"");
  const struct {
    const char* text;
    int64_t budget;
    int16_t code;
    const char* message;
  } kCases[] = {
      {"10: GOTO 10", 100000, -120, "The script ran too long: it was stopped."},
      {"CALL \"self\"", 0, -121, "Calls of scripts are nested too deeply."},
      {"FOR I = 1 TO 300000\nS = STR(I, 8, 0)\nNEXT I", 0, -122, "The script needs more memory than one run may use."},
  };
  for (const auto& c : kCases) {
    SetQZLInstructionBudget(c.budget);
    EXPECT_EQ(Run(c.text), -1111) << c.text;
    EXPECT_EQ(ErrorCode(), c.code) << c.text;
    const std::vector<HostCall> errors = CallsOf("PutError");
    ASSERT_FALSE(errors.empty()) << c.text;
    EXPECT_EQ(errors.back().text, c.message) << c.text;
  }
}

TEST_F(RunTest, CodeFromTheStoreAndHandedIn) {
  QZLSource src = AddPart("door", "PRINT 1");
  SetScriptPartModDate(&src, 100);
  MakeRecordingEnv(&env_, kScript3D);
  SetRunEnv(0, &env_);
  // Stored code: too short, damaged, older than the file, or sound.
  tb::Handle shortCode = NewHdlClear(75);
  int16_t status = 0;
  ASSERT_EQ(PutPartCode(&src, shortCode, 75, 0, 3, &status), 0);
  DisposeHdl(shortCode);
  ResetRecorder();
  ASSERT_EQ(QZLRun(&src, nullptr, nullptr, 1, letters_, nullptr, 0, nullptr, 1, 1, true), 0);
  EXPECT_EQ(Printed(), (std::vector<std::string>{" 1 "}));
  EXPECT_EQ(CallsOf("ResetWarnings").size(), 2u);  // compiled, and stored with the part
  tb::Handle stored = nullptr;
  ASSERT_EQ(GetPartCode(&src, &stored, 3), 0);
  ResetRecorder();
  ASSERT_EQ(QZLRun(&src, nullptr, nullptr, 1, letters_, nullptr, 0, nullptr, 1, 1, false), 0);
  EXPECT_EQ(CallsOf("ResetWarnings").size(), 1u);  // reused
  // A damaged block is compiled again, never run.
  std::memset(*stored + 80, 70, 1);
  PutPartCode(&src, stored, GetHdlSize(stored), 0, 3, &status);
  ResetRecorder();
  ASSERT_EQ(QZLRun(&src, nullptr, nullptr, 1, letters_, nullptr, 0, nullptr, 1, 1, false), 0);
  EXPECT_EQ(CallsOf("ResetWarnings").size(), 2u);
  EXPECT_EQ(Printed(), (std::vector<std::string>{" 1 "}));
  // A handed-in block is the caller's: never disposed, also when its script fails.
  ASSERT_EQ(Compile("X = 1 / A"), 0);
  tb::Handle code = NewHdl(static_cast<int32_t>(code_.size()));
  std::memcpy(*code, code_.data(), code_.size());
  EXPECT_EQ(QZLRun(&src, nullptr, code, 1, letters_, nullptr, 0, nullptr, 1, 1, false), -1111);
  EXPECT_EQ(GetHdlSize(code), static_cast<int32_t>(code_.size()));
  std::memset(*code, 0, 4);  // refused: compiled from the part instead
  ResetRecorder();
  EXPECT_EQ(QZLRun(&src, nullptr, code, 1, letters_, nullptr, 0, nullptr, 1, 1, false), 0);
  EXPECT_EQ(Printed(), (std::vector<std::string>{" 1 "}));
  EXPECT_EQ(GetHdlSize(code), static_cast<int32_t>(code_.size()));
  DisposeHdl(code);
  DisposeHdl(stored);
}

TEST_F(RunTest, ParametersOfTheRun) {
  tb::Handle list = nullptr;
  int32_t len = 0;
  AppendParRecord(&list, nullptr, "W", 4, 2.5, nullptr, nullptr);
  AppendParRecord(&list, nullptr, "NAME", kParString, 0, "door", nullptr);
  len = GetHdlSize(list);
  MakeRecordingEnv(&env_, kScript3D);
  SetRunEnv(0, &env_);
  tb::Handle h = NewHdl(31);
  std::memcpy(*h, "PRINT W * 2, NAME + \"!\", X + 1", 31);
  ResetRecorder();
  ASSERT_EQ(QZLRun(nullptr, h, nullptr, 1, letters_, list, len, nullptr, 1, 1, false), 0);
  EXPECT_EQ(Printed(), (std::vector<std::string>{" 5 door! 1 "}));
  DisposeHdl(h);
  DisposeHdl(list);
}

}  // namespace

namespace {

std::string gColorText;
int16_t gColorCode = 0;

double RecColor(int16_t code, const char* text) {
  gColorCode = code;
  gColorText = text;
  return code == 7 ? -4.0 : 0.5;
}

TEST_F(RunTest, Requests) {
  MakeRecordingEnv(&env_, kScript3D);
  ASSERT_EQ(Run("PRINT REQ(\"qzl_version\"), REQ(\"NO_SUCH\")"), 0);
  EXPECT_EQ(Printed(), (std::vector<std::string>{" 1.234  -1 "}));
  // A run with the color slot: the argument after the blank, or the whole text without one.
  auto runWithColor = [&](const std::string& text) {
    MakeRecordingEnv(&env_, kScript3D);
    env_.callbacks.GetColorValue = RecColor;
    SetRunEnv(0, &env_);
    ResetRecorder();
    tb::Handle h = NewHdl(static_cast<int32_t>(text.size()));
    std::memcpy(*h, text.data(), text.size());
    int16_t r = QZLRun(nullptr, h, nullptr, 1, letters_, nullptr, 0, nullptr, 1, 1, false);
    DisposeHdl(h);
    return r;
  };
  ASSERT_EQ(runWithColor("X = REQ(\"RED_OF_PEN 3\")"), 0);
  EXPECT_EQ(gColorCode, 7);
  EXPECT_EQ(gColorText, "3");
  ASSERT_EQ(runWithColor("X = REQ(\"RED_OF_PEN\")"), 0);
  EXPECT_EQ(gColorText, "RED_OF_PEN");
  ASSERT_EQ(runWithColor("N = REQUEST(\"RGB_OF_PEN\", 3, R, G, B)\nPRINT N, R, G, B\n"
                         "N = REQUEST(\"RGB_OF_PEN\", 3, R)\nN = REQUEST(\"name_of_program\", \"\", P)\nPRINT N"),
            0);
  EXPECT_EQ(Printed(), (std::vector<std::string>{" 3  -1  0.5  0.5 ", " 1 "}));
  // Two requests of one id keep one record.
  const std::vector<char>& answers = GetQZLRequestAnswers();
  ASSERT_GE(answers.size(), 288u);
  int32_t size = 0, id = 0;
  std::memcpy(&size, answers.data(), 4);
  std::memcpy(&id, answers.data() + 264, 4);
  EXPECT_EQ(static_cast<size_t>(size), answers.size());
  EXPECT_EQ(id, 3);
  ASSERT_EQ(Run("N = REQUEST(\"NAME_OF_STYLE\", 0, S)\nPRINT N, S"), 0);
  EXPECT_EQ(Printed(), (std::vector<std::string>{" 1 "}));
  EXPECT_EQ(CallsOf("PutWarning").size(), 0u);
  ASSERT_EQ(Run("N = REQUEST(\"NO_SUCH_NAME\", \"\", X)\nPRINT N, X"), 0);
  EXPECT_EQ(Printed(), (std::vector<std::string>{" 0  0 "}));
}

TEST_F(RunTest, DefinitionsAndLookups) {
  // A computed name may be defined twice; the newest definition is found.
  ASSERT_EQ(Run("N = \"a\"\nDEFINE FILL N 1\nDEFINE FILL N 2\nPRINT IND(FILL, \"A\")\nPRINT IND(STYLE, \"x\")"), 0);
  EXPECT_EQ(Printed(), (std::vector<std::string>{" -2 ", " 0 "}));
  EXPECT_EQ(CallsOf("PutWarning").size(), 1u);  // 1112, also without the check mode
  MakeRecordingEnv(&env_, kScript3D);
  env_.CheckMode = 1;
  SetRunEnv(0, &env_);
  ResetRecorder();
  tb::Handle h = NewHdl(42);
  std::memcpy(*h, "DEFINE TEXTURE \"t\" \"p\", 1, 1, 1\nPRINT 1\n\n", 42);
  QZLRun(nullptr, h, nullptr, 1, letters_, nullptr, 0, nullptr, 1, 1, false);
  DisposeHdl(h);
  bool warned1116 = false;
  char want[256];
  HostGetIndStr(want, 10028, 116);
  for (const HostCall& c : CallsOf("PutWarning")) warned1116 |= c.text == want;
  EXPECT_TRUE(warned1116);
  // A called script's definitions are gone after its END.
  QZLSource src{};
  AddScriptPart("mat", tb::FourCC("TEXT"), &src);
  SetScriptPartText(&src, 3, "DEFINE MATERIAL \"m\" 1, 2, 3\nPRINT IND(MATERIAL, \"m\")");
  ASSERT_EQ(Run("CALL \"mat\"\nPRINT IND(MATERIAL, \"m\")"), 0);
  EXPECT_EQ(Printed(), (std::vector<std::string>{" -1 ", " 1 "}));
}

TEST_F(RunTest, ValueFormats) {
  ASSERT_EQ(Run("PRINT STR(\"\", 1.23456), \"|\", STR(\"%.1cm\", 0.1234), \"|\", STR(\"%8.2m\", 2.5), \"|\", "
                "STR(\"%.2dd\", 45)"),
            0);
  ASSERT_EQ(Printed().size(), 1u);
  EXPECT_EQ(Printed()[0].substr(0, 20), "1.235|12.3|    2.50|");
  const struct {
    const char* format;
    int16_t code;
  } kErrors[] = {{"1m", -81}, {"%,m", -82}, {"%3,m", -83}, {"%cm3", -84}, {"%km", -84}, {"%m x", -84}};
  for (const auto& c : kErrors) {
    EXPECT_EQ(Run(std::string("X = STR(\"") + c.format + "\", 1)"), -1111) << c.format;
    EXPECT_EQ(ErrorCode(), c.code) << c.format;
  }
  ASSERT_EQ(Run("PRINT STR(\"%CM \", 1), STR(\"%.2 3m\", 1)"), 0);
}

// Every unit form with and without "#": a value below one unit keeps its decimals unless "#" asks
// for its last decimals as a whole number; the units without a show flag (dms, fi, e) ignore it.
TEST_F(RunTest, TheShowFlagOfEveryUnitForm) {
  const struct {
    const char* format;
    double value;
    const char* shown;
    const char* hashed;  // the same format with "#" after the "%"
  } kCases[] = {
      {"%.2dd", 0.5, "0.50\xB0", "50\xB0"},
      {"%dd", 45, "45.00\xB0", "45.00\xB0"},
      {"%.2gr", 0.45, "0.50G", "50G"},
      {"%rad", 1.5, "0.03R", "3R"},
      {"%dms", 10.5, "10\xB0" "30'0.00\"", "10\xB0" "30'0.00\""},
      {"%.2m", 0.5, "0.50", "50"},
      {"%cm", 0.001, "0.10", "10"},
      {"%di", 0.01, "0.39\"", "39\""},
      {"%df", 0.1, "0.33'", "33'"},
      {"%.4ffi", 0.0254, "0'-1\"", "1\""},
      {"%.16fi", 0.0254, "1\"", "1\""},
      {"%fdi", 0.0254, "0'-1.00\"", "1.00\""},
      {"%0.4ffi", 0.3048, "1'-0\"", "1'-0\""},
      {"%.4ffi", 0.3048, "1'", "1'"},
      {"%.2sqm", 0.5, "0.50", "50"},
      {"%sqf", 0.01, "0.11", "11"},
      {"%.2e", 0.5, "5.00e-01", "5.00e-01"},
  };
  for (const auto& c : kCases) {
    const std::string hashed = std::string("%#") + (c.format + 1);
    ASSERT_EQ(Run(std::string("PRINT STR(\"") + c.format + "\", " + std::to_string(c.value) + "), \"|\", STR(\"" + hashed +
                  "\", " + std::to_string(c.value) + ")"),
              0)
        << c.format;
    ASSERT_EQ(Printed().size(), 1u) << c.format;
    EXPECT_EQ(Printed()[0], std::string(c.shown) + "|" + c.hashed) << c.format;
  }
}

}  // namespace

namespace {

TEST_F(RunTest, ChannelsWithoutAProvider) {
  // Without channel slots nothing is opened or read: the neutral results.
  ASSERT_EQ(Run("C = OPEN(\"TXT\", \"f\", \"\")\nN = INPUT(C, 1, 1, X, Y)\nPRINT C, N, X, Y"), 0);
  EXPECT_EQ(Printed(), (std::vector<std::string>{" 0  0  0  0 "}));
}

}  // namespace

namespace {

std::vector<double> gMaterialValues;

int16_t RecDefineMaterial(int16_t, const char*, int32_t n, tb::Handle values, const char*, int32_t, tb::Handle) {
  gMaterialValues.assign(reinterpret_cast<const double*>(*values), reinterpret_cast<const double*>(*values) + n);
  return 1;
}

class HostSlotRunTest : public RunTest {
 protected:
  // Runs a script with the recording slots and the ones set by fill.
  template <typename Fill>
  int16_t RunWith(const std::string& text, Fill fill) {
    MakeRecordingEnv(&env_, kScript3D);
    fill(&env_);
    SetRunEnv(0, &env_);
    ResetRecorder();
    tb::Handle h = NewHdl(static_cast<int32_t>(text.size()));
    std::memcpy(*h, text.data(), text.size());
    int16_t r = QZLRun(nullptr, h, nullptr, 1, letters_, nullptr, 0, nullptr, 1, 1, false);
    DisposeHdl(h);
    return r;
  }
};

// The dimension formats REQUEST hands out carry the host's show flag as "#", and STR reads them the
// way the host writes its dimensions.
struct DimFormat {
  int16_t unit, frac, prec;
  uint8_t show, zero;
};
DimFormat gDimFormat{};
int16_t RecDimFormat(int16_t, int16_t* unit, int16_t* frac, int16_t* prec, uint8_t* show, uint8_t* zero) {
  *unit = gDimFormat.unit;
  *frac = gDimFormat.frac;
  *prec = gDimFormat.prec;
  *show = gDimFormat.show;
  *zero = gDimFormat.zero;
  return 0;
}

TEST_F(HostSlotRunTest, DimensionFormatsKeepTheShowFlag) {
  const struct {
    const char* request;
    DimFormat f;
    double value;
    const char* format;
    const char* text;
  } kCases[] = {
      {"ANGULAR_DIMENSION", {0, 0, 2, 1, 0}, 0.5, "%.2dd", "0.50\xB0"},
      {"ANGULAR_DIMENSION", {0, 0, 2, 0, 0}, 0.5, "%#.2dd", "50\xB0"},
      {"ANGULAR_DIMENSION", {2, 0, 2, 1, 0}, 0.45, "%.2gr", "0.50G"},
      {"ANGULAR_DIMENSION", {3, 0, 2, 0, 0}, 1.5, "%#.2rad", "3R"},
      {"LINEAR_DIMENSION", {5, 0, 2, 1, 0}, 0.01, "%.2di", "0.39\""},
      {"LINEAR_DIMENSION", {6, 4, 0, 1, 1}, 0.0254, "%0.4ffi", "0'-1\""},
      {"LINEAR_DIMENSION", {6, 4, 0, 0, 0}, 0.0254, "%#.4ffi", "1\""},
      {"LINEAR_DIMENSION", {8, 0, 2, 0, 0}, 0.0254, "%#0.2fdi", "1.00\""},
      {"AREA_DIMENSION", {1, 0, 2, 1, 0}, 0.5, "%.2sqm", "0.50"},
      {"AREA_DIMENSION", {9, 0, 2, 0, 0}, 0.01, "%#.2sqf", "11"},
  };
  for (const auto& c : kCases) {
    gDimFormat = c.f;
    ASSERT_EQ(RunWith(std::string("F = \"\"\nN = REQUEST(\"") + c.request + "\", \"\", F)\nPRINT F, \"|\", STR(F, " +
                          std::to_string(c.value) + ")",
                      [](QZLHostEnv* e) { e->callbacks.GetDimFormat = RecDimFormat; }),
              0)
        << c.format << ": " << (CallsOf("PutError").empty() ? std::string() : CallsOf("PutError")[0].text);
    ASSERT_EQ(Printed().size(), 1u) << c.format;
    EXPECT_EQ(Printed()[0], std::string(c.format) + "|" + c.text) << c.format;
  }
}

TEST_F(HostSlotRunTest, DefinedMaterialTextPlacesAreZero) {
  gMaterialValues.clear();
  ASSERT_EQ(RunWith("T = \"x\"\nDEFINE MATERIAL \"m\" 2, T, 0.5, \"y\"",
                    [](QZLHostEnv* e) { e->callbacks.DefineMaterial = RecDefineMaterial; }),
            0);
  EXPECT_EQ(gMaterialValues, (std::vector<double>{2, 0, 0.5, 0}));
}

TEST_F(RunTest, AnswersWithoutTheirSlots) {
  // SURFACE3D and VOLUME3D without the host's slot push 0.
  ASSERT_EQ(Run("PRINT SURFACE3D(), VOLUME3D()"), 0);
  EXPECT_EQ(Printed(), (std::vector<std::string>{" 0  0 "}));
  // No integer, or one outside the index range, in a NAME_OF_* argument, and STORY or HOME_STORY
  // without their slots: no answer (count 0), so the variables receive 0.
  const struct {
    const char* request;
    const char* printed;
  } kNoAnswer[] = {
      {"REQUEST(\"NAME_OF_MATERIAL\", \"abc\", S)", " 0  0  8 "},
      {"REQUEST(\"NAME_OF_FILL\", \"\", S)", " 0  0  8 "},
      {"REQUEST(\"NAME_OF_LINE_TYPE\", \"99999\", S)", " 0  0  8 "},
      {"REQUEST(\"NAME_OF_STYLE\", \"-40000\", S)", " 0  0  8 "},
      {"REQUEST(\"NAME_OF_FILL\", \"99999999999999999999\", S)", " 0  0  8 "},
      {"REQUEST(\"STORY\", \"\", I, S)", " 0  0  0 "},
      {"REQUEST(\"HOME_STORY\", \"\", I, S)", " 0  0  0 "},
  };
  for (const auto& c : kNoAnswer) {
    ASSERT_EQ(Run(std::string("S = 7\nI = 8\nN = ") + c.request + "\nPRINT N, S, I"), 0) << c.request;
    EXPECT_EQ(Printed(), (std::vector<std::string>{c.printed})) << c.request;
    EXPECT_EQ(CallsOf("PutWarning").size(), 0u) << c.request;
  }
  // A leading integer is read as such: a material index without the name slot answers an empty name.
  ASSERT_EQ(Run("S = 7\nN = REQUEST(\"NAME_OF_MATERIAL\", \" 3rd\", S)\nPRINT N, \"[\", S, \"]\""), 0);
  EXPECT_EQ(Printed(), (std::vector<std::string>{" 1 []"}));
}

TEST_F(RunTest, StringOperators) {
  // Two strings take + and the comparisons; any other operator is refused, whether the types are
  // of literals, variables or array cells.
  ASSERT_EQ(Run("S = \"ab\"\nT = \"b\"\nPRINT S + T, S < T, S = T, S <> T, S >= T"), 0);
  EXPECT_EQ(Printed(), (std::vector<std::string>{"abb 1  0  1  0 "}));
  char want[256];
  HostGetIndStr(want, 10020, 66);
  const char* kOps[] = {"-", "*", "/", "^", "%", "MOD", "AND", "OR", "EXOR"};
  for (const char* op : kOps) {
    const std::string kScripts[] = {
        std::string("X = \"a\" ") + op + " \"b\"",
        std::string("S = \"a\"\nT = \"b\"\nX = S ") + op + " T",
        std::string("DIM A[2]\nA[1] = \"a\"\nA[2] = \"b\"\nX = A[1] ") + op + " A[2]",
    };
    for (const std::string& text : kScripts) {
      EXPECT_EQ(Run(text), -1111) << text;
      std::vector<HostCall> errors = CallsOf("PutError");
      ASSERT_EQ(errors.size(), 1u) << text;
      EXPECT_EQ(errors[0].text, want) << text;
      EXPECT_EQ(errors[0].first, static_cast<int32_t>(std::count(text.begin(), text.end(), '\n')) + 1) << text;
    }
  }
}

TEST_F(RunTest, ScriptTextsAreData) {
  // Texts of the script reach printed lines and messages as they stand, never as formats.
  ASSERT_EQ(Run("PRINT \"%s%n%d %x\", 1, \"%%\""), 0);
  EXPECT_EQ(Printed(), (std::vector<std::string>{"%s%n%d %x 1 %%"}));
  ASSERT_EQ(Run("CALL \"%n%s%s%99999d\"\nPRINT 1"), 0);
  std::vector<HostCall> warnings = CallsOf("PutWarning");
  ASSERT_EQ(warnings.size(), 1u);
  EXPECT_NE(warnings[0].text.find("%n%s%s%99999d"), std::string::npos) << warnings[0].text;
  EXPECT_EQ(Printed(), (std::vector<std::string>{" 1 "}));
}

TEST_F(RunTest, StyleIndexes) {
  // IND(STYLE, name) finds a style the script defined; an unknown name gives 0 and a warning.
  ASSERT_EQ(Run("DEFINE STYLE \"s1\" \"Arial\", 2, 1, 0\nDEFINE STYLE \"s2\" \"Arial\", 3, 1, 0\n"
                "PRINT IND(STYLE, \"S2\"), IND(STYLE, \"s1\"), IND(STYLE, \"s3\")"),
            0);
  EXPECT_EQ(Printed(), (std::vector<std::string>{" -2  -1  0 "}));
  EXPECT_EQ(CallsOf("PutWarning").size(), 1u);
}

}  // namespace

}  // namespace run_test
