// GIF files written from pictures through the file layer (kind '6', as Save As writes them): the
// stream's fixed fields, the palette of the depth code, interlaced rows decoded in place by the
// program's own GIF reader, by PIL and as giftext describes them.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "pictures/picture_rig.h"
#include "platform/emulation/dib_convert.h"
#include "render/gif_reader.h"
#include "render/gif_writer.h"

namespace gif_files_test {

using picture_rig::MakePicture;
using picture_rig::PictPixel;
using picture_rig::Rgb;

class GifWriter : public picture_rig::PictureFolder {
 protected:
  // The picture saved as a GIF file at the depth code; its bytes (empty on failure, the result in *err).
  std::string Save(tb::Handle pict, int32_t depth, int32_t dither, int16_t* err, const std::string& name = "out.gif") {
    *err = WriteKind(name, '6', pict, depth, dither);
    return *err == 0 ? Bytes(name) : std::string();
  }
  // The GIF decoded by the program's reader.
  tb::Handle Decode(const std::string& bytes) {
    tb::Handle p = nullptr;
    EXPECT_EQ(DecodeGIFBytes(bytes.data(), static_cast<int32_t>(bytes.size()), &p), 0);
    return p;
  }
  // The GIF as PIL decodes it, as red, green, blue bytes; "width height" in *size.
  std::string PilRgb(const std::string& name, std::string* size) {
    const std::string python = picture_rig::PilPython();
    if (python.empty()) return "";
    *size = Python(python,
                   "import sys\nfrom PIL import Image\nim = Image.open(sys.argv[1])\nprint(im.size[0], im.size[1])\n"
                   "open(sys.argv[2], 'wb').write(im.convert('RGB').tobytes())\n",
                   "'" + Host(name) + "' '" + Host("pil.raw") + "'");
    return Bytes("pil.raw");
  }
};

// The colour of an entry of the default table (so that a picture of these colours reduces exactly).
Rgb DefaultColour(int i) {
  static const std::vector<Rgb> colours = [] {
    uint8_t table[1024];
    emu::DIBColourTable(8, table);
    std::vector<Rgb> c;
    for (int k = 0; k < 256; ++k) c.push_back(Rgb{table[4 * k + 2], table[4 * k + 1], table[4 * k]});
    return c;
  }();
  return colours[static_cast<size_t>(i)];
}

TEST_F(GifWriter, TheStreamsFixedFieldsAndAGreyPalette) {
  tb::Handle pict = MakePicture(5, 5, [](int x, int y) { return Rgb{x * 60, x * 60, y * 60}; });
  int16_t err = 0;
  const std::string gif = Save(pict, 40, 0, &err);
  ASSERT_EQ(err, 0);
  ASSERT_GT(gif.size(), 13u + 768 + 11);
  auto at = [&](size_t i) { return static_cast<uint8_t>(gif[i]); };
  EXPECT_EQ(gif.substr(0, 6), "GIF87a");
  EXPECT_EQ(at(6) | at(7) << 8, 5);
  EXPECT_EQ(at(8) | at(9) << 8, 5);
  EXPECT_EQ(at(10), 0xE7);
  EXPECT_EQ(at(11), 1);
  EXPECT_EQ(at(12), 0);
  for (int i = 0; i < 256; ++i) {
    EXPECT_TRUE(at(13 + 3 * i) == i && at(14 + 3 * i) == i && at(15 + 3 * i) == i) << "entry " << i;
  }
  const size_t image = 13 + 768;
  EXPECT_EQ(at(image), ',');
  EXPECT_EQ(at(image + 9), 0x40);   // interlaced, no local table
  EXPECT_EQ(at(image + 10), 8);     // minimum code size
  EXPECT_EQ(gif.back(), ';');
  // Every sub-block's length stays within the published 255, the last block is the terminator.
  size_t p = image + 11;
  while (p < gif.size() && at(p) != 0) p += at(p) + 1;
  EXPECT_EQ(p, gif.size() - 2);

  if (picture_rig::HaveTool("giftext")) {
    const std::string text = picture_rig::Run("giftext '" + Host("out.gif") + "' 2>&1");
    EXPECT_NE(text.find("Image is Interlaced"), std::string::npos) << text;
    EXPECT_NE(text.find("BitsPerPixel = 8"), std::string::npos) << text;
    EXPECT_NE(text.find("BackGround = 1"), std::string::npos) << text;
  }
  // The greys as read back: each pixel the grey of its colour.
  tb::Handle back = Decode(gif);
  ASSERT_NE(back, nullptr);
  const Rgb c = PictPixel(back, 2, 3);
  EXPECT_TRUE(c.r == c.g && c.g == c.b);
  EXPECT_NEAR(c.r, (120 * 30 + 120 * 59 + 180 * 11) / 100, 1);
  tb::DisposeHandle(back);
  tb::DisposeHandle(pict);
}

TEST_F(GifWriter, DirectColourDepthsAreRefused) {
  tb::Handle pict = MakePicture(3, 3, [](int, int) { return Rgb{1, 2, 3}; });
  for (int32_t depth : {16, 24, 32, 0, 12}) {
    int16_t err = 0;
    Save(pict, depth, 0, &err);
    EXPECT_EQ(err, -1111) << depth;
  }
  int32_t size = 7;
  tb::Handle data = reinterpret_cast<tb::Handle>(1);
  EXPECT_EQ(PictToGIFData(pict, &size, &data, 24, 0), -1111);
  EXPECT_EQ(size, 0);
  EXPECT_EQ(data, nullptr);
  EXPECT_EQ(PictToGIFData(nullptr, &size, &data, 8, 0), -1111);
  // A table of another count than the bits have.
  std::vector<uint8_t> out;
  const uint8_t table[12] = {}, px[1] = {};
  EXPECT_EQ(WriteGIFFile(1, 1, 2, 1, 3, table, true, px, 1, &out), -1111);
  EXPECT_EQ(WriteGIFFile(1, 1, 9, 1, 512, table, true, px, 1, &out), -1111);
  EXPECT_TRUE(out.empty());
  tb::DisposeHandle(pict);
}

// Interlaced rows land where they belong: a single pixel, five rows (sent 0, 4, 2, 1, 3), and a
// 1024 x 768 field of noise whose codes fill the dictionary again and again.
TEST_F(GifWriter, InterlacedRowsDecodeInPlace) {
  struct Case {
    int32_t w, h;
  };
  for (const Case c : {Case{1, 1}, Case{3, 5}, Case{1024, 768}}) {
    SCOPED_TRACE(std::to_string(c.w) + " x " + std::to_string(c.h));
    uint32_t seed = 12345;
    std::vector<int> colour(static_cast<size_t>(c.w) * c.h);
    for (int& v : colour) {
      seed = seed * 1103515245u + 12345u;
      v = static_cast<int>(seed >> 16) % 256;
    }
    if (c.h == 5) {
      for (int y = 0; y < 5; ++y) {
        for (int x = 0; x < 3; ++x) colour[static_cast<size_t>(y * 3 + x)] = 10 + 20 * y;
      }
    }
    tb::Handle pict = MakePicture(c.w, c.h, [&](int x, int y) { return DefaultColour(colour[static_cast<size_t>(y * c.w + x)]); });
    int16_t err = 0;
    const std::string gif = Save(pict, 8, 0, &err, "noise.gif");
    ASSERT_EQ(err, 0);
    tb::Handle back = Decode(gif);
    ASSERT_NE(back, nullptr);
    ASSERT_EQ(picture_rig::InfoOf(picture_rig::DibOf(back)).biBitCount, 32);
    for (int y = 0; y < c.h; ++y) {
      // The reader's rows: 32 bits a pixel, bottom-up.
      const uint8_t* row = picture_rig::DibOf(back) + 40 + static_cast<size_t>(c.h - 1 - y) * c.w * 4;
      for (int x = 0; x < c.w; ++x) {
        const Rgb got{row[4 * x + 2], row[4 * x + 1], row[4 * x]};
        ASSERT_EQ(got, DefaultColour(colour[static_cast<size_t>(y * c.w + x)])) << x << "," << y;
      }
    }
    tb::DisposeHandle(back);
    std::string size;
    const std::string raw = PilRgb("noise.gif", &size);
    if (!size.empty()) {
      EXPECT_EQ(size, std::to_string(c.w) + " " + std::to_string(c.h) + "\n");
      ASSERT_EQ(raw.size(), static_cast<size_t>(c.w) * c.h * 3);
      for (int i = 0; i < c.w * c.h; ++i) {
        const auto* px = reinterpret_cast<const uint8_t*>(raw.data()) + 3 * i;
        ASSERT_EQ((Rgb{px[0], px[1], px[2]}), DefaultColour(colour[static_cast<size_t>(i)])) << i;
      }
    }
    tb::DisposeHandle(pict);
  }
}

// Lower palette depths keep their own table size; dithering is honoured.
TEST_F(GifWriter, PaletteDepthsBelowEightBitsAndDither) {
  tb::Handle pict = MakePicture(16, 16, [](int, int) { return Rgb{128, 128, 128}; });
  int16_t err = 0;
  const std::string plain = Save(pict, 1, 0, &err, "plain.gif");
  ASSERT_EQ(err, 0);
  EXPECT_EQ(static_cast<uint8_t>(plain[10]) & 7, 0);   // two entries
  const std::string mixed = Save(pict, 1, 1, &err, "mixed.gif");
  ASSERT_EQ(err, 0);
  tb::Handle a = Decode(plain), b = Decode(mixed);
  ASSERT_NE(a, nullptr);
  ASSERT_NE(b, nullptr);
  int blackPlain = 0, blackMixed = 0;
  for (int y = 0; y < 16; ++y) {
    for (int x = 0; x < 16; ++x) {
      blackPlain += PictPixel(a, x, y) == Rgb{0, 0, 0};
      blackMixed += PictPixel(b, x, y) == Rgb{0, 0, 0};
    }
  }
  EXPECT_TRUE(blackPlain == 0 || blackPlain == 256) << blackPlain;
  EXPECT_GT(blackMixed, 256 * 4 / 10);
  EXPECT_LT(blackMixed, 256 * 6 / 10);
  tb::DisposeHandle(a);
  tb::DisposeHandle(b);
  ASSERT_EQ(Save(pict, 36, 0, &err, "grey16.gif").size() > 13 + 48, true);
  tb::DisposeHandle(pict);
}

}  // namespace gif_files_test
