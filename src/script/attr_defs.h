// The run's inline attribute definitions as the statements use them: DEFINE, IND, and the counts that
// a macro call saves and cuts back to, so that a called script's definitions go with it.
#pragma once

#include <cstdint>

#include "platform/toolbox/types.h"

struct AttrRef;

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

// Host indexes for attribute references: a host attribute as it is, an inline definition handed to the
// host the first time it is used (the reference then keeps the host's index, as kind 2). Material,
// fill and line type indexes of script definitions reach the host negative. 0 when the index cannot
// be had (warned).
int16_t ResolveMatRef(AttrRef* ref);
int16_t ResolveFillRef(AttrRef* ref);
int16_t ResolveLineTypeRef(AttrRef* ref);
// Styles exist only inline: every use defines the style again (0 for no definition: the default style).
int16_t ResolveStyleRef(AttrRef* ref);
// An inline texture (negative number): its picture name (256 bytes), the count of its values and a new
// handle of them without the name's place. 0, or -1 for a host texture or a failure (values nil).
int16_t ResolveTextureDef(int16_t number, char* name, int32_t* count, tb::Handle* values);
// The host material of a material number given to a command: 0 the current material, positive a host
// material, negative an inline definition (handed to the host at each use).
int16_t ResolveMatNum(int16_t n);
