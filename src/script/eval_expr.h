// The standalone evaluator: the value of one numeric expression in script syntax, computed while it is
// parsed, without compiling a script. Its names are the number parameters of a parameter list and,
// when values are given, the 52 letter variables. Sizes and parameter expressions of library parts,
// and the add-on services, use it.
//
// Any syntax error, unknown name, failing function or operator, or shortage of memory gives -1111 and
// the value 0; nothing is reported.
#pragma once

#include <cstdint>

#include "platform/toolbox/types.h"

// letters: 52 doubles or nil. params: parameter records (length, type, the value as a double at byte
// 8, the name from byte 16), paramLen bytes; text parameters (type 12) are not entered.
int16_t EvalExpr(const char* text, const double* letters, const void* params, int32_t paramLen, double* result);
int16_t EvalExprHandle(const char* text, const double* letters, tb::Handle params, double* result);
// The letter-use masks of the last evaluation (bit 0x40000000 added after a success).
void GetEvalUseMasks(uint32_t* mask1, uint32_t* mask2);
// The evaluator's keyword table (ABS .. EXOR) from the host's text slot; 0 or -1.
int16_t BuildEvalKeywords();
void FreeEvalKeywords();
