// The QuickTime-format movie writer (file kind 56): each frame compressed by the platform's
// compression manager (Cinepak by default), the samples appended to one leading "mdat" atom whose
// size is patched at the end, the sample tables kept in memory and written as the "moov" atom when
// the movie closes. Frames come one by one through the movie front end (render/movie_writers.h), or
// all at once from a strip of frames one below the other (the panorama movies), which may add a
// region track.
//
// Sizes and offsets in the file are 32-bit: a movie whose data would pass what the file layer can
// address (2^31 - 1 bytes) fails like a write error. Any failure clears isOpen of the movie record;
// the close then beeps and deletes the partial file instead of writing the header.
#pragma once

#include <cstdint>

#include "platform/toolbox/quickdraw_types.h"
#include "platform/toolbox/types.h"
#include "platform/video/compressor.h"
#include "render/movie_writers.h"

void SetQTOptions(uint8_t pending, int16_t framesPerPicture);
bool IsQTIdle(uint8_t movieOpen);
void SelectQTSettings(int16_t set);
int16_t InitQTWriter(uint8_t available);
void QuitQTWriter();
void SetQTFrameRect(const tb::Rect* rect);
void GetQTFrameRate(int32_t* rate);
void SetQTFrameRate(int32_t rate);
int16_t SetQTKeyFrames(uint8_t on);
// The current settings record (read by tests and the strip movie).
const vfw::COMPVARS* GetQTSettings();
// The compression settings dialog of the current set (the key frame interval; the compressor is
// Cinepak, the one the movie header names): true on OK, the set changed; false on Cancel.
bool QTSettingsDialog();
// The depth code frames are taken at (GetDIBitmap's), set by the front end from the recording depth.
void SetQTFrameDepthCode(int16_t depth);

int16_t OpenQTMovie(int16_t dirRef, const char* name, MovieRec* movie);
int16_t AddQTFrame(tb::Handle picture, uint8_t ditherFlag, MovieRec* movie);
void CloseQTMovie(MovieRec* movie);
// Writes a whole movie from a 32-bit strip: frameCount frames of frameRect's size, frameStep rows
// apart, into the file reference (created, not open). With regionData (and its table of
// {offset, size} pairs per frame, little-endian as the caller keeps them) a second, region track.
int16_t WriteQTStripMovie(int16_t file, tb::PixMapHandle strip, const void* regionData, int32_t regionDataSize,
                          const int32_t* regionTable, const tb::Rect* frameRect, int16_t frameStep,
                          int16_t frameCount, MovieRec* movie);
int16_t CheckQTStripMovie(int32_t value);

// Writes the "mdat" size and the "moov" atom of the current movie (with a region track when
// region is set).
void WriteQTHeader(bool region);
