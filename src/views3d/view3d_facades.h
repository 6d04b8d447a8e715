// The 3D views' side of the script host's entry facades (scripthost/entry_facades.h): the image
// rectangle and size of the 3D window state, the projection through the 3D view engine's entry and
// the image size of an output.
#pragma once

#include <cstdint>

// The image size the last output of the current view was given (0, 0 before any).
void GetOutputImageSize(int16_t* width, int16_t* height);
// Fills the script host's hooks (at the program's start).
void InstallView3DFacades();
