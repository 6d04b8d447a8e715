// The two program-wide string pools: fixed-size tables (library parts, plan-file code) name a text
// by a 32-bit byte offset into one of them instead of holding it.
//
// A pool is one handle of blocks appended back to back; each block is an int32 length L (rounded up
// to even) followed by L bytes of data, the last one a zero pad when the data's length was odd. A
// block is named by the offset of its length word. The title pool keeps document titles, the name
// pool length-prefixed names. Offsets are checked against the pool before anything is read: an
// offset that names no whole block reads as the empty string.
#pragma once

#include <cstdint>

#include "platform/toolbox/files.h"
#include "platform/toolbox/types.h"

// Appends len bytes of data as one block: the handle grows by the rounded length + 4. Returns the
// block's offset (the handle's size before), -1 when h is nil, len is negative or the handle cannot
// grow (nothing is appended then).
int32_t AppendHdlBlock(tb::Handle h, const void* data, int32_t len);
// Copies the data of the block at off into out. out gets the empty string (its first four bytes
// cleared) when the block's length is below 1, when limit is above 0 and the length is limit or
// more, or when off names no whole block of h. out holds at least 4 bytes and, with limit above 0,
// limit bytes (with limit 0, as many as the block holds). Returns the number of bytes copied.
int32_t GetHdlBlock(tb::Handle h, int32_t off, void* out, int32_t limit);

// Start-up and quit: both pools are created empty and disposed. InitStringPools answers false (and
// makes none) when memory is short.
bool InitStringPools();
void DisposeStringPools();
tb::Handle TitlePool();
tb::Handle NamePool();

// With spec, appends the document title of (a, b, spec) (title kind 28 with flag, else 22) to the
// title pool, length byte included; its offset, or -1 when nothing was appended.
int32_t AppendPoolTitle(int16_t a, int16_t b, const tb::FSSpec* spec, bool flag);
// The title-pool string at off into out (256 bytes), as a length-prefixed string or zero-terminated.
void GetPoolStr(int32_t off, unsigned char* out);
void GetPoolCStr(int32_t off, char* out);
// Appends a length-prefixed string (length byte included) to the name pool; its offset (1 or more),
// or -1. Offsets below 1 mean "no name", so a new pool first gets an empty block at offset 0.
int32_t AppendPoolPStr(const unsigned char* pstr);
// The name-pool string at off (256 bytes); the empty string for off below 1, without reading.
void GetPoolPStr(int32_t off, unsigned char* out);
