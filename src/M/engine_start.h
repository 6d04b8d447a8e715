// The 3D engine's start and quit, in the two stages of the program's start: the callbacks while the
// toolbox is set up (StartEngineProcs), the store and the engines once the preferences are read
// (StartEngine); at quit the script host's buffer goes first (EndEngineBuffers), the engines and the
// models last (EndEngine).
//
// Also the texture-picture services the engine registers: the default texture that the 3D
// environment's background picture gives, texture pictures found among the loaded libraries' picture
// files, and a picture's size in pixels.
#pragma once

#include <cstdint>

#include "platform/toolbox/files.h"

// The machine's choice for the model's arrays: held wholly in memory when its setting 49157 is 0 or
// missing (it is then stored as 0), paged to scratch files for any other value.
bool EngineArraysInMemory();

// The report procedures, the engine's attribute access, the texture services, the script host's
// output buffer and the drawing callbacks; 0 or the first negative result (the later steps not run).
int16_t StartEngineProcs();
// The model store (arrays held in memory with inMemory, else paged to scratch files) with the
// temporary arrays, the drawing-method flags, the script host's 3D mode, the script engine, the
// engine's state block, the first entry of the view-transform stack from the current view state,
// the polygon engine's working arrays and the memory reserve; 0 or the first negative result.
int16_t StartEngine(bool inMemory);
// Frees the script host's output buffer and clears its mode word.
void EndEngineBuffers();
// Ends the script engine and the drawing-method switch, then disposes every model with the table
// and the temporary arrays, and the engine's state block.
void EndEngine();

// The engine's state block (280 bytes, first word 0x8000), nil outside a run of the engine.
tb::Handle EngineStateBlock();

// The default texture: with a background picture in use in the 3D environment, the picture's frame
// in pixels (one point each) and in model units (a point is 0.0003527777 m) and its file; else 80 x 80
// pixels, 1.0 x 1.0 and an empty file. Only a plain file is read, and a picture that cannot be read
// or whose frame lies outside 1..32000 points counts as none. 0.
int16_t DefaultTexInfo(float* width, float* height, int16_t* pixelWidth, int16_t* pixelHeight, tb::FSSpec* picture);
// A picture file of the loaded libraries whose file name (or title) is name; 0, or -1111 when there is
// none or the file is no picture.
int16_t FindTexPicture(const char* name, tb::FSSpec* picture);
// The picture's frame size in pixels; 0, or -1111 when the picture cannot be had.
int16_t TexPictSize(const tb::FSSpec* picture, int16_t* pixelWidth, int16_t* pixelHeight);
