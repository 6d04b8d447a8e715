// File names made from titles (a library part's title, a block's name): one component of a path.
#pragma once

#include <cstdint>

// The file name for a title and a file kind into out (32 bytes): characters a file name may not
// hold (controls, / \ : * ? " < > |) are dropped, "CON", "LPT" and "PRN" (any case) get "_BLK"
// appended, the name is shortened so that it and the kind's extension take at most 31 characters,
// and the extension is appended. False (out empty) when no name is left, or it is "." or "..".
bool MakeKindFileName(const char* title, int16_t fileKind, char* out);
