/*
 * Reads and writes picture files by way of one in-memory form: a handle with a picture header, a
 * bitmap information header, a colour table and bottom-up pixel rows. ReadBMPFile checks the
 * file's headers against its length, allocates that handle, and uses DecodeBMPRLE and
 * FixBMPBitFields to bring packed or masked pixels to the plain layout; WriteBMPFile goes the
 * other way. Further functions convert between pictures, offscreen worlds and alpha planes.
 * InstallPictFileWriters enters the readers and writers in a table indexed by file kind, and has
 * to run before they can be reached through it.
 */
#include "render/picture_files.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "base/file_layer.h"
#include "base/temp_names.h"
#include "platform/emulation/dib_convert.h"
#include "platform/emulation/dib_pictures.h"
#include "platform/toolbox/files.h"
#include "platform/toolbox/gworld.h"
#include "platform/toolbox/memory.h"
#include "platform/toolbox/pictures.h"
#include "platform/toolbox/quickdraw.h"
#include "platform/win32/dib_types.h"
#include "render/gif_reader.h"
#include "render/gif_writer.h"
#include "render/jpeg_files.h"
#include "render/metafile_pictures.h"
#include "render/tiff_pictures.h"

namespace {

constexpr int16_t kCannot = -1111;

void Put16(uint8_t* p, uint32_t v) {
  p[0] = static_cast<uint8_t>(v);
  p[1] = static_cast<uint8_t>(v >> 8);
}

// The low byte comes first whatever the machine's own order, as BMP files need: 0x12345678 is
// stored as 78 56 34 12.
void Put32(uint8_t* p, uint32_t v) {
  Put16(p, v & 0xFFFF);
  Put16(p + 2, v >> 16);
}

uint32_t Get16(const uint8_t* p) { return uint32_t{p[0]} | uint32_t{p[1]} << 8; }
uint32_t Get32(const uint8_t* p) { return Get16(p) | Get16(p + 2) << 16; }

int16_t Write(int16_t refNum, const void* data, size_t n) {
  int32_t count = static_cast<int32_t>(n);
  const tb::OSErr err = tb::FSWrite(refNum, &count, data);
  if (err != tb::noErr) return err;
  return count == static_cast<int32_t>(n) ? 0 : tb::ioErr;
}

// Reads n bytes; a short read is the end of the file.
int16_t ReadSome(int16_t refNum, int64_t n, void* dst) {
  // Nothing to read counts as success, so ReadBMPFile can ask for an empty colour table without a
  // special case.
  if (n <= 0) return 0;
  int32_t count = static_cast<int32_t>(n);
  const tb::OSErr err = tb::FSRead(refNum, &count, dst);
  if (err != tb::noErr) return err;
  return count == n ? 0 : static_cast<int16_t>(tb::eofErr);
}

}  // namespace

// The world is erased first because a picture need not cover its whole frame. The old port and
// device are put back before the drawing's result is tested, so a failure restores them too. The
// caller owns the world returned.
tb::GWorldPtr DrawPictIntoWorld(tb::PicHandle picture, int32_t width, int32_t height) {
  const tb::Rect bounds{0, 0, static_cast<int16_t>(height), static_cast<int16_t>(width)};
  tb::GWorldPtr world = nullptr;
  if (tb::NewGWorld(&world, 32, &bounds, nullptr, nullptr, 0) != tb::noErr || world == nullptr) return nullptr;
  tb::CGrafPtr oldPort = nullptr;
  tb::GDHandle oldDevice = nullptr;
  tb::GetGWorld(&oldPort, &oldDevice);
  tb::SetGWorld(world, nullptr);
  tb::EraseRect(&bounds);
  const bool drawn = tb::DrawPictureChecked(picture, &bounds);
  tb::SetGWorld(oldPort, oldDevice);
  if (!drawn) {
    tb::DisposeGWorld(world);
    return nullptr;
  }
  return world;
}

// Samples the fourth byte of each pixel of a 32-bit uncompressed bitmap at the requested size,
// without blending neighbours. The vector is left empty whenever the result is false.
bool PictAlphaPlane(tb::PicHandle picture, int32_t width, int32_t height, std::vector<uint8_t>* alpha) {
  alpha->clear();
  auto h = reinterpret_cast<tb::Handle>(picture);
  if (h == nullptr || *h == nullptr || width < 1 || height < 1 || width > emu::kMaxDIBSide ||
      height > emu::kMaxDIBSide || int64_t{4} * width * height > kMaxPictPixelBytes || !emu::IsDIBPictValid(h)) {
    return false;
  }
  const auto* dib = reinterpret_cast<const uint8_t*>(*h) + emu::kPictHeaderSize;
  const int64_t available = tb::GetHandleSize(h) - emu::kPictHeaderSize;
  w32::BITMAPINFOHEADER info;
  std::memcpy(&info, dib, sizeof info);
  int32_t rowBytes = 0, offset = 0;
  if (info.biBitCount != 32 || info.biCompression != w32::BI_RGB ||
      !emu::GetDIBInfo(dib, nullptr, nullptr, &rowBytes, &offset, nullptr, nullptr)) {
    return false;
  }
  const int32_t bw = info.biWidth, bh = info.biHeight < 0 ? -info.biHeight : info.biHeight;
  // The rows must lie wholly inside the handle, because the loops below index them unchecked; the
  // sums are made in 64 bits so that they cannot wrap.
  if (bw < 1 || bh < 1 || rowBytes < int64_t{4} * bw || offset < 0 || int64_t{offset} + int64_t{rowBytes} * bh > available) {
    return false;
  }
  const bool topDown = info.biHeight < 0;
  bool any = false;
  // Many 32-bit bitmaps leave the fourth byte at zero, so one that is zero throughout is taken as
  // having no alpha, not as fully transparent.
  for (int32_t y = 0; y < bh && !any; ++y) {
    const uint8_t* row = dib + offset + int64_t{y} * rowBytes;
    for (int32_t x = 0; x < bw && !any; ++x) any = row[4 * x + 3] != 0;
  }
  if (!any) return false;
  alpha->resize(static_cast<size_t>(width) * height);
  for (int32_t y = 0; y < height; ++y) {
    // With 100 source rows and 50 wanted, y 10 takes source row 20 from the top, which is stored
    // row 79 when the bitmap is bottom-up.
    const int32_t sy = static_cast<int32_t>(int64_t{y} * bh / height);
    const uint8_t* row = dib + offset + int64_t{topDown ? sy : bh - 1 - sy} * rowBytes;
    for (int32_t x = 0; x < width; ++x) {
      const int32_t sx = static_cast<int32_t>(int64_t{x} * bw / width);
      (*alpha)[static_cast<size_t>(y) * width + x] = row[4 * sx + 3];
    }
  }
  return true;
}

int16_t ReadPICTFile(int16_t, tb::Handle* picture) {
  if (picture != nullptr) *picture = nullptr;
  return kCannot;
}

int16_t WritePICTFile(int16_t, tb::Handle, int32_t, int32_t) { return kCannot; }

// Makes a 24-bit bitmap block from a 32-bit world, or gives nil when the world does not have the
// expected shape. The pixels must stay locked from taking the base address to the end of the copy.
// The caller owns the block.
tb::Ptr GWorldToDIB(tb::GWorldPtr world) {
  if (world == nullptr) return nullptr;
  tb::PixMapHandle pm = tb::GetGWorldPixMap(world);
  if (pm == nullptr || *pm == nullptr || (**pm).pixelSize != 32) return nullptr;
  if (!tb::LockPixels(pm)) return nullptr;
  const auto* base = reinterpret_cast<const uint8_t*>(tb::GetPixBaseAddr(pm));
  const tb::Rect bounds = (**pm).bounds;
  const int32_t width = bounds.right, height = bounds.bottom;
  const int32_t stride = (**pm).rowBytes & tb::kRowBytesMask;
  w32::BITMAPINFOHEADER info{static_cast<uint32_t>(emu::kDIBInfoSize), width, height, 1, 24, w32::BI_RGB, 0, 0, 0, 0, 0};
  int32_t rowBytes = 0, fullSize = 0;
  tb::Ptr dib = nullptr;
  // The world's pixels from its top-left corner; its bounds start at 0, 0 as the world makes them.
  if (base != nullptr && bounds.top == 0 && bounds.left == 0 &&
      emu::GetDIBInfo(&info, nullptr, nullptr, &rowBytes, nullptr, nullptr, &fullSize) &&
      int64_t{width} * 4 <= stride) {
    dib = tb::NewPtrClear(emu::kDIBInfoSize + fullSize);
  }
  if (dib != nullptr) {
    std::memcpy(dib, &info, sizeof info);
    auto* rows = reinterpret_cast<uint8_t*>(dib) + emu::kDIBInfoSize;
    for (int32_t y = 0; y < height; ++y) {
      const uint8_t* src = base + static_cast<size_t>(y) * stride;
      // World rows run from the top and bitmap rows from the bottom, so row 0 goes last. Red,
      // green, blue after an unused byte become blue, green, red, and row padding stays zero from
      // the cleared block.
      uint8_t* out = rows + static_cast<size_t>(height - 1 - y) * rowBytes;
      for (int32_t x = 0; x < width; ++x) {
        out[3 * x] = src[4 * x + 3];
        out[3 * x + 1] = src[4 * x + 2];
        out[3 * x + 2] = src[4 * x + 1];
      }
    }
  }
  tb::UnlockPixels(pm);
  return dib;
}

// The head goes into the file first although data is the earlier argument. The two writes are not
// tested one by one: their error is fetched from the reference before closing. The file is closed
// either way, and a write error wins over a closing error.
int16_t WriteHeadAndData(int16_t fileRef, const void* data, int32_t dataLength, const void* head, int32_t headLength) {
  if (data == nullptr || head == nullptr || dataLength <= 0 || headLength <= 0) return kCannot;
  const int16_t err = OpenFileRef(fileRef, 2);
  if (err != 0) return err;
  WriteFileRef(fileRef, headLength, head);
  WriteFileRef(fileRef, dataLength, data);
  const int16_t sticky = GetFileRefErr(fileRef, true);
  const int16_t closed = CloseFileRef(fileRef);
  return sticky != 0 ? sticky : closed;
}

int16_t WriteBMPFile(int16_t refNum, tb::Handle picture, int32_t depth, int32_t dither) {
  if (picture == nullptr || *picture == nullptr || tb::GetHandleSize(picture) < emu::kPictHeaderSize) return kCannot;
  const tb::Rect frame = (**reinterpret_cast<tb::PicHandle>(picture)).picFrame;
  const int32_t width = frame.right - frame.left, height = frame.bottom - frame.top;
  int32_t size = 0;
  // Called without a buffer, the conversion just reports the size; the second call below fills a
  // buffer of that size, so both must get the same depth, dimensions and dither.
  if (!emu::PictToDIBitmap(picture, nullptr, nullptr, &size, depth, width, height, dither, 0)) return kCannot;
  std::vector<uint8_t> dib;
  try {
    dib.resize(static_cast<size_t>(size));
  } catch (const std::bad_alloc&) {
    return kCannot;
  }
  int32_t pixelOffset = 0;
  if (!emu::PictToDIBitmap(picture, nullptr, dib.data(), &size, depth, width, height, dither, 0) ||
      !emu::GetDIBInfo(dib.data(), nullptr, nullptr, nullptr, &pixelOffset, nullptr, nullptr)) {
    return kCannot;
  }
  uint8_t head[14] = {'B', 'M'};
  // File offsets count from the start of the file and the bitmap's from its own header, so this
  // head's 14 bytes are added: pixels at 40 in the bitmap are at 54 in the file.
  Put32(head + 2, static_cast<uint32_t>(size) + 14);
  Put32(head + 10, static_cast<uint32_t>(pixelOffset) + 14);
  int16_t err = Write(refNum, head, sizeof head);
  if (err == 0) err = Write(refNum, dib.data(), dib.size());
  return err;
}

namespace {

// The lowest set bit of a mask and the number of set bits from there on.
void MaskShape(uint32_t mask, int* shift, int* width) {
  *shift = 0;
  *width = 0;
  // Without this the first loop below would shift past all 32 bits looking for a set one. A mask
  // of 0x07E0 gives shift 5 and width 6.
  if (mask == 0) return;
  while ((mask >> *shift & 1) == 0) ++*shift;
  while (*shift + *width < 32 && (mask >> (*shift + *width) & 1) != 0) ++*width;
}

// A component of w bits scaled to n bits.
uint32_t ScaleComponent(uint32_t c, int w, int n) {
  // A missing component is 0 and a wide one loses its low bits. A narrow one is shifted up and its
  // low bits refilled from its top ones: 31 in 5 bits becomes 248 + 7 = 255 in 8, so full stays
  // full. With w below half of n they stay 0.
  if (w == 0) return 0;
  if (w >= n) return c >> (w - n);
  const uint32_t low = 2 * w >= n ? c >> (2 * w - n) : 0;
  return (c << (n - w)) + low;
}

}  // namespace

// Rewrites masked pixels in place in the layout an uncompressed bitmap implies: 5-5-5 for 16 bits,
// 8-8-8 for 32. With 5-6-5 masks the pixel 0xFFFF splits into 31, 63 and 31, the green is cut to
// 31, and 0x7FFF is stored.
bool FixBMPBitFields(const void* header, void* pixels, uint32_t redMask, uint32_t greenMask, uint32_t blueMask) {
  w32::BITMAPINFOHEADER info;
  std::memcpy(&info, header, sizeof info);
  if (info.biCompression != w32::BI_BITFIELDS || pixels == nullptr) return true;
  const int bits = info.biBitCount;
  // Masks that already describe the plain layout need no work; for 32 bits this also keeps the
  // fourth byte, which the rewrite below sets to zero.
  if (bits == 16 && redMask == 0x7C00 && greenMask == 0x03E0 && blueMask == 0x001F) return true;
  if (bits == 32 && redMask == 0xFF0000 && greenMask == 0xFF00 && blueMask == 0xFF) return true;
  if (bits != 16 && bits != 32) return true;
  const int n = bits == 16 ? 5 : 8;
  int rs, rw, gs, gw, bs, bw;
  MaskShape(redMask, &rs, &rw);
  MaskShape(greenMask, &gs, &gw);
  MaskShape(blueMask, &bs, &bw);
  const int64_t width = info.biWidth, height = info.biHeight < 0 ? -int64_t{info.biHeight} : info.biHeight;
  const int64_t rowBytes = (bits * width + 31) / 32 * 4;
  auto* base = static_cast<uint8_t*>(pixels);
  for (int64_t y = 0; y < height; ++y) {
    uint8_t* row = base + y * rowBytes;
    for (int64_t x = 0; x < width; ++x) {
      uint8_t* px = row + x * (bits / 8);
      const uint32_t v = bits == 16 ? Get16(px) : Get32(px);
      const uint32_t r = ScaleComponent((v & redMask) >> rs, rw, n);
      const uint32_t g = ScaleComponent((v & greenMask) >> gs, gw, n);
      const uint32_t b = ScaleComponent((v & blueMask) >> bs, bw, n);
      if (bits == 16) Put16(px, (r & 0x1F) << 10 | (g & 0x1F) << 5 | (b & 0x1F));
      else Put32(px, (r & 0xFF) << 16 | (g & 0xFF) << 8 | (b & 0xFF));
    }
  }
  return true;
}

// Expands run-length data into an area that the caller has allocated at the full uncompressed
// size. Data that ends early still gives true, with the remaining pixels at index 0.
bool DecodeBMPRLE(const void* header, void* pixels, const void* data, int32_t dataSize) {
  w32::BITMAPINFOHEADER info;
  std::memcpy(&info, header, sizeof info);
  const bool rle8 = info.biCompression == w32::BI_RLE8;
  if (!rle8 && info.biCompression != w32::BI_RLE4) return false;
  // The area is measured as an uncompressed bitmap of the same size.
  w32::BITMAPINFOHEADER plain = info;
  plain.biCompression = w32::BI_RGB;
  int32_t rowBytes = 0, fullSize = 0;
  if (pixels == nullptr || data == nullptr || dataSize < 0 ||
      !emu::GetDIBInfo(&plain, nullptr, nullptr, &rowBytes, nullptr, nullptr, &fullSize)) {
    return false;
  }
  auto* area = static_cast<uint8_t*>(pixels);
  // Pixels that the data skips keep index 0, and the 4-bit case needs the zeros because it ORs
  // each half byte into place.
  std::memset(area, 0, static_cast<size_t>(fullSize));
  const auto* in = static_cast<const uint8_t*>(data);
  const int64_t width = info.biWidth, height = info.biHeight;
  int64_t x = 0, y = 0, at = 0;
  // A pixel at (x, y) of the area; outside it, dropped.
  auto put = [&](uint8_t value) {
    if (x >= 0 && x < width && y >= 0 && y < height) {
      if (rle8) {
        area[y * rowBytes + x] = value;
      } else {
        area[y * rowBytes + x / 2] |= static_cast<uint8_t>((x & 1) != 0 ? value & 0x0F : value << 4);
      }
    }
    ++x;
  };
  while (at + 2 <= dataSize && y < height) {
    const uint8_t count = in[at], value = in[at + 1];
    at += 2;
    if (count > 0) {
      // In 4-bit data the two halves alternate, high one first: count 5 with 0x12 gives 1, 2, 1,
      // 2, 1.
      for (int i = 0; i < count; ++i) put(rle8 ? value : ((i & 1) == 0 ? value >> 4 : value & 0x0F));
    } else if (value == 0) {
      x = 0;
      ++y;
    } else if (value == 1) {
      break;
    } else if (value == 2) {
      if (at + 2 > dataSize) break;
      x += in[at];
      y += in[at + 1];
      at += 2;
    } else {
      // Absolute run of value pixels, padded to a whole 16-bit word.
      const int64_t bytes = rle8 ? value : (value + 1) / 2;
      // At 4 bits, 5 pixels take 3 bytes and are stored as 4. The position moves on by the stored
      // size, or the next pair would be read from the padding.
      const int64_t stored = (bytes + 1) / 2 * 2;
      for (int i = 0; i < value; ++i) {
        const int64_t from = at + (rle8 ? i : i / 2);
        if (from >= dataSize) break;
        put(rle8 ? in[from] : ((i & 1) == 0 ? in[from] >> 4 : in[from] & 0x0F));
      }
      at += stored;
    }
  }
  return true;
}

// The order matters: headers, size checks, allocation, table, pixels, conversion, then the new
// header. The handle is not allocated until the sizes have passed, and it goes to the caller, who
// then owns it, on full success alone.
int16_t ReadBMPFile(int16_t refNum, tb::Handle* picture) {
  if (picture == nullptr) return tb::paramErr;
  *picture = nullptr;
  int32_t length = 0;
  int16_t err = tb::GetEOF(refNum, &length);
  if (err != tb::noErr) return err;
  if ((err = tb::SetFPos(refNum, tb::fsFromStart, 0)) != tb::noErr) return err;
  uint8_t fileHead[14];
  if (length < 18) return kCannot;
  if ((err = ReadSome(refNum, sizeof fileHead, fileHead)) != 0) return err;
  if (fileHead[0] != 'B' || fileHead[1] != 'M') return kCannot;
  const int64_t available = int64_t{length} - 14;
  uint8_t raw[40] = {};
  if ((err = ReadSome(refNum, 4, raw)) != 0) return err;
  const uint32_t headerSize = Get32(raw);
  w32::BITMAPINFOHEADER info{};
  int64_t tableEntryBytes = 4, colours = 0, skipBytes = 0;
  int32_t rowBytes = 0, pixelOffset = 0, stored = 0, fullSize = 0;
  uint32_t masks[3] = {};
  bool topDown = false, masksAfterHeader = false;
  // The 12-byte header has 16-bit dimensions and table entries of 3 bytes. Rows are padded to 4
  // bytes: 10 pixels of 24 bits take 32.
  if (headerSize == 12) {
    if ((err = ReadSome(refNum, 8, raw + 4)) != 0) return err;
    const int64_t width = Get16(raw + 4), height = Get16(raw + 6);
    const int64_t bits = int64_t{Get16(raw + 8)} * Get16(raw + 10);
    colours = bits <= 8 ? int64_t{1} << bits : 0;
    const int64_t imageSize = (bits * width + 31) / 32 * 4 * height;
    if (available < colours * 3 + 12 + imageSize) return kCannot;
    info = w32::BITMAPINFOHEADER{static_cast<uint32_t>(emu::kDIBInfoSize), static_cast<int32_t>(width),
                                 static_cast<int32_t>(height), 1, static_cast<uint16_t>(bits), w32::BI_RGB, 0, 0, 0,
                                 0, 0};
    tableEntryBytes = 3;
    if (!emu::GetDIBInfo(&info, nullptr, nullptr, &rowBytes, nullptr, nullptr, &fullSize)) return kCannot;
    stored = fullSize;
    pixelOffset = static_cast<int32_t>(12 + colours * 3);
  } else if (headerSize == 40 || headerSize == 52 || headerSize == 56 || headerSize == 108 || headerSize == 124) {
    // The information header, and the later forms that add masks, colour space and profile fields
    // behind its 40 bytes (their masks then lie in the header, not after it).
    uint8_t rest[124 - 4];
    if ((err = ReadSome(refNum, headerSize - 4, rest)) != 0) return err;
    std::memcpy(raw + 4, rest, 36);
    std::memcpy(&info, raw, sizeof info);
    info.biSize = static_cast<uint32_t>(emu::kDIBInfoSize);
    // A negative height means rows stored from the top, accepted here for unpacked pixels. The
    // height is made positive and the rows are swapped once read; INT32_MIN has no positive
    // counterpart.
    if (info.biHeight < 0) {
      if (info.biCompression != w32::BI_RGB && info.biCompression != w32::BI_BITFIELDS) return kCannot;
      if (info.biHeight == INT32_MIN) return kCannot;
      info.biHeight = -info.biHeight;
      topDown = true;
    }
    int32_t infoColours = 0;
    if (!emu::GetDIBInfo(&info, &infoColours, nullptr, &rowBytes, &pixelOffset, &stored, &fullSize)) return kCannot;
    if (available < int64_t{pixelOffset} + stored) return kCannot;
    colours = infoColours;
    if (info.biCompression == w32::BI_BITFIELDS) {
      uint8_t m[12];
      if (headerSize == 40) {
        if ((err = ReadSome(refNum, sizeof m, m)) != 0) return err;
        masksAfterHeader = true;
      } else {
        std::memcpy(m, rest + 36, sizeof m);
      }
      masks[0] = Get32(m);
      masks[1] = Get32(m + 4);
      masks[2] = Get32(m + 8);
      // The masks come counted as three table entries. They are taken off because tableEnd adds
      // them separately or has them within the longer header.
      colours -= 3;
    }
    // A table in a file of more than 8 bits a pixel is not the bitmap's: it is passed over.
    if (info.biBitCount > 8 && colours > 0) {
      skipBytes = colours * 4;
      colours = 0;
    }
  } else {
    return kCannot;
  }
  if (fullSize > kMaxPictPixelBytes) return kCannot;
  // Where the pixels start: right after the table, or further on where the file header's pixel offset
  // puts them, when the file holds them whole there.
  const int64_t tableEnd = 14 + int64_t{headerSize} + (masksAfterHeader ? 12 : 0) + skipBytes + colours * tableEntryBytes;
  const int64_t fileOffset = Get32(fileHead + 10);
  const int64_t pixelsAt = fileOffset > tableEnd && fileOffset + stored <= length ? fileOffset : tableEnd;
  if (pixelsAt + stored > length) return kCannot;

  tb::Handle h = tb::NewHandleClear(static_cast<tb::Size>(colours * 4 + fullSize + emu::kDIBPictValue));
  if (h == nullptr) return tb::MemError() != 0 ? tb::MemError() : static_cast<int16_t>(tb::memFullErr);
  // The pointers dib, table and pixels lead into the handle's block, so it must stay locked until
  // the last use of them.
  tb::HLock(h);
  auto* dib = reinterpret_cast<uint8_t*>(*h) + emu::kPictHeaderSize;
  uint8_t* table = dib + emu::kDIBInfoSize;
  uint8_t* pixels = table + colours * 4;
  err = tb::SetFPos(refNum, tb::fsFromStart, static_cast<int32_t>(tableEnd - colours * tableEntryBytes));
  if (err == 0 && tableEntryBytes == 3) {
    // Entries of 3 bytes are spread to the 4 bytes the handle's table uses; the fourth stays zero
    // from the cleared allocation.
    std::vector<uint8_t> t(static_cast<size_t>(colours * 3));
    err = ReadSome(refNum, static_cast<int64_t>(t.size()), t.data());
    for (int64_t i = 0; err == 0 && i < colours; ++i) std::memcpy(table + 4 * i, &t[static_cast<size_t>(3 * i)], 3);
  } else if (err == 0) {
    err = ReadSome(refNum, colours * 4, table);
  }
  if (err == 0) err = tb::SetFPos(refNum, tb::fsFromStart, static_cast<int32_t>(pixelsAt));
  bool sound = true;
  if (err == 0 && (info.biCompression == w32::BI_RLE8 || info.biCompression == w32::BI_RLE4)) {
    std::vector<uint8_t> data(static_cast<size_t>(stored));
    err = ReadSome(refNum, stored, data.data());
    if (err == 0) sound = DecodeBMPRLE(&info, pixels, data.data(), stored);
  } else if (err == 0) {
    err = ReadSome(refNum, fullSize, pixels);
    if (err == 0 && info.biCompression == w32::BI_BITFIELDS) {
      sound = FixBMPBitFields(&info, pixels, masks[0], masks[1], masks[2]);
    }
  }
  if (err == 0 && sound && topDown) {
    std::vector<uint8_t> row(static_cast<size_t>(rowBytes));
    // Half the height is enough, as each step swaps a pair: of 5 rows, 0 and 4, then 1 and 3
    // change places and the middle one stays.
    for (int32_t i = 0; i < info.biHeight / 2; ++i) {
      uint8_t* a = pixels + static_cast<size_t>(i) * rowBytes;
      uint8_t* b = pixels + static_cast<size_t>(info.biHeight - 1 - i) * rowBytes;
      std::memcpy(row.data(), a, row.size());
      std::memcpy(a, b, row.size());
      std::memcpy(b, row.data(), row.size());
    }
  }
  if (err == 0 && sound) {
    // The header is written last, to match what the handle now holds: unpacked pixels without
    // masks, and a table of as many entries as the pixel position was worked out from.
    info.biSize = static_cast<uint32_t>(emu::kDIBInfoSize);
    info.biSizeImage = static_cast<uint32_t>(fullSize);
    info.biClrUsed = info.biClrImportant = static_cast<uint32_t>(colours);
    info.biCompression = w32::BI_RGB;
    std::memcpy(dib, &info, sizeof info);
    sound = emu::SetDIBPictureHeader(h, emu::kDIBPictValue) && emu::IsDIBPictValid(h);
  }
  tb::HUnlock(h);
  if (err != 0 || !sound) {
    tb::DisposeHandle(h);
    return err != 0 ? err : kCannot;
  }
  *picture = h;
  return 0;
}

// 52 is the character code of '4', the kind under which the TIFF reader is installed; for other
// kinds the outputs are left untouched.
int16_t ReadPictFileInfo(int16_t refNum, int16_t fileKind, int32_t* width, int32_t* height, int16_t* bits) {
  if (fileKind == 52) return ReadTIFFFileInfo(refNum, width, height, bits);
  return kCannot;
}

void InstallPictFileWriters() {
  // A slot is the kind character less '0', so '?' lands in slot 15. Kinds given no reader or
  // writer here keep null.
  PictFileProcs procs{};
  procs.read['0' - '0'] = ReadPICTFile;
  procs.write['0' - '0'] = WritePICTFile;
  procs.read['2' - '0'] = ReadBMPFile;
  procs.read['4' - '0'] = ReadTIFFFile;
  procs.write['4' - '0'] = WriteTIFFPict;
  procs.read['5' - '0'] = ReadJPEGFile;
  // The JPEG writer is handed a picture; the depth code is the export setting's first value.
  procs.write['5' - '0'] = [](int16_t refNum, tb::Handle picture, int32_t depth, int32_t) {
    return WriteJPEGFile(refNum, nullptr, picture, depth);
  };
  procs.write['2' - '0'] = WriteBMPFile;
  procs.read['7' - '0'] = ReadEMFFile;
  procs.write['7' - '0'] = [](int16_t refNum, tb::Handle picture, int32_t, int32_t) { return WriteEMFFile(refNum, picture); };
  procs.read['?' - '0'] = ReadWMFFile;
  procs.write['?' - '0'] = [](int16_t refNum, tb::Handle picture, int32_t, int32_t) { return WriteWMFFile(refNum, picture); };
  // The reader's error code is not passed on; picture starts as nil, so nil comes back if the
  // reader sets nothing.
  procs.readGif = [](int16_t refNum) {
    tb::Handle picture = nullptr;
    ReadGIFFile(refNum, &picture);
    return picture;
  };
  procs.decodeGif = DecodeGIFBytes;
  procs.encodeGif = PictToGIFData;
  procs.exportSetting1 = 24;
  SetPictFileProcs(procs);
  InstallPortablePictProcs();
}
