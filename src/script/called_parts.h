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

// The part as the script sources know it: the spec itself, else the stored part of the file's title.
bool ResolvePartSource(const QZLSource* part, QZLSource* out);
// Compiles the part's script of one kind (its parameters declared) and appends the names of the
// code's macro-name table to *macros and of its picture-name table to *pictures (either may be nil).
// 0; 1 when the part has no such script; -1111 when it does not compile or memory runs out.
int16_t CollectScriptNames(const QZLSource* part, int16_t kind, const void* params, int32_t paramLen, bool store,
                           tb::Handle* macros, tb::Handle* pictures);
// Appends a length-prefixed name to *names (made when nil). False without memory.
bool AppendPartName(tb::Handle* names, const char* text, uint8_t n);
