// Selection marks: the points collected for each item, the mark shapes and styles, and the
// exclusive-or bookkeeping between the window and the one-bit feedback world.
#include "plandraw/selection_marks.h"

#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "attributes/attr_store.h"
#include "base/handle_utils.h"
#include "base/memory_blocks.h"
#include "base/screen_mapping.h"
#include "database/groups.h"
#include "database/sel_state.h"
#include "database/selection.h"
#include "platform/backend/framebuffer.h"
#include "platform/backend/png_dump.h"
#include "platform/toolbox/color.h"
#include "platform/toolbox/gworld.h"
#include "platform/toolbox/memory.h"
#include "platform/toolbox/quickdraw.h"
#include "support/alert_rig.h"
#include "support/test_output.h"
#include "support/undo_fixture.h"
#include "support/window_rig.h"
#include "windows/window_create.h"

namespace selection_marks_test {

namespace {

// The window: a 32-bit world of 200 x 150 pixels listed as a floor-plan window, whose drawing
// rectangle is (0, 0, 185, 135). One model metre is one pixel; model y runs up from pixel row 150.
constexpr int16_t kWinW = 200;
constexpr int16_t kWinH = 150;
constexpr int16_t kDrawW = kWinW - 15;
constexpr int16_t kDrawH = kWinH - 15;

tb::Point Pix(double x, double y) { return tb::Point{static_cast<int16_t>(kWinH - y), static_cast<int16_t>(x)}; }

class SelMarksTest : public UndoFixture {
 protected:
  void SetUp() override {
    UndoFixture::SetUp();
    ASSERT_TRUE(tb::StartScreen(320, 240));
    tb::InitGraf(nullptr);
    tb::GetGWorld(&savedPort_, &savedDevice_);
    const tb::Rect r{0, 0, kWinH, kWinW};
    ASSERT_EQ(tb::NewGWorld(&win_, 32, &r, nullptr, nullptr, 0), tb::noErr);
    ResetScreenView();
    ListPortAsWindow(win_, 20);
    SetScreenMapping(1.0, 1.0, 0.0, kWinH);
    CurSelState().window = win_;
    CurSelState().kind = 20;
    ResetSelMarks();
    InitSelMarkShapes();
    ASSERT_EQ(InitSelFeedback(win_), 0);
    PaintBackground();
    unmarked_ = Screen();
  }

  void TearDown() override {
    if (HasFailure()) DumpPng();
    DisposeSelFeedback();
    DisposeSelMarkShapes();
    ResetSelMarks();
    CurSelState().window = nullptr;
    CurSelState().kind = 0;
    UnlistPort(win_);
    tb::SetGWorld(savedPort_, savedDevice_);
    tb::DisposeGWorld(win_);
    tb::StopScreen();
    UndoFixture::TearDown();
  }

  // A drawing with colours, so that inverted pixels differ from every unmarked one.
  void PaintBackground() {
    tb::SetGWorld(win_, nullptr);
    const tb::RGBColor white{0xFFFF, 0xFFFF, 0xFFFF};
    tb::RGBBackColor(&white);
    const tb::Rect all{0, 0, kWinH, kWinW};
    tb::EraseRect(&all);
    for (int i = 0; i < 12; ++i) {
      const tb::RGBColor c{static_cast<uint16_t>(0x1111 * i), static_cast<uint16_t>(0x3000 + 0x0900 * i),
                           static_cast<uint16_t>(0xF000 - 0x1000 * i)};
      tb::RGBForeColor(&c);
      const tb::Rect band{static_cast<int16_t>(i * 12), static_cast<int16_t>(i * 15),
                          static_cast<int16_t>(i * 12 + 20), static_cast<int16_t>(i * 15 + 40)};
      tb::PaintRect(&band);
    }
    tb::SetGWorld(savedPort_, savedDevice_);
  }

  std::vector<uint32_t> Screen() const {
    const tb::PixMap& pm = **tb::GetGWorldPixMap(win_);
    std::vector<uint32_t> out(static_cast<size_t>(kWinW) * kWinH);
    for (int v = 0; v < kWinH; ++v) {
      const auto* row = reinterpret_cast<const uint8_t*>(pm.baseAddr) + static_cast<size_t>(v) * (pm.rowBytes & 0x3FFF);
      std::memcpy(&out[static_cast<size_t>(v) * kWinW], row, static_cast<size_t>(kWinW) * 4);
    }
    return out;
  }

  // The feedback world's bit at window pixel (h, v); false outside it.
  static bool WorldBit(int h, int v) {
    tb::GWorldPtr w = CurSelFeedback().world;
    if (w == nullptr) return false;
    const tb::PixMap& pm = **tb::GetGWorldPixMap(w);
    if (h < pm.bounds.left || h >= pm.bounds.right || v < pm.bounds.top || v >= pm.bounds.bottom) return false;
    const int x = h - pm.bounds.left, y = v - pm.bounds.top;
    const auto* row = reinterpret_cast<const uint8_t*>(pm.baseAddr) + static_cast<size_t>(y) * (pm.rowBytes & 0x3FFF);
    return ((row[x >> 3] >> (7 - (x & 7))) & 1) != 0;
  }

  // Pixels of the screen that differ from the unmarked drawing.
  int32_t Changed() const {
    const std::vector<uint32_t> s = Screen();
    int32_t n = 0;
    for (size_t i = 0; i < s.size(); ++i) n += s[i] != unmarked_[i] ? 1 : 0;
    return n;
  }
  bool ScreenChangedAt(tb::Point p) const {
    const size_t i = static_cast<size_t>(p.v) * kWinW + static_cast<size_t>(p.h);
    return Screen()[i] != unmarked_[i];
  }

  // The screen is the unmarked drawing exclusive-or the feedback world: a pixel differs exactly
  // where the world's bit is set, always by the same bits. Returns a message, empty when it holds.
  std::string XorInvariant() const {
    const std::vector<uint32_t> s = Screen();
    uint32_t flip = 0;
    for (int v = 0; v < kWinH; ++v) {
      for (int h = 0; h < kWinW; ++h) {
        const size_t i = static_cast<size_t>(v) * kWinW + static_cast<size_t>(h);
        const uint32_t d = s[i] ^ unmarked_[i];
        const bool bit = WorldBit(h, v);
        if (!bit && d != 0) return "marked without a bit at " + std::to_string(h) + "," + std::to_string(v);
        if (bit && d == 0) return "bit without a mark at " + std::to_string(h) + "," + std::to_string(v);
        if (bit) {
          if (flip == 0) flip = d;
          if (d != flip) return "an uneven inversion at " + std::to_string(h) + "," + std::to_string(v);
        }
      }
    }
    return "";
  }

  int32_t WorldBits() const {
    int32_t n = 0;
    for (int v = 0; v < kWinH; ++v) {
      for (int h = 0; h < kWinW; ++h) n += WorldBit(h, v) ? 1 : 0;
    }
    return n;
  }

  void DumpPng() const {
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    std::string name = std::string(info->test_suite_name()) + "_" + info->name() + ".png";
    for (char& c : name) {
      if (c == '/') c = '_';
    }
    tb::WritePixMapPNG(reinterpret_cast<const tb::BitMap*>(*tb::GetGWorldPixMap(win_)), TestOutputPath(name).c_str());
  }

  // A wall from (x1, y1) to (x2, y2) of the thickness, its reference line on the first face.
  static int32_t Wall(double x1, double y1, double x2, double y2, double thick = 4.0, double offset = 0.0) {
    const int32_t w = AddWall();
    auto* rec = R<::Wall>(kWallType, w);
    rec->thick = thick;
    rec->offset = offset;
    rec->arcAngle = 0.0;
    R<Node>(kNodeType, rec->begNode)->pos = Coord{x1, y1};
    R<Node>(kNodeType, rec->endNode)->pos = Coord{x2, y2};
    return w;
  }
  static int32_t Hot(double x, double y) {
    const int32_t h = AddElem(kHotType);
    R<::Hot>(kHotType, h)->pt = Coord{x, y};
    return h;
  }
  static int32_t Select(int16_t kind, int32_t ind) {
    EXPECT_EQ(AppendSelEntry(kind, ind, 1), 0);
    return SelListCount();
  }
  static std::vector<tb::Point> Collect(int32_t item) {
    MarkPtList list{};
    EXPECT_TRUE(NewMarkPtList(&list));
    int32_t count = 0;
    CollectSelItemPts(item, &list, &count, false, false, false);
    std::vector<tb::Point> pts;
    for (int32_t i = 0; i < count; ++i) pts.push_back(GetMarkPt(list, i));
    DisposeMarkPtList(&list);
    return pts;
  }
  static int16_t CollectStyle(int32_t item) {
    MarkPtList list{};
    EXPECT_TRUE(NewMarkPtList(&list));
    int32_t count = 0;
    CollectSelItemPts(item, &list, &count, false, false, false);
    const int16_t style = list.style;
    DisposeMarkPtList(&list);
    return style;
  }

  tb::GWorldPtr win_ = nullptr;
  tb::CGrafPtr savedPort_ = nullptr;
  tb::GDHandle savedDevice_ = nullptr;
  std::vector<uint32_t> unmarked_;
};

bool Has(const std::vector<tb::Point>& pts, tb::Point p) {
  for (const tb::Point& q : pts) {
    if (q.h == p.h && q.v == p.v) return true;
  }
  return false;
}

TEST_F(SelMarksTest, MiddleMarksFollowTheWallsLengthOnTheScreen) {
  const tb::Rect view{0, 0, kDrawH, kDrawW};
  const double diag = std::hypot(double{kDrawW}, double{kDrawH});
  struct Case {
    double len;
    int32_t marks;
  };
  for (const Case c : {Case{30, 0}, Case{49.9, 0}, Case{50, 1}, Case{120, 1}, Case{199, 1}, Case{200, 3}}) {
    Coord out[4];
    const Coord a{5, 70}, b{5 + c.len * 0.6, 70 + c.len * 0.8};
    ASSERT_EQ(CalcWallMidMarks(a, b, 0.0, view, out), c.marks) << c.len;
    if (c.marks == 1) {
      EXPECT_NEAR(out[0].x, (a.x + b.x) / 2, 1e-9);
      EXPECT_NEAR(out[0].y, (a.y + b.y) / 2, 1e-9);
    }
  }
  ASSERT_LT(200.0, diag);
  // Longer than the view's diagonal: at most 4, each inside the view.
  for (double len : {diag + 1, 2 * diag, 40 * diag, 1e6}) {
    Coord out[4];
    const Coord a{-len / 3, 60}, b{len * 2 / 3, 60};
    const int32_t n = CalcWallMidMarks(a, b, 0.0, view, out);
    EXPECT_GE(n, 1) << len;
    EXPECT_LE(n, 4) << len;
    for (int32_t i = 0; i < n; ++i) {
      const double h = XToPixReal(out[i].x), v = YToPixReal(out[i].y);
      EXPECT_TRUE(h >= 0 && h < kDrawW && v >= 0 && v < kDrawH) << len << ": " << h << "," << v;
    }
  }
  // A curved wall is measured along its arc: a chord of 40 over a half circle is 62.8 long.
  Coord out[4];
  ASSERT_EQ(CalcWallMidMarks(Coord{50, 70}, Coord{90, 70}, 3.14159265358979, view, out), 1);
  EXPECT_NEAR(std::hypot(out[0].x - 70, out[0].y - 70), 20.0, 1e-6) << "the middle lies on the arc";
  EXPECT_EQ(CalcWallMidMarks(Coord{50, 70}, Coord{70, 70}, 3.14159265358979, view, out), 0) << "31 long";
}

TEST_F(SelMarksTest, AWallShowsItsCornersReferenceEndsAndMiddleMarks) {
  // Under 50 pixels: the four corners only (the reference line lies on a face).
  const int32_t shortWall = Wall(20, 60, 60, 60);
  std::vector<tb::Point> pts = Collect(Select(1, shortWall));
  EXPECT_EQ(pts.size(), 4u);
  EXPECT_TRUE(Has(pts, Pix(20, 60)) && Has(pts, Pix(60, 60)) && Has(pts, Pix(60, 64)) && Has(pts, Pix(20, 64)));
  // 120 pixels: the corners and one middle mark.
  const int32_t wall120 = Wall(20, 30, 140, 30);
  pts = Collect(Select(1, wall120));
  EXPECT_EQ(pts.size(), 5u);
  EXPECT_TRUE(Has(pts, Pix(80, 30)));
  // A reference line inside the wall adds its two ends.
  const int32_t centred = Wall(20, 100, 60, 100, 4.0, -2.0);
  pts = Collect(Select(1, centred));
  EXPECT_EQ(pts.size(), 6u);
  EXPECT_TRUE(Has(pts, Pix(20, 100)) && Has(pts, Pix(60, 100)));
  // A wall far longer than the view: only the points in the window's port, at most 4 middle marks.
  const int32_t longWall = Wall(-3000, 70, 3000, 70);
  pts = Collect(Select(1, longWall));
  EXPECT_GE(pts.size(), 1u);
  EXPECT_LE(pts.size(), 4u);
  for (const tb::Point& p : pts) EXPECT_TRUE(p.h >= 0 && p.h < kDrawW && p.v >= 0 && p.v < kDrawH);
}

TEST_F(SelMarksTest, PointsOutsideThePortAndWithoutALiveWindowAreLeftOut) {
  MarkPtList list{};
  ASSERT_TRUE(NewMarkPtList(&list));
  EXPECT_EQ(list.capacity, 256);
  int32_t count = 0;
  AddMarkPt(&list, &count, tb::Point{10, 10});
  AddMarkPt(&list, &count, tb::Point{kWinH, 10});
  AddMarkPt(&list, &count, tb::Point{10, -1});
  EXPECT_EQ(count, 1);
  // The list grows by 256 points and keeps what it held.
  for (int i = 0; i < 600; ++i) AddMarkPt(&list, &count, tb::Point{static_cast<int16_t>(i % 100), static_cast<int16_t>(i % 150)});
  EXPECT_EQ(count, 601);
  EXPECT_EQ(list.capacity, 768);
  EXPECT_EQ(GetMarkPt(list, 0).h, 10);
  EXPECT_EQ(GetMarkPt(list, 600).v, 599 % 100);
  EXPECT_EQ(GetMarkPt(list, 600).h, 599 % 150);
  // No live window: nothing is added.
  UnlistPort(win_);
  AddMarkPt(&list, &count, tb::Point{10, 10});
  EXPECT_EQ(count, 601);
  ListPortAsWindow(win_, 20);
  DisposeMarkPtList(&list);
}

// A disposed window is no longer the selection's window: another window at the same address (the
// allocator may hand it out again) does not get its marks.
TEST_F(SelMarksTest, ADisposedWindowsAddressIsNoLiveWindowLater) {
  MarkPtList list{};
  ASSERT_TRUE(NewMarkPtList(&list));
  int32_t count = 0;
  AddMarkPt(&list, &count, tb::Point{10, 10});
  EXPECT_EQ(count, 1);
  DisposeWin(win_);  // a listed port without a window record: it leaves the list, the port stays
  EXPECT_EQ(CurSelState().window, nullptr);
  ListPortAsWindow(win_, 20);
  AddMarkPt(&list, &count, tb::Point{10, 10});
  EXPECT_EQ(count, 1);
  DisposeMarkPtList(&list);
}

tb::MemFault FailMarkGrowth(tb::MemCall call, tb::Size requested) {
  return call == tb::MemCall::kSetHandleSize && requested >= 1024 ? tb::MemFault::kFail : tb::MemFault::kNone;
}

TEST_F(SelMarksTest, APointListThatCannotGrowAlertsAndClearsTheSelection) {
  Select(32, Hot(10, 10));
  Select(32, Hot(20, 10));
  SuspendSelMarks();
  MarkPtList list{};
  ASSERT_TRUE(NewMarkPtList(&list));
  int32_t count = 0;
  for (int i = 0; i < 256; ++i) AddMarkPt(&list, &count, tb::Point{5, 5});
  ASSERT_EQ(count, 256);
  ClearShownAlerts();
  tb::SetMemFaultHook(FailMarkGrowth);
  AddMarkPt(&list, &count, tb::Point{5, 5});
  tb::SetMemFaultHook(nullptr);
  EXPECT_EQ(count, 0);
  ASSERT_EQ(ShownAlerts().size(), 1u);
  EXPECT_EQ(GetLastSelInd(), 0) << "the selection is cleared";
  EXPECT_EQ(GetSelMarkState(), 0) << "marks are shown again";
  DisposeMarkPtList(&list);
}

TEST_F(SelMarksTest, DeadAndHiddenElementsAreDroppedWhileCollecting) {
  int16_t hiddenLayer = 0;
  ASSERT_EQ(AddAttrWith(kAttrLayer, "Hidden", 1, nullptr, 0, &hiddenLayer), 0);
  const int32_t live = Hot(30, 30);
  const int32_t dead = Hot(40, 30);
  GetElemRec(kHotType, dead)->state = -1;
  const int32_t hidden = Hot(50, 30);
  GetElemRec(kHotType, hidden)->layer = hiddenLayer;
  const int32_t a = Select(32, live), b = Select(32, dead), c = Select(32, hidden);
  EXPECT_EQ(Collect(a).size(), 1u);
  EXPECT_TRUE(Collect(b).empty());
  EXPECT_TRUE(Collect(c).empty());
  SelItem item;
  ASSERT_TRUE(GetSelItem(b, &item));
  EXPECT_EQ(item.kind, 0);
  ASSERT_TRUE(GetSelItem(c, &item));
  EXPECT_EQ(item.kind, 0);
  // While hidden layers are shown, the element on one keeps its marks.
  GetSelMarkOptions().showHiddenLayers = 1;
  EXPECT_EQ(Collect(Select(32, hidden)).size(), 1u);
  EXPECT_TRUE(Collect(SelListCount() + 1).empty()) << "an item past the list";
}

TEST_F(SelMarksTest, GroupedElementsShowRingsAndLockedOnesGray) {
  const int32_t plain = Hot(30, 60);
  const int32_t grouped = Hot(80, 60);
  const int32_t g = AddElem(kGroupType);
  R<Group>(kGroupType, g)->head.group = 7;
  R<Group>(kGroupType, g)->head.topGroup = 7;
  GetElemRec(kHotType, grouped)->group = 7;
  GetElemRec(kHotType, grouped)->topGroup = 7;
  int16_t locked = 0;
  ASSERT_EQ(AddAttrWith(kAttrLayer, "Locked", 2, nullptr, 0, &locked), 0);
  const int32_t gray = Hot(130, 60);
  GetElemRec(kHotType, gray)->layer = locked;
  ASSERT_TRUE(GroupsInForce());
  const int32_t a = Select(32, plain), b = Select(32, grouped), c = Select(32, gray);
  EXPECT_EQ(CollectStyle(a), 0);
  EXPECT_EQ(CollectStyle(b) >> 1, 1) << "the first group met gets number 1";
  EXPECT_EQ(CollectStyle(c), 1) << "the edit flag";
  UpdSelMarks();
  EXPECT_EQ(XorInvariant(), "");
  // The plain mark is a filled rounded square of 7 x 7: its centre and its edge are inverted.
  const tb::Point p = Pix(30, 60);
  EXPECT_TRUE(ScreenChangedAt(p));
  EXPECT_TRUE(ScreenChangedAt(tb::Point{p.v, static_cast<int16_t>(p.h + 3)}));
  EXPECT_FALSE(ScreenChangedAt(tb::Point{p.v, static_cast<int16_t>(p.h + 4)}));
  // The ring leaves its middle alone and reaches 4 pixels out.
  const tb::Point q = Pix(80, 60);
  EXPECT_FALSE(ScreenChangedAt(q));
  EXPECT_TRUE(ScreenChangedAt(tb::Point{q.v, static_cast<int16_t>(q.h + 4)}));
  EXPECT_TRUE(ScreenChangedAt(tb::Point{q.v, static_cast<int16_t>(q.h - 3)}));
  // The gray mark inverts every other pixel of the square.
  const tb::Point r = Pix(130, 60);
  EXPECT_NE(ScreenChangedAt(r), ScreenChangedAt(tb::Point{r.v, static_cast<int16_t>(r.h + 1)}));
  EXPECT_NE(ScreenChangedAt(r), ScreenChangedAt(tb::Point{static_cast<int16_t>(r.v + 1), r.h}));
  // Groups met again keep their number; a reset starts over.
  const int32_t other = Hot(100, 100);
  GetElemRec(kHotType, other)->topGroup = 9;
  GetElemRec(kHotType, other)->group = 9;
  const int32_t g2 = AddElem(kGroupType);
  R<Group>(kGroupType, g2)->head.group = 9;
  R<Group>(kGroupType, g2)->head.topGroup = 9;
  EXPECT_EQ(CollectStyle(Select(32, other)) >> 1, 2);
  EXPECT_EQ(CollectStyle(b) >> 1, 1);
}

TEST_F(SelMarksTest, ShowingAndUnmarkingAnItemRestoresEveryPixel) {
  const int32_t item = Select(1, Wall(20, 40, 140, 40));
  ShowItemMarks(item);
  EXPECT_GT(Changed(), 0);
  EXPECT_EQ(XorInvariant(), "");
  DeselectSelEntry(item);
  EXPECT_EQ(Changed(), 0);
  EXPECT_EQ(WorldBits(), 0);
  EXPECT_EQ(GetLastSelInd(), 0);
}

TEST_F(SelMarksTest, WithoutAFeedbackWorldMarksAreInvertedAndTwiceRestore) {
  DisposeSelFeedback();  // as when the world could not be made
  ASSERT_EQ(CurSelFeedback().world, nullptr);
  const int32_t a = Select(32, Hot(30, 30));
  const int32_t b = Select(1, Wall(20, 80, 150, 80));
  ShowItemMarks(a);
  ShowItemMarks(b);
  EXPECT_TRUE(ScreenChangedAt(Pix(30, 30)));
  EXPECT_TRUE(ScreenChangedAt(Pix(85, 80)));
  DeselectSelEntry(a);
  DeselectSelEntry(b);
  EXPECT_EQ(Changed(), 0);
}

TEST_F(SelMarksTest, TwelveNewItemsRedrawThroughTheFeedbackWorld) {
  for (int32_t n : {11, 12}) {
    ClearSelMarks();
    ASSERT_EQ(Changed(), 0) << n;
    const int32_t first = SelListCount() + 1;
    for (int32_t i = 0; i < n; ++i) Select(32, Hot(10 + 14 * i, 20 + 5 * i));
    const int32_t before = GetSelMarkUpdateCount();
    ShowItemRangeMarks(first, SelListCount());
    EXPECT_EQ(GetSelMarkUpdateCount() - before, n >= 12 ? 1 : 0) << n;
    EXPECT_EQ(XorInvariant(), "") << n;
    for (int32_t i = 0; i < n; ++i) EXPECT_TRUE(ScreenChangedAt(Pix(10 + 14 * i, 20 + 5 * i))) << n << " " << i;
  }
}

TEST_F(SelMarksTest, HidingThreeOfElevenRedrawsAllFewerItemByItem) {
  for (int32_t i = 0; i < 11; ++i) Select(32, Hot(10 + 15 * i, 50));
  UpdSelMarks();
  tb::Handle flags = NewHdlClear(SelListCount() + 1);
  ASSERT_NE(flags, nullptr);
  (*flags)[2] = (*flags)[5] = 1;
  int32_t before = GetSelMarkUpdateCount();
  DeselectSelEntries(flags);
  EXPECT_EQ(GetSelMarkUpdateCount(), before) << "two items: one by one";
  EXPECT_EQ(XorInvariant(), "");
  EXPECT_FALSE(ScreenChangedAt(Pix(25, 50)));
  (*flags)[2] = (*flags)[5] = 0;
  (*flags)[1] = (*flags)[7] = (*flags)[9] = 1;
  before = GetSelMarkUpdateCount();
  DeselectSelEntries(flags);
  EXPECT_EQ(GetSelMarkUpdateCount(), before + 1) << "three of eleven: all redrawn";
  EXPECT_EQ(XorInvariant(), "");
  for (int32_t i : {0, 1, 4, 6, 8}) EXPECT_FALSE(ScreenChangedAt(Pix(10 + 15 * i, 50))) << i;
  for (int32_t i : {2, 3, 5, 7, 9, 10}) EXPECT_TRUE(ScreenChangedAt(Pix(10 + 15 * i, 50))) << i;
  KillHandle(&flags);
}

// Any sequence of the operations keeps the screen equal to the unmarked drawing exclusive-or the
// feedback world; hiding leaves the unmarked drawing itself.
TEST_F(SelMarksTest, XorInvariantHoldsOverRandomSequences) {
  std::mt19937 rng(2024);
  std::vector<int32_t> hots;
  for (int32_t i = 0; i < 30; ++i) {
    // Close together, so that marks overlap.
    hots.push_back(Hot(20 + (i * 37) % 150, 15 + (i * 53) % 110));
  }
  const int32_t wall = Wall(10, 60, 170, 70);
  for (int step = 0; step < 120; ++step) {
    const int op = static_cast<int>(rng() % 7);
    std::string what;
    switch (op) {
      case 0: {  // pick one more element
        const int32_t pos = rng() % 6 == 0 ? Select(1, wall) : Select(32, hots[rng() % hots.size()]);
        ShowItemMarks(pos);
        what = "show";
        break;
      }
      case 1: {  // a range of new elements
        const int32_t first = SelListCount() + 1;
        const int32_t n = 1 + static_cast<int32_t>(rng() % 14);
        for (int32_t i = 0; i < n; ++i) Select(32, hots[rng() % hots.size()]);
        ShowItemRangeMarks(first, SelListCount());
        what = "range " + std::to_string(n);
        break;
      }
      case 2: {
        if (SelListCount() == 0) break;
        DeselectSelEntry(1 + static_cast<int32_t>(rng() % SelListCount()));
        what = "unmark";
        break;
      }
      case 3:
        HideSelMarks();
        EXPECT_EQ(Changed(), 0) << "step " << step << ": hidden marks leave the drawing";
        if (rng() % 2 == 0) {
          UpdSelMarks();
          what = "hide, update";
        } else {
          ClearSelGWorld();
          UpdSelMarks();
          what = "flush, update";
        }
        break;
      case 4: {
        if (SelListCount() == 0) break;
        tb::Handle flags = NewHdlClear(SelListCount() + 1);
        for (int32_t i = 1; i <= SelListCount(); ++i) (*flags)[i] = rng() % 3 == 0 ? 1 : 0;
        DeselectSelEntries(flags);
        KillHandle(&flags);
        what = "hide items";
        break;
      }
      case 5:
        ClearSelMarks();
        EXPECT_EQ(Changed(), 0) << "step " << step;
        what = "clear";
        break;
      default:
        FlushSelMarks();
        EXPECT_EQ(Changed(), 0) << "step " << step;
        UpdSelMarks();
        what = "flush";
        break;
    }
    const std::string broken = XorInvariant();
    ASSERT_EQ(broken, "") << "step " << step << " (" << what << ")";
  }
}

TEST_F(SelMarksTest, ClearingTakesEveryMarkOffAndEmptiesTheSelection) {
  for (int32_t i = 0; i < 5; ++i) Select(32, Hot(20 + 30 * i, 90));
  UpdSelMarks();
  EXPECT_GT(Changed(), 0);
  ClearSelMarks();
  EXPECT_EQ(Changed(), 0);
  EXPECT_EQ(WorldBits(), 0);
  EXPECT_EQ(SelListCount(), 0);
  // Suspended marks are neither drawn nor counted.
  Select(32, Hot(50, 50));
  SuspendSelMarks();
  const int32_t before = GetSelMarkUpdateCount();
  UpdSelMarks();
  EXPECT_EQ(Changed(), 0);
  EXPECT_EQ(GetSelMarkUpdateCount(), before);
  ResumeSelMarks();
  UpdSelMarks();
  EXPECT_TRUE(ScreenChangedAt(Pix(50, 50)));
}

TEST_F(SelMarksTest, PickingAGroupedElementMarksEveryMember) {
  const int32_t g = AddElem(kGroupType);
  R<Group>(kGroupType, g)->head.group = 3;
  R<Group>(kGroupType, g)->head.topGroup = 3;
  std::vector<int32_t> members;
  for (int32_t i = 0; i < 4; ++i) {
    members.push_back(Hot(30 + 35 * i, 40));
    GetElemRec(kHotType, members.back())->group = 3;
    GetElemRec(kHotType, members.back())->topGroup = 3;
  }
  ASSERT_EQ(AddSelEntry(32, members[2], 1), 0);
  EXPECT_EQ(SelListCount(), 4);
  EXPECT_EQ(XorInvariant(), "");
  for (int32_t i = 0; i < 4; ++i) {
    // Rings: the ring's edge, not its middle.
    const tb::Point p = Pix(30 + 35 * i, 40);
    EXPECT_TRUE(ScreenChangedAt(tb::Point{p.v, static_cast<int16_t>(p.h + 4)})) << i;
    EXPECT_FALSE(ScreenChangedAt(p)) << i;
  }
  DeselectEntryGroup(1);
  EXPECT_EQ(GetLastSelInd(), 0);
  EXPECT_EQ(Changed(), 0);
}

TEST_F(SelMarksTest, PolygonVerticesAndDamagedChains) {
  // A slab of one contour of 5 points and a hole of 4: every vertex, or only the hole's when the
  // picked part lies in it. The block's points lie at (i, i % 3): the mapping puts them in the window.
  SetScreenMapping(1.0, 1.0, -10.0, 100.0);
  const int32_t slab = AddElem(kCeilType);
  R<Ceil>(kCeilType, slab)->poly.poly = AddPolyBlock(5, 1, 4);
  EXPECT_EQ(Collect(Select(11, slab)).size(), 9u);
  ASSERT_EQ(AppendSelEntry(12, slab, 7), 0);
  EXPECT_EQ(Collect(SelListCount()).size(), 4u);
  // A dimension chain whose next links run in a circle: the walk ends.
  const int32_t e1 = AddElem(kDimElemType), e2 = AddElem(kDimElemType);
  const int32_t dim = AddElem(kDimType);
  R<Dim>(kDimType, dim)->firstDimElem = e1;
  R<DimElem>(kDimElemType, e1)->nextLink = e2;
  R<DimElem>(kDimElemType, e2)->nextLink = e1;
  R<DimElem>(kDimElemType, e1)->pt = Coord{10, 10};
  R<DimElem>(kDimElemType, e2)->pt = Coord{60, 10};
  EXPECT_LE(Collect(Select(20, dim)).size(), 2u);
  R<Dim>(kDimType, dim)->firstDimElem = 999;
  EXPECT_TRUE(Collect(Select(20, dim)).empty()) << "a first element past the table";
}

TEST_F(SelMarksTest, DraftingElementsMarkTheirCharacteristicPoints) {
  const int32_t line = AddElem(kLineType);
  R<::Line>(kLineType, line)->beg = Coord{10, 20};
  R<::Line>(kLineType, line)->end = Coord{50, 60};
  std::vector<tb::Point> pts = Collect(Select(25, line));
  EXPECT_EQ(pts.size(), 3u);
  EXPECT_TRUE(Has(pts, Pix(10, 20)) && Has(pts, Pix(50, 60)) && Has(pts, Pix(30, 40)));

  // An ellipse at 90 degrees with radius 20 and ratio 2: the first radius along its axis (up and
  // down), radius / ratio across it.
  const int32_t circ = AddElem(kCircType);
  auto* c = R<Circ>(kCircType, circ);
  c->centre = Coord{100, 70};
  c->radius = 20;
  c->axisAngle = 3.14159265358979 / 2;
  c->axisRatio = 2;
  pts = Collect(Select(29, circ));
  EXPECT_EQ(pts.size(), 5u);
  EXPECT_TRUE(Has(pts, Pix(100, 70)) && Has(pts, Pix(100, 90)) && Has(pts, Pix(100, 50)));
  EXPECT_TRUE(Has(pts, Pix(90, 70)) && Has(pts, Pix(110, 70)));
  c->axisRatio = 0;  // no ratio: a circle, nothing divided by zero
  pts = Collect(Select(29, circ));
  EXPECT_TRUE(Has(pts, Pix(80, 70)) && Has(pts, Pix(120, 70)));

  const int32_t arc = AddElem(kArcType);
  R<Arc>(kArcType, arc)->centre = Coord{60, 100};
  R<Arc>(kArcType, arc)->beg = Coord{70, 100};
  R<Arc>(kArcType, arc)->end = Coord{60, 110};
  pts = Collect(Select(27, arc));
  EXPECT_EQ(pts.size(), 3u);
  EXPECT_TRUE(Has(pts, Pix(60, 100)) && Has(pts, Pix(70, 100)) && Has(pts, Pix(60, 110)));

  // A section line of three points: the middles of its two segments, its first and last points.
  const int32_t cut = AddElem(kCutPlaneType);
  auto* cp = R<CutPlane>(kCutPlaneType, cut);
  cp->pointCount = 3;
  cp->pts[0] = Coord{10, 120};
  cp->pts[1] = Coord{50, 120};
  cp->pts[2] = Coord{50, 80};
  pts = Collect(Select(37, cut));
  EXPECT_EQ(pts.size(), 4u);
  EXPECT_TRUE(Has(pts, Pix(30, 120)) && Has(pts, Pix(50, 100)) && Has(pts, Pix(10, 120)) && Has(pts, Pix(50, 80)));
  cp->pointCount = 500;  // damaged: at most the ten points the record holds
  EXPECT_LE(Collect(Select(37, cut)).size(), 11u);
}

TEST_F(SelMarksTest, ResizingGivesABlankWorldOfTheNewRectangle) {
  Select(32, Hot(30, 60));
  UpdSelMarks();
  ASSERT_GT(WorldBits(), 0);
  // The window grows: the world follows its drawing rectangle and holds nothing.
  tb::GWorldPtr w = win_;
  const tb::Rect bigger{0, 0, kWinH + 20, kWinW + 30};
  ASSERT_EQ(tb::UpdateGWorld(&w, 32, &bigger, nullptr, nullptr, 0) & tb::gwFlagErr, 0u);
  ASSERT_EQ(w, win_);
  ResizeSelGWorld(win_);
  ASSERT_NE(CurSelFeedback().world, nullptr);
  const tb::Rect b = (*tb::GetGWorldPixMap(CurSelFeedback().world))->bounds;
  EXPECT_EQ(b.right, kWinW + 30 - 15);
  EXPECT_EQ(b.bottom, kWinH + 20 - 15);
  EXPECT_EQ(WorldBits(), 0);
}

}  // namespace

}  // namespace selection_marks_test
