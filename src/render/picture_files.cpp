#include "render/picture_files.h"

#include <cstring>
#include <vector>

#include "base/temp_names.h"
#include "platform/emulation/dib_pictures.h"
#include "platform/toolbox/files.h"
#include "platform/toolbox/gworld.h"
#include "platform/toolbox/memory.h"
#include "platform/toolbox/pictures.h"
#include "platform/toolbox/quickdraw.h"
#include "platform/win32/dib_types.h"
#include "render/gif_reader.h"
#include "render/jpeg_files.h"
#include "render/tiff_pictures.h"

namespace {

constexpr int16_t kCannot = -1111;
constexpr int32_t kGrey8Depth = 40;
// The largest bitmap written: 32 bits a pixel of this many bytes at most.
constexpr int64_t kMaxPixelBytes = kMaxPictPixelBytes;

void Put16(uint8_t* p, uint32_t v) {
  p[0] = static_cast<uint8_t>(v);
  p[1] = static_cast<uint8_t>(v >> 8);
}

void Put32(uint8_t* p, uint32_t v) {
  Put16(p, v & 0xFFFF);
  Put16(p + 2, v >> 16);
}

int16_t Write(int16_t refNum, const void* data, size_t n) {
  int32_t count = static_cast<int32_t>(n);
  const tb::OSErr err = tb::FSWrite(refNum, &count, data);
  if (err != tb::noErr) return err;
  return count == static_cast<int32_t>(n) ? 0 : tb::ioErr;
}

constexpr int32_t kGrey4Depth = 36;

// The 16 colours of the 4-bit palette (red, green, blue): the standard Windows VGA colours.
constexpr uint8_t kVga[16][3] = {{0, 0, 0},       {128, 0, 0},   {0, 128, 0},   {128, 128, 0},
                                 {0, 0, 128},     {128, 0, 128}, {0, 128, 128}, {192, 192, 192},
                                 {128, 128, 128}, {255, 0, 0},   {0, 255, 0},   {255, 255, 0},
                                 {0, 0, 255},     {255, 0, 255}, {0, 255, 255}, {255, 255, 255}};

// The bits a pixel of a depth code; 0 for a code that is not one.
int32_t BitsOfDepth(int32_t depth) {
  switch (depth) {
    case 0: case 24: return 24;
    case 1: case 4: case 8: case 16: case 32: return depth;
    case kGrey4Depth: return 4;
    case kGrey8Depth: return 8;
    default: return 0;
  }
}

// The colour table of a palette depth (entries blue, green, red, 0): black and white; the VGA
// colours; a 6 x 6 x 6 colour cube; 16 or 256 greys. Empty for the direct-colour depths.
std::vector<uint8_t> ColourTable(int32_t depth) {
  std::vector<uint8_t> t;
  auto add = [&t](int r, int g, int b) {
    t.insert(t.end(), {static_cast<uint8_t>(b), static_cast<uint8_t>(g), static_cast<uint8_t>(r), 0});
  };
  switch (depth) {
    case 1: add(0, 0, 0); add(255, 255, 255); break;
    case 4: for (const auto& c : kVga) add(c[0], c[1], c[2]); break;
    case 8:
      for (int r = 0; r < 6; ++r) {
        for (int g = 0; g < 6; ++g) {
          for (int b = 0; b < 6; ++b) add(r * 51, g * 51, b * 51);
        }
      }
      break;
    case kGrey4Depth: for (int i = 0; i < 16; ++i) add(i * 17, i * 17, i * 17); break;
    case kGrey8Depth: for (int i = 0; i < 256; ++i) add(i, i, i); break;
    default: break;
  }
  return t;
}

int Grey(int r, int g, int b) { return (r * 30 + g * 59 + b * 11) / 100; }

// The palette index of a colour at a palette depth: the nearest entry (the cube's nearest level of
// each component; the nearest grey).
int PaletteIndex(int32_t depth, int r, int g, int b) {
  switch (depth) {
    case 1: return Grey(r, g, b) >= 128 ? 1 : 0;
    case 4: {
      int best = 0, bestDist = 1 << 30;
      for (int i = 0; i < 16; ++i) {
        const int dr = r - kVga[i][0], dg = g - kVga[i][1], db = b - kVga[i][2];
        const int d = dr * dr + dg * dg + db * db;
        if (d < bestDist) {
          best = i;
          bestDist = d;
        }
      }
      return best;
    }
    case 8: return ((r + 25) / 51) * 36 + ((g + 25) / 51) * 6 + (b + 25) / 51;
    case kGrey4Depth: return (Grey(r, g, b) + 8) / 17;
    default: return Grey(r, g, b);
  }
}

// One pixel row of the world (bytes pad, red, green, blue) in the bitmap's layout for the depth
// code; out is zeroed first (palette indexes are packed from the high bits).
void EncodeRow(const uint8_t* src, int32_t width, int32_t depth, int32_t bits, uint8_t* out, size_t outBytes) {
  std::memset(out, 0, outBytes);
  for (int32_t x = 0; x < width; ++x) {
    const uint8_t r = src[4 * x + 1], g = src[4 * x + 2], b = src[4 * x + 3];
    switch (bits) {
      case 32:
        out[4 * x] = b;
        out[4 * x + 1] = g;
        out[4 * x + 2] = r;
        break;
      case 24:
        out[3 * x] = b;
        out[3 * x + 1] = g;
        out[3 * x + 2] = r;
        break;
      case 16:
        Put16(out + 2 * x, (uint32_t{r} >> 3) << 10 | (uint32_t{g} >> 3) << 5 | (uint32_t{b} >> 3));
        break;
      default: {
        const int index = PaletteIndex(depth, r, g, b);
        const int64_t bit = int64_t{x} * bits;
        out[bit / 8] |= static_cast<uint8_t>(index << (8 - bits - bit % 8));
        break;
      }
    }
  }
}

}  // namespace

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

int16_t WriteBMPFile(int16_t refNum, tb::Handle picture, int32_t depth, int32_t) {
  if (picture == nullptr || *picture == nullptr || tb::GetHandleSize(picture) < emu::kPictHeaderSize) return kCannot;
  const int32_t bits = BitsOfDepth(depth);
  if (bits == 0) return kCannot;
  auto pic = reinterpret_cast<tb::PicHandle>(picture);
  const tb::Rect frame = (**pic).picFrame;
  const int32_t width = frame.right - frame.left, height = frame.bottom - frame.top;
  if (width <= 0 || height <= 0 || width > emu::kMaxDIBSide || height > emu::kMaxDIBSide) return kCannot;
  const int64_t rowBytes = (int64_t{width} * bits + 31) / 32 * 4;
  if (int64_t{width} * height * 4 > kMaxPixelBytes) return kCannot;
  const std::vector<uint8_t> table = ColourTable(depth == 0 ? 24 : depth);
  const int32_t colours = static_cast<int32_t>(table.size() / 4);
  const int64_t pixelOffset = 14 + emu::kDIBInfoSize + int64_t{colours} * 4;
  const int64_t imageBytes = rowBytes * height;

  tb::GWorldPtr world = DrawPictIntoWorld(pic, width, height);
  if (world == nullptr) return kCannot;

  uint8_t head[14 + emu::kDIBInfoSize] = {};
  head[0] = 'B';
  head[1] = 'M';
  Put32(head + 2, static_cast<uint32_t>(pixelOffset + imageBytes));
  Put32(head + 10, static_cast<uint32_t>(pixelOffset));
  uint8_t* info = head + 14;
  Put32(info, static_cast<uint32_t>(emu::kDIBInfoSize));
  Put32(info + 4, static_cast<uint32_t>(width));
  Put32(info + 8, static_cast<uint32_t>(height));
  Put16(info + 12, 1);
  Put16(info + 14, static_cast<uint32_t>(bits));
  Put32(info + 16, w32::BI_RGB);
  Put32(info + 20, static_cast<uint32_t>(imageBytes));
  Put32(info + 32, static_cast<uint32_t>(colours));
  Put32(info + 36, static_cast<uint32_t>(colours));
  int16_t err = Write(refNum, head, sizeof head);
  if (err == 0 && colours > 0) err = Write(refNum, table.data(), table.size());
  tb::PixMapHandle pm = tb::GetGWorldPixMap(world);
  tb::LockPixels(pm);
  const auto* base = reinterpret_cast<const uint8_t*>(tb::GetPixBaseAddr(pm));
  const int32_t worldRow = (**pm).rowBytes & tb::kRowBytesMask;
  std::vector<uint8_t> row(static_cast<size_t>(rowBytes), 0);
  // Rows go bottom-up.
  for (int32_t y = height - 1; err == 0 && y >= 0; --y) {
    EncodeRow(base + static_cast<size_t>(y) * worldRow, width, depth, bits, row.data(), row.size());
    err = Write(refNum, row.data(), row.size());
  }
  tb::UnlockPixels(pm);
  tb::DisposeGWorld(world);
  return err;
}

int16_t ReadBMPFile(int16_t refNum, tb::Handle* picture) {
  if (picture == nullptr) return tb::paramErr;
  *picture = nullptr;
  int32_t length = 0;
  tb::OSErr err = tb::GetEOF(refNum, &length);
  if (err != tb::noErr) return err;
  if (length < 14 + emu::kDIBInfoSize || int64_t{length} > kMaxPixelBytes) return kCannot;
  if ((err = tb::SetFPos(refNum, tb::fsFromStart, 0)) != tb::noErr) return err;
  uint8_t head[14];
  int32_t count = sizeof head;
  if ((err = tb::FSRead(refNum, &count, head)) != tb::noErr) return err;
  if (count != static_cast<int32_t>(sizeof head) || head[0] != 'B' || head[1] != 'M') return kCannot;
  const int32_t dibBytes = length - 14;
  tb::Handle h = tb::NewHandleClear(static_cast<tb::Size>(emu::kPictHeaderSize) + dibBytes);
  if (h == nullptr) return tb::memFullErr;
  count = dibBytes;
  tb::HLock(h);
  err = tb::FSRead(refNum, &count, *h + emu::kPictHeaderSize);
  tb::HUnlock(h);
  // Only the 40-byte header is read, and only a bitmap whose table and pixels the file holds whole.
  const bool sound = err == tb::noErr && count == dibBytes &&
                     emu::IsPackedDIBSound(*h + emu::kPictHeaderSize, dibBytes) &&
                     emu::SetDIBPictureHeader(h, emu::kDIBPictValue) && emu::IsDIBPictValid(h);
  if (!sound) {
    tb::DisposeHandle(h);
    return err != tb::noErr ? err : kCannot;
  }
  *picture = h;
  return 0;
}

int16_t ReadPictFileInfo(int16_t refNum, int16_t fileKind, int32_t* width, int32_t* height, int16_t* bits) {
  if (fileKind == 52) return ReadTIFFFileInfo(refNum, width, height, bits);
  return kCannot;
}

void InstallPictFileWriters() {
  PictFileProcs procs{};
  procs.read['2' - '0'] = ReadBMPFile;
  procs.read['4' - '0'] = ReadTIFFFile;
  procs.read['5' - '0'] = ReadJPEGFile;
  // The JPEG writer is handed a picture; the depth code is the export setting's first value.
  procs.write['5' - '0'] = [](int16_t refNum, tb::Handle picture, int32_t depth, int32_t) {
    return WriteJPEGFile(refNum, nullptr, picture, depth);
  };
  procs.write['2' - '0'] = WriteBMPFile;
  procs.readGif = [](int16_t refNum) {
    tb::Handle picture = nullptr;
    ReadGIFFile(refNum, &picture);
    return picture;
  };
  procs.decodeGif = DecodeGIFBytes;
  procs.exportSetting1 = 24;
  SetPictFileProcs(procs);
  InstallPortablePictProcs();
}
