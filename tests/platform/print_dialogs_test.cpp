// The common Print dialog of the Windows layer: a caller's template with its hook, the standard
// items and what OK returns in the record and its device mode and names blocks, refused page
// ranges, Cancel, dimmed choices, unsound records and blocks, and the printer's capabilities, its
// information context and the print state's device mode.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "platform/backend/headless.h"
#include "platform/emulation/dialog_extras.h"
#include "platform/emulation/print_state.h"
#include "platform/toolbox/memory.h"
#include "platform/toolbox/misc.h"
#include "platform/win32/gdi_dc.h"
#include "platform/win32/print_dialogs.h"
#include "support/spooler_stand_ins.h"
#include "ui_fixture.h"

namespace print_dialogs_test {

namespace {

using namespace uitest;

// A drawing's print template: the standard items and one check box of the caller's (2000).
constexpr char kTemplates[] =
    "WDLG 180\n    style 0x80C80000\n    rect 0 0 260 150\n    title \"Print drawing\"\n"
    "    control 1139 combobox rect 50 6 200 80 \"\" style 0x50210003\n"
    "    control 1040 button rect 50 22 100 10 \"Print to file\" style 0x50010003\n"
    "    control 1056 button rect 14 40 40 10 \"All\" style 0x50010004\n"
    "    control 1057 button rect 14 52 50 10 \"Selection\" style 0x50010004\n"
    "    control 1058 button rect 14 64 34 10 \"Pages\" style 0x50010004\n"
    "    control 1152 edit rect 74 63 30 12 \"\" style 0x50810000\n"
    "    control 1153 edit rect 124 63 30 12 \"\" style 0x50810000\n"
    "    control 1154 edit rect 206 40 30 12 \"\" style 0x50810000\n"
    "    control 1136 combobox rect 70 84 100 60 \"\" style 0x50210003\n"
    "    control 2000 button rect 14 106 100 10 \"All colours black\" style 0x50010003\n"
    "    control 1 button rect 140 128 50 14 \"OK\" style 0x50010001\n"
    "    control 2 button rect 200 128 50 14 \"Cancel\" style 0x50010000\n"
    "STR 5502 \"File printer title\"\n    \"The file printer\"\n";

// What the hook saw.
struct Seen {
  bool init = false;
  bool initRecord = false;  // WM_INITDIALOG's lParam was the record
  int ownClicks = 0;        // WM_COMMAND of item 2000
  int okTaken = 0;          // OKs the hook takes before letting one through
  bool endsOnOwn = false;   // the hook ends the dialog with 1 when its own item is clicked
  std::vector<std::string> printerRows;
  std::string titleShown;
  // These start as true so that a test expecting a dimmed or hidden item fails if the hook never
  // ran.
  bool pagesEnabled = true, fromEnabled = true, toEnabled = true, selectionEnabled = true;
  bool toFileChecked = false, toFileEnabled = true, toFileShown = true;
  int copiesShown = 0;
  std::string fromShown, toShown;
};
// The hook is a plain function pointer with no context of its own, so what it sees goes through
// this global. SetUp resets it once per test, and a test that shows several dialogs and reads it
// afresh must reset it itself.
Seen gSeen;
// Set by whoever opens the dialog before the call and cleared after it, because the hook compares
// it with lParam while the dialog is still coming up.
w32::PRINTDLGA* gRecord = nullptr;

std::string Text(w32::HWND dialog, int id) {
  char text[256] = "";
  w32::GetWindowTextA(w32::GetDlgItem(dialog, id), text, sizeof text);
  return text;
}

// The program's side of the dialog: it fills the quality list (rows with their dpi), answers its own
// check box, and may take OK itself a number of times.
w32::UINT_PTR Hook(w32::HWND dialog, w32::UINT message, w32::WPARAM wParam, w32::LPARAM lParam) {
  // The hook runs here after the dialog has filled its own items, so the states read below are
  // what the dialog derived from the record, before any scripted step acts on them.
  if (message == w32::WM_INITDIALOG) {
    gSeen.init = true;
    gSeen.initRecord = lParam == reinterpret_cast<w32::LPARAM>(gRecord);
    w32::HWND printers = w32::GetDlgItem(dialog, w32::kPdPrinter);
    char row[256];
    // CB_GETLBTEXT takes no buffer size, so a printer's row must fit in 256 bytes with its
    // terminator.
    for (w32::LRESULT i = 0; i < w32::SendMessageA(printers, w32::CB_GETCOUNT, 0, 0); ++i) {
      w32::SendMessageA(printers, w32::CB_GETLBTEXT, static_cast<w32::WPARAM>(i), reinterpret_cast<w32::LPARAM>(row));
      gSeen.printerRows.emplace_back(row);
    }
    const w32::LRESULT shown = w32::SendMessageA(printers, w32::CB_GETCURSEL, 0, 0);
    // With nothing chosen CB_GETCURSEL gives CB_ERR, which is -1. The sign and size tests keep
    // that from being used as an index.
    gSeen.titleShown = shown >= 0 && static_cast<size_t>(shown) < gSeen.printerRows.size() ? gSeen.printerRows[shown] : "";
    gSeen.pagesEnabled = w32::IsWindowEnabled(w32::GetDlgItem(dialog, w32::kPdPages));
    gSeen.fromEnabled = w32::IsWindowEnabled(w32::GetDlgItem(dialog, w32::kPdFrom));
    gSeen.toEnabled = w32::IsWindowEnabled(w32::GetDlgItem(dialog, w32::kPdTo));
    gSeen.selectionEnabled = w32::IsWindowEnabled(w32::GetDlgItem(dialog, w32::kPdSelection));
    gSeen.toFileChecked = w32::IsDlgButtonChecked(dialog, w32::kPdToFile) == w32::BST_CHECKED;
    gSeen.toFileEnabled = w32::IsWindowEnabled(w32::GetDlgItem(dialog, w32::kPdToFile));
    gSeen.toFileShown = w32::IsWindowVisible(w32::GetDlgItem(dialog, w32::kPdToFile));
    gSeen.copiesShown = std::atoi(Text(dialog, w32::kPdCopies).c_str());
    gSeen.fromShown = Text(dialog, w32::kPdFrom);
    gSeen.toShown = Text(dialog, w32::kPdTo);
    w32::HWND quality = w32::GetDlgItem(dialog, w32::kPdQuality);
    // The label is what a test picks by, while the item data carries the number the dialog
    // returns. Picking "600 dpi" therefore comes back as 600 in dmPrintQuality and dmYResolution.
    for (int dpi : {300, 600}) {
      const std::string label = std::to_string(dpi) + " dpi";
      const w32::LRESULT at = w32::SendMessageA(quality, w32::CB_ADDSTRING, 0, reinterpret_cast<w32::LPARAM>(label.c_str()));
      // The dpi is tied to the index CB_ADDSTRING returned, not to an assumed position, so label
      // and number stay together.
      w32::SendMessageA(quality, w32::CB_SETITEMDATA, static_cast<w32::WPARAM>(at), dpi);
    }
    // A test that picks no quality gets the first row, 300.
    w32::SendMessageA(quality, w32::CB_SETCURSEL, 0, 0);
    return 1;
  }
  // The low word of wParam is the item's id. The notification code in the high word is not looked
  // at, so each command the item sends is counted.
  if (message == w32::WM_COMMAND && w32::LOWORD(wParam) == 2000) {
    ++gSeen.ownClicks;
    if (gSeen.endsOnOwn) w32::EndDialog(dialog, 1);
    // A nonzero answer tells the dialog that the message has been dealt with.
    return 1;
  }
  // Counts down as it swallows: with okTaken at 1 the first OK stops here and leaves 0, and the
  // second falls through to the dialog's own handling.
  if (message == w32::WM_COMMAND && w32::LOWORD(wParam) == w32::kPdOk && gSeen.okTaken > 0) {
    --gSeen.okTaken;
    return 1;
  }
  return 0;
}

// Makes a record that is sound as it stands, so each test changes just the part it is about. The
// flags given are added to the hook, template and no-selection flags; a test that wants one of
// those three off clears it afterwards.
w32::PRINTDLGA Record(w32::DWORD flags = 0) {
  w32::PRINTDLGA pd{};
  pd.lStructSize = sizeof pd;
  pd.Flags = w32::PD_ENABLEPRINTHOOK | w32::PD_ENABLEPRINTTEMPLATE | w32::PD_NOSELECTION | flags;
  pd.nFromPage = 1;
  // Deliberately beyond nMaxPage. The range matters once Pages is chosen, so a test that stays
  // with All still gets its OK and finds 65535 unchanged.
  pd.nToPage = 65535;
  pd.nMinPage = 1;
  pd.nMaxPage = 5;
  pd.nCopies = 1;
  pd.lpfnPrintHook = Hook;
  // The same id as the WDLG resource in kTemplates and the default id that Show scripts its
  // answers for; the three must change together.
  pd.lpPrintTemplateName = w32::MAKEINTRESOURCEA(180);
  return pd;
}

// Copies the device mode out by value, so no pointer into the handle's block outlives the call. A
// missing or short block records a failure and yields a zeroed structure instead of reading past
// the end.
w32::DEVMODEA DevModeOf(tb::Handle h) {
  w32::DEVMODEA dm{};
  EXPECT_GE(tb::GetHandleSize(h), static_cast<tb::Size>(sizeof dm));
  if (h != nullptr && tb::GetHandleSize(h) >= static_cast<tb::Size>(sizeof dm)) std::memcpy(&dm, *h, sizeof dm);
  return dm;
}

// The three names of a device names block (checked against the block's size).
std::vector<std::string> NamesOf(tb::Handle h) {
  std::vector<std::string> out;
  // Eight bytes are the four WORDs at the head of the block. With less than that there are no
  // offsets to follow, and the empty list fails the caller's comparison.
  if (h == nullptr || tb::GetHandleSize(h) < 8) return out;
  w32::DEVNAMES dn;
  std::memcpy(&dn, *h, sizeof dn);
  // The string is built with the block's full length, so the zero bytes between names are kept and
  // the searches below stop at the block's end.
  const std::string block(*h, static_cast<size_t>(tb::GetHandleSize(h)));
  for (w32::WORD at : {dn.wDriverOffset, dn.wDeviceOffset, dn.wOutputOffset}) {
    // An offset outside the block and a name with no terminator before the end both give the
    // marker text. In a block of 26 bytes, offset 17 with "SPOOLER:" ends at 25 and is accepted.
    const size_t end = at < block.size() ? block.find('\0', at) : std::string::npos;
    out.push_back(end == std::string::npos ? "<past the end>" : block.substr(at, end - at));
  }
  return out;
}

// The test owns the blocks that come back in the record, including those it passed in. Clearing
// both fields makes a second call harmless.
void Dispose(w32::PRINTDLGA& pd) {
  if (pd.hDevMode != nullptr) tb::DisposeHandle(pd.hDevMode);
  if (pd.hDevNames != nullptr) tb::DisposeHandle(pd.hDevNames);
  pd.hDevMode = pd.hDevNames = nullptr;
}

class PrintDialogs : public UiTest {
 protected:
  void SetUp() override {
    UiTest::SetUp();
    emu::ResetPrintState();
    // The spooler's queue list gives the printer list its "Office" row; the file printer is there
    // without it.
    spooler_.Put("queues", "Office\n");
    // Besides the template this loads STR 5502, whose text the tests expect as the file printer's
    // row, while its device name stays "File".
    Load(kTemplates);
    gSeen = Seen{};
    // The tests compare absolute beep counts, so counting has to start from zero.
    tb::ResetSysBeepCount();
  }
  void TearDown() override {
    // The print state is global and outlives the fixture, so it is put back before the base class
    // takes its own things down.
    emu::ResetPrintState();
    UiTest::TearDown();
  }

  // Runs one dialog from script. The steps have to be queued first, because PrintDlgA does not
  // return until the dialog has ended, and they must end it, by OK, Cancel or the hook. The id
  // must be that of the dialog that will appear.
  w32::BOOL Show(w32::PRINTDLGA* pd, const std::vector<tb::ModalStep>& steps, int16_t id = 180) {
    gRecord = pd;
    tb::AnswerModal(id, steps);
    const w32::BOOL r = w32::PrintDlgA(pd);
    gRecord = nullptr;
    return r;
  }

  // A folder of each test's own: the shards of the test binary run side by side.
  SpoolerStandIns spooler_{std::string("print_dialogs_") + ::testing::UnitTest::GetInstance()->current_test_info()->name()};
};

using w32::BOOL;

TEST_F(PrintDialogs, OkReturnsTheRangeCopiesQualityAndNames) {
  w32::PRINTDLGA pd = Record();
  // The steps run in the order given. No step clicks Pages, so the page flag checked below can
  // come only from typing into From and To.
  const BOOL r = Show(&pd, {tb::ClickItem(2000), tb::PickComboRow(w32::kPdQuality, "600 dpi"),
                            tb::TypeIntoItem(w32::kPdFrom, "2"), tb::TypeIntoItem(w32::kPdTo, "3"),
                            tb::TypeIntoItem(w32::kPdCopies, "2"), tb::ClickItem(w32::kPdOk)});
  ASSERT_EQ(r, 1);
  EXPECT_EQ(w32::CommDlgExtendedError(), 0u);
  EXPECT_TRUE(gSeen.init && gSeen.initRecord) << "the hook gets WM_INITDIALOG with the record";
  EXPECT_EQ(gSeen.ownClicks, 1) << "the hook hears its own item";
  EXPECT_EQ(gSeen.printerRows, (std::vector<std::string>{"The file printer", "Office"}));
  EXPECT_EQ(gSeen.titleShown, "The file printer") << "the print state's printer is chosen";
  EXPECT_TRUE(gSeen.toFileChecked && !gSeen.toFileEnabled) << "the file printer prints only to a file";
  // The fields show the record's numbers as they were passed, even 65535, which is above the
  // allowed maximum of 5.
  EXPECT_EQ(gSeen.fromShown, "1");
  EXPECT_EQ(gSeen.toShown, "65535");
  // Typing into the fields chose Pages.
  EXPECT_EQ(pd.Flags & (w32::PD_PAGENUMS | w32::PD_SELECTION), w32::PD_PAGENUMS);
  EXPECT_TRUE(pd.Flags & w32::PD_PRINTTOFILE);
  EXPECT_EQ(pd.nFromPage, 2);
  EXPECT_EQ(pd.nToPage, 3);
  EXPECT_EQ(pd.nCopies, 2);
  ASSERT_NE(pd.hDevMode, nullptr) << "a device mode is made when none was passed";
  const w32::DEVMODEA dm = DevModeOf(pd.hDevMode);
  EXPECT_EQ(dm.dmSize, sizeof(w32::DEVMODEA));
  EXPECT_STREQ(reinterpret_cast<const char*>(dm.dmDeviceName), "File");
  EXPECT_EQ(dm.dmPrintQuality, 600);
  EXPECT_EQ(dm.dmYResolution, 600);
  EXPECT_EQ(dm.dmCopies, 2);
  // The values alone are not enough: a reader of a device mode trusts a member only when its bit
  // is set in dmFields.
  const w32::DWORD bits = w32::DM_PRINTQUALITY | w32::DM_YRESOLUTION | w32::DM_COPIES;
  EXPECT_EQ(dm.dmFields & bits, bits);
  EXPECT_EQ(NamesOf(pd.hDevNames), (std::vector<std::string>{"Murvidax Print", "File", "FILE:"}));
  EXPECT_EQ(tb::GetSysBeepCount(), 0);
  Dispose(pd);
}

TEST_F(PrintDialogs, APassedDeviceModeIsRewrittenAndTheNamesChooseThePrinter) {
  // A device mode with 8 bytes of its driver's own, and names naming the queue.
  w32::PRINTDLGA pd = Record(w32::PD_NOPAGENUMS);
  w32::DEVMODEA dm{};
  // The device mode names the file printer while the names block below names the queue, so the row
  // chosen shows which of the two decides.
  std::strcpy(reinterpret_cast<char*>(dm.dmDeviceName), "File");
  dm.dmSize = sizeof dm;
  // The structure's size plus these 8 bytes is exactly the size of the block made below; a larger
  // count would make the block unsound.
  dm.dmDriverExtra = 8;
  dm.dmPrintQuality = 300;
  dm.dmOrientation = w32::DMORIENT_LANDSCAPE;
  dm.dmFields = w32::DM_PRINTQUALITY | w32::DM_ORIENTATION;
  pd.hDevMode = tb::NewHandle(sizeof dm + 8);
  std::memcpy(*pd.hDevMode, &dm, sizeof dm);
  std::memcpy(*pd.hDevMode + sizeof dm, "DRIVERXX", 8);
  // The head holds offsets 8, 10 and 17. From 8, "d" with its terminator takes 2 bytes, "Office"
  // takes 7 and "SPOOLER:" 9, which makes 26 in all. The lengths are given explicitly because a
  // literal would otherwise stop at its first zero byte.
  const std::string names = std::string("\x08\0\x0A\0\x11\0\x18\0", 8) + std::string("d\0Office\0SPOOLER:\0", 18);
  pd.hDevNames = tb::NewHandle(static_cast<tb::Size>(names.size()));
  std::memcpy(*pd.hDevNames, names.data(), names.size());
  const tb::Handle passedMode = pd.hDevMode, passedNames = pd.hDevNames;
  // The box starts unchecked for the queue, so one click turns printing to a file on, which the
  // flags checked at the end report.
  ASSERT_EQ(Show(&pd, {tb::PickComboRow(w32::kPdQuality, "300 dpi"), tb::ClickItem(w32::kPdToFile), tb::ClickItem(w32::kPdOk)}), 1);
  EXPECT_EQ(gSeen.titleShown, "Office") << "the names block's device is chosen";
  EXPECT_FALSE(gSeen.toFileChecked);
  EXPECT_TRUE(gSeen.toFileEnabled) << "a queue may print to a file";
  EXPECT_EQ(pd.hDevMode, passedMode) << "the passed block is rewritten";
  EXPECT_EQ(pd.hDevNames, passedNames);
  // Has to hold before the driver's 8 bytes behind the structure are read.
  ASSERT_EQ(tb::GetHandleSize(pd.hDevMode), static_cast<tb::Size>(sizeof dm + 8));
  const w32::DEVMODEA out = DevModeOf(pd.hDevMode);
  EXPECT_STREQ(reinterpret_cast<const char*>(out.dmDeviceName), "Office");
  EXPECT_EQ(out.dmPrintQuality, 300);
  EXPECT_EQ(out.dmOrientation, w32::DMORIENT_LANDSCAPE) << "what the dialog does not choose stays";
  EXPECT_EQ(out.dmDriverExtra, 8);
  EXPECT_EQ(std::string(*pd.hDevMode + sizeof dm, 8), "DRIVERXX") << "the driver's bytes stay";
  EXPECT_EQ(NamesOf(pd.hDevNames), (std::vector<std::string>{"Murvidax Print", "Office", "SPOOLER:"}));
  EXPECT_EQ(pd.Flags & (w32::PD_PAGENUMS | w32::PD_PRINTTOFILE), w32::PD_PRINTTOFILE);
  Dispose(pd);
}

TEST_F(PrintDialogs, AnUnsoundPageRangeOrCopyCountKeepsTheDialogWithABeep) {
  struct Case {
    const char* from;
    const char* to;
    const char* copies;
    bool accepted;
  };
  // nMinPage 1, nMaxPage 5.
  const Case cases[] = {{"2", "5", "1", true},   {"2", "6", "1", false}, {"0", "3", "1", false},
                        {"4", "3", "1", false},  {"", "3", "1", false},  {"1", "x", "1", false},
                        {"1", "1", "999", true}, {"1", "1", "0", false}, {"1", "1", "1000", false}};
  // Against the limits 1 to 5, "2" to "6" fails on its end, "0" to "3" on its start and "4" to "3"
  // on its order; empty or non-numeric text fails too. Copies are taken from 1 to 999, so 0 and
  // 1000 are refused.
  for (const Case& c : cases) {
    w32::PRINTDLGA pd = Record();
    // SetUp runs once for the whole test, so each turn clears what the previous dialog left.
    gSeen = Seen{};
    tb::ResetSysBeepCount();
    // A refused OK leaves the dialog up: Cancel then ends it.
    const BOOL r = Show(&pd, {tb::TypeIntoItem(w32::kPdFrom, c.from), tb::TypeIntoItem(w32::kPdTo, c.to),
                              tb::TypeIntoItem(w32::kPdCopies, c.copies), tb::ClickItem(w32::kPdOk),
                              tb::ClickItem(w32::kPdCancel)});
    // The result tells which step ended the dialog: 1 means OK was accepted and Cancel was not
    // needed, 0 means the dialog was still up for Cancel.
    EXPECT_EQ(r, c.accepted ? 1 : 0) << c.from << "-" << c.to << " x" << c.copies;
    EXPECT_EQ(tb::GetSysBeepCount(), c.accepted ? 0 : 1) << c.from << "-" << c.to << " x" << c.copies;
    // Cancelling is not an error, so the code stays 0 in both outcomes.
    EXPECT_EQ(w32::CommDlgExtendedError(), 0u);
    if (!c.accepted) {
      EXPECT_EQ(pd.nFromPage, 1) << "a refused choice leaves the record";
      EXPECT_EQ(pd.hDevMode, nullptr);
    }
    Dispose(pd);
  }
}

TEST_F(PrintDialogs, CancelEscapeAndTheHookTakingOkOrEndingTheDialog) {
  struct Case {
    std::vector<tb::ModalStep> steps;
    int okTaken;
    bool endsOnOwn;
    BOOL result;
  };
  // Key 27 is Escape, which must end the dialog just as Cancel does.
  const Case cases[] = {{{tb::ClickItem(w32::kPdCancel)}, 0, false, 0},
                        {{tb::PressModalKey(27)}, 0, false, 0},
                        // The hook takes the first OK: the second ends the dialog.
                        {{tb::ClickItem(w32::kPdOk), tb::ClickItem(w32::kPdOk)}, 1, false, 1},
                        // A hook that ends the dialog itself returns no choices, so no success.
                        {{tb::ClickItem(2000)}, 0, true, 0}};
  for (const Case& c : cases) {
    w32::PRINTDLGA pd = Record();
    gSeen = Seen{};
    // Has to follow the reset above, which would otherwise wipe the hook's orders.
    gSeen.okTaken = c.okTaken;
    gSeen.endsOnOwn = c.endsOnOwn;
    EXPECT_EQ(Show(&pd, c.steps), c.result);
    EXPECT_EQ(w32::CommDlgExtendedError(), 0u);
    // For the case that starts at 1 this shows that the hook really swallowed an OK.
    EXPECT_EQ(gSeen.okTaken, 0);
    EXPECT_EQ(pd.hDevMode != nullptr, c.result == 1) << "only OK returns blocks";
    Dispose(pd);
  }
}

TEST_F(PrintDialogs, NoPageNumbersAndNoSelectionDimTheirItems) {
  // Selection is dimmed as well, through the flag that Record sets by default.
  w32::PRINTDLGA pd = Record(w32::PD_NOPAGENUMS | w32::PD_HIDEPRINTTOFILE);
  // A click on the dimmed Pages button chooses nothing.
  ASSERT_EQ(Show(&pd, {tb::ClickItem(w32::kPdPages), tb::ClickItem(w32::kPdOk)}), 1);
  EXPECT_FALSE(gSeen.pagesEnabled);
  EXPECT_FALSE(gSeen.fromEnabled);
  EXPECT_FALSE(gSeen.toEnabled);
  EXPECT_FALSE(gSeen.selectionEnabled);
  EXPECT_FALSE(gSeen.toFileShown);
  EXPECT_EQ(pd.Flags & (w32::PD_PAGENUMS | w32::PD_SELECTION), 0u);
  EXPECT_EQ(pd.nFromPage, 1) << "All leaves the range as passed";
  // Still above the maximum of 5, so a range that is not used is neither checked nor clipped.
  EXPECT_EQ(pd.nToPage, 65535);
  Dispose(pd);
  // Without the flags they can be chosen.
  pd = Record();
  pd.Flags &= ~w32::PD_NOSELECTION;
  gSeen = Seen{};
  ASSERT_EQ(Show(&pd, {tb::ClickItem(w32::kPdSelection), tb::ClickItem(w32::kPdOk)}), 1);
  EXPECT_TRUE(gSeen.pagesEnabled && gSeen.selectionEnabled && gSeen.toFileShown);
  EXPECT_EQ(pd.Flags & (w32::PD_PAGENUMS | w32::PD_SELECTION), w32::PD_SELECTION);
  Dispose(pd);
}

TEST_F(PrintDialogs, TheStandardDialogWithoutATemplate) {
  w32::PRINTDLGA pd = Record();
  // The template name stays in the record but counts for nothing without its flag. The hook stays
  // enabled, so the quality list is still filled.
  pd.Flags &= ~w32::PD_ENABLEPRINTTEMPLATE;
  // Made in memory, the dialog has no resource id.
  ASSERT_EQ(Show(&pd, {tb::PickComboRow(w32::kPdPrinter, "Office"), tb::ClickItem(w32::kPdOk)}, 0), 1);
  EXPECT_EQ(gSeen.printerRows, (std::vector<std::string>{"The file printer", "Office"}));
  EXPECT_EQ(NamesOf(pd.hDevNames), (std::vector<std::string>{"Murvidax Print", "Office", "SPOOLER:"}));
  // The file printer is chosen at first and forces the box on; picking the queue must bring back
  // the unchecked state the record asked for.
  EXPECT_EQ(pd.Flags & w32::PD_PRINTTOFILE, 0u) << "leaving the file printer gives back the choice passed";
  EXPECT_EQ(DevModeOf(pd.hDevMode).dmPrintQuality, 300) << "the first quality row was chosen by the hook";
  Dispose(pd);
}

TEST_F(PrintDialogs, UnsoundRecordsAndBlocksAreRefusedUnread) {
  // Each value stands for one single defect in an otherwise sound call, so the error code can be
  // traced to it.
  enum class Bad { none, structSize, noTemplate, shortMode, extraPastEnd, smallSize, nameUnended, namesPastEnd,
                   namesUnended, namesShort, setup };
  struct Case {
    Bad bad;
    w32::DWORD error;
  };
  const Case cases[] = {{Bad::none, w32::CDERR_STRUCTSIZE},           {Bad::structSize, w32::CDERR_STRUCTSIZE},
                        {Bad::noTemplate, w32::CDERR_NOTEMPLATE},     {Bad::shortMode, w32::PDERR_INITFAILURE},
                        {Bad::extraPastEnd, w32::PDERR_INITFAILURE},  {Bad::smallSize, w32::PDERR_INITFAILURE},
                        {Bad::nameUnended, w32::PDERR_INITFAILURE},   {Bad::namesPastEnd, w32::PDERR_INITFAILURE},
                        {Bad::namesUnended, w32::PDERR_INITFAILURE},  {Bad::namesShort, w32::PDERR_INITFAILURE},
                        {Bad::setup, w32::CDERR_INITIALIZATION}};
  for (const Case& c : cases) {
    w32::PRINTDLGA pd = Record();
    w32::DEVMODEA dm{};
    dm.dmSize = sizeof dm;
    std::strcpy(reinterpret_cast<char*>(dm.dmDeviceName), "File");
    // Reads dm at the moment of the call, so a case must change dm before it calls this. The copy
    // is cut to the block's size, which lets a block shorter than the structure be made without
    // writing past it.
    auto mode = [&](tb::Size size) {
      pd.hDevMode = tb::NewHandle(size);
      std::memcpy(*pd.hDevMode, &dm, std::min<size_t>(sizeof dm, static_cast<size_t>(size)));
    };
    auto names = [&](const std::string& bytes) {
      pd.hDevNames = tb::NewHandle(static_cast<tb::Size>(bytes.size()));
      std::memcpy(*pd.hDevNames, bytes.data(), bytes.size());
    };
    switch (c.bad) {
      case Bad::none: break;
      // Eight bytes too few, so the record's declared size does not match the structure.
      case Bad::structSize: pd.lStructSize = sizeof pd - 8; break;
      case Bad::noTemplate: pd.lpPrintTemplateName = w32::MAKEINTRESOURCEA(31000); break;
      case Bad::shortMode: mode(100); break;
      // The structure claims 64 bytes of driver data, but just 16 follow it in the block.
      case Bad::extraPastEnd: dm.dmDriverExtra = 64; mode(sizeof dm + 16); break;
      case Bad::smallSize: dm.dmSize = 100; mode(sizeof dm); break;
      // Fills the whole name field, leaving no room for a terminator.
      case Bad::nameUnended: std::memset(dm.dmDeviceName, 'x', sizeof dm.dmDeviceName); mode(sizeof dm); break;
      // The block is 15 bytes long, while the output name's offset is 0x40, or 64.
      case Bad::namesPastEnd: names(std::string("\x08\0\x0A\0\x40\0\x0A\0", 8) + std::string("d\0File\0", 7)); break;
      // Device and output both start at offset 10, and "Filex" runs to the block's last byte with
      // no terminator.
      case Bad::namesUnended: names(std::string("\x08\0\x0A\0\x0A\0\x0A\0", 8) + std::string("d\0Filex", 7)); break;
      // Three bytes cannot hold even the four offsets at the head.
      case Bad::namesShort: names(std::string("\x08\0\x0A", 3)); break;
      case Bad::setup: pd.Flags |= w32::PD_PRINTSETUP; break;
    }
    const tb::Handle passedMode = pd.hDevMode;
    const tb::Size passedSize = passedMode != nullptr ? tb::GetHandleSize(passedMode) : 0;
    // Emptied here so that the check below speaks of this call alone. No answers are queued, since
    // no dialog may appear.
    tb::ClearModalLog();
    EXPECT_EQ(w32::PrintDlgA(c.bad == Bad::none ? nullptr : &pd), 0) << static_cast<int>(c.bad);
    EXPECT_EQ(w32::CommDlgExtendedError(), c.error) << static_cast<int>(c.bad);
    EXPECT_TRUE(tb::GetModalLog().empty()) << "no dialog shows for " << static_cast<int>(c.bad);
    EXPECT_EQ(pd.hDevMode, passedMode);
    if (passedMode != nullptr) {
      EXPECT_EQ(tb::GetHandleSize(passedMode), passedSize) << "the block is left as it was";
    }
    Dispose(pd);
  }
}

TEST_F(PrintDialogs, TheEmulationsDialogIsOwnedByTheDialogParent) {
  // Show calls PrintDlgA directly, so this test sets up the record pointer and the answers by hand
  // to go through MyPrintDlg.
  w32::PRINTDLGA pd = Record();
  gRecord = &pd;
  tb::AnswerModal(180, {tb::ClickItem(w32::kPdOk)});
  EXPECT_EQ(emu::MyPrintDlg(&pd), 1);
  gRecord = nullptr;
  // Record leaves the owner empty, so the window found here was filled in by the call.
  EXPECT_EQ(pd.hwndOwner, emu::GetDialogParentWindow());
  EXPECT_EQ(emu::MyPrintDlg(nullptr), 0);
  EXPECT_EQ(w32::CommDlgExtendedError(), w32::CDERR_STRUCTSIZE);
  Dispose(pd);
}

TEST_F(PrintDialogs, ThePrintersResolutionsAndInformationContext) {
  // The resolutions as LONG pairs; the count alone with no room given.
  EXPECT_EQ(w32::DeviceCapabilitiesA("File", "FILE:", w32::DC_ENUMRESOLUTIONS, nullptr, nullptr), 2);
  // Two resolutions with a horizontal and a vertical value each need four LONGs. The call returns
  // the number of pairs, not of values.
  w32::LONG pairs[4] = {};
  ASSERT_EQ(w32::DeviceCapabilitiesA("Office", "SPOOLER:", w32::DC_ENUMRESOLUTIONS, reinterpret_cast<char*>(pairs), nullptr), 2);
  EXPECT_EQ(std::vector<w32::LONG>(pairs, pairs + 4), (std::vector<w32::LONG>{300, 300, 600, 600}));
  EXPECT_EQ(w32::DeviceCapabilitiesA("Nowhere", "", w32::DC_ENUMRESOLUTIONS, nullptr, nullptr), -1);
  EXPECT_EQ(w32::DeviceCapabilitiesA("", "", w32::DC_ENUMRESOLUTIONS, nullptr, nullptr), -1);
  EXPECT_EQ(w32::DeviceCapabilitiesA("File", "", 1, nullptr, nullptr), -1) << "a capability not answered";

  w32::HDC ic = w32::CreateICA(emu::driverName, "Office", "SPOOLER:", nullptr);
  ASSERT_NE(ic, nullptr);
  // The colour depth is the product of bits per pixel and planes; with one plane it is all in the
  // first factor.
  EXPECT_EQ(w32::GetDeviceCaps(ic, w32::BITSPIXEL) * w32::GetDeviceCaps(ic, w32::PLANES), emu::PrinterColourBits());
  EXPECT_EQ(w32::GetDeviceCaps(ic, w32::PLANES), 1);
  EXPECT_EQ(w32::GetDeviceCaps(ic, w32::LOGPIXELSX), 300);
  EXPECT_NE(w32::GetScreenDC(), ic) << "the screen's context is another";
  EXPECT_EQ(w32::DeleteDC(w32::GetScreenDC()), 0) << "only an information context is deleted";
  EXPECT_EQ(w32::DeleteDC(ic), 1);
  EXPECT_EQ(w32::GetDeviceCaps(ic, w32::BITSPIXEL), 0) << "a deleted context answers nothing";
  EXPECT_EQ(w32::CreateICA(emu::driverName, "Nowhere", "", nullptr), nullptr) << "the printer cannot be asked";
  EXPECT_EQ(w32::CreateICA(emu::driverName, nullptr, "", nullptr), nullptr);
}

// Puts a device mode in a block of the given size, cut short if the block is smaller and followed
// by zero bytes if it is larger. The caller disposes of it.
tb::Handle ModeBlock(const w32::DEVMODEA& dm, tb::Size size) {
  tb::Handle h = tb::NewHandleClear(size);
  std::memcpy(*h, &dm, std::min<size_t>(sizeof dm, static_cast<size_t>(size)));
  return h;
}

TEST_F(PrintDialogs, SetDevModeMakesThePrintStateOrChangesNothing) {
  ASSERT_NE(emu::hPrnDevMode, nullptr) << "the print state has its device mode";
  // A copy, so it goes on describing the state after a reset while the calls below change the
  // state itself.
  w32::DEVMODEA base = DevModeOf(emu::hPrnDevMode);
  EXPECT_STREQ(reinterpret_cast<const char*>(base.dmDeviceName), "File");
  EXPECT_EQ(base.dmPrintQuality, 300);
  EXPECT_EQ(base.dmYResolution, 300);
  EXPECT_EQ(base.dmOrientation, w32::DMORIENT_PORTRAIT);

  // Quality 600 with its field bits, naming the queue.
  w32::DEVMODEA dm = base;
  // Both resolutions are set together, because a device mode in which they differ is refused, as a
  // case below shows.
  dm.dmPrintQuality = dm.dmYResolution = 600;
  std::strcpy(reinterpret_cast<char*>(dm.dmDeviceName), "Office");
  tb::Handle h = ModeBlock(dm, sizeof dm);
  EXPECT_TRUE(emu::SetDevMode(h));
  EXPECT_EQ(emu::CurrentPrintPrefs().resolution, 600);
  EXPECT_STREQ(emu::deviceName, "Office");
  EXPECT_STREQ(emu::outputName, "SPOOLER:");
  EXPECT_EQ(DevModeOf(emu::hPrnDevMode).dmPrintQuality, 600) << "the state's device mode follows";
  // The state must not depend on this handle: the test frees its block while the state's own
  // device mode lives on.
  tb::DisposeHandle(h);

  struct Case {
    const char* what;
    w32::DEVMODEA dm;
    tb::Size size;
  };
  std::vector<Case> bad;
  // Builds each bad case from the sound base. 1200 differs from the 600 now in force, so a block
  // taken by mistake would show in the preferences. The change runs last and can override it: the
  // unequal case ends as 1200 by 300.
  auto with = [&](const char* what, auto change, tb::Size size = sizeof(w32::DEVMODEA)) {
    w32::DEVMODEA d = base;
    d.dmPrintQuality = d.dmYResolution = 1200;
    change(d);
    bad.push_back(Case{what, d, size});
  };
  with("short block", [](w32::DEVMODEA&) {}, 120);
  with("small dmSize", [](w32::DEVMODEA& d) { d.dmSize = 64; });
  with("driver extra past the end", [](w32::DEVMODEA& d) { d.dmDriverExtra = 4; });
  // Only the quality bit is set, so the zero quality is judged by itself, without the vertical
  // resolution.
  with("quality 0", [](w32::DEVMODEA& d) { d.dmPrintQuality = 0; d.dmFields = w32::DM_PRINTQUALITY; });
  with("unequal resolutions", [](w32::DEVMODEA& d) { d.dmYResolution = 300; });
  with("quality above 2400", [](w32::DEVMODEA& d) { d.dmPrintQuality = d.dmYResolution = 4800; });
  with("unended name", [](w32::DEVMODEA& d) { std::memset(d.dmDeviceName, 'x', sizeof d.dmDeviceName); });
  // Taken after the accepted call, so it holds 600, and each refused block is compared with that
  // same state.
  const emu::PrintPrefsRecord before = emu::CurrentPrintPrefs();
  for (const Case& c : bad) {
    tb::Handle b = ModeBlock(c.dm, c.size);
    EXPECT_FALSE(emu::SetDevMode(b)) << c.what;
    const emu::PrintPrefsRecord after = emu::CurrentPrintPrefs();
    EXPECT_EQ(std::memcmp(&before, &after, sizeof before), 0) << c.what << " changes nothing";
    tb::DisposeHandle(b);
  }
  EXPECT_FALSE(emu::SetDevMode(nullptr));

  // A name that is no printer leaves the choice; the resolution still comes.
  dm = base;
  dm.dmPrintQuality = dm.dmYResolution = 300;
  std::strcpy(reinterpret_cast<char*>(dm.dmDeviceName), "Nowhere");
  h = ModeBlock(dm, sizeof dm);
  EXPECT_TRUE(emu::SetDevMode(h));
  EXPECT_STREQ(emu::deviceName, "Office");
  EXPECT_EQ(emu::CurrentPrintPrefs().resolution, 300);
  tb::DisposeHandle(h);

  // A queue whose name is longer than the device mode holds is found by the part that fits, unless
  // two queues begin with it.
  const std::string east = "Plotters-of-the-third-floor-of-house-east", west = "Plotters-of-the-third-floor-of-house-west";
  spooler_.Put("queues", "Office\n" + east + "\n");
  dm = base;
  // 31 characters and the terminator fill the 32 bytes of the name field.
  std::memcpy(dm.dmDeviceName, east.data(), 31);
  dm.dmDeviceName[31] = 0;
  h = ModeBlock(dm, sizeof dm);
  EXPECT_TRUE(emu::SetDevMode(h));
  // The state takes the queue's full name, not the cut one from the device mode.
  EXPECT_EQ(std::string(emu::deviceName), east);
  spooler_.Put("queues", "Office\n" + east + "\n" + west + "\n");
  // The previous call chose the east queue. Going back to "Office" makes a wrong match visible,
  // since an untouched choice would otherwise look the same as a match.
  emu::SetChosenPrinter("Office");
  // The call still succeeds: an ambiguous name leaves the printer alone but does not make the
  // block unsound.
  EXPECT_TRUE(emu::SetDevMode(h));
  EXPECT_STREQ(emu::deviceName, "Office") << "the cut name stands for two queues";
  tb::DisposeHandle(h);
}

}  // namespace

}  // namespace print_dialogs_test
