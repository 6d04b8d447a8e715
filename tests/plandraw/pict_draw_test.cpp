// Placed pictures: corners, angles, the destination rectangle, straight and turned drawing into a
// port, mirroring, damaged pictures and the display-list replay of picture elements.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "base/screen_mapping.h"
#include "database/element_tables.h"
#include "database/heap_blocks.h"
#include "database/record_heap.h"
#include "geom/geom_tolerances.h"
#include "plandraw/disp_list.h"
#include "plandraw/draw_procs.h"
#include "plandraw/draw_target.h"
#include "plandraw/pict_draw.h"
#include "platform/emulation/dib_pictures.h"
#include "platform/quickdraw_test_fixture.h"
#include "platform/toolbox/memory.h"
#include "support/database_fixture.h"
#include "support/window_rig.h"
#include "windows/view_contexts.h"

namespace pict_draw_test {

namespace {

using qdtest::R;

PictObj Pict(Coord anchor, Coord corner, double angle = 0.0, uint8_t mirror = 0) {
  PictObj p{};
  p.anchor = anchor;
  p.corner = corner;
  p.angle = angle;
  p.mirror = mirror;
  return p;
}

TEST(GetPictElemCorners, MirrorsAboutTheAnchorAndTurnsAboutIt) {
  Coord c[4];
  GetPictElemCorners(Pict({1, 1}, {3, 2}), c);
  const Coord straight[4] = {{1, 2}, {3, 2}, {1, 1}, {3, 1}};
  for (int i = 0; i < 4; ++i) {
    EXPECT_DOUBLE_EQ(c[i].x, straight[i].x) << i;
    EXPECT_DOUBLE_EQ(c[i].y, straight[i].y) << i;
  }
  GetPictElemCorners(Pict({1, 1}, {3, 2}, 0.0, 1), c);
  EXPECT_DOUBLE_EQ(c[1].x, -1.0);  // x1 reflected about x0
  EXPECT_DOUBLE_EQ(c[2].x, 1.0);
  GetPictElemCorners(Pict({1, 1}, {3, 2}, kPi / 2), c);
  EXPECT_NEAR(c[3].x, 1.0, 1e-12);  // (3, 1) turned about the anchor: (1, 3)
  EXPECT_NEAR(c[3].y, 3.0, 1e-12);
  EXPECT_DOUBLE_EQ(c[2].x, 1.0);  // the anchor stays
  EXPECT_DOUBLE_EQ(c[2].y, 1.0);
}

TEST(NormPictAngle, SnapsToQuarterTurns) {
  EXPECT_EQ(NormPictAngle(kPi / 2 + 5e-8), kPi / 2);
  EXPECT_EQ(NormPictAngle(kTwoPi - 5e-8), 0.0);
  EXPECT_NEAR(NormPictAngle(-kPi / 2), 3 * kPi / 2, 1e-12);
  EXPECT_NEAR(NormPictAngle(0.3), 0.3, 1e-15);
  EXPECT_EQ(NormPictAngle(std::nan("")), 0.0);
}

TEST(IsPictTurned, ASkewBelowOnePixelIsDrawnStraight) {
  const tb::Rect dest = R(0, 0, 20, 10);  // width + height = 30
  EXPECT_FALSE(IsPictTurned(0.0, dest));
  EXPECT_FALSE(IsPictTurned(1e-8, dest));
  EXPECT_FALSE(IsPictTurned(0.03, dest));  // tan(0.03) x 30 = 0.9
  EXPECT_TRUE(IsPictTurned(0.034, dest));
  EXPECT_TRUE(IsPictTurned(kPi / 2, dest));
  EXPECT_TRUE(IsPictTurned(1.0, R(0, 0, 1, 1)));
}

class PictDrawTest : public DatabaseFixture {
 protected:
  void SetUp() override {
    DatabaseFixture::SetUp();
    InitMemoHeap();
    ASSERT_TRUE(tb::StartScreen(320, 240));
    tb::InitGraf(nullptr);
    tb::GetGWorld(&savedPort_, &savedDevice_);
    const tb::Rect b = R(0, 0, 64, 48);
    ASSERT_EQ(tb::NewGWorld(&world_, 32, &b, nullptr, nullptr, 0), tb::noErr);
    tb::SetGWorld(world_, nullptr);
    InitDrawProcs();
    ResetScreenView();
    ResetDrawTarget();
    // One model unit a pixel; pixel (0, 0) at model (0, 48).
    SetScreenMapping(1.0, 1.0, 0.0, 48.0);
    SetShownRect(Box{0.0, 0.0, 64.0, 48.0});
  }
  void TearDown() override {
    for (tb::Handle h : made_) tb::DisposeHandle(h);
    tb::SetGWorld(savedPort_, savedDevice_);
    tb::DisposeGWorld(world_);
    tb::StopScreen();
    ResetScreenView();
    ResetDrawTarget();
    DatabaseFixture::TearDown();
  }
  // A w x h bitmap picture whose left half is black.
  tb::PicHandle HalfBlack(int16_t w, int16_t h) {
    tb::GWorldPtr g = nullptr;
    const tb::Rect b = R(0, 0, w, h);
    EXPECT_EQ(tb::NewGWorld(&g, 32, &b, nullptr, nullptr, 0), tb::noErr);
    tb::SetGWorld(g, nullptr);
    tb::ForeColor(tb::blackColor);
    const tb::Rect left = R(0, 0, static_cast<int16_t>(w / 2), h);
    tb::PaintRect(&left);
    tb::SetGWorld(world_, nullptr);
    tb::Handle p = emu::PixMapToDIBPict(tb::GetGWorldPixMap(g), &b, emu::kDIBPictValue, 0);
    tb::DisposeGWorld(g);
    made_.push_back(p);
    return reinterpret_cast<tb::PicHandle>(p);
  }
  bool Black(int h, int v) const {
    const tb::PixMap& pm = **tb::GetGWorldPixMap(world_);
    const auto* row = reinterpret_cast<const uint8_t*>(pm.baseAddr) + static_cast<size_t>(v) * (pm.rowBytes & 0x3FFF);
    return row[4 * h + 1] < 0x80 && row[4 * h + 2] < 0x80 && row[4 * h + 3] < 0x80;
  }
  int BlackIn(const tb::Rect& r) const {
    int n = 0;
    for (int v = r.top; v < r.bottom; ++v) {
      for (int h = r.left; h < r.right; ++h) n += Black(h, v) ? 1 : 0;
    }
    return n;
  }
  std::vector<uint8_t> Snapshot() const {
    const tb::PixMap& pm = **tb::GetGWorldPixMap(world_);
    const auto* p = reinterpret_cast<const uint8_t*>(pm.baseAddr);
    return std::vector<uint8_t>(p, p + static_cast<size_t>(pm.rowBytes & 0x3FFF) * 48);
  }
  void Clear() {
    const tb::Rect b = R(0, 0, 64, 48);
    tb::ForeColor(tb::blackColor);
    tb::BackColor(tb::whiteColor);
    tb::EraseRect(&b);
  }
  tb::GrafPtr Port() const { return reinterpret_cast<tb::GrafPtr>(world_); }

  tb::GWorldPtr world_ = nullptr;
  tb::CGrafPtr savedPort_ = nullptr;
  tb::GDHandle savedDevice_ = nullptr;
  std::vector<tb::Handle> made_;
};

TEST_F(PictDrawTest, StraightPictureFillsItsRectangle) {
  Clear();
  // Element (10, 8)-(30, 18) in the model: pixels 10 .. 30 across, rows 30 .. 40.
  DrwPictElem(Port(), HalfBlack(20, 10), Pict({10, 8}, {30, 18}));
  EXPECT_EQ(BlackIn(R(10, 30, 20, 40)), 100);
  EXPECT_EQ(BlackIn(R(20, 30, 30, 40)), 0);
  EXPECT_EQ(BlackIn(R(0, 0, 64, 48)), 100);
}

TEST_F(PictDrawTest, QuarterTurnGoesThroughThePixelTurn) {
  Clear();
  // Turned by 90 degrees about (30, 8): the outline spans x 20 .. 30, y 8 .. 28 (rows 20 .. 40). The
  // picture's left half comes to lie at the bottom.
  DrwPictElem(Port(), HalfBlack(20, 10), Pict({30, 8}, {50, 18}, kPi / 2));
  EXPECT_EQ(BlackIn(R(20, 30, 30, 40)), 100);
  EXPECT_EQ(BlackIn(R(20, 20, 30, 30)), 0);
  EXPECT_EQ(BlackIn(R(0, 0, 64, 48)), 100);
}

TEST_F(PictDrawTest, SkewBelowAPixelIsDrawnStraight) {
  Clear();
  DrwPictElem(Port(), HalfBlack(20, 10), Pict({10, 8}, {30, 18}));
  const auto straight = Snapshot();
  Clear();
  DrwPictElem(Port(), HalfBlack(20, 10), Pict({10, 8}, {30, 18}, 0.02));  // tan x 30 = 0.6 pixels
  EXPECT_EQ(Snapshot(), straight);
}

TEST_F(PictDrawTest, MirroredPictureIsFlipped) {
  Clear();
  // Mirrored about the anchor's x: the rectangle runs from x 10 back to x -10 ... use an anchor at 40.
  DrwPictElem(Port(), HalfBlack(20, 10), Pict({40, 8}, {60, 18}, 0.0, 1));  // spans x 20 .. 40
  EXPECT_EQ(BlackIn(R(30, 30, 40, 40)), 100);
  EXPECT_EQ(BlackIn(R(20, 30, 30, 40)), 0);
}

TEST_F(PictDrawTest, DestinationRectangleIsBoundedWhateverTheFrameSays) {
  tb::Rect d{};
  // A frame of the full 16-bit plane and an element far larger than the plane in pixels.
  CalcPictDestRect(R(-32767, -32767, 32767, 32767), Pict({0, 0}, {1e12, 1e9}), &d);
  EXPECT_EQ(d.top, 0);
  EXPECT_EQ(d.left, 0);
  EXPECT_EQ(d.right, 32767);
  EXPECT_LE(d.bottom, 32767);
  EXPECT_GE(d.bottom, 1);
  // On the screen no larger than the element in pixels, with its proportions.
  CalcPictDestRect(R(0, 0, 400, 400), Pict({0, 0}, {20, 10}), &d);
  EXPECT_EQ(d.right, 20);
  EXPECT_EQ(d.bottom, 10);
  // A degenerate element keeps the frame's size.
  CalcPictDestRect(R(0, 0, 30, 20), Pict({5, 5}, {5, 5}), &d);
  EXPECT_EQ(d.right, 30);
  EXPECT_EQ(d.bottom, 20);
}

TEST_F(PictDrawTest, DamagedOrMissingPicturesDrawNothing) {
  Clear();
  const auto blank = Snapshot();
  // A bitmap whose size word runs past its handle.
  tb::PicHandle p = HalfBlack(20, 10);
  int32_t size = 0;
  std::memcpy(&size, *reinterpret_cast<tb::Handle>(p), 4);
  size += 4096;
  std::memcpy(*reinterpret_cast<tb::Handle>(p), &size, 4);
  DrwPictElem(Port(), p, Pict({10, 8}, {30, 18}, 0.7));
  DrwPictElem(Port(), p, Pict({10, 8}, {30, 18}));
  // No handle and no picture in the record heap.
  DrwPictElem(Port(), nullptr, Pict({10, 8}, {30, 18}));
  EXPECT_EQ(Snapshot(), blank);
}

TEST_F(PictDrawTest, ReplayOfAPictureElementReadsItsRecordAndPicture) {
  Clear();
  tb::PicHandle p = HalfBlack(20, 10);
  const int32_t memo = NewPictMemoInd();
  ASSERT_TRUE(PutPictMemoFrom(memo, *reinterpret_cast<tb::Handle>(p), tb::GetHandleSize(reinterpret_cast<tb::Handle>(p))));
  const int32_t index = AddRecord(kPictObjType, 1);
  ASSERT_GT(index, 0);
  PictObj rec = Pict({10, 8}, {30, 18}, kPi);
  rec.pict = memo;
  std::memcpy(reinterpret_cast<char*>(GetPictObjRec(index)) + 48, reinterpret_cast<const char*>(&rec) + 48,
              sizeof rec - 48);
  InstallPictReplays();
  ResetDispListModule();
  InitDispLists();
  InstallPictReplays();
  DispPictElemRec r{};
  r.h.opcode = kDispPictElem;
  r.h.pen = 1;
  r.h.key = index;
  r.h.size = sizeof r;
  ASSERT_EQ(AddDispRec(&gFillDispList(), &r, sizeof r, true), 0);
  CloseDispGroup(&gFillDispList(), &r, sizeof r, gFillDispList().openGroup);
  tb::Handle rgn = nullptr;
  DrwDispList(Port(), &rgn, &gFillDispList());
  if (rgn != nullptr) tb::DisposeHandle(rgn);
  // Turned by pi about its anchor (10, 8): the rectangle spans x -10 .. 10, y -2 .. 8; rows 40 .. 50 of
  // which 40 .. 47 are in the port. The picture's left half comes to the right.
  EXPECT_EQ(BlackIn(R(0, 40, 10, 48)), 80);
  EXPECT_EQ(BlackIn(R(0, 0, 64, 40)), 0);
  DisposeDispLists();
  ResetDispListModule();
}

}  // namespace

}  // namespace pict_draw_test
