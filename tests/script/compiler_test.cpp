/*
 * Compiles short scripts and checks the result down to single bytes: return value, code, header
 * counts, table offsets, error codes and host calls. Compile() leaves its output in code_, and
 * Exec() supplies the statement bytes from it. GetCompileError(), CallsOf() and GetCompileMasks()
 * tell about the latest compile, so they must be read before the next one. The helpers build
 * expected bytes in the compiler's own layout, a line record and then codes with their operands.
 * Jump targets count from the start of code_, so a position in Exec() needs kCodeHeaderSize added
 * before the two can be compared.
 */
#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "compile_fixture.h"
#include "script/code_layout.h"
#include "script/code_verify.h"
#include "script/compile_driver.h"
#include "script/keywords.h"
#include "support/recording_host.h"

namespace compiler_test {

namespace {

// Expected code of one statement: its line record and the bytes that follow.
std::vector<uint8_t> Line(int16_t line, std::vector<uint8_t> rest) {
  // The record takes three bytes, the code and a 16-bit line number, which is why the tests look
  // for a statement's first code at index 3.
  std::vector<uint8_t> v = {opLine};
  AddShort(v, line);
  v.insert(v.end(), rest.begin(), rest.end());
  return v;
}

// With opLoadVar and opStoreVar the operand is a variable's cell. Cells are given out from 33
// upwards as names appear, parameters first.
std::vector<uint8_t> Short(uint8_t code, int16_t x) {
  std::vector<uint8_t> v = {code};
  AddShort(v, x);
  return v;
}

// Used for jumps, whose 32-bit target is an offset into code_ with the header included.
std::vector<uint8_t> Long(uint8_t code, int32_t x) {
  std::vector<uint8_t> v = {code};
  AddLong(v, x);
  return v;
}

// A first part of Line(1, {}) gives a bare line record, so the codes after it can come from
// Short() and Long().
std::vector<uint8_t> Cat(std::initializer_list<std::vector<uint8_t>> parts) {
  std::vector<uint8_t> v;
  for (const auto& p : parts) v.insert(v.end(), p.begin(), p.end());
  return v;
}

// Here at is the index of the real's first byte, one past its push code. The caller must know that
// a whole real follows.
double RealAt(const std::vector<uint8_t>& v, size_t at) { return ReadRealAt(v.data() + at); }

// Copies the header out instead of reading it through a cast byte pointer. The code must hold at
// least a whole header, so call this after a successful compile.
CodeHeader Header(const std::vector<uint8_t>& code) {
  CodeHeader h{};
  std::memcpy(&h, code.data(), sizeof h);
  return h;
}

using Compiler = CompileTest;

TEST_F(Compiler, ForNextLoop) {
  ASSERT_EQ(Compile("FOR I = 1 TO 10\nNEXT I\n"), 0);
  // If the label table at 106 follows these 30 bytes directly, they begin at 76. Target 105 is
  // then index 29, the closing 0 behind the loop. Target 87 is index 11, the 24 33 before
  // opForHead, so NEXT goes back past the pushes of the limit 10 and the step 1 and does not
  // repeat them.
  std::vector<uint8_t> want =
      Cat({Line(1, {27}), Short(opStoreVar, 33), {73, 24, 10, 27, 24, 33}, Long(opForHead, 105), Line(2, {73, 24, 33}),
           Long(opNext, 87), {0}});
  EXPECT_EQ(Exec(), want);
  EXPECT_EQ(Header(code_).labelOffset, 106);
  EXPECT_EQ(VerifyCompiledCode(code_.data(), static_cast<int32_t>(code_.size())), 0);
}

TEST_F(Compiler, ConditionalSubroutineCall) {
  // The branch is skipped by a reversed test: opNot turns A around, and opJumpIfTrue then goes to
  // the 0 behind the GOSUB.
  ASSERT_EQ(Compile("IF A GOSUB 100\n100: END"), 0);
  std::vector<uint8_t> e = Exec();
  // 28 (A), 6, 60 to the 0, 73, 58 to label 100, 0.
  std::vector<uint8_t> head = Cat({Line(1, {}), Short(opLoadVar, 33), {opNot}});
  // The tail is 12 bytes: a jump with its target (5), the mark (1), the GOSUB with its target (5)
  // and the 0 (1). The check keeps the reads up to at + 11 inside the vector.
  ASSERT_GE(e.size(), head.size() + 12);
  EXPECT_EQ(std::vector<uint8_t>(e.begin(), e.begin() + static_cast<long>(head.size())), head);
  size_t at = head.size();
  EXPECT_EQ(e[at], opJumpIfTrue);
  EXPECT_EQ(e[at + 5], opMark);
  EXPECT_EQ(e[at + 6], opGosub);
  EXPECT_EQ(e[at + 11], opNop);
  EXPECT_EQ(ReadLongAt(&e[at + 1]), static_cast<int32_t>(kCodeHeaderSize + at + 11));
  int32_t label = ReadLongAt(&e[at + 7]);
  EXPECT_EQ(label, static_cast<int32_t>(kCodeHeaderSize + at + 12));
  // A label points at the line record of its statement, not past it, so a jump there also passes
  // the line number.
  EXPECT_EQ(code_[static_cast<size_t>(label)], opLine);
  CodeHeader h = Header(code_);
  ASSERT_EQ(h.labelCount, 1);
  // An entry of the label table is two 32-bit values, the label's number and the offset of its
  // code.
  EXPECT_EQ(ReadLongAt(code_.data() + h.labelOffset), 100);
  EXPECT_EQ(ReadLongAt(code_.data() + h.labelOffset + 4), label);
}

TEST_F(Compiler, ConstantFolding) {
  // Constant results shrink to one push: 26 for 0, 27 for 1, 24 with a byte, 25 with a 16-bit
  // value, 23 with a real. The cases also fix the precedence: 2^3^2 is (2^3)^2 = 64, and -2^2 is
  // -(2^2) = -4, stored low byte first as FC FF. MIN(3) alone keeps the codes 73 and 74 around its
  // value, but adding 1 folds it to 4.
  const struct {
    const char* expr;
    std::vector<uint8_t> code;
  } kCases[] = {
      {"1+2*3", {24, 7}},
      {"2^3^2", {24, 64}},
      {"-2^2", {25, 0xFC, 0xFF}},
      {"MIN(3)", {73, 24, 3, 74}},
      {"MIN(3)+1", {24, 4}},
      {"(1+1)*(2+1)", {24, 6}},
      {"NOT(0)", {27}},
      {"1 = 1 AND 2 > 3", {26}},
      {"5.5 MOD 2", Cat({{23}, {0, 0, 0, 0, 0, 0, 0xF8, 0x3F}})},
  };
  for (const auto& c : kCases) {
    ASSERT_EQ(Compile(std::string("X = ") + c.expr), 0) << c.expr;
    EXPECT_EQ(Exec(), Cat({Line(1, c.code), Short(opStoreVar, 33)})) << c.expr;
  }
  ASSERT_EQ(Compile("X = A+2*3"), 0);
  // X is met before A, so X has cell 33 and A has 34. A is unknown while compiling, so 2*3 alone
  // folds to 6.
  EXPECT_EQ(Exec(), Cat({Line(1, {}), Short(opLoadVar, 34), {24, 6, 12}, Short(opStoreVar, 33)}));
  ASSERT_EQ(Compile("X = MIN(A, 1, 2)"), 0);
  // The constants 1 and 2 are reduced to their minimum first, which leaves A and a single 27 as
  // arguments.
  EXPECT_EQ(Exec(), Cat({Line(1, {73}), Short(opLoadVar, 34), {27, 32, 104}, Short(opStoreVar, 33)}));
  ASSERT_EQ(Compile("X = -A"), 0);
  EXPECT_EQ(Exec(), Cat({Line(1, {}), Short(opLoadVar, 34), {7}, Short(opStoreVar, 33)}));
  ASSERT_EQ(Compile("X = STR(\"%m\", 1)"), 0);
  std::vector<uint8_t> e = Exec();
  ASSERT_GE(e.size(), 6u);
  // The last three bytes store into X, so the four bytes before them are the end of the STR call.
  EXPECT_EQ(std::vector<uint8_t>(e.end() - 7, e.end() - 3), (std::vector<uint8_t>{32, 156, 1, 0}));
  // Two literals joined fold to a third pool entry.
  ASSERT_EQ(Compile("X = \"ab\" + \"cd\""), 0);
  EXPECT_EQ(Header(code_).stringCount, 3);
  ASSERT_EQ(Compile("X = \"ab\"\nY = \"ab\""), 0);
  // Equal literals share one pool entry.
  EXPECT_EQ(Header(code_).stringCount, 1);
}

TEST_F(Compiler, ExpressionErrors) {
  // 1/0 and 0^0 fail here and not at run time because constant expressions are worked out while
  // compiling.
  const struct {
    const char* text;
    int16_t code;
  } kCases[] = {
      {"X = --1", -13},   {"X = 2*-3", -13},      {"X = \"a\" = 1", -63}, {"X = NOT(\"a\")", -65},
      {"X = (1", -9},     {"X = SIN 1", -10},     {"X = 1/0", -32},       {"X = 0^0", -31},
      {"X = B[1]", -108}, {"X = TO", -72},        {"X = IND(PEN, \"a\")", -48},
      {"X = 10. ", -6},   {"X = \"abc", -7},      {"X = $", -8},          {"X = 2E", -6},
      {"X = 1 - \"a\"", -66},
  };
  for (const auto& c : kCases) {
    EXPECT_EQ(Compile(c.text), -1111) << c.text;
    ASSERT_FALSE(CallsOf("PutError").empty()) << c.text;
    EXPECT_EQ(GetCompileError()->code, c.code) << c.text;
  }
}

TEST_F(Compiler, NumbersWithUnitMarks) {
  // A foot is 0.3048 and an inch 0.0254, so 5'-6" is 1.524 + 0.1524 = 1.6764 with or without the
  // dash, and 1 1/2" is 1.5 * 0.0254 = 0.0381. Exponents beyond a double's range give infinity or
  // 0, not an error.
  const struct {
    const char* text;
    double value;
  } kCases[] = {{"3'", 0.9144},    {"6\"", 0.1524},      {"5'-6\"", 1.6764}, {"5'6\"", 1.6764},
                {"1 1/2\"", 0.0381}, {"2.5'", 0.762},   {".5", 0.5},        {"2E3", 2000},
                {"3/4", 0.75},     {"1E2000000000", HUGE_VAL}, {"1E-2000000000", 0}};
  for (const auto& c : kCases) {
    ASSERT_EQ(Compile(std::string("X = ") + c.text), 0) << c.text;
    std::vector<uint8_t> e = Exec();
    double v = 0;
    // The push code depends on the value: 2000 fits 16 bits, 0.9144 needs a real. The code 27 is
    // not decoded here, so a new case whose value is 1 needs a branch of its own.
    if (e[3] == opPushReal) v = RealAt(e, 4);
    else if (e[3] == opPushByte) v = e[4];
    else if (e[3] == opPushShort) v = ReadShortAt(&e[4]);
    else if (e[3] == opPushZero) v = 0;
    // The difference of two infinities is NaN, which no tolerance can judge, so infinite values
    // are compared for equality.
    if (std::isinf(c.value)) EXPECT_EQ(v, c.value) << c.text;
    else EXPECT_NEAR(v, c.value, 1e-12) << c.text;
  }
  // A feet mark followed by no inches keeps the feet alone.
  ASSERT_EQ(Compile("X = 3'-A"), 0);
  EXPECT_NEAR(RealAt(Exec(), 4), 0.9144, 1e-12);
}

TEST_F(Compiler, StatementsAndLines) {
  // A comma at a line end joins the next line; the statement carries its last line.
  ASSERT_EQ(Compile("PRINT 1, ! comment\n  2\n"), 0);
  EXPECT_EQ(Exec(), Cat({Line(1, {}), Short(opLineEnd, 2), {27, 24, 2, opPrint}}));
  // Comments, blank lines and a continued string with an exclamation mark inside.
  ASSERT_EQ(Compile("! only a comment\n\nPRINT \"a!\\\nb!\" ! real comment\n"), 0);
  CodeHeader h = Header(code_);
  ASSERT_EQ(h.stringCount, 1);
  // The string table holds 32-bit offsets into code_, each leading to a length byte and then the
  // characters. The backslash and the line end after it are not part of the text.
  int32_t at = ReadLongAt(code_.data() + h.stringOffset);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(&code_[static_cast<size_t>(at) + 1]), code_[static_cast<size_t>(at)]),
            "a!b!");
  // An apostrophe after a digit opens no string, so the later mark starts a comment.
  ASSERT_EQ(Compile("X = 5' ! it's a comment"), 0);
  // Names are upper-cased; keywords are found in any case.
  ASSERT_EQ(Compile("abc = 1\npars\nABC = 2"), 0);
  EXPECT_EQ(Header(code_).cellCount, 1);
  // Line numbers outside 16 bits use the long records.
  ASSERT_EQ(Compile(std::string(40000 - 1, '\n') + "X = 1"), 0);
  std::vector<uint8_t> e = Exec();
  EXPECT_EQ(e[0], opLineLong);
  EXPECT_EQ(ReadLongAt(&e[1]), 40000);
  // An empty script compiles to no statement.
  ASSERT_EQ(Compile(""), 0);
  EXPECT_TRUE(Exec().empty());
  h = Header(code_);
  EXPECT_EQ(h.labelCount + h.macroCount + h.stringCount + h.pictCount, 0);
  // Empty tables keep valid offsets: the macro table starts where the empty label table does. A
  // varNameOffset equal to the header size means that there is no table of names.
  EXPECT_EQ(h.macroOffset, h.labelOffset);
  EXPECT_EQ(h.varNameOffset, kCodeHeaderSize);
  ASSERT_EQ(Compile("! nothing\n\n   \n"), 0);
  EXPECT_TRUE(Exec().empty());
}

TEST_F(Compiler, IfForms) {
  // A constant condition is decided while compiling, so no test is left in the code: with 0 the
  // branch disappears, with 1 a plain jump remains.
  ASSERT_EQ(Compile("IF 0 THEN 100\n100: END"), 0);
  EXPECT_EQ(Exec()[3], opLine);  // nothing between the two line records
  ASSERT_EQ(Compile("IF 1 THEN 100\n100: END"), 0);
  EXPECT_EQ(Exec()[3], opGoto);
  // Only the first assignment is conditional.
  ASSERT_EQ(Compile("IF A THEN B = 1 : C = 2"), 0);
  std::vector<uint8_t> e = Exec();
  // ... 60 to the 0 after the branch, then the mark of ':' and C = 2.
  size_t j = 6;
  // The line record and the load of A take three bytes each, which puts opNot at index 6.
  ASSERT_EQ(e[j], opNot);
  ASSERT_EQ(e[j + 2], opJumpIfTrue);
  int32_t target = ReadLongAt(&e[j + 3]);
  EXPECT_EQ(code_[static_cast<size_t>(target)], opNop);
  EXPECT_EQ(code_[static_cast<size_t>(target) + 1], opMark);
  // Block IF with a constant true condition still jumps over its ELSE part.
  ASSERT_EQ(Compile("IF 1 THEN\nX = 1\nELSE\nX = 2\nENDIF"), 0);
  ASSERT_EQ(Compile("IF A THEN X = 1 ELSE X = 2"), 0);
  ASSERT_EQ(Compile("IF A THEN IF B THEN X = 1 ELSE X = 2 ELSE X = 3"), 0);
  // The second argument asks for warnings. The surplus ENDIF causes one and does not make the
  // compile fail.
  ASSERT_EQ(Compile("IF A THEN\nX = 1\nENDIF\nENDIF", true), 0);
  EXPECT_EQ(CallsOf("PutWarning").size(), 1u);  // ENDIF without a block
  EXPECT_EQ(Compile("IF A X = 1"), -1111);
  EXPECT_EQ(GetCompileError()->code, -14);
  EXPECT_EQ(Compile("ELSE"), -1111);
  EXPECT_EQ(GetCompileError()->code, -78);
  ASSERT_EQ(Compile("IF A THEN GOTO B\nIF A GOSUB B + 1"), 0);
}

TEST_F(Compiler, LoopsAndBlocks) {
  ASSERT_EQ(Compile("WHILE A < 3 DO\nA = A + 1\nENDWHILE"), 0);
  ASSERT_EQ(Compile("DO\nA = A + 1\nWHILE A < 3"), 0);
  ASSERT_EQ(Compile("REPEAT\nA = A + 1\nUNTIL A > 3"), 0);
  // The loop variable may also be an array element.
  ASSERT_EQ(Compile("DIM V[3]\nFOR V[2] = 1 TO 3 STEP 2\nNEXT V[2]"), 0);
  const struct {
    const char* text;
    int16_t code;
    int32_t line;
  } kCases[] = {
      {"X = 1\nFOR I = 1 TO 3\nY = 2", -92, 3}, {"IF A THEN\nX = 1", -79, 2}, {"DO\nX = 1", -93, 2},
      {"WHILE A DO\nX = 1", -97, 2},            {"REPEAT", -99, 1},          {"IF A THEN\nELSE", -80, 2},
      {"J = 1\nFOR I = 1 TO 3\nNEXT J", -25, 3},       {"ENDWHILE", -96, 1},        {"UNTIL 1", -99, 1},
      {"WHILE A", -95, 1},                      {"FOR A_ = 1 TO 2", -16, 1}, {"NEXT 3", -15, 1},
      {"FOR I = 1 2", -17, 1},                  {"WHILE A X", -94, 1},
  };
  for (const auto& c : kCases) {
    EXPECT_EQ(Compile(c.text), -1111) << c.text;
    EXPECT_EQ(GetCompileError()->code, c.code) << c.text;
    EXPECT_EQ(GetCompileError()->firstLine, c.line) << c.text;
  }
}

TEST_F(Compiler, LabelsAndJumps) {
  EXPECT_EQ(Compile("GOTO 20\nX = 1"), -1111);
  ASSERT_EQ(CallsOf("PutError").size(), 1u);
  EXPECT_EQ(CallsOf("PutError")[0].text, "The label 20 is not defined.");
  EXPECT_EQ(GetCompileError()->code, -41);
  EXPECT_EQ(Compile("10: X = 1\n10: Y = 1"), -1111);
  EXPECT_EQ(GetCompileError()->code, -24);
  EXPECT_EQ(Compile("10: 20: X = 1"), -1111);
  EXPECT_EQ(GetCompileError()->code, -23);
  EXPECT_EQ(Compile("10 X = 1"), -1111);
  EXPECT_EQ(GetCompileError()->code, -21);
  // The value of N is unknown while compiling, so the jump is accepted. Constant labels are
  // checked: 20 is not defined (-41), and 1E300 is refused with -42.
  ASSERT_EQ(Compile("GOTO N\nGOSUB 10\n10: RETURN"), 0);
  ASSERT_EQ(Compile("GOTO 1E300\n"), -1111);
  EXPECT_EQ(GetCompileError()->code, -41);
}

TEST_F(Compiler, Arrays) {
  ASSERT_EQ(Compile("DIM A[2], B[2][3]"), 0);
  // A takes 2 cells and B takes 2 * 3 = 6.
  EXPECT_EQ(Header(code_).cellCount, 8);
  ASSERT_EQ(Compile("DIM A[2], B[2][3]\nDIM A[1]\nX = A[1]"), 0);
  // The smaller A fits into the cells it already has, so X alone is added: 8 + 1 = 9.
  EXPECT_EQ(Header(code_).cellCount, 9);
  ASSERT_EQ(Compile("DIM A[2], B[2][3]\nDIM A[5]\nX = A[1]"), 0);
  // The larger A gets five new cells while its old two stay counted: 8 + 5 + 1 = 14. Counting from
  // 33, the new A starts at 33 + 8 = 41 and X is cell 46.
  EXPECT_EQ(Header(code_).cellCount, 14);
  std::vector<uint8_t> e = Exec();
  // The last statement loads element 1 of the new A (cell 41): 24 5, 26, 27, 26, 80 41.
  std::vector<uint8_t> tail = Cat({{24, 5, 26, 27, 26}, Short(opLoadElem, 41), Short(opStoreVar, 46)});
  EXPECT_EQ(std::vector<uint8_t>(e.end() - static_cast<long>(tail.size()), e.end()), tail);
  // Constant indexes are checked against the bounds while compiling, with separate codes for 0
  // (-105) and for a value above the size (-106).
  const struct {
    const char* text;
    int16_t code;
  } kCases[] = {
      {"DIM A[0]", -104},           {"DIM A[2.5]", -104},          {"DIM A[100000][100000]", -104},
      {"DIM A[1048576]\nDIM B[1]", -104}, {"DIM A 2", -100},       {"DIM A[2", -101},
      {"DIM A[2][2][2]", -102},     {"DIM A[2]]", -103},           {"DIM A[2],", -91},
      {"DIM 3", -91},               {"DIM A[2]\nX = A[3]", -106},  {"DIM A[2]\nX = A[0]", -105},
      {"DIM A[2]\nX = A[1][1]", -107}, {"X = 1\nX[1] = 2", -107},
  };
  for (const auto& c : kCases) {
    EXPECT_EQ(Compile(c.text), -1111) << c.text;
    EXPECT_EQ(GetCompileError()->code, c.code) << c.text;
  }
}

TEST_F(Compiler, Commands) {
  ASSERT_EQ(Compile("PRISM_ 4, 1, 0,0, 1,0, 1,1, 0,1"), 0);
  std::vector<uint8_t> e = Exec();
  // Three zeros come first, then the arguments as written: 24 4 for the 4 and 27 for the 1. The
  // command closes the statement, as opCommand and its keyword.
  EXPECT_EQ(std::vector<uint8_t>(e.begin() + 3, e.begin() + 9), (std::vector<uint8_t>{26, 26, 26, 24, 4, 27}));
  EXPECT_EQ(e.back(), kwPRISM_);
  EXPECT_EQ(e[e.size() - 2], opCommand);
  ASSERT_EQ(Compile("CPRISM_ \"wood\", DEFAULT, 2, 4, 1, 0,0, 1,0, 1,1, 0,1\nCPRISM_ \"WOOD\", 1, 2, 3, 1, 0,0,1,0,1,1"),
            0);
  // Attribute names are compared without regard to case, so "wood" and "WOOD" share an entry.
  EXPECT_EQ(Header(code_).attrCount, 1);
  e = Exec();
  // The name "wood" turns into a call of IND, 32 kwIND. After it come 26 in the place of DEFAULT
  // and 24 2 for the third argument. The eight bytes after 78 are the real 1.0.
  std::vector<uint8_t> head = Cat({{78}, {0, 0, 0, 0, 0, 0, 0xF0, 0x3F}, {27, 32, kwIND, 26, 24, 2}});
  EXPECT_EQ(std::vector<uint8_t>(e.begin() + 3, e.begin() + 3 + static_cast<long>(head.size())), head);
  ASSERT_EQ(Compile("BOX PAUSE"), 0);
  EXPECT_EQ(Exec(), Line(1, {26, 27, opSetting, kwBOX}));
  ASSERT_EQ(Compile("BREAKPOINT 1"), 0);
  // Without the debug argument the operand is still pushed, but the opSetting that would use it is
  // left out.
  EXPECT_EQ(Exec(), Line(1, {27}));
  ASSERT_EQ(Compile("BREAKPOINT 1", false, {}, true), 0);
  EXPECT_EQ(Exec(), Line(1, {27, opSetting, kwBREAKPOINT}));
  ASSERT_EQ(Compile("MODEL WIRE\nSHADOW ON, OFF\nPOSITION DOORS\nDEL TOP\nADD 1, 2, 3\nROT2 45"), 0);
  ASSERT_EQ(Compile("OUTFIELD \"a\", COMPONENT \"b\", 1, 2\nOUTFIELD \"a\", 3, 1, 2, 3, 4"), 0);
  ASSERT_EQ(Compile("TEXT2 0, 0, \"abc\"\nPICTURE \"p\", 1, 2, 3\nVALUES \"x\", 1, \"a\""), 0);
  EXPECT_EQ(Header(code_).pictCount, 1);
  ASSERT_EQ(Compile("DEFINE MATERIAL \"m\" 1, 2, 3\nDEFINE STYLE \"s\" \"Arial\", 1, 2, 3\nSET FILL \"f\""), 0);
  // SET FILL takes an entry for "f" although no DEFINE in the script names it.
  EXPECT_EQ(Header(code_).attrCount, 3);
  const struct {
    const char* text;
    int16_t code;
  } kCases[] = {
      {"LINE2 0, 0, 1", -90},  {"LINE2 0, 0, 1, 1, 1", -27}, {"SHADOW OFF, AUTO", -56}, {"SHADOW 1", -20},
      {"MODEL X", -19},        {"POSITION ALL", -86},         {"COMPONENT \"a\", 1, \"b\", 2, 3", -27},
      {"LINE2 0, 0, 1, 1,", -91}, {"LINE2 \"a\", 0, 1, 1", -65}, {"CPRISM_", -54}, {"TO 1", -22},
      {"DEFINE MATERIAL \"m\" 1\nDEFINE MATERIAL \"M\" 2", -47}, {"DEFINE \"m\" 1", -48},
      {"DEFINE FILL \"f\", 1", -57}, {"BINARY 1", -22}, {"VALUES \"x\"", -26}, {"OUTPUT 1, 2", -26},
      {"INFIELD 1, \"a\", 1, 2", -64}, {"BUTTON 1, \"a\", 1", -26}, {"PEN = 1", -72}, {"SIN = 1", -73},
  };
  for (const auto& c : kCases) {
    EXPECT_EQ(Compile(c.text), -1111) << c.text;
    EXPECT_EQ(GetCompileError()->code, c.code) << c.text;
  }
}

TEST_F(Compiler, MacroCalls) {
  // An unknown name stands for its own text; a string variable is a computed name.
  ASSERT_EQ(Compile("CALL \"door\" PARAMETERS A = 1, B = \"x\"\n\"door\" 1, 2\nwindow\nCALL n\nS = \"s\"\nCALL S"), 0);
  CodeHeader h = Header(code_);
  // "door" counts once for its two calls, window and n stand for their own text, and the name held
  // in S is unknown while compiling, so it gets no entry.
  EXPECT_EQ(h.macroCount, 3);
  uint32_t masks[3];
  GetCompileMasks(masks);
  EXPECT_TRUE(masks[2] & 0x1);
  EXPECT_TRUE(masks[2] & 0x4000);
  EXPECT_FALSE(masks[2] & 0x20000000);  // the keyword form of CALL
  std::string pairs = "CALL \"m\" PARAMETERS ";
  // Lines hold at most 255 characters; a comma at the end joins the next one.
  for (int i = 0; i < 65; ++i) pairs += (i ? ",\n P" : "P") + std::to_string(i) + " = 1";
  EXPECT_EQ(Compile(pairs), -1111);
  // 65 parameters are too many. The code is the same as for too many arguments of a command such
  // as LINE2.
  EXPECT_EQ(GetCompileError()->code, -27);
  EXPECT_EQ(Compile("CALL \"m\" PARAMETERS A = 1, A = 2"), -1111);
  EXPECT_EQ(CallsOf("PutError")[0].text, "The parameter A is given twice.");
  EXPECT_EQ(Compile("CALL \"m\" PARAMETERS SIN = 1"), -1111);
  EXPECT_EQ(GetCompileError()->code, -69);
  EXPECT_EQ(Compile("CALL \"m\" PARAMETERS 1 = 1"), -1111);
  EXPECT_EQ(GetCompileError()->code, -68);
  EXPECT_EQ(Compile("CALL \"a\" + \"b\""), -1111);
  EXPECT_EQ(GetCompileError()->code, -71);
}

TEST_F(Compiler, DiagnosticsReachTheHost) {
  // One error: one PutError and -1111.
  EXPECT_EQ(Compile("X = 1\nX = (2"), -1111);
  EXPECT_EQ(CallsOf("PutError").size(), 1u);
  EXPECT_EQ(CallsOf("PutError")[0].first, 2);
  // An error in the second line of a statement joined from three lines is reported there.
  EXPECT_EQ(Compile("X = 1\nPRINT 1,\n 2 + \"a\",\n 3"), -1111);
  ASSERT_FALSE(CallsOf("PutError").empty());
  EXPECT_EQ(CallsOf("PutError")[0].first, 3);
  EXPECT_EQ(CallsOf("PutError")[0].last, 3);
  // Notes only: success, the notes sent as warnings.
  EXPECT_EQ(Compile("PARS\nX = MIN(1; 2)\nORIGO 1, 2, 3\nX = TRI", true), 0);
  EXPECT_EQ(CallsOf("PutWarning").size(), 4u);
  EXPECT_EQ(GetCompileError()->code, 0);
  EXPECT_EQ(Compile("PARS\nX = TRI", false), 0);
  // The four warnings of the previous compile are gone as well, so the recorded calls cover a
  // single compile.
  EXPECT_EQ(CallsOf("PutWarning").size(), 0u);
  // Parameters named like keywords are refused only with warnings.
  EXPECT_EQ(Compile("X = 1", true, {{"SIN", 4}}), -1111);
  EXPECT_EQ(GetCompileError()->code, -89);
  EXPECT_EQ(CallsOf("PutError")[0].text, "The parameter SIN is named like a keyword.");
  EXPECT_EQ(Compile("X = SIN", false, {{"SIN", 4}}), -1111);
  ASSERT_EQ(Compile("X = A + B", false, {{"a", 4}, {"b", 12}}), -1111);
  // The number beside a parameter's name is its type. Adding types 4 and 12 gives -63, the code
  // for comparing a string with a number.
  EXPECT_EQ(GetCompileError()->code, -63);
  ASSERT_EQ(Compile("X = A + 1\nY = B", false, {{"a", 4}, {"b", 12}}), 0);
  EXPECT_EQ(Exec()[3], opLoadVar);
  // Parameter a has cell 33 and b has 34, before X and Y. That makes four cells, of which the two
  // that are not parameters count as user variables.
  EXPECT_EQ(ReadShortAt(&Exec()[4]), 33);
  EXPECT_EQ(Header(code_).cellCount, 4);
  EXPECT_EQ(Header(code_).userVarCount, 2);
  EXPECT_EQ(CallsOf("ResetWarnings").size(), 1u);
}

TEST_F(Compiler, DebugVariableTable) {
  ASSERT_EQ(Compile("X = 1\nDIM T[2][3]\nS = \"a\"", false, {{"P", 4}}, true), 0);
  CodeHeader h = Header(code_);
  EXPECT_EQ(h.debugFlag, 1);
  EXPECT_EQ(h.userVarCount, 3);
  ASSERT_NE(h.varNameOffset, kCodeHeaderSize);
  // The table begins with 32-bit offsets, so + 4 takes the second one. The names are X, T and S;
  // the parameter P is left out.
  int32_t second = ReadLongAt(code_.data() + h.varNameOffset + 4);
  const uint8_t* p = code_.data() + second;
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(p + 1), p[0]), "T");
  // The values start at p + 2, behind the length byte and the one-letter name. P has cell 33 and X
  // 34, so T starts at 35, and its two dimensions follow.
  EXPECT_EQ(ReadLongAt(p + 2 + 4), 35);  // cell
  EXPECT_EQ(ReadLongAt(p + 2 + 8), 2);
  EXPECT_EQ(ReadLongAt(p + 2 + 12), 3);
}

TEST_F(Compiler, FlagWords) {
  ASSERT_EQ(Compile("X = N_ + K~ + RND(1) + REQ(\"A\")\nFRAGMENT2 ALL, 1\nMODEL SOLID\nDEFINE FILL \"f\" 1"), 0);
  uint32_t masks[3];
  GetCompileMasks(masks);
  // The low bits follow the alphabet from A = 0: N is bit 13 in the first word and K is bit 10 in
  // the second.
  EXPECT_EQ(masks[0], 0x40000000u | (1u << 13));
  EXPECT_EQ(masks[1], 0x40000000u | (1u << 10));
  for (uint32_t bit : {0x2u, 0x4u, 0x8u, 0x10u, 0x20u, 0x80u, 0x800u, 0x20000000u, 0x40000000u}) {
    EXPECT_TRUE(masks[2] & bit) << bit;
  }
  ASSERT_EQ(Compile("BLOCK 1, 1, 1"), 0);
  GetCompileMasks(masks);
  // This bit was set by the script before, so flags must not carry over from one compile to the
  // next.
  EXPECT_FALSE(masks[2] & 0x20000000u);
}

TEST_F(Compiler, LimitsOfNestingAndLength) {
  std::string deep = "X = " + std::string(500, '(') + "1" + std::string(500, ')');
  EXPECT_EQ(Compile(deep), -1111);
  EXPECT_EQ(GetCompileError()->code, -123);
  std::string ifs;
  // The backslashes join the lines, so all 300 IFs nest inside one statement.
  for (int i = 0; i < 300; ++i) ifs += "IF A THEN \\\n";
  EXPECT_EQ(Compile(ifs + "X = 1"), -1111);
  EXPECT_EQ(GetCompileError()->code, -123);
  std::string longText = "PRINT 1";
  for (int i = 0; i < 40000; ++i) longText += ",\n1";
  EXPECT_EQ(Compile(longText), -1111);
  EXPECT_EQ(GetCompileError()->code, -123);
  // A long one-line branch needs no buffer of its own.
  std::string branch = "IF A THEN PRINT 1";
  for (int i = 0; i < 300; ++i) branch += ",\\\n 1";
  // This succeeds where the 300 IFs fail: 301 values over 301 lines are still one level of
  // nesting.
  EXPECT_EQ(Compile(branch), 0);
}

TEST_F(Compiler, EveryCompiledBlockPassesTheVerifier) {
  // Arbitrary texts never crash the compiler, and whatever it accepts passes the verifier.
  const char* pieces[] = {"X", "=", "1", "+", "\"a\"", "IF", "THEN", "ELSE", "ENDIF", "FOR", "TO", "NEXT",
                          "(", ")", "[", "]", ",", ":", "\n", "GOTO", "10:", "DIM", "MIN", "PRINT", "CALL",
                          "WHILE", "DO", "ENDWHILE", "PRISM_", "3'", "\\\n", "!", "SIN", "REPEAT", "UNTIL"};
  uint32_t seed = 12345;
  int accepted = 0;
  for (int n = 0; n < 400; ++n) {
    std::string text;
    // The remainder is 0 to 11, so a text has 1 to 12 pieces.
    int len = 1 + static_cast<int>(seed % 12);
    for (int i = 0; i < len; ++i) {
      // The fixed start and the unsigned wrap-around give the same 400 texts in each run, so a
      // failure can be repeated. The shift below passes over the lowest bits, which repeat after
      // short cycles in a generator of this kind.
      seed = seed * 1103515245u + 12345u;
      text += pieces[(seed >> 8) % (sizeof pieces / sizeof pieces[0])];
      text += ' ';
    }
    int16_t r = Compile(text);
    if (r == 0) {
      ++accepted;
      EXPECT_EQ(VerifyCompiledCode(code_.data(), static_cast<int32_t>(code_.size())), 0) << text;
    } else {
      EXPECT_EQ(r, -1111);
    }
  }
  // If no text were accepted, the verifier would not have been called and the loop would prove
  // nothing.
  EXPECT_GT(accepted, 0);
}

// The script's lines joined with line ends taken in turn from ends (the last one repeats).
std::string Joined(const std::vector<std::string>& lines, const std::vector<std::string>& ends) {
  std::string text;
  // The list of ends must not be empty, or size() - 1 would wrap around. With the ends CR LF and
  // LF, the first line gets CR LF and the rest get LF.
  for (size_t i = 0; i < lines.size(); ++i) text += lines[i] + ends[std::min(i, ends.size() - 1)];
  return text;
}

TEST_F(Compiler, AnyMixOfLineEndsReadsAsLineEnds) {
  // CR LF first and LF alone later is how a text edited on two systems comes; a CR LF counts as one
  // line end wherever it is, and an LF followed by a CR as two.
  const struct {
    const char* name;
    std::vector<std::string> ends;
  } kMixes[] = {
      {"all LF", {"\n"}},
      {"all CR", {"\r"}},
      {"all CR LF", {"\r\n"}},
      {"CR LF then LF", {"\r\n", "\r\n", "\r\n", "\n"}},
      {"LF then CR LF", {"\n", "\n", "\r\n"}},
      {"CR then LF", {"\r", "\r", "\r", "\n"}},
      {"CR LF then CR", {"\r\n", "\r\n", "\r"}},
      {"each in turn", {"\r\n", "\n", "\r", "\r\n", "\r", "\n", "\r\n", "\n"}},
  };
  // Statements, a blank line, a statement continued after a comma and a string continued over a
  // backslash: the code is the same whatever the line ends, line records included.
  const std::vector<std::string> kLines = {"X = 1", "Y = 2", "", "ADD X,", "Y, 0", "S = \"ab\\", "cd\"",
                                           "! a comment", "T = S"};
  ASSERT_EQ(Compile(Joined(kLines, {"\n"})), 0) << GetCompileError()->code << " line " << GetCompileError()->firstLine;
  const std::vector<uint8_t> want = Exec();
  // An error on the tenth line is reported there.
  std::vector<std::string> bad = kLines;
  bad.push_back("ENDWHILE");
  bad.push_back("W = 1");
  for (const auto& m : kMixes) {
    EXPECT_EQ(Compile(Joined(kLines, m.ends)), 0) << m.name;
    EXPECT_EQ(Exec(), want) << m.name;
    EXPECT_EQ(Compile(Joined(bad, m.ends)), -1111) << m.name;
    EXPECT_EQ(GetCompileError()->code, -96) << m.name;
    EXPECT_EQ(GetCompileError()->firstLine, 10) << m.name;
  }
}

}  // namespace

}  // namespace compiler_test
