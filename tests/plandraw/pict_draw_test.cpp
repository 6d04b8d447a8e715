// Placed pictures: corners, angles, the destination rectangle, straight and turned drawing into a
// port, mirroring, damaged pictures and the display-list replay of picture elements; the depth of
// pixel maps, marked pictures handed to the port whole, and the frame a plotter draws.
#include <gtest/gtest.h>

#include <array>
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
#include "plandraw/plot_sinks.h"
#include "platform/emulation/dib_pictures.h"
#include "platform/toolbox/color.h"
#include "platform/toolbox/quickdraw.h"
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

// A pixel map's depth: its components' bits, or the current device's pixel size for a map that
// draws into a device's pixels (the device's own map, or the copy a port opened on it holds).
TEST_F(PictDrawTest, APixelMapsDepthIsItsComponentsOrItsDevices) {
  int16_t depth = 7;
  int32_t second = 7;
  GetPixDepth(nullptr, &depth, &second);
  EXPECT_EQ(depth, 0);
  EXPECT_EQ(second, 0);
  const tb::Rect b = R(0, 0, 8, 8);
  struct Case {
    int16_t worldDepth, want;
  } cases[] = {{1, 1}, {8, 8}, {32, 24}};
  for (const Case& c : cases) {
    tb::GWorldPtr g = nullptr;
    ASSERT_EQ(tb::NewGWorld(&g, c.worldDepth, &b, nullptr, nullptr, 0), tb::noErr);
    depth = -1;
    second = -1;
    GetPixDepth(tb::GetGWorldPixMap(g), &depth, &second);
    EXPECT_EQ(depth, c.want) << c.worldDepth;
    EXPECT_EQ(second, 0) << c.worldDepth;
    tb::DisposeGWorld(g);
  }
  tb::GDHandle main = tb::GetMainDevice();
  ASSERT_NE(main, nullptr);
  tb::GDHandle current = tb::GetGDevice();
  ASSERT_NE(current, nullptr);
  const int16_t devDepth = (*(*current)->gdPMap)->pixelSize;
  GetPixDepth((*main)->gdPMap, &depth, &second);
  EXPECT_EQ(depth, devDepth);
  // A port opened on the device (as the printing port is) shares the device's pixels.
  tb::SetGDevice(main);
  tb::CGrafPort port{};
  tb::OpenCPort(&port);
  GetPixDepth(port.portPixMap, &depth, &second);
  EXPECT_EQ(depth, (*(*main)->gdPMap)->pixelSize);
  tb::CloseCPort(&port);
  tb::SetGDevice(current);
  tb::SetGWorld(world_, nullptr);
}

// The bits calls a port receives: source and destination rectangles.
std::vector<std::pair<tb::Rect, tb::Rect>> gBitsCalls;
void RecordBits(const tb::BitMap*, const tb::Rect* src, const tb::Rect* dst, int16_t, tb::RgnHandle) {
  gBitsCalls.emplace_back(*src, *dst);
}

// A marked bitmap goes to the port's bits procedure in one copy from all of its pixels; unmarked it
// reaches the port resampled to the destination's pixels. On a plain port both give the same pixels,
// and the picture's flag byte is as it was afterwards.
TEST_F(PictDrawTest, AMarkedBitmapReachesThePortWholeAndDrawsTheSamePixels) {
  tb::PicHandle p = HalfBlack(20, 10);
  const tb::Rect dst = R(2, 4, 62, 34);  // three times the picture's size
  Clear();
  tb::DrawPicture(p, &dst);
  const auto plain = Snapshot();
  EXPECT_EQ(BlackIn(R(0, 0, 64, 48)), 30 * 30);
  Clear();
  DrawPictMarked(p, &dst);
  EXPECT_EQ(Snapshot(), plain);
  EXPECT_EQ((*p)->flags, 0);

  tb::CQDProcs procs{};
  tb::SetStdCProcs(&procs);
  procs.bitsProc = RecordBits;
  tb::GrafPtr port = Port();
  port->grafProcs = &procs;
  gBitsCalls.clear();
  DrawPictMarked(p, &dst);
  ASSERT_EQ(gBitsCalls.size(), 1u);
  EXPECT_EQ(gBitsCalls[0].first.right - gBitsCalls[0].first.left, 20);
  EXPECT_EQ(gBitsCalls[0].first.bottom - gBitsCalls[0].first.top, 10);
  EXPECT_EQ(gBitsCalls[0].second.left, dst.left);
  EXPECT_EQ(gBitsCalls[0].second.bottom, dst.bottom);
  gBitsCalls.clear();
  tb::DrawPicture(p, &dst);
  ASSERT_FALSE(gBitsCalls.empty());
  int32_t area = 0;
  for (const auto& [src, to] : gBitsCalls) {
    EXPECT_EQ(src.right - src.left, to.right - to.left) << "resampled to the destination's pixels";
    area += (to.right - to.left) * (to.bottom - to.top);
  }
  EXPECT_EQ(area, 60 * 30);
  port->grafProcs = nullptr;
  // A short handle or none draws nothing and is left alone.
  tb::Handle shortOne = tb::NewHandleClear(10);
  DrawPictMarked(reinterpret_cast<tb::PicHandle>(shortOne), &dst);
  DrawPictMarked(nullptr, &dst);
  EXPECT_EQ(tb::GetHandleSize(shortOne), 10);
  tb::DisposeHandle(shortOne);
}

// What a plotter is sent for a picture: the pens asked for and each line in plotter units.
struct FramePlot {
  std::vector<int16_t> pensAsked;
  std::vector<std::array<double, 4>> lines;
  int16_t acceptPen = 3;
  int16_t failAfter = -1;  // lines taken before the output fails; -1 never
};
FramePlot gFrame;
bool FrameActivePen(int16_t pen, double) {
  gFrame.pensAsked.push_back(pen);
  return pen == gFrame.acceptPen;
}
int16_t FramePlotLine(double x1, double y1, double x2, double y2) {
  if (gFrame.failAfter >= 0 && static_cast<int>(gFrame.lines.size()) >= gFrame.failAfter) return 1;
  gFrame.lines.push_back({x1, y1, x2, y2});
  return 0;
}

// A plotted picture is its frame: the four sides of its turned outline in its pen, in plotter units
// from the view's lower-left corner; nothing in a pass without its pen, and no pixels at all; a
// failed output stops at the failing side.
TEST_F(PictDrawTest, APlottedPictureIsItsFrameInItsPen) {
  PlotSinks sinks{};
  sinks.activePen = FrameActivePen;
  sinks.plotLine = FramePlotLine;
  SetPlotSinks(sinks);
  Clear();
  const auto blank = Snapshot();
  gPlotPass() = 1;
  struct Case {
    double angle;
    Coord corners[4];  // the outline in model units, in drawing order
  } cases[] = {
      {0.0, {{10, 18}, {30, 18}, {30, 8}, {10, 8}}},
      {kPi / 2, {{0, 8}, {0, 28}, {10, 28}, {10, 8}}},
  };
  for (const Case& c : cases) {
    gFrame = FramePlot{};
    PictObj rec = Pict({10, 8}, {30, 18}, c.angle);
    rec.head.state = 3;
    DrwPictElem(Port(), HalfBlack(20, 10), rec);
    ASSERT_EQ(gFrame.lines.size(), 4u) << c.angle;
    EXPECT_EQ(gFrame.pensAsked, std::vector<int16_t>{3});
    for (int i = 0; i < 4; ++i) {
      const Coord a = c.corners[i], b = c.corners[(i + 1) % 4];
      EXPECT_NEAR(gFrame.lines[i][0], a.x * 1000.0, 1e-6) << c.angle << " side " << i;
      EXPECT_NEAR(gFrame.lines[i][1], a.y * 1000.0, 1e-6) << c.angle << " side " << i;
      EXPECT_NEAR(gFrame.lines[i][2], b.x * 1000.0, 1e-6) << c.angle << " side " << i;
      EXPECT_NEAR(gFrame.lines[i][3], b.y * 1000.0, 1e-6) << c.angle << " side " << i;
    }
  }
  EXPECT_EQ(Snapshot(), blank) << "a plot draws no pixels";
  // Another pen's pass plots nothing; a failing output stops the drawing at the second side.
  gFrame = FramePlot{};
  gFrame.acceptPen = 2;
  PictObj rec = Pict({10, 8}, {30, 18});
  rec.head.state = 3;
  DrwPictElem(Port(), nullptr, rec);
  EXPECT_TRUE(gFrame.lines.empty());
  gFrame = FramePlot{};
  gFrame.failAfter = 1;
  gOpAborted() = 0;
  DrwPictElem(Port(), nullptr, rec);
  EXPECT_EQ(gFrame.lines.size(), 1u);
  EXPECT_EQ(gOpAborted(), 1);
  gOpAborted() = 0;
  gPlotPass() = 0;
  ResetPlotSinks();
}

}  // namespace

}  // namespace pict_draw_test
