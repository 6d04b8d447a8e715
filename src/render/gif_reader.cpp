/*
 * Turns a GIF, held in memory or in an open file, into a picture handle. ReadGIFFile loads the
 * whole file and passes it to DecodeGIFBytes, where giflib pulls the bytes through ReadMem. The
 * first image is painted over a white canvas of the screen's size, and MakePicture copies that
 * canvas into a bitmap behind a picture header. Nothing is kept between calls, and the output
 * handle is nulled before decoding, so a failure leaves nothing to dispose of.
 */
#include "render/gif_reader.h"

#include <gif_lib.h>

#include <algorithm>
#include <cstring>
#include <new>
#include <vector>

#include "platform/emulation/dib_pictures.h"
#include "platform/toolbox/files.h"
#include "platform/toolbox/memory.h"
#include "platform/win32/dib_types.h"

namespace {

constexpr int16_t kGifCannot = -1111;
constexpr int64_t kMaxPixelBytes = int64_t{256} << 20;
constexpr uint32_t kWhite = 0x00FFFFFF;

// The read position in the caller's bytes, which are borrowed and must stay in place until the GIF
// is closed.
struct MemInput {
  const uint8_t* at;
  size_t left;
};

// The read callback for giflib. It hands out what is left when less than n remains: with 5 bytes
// left, a request for 255 yields 5 and the next one 0. giflib takes a short count as a read error,
// which is how cut-off data is noticed.
int ReadMem(GifFileType* gif, GifByteType* buffer, int n) {
  auto* in = static_cast<MemInput*>(gif->UserData);
  if (n <= 0) return 0;
  const size_t k = std::min(static_cast<size_t>(n), in->left);
  std::memcpy(buffer, in->at, k);
  in->at += k;
  in->left -= k;
  return static_cast<int>(k);
}

// Closes the GIF on every way out of DecodeGIFBytes, including an exception; gif is null when the
// open failed.
struct GifCloser {
  GifFileType* gif;
  ~GifCloser() {
    int err = 0;
    if (gif != nullptr) DGifCloseFile(gif, &err);
  }
};

// Decodes the first image into pixels (0x00RRGGBB, rows from the top) of the screen's size.
bool DecodeFirstImage(GifFileType* gif, int32_t width, int32_t height, std::vector<uint32_t>* pixels) {
  // A pixel index is 0 to 255, so -1 matches none until a control block names a transparent
  // colour.
  int transparent = -1;
  for (;;) {
    GifRecordType type = UNDEFINED_RECORD_TYPE;
    if (DGifGetRecordType(gif, &type) != GIF_OK) return false;
    if (type == TERMINATE_RECORD_TYPE) return false;  // no image
    if (type == EXTENSION_RECORD_TYPE) {
      int code = 0;
      GifByteType* ext = nullptr;
      if (DGifGetExtension(gif, &code, &ext) != GIF_OK) return false;
      // The graphics control block: byte 1 bit 0 marks byte 4 as the transparent colour.
      if (code == GRAPHICS_EXT_FUNC_CODE && ext != nullptr && ext[0] >= 4 && (ext[1] & 1) != 0) transparent = ext[4];
      // The remaining sub-blocks have to be read up to the null end mark, or the next record type
      // would be read from the middle of the extension.
      while (ext != nullptr) {
        if (DGifGetExtensionNext(gif, &ext) != GIF_OK) return false;
      }
      continue;
    }
    if (type != IMAGE_DESC_RECORD_TYPE) return false;
    if (DGifGetImageDesc(gif) != GIF_OK) return false;
    const GifImageDesc& d = gif->Image;
    if (d.Width <= 0 || d.Height <= 0 || d.Width > 65535 || d.Height > 65535) return false;
    const ColorMapObject* map = d.ColorMap != nullptr ? d.ColorMap : gif->SColorMap;
    // An image's own table takes precedence over the screen's. With neither, colours is 0, every
    // pixel is skipped below and the null map is not dereferenced.
    const int colours = map != nullptr ? map->ColorCount : 0;
    std::vector<GifPixelType> line(static_cast<size_t>(d.Width));
    // Interlaced images come in four passes of rows.
    static const int kStart[4] = {0, 4, 2, 1};
    // For 10 rows the passes are 0 8, then 4, then 2 6, then 1 3 5 7 9.
    static const int kStep[4] = {8, 8, 4, 2};
    const int passes = d.Interlace ? 4 : 1;
    for (int pass = 0; pass < passes; ++pass) {
      const int start = d.Interlace ? kStart[pass] : 0, step = d.Interlace ? kStep[pass] : 1;
      for (int row = start; row < d.Height; row += step) {
        if (DGifGetLine(gif, line.data(), d.Width) != GIF_OK) return false;
        const int64_t y = int64_t{d.Top} + row;
        // A row outside the screen is dropped only after it has been read, because the compressed
        // rows can be decoded only in sequence.
        if (y < 0 || y >= height) continue;
        for (int x = 0; x < d.Width; ++x) {
          const int64_t px = int64_t{d.Left} + x;
          const int c = line[static_cast<size_t>(x)];
          if (px < 0 || px >= width || c == transparent || c >= colours) continue;
          const GifColorType& rgb = map->Colors[c];
          (*pixels)[static_cast<size_t>(y * width + px)] =
              (uint32_t{rgb.Red} << 16) | (uint32_t{rgb.Green} << 8) | uint32_t{rgb.Blue};
        }
      }
    }
    return true;
  }
}

tb::Handle MakePicture(int32_t width, int32_t height, const std::vector<uint32_t>& pixels) {
  const int64_t pixelBytes = int64_t{width} * height * 4;
  // The cleared block supplies the 0 in each pixel's fourth byte, which the loop below does not
  // write. Rows of 4-byte pixels need no padding.
  tb::Handle h = tb::NewHandleClear(static_cast<tb::Size>(emu::kDIBPictValue + pixelBytes));
  if (h == nullptr) return nullptr;
  const w32::BITMAPINFOHEADER info{40, width, height, 1, 32, w32::BI_RGB, static_cast<uint32_t>(pixelBytes), 0, 0, 0, 0};
  std::memcpy(*h + emu::kPictHeaderSize, &info, sizeof info);
  // The bitmap's rows run from the bottom up; each pixel is blue, green, red, 0.
  auto* out = reinterpret_cast<uint8_t*>(*h + emu::kDIBPictValue);
  for (int32_t y = 0; y < height; ++y) {
    const uint32_t* src = &pixels[static_cast<size_t>(y) * static_cast<size_t>(width)];
    uint8_t* dst = out + static_cast<int64_t>(height - 1 - y) * width * 4;
    for (int32_t x = 0; x < width; ++x) {
      dst[4 * x] = static_cast<uint8_t>(src[x]);
      dst[4 * x + 1] = static_cast<uint8_t>(src[x] >> 8);
      dst[4 * x + 2] = static_cast<uint8_t>(src[x] >> 16);
    }
  }
  // The header is filled in last and the finished picture checked as a whole; if either step fails
  // the block is disposed of here, as the caller gets only null.
  if (!emu::SetDIBPictureHeader(h, emu::kDIBPictValue) || !emu::IsDIBPictValid(h)) {
    tb::DisposeHandle(h);
    return nullptr;
  }
  return h;
}

}  // namespace

int16_t DecodeGIFBytes(const void* bytes, int32_t size, tb::Handle* picture) {
  if (picture == nullptr) return tb::paramErr;
  *picture = nullptr;
  if (bytes == nullptr || size < 13) return kGifCannot;
  MemInput in{static_cast<const uint8_t*>(bytes), static_cast<size_t>(size)};
  int err = 0;
  // Declared after in, so it is destroyed first and the input still exists while giflib closes.
  GifCloser gif{DGifOpen(&in, ReadMem, &err)};
  if (gif.gif == nullptr) return kGifCannot;
  const int32_t w = gif.gif->SWidth, h = gif.gif->SHeight;
  // Both limits are needed: sides of 32767 pass the side test but would take about 4 GB, while
  // 8192 x 8192 x 4 is exactly 256 MB and still passes.
  if (w <= 0 || h <= 0 || w > emu::kMaxDIBSide || h > emu::kMaxDIBSide || int64_t{w} * h * 4 > kMaxPixelBytes) {
    return kGifCannot;
  }
  std::vector<uint32_t> pixels;
  // The block also covers the line buffer that DecodeFirstImage allocates. MakePicture can stay
  // outside, since it reports lack of memory with a null handle.
  try {
    pixels.assign(static_cast<size_t>(w) * static_cast<size_t>(h), kWhite);
    if (!DecodeFirstImage(gif.gif, w, h, &pixels)) return kGifCannot;
  } catch (const std::bad_alloc&) {
    return kGifCannot;
  }
  *picture = MakePicture(w, h, pixels);
  return *picture != nullptr ? 0 : kGifCannot;
}

int16_t ReadGIFFile(int16_t refNum, tb::Handle* picture) {
  if (picture == nullptr) return tb::paramErr;
  *picture = nullptr;
  int32_t length = 0;
  tb::OSErr err = tb::GetEOF(refNum, &length);
  if (err != tb::noErr) return err;
  if (length < 13 || int64_t{length} > kMaxPixelBytes) return kGifCannot;
  if ((err = tb::SetFPos(refNum, tb::fsFromStart, 0)) != tb::noErr) return err;
  std::vector<uint8_t> bytes;
  try {
    bytes.resize(static_cast<size_t>(length));
  } catch (const std::bad_alloc&) {
    return kGifCannot;
  }
  int32_t count = length;
  if ((err = tb::FSRead(refNum, &count, bytes.data())) != tb::noErr) return err;
  // A read that succeeds but delivers fewer bytes is refused, so the decoder does not see the
  // zero-filled rest of the buffer.
  if (count != length) return kGifCannot;
  return DecodeGIFBytes(bytes.data(), length, picture);
}
