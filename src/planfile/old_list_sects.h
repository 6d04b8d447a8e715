// The list sections of plans below version 4562: the variable-size data of elements (polygons,
// texts, library part parameters, roof level nets, pictures) kept in lists of data blocks with an
// index that points into them, one entry per owning element. Every indexed entry becomes a memo block
// of the current memo heap, at the memo index base + i where base is the memo count before the list;
// the list's memo base (old_ref_passes.h) is set to that count so that the memo pass can add it to the
// list numbers the elements hold.
//
// A section body: int32 n (entries 1 .. n), int32 spare, then one sized list per data kind and the
// index list (each an int32 length and that many bytes). The body is read whole and every count,
// length, offset and block size is checked against it: the index holds its n entries, an offset names
// data inside its list with the 8-byte block header before it, a block's size (its header's second
// int32, header included) is at least 8 (26 for a picture) and ends inside the list.
#pragma once

#include <cstdint>

#include "platform/toolbox/types.h"

// True for a list section id: 24, 127, 128, 129, 249 and 333 to 337.
bool IsOldListSect(int16_t id);
// Reads the body of a list section (its head read, length bytes follow). macFile: the file's
// writer is of the Macintosh byte order (its section 249 is skipped). 0; -1 for a damaged list; -108
// without memory; 1 when the memo indexes cannot be reserved or a memo block cannot be written (the
// list's memo base is then the failure mark); the stream's error.
int16_t ReadOldListSect(int16_t id, int32_t length, bool macFile);

// Single reals to doubles in place, the handle doubled; int16 values to int32 in place. -108 when
// the handle cannot grow.
int16_t WidenReals(tb::Handle h);
int16_t WidenShorts(tb::Handle h);
// Parameter entries (6 bytes: letter at 1, single real at 2; or 16 bytes: letter at 1, double at 8)
// to 24-byte parameter records; entries whose letter is not 'A' to 'Z' are dropped. -108 when the
// handle cannot be resized.
int16_t ConvOldParams6(tb::Handle h);
int16_t ConvOldParams16(tb::Handle h);
