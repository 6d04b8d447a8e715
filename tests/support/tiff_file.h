// A TIFF file of w x h pixels of 8-bit RGB, all of one colour, for the tests of pictures read from
// disk (LZW-compressed, as picture programs write them).
#pragma once

#include <tiffio.h>

#include <cstdint>
#include <string>
#include <vector>

inline bool WriteTiff(const std::string& path, uint32_t w, uint32_t h, uint8_t r, uint8_t g, uint8_t b) {
  TIFF* t = TIFFOpen(path.c_str(), "w");
  if (t == nullptr) return false;
  TIFFSetField(t, TIFFTAG_IMAGEWIDTH, w);
  TIFFSetField(t, TIFFTAG_IMAGELENGTH, h);
  TIFFSetField(t, TIFFTAG_BITSPERSAMPLE, 8);
  TIFFSetField(t, TIFFTAG_SAMPLESPERPIXEL, 3);
  TIFFSetField(t, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_RGB);
  TIFFSetField(t, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
  TIFFSetField(t, TIFFTAG_COMPRESSION, COMPRESSION_LZW);
  std::vector<uint8_t> row;
  for (uint32_t x = 0; x < w; ++x) row.insert(row.end(), {r, g, b});
  bool ok = true;
  for (uint32_t y = 0; y < h; ++y) ok = ok && TIFFWriteScanline(t, row.data(), y, 0) == 1;
  TIFFClose(t);
  return ok;
}
