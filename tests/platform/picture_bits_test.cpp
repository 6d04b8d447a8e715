// Pixels and regions in recorded pictures: what CopyBits puts into a port, bitmap pictures drawn into
// it and regions painted in it are recorded while a picture is open and drawn again when the picture
// plays, through the bits and region procedures, at the picture's frame and scaled; damaged bits and
// region records are passed over without reading past them.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "platform/emulation/dib_pictures.h"
#include "platform/quickdraw_test_fixture.h"
#include "platform/toolbox/memory.h"
#include "platform/toolbox/pictures.h"
#include "platform/toolbox/quickdraw_draw.h"
#include "platform/toolbox/regions.h"

namespace picture_bits_test {

namespace {

using qdtest::R;

// A 3 x 2 source of six colours (a 32-bit world), and a 1-bit bitmap of 16 x 2 pixels whose bits
// make a checkerboard of 1 x 1 squares.
const tb::RGBColor kSix[6] = {qdtest::kRed,   qdtest::kGreen, qdtest::kBlue,
                              {0xFFFF, 0xFFFF, 0}, qdtest::kBlack, qdtest::kWhite};
uint8_t gChecker[4] = {0xAA, 0xAA, 0x55, 0x55};

tb::BitMap Checker() {
  tb::BitMap bm{};
  bm.baseAddr = reinterpret_cast<tb::Ptr>(gChecker);
  bm.rowBytes = 2;
  bm.bounds = R(0, 0, 16, 2);
  return bm;
}

class PictureBits : public qdtest::QuickDrawTest {
 protected:
  void SetUp() override {
    qdtest::QuickDrawTest::SetUp();
    const tb::Rect sb = R(0, 0, 3, 2);
    ASSERT_EQ(tb::NewGWorld(&six_, 32, &sb, nullptr, nullptr, 0), tb::noErr);
    tb::SetGWorld(six_, nullptr);
    for (int i = 0; i < 6; ++i) {
      tb::RGBForeColor(&kSix[i]);
      const tb::Rect px = R(static_cast<int16_t>(i % 3), static_cast<int16_t>(i / 3), static_cast<int16_t>(i % 3 + 1),
                            static_cast<int16_t>(i / 3 + 1));
      tb::PaintRect(&px);
    }
    tb::SetGWorld(world_, nullptr);
    Clear();
  }
  void TearDown() override {
    if (six_ != nullptr) tb::DisposeGWorld(six_);
    qdtest::QuickDrawTest::TearDown();
  }
  void Clear() {
    tb::ForeColor(tb::blackColor);
    tb::BackColor(tb::whiteColor);
    const tb::Rect all = Map().bounds;
    tb::EraseRect(&all);
  }
  const tb::BitMap* SixBits() const { return reinterpret_cast<const tb::BitMap*>(*tb::GetGWorldPixMap(six_)); }

  // The drawing every test records: the six colours copied at twice their size, the checkerboard in
  // red on yellow, the checkerboard ORed in blue onto a black rectangle (its clear bits leave the
  // black), a bitmap picture of the six colours, and an L-shaped region painted green.
  void DrawScene() {
    const tb::Rect sixSrc = R(0, 0, 3, 2), sixDst = R(2, 2, 8, 6);
    tb::CopyBits(SixBits(), Bits(), &sixSrc, &sixDst, tb::srcCopy, nullptr);
    const tb::BitMap checker = Checker();
    const tb::Rect cSrc = R(0, 0, 16, 2), cDst = R(10, 2, 26, 4);
    tb::RGBForeColor(&qdtest::kRed);
    const tb::RGBColor yellow{0xFFFF, 0xFFFF, 0};
    tb::RGBBackColor(&yellow);
    tb::CopyBits(&checker, Bits(), &cSrc, &cDst, tb::srcCopy, nullptr);
    tb::ForeColor(tb::blackColor);
    tb::BackColor(tb::whiteColor);
    const tb::Rect cDst2 = R(10, 10, 26, 12);
    tb::PaintRect(&cDst2);
    tb::RGBForeColor(&qdtest::kBlue);
    tb::CopyBits(&checker, Bits(), &cSrc, &cDst2, tb::srcOr, nullptr);
    tb::Handle dib = emu::PixMapToDIBPict(tb::GetGWorldPixMap(six_), &sixSrc, emu::kDIBPictValue, 0);
    ASSERT_NE(dib, nullptr);
    const tb::Rect pictDst = R(30, 2, 36, 6);
    tb::DrawPicture(reinterpret_cast<tb::PicHandle>(dib), &pictDst);
    tb::DisposeHandle(dib);
    tb::RgnHandle ell = tb::NewRgn(), foot = tb::NewRgn();
    tb::SetRectRgn(ell, 40, 2, 44, 14);
    tb::SetRectRgn(foot, 40, 10, 52, 14);
    tb::UnionRgn(ell, foot, ell);
    tb::RGBForeColor(&qdtest::kGreen);
    tb::PaintRgn(ell);
    tb::DisposeRgn(ell);
    tb::DisposeRgn(foot);
    tb::ForeColor(tb::blackColor);
  }

  std::vector<tb::RGBColor> Pixels() const {
    std::vector<tb::RGBColor> out;
    const tb::Rect& b = Map().bounds;
    for (int v = b.top; v < b.bottom; ++v) {
      for (int h = b.left; h < b.right; ++h) out.push_back(ColorAt(h, v));
    }
    return out;
  }

  tb::PicHandle RecordScene(const tb::Rect& frame) {
    tb::PicHandle pict = tb::OpenPicture(&frame);
    if (pict == nullptr) return nullptr;
    tb::ShowPen();  // drawn as well as recorded, like the direct drawing it is compared with
    DrawScene();
    tb::HidePen();
    tb::ClosePicture();
    return pict;
  }

  tb::GWorldPtr six_ = nullptr;
};

// Played at its frame, the picture gives exactly the pixels the drawing gave; played into a cleared
// world it draws them again, the bitmaps included.
TEST_F(PictureBits, APicturePlaysItsBitmapsAndRegionsAsTheyWereDrawn) {
  DrawScene();
  const std::vector<tb::RGBColor> direct = Pixels();
  Clear();
  const tb::Rect frame = Map().bounds;
  tb::PicHandle pict = RecordScene(frame);
  ASSERT_NE(pict, nullptr);
  EXPECT_TRUE(Pixels() == direct) << "recording draws what the pen and the copies draw";
  Clear();
  ASSERT_TRUE(tb::DrawPictureChecked(pict, &frame));
  const std::vector<tb::RGBColor> played = Pixels();
  ASSERT_EQ(played.size(), direct.size());
  int wrong = 0;
  for (size_t i = 0; i < played.size(); ++i) wrong += played[i] == direct[i] ? 0 : 1;
  EXPECT_EQ(wrong, 0) << "pixels that differ from the direct drawing";
  // Spot checks of what matters: the copied colours, the colourised checkerboard, the ORed one leaving
  // black under its clear bits, the bitmap picture, the region.
  EXPECT_TRUE(ColorAt(2, 2) == qdtest::kRed && ColorAt(4, 2) == qdtest::kGreen && ColorAt(4, 4) == qdtest::kBlack);
  EXPECT_TRUE(ColorAt(10, 2) == qdtest::kRed);
  EXPECT_TRUE((ColorAt(11, 2) == tb::RGBColor{0xFFFF, 0xFFFF, 0}));
  EXPECT_TRUE(ColorAt(10, 10) == qdtest::kBlue && ColorAt(11, 10) == qdtest::kBlack);
  EXPECT_TRUE(ColorAt(30, 2) == qdtest::kRed && ColorAt(35, 5) == qdtest::kWhite);
  EXPECT_TRUE(ColorAt(41, 3) == qdtest::kGreen && ColorAt(50, 12) == qdtest::kGreen && ColorAt(50, 5) == qdtest::kWhite);
  tb::KillPicture(pict);
}

// Played at twice its frame's size, every bitmap and the region are stretched with it.
TEST_F(PictureBits, BitmapsAndRegionsScaleWithThePicture) {
  MakeWorld(32, R(0, 0, 128, 40));
  Clear();
  const tb::Rect frame = R(0, 0, 64, 20);
  tb::PicHandle pict = RecordScene(frame);
  ASSERT_NE(pict, nullptr);
  Clear();
  const tb::Rect twice = R(0, 0, 128, 40);
  ASSERT_TRUE(tb::DrawPictureChecked(pict, &twice));
  // The copied six colours at (4, 4): each source pixel 4 x 4 now.
  EXPECT_TRUE(ColorAt(4, 4) == qdtest::kRed && ColorAt(7, 7) == qdtest::kRed && ColorAt(8, 4) == qdtest::kGreen);
  EXPECT_TRUE(ColorAt(8, 8) == qdtest::kBlack);
  // The checkerboard: each bit 2 x 2.
  EXPECT_TRUE(ColorAt(20, 4) == qdtest::kRed && ColorAt(21, 5) == qdtest::kRed);
  EXPECT_TRUE((ColorAt(22, 4) == tb::RGBColor{0xFFFF, 0xFFFF, 0}));
  // The bitmap picture at (60, 4), its pixels 4 x 4.
  EXPECT_TRUE(ColorAt(60, 4) == qdtest::kRed && ColorAt(64, 4) == qdtest::kGreen);
  // The region: (80, 4) to (88, 28) and its foot to (104, 28).
  EXPECT_TRUE(ColorAt(81, 5) == qdtest::kGreen && ColorAt(102, 26) == qdtest::kGreen);
  EXPECT_TRUE(ColorAt(102, 10) == qdtest::kWhite);
  tb::KillPicture(pict);
}

std::vector<std::string> gCalls;

std::string RectText(const tb::Rect& r) {
  return std::to_string(r.left) + "," + std::to_string(r.top) + "," + std::to_string(r.right) + "," +
         std::to_string(r.bottom);
}

void LogBits(const tb::BitMap* src, const tb::Rect* sr, const tb::Rect* dr, int16_t mode, tb::RgnHandle mask) {
  gCalls.push_back("bits " + RectText(*dr) + " mode " + std::to_string(mode) + (mask != nullptr ? " masked" : ""));
  tb::StdBits(src, sr, dr, mode, mask);
}

void LogRgn(tb::GrafVerb verb, tb::RgnHandle rgn) {
  tb::Rect box{};
  tb::GetRegionBounds(rgn, &box);
  gCalls.push_back("rgn " + std::to_string(verb) + " " + RectText(box));
}

// The bits and region procedures of the playing port receive the copies with their transfer modes and
// the regions with their verbs; a copy's mask region clips what it draws, and only it.
TEST_F(PictureBits, PlayingGoesThroughTheBitsAndRegionProceduresWithModesAndMasks) {
  const tb::Rect frame = Map().bounds;
  tb::PicHandle pict = tb::OpenPicture(&frame);
  ASSERT_NE(pict, nullptr);
  const tb::BitMap checker = Checker();
  const tb::Rect cSrc = R(0, 0, 16, 2);
  for (int16_t mode : {tb::srcCopy, tb::srcOr, tb::srcXor, tb::srcBic, tb::notSrcCopy, tb::notSrcOr,
                       tb::notSrcXor, tb::notSrcBic}) {
    const tb::Rect d = R(0, static_cast<int16_t>(2 * mode), 16, static_cast<int16_t>(2 * mode + 2));
    tb::CopyBits(&checker, Bits(), &cSrc, &d, mode, nullptr);
  }
  // The six colours masked to their left column.
  tb::RgnHandle mask = tb::NewRgn();
  tb::SetRectRgn(mask, 20, 20, 22, 24);
  const tb::Rect sixSrc = R(0, 0, 3, 2), sixDst = R(20, 20, 26, 24);
  tb::CopyBits(SixBits(), Bits(), &sixSrc, &sixDst, tb::srcCopy | tb::ditherCopy, mask);
  tb::DisposeRgn(mask);
  tb::RgnHandle rgn = tb::NewRgn();
  tb::SetRectRgn(rgn, 30, 30, 40, 35);
  tb::FrameRgn(rgn);
  tb::InvertRgn(rgn);
  tb::EraseRgn(rgn);
  const tb::Pattern gray{{0xAA, 0x55, 0xAA, 0x55, 0xAA, 0x55, 0xAA, 0x55}};
  tb::FillRgn(rgn, &gray);
  tb::DisposeRgn(rgn);
  tb::ClosePicture();

  tb::CQDProcs procs;
  tb::SetStdCProcs(&procs);
  procs.bitsProc = LogBits;
  procs.rgnProc = LogRgn;
  tb::GrafPtr port = tb::qd.thePort;
  Clear();
  port->grafProcs = &procs;
  gCalls.clear();
  EXPECT_TRUE(tb::DrawPictureChecked(pict, &frame));
  port->grafProcs = nullptr;
  const std::vector<std::string> want = {
      "bits 0,0,16,2 mode 0",   "bits 0,2,16,4 mode 1",   "bits 0,4,16,6 mode 2",   "bits 0,6,16,8 mode 3",
      "bits 0,8,16,10 mode 4",  "bits 0,10,16,12 mode 5", "bits 0,12,16,14 mode 6", "bits 0,14,16,16 mode 7",
      "bits 20,20,26,24 mode 0", "rgn 0 30,30,40,35",      "rgn 3 30,30,40,35",      "rgn 2 30,30,40,35",
      "rgn 4 30,30,40,35",
  };
  EXPECT_EQ(gCalls, want);
  EXPECT_TRUE(ColorAt(20, 20) == qdtest::kRed && ColorAt(21, 23) == (tb::RGBColor{0xFFFF, 0xFFFF, 0}));
  EXPECT_TRUE(ColorAt(22, 20) == qdtest::kWhite) << "outside the mask nothing is drawn";
  tb::RgnHandle clip = tb::NewRgn();
  tb::GetClip(clip);
  tb::Rect clipBox{};
  tb::GetRegionBounds(clip, &clipBox);
  EXPECT_GT(clipBox.right - clipBox.left, 1000) << "the port's clip is put back";
  tb::DisposeRgn(clip);
  tb::KillPicture(pict);
}

// Where bits and region records sit in a recorded picture (their type and offset).
std::vector<std::pair<uint32_t, size_t>> RecordsOf(const std::string& bytes) {
  std::vector<std::pair<uint32_t, size_t>> out;
  for (size_t at = 24 + 88; at + 8 <= bytes.size();) {
    uint32_t type = 0, len = 0;
    std::memcpy(&type, bytes.data() + at, 4);
    std::memcpy(&len, bytes.data() + at + 4, 4);
    out.emplace_back(type, at);
    if (len < 8) break;
    at += len;
  }
  return out;
}

// A bits record whose bitmap runs past it, whose offsets point outside it or whose source is not
// the whole bitmap, and a region record whose rectangle count runs past it, draw nothing and read
// nothing outside the picture; the records around them still play.
TEST_F(PictureBits, DamagedBitsAndRegionRecordsArePassedOver) {
  const tb::Rect frame = Map().bounds;
  tb::PicHandle pict = tb::OpenPicture(&frame);
  ASSERT_NE(pict, nullptr);
  const tb::Rect sixSrc = R(0, 0, 3, 2), sixDst = R(2, 2, 5, 4);
  tb::CopyBits(SixBits(), Bits(), &sixSrc, &sixDst, tb::srcCopy, nullptr);
  tb::RgnHandle rgn = tb::NewRgn();
  tb::SetRectRgn(rgn, 30, 30, 40, 35);
  tb::PaintRgn(rgn);
  tb::DisposeRgn(rgn);
  tb::ClosePicture();
  tb::Handle h = reinterpret_cast<tb::Handle>(pict);
  const std::string good(*h, static_cast<size_t>(tb::GetHandleSize(h)));
  tb::KillPicture(pict);
  size_t bitsAt = 0, rgnAt = 0;
  for (const auto& [type, at] : RecordsOf(good)) {
    if (type == 81) bitsAt = at;
    if (type == 74) rgnAt = at;
  }
  ASSERT_NE(bitsAt, 0u);
  ASSERT_NE(rgnAt, 0u);

  tb::CQDProcs procs;
  tb::SetStdCProcs(&procs);
  procs.bitsProc = LogBits;
  procs.rgnProc = LogRgn;
  tb::GrafPtr port = tb::qd.thePort;
  auto play = [&](const std::string& bytes) {
    tb::Handle p = tb::NewHandle(static_cast<int32_t>(bytes.size()));
    std::memcpy(*p, bytes.data(), bytes.size());
    port->grafProcs = &procs;
    gCalls.clear();
    const bool drawn = tb::DrawPictureChecked(reinterpret_cast<tb::PicHandle>(p), &frame);
    port->grafProcs = nullptr;
    tb::DisposeHandle(p);
    return drawn;
  };
  ASSERT_TRUE(play(good));
  ASSERT_EQ(gCalls.size(), 2u);
  EXPECT_EQ(gCalls[0], "bits 2,2,5,4 mode 0");
  auto put32 = [](std::string* s, size_t at, uint32_t v) { std::memcpy(s->data() + at, &v, 4); };
  struct Damage {
    const char* what;
    size_t at;  // offset of the field within the record's body (after type and size)
    uint32_t value;
  };
  const Damage bitsDamage[] = {
      {"the bitmap's height past the record", 72 + 8, static_cast<uint32_t>(-4000)},
      {"the bitmap's width past the record", 72 + 4, 4000},
      {"the header offset outside the record", 40, 0x7FFFFFF0},
      {"the pixels' size past the record", 52, 0x7FFFFFF0},
      {"the pixels not behind the header", 48, 200},
      {"a source that is part of the bitmap", 32, 2},
      {"no destination width", 64, 0},
  };
  for (const Damage& d : bitsDamage) {
    std::string bad = good;
    put32(&bad, bitsAt + 8 + d.at, d.value);
    EXPECT_TRUE(play(bad)) << d.what;
    EXPECT_EQ(gCalls, std::vector<std::string>{"rgn 1 30,30,40,35"}) << d.what;
  }
  const Damage rgnDamage[] = {
      {"a rectangle count past the record", 20 + 8, 1000},
      {"a data size past the record", 16, 0x7FFFFFF0},
      {"a data header larger than the data", 20, 4000},
  };
  for (const Damage& d : rgnDamage) {
    std::string bad = good;
    put32(&bad, rgnAt + 8 + d.at, d.value);
    EXPECT_TRUE(play(bad)) << d.what;
    EXPECT_EQ(gCalls, std::vector<std::string>{"bits 2,2,5,4 mode 0"}) << d.what;
  }
}

// The eight boolean transfer modes survive as raster operations (with or without the pattern and
// dither bits); other modes and unknown operations copy.
TEST_F(PictureBits, ModeAndRasterOperationRoundTrip) {
  for (int16_t mode = tb::srcCopy; mode <= tb::notSrcBic; ++mode) {
    EXPECT_EQ(tb::qdraw::PictModeOfRop(tb::qdraw::PictRopOfMode(mode)), mode) << mode;
    EXPECT_EQ(tb::qdraw::PictRopOfMode(static_cast<int16_t>(mode + tb::patCopy)), tb::qdraw::PictRopOfMode(mode));
    EXPECT_EQ(tb::qdraw::PictRopOfMode(static_cast<int16_t>(mode | tb::ditherCopy)), tb::qdraw::PictRopOfMode(mode));
  }
  EXPECT_EQ(tb::qdraw::PictRopOfMode(tb::transparent), tb::qdraw::PictRopOfMode(tb::srcCopy));
  EXPECT_EQ(tb::qdraw::PictModeOfRop(0x00F00021), tb::srcCopy) << "an unknown operation copies";
}

}  // namespace

}  // namespace picture_bits_test
