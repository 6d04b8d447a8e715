// Plan pictures: what is shown, the pixels of the bitmap picture, the settings put back, and the
// refused cases.
#include "plandraw/plan_pictures.h"

#include <gtest/gtest.h>

#include <cstring>

#include "base/memory_blocks.h"
#include "base/pen_colours.h"
#include "base/screen_mapping.h"
#include "base/story_lookups.h"
#include "platform/emulation/dib_pictures.h"
#include "database/element_tables.h"
#include "plandraw/draw_target.h"
#include "plandraw/plan_output.h"
#include "platform/quickdraw_test_fixture.h"
#include "platform/toolbox/memory.h"
#include "database/plan_db.h"
#include "support/window_rig.h"
#include "windows/view_contexts.h"
#include "windows/section_windows.h"
#include "windows/window_list.h"
#include "windows/window_records.h"
#include "windows/window_frames.h"

namespace plan_pictures_test {

namespace {


// The plan background that SetUp installs, so a picture pixel of this colour was painted by no
// element. Its channels are rounded on the way through the bitmap: 0x8000 comes back from
// PictPixel as 0x8080, so it has to be compared with Near and not with ==.
constexpr tb::RGBColor kSky{0x8000, 0xC000, 0xFFFF};

// The display mode in force at the latest PaintSquare call. SetUp does not reset it, so it says
// something only after a picture has been drawn in the same test.
int16_t gModeSeen = 0;
int32_t gPaints = 0;

// The plan's one line: paints the model square (0, 0)-(10, 10) red, as an element would be drawn.
void PaintSquare(int32_t, int16_t) {
  ++gPaints;
  gModeSeen = PlanDisplayMode();
  tb::Rect r;
  // The square goes through the current screen mapping, so where the red lands in the bitmap shows
  // which mapping RenderPlanPicture had set up.
  BoxToPixRect(&r, 0, 0, 10, 10);
  tb::RGBForeColor(&qdtest::kRed);
  tb::PaintRect(&r);
}

// The colour of pixel (x, y) from the top of a bitmap picture.
tb::RGBColor PictPixel(tb::Handle pict, int x, int y) {
  // Width and height are read from the header that starts at byte 24. Rows are stored bottom up
  // with four bytes a pixel, blue first: in a 20 by 20 picture pixel (1, 18) is in stored row 1,
  // at byte (1 * 20 + 1) * 4 = 84 of the pixels.
  int32_t w, h;
  std::memcpy(&w, *pict + 24 + 4, 4);
  std::memcpy(&h, *pict + 24 + 8, 4);
  const auto* p = reinterpret_cast<const uint8_t*>(*pict + emu::kDIBPictValue) + (static_cast<size_t>(h - 1 - y) * w + x) * 4;
  return tb::RGBColor{static_cast<uint16_t>(p[2] * 0x101), static_cast<uint16_t>(p[1] * 0x101),
                      static_cast<uint16_t>(p[0] * 0x101)};
}

// Builds an element list of which only the box, at byte 8, is filled in; the rest stays zero. The
// caller owns the handle and frees it with KillHdl.
tb::Handle ElemList(const Box& box) {
  tb::Handle list = NewHdlClear(8 + sizeof(Box) + 8);
  std::memcpy(*list + 8, &box, sizeof box);
  return list;
}

// Places the plan's one line so that the drawing extent (the line's box widened by a twentieth of
// its size on each side, in a square drawing area) is the box given.
void SetPlanExtentTo(const Box& b) {
  gDrawRect() = tb::Rect{0, 0, 100, 100};
  // The extent is 1 + 2 * 0.05 = 1.1 times the line's box. For an extent of 0 to 10 the line is
  // 9.09 long and runs from 0.4545 to 9.5455. Record 1 must exist already, which SetUp sees to.
  const double w = (b.xMax - b.xMin) / 1.1, h = (b.yMax - b.yMin) / 1.1;
  Line line{};
  std::memcpy(&line, GetLineRec(1), sizeof line);
  line.head.state = 1;
  line.head.layer = 1;
  line.head.story = GetCurStory();
  line.beg = Coord{b.xMin + 0.05 * w, b.yMin + 0.05 * h};
  line.end = Coord{line.beg.x + w, line.beg.y + h};
  std::memcpy(GetLineRec(1), &line, sizeof line);
}

// Compares channel by channel with a tolerance just under 0x200, enough for the loss of the low
// byte in an eight-bit channel but far less than the distance between the test colours.
bool Near(const tb::RGBColor& a, const tb::RGBColor& b) {
  auto d = [](uint16_t x, uint16_t y) { return x > y ? x - y : y - x; };
  return d(a.red, b.red) < 0x200 && d(a.green, b.green) < 0x200 && d(a.blue, b.blue) < 0x200;
}

class PlanPictures : public qdtest::QuickDrawTest {
 protected:
  void SetUp() override {
    QuickDrawTest::SetUp();
    ResetAll();
    // One line in the plan, drawn by the square painter.
    ASSERT_TRUE(NewElemTables());
    // The index has to be 1 because SetPlanExtentTo writes to that record.
    ASSERT_EQ(NewLineInd(), 1);
    SetElemDrawer(kLineType, PaintSquare);
    PlanBackColor() = kSky;
    gPaints = 0;
  }
  void TearDown() override {
    ResetAll();
    ClearDrawerTables();
    DisposeElemTables();
    // RefusedCases sets a ceiling; clearing it here as well keeps it from reaching later tests.
    tb::SetMemoryCeiling(0);
    QuickDrawTest::TearDown();
  }
  static void ResetAll() {
    ResetPlanOutput();
    ResetScreenView();
    ResetWindowFrames();
    ResetPenColours();
  }
};

TEST_F(PlanPictures, WholePlanFillsThePicture) {
  SetPlanExtentTo(Box{0, 0, 10, 10});
  const tb::Rect r{0, 0, 20, 20};
  Box shown{};
  tb::Handle pict = RenderPlanPicture(&r, &shown, nullptr);
  ASSERT_NE(pict, nullptr);
  ASSERT_TRUE(emu::IsDIBPictValid(pict));
  tb::Rect frame;
  ASSERT_TRUE(emu::GetDIBPictFrame(pict, &frame));
  EXPECT_EQ(frame.right, 20);
  EXPECT_EQ(frame.bottom, 20);
  EXPECT_TRUE(Near(PictPixel(pict, 10, 10), qdtest::kRed));
  // A pixel close to the lower left corner: red here and in the middle shows that the extent fills
  // the picture, at two pixels a unit.
  EXPECT_TRUE(Near(PictPixel(pict, 1, 18), qdtest::kRed));
  EXPECT_NEAR(shown.xMax, 10, 1e-12);
  EXPECT_EQ(gPaints, 1) << "the plan's elements are drawn into the picture";
  tb::DisposeHandle(pict);

  // The given box widens the extent.
  Box wider{0, 0, 20, 10};
  // The box is both input and result. It goes in 20 wide and 10 high and comes back 20 by 20 about
  // the centre y = 5, so yMin is 5 - 10 = -5. At one pixel a unit the red square covers columns 0
  // to 10, which leaves column 15 to the background.
  pict = RenderPlanPicture(&r, &wider, nullptr);
  ASSERT_NE(pict, nullptr);
  EXPECT_DOUBLE_EQ(wider.xMax, 20);
  EXPECT_DOUBLE_EQ(wider.yMin, -5) << "fitted to the square rectangle about its centre";
  EXPECT_TRUE(Near(PictPixel(pict, 5, 10), qdtest::kRed));
  EXPECT_TRUE(Near(PictPixel(pict, 15, 10), kSky)) << "the plan's background colour";
  tb::DisposeHandle(pict);
}

TEST_F(PlanPictures, ListIsShownWithAMargin) {
  tb::Handle list = ElemList(Box{0, 0, 10, 10});
  const tb::Rect r{0, 0, 24, 24};
  Box shown{};
  // With a list, its box grows by a tenth of its size on each side: 0 to 10 becomes -1 to 11.
  // Twelve units over 24 pixels leave a border two pixels wide, where both corner pixels lie.
  tb::Handle pict = RenderPlanPicture(&r, &shown, list);
  ASSERT_NE(pict, nullptr);
  EXPECT_DOUBLE_EQ(shown.xMin, -1);
  EXPECT_DOUBLE_EQ(shown.yMax, 11);
  EXPECT_TRUE(Near(PictPixel(pict, 0, 0), kSky));
  EXPECT_TRUE(Near(PictPixel(pict, 23, 23), kSky));
  // The whole log is compared, so a second logged call would fail here too.
  EXPECT_EQ(GetPlanOutputLog(), std::vector<std::string>{"list 0"});
  tb::DisposeHandle(pict);

  tb::Handle thumb = RenderPlanThumb(list);
  ASSERT_NE(thumb, nullptr);
  tb::Rect frame;
  ASSERT_TRUE(emu::GetDIBPictFrame(thumb, &frame));
  EXPECT_EQ(frame.right, 128);
  EXPECT_EQ(frame.bottom, 128);
  tb::DisposeHandle(thumb);
  KillHdl(&list);
  // Without a list there is no thumbnail, whereas RenderPlanPicture takes a null list as the whole
  // plan.
  EXPECT_EQ(RenderPlanThumb(nullptr), nullptr);
}

TEST_F(PlanPictures, EverySettingIsPutBack) {
  ScreenMapping() = ScreenMappingRec{0.5, 0.25, 3, 4};
  PlanDisplayMode() = 3;
  SetPenFore(1);
  tb::RGBForeColor(&qdtest::kGreen);
  tb::RGBBackColor(&qdtest::kBlue);
  tb::CGrafPtr port = nullptr;
  tb::GDHandle device = nullptr;
  tb::GetGWorld(&port, &device);
  SetPlanExtentTo(Box{0, 0, 10, 10});
  const tb::Rect r{0, 0, 16, 16};
  tb::Handle pict = RenderPlanPicture(&r, nullptr, nullptr);
  ASSERT_NE(pict, nullptr);
  EXPECT_EQ(gModeSeen, 2) << "display mode 3 is drawn as 2";
  EXPECT_EQ(PlanDisplayMode(), 3);
  tb::CGrafPtr portAfter = nullptr;
  tb::GDHandle deviceAfter = nullptr;
  tb::GetGWorld(&portAfter, &deviceAfter);
  EXPECT_EQ(portAfter, port);
  tb::RGBColor c;
  tb::GetForeColor(&c);
  EXPECT_TRUE(c == qdtest::kGreen);
  tb::GetBackColor(&c);
  EXPECT_TRUE(c == qdtest::kBlue);
  EXPECT_DOUBLE_EQ(ScreenMapping().scaleH, 0.5);
  EXPECT_DOUBLE_EQ(ScreenMapping().originY, 4);
  EXPECT_EQ(GetCurPenFore(), 0) << "the next pen sets the port's colour again";
  tb::DisposeHandle(pict);

  // With a plan window the mapping is recomputed from the window's drawing rectangle (its port less
  // the scroll bars: 64 pixels wide) and the shown rectangle.
  MakeWorld(32, qdtest::R(0, 0, 79, 63));
  tb::GrafPtr plan = reinterpret_cast<tb::GrafPtr>(world_);
  ListPortAsWindow(plan, kWinKindPlan);
  SetShownRect(Box{0, 0, 128, 96});
  pict = RenderPlanPicture(&r, nullptr, nullptr);
  ASSERT_NE(pict, nullptr);
  EXPECT_DOUBLE_EQ(ScreenMapping().scaleH, 2.0);
  tb::DisposeHandle(pict);
  UnlistPort(plan);
}

TEST_F(PlanPictures, RefusedCases) {
  const tb::Rect empty{0, 0, 0, 10};
  EXPECT_EQ(RenderPlanPicture(&empty, nullptr, nullptr), nullptr);
  EXPECT_EQ(RenderPlanPicture(nullptr, nullptr, nullptr), nullptr);
  // The box starts at byte 8, so 20 bytes leave just 12 for it.
  tb::Handle shortList = NewHdlClear(20);
  const tb::Rect r{0, 0, 16, 16};
  EXPECT_EQ(RenderPlanPicture(&r, nullptr, shortList), nullptr) << "a list too short to hold its box";
  KillHdl(&shortList);
  EXPECT_EQ(gPaints, 0);

  ScreenMapping() = ScreenMappingRec{0.5, 0.5, 1, 1};
  const tb::Rect big{0, 0, 2000, 2000};
  // The bitmap needs 2000 * 2000 * 4 = 16,000,000 bytes and 4096 are left, so the failure comes
  // from the allocation and not from the arguments.
  tb::SetMemoryCeiling(tb::GetMemoryInUse() + 4096);
  EXPECT_EQ(RenderPlanPicture(&big, nullptr, nullptr), nullptr);
  tb::SetMemoryCeiling(0);
  EXPECT_DOUBLE_EQ(ScreenMapping().scaleH, 0.5) << "the mapping is put back after a failure";
}

}  // namespace

}  // namespace plan_pictures_test
