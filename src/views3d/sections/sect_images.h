// The images of a section window's virtual symbols: which extra pass an element's image takes, and
// how many drawing items an image holds (SYIM memo blocks in the 2D symbol format,
// database/sym2d_layout.h).
#pragma once

#include <cstdint>

#include "database/elem_head.h"
#include "database/record_layouts.h"

// The option of the image of the element of type at index: a wall (10), column (42) or wall of the
// second kind (45) without a gable, and a slab (15), take it. rec is the element's record; nil: read
// from the floor plan's tables (none there: true for a slab, false otherwise).
bool ElemImageOption(const ElemHead* rec, ElemTypeCode type, int32_t index);

// The drawing items (lines, arcs and circles, texts, fills, splines, pictures) of the virtual
// symbol's image, and its reference points when withRefPoints. 0 without an image, and for an image
// whose header's counts disagree with the records its block holds.
int32_t CountImagePrims(const VirtSy& rec, bool withRefPoints);
// The same over an image's bytes (header, records, end): 0 for data that are not a sound image.
int32_t CountImageDataPrims(const char* data, int32_t size, bool withRefPoints);
