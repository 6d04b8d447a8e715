// The expression compiler: recursive descent over the token stream with type checks (number or
// string), constant folding through the run-time arithmetic, and stack code (operands first, then the
// operator).
//
// Every parse function returns the constness of its result (1 constant, 2 computed at run time), or a
// negative value on failure: -1 when the failure was reported, any other value the error code still
// to be reported by the caller. The expression type (1 number, 2 string) is left in the token state.
#pragma once

#include <cstdint>

struct ExprResult {
  int16_t constness;  // 1 constant, 2 computed, negative failure
  double value;       // a number constant, or the string-pool entry of a string constant
  int32_t start;      // code position where the expression's code begins
};

int16_t CompileExpr(ExprResult* r);
// CompileExpr that reports its failure.
int16_t CompileValue(ExprResult* r);
// A string expression: the token must be a string literal, a variable, a letter variable or an unknown
// name (-49) and the result a string (-64); clears the two name switches.
int16_t CompileStringExpr(ExprResult* r);
// "[" index "]" (and a second for two dimensions) after an array variable: dims, indexes (0 for the
// missing second), without the load or store code.
int16_t CompileArrayRef(int32_t var);
// Removes the code from position start on (a constant that leaves no code, or a folded operand).
int16_t CutCode(int32_t start);
// Code 28/29 (30/31 for letters with their use bits and feature flags).
int16_t EmitVarOp(uint8_t code, int32_t var);
int16_t EmitLetterOp(uint8_t code, int32_t letter);
