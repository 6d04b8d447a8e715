// Byte order of the variable-size data: the blocks of the record heap and the 3D data block.
//
// Both come from files and are untrusted: every count and offset found in a block is checked against
// the block's length before the array it declares is touched, and a block that does not fit is refused
// with -1 (partly swapped; the caller treats the data as damaged).
#pragma once

#include <cstdint>

#include "platform/toolbox/types.h"

// Swaps the payload of one record-heap block of the given kind (1 POLY .. 12 GRIN) lying at dataOffset
// in the heap handle, length bytes, read from a file of the other order. 0 on success; -1 when the
// block lies outside the handle, the kind is unknown, or its counts and offsets do not fit its length.
// CONN blocks are left as they are. The heap handle is locked while it works.
int16_t SwapMemoBlock(tb::Handle heap, int32_t dataOffset, int16_t kind, int32_t length);

// One library-part parameter record of an ADDP block, with bytesLeft bytes from its start to the end of
// the parameter area: its length (swapped first) must cover the 16 fixed bytes and lie within the bytes
// left, else -1. The name and, for text values (type 12), the text after it are translated.
int16_t SwapAddParRec(char* rec, int32_t bytesLeft, int32_t* length);

// The 3D data block: from the other order into the own (In), or from the own order into the order of
// a platform (Out). -1 for a version other than 4001 and 4008 to 4012, a damaged variable area, or a
// walk that passes the length.
int16_t SwapSectRecIn(char* block, int32_t length);
int16_t SwapSectRecOut(char* block, int32_t length, int16_t platform);

// After a plan of the other order was read: the characters of the TEXT block of every live Word record,
// translated through the table of the Word's font. -1 when the heap, its index or the Word table is
// missing, or a Word refers to a block that is not a TEXT block (a Word without a block, index 0, is
// passed over).
int16_t TranslateWordTexts();
