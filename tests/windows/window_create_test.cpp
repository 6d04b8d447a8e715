// Creating windows, their default rectangles and the check of remembered places, and opening the
// floor plan window.
#include <gtest/gtest.h>

#include <cstring>

#include "attributes/attr_layouts.h"
#include "attributes/attr_store.h"
#include "base/screen_mapping.h"
#include "plandraw/display_options.h"
#include "plandraw/plan_primitives.h"
#include "platform/toolbox/controls.h"
#include "support/attr_store_reset.h"
#include "platform/toolbox/memory.h"
#include "windows/activate_seams.h"
#include "windows/doc_titles.h"
#include "windows/view_contexts.h"
#include "windows/windows_fixture.h"

namespace window_create_test {

namespace {

class WindowCreate : public WindowsFixture {
 protected:
  static tb::Rect R(int16_t left, int16_t top, int16_t right, int16_t bottom) { return tb::Rect{top, left, bottom, right}; }
};

TEST_F(WindowCreate, LeftBarFollowsTheMainScreenHeight) {
  struct Case {
    int16_t height;
    bool newShell;
    int16_t left;
  };
  const Case cases[] = {{599, false, 65}, {599, true, 68}, {600, false, 37}, {600, true, 40}};
  for (const Case& c : cases) {
    ASSERT_TRUE(tb::StartScreen(800, c.height));
    emu::SetNewShell(c.newShell);
    EXPECT_EQ(GetLeftBarWidth(c.height), c.left);
    tb::Rect r{};
    DefaultWinRect(20, &r);
    EXPECT_EQ(r.left, c.left) << c.height << " " << c.newShell;
  }
  emu::SetNewShell(true);
  ASSERT_TRUE(tb::StartScreen(1024, 768));
}

TEST_F(WindowCreate, DefaultRectanglesOfTheKinds) {
  emu::SetNewShell(false);  // caption 18, frame 1, bar 34, top band 35, left bar 37
  tb::Rect r{};
  DefaultWinRect(20, &r);
  EXPECT_EQ(r, R(37, 18 + 35, 1024 - 1, 768 - 34 - 1));
  DefaultWinRect(22, &r);
  EXPECT_EQ(r, R(37 + 16, 36 + 35, 37 + 16 + 450, 36 + 35 + 350));
  DefaultWinRect(42, &r);
  EXPECT_EQ(r, R(1024 - 270, 54 + 35, 1023, 54 + 35 + 150));
  ASSERT_TRUE(tb::StartScreen(600, 768));
  DefaultWinRect(44, &r);  // from the middle: 350 wide would end past the screen, so it moves left
  EXPECT_EQ(r.right, 600 - 1);
  EXPECT_EQ(r.right - r.left, 350);
  ASSERT_TRUE(tb::StartScreen(1024, 768));
}

TEST_F(WindowCreate, RememberedPlacesAreChecked) {
  tb::Rect def{};
  DefaultWinRect(20, &def);
  struct Case {
    WinKind kind;
    tb::Rect in;
    tb::Rect out;
  };
  const Case cases[] = {
      {20, R(100, -2, 500, 400), def},                   // top-left 2 px above the main screen
      {20, R(100, 100, 110, 400), def},                  // 10 px wide plan window
      {20, R(100, 100, 500, 400), R(100, 100, 500, 400)},  // kept
      {20, R(-300, 100, 300, 400), R(0, 100, 300, 400)},   // top-left off every screen, bottom-right on one
      {20, R(2000, 2000, 2300, 2300), def},              // off every screen
      {20, R(0, 0, 0, 0), def},                          // nothing remembered
  };
  for (const Case& c : cases) {
    tb::Rect r = c.in;
    FitWinRect(c.kind, &r, true);
    EXPECT_EQ(r, c.out) << c.in.left << "," << c.in.top << "," << c.in.right << "," << c.in.bottom;
  }
  // A picture window 10 pixels wide is widened to the minimum (after its 15-pixel bars).
  tb::Rect pict = R(100, 100, 110, 300);
  FitWinRect(31, &pict, true);
  EXPECT_EQ(pict.right - pict.left, 112);
  EXPECT_EQ(pict.top, 100);
}

TEST_F(WindowCreate, PictureScreenIsTheDeepestOtherScreen) {
  ASSERT_TRUE(tb::AddScreen(R(1024, 0, 1824, 600), 32));  // as deep as the main screen: the largest
  tb::Rect r = R(0, 0, 100, 50);
  PlaceOnPictScreen(&r);
  EXPECT_EQ(r, R(4, 24, 119, 89)) << "the main screen is the largest";
  tb::RemoveExtraScreens();
}

TEST_F(WindowCreate, AFloorPlanWindowHasItsControlsHolderAndDocument) {
  ASSERT_EQ(GetWinKind(plan_), 20);
  const WinRec* r = GetWinRec(plan_);
  ASSERT_NE(r, nullptr);
  EXPECT_EQ(r->winClass, 1);
  EXPECT_EQ(r->open, 1);
  EXPECT_NE(r->viewHolder, nullptr);
  EXPECT_NE(r->docRec, nullptr);
  EXPECT_EQ(GetWinDocKind(plan_), 7);
  // Scroll bars in slots 0 and 1 (maximum 20000), the bottom-bar controls from their templates.
  tb::ControlHandle v = GetWinControl(plan_, 0);
  ASSERT_NE(v, nullptr);
  EXPECT_EQ(tb::GetControlMaximum(v), 20000);
  EXPECT_EQ((*v)->contrlRfCon, 11);
  EXPECT_EQ((*v)->contrlHilite, 255) << "controls start inactive";
  EXPECT_EQ(GetWinControl(plan_, 7), nullptr) << "slot 7 is never filled";
  // The drawing rectangle: the port less the scroll bars.
  const tb::Rect port = plan_->portRect;
  const tb::Rect draw = GetWinDrawRect(plan_, 0);
  EXPECT_EQ(draw.right, port.right - 15);
  EXPECT_EQ(draw.bottom, port.bottom - 15);
  EXPECT_EQ(GetWinDrawRect(plan_, 27), port) << "3D windows have no bars";
}

// The save question of a closing window is answered through the headless backend.
class WindowCreateAsking : public WindowCreate {
 protected:
  bool Headless() const override { return true; }
  void SetUp() override {
    WindowCreate::SetUp();
    tb::InitDialogs(nullptr);
  }
};

TEST_F(WindowCreateAsking, TheOpenOfTheSingleFloorPlanNeedsTheOldOneClosed) {
  // The changed plan's save question is cancelled.
  SetWinChanged(plan_, true);
  tb::AnswerModal(698, {tb::ClickItem(2)});
  EXPECT_EQ(OpenWinOfKind(nullptr, nullptr, 20, nullptr), nullptr) << "the user kept the old window";
  EXPECT_EQ(FindWin(20), plan_);
  EXPECT_EQ(CountShown(698), 1);
  ClearWinChanged(plan_);
  // Text windows of kind 36 exist many times; each is numbered.
  tb::WindowPtr a = OpenWinOfKind("notes", "Notes", 36, nullptr);
  tb::WindowPtr b = OpenWinOfKind("notes", "Notes", 36, nullptr);
  ASSERT_NE(a, nullptr);
  ASSERT_NE(b, nullptr);
  EXPECT_NE(a, b);
  EXPECT_EQ(NextWinNumber(36), 3);
  EXPECT_EQ(GetWinClass(GetWinKind(a)), 3);
  EXPECT_NE(GetWinControl(a, 0), nullptr) << "text windows get their scroll bars";
  EXPECT_EQ(GetWinControl(a, 2), nullptr);
  // The front document window among the visible ones.
  EXPECT_EQ(GetFrontDocWin(true), nullptr) << "new windows are not shown yet";
  tb::ShowWindow(plan_);
  tb::SelectWindow(plan_);
  EXPECT_EQ(GetFrontDocWin(true), plan_);
  tb::ShowWindow(b);
  tb::SelectWindow(b);
  EXPECT_EQ(GetFrontDocWin(true), b);
}

TEST_F(WindowCreate, OpeningThePlanAgainReplacesIt) {
  // The old plan window and its database go; the new one gets an empty database of its own.
  tb::WindowPtr fresh = OpenWinOfKind(nullptr, nullptr, 20, nullptr);
  ASSERT_NE(fresh, nullptr);
  // The old window is freed and the new one may have its address: the list holds one plan window.
  int32_t plans = 0;
  for (int32_t i = 0; i < CountWinList(); ++i) plans += GetWinKind(GetWinListWindow(i)) == 20 ? 1 : 0;
  EXPECT_EQ(plans, 1);
  EXPECT_EQ(FindWin(20), fresh);
  EXPECT_EQ(emu::GetFullScreenWindow().window, fresh);
  EXPECT_EQ(emu::GetFullScreenWindow().command, 133);
  plan_ = fresh;
  // The new window's selection stays in use when the fixture lets the window go: it is given back
  // here, the database by the fixture.
  LoadWinContext(fresh, true);
  DisposeSelState();
}

// A list that cannot grow: the 20th window is refused with a beep and nothing is left of it.
tb::MemFault FailListGrowth(tb::MemCall call, tb::Size) {
  return call == tb::MemCall::kSetHandleSize && CountWinList() >= 19 ? tb::MemFault::kFail : tb::MemFault::kNone;
}

TEST_F(WindowCreate, AListThatCannotGrowRefusesTheWindow) {
  std::vector<tb::WindowPtr> made;
  while (CountWinList() < 19) made.push_back(OpenWinOfKind("t", "t", 36, nullptr));
  const int32_t windowsBefore = [] {
    int32_t n = 0;
    for (tb::WindowPtr w = tb::GetWindowList(); w != nullptr; w = tb::GetNextWindow(w)) ++n;
    return n;
  }();
  tb::SetMemFaultHook(FailListGrowth);
  const int32_t beeps = tb::GetSysBeepCount();
  EXPECT_EQ(OpenWinOfKind("t", "t", 36, nullptr), nullptr);
  tb::SetMemFaultHook(nullptr);
  EXPECT_EQ(tb::GetSysBeepCount(), beeps + 1);
  EXPECT_EQ(CountWinList(), 19);
  int32_t windowsAfter = 0;
  for (tb::WindowPtr w = tb::GetWindowList(); w != nullptr; w = tb::GetNextWindow(w)) ++windowsAfter;
  EXPECT_EQ(windowsAfter, windowsBefore) << "the toolbox window is disposed of again";
}

TEST_F(WindowCreate, PensInTheAreaCalculationWindowAreHairlines) {
  ResetAttrStore();
  float width = 2.0f;
  uint8_t body[sizeof(PenRec) - sizeof(AttrRecHeader)] = {};
  std::memcpy(body, &width, sizeof width);
  ASSERT_EQ(AddAttrWith(kAttrPen, "pen", 0, body, sizeof body, nullptr), 0);
  GetDisplayOptions().trueLineWidths = 1;
  CurDrawScale() = DrawScaleRec{100, 0.1};
  const tb::Rect pix{0, 0, 100, 100};
  const Box box{0, 0, 10, 10};
  SetWindowTransform(&pix, &box, nullptr);  // one pixel a paper millimetre
  SetCurWin(plan_);
  EXPECT_EQ(GetPenPixWidth(1), 2);
  const tb::Rect r{100, 100, 400, 500};
  tb::WindowPtr calc = CreateWin(&r, "calc", "calc", tb::zoomDocProc, nullptr, 23, 0, nullptr, 0, nullptr);
  ASSERT_NE(calc, nullptr);
  SetCurWin(calc);
  EXPECT_EQ(GetPenPixWidth(1), 0) << "the area calculation window draws thin lines";
  SetCurWin(plan_);
  ResetDisplayOptions();
  ResetAttrStore();
}

}  // namespace

}  // namespace window_create_test
