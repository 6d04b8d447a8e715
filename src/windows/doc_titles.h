// Document titles of the window system, as the string pools ask for them.
//
// A small stand-in for the window records' titles: the title of a document is the name of its file
// (the FSSpec's name), whatever the title kind; the window system will add the kinds' own
// decorations.
#pragma once

#include <cstdint>

#include "platform/toolbox/files.h"
#include "platform/toolbox/types.h"

// Title kinds the string pools use.
constexpr int16_t kDocTitleKindPlain = 22;
constexpr int16_t kDocTitleKindFlagged = 28;

// Fills out (a 256-byte length-prefixed string) with the title of kind titleKind of the document
// named by spec; an empty string without spec.
void GetDocTitle(int16_t titleKind, int16_t a, int16_t b, const tb::FSSpec* spec, unsigned char* out);
