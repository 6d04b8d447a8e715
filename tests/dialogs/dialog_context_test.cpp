// Dialog contexts and the stack: eleven modal dialogs nest and a twelfth is refused while the program
// goes on; the graphics world of the first level comes back with the last close; a modeless dialog
// is refused while a modal one is current; placement; setting up marks nothing changed.
#include "dialogs/dialog_context.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/report_lines.h"
#include "dialog_layer_fixture.h"
#include "platform/toolbox/gworld.h"
#include "platform/toolbox/memory.h"

namespace dialog_context_test {

namespace {

using namespace dlgtest;

// SetReportProcs takes a plain function, which can't reach the fixture's members, so the messages
// are gathered in a global that SetUp empties for each test.
std::vector<std::string> gErrors;
void RecordError(const char* text) { gErrors.emplace_back(text); }

// The dialogs in the window list (a disposed dialog is looked for so, never by its old address).
int DialogWindows() {
  int n = 0;
  for (tb::WindowPtr w = tb::GetWindowList(); w != nullptr; w = tb::GetNextWindow(w)) n += tb::IsDialog(w) ? 1 : 0;
  return n;
}

// Sends error messages to RecordError for the length of a test, so that refusals can be counted
// and their text compared. The other three report procedures are null meanwhile.
class DlgStack : public DlgLayerTest {
 protected:
  void SetUp() override {
    DlgLayerTest::SetUp();
    saved_ = GetReportProcs();
    SetReportProcs(RecordError, nullptr, nullptr, nullptr);
    gErrors.clear();
  }
  // The saved procedures go back before the base class tears down, so a message reported from
  // there reaches them and not this test's list.
  void TearDown() override {
    SetReportProcs(saved_.errorMsg, saved_.statusLine, saved_.reportLine, saved_.continueTest);
    DlgLayerTest::TearDown();
  }
  ReportProcs saved_{};
};

TEST_F(DlgStack, ElevenNestedDialogsOpenTheTwelfthIsRefusedAndTheProgramGoesOn) {
  std::vector<tb::DialogPtr> open;
  for (int i = 0; i < 11; ++i) {
    tb::DialogPtr d = OpenDlg(kNested, kPlaceStored);
    ASSERT_NE(d, nullptr) << "level " << i + 1;
    open.push_back(d);
  }
  EXPECT_EQ(GetDlgStackDepth(), 11);
  EXPECT_TRUE(gErrors.empty());

  // The refused open must leave three things as they were: the current dialog, the depth of 11 and
  // the windows. Its one trace is a single error message.
  EXPECT_EQ(OpenDlg(kNested, kPlaceStored), nullptr);
  ASSERT_EQ(gErrors.size(), 1u);
  EXPECT_EQ(gErrors[0], "No more than 11 dialogs can be open at once.");
  EXPECT_EQ(GetCurrDlg(), open.back()) << "the eleventh stays current";
  EXPECT_EQ(GetDlgStackDepth(), 11);

  // Each OpenDlg is paired with one CloseDlg even when the open was refused, so twelve opens take
  // twelve closes. If this close removed a level, the loop below would be one level off from its
  // first turn.
  CloseDlg();  // answers the refused open: nothing is closed
  EXPECT_EQ(GetCurrDlg(), open.back());
  EXPECT_TRUE(tb::IsDialog(open.back()));

  // The index is both the level that is current before the close and the number of dialogs left
  // after it: at 10 the eleventh dialog is current, and closing it leaves ten windows.
  for (int i = 10; i >= 0; --i) {
    EXPECT_EQ(GetCurrDlg(), open[static_cast<size_t>(i)]) << "level " << i + 1;
    CloseDlg();
    EXPECT_EQ(DialogWindows(), i) << "level " << i + 1 << " is disposed";
  }
  EXPECT_EQ(GetCurrDlg(), nullptr);
  EXPECT_EQ(GetDlgStackDepth(), 0);
  // And a new dialog opens as the first level again.
  EXPECT_NE(OpenDlg(kNested, kPlaceStored), nullptr);
  CloseDlg();
  EXPECT_EQ(GetDlgStackDepth(), 0);
}

TEST_F(DlgStack, NestedDialogsOfOneResourceKeepItUntilTheLastCloses) {
  ASSERT_NE(OpenDlg(kNested, kPlaceStored), nullptr);
  // Both levels must hold the very same handle. The inner close may not release it, since the
  // outer context still points to it; that is checked through the handle's validity before the
  // outer dialog is closed.
  const tb::Handle res = CurrDlgInfo()->dlgRes;
  ASSERT_NE(res, nullptr);
  ASSERT_NE(OpenDlg(kNested, kPlaceStored), nullptr);
  EXPECT_EQ(CurrDlgInfo()->dlgRes, res);
  CloseDlg();
  EXPECT_TRUE(tb::IsValidHandle(res)) << "the outer dialog still holds it";
  EXPECT_EQ(CurrDlgInfo()->dlgRes, res);
  CloseDlg();
  EXPECT_EQ(GetDlgStackDepth(), 0);
}

TEST_F(DlgStack, AnEmptyStackPopIsReportedAndIgnored) {
  PopDlgContext();
  ASSERT_EQ(gErrors.size(), 1u);
  EXPECT_EQ(GetDlgStackDepth(), 0);
  // Starts as false so that the true below shows that DisposeDlgContext sets it even when there is
  // no context to dispose.
  bool last = false;
  EXPECT_EQ(DisposeDlgContext(&last), nullptr) << "nothing current";
  EXPECT_TRUE(last);
}

TEST_F(DlgStack, ClosingTheLastRestoresTheGraphicsWorldOfTheFirstLevel) {
  tb::CGrafPtr screenPort = nullptr;
  tb::GDHandle screenDevice = nullptr;
  tb::GetGWorld(&screenPort, &screenDevice);
  // An offscreen world is made current before the first open, because it can't be mistaken for a
  // port or device that a dialog sets by itself.
  tb::GWorldPtr world = nullptr;
  const tb::Rect bounds{0, 0, 20, 20};
  ASSERT_EQ(tb::NewGWorld(&world, 32, &bounds, nullptr, nullptr, 0), 0);
  tb::SetGWorld(world, nullptr);
  tb::CGrafPtr port = nullptr;
  tb::GDHandle device = nullptr;
  // The device is read back because SetGWorld was given a null one; what it really became is what
  // the last close has to restore.
  tb::GetGWorld(&port, &device);
  ASSERT_EQ(port, world);

  ASSERT_NE(OpenDlg(kNested, kPlaceStored), nullptr);
  ASSERT_NE(OpenDlg(kNumbers, kPlaceStored), nullptr);
  tb::GDHandle during = nullptr;
  tb::GetGWorld(&port, &during);
  EXPECT_EQ(during, tb::GetMainDevice()) << "dialogs draw on the main screen";
  CloseDlg();
  tb::GetGWorld(&port, &during);
  // Only the first level's saved world counts. After the inner close the outer dialog is still
  // open, so drawing must not yet return to the offscreen world.
  EXPECT_NE(port, world) << "an inner close restores nothing";
  CloseDlg();
  EXPECT_EQ(GetDlgStackDepth(), 0);
  tb::GetGWorld(&port, &during);
  EXPECT_EQ(port, world);
  EXPECT_EQ(during, device);
  // The screen's port must be current again before the world is disposed, or the current port
  // would be one that no longer exists.
  tb::SetGWorld(screenPort, screenDevice);
  tb::DisposeGWorld(world);
}

TEST_F(DlgStack, NoModelessDialogWhileAModalOneIsCurrent) {
  tb::DialogPtr modal = OpenDlg(kNested, kPlaceStored);
  ASSERT_NE(modal, nullptr);
  // The windows are counted before and after the refused call, since a null result alone would not
  // show whether a window had been made and left behind.
  int windows = 0;
  for (tb::WindowPtr w = tb::GetWindowList(); w != nullptr; w = tb::GetNextWindow(w)) ++windows;
  EXPECT_EQ(NewDlgContext(kNumbers, kPlaceModeless), nullptr);
  int after = 0;
  for (tb::WindowPtr w = tb::GetWindowList(); w != nullptr; w = tb::GetNextWindow(w)) ++after;
  EXPECT_EQ(after, windows) << "nothing made";
  EXPECT_EQ(GetCurrDlg(), modal);
  CloseDlg();

  // With no modal dialog the palette's dialog is made, not stacked, and selected by its window.
  tb::DialogPtr palette = NewDlgContext(kNumbers, kPlaceModeless);
  ASSERT_NE(palette, nullptr);
  EXPECT_EQ(GetDlgStackDepth(), 0);
  (**CurrDlgContext()).winKind = kDlgWindowContextKind;  // as the window layer marks it
  // With the current context cleared, SelectDlgOfWin has to find the palette's context from its
  // window alone.
  SetCurrDlgContext(nullptr);
  EXPECT_TRUE(SelectDlgOfWin(palette));
  EXPECT_EQ(GetCurrDlg(), palette);
  ASSERT_NE(OpenDlg(kNested, kPlaceStored), nullptr);
  EXPECT_FALSE(SelectDlgOfWin(palette)) << "a modal dialog keeps the current context";
  CloseDlg();
  EXPECT_TRUE(SelectDlgOfWin(palette));
  bool last = false;
  const int dialogs = DialogWindows();
  // This disposes whatever context is current, so it relies on the SelectDlgOfWin just above
  // having made the palette's context current after the modal dialog closed.
  DisposeDlgContext(&last);
  EXPECT_TRUE(last) << "always for a modeless dialog";
  EXPECT_EQ(DialogWindows(), dialogs - 1) << "its dialog is disposed";
}

TEST_F(DlgStack, CentringPutsTheDialogFortyPixelsBelowTheScreenTop) {
  const tb::Rect screen{0, 0, 480, 640};
  const tb::Rect dlg{60, 100, 290, 500};  // 400 wide
  int16_t dh = 0, dv = 0;
  // The rectangle is given as top, left, bottom, right. Across, 640 - 400 leaves 240, half of
  // which is 120, and from the left edge at 100 that is a move of 20. Down, the top goes from 60
  // to 40, a move of -20; the height plays no part.
  CenterDlgRect(&screen, &dlg, &dh, &dv);
  EXPECT_EQ(dh, 20);
  EXPECT_EQ(dv, -20);
  tb::DialogPtr d = OpenDlg(kNumbers, kPlaceCentred);
  ASSERT_NE(d, nullptr);
  tb::Rect r{};
  ASSERT_TRUE(tb::GetDialogItemGlobalRect(d, 3, &r));  // static text at local (10, 10)
  EXPECT_EQ(r.top, 40 + 10);
  EXPECT_EQ(r.left, 120 + 10);
  CloseDlg();

  SetDlgPosition(7, 9);
  EXPECT_EQ(GetDlgPosition().h, 7);
  EXPECT_EQ(GetDlgPosition().v, 9);
}

TEST_F(DlgStack, ValuesSetBeforeTheFirstUpdateMarkNothing) {
  tb::DialogPtr d = OpenDlg(kNumbers, kPlaceStored);
  ASSERT_NE(d, nullptr);
  // While settingUp is 1, new values are stored without marking their items, so filling a dialog
  // does not make it look edited.
  EXPECT_EQ(CurrDlgInfo()->settingUp, 1);
  SetDItemValue(kCheckBox, true, 1);
  SetDItemValue(kRealField, true, 4.5);
  EXPECT_FALSE(IsDItemChanged(kCheckBox));
  EXPECT_FALSE(IsDItemChanged(kRealField));
  // Setting up ends with the first complete update, not with the opening, so the dialog has to be
  // shown and updated before changes are counted.
  ShowDlg();
  UpdateDlgWin(d);
  EXPECT_EQ(CurrDlgInfo()->settingUp, 0) << "the first complete update ends setting up";
  SetDItemValue(kCheckBox, true, 1);
  EXPECT_FALSE(IsDItemChanged(kCheckBox)) << "the same value again is no change";
  SetDItemValue(kCheckBox, true, 0);
  EXPECT_TRUE(IsDItemChanged(kCheckBox));
  ClearDItemsChanged();
  EXPECT_FALSE(IsDItemChanged(kCheckBox));
  EXPECT_TRUE(IsDItemChanged(1)) << "a button always counts as changed";
  CloseDlg();
}

TEST_F(DlgStack, AMissingResourceMakesNoDialogButAContextToClose) {
  // Unlike the refused twelfth dialog, which leaves the depth alone, a missing resource still
  // pushes a context: the result is null but the depth is 1. The caller must close in both cases.
  EXPECT_EQ(OpenDlg(4711, kPlaceCentred), nullptr);
  EXPECT_EQ(GetDlgStackDepth(), 1);
  CloseDlg();
  EXPECT_EQ(GetDlgStackDepth(), 0);
}

}  // namespace

}  // namespace dialog_context_test
