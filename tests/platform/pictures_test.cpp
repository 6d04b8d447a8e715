// Bitmap pictures: made from pixel maps and from PNG files by the resource compiler, drawn at their
// size and scaled by the rule CopyBits scales by, at every depth and in both row orders, and damaged
// ones refused without drawing or reading past their handle.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <utility>
#include <vector>

#include "platform/emulation/dib_pictures.h"
#include "platform/emulation/run_folder.h"
#include "platform/quickdraw_test_fixture.h"
#include "platform/toolbox/color.h"
#include "platform/toolbox/files.h"
#include "platform/toolbox/intl.h"
#include "platform/toolbox/memory.h"
#include "platform/toolbox/pictures.h"
#include "platform/toolbox/quickdraw_draw.h"
#include "platform/toolbox/text.h"
#include "platform/toolbox/regions.h"
#include "platform/toolbox/resources.h"
#include "platform/win32/metafiles.h"

namespace pictures_test {

namespace {

using Image = std::vector<std::vector<uint32_t>>;  // rows from the top, 0xRRGGBB

tb::RGBColor ColorOf(uint32_t rgb) {
  return tb::RGBColor{static_cast<uint16_t>(((rgb >> 16) & 0xFF) * 0x101), static_cast<uint16_t>(((rgb >> 8) & 0xFF) * 0x101),
                      static_cast<uint16_t>((rgb & 0xFF) * 0x101)};
}

// Red, green, blue on the top row; yellow, black, white below.
const Image kSix = {{0xFF0000, 0x00FF00, 0x0000FF}, {0xFFFF00, 0x000000, 0xFFFFFF}};

// A bitmap picture of the image at a depth (a table of its colours up to 8 bits), rows stored from
// the bottom up or (topDown) from the top down.
tb::Handle MakePict(const Image& image, int bits, bool topDown) {
  const int32_t h = static_cast<int32_t>(image.size()), w = static_cast<int32_t>(image[0].size());
  std::vector<uint32_t> table;
  if (bits <= 8) {
    for (const auto& row : image) {
      for (uint32_t c : row) {
        if (std::find(table.begin(), table.end(), c) == table.end()) table.push_back(c);
      }
    }
  }
  const int32_t rowBytes = (w * bits + 31) / 32 * 4;
  const int32_t offset = emu::kDIBPictValue + static_cast<int32_t>(table.size()) * 4;
  tb::Handle pict = tb::NewHandleClear(offset + rowBytes * h);
  w32::BITMAPINFOHEADER info{40, w, topDown ? -h : h, 1, static_cast<uint16_t>(bits), w32::BI_RGB, 0, 0, 0,
                             static_cast<uint32_t>(table.size()), 0};
  std::memcpy(*pict + emu::kPictHeaderSize, &info, sizeof info);
  for (size_t i = 0; i < table.size(); ++i) {
    const uint8_t q[4] = {static_cast<uint8_t>(table[i]), static_cast<uint8_t>(table[i] >> 8),
                          static_cast<uint8_t>(table[i] >> 16), 0};
    std::memcpy(*pict + emu::kDIBPictValue + 4 * i, q, 4);
  }
  for (int32_t y = 0; y < h; ++y) {
    auto* row = reinterpret_cast<uint8_t*>(*pict + offset) + static_cast<size_t>(topDown ? y : h - 1 - y) * rowBytes;
    for (int32_t x = 0; x < w; ++x) {
      const uint32_t c = image[static_cast<size_t>(y)][static_cast<size_t>(x)];
      const uint8_t r = static_cast<uint8_t>(c >> 16), g = static_cast<uint8_t>(c >> 8), b = static_cast<uint8_t>(c);
      if (bits <= 8) {
        const auto index = static_cast<uint32_t>(std::find(table.begin(), table.end(), c) - table.begin());
        const int bit = x * bits;
        row[bit >> 3] = static_cast<uint8_t>(row[bit >> 3] | (index << (8 - bits - (bit & 7))));
      } else if (bits == 16) {
        const uint16_t v = static_cast<uint16_t>(((r >> 3) << 10) | ((g >> 3) << 5) | (b >> 3));
        row[2 * x] = static_cast<uint8_t>(v);
        row[2 * x + 1] = static_cast<uint8_t>(v >> 8);
      } else {
        const int n = bits / 8;
        row[n * x] = b;
        row[n * x + 1] = g;
        row[n * x + 2] = r;
      }
    }
  }
  EXPECT_TRUE(emu::SetDIBPictureHeader(pict, emu::kDIBPictValue));
  return pict;
}

class Pictures : public qdtest::QuickDrawTest {
 protected:
  bool Draw(tb::Handle pict, const tb::Rect& dst) {
    return tb::DrawPictureChecked(reinterpret_cast<tb::PicHandle>(pict), &dst);
  }
  // Expects the image drawn at (left, top), each pixel a block of scale x scale.
  void ExpectImage(const Image& image, int left, int top, int scale, const char* what) {
    for (size_t y = 0; y < image.size() * scale; ++y) {
      for (size_t x = 0; x < image[0].size() * scale; ++x) {
        EXPECT_TRUE(ColorAt(left + static_cast<int>(x), top + static_cast<int>(y)) == ColorOf(image[y / scale][x / scale]))
            << what << " at " << x << "," << y;
      }
    }
  }
};

TEST_F(Pictures, EveryDepthInBothRowOrders) {
  const Image twoColours = {{0x000000, 0xFFFFFF, 0x000000}, {0xFFFFFF, 0xFFFFFF, 0x000000}};
  for (int bits : {1, 4, 8, 16, 24, 32}) {
    for (bool topDown : {false, true}) {
      const Image& image = bits == 1 ? twoColours : kSix;
      tb::Handle pict = MakePict(image, bits, topDown);
      tb::RGBBackColor(&qdtest::kGreen);
      const tb::Rect all = Map().bounds;
      tb::EraseRect(&all);
      ASSERT_TRUE(Draw(pict, qdtest::R(5, 7, 8, 9))) << bits;
      const std::string what = std::to_string(bits) + (topDown ? " top-down" : " bottom-up");
      ExpectImage(image, 5, 7, 1, what.c_str());
      EXPECT_TRUE(ColorAt(8, 7) == qdtest::kGreen) << what;
      EXPECT_TRUE(ColorAt(5, 9) == qdtest::kGreen) << what;
      tb::RGBColor back;
      tb::GetBackColor(&back);
      EXPECT_TRUE(back == qdtest::kGreen) << "the port's colours are put back";
      tb::DisposeHandle(pict);
    }
  }
}

TEST_F(Pictures, ScaledByTheRuleOfCopyBitsAndClipped) {
  tb::Handle pict = MakePict(kSix, 24, false);
  Clear();
  ASSERT_TRUE(Draw(pict, qdtest::R(10, 10, 16, 14)));
  ExpectImage(kSix, 10, 10, 2, "doubled");

  // An uneven scale takes the same pixels as CopyBits of the same image.
  tb::GWorldPtr src = nullptr;
  const tb::Rect sb{0, 0, 2, 3};
  ASSERT_EQ(tb::NewGWorld(&src, 32, &sb, nullptr, nullptr, 0), tb::noErr);
  ASSERT_TRUE(Draw(pict, qdtest::R(0, 0, 64, 48)));  // fills the world; copied below
  tb::SetGWorld(src, nullptr);
  ASSERT_TRUE(Draw(pict, sb));
  tb::SetGWorld(world_, nullptr);
  Clear();
  const tb::Rect odd = qdtest::R(3, 4, 10, 9);
  tb::CopyBits(reinterpret_cast<const tb::BitMap*>(*tb::GetGWorldPixMap(src)), Bits(), &sb, &odd, tb::srcCopy, nullptr);
  const std::vector<uint8_t> byCopyBits = Snapshot();
  Clear();
  ASSERT_TRUE(Draw(pict, odd));
  EXPECT_TRUE(Snapshot() == byCopyBits);
  tb::DisposeGWorld(src);

  // The port's clip region limits the drawing.
  Clear();
  tb::RgnHandle saved = tb::NewRgn();
  tb::GetClip(saved);
  const tb::Rect clip = qdtest::R(0, 0, 11, 48);
  tb::ClipRect(&clip);
  ASSERT_TRUE(Draw(pict, qdtest::R(10, 10, 16, 14)));
  tb::SetClip(saved);
  tb::DisposeRgn(saved);
  EXPECT_TRUE(ColorAt(10, 10) == qdtest::kRed);
  EXPECT_TRUE(ColorAt(11, 10) == qdtest::kWhite) << "outside the clip";
  tb::DisposeHandle(pict);
}

TEST_F(Pictures, DamagedBitmapsDrawNothing) {
  struct Damage {
    const char* what;
    int at;          // offset in the handle, -1 for none
    int32_t value;   // written there
    int width;       // of the write: 2 or 4
    int cut;         // bytes taken from the handle's end
  };
  const int info = emu::kPictHeaderSize;
  const Damage damages[] = {
      {"size word past the handle", 0, 1 << 20, 4, 0},
      {"pixels past the handle", -1, 0, 0, 1},
      {"biSize not 40", info + 0, 12, 4, 0},
      {"biSize of a later header", info + 0, 124, 4, 0},
      {"two planes", info + 12, 2, 2, 0},
      {"5 bits", info + 14, 5, 2, 0},
      {"compressed as JPEG", info + 16, 4, 4, 0},
      {"width 0", info + 4, 0, 4, 0},
      {"negative width", info + 4, -3, 4, 0},
      {"height 0", info + 8, 0, 4, 0},
      {"width x height x bits past 2^31", info + 4, 32767, 4, 0},
      {"over 256 colours", info + 32, 257, 4, 0},
      {"pixel offset past the end", info + 32, 256, 4, 0},
      {"a metafile's kind", 18, 1, 2, 0},
  };
  for (const Damage& d : damages) {
    tb::Handle pict = MakePict(kSix, 8, false);
    if (d.at >= 0) std::memcpy(*pict + d.at, &d.value, static_cast<size_t>(d.width));
    if (d.at == info + 4 && d.value == 32767) {
      const int32_t height = 32767;
      std::memcpy(*pict + info + 8, &height, 4);
      const uint16_t bits = 32;
      std::memcpy(*pict + info + 14, &bits, 2);
    }
    if (d.cut > 0) tb::SetHandleSize(pict, tb::GetHandleSize(pict) - d.cut);
    // The handle ends where its bytes end: a read past them is a fault of the sanitizer build.
    Clear();
    const std::vector<uint8_t> before = Snapshot();
    EXPECT_FALSE(emu::IsDIBPictValid(pict)) << d.what;
    EXPECT_FALSE(Draw(pict, qdtest::R(0, 0, 30, 20))) << d.what;
    const tb::Rect dst = qdtest::R(0, 0, 3, 2);
    tb::DrawPicture(reinterpret_cast<tb::PicHandle>(pict), &dst);
    EXPECT_TRUE(Snapshot() == before) << d.what;
    tb::Rect frame;
    EXPECT_FALSE(emu::GetDIBPictFrame(pict, &frame)) << d.what;
    tb::DisposeHandle(pict);
  }
  EXPECT_FALSE(Draw(nullptr, qdtest::R(0, 0, 1, 1)));
}

TEST_F(Pictures, BitmapInformationAndHeader) {
  // Colours, row length and offsets of a few headers.
  struct Case {
    uint16_t bits;
    uint32_t compression;
    int32_t width, height;
    uint32_t used, sizeImage;
    int32_t colors, rowBytes, offset, stored, full;
  };
  const Case cases[] = {
      {1, w32::BI_RGB, 9, 2, 0, 0, 2, 4, 48, 8, 8},
      {4, w32::BI_RGB, 3, -2, 5, 0, 5, 4, 60, 8, 8},
      {8, w32::BI_RLE8, 5, 3, 0, 20, 256, 8, 1064, 20, 24},
      {16, w32::BI_BITFIELDS, 3, 1, 0, 0, 3, 8, 52, 8, 8},
      {24, w32::BI_RGB, 3, 2, 0, 0, 0, 12, 40, 24, 24},
      {32, w32::BI_RGB, 2, 2, 16, 0, 16, 8, 104, 16, 16},
  };
  for (const Case& c : cases) {
    const w32::BITMAPINFOHEADER h{40, c.width, c.height, 1, c.bits, c.compression, c.sizeImage, 0, 0, c.used, 0};
    int32_t colors = -1, table = -1, row = -1, offset = -1, stored = -1, full = -1;
    ASSERT_TRUE(emu::GetDIBInfo(&h, &colors, &table, &row, &offset, &stored, &full)) << c.bits;
    EXPECT_EQ(colors, c.colors) << c.bits;
    EXPECT_EQ(table, c.colors * 4) << c.bits;
    EXPECT_EQ(row, c.rowBytes) << c.bits;
    EXPECT_EQ(offset, c.offset) << c.bits;
    EXPECT_EQ(stored, c.stored) << c.bits;
    EXPECT_EQ(full, c.full) << c.bits;
    EXPECT_TRUE(emu::GetDIBInfo(&h, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr));
  }
  const w32::BITMAPINFOHEADER rleDown{40, 4, -4, 1, 8, w32::BI_RLE8, 10, 0, 0, 0, 0};
  EXPECT_FALSE(emu::GetDIBInfo(&rleDown, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr));

  // A picture of part of a pixel map: the header, the frame, the value, the rows from the bottom.
  Clear();
  tb::RGBForeColor(&qdtest::kBlue);
  const tb::Rect dot = qdtest::R(3, 2, 4, 3);
  tb::PaintRect(&dot);
  const tb::Rect part = qdtest::R(2, 1, 8, 5);
  tb::Handle pict = emu::PixMapToDIBPict(tb::GetGWorldPixMap(world_), &part, emu::kDIBPictValue, 0);
  ASSERT_NE(pict, nullptr);
  tb::Picture head;
  std::memcpy(&head, *pict, sizeof head);
  EXPECT_EQ(head.picSize, tb::GetHandleSize(pict));
  EXPECT_EQ(head.picFrame.bottom, 4);
  EXPECT_EQ(head.picFrame.right, 6);
  EXPECT_EQ(head.kind, tb::kDIBPictKind);
  EXPECT_EQ(head.dataOffset, 64);
  const auto* px = reinterpret_cast<const uint8_t*>(*pict + emu::kDIBPictValue) + (3 - 1) * 6 * 4 + 1 * 4;
  EXPECT_EQ(px[0], 0xFF) << "blue first";
  EXPECT_EQ(px[2], 0x00);
  Clear();
  ASSERT_TRUE(Draw(pict, qdtest::R(10, 20, 16, 24)));
  EXPECT_EQ(Ink(), (qdtest::PixelList{{11, 21}}));
  // Part of that picture drawn again into a bitmap picture of its own: the dot (1, 1) of the picture
  // lands at (0, 1) of the part, at twice the size (0..1, 2..3) when the part is drawn twice as big.
  struct PartCase {
    int16_t width, height;
    std::vector<std::pair<int, int>> blue;
  };
  for (const PartCase& c : {PartCase{2, 3, {{0, 1}}}, PartCase{4, 6, {{0, 2}, {1, 2}, {0, 3}, {1, 3}}}}) {
    const tb::Rect from = qdtest::R(1, 0, 3, 3);
    tb::Handle copy = nullptr;
    ASSERT_EQ(emu::PictToDIBPict(pict, &from, &copy, c.width, c.height), tb::noErr);
    ASSERT_TRUE(emu::IsDIBPictValid(copy));
    tb::Rect frame{};
    ASSERT_TRUE(emu::GetDIBPictFrame(copy, &frame));
    EXPECT_EQ(frame.right, c.width);
    EXPECT_EQ(frame.bottom, c.height);
    std::vector<std::pair<int, int>> blue;
    for (int y = 0; y < c.height; ++y) {
      for (int x = 0; x < c.width; ++x) {
        const auto* p = reinterpret_cast<const uint8_t*>(*copy + emu::kDIBPictValue) + ((c.height - 1 - y) * c.width + x) * 4;
        if (p[0] == 0xFF && p[2] == 0x00) blue.emplace_back(x, y);
      }
    }
    EXPECT_EQ(blue, c.blue) << c.width << " x " << c.height;
    tb::DisposeHandle(copy);
  }
  tb::Handle none = reinterpret_cast<tb::Handle>(1);
  const tb::Rect empty = qdtest::R(2, 2, 2, 4);
  EXPECT_EQ(emu::PictToDIBPict(pict, &empty, &none, 2, 2), tb::paramErr);
  EXPECT_EQ(none, nullptr);
  tb::DisposeHandle(pict);
  const tb::Rect outside = qdtest::R(100, 100, 120, 120);
  EXPECT_EQ(emu::PixMapToDIBPict(tb::GetGWorldPixMap(world_), &outside, 64, 0), nullptr);
}

TEST_F(Pictures, PngCompiledIntoAPictureResource) {
  char tmpl[] = "/tmp/mx_pict_XXXXXX";
  ASSERT_NE(mkdtemp(tmpl), nullptr);
  const std::string root = tmpl;
  // The 3 x 2 image as a PNG file, and a text naming it.
  tb::GWorldPtr src = nullptr;
  const tb::Rect sb{0, 0, 2, 3};
  ASSERT_EQ(tb::NewGWorld(&src, 32, &sb, nullptr, nullptr, 0), tb::noErr);
  tb::SetGWorld(src, nullptr);
  for (int y = 0; y < 2; ++y) {
    for (int x = 0; x < 3; ++x) {
      const tb::RGBColor c = ColorOf(kSix[static_cast<size_t>(y)][static_cast<size_t>(x)]);
      tb::RGBForeColor(&c);
      const tb::Rect px = qdtest::R(static_cast<int16_t>(x), static_cast<int16_t>(y), static_cast<int16_t>(x + 1),
                                    static_cast<int16_t>(y + 1));
      tb::PaintRect(&px);
    }
  }
  tb::SetGWorld(world_, nullptr);
  ASSERT_TRUE(tb::WritePixMapPNG(reinterpret_cast<const tb::BitMap*>(*tb::GetGWorldPixMap(src)), (root + "/six.png").c_str()));
  tb::DisposeGWorld(src);
  std::ofstream(root + "/pictures.txt") << "PICT 2901 purgeable\n    png \"six.png\"\n";
  const std::string cmd = tb::GetProgramFolderPath() + "/rescomp " + root + "/pictures.rsrc " + root + "/pictures.txt";
  ASSERT_EQ(std::system(cmd.c_str()), 0);

  int16_t vol = 0;
  int32_t dir = 0;
  ASSERT_EQ(tb::HostPathToDirID(root, &vol, &dir), tb::noErr);
  tb::Str255 name;
  tb::CopyCStringToPascal("pictures.rsrc", name);
  const int16_t saved = tb::CurResFile();
  const int16_t ref = tb::HOpenDataResFile(vol, dir, name, tb::fsRdPerm);
  ASSERT_GT(ref, 0);
  tb::PicHandle pic = tb::GetPicture(2901);
  ASSERT_NE(pic, nullptr);
  EXPECT_EQ((*pic)->picFrame.right, 3);
  EXPECT_EQ((*pic)->picFrame.bottom, 2);
  Clear();
  const tb::Rect one = qdtest::R(1, 1, 4, 3);
  tb::DrawPicture(pic, &one);
  ExpectImage(kSix, 1, 1, 1, "1:1");
  const tb::Rect two = qdtest::R(20, 20, 26, 24);
  tb::DrawPicture(pic, &two);
  ExpectImage(kSix, 20, 20, 2, "scaled by 2");
  tb::KillPicture(pic);  // a resource picture is released
  EXPECT_NE(tb::GetPicture(2901), nullptr) << "and can be had again";
  tb::CloseResFile(ref);
  tb::UseResFile(saved);
  EXPECT_EQ(tb::GetPicture(2901), nullptr);
  emu::RemoveHostTree(root);

  // What the compiler refuses: a missing file, a file that is no PNG.
  std::filesystem::create_directory(root);
  std::ofstream(root + "/bad.png") << "not a picture";
  for (const char* line : {"    png \"missing.png\"\n", "    png \"bad.png\"\n", "    hex 00\n"}) {
    std::ofstream(root + "/pictures.txt") << "PICT 1\n" << line;
    EXPECT_NE(std::system((cmd + " 2>/dev/null").c_str()), 0) << line;
  }
  emu::RemoveHostTree(root);
}

TEST_F(Pictures, RowsCompiledIntoAPictureResource) {
  char tmpl[] = "/tmp/mx_pict_XXXXXX";
  ASSERT_NE(mkdtemp(tmpl), nullptr);
  const std::string root = tmpl;
  const std::string cmd = tb::GetProgramFolderPath() + "/rescomp " + root + "/pictures.rsrc " + root + "/pictures.txt";
  // Characters of the built-in key beside one given its own colour line.
  std::ofstream(root + "/pictures.txt") << "PICT 2002\n    colour z 123456\n    row .kr\n    row wzb\n";
  ASSERT_EQ(std::system(cmd.c_str()), 0);
  int16_t vol = 0;
  int32_t dir = 0;
  ASSERT_EQ(tb::HostPathToDirID(root, &vol, &dir), tb::noErr);
  tb::Str255 name;
  tb::CopyCStringToPascal("pictures.rsrc", name);
  const int16_t saved = tb::CurResFile();
  const int16_t ref = tb::HOpenDataResFile(vol, dir, name, tb::fsRdPerm);
  ASSERT_GT(ref, 0);
  tb::PicHandle pic = tb::GetPicture(2002);
  ASSERT_NE(pic, nullptr);
  EXPECT_EQ((*pic)->picFrame.right, 3);
  EXPECT_EQ((*pic)->picFrame.bottom, 2);
  Clear();
  const tb::Rect one = qdtest::R(1, 1, 4, 3);
  tb::DrawPicture(pic, &one);
  ExpectImage({{0xFFFFFF, 0x000000, 0xC02020}, {0xFFFFFE, 0x123456, 0x2040C0}}, 1, 1, 1, "rows");
  tb::CloseResFile(ref);
  tb::UseResFile(saved);

  // What the compiler refuses, naming the line.
  const char* bad[] = {
      "    row ..\n    row ...\n",               // rows of different lengths
      "    row .Q\n",                            // a character without a colour
      "    row ..\n    colour z 000000\n",       // a colour line after the rows
      "    colour z 12345G\n    row z\n",        // a colour that is no hex number
      "    colour zz 123456\n    row z\n",       // a colour for two characters
      "    colour z 123456\n",                   // no rows
      "    row .. ..\n",                         // a row in two words
      "    row \"..\"\n",                        // a quoted row
  };
  for (const char* text : bad) {
    std::ofstream(root + "/pictures.txt") << "PICT 1\n" << text;
    EXPECT_NE(std::system((cmd + " 2>/dev/null").c_str()), 0) << text;
  }
  emu::RemoveHostTree(root);
}

// A recorded picture: comments, lines, shapes and polygons as enhanced-metafile records in order,
// nothing drawn while it is open, the pen shown again after it, and the metafile sound.
TEST_F(Pictures, RecordedPictureHoldsCommentsAndDrawingAsMetafileRecords) {
  const uint32_t before = ColorAt(5, 5).red;
  const tb::Rect frame{0, 0, 30, 40};
  tb::PicHandle pict = tb::OpenPicture(&frame);
  ASSERT_NE(pict, nullptr);
  EXPECT_EQ(tb::OpenPicture(&frame), nullptr) << "one picture at a time on a port";
  tb::Handle data = tb::NewHandle(2);
  const int16_t four = 4;
  std::memcpy(*data, &four, 2);
  tb::PicComment(-888, 2, data);
  tb::PicComment(-886, 0, nullptr);
  tb::MoveTo(1, 2);
  tb::LineTo(20, 10);
  const tb::Rect box{3, 4, 9, 12};
  tb::PaintRect(&box);
  tb::FrameOval(&box);
  tb::DisposeHandle(data);
  EXPECT_EQ(ColorAt(5, 5).red, before) << "nothing drawn while recording";
  tb::ClosePicture();
  tb::Handle h = reinterpret_cast<tb::Handle>(pict);
  ASSERT_GE(tb::GetHandleSize(h), 24 + 88);
  EXPECT_EQ((*pict)->kind, tb::kMetaPictKind);
  EXPECT_EQ((*pict)->dataOffset, 24);
  EXPECT_EQ((*pict)->picFrame.right, 40);
  const int32_t size = tb::GetHandleSize(h);
  const w32::HENHMETAFILE mf =
      w32::SetEnhMetaFileBits(static_cast<w32::UINT>(size - 24), reinterpret_cast<const w32::BYTE*>(*h + 24));
  ASSERT_NE(mf, 0u);
  w32::DeleteEnhMetaFile(mf);
  // The records after the header: type, and for comments their kind.
  std::vector<std::pair<uint32_t, int16_t>> records;
  for (int32_t at = 24 + 88; at + 8 <= size;) {
    uint32_t type = 0, len = 0;
    std::memcpy(&type, *h + at, 4);
    std::memcpy(&len, *h + at + 4, 4);
    int16_t kind = 0;
    bool state = false;
    if (type == 70) {
      uint32_t tag = 0;
      std::memcpy(&tag, *h + at + 12, 4);
      state = tag == tb::qdraw::kPictStateTag;
      EXPECT_TRUE(state || tag == tb::kQDCommentTag);
      std::memcpy(&kind, *h + at + 16, 2);
    }
    // Drawing state records are marked 's' (the state changes before the line, the painted
    // rectangle and the framed oval).
    records.push_back({type, state ? int16_t{'s'} : kind});
    if (len < 8) break;
    at += static_cast<int32_t>(len);
  }
  const std::vector<std::pair<uint32_t, int16_t>> want = {{70, -888}, {70, -886}, {70, 's'}, {27, 0}, {54, 0},
                                                          {70, 's'},  {43, 0},    {70, 's'}, {42, 0}, {14, 0}};
  EXPECT_EQ(records, want);
  tb::KillPicture(pict);
  // The pen draws again.
  tb::PaintRect(&box);
  EXPECT_NE(ColorAt(5, 5).red, before);
}


// A region made while a picture records (a clip outline of something drawn into the picture) leaves
// the picture open: what is drawn before and after it is in the picture, the lines and framed shapes
// that outline the region are the region's alone, and the region is what they outline.
TEST_F(Pictures, ARegionMadeWhileAPictureRecordsLeavesThePictureOpen) {
  const tb::Rect frame{0, 0, 30, 40};
  tb::PicHandle pict = tb::OpenPicture(&frame);
  ASSERT_NE(pict, nullptr);
  const tb::Rect before{1, 1, 5, 5}, after{20, 20, 25, 30};
  tb::PaintRect(&before);
  tb::RgnHandle rgn = tb::NewRgn();
  tb::OpenRgn();
  tb::MoveTo(10, 10);
  tb::LineTo(30, 10);
  tb::LineTo(30, 20);
  tb::LineTo(10, 20);
  tb::LineTo(10, 10);
  const tb::Rect inside{12, 12, 14, 14};
  tb::FrameRect(&inside);
  tb::CloseRgn(rgn);
  tb::PaintRect(&after);
  tb::ClosePicture();
  tb::Rect got{};
  ASSERT_TRUE(tb::GetPictureFrame(pict, &got)) << "the picture was closed with its header";
  EXPECT_EQ(got.right, 40);
  EXPECT_EQ(got.bottom, 30);
  // The drawing records (state and comment records and the end left out): the two painted rectangles.
  tb::Handle h = reinterpret_cast<tb::Handle>(pict);
  const int32_t size = tb::GetHandleSize(h);
  std::vector<uint32_t> drawn;
  for (int32_t at = 24 + 88; at + 8 <= size;) {
    uint32_t type = 0, len = 0;
    std::memcpy(&type, *h + at, 4);
    std::memcpy(&len, *h + at + 4, 4);
    if (type != 70 && type != 14) drawn.push_back(type);
    if (len < 8) break;
    at += static_cast<int32_t>(len);
  }
  EXPECT_EQ(drawn, (std::vector<uint32_t>{43, 43}));
  tb::Rect box{};
  tb::GetRegionBounds(rgn, &box);
  EXPECT_EQ(box.top, 10);
  EXPECT_EQ(box.left, 10);
  EXPECT_EQ(box.bottom, 20);
  EXPECT_EQ(box.right, 30);
  tb::DisposeRgn(rgn);
  tb::KillPicture(pict);
}

// What the bottleneck procedures see while a picture plays: one line per call.
std::vector<std::string> gCalls;

std::string RectText(const tb::Rect* r) {
  return std::to_string(r->left) + "," + std::to_string(r->top) + "," + std::to_string(r->right) + "," +
         std::to_string(r->bottom);
}

void LogLine(tb::Point p) {
  tb::GrafPtr port = tb::qd.thePort;
  gCalls.push_back("line " + std::to_string(port->pnLoc.h) + "," + std::to_string(port->pnLoc.v) + "-" +
                   std::to_string(p.h) + "," + std::to_string(p.v) + " red " + std::to_string(port->rgbFgColor.red));
}
void LogRect(tb::GrafVerb v, const tb::Rect* r) { gCalls.push_back("rect " + std::to_string(v) + " " + RectText(r)); }
void LogOval(tb::GrafVerb v, const tb::Rect* r) { gCalls.push_back("oval " + std::to_string(v) + " " + RectText(r)); }
void LogRRect(tb::GrafVerb v, const tb::Rect* r, int16_t w, int16_t h) {
  gCalls.push_back("rrect " + std::to_string(v) + " " + RectText(r) + " " + std::to_string(w) + "x" + std::to_string(h));
}
void LogArc(tb::GrafVerb v, const tb::Rect* r, int16_t s, int16_t a) {
  gCalls.push_back("arc " + std::to_string(v) + " " + RectText(r) + " " + std::to_string(s) + "+" + std::to_string(a));
}
void LogPoly(tb::GrafVerb v, tb::PolyHandle poly) {
  std::string t = "poly " + std::to_string(v);
  const int n = ((*poly)->polySize - 10) / 4;
  for (int i = 0; i < n; ++i) t += " " + std::to_string((*poly)->polyPoints[i].h) + "," + std::to_string((*poly)->polyPoints[i].v);
  if (v == tb::kQDGrafVerbFill) t += " pat " + std::to_string(tb::qd.thePort->fillPat.pat[0]);
  gCalls.push_back(t);
}
void LogText(int16_t n, const void* bytes, tb::Point, tb::Point) {
  tb::GrafPtr port = tb::qd.thePort;
  gCalls.push_back("text " + std::string(static_cast<const char*>(bytes), static_cast<size_t>(n)) + " at " +
                   std::to_string(port->pnLoc.h) + "," + std::to_string(port->pnLoc.v) + " size " +
                   std::to_string(port->txSize) + " face " + std::to_string(port->txFace));
}
void LogComment(int16_t kind, int16_t size, tb::Handle h) {
  std::string t = "comment " + std::to_string(kind) + " " + std::to_string(size);
  if (size >= 2) {
    int16_t v = 0;
    std::memcpy(&v, *h, 2);
    t += " " + std::to_string(v);
  }
  gCalls.push_back(t);
}

// A recorded picture plays back through the port's bottleneck procedures in the order it was drawn,
// each shape with its verb and the port's colour, patterns and text settings as they were, mapped
// onto the destination rectangle; the port's own state is as before afterwards.
TEST_F(Pictures, RecordedPicturePlaysThroughTheBottlenecksWithItsVerbsAndState) {
  const tb::Rect frame{0, 0, 100, 200};
  tb::PicHandle pict = tb::OpenPicture(&frame);
  ASSERT_NE(pict, nullptr);
  tb::Handle data = tb::NewHandle(2);
  const int16_t seven = 7;
  std::memcpy(*data, &seven, 2);
  tb::PicComment(-888, 2, data);
  tb::DisposeHandle(data);
  const tb::RGBColor red{0xFFFF, 0, 0};
  tb::RGBForeColor(&red);
  tb::MoveTo(10, 20);
  tb::LineTo(30, 40);
  const tb::RGBColor black{0, 0, 0};
  tb::RGBForeColor(&black);
  const tb::Rect box{10, 20, 50, 80};
  tb::PaintRect(&box);
  tb::FrameOval(&box);
  tb::FrameRoundRect(&box, 20, 40);
  tb::FrameArc(&box, 90, 180);
  tb::FrameArc(&box, 0, -45);
  tb::PolyHandle poly = tb::OpenPoly();
  tb::MoveTo(0, 0);
  tb::LineTo(40, 0);
  tb::LineTo(40, 30);
  tb::ClosePoly();
  const tb::Pattern gray{{0xAA, 0x55, 0xAA, 0x55, 0xAA, 0x55, 0xAA, 0x55}};
  tb::FillPoly(poly, &gray);
  tb::KillPoly(poly);
  tb::TextSize(12);
  tb::TextFace(tb::bold);
  tb::MoveTo(5, 90);
  tb::DrawString(reinterpret_cast<const unsigned char*>("\x03" "abc"));
  tb::ClosePicture();

  tb::CQDProcs procs;
  tb::SetStdCProcs(&procs);
  procs.lineProc = LogLine;
  procs.rectProc = LogRect;
  procs.ovalProc = LogOval;
  procs.rRectProc = LogRRect;
  procs.arcProc = LogArc;
  procs.polyProc = LogPoly;
  procs.textProc = LogText;
  procs.commentProc = LogComment;
  tb::GrafPtr port = tb::qd.thePort;
  port->grafProcs = &procs;
  port->txSize = 9;
  gCalls.clear();
  // Played at half the size, moved by (100, 50).
  const tb::Rect dst{50, 100, 100, 200};
  EXPECT_TRUE(tb::DrawPictureChecked(pict, &dst));
  port->grafProcs = nullptr;
  const std::vector<std::string> want = {
      "comment -888 2 7",
      "line 105,60-115,70 red 65535",
      "rect 1 110,55,140,75",
      "oval 0 110,55,140,75",
      "rrect 0 110,55,140,75 10x20",
      "arc 0 110,55,140,75 90+180",
      "arc 0 110,55,140,75 315+45",
      "poly 4 100,50 120,50 120,65 pat 170",
      "text abc at 103,95 size 6 face 1",
  };
  EXPECT_EQ(gCalls, want);
  EXPECT_EQ(port->txSize, 9) << "the port's own state is put back";
  EXPECT_EQ(port->rgbFgColor.red, 0);
  tb::KillPicture(pict);
}

// A damaged metafile plays what its sound records give and never reads past its handle: records
// whose size runs past the end, counts larger than their record, a header that claims more bytes
// than there are.
TEST_F(Pictures, DamagedMetafilePicturesAreCheckedRecordByRecord) {
  const tb::Rect frame{0, 0, 20, 20};
  tb::PicHandle pict = tb::OpenPicture(&frame);
  ASSERT_NE(pict, nullptr);
  tb::MoveTo(1, 1);
  tb::LineTo(5, 5);
  tb::PolyHandle poly = tb::OpenPoly();
  tb::MoveTo(0, 0);
  tb::LineTo(4, 0);
  tb::LineTo(4, 4);
  tb::ClosePoly();
  tb::PaintPoly(poly);
  tb::KillPoly(poly);
  tb::ClosePicture();
  tb::Handle h = reinterpret_cast<tb::Handle>(pict);
  const std::string good(*h, static_cast<size_t>(tb::GetHandleSize(h)));
  tb::KillPicture(pict);
  tb::CQDProcs procs;
  tb::SetStdCProcs(&procs);
  procs.lineProc = LogLine;
  procs.polyProc = LogPoly;
  tb::GrafPtr port = tb::qd.thePort;
  auto play = [&](const std::string& bytes) {
    tb::Handle p = tb::NewHandle(static_cast<int32_t>(bytes.size()));
    std::memcpy(*p, bytes.data(), bytes.size());
    port->grafProcs = &procs;
    gCalls.clear();
    const tb::Rect dst = frame;
    const bool drawn = tb::DrawPictureChecked(reinterpret_cast<tb::PicHandle>(p), &dst);
    port->grafProcs = nullptr;
    tb::DisposeHandle(p);
    return drawn;
  };
  ASSERT_TRUE(play(good));
  ASSERT_EQ(gCalls.size(), 2u);
  // The polygon record: find it and give it a point count past its end.
  size_t polyAt = 0;
  for (size_t at = 24 + 88; at + 8 <= good.size();) {
    uint32_t type = 0, len = 0;
    std::memcpy(&type, good.data() + at, 4);
    std::memcpy(&len, good.data() + at + 4, 4);
    if (type == 86) polyAt = at;
    at += len;
  }
  ASSERT_NE(polyAt, 0u);
  std::string bad = good;
  const uint32_t many = 1000;
  std::memcpy(bad.data() + polyAt + 24, &many, 4);
  EXPECT_TRUE(play(bad));
  EXPECT_EQ(gCalls.size(), 1u) << "the polygon with too many points is passed over";
  bad = good;
  const uint32_t huge = 0x7FFFFFF0;
  std::memcpy(bad.data() + polyAt + 4, &huge, 4);
  EXPECT_TRUE(play(bad));
  EXPECT_EQ(gCalls.size(), 1u) << "a record running past the end ends the play";
  bad = good;
  const uint32_t more = static_cast<uint32_t>(good.size());
  std::memcpy(bad.data() + 24 + 48, &more, 4);
  EXPECT_FALSE(play(bad)) << "a header claiming more bytes than there are";
  bad = good;
  const int32_t offset = static_cast<int32_t>(good.size());
  std::memcpy(bad.data() + 20, &offset, 4);
  EXPECT_FALSE(play(bad)) << "a data offset outside the handle";
  for (size_t cut : {size_t{10}, size_t{24}, size_t{60}, good.size() - 30}) {
    EXPECT_FALSE(play(good.substr(0, cut))) << cut;
  }
}

}  // namespace

}  // namespace pictures_test
