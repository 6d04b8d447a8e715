// The Control Manager: part codes of every kind, tracking with the scripted mouse (action procedures,
// the thumb, pop-up menus and picture pop-ups), values and limits, 'CNTL' resources and their damage.
#include "platform/toolbox/controls.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/emulation/dib_pictures.h"
#include "platform/toolbox/events.h"
#include "platform/toolbox/gworld.h"
#include "ui_fixture.h"

namespace controls_test {

namespace {

using namespace uitest;
using tb::ControlHandle;
using tb::Point;
using tb::Rect;

// Drives the Control Manager through one window: the tests make controls with Make, play a
// scripted mouse gesture through Track or ask FindControl and GetControlPartRect about points and
// parts, then check part codes, values and pixels. Control points and rectangles are local to
// window_, and G turns them global for the script and for Pixel. popMenu_ feeds the pop-up menu
// controls. Record logs the parts an action procedure receives in gLog, which is cleared before
// each run that uses it.
class Controls : public UiTest {
 protected:
  void SetUp() override {
    UiTest::SetUp();
    const Rect bounds{40, 60, 400, 500};
    window_ = tb::NewCWindow(nullptr, &bounds, P("Controls").data(), tb::kTrue, tb::documentProc, tb::kFrontmost,
                             tb::kFalse, 0);
    ASSERT_NE(window_, nullptr);
    tb::SetPort(window_);
    popMenu_ = tb::NewMenu(300, P("Sizes").data());
    tb::AppendMenu(popMenu_, P("small;medium;large").data());
    // Inserting as hierMenu puts the menu on the menu list without showing it in the menu bar, so
    // a pop-up control can find it by its ID.
    tb::InsertMenu(popMenu_, tb::hierMenu);
  }
  void TearDown() override {
    tb::DisposeWindow(window_);
    tb::DeleteMenu(300);
    tb::DisposeMenu(popMenu_);
    UiTest::TearDown();
  }

  ControlHandle Make(const Rect& r, const char* title, int16_t proc, int16_t value, int16_t min, int16_t max,
                     intptr_t ref = 0) {
    ControlHandle c = tb::NewControl(window_, &r, P(title).data(), tb::kTrue, value, min, max, proc, ref);
    EXPECT_NE(c, nullptr);
    return c;
  }

  // A local point of the window as a global one (the script moves the mouse in global coordinates).
  Point G(Point local) {
    tb::SetPort(window_);
    tb::LocalToGlobal(&local);
    return local;
  }

  // Presses at a local point, moves through the local points given, releases; then tracks.
  int16_t Track(ControlHandle c, Point at, const std::vector<Point>& path, tb::ControlActionUPP action = nullptr) {
    // The whole gesture is scripted before TrackControl runs, since that call does not return
    // until the button is up; it then polls its way through the scripted moves.
    tb::ScriptMouseMove(G(at));
    tb::ScriptMouseDown();
    for (const Point& p : path) tb::ScriptMouseMove(G(p));
    tb::ScriptMouseUp();
    tb::EventRecord e;
    // The mask takes only the mouse-down from the queue, leaving the rest of the gesture to
    // TrackControl. The event's where is global, while TrackControl wants a local point.
    while (!tb::GetNextEvent(tb::mDownMask, &e)) {
    }
    tb::SetPort(window_);
    Point local = e.where;
    tb::GlobalToLocal(&local);
    const int16_t part = tb::TrackControl(c, local, action);
    // Drops whatever the gesture left in the queue, so that the next Track call starts from its
    // own mouse-down.
    tb::FlushEvents(tb::everyEvent, 0);
    return part;
  }

  tb::WindowPtr window_ = nullptr;
  tb::MenuHandle popMenu_ = nullptr;
};

TEST_F(Controls, FindControlGivesThePartOfEachKind) {
  ControlHandle button = Make(Rect{10, 10, 30, 90}, "OK", tb::pushButProc, 0, 0, 1);
  ControlHandle box = Make(Rect{40, 10, 56, 150}, "Show grid", tb::checkBoxProc, 0, 0, 1);
  ControlHandle radio = Make(Rect{60, 10, 76, 150}, "Metres", tb::radioButProc, 1, 0, 1);
  ControlHandle bar = Make(Rect{10, 200, 210, 216}, "", tb::scrollBarProc, 50, 0, 100);
  // For a pop-up menu control the minimum carries the menu's ID, 300, and the maximum the title's
  // width, 50; once made, the control reports the menu's three items as its maximum.
  ControlHandle pop = Make(Rect{90, 10, 112, 200}, "Size:", tb::popupMenuProc, 0, 300, 50);
  EXPECT_EQ(tb::GetControlPopupMenuHandle(pop), popMenu_);
  EXPECT_EQ(tb::GetControlMaximum(pop), 3) << "the pop-up takes its menu's items";
  Rect thumb{};
  ASSERT_TRUE(tb::GetControlPartRect(bar, tb::inThumb, &thumb));
  EXPECT_EQ(thumb.right - thumb.left, tb::kScrollBarWidth);
  // Points are given v first: {20, 50} is 20 down and 50 across. The bar runs from 10 to 210 with
  // 16-pixel arrows, so 15 hits the upper arrow and 205 the lower one.
  struct Case {
    Point at;
    int16_t part;
    ControlHandle control;
  } cases[] = {
      {{20, 50}, tb::inButton, button},
      {{48, 12}, tb::inCheckBox, box},
      {{68, 100}, tb::inCheckBox, radio},
      {{15, 208}, tb::inUpButton, bar},
      {{205, 208}, tb::inDownButton, bar},
      {{static_cast<int16_t>(thumb.top - 5), 208}, tb::inPageUp, bar},
      {{static_cast<int16_t>(thumb.bottom + 5), 208}, tb::inPageDown, bar},
      {Mid(thumb), tb::inThumb, bar},
      {{100, 150}, tb::inPopUpMenu, pop},
      {{300, 300}, 0, nullptr},
  };
  for (const Case& c : cases) {
    // A non-null start value shows that FindControl itself writes null on a miss.
    ControlHandle hit = reinterpret_cast<ControlHandle>(1);
    EXPECT_EQ(tb::FindControl(c.at, window_, &hit), c.part) << c.at.h << "," << c.at.v;
    EXPECT_EQ(hit, c.control) << c.at.h << "," << c.at.v;
  }
  tb::HiliteControl(button, 255);
  ControlHandle hit = nullptr;
  EXPECT_EQ(tb::FindControl(Point{20, 50}, window_, &hit), 0) << "an inactive control";
  EXPECT_EQ(hit, nullptr);
  tb::HideControl(box);
  EXPECT_EQ(tb::FindControl(Point{48, 12}, window_, &hit), 0) << "a hidden control";
  tb::ShowControl(box);
  EXPECT_EQ(tb::FindControl(Point{48, 12}, window_, &hit), tb::inCheckBox);
  tb::SetControlMaximum(bar, 0);
  EXPECT_EQ(tb::FindControl(Point{120, 208}, window_, &hit), 0) << "a bar without range has no thumb or pages";
  EXPECT_EQ(tb::FindControl(Point{205, 208}, window_, &hit), tb::inDownButton);
}

struct ActionLog {
  std::vector<int16_t> parts;
};
ActionLog gLog;

// Raises the value by one for each poll over the lower arrow, so the final value counts those
// polls; the 0 passed while the mouse is elsewhere changes nothing.
void Record(ControlHandle c, int16_t part) {
  gLog.parts.push_back(part);
  if (part == tb::inDownButton) tb::SetControlValue(c, static_cast<int16_t>(tb::GetControlValue(c) + 1));
}

TEST_F(Controls, HoldingAnArrowCallsTheActionAtEveryPollWithThePartOrZero) {
  ControlHandle bar = Make(Rect{10, 200, 210, 216}, "", tb::scrollBarProc, 10, 0, 100);
  gLog.parts.clear();
  const Point on{200, 208}, off{200, 260};
  // The press and the six moves make seven polls. Five are over the arrow, taking the value from
  // 10 to 15; the two at h 260, past the bar's right edge 216, log 0.
  EXPECT_EQ(Track(bar, on, {on, on, on, off, off, on}, Record), tb::inDownButton);
  EXPECT_EQ(gLog.parts, (std::vector<int16_t>{21, 21, 21, 21, 0, 0, 21}));
  EXPECT_EQ(tb::GetControlValue(bar), 15);
  gLog.parts.clear();
  EXPECT_EQ(Track(bar, on, {off}, Record), 0) << "let go off the arrow";
  EXPECT_EQ(gLog.parts, (std::vector<int16_t>{21, 0}));
  // The control's own action procedure.
  tb::SetControlAction(bar, Record);
  gLog.parts.clear();
  EXPECT_EQ(Track(bar, on, {}, tb::kUseControlAction), tb::inDownButton);
  EXPECT_EQ(gLog.parts, (std::vector<int16_t>{21}));
}

TEST_F(Controls, ThumbSetsTheValueWhereItIsLetGo) {
  // Track 200 - 32 = 168 pixels, thumb 16: 152 pixels for 0 .. 152.
  ControlHandle bar = Make(Rect{10, 200, 210, 216}, "", tb::scrollBarProc, 0, 0, 152);
  Rect thumb{};
  ASSERT_TRUE(tb::GetControlPartRect(bar, tb::inThumb, &thumb));
  const Point at = Mid(thumb);
  EXPECT_EQ(Track(bar, at, {Point{static_cast<int16_t>(at.v + 20), at.h}, Point{static_cast<int16_t>(at.v + 40), at.h}}),
            tb::inThumb);
  EXPECT_EQ(tb::GetControlValue(bar), 40);
  ASSERT_TRUE(tb::GetControlPartRect(bar, tb::inThumb, &thumb));
  const Point now = Mid(thumb);
  // Straying 80 pixels sideways cancels the drag: the part is 0 and the value stays 40, which also
  // keeps now on the thumb for the next press.
  EXPECT_EQ(Track(bar, now, {Point{static_cast<int16_t>(now.v + 30), static_cast<int16_t>(now.h + 80)}}), 0)
      << "let go far beside the bar";
  EXPECT_EQ(tb::GetControlValue(bar), 40);
  // Overshooting along the bar does not cancel. The thumb stops at its end, so 500 pixels further
  // down gives the maximum.
  EXPECT_EQ(Track(bar, now, {Point{static_cast<int16_t>(now.v + 500), now.h}}), tb::inThumb);
  EXPECT_EQ(tb::GetControlValue(bar), 152) << "kept at the maximum";
}

TEST_F(Controls, AThumbLetGoWhereItStartedKeepsAValueBetweenPixels) {
  // 20000 values over 152 pixels: most values have no pixel of their own.
  ControlHandle bar = Make(Rect{10, 200, 210, 216}, "", tb::scrollBarProc, 0, 0, 20000);
  // One pixel stands for about 131.6 values. Value 1234 puts the thumb near pixel 9, and pixel 9
  // turned back into a value would give about 1184, so a release without movement must leave the
  // value alone.
  for (int16_t value : {0, 1234, 10001, 19999}) {
    tb::SetControlValue(bar, value);
    Rect thumb{};
    ASSERT_TRUE(tb::GetControlPartRect(bar, tb::inThumb, &thumb));
    EXPECT_EQ(Track(bar, Mid(thumb), {}), tb::inThumb) << value;
    EXPECT_EQ(tb::GetControlValue(bar), value);
  }
}

TEST_F(Controls, ButtonsCountOnlyWhenLetGoInside) {
  ControlHandle button = Make(Rect{10, 10, 30, 90}, "OK", tb::pushButProc, 0, 0, 1);
  EXPECT_EQ(Track(button, Point{20, 50}, {Point{22, 60}}), tb::inButton);
  // At v 80 the mouse is below the button's bottom edge, 30. Only the place of the release counts,
  // so the next gesture, which leaves and returns, succeeds.
  EXPECT_EQ(Track(button, Point{20, 50}, {Point{80, 60}}), 0);
  EXPECT_EQ(Track(button, Point{20, 50}, {Point{80, 60}, Point{20, 40}}), tb::inButton) << "back inside";
  EXPECT_EQ((*button)->contrlHilite, 0) << "no longer shown pressed";
  ControlHandle box = Make(Rect{40, 10, 56, 150}, "Grid", tb::checkBoxProc, 0, 0, 1);
  EXPECT_EQ(Track(box, Point{48, 12}, {}), tb::inCheckBox);
  EXPECT_EQ(tb::GetControlValue(box), 0) << "the program toggles its check boxes";
}

TEST_F(Controls, PopUpMenuControlChoosesAnItem) {
  ControlHandle pop = Make(Rect{90, 10, 112, 200}, "Size:", tb::popupMenuProc, 0, 300, 50);
  tb::SetControlValue(pop, 2);
  // The menu pops up over the box with the current item in place.
  Point box{92, 62};
  box = G(box);
  Rect third{};
  // Asks where item 3 lies, in global coordinates, when item 2 is placed over the box. The box
  // starts after the 50-pixel title, at 10 + 50 = 60 across, and the point is 2 pixels further in.
  ASSERT_TRUE(tb::GetPopUpItemRect(popMenu_, box.v, box.h, 2, 3, &third));
  Point target = Mid(third);
  tb::SetPort(window_);
  tb::GlobalToLocal(&target);
  EXPECT_EQ(Track(pop, Point{100, 150}, {target}), tb::inPopUpMenu);
  EXPECT_EQ(tb::GetControlValue(pop), 3);
  EXPECT_EQ(Track(pop, Point{100, 150}, {Point{300, 400}}), 0) << "let go outside the menu";
  EXPECT_EQ(tb::GetControlValue(pop), 3);
}

TEST_F(Controls, PicturePopupPicksCellsInAStripOrFromThePoppedPicture) {
  // Picture headers: the frame (top, left, bottom, right) at byte 4, a metafile kind word 1.
  auto picture = [&](int16_t id, int16_t width, int16_t height) {
    std::string bytes(24, '\0');
    // The frame wants height before width, unlike the lambda's arguments. No picture data follows
    // the header; the layout of the cells needs just the frame.
    const int16_t frame[4] = {0, 0, height, width};
    std::memcpy(&bytes[4], frame, sizeof frame);
    bytes[18] = 1;
    AddRaw("PICT", id, bytes);
  };
  picture(1103, 90, 30);
  picture(1121, 150, 60);
  // As large as its picture: a strip of three cells of 30 by 30.
  ControlHandle strip = Make(Rect{10, 10, 40, 100}, "", tb::kPicturePopupProc, 1, 1, 3, 1103);
  Rect cell{};
  // Part codes for cells are 1000 plus the cell's number, counted from 1. Cell 3 starts at 10 + 2
  // * 30 = 70.
  ASSERT_TRUE(tb::GetControlPartRect(strip, 1003, &cell));
  EXPECT_EQ(cell.left, 70);
  EXPECT_EQ(cell.right - cell.left, 30);
  EXPECT_EQ(Track(strip, Mid(cell), {}), tb::inPopUpMenu);
  EXPECT_EQ(tb::GetControlValue(strip), 3);
  // Minimum -1: nine choices in two rows of five columns (cells of 30 by 30), shown one at a time.
  ControlHandle pop = Make(Rect{100, 100, 130, 130}, "", tb::kPicturePopupProc, 2, -1, 9, 1121);
  // Cells 1 to 5 fill the first row, so cell 7 is second in the second row. With cell 2 over the
  // control, the picture's left edge is at 100 - 30 = 70, and cell 7 starts at 70 + 30 = 100
  // across and 100 + 30 = 130 down.
  ASSERT_TRUE(tb::GetControlPartRect(pop, 1007, &cell));
  EXPECT_EQ(cell.top, 130) << "the second row";
  EXPECT_EQ(cell.left, 100 - 30 + 30) << "cell 7 lies below cell 2, which the control shows";
  EXPECT_EQ(Track(pop, Point{115, 115}, {Mid(cell)}), tb::inPopUpMenu);
  EXPECT_EQ(tb::GetControlValue(pop), 7);
  EXPECT_EQ(Track(pop, Point{115, 115}, {Point{350, 400}}), 0) << "let go outside the picture";
  EXPECT_EQ(tb::GetControlValue(pop), 7);
}

TEST_F(Controls, PicturePopupShowsItsBitmapPicture) {
  // Three cells of 30 by 30: red, green, blue.
  tb::GWorldPtr world = nullptr;
  const Rect bounds{0, 0, 30, 90};
  ASSERT_EQ(tb::NewGWorld(&world, 32, &bounds, nullptr, nullptr, 0), tb::noErr);
  tb::CGrafPtr savePort;
  tb::GDHandle saveDevice;
  tb::GetGWorld(&savePort, &saveDevice);
  tb::SetGWorld(world, nullptr);
  const tb::RGBColor colours[] = {{0xFFFF, 0, 0}, {0, 0xFFFF, 0}, {0, 0, 0xFFFF}};
  for (int16_t k = 0; k < 3; ++k) {
    tb::RGBForeColor(&colours[k]);
    const Rect cell{0, static_cast<int16_t>(30 * k), 30, static_cast<int16_t>(30 * k + 30)};
    tb::PaintRect(&cell);
  }
  tb::SetGWorld(savePort, saveDevice);
  tb::Handle pict = emu::PixMapToDIBPict(tb::GetGWorldPixMap(world), &bounds, 64, 0);
  tb::DisposeGWorld(world);
  ASSERT_NE(pict, nullptr);
  AddRaw("PICT", 1200, std::string(*pict, static_cast<size_t>(tb::GetHandleSize(pict))));
  tb::DisposeHandle(pict);
  tb::SetPort(window_);
  ControlHandle strip = Make(Rect{10, 10, 40, 100}, "", tb::kPicturePopupProc, 1, 1, 3, 1200);
  tb::DrawControls(window_);
  Rect cell{};
  ASSERT_TRUE(tb::GetControlPartRect(strip, 1002, &cell));
  const Point mid = G(Mid(cell));
  EXPECT_EQ(Pixel(mid.h, mid.v), colours[1]) << "the picture's second cell";
  ASSERT_TRUE(tb::GetControlPartRect(strip, 1001, &cell));
  // Value 1 makes the first cell the chosen one. A pixel on its left edge must differ from the
  // picture's red, as the frame covers it.
  const Point edge = G(Point{static_cast<int16_t>(cell.top + 5), cell.left});
  EXPECT_NE(Pixel(edge.h, edge.v), colours[0]) << "the chosen cell is framed";
}

TEST_F(Controls, ValuesStayWithinTheLimitsAndTitlesRoundTrip) {
  ControlHandle bar = Make(Rect{10, 200, 210, 216}, "", tb::scrollBarProc, 500, 0, 100);
  EXPECT_EQ(tb::GetControlValue(bar), 100);
  tb::SetControlValue(bar, -4);
  EXPECT_EQ(tb::GetControlValue(bar), 0);
  tb::SetControlValue(bar, 80);
  tb::SetControlMaximum(bar, 50);
  EXPECT_EQ(tb::GetControlValue(bar), 50);
  // The minimum, 60, is now above the maximum, 50, and the value follows the minimum.
  tb::SetControlMinimum(bar, 60);
  EXPECT_EQ(tb::GetControlValue(bar), 60);
  ControlHandle box = Make(Rect{40, 10, 56, 150}, "Grid", tb::checkBoxProc, 0, 0, 1);
  tb::setcontroltitle(box, "Show the grid");
  char title[256];
  tb::getcontroltitle(box, title);
  EXPECT_STREQ(title, "Show the grid");
  tb::SetControlReference(box, reinterpret_cast<intptr_t>(&gLog));
  EXPECT_EQ(tb::GetControlReference(box), reinterpret_cast<intptr_t>(&gLog)) << "the reference is pointer-wide";
  // The arguments are h then v, the reverse of a Point. SizeControl keeps the top left corner, so
  // a width of 90 gives a right edge of 100 + 90 = 190.
  tb::MoveControl(box, 100, 200);
  EXPECT_EQ((*box)->contrlRect.left, 100);
  EXPECT_EQ((*box)->contrlRect.top, 200);
  tb::SizeControl(box, 90, 20);
  EXPECT_EQ((*box)->contrlRect.right, 190);
  EXPECT_EQ((*box)->contrlRect.bottom, 220);
  tb::DisposeControl(box);
  EXPECT_FALSE(tb::IsValidControl(box));
  ControlHandle hit = nullptr;
  EXPECT_EQ(tb::FindControl(Point{210, 120}, window_, &hit), 0);
}

TEST_F(Controls, ControlResourcesAndTheirDamage) {
  Load("CNTL 200\n    rect 10 10 30 110\n    proc checkbox\n    value 1 min 0 max 1\n    title \"Snap\"\n"
       "CNTL 201\n    rect 0 0 16 100\n    proc scrollbar max 40 visible no refcon 11\n");
  ControlHandle box = tb::GetNewControl(200, window_);
  ASSERT_NE(box, nullptr);
  EXPECT_EQ(tb::GetControlValue(box), 1);
  char title[256];
  tb::getcontroltitle(box, title);
  EXPECT_STREQ(title, "Snap");
  ControlHandle bar = tb::GetNewControl(201, window_);
  ASSERT_NE(bar, nullptr);
  EXPECT_EQ((*bar)->contrlVis, 0);
  EXPECT_EQ(tb::GetControlMaximum(bar), 40);
  EXPECT_EQ(tb::GetControlReference(bar), 11);
  EXPECT_EQ((*bar)->procID, tb::scrollBarProc);
  // The length is passed because the literal holds zero bytes, at the first of which a plain C
  // string would end.
  const std::string fixed("\0\0\0\0\0\x10\0\x64\0\0\xFF\0\0\x01\0\0\0\0\0\0\0\0", 22);
  // Each case breaks the record at another place: no bytes, 12 of the 22 fixed bytes, and a title
  // whose length byte says 9 with three characters after it. The literal is split after \x09
  // because a, b and c are hex digits and would be read into the escape.
  struct Case {
    const char* what;
    std::string bytes;
  } cases[] = {{"empty", ""}, {"cut short", fixed.substr(0, 12)}, {"title past the end", fixed + "\x09" "abc"}};
  int16_t id = 300;
  for (const Case& c : cases) {
    AddRaw("CNTL", id, c.bytes);
    EXPECT_EQ(tb::GetNewControl(id, window_), nullptr) << c.what;
    EXPECT_EQ(tb::ResError(), tb::mapReadErr) << c.what;
    ++id;
  }
}

TEST_F(Controls, ScrollBarIsDrawnInTheWindowsLook) {
  ControlHandle bar = Make(Rect{10, 200, 210, 216}, "", tb::scrollBarProc, 0, 0, 10);
  tb::DrawControls(window_);
  Rect thumb{};
  ASSERT_TRUE(tb::GetControlPartRect(bar, tb::inThumb, &thumb));
  const Point t = G(Mid(thumb));
  EXPECT_EQ(Pixel(t.h, t.v), Sys(w32::COLOR_BTNFACE)) << "the thumb's face";
  // With value 0 the thumb sits right below the upper arrow, so v 150 is on the bare track.
  const Point track = G(Point{150, 208});
  EXPECT_EQ(Pixel(track.h, track.v), Sys(w32::COLOR_3DLIGHT)) << "the track";
  // HiliteControl has to redraw the bar itself, since no DrawControls follows before the pixel is
  // read.
  tb::HiliteControl(bar, 255);
  EXPECT_EQ(Pixel(t.h, t.v), Sys(w32::COLOR_3DLIGHT)) << "an inactive bar has no thumb";
}

}  // namespace

}  // namespace controls_test
