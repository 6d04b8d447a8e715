/*
 * Checks the evaluator of single expressions: its arithmetic and operator rules, the texts it
 * refuses, and the letter variables and parameters it reads. Parameter lists are built as packed
 * records and handed over either as a pointer with a length or as a handle. A failing evaluation
 * returns -1111 and sets the result to 0. The masks of used letters belong to the latest
 * evaluation, so they are read straight after it.
 */
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "base/memory_blocks.h"
#include "compile_fixture.h"
#include "script/eval_expr.h"

namespace eval_expr_test {

namespace {

// Parameter records with their values at byte 8.
std::vector<char> Params(const std::vector<std::pair<ParamSpec, double>>& params) {
  std::vector<ParamSpec> specs;
  for (const auto& p : params) specs.push_back(p.first);
  std::vector<char> out = MakeParams(specs);
  size_t off = 0;
  // Walks the packed records by the length in each one's first four bytes and writes the value
  // over bytes 8 to 15.
  for (const auto& p : params) {
    std::memcpy(&out[off + 8], &p.second, 8);
    int32_t len = 0;
    std::memcpy(&len, &out[off], 4);
    off += static_cast<size_t>(len);
  }
  return out;
}

using Evaluator = CompileTest;

TEST_F(Evaluator, Values) {
  std::vector<char> params = Params({{{"A", 4}, 3.0}, {{"w", 4}, 0.5}, {{"T", 12}, 9.0}});
  // Powers group from the left, (2^3)^2 = 64, and so do comparisons: 3>2 gives 1, and 1>1 gives 0.
  // Feet and inches become metres: 5 * 0.3048 = 1.524 and 1.5 * 0.0254 = 0.0381. INT forgives a
  // tiny excess, so -2.00000001 gives -2.
  const struct {
    const char* text;
    double value;
  } kCases[] = {
      {"2*A+1", 7},          {"SIN(30)", 0.5},        {"ATN(1)", 45},        {"(-2)^3", -8},
      {"2^0.5", 1.4142135623730951}, {"7 MOD (-2)", 1}, {"-7 MOD 2", -1},    {"INT(-2.5)", -3},
      {"INT(-2.00000001)", -2}, {"MIN(3, 1 2)", 1},    {"MAX(-1e200)", -1e100}, {"2^3^2", 64},
      {"3>2>1", 0},           {"5'", 1.524},           {"w * 2  ", 1},        {"PI", 3.141592653589793},
      {"RND(5)", 1},          {"NOT(0)", 1},            {"1 OR 0 EXOR 1", 0},  {"2 <> 3 AND 1", 1},
      {" \t 1 + 1", 2},       {"1 1/2\"", 0.0381},     {"SIN", 0},
  };
  for (const auto& c : kCases) {
    double v = -99;
    EXPECT_EQ(EvalExpr(c.text, nullptr, params.data(), static_cast<int32_t>(params.size()), &v), 0) << c.text;
    EXPECT_NEAR(v, c.value, 1e-12) << c.text;
  }
  // T is a text parameter and cannot be added to, A_ has no letter array here, and a negative MOD
  // operand needs its brackets.
  const char* kFails[] = {"(-8)^(1/3)", "0^0", "7 MOD -2", "1/0", "MIN()", "MIN 1", "T + 1", "",
                          "   ", "1 +", "B", "REQ(\"x\")", "1\n+1", "\"a\"", "1 2", "NOT 0", "SQR(-1)", "A_"};
  for (const char* text : kFails) {
    double v = -99;
    EXPECT_EQ(EvalExpr(text, nullptr, params.data(), static_cast<int32_t>(params.size()), &v), -1111) << text;
    EXPECT_EQ(v, 0) << text;
  }
  // Nesting this deep must be refused with an error instead of exhausting the stack.
  std::string deep = std::string(1000, '(') + "1" + std::string(1000, ')');
  double v = 0;
  EXPECT_EQ(EvalExpr(deep.c_str(), nullptr, nullptr, 0, &v), -1111);
}

TEST_F(Evaluator, LetterVariablesAndTheirMasks) {
  double letters[52] = {};
  letters[0] = 2.5;
  letters[27] = 4;
  double v = 0;
  ASSERT_EQ(EvalExpr("a_ + B~", letters, nullptr, 0, &v), 0);
  EXPECT_EQ(v, 6.5);
  uint32_t m1 = 0, m2 = 0;
  GetEvalUseMasks(&m1, &m2);
  // Bit 0 is A_ and bit 1 of the second mask is B~. Bit 30 is set even when no letter is used, as
  // the next evaluation shows.
  EXPECT_EQ(m1, 0x40000001u);
  EXPECT_EQ(m2, 0x40000002u);
  ASSERT_EQ(EvalExpr("1", letters, nullptr, 0, &v), 0);
  GetEvalUseMasks(&m1, &m2);
  EXPECT_EQ(m1, 0x40000000u);
  // A parameter list handed as a handle; its length is the handle's size.
  std::vector<char> params = Params({{{"X", 4}, 2.0}});
  tb::Handle h = NewHdl(static_cast<int32_t>(params.size()));
  std::memcpy(*h, params.data(), params.size());
  ASSERT_EQ(EvalExprHandle("X * X", nullptr, h, &v), 0);
  EXPECT_EQ(v, 4);
  // A record that claims more than the list holds ends the list.
  int32_t bad = 1000;
  std::memcpy(*h, &bad, 4);
  EXPECT_EQ(EvalExprHandle("X", nullptr, h, &v), -1111);
  DisposeHdl(h);
}

}  // namespace

}  // namespace eval_expr_test
