// What a running script holds between its statements, looked at from the host's slots while the run
// goes on: the transformation, the PUT buffer, the origin of values on the stack, and the stored code
// that a run takes or compiles again.
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "base/dyn_arrays.h"
#include "base/memory_blocks.h"
#include "compile_fixture.h"
#include "database/par_records.h"
#include "script/part_files.h"
#include "support/script_parts.h"
#include "platform/toolbox/types.h"
#include "script/code_layout.h"
#include "script/interp_state.h"
#include "script/interpreter.h"
#include "script/messages.h"
#include "script/run_block.h"
#include "support/recording_host.h"

namespace run_state_test {

namespace {

// Matrices of the run at each printed line, and values put into the PUT buffer by a printed line
// that reads "fill".
std::vector<std::vector<double>> gMatrices;
std::vector<double> gFill;
std::vector<std::string> gLines;

int16_t ReportLine(const char* text) {
  gLines.push_back(text);
  QZLState* s = GetQZLState();
  gMatrices.emplace_back(s->matrix, s->matrix + 12);
  if (std::string(text) == "fill") {
    for (double x : gFill) {
      int32_t i = NewDynArrItem(&s->putBuffer);
      if (i > 0) std::memcpy(DynArrItemPtr(&s->putBuffer, i), &x, sizeof x);
    }
  }
  return 0;
}

// The value below a REQ's argument when the host answers it: origin, parameter number and type.
struct Seen {
  int16_t origin;
  int32_t aux;
  int16_t type;
};
std::vector<Seen> gSeen;

double ColorValue(int16_t, const char*) {
  QZLState* s = GetQZLState();
  const QZLValue* v = ValueAt(s->top - 1);
  if (v != nullptr) gSeen.push_back({v->origin, v->aux, v->type});
  return 0;
}

class RunState : public CompileTest {
 protected:
  void TearDown() override {
    ClearScriptParts();
    CompileTest::TearDown();
  }
  int16_t Run(const std::string& text, tb::Handle params = nullptr, int32_t paramLen = 0) {
    MakeRecordingEnv(&env_, kScript3D);
    env_.callbacks.PutReportLine = ReportLine;
    env_.callbacks.GetColorValue = ColorValue;
    SetRunEnv(0, &env_);
    ResetRecorder();
    gMatrices.clear();
    gLines.clear();
    gSeen.clear();
    tb::Handle h = NewHdl(static_cast<int32_t>(text.size()));
    std::memcpy(*h, text.data(), text.size());
    double letters[52] = {};
    int16_t r = QZLRun(nullptr, h, nullptr, 1, letters, params, paramLen, nullptr, 1, 1, false);
    DisposeHdl(h);
    return r;
  }
  // Where the matrix of printed line k takes a point.
  std::vector<double> Apply(size_t k, double x, double y, double z) {
    const std::vector<double>& m = gMatrices.at(k);
    return {m[0] * x + m[1] * y + m[2] * z + m[3], m[4] * x + m[5] * y + m[6] * z + m[7],
            m[8] * x + m[9] * y + m[10] * z + m[11]};
  }
  std::vector<std::string> WarningTexts() {
    std::vector<std::string> out;
    for (const HostCall& c : CallsOf("PutWarning")) out.push_back(c.text);
    return out;
  }
};

void ExpectPoint(const std::vector<double>& p, double x, double y, double z) {
  ASSERT_EQ(p.size(), 3u);
  EXPECT_NEAR(p[0], x, 1e-12);
  EXPECT_NEAR(p[1], y, 1e-12);
  EXPECT_NEAR(p[2], z, 1e-12);
}

TEST_F(RunState, TransformationsInScriptOrder) {
  ASSERT_EQ(Run("ADD 1, 0, 0\nROTZ 90\nPRINT 1\nDEL TOP\nDEL TOP\nROTZ 90\nADD 1, 0, 0\nPRINT 2"), 0);
  ASSERT_EQ(gMatrices.size(), 2u);
  ExpectPoint(Apply(0, 1, 0, 0), 1, 1, 0);
  ExpectPoint(Apply(1, 1, 0, 0), 0, 2, 0);
  // DEL 1, 2 takes the MUL out of ADD, MUL, ROTX: the same mapping as ADD and ROTX alone.
  ASSERT_EQ(Run("ADD 1, 2, 3\nMUL 2, 3, 4\nROTX 30\nDEL 1, 2\nPRINT 1\nDEL TOP\nDEL TOP\nADD 1, 2, 3\nROTX 30\nPRINT 2"),
            0);
  ASSERT_EQ(gMatrices.size(), 2u);
  for (int i = 0; i < 12; ++i) EXPECT_NEAR(gMatrices[0][i], gMatrices[1][i], 1e-12) << i;
  // Too many entries to delete, and a rotation about no axis: warnings, the statements do nothing.
  ASSERT_EQ(Run("ADD 1, 0, 0\nADD 1, 0, 0\nADD 1, 0, 0\nDEL 5\nROT 0, 0, 0, 45\nPRINT 1"), 0);
  char w12[256], w13[256];
  GetQZLMessage(12, w12);
  GetQZLMessage(13, w13);
  EXPECT_EQ(WarningTexts(), (std::vector<std::string>{w12, w13}));
  ExpectPoint(Apply(0, 5, 6, 7), 5, 6, 7);  // DEL 5 took the three it had
}

TEST_F(RunState, PutBufferReadByGetAndUse) {
  gFill = {4, 5, 6};
  ASSERT_EQ(Run("PRINT \"fill\"\nPRINT NSP\nPRINT USE(2), NSP\nPRINT GET(2), NSP\nPRINT GET(1), NSP"), 0);
  EXPECT_EQ(gLines, (std::vector<std::string>{"fill", " 3 ", " 4  5  3 ", " 4  5  1 ", " 6  0 "}));
  gFill = {7};
  EXPECT_EQ(Run("PRINT \"fill\"\nX = GET(2)"), -1111);
  EXPECT_EQ(GetQZLErrRec()->code, -58);
  EXPECT_EQ(Run("X = USE(0)"), -1111);
  EXPECT_EQ(GetQZLErrRec()->code, -58);
}

TEST_F(RunState, EmptyMinimumAndMaximum) {
  // The compiler gives MIN and MAX one value at least; code whose loads are taken out leaves them none.
  ASSERT_EQ(Compile("PRINT MIN(X, Y), MAX(X, Y)"), 0);
  size_t loads = 0;
  for (size_t i = kCodeHeaderSize; i + 3 <= code_.size(); ++i) {
    if (code_[i] == opLoadVar && code_[i + 1] >= kFirstCell && code_[i + 2] == 0) {
      std::memset(&code_[i], opNop, 3);
      ++loads;
    }
  }
  ASSERT_EQ(loads, 4u);
  tb::Handle code = NewHdl(static_cast<int32_t>(code_.size()));
  std::memcpy(*code, code_.data(), code_.size());
  MakeRecordingEnv(&env_, kScript3D);
  env_.callbacks.PutReportLine = ReportLine;
  SetRunEnv(0, &env_);
  gLines.clear();
  double letters[52] = {};
  ASSERT_EQ(QZLRun(nullptr, nullptr, code, 1, letters, nullptr, 0, nullptr, 1, 1, false), 0);
  DisposeHdl(code);
  EXPECT_EQ(gLines, (std::vector<std::string>{" 1e+100  -1e+100 "}));
}

TEST_F(RunState, ParameterNumbersFollowTheirValues) {
  tb::Handle list = nullptr;
  AppendParRecord(&list, nullptr, "W", 4, 2.5, nullptr, nullptr);
  AppendParRecord(&list, nullptr, "D", 4, 1, nullptr, nullptr);
  const int32_t len = GetHdlSize(list);
  // Each REQ sees the value computed before it on the stack (Y is a variable never set).
  ASSERT_EQ(Run("X = W + 1 + REQ(\"RED_OF_PEN 1\")\n"
                "X = 2 * D + REQ(\"RED_OF_PEN 1\")\n"
                "X = W + Y + REQ(\"RED_OF_PEN 1\")\n"
                "X = W + D + REQ(\"RED_OF_PEN 1\")\n"
                "X = STRSUB(STR(D, 6, 1), REQ(\"RED_OF_PEN 1\"), 2)\n"
                "X = STRSUB(STR(\"%.2m\", W), REQ(\"RED_OF_PEN 1\"), 2)\n"
                "X = Y + REQ(\"RED_OF_PEN 1\")",
                list, len),
            0);
  DisposeHdl(list);
  ASSERT_EQ(gSeen.size(), 7u);
  const Seen kWant[] = {
      {kOriginParam, 1, kValNumber},  // parameter + constant keeps its number
      {kOriginParam, 2, kValNumber},
      {kOriginVar, 0, kValNumber},    // parameter + variable does not
      {kOriginVar, 0, kValNumber},    // nor two parameters
      {kOriginParam, 2, kValString},  // STR of a parameter keeps it
      {kOriginParam, 1, kValString},
      {kOriginVar, 0, kValNumber},
  };
  for (size_t i = 0; i < gSeen.size(); ++i) {
    EXPECT_EQ(gSeen[i].origin, kWant[i].origin) << i;
    EXPECT_EQ(gSeen[i].type, kWant[i].type) << i;
    if (kWant[i].origin == kOriginParam) {
      EXPECT_EQ(gSeen[i].aux, kWant[i].aux) << i;
    }
  }
}

TEST_F(RunState, WholeNumbersInTheirWidth) {
  // STR(x, w, 0) writes the whole number as "%*d" would, saturated to 32 bits.
  const double kValues[] = {0, 7.9, -2.5, -7.9, 123456, -2147483648.7, 2147483647.9, 1e300, -1e300};
  const int kWidths[] = {1, 2, 8, -8, 100, -100};
  for (double x : kValues) {
    for (int w : kWidths) {
      char text[64];
      std::snprintf(text, sizeof text, "%.17g", x);
      ASSERT_EQ(Run(std::string("PRINT \"[\", STR(") + text + ", " + std::to_string(w) + ", 0), \"]\""), 0)
          << x << " " << w;
      int32_t n = x >= 2147483647.0 ? INT32_MAX : x <= -2147483648.0 ? INT32_MIN : static_cast<int32_t>(x);
      char want[256];
      std::snprintf(want, sizeof want, "[%*d]", w, n);
      EXPECT_EQ(gLines, (std::vector<std::string>{want})) << x << " " << w;
    }
  }
}

// A host whose SURFACE3D and VOLUME3D run the script given here again, nested in the run that asks.
std::string gNestedScript;
int gNestedRuns = 0;
int gDeepest = 0;

int16_t NestedSurface(double, double, double, double* surface, double* volume) {
  ++gNestedRuns;
  static int depth = 0;
  ++depth;
  if (depth > gDeepest) gDeepest = depth;
  tb::Handle h = NewHdl(static_cast<int32_t>(gNestedScript.size()));
  std::memcpy(*h, gNestedScript.data(), gNestedScript.size());
  double letters[52] = {};
  int16_t r = QZLRun(nullptr, h, nullptr, 1, letters, nullptr, 0, nullptr, 1, 1, false);
  DisposeHdl(h);
  --depth;
  *surface = 12.5;
  *volume = 3;
  return r == 0 ? 0 : -1;
}

TEST_F(RunState, NestedRunsCountAsCalls) {
  MakeRecordingEnv(&env_, kScript3D);
  env_.callbacks.PutReportLine = ReportLine;
  env_.callbacks.GetSurfVol3D = NestedSurface;
  ASSERT_EQ(SetRunEnv(0, &env_), 0);
  auto run = [&](const std::string& text) {
    gNestedRuns = gDeepest = 0;
    gLines.clear();
    ResetRecorder();
    tb::Handle h = NewHdl(static_cast<int32_t>(text.size()));
    std::memcpy(*h, text.data(), text.size());
    double letters[52] = {};
    int16_t r = QZLRun(nullptr, h, nullptr, 1, letters, nullptr, 0, nullptr, 1, 1, false);
    DisposeHdl(h);
    return r;
  };
  // One nested run answers both values; the asking run goes on where it was.
  gNestedScript = "PRINT 7";
  ASSERT_EQ(run("X = 2\nPRINT SURFACE3D(), VOLUME3D(), X"), 0);
  EXPECT_EQ(gNestedRuns, 1);
  EXPECT_EQ(gLines, (std::vector<std::string>{" 7 ", " 12.5  3  2 "}));
  // A script whose SURFACE3D runs itself stops at the call depth, not when memory or stack runs out.
  gNestedScript = "X = SURFACE3D()";
  EXPECT_EQ(run(gNestedScript), -1111);
  EXPECT_EQ(GetQZLErrRec()->code, kErrCallsTooDeep);
  EXPECT_EQ(gDeepest, kMaxCallDepth);
  EXPECT_EQ(CallsOf("PutError").size(), 1u);
}

TEST_F(RunState, LongTextsKeptOverManyPoolBlocks) {
  // 3000 texts of 248 characters fill several of the pool's blocks; every one reads back as written.
  const std::string head(240, 'x');
  ASSERT_EQ(Run("S = \"" + head + "\"\nDIM A[3000]\nFOR I = 1 TO 3000\nA[I] = S + STR(I, 8, 0)\nNEXT I\n"
                "FOR I = 1 TO 3000 STEP 1499\nPRINT STRLEN(A[I]), STRSUB(A[I], 239, 10)\nNEXT I\n"
                "PRINT STRSUB(A[2999] + A[3000], 250, 5), STRLEN(A[5] + A[6] + A[7])"),
            0);
  EXPECT_EQ(gLines, (std::vector<std::string>{" 248 xx       1", " 248 xx    1500", " 248 xx    2999",
                                              "xxxxx 254 "}));
}

TEST_F(RunState, RunCeilings) {
  // More transformations or texts than a run may hold end it with its error at the statement's line,
  // and the run still ends through the host's end calls.
  const char* kScripts[] = {
      "X = 1\n10: ADD 1, 0, 0\nGOTO 10",
      "X = 1\nFOR I = 1 TO 300000\nS = STR(I, 8, 0)\nNEXT I",
  };
  for (const char* text : kScripts) {
    EXPECT_EQ(Run(text), -1111) << text;
    EXPECT_EQ(GetQZLErrRec()->code, kErrRunTooLarge) << text;
    std::vector<HostCall> errors = CallsOf("PutError");
    ASSERT_EQ(errors.size(), 1u) << text;
    EXPECT_GE(errors[0].first, 2) << text;
    EXPECT_NE(CallSequence().find("EndValues"), std::string::npos) << text;
  }
}

TEST_F(RunState, StoredCodeTakenWhileThePartFileIsUnchanged) {
  QZLSource src{};
  AddScriptPart("door", tb::FourCC("TEXT"), &src);
  SetScriptPartText(&src, 3, "PRINT 1");
  MakeRecordingEnv(&env_, kScript3D);
  SetRunEnv(0, &env_);
  double letters[52] = {};
  ResetRecorder();
  ASSERT_EQ(QZLRun(&src, nullptr, nullptr, 1, letters, nullptr, 0, nullptr, 1, 1, true), 0);
  tb::Handle stored = nullptr;
  ASSERT_EQ(GetPartCode(&src, &stored, 3), 0);
  ASSERT_GE(GetHdlSize(stored), kCodeHeaderSize);
  CodeHeader h{};
  std::memcpy(&h, *stored, sizeof h);
  DisposeHdl(stored);
  EXPECT_EQ(h.magic, kCodeMagic);
  // The part file as it was when the code was stored: the code is taken. Any other date (the file
  // was replaced, by an older or a newer copy): compiled again.
  uint32_t date = 0;
  ASSERT_EQ(GetPartModDate(&src, &date), 0);
  const struct {
    uint32_t date;
    size_t compiles;
  } kCases[] = {{date, 1}, {date - 10, 2}, {date + 10, 2}, {date, 1}};
  for (const auto& c : kCases) {
    SetScriptPartModDate(&src, c.date);
    ResetRecorder();
    ASSERT_EQ(QZLRun(&src, nullptr, nullptr, 1, letters, nullptr, 0, nullptr, 1, 1, false), 0);
    EXPECT_EQ(CallsOf("ResetWarnings").size(), c.compiles) << c.date;
    ASSERT_EQ(CallsOf("PutReportLine").size(), 1u);
  }
}

}  // namespace

}  // namespace run_state_test
