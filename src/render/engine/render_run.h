// The render run: one photo-rendered picture of the current 3D model (or one frame of a series)
// from the render settings, through the scene set-up and the scanline pass into the picture output,
// with the render report around it.
#pragma once

#include <cstdint>

// frame equal to firstFrame starts a series (and its report), equal to lastFrame ends it; a single
// picture passes one number three times. 0, -1111 on a failure, -2222 when the user interrupted the
// scanline pass (the render window is then not brought forward).
int16_t RenderPicture(int16_t frame, int16_t firstFrame, int16_t lastFrame);
// After a picture pass: the scene's working arrays and shading records released; the status passed
// through.
int16_t FinishRenderPass(int16_t status);
