// The print dialog's list of standard scales, read from the program's strings, the page layout
// preview's geometry, and the hooks' opening in the platform's Print dialog with the program's
// templates on the new and the old shell.
#include "output/print_dialog.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "platform/emulation/print_state.h"
#include "platform/emulation/ui_settings.h"
#include "platform/toolbox/dialogs.h"
#include "platform/toolbox/memory.h"
#include "platform/ui_fixture.h"
#include "platform/win32/host_windows.h"

namespace print_dialog_test {

namespace {

TEST(PrintScaleList, MetricAndImperialScalesComeFromTheirStringsWithInchMarks) {
  const std::vector<PrintScaleEntry> metric = PrintScaleList(false);
  ASSERT_EQ(metric.size(), 8u);
  EXPECT_EQ(metric.front().label, "1:1");
  EXPECT_EQ(metric.front().scale, 1);
  EXPECT_EQ(metric[3].label, "1:100");
  EXPECT_EQ(metric[3].scale, 100);
  const std::vector<PrintScaleEntry> imperial = PrintScaleList(true);
  ASSERT_EQ(imperial.size(), 18u);
  EXPECT_EQ(imperial[2].label, "1\" = 1'");
  EXPECT_EQ(imperial[2].scale, 12);
  EXPECT_EQ(imperial.back().scale, 1920);
  for (const PrintScaleEntry& e : imperial) EXPECT_EQ(e.label.find('!'), std::string::npos) << e.label;
}

TEST(PrintPreview, PagesAreCellsOfThePagesProportionsOrOneFilledBlock) {
  const tb::Rect frame{232, 16, 296, 200};  // 184 x 64
  PrintPreviewRects r{};
  // 2 x 2 A4 portrait pages: four cells fitted to the frame's height.
  ASSERT_TRUE(ComputePrintPreview(frame, 2, 2, 210, 297, 300, 400, &r));
  EXPECT_FALSE(r.filled);
  EXPECT_LE(r.cellH * 2, 64);
  EXPECT_NEAR(r.cellW, r.cellH * 210.0 / 297.0, 1.0);
  EXPECT_EQ(r.block.right - r.block.left, r.cellW * 2);
  EXPECT_GE(r.block.left, frame.left);
  EXPECT_LE(r.block.right, frame.right);
  // The extent sits centred in the block, inside it.
  EXPECT_NEAR((r.extent.left + r.extent.right) / 2.0, (r.block.left + r.block.right) / 2.0, 1.0);
  EXPECT_GT(r.extent.left, r.block.left);
  EXPECT_LT(r.extent.right, r.block.right);
  // 200 x 200 pages: cells below 2 pixels become one filled block inside the frame.
  ASSERT_TRUE(ComputePrintPreview(frame, 200, 200, 210, 297, 40000, 58000, &r));
  EXPECT_TRUE(r.filled);
  EXPECT_GT(r.block.bottom - r.block.top, 0);
  EXPECT_LE(r.block.bottom - r.block.top, 64);
  EXPECT_GE(r.block.left, frame.left);
  // Nothing to show without pages.
  EXPECT_FALSE(ComputePrintPreview(frame, 0, 1, 210, 297, 1, 1, &r));
  EXPECT_FALSE(ComputePrintPreview(frame, 1, 1, 0, 297, 1, 1, &r));
}

// What the dialog showed after the hook had opened it: the items shown and enabled, and its title.
struct Opened {
  std::map<int, bool> shown, enabled;
  std::string title;
};
Opened gOpened;
w32::LPPRINTHOOKPROC gHook = nullptr;

// The hook under test, watched as Cancel is clicked (the dialog is up and shown).
w32::UINT_PTR WatchingHook(w32::HWND dialog, w32::UINT message, w32::WPARAM wParam, w32::LPARAM lParam) {
  if (message == w32::WM_COMMAND && w32::LOWORD(wParam) == w32::kPdCancel) {
    for (int id : {kPrintTitleItem, kPrintColourItem, kPrintDitherItem, kPrintOldShellItem1, kPrintOldShellItem2,
                   kPrintScaleItem}) {
      w32::HWND h = w32::GetDlgItem(dialog, id);
      gOpened.shown[id] = h != nullptr && w32::IsWindowVisible(h);
      gOpened.enabled[id] = h != nullptr && w32::IsWindowEnabled(h);
    }
    char title[256] = "";
    w32::GetWindowTextA(dialog, title, sizeof title);
    gOpened.title = title;
  }
  return gHook(dialog, message, wParam, lParam);
}

class PrintDialogHooks : public uitest::UiTest {
 protected:
  void SetUp() override {
    UiTest::SetUp();
    emu::ResetPrintState();
    gOpened = Opened{};
  }
  void TearDown() override {
    emu::SetNewShell(true);
    emu::ResetPrintState();
    UiTest::TearDown();
  }

  // The dialog of the template opened with the hook for the kind, then cancelled.
  static void OpenAndCancel(int16_t kind, int16_t templateId, w32::LPPRINTHOOKPROC hook) {
    gHook = hook;
    w32::PRINTDLGA pd{};
    pd.lStructSize = sizeof pd;
    pd.Flags = w32::PD_ENABLEPRINTHOOK | w32::PD_ENABLEPRINTTEMPLATE | w32::PD_NOSELECTION | w32::PD_NOPAGENUMS;
    pd.nFromPage = pd.nMinPage = 1;
    pd.nToPage = pd.nMaxPage = 65535;
    pd.nCopies = 1;
    pd.lCustData = kind;
    pd.lpfnPrintHook = WatchingHook;
    pd.lpPrintTemplateName = w32::MAKEINTRESOURCEA(static_cast<uint16_t>(templateId));
    tb::AnswerModal(templateId, {tb::ClickItem(w32::kPdCancel)});
    EXPECT_EQ(w32::PrintDlgA(&pd), 0);
    if (pd.hDevMode != nullptr) tb::DisposeHandle(pd.hDevMode);
    if (pd.hDevNames != nullptr) tb::DisposeHandle(pd.hDevNames);
  }
};

// Texts take the title of item 1999 and show no colour switches; pictures show both, dithering
// dimmed for the file printer's 24-bit pages. The new shell shows the headings 3001 and 3002.
TEST_F(PrintDialogHooks, TextsAndPicturesOpenTheirItemsOnTheNewShell) {
  OpenAndCancel(kPrintTextDlg, kPrintTextTemplate, TextPrintDlgHook);
  EXPECT_EQ(gOpened.title, "Print Text");
  EXPECT_FALSE(gOpened.shown[kPrintTitleItem]);
  EXPECT_FALSE(gOpened.shown[kPrintColourItem]);
  EXPECT_FALSE(gOpened.shown[kPrintDitherItem]);
  EXPECT_TRUE(gOpened.shown[kPrintOldShellItem1]);
  EXPECT_TRUE(gOpened.shown[kPrintOldShellItem2]);
  EXPECT_EQ(emu::usePrinterRes, 1);

  gOpened = Opened{};
  OpenAndCancel(kPrintPictureDlg, kPrintTextTemplate, TextPrintDlgHook);
  EXPECT_EQ(gOpened.title, "Print");
  EXPECT_TRUE(gOpened.shown[kPrintColourItem]);
  EXPECT_TRUE(gOpened.shown[kPrintDitherItem]);
  EXPECT_TRUE(gOpened.enabled[kPrintColourItem]);
  EXPECT_FALSE(gOpened.enabled[kPrintDitherItem]) << "the pages are 24-bit colour";
}

// The old shell hides heading 3001 in every variant and 3002 in the drawings'.
TEST_F(PrintDialogHooks, TheOldShellHidesItsHeadings) {
  emu::SetNewShell(false);
  OpenAndCancel(kPrintTextDlg, kPrintTextTemplate, TextPrintDlgHook);
  EXPECT_FALSE(gOpened.shown[kPrintOldShellItem1]);
  EXPECT_TRUE(gOpened.shown[kPrintOldShellItem2]);
  gOpened = Opened{};
  OpenAndCancel(kPrintDrawingDlg, kPrintPlanTemplate, DrawingPrintDlgHook);
  EXPECT_FALSE(gOpened.shown[kPrintOldShellItem1]);
  EXPECT_FALSE(gOpened.shown[kPrintOldShellItem2]);
  EXPECT_TRUE(gOpened.shown[kPrintScaleItem]);
}

}  // namespace

}  // namespace print_dialog_test
