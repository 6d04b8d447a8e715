// The control whose help a point asks for: the first control of the dialog's order at the point that
// shows, is no group box, has an id below 3000 and is not a control 1 that is no button; the file
// dialogs' own labels 1088 and 1090 only when every label may have help. A help message without a
// help file beside the program shows nothing and is still taken.
#include <gtest/gtest.h>

#include <iterator>
#include <string>
#include <vector>

#include "dialogs/files/ctrl_help.h"
#include "platform/toolbox/dialogs.h"
#include "platform/win32/file_dialogs.h"
#include "platform/win32/host_windows.h"
#include "platform/win32/template_builder.h"
#include "platform/win32/win_help.h"

namespace ctrl_help_test {

namespace {

constexpr w32::DWORD kGroupBox = w32::kSysChild | 7, kCheckBox = w32::kSysChild | 3;

// Controls that overlap in pairs: the first of each pair is passed over, the second is found.
const w32::SysControl kControls[] = {
    {1, 0x82, w32::kSysChild, 10, 10, 40, 10, "not a button"},
    {2010, 0x82, w32::kSysChild, 10, 10, 40, 10, "under 1"},
    {2020, 0x80, kGroupBox, 60, 10, 100, 60, "Group"},
    {2021, 0x80, kCheckBox, 70, 25, 50, 10, "Inside"},
    {1090, 0x82, w32::kSysChild, 10, 30, 40, 10, "Name:"},
    {2030, 0x82, w32::kSysChild, 10, 30, 40, 10, "under 1090"},
    {2040, 0x82, w32::kSysChild, 10, 50, 40, 10, "hidden"},
    {2041, 0x82, w32::kSysChild, 10, 50, 40, 10, "under the hidden"},
    {3001, 0x80, w32::kSysChild, 10, 70, 40, 10, "3001"},
    {2050, 0x81, w32::kSysChild, 10, 90, 40, 12, ""},
};

struct Probe {
  int at;  // the control whose middle is the point
  bool anyLabel;
  int found;  // 0: none
};
std::vector<Probe> gProbes;
std::vector<int> gFound;
bool gTaken = false;

w32::POINT Middle(w32::HWND dialog, int id) {
  w32::RECT r{};
  w32::GetWindowRect(w32::GetDlgItem(dialog, id), &r);
  return w32::POINT{(r.left + r.right) / 2, (r.top + r.bottom) / 2};
}

w32::INT_PTR ProbeProc(w32::HWND dialog, w32::UINT message, w32::WPARAM, w32::LPARAM) {
  if (message != w32::WM_INITDIALOG) return 0;
  tb::HideDialogItem(w32::GetHWNDWindow(dialog), 2040);
  for (const Probe& p : gProbes) {
    const w32::POINT m = Middle(dialog, p.at);
    w32::HWND c = FindHelpCtrl(dialog, p.anyLabel ? AnyLabelHelp() : nullptr, m.x, m.y);
    gFound.push_back(c != nullptr ? w32::GetDlgCtrlID(c) : 0);
  }
  // The group box outside the check box: nothing else lies there.
  w32::RECT box{};
  w32::GetWindowRect(w32::GetDlgItem(dialog, 2020), &box);
  w32::HWND c = FindHelpCtrl(dialog, nullptr, box.right - 3, box.bottom - 3);
  gFound.push_back(c != nullptr ? w32::GetDlgCtrlID(c) : 0);
  // The test binary has no help file: a help request is taken and shows nothing, at once.
  const w32::POINT m = Middle(dialog, 2050);
  w32::HELPINFO info{sizeof(w32::HELPINFO), w32::HELPINFO_WINDOW, 2050, nullptr, 0, m};
  gTaken = HandleHelpMessage(dialog, nullptr, w32::WM_HELP, reinterpret_cast<w32::LPARAM>(&info)) &&
           HandleHelpMessage(dialog, nullptr, w32::WM_CONTEXTMENU, w32::MAKELPARAM(static_cast<int16_t>(m.x), static_cast<int16_t>(m.y))) &&
           !HandleHelpMessage(dialog, nullptr, w32::WM_COMMAND, 0) && w32::GetShownHelpText().empty();
  w32::EndDialog(dialog, 1);
  return 1;
}

TEST(CtrlHelp, TheControlUnderThePointIsChosenByTheHelpRules) {
  gProbes = {
      {1, false, 2010},     // control 1 that is no button is passed over
      {2021, false, 2021},  // a group box is passed over for the box inside it
      {1090, false, 2030},  // the file dialogs' name label has no help of its own
      {1090, true, 1090},   // ... unless every label may have help
      {2041, false, 2041},  // a hidden control is passed over
      {3001, false, 0},     // ids from 3000 on have no help
      {2050, false, 2050},
  };
  gFound.clear();
  gTaken = false;
  const std::string bytes = w32::BuildSysTemplate(kControls, static_cast<int>(std::size(kControls)), 200, 120);
  ASSERT_EQ(w32::DialogBoxTemplateA(bytes.data(), bytes.size(), nullptr, ProbeProc, 0), 1);
  ASSERT_EQ(gFound.size(), gProbes.size() + 1);
  for (size_t i = 0; i < gProbes.size(); ++i) {
    EXPECT_EQ(gFound[i], gProbes[i].found) << "at " << gProbes[i].at << (gProbes[i].anyLabel ? " (any label)" : "");
  }
  EXPECT_EQ(gFound.back(), 0) << "a group box alone gives no help";
  EXPECT_TRUE(gTaken);
}

}  // namespace

}  // namespace ctrl_help_test
