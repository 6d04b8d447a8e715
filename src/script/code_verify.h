// The check of a compiled code block before it is used.
//
// Compiled code comes from library part files as well as from the compiler, so every block is checked
// before it is stored, handed in or cached: the header, every table offset and count, every
// instruction with its operand, jump and label targets, variable cells, letter indexes, string
// indexes, keywords and attribute kinds. A block that fails is never run; the caller compiles the
// script again.
#pragma once

#include <cstdint>

#include "platform/toolbox/types.h"

// 0 when the block is sound, -1 otherwise.
int16_t VerifyCompiledCode(const void* data, int32_t length);
int16_t VerifyCompiledCodeHdl(tb::Handle code, int32_t length);
