// The solid fill: the fill attribute the writers name when an area is to be filled solid in its pen
// (filled markers and polygons handed to the drawing writers, fills in a program colour).
#pragma once

#include <cstdint>

// True when the fill record of size bytes (the smaller of its length field and size) is a solid fill:
// spacings in paper lengths, a spacing of 0.0001 (within 1e-6), one family of hatch lines of frequency
// 1 (within 0.0001) without dash parts, and a pattern of all ones. A record too short for what it
// says it holds is not.
bool IsSolidFillRec(const void* rec, int32_t size);

// The index of the first solid fill. When there is none, one is appended to the fills, named by item 1
// of string list 1000 (a built-in name when that item is missing), and its index returned; 0 when even
// that fails.
int16_t GetSolidFillInd();
