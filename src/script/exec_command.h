// The graphic command executor: runs one command of statement code 33 whose arguments the statement
// loop has pushed above an argument mark, reads them by the executor's rules (a missing number reads
// as 0, integers truncate toward zero), hands them to the command calls and pops them.
#pragma once

#include <cstdint>

// The commands with a fixed list of numeric arguments; -62 when code is not one of them.
int16_t QZLExecFixedCommand(int16_t code, int32_t argc, int32_t base);
// Runs command code with the frame CheckArgCount gave; 0, or -1 when a failure was reported.
int16_t QZLExecCommand(int16_t code, int32_t argc, int32_t base);
