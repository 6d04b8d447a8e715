// The names of the library parts that a part's scripts call by a constant name, as the compiler
// collects them into the macro-name table of the compiled code. A call whose name is computed while
// the script runs cannot be known beforehand and is not listed.
#pragma once

#include <cstdint>

#include "platform/toolbox/types.h"
#include "script/host_env.h"

// Compiles every script of the part (the part's parameters declared) and gathers the called names:
// *names receives a new handle of length-prefixed names packed one after another (each name once
// per script that calls it; nil when none is called). flag is unused. 0, or -1111 when the part's
// scripts cannot be had (*names nil).
int16_t GetCalledPartNames(const QZLSource* part, tb::Handle* names, int16_t flag);

// The names of a macro-name table of compiled code (code: used bytes of a compiled block). False for
// a block whose header or table does not lie inside it.
bool ReadCalledNames(const char* code, int32_t used, tb::Handle* names);
