// The images of a section window's virtual symbols: which extra pass an element's image takes, and
// how many drawing items an image holds (SYIM memo blocks in the 2D symbol format,
// database/sym2d_layout.h).
#pragma once

#include <cstdint>

#include "database/elem_head.h"
#include "database/record_layouts.h"
#include "platform/toolbox/types.h"

// The option of the image of the element of type at index (its reference points at the image's
// corners too): a wall (10), column (42) or wall of the second kind (45) without a gable, a window
// (11) or door (12) with bit 0 of its flag word, and a slab (15), take it. rec is the element's
// record; nil: read from the floor plan's tables (none there: true for a slab, false otherwise).
bool ElemImageOption(const ElemHead* rec, ElemTypeCode type, int32_t index);

// The drawing items (lines, arcs and circles, texts, fills, splines, pictures) of the virtual
// symbol's image, and its reference points when withRefPoints. 0 without an image, and for an image
// whose header's counts disagree with the records its block holds.
int32_t CountImagePrims(const VirtSy& rec, bool withRefPoints);
// The same over an image's bytes (header, records, end): 0 for data that are not a sound image.
int32_t CountImageDataPrims(const char* data, int32_t size, bool withRefPoints);

// ---- The images as plain elements (a copy out of a section window) ----

// The drawing items (no reference points) of every live virtual symbol's image (all), or of the
// symbols the current VirtSy mark array marks (0 without one).
int32_t CountSelImagePrims(bool all);
// The images of the marked live virtual symbols as plain elements of the current database (their
// drawing items, no reference points, moved by the symbol's position, on its layer), each element's
// type code and index appended to list (pairs of int32) while it has room: a symbol whose items do
// not fit is passed over. The number of list slots filled, two per element.
int32_t ExplodeVirtSyImages(tb::Handle list);
// Before a copy: the marked virtual symbols' images made plain elements (*list names them; nil when
// there were none), which are marked and put on the current story; the VirtSy marks are cleared.
// Nothing without a VirtSy mark array or marked symbol.
void ExplodeSelVirtSy(tb::Handle* list);
// After the copy: the listed elements are freed and the list disposed (nil afterwards).
void FreeExplodedElems(tb::Handle* list);
