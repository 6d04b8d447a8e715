// The AVI movie writer (every movie file kind but 56): one video stream through the platform's AVI
// file interface, compressed with the options the user chose (Microsoft Video 1 by default, a key
// frame every 7 frames). Frames come one by one through the movie front end
// (render/movie_writers.h). A write error on the way (or when the file is finished) counts like a
// frame's failure: the close beeps and deletes the file.
#pragma once

#include <cstdint>

#include "platform/toolbox/quickdraw_types.h"
#include "platform/toolbox/types.h"
#include "platform/video/avi_file.h"
#include "platform/video/compressor.h"
#include "render/movie_writers.h"

void SetAVIOptions(uint8_t pending, int16_t framesPerPicture);
bool IsAVIIdle(uint8_t movieOpen);
int16_t InitAVIWriter(uint8_t available);
void QuitAVIWriter();
void SelectAVISettings(int16_t set);
void SetAVIFrameRect(const tb::Rect* rect);
void GetAVIFrameRate(int32_t* rate);
void SetAVIFrameRate(int32_t rate);
// The compression options (read by tests; the options dialog changes them).
vfw::AVICOMPRESSOPTIONS* GetAVIOptions();
void SetAVIFrameDepthCode(int16_t depth);

int16_t OpenAVIMovie(int16_t dirRef, const char* name, int16_t depth, MovieRec* movie);
int16_t AddAVIFrame(tb::Handle picture, uint8_t ditherFlag, MovieRec* movie);
void CloseAVIMovie(MovieRec* movie);
