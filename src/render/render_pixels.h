// The photo-renderer's pixels: colour samples (three floats, 1.0 full intensity, brighter values
// allowed) averaged over the oversampled grid into the output band's 32-bit high-range pixel code,
// and the tone mapping that turns coded pixels into displayable 8-bit colours.
//
// A coded pixel is four bytes: flags (bit 0 rendered; bits 5-6, 3-4 and 1-2 the integer parts 0..3 of
// red, green and blue; bit 7 clear), then red, green and blue: the fraction x 255 of a component above
// 1.0, else the component x 255. A component's 10-bit level is integer part x 256 + its byte (255 is
// 1.0). An unrendered pixel holds a plain background colour. After tone mapping byte 0 is an alpha
// value and bytes 1 to 3 plain colours.
//
// The exposure word (the render settings' outCode): tone mode in the low two bits (0 counts as 2),
// exposure level above them, clamped to 105..1023 (1022: mode 2, level 255, no scaling).
#pragma once

#include <cstdint>

#include "platform/toolbox/quickdraw_types.h"

constexpr uint8_t kPixelRendered = 0x01;
constexpr uint8_t kPixelIntBits = 0x7E;

void EncodeRenderPixel(uint8_t out[4], float red, float green, float blue);
// A component's 10-bit level (0 for channel outside 0..2).
int32_t PixelLevel(const uint8_t pixel[4], int channel);

// ---- The sample accumulator (only with oversample above 1) ----
// Passes a negative result in through; with oversample 1 keeps none and gives 0; else one record per
// column 0..lastColumn (error 7/100 reported and -1111 when memory is short). The oversample factor
// is the current render settings', brought into 1..4.
int16_t NewSampleAccum(int32_t lastColumn, int16_t resultIn);
void DisposeSampleAccum();
int16_t SampleOversample();
int16_t SamplesPerPixel();
// One sample: with oversampling added to the accumulator of column sampleColumn / oversample,
// otherwise encoded into the band pixel (sampleColumn, baseRow + sampleRow). Marks the band written.
void PutRenderSample(int32_t sampleColumn, int32_t baseRow, int32_t sampleRow, const float colour[3]);
// Averages every column up to lastColumn that received samples into the band pixel of pixelRow;
// missing samples take the colour already in the band pixel. The records are cleared.
void FlushSampleAccum(int32_t lastColumn, int32_t pixelRow);
// The colour bytes of the band pixel under a sample, divided by 255 (flags ignored); false, colour
// untouched, outside the band.
bool GetBackgroundSample(int32_t sampleColumn, int32_t baseRow, int32_t rowOffset, float colour[3]);

// ---- The output band's pixels (picture rows; the band holds rows top..bottom - 1) ----
int16_t GetBandPixel(int32_t column, int32_t row, uint8_t pixel[4]);  // -1111 outside
void SetBandPixel(int32_t column, int32_t row, const uint8_t pixel[4]);  // ignored outside

// ---- Tone mapping ----
// The largest scaled 10-bit level among rendered pixels (of those with integer parts only when the
// exposure level is 255); 255 for an exposure word of 0 or less, never below 255.
int16_t PeakLevel(int16_t exposure, const uint8_t* pixels, int64_t byteCount);
// Tone-maps byteCount bytes of coded pixels in place. clip may be nil (mode 1 then works as mode 2).
// With useBkgAlpha, unrendered pixels take the alpha of the background texture at their place.
void ToneMapPixels(int16_t exposure, const uint16_t* clip, uint8_t* pixels, int64_t byteCount, int16_t peak,
                   int32_t rowBytes, bool useBkgAlpha);
// byteCount bytes from the map's base: on the first call of a picture the peak is measured into
// *peak and the image palette rebuilt from the map; later calls use *peak as it is. Always 0.
int16_t ToneMapRows(tb::PixMapHandle map, int64_t byteCount, int16_t exposure, const uint16_t* clip, bool firstCall,
                    int16_t* peak, bool useBkgAlpha);
// The whole band: peak measured, palette rebuilt. 0 (-1111 without a band).
int16_t ToneMapBand(tb::PixMapHandle band, int16_t exposure, const uint16_t* clip, bool useBkgAlpha);

// ---- The material preview's own pixel map ----
// A width x height map filled with the ground colour; pixels written as plain colours (a component
// at or above 1.0 is 255, else x 255 truncated; flag byte 0); at the end tone-mapped with the default
// exposure word, turned into a picture and drawn into the current port at (0, 0), and disposed.
void OpenPreviewBuf(int16_t width, int16_t height);
void PutPreviewPixel(int32_t column, int32_t row, const float colour[3]);
void ClosePreviewBuf();
// Disposes the preview's map without drawing it.
void ClosePreviewMap();
