// Windows dialog boxes from templates: the program's "LANGSELECT" run with a dialog procedure as the
// national-library choice uses it (a sorted list box whose rows carry the candidates' indexes, OK,
// the close box), list box messages, and damaged templates.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "platform/emulation/startup.h"
#include "platform/backend/headless.h"
#include "platform/toolbox/dialogs.h"
#include "platform/toolbox/menus.h"
#include "platform/win32/dialog_boxes.h"
#include "platform/win32/host_windows.h"
#include "ui_fixture.h"

namespace dialog_boxes_test {

namespace {

using namespace uitest;

// The candidates' display names in the order they were found.
const std::u16string kNames[] = {u"Svenska", u"Deutsch", u"English", u"\u00CDslenska"};

// The dialog procedure of the choice: every name with its index as the row's value, the first row
// selected; OK ends with the selected row's value (0 without one), closing with -1.
w32::INT_PTR ChooseProc(w32::HWND dialog, w32::UINT message, w32::WPARAM wParam, w32::LPARAM) {
  switch (message) {
    case w32::WM_INITDIALOG: {
      w32::HWND list = w32::GetDlgItem(dialog, 2);
      if (list == nullptr) return 1;
      for (int i = 0; i < 4; ++i) {
        const w32::LRESULT row = w32::SendMessageW(list, w32::LB_ADDSTRING, 0, reinterpret_cast<w32::LPARAM>(kNames[i].c_str()));
        w32::SendMessageW(list, w32::LB_SETITEMDATA, static_cast<w32::WPARAM>(row), i);
      }
      w32::SendMessageW(list, w32::LB_SETCURSEL, 0, 0);
      return 1;
    }
    case w32::WM_COMMAND:
      if (w32::LOWORD(wParam) == 1) {
        w32::HWND list = w32::GetDlgItem(dialog, 2);
        const w32::LRESULT row = w32::SendMessageA(list, w32::LB_GETCURSEL, 0, 0);
        w32::EndDialog(dialog, row == w32::LB_ERR ? 0 : w32::SendMessageA(list, w32::LB_GETITEMDATA, row, 0));
        return 1;
      }
      return 0;
    case w32::WM_CLOSE:
      w32::EndDialog(dialog, -1);
      return 1;
    default: return 0;
  }
}

// What the scripted user does once the dialog is up, chosen by the test.
enum class Act { returnKey, secondRow, doubleClickThird, noRow, closeBox, movedList };
Act gAct = Act::returnKey;
std::vector<std::string> gRows;

tb::Point Mid(const tb::Rect& r) { return tb::Point{static_cast<int16_t>((r.top + r.bottom) / 2), static_cast<int16_t>((r.left + r.right) / 2)}; }

void ActOnDialog(void*) {
  tb::DialogPtr d = tb::FrontWindow();
  ASSERT_TRUE(tb::IsDialog(d));
  w32::HWND dialog = w32::GetWindowHWND(d);
  w32::HWND list = w32::GetDlgItem(dialog, 2);
  gRows.clear();
  char text[256];
  for (w32::LRESULT i = 0; i < w32::SendMessageA(list, w32::LB_GETCOUNT, 0, 0); ++i) {
    w32::SendMessageA(list, w32::LB_GETTEXT, static_cast<w32::WPARAM>(i), reinterpret_cast<w32::LPARAM>(text));
    gRows.emplace_back(text);
  }
  tb::Rect listBox{}, ok{};
  ASSERT_TRUE(tb::GetDialogItemGlobalRect(d, 2, &listBox));
  ASSERT_TRUE(tb::GetDialogItemGlobalRect(d, 1, &ok));
  // Rows of the list from its top (one line of the dialog font each).
  auto row = [&](int n) {
    return tb::Point{static_cast<int16_t>(listBox.top + 2 + n * 13 + 6), static_cast<int16_t>(listBox.left + 20)};
  };
  switch (gAct) {
    case Act::returnKey: tb::ScriptType(13, 36); break;
    case Act::secondRow:
      tb::ScriptClick(row(1));
      tb::ScriptClick(Mid(ok));
      break;
    case Act::doubleClickThird:
      tb::ScriptClick(row(2));
      tb::ScriptClick(row(2));  // a double click chooses nothing by itself
      tb::ScriptType(13, 36);
      break;
    case Act::movedList: {
      // The list box placed a row lower: its second row is clicked where it now shows.
      tb::Rect local{};
      ASSERT_TRUE(w32::GetChildRect(list, &local));
      ASSERT_TRUE(w32::SetWindowPos(list, nullptr, local.left + 8, local.top + 13, 0, 0, w32::SWP_NOSIZE | w32::SWP_NOZORDER));
      ASSERT_TRUE(tb::GetDialogItemGlobalRect(d, 2, &listBox));
      tb::ScriptClick(row(1));
      tb::ScriptClick(Mid(ok));
      break;
    }
    case Act::noRow:
      w32::SendMessageA(list, w32::LB_SETCURSEL, static_cast<w32::WPARAM>(-1), 0);
      tb::ScriptClick(Mid(ok));
      break;
    case Act::closeBox: {
      tb::Rect frame{};
      tb::GetRegionBounds(reinterpret_cast<tb::WindowPeek>(d)->strucRgn, &frame);
      for (int16_t h = frame.left; h < frame.right; ++h) {
        const tb::Point p{static_cast<int16_t>(frame.top + 8), h};
        tb::WindowPtr w = nullptr;
        if (tb::FindWindow(p, &w) == tb::inGoAway) {
          tb::ScriptClick(p);
          break;
        }
      }
      break;
    }
  }
}

class DialogBoxes : public UiTest {};

TEST_F(DialogBoxes, TheNationalLibraryChoice) {
  struct Case {
    Act act;
    w32::INT_PTR result;
  };
  // Sorted: Deutsch (1), English (2), Islenska (3), Svenska (0).
  const Case cases[] = {{Act::returnKey, 1}, {Act::secondRow, 2}, {Act::doubleClickThird, 3}, {Act::noRow, 0},
                        {Act::closeBox, -1}, {Act::movedList, 2}};
  for (const Case& c : cases) {
    gAct = c.act;
    tb::ScriptCall(ActOnDialog, nullptr);
    EXPECT_EQ(w32::DialogBoxParamA(emu::hInst, "LANGSELECT", nullptr, ChooseProc, 0), c.result)
        << static_cast<int>(c.act);
    EXPECT_EQ(tb::FrontWindow(), nullptr) << "the dialog is gone";
  }
  EXPECT_EQ(gRows, (std::vector<std::string>{"Deutsch", "English", "\xCDslenska", "Svenska"}));
}

// ---- A combo box (drop-down list) ----

// Rows "Plan", "Picture", "Text" with values 10, 20, 30 (sorted by the box), "Picture" shown; every
// change of row is counted, and OK ends with the shown row's value.
int gComboChanges = 0;

w32::INT_PTR ComboProc(w32::HWND dialog, w32::UINT message, w32::WPARAM wParam, w32::LPARAM) {
  w32::HWND combo = w32::GetDlgItem(dialog, 3);
  switch (message) {
    case w32::WM_INITDIALOG: {
      const char* rows[] = {"Text", "Plan", "Picture"};
      const int values[] = {30, 10, 20};
      for (int i = 0; i < 3; ++i) {
        const w32::LRESULT row = w32::SendMessageA(combo, w32::CB_ADDSTRING, 0, reinterpret_cast<w32::LPARAM>(rows[i]));
        w32::SendMessageA(combo, w32::CB_SETITEMDATA, static_cast<w32::WPARAM>(row), values[i]);
      }
      w32::SendMessageA(combo, w32::CB_SETCURSEL, 1, 0);
      return 1;
    }
    case w32::WM_COMMAND:
      if (w32::LOWORD(wParam) == 3 && w32::HIWORD(wParam) == w32::CBN_SELCHANGE) ++gComboChanges;
      if (w32::LOWORD(wParam) == 1) {
        const w32::LRESULT row = w32::SendMessageA(combo, w32::CB_GETCURSEL, 0, 0);
        w32::EndDialog(dialog, row == w32::CB_ERR ? -1 : w32::SendMessageA(combo, w32::CB_GETITEMDATA, row, 0));
      }
      return 1;
    default: return 0;
  }
}

constexpr char kComboTemplate[] =
    "WDLG 801\n    style 0x80C80000\n    rect 0 0 160 80\n    title \"Kinds\"\n"
    "    control 1 button rect 100 60 50 14 \"OK\" style 0x50010001\n"
    "    control 2 edit rect 10 40 80 12 \"\" style 0x50800000\n"
    "    control 3 combobox rect 10 10 80 60 \"\" style 0x50200103\n";

std::vector<tb::ModalStep> gComboSteps;

// Plays the steps on the dialog up one at a time (the test rig's answers, without the rig of the
// program): a combo step clicks the box, and once its list has dropped, clicks the row in it.
size_t gComboNext = 0;

void PlayNextComboStep(void*);

tb::DialogPtr ComboDialog() {
  for (tb::WindowPtr w = tb::FrontWindow(); w != nullptr; w = tb::GetNextWindow(w)) {
    if (tb::IsDialog(w)) return w;
  }
  return nullptr;
}

void ClickDroppedRow(void* text) {
  tb::Rect r{};
  EXPECT_TRUE(w32::GetDroppedRowGlobalRect(*static_cast<const std::string*>(text), &r)) << "the list has dropped";
  tb::ScriptClick(Mid(r));
  tb::ScriptCall(PlayNextComboStep, nullptr);
}

void PlayNextComboStep(void*) {
  tb::DialogPtr d = ComboDialog();
  ASSERT_TRUE(d != nullptr);
  if (gComboNext >= gComboSteps.size()) {
    tb::ScriptType(13, 36);
    return;
  }
  const tb::ModalStep& s = gComboSteps[gComboNext++];
  tb::Rect r{};
  if (s.kind == tb::ModalStep::Kind::combo) {
    ASSERT_TRUE(tb::GetDialogItemGlobalRect(d, s.item, &r));
    tb::ScriptClick(tb::Point{static_cast<int16_t>((r.top + r.bottom) / 2), static_cast<int16_t>(r.left + 10)});
    tb::ScriptCall(ClickDroppedRow, const_cast<std::string*>(&s.text));
    return;
  }
  if (s.kind == tb::ModalStep::Kind::key) tb::ScriptType(s.charCode, 0);
  if (s.kind == tb::ModalStep::Kind::click) {
    ASSERT_TRUE(tb::GetDialogItemGlobalRect(d, s.item, &r));
    tb::ScriptClick(Mid(r));
  }
  tb::ScriptCall(PlayNextComboStep, nullptr);
}

void PlayCombo(void*) {
  tb::DialogPtr d = tb::FrontWindow();
  ASSERT_TRUE(tb::IsDialog(d));
  w32::HWND dialog = w32::GetWindowHWND(d);
  char text[256] = "";
  w32::SendMessageA(w32::GetDlgItem(dialog, 3), w32::CB_GETLBTEXT, 0, reinterpret_cast<w32::LPARAM>(text));
  EXPECT_STREQ(text, "Picture") << "the rows are sorted";
  EXPECT_EQ(w32::SendMessageA(w32::GetDlgItem(dialog, 3), w32::CB_GETCOUNT, 0, 0), 3);
  EXPECT_EQ(w32::SendMessageA(w32::GetDlgItem(dialog, 3), w32::CB_GETLBTEXT, 7, reinterpret_cast<w32::LPARAM>(text)),
            w32::CB_ERR);
  tb::Rect box{};
  ASSERT_TRUE(tb::GetDialogItemGlobalRect(d, 3, &box));
  EXPECT_LT(box.bottom - box.top, 30) << "the box is one line high";
  gComboNext = 0;
  PlayNextComboStep(nullptr);
}

TEST_F(DialogBoxes, AComboBoxIsChosenByClickOrByKeyboard) {
  Load(kComboTemplate);
  tb::Handle h = tb::Get1Resource(tb::FourCC("WDLG"), 801);
  ASSERT_NE(h, nullptr);
  const std::string bytes(*h, static_cast<size_t>(tb::GetHandleSize(h)));
  struct Case {
    const char* what;
    std::vector<tb::ModalStep> steps;
    w32::INT_PTR result;
    int changes;
  };
  const Case cases[] = {
      {"nothing done", {}, 10, 0},
      {"the row clicked", {tb::PickComboRow(3, "Text")}, 30, 1},
      {"the row shown clicked again", {tb::PickComboRow(3, "Plan")}, 10, 0},
      {"two choices one after the other", {tb::PickComboRow(3, "Text"), tb::PickComboRow(3, "Picture")}, 20, 2},
      // After a click the box has the keyboard: the arrows, End and Home, a letter.
      {"down arrow", {tb::PickComboRow(3, "Plan"), tb::PressModalKey(0x1F)}, 30, 1},
      {"up arrow past the first", {tb::PickComboRow(3, "Picture"), tb::PressModalKey(0x1E), tb::PressModalKey(0x1E)}, 20, 1},
      {"End then Home", {tb::PickComboRow(3, "Plan"), tb::PressModalKey(0x04), tb::PressModalKey(0x01)}, 20, 2},
      {"a letter", {tb::PickComboRow(3, "Plan"), tb::PressModalKey('t')}, 30, 1},
      // A click in the name field takes the keyboard back: the arrow and the letter are the field's.
      {"the field's keys", {tb::PickComboRow(3, "Plan"), tb::ClickItem(2), tb::PressModalKey('t'), tb::PressModalKey(0x1F)}, 10, 0},
  };
  for (const Case& c : cases) {
    gComboSteps = c.steps;
    gComboChanges = 0;
    tb::ScriptCall(PlayCombo, nullptr);
    EXPECT_EQ(w32::DialogBoxTemplateA(bytes.data(), bytes.size(), nullptr, ComboProc, 0, 801), c.result) << c.what;
    EXPECT_EQ(gComboChanges, c.changes) << c.what;
    EXPECT_EQ(tb::FrontWindow(), nullptr) << c.what;
    EXPECT_EQ(tb::GetMenuHandle(30000), nullptr) << "the rows' menu goes with the dialog: " << c.what;
  }
}

// ---- The dropped list ----

// Forty owner-drawn rows "Row 00" to "Row 39" whose values are their numbers, "Row 05" shown. The
// procedure writes down what it hears: "drop" with the number of list windows as wide as the box,
// "sel" with the row, "close"; OK ends with the row shown, Cancel (Escape reaching the dialog) with
// -2, the button 4 with -3. With gDropResize it sizes the list to that height at CBN_DROPDOWN; with
// gComboGiven it gives the box that height at the start.
std::string gDropLog;
int gDropResize = 0;
int gComboGiven = 0;
int gComboDraws = 0;

struct ListFind {
  w32::LONG width;
  int found;
  w32::HWND last;
};

w32::BOOL FindDropList(w32::HWND w, w32::LPARAM lParam) {
  auto* f = reinterpret_cast<ListFind*>(lParam);
  char name[32] = "";
  w32::RECT r{};
  if (w32::GetClassNameA(w, name, sizeof name) > 0 && std::strcmp(name, "ComboLBox") == 0 && w32::GetWindowRect(w, &r)) {
    ++f->found;
    if (r.right - r.left == f->width) f->last = w;
  }
  return 1;
}

ListFind FindDropLists(w32::HWND combo) {
  w32::RECT box{};
  w32::GetWindowRect(combo, &box);
  ListFind f{box.right - box.left, 0, nullptr};
  w32::EnumThreadWindows(w32::GetCurrentThreadId(), FindDropList, reinterpret_cast<w32::LPARAM>(&f));
  return f;
}

w32::INT_PTR DropProc(w32::HWND dialog, w32::UINT message, w32::WPARAM wParam, w32::LPARAM lParam) {
  w32::HWND combo = w32::GetDlgItem(dialog, 3);
  switch (message) {
    case w32::WM_INITDIALOG:
      for (int i = 0; i < 40; ++i) {
        char text[16];
        std::snprintf(text, sizeof text, "Row %02d", i);
        const w32::LRESULT row = w32::SendMessageA(combo, w32::CB_ADDSTRING, 0, reinterpret_cast<w32::LPARAM>(text));
        w32::SendMessageA(combo, w32::CB_SETITEMDATA, static_cast<w32::WPARAM>(row), i);
      }
      w32::SendMessageA(combo, w32::CB_SETCURSEL, 5, 0);
      if (gComboGiven > 0) w32::SetWindowPos(combo, nullptr, 0, 0, 120, gComboGiven, w32::SWP_NOMOVE | w32::SWP_NOZORDER);
      return 1;
    case w32::WM_DRAWITEM: {
      const auto* dis = reinterpret_cast<const w32::DRAWITEMSTRUCT*>(lParam);
      if (dis->CtlType == w32::ODT_COMBOBOX && dis->CtlID == 3 && dis->itemID < 40 && dis->itemData == dis->itemID &&
          dis->hDC != nullptr) {
        ++gComboDraws;
      }
      return 1;
    }
    case w32::WM_COMMAND:
      if (w32::LOWORD(wParam) == 3) {
        const w32::WORD code = w32::HIWORD(wParam);
        if (code == w32::CBN_DROPDOWN) {
          const ListFind f = FindDropLists(combo);
          gDropLog += "drop " + std::to_string(f.last != nullptr ? f.found : 0) + ";";
          if (gDropResize > 0 && f.last != nullptr) {
            w32::RECT r{};
            w32::GetWindowRect(f.last, &r);
            w32::SetWindowPos(f.last, nullptr, 0, 0, r.right - r.left, gDropResize, w32::SWP_NOMOVE | w32::SWP_NOZORDER);
          }
        }
        if (code == w32::CBN_SELCHANGE) {
          gDropLog += "sel " + std::to_string(w32::SendMessageA(combo, w32::CB_GETCURSEL, 0, 0)) + ";";
        }
        if (code == w32::CBN_CLOSEUP) gDropLog += "close;";
      }
      if (w32::LOWORD(wParam) == 1) w32::EndDialog(dialog, w32::SendMessageA(combo, w32::CB_GETCURSEL, 0, 0));
      if (w32::LOWORD(wParam) == 2) w32::EndDialog(dialog, -2);
      if (w32::LOWORD(wParam) == 4) w32::EndDialog(dialog, -3);
      return 1;
    default: return 0;
  }
}

constexpr char kDropTemplate[] =
    "WDLG 802\n    style 0x80C80000\n    rect 0 0 200 120\n    title \"Rows\"\n"
    "    control 1 button rect 140 100 50 14 \"OK\" style 0x50010001\n"
    "    control 4 button rect 140 80 50 14 \"Other\" style 0x50010000\n"
    "    control 3 combobox rect 10 10 120 80 \"\" style 0x50200113\n";

// What the case does once the list has dropped (after the press on the box, and its release when
// `release`), and what it saw of the list: its place against the box and its height.
enum class After { row7, escape, other, arrows, pageDown, end, dragTo8, stayOpen, altDown };
After gAfter = After::row7;
bool gRelease = true;
tb::Rect gBox{}, gList{};
int gListsUp = 0;
int gItemHeight = 0;

w32::HWND DropCombo() {
  tb::DialogPtr d = nullptr;
  for (tb::WindowPtr w = tb::FrontWindow(); w != nullptr; w = tb::GetNextWindow(w)) {
    if (tb::IsDialog(w)) d = w;
  }
  return d != nullptr ? w32::GetDlgItem(w32::GetWindowHWND(d), 3) : nullptr;
}

void ActOnDroppedList(void*) {
  w32::HWND combo = DropCombo();
  const ListFind f = FindDropLists(combo);
  gListsUp = f.found;
  w32::RECT r{};
  if (f.last != nullptr) w32::GetWindowRect(f.last, &r);
  gList = tb::Rect{static_cast<int16_t>(r.top), static_cast<int16_t>(r.left), static_cast<int16_t>(r.bottom),
                   static_cast<int16_t>(r.right)};
  gItemHeight = static_cast<int>(w32::SendMessageA(combo, w32::CB_GETITEMHEIGHT, 0, 0));
  tb::Rect row{};
  switch (gAfter) {
    case After::row7:
      EXPECT_TRUE(w32::GetDroppedRowGlobalRect("row 07", &row));
      tb::ScriptClick(Mid(row));
      break;
    case After::escape: tb::ScriptType(27, 53); break;
    case After::other: {
      tb::Rect other{};
      for (tb::WindowPtr w = tb::FrontWindow(); w != nullptr; w = tb::GetNextWindow(w)) {
        if (tb::IsDialog(w)) tb::GetDialogItemGlobalRect(w, 4, &other);
      }
      tb::ScriptClick(Mid(other));
      break;
    }
    case After::arrows:
      tb::ScriptType(0x1F, 125);
      tb::ScriptType(0x1F, 125);
      tb::ScriptType(0x1E, 126);
      tb::ScriptType(0x1F, 125);
      tb::ScriptType(13, 36);
      break;
    case After::pageDown: tb::ScriptPCKeyType(tb::PCKey::pageDown); tb::ScriptType(13, 36); break;
    case After::end: tb::ScriptPCKeyType(tb::PCKey::end); tb::ScriptType(13, 36); break;
    case After::dragTo8:
      EXPECT_TRUE(w32::GetDroppedRowGlobalRect("Row 08", &row));
      tb::ScriptMouseMove(Mid(row));
      tb::ScriptMouseUp();
      break;
    case After::altDown:
      // Closed, the box keeps the keyboard: Alt+Down drops the list again, and a row is taken in it.
      tb::ScriptType(27, 53);
      tb::ScriptPCKeyDown(tb::PCKey::leftAlt);
      tb::ScriptPCKeyType(tb::PCKey::down);
      tb::ScriptPCKeyUp(tb::PCKey::leftAlt);
      tb::ScriptCall(
          [](void*) {
            gListsUp = FindDropLists(DropCombo()).found;
            tb::ScriptType(0x1F, 125);
            tb::ScriptType(13, 36);
            tb::ScriptType(13, 36);
          },
          nullptr);
      return;
    case After::stayOpen:
      // Still up a while later; Escape then closes it, and Return is OK's.
      tb::ScriptWait(30);
      tb::ScriptCall(
          [](void*) {
            gListsUp = FindDropLists(DropCombo()).found;
            tb::ScriptType(27, 53);
            tb::ScriptType(13, 36);
          },
          nullptr);
      return;
  }
  // Then OK, by Return once the list has gone.
  tb::ScriptType(13, 36);
}

void PressCombo(void*) {
  tb::DialogPtr d = tb::FrontWindow();
  ASSERT_TRUE(tb::IsDialog(d));
  ASSERT_TRUE(tb::GetDialogItemGlobalRect(d, 3, &gBox));
  tb::ScriptMouseMove(tb::Point{static_cast<int16_t>((gBox.top + gBox.bottom) / 2), static_cast<int16_t>(gBox.left + 10)});
  tb::ScriptMouseDown();
  if (gRelease) tb::ScriptMouseUp();
  tb::ScriptCall(ActOnDroppedList, nullptr);
}

TEST_F(DialogBoxes, TheDroppedListIsAWindowUnderTheBoxThatChoosesOrClosesUnchanged) {
  Load(kDropTemplate);
  tb::Handle h = tb::Get1Resource(tb::FourCC("WDLG"), 802);
  ASSERT_NE(h, nullptr);
  const std::string bytes(*h, static_cast<size_t>(tb::GetHandleSize(h)));
  struct Case {
    const char* what;
    After after;
    bool release;
    w32::INT_PTR result;
    const char* log;
  };
  const Case cases[] = {
      {"a click on a row", After::row7, true, 7, "drop 1;sel 7;close;"},
      {"Escape", After::escape, true, 5, "drop 1;close;"},
      {"a click elsewhere reaches nothing", After::other, true, 5, "drop 1;close;"},
      {"the arrows move the highlight, Return takes it", After::arrows, true, 7, "drop 1;sel 7;close;"},
      {"End scrolls to the last row", After::end, true, 39, "drop 1;sel 39;close;"},
      {"the press that dropped it released on a row", After::dragTo8, false, 8, "drop 1;sel 8;close;"},
      {"released on the box it stays open", After::stayOpen, true, 5, "drop 1;close;"},
      {"Alt+Down drops it from the keyboard", After::altDown, true, 6, "drop 1;close;drop 1;sel 6;close;"},
  };
  for (const Case& c : cases) {
    gAfter = c.after;
    gRelease = c.release;
    gDropLog.clear();
    gComboDraws = 0;
    gListsUp = 0;
    tb::ScriptCall(PressCombo, nullptr);
    EXPECT_EQ(w32::DialogBoxTemplateA(bytes.data(), bytes.size(), nullptr, DropProc, 0, 802), c.result) << c.what;
    EXPECT_EQ(gDropLog, c.log) << c.what;
    EXPECT_EQ(gListsUp, 1) << "one list up while dropped: " << c.what;
    EXPECT_EQ(tb::FrontWindow(), nullptr) << "the list goes with the choice: " << c.what;
    EXPECT_GT(gComboDraws, 0) << "owner-drawn rows: " << c.what;
    // Under the box, as wide, and as high as the box's height leaves room for (whole rows and a border).
    EXPECT_EQ(gList.top, gBox.bottom) << c.what;
    EXPECT_EQ(gList.left, gBox.left) << c.what;
    EXPECT_EQ(gList.right, gBox.right) << c.what;
    ASSERT_GT(gItemHeight, 0);
    EXPECT_EQ((gList.bottom - gList.top - 2) % gItemHeight, 0) << c.what;
    EXPECT_LE(gList.bottom - gBox.top, tb::qd.screenBits.bounds.bottom) << c.what;
  }
}

TEST_F(DialogBoxes, TheDroppedListTakesTheHeightTheBoxWasGivenOrTheDialogSets) {
  Load(kDropTemplate);
  tb::Handle h = tb::Get1Resource(tb::FourCC("WDLG"), 802);
  ASSERT_NE(h, nullptr);
  const std::string bytes(*h, static_cast<size_t>(tb::GetHandleSize(h)));
  gAfter = After::pageDown;
  gRelease = true;
  auto run = [&](int given, int resize) {
    gComboGiven = given;
    gDropResize = resize;
    gDropLog.clear();
    tb::ScriptCall(PressCombo, nullptr);
    const w32::INT_PTR result = w32::DialogBoxTemplateA(bytes.data(), bytes.size(), nullptr, DropProc, 0, 802);
    gComboGiven = gDropResize = 0;
    return result;
  };
  // The template's height: the box with a list of whole rows under it.
  const w32::INT_PTR byTemplate = run(0, 0);
  const int templateRows = (gList.bottom - gList.top - 2) / gItemHeight;
  EXPECT_LT(gBox.bottom - gBox.top, 30) << "the box stays one line high";
  EXPECT_GE(templateRows, 2);
  EXPECT_EQ(byTemplate, 5 + templateRows - 1) << "Page Down moves by the rows shown less one";
  // A height given with SetWindowPos: the box keeps its line, the list takes the rest.
  const int given = (gBox.bottom - gBox.top) + 2 + 12 * gItemHeight;
  const w32::INT_PTR byGiven = run(given, 0);
  EXPECT_LT(gBox.bottom - gBox.top, 30) << "the box stays one line high";
  EXPECT_EQ(gList.bottom - gList.top, 12 * gItemHeight + 2);
  EXPECT_EQ(byGiven, 5 + 11);
  // The dialog sizes the list while it hears CBN_DROPDOWN: the list shows at that height.
  run(0, 4 * gItemHeight + 2);
  EXPECT_EQ(gList.bottom - gList.top, 4 * gItemHeight + 2) << gDropLog;
}

TEST_F(DialogBoxes, DamagedTemplatesGiveMinusOne) {
  // A sound template of one button, then the same cut short or with counts past its end.
  const std::string text =
      "WDLG 800\n    style 0x80C80000\n    rect 0 0 100 40\n    title \"T\"\n"
      "    control 1 button rect 10 10 40 14 \"OK\" style 0x50010001\n";
  Load(text);
  tb::Handle h = tb::Get1Resource(tb::FourCC("WDLG"), 800);
  ASSERT_NE(h, nullptr);
  const std::string good(*h, static_cast<size_t>(tb::GetHandleSize(h)));
  auto proc = [](w32::HWND d, w32::UINT m, w32::WPARAM, w32::LPARAM) -> w32::INT_PTR {
    if (m == w32::WM_INITDIALOG) w32::EndDialog(d, 7);
    return 1;
  };
  EXPECT_EQ(w32::DialogBoxParamA(nullptr, w32::MAKEINTRESOURCEA(800), nullptr, proc, 0), -1)
      << "the program's file has no template 800";
  struct Damage {
    const char* what;
    std::string bytes;
  };
  std::string manyControls = good;
  manyControls[8] = static_cast<char>(0xFF);  // control count
  std::string unterminated = good.substr(0, 26) + std::string(40, 'x');
  const Damage damages[] = {{"cut in the header", good.substr(0, 10)},
                            {"cut in a control", good.substr(0, good.size() - 6)},
                            {"count past the end", manyControls},
                            {"title without its end", unterminated}};
  EXPECT_EQ(w32::DialogBoxTemplateA(good.data(), good.size(), nullptr, proc, 0), 7) << "the sound template";
  for (const Damage& d : damages) {
    // An exact copy: a read past its end is a fault of the sanitizer build.
    std::vector<char> bytes(d.bytes.begin(), d.bytes.end());
    EXPECT_EQ(w32::DialogBoxTemplateA(bytes.data(), bytes.size(), nullptr, proc, 0), -1) << d.what;
  }
}

}  // namespace

}  // namespace dialog_boxes_test
