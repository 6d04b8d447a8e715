// PNG output through libpng.
#include "platform/backend/png_dump.h"

#include <png.h>

#include <csetjmp>
#include <cstdio>
#include <vector>

#include "platform/backend/framebuffer.h"
#include "platform/toolbox/quickdraw_pixels.h"

namespace tb {
namespace {

// Only trivially destructible locals live here, since libpng reports errors by longjmp.
bool WriteRows(FILE* f, uint32_t width, uint32_t height, png_bytep* rows) {
  // The null handlers select libpng's default error handling, which ends in the longjmp caught
  // below.
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  if (png == nullptr) return false;
  png_infop info = png_create_info_struct(png);
  if (info == nullptr) {
    png_destroy_write_struct(&png, nullptr);
    return false;
  }
  // The first pass returns 0 and goes on; an error in a later libpng call comes back here with a
  // nonzero value. The jump point must be set before those calls, and png and info must not be
  // reassigned after it, or their values would be indeterminate here.
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    return false;
  }
  png_init_io(png, f);
  png_set_IHDR(png, info, width, height, 8, PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
               PNG_FILTER_TYPE_DEFAULT);
  png_write_info(png, info);
  png_write_image(png, rows);
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
  return true;
}

}  // namespace

bool WritePixMapPNG(const BitMap* map, const char* path) {
  qdraw::PixView v;
  if (path == nullptr || !qdraw::ViewOfBitMap(map, &v)) return false;
  const int32_t w = v.bounds.right - v.bounds.left, h = v.bounds.bottom - v.bounds.top;
  // Three bytes per pixel with no row padding: 640 by 480 takes 921600 bytes. The buffer must not
  // be resized later, since rows points into it.
  std::vector<uint8_t> pixels(static_cast<size_t>(w) * static_cast<size_t>(h) * 3);
  std::vector<png_bytep> rows(static_cast<size_t>(h));
  RGBColor colors[256];
  const int32_t n = qdraw::MapColors(v, colors);
  for (int32_t y = 0; y < h; ++y) {
    uint8_t* out = pixels.data() + static_cast<size_t>(y) * static_cast<size_t>(w) * 3;
    rows[static_cast<size_t>(y)] = out;
    for (int32_t x = 0; x < w; ++x) {
      const uint32_t pixel = qdraw::GetPixel(v, x, y);
      // Black stays for an indexed pixel whose value is not below the color count n.
      RGBColor c{0, 0, 0};
      if (v.direct) {
        c = qdraw::PixelToRGB(v, pixel);
      } else if (static_cast<int64_t>(pixel) < n) {
        c = colors[pixel];
      }
      // Keeps the high byte of each 16-bit component, so 0x8000 becomes 128.
      out[3 * x] = static_cast<uint8_t>(c.red >> 8);
      out[3 * x + 1] = static_cast<uint8_t>(c.green >> 8);
      out[3 * x + 2] = static_cast<uint8_t>(c.blue >> 8);
    }
  }
  FILE* f = std::fopen(path, "wb");
  if (f == nullptr) return false;
  const bool ok = WriteRows(f, static_cast<uint32_t>(w), static_cast<uint32_t>(h), rows.data());
  // Closing flushes buffered data, so a write error may show up only here; the file is closed even
  // when WriteRows failed.
  const bool closed = std::fclose(f) == 0;
  // Leaves no partial PNG behind.
  if (!ok || !closed) std::remove(path);
  return ok && closed;
}

bool WriteScreenPNG(const char* path) {
  PixMapHandle pm = GetScreenPixMap();
  if (pm == nullptr) return false;
  return WritePixMapPNG(reinterpret_cast<const BitMap*>(*pm), path);
}

}  // namespace tb
