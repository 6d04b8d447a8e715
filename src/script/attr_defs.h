// The run's inline attribute definitions as the statements use them: DEFINE, IND, and the counts that
// a macro call saves and cuts back to, so that a called script's definitions go with it.
#pragma once

#include <cstdint>

#include "platform/toolbox/types.h"

// DEFINE: name, the second text of STYLE and TEXTURE, n values in a handle of doubles (the first value
// reserved for STYLE and TEXTURE). 0, or -1 when the statement fails.
int16_t DefineAttr(int16_t kind, const char* name, const char* text, int32_t n, tb::Handle values);
// IND: a script definition gives its negative number, a host attribute its index, 0 when unknown.
// 0, or -1 for a kind outside 1..5.
int16_t FindAttrIndex(int16_t kind, const char* name, int32_t* out);
int16_t TruncDefinitions(int16_t kind, int32_t n);
int16_t GetDefCount(int16_t kind, int32_t* out);
// Looks a called part or picture up by name: 0 when found (source filled), else the warning of its
// problem with the name and a positive result (the caller skips the call).
int16_t CheckMacroName(const char* name, void* source);
