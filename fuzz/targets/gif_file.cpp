// GIF pictures, read from a picture section of a library part or a picture file: the input is the
// GIF's bytes. A refused GIF gives no picture; an accepted one is a sound bitmap picture of the GIF's
// screen size.
#include <gif_lib.h>

#include <string>
#include <vector>

#include "fuzz_target.h"
#include "platform/emulation/dib_pictures.h"
#include "platform/toolbox/memory.h"
#include "render/gif_reader.h"

namespace {

// A GIF of w x h pixels of a four-colour table, written by giflib's encoder.
std::string Gif(int w, int h, bool interlace, int transparent) {
  std::string out;
  int err = 0;
  GifFileType* g = EGifOpen(&out, [](GifFileType* f, const GifByteType* b, int n) {
    static_cast<std::string*>(f->UserData)->append(reinterpret_cast<const char*>(b), static_cast<size_t>(n));
    return n;
  }, &err);
  if (g == nullptr) return out;
  const GifColorType colours[4] = {{0, 0, 0}, {255, 0, 0}, {0, 255, 0}, {0, 0, 255}};
  ColorMapObject* map = GifMakeMapObject(4, colours);
  EGifSetGifVersion(g, true);
  EGifPutScreenDesc(g, w, h, 2, 0, map);
  if (transparent >= 0) {
    GraphicsControlBlock gcb{};
    gcb.TransparentColor = transparent;
    GifByteType ext[4];
    EGifGCBToExtension(&gcb, ext);
    EGifPutExtension(g, GRAPHICS_EXT_FUNC_CODE, 4, ext);
  }
  EGifPutImageDesc(g, 0, 0, w, h, interlace, nullptr);
  std::vector<GifPixelType> line(static_cast<size_t>(w));
  for (int r = 0; r < h; ++r) {
    for (int x = 0; x < w; ++x) line[static_cast<size_t>(x)] = static_cast<GifPixelType>((x + r) % 4);
    EGifPutLine(g, line.data(), w);
  }
  EGifCloseFile(g, &err);
  GifFreeMapObject(map);
  return out;
}

}  // namespace

MX_FUZZ_TARGET(gif_file) {
  if (size > (size_t{1} << 24)) return 0;
  tb::Handle pict = nullptr;
  const int16_t r = DecodeGIFBytes(data, static_cast<int32_t>(size), &pict);
  if (r != 0) {
    if (pict != nullptr) __builtin_trap();
    return 0;
  }
  if (pict == nullptr || !emu::IsDIBPictValid(pict)) __builtin_trap();
  tb::DisposeHandle(pict);
  return 0;
}

MX_FUZZ_SEEDS(gif_file) {
  out.Add("plain", Gif(5, 3, false, -1));
  out.Add("interlaced", Gif(4, 11, true, -1));
  out.Add("transparent", Gif(3, 3, false, 2));
}
