// The extras around dialogs: Windows window records of dialogs and their items, the message box,
// the dialog base units, the Palette Manager's bookkeeping, tool tips, the emulation's dialog calls,
// and the Windows dialog templates and string-table entries of the resource compiler.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "platform/emulation/dialog_extras.h"
#include "platform/emulation/tool_tips.h"
#include "platform/emulation/ui_settings.h"
#include "platform/toolbox/color.h"
#include "platform/toolbox/controls.h"
#include "platform/toolbox/dialogs.h"
#include "platform/toolbox/palettes.h"
#include "platform/toolbox/text.h"
#include "platform/win32/host_windows.h"
#include "ui_fixture.h"

namespace ui_extras_test {

namespace {

using namespace uitest;
using tb::DialogPtr;
using tb::Point;
using tb::Rect;

// The tests share one fixture dialog, resource 700. Item 2 is a static label, item 4 is a control
// whose title and place are checked, and there is no item 5.
class Extras : public UiTest {
 protected:
  void SetUp() override {
    UiTest::SetUp();
    Load(FixtureText("extras.txt"));
  }
  // Tips, dialog records and window records are reached through free functions rather than through
  // the fixture object, so they would outlive a test. They are dropped here before the base
  // fixture is torn down.
  void TearDown() override {
    emu::ResetToolTips();
    emu::ResetDialogExtras();
    tb::ResetDialogManager();
    w32::ResetHostWindows();
    UiTest::TearDown();
  }
  // Uses EXPECT rather than ASSERT because a fatal assertion can only return from a void function.
  // A failed load therefore still hands nullptr back to the test.
  DialogPtr Open() {
    DialogPtr d = tb::GetNewDialog(700, nullptr, tb::kFrontmost);
    EXPECT_NE(d, nullptr);
    if (d != nullptr) emu::MShowWindow(d);
    return d;
  }
};

TEST_F(Extras, DialogItemsHaveWindowsOfTheirOwn) {
  DialogPtr d = Open();
  w32::HWND dlg = w32::GetWindowHWND(d);
  EXPECT_EQ(w32::GetWindowHWND(d), dlg) << "one record per window";
  w32::HWND label = w32::GetDlgItem(dlg, 2);
  ASSERT_NE(label, nullptr);
  EXPECT_EQ(w32::GetDlgItem(dlg, 2), label);
  EXPECT_EQ(w32::GetDlgCtrlID(label), 2);
  EXPECT_EQ(w32::GetParent(label), dlg);
  EXPECT_EQ(w32::GetDlgItem(dlg, 5), nullptr) << "no item 5";
  char text[64];
  // The count returned leaves out the terminator: "Label text" is 10 characters.
  EXPECT_EQ(w32::GetWindowTextA(label, text, sizeof text), 10);
  EXPECT_STREQ(text, "Label text");
  // Item 4's window text and the control's title are one text, so the change is read back through
  // the control handle that the item holds.
  w32::SetWindowTextA(w32::GetDlgItem(dlg, 4), "Snap to grid");
  char title[256];
  int16_t type;
  tb::Handle h;
  Rect r;
  tb::GetDialogItem(d, 4, &type, &h, &r);
  tb::getcontroltitle(reinterpret_cast<tb::ControlHandle>(h), title);
  EXPECT_STREQ(title, "Snap to grid");
  // EnableWindow returns whether the window was disabled before the call, not whether the call
  // worked, hence 0 here and nonzero for the second call.
  EXPECT_EQ(w32::EnableWindow(label, 0), 0) << "it was enabled";
  EXPECT_EQ(w32::IsWindowEnabled(label), 0);
  EXPECT_NE(w32::EnableWindow(label, 1), 0) << "it was disabled";
  // Placing an item's window places the item.
  EXPECT_TRUE(w32::SetWindowPos(label, nullptr, 0, 0, 200, 2, w32::SWP_NOMOVE | w32::SWP_NOZORDER));
  // SWP_NOMOVE makes the call ignore the 0, 0 position, so the left edge stays at 10 while the
  // size becomes 200 by 2.
  tb::GetDialogItem(d, 2, &type, &h, &r);
  EXPECT_EQ(r.left, 10);
  EXPECT_EQ(r.right - r.left, 200);
  EXPECT_EQ(r.bottom - r.top, 2);
  // The property holds the pointer itself, so the checks compare addresses and the value 5 plays
  // no part.
  int marker = 5;
  EXPECT_TRUE(w32::SetPropA(dlg, "DLGID", &marker));
  EXPECT_EQ(w32::GetPropA(dlg, "DLGID"), &marker);
  EXPECT_EQ(w32::GetPropA(dlg, "OTHER"), nullptr);
  EXPECT_EQ(w32::RemovePropA(dlg, "DLGID"), &marker);
  EXPECT_EQ(w32::GetPropA(dlg, "DLGID"), nullptr);
  // Rect lists top, left, bottom, right, so this child is 100 wide and 50 high. The move below
  // passes 0, 0 as the size, which SWP_NOSIZE ignores, and the large x is kept as given.
  w32::HWND list = w32::CreateChildWindow(dlg, 300, Rect{10, 10, 60, 110});
  w32::SetWindowPos(list, nullptr, 16394, 10, 0, 0, w32::SWP_NOSIZE);
  Rect lr{};
  ASSERT_TRUE(w32::GetChildRect(list, &lr));
  EXPECT_EQ(lr.left, 16394);
  EXPECT_EQ(lr.right - lr.left, 100) << "its size kept";
  EXPECT_TRUE(emu::IsEMUDIALOGClass(dlg));
  EXPECT_FALSE(emu::IsEMUDIALOGClass(label));
  // While the dialog is open it is the parent for further dialogs. Once it is disposed, the same
  // call falls back to the frame window.
  EXPECT_EQ(emu::GetDialogParentWindow(), dlg);
  tb::DisposeDialog(d);
  EXPECT_FALSE(w32::IsWindow(dlg)) << "the records go with the window";
  EXPECT_FALSE(w32::IsWindow(label));
  EXPECT_FALSE(w32::IsWindow(list));
  EXPECT_EQ(emu::GetDialogParentWindow(), w32::GetFrameWindow());
}

// Placing a control item's window places the control: it is found, and drawn, where its item now is.
TEST_F(Extras, AControlFollowsItsItemsWindow) {
  DialogPtr d = Open();
  w32::HWND dlg = w32::GetWindowHWND(d);
  w32::HWND snap = w32::GetDlgItem(dlg, 4);
  ASSERT_NE(snap, nullptr);
  int16_t type;
  tb::Handle h;
  Rect old{}, r{};
  tb::GetDialogItem(d, 4, &type, &h, &old);
  auto control = reinterpret_cast<tb::ControlHandle>(h);
  // The cases build on one another, so their order matters. The first moves to x 20, y 110 and
  // keeps the 190 by 16 size, giving right 210 and bottom 126. The second keeps that corner and
  // sets 120 by 20, giving right 140 and bottom 130. The third changes both place and size.
  const struct {
    int x, y, cx, cy;
    w32::UINT flags;
    Rect want;
  } moves[] = {{20, 110, 0, 0, w32::SWP_NOSIZE | w32::SWP_NOZORDER, Rect{110, 20, 126, 210}},
               {0, 0, 120, 20, w32::SWP_NOMOVE | w32::SWP_NOZORDER, Rect{110, 20, 130, 140}},
               {150, 40, 60, 16, w32::SWP_NOZORDER, Rect{40, 150, 56, 210}}};
  for (const auto& m : moves) {
    SCOPED_TRACE(m.want.left);
    ASSERT_TRUE(w32::SetWindowPos(snap, nullptr, m.x, m.y, m.cx, m.cy, m.flags));
    tb::GetDialogItem(d, 4, &type, &h, &r);
    EXPECT_EQ(std::memcmp(&r, &m.want, sizeof r), 0) << r.top << " " << r.left << " " << r.bottom << " " << r.right;
    const Rect c = (*control)->contrlRect;
    EXPECT_EQ(std::memcmp(&c, &m.want, sizeof c), 0) << c.top << " " << c.left << " " << c.bottom << " " << c.right;
  }
  tb::SetPort(d);
  tb::ControlHandle hit = nullptr;
  // Point is vertical first: v 48 lies within 40 to 56, and h 155 within 150 to 210.
  EXPECT_NE(tb::FindControl(Point{48, 155}, d, &hit), 0) << "the control takes clicks at its new place";
  EXPECT_EQ(hit, control);
  hit = nullptr;
  EXPECT_EQ(tb::FindControl(Mid(old), d, &hit), 0) << "and none at its old one";
  tb::DisposeDialog(d);
}

TEST_F(Extras, MessageBoxIsALayerAlertOrATextWithoutScreen) {
  // The message box shows its text through parameter slot 0, as the log shows further down.
  // Filling the slot first lets the test see that the caller's text comes back.
  tb::paramtext("kept", "", "", "");
  tb::AnswerModal(0, {tb::ClickItem(2)});
  EXPECT_EQ(w32::MessageBoxA(emu::GetDialogParentWindow(), "Save the plan?", "Murvidax", w32::MB_YESNO), w32::IDNO);
  EXPECT_EQ(w32::MessageBoxA(nullptr, "Done.", nullptr, w32::MB_OK), w32::IDOK) << "no answer: item 2, the only button";
  tb::AnswerModal(0, {tb::PressModalKey(13)});
  EXPECT_EQ(w32::MessageBoxA(nullptr, "Go on?", nullptr, w32::MB_OKCANCEL), w32::IDOK);
  const auto& log = tb::GetModalLog();
  ASSERT_EQ(log.size(), 3u);
  EXPECT_EQ(log[0].id, 0);
  EXPECT_EQ(log[0].kind, 'M');
  EXPECT_EQ(log[0].params[0], "Save the plan?");
  EXPECT_EQ(log[0].item, 2);
  char kept[256];
  tb::GetParamText(0, kept);
  EXPECT_STREQ(kept, "kept") << "the program's texts are put back";
  // Without a screen the box can't be answered: it writes title and text to stderr and returns
  // IDOK at once. The headless screen is started again at the end for whatever runs next.
  tb::StopHeadless();
  testing::internal::CaptureStderr();
  EXPECT_EQ(w32::MessageBoxA(nullptr, "The library is missing.", "Murvidax", w32::MB_OK), w32::IDOK);
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "Murvidax: The library is missing.\n");
  ASSERT_TRUE(tb::StartHeadless(kWidth, kHeight));
}

TEST_F(Extras, DialogBaseUnitsComeFromTheDialogFont) {
  // One value packs both units, the horizontal in the low word and the vertical in the high word:
  // 0x00100008 would mean 8 by 16. Ranges are checked because the exact figures depend on the
  // font.
  const w32::LONG units = w32::GetDialogBaseUnits();
  const int x = units & 0xFFFF, y = (units >> 16) & 0xFFFF;
  EXPECT_GE(x, 4);
  EXPECT_LE(x, 12);
  EXPECT_GE(y, 10);
  EXPECT_LE(y, 24);
  EXPECT_EQ(emu::ListSize_16, 16);
  EXPECT_EQ(emu::ListSize_12, 12);
}

TEST_F(Extras, PalettesKeepTheirEntriesAndFollowTheirWindow) {
  const tb::RGBColor colors[] = {{0xFFFF, 0, 0}, {0, 0xFFFF, 0}, {0, 0, 0xFFFF}};
  tb::CTabHandle table = tb::NewColorTable(colors, 3);
  // The palette has four entries but the table only three colors, which leaves entry 3 without a
  // source.
  tb::PaletteHandle p = tb::NewPalette(4, table, tb::pmTolerant, 0x1000);
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(tb::GetPaletteEntries(p), 4);
  tb::RGBColor c{};
  tb::GetEntryColor(p, 1, &c);
  EXPECT_EQ(c, colors[1]);
  tb::GetEntryColor(p, 3, &c);
  EXPECT_EQ(c, (tb::RGBColor{0, 0, 0})) << "beyond the table: black";
  const tb::RGBColor grey{0x8000, 0x8000, 0x8000};
  tb::SetEntryColor(p, 3, &grey);
  tb::SetEntryColor(p, 9, &grey);  // no such entry: nothing
  tb::PaletteHandle q = tb::NewPalette(1, nullptr, tb::pmCourteous, 0);
  // Copies three entries from index 1 of p to index 1 of q. The last lands at index 3, so q must
  // grow from one entry to four.
  tb::CopyPalette(p, q, 1, 1, 3);
  EXPECT_EQ(tb::GetPaletteEntries(q), 4) << "grown to take the copy";
  tb::GetEntryColor(q, 3, &c);
  EXPECT_EQ(c, grey);
  // Entries 4 and 5 are new and follow entry 3, which was copied from p. They therefore get p's
  // usage and tolerance, not the pmCourteous and 0 that q was made with.
  emu::MResizePalette(q, 6);
  int16_t usage = 0, tolerance = 0;
  tb::GetEntryUsage(q, 5, &usage, &tolerance);
  EXPECT_EQ(usage, tb::pmTolerant) << "new entries take the last one's usage";
  EXPECT_EQ(tolerance, 0x1000);
  DialogPtr d = Open();
  tb::NSetPalette(d, p, -1);
  EXPECT_EQ(tb::GetPalette(d), p);
  // Only the difference is checked, as the counter may already have moved before this point.
  const int32_t before = tb::GetPaletteActivations();
  tb::ActivatePalette(d);
  EXPECT_EQ(tb::GetPaletteActivations(), before + 1);
  // Disposing a palette that is still attached also detaches it from the window.
  tb::DisposePalette(p);
  EXPECT_EQ(tb::GetPalette(d), nullptr);
  tb::DisposePalette(q);
  tb::DisposeCTable(table);
}

// The init procedure below captures nothing and reaches the test through these two variables, so
// both must be set before tool tips are enabled.
int gInitCalls = 0;
tb::ControlHandle gTipControl = nullptr;

TEST_F(Extras, ToolTipShowsWhenTheMouseRestsAndGoesWhenItMoves) {
  DialogPtr d = Open();
  int16_t type;
  tb::Handle h;
  Rect r;
  tb::GetDialogItem(d, 4, &type, &h, &r);
  gTipControl = reinterpret_cast<tb::ControlHandle>(h);
  gInitCalls = 0;
  emu::RegisterToolTipInitProc([] {
    ++gInitCalls;
    emu::AssociateToolTipToCntl(gTipControl, 30050, nullptr);
  });
  emu::EnableToolTips(true);
  EXPECT_EQ(gInitCalls, 1);
  EXPECT_EQ(emu::CountToolTips(d), 1);
  Rect g{};
  tb::GetDialogItemGlobalRect(d, 4, &g);
  tb::ScriptMouseMove(Mid(g));
  // The program's loop: dialog events (activation, updates) go to the Dialog Manager.
  auto turns = [](int n) {
    for (int i = 0; i < n; ++i) {
      tb::EventRecord e;
      // The result is ignored on purpose: a turn that finds no event still counts as a turn.
      tb::GetNextEvent(tb::everyEvent, &e);
      DialogPtr which;
      int16_t hit;
      if (tb::IsDialogEvent(&e)) tb::DialogSelect(&e, &which, &hit);
    }
  };
  turns(4);
  EXPECT_EQ(emu::GetShownToolTip(), 0) << "not before the mouse rested";
  tb::ScriptWait(emu::kRestTicks);
  turns(2);
  EXPECT_EQ(emu::GetShownToolTip(), 30050);
  Dump("tip");
  EXPECT_EQ(Pixel(Mid(g).h + 3, Mid(g).v + 24), Sys(w32::COLOR_INFOBK)) << "the tip below the mouse";
  // Point takes v first, so this moves the mouse one pixel to the right, which is enough to hide
  // the tip.
  tb::ScriptMouseMove(Point{static_cast<int16_t>(Mid(g).v), static_cast<int16_t>(Mid(g).h + 1)});
  turns(2);
  EXPECT_EQ(emu::GetShownToolTip(), 0);
  char text[256];
  emu::GetToolTipText(30050, text);
  EXPECT_STREQ(text, "Snap to the grid");
  emu::GetToolTipText(30051, text);
  // The literal is split because a hex escape takes every hex digit that follows, and the "c" of
  // "che" is one.
  EXPECT_STREQ(text, "K\xFC" "che") << "a string-table entry";
  tb::DisposeDialog(d);
  EXPECT_EQ(emu::CountToolTips(d), 0) << "the tips go with the window";
}

TEST_F(Extras, EmulationDialogCalls) {
  DialogPtr d = Open();
  tb::SetPort(d);
  tb::TextFont(1);
  tb::TextSize(9);
  // The item takes over the current port's font and size, so SetPort, TextFont and TextSize have
  // to come first.
  emu::SetDialogItemFont(d, 2);
  int16_t font = 0, size = 0;
  tb::GetDialogItemFontNum(d, 2, &font, &size);
  EXPECT_EQ(font, 1);
  EXPECT_EQ(size, 9);
  tb::RgnHandle clip = tb::NewRgn();
  // The clip is first opened wide, so that a point found outside it afterwards was cut out by the
  // call under test.
  tb::SetRectRgn(clip, -1000, -1000, 1000, 1000);
  tb::SetClip(clip);
  emu::ExcludeSTEXTFromClip(d);
  tb::GetClip(clip);
  EXPECT_FALSE(tb::PtInRgn(Point{20, 50}, clip)) << "over the static text";
  EXPECT_TRUE(tb::PtInRgn(Point{100, 50}, clip));
  tb::DisposeRgn(clip);
  w32::POINT pt{};
  EXPECT_FALSE(emu::GetDialogPosition(7, &pt));
  emu::SetDialogPositionFor(7, w32::POINT{30, 40});
  EXPECT_TRUE(emu::GetDialogPosition(7, &pt));
  EXPECT_EQ(pt.x, 30);
  EXPECT_EQ(emu::SaveAndRestoreUnderDialog(w32::GetWindowHWND(d), 0x46, 0, 0), 0);
}

TEST_F(Extras, WindowsTemplatesAndStringEntriesAreCompiledInTheirPublishedLayouts) {
  tb::Handle t = tb::GetResource(tb::FourCC("WDLG"), 701);
  ASSERT_NE(t, nullptr);
  const auto* b = reinterpret_cast<const unsigned char*>(*t);
  // Values are put together from single bytes, low byte first, so the check doesn't depend on the
  // host's byte order or alignment.
  auto le16 = [&](int at) { return b[at] | (b[at + 1] << 8); };
  auto le32 = [&](int at) { return static_cast<uint32_t>(le16(at) | (le16(at + 2) << 16)); };
  EXPECT_EQ(le32(0), 0x80C80040u) << "the style with the font bit";
  EXPECT_EQ(le16(8), 2) << "two controls";
  EXPECT_EQ(le16(14), 200);
  EXPECT_EQ(le16(18), 0) << "no menu";
  EXPECT_EQ(le16(20), 0) << "the standard class";
  EXPECT_EQ(le16(22), 'O');
  int at = 22 + 2 * 5;  // "Open" and its terminator
  EXPECT_EQ(le16(at), 8) << "points";
  at += 2 + 2 * 14;  // "MS Sans Serif" and its terminator
  // The title ends at offset 32, and the point size and face name bring that to 62. Rounding up
  // gives 64, where the first control starts.
  at = (at + 3) & ~3;
  EXPECT_EQ(le32(at), 0x50010001u) << "the first control's style, on a 4-byte boundary";
  EXPECT_EQ(le16(at + 16), 1) << "its id";
  // 0xFFFF says that a class number follows in place of a class name.
  EXPECT_EQ(le16(at + 18), 0xFFFF);
  EXPECT_EQ(le16(at + 20), 0x80) << "the button class";
  tb::Handle s = tb::GetResource(tb::FourCC("WSTR"), 30051);
  ASSERT_NE(s, nullptr);
  const auto* w = reinterpret_cast<const unsigned char*>(*s);
  // The entry is a 16-bit count and then its characters with no terminator: 2 + 2 * 5 = 12 bytes.
  // The second character therefore starts at byte 4.
  EXPECT_EQ(tb::GetHandleSize(s), 2 + 2 * 5);
  EXPECT_EQ(w[0], 5);
  EXPECT_EQ(w[2 + 2], 0xFC) << "u with diaeresis in UTF-16";
  EXPECT_EQ(w[2 + 3], 0);
}

}  // namespace

}  // namespace ui_extras_test
