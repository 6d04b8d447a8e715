// Palette and dialog windows from their templates, the placement routines of the palettes and the
// size limits of windows.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>

#include "platform/toolbox/files.h"
#include "platform/toolbox/memory.h"
#include "platform/toolbox/resources.h"
#include "support/test_output.h"
#include "windows/windows_fixture.h"

namespace window_placement_test {

namespace {

// Checks where windows made from dialog templates open, how palettes are placed against a
// reference rectangle, and which limits a window's size has. MakeTemplate writes a template into a
// resource file of its own and makes that file current, so that OpenTemplateWin can find it by id.
// The current file is state shared by the whole toolbox, so it is saved before a test and put back
// after it. The expected places rest on the fixture's 1024 by 768 screen.
class WindowPlacement : public WindowsFixture {
 protected:
  void SetUp() override {
    WindowsFixture::SetUp();
    saved_ = tb::CurResFile();
  }
  void TearDown() override {
    // ref_ stays 0 in a test that made no template, and then nothing is closed. This must run
    // before the fixture's own TearDown, while the toolbox is still up.
    if (ref_ > 0) tb::CloseResFile(ref_);
    tb::UseResFile(saved_);
    WindowsFixture::TearDown();
  }
  // A resource file holding a 'DLOG' of the size (a plain box, no items) and its empty 'DITL'.
  void MakeTemplate(int16_t id, int16_t width, int16_t height) {
    const std::string dir = TestOutputPath("window_placement");
    std::filesystem::create_directories(dir);
    // A file left by an earlier run would still hold its resources, so the test starts without
    // one.
    std::filesystem::remove(dir + "/t.rsrc");
    int16_t vol = 0;
    int32_t dirId = 0;
    ASSERT_EQ(tb::HostPathToDirID(dir, &vol, &dirId), tb::noErr);
    const unsigned char name[] = {6, 't', '.', 'r', 's', 'r', 'c'};
    tb::HCreateResFile(vol, dirId, name);
    ref_ = tb::HOpenResFile(vol, dirId, name, tb::fsRdWrPerm);
    ASSERT_GT(ref_, 0);
    tb::UseResFile(ref_);
    // Big-endian: rect, proc, visible, filler, goAway, filler, refCon, items id, title "".
    std::string dlog;
    for (int16_t v : {int16_t{0}, int16_t{0}, height, width}) {
      // The unsigned cast keeps sign bits out of the shift; a width of 300 is written as 01 2C.
      dlog.push_back(static_cast<char>(static_cast<uint16_t>(v) >> 8));
      dlog.push_back(static_cast<char>(v & 0xFF));
    }
    dlog += std::string{'\0', '\x01', '\0', '\0', '\0', '\0', '\0', '\0', '\0', '\0'};
    dlog.push_back(static_cast<char>(static_cast<uint16_t>(id) >> 8));
    dlog.push_back(static_cast<char>(id & 0xFF));
    dlog.push_back('\0');
    dlog.push_back('\0');
    tb::Handle d = tb::NewHandle(static_cast<tb::Size>(dlog.size()));
    std::memcpy(*d, dlog.data(), dlog.size());
    tb::AddResource(d, tb::FourCC("DLOG"), id, nullptr);
    // An item list stores its count less one, so FF FF, or -1, means no items.
    tb::Handle items = tb::NewHandle(2);
    (*items)[0] = (*items)[1] = static_cast<char>(0xFF);
    tb::AddResource(items, tb::FourCC("DITL"), id, nullptr);
    ASSERT_EQ(tb::ResError(), tb::noErr);
  }
  int16_t saved_ = 0;
  int16_t ref_ = 0;
};

TEST_F(WindowPlacement, ALoadingWindowWithNoPlaceOpensCentred) {
  MakeTemplate(700, 300, 100);
  tb::WindowPtr w = OpenTemplateWin(700, nullptr, nullptr, 9, 0, nullptr, 0, nullptr);
  ASSERT_NE(w, nullptr);
  EXPECT_EQ(GetWinKind(w), 9);
  EXPECT_EQ(GetWinClass(9), 6);
  tb::Rect g{};
  GetWinGlobalRect(w, &g);
  EXPECT_EQ(g.left, (1024 - 300) / 2);
  EXPECT_EQ(g.top, (768 - 100) / 2);
  EXPECT_EQ(g.right - g.left, 300);
  // Small floating windows show with the plan and its drawing windows only.
  const WinRec* r = GetWinRec(w);
  // Kind k is bit k % 8 of byte k / 8, counted from the high end: 20, 21 and 22 give 0x08, 0x04
  // and 0x02 in byte 2, together 0x0E.
  EXPECT_EQ(r->shownWith[20 / 8], 0x80 >> (20 % 8) | 0x80 >> (21 % 8) | 0x80 >> (22 % 8));
  EXPECT_EQ(r->docRec, nullptr) << "no document for kinds below 16";
  // A remembered place is taken as it stands.
  const tb::Rect place{200, 100, 300, 400};
  StoreWinPlaceById(9, 700, &place);
  DisposeWin(w);
  w = OpenTemplateWin(700, nullptr, nullptr, 9, 0, nullptr, 0, nullptr);
  ASSERT_NE(w, nullptr);
  GetWinGlobalRect(w, &g);
  EXPECT_EQ(g.left, 100);
  EXPECT_EQ(g.top, 200);
  EXPECT_EQ(g.bottom - g.top, 100) << "the template gives the size";
}

TEST_F(WindowPlacement, PaletteRoutinesPlaceAgainstAReference) {
  emu::SetNewShell(true);  // dialog frame 3, border 1, caption 19, frame 1
  const tb::Rect ref{50, 10, 650, 810};
  tb::Rect out{};
  PlaceBelowBar(&ref, 100, 40, &out);
  EXPECT_EQ(out, (tb::Rect{static_cast<int16_t>(50 + 3 + 34 + 14), 13, static_cast<int16_t>(50 + 3 + 34 + 14 + 40), 113}));
  // The flag picks the edge that is moved by a further 14 pixels: true gives top 67 instead of 53,
  // false gives left 27 instead of 13.
  PlaceInside(&ref, 100, 40, true, &out);
  EXPECT_EQ(out, (tb::Rect{67, 13, 107, 113}));
  PlaceInside(&ref, 100, 40, false, &out);
  EXPECT_EQ(out, (tb::Rect{53, 27, 93, 127}));
  PlaceTopRight(&ref, 100, 40, &out);
  EXPECT_EQ(out, (tb::Rect{65, 709, 105, 809}));
  PlaceBottomLeft(&ref, 100, 40, &out);
  EXPECT_EQ(out.top, 650 - 40 - 3);
  EXPECT_EQ(out.left, 10 + 40 + 13 + 3 + 1 - 2 - 1);
  EXPECT_EQ(GetBarHeight(), 34);
  EXPECT_EQ(GetPaletteFrame(), 3);
  emu::SetNewShell(false);
  EXPECT_EQ(GetBarHeight(), 34);
  EXPECT_EQ(GetPaletteFrame(), 2);
}

TEST_F(WindowPlacement, SizeLimitsAndTheZoomedState) {
  // The rectangle holds limits, not a place: left and top are the least width and height, right
  // and bottom the greatest.
  tb::Rect limits{};
  GetWinSizeLimits(20, plan_, &limits);
  EXPECT_EQ(limits.left, 112) << "the system's minimum width";
  EXPECT_EQ(limits.top, 80) << "at least 80";
  EXPECT_EQ(limits.bottom, 768);
  EXPECT_EQ(limits.right, 1024 + 2 + 2);
  tb::Rect user{}, standard{};
  tb::GetWindowZoomStates(plan_, &user, &standard);
  EXPECT_EQ(standard, (tb::Rect{24, 4, 764, 1020})) << "the screen less 4 on three sides, 24 at the top";
}

}  // namespace

}  // namespace window_placement_test
