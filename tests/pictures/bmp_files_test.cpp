// Picture kinds, the emulation's conversion of a picture to a bitmap at a depth code, and bitmap
// files read and written through the file layer (as File > Open and Save As reach them).
#include <gtest/gtest.h>

#include <cstring>
#include <sstream>
#include <string>
#include <vector>

#include "platform/emulation/dib_convert.h"
#include "platform/toolbox/color.h"
#include "platform/toolbox/gworld.h"
#include "platform/toolbox/quickdraw.h"
#include "pictures/picture_rig.h"

namespace bmp_files_test {

using picture_rig::DibOf;
using picture_rig::DibPixel;
using picture_rig::InfoOf;
using picture_rig::MakePicture;
using picture_rig::PictPixel;
using picture_rig::Rgb;

using PictureKinds = picture_rig::PictureFolder;

// Little-endian bytes of a bitmap file, put together field by field.
struct FileBytes {
  std::vector<uint8_t> b;
  FileBytes& u8(int v) {
    b.push_back(static_cast<uint8_t>(v));
    return *this;
  }
  FileBytes& u16(int v) { return u8(v & 0xFF).u8(v >> 8 & 0xFF); }
  FileBytes& u32(int64_t v) { return u16(static_cast<int>(v & 0xFFFF)).u16(static_cast<int>(v >> 16 & 0xFFFF)); }
  FileBytes& raw(std::initializer_list<int> vs) {
    for (int v : vs) u8(v);
    return *this;
  }
};

// A file header ("BM", size, 0, pixel offset) then the info header of 40 bytes.
FileBytes Head40(int32_t w, int32_t h, int bits, int compression, int colours, int64_t pixelOffset, int64_t imageSize) {
  FileBytes f;
  f.u8('B').u8('M').u32(0).u32(0).u32(pixelOffset);
  f.u32(40).u32(w).u32(h).u16(1).u16(bits).u32(compression).u32(imageSize).u32(0).u32(0).u32(colours).u32(0);
  return f;
}

TEST_F(PictureKinds, KindsWithoutAReaderOrWriterAreRefusedBothWays) {
  tb::Handle pict = MakePicture(4, 4, [](int, int) { return Rgb{10, 20, 30}; });
  Put("some.bmp", std::string("BM") + std::string(100, '\0'));
  for (char kind : std::string("0138") + "9:;<=>") {
    SCOPED_TRACE(kind);
    EXPECT_EQ(WriteKind("out.pic", kind, pict), -1111);
    int16_t err = 0;
    EXPECT_EQ(ReadKind("some.bmp", kind, &err), nullptr);
    EXPECT_EQ(err, -1111);
  }
  // No out picture: a parameter error, whatever the kind.
  int16_t ref = 0;
  ASSERT_EQ(PathToRef(Win("some.bmp").c_str(), false, &ref), 0);
  EXPECT_EQ(ReadPictFile(ref, '2', nullptr), -50);
  FreeFileRef(&ref);
  tb::Handle none = reinterpret_cast<tb::Handle>(1);
  EXPECT_EQ(ReadPICTFile(0, &none), -1111);
  EXPECT_EQ(none, nullptr);
  EXPECT_EQ(WritePICTFile(0, pict, 24, 0), -1111);
  tb::DisposeHandle(pict);
}

TEST_F(PictureKinds, GWorldToDIBTakesOnlyThirtyTwoBitWorldsAndStoresRowsBottomUp) {
  const tb::Rect bounds{0, 0, 2, 3};
  tb::GWorldPtr w16 = nullptr;
  ASSERT_EQ(tb::NewGWorld(&w16, 16, &bounds, nullptr, nullptr, 0), tb::noErr);
  EXPECT_EQ(GWorldToDIB(w16), nullptr);
  tb::DisposeGWorld(w16);

  tb::GWorldPtr world = nullptr;
  ASSERT_EQ(tb::NewGWorld(&world, 32, &bounds, nullptr, nullptr, 0), tb::noErr);
  tb::PixMapHandle pm = tb::GetGWorldPixMap(world);
  auto* base = reinterpret_cast<uint8_t*>(tb::GetPixBaseAddr(pm));
  const int32_t stride = (**pm).rowBytes & tb::kRowBytesMask;
  for (int y = 0; y < 2; ++y) {
    for (int x = 0; x < 3; ++x) {
      uint8_t* px = base + y * stride + 4 * x;
      px[0] = 0;
      px[1] = static_cast<uint8_t>(10 * x + 1);    // red
      px[2] = static_cast<uint8_t>(100 + y);       // green
      px[3] = static_cast<uint8_t>(200 + x + y);   // blue
    }
  }
  tb::Ptr dib = GWorldToDIB(world);
  ASSERT_NE(dib, nullptr);
  const auto* d = reinterpret_cast<const uint8_t*>(dib);
  const w32::BITMAPINFOHEADER info = InfoOf(d);
  EXPECT_EQ(info.biWidth, 3);
  EXPECT_EQ(info.biHeight, 2);
  EXPECT_EQ(info.biBitCount, 24);
  EXPECT_EQ(info.biCompression, w32::BI_RGB);
  // 12-byte rows (9 bytes padded), the world's top row last.
  EXPECT_EQ(tb::GetPtrSize(dib), 40 + 2 * 12);
  for (int y = 0; y < 2; ++y) {
    const uint8_t* row = d + 40 + (1 - y) * 12;
    for (int x = 0; x < 3; ++x) {
      EXPECT_EQ(row[3 * x], 200 + x + y);
      EXPECT_EQ(row[3 * x + 1], 100 + y);
      EXPECT_EQ(row[3 * x + 2], 10 * x + 1);
    }
  }
  tb::DisposePtr(dib);
  tb::DisposeGWorld(world);
}

TEST_F(PictureKinds, WriteHeadAndDataWritesBothBlocksOrRefusesEmptyOnes) {
  Put("frame.bmp", "");
  int16_t ref = 0;
  ASSERT_EQ(PathToRef(Win("frame.bmp").c_str(), false, &ref), 0);
  const char head[] = "HEAD", data[] = "the data";
  EXPECT_EQ(WriteHeadAndData(ref, nullptr, 4, head, 4), -1111);
  EXPECT_EQ(WriteHeadAndData(ref, data, 8, nullptr, 4), -1111);
  EXPECT_EQ(WriteHeadAndData(ref, data, 0, head, 4), -1111);
  EXPECT_EQ(WriteHeadAndData(ref, data, 8, head, -1), -1111);
  EXPECT_EQ(Bytes("frame.bmp"), "");
  EXPECT_EQ(WriteHeadAndData(ref, data, 8, head, 4), 0);
  FreeFileRef(&ref);
  EXPECT_EQ(Bytes("frame.bmp"), "HEADthe data");
}

TEST_F(PictureKinds, EveryDepthCodeGivesItsBitsAndTable) {
  tb::Handle pict = MakePicture(7, 3, [](int x, int y) { return Rgb{x * 36, y * 100, 255 - x * 30}; });
  struct Case {
    int32_t depth, bits, colours;
  };
  const Case cases[] = {{0, 24, 0},  {1, 1, 2},   {4, 4, 16},  {8, 8, 256},  {16, 16, 0},
                        {24, 24, 0}, {32, 32, 0}, {36, 4, 16}, {40, 8, 256}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.depth);
    int32_t size = 0;
    ASSERT_TRUE(emu::PictToDIBitmap(pict, nullptr, nullptr, &size, c.depth, 7, 3, 0, 0));
    std::vector<uint8_t> dib(static_cast<size_t>(size));
    ASSERT_TRUE(emu::PictToDIBitmap(pict, nullptr, dib.data(), &size, c.depth, 7, 3, 0, 0));
    const w32::BITMAPINFOHEADER info = InfoOf(dib.data());
    EXPECT_EQ(info.biBitCount, c.bits);
    EXPECT_EQ(static_cast<int32_t>(info.biClrUsed), c.colours);
    const int64_t row = (7 * c.bits + 31) / 32 * 4;
    EXPECT_EQ(size, 40 + 4 * c.colours + row * 3);
    if (c.depth == 36 || c.depth == 40) {  // greys
      for (int32_t i = 0; i < c.colours; ++i) {
        const uint8_t* e = dib.data() + 40 + 4 * i;
        EXPECT_TRUE(e[0] == e[1] && e[1] == e[2]) << "entry " << i;
      }
    }
    if (c.bits >= 24) {  // direct colour: the pixels as they are
      for (int y = 0; y < 3; ++y) {
        for (int x = 0; x < 7; ++x) EXPECT_EQ(DibPixel(dib.data(), x, y), (Rgb{x * 36, y * 100, 255 - x * 30}));
      }
    }
    if (c.depth == 16) {
      EXPECT_EQ(DibPixel(dib.data(), 6, 2), (Rgb{216, 200, 72}));
    }
  }
  // The 8-bit table is the emulation's default table, entry for entry.
  int32_t size = 0;
  ASSERT_TRUE(emu::PictToDIBitmap(pict, nullptr, nullptr, &size, 8, 7, 3, 0, 0));
  std::vector<uint8_t> dib(static_cast<size_t>(size));
  ASSERT_TRUE(emu::PictToDIBitmap(pict, nullptr, dib.data(), &size, 8, 7, 3, 0, 0));
  tb::CTabHandle table = emu::GetWindowsDefaultCTable();
  ASSERT_NE(table, nullptr);
  ASSERT_EQ((**table).ctSize, 255);
  for (int i = 0; i < 256; ++i) {
    const tb::RGBColor& c = (**table).ctTable[i].rgb;
    const uint8_t* e = dib.data() + 40 + 4 * i;
    EXPECT_EQ((Rgb{e[2], e[1], e[0]}), (Rgb{c.red >> 8, c.green >> 8, c.blue >> 8})) << "entry " << i;
  }
  tb::DisposeCTable(table);
  // Codes that are no depth, and a buffer too small, are refused.
  for (int32_t bad : {2, 3, 12, 33, 48, -8}) EXPECT_FALSE(emu::PictToDIBitmap(pict, nullptr, nullptr, &size, bad, 7, 3, 0, 0));
  int32_t small = size - 1;
  EXPECT_FALSE(emu::PictToDIBitmap(pict, nullptr, dib.data(), &small, 8, 7, 3, 0, 0));
  EXPECT_FALSE(emu::PictToDIBitmap(pict, nullptr, nullptr, &size, 24, 0, 3, 0, 0));
  EXPECT_FALSE(emu::PictToDIBitmap(pict, nullptr, nullptr, &size, 24, 40000, 3, 0, 0));
  tb::DisposeHandle(pict);
}

// A field between two entries of the table is one colour without dithering, a mix of both with it.
TEST_F(PictureKinds, DitheringMixesTheEntriesAroundAColour) {
  tb::Handle pict = MakePicture(32, 32, [](int, int) { return Rgb{128, 128, 128}; });
  auto blackShare = [&](int32_t dither) {
    int32_t size = 0;
    EXPECT_TRUE(emu::PictToDIBitmap(pict, nullptr, nullptr, &size, 1, 32, 32, dither, 0));
    std::vector<uint8_t> dib(static_cast<size_t>(size));
    EXPECT_TRUE(emu::PictToDIBitmap(pict, nullptr, dib.data(), &size, 1, 32, 32, dither, 0));
    int black = 0;
    for (int y = 0; y < 32; ++y) {
      for (int x = 0; x < 32; ++x) black += DibPixel(dib.data(), x, y) == Rgb{0, 0, 0} ? 1 : 0;
    }
    return black / (32.0 * 32.0);
  };
  const double plain = blackShare(0);
  EXPECT_TRUE(plain == 0.0 || plain == 1.0) << plain;
  const double mixed = blackShare(1);
  EXPECT_GE(mixed, 0.4);
  EXPECT_LE(mixed, 0.6);

  // At 8 bits a colour between entries averages out to it over a field.
  tb::Handle orange = MakePicture(32, 32, [](int, int) { return Rgb{230, 120, 30}; });
  int32_t size = 0;
  ASSERT_TRUE(emu::PictToDIBitmap(orange, nullptr, nullptr, &size, 8, 32, 32, 1, 0));
  std::vector<uint8_t> dib(static_cast<size_t>(size));
  ASSERT_TRUE(emu::PictToDIBitmap(orange, nullptr, dib.data(), &size, 8, 32, 32, 1, 0));
  double sum[3] = {};
  for (int y = 0; y < 32; ++y) {
    for (int x = 0; x < 32; ++x) {
      const Rgb c = DibPixel(dib.data(), x, y);
      sum[0] += c.r;
      sum[1] += c.g;
      sum[2] += c.b;
    }
  }
  EXPECT_NEAR(sum[0] / 1024, 230, 6);
  EXPECT_NEAR(sum[1] / 1024, 120, 6);
  EXPECT_NEAR(sum[2] / 1024, 30, 6);
  tb::DisposeHandle(orange);
  tb::DisposeHandle(pict);
}

TEST_F(PictureKinds, GetDIBitmapGivesAFileHeadAndThePackedBitmap) {
  tb::Handle pict = MakePicture(5, 4, [](int x, int y) { return Rgb{x * 50, y * 60, 7}; });
  for (int32_t form : {0, 1}) {
    tb::Ptr data = nullptr, head = nullptr;
    int32_t dataSize = 0, headSize = 0;
    ASSERT_EQ(emu::GetDIBitmap(pict, 8, 0, 0, &data, &dataSize, &head, &headSize, form), 0);
    ASSERT_EQ(headSize, 14);
    const auto* h = reinterpret_cast<const uint8_t*>(head);
    EXPECT_EQ(h[0], 'B');
    EXPECT_EQ(h[1], 'M');
    EXPECT_EQ(h[2] | h[3] << 8 | h[4] << 16, dataSize + 14);
    EXPECT_EQ(h[10] | h[11] << 8, 14 + 40 + 256 * 4);
    EXPECT_EQ(dataSize, 40 + 1024 + 8 * 4);
    EXPECT_EQ(InfoOf(reinterpret_cast<const uint8_t*>(data)).biBitCount, 8);
    tb::DisposePtr(data);
    tb::DisposePtr(head);
  }
  tb::Ptr data = reinterpret_cast<tb::Ptr>(1), head = reinterpret_cast<tb::Ptr>(1);
  EXPECT_EQ(emu::GetDIBitmap(pict, 12, 0, 0, &data, nullptr, &head, nullptr, 0), -1111);
  EXPECT_EQ(data, nullptr);
  EXPECT_EQ(head, nullptr);
  tb::DisposeHandle(pict);
}

using BmpReader = picture_rig::PictureFolder;

// Each case: a file's bytes and what the picture read from it must be.
TEST_F(BmpReader, ReadsEveryStoredForm) {
  // OS/2 header, 24 bits, 2 x 2: no colour table.
  {
    FileBytes f;
    f.u8('B').u8('M').u32(0).u32(0).u32(26);
    f.u32(12).u16(2).u16(2).u16(1).u16(24);
    f.raw({1, 2, 3, 4, 5, 6, 0, 0}).raw({7, 8, 9, 10, 11, 12, 0, 0});
    Put("os2.bmp", f.b);
    int16_t err = 0;
    tb::Handle p = ReadKind("os2.bmp", 0, &err);
    ASSERT_EQ(err, 0);
    const w32::BITMAPINFOHEADER info = InfoOf(DibOf(p));
    EXPECT_EQ(info.biSize, 40u);
    EXPECT_EQ(info.biBitCount, 24);
    EXPECT_EQ(info.biClrUsed, 0u);
    EXPECT_EQ(PictPixel(p, 0, 1), (Rgb{3, 2, 1}));   // bottom row first in the file
    EXPECT_EQ(PictPixel(p, 1, 0), (Rgb{12, 11, 10}));
    tb::DisposeHandle(p);
  }
  // OS/2 header, 1 bit: a 3-byte table.
  {
    FileBytes f;
    f.u8('B').u8('M').u32(0).u32(0).u32(32);
    f.u32(12).u16(3).u16(1).u16(1).u16(1);
    f.raw({255, 0, 0, 0, 0, 255});   // blue, then red
    f.raw({0x40, 0, 0, 0});          // pixels 0, 1, 0
    Put("os2mono.bmp", f.b);
    int16_t err = 0;
    tb::Handle p = ReadKind("os2mono.bmp", '2', &err);
    ASSERT_EQ(err, 0);
    EXPECT_EQ(PictPixel(p, 0, 0), (Rgb{0, 0, 255}));
    EXPECT_EQ(PictPixel(p, 1, 0), (Rgb{255, 0, 0}));
    EXPECT_EQ(InfoOf(DibOf(p)).biClrUsed, 2u);
    tb::DisposeHandle(p);
  }
  // Top-down plain 8-bit file (negative height): rows flipped.
  {
    FileBytes f = Head40(1, 2, 8, 0, 2, 14 + 40 + 8, 8);
    f.raw({0, 0, 0, 0, 255, 255, 255, 0});
    f.raw({1, 0, 0, 0, 0, 0, 0, 0});   // top row white, bottom black
    f.b[22] = 0xFE;
    f.b[23] = f.b[24] = f.b[25] = 0xFF;   // height -2
    Put("topdown.bmp", f.b);
    int16_t err = 0;
    tb::Handle p = ReadKind("topdown.bmp", '2', &err);
    ASSERT_EQ(err, 0);
    EXPECT_EQ(InfoOf(DibOf(p)).biHeight, 2);
    EXPECT_EQ(PictPixel(p, 0, 0), (Rgb{255, 255, 255}));
    EXPECT_EQ(PictPixel(p, 0, 1), (Rgb{0, 0, 0}));
    tb::DisposeHandle(p);
  }
  // Top-down RLE8: refused.
  {
    FileBytes f = Head40(2, 1, 8, 1, 2, 14 + 40 + 8, 4);
    f.raw({0, 0, 0, 0, 255, 255, 255, 0, 2, 1, 0, 1});
    f.b[22] = f.b[23] = f.b[24] = f.b[25] = 0xFF;
    Put("rledown.bmp", f.b);
    int16_t err = 0;
    EXPECT_EQ(ReadKind("rledown.bmp", '2', &err), nullptr);
    EXPECT_EQ(err, -1111);
  }
  // 16-bit bit fields 5-6-5: 5-5-5 (green loses its lowest bit).
  {
    FileBytes f = Head40(2, 1, 16, 3, 0, 14 + 40 + 12, 4);
    f.u32(0xF800).u32(0x07E0).u32(0x001F);
    f.u16(0xF800 | 0x07E0).u16(0x001F | (0x21 << 5));   // yellow; blue with green 0x21
    Put("fields.bmp", f.b);
    int16_t err = 0;
    tb::Handle p = ReadKind("fields.bmp", '2', &err);
    ASSERT_EQ(err, 0);
    const w32::BITMAPINFOHEADER info = InfoOf(DibOf(p));
    EXPECT_EQ(info.biCompression, w32::BI_RGB);
    const uint8_t* px = DibOf(p) + 40;
    EXPECT_EQ(px[0] | px[1] << 8, 0x7C00 | 0x03E0);
    EXPECT_EQ(px[2] | px[3] << 8, 0x001F | (0x10 << 5));
    tb::DisposeHandle(p);
  }
  // 32-bit bit fields in another order: 8-8-8.
  {
    FileBytes f = Head40(1, 1, 32, 3, 0, 14 + 40 + 12, 4);
    f.u32(0xFF).u32(0xFF00).u32(0xFF0000);   // red in the low byte
    f.raw({10, 20, 30, 0});
    Put("fields32.bmp", f.b);
    int16_t err = 0;
    tb::Handle p = ReadKind("fields32.bmp", '2', &err);
    ASSERT_EQ(err, 0);
    EXPECT_EQ(PictPixel(p, 0, 0), (Rgb{10, 20, 30}));
    tb::DisposeHandle(p);
  }
  // The later, longer headers: their masks inside the header, the table and pixels after it.
  for (int size : {108, 124}) {
    SCOPED_TRACE(size);
    FileBytes f;
    f.u8('B').u8('M').u32(0).u32(0).u32(14 + size);
    f.u32(size).u32(2).u32(1).u16(1).u16(32).u32(3).u32(8).u32(0).u32(0).u32(0).u32(0);
    f.u32(0xFF).u32(0xFF00).u32(0xFF0000).u32(0xFF000000);   // red in the low byte
    while (static_cast<int>(f.b.size()) < 14 + size) f.u8(0);
    f.raw({10, 20, 30, 0, 40, 50, 60, 0});
    Put("v5.bmp", f.b);
    int16_t err = 0;
    tb::Handle p = ReadKind("v5.bmp", '2', &err);
    ASSERT_EQ(err, 0);
    EXPECT_EQ(PictPixel(p, 0, 0), (Rgb{10, 20, 30}));
    EXPECT_EQ(PictPixel(p, 1, 0), (Rgb{40, 50, 60}));
    tb::DisposeHandle(p);
  }
  // Pixels after a gap: read where the file header puts them.
  {
    FileBytes f = Head40(1, 1, 24, 0, 0, 14 + 40 + 6, 4);
    f.raw({9, 9, 9, 9, 9, 9});
    f.raw({50, 60, 70, 0});
    Put("gap.bmp", f.b);
    int16_t err = 0;
    tb::Handle p = ReadKind("gap.bmp", '2', &err);
    ASSERT_EQ(err, 0);
    EXPECT_EQ(PictPixel(p, 0, 0), (Rgb{70, 60, 50}));
    tb::DisposeHandle(p);
  }
  // A 24-bit file with a colour table: the table is dropped.
  {
    FileBytes f = Head40(1, 1, 24, 0, 2, 14 + 40 + 8, 4);
    f.raw({1, 2, 3, 0, 4, 5, 6, 0});
    f.raw({11, 22, 33, 0});
    Put("table24.bmp", f.b);
    int16_t err = 0;
    tb::Handle p = ReadKind("table24.bmp", '2', &err);
    ASSERT_EQ(err, 0);
    EXPECT_EQ(InfoOf(DibOf(p)).biClrUsed, 0u);
    EXPECT_EQ(tb::GetHandleSize(p), 64 + 4);
    EXPECT_EQ(PictPixel(p, 0, 0), (Rgb{33, 22, 11}));
    tb::DisposeHandle(p);
  }
}

// RLE data: runs, absolute runs (odd ones padded), deltas, end of line; runs that reach past the
// bitmap write nothing outside it (the sanitizer build catches a stray write).
TEST_F(BmpReader, ExpandsRunLengthData) {
  // RLE4, 5 x 3, 16 colours.
  std::vector<int> rle4 = {
      3, 0x12,          // row 0: 1 2 1
      0, 3, 0x34, 0x50, // absolute 3 4 5 (odd: two bytes in all)
      0, 0,             // end of line
      0, 2, 2, 1,       // delta: two right, one up: row 2, x 2
      2, 0x77,          // 7 7
      0, 1};            // end of bitmap
  FileBytes table;
  for (int i = 0; i < 16; ++i) table.raw({i * 16, i * 16, i * 16, 0});
  FileBytes f = Head40(5, 3, 4, 2, 16, 14 + 40 + 64, static_cast<int64_t>(rle4.size()));
  f.b.insert(f.b.end(), table.b.begin(), table.b.end());
  for (int v : rle4) f.u8(v);
  Put("rle4.bmp", f.b);
  int16_t err = 0;
  tb::Handle p = ReadKind("rle4.bmp", '2', &err);
  ASSERT_EQ(err, 0);
  auto at = [&](int x, int yFromBottom) {
    int index = -1;
    PictPixel(p, x, 2 - yFromBottom, &index);
    return index;
  };
  const int row0[5] = {1, 2, 1, 3, 4};
  for (int x = 0; x < 5; ++x) EXPECT_EQ(at(x, 0), row0[x]) << x;
  // 5 is the sixth pixel of a five-pixel row: dropped.
  for (int x = 0; x < 5; ++x) EXPECT_EQ(at(x, 1), 0) << x;
  const int row2[5] = {0, 0, 7, 7, 0};
  for (int x = 0; x < 5; ++x) EXPECT_EQ(at(x, 2), row2[x]) << x;
  tb::DisposeHandle(p);

  // RLE8: an odd absolute run is padded to a whole word before the next pair.
  std::vector<int> odd = {0, 3, 1, 2, 3, 0, 0, 0, 3, 4, 0, 1};
  FileBytes t8;
  for (int i = 0; i < 256; ++i) t8.raw({i, i, i, 0});
  FileBytes o = Head40(3, 2, 8, 1, 256, 14 + 40 + 1024, static_cast<int64_t>(odd.size()));
  o.b.insert(o.b.end(), t8.b.begin(), t8.b.end());
  for (int v : odd) o.u8(v);
  Put("rle8odd.bmp", o.b);
  p = ReadKind("rle8odd.bmp", '2', &err);
  ASSERT_EQ(err, 0);
  for (int x = 0; x < 3; ++x) {
    int index = -1;
    PictPixel(p, x, 1, &index);
    EXPECT_EQ(index, x + 1);
    PictPixel(p, x, 0, &index);
    EXPECT_EQ(index, 4);
  }
  tb::DisposeHandle(p);

  // RLE8 whose runs, absolute runs and deltas reach past the area, and data cut short.
  std::vector<int> rle8 = {255, 9, 0, 2, 200, 200, 0, 5, 1, 2, 3, 4, 5, 0, 255, 9};
  FileBytes g = Head40(3, 2, 8, 1, 256, 14 + 40 + 1024, static_cast<int64_t>(rle8.size()));
  g.b.insert(g.b.end(), t8.b.begin(), t8.b.end());
  for (int v : rle8) g.u8(v);
  Put("rle8.bmp", g.b);
  p = ReadKind("rle8.bmp", '2', &err);
  ASSERT_EQ(err, 0);
  for (int x = 0; x < 3; ++x) {
    int index = -1;
    PictPixel(p, x, 1, &index);
    EXPECT_EQ(index, 9);
    PictPixel(p, x, 0, &index);
    EXPECT_EQ(index, 0);
  }
  tb::DisposeHandle(p);
}

TEST_F(BmpReader, RefusesFilesWhoseSizesDoNotHold) {
  struct Case {
    const char* what;
    FileBytes f;
  };
  std::vector<Case> cases;
  cases.push_back({"pixels cut short", Head40(4, 4, 24, 0, 0, 54, 64).raw({1, 2, 3})});
  cases.push_back({"width beyond 32767", Head40(40000, 1, 8, 0, 0, 54, 0).raw({0, 0, 0, 0})});
  cases.push_back({"more colours than the bits have", Head40(1, 1, 1, 0, 3, 66, 4).raw({0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0})});
  cases.push_back({"RLE with no stored size", Head40(2, 2, 8, 1, 1, 58, 0).raw({0, 0, 0, 0, 0, 1})});
  cases.push_back({"a header of 64 bytes", FileBytes().u8('B').u8('M').u32(0).u32(0).u32(0).u32(64).u32(1).u32(1)});
  cases.push_back({"OS/2 pixels cut short", FileBytes().u8('B').u8('M').u32(0).u32(0).u32(0).u32(12).u16(100).u16(100).u16(1).u16(24).raw({1, 2, 3})});
  cases.push_back({"no signature", Head40(1, 1, 24, 0, 0, 54, 4).raw({1, 2, 3, 0})});
  cases.back().f.b[0] = 'X';
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Put("bad.bmp", c.f.b);
    int16_t err = 0;
    EXPECT_EQ(ReadKind("bad.bmp", '2', &err), nullptr);
    EXPECT_NE(err, 0);
  }
}

using BmpWriter = picture_rig::PictureFolder;

// The files the writer makes at every depth code, as another reader sees them: equal pixels (by
// index for palettes), and equal to what this reader reads back.
TEST_F(BmpWriter, FilesAtEveryDepthReadBackElsewhereWithEqualPixels) {
  const std::string python = picture_rig::PilPython();
  if (python.empty()) GTEST_SKIP() << "python3-pil is not installed";
  const int w = 13, h = 5;
  tb::Handle pict = MakePicture(w, h, [](int x, int y) { return Rgb{x * 19, y * 50, (x * y * 13) % 256}; });
  for (int32_t depth : {1, 4, 8, 16, 24, 32, 36, 40}) {
    for (int32_t dither : {0, 1}) {
      SCOPED_TRACE(std::to_string(depth) + (dither != 0 ? " dithered" : ""));
      const std::string name = "d" + std::to_string(depth) + "_" + std::to_string(dither) + ".bmp";
      ASSERT_EQ(WriteKind(name, '2', pict, depth, dither), 0);
      int16_t err = 0;
      tb::Handle back = ReadKind(name, 0, &err);
      ASSERT_EQ(err, 0);
      ASSERT_NE(back, nullptr);
      const int bits = InfoOf(DibOf(back)).biBitCount;
      // PIL: palette files by index, the others as red, green, blue.
      const std::string script =
          "import sys\nfrom PIL import Image\nim = Image.open(sys.argv[1])\n"
          "print(im.size[0], im.size[1], im.mode)\n"
          "for y in range(im.size[1]):\n"
          "  print(\" \".join(str(v) if isinstance(v, int) else \",\".join(map(str, v[:3])) for v in "
          "(im.getpixel((x, y)) for x in range(im.size[0]))))\n";
      const std::string out = Python(python, script, "'" + Host(name) + "'");
      std::istringstream in(out);
      int pw = 0, ph = 0;
      std::string mode;
      in >> pw >> ph >> mode;
      ASSERT_EQ(pw, w) << out;
      ASSERT_EQ(ph, h);
      for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
          std::string v;
          in >> v;
          int index = -1;
          const Rgb ours = PictPixel(back, x, y, &index);
          if (bits == 1) {
            EXPECT_EQ(std::stoi(v), index == 0 ? 0 : 255) << x << "," << y;
          } else if (bits <= 8) {
            EXPECT_EQ(std::stoi(v), index) << x << "," << y;
          } else {
            int r = 0, g = 0, b = 0;
            ASSERT_EQ(std::sscanf(v.c_str(), "%d,%d,%d", &r, &g, &b), 3) << v;
            const int slack = bits == 16 ? 7 : 0;
            EXPECT_NEAR(r, ours.r, slack);
            EXPECT_NEAR(g, ours.g, slack);
            EXPECT_NEAR(b, ours.b, slack);
            if (bits >= 24) {
              EXPECT_EQ(ours, (Rgb{x * 19, y * 50, (x * y * 13) % 256}));
            }
          }
        }
      }
      tb::DisposeHandle(back);
    }
  }
  EXPECT_EQ(WriteKind("bad.bmp", '2', pict, 12, 0), -1111);
  tb::DisposeHandle(pict);
}

}  // namespace bmp_files_test
