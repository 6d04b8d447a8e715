// FLC animations (the published FLIC format in its FLC form, header magic 0xAF12) written one frame
// a call from packed bitmaps of 1, 4 or 8 bits a pixel. After every call the file is a complete,
// playable animation: the 128-byte header, the frames so far and a ring frame that leads from the
// last frame back to the first. The first and the previous frame are kept between calls in the
// scratch file "FLCTemp.tmp" (a 32-bit size s, the first frame's bitmap of s bytes, the previous
// frame's bitmap); both files are read back on each call and checked before use (another program
// may have changed them).
//
// The frame coding: the palette chunk COLOR_256 (type 4) of the entries that changed, the
// whole-frame chunk BYTE_RUN (type 15) and the difference chunk DELTA_FLC (type 7); a frame takes
// the difference chunk unless it is larger than width x height + 6 bytes.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/toolbox/types.h"

// The most frames an animation holds (the ring frame not counted), and the largest side.
constexpr int32_t kMaxFLCFrames = 3999;
constexpr int32_t kMaxFLCSide = 16383;

// Writes frame `frame` of the run first..last: the frame with the first number starts the movie
// (replacing a file of that name), the one with the last number ends the run and removes the
// scratch file. name: a length-prefixed name. False, with the scratch file deleted and the movie
// keeping the frames it had, for a bitmap that is not uncompressed 1, 4 or 8 bits bottom-up, a side
// above 16383, a frame of another size or depth than the previous one, the 4000th frame, a movie or
// scratch file that does not hold what this writer left in it, and any file error.
bool WriteFLCMovie(tb::ConstStringPtr name, int16_t movieVol, int32_t movieDir, int16_t scratchVol,
                   int32_t scratchDir, const void* dib, int32_t dibSize, int16_t frame, int16_t first,
                   int16_t last);

// The coders, on rows of one byte a pixel (top row first), for the writer and its tests. Each
// appends a whole sub-chunk (its 6-byte header, the count word for types 4 and 7) to out, or
// nothing when there is no change to code; the result is whether it wrote one.
// Palettes are 4-byte entries (blue, green, red, reserved).
bool WriteColorChunk(const std::vector<uint8_t>& previous, int32_t previousEntries, const std::vector<uint8_t>& current,
                      int32_t currentEntries, std::vector<uint8_t>* out);
bool WriteBRunChunk(const uint8_t* pixels, int32_t width, int32_t height, std::vector<uint8_t>* out);
bool WriteDeltaChunk(const uint8_t* previous, const uint8_t* current, int32_t width, int32_t height,
                     std::vector<uint8_t>* out);
// A frame's pixel chunk by kind: 0 the difference chunk, or the byte-run chunk when that is larger
// than width x height + 6 bytes; 7 the difference chunk; 15 or 16 the byte-run chunk; any other
// kind writes nothing. True (the coders do not fail on rows in memory).
bool WriteFLCFrameData(int16_t kind, const uint8_t* previous, const uint8_t* current, int32_t width, int32_t height,
                       std::vector<uint8_t>* out);
