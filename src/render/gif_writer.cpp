/*
 * Converts a picture to a palette bitmap and encodes that as a GIF stream in memory. PictToGIFData
 * fetches the bitmap, unpacks its bottom-up packed rows into one index a byte with the top row
 * first, reorders the palette and hands both to WriteGIFFile. That function takes giflib through
 * screen, image, rows and close, in this order, collecting the output in a buffer of its own. The
 * caller's vector therefore grows only once the stream is complete.
 */
#include "render/gif_writer.h"

#include <gif_lib.h>

#include <cstring>
#include <new>

#include "platform/emulation/dib_convert.h"
#include "platform/emulation/dib_pictures.h"
#include "platform/toolbox/memory.h"
#include "platform/toolbox/pictures.h"
#include "platform/win32/dib_types.h"

namespace {

constexpr int16_t kGifCannot = -1111;
// The colour resolution written: 7, so that the screen's packed byte for 8 bits is 0xE7.
constexpr int kGifColourResolution = 7;

// giflib's output: appended to the caller's bytes.
int AppendGifBytes(GifFileType* gif, const GifByteType* bytes, int n) {
  auto* out = static_cast<std::vector<uint8_t>*>(gif->UserData);
  // The exception must not pass through giflib's C code, so lack of memory is reported as 0 bytes
  // written, which giflib treats as a write failure.
  try {
    out->insert(out->end(), bytes, bytes + n);
  } catch (const std::bad_alloc&) {
    return 0;
  }
  return n;
}

// The image rows in the order they are sent: all rows, or the four interlace passes (every eighth
// row from 0, every eighth from 4, every fourth from 2, every second from 1).
std::vector<int32_t> GifRowOrder(int32_t height, bool interlaced) {
  std::vector<int32_t> rows;
  rows.reserve(static_cast<size_t>(height));
  if (!interlaced) {
    for (int32_t y = 0; y < height; ++y) rows.push_back(y);
    return rows;
  }
  // For 5 rows the order is 0, 4, 2, 1, 3; a pass that starts at or beyond the height adds
  // nothing.
  const int32_t start[4] = {0, 4, 2, 1}, step[4] = {8, 8, 4, 2};
  for (int pass = 0; pass < 4; ++pass) {
    for (int32_t y = start[pass]; y < height; y += step[pass]) rows.push_back(y);
  }
  return rows;
}

}  // namespace

int16_t WriteGIFFile(int32_t width, int32_t height, int32_t bits, int32_t background, int32_t colours,
                     const uint8_t* table, bool interlaced, const uint8_t* pixels, int64_t rowBytes,
                     std::vector<uint8_t>* out) {
  // The colour count test also keeps the copy loop within entries, as 2^8 is 256, and rowBytes of
  // at least width keeps each row's pixels apart from the next row's.
  if (bits < 1 || bits > 8 || colours != (1 << bits) || table == nullptr || pixels == nullptr || out == nullptr ||
      width <= 0 || height <= 0 || width > 65535 || height > 65535 || rowBytes < width) {
    return kGifCannot;
  }
  std::vector<uint8_t> bytes;
  int error = 0;
  GifFileType* gif = EGifOpen(&bytes, AppendGifBytes, &error);
  if (gif == nullptr) return kGifCannot;
  // False selects the 87a signature.
  EGifSetGifVersion(gif, false);
  GifColorType entries[256];
  for (int32_t i = 0; i < colours; ++i) {
    entries[i].Red = table[3 * i];
    entries[i].Green = table[3 * i + 1];
    entries[i].Blue = table[3 * i + 2];
  }
  // giflib copies the entries into a map of its own. The screen descriptor takes another copy, so
  // this map is still ours to free below.
  ColorMapObject* map = GifMakeMapObject(colours, entries);
  bool ok = map != nullptr &&
            EGifPutScreenDesc(gif, width, height, kGifColourResolution, background, map) == GIF_OK &&
            EGifPutImageDesc(gif, 0, 0, width, height, interlaced, nullptr) == GIF_OK;
  if (ok) {
    std::vector<GifPixelType> line(static_cast<size_t>(width));
    // Keeps every index inside the colour table: with 4 bits the mask is 0x0F and a stray 0x1F is
    // sent as 0x0F.
    const uint8_t mask = static_cast<uint8_t>((1 << bits) - 1);
    // giflib only records the interlace flag and writes rows as they come, so the pass order has
    // to be made here.
    for (int32_t y : GifRowOrder(height, interlaced)) {
      const uint8_t* row = pixels + y * rowBytes;
      for (int32_t x = 0; x < width; ++x) line[static_cast<size_t>(x)] = row[x] & mask;
      if (EGifPutLine(gif, line.data(), width) != GIF_OK) {
        ok = false;
        break;
      }
    }
  }
  if (map != nullptr) GifFreeMapObject(map);
  // The close runs after a failure too, since it releases the encoder. Its result counts because
  // it writes the end of the stream.
  if (EGifCloseFile(gif, &error) != GIF_OK) ok = false;
  if (!ok) return kGifCannot;
  try {
    out->insert(out->end(), bytes.begin(), bytes.end());
  } catch (const std::bad_alloc&) {
    return kGifCannot;
  }
  return 0;
}

int16_t PictToGIFData(tb::Handle picture, int32_t* size, tb::Handle* data, int32_t depth, int32_t dither) {
  if (picture == nullptr || size == nullptr || data == nullptr) return kGifCannot;
  *size = 0;
  *data = nullptr;
  if (*picture == nullptr || tb::GetHandleSize(picture) < emu::kPictHeaderSize) return kGifCannot;
  const tb::Rect frame = (**reinterpret_cast<tb::PicHandle>(picture)).picFrame;
  const int32_t width = frame.right - frame.left, height = frame.bottom - frame.top;
  const int32_t bits = emu::DIBBitsOfDepth(depth);
  // Zero means the depth code is not known; above 8 bits there is no palette to write.
  if (bits == 0 || bits > 8) return kGifCannot;
  int32_t dibSize = 0;
  // The first call has no destination and only obtains the byte count; the second, with the same
  // arguments, fills the buffer made from it.
  if (!emu::PictToDIBitmap(picture, nullptr, nullptr, &dibSize, depth, width, height, dither, 0)) return kGifCannot;
  std::vector<uint8_t> dib, indexes, table, gifBytes;
  try {
    dib.resize(static_cast<size_t>(dibSize));
    indexes.resize(static_cast<size_t>(width) * height);
  } catch (const std::bad_alloc&) {
    return kGifCannot;
  }
  int32_t colours = 0, rowBytes = 0, offset = 0;
  if (!emu::PictToDIBitmap(picture, nullptr, dib.data(), &dibSize, depth, width, height, dither, 0) ||
      !emu::GetDIBInfo(dib.data(), &colours, nullptr, &rowBytes, &offset, nullptr, nullptr)) {
    return kGifCannot;
  }
  // One byte an index, the top row first (the bitmap's rows are bottom-up).
  for (int32_t y = 0; y < height; ++y) {
    const uint8_t* row = dib.data() + offset + static_cast<size_t>(height - 1 - y) * rowBytes;
    uint8_t* dst = indexes.data() + static_cast<size_t>(y) * width;
    for (int32_t x = 0; x < width; ++x) {
      // The leftmost pixel sits in the highest bits of a byte. With 4 bits, x = 3 gives bit 12, so
      // byte 1 is shifted by 8 - 4 - 4 = 0 and its low half taken; x = 2 takes the high half with
      // a shift of 4.
      const int64_t bit = int64_t{x} * bits;
      dst[x] = static_cast<uint8_t>((row[bit / 8] >> (8 - bits - bit % 8)) & ((1 << bits) - 1));
    }
  }
  for (int32_t i = 0; i < colours; ++i) {
    // The bitmap's palette entries are blue, green, red and a spare byte, while the GIF table
    // wants red first.
    const uint8_t* e = dib.data() + emu::kDIBInfoSize + 4 * i;
    table.insert(table.end(), {e[2], e[1], e[0]});
  }
  if (WriteGIFFile(width, height, bits, 1, colours, table.data(), true, indexes.data(), width, &gifBytes) != 0) {
    return kGifCannot;
  }
  // The outputs are set only after this block exists and is filled, so a failure leaves them at
  // null and 0.
  tb::Handle h = tb::NewHandle(static_cast<tb::Size>(gifBytes.size()));
  if (h == nullptr) return kGifCannot;
  std::memcpy(*h, gifBytes.data(), gifBytes.size());
  *data = h;
  *size = static_cast<int32_t>(gifBytes.size());
  return 0;
}
