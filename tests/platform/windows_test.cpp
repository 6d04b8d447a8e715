// The Window Manager driven headless: window order, activation, update and visible regions checked
// against a pixel model of overlapping windows, part codes, and tracking with scripted mouse input.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/backend/framebuffer.h"
#include "platform/backend/headless.h"
#include "platform/backend/png_dump.h"
#include "support/test_output.h"
#include "platform/toolbox/events.h"
#include "platform/toolbox/windows.h"

namespace windows_test {

namespace {

using tb::Point;
using tb::Rect;
using tb::WindowPtr;

constexpr tb::RGBColor kColors[] = {{0xFFFF, 0, 0}, {0, 0xFFFF, 0}, {0, 0, 0xFFFF}, {0xFFFF, 0xFFFF, 0}};

const unsigned char* P(const char* s) {
  static unsigned char buf[256];
  buf[0] = static_cast<unsigned char>(std::char_traits<char>::length(s));
  std::char_traits<char>::copy(reinterpret_cast<char*>(buf + 1), s, buf[0]);
  return buf;
}

tb::RGBColor ScreenPixel(int h, int v) {
  const tb::PixMap& pm = **tb::GetScreenPixMap();
  const uint8_t* px = reinterpret_cast<const uint8_t*>(pm.baseAddr) + v * (pm.rowBytes & tb::kRowBytesMask) + h * 4;
  return tb::RGBColor{static_cast<uint16_t>(px[1] * 0x101), static_cast<uint16_t>(px[2] * 0x101),
                      static_cast<uint16_t>(px[3] * 0x101)};
}

bool Same(const tb::RGBColor& a, const tb::RGBColor& b) {
  return a.red == b.red && a.green == b.green && a.blue == b.blue;
}

class Windows : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(tb::StartHeadless(400, 300));
    tb::InitGraf(nullptr);
    tb::InitWindows();
    tb::SetWatchdogLimit(1000);
  }
  void TearDown() override {
    if (HasFailure()) {
      const char* name = ::testing::UnitTest::GetInstance()->current_test_info()->name();
      tb::WriteScreenPNG(TestOutputPath(std::string(name) + ".png").c_str());
    }
    tb::ResetWindowManager();
    tb::StopHeadless();
  }

  WindowPtr Make(int16_t left, int16_t top, int16_t right, int16_t bottom, int32_t colour, int16_t proc = tb::documentProc) {
    const Rect r{top, left, bottom, right};
    return tb::NewWindow(nullptr, &r, P("W"), tb::kTrue, proc, tb::kFrontmost, tb::kTrue, colour);
  }

  // The program's side: every update event is answered by painting the content in the window's colour.
  // Returns the kinds of the events other than updates, in order.
  std::string RunEvents() {
    std::string kinds;
    tb::EventRecord e;
    while (tb::GetNextEvent(tb::everyEvent, &e)) {
      if (e.what == tb::updateEvt) {
        PaintUpdate(e);
      } else {
        kinds += std::to_string(e.what) + ((e.modifiers & tb::activeFlag) ? "+ " : " ");
      }
    }
    return kinds;
  }

  static void PaintUpdate(const tb::EventRecord& e) {
    WindowPtr w = reinterpret_cast<WindowPtr>(e.message);
    tb::SetPort(w);
    tb::BeginUpdate(w);
    tb::RGBForeColor(&kColors[tb::GetWRefCon(w)]);
    tb::PaintRect(&w->portRect);
    tb::EndUpdate(w);
  }

  // The program's main loop for clicks, run until the script is used up: every event is taken (a
  // mouse-up left in the queue would end the next press at once), updates are painted, and a press
  // is tracked according to the part it hit. Returns the parts hit and the close-box answers.
  static std::string HandleClicks() {
    std::string log;
    tb::EventRecord e;
    while (tb::CountScriptSteps() > 0) {
      if (!tb::WaitNextEvent(tb::everyEvent, &e, 1, nullptr)) continue;
      if (e.what == tb::updateEvt) PaintUpdate(e);
      if (e.what != tb::mouseDown) continue;
      WindowPtr w;
      const int16_t part = tb::FindWindow(e.where, &w);
      log += std::to_string(part) + " ";
      const Rect limits{0, 0, 300, 400};
      if (part == tb::inDrag) tb::DragWindow(w, e.where, &limits);
      if (part == tb::inGoAway) log += tb::TrackGoAway(w, e.where) ? "close " : "stay ";
      if (part == tb::inGrow) {
        const Rect sizes{50, 50, 250, 250};
        const int32_t size = tb::GrowWindow(w, e.where, &sizes);
        if (size != 0) {
          tb::SizeWindow(w, static_cast<int16_t>(size & 0xFFFF), static_cast<int16_t>(size >> 16), tb::kTrue);
        }
      }
    }
    return log;
  }

  // Every sampled screen pixel against the model: the frontmost visible window whose structure holds
  // the point decides; its content shows its colour, its frame is black or white, the desk its colour.
  void ExpectScreenMatchesModel() {
    for (int v = 2; v < 300; v += 7) {
      for (int h = 3; h < 400; h += 7) {
        const Point pt{static_cast<int16_t>(v), static_cast<int16_t>(h)};
        const tb::RGBColor got = ScreenPixel(h, v);
        tb::WindowPeek hit = nullptr;
        for (WindowPtr w = tb::GetWindowList(); w != nullptr; w = tb::GetNextWindow(w)) {
          auto* p = reinterpret_cast<tb::WindowPeek>(w);
          if (p->visible && tb::PtInRgn(pt, p->strucRgn)) {
            hit = p;
            break;
          }
        }
        if (hit == nullptr) {
          ASSERT_TRUE(Same(got, tb::kDeskColor)) << "desk at " << h << "," << v;
        } else if (tb::PtInRgn(pt, hit->contRgn)) {
          ASSERT_TRUE(Same(got, kColors[hit->refCon])) << "content of window " << hit->refCon << " at " << h << "," << v;
        } else {
          const bool bw = Same(got, {0, 0, 0}) || Same(got, {0xFFFF, 0xFFFF, 0xFFFF});
          ASSERT_TRUE(bw) << "frame of window " << hit->refCon << " at " << h << "," << v;
        }
      }
    }
  }
};

TEST_F(Windows, NewWindowsActivateInTurnAndSelectReorders) {
  WindowPtr a = Make(20, 40, 200, 200, 0);
  EXPECT_EQ(RunEvents(), "8+ ");
  WindowPtr b = Make(100, 80, 300, 260, 1);
  EXPECT_EQ(tb::FrontWindow(), b);
  EXPECT_EQ(RunEvents(), "8 8+ ") << "deactivate of a, then activate of b";
  auto* pa = reinterpret_cast<tb::WindowPeek>(a);
  auto* pb = reinterpret_cast<tb::WindowPeek>(b);
  EXPECT_TRUE(pb->hilited);
  EXPECT_FALSE(pa->hilited);
  EXPECT_EQ(pb->nextWindow, pa);
  tb::SelectWindow(a);
  EXPECT_EQ(tb::GetWindowList(), a);
  EXPECT_TRUE(pa->hilited);
  EXPECT_FALSE(pb->hilited);
  tb::EventRecord e;
  ASSERT_TRUE(tb::GetNextEvent(tb::activMask, &e));
  EXPECT_EQ(e.message, reinterpret_cast<uintptr_t>(b));
  EXPECT_EQ(e.modifiers & tb::activeFlag, 0);
  ASSERT_TRUE(tb::GetNextEvent(tb::activMask, &e));
  EXPECT_EQ(e.message, reinterpret_cast<uintptr_t>(a));
  EXPECT_EQ(e.modifiers & tb::activeFlag, tb::activeFlag);
  tb::HideWindow(a);
  EXPECT_EQ(tb::FrontWindow(), b) << "the next visible window takes over";
  EXPECT_TRUE(pb->hilited);
  tb::DisposeWindow(b);
  EXPECT_EQ(tb::FrontWindow(), nullptr);
  EXPECT_EQ(tb::GetWindowList(), a);
}

TEST_F(Windows, ScreenFollowsThePixelModelThroughReordering) {
  WindowPtr a = Make(20, 40, 200, 200, 0);
  WindowPtr b = Make(100, 80, 300, 260, 1);
  WindowPtr c = Make(150, 30, 380, 120, 2, tb::plainDBox);
  RunEvents();
  ExpectScreenMatchesModel();
  tb::SelectWindow(a);
  RunEvents();
  ExpectScreenMatchesModel();
  tb::SendBehind(a, nullptr);
  RunEvents();
  ExpectScreenMatchesModel();
  tb::MoveWindow(c, 10, 150, tb::kFalse);
  RunEvents();
  ExpectScreenMatchesModel();
  tb::HideWindow(b);
  RunEvents();
  ExpectScreenMatchesModel();
  tb::SizeWindow(a, 300, 200, tb::kTrue);
  RunEvents();
  ExpectScreenMatchesModel();
  tb::ShowWindow(b);
  tb::DisposeWindow(c);
  RunEvents();
  ExpectScreenMatchesModel();
}

TEST_F(Windows, VisibleRegionExcludesWindowsInFrontAndUpdateLimitsDrawing) {
  WindowPtr a = Make(20, 40, 200, 200, 0);
  WindowPtr b = Make(100, 80, 300, 260, 1);
  RunEvents();
  // a's visible region (local) is its content less b's structure.
  tb::RgnHandle expected = tb::NewRgn();
  tb::SetRectRgn(expected, 0, 0, 180, 160);
  tb::RgnHandle cover = tb::NewRgn();
  tb::SetRectRgn(cover, 100 - 1 - 20, 80 - 19 - 40, 300, 260);
  tb::DiffRgn(expected, cover, expected);
  EXPECT_TRUE(tb::EqualRgn(a->visRgn, expected));
  // Drawing into a during an update touches only the update region, even where a's content shows.
  tb::SetPort(a);
  const Rect bad{10, 10, 30, 30};
  tb::InvalRect(&bad);
  const Rect good{10, 10, 20, 30};
  tb::ValidRect(&good);
  tb::EventRecord e;
  ASSERT_TRUE(tb::GetNextEvent(tb::updateMask, &e));
  EXPECT_EQ(e.message, reinterpret_cast<uintptr_t>(a));
  tb::BeginUpdate(a);
  tb::RGBForeColor(&kColors[3]);
  tb::PaintRect(&a->portRect);
  tb::EndUpdate(a);
  EXPECT_TRUE(Same(ScreenPixel(20 + 15, 40 + 25), kColors[3]));
  EXPECT_TRUE(Same(ScreenPixel(20 + 15, 40 + 15), kColors[0])) << "validated part left alone";
  EXPECT_TRUE(Same(ScreenPixel(20 + 50, 40 + 50), kColors[0]));
  EXPECT_FALSE(tb::GetNextEvent(tb::updateMask, &e)) << "BeginUpdate emptied the update region";
  EXPECT_TRUE(tb::EqualRgn(a->visRgn, expected)) << "EndUpdate restores the visible region";
  tb::DisposeRgn(expected);
  tb::DisposeRgn(cover);
  (void)b;
}

TEST_F(Windows, FindWindowPartCodes) {
  WindowPtr a = Make(20, 40, 200, 200, 0, tb::zoomDocProc);
  WindowPtr b = Make(250, 40, 350, 100, 1, tb::plainDBox);
  RunEvents();
  tb::SelectWindow(a);
  RunEvents();
  struct Case {
    Point pt;
    int16_t part;
    WindowPtr w;
  };
  const Case cases[] = {
      {{5, 5}, tb::inDesk, nullptr},         {{100, 100}, tb::inContent, a}, {{30, 100}, tb::inDrag, a},
      {{30, 33}, tb::inGoAway, a},           {{30, 184}, tb::inZoomOut, a},  {{195, 195}, tb::inGrow, a},
      {{60, 300}, tb::inContent, b},         {{39, 300}, tb::inDrag, b},
  };
  for (const Case& c : cases) {
    WindowPtr w = reinterpret_cast<WindowPtr>(1);
    EXPECT_EQ(tb::FindWindow(c.pt, &w), c.part) << c.pt.h << "," << c.pt.v;
    EXPECT_EQ(w, c.w) << c.pt.h << "," << c.pt.v;
  }
  tb::SelectWindow(b);
  WindowPtr w;
  EXPECT_EQ(tb::FindWindow(Point{195, 195}, &w), tb::inContent) << "no grow box on an inactive window";
  EXPECT_EQ(tb::FindWindow(Point{30, 33}, &w), tb::inDrag) << "no close box on an inactive window";
}

TEST_F(Windows, DraggingTheTitleBarMovesAndSelectsTheWindow) {
  WindowPtr a = Make(20, 40, 200, 200, 0);
  WindowPtr b = Make(100, 80, 300, 260, 1);
  RunEvents();
  tb::ScriptDrag(Point{30, 100}, Point{60, 130}, 4);  // a's title bar, partly under b
  EXPECT_EQ(HandleClicks(), "4 ");
  EXPECT_EQ(tb::FrontWindow(), a);
  const Rect r = reinterpret_cast<tb::WindowPeek>(a)->contRgn[0]->rgnBBox;
  EXPECT_EQ(r.left, 50);
  EXPECT_EQ(r.top, 70);
  EXPECT_EQ(r.right, 230);
  RunEvents();
  ExpectScreenMatchesModel();
  // A release outside the limits leaves the window where it was.
  tb::ScriptDrag(Point{60, 130}, Point{350, 130}, 3);
  HandleClicks();
  EXPECT_EQ(reinterpret_cast<tb::WindowPeek>(a)->contRgn[0]->rgnBBox.left, 50);
  (void)b;
}

TEST_F(Windows, CloseBoxAndGrowBoxTracking) {
  WindowPtr a = Make(20, 40, 200, 200, 0);
  RunEvents();
  tb::ScriptClick(Point{30, 33});
  EXPECT_EQ(HandleClicks(), "6 close ");
  tb::ScriptDrag(Point{30, 33}, Point{100, 100}, 2);
  EXPECT_EQ(HandleClicks(), "6 stay ") << "released outside the box";
  tb::ScriptDrag(Point{195, 195}, Point{215, 225}, 3);
  EXPECT_EQ(HandleClicks(), "5 ");
  EXPECT_EQ(a->portRect.right, 180 + 30);
  EXPECT_EQ(a->portRect.bottom, 160 + 20);
  tb::ScriptDrag(Point{215, 225}, Point{390, 380}, 3);
  HandleClicks();
  EXPECT_EQ(a->portRect.right, 250) << "limited by the size rectangle";
  EXPECT_EQ(a->portRect.bottom, 250);
  RunEvents();
  ExpectScreenMatchesModel();
}

// The active window's title sits on white in the middle of its striped bar; a window too narrow for
// its title keeps the stripes across the whole bar instead of a cut piece of the title.
TEST_F(Windows, ATitleThatDoesNotFitItsBarIsLeftOut) {
  struct Case {
    int16_t width;
    bool titleShown;
  } cases[] = {{200, true}, {24, false}};
  for (const Case& c : cases) {
    const Rect r{60, 40, 200, static_cast<int16_t>(40 + c.width)};
    WindowPtr w = tb::NewWindow(nullptr, &r, P("Toolbox"), tb::kTrue, tb::noGrowDocProc, tb::kFrontmost, tb::kFalse, 0);
    ASSERT_NE(w, nullptr);
    RunEvents();
    // The bar's first stripe (the bar is the 19 pixels above the content): broken by the title's
    // white background, or whole from end to end.
    const int stripe = 60 - 19 + 4;
    bool broken = false;
    for (int h = 40 - 1 + 2; h <= 40 + c.width + 1 - 3; ++h) broken = broken || !Same(ScreenPixel(h, stripe), {0, 0, 0});
    EXPECT_EQ(broken, c.titleShown) << c.width;
    tb::DisposeWindow(w);
  }
}

TEST_F(Windows, TitleAndRefConRoundTrip) {
  WindowPtr a = Make(20, 40, 200, 200, 0);
  tb::SetWTitle(a, P("Plan view"));
  tb::Str255 title;
  tb::GetWTitle(a, title);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(title + 1), title[0]), "Plan view");
  tb::SetWRefCon(a, 3);
  EXPECT_EQ(tb::GetWRefCon(a), 3);
}

// Invalidations gathered by a loop: the update region comes out as the calls one by one leave it,
// for rectangles and regions of two windows (the port switching between them), nested gathers, a
// validation inside the gather (which takes the pending areas in first) and a window closed with
// areas pending.
TEST_F(Windows, GatheredInvalidationsGiveTheUpdateRegionOfTheCallsOneByOne) {
  WindowPtr a = Make(20, 40, 200, 200, 0);
  WindowPtr b = Make(100, 80, 300, 260, 1);
  RunEvents();
  auto peek = [](WindowPtr w) { return reinterpret_cast<tb::WindowPeek>(w); };
  // The same calls, one by one (gather false) or gathered.
  auto calls = [&](bool gather) {
    tb::SetEmptyRgn(peek(a)->updateRgn);
    tb::SetEmptyRgn(peek(b)->updateRgn);
    if (gather) tb::BeginInvalGather();
    uint32_t seed = 7;
    auto next = [&seed](int m) {
      seed = seed * 1103515245u + 12345u;
      return static_cast<int16_t>((seed >> 16) % static_cast<uint32_t>(m));
    };
    tb::RgnHandle piece = tb::NewRgn();
    for (int i = 0; i < 400; ++i) {
      tb::SetPort(i % 3 == 0 ? b : a);
      const int16_t l = next(150), t = next(150);
      const Rect r{t, l, static_cast<int16_t>(t + 1 + next(20)), static_cast<int16_t>(l + 1 + next(20))};
      if (i % 2 == 0) {
        tb::InvalRect(&r);
      } else {
        tb::OpenRgn();
        tb::FrameOval(&r);
        tb::CloseRgn(piece);
        tb::InvalRgn(piece);
      }
      if (i == 200) {
        if (gather) tb::BeginInvalGather();  // nested: only the outermost end unites
        const Rect good{0, 0, 40, 60};
        tb::ValidRect(&good);
      }
      if (i == 300 && gather) tb::EndInvalGather();
    }
    tb::DisposeRgn(piece);
    if (gather) tb::EndInvalGather();
  };
  calls(false);
  tb::RgnHandle oneByOne[2] = {tb::NewRgn(), tb::NewRgn()};
  tb::CopyRgn(peek(a)->updateRgn, oneByOne[0]);
  tb::CopyRgn(peek(b)->updateRgn, oneByOne[1]);
  ASSERT_FALSE(tb::EmptyRgn(oneByOne[0]));
  ASSERT_FALSE(tb::EmptyRgn(oneByOne[1]));
  calls(true);
  EXPECT_TRUE(tb::EqualRgn(peek(a)->updateRgn, oneByOne[0]));
  EXPECT_TRUE(tb::EqualRgn(peek(b)->updateRgn, oneByOne[1]));
  // While a gather is open nothing reaches the update region; the end brings it in.
  tb::SetEmptyRgn(peek(a)->updateRgn);
  tb::SetPort(a);
  tb::BeginInvalGather();
  const Rect bad{10, 10, 30, 30};
  tb::InvalRect(&bad);
  EXPECT_TRUE(tb::EmptyRgn(peek(a)->updateRgn));
  tb::EndInvalGather();
  EXPECT_FALSE(tb::EmptyRgn(peek(a)->updateRgn));
  // A window closed with areas pending leaves nothing behind for the gather's end.
  tb::BeginInvalGather();
  tb::SetPort(b);
  tb::InvalRect(&bad);
  tb::SetPort(a);
  tb::DisposeWindow(b);
  tb::EndInvalGather();
  tb::DisposeRgn(oneByOne[0]);
  tb::DisposeRgn(oneByOne[1]);
}

}  // namespace

}  // namespace windows_test
