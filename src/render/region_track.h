// The region track of a panorama strip movie: for every frame an 8-bit picture in the "smc " coding
// in which each region a movie add-on names is painted in its own colour index (its code's low
// byte) and everything else in index 0, coded in bands of 4 rows as runs of 4 x 4 blocks.
//
// A coded frame is a 4-byte header (0xA0 plus bits 24-27 of the chunk size, then the size's low
// three bytes big-endian; the size counts the header) and per band the runs: 1 to 16 blocks as
// 0x5F + n and the colour, 17 to 256 blocks as 0x70, n - 1 and the colour. The opcode's count byte
// holds at most 256 blocks, so longer runs are split.
#pragma once

#include <cstdint>

#include "platform/toolbox/types.h"

// A region as the add-on gives it: pixels of the strip (all frames one below the other).
struct RegionRect {
  int16_t top, left, bottom, right, code;
};
static_assert(sizeof(RegionRect) == 10);

// The most regions a strip takes.
constexpr int32_t kMaxRegionRects = 32767;

// The regions made fit for coding: each coordinate clamped to the strip (0..width, 0..height),
// left and top not past right and bottom, then moved to the nearest multiple of 4 ((x + 2) / 4 x 4).
void SnapRegionRects(RegionRect* regions, int32_t count, int32_t width, int32_t height);
// Orders regions by top, ascending (a stable order among equal tops).
bool CompareRegionTop(const RegionRect& a, const RegionRect& b);

// Codes the region track of frameCount frames of height height / frameCount over width pixels. The
// regions are sorted by top in place. On success *data holds the coded frames back to back and
// *table two int32 per frame (offset from the start of the data, size); 0. -1111 (both handles
// null) for a count outside 1..32767 regions, no frames, a size below one block or no memory.
int16_t EncodeRegionTrack(int32_t width, int32_t height, int16_t frameCount, int32_t regionCount, RegionRect* regions,
                          tb::Handle* data, tb::Handle* table);
