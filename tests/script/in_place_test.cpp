// The statement loop runs its frequent instructions in place and takes frequent sequences of them as
// one (statements storing an expression, conditions, the NEXT of a loop with its FOR head); every run
// must end exactly as when each instruction runs the general way: the same lines printed, the same
// errors at the same lines, the same letter variables, also when the instruction budget runs out or
// the user break is polled in the middle of a statement.
#include <cstring>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "base/memory_blocks.h"
#include "base/user_break.h"
#include "compile_fixture.h"
#include "database/par_records.h"
#include "script/code_layout.h"
#include "script/interp_state.h"
#include "script/interpreter.h"
#include "script/run_block.h"
#include "support/recording_host.h"

namespace in_place_test {

namespace {

class InPlaceSteps : public CompileTest {
 protected:
  void TearDown() override {
    SetQZLInPlaceSteps(true);
    SetQZLInstructionBudget(0);
    CompileTest::TearDown();
  }
  // Everything a run leaves for its host and caller, as one text.
  std::string Outcome(const std::vector<uint8_t>& code, bool inPlace, int64_t budget, tb::Handle params,
                      int32_t paramLen) {
    SetQZLInPlaceSteps(inPlace);
    SetQZLInstructionBudget(budget);
    MakeRecordingEnv(&env_, kScript3D);
    SetRunEnv(0, &env_);
    ResetRecorder();
    tb::Handle h = NewHdl(static_cast<int32_t>(code.size()));
    std::memcpy(*h, code.data(), code.size());
    double letters[52] = {};
    letters[0] = 2;
    int16_t r = QZLRun(nullptr, nullptr, h, 1, letters, params, paramLen, nullptr, 1, 1, false);
    DisposeHdl(h);
    std::ostringstream out;
    out.precision(17);
    out << "result " << r << " code " << GetQZLErrRec()->code << "\n";
    for (const HostCall& c : Recorder().calls) {
      if (c.slot == "PutReportLine" || c.slot == "PutError" || c.slot == "PutWarning") {
        out << c.slot << " " << c.first << "-" << c.last << " " << c.text << "\n";
      }
    }
    for (double x : letters) out << x << " ";
    return out.str();
  }
};

TEST_F(InPlaceSteps, RunsEndAsInTheGeneralWay) {
  const char* kScripts[] = {
      "S = 0\nFOR I = 1 TO 20\nS = S + I\nNEXT I\nPRINT S, I\nD_ = S\nE_ = I",
      "S = 0\nFOR I = 10 TO 1 STEP -3\nFOR J = 1 TO I\nS = S * 2 - J\nNEXT J\nNEXT I\nD_ = S\nE_ = I\nF_ = J",
      "N = 12\nGOSUB 10\nPRINT N\nEND\n10: IF N > 0 THEN\nN = N - 1\nGOSUB 10\nENDIF\nRETURN",
      "DIM A[5]\nFOR A[2] = 1 TO 3\nX = X + A[2]\nNEXT A[2]\nPRINT X, A[2]",
      "S = \"\"\nFOR I = 1 TO 12\nS = STRSUB(S + STR(I, 3, 0), 1, 20)\nNEXT I\nPRINT S",
      "X = 5\nY = X - 5\nZ = X / Y\nPRINT Z",
      "X = 5\nY = 0\nZ = X MOD Y",
      "S = \"a\"\nT = \"b\"\nX = S + T\nDIM A[2]\nA[1] = S\nA[2] = 1\nX = A[2] + A[1]",
      "J = 1\nGOTO 10\nFOR J = 1 TO 2\n10: NEXT J",
      "I = 0\nWHILE I < 7 DO\nI = I + 1\nIF I = 3 THEN 20\nENDWHILE\n20: PRINT I\nREPEAT\nI = I - 2\nUNTIL I < 0\nPRINT I",
      "FOR I = 1 TO 4\nB_ = B_ + A_ * I\nC_ = I\nNEXT I",
      "X = W + 1\nY = X * D\nZ = 2 - W\nPRINT X, Y, Z, W - D, STR(W, 5, 1)\nD_ = X / 3\nE_ = Y / 7\nF_ = Z",
      "S = 0\nFOR I = 1 TO 3 STEP 0.3\nS = S + I / 7\nNEXT I\nD_ = S\nE_ = I",
      "FOR I = 1 TO 5\nIF I = 3 THEN GOTO 30\nNEXT I\n30: PRINT I\nFOR K = 1 TO 2\nNEXT K\nPRINT K",
      "X = 1\nFOR I = 1 TO 9\nX = X * 2\nX = X > 40\nX = I < 4\nNEXT I\nPRINT X\nRETURN",
      "FOR I = 1 TO 2 STEP 0\nNEXT I",
      "T = STR(W, 6, 2) + \"x\"\nU = \"[\" + STR(D, -3, 0) + T\nPRINT T, U, STRSUB(U, 2, 3), STRSUB(U, 40, 1), "
      "STRSUB(U, 2, 0), STR(-2.5, 6, 1)\nX = STR(1, 2, 2)",
      // Conditions of three values, IF and ELSE.
      "S = 0\nFOR I = 1 TO 9\nIF I MOD 3 = 0 THEN\nS = S + 1\nELSE\nS = S + 2\nENDIF\nNEXT I\nPRINT S, I",
      "X = -7\nIF X MOD 2 <> -1 THEN PRINT 1 ELSE PRINT 2\nIF NOT(X < 0) THEN PRINT 3\nWHILE X * 2 < 0 DO\nX = X + 3\n"
      "ENDWHILE\nREPEAT\nX = X - 1\nUNTIL 10 - X > 12\nPRINT X",
      // Expressions of three values in both shapes, a parameter's number kept or not.
      "X = W + 1\nY = 1 + W * D\nZ = (W - D) * 2\nV = W * 2 - D\nPRINT X, Y, Z, V, W + D - 1\nD_ = X * Y / Z",
      // Arrays filled and summed, one and two dimensions; an index past the end at the last step.
      "DIM A[6]\nFOR I = 1 TO 6\nA[I] = I * I\nNEXT I\nS = 0\nFOR I = 1 TO 7\nS = S + A[I]\nD_ = S\nNEXT I",
      "DIM B[2][3]\nFOR I = 1 TO 2\nFOR J = 1 TO 3\nB[I][J] = I * 10 + J\nNEXT J\nNEXT I\nPRINT B[2][3], B[1][2] + B[2][1]\n"
      "X = B[I - 1][1]\nB[1][1] = B[2][2] - X\nPRINT B[1][1], X\nK = 0\nB[K][1] = 1",
      // Failing operators inside fused statements: a text, a division and a MOD by zero, a power.
      "DIM A[2]\nA[1] = \"a\"\nA[2] = 1\nX = 1\nY = X + 2\nZ = Y * 2 + A[1]",
      "X = 3\nY = X - 3\nIF X MOD Y = 0 THEN PRINT 1",
      "X = -2\nY = X * 3 + 1\nZ = X ^ 0.5",
      // Texts stored and compared; a text as a condition.
      "S = \"b\"\nT = S\nIF T = \"b\" THEN PRINT 1\nU = T + S\nPRINT U, T < U\nDIM A[2]\nA[1] = U\nA[2] = 0\n"
      "IF A[1] THEN PRINT 2\nIF NOT(A[1]) THEN PRINT 3\nIF A[2] THEN PRINT 4",
      // Texts made and read in the same statement (they go to scratch cells, not the pool), nested,
      // compared and searched; a made text joined to a number.
      "S = \"ab\"\nT = \"x\" + (STR(1, 1, 0) + (STR(2, 1, 0) + STR(3, 1, 0)))\nPRINT T, STRLEN(S + T), "
      "STRSTR(S + T, \"b\" + \"x\"), STRSUB(T + S, 2, 3)\nIF S + \"c\" > T + S THEN PRINT 1\n"
      "U = STRSUB(S + T, 1, 2) + STRSUB(T + S, 3, 9)\nPRINT U, U = \"abx\" + STR(23, 2, 0), STRSUB(STRSUB(U + U, 2, 9), 2, 3)",
      "DIM A[2]\nA[1] = \"a\"\nA[2] = 1\nX = A[2] + (A[1] + A[1])",
      // Statements of every expression form with entries of their own, after a line record and after an
      // IF's jump; a parameter's number kept by a temporary; a text, a division and a MOD by zero in
      // each form.
      "X = 7\nY = 3\nFOR I = 1 TO 5\nA = X + I\nB = I - Y\nC = 10 / I\nD = X * 3 - I\nE = X / I + 0.5\nF = W * 2\n"
      "G = 2 + W\nH = W - D - 1\nIF I > 2 THEN A = A * 2\nIF I < 4 THEN B = 1 - I\nIF I = 3 THEN C = I MOD 2 + 1\n"
      "IF I <> 3 THEN D = I * Y - 1\nIF I >= 2 THEN E = W + I\nNEXT I\nPRINT A, B, C, D, E, F, G, H\nD_ = A + B\n"
      "E_ = C + D\nF_ = E",
      // (T is given its text by a subroutine placed after its uses.)
      "GOSUB 9\nX = 2\nY = X + 1\nZ = T + 1\nEND\n9: T = \"a\"\nRETURN",
      "GOSUB 9\nX = 2\nIF X > 1 THEN Z = T * X\nEND\n9: T = \"a\"\nRETURN",
      "GOSUB 9\nX = 2\nY = 3 - X\nZ = 3 - T\nEND\n9: T = \"a\"\nRETURN",
      "GOSUB 9\nX = 2\nY = X * 2 + 1\nZ = T * 2 + 1\nEND\n9: T = \"a\"\nRETURN",
      "GOSUB 9\nX = 2\nY = X * X + 1\nZ = X * T + 1\nEND\n9: T = \"a\"\nRETURN",
      "X = 2\nY = X - 2\nZ = X / 1\nZ = X / Y",
      "X = 2\nY = X - 2\nZ = 3 / X\nIF X > 1 THEN Z = 3 / Y",
      "X = 2\nY = X - 2\nZ = X MOD 3 + 1\nZ = X MOD 0 + 1",
      "X = 2\nY = X - 2\nZ = X MOD X - 1\nZ = X MOD Y - 1",
      // Conditions of every form, after a line record (IF, UNTIL, WHILE) and without one (the WHILE's
      // test when its loop goes round); a text and a MOD by zero in a condition.
      "X = 5\nY = 2\nN = 0\nWHILE X > Y DO\nX = X - 1\nN = N + 1\nENDWHILE\nREPEAT\nN = N + 3\nUNTIL N MOD 4 = 0\n"
      "REPEAT\nY = Y + 1\nUNTIL (Y + X) > 9\nIF 3 < Y THEN PRINT 1\nI = 0\nWHILE I < 6 DO\nI = I + 1\nENDWHILE\n"
      "WHILE 9 > I DO\nI = I + 2\nENDWHILE\nWHILE I MOD 5 <> 0 DO\nI = I + 1\nENDWHILE\nWHILE (I + Y) < 40 DO\n"
      "I = I * 2\nENDWHILE\nIF W * 2 = 5 THEN PRINT 2\nPRINT X, Y, N, I\nD_ = N\nE_ = I",
      "GOSUB 9\nX = 1\nWHILE X < 3 DO\nX = X + 1\nIF X = 3 THEN X = T\nENDWHILE\nEND\n9: T = \"a\"\nRETURN",
      "GOSUB 9\nX = 1\nIF X + X > 1 THEN PRINT 1\nIF T + X > 1 THEN PRINT 2\nEND\n9: T = \"a\"\nRETURN",
      "X = 1\nY = 0\nIF X MOD 2 = 1 THEN PRINT 1\nIF X MOD 0 = 1 THEN PRINT 2",
      // Every operator as a condition's last one, with and without a NOT; a division by zero as one.
      "X = 0\nFOR I = 1 TO 6\nIF I <= 3 THEN X = X + 1\nIF I >= 5 THEN X = X + 10\nIF I AND X THEN X = X + 100\n"
      "IF I OR 0 THEN X = X * 2\nIF I EXOR 1 THEN X = X - 1\nIF I - 4 THEN X = X + 3\nIF I MOD 2 * 3 THEN X = X + 1\n"
      "IF (I - X) / 2 THEN X = X - 2\nIF I / 0.5 < X THEN X = X / 2\nIF NOT(I * X > 20) THEN X = X + 7\n"
      "IF NOT(I <= 2) THEN X = X + 5\nIF NOT(I EXOR X) THEN X = X - 3\nIF NOT(X AND 0) THEN X = X + 1\n"
      "WHILE I >= X DO\nX = X + I\nENDWHILE\nNEXT I\nPRINT X\nD_ = X",
      "X = 4\nY = X - 4\nIF X / Y THEN PRINT 1",
      "GOSUB 9\nX = 1\nIF 2 > X THEN PRINT 1\nIF 2 > T THEN PRINT 2\nEND\n9: T = \"a\"\nRETURN",
      // Cells past 32767: variables after a large array.
      "DIM A[32734]\nX = 1\nY = 2\nFOR I = 1 TO 3\nY = Y + X * I\nA[I] = Y\nNEXT I\nPRINT X, Y, A[2], A[32734]",
  };
  tb::Handle params = nullptr;
  AppendParRecord(&params, nullptr, "W", 4, 2.5, nullptr, nullptr);
  AppendParRecord(&params, nullptr, "D", 4, 4, nullptr, nullptr);
  const int32_t paramLen = GetHdlSize(params);
  for (const char* text : kScripts) {
    ASSERT_EQ(Compile(text, false, {{"W", 4}, {"D", 4}}), 0) << text;
    std::vector<uint8_t> code = code_;
    // The whole run (the endless loop ends by its budget), then budgets that end it at each of its
    // first steps.
    std::vector<int64_t> budgets = {100000};
    for (int64_t b = 1; b <= 160; ++b) budgets.push_back(b);
    for (int64_t b : budgets) {
      std::string general = Outcome(code, false, b, params, paramLen);
      std::string inPlace = Outcome(code, true, b, params, paramLen);
      ASSERT_EQ(inPlace, general) << text << "\nbudget " << b;
    }
  }
  DisposeHdl(params);
}

// Loops whose body is one statement run their iterations without going through the entries; every
// way out of that (a stop of the budget, a body that fails or meets a text, the loop's variable made a
// text, an element past the end) ends the run as the general way does. Statements after a no-op or a
// second line record, and sums of a variable and an element, are taken as one too.
TEST_F(InPlaceSteps, OneStatementLoopsEndAsInTheGeneralWay) {
  const char* kScripts[] = {
      "S = 0\nFOR I = 1 TO 50\nS = S + I * 2\nNEXT I\nD_ = S\nE_ = I",
      "S = 1\nFOR I = 5 TO -5 STEP -0.5\nS = S - I\nNEXT I\nD_ = S\nE_ = I",
      "FOR I = 1 TO 3\nX = W + I\nNEXT I\nPRINT X, I\nD_ = X",
      "FOR I = 1 TO 20\nI = I + 1\nNEXT I\nPRINT I",
      "FOR I = 1 TO 20\nI = \"a\"\nNEXT I\nPRINT I",
      "T = \"x\"\nFOR I = 1 TO 20\nX = T\nNEXT I\nPRINT X, I",
      "FOR I = 1 TO 20\nX = T + I\nNEXT I",
      "FOR I = -3 TO 3\nX = 6 / I\nNEXT I",
      "FOR I = 1 TO 30\nX = I MOD (4 - I)\nNEXT I",
      "DIM A[8]\nFOR I = 1 TO 12\nA[I] = I * 3\nNEXT I",
      "DIM A[8]\nFOR I = 1 TO 8\nA[I] = I - 4\nNEXT I\nS = 0\nFOR I = 1 TO 9\nS = S + A[I]\nNEXT I",
      "DIM A[3]\nA[1] = \"a\"\nA[2] = 1\nA[3] = 2\nFOR I = 3 TO 1 STEP -1\nX = X + A[I]\nNEXT I",
      "DIM A[4]\nFOR A[1] = 1 TO 6\nA[2] = A[2] + A[1]\nNEXT A[1]\nPRINT A[1], A[2]",
      "DIM B[3][4]\nFOR I = 1 TO 3\nFOR J = 1 TO 4\nB[I][J] = I * J\nNEXT J\nNEXT I\nS = 0\nFOR J = 1 TO 4\n"
      "S = S + B[2][J]\nNEXT J\nPRINT S",
      "S = 0\nFOR I = 1 TO 30\nIF I MOD 4 = 1 THEN\nS = S + 1\nELSE\nIF I MOD 4 = 2 THEN\nS = S * 2\nELSE\nS = S - 1\n"
      "ENDIF\nENDIF\nNEXT I\nPRINT S",
      "FOR I = 1 TO 2 STEP 0\nS = S + 1\nNEXT I",
      // Bodies of every expression form; a text met by one (T gets it in a subroutine after its use).
      "GOSUB 9\nFOR I = 1 TO 9\nX = I * 2 - 1\nNEXT I\nFOR I = 1 TO 9\nY = I * X + 3\nNEXT I\nFOR I = 1 TO 9\n"
      "V = 2 + I\nNEXT I\nFOR I = 1 TO 9\nU = W - I\nNEXT I\nPRINT X, Y, V, U\nFOR I = 1 TO 5\nZ = I + T\nNEXT I\nEND\n"
      "9: T = \"a\"\nRETURN",
  };
  tb::Handle params = nullptr;
  AppendParRecord(&params, nullptr, "W", 4, 2.5, nullptr, nullptr);
  const int32_t paramLen = GetHdlSize(params);
  for (const char* text : kScripts) {
    ASSERT_EQ(Compile(text, false, {{"W", 4}}), 0) << text;
    std::vector<uint8_t> code = code_;
    std::vector<int64_t> budgets = {100000};
    for (int64_t b = 1; b <= 400; ++b) budgets.push_back(b);
    for (int64_t b : budgets) {
      std::string general = Outcome(code, false, b, params, paramLen);
      std::string inPlace = Outcome(code, true, b, params, paramLen);
      ASSERT_EQ(inPlace, general) << text << "\nbudget " << b;
    }
  }
  DisposeHdl(params);
}

// A text made and read in one statement takes no pool cell: 100k rounds that each make two such
// texts and keep a third, all different, stay within the pool's 262,144 cells, which the general way
// (every text entered) runs out of.
TEST_F(InPlaceSteps, TextsThatDieInTheirStatementTakeNoPoolCell) {
  ASSERT_EQ(Compile("S = \"\"\nFOR I = 1 TO 100000\nS = STRSUB(STR(I, 6, 0) + S + STR(I, 7, 0), 1, 40)\nNEXT I\n"
                    "D_ = STRLEN(S)\nE_ = STRSTR(S, \"99999\")"),
            0);
  std::vector<uint8_t> code = code_;
  std::string inPlace = Outcome(code, true, 0, nullptr, 0);
  EXPECT_EQ(inPlace.rfind("result 0 code 0\n", 0), 0u) << inPlace;
  // D_ and E_ (letters 4 and 5): the text's length and where the second number starts in it.
  EXPECT_NE(inPlace.find("\n2 0 0 40 8 0 "), std::string::npos) << inPlace;
  std::string general = Outcome(code, false, 0, nullptr, 0);
  EXPECT_EQ(GetQZLErrRec()->code, -122) << general;
}

TEST_F(InPlaceSteps, CodeChangedInPlaceRunsAsItIsNow) {
  // The loop's form of a block is kept for the next runs of the same bytes; a block of the same
  // length with another byte is another block.
  ASSERT_EQ(Compile("X = 1\nPRINT X * 2 + 1"), 0);
  std::vector<uint8_t> code = code_;
  std::string first = Outcome(code, true, 0, nullptr, 0);
  EXPECT_NE(first.find("PutReportLine 0-0  3 "), std::string::npos) << first;
  std::vector<uint8_t> e = Exec();
  ASSERT_GE(e.size(), 4u);
  ASSERT_EQ(e[3], opPushOne);  // line 1 (3 bytes), then the 1 pushed
  code[kCodeHeaderSize + 3] = opPushZero;
  std::string second = Outcome(code, true, 0, nullptr, 0);
  EXPECT_NE(second.find("PutReportLine 0-0  1 "), std::string::npos) << second;
  EXPECT_EQ(Outcome(code_, true, 0, nullptr, 0), first);
}

TEST_F(InPlaceSteps, UserBreakPollsAtTheSameStep) {
  // The break is polled every 65536 steps: a pending break stops both ways at the same statement.
  ASSERT_EQ(Compile("S = 0\nFOR I = 1 TO 100000\nS = S + I\nD_ = S\nNEXT I"), 0);
  std::vector<uint8_t> code = code_;
  SetInterrupted();
  std::string general = Outcome(code, false, 0, nullptr, 0);
  std::string inPlace = Outcome(code, true, 0, nullptr, 0);
  ClearInterrupted();
  EXPECT_EQ(inPlace, general);
  EXPECT_EQ(GetQZLErrRec()->code, -2);
  EXPECT_NE(inPlace.find("PutError"), std::string::npos) << inPlace;
  // The same in a loop of one statement, whose iterations run without the entries.
  ASSERT_EQ(Compile("S = 0\nFOR I = 1 TO 100000\nS = S + I\nNEXT I\nD_ = S\nE_ = I"), 0);
  code = code_;
  SetInterrupted();
  general = Outcome(code, false, 0, nullptr, 0);
  inPlace = Outcome(code, true, 0, nullptr, 0);
  ClearInterrupted();
  EXPECT_EQ(inPlace, general);
  EXPECT_EQ(GetQZLErrRec()->code, -2);
}

}  // namespace

}  // namespace in_place_test
