// Conversion of the 2D symbol data of older library part files into the current record stream
// (database/sym2d_layout.h, version 14). Three older forms exist: files below version 11 keep the
// symbol as a header and separate arrays with single-precision coordinates; data of versions 11 and
// 12 is a record stream of floats; data of version 13 a stream of doubles whose fills keep their
// contour ends as 16-bit numbers.
//
// Older data come from other people's files: every count, size and offset is checked against the
// data before it is used. Damaged data leave the handle as it was and give kOldSym2DDamaged.
#pragma once

#include <cstdint>

#include "geom/geom_types.h"
#include "platform/toolbox/types.h"

constexpr int16_t kOldSym2DDamaged = -1;

// Rewrites the handle in place into the current form. fileVersion is the part file's header
// version: below 11 the data is the array form; otherwise the data version byte (offset 5) decides,
// and data of version 14 or above is left alone. Data too short for its form becomes the empty
// symbol (the header alone). 0; -1003 for a nil handle; -108 when memory fails; kOldSym2DDamaged for
// counts, sizes or offsets that do not fit the data. On failure the handle keeps its old contents;
// its lock state is kept in every case.
int16_t Convert2DData(tb::Handle data, int16_t fileVersion);

// The bounding box an array-form header (files below version 5 keep the only sound box there): the
// four floats at 12 .. 24. Data shorter than 50 bytes give a box of zeros.
void GetOld2DDataBox(tb::Handle data, Box* boxOut);
