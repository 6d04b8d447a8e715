// Hotspots, the user origin and placed pictures on the plan: the X mark and its size, the records
// and snap points they leave while recording and take back while removing, the replay of opcode 7,
// the targets and modes that draw nothing or hand the element to a writer, and the picture's region
// and its display-list record.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "plan_draw_rig.h"
#include "plandraw/hotspot_draw.h"
#include "plandraw/pict_draw.h"
#include "plandraw/pict_obj_draw.h"
#include "platform/emulation/dib_pictures.h"
#include "platform/toolbox/regions.h"
#include "tools/coord_input.h"
#include "windows/window_updates.h"
#include "support/dxf_sink_recorder.h"
#include "support/pq_sink_recorder.h"

namespace hotspot_draw_test {

namespace {

using namespace planrig;

class HotspotDrawTest : public PlanDrawRig {
 protected:
  void SetUp() override {
    PlanDrawRig::SetUp();
    InstallHotspotDrawers();
    InstallPictObjDrawer();
    InstallPictReplays();
    ResetCoordInput();
  }
  void TearDown() override {
    for (tb::Handle h : made_) tb::DisposeHandle(h);
    made_.clear();
    ResetCoordInput();
    PlanDrawRig::TearDown();
  }

  static int32_t AddHot(Coord at, int8_t pen = 1, int16_t story = 0) {
    const int32_t i = AddRecord(kHotType, pen, 0, story);
    Rec<Hot>(kHotType, i)->pt = at;
    return i;
  }
  static int32_t AddPictObj(Coord anchor, Coord corner, int32_t memo = 0, double angle = 0.0) {
    const int32_t i = AddRecord(kPictObjType, 1);
    PictObj* p = Rec<PictObj>(kPictObjType, i);
    p->anchor = anchor;
    p->corner = corner;
    p->angle = angle;
    p->pict = memo;
    return i;
  }
  // A record-heap picture of w x h pixels, all black.
  int32_t AddBlackPicture(int16_t w, int16_t h) {
    tb::GWorldPtr g = nullptr;
    const tb::Rect b{0, 0, h, w};
    EXPECT_EQ(tb::NewGWorld(&g, 32, &b, nullptr, nullptr, 0), tb::noErr);
    tb::SetGWorld(g, nullptr);
    tb::ForeColor(tb::blackColor);
    tb::PaintRect(&b);
    tb::SetGWorld(world_, nullptr);
    tb::Handle p = emu::PixMapToDIBPict(tb::GetGWorldPixMap(g), &b, emu::kDIBPictValue, 0);
    tb::DisposeGWorld(g);
    made_.push_back(p);
    const int32_t memo = NewPictMemoInd();
    EXPECT_TRUE(PutPictMemoFrom(memo, *p, tb::GetHandleSize(p)));
    return memo;
  }
  // The ink of the 11 x 11 square around a pixel, row by row ('#' ink).
  std::string Around(int h, int v) const {
    std::string s;
    for (int y = v - 5; y <= v + 5; ++y) {
      for (int x = h - 5; x <= h + 5; ++x) s += Ink(x, y) ? '#' : '.';
      s += '\n';
    }
    return s;
  }

  std::vector<tb::Handle> made_;
};

// (0.5, 1.0) lies on pixel (50, 50).
constexpr Coord kAt{0.5, 1.0};

TEST_F(HotspotDrawTest, MarkIsTwoDiagonalsOfEightPixelsAndOnePixelInAMiniature) {
  // From (47, 47) seven pixels down to the right, then from (53, 47) seven down to the left.
  const int32_t hot = AddHot(kAt);
  DrwHot(hot);
  const std::string mark =
      "...........\n"
      "...........\n"
      "..#.....#..\n"
      "...#...#...\n"
      "....#.#....\n"
      ".....#.....\n"
      "....#.#....\n"
      "...#...#...\n"
      "..#.....#..\n"
      ".#.......#.\n"
      "...........\n";
  EXPECT_EQ(Around(50, 50), mark);
  // The same mark at every zoom: ten times closer it is still 8 pixels.
  Clear();
  SetView(0.001);
  const int32_t near = AddHot({0.05, 0.1});
  DrwHot(near);
  EXPECT_EQ(Around(50, 50), mark);
  Clear();
  gMiniature() = 1;
  DrwHot(near);
  EXPECT_EQ(CountInk(world_), 1);
  EXPECT_TRUE(Ink(50, 50));
}

TEST_F(HotspotDrawTest, RecordingLeavesRecordAndSnapPointAndRemovingTakesBothBackInWhite) {
  const int32_t hot = AddHot(kAt);
  gRecording() = 1;
  DrwHot(hot);
  const auto recs = RecordsOf(gMainDispList(), kDispHotspot);
  ASSERT_EQ(recs.size(), 1u);
  const auto r = RecordAt<DispHotspotRec>(gMainDispList(), recs[0].offset);
  EXPECT_EQ(r.h.key, hot);
  EXPECT_EQ(r.h.pen, 1);
  EXPECT_EQ(r.pt.h, 50);
  EXPECT_EQ(r.pt.v, 50);
  const auto snaps = SnapPointsOf(kSnapKindHot, hot);
  ASSERT_EQ(snaps.size(), 1u);
  EXPECT_EQ(snaps[0].ref.sub, 0);
  // The replay gives the same pixels.
  EXPECT_EQ(DiffAfterReplay("hot"), 0);
  ASSERT_GT(CountInk(world_), 0);
  gRemoving() = 1;
  DrwHot(hot);
  EXPECT_EQ(CountInk(world_), 0);
  EXPECT_TRUE(RecordsOf(gMainDispList(), kDispHotspot).empty());
  EXPECT_TRUE(SnapPointsOf(kSnapKindHot, hot).empty());
}

TEST_F(HotspotDrawTest, TargetsModesAndTheFilterDecideWhatIsDrawnOrHandedOn) {
  const DxfSinkRecorder dxfSinks;  // what the drawers hand the export
  const PQSinkRecorder pqSinks;  // what the drawers hand the Pagemonde writer
  const int16_t red = AddPen(Rgb{255, 0, 0}, 0.0f);
  struct Case {
    const char* what;
    void (*set)(int32_t hot);
    bool ink;
    const char* standIn;  // the writer's call, or nullptr
  };
  const Case cases[] = {
      {"screen", [](int32_t) {}, true, nullptr},
      {"screen mode 1", [](int32_t) { gDrawTarget() = kTargetScreenAlt; }, true, nullptr},
      {"plot pass", [](int32_t) { gPlotPass() = 1; }, false, nullptr},
      {"printing", [](int32_t) { gPrinting() = 1; }, false, nullptr},
      {"into a picture", [](int32_t) { gDrawToPicture() = 1; }, false, nullptr},
      {"no output", [](int32_t) { gDrawTarget() = kTargetNone; }, false, nullptr},
      {"model primitives", [](int32_t) { gDrawTarget() = kTargetModelPrims; }, false, nullptr},
      {"export", [](int32_t) { gDrawTarget() = kTargetExport; }, false, "DxfHotspot"},
      {"Pagemonde", [](int32_t) { gDrawTarget() = kTargetPagemonde; }, false, "PutPQHotspot"},
      {"other story", [](int32_t h) { Rec<Hot>(kHotType, h)->head.story = 1; }, false, nullptr},
      {"deleted", [](int32_t h) { Rec<Hot>(kHotType, h)->head.state = -1; }, false, nullptr},
      {"outside the view", [](int32_t h) { Rec<Hot>(kHotType, h)->pt = Coord{2.2, 1.0}; }, false, nullptr},
  };
  SetStories(0, 1);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Clear();
    ResetDrawTarget();
    ClearStandInCalls();
    InitDispLists();
    const int32_t hot = AddHot(kAt, static_cast<int8_t>(red));
    c.set(hot);
    gRecording() = 1;
    DrwHot(hot);
    EXPECT_EQ(CountColour(Rgb{255, 0, 0}) > 0, c.ink);
    EXPECT_EQ(CountInk(world_) > 0, c.ink);
    EXPECT_EQ(RecordsOf(gMainDispList(), kDispHotspot).size(), c.ink ? 1u : 0u);
    if (c.standIn != nullptr) {
      EXPECT_EQ(CountStandInCalls(c.standIn), 1);
    }
    ResetDrawTarget();
  }
}

TEST_F(HotspotDrawTest, UserOriginIsAnXorMarkWithItsSnapPointOnlyWhileRecording) {
  CoordInput().userOrigin = Coord3D{0.5, 1.0, 0.0};
  DrwUserOrigin(true);
  const int drawn = CountInk(world_);
  EXPECT_GT(drawn, 0);
  EXPECT_TRUE(Ink(50, 50));
  EXPECT_TRUE(SnapPointsOf(kSnapKindUserOrigin, 1).empty());
  // Drawn again, the XOR mark is gone.
  DrwUserOrigin(true);
  EXPECT_EQ(CountInk(world_), 0);
  // The snap pass registers the point without drawing.
  gRecording() = 1;
  DrawPass(kUserOriginSnap);
  EXPECT_EQ(CountInk(world_), 0);
  const auto snaps = SnapPointsOf(kSnapKindUserOrigin, 1);
  ASSERT_EQ(snaps.size(), 1u);
  gRemoving() = 1;
  DrawPass(kUserOriginSnap);
  EXPECT_TRUE(SnapPointsOf(kSnapKindUserOrigin, 1).empty());
  gRemoving() = 0;
  gRecording() = 0;
  // Printing, a picture, an origin outside the view: nothing.
  for (int k = 0; k < 3; ++k) {
    ResetDrawTarget();
    CoordInput().userOrigin = Coord3D{0.5, 1.0, 0.0};
    if (k == 0) gPrinting() = 1;
    if (k == 1) gDrawToPicture() = 1;
    if (k == 2) CoordInput().userOrigin = Coord3D{-0.5, 1.0, 0.0};
    DrawPass(kUserOriginDrawer);
    EXPECT_EQ(CountInk(world_), 0) << k;
  }
}

TEST_F(HotspotDrawTest, PictureLeavesItsBoxRecordAndCornerSnapPointsAndRemovingTakesThemBack) {
  // A picture from (0.2, 0.3) to (0.6, 0.5): pixels 20..60 across, rows 100..120.
  const int32_t pict = AddPictObj({0.2, 0.3}, {0.6, 0.5});
  gRecording() = 1;
  DrwPictObj(nullptr, pict);
  const auto recs = RecordsOf(gFillDispList(), kDispPictElem);
  ASSERT_EQ(recs.size(), 1u);
  const auto r = RecordAt<DispPictElemRec>(gFillDispList(), recs[0].offset);
  EXPECT_EQ(r.h.key, pict);
  EXPECT_EQ(r.box.left, 20);
  EXPECT_EQ(r.box.right, 60);
  EXPECT_EQ(r.box.top, 100);
  EXPECT_EQ(r.box.bottom, 120);
  auto snaps = SnapPointsOf(kSnapKindPictObj, pict);
  ASSERT_EQ(snaps.size(), 4u);
  std::vector<int16_t> subs;
  for (const auto& e : snaps) subs.push_back(e.ref.sub);
  std::sort(subs.begin(), subs.end());
  EXPECT_EQ(subs, (std::vector<int16_t>{0, 1, 2, 3}));
  EXPECT_FALSE(DrawnBoxValid() == 0);
  gRemoving() = 1;
  DrwPictObj(nullptr, pict);
  EXPECT_TRUE(RecordsOf(gFillDispList(), kDispPictElem).empty());
  EXPECT_TRUE(SnapPointsOf(kSnapKindPictObj, pict).empty());
}

TEST_F(HotspotDrawTest, PictureIsDrawnAtOnceIntoAPictureOrAPrintAndByTheReplayOnTheScreen) {
  const PQSinkRecorder pqSinks;  // what the drawers hand the Pagemonde writer
  const int32_t memo = AddBlackPicture(8, 4);
  const int32_t pict = AddPictObj({0.2, 0.3}, {0.6, 0.5}, memo);
  // On the screen the drawer leaves the picture to the replay.
  gRecording() = 1;
  DrawElem(kPictObjType, pict);
  EXPECT_EQ(CountInk(world_), 0);
  tb::GWorldPtr replay = ReplayIntoSecondWorld();
  const int replayed = CountInk(replay);
  EXPECT_GT(replayed, 0);
  // Captured into a picture, the drawer draws it itself: the same pixels.
  ResetDrawTarget();
  gDrawToPicture() = 1;
  DrawElem(kPictObjType, pict);
  EXPECT_EQ(CountDiff(world_, replay), 0);
  // A print takes the picture at once too (the print is not replayed from the lists).
  Clear();
  ResetDrawTarget();
  gPrinting() = 1;
  DrawElem(kPictObjType, pict);
  EXPECT_GT(CountInk(world_), 0);
  // Plot passes never draw it; the Pagemonde writer gets it while the filter lets it through.
  Clear();
  ResetDrawTarget();
  gPlotPass() = 1;
  gDrawToPicture() = 1;
  DrawElem(kPictObjType, pict);
  EXPECT_EQ(CountInk(world_), 0);
  ResetDrawTarget();
  gDrawTarget() = kTargetPagemonde;
  ClearStandInCalls();
  DrawElem(kPictObjType, pict);
  EXPECT_EQ(CountStandInCalls("PutPQPicture"), 1);
  Rec<PictObj>(kPictObjType, pict)->head.state = -1;
  ClearStandInCalls();
  DrawElem(kPictObjType, pict);
  EXPECT_EQ(CountStandInCalls("PutPQPicture"), 0);
}

TEST_F(HotspotDrawTest, PictureRegionIsClippedToTheViewAndGrownByOnePixel) {
  PictObj rec{};
  rec.anchor = {0.2, 0.3};
  rec.corner = {0.6, 0.5};
  tb::RgnHandle rgn = GetPictObjRgn(nullptr, rec);
  ASSERT_NE(rgn, nullptr);
  tb::Rect b{};
  tb::GetRegionBounds(rgn, &b);
  EXPECT_EQ(b.left, 19);
  EXPECT_EQ(b.right, 61);
  EXPECT_EQ(b.top, 99);
  EXPECT_EQ(b.bottom, 121);
  tb::DisposeRgn(rgn);
  // Half out of the view on the right: clipped at the port's edge.
  rec.anchor = {1.8, 0.3};
  rec.corner = {2.6, 0.5};
  rgn = GetPictObjRgn(nullptr, rec);
  ASSERT_NE(rgn, nullptr);
  tb::GetRegionBounds(rgn, &b);
  EXPECT_EQ(b.left, 179);
  EXPECT_EQ(b.right, 201);
  tb::DisposeRgn(rgn);
  // Wholly outside: no region.
  rec.anchor = {2.2, 0.3};
  rec.corner = {2.6, 0.5};
  EXPECT_EQ(GetPictObjRgn(nullptr, rec), nullptr);
}

}  // namespace

}  // namespace hotspot_draw_test
