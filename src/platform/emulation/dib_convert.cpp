/*
 * Turns a toolbox picture into a Windows bitmap held in one block: info header, colour table, then
 * the rows from the bottom up. PictToDIBitmap draws the picture into a 32-bit offscreen world and
 * hands the pixels to PixelsToPackedDIB, which reduces them to the wanted depth, with error
 * diffusion if asked. GetDIBitmap runs PictToDIBitmap twice, for the size and then for the data,
 * and builds the bitmap file head. DIBBitsOfDepth and DIBColourTable must accept the same depth
 * codes, because sizes, table and row offsets are all worked out from the two.
 */
#include "platform/emulation/dib_convert.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "platform/emulation/dib_pictures.h"
#include "platform/toolbox/color.h"
#include "platform/toolbox/gworld.h"
#include "platform/toolbox/memory.h"
#include "platform/toolbox/pictures.h"
#include "platform/toolbox/quickdraw.h"
#include "platform/win32/dib_types.h"

namespace emu {
namespace {

// Depth codes above 32 choose a grey table instead of naming a bit count: 36 is stored with 4 bits
// a pixel, 40 with 8.
constexpr int32_t kDcGrey4 = 36;
constexpr int32_t kDcGrey8 = 40;
constexpr int16_t kDcCannot = -1111;
// The most pixel bytes (at 32 bits a pixel) of a picture converted.
constexpr int64_t kDcMaxPixelBytes = int64_t{256} << 20;
// 96 pixels an inch, in pixels a metre.
constexpr int32_t kDcPixelsPerMetre = 3780;

struct DcRGB {
  uint8_t r, g, b;
};

// The 16 standard colours of the 4-bit table.
constexpr DcRGB kDcVga[16] = {{0, 0, 0},     {128, 0, 0},     {0, 128, 0},   {128, 128, 0},
                              {0, 0, 128},   {128, 0, 128},   {0, 128, 128}, {192, 192, 192},
                              {128, 128, 128}, {255, 0, 0},   {0, 255, 0},   {255, 255, 0},
                              {0, 0, 255},   {255, 0, 255},   {0, 255, 255}, {255, 255, 255}};
// The system's fixed colours: the first ten and the last ten of the default table.
constexpr DcRGB kDcFirstTen[10] = {{0, 0, 0},     {128, 0, 0},     {0, 128, 0},     {128, 128, 0},
                                   {0, 0, 128},   {128, 0, 128},   {0, 128, 128},   {192, 192, 192},
                                   {192, 220, 192}, {166, 202, 240}};
constexpr DcRGB kDcLastTen[10] = {{255, 251, 240}, {160, 160, 164}, {128, 128, 128}, {255, 0, 0},
                                  {0, 255, 0},     {255, 255, 0},   {0, 0, 255},     {255, 0, 255},
                                  {0, 255, 255},   {255, 255, 255}};
// The default table is cut into 10 fixed colours, 6 * 6 * 6 = 216 cube colours (10 to 225), 20
// greys (226 to 245) and 10 fixed colours (246 to 255).
constexpr int kDcCubeFirst = 10;
constexpr int kDcGreyFirst = 226;
constexpr int kDcLastFirst = 246;

DcRGB DcDefaultEntry(int i) {
  if (i < kDcCubeFirst) return kDcFirstTen[i];
  if (i < kDcGreyFirst) {
    const int c = i - kDcCubeFirst;
    // Red changes slowest and blue fastest, in steps of 51. Entry 100 gives c = 90, so red is 2 *
    // 51 = 102, green 15 % 6 * 51 = 153 and blue 0.
    return DcRGB{static_cast<uint8_t>(c / 36 * 51), static_cast<uint8_t>(c / 6 % 6 * 51), static_cast<uint8_t>(c % 6 * 51)};
  }
  if (i < kDcLastFirst) {
    // Runs from 12 at entry 226 to 242 at entry 245; black and white are left out because the
    // fixed colours and the cube already hold them.
    const auto v = static_cast<uint8_t>((i - kDcGreyFirst + 1) * 255 / 21);
    return DcRGB{v, v, v};
  }
  return kDcLastTen[i - kDcLastFirst];
}

// The weights add up to 100, so a grey goes through unchanged. PixelsToPackedDIB relies on this
// when it passes one grey value as all three components.
int DcGrey(int r, int g, int b) { return (r * 30 + g * 59 + b * 11) / 100; }

int DcDist(const DcRGB& c, int r, int g, int b) {
  const int dr = r - c.r, dg = g - c.g, db = b - c.b;
  return dr * dr + dg * dg + db * db;
}

// Rounds to the nearest multiple of 51: 76 gives level 1 and 77 gives level 2.
int DcCubeLevel(int v) { return std::clamp((v + 25) / 51, 0, 5); }

// The nearest entry of the default table: the nearest point of the cube (nearest per component),
// unless one of the fixed colours or greys outside the cube is nearer.
int DcNearestDefault(int r, int g, int b) {
  int best = kDcCubeFirst + DcCubeLevel(r) * 36 + DcCubeLevel(g) * 6 + DcCubeLevel(b);
  int bestDist = DcDist(DcDefaultEntry(best), r, g, b);
  auto consider = [&](int i) {
    const int d = DcDist(DcDefaultEntry(i), r, g, b);
    // A tie keeps the earlier choice, so pure red stays at cube entry 190 although entry 249 is
    // the same colour.
    if (d < bestDist) {
      best = i;
      bestDist = d;
    }
  };
  for (int i = 0; i < kDcCubeFirst; ++i) consider(i);
  for (int i = kDcGreyFirst; i < 256; ++i) consider(i);
  return best;
}

int DcNearestVga(int r, int g, int b) {
  int best = 0, bestDist = 1 << 30;
  for (int i = 0; i < 16; ++i) {
    const int d = DcDist(kDcVga[i], r, g, b);
    if (d < bestDist) {
      best = i;
      bestDist = d;
    }
  }
  return best;
}

// Writes the low byte first whatever the byte order of the host.
void DcPut16(uint8_t* p, uint32_t v) {
  p[0] = static_cast<uint8_t>(v);
  p[1] = static_cast<uint8_t>(v >> 8);
}

// Reduces the colours of one palette depth: the index of a colour, and the colour of an index (to
// find the error a choice leaves).
struct DcReducer {
  int32_t depth;
  // Room for 256 entries of four bytes in the order blue, green, red, 0, as DIBColourTable writes
  // them.
  uint8_t table[1024];
  // Zero for the direct depths, whose pixels hold the colour itself.
  int32_t colours;

  int Index(int r, int g, int b) const {
    switch (depth) {
      case 1: return DcGrey(r, g, b) >= 128 ? 1 : 0;
      case 4: return DcNearestVga(r, g, b);
      case 8: return DcNearestDefault(r, g, b);
      // The 16 greys lie 17 apart, and adding 8 rounds to the nearest: 25 gives index 1 and 26
      // gives index 2.
      case kDcGrey4: return std::clamp((DcGrey(r, g, b) + 8) / 17, 0, 15);
      default: return std::clamp(DcGrey(r, g, b), 0, 255);
    }
  }
  bool IsGrey() const { return depth == 1 || depth == kDcGrey4 || depth == kDcGrey8; }
};

// One row of 32-bit pixels in the layout of the bits a pixel (out zeroed first).
void DcDirectRow(const uint8_t* src, int32_t width, int32_t bits, uint8_t* out) {
  for (int32_t x = 0; x < width; ++x) {
    // Source pixels are four bytes with red, green and blue at offsets 1 to 3; the byte at offset
    // 0 is not used.
    const uint8_t r = src[4 * x + 1], g = src[4 * x + 2], b = src[4 * x + 3];
    switch (bits) {
      case 32:
        out[4 * x] = b;
        out[4 * x + 1] = g;
        out[4 * x + 2] = r;
        out[4 * x + 3] = 0;
        break;
      case 24:
        out[3 * x] = b;
        out[3 * x + 1] = g;
        out[3 * x + 2] = r;
        break;
      default:
        // Each component keeps its top five bits, with red highest: pure red becomes 31 << 10 =
        // 0x7C00.
        DcPut16(out + 2 * x, (uint32_t{r} >> 3) << 10 | (uint32_t{g} >> 3) << 5 | (uint32_t{b} >> 3));
        break;
    }
  }
}

// Pixels fill a byte from its high bits down. At 4 bits, pixel 3 starts at bit 12, which is byte 1
// with a shift of 0, the low half. The index is ORed in, so the row must be zeroed first and each
// pixel written once.
void DcPutIndex(uint8_t* row, int32_t x, int32_t bits, int index) {
  const int64_t bit = int64_t{x} * bits;
  row[bit / 8] |= static_cast<uint8_t>(index << (8 - bits - bit % 8));
}

}  // namespace

// Gives 0 for a depth that is not supported, which PackedDIBSize turns into a size of 0. Depth 0
// means 24 bits.
int32_t DIBBitsOfDepth(int32_t depth) {
  switch (depth) {
    case 0: return 24;
    case 1: case 4: case 8: case 16: case 24: case 32: return depth;
    case kDcGrey4: return 4;
    case kDcGrey8: return 8;
    default: return 0;
  }
}

// Returns the number of entries written, 0 for depths without a table. The buffer must have room
// for 1024 bytes, the size of the largest table.
int32_t DIBColourTable(int32_t depth, uint8_t* out) {
  int32_t n = 0;
  auto add = [&](int r, int g, int b) {
    uint8_t* e = out + 4 * n++;
    e[0] = static_cast<uint8_t>(b);
    e[1] = static_cast<uint8_t>(g);
    e[2] = static_cast<uint8_t>(r);
    e[3] = 0;
  };
  switch (depth) {
    case 1: add(0, 0, 0); add(255, 255, 255); break;
    case 4: for (const DcRGB& c : kDcVga) add(c.r, c.g, c.b); break;
    case 8:
      for (int i = 0; i < 256; ++i) {
        const DcRGB c = DcDefaultEntry(i);
        add(c.r, c.g, c.b);
      }
      break;
    case kDcGrey4: for (int i = 0; i < 16; ++i) add(i * 17, i * 17, i * 17); break;
    case kDcGrey8: for (int i = 0; i < 256; ++i) add(i, i, i); break;
    default: break;
  }
  return n;
}

tb::CTabHandle GetWindowsDefaultCTable() {
  tb::RGBColor colours[256];
  for (int i = 0; i < 256; ++i) {
    const DcRGB c = DcDefaultEntry(i);
    // Multiplying by 257 spreads a byte over the 16-bit range, so 255 becomes exactly 65535.
    colours[i] = tb::RGBColor{static_cast<uint16_t>(c.r * 257), static_cast<uint16_t>(c.g * 257),
                              static_cast<uint16_t>(c.b * 257)};
  }
  return tb::NewColorTable(colours, 256);
}

int64_t PackedDIBSize(int32_t width, int32_t height, int32_t depth) {
  const int32_t bits = DIBBitsOfDepth(depth);
  if (bits == 0 || width <= 0 || height <= 0 || width > kMaxDIBSide || height > kMaxDIBSide) return 0;
  // The limit counts four bytes a pixel whatever the depth, since the picture is first drawn at 32
  // bits.
  if (int64_t{width} * height * 4 > kDcMaxPixelBytes) return 0;
  uint8_t table[1024];
  // Rows are padded to whole groups of four bytes: 3 pixels at 24 bits need 9 bytes and take 12.
  // PixelsToPackedDIB repeats this formula, and the two must stay equal or it would write past the
  // size reported here.
  const int64_t rowBytes = (int64_t{width} * bits + 31) / 32 * 4;
  const int64_t size = kDIBInfoSize + int64_t{DIBColourTable(depth, table)} * 4 + rowBytes * height;
  return size > INT32_MAX ? 0 : size;
}

// The buffer must hold PackedDIBSize bytes for the same width, height and depth; its room is not
// checked here. The row stride is in bytes and may be larger than four times the width.
bool PixelsToPackedDIB(const uint8_t* pixels, int64_t rowStride, int32_t width, int32_t height, int32_t depth,
                       bool dither, uint8_t* dib) {
  const int64_t size = PackedDIBSize(width, height, depth);
  if (size == 0 || pixels == nullptr || dib == nullptr) return false;
  const int32_t bits = DIBBitsOfDepth(depth);
  DcReducer red{depth == 0 ? 24 : depth, {}, 0};
  red.colours = DIBColourTable(red.depth, red.table);
  const int64_t rowBytes = (int64_t{width} * bits + 31) / 32 * 4;
  // A positive height in the header tells readers that the bottom row comes first, which is why
  // both row loops below write to height - 1 - y.
  const w32::BITMAPINFOHEADER info{static_cast<uint32_t>(kDIBInfoSize), width, height, 1,
                                   static_cast<uint16_t>(bits), w32::BI_RGB,
                                   static_cast<uint32_t>(rowBytes * height), kDcPixelsPerMetre, kDcPixelsPerMetre,
                                   static_cast<uint32_t>(red.colours), 0};
  std::memcpy(dib, &info, sizeof info);
  std::memcpy(dib + kDIBInfoSize, red.table, static_cast<size_t>(red.colours) * 4);
  uint8_t* rows = dib + kDIBInfoSize + red.colours * 4;
  // Clears the padding at the row ends and gives DcPutIndex the zero bits it needs.
  std::memset(rows, 0, static_cast<size_t>(rowBytes * height));
  if (red.colours == 0) {
    for (int32_t y = 0; y < height; ++y) {
      DcDirectRow(pixels + y * rowStride, width, bits, rows + (height - 1 - y) * rowBytes);
    }
    return true;
  }
  // The error each pixel leaves goes 7/16 to its right, 3/16, 5/16 and 1/16 to the three below
  // (components in sixteenths of a level; one buffer for this row and one for the next, with a
  // pixel of margin on either side).
  const int channels = red.IsGrey() ? 1 : 3;
  std::vector<int32_t> errNow, errNext;
  if (dither) {
    errNow.assign(static_cast<size_t>(width + 2) * channels, 0);
    errNext.assign(static_cast<size_t>(width + 2) * channels, 0);
  }
  for (int32_t y = 0; y < height; ++y) {
    const uint8_t* src = pixels + y * rowStride;
    uint8_t* out = rows + (height - 1 - y) * rowBytes;
    for (int32_t x = 0; x < width; ++x) {
      int want[3] = {src[4 * x + 1], src[4 * x + 2], src[4 * x + 3]};
      // Turned to grey before the error is added, so that a single channel of error is enough for
      // the grey depths.
      if (channels == 1) want[0] = DcGrey(want[0], want[1], want[2]);
      if (dither) {
        for (int c = 0; c < channels; ++c) {
          // Slot x + 1 belongs to pixel x because of the margin. At depth 1 a grey of 100 becomes
          // black and leaves an error of 100; the next pixel gets 700 / 16 = 43, and if it is also
          // 100 it reaches 143 and becomes white.
          want[c] = std::clamp(want[c] + errNow[static_cast<size_t>(x + 1) * channels + c] / 16, 0, 255);
        }
      }
      const int index = channels == 1 ? red.Index(want[0], want[0], want[0]) : red.Index(want[0], want[1], want[2]);
      if (bits == 8) out[x] = static_cast<uint8_t>(index);
      else DcPutIndex(out, x, bits, index);
      if (dither) {
        const uint8_t* e = red.table + 4 * index;
        // Table entries start with blue, so the order is turned round to match want; in a grey
        // entry the three bytes are equal.
        const int got[3] = {channels == 1 ? e[0] : e[2], e[1], e[0]};
        for (int c = 0; c < channels; ++c) {
          const int err = want[c] - got[c];
          errNow[static_cast<size_t>(x + 2) * channels + c] += err * 7;
          errNext[static_cast<size_t>(x) * channels + c] += err * 3;
          errNext[static_cast<size_t>(x + 1) * channels + c] += err * 5;
          errNext[static_cast<size_t>(x + 2) * channels + c] += err;
        }
      }
    }
    if (dither) {
      // The errors gathered for the row below become the current ones, and the used buffer is
      // cleared to gather for the row after it.
      errNow.swap(errNext);
      std::fill(errNext.begin(), errNext.end(), 0);
    }
  }
  return true;
}

// With a null dib it only reports the size needed. Otherwise *size must hold the room in the
// buffer on entry, and it receives the bytes used on success; a failure leaves it unchanged. The
// picture is scaled to the given width and height, and the rectangle and the last argument are
// ignored.
tb::Boolean PictToDIBitmap(tb::Handle pict, const tb::Rect*, void* dib, int32_t* size, int32_t depth, int32_t width,
                           int32_t height, int32_t dither, int32_t) {
  if (pict == nullptr || *pict == nullptr || size == nullptr || tb::GetHandleSize(pict) < kPictHeaderSize) {
    return tb::kFalse;
  }
  const int64_t need = PackedDIBSize(width, height, depth);
  if (need == 0) return tb::kFalse;
  if (dib == nullptr) {
    *size = static_cast<int32_t>(need);
    return tb::kTrue;
  }
  if (*size < need) return tb::kFalse;
  const tb::Rect bounds{0, 0, static_cast<int16_t>(height), static_cast<int16_t>(width)};
  tb::GWorldPtr world = nullptr;
  if (tb::NewGWorld(&world, 32, &bounds, nullptr, nullptr, 0) != tb::noErr || world == nullptr) return tb::kFalse;
  tb::CGrafPtr savedPort = nullptr;
  tb::GDHandle savedDevice = nullptr;
  tb::GetGWorld(&savedPort, &savedDevice);
  tb::SetGWorld(world, nullptr);
  // Parts that the picture does not paint then show the background instead of whatever the new
  // world held.
  tb::EraseRect(&bounds);
  const bool drawn = tb::DrawPictureChecked(reinterpret_cast<tb::PicHandle>(pict), &bounds);
  // The caller's port comes back before the result is tested, so a failed drawing does not leave
  // the offscreen world current.
  tb::SetGWorld(savedPort, savedDevice);
  bool done = false;
  if (drawn) {
    tb::PixMapHandle pm = tb::GetGWorldPixMap(world);
    // The base address is dependable only while the pixels are locked, so the conversion is
    // finished before the unlock.
    tb::LockPixels(pm);
    const auto* base = reinterpret_cast<const uint8_t*>(tb::GetPixBaseAddr(pm));
    // The high bits of rowBytes are flags and must not enter the stride.
    const int32_t stride = (**pm).rowBytes & tb::kRowBytesMask;
    done = base != nullptr &&
           PixelsToPackedDIB(base, stride, width, height, depth, dither != 0, static_cast<uint8_t*>(dib));
    tb::UnlockPixels(pm);
  }
  tb::DisposeGWorld(world);
  if (done) *size = static_cast<int32_t>(need);
  return done ? tb::kTrue : tb::kFalse;
}

int16_t GetDIBitmap(tb::Handle pict, int32_t depth, int32_t dither, int32_t, tb::Ptr* data, int32_t* dataSize,
                    tb::Ptr* head, int32_t* headSize, int32_t) {
  // Cleared before the checks, so after any failure the caller finds null pointers and zero sizes.
  // On success both blocks belong to the caller.
  if (data != nullptr) *data = nullptr;
  if (head != nullptr) *head = nullptr;
  if (dataSize != nullptr) *dataSize = 0;
  if (headSize != nullptr) *headSize = 0;
  if (pict == nullptr || *pict == nullptr || data == nullptr || head == nullptr ||
      tb::GetHandleSize(pict) < kPictHeaderSize) {
    return kDcCannot;
  }
  const tb::Rect frame = (*reinterpret_cast<tb::PicHandle>(pict))->picFrame;
  const int32_t width = frame.right - frame.left, height = frame.bottom - frame.top;
  int32_t size = 0;
  // Besides fetching the size, this call rejects an unsupported depth and an empty frame before
  // anything is allocated.
  if (!PictToDIBitmap(pict, nullptr, nullptr, &size, depth, width, height, dither, 0)) return kDcCannot;
  tb::Ptr dib = tb::NewPtr(size);
  // Cleared memory, because bytes 6 to 9 of the head are reserved and are not written below.
  tb::Ptr fileHead = tb::NewPtrClear(14);
  if (dib == nullptr || fileHead == nullptr ||
      !PictToDIBitmap(pict, nullptr, dib, &size, depth, width, height, dither, 0)) {
    if (dib != nullptr) tb::DisposePtr(dib);
    if (fileHead != nullptr) tb::DisposePtr(fileHead);
    return kDcCannot;
  }
  int32_t pixelOffset = 0;
  GetDIBInfo(dib, nullptr, nullptr, nullptr, &pixelOffset, nullptr, nullptr);
  auto* h = reinterpret_cast<uint8_t*>(fileHead);
  h[0] = 'B';
  h[1] = 'M';
  // The offset from GetDIBInfo counts from the start of the packed block; in a file the 14 bytes
  // of the head come first, so both values grow by 14.
  const uint32_t fileSize = static_cast<uint32_t>(size) + 14, offset = static_cast<uint32_t>(pixelOffset) + 14;
  for (int i = 0; i < 4; ++i) {
    h[2 + i] = static_cast<uint8_t>(fileSize >> (8 * i));
    h[10 + i] = static_cast<uint8_t>(offset >> (8 * i));
  }
  *data = dib;
  *head = fileHead;
  if (dataSize != nullptr) *dataSize = size;
  if (headSize != nullptr) *headSize = 14;
  return 0;
}

}  // namespace emu
