/*
 * Reads, makes and draws packed device-independent bitmaps, alone or inside a picture handle. A
 * bitmap's header is first turned into one checked set of sizes and offsets, and the calls that
 * touch pixels or table go on from that set rather than from the raw header. For drawing, a
 * converter turns stored rows into 32-bit screen pixels, which go straight into the port's memory,
 * through CopyBits in tiles, or through CopyBits in one piece. In the other direction, port pixels
 * are copied out as a bottom-up 32-bit bitmap and given a picture header. The drawing calls work
 * on the current port, set its two colours for CopyBits and put them back afterwards.
 */
#include "platform/emulation/dib_pictures.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "platform/toolbox/color.h"
#include "platform/toolbox/copybits.h"
#include "platform/toolbox/gworld.h"
#include "platform/toolbox/pictures.h"
#include "platform/toolbox/memory.h"
#include "platform/toolbox/quickdraw.h"
#include "platform/toolbox/quickdraw_draw.h"

namespace emu {
namespace {

using w32::BITMAPINFOHEADER;

// What ReadLayout derives from a header. The sizes and offsets are positive and fit 32 bits, so
// code holding a filled Layout can multiply rowBytes by height without overflow. For compressed
// rows, stored differs from that product.
struct Layout {
  BITMAPINFOHEADER info;
  int32_t width;
  int32_t height;   // rows, positive
  bool topDown;
  int32_t colors;
  int32_t rowBytes;
  int32_t pixelOffset;
  int32_t stored;
};

// Needs 40 readable bytes at header, since it has no length to check against; ReadSound and
// ReadPict make sure of them first. The header is copied out, so it may lie at any address. *out
// is written only on success.
bool ReadLayout(const void* header, Layout* out) {
  if (header == nullptr) return false;
  Layout l{};
  std::memcpy(&l.info, header, sizeof l.info);
  const BITMAPINFOHEADER& b = l.info;
  if (b.biSize != static_cast<uint32_t>(kDIBInfoSize) || b.biPlanes != 1) return false;
  const int32_t bits = b.biBitCount;
  if (bits != 1 && bits != 4 && bits != 8 && bits != 16 && bits != 24 && bits != 32) return false;
  switch (b.biCompression) {
    case w32::BI_RGB: break;
    case w32::BI_RLE8: if (bits != 8) return false; break;
    case w32::BI_RLE4: if (bits != 4) return false; break;
    case w32::BI_BITFIELDS: if (bits != 16 && bits != 32) return false; break;
    default: return false;
  }
  const bool rle = b.biCompression == w32::BI_RLE8 || b.biCompression == w32::BI_RLE4;
  // The lower bound on the height also keeps the negation below from overflowing, which the
  // smallest 32-bit integer would do.
  if (b.biWidth <= 0 || b.biWidth > kMaxDIBSide || b.biHeight == 0 || b.biHeight < -kMaxDIBSide ||
      b.biHeight > kMaxDIBSide) {
    return false;
  }
  // Run-length rows are accepted only bottom-up.
  if (b.biHeight < 0 && rle) return false;
  l.width = b.biWidth;
  l.height = b.biHeight < 0 ? -b.biHeight : b.biHeight;
  l.topDown = b.biHeight < 0;
  // Holds for the direct depths too, where the table is optional. It keeps the count small enough
  // for the cast and for the table size: at most 256 colours and 3 masks, 1036 bytes.
  if (b.biClrUsed > 256) return false;
  if (bits <= 8) {
    if (b.biClrUsed > (1u << bits)) return false;
    // A count of 0 stands for the full table of the depth, so an 8-bit bitmap with 0 has 256
    // entries.
    l.colors = b.biClrUsed != 0 ? static_cast<int32_t>(b.biClrUsed) : (1 << bits);
  } else {
    // The three masks take the room of three entries, so a 16-bit bitmap with masks and no colours
    // has its pixels at 40 + 12 = 52.
    l.colors = static_cast<int32_t>(b.biClrUsed) + (b.biCompression == w32::BI_BITFIELDS ? 3 : 0);
  }
  // Rounds the row up to whole 32-bit words: 5 pixels of 24 bits are 120 bits, (120 + 31) / 32 = 4
  // words, 16 bytes for 15 bytes of colour.
  const int64_t row = (int64_t{l.width} * bits + 31) / 32 * 4;
  const int64_t full = row * l.height;
  l.pixelOffset = kDIBInfoSize + l.colors * 4;
  // Compared in 64 bits before anything is narrowed: the largest sides at 32 bits a pixel come to
  // about 4.3 thousand million bytes. Compressed bitmaps must pass as well, because GetDIBInfo
  // reports their uncompressed size in 32 bits.
  if (full > INT32_MAX - l.pixelOffset) return false;
  l.rowBytes = static_cast<int32_t>(row);
  if (rle) {
    // The length of compressed rows cannot be worked out from width and height, so the header has
    // to state it.
    if (b.biSizeImage == 0 || b.biSizeImage > static_cast<uint32_t>(INT32_MAX - l.pixelOffset)) return false;
    l.stored = static_cast<int32_t>(b.biSizeImage);
  } else {
    l.stored = static_cast<int32_t>(full);
  }
  *out = l;
  return true;
}

// The length is tested before ReadLayout touches the header, and the end of the pixels is summed
// in 64 bits. A 2 x 2 bitmap of 24 bits has rows of 8 bytes and needs 40 + 16 = 56 bytes.
bool ReadSound(const void* dib, int64_t available, Layout* out) {
  if (dib == nullptr || available < kDIBInfoSize || !ReadLayout(dib, out)) return false;
  return int64_t{out->pixelOffset} + out->stored <= available;
}

// The handle must hold at least both headers, 64 bytes, before any field is read. The fields are
// copied out because they need not be aligned.
bool ReadPict(tb::Handle pict, Layout* out) {
  if (pict == nullptr || *pict == nullptr) return false;
  const int64_t size = tb::GetHandleSize(pict);
  if (size < kPictHeaderSize + kDIBInfoSize) return false;
  int32_t picSize = 0;
  int16_t kind = 0;
  std::memcpy(&picSize, *pict, 4);
  std::memcpy(&kind, *pict + 18, 2);
  // The size word may be smaller than the handle; the bitmap itself is measured against the
  // handle's real size.
  if (kind != 0 || picSize < 0 || picSize > size) return false;
  return ReadSound(*pict + kPictHeaderSize, size - kPictHeaderSize, out);
}

// 32-bit bitmap pixels (blue, green, red, pad) to screen pixels (pad, red, green, blue): the bytes of
// each pixel reversed and the pad cleared. Whole vectors at a time: this is the hot path of drawing a
// picture of the screen's size, which should cost little more than copying its pixels.
using U32x4 = uint32_t __attribute__((vector_size(16)));
using U32x8 = uint32_t __attribute__((vector_size(32)));
using U32x16 = uint32_t __attribute__((vector_size(64)));

// V sets how many pixels are converted at once; p and out need no alignment, since vectors are
// loaded and stored with memcpy. The caller must know that the processor has instructions for the
// width of V.
template <typename V>
inline void SwapVectors(const uint8_t* p, uint32_t* out, int32_t count) {
  constexpr int32_t kLanes = sizeof(V) / 4;
  int32_t i = 0;
  for (; i + kLanes <= count; i += kLanes) {
    // Only a hint, 2048 bytes ahead; a prefetch past the end of the pixels does not fault.
    __builtin_prefetch(p + 4 * static_cast<size_t>(i) + 2048);
    V v;
    std::memcpy(&v, p + 4 * static_cast<size_t>(i), sizeof v);
    // Each lane swaps on its own: 0xFF112233 gives 0x33000000, 0x00220000 and 0x00001100, together
    // 0x33221100. The pad byte falls out because no mask picks it up.
    const V o = ((v & 0xFF) << 24) | ((v & 0xFF00) << 8) | ((v >> 8) & 0xFF00);
    std::memcpy(out + i, &o, sizeof o);
  }
  // The pixels that fill no whole vector, with the same result: 19 pixels in lanes of 16 leave 3
  // for this loop.
  for (; i < count; ++i) {
    uint32_t v;
    std::memcpy(&v, p + 4 * static_cast<size_t>(i), 4);
    out[i] = __builtin_bswap32(v) & 0xFFFFFF00u;
  }
}

void SwapPixelsBase(const uint8_t* p, uint32_t* out, int32_t count) { SwapVectors<U32x4>(p, out, count); }

#if defined(__x86_64__) || defined(__i386__)
// The attribute lets this one function use the wider instructions while the rest of the code keeps
// the build's baseline. It may run only after ChooseSwap has found the feature.
__attribute__((target("avx2"))) void SwapPixelsWide(const uint8_t* p, uint32_t* out, int32_t count) {
  SwapVectors<U32x8>(p, out, count);
}
__attribute__((target("avx512f"))) void SwapPixelsWidest(const uint8_t* p, uint32_t* out, int32_t count) {
  SwapVectors<U32x16>(p, out, count);
}
#endif

using SwapProc = void (*)(const uint8_t*, uint32_t*, int32_t);

// Tests the widest form first, because processors with the 512-bit instructions also report the
// 256-bit ones.
SwapProc ChooseSwap() {
#if defined(__x86_64__) || defined(__i386__)
  if (__builtin_cpu_supports("avx512f")) return SwapPixelsWidest;
  if (__builtin_cpu_supports("avx2")) return SwapPixelsWide;
#endif
  return SwapPixelsBase;
}

void SwapPixels(const uint8_t* p, uint32_t* out, int32_t count) {
  // The processor is asked once, on the first call; later calls reuse the answer.
  static const SwapProc proc = ChooseSwap();
  // A load whose address bits below 4096 match those of the store just made waits for it: when the
  // bitmap lies just above the destination so, the pixels go through a small buffer.
  const auto distance = (reinterpret_cast<uintptr_t>(p) - reinterpret_cast<uintptr_t>(out)) & 4095;
  // With p 16 bytes past a multiple of 4096 from out, distance is 16 and the buffer is used. A
  // distance of 0 or above 64 is converted directly.
  if (distance == 0 || distance > 64) {
    proc(p, out, count);
    return;
  }
  uint32_t buffer[256];
  for (int32_t i = 0; i < count; i += 256) {
    const int32_t n = std::min<int32_t>(256, count - i);
    proc(p + 4 * static_cast<size_t>(i), buffer, n);
    std::memcpy(out + i, buffer, 4 * static_cast<size_t>(n));
  }
}

uint32_t Load16LE(const uint8_t* p) { return uint32_t{p[0]} | (uint32_t{p[1]} << 8); }
// Copies the bytes instead of casting the pointer, since a packed bitmap's rows and masks can
// start at any address.
uint32_t Load32LE(const uint8_t* p) {
  uint32_t v;
  std::memcpy(&v, p, 4);
  return v;
}

// Converts bitmap pixels to 32-bit screen pixels (bytes pad, red, green, blue, read as a little-endian
// word: blue << 24 | green << 16 | red << 8).
struct Converter {
  // Points at the caller's Layout and, below, into the caller's bitmap; both must outlive the
  // converter. Init must have returned true before Row, Pixel or Run is called.
  const Layout* l;
  const uint8_t* pixels;
  uint32_t palette[256];
  int32_t paletteCount = 0;
  enum class Form { indexed, rgb555, rgb565, rgb24, rgb32 } form = Form::rgb32;

  // Components are 0 to 255: red 0x11, green 0x22 and blue 0x33 give 0x33221100.
  static uint32_t Screen(uint32_t r, uint32_t g, uint32_t b) { return (r << 8) | (g << 16) | (b << 24); }

  // Turns down run-length bitmaps, which ReadLayout accepts: such a bitmap can count as sound and
  // still not be drawn.
  bool Init(const uint8_t* dib, const Layout& layout) {
    l = &layout;
    pixels = dib + layout.pixelOffset;
    const uint8_t* table = dib + kDIBInfoSize;
    const uint32_t bits = layout.info.biBitCount;
    if (layout.info.biCompression != w32::BI_RGB && layout.info.biCompression != w32::BI_BITFIELDS) return false;
    if (bits <= 8) {
      form = Form::indexed;
      paletteCount = layout.colors;
      for (int32_t i = 0; i < 256; ++i) {
        // The clamp keeps q inside the table, which has at least one entry. Indexes past a short
        // table come out black, so a pixel value can never read outside palette.
        const uint8_t* q = table + 4 * std::min(i, paletteCount - 1);
        palette[i] = i < paletteCount ? Screen(q[2], q[1], q[0]) : 0;
      }
      return true;
    }
    if (layout.info.biCompression == w32::BI_BITFIELDS) {
      const uint32_t r = Load32LE(table), g = Load32LE(table + 4), b = Load32LE(table + 8);
      // Only these three mask layouts have a conversion; other masks make Init fail. Reading the
      // masks is within bounds, as ReadLayout counted them in the table.
      if (bits == 16 && r == 0x7C00 && g == 0x03E0 && b == 0x001F) form = Form::rgb555;
      else if (bits == 16 && r == 0xF800 && g == 0x07E0 && b == 0x001F) form = Form::rgb565;
      else if (bits == 32 && r == 0xFF0000 && g == 0xFF00 && b == 0xFF) form = Form::rgb32;
      else return false;
      return true;
    }
    // Without masks, 16-bit pixels have 5 bits a component and the top bit unused.
    form = bits == 16 ? Form::rgb555 : (bits == 24 ? Form::rgb24 : Form::rgb32);
    return true;
  }

  // y counts from the top of the image and must be within its height. In a bottom-up bitmap of 10
  // rows, y 0 is stored row 9.
  const uint8_t* Row(int32_t y) const {
    const int32_t stored = l->topDown ? y : l->height - 1 - y;
    return pixels + static_cast<size_t>(stored) * l->rowBytes;
  }

  uint32_t Pixel(const uint8_t* row, int32_t x) const {
    switch (form) {
      case Form::indexed: {
        const int32_t bits = l->info.biBitCount;
        const int32_t bit = x * bits;
        // The leftmost pixel sits in the highest bits. At 4 bits a pixel, x 3 starts at bit 12:
        // byte 1, shift 8 - 4 - 4 = 0, the low half.
        const uint32_t index = (row[bit >> 3] >> (8 - bits - (bit & 7))) & ((1u << bits) - 1);
        return palette[index];
      }
      case Form::rgb555: {
        const uint32_t v = Load16LE(row + 2 * x);
        const uint32_t r = (v >> 10) & 31, g = (v >> 5) & 31, b = v & 31;
        // Repeats the top bits below the others so that the range is filled: 31 becomes 248 | 7 =
        // 255 and 16 becomes 128 | 4 = 132.
        return Screen((r << 3) | (r >> 2), (g << 3) | (g >> 2), (b << 3) | (b >> 2));
      }
      case Form::rgb565: {
        const uint32_t v = Load16LE(row + 2 * x);
        const uint32_t r = (v >> 11) & 31, g = (v >> 5) & 63, b = v & 31;
        // Green has 6 bits here, so only its top two are repeated: 63 becomes 252 | 3 = 255.
        return Screen((r << 3) | (r >> 2), (g << 2) | (g >> 4), (b << 3) | (b >> 2));
      }
      case Form::rgb24: {
        const uint8_t* p = row + 3 * x;
        return Screen(p[2], p[1], p[0]);
      }
      case Form::rgb32:
      default: return __builtin_bswap32(Load32LE(row + 4 * x)) & 0xFFFFFF00u;
    }
  }

  // count pixels from source column first, unscaled.
  void Run(const uint8_t* row, int32_t first, int32_t count, uint32_t* out) const {
    // The 32-bit form skips the switch for each pixel and takes the vector path.
    if (form == Form::rgb32) {
      SwapPixels(row + 4 * static_cast<size_t>(first), out, count);
      return;
    }
    for (int32_t i = 0; i < count; ++i) out[i] = Pixel(row, first + i);
  }
};

// The source pixel under the centre of destination pixel i of n, for a source of m pixels (the rule
// CopyBits scales by).
int32_t SourceOf(int64_t i, int64_t n, int64_t m) { return static_cast<int32_t>((2 * i + 1) * m / (2 * n)); }

// With the widest tile the buffer is 32 x 2048 pixels of 4 bytes, 256 KB, however large the
// destination.
constexpr int32_t kTileRows = 32;
constexpr int32_t kTileCols = 2048;  // rows of a 32-bit pixel map hold at most 16383 bytes
// 4095 pixels are 16380 bytes, the widest whole row under the 16383-byte limit.
constexpr int32_t kWholeMaxCols = 4095;
// Bounds the temporary copy in DrawPackedDIBWhole to 64 MB.
constexpr int64_t kWholeMaxPixels = int64_t{1} << 24;

// The colour of a screen pixel as the converter makes it.
tb::RGBColor ScreenToRGB(uint32_t v) {
  // Multiplying by 257 repeats the byte in both halves, so 0x80 becomes 0x8080 and 0xFF becomes
  // 0xFFFF.
  return tb::RGBColor{static_cast<uint16_t>(((v >> 8) & 0xFF) * 257), static_cast<uint16_t>(((v >> 16) & 0xFF) * 257),
                      static_cast<uint16_t>(((v >> 24) & 0xFF) * 257)};
}

// Draws the converted pixels scaled onto dst in the mode (below).
bool DrawDIBPixels(const Converter& conv, const Layout& l, const tb::Rect& dstRect, int16_t mode);

}  // namespace

tb::Boolean GetDIBInfo(const void* header, int32_t* colors, int32_t* colorTableBytes, int32_t* rowBytes,
                       int32_t* pixelOffset, int32_t* storedSize, int32_t* fullSize) {
  Layout l;
  if (!ReadLayout(header, &l)) return tb::kFalse;
  if (colors != nullptr) *colors = l.colors;
  if (colorTableBytes != nullptr) *colorTableBytes = l.colors * 4;
  if (rowBytes != nullptr) *rowBytes = l.rowBytes;
  if (pixelOffset != nullptr) *pixelOffset = l.pixelOffset;
  if (storedSize != nullptr) *storedSize = l.stored;
  if (fullSize != nullptr) *fullSize = l.rowBytes * l.height;
  return tb::kTrue;
}

tb::Boolean SetDIBPictureHeader(tb::Handle pict, int32_t value) {
  if (pict == nullptr || *pict == nullptr) return tb::kFalse;
  const int32_t size = tb::GetHandleSize(pict);
  Layout l;
  // Both checks come before the first write, so a refused handle keeps its header.
  if (size < kPictHeaderSize + kDIBInfoSize || !ReadLayout(*pict + kPictHeaderSize, &l)) return tb::kFalse;
  char* p = *pict;
  // Clearing also sets the kind at byte 18 to 0, which ReadPict requires.
  std::memset(p, 0, kPictHeaderSize);
  std::memcpy(p, &size, 4);
  // Rectangle order is top, left, bottom, right, hence height before width.
  const int16_t frame[4] = {0, 0, static_cast<int16_t>(l.height), static_cast<int16_t>(l.width)};
  std::memcpy(p + 4, frame, sizeof frame);
  std::memcpy(p + 20, &value, 4);
  return tb::kTrue;
}

// Meant to be called twice: with a nil dib for the size, then with a buffer of that size.
int32_t PixRectToDIB32(tb::PixMapHandle pm, const tb::Rect* rect, void* dib) {
  if (pm == nullptr || *pm == nullptr || rect == nullptr || (*pm)->baseAddr == nullptr || (*pm)->pixelSize != 32) {
    return 0;
  }
  const tb::Rect& b = (*pm)->bounds;
  const tb::Rect r{std::max(rect->top, b.top), std::max(rect->left, b.left), std::min(rect->bottom, b.bottom),
                   std::min(rect->right, b.right)};
  if (r.right <= r.left || r.bottom <= r.top) return 0;
  const int32_t w = r.right - r.left;
  const int32_t h = r.bottom - r.top;
  const int64_t bytes = int64_t{kDIBInfoSize} + int64_t{w} * h * 4;
  // Leaves room for the picture header, so PixMapToDIBPict can add its 24 bytes without overflow.
  if (bytes + kPictHeaderSize > INT32_MAX) return 0;
  if (dib == nullptr) return static_cast<int32_t>(bytes);
  const BITMAPINFOHEADER info{static_cast<uint32_t>(kDIBInfoSize), w, h, 1, 32, w32::BI_RGB,
                              static_cast<uint32_t>(w * h * 4), 0, 0, 0, 0};
  std::memcpy(dib, &info, sizeof info);
  // The high bits of rowBytes are flags, not length.
  const int32_t rowBytes = (*pm)->rowBytes & tb::kRowBytesMask;
  const auto* base = reinterpret_cast<const uint8_t*>((*pm)->baseAddr);
  auto* out = static_cast<uint8_t*>(dib) + kDIBInfoSize;
  for (int32_t y = 0; y < h; ++y) {
    // Rows go bottom-up: the bitmap's first row is the rectangle's last.
    const uint8_t* src = base + static_cast<size_t>(r.bottom - 1 - y - b.top) * rowBytes + (r.left - b.left) * 4;
    uint8_t* dst = out + static_cast<size_t>(y) * w * 4;
    for (int32_t x = 0; x < w; ++x) {
      // The map's bytes are pad, red, green, blue; reading them backwards gives the bitmap's blue,
      // green, red, and the pad is written as 0.
      dst[4 * x + 0] = src[4 * x + 3];
      dst[4 * x + 1] = src[4 * x + 2];
      dst[4 * x + 2] = src[4 * x + 1];
      dst[4 * x + 3] = 0;
    }
  }
  return static_cast<int32_t>(bytes);
}

tb::Handle PixMapToDIBPict(tb::PixMapHandle pm, const tb::Rect* rect, int32_t value, int32_t) {
  const int32_t bytes = PixRectToDIB32(pm, rect, nullptr);
  if (bytes == 0) return nullptr;
  tb::Handle pict = tb::NewHandleClear(static_cast<tb::Size>(bytes + kPictHeaderSize));
  if (pict == nullptr) return nullptr;
  // The bitmap must be in place before the next call, which reads its header to fill in the frame.
  PixRectToDIB32(pm, rect, *pict + kPictHeaderSize);
  SetDIBPictureHeader(pict, value);
  return pict;
}

// True for sound run-length bitmaps as well, although the drawing calls refuse them.
bool IsPackedDIBSound(const void* dib, int64_t available) {
  Layout l;
  return ReadSound(dib, available, &l);
}

bool IsDIBPictValid(tb::Handle pict) {
  Layout l;
  return ReadPict(pict, &l);
}

bool GetDIBPictFrame(tb::Handle pict, tb::Rect* frame) {
  Layout l;
  if (frame == nullptr || !ReadPict(pict, &l)) return false;
  *frame = tb::Rect{0, 0, static_cast<int16_t>(l.height), static_cast<int16_t>(l.width)};
  return true;
}

bool DrawPackedDIB(const void* dib, int64_t available, const tb::Rect* dst) {
  return DrawPackedDIBMode(dib, available, dst, tb::srcCopy);
}

bool DrawPackedDIBMode(const void* dib, int64_t available, const tb::Rect* dst, int16_t mode) {
  Layout l;
  Converter conv;
  tb::GrafPtr port = tb::qd.thePort;
  if (dst == nullptr || port == nullptr || !ReadSound(dib, available, &l) ||
      !conv.Init(static_cast<const uint8_t*>(dib), l)) {
    return false;
  }
  const int64_t dw = int64_t{dst->right} - dst->left, dh = int64_t{dst->bottom} - dst->top;
  // An empty destination counts as drawn, and nothing is recorded for it.
  if (dw <= 0 || dh <= 0) return true;
  // A picture being recorded takes the bitmap as it is, whatever part of it shows; the drawing below
  // is not recorded again.
  const bool recording = port->picSave != nullptr && tb::qdraw::IsRecordingPict(port);
  if (recording) {
    // Recorded before the pause, which would otherwise apply to this record too. The pause spans
    // only the one drawing call, whose result is kept so that recording resumes even when it is
    // false.
    tb::qdraw::RecordPictDIB(port, dib, available, *dst, mode);
    tb::qdraw::PausePictRecording(port, true);
  }
  const bool drawn = DrawDIBPixels(conv, l, *dst, mode);
  if (recording) tb::qdraw::PausePictRecording(port, false);
  return drawn;
}

bool DrawPackedDIBWhole(const void* dib, int64_t available, const tb::Rect* dst) {
  Layout l;
  Converter conv;
  tb::GrafPtr port = tb::qd.thePort;
  if (dst == nullptr || port == nullptr || !ReadSound(dib, available, &l) ||
      !conv.Init(static_cast<const uint8_t*>(dib), l)) {
    return false;
  }
  const bool recording = port->picSave != nullptr && tb::qdraw::IsRecordingPict(port);
  const int64_t pixels = int64_t{l.width} * l.height;
  // A recording port also goes this way, because DrawPackedDIBMode is where the bitmap is
  // recorded.
  if (recording || l.width > kWholeMaxCols || l.height > 32767 || pixels > kWholeMaxPixels) {
    return DrawPackedDIBMode(dib, available, dst, tb::srcCopy);
  }
  const int64_t dw = int64_t{dst->right} - dst->left, dh = int64_t{dst->bottom} - dst->top;
  if (dw <= 0 || dh <= 0 || l.width <= 0 || l.height <= 0) return true;
  std::vector<uint32_t> all(static_cast<size_t>(pixels));
  // Row undoes the stored order, so the copy is top row first with no padding between rows.
  for (int32_t y = 0; y < l.height; ++y) conv.Run(conv.Row(y), 0, l.width, all.data() + static_cast<size_t>(y) * l.width);
  tb::PixMap pm{};
  pm.baseAddr = reinterpret_cast<tb::Ptr>(all.data());
  // The flag marks the structure as a pixel map, which CopyBits needs to know since it is handed
  // over as a plain BitMap pointer.
  pm.rowBytes = static_cast<int16_t>((l.width * 4) | tb::kPixMapFlag);
  pm.bounds = tb::Rect{0, 0, static_cast<int16_t>(l.height), static_cast<int16_t>(l.width)};
  pm.pixelType = 16;
  pm.pixelSize = 32;
  pm.cmpCount = 3;
  pm.cmpSize = 8;
  // 72 dots an inch as a 16.16 fixed-point number.
  pm.hRes = pm.vRes = 72 << 16;
  tb::RGBColor fore, back;
  tb::GetForeColor(&fore);
  tb::GetBackColor(&back);
  // CopyBits colours what it copies with the port's colours; black on white leaves the pixels
  // unchanged.
  tb::RGBColor ink{0, 0, 0}, paper{0xFFFF, 0xFFFF, 0xFFFF};
  if (conv.form == Converter::Form::indexed && l.info.biBitCount == 1) {
    ink = ScreenToRGB(conv.palette[1]);
    paper = ScreenToRGB(conv.palette[0]);
  }
  tb::RGBForeColor(&ink);
  tb::RGBBackColor(&paper);
  const tb::BitMap* dstBits = tb::GetPortBitMapForCopyBits(reinterpret_cast<tb::CGrafPtr>(port));
  tb::CopyBits(reinterpret_cast<const tb::BitMap*>(&pm), dstBits, &pm.bounds, dst, tb::srcCopy, nullptr);
  tb::RGBForeColor(&fore);
  tb::RGBBackColor(&back);
  return true;
}

namespace {

bool DrawDIBPixels(const Converter& conv, const Layout& l, const tb::Rect& dstRect, int16_t mode) {
  tb::GrafPtr port = tb::qd.thePort;
  const tb::Rect* dst = &dstRect;
  const int64_t dw = int64_t{dst->right} - dst->left, dh = int64_t{dst->bottom} - dst->top;
  // Only what can show: the destination within the port's rectangle.
  const tb::Rect& pr = port->portRect;
  // The work follows what the port can show, not the size of dst, so a hugely enlarged bitmap
  // costs no more than the port's area.
  const int32_t top = std::max(dst->top, pr.top), bottom = std::min(dst->bottom, pr.bottom);
  const int32_t left = std::max(dst->left, pr.left), right = std::min(dst->right, pr.right);
  if (top >= bottom || left >= right) return true;
  const bool unscaled = dw == l.width && dh == l.height;
  std::vector<int32_t> columns;
  if (!unscaled) {
    columns.resize(static_cast<size_t>(right - left));
    // Worked out once for all rows. Two source pixels over four columns give (1, 3, 5, 7) x 2 / 8,
    // so sources 0, 0, 1, 1.
    for (int32_t x = left; x < right; ++x) columns[static_cast<size_t>(x - left)] = SourceOf(x - dst->left, dw, l.width);
  }
  // Straight into the port's own 32-bit pixels when nothing stands between: the bits bottleneck not
  // replaced, no scaling, 32-bit pixels on both sides. The same pixels as through CopyBits.
  const bool ownBits = port->grafProcs == nullptr || port->grafProcs->bitsProc == nullptr;
  if (unscaled && ownBits && mode == tb::srcCopy && conv.form == Converter::Form::rgb32) {
    tb::qdraw::DrawTarget t;
    if (!tb::qdraw::BeginDraw(port, &t)) return true;  // nothing visible
    // At another depth control falls through to the tiles, where CopyBits converts the colours.
    if (t.view.depth == 32) {
      // This path bypasses CopyBits, so the clipping has to be done here: only spans inside both
      // the clip and the visible part of dst are written.
      const tb::qdraw::SpanSet region = tb::qdraw::SectRectSpans(t.clip, tb::qdraw::IRect{top, left, bottom, right});
      for (const tb::qdraw::Band& b : region.bands) {
        const int32_t* spans = region.Spans(b);
        for (int32_t y = b.top; y < b.bottom; ++y) {
          const uint8_t* row = conv.Row(y - dst->top);
          auto* out = reinterpret_cast<uint32_t*>(t.view.base + static_cast<size_t>(y - t.view.bounds.top) * t.view.rowBytes);
          for (int32_t k = 0; k < b.count; ++k) {
            // Spans are pairs of a start and an end column, the end not included.
            const int32_t x0 = spans[2 * k], x1 = spans[2 * k + 1];
            conv.Run(row, x0 - dst->left, x1 - x0, out + (x0 - t.view.bounds.left));
          }
        }
      }
      return true;
    }
  }
  const int32_t tileCols = std::min(right - left, kTileCols);
  std::vector<uint32_t> tile(static_cast<size_t>(tileCols) * kTileRows);
  tb::PixMap pm{};
  pm.baseAddr = reinterpret_cast<tb::Ptr>(tile.data());
  pm.pixelType = 16;
  pm.pixelSize = 32;
  pm.cmpCount = 3;
  pm.cmpSize = 8;
  pm.hRes = pm.vRes = 72 << 16;

  tb::RGBColor fore, back;
  tb::GetForeColor(&fore);
  tb::GetBackColor(&back);
  tb::RGBColor ink{0, 0, 0}, paper{0xFFFF, 0xFFFF, 0xFFFF};
  if (conv.form == Converter::Form::indexed && l.info.biBitCount == 1) {
    // A one-bit bitmap's two colours are the background and foreground it was drawn with.
    ink = ScreenToRGB(conv.palette[1]);
    paper = ScreenToRGB(conv.palette[0]);
  }
  tb::RGBForeColor(&ink);
  tb::RGBBackColor(&paper);
  const tb::BitMap* dstBits = tb::GetPortBitMapForCopyBits(reinterpret_cast<tb::CGrafPtr>(port));
  for (int32_t y0 = top; y0 < bottom; y0 += kTileRows) {
    const int32_t rows = std::min(kTileRows, bottom - y0);
    // 5000 columns go as tiles of 2048, 2048 and 904.
    for (int32_t x0 = left; x0 < right; x0 += tileCols) {
      const int32_t cols = std::min(tileCols, right - x0);
      for (int32_t r = 0; r < rows; ++r) {
        const int32_t y = y0 + r;
        const uint8_t* row = conv.Row(unscaled ? y - dst->top : SourceOf(y - dst->top, dh, l.height));
        // Rows are packed at this tile's own width, not at tileCols, and must match pm.rowBytes
        // below; otherwise the narrower last tile would come out skewed.
        uint32_t* out = tile.data() + static_cast<size_t>(r) * cols;
        if (unscaled) {
          conv.Run(row, x0 - dst->left, cols, out);
        } else {
          const int32_t* src = columns.data() + (x0 - left);
          for (int32_t c = 0; c < cols; ++c) out[c] = conv.Pixel(row, src[c]);
        }
      }
      pm.rowBytes = static_cast<int16_t>((cols * 4) | tb::kPixMapFlag);
      pm.bounds = tb::Rect{0, 0, static_cast<int16_t>(rows), static_cast<int16_t>(cols)};
      const tb::Rect from{0, 0, static_cast<int16_t>(rows), static_cast<int16_t>(cols)};
      // Source and destination tiles have the same size, since scaling was already done on the way
      // into the tile.
      const tb::Rect to{static_cast<int16_t>(y0), static_cast<int16_t>(x0), static_cast<int16_t>(y0 + rows),
                        static_cast<int16_t>(x0 + cols)};
      tb::CopyBits(reinterpret_cast<const tb::BitMap*>(&pm), dstBits, &from, &to, mode, nullptr);
    }
  }
  tb::RGBForeColor(&fore);
  tb::RGBBackColor(&back);
  return true;
}

}  // namespace

}  // namespace emu

tb::OSErr emu::PictToDIBPict(tb::Handle pict, const tb::Rect* rect, tb::Handle* out, int16_t width, int16_t height) {
  if (out == nullptr) return tb::paramErr;
  *out = nullptr;
  if (pict == nullptr || *pict == nullptr || rect == nullptr || width <= 0 || height <= 0) return tb::paramErr;
  if (rect->right <= rect->left || rect->bottom <= rect->top) return tb::paramErr;
  // Copied out now, so that it does not depend on where the handle's block lies during the later
  // calls.
  const tb::Rect frame = (*reinterpret_cast<tb::PicHandle>(pict))->picFrame;
  const tb::Rect bounds{0, 0, height, width};
  tb::GWorldPtr world = nullptr;
  if (tb::NewGWorld(&world, 32, &bounds, nullptr, nullptr, 0) != tb::noErr || world == nullptr) return tb::memFullErr;
  tb::CGrafPtr savedPort = nullptr;
  tb::GDHandle savedDevice = nullptr;
  // The caller's port and device are saved here and restored right after drawing, before either
  // outcome is handled.
  tb::GetGWorld(&savedPort, &savedDevice);
  tb::SetGWorld(world, nullptr);
  // The picture's frame is mapped so that the rectangle fills the new bitmap.
  const double sx = static_cast<double>(width) / (rect->right - rect->left);
  const double sy = static_cast<double>(height) / (rect->bottom - rect->top);
  // Clamped before the cast, because converting a double beyond the 16-bit range is undefined.
  auto at = [](double v) { return static_cast<int16_t>(std::clamp(v, -32767.0, 32767.0)); };
  const tb::Rect dst{at((frame.top - rect->top) * sy), at((frame.left - rect->left) * sx),
                     at((frame.bottom - rect->top) * sy), at((frame.right - rect->left) * sx)};
  const bool drawn = tb::DrawPictureChecked(reinterpret_cast<tb::PicHandle>(pict), &dst);
  tb::SetGWorld(savedPort, savedDevice);
  tb::PixMapHandle pm = tb::GetGWorldPixMap(world);
  // Copies the pixels into a new handle, so the offscreen world can be disposed of on the next
  // line. A nil result after a successful drawing is reported as lack of memory.
  if (drawn) *out = PixMapToDIBPict(pm, &bounds, kDIBPictValue, 0);
  tb::DisposeGWorld(world);
  if (!drawn) return tb::paramErr;
  return *out != nullptr ? tb::noErr : tb::memFullErr;
}
