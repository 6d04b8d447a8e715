// The frame-series file: the frames of an animation run as bitmap records in one file, written
// frame by frame so that after every frame the file is complete for the frames so far.
//
// Layout (little-endian, no padding): the ten characters "BMSWinPlay"; the frame count (int16);
// a table of N int32 offsets, N = last - first + 1 the frames the run plans (entry i the offset of
// frame i + 1's record; after k < N frames entries 0 to k are set, entry k where the next record
// goes); the records back to back, each the head block and the data block of a frame (a bitmap
// file's header and its packed bitmap).
#pragma once

#include <cstdint>

// Writes frame `frame` of the run first..last to the file reference *fileRef (created empty by the
// caller; opened and closed here on each call). 0, a memory error (-1 when there is none), -1111 for
// a run of N outside 1..32767, a frame outside the run or records past 2^31 bytes, or a file
// error. A failure on the first frame deletes the file (*fileRef 0 then).
int16_t WriteFrameSeries(int16_t* fileRef, int16_t frame, int16_t first, int16_t last, const void* data,
                         int32_t dataSize, const void* head, int32_t headSize);
