// The render textures of the current model (its RTXT list): the pictures that polygons carry, each
// with its size in model units and, once the renderer has read it, its pixels.
//
// Entry 1 is the model's default texture; the pictures of scripts and materials come after it, each
// picture at each size once.
#pragma once

#include <cstdint>

#include "M/store/model_store.h"
#include "platform/toolbox/files.h"
#include "platform/toolbox/types.h"

namespace m3d {

struct RtxtRec {
  int16_t status;        // kRtxt... flags
  int16_t bitsPerPixel;  // 32
  float width, height;   // in model units
  tb::FSSpec picture;    // the picture's file
  int16_t pixelWidth, pixelHeight;
  tb::Handle pixels;     // 4 bytes a pixel (mask, red, green, blue); nil until read
};
static_assert(sizeof(RtxtRec) == kTextureRecBytes, "the texture list holds RtxtRec records");

// Status flags of a texture.
constexpr int16_t kRtxtMasked = 0x0001;
constexpr int16_t kRtxtAlpha = 0x0002;
constexpr int16_t kRtxtNoPixels = 0x0020;
constexpr int16_t kRtxtKeepPixels = 0x0040;
constexpr int16_t kRtxtNotRead = 0x2000;
// The flags a texture is found by.
constexpr int16_t kRtxtMatchFlags = 0x1FFF;

// The texture services registered at start-up. defaultTexture: the default texture's size in model
// units, in pixels and its picture. pictureSize: a picture's size in pixels (0, or a failure). A nil
// entry: no default texture is known (the default entry is an empty one), pictures are measured from
// their files by the picture readers of the file layer.
struct TexProcs {
  int16_t (*defaultTexture)(float* width, float* height, int16_t* pixelWidth, int16_t* pixelHeight,
                            tb::FSSpec* picture);
  int16_t (*pictureSize)(const tb::FSSpec* picture, int16_t* pixelWidth, int16_t* pixelHeight);
  // The picture file of a texture name (the loaded libraries'); 0, or a failure.
  int16_t (*findPicture)(const char* name, tb::FSSpec* picture);
};
// Stores the services (nil: none); 0.
int16_t RegisterTexProcs(const TexProcs* procs);
// The picture of a texture name through the service: false without one or when it finds none.
bool FindTexturePicture(const char* name, tb::FSSpec* picture);

// Record i (nil outside 1..count); valid until the list next grows.
RtxtRec* GetRtxtRec(int32_t i);

// When the texture list is empty, appends the default texture (flag 0x2000): 0, or -1111 when the
// list is not empty or cannot grow.
int16_t AddDefaultRtxt();
// Appends a texture without pixels (32 bits a pixel, the flags without bit 0x8000): its index, or
// -1111.
int32_t AddRtxtRec(int16_t pixelWidth, int16_t pixelHeight, float width, float height, const tb::FSSpec* picture,
                   int16_t flags);
// The texture of the picture at this size: an entry from 2 on with the same flags (0x1FFF), the same
// picture file and sizes within 0.00001 in sum, else a new one (flags with 0x2000) measured through
// the picture-size service. The default entry is made first when the list is empty, so that the
// result is never 1. The index, or -1111 when the picture cannot be measured or the list cannot grow.
int32_t FindOrAddRtxt(int16_t status, const tb::FSSpec* picture, double width, double height);

// As FindOrAddRtxt with known pixel sizes, which must match too.
int32_t FindOrAddRtxtSized(int16_t pixelWidth, int16_t pixelHeight, double width, double height, int16_t flags,
                           const tb::FSSpec* picture);
// The pixel handle of texture index (nil outside 1..count or without pixels) and its pixel size.
tb::Handle GetRtxtPixels(int32_t index, int16_t* pixelWidth, int16_t* pixelHeight);
// Disposes the texture's pixels and stores the new flags, sizes and picture without pixels: the index,
// or -1111 for an index outside 1..count.
int32_t ResetRtxt(int32_t index, int16_t pixelWidth, float width, float height, int16_t pixelHeight,
                  const tb::FSSpec* picture, int16_t flags);
// Disposes the pixel handle of one texture (flags unchanged).
void DisposeRtxtPixels(int32_t index);
// Dispose the pixels of every texture without flag 0x40 (FreeRtxtPixels) or of every texture
// (FreeAllRtxtPixels) and mark them with flag 0x20.
void FreeRtxtPixels();
void FreeAllRtxtPixels();
// Loads the pixels of the model's textures that are not read yet through the renderer (the store's
// loadTexturePixels hook): the bytes loaded, 0 without a renderer, -1111 when a picture cannot be
// read (no texture then keeps pixels of this load).
int64_t LoadTexturePixels(bool fromFirst, bool background);
// The bytes of the pixel handles of textures without flag 0x20; the sum of width x height x 4.
int64_t GetRtxtMemory();
int64_t GetRtxtPixelBytes();

// Samplers. Pixels are 4 bytes (mask, red, green, blue), rows from the top; u and v run from 0 to 1
// from the bottom-left corner and are kept inside the picture (u = 1 is the last column, v = 1 the top
// row). A texture without readable pixels gives black and 0.
// The pixel at (u, v): its colour / 255; 255 - its mask for textures with flag 0x1 or 0x2, else 0.
int16_t SampleTexColor(int32_t index, float rgb[3], double u, double v);
// The mean over the pixels within size (a fraction of the picture) around (u, v), clipped to the
// picture; with flag 0x1 or 0x2 255 - the mean mask, else 0.
int16_t AverageTexColor(int32_t index, float rgb[3], double u, double v, double size);
// The mask bytes of the 3 x 3 pixels around (u, v), kept inside the picture, for a masked texture
// (flag 0x1) of at least 3 x 3 pixels; false otherwise.
bool GetTexMask3x3(int32_t index, uint8_t mask[9], double u, double v);
// The pixel (column, row from the top): its colour / 255 and its mask byte; -1 and black for a
// texture not read (0x2000), without pixels or without flag 0x1, or a pixel outside the picture.
int16_t GetTexPixel(int32_t index, int32_t column, int32_t row, float rgb[3]);

// The pixel size of a picture file, read by the file layer's picture readers; 0, or a failure (the
// sizes then 0).
int16_t MeasurePictureFile(const tb::FSSpec* picture, int16_t* pixelWidth, int16_t* pixelHeight);

}  // namespace m3d
