// Context help in the Open dialog through the real program: File > Open, then
// - a click of the secondary button on the file name field shows the help file's text for that
//   field in a popup at the click, drawn over the dialog; Escape takes the popup away and the dialog
//   stays up (the key was the popup's);
// - the same click on the "Folder:" label, which has no help entry, shows nothing;
// - F1 with the keyboard in the file name field shows the field's text at the middle of the field; a
//   click takes it away.
// The help file is the one the build puts beside the program.
#include <gtest/gtest.h>

#include <string>

#include "dialogs/files/file_hooks.h"
#include "platform/backend/framebuffer.h"
#include "platform/backend/headless.h"
#include "platform/toolbox/dialogs.h"
#include "platform/toolbox/windows.h"
#include "platform/win32/file_dialogs.h"
#include "platform/win32/system_info.h"
#include "platform/win32/win_help.h"
#include "program/program_rig.h"

namespace ctrl_help_program_test {

namespace {

using e2e::Finding;
using e2e::Then;

constexpr int16_t kFileMenu = 129, kOpenItem = 2, kOpenDlg = 172;
constexpr uint8_t kF1Char = 0x10, kF1KeyCode = 0x7A;

tb::DialogPtr FrontDialog() {
  tb::WindowPtr w = tb::FrontWindow();
  return w != nullptr && tb::IsDialog(w) ? reinterpret_cast<tb::DialogPtr>(w) : nullptr;
}

tb::Point ItemMiddle(int16_t item) {
  tb::Rect r{};
  if (FrontDialog() == nullptr || !tb::GetDialogItemGlobalRect(FrontDialog(), item, &r)) return tb::Point{-1, -1};
  return tb::Point{static_cast<int16_t>((r.top + r.bottom) / 2), static_cast<int16_t>((r.left + r.right) / 2)};
}

// A click of the secondary button, as the SDL backend posts it.
void RightClickAt(tb::Point global) {
  tb::ScriptMouseMove(global);
  tb::ScriptRightDown();
  tb::ScriptRightUp();
}

// The share of the popup's pixels in the tip background colour (in percent), and whether any text
// pixel is there; -1 without a popup.
int InfoColourShare() {
  const tb::Rect r = w32::GetShownHelpRect();
  tb::PixMapHandle pm = tb::GetScreenPixMap();
  if (r.right <= r.left || r.bottom <= r.top || pm == nullptr) return -1;
  const w32::COLORREF bk = w32::GetSysColor(w32::COLOR_INFOBK);
  const tb::PixMap& m = **pm;
  int64_t same = 0, all = 0;
  for (int v = r.top; v < r.bottom; ++v) {
    for (int h = r.left; h < r.right; ++h) {
      const auto* px = reinterpret_cast<const uint8_t*>(m.baseAddr) + (v - m.bounds.top) * (m.rowBytes & tb::kRowBytesMask) +
                       (h - m.bounds.left) * 4;
      same += px[1] == (bk & 0xFF) && px[2] == ((bk >> 8) & 0xFF) && px[3] == ((bk >> 16) & 0xFF) ? 1 : 0;
      ++all;
    }
  }
  return static_cast<int>(same * 100 / all);
}

void NotePopup(const std::string& key) {
  Finding(key + " text", w32::GetShownHelpText());
  const tb::Rect r = w32::GetShownHelpRect();
  Finding(key + " top", r.top);
  Finding(key + " left", r.left);
  Finding(key + " colour share", InfoColourShare());
}

void AskForHelp() {
  tb::SetModalWaits(true);
  if (!e2e::ScriptMenuChoice(kFileMenu, kOpenItem)) Finding("no open item", "");
  e2e::WhenModalInFront(kOpenDlg, [] {
    const tb::Point field = ItemMiddle(w32::kCtlNameField);
    Finding("field v", field.v);
    Finding("field h", field.h);
    RightClickAt(field);
    // Runs while the popup waits for its key.
    Then([] {
      NotePopup("click");
      e2e::DumpScreen();
      e2e::PressKey(27);
      Then([] {
        Finding("after escape", w32::GetShownHelpText());
        Finding("dialog after escape", FrontDialog() != nullptr ? reinterpret_cast<tb::DialogPeek>(FrontDialog())->resID : 0);
        RightClickAt(ItemMiddle(kHookFolderLabel));
        e2e::Pause(10);
        Then([] {
          NotePopup("label");
          // The keyboard goes to the file name field (a click in it), then F1.
          e2e::ClickAt(ItemMiddle(w32::kCtlNameField));
          e2e::Pause(40);
          tb::ScriptType(kF1Char, kF1KeyCode);
          Then([] {
            NotePopup("f1");
            e2e::ClickAt(ItemMiddle(kHookFolderLabel));
            Then([] {
              Finding("after click", w32::GetShownHelpText());
              tb::SetModalWaits(false);
              if (!e2e::ClickModalItem(2)) return e2e::QuitByMenu();
              e2e::AfterModal(kOpenDlg, 0, [] { e2e::QuitByMenu(); });
            });
          });
        });
      });
    });
  });
}

class CtrlHelpProgram : public e2e::ProgramTest {};

TEST_F(CtrlHelpProgram, TheSecondaryButtonAndF1ShowTheControlsHelpText) {
  const e2e::RunResult r = Run(AskForHelp);
  EXPECT_TRUE(r.exited && r.exitStatus == 0) << r.Describe();
  const std::string fieldText =
      "File name: the name of the file to open. Type a name, a folder or a full path and click the button at the "
      "right to open it; a folder typed here is opened in the lists.";
  ASSERT_TRUE(r.Has("click text")) << r.Describe();
  EXPECT_EQ(r.Get("click text"), fieldText) << r.Describe();
  EXPECT_EQ(r.Int("click top"), r.Int("field v")) << "the popup at the click\n" << r.Describe();
  EXPECT_EQ(r.Int("click left"), r.Int("field h")) << r.Describe();
  EXPECT_GE(r.Int("click colour share"), 60) << "drawn in the tip colours\n" << r.Describe();
  EXPECT_LT(r.Int("click colour share"), 100) << "with its text\n" << r.Describe();
  EXPECT_EQ(r.Get("after escape"), "") << r.Describe();
  EXPECT_EQ(r.Int("dialog after escape"), kOpenDlg) << "the popup took the Escape key\n" << r.Describe();
  ASSERT_TRUE(r.Has("label text")) << r.Describe();
  EXPECT_EQ(r.Get("label text"), "") << "a control without a help entry shows nothing\n" << r.Describe();
  EXPECT_EQ(r.Int("label colour share"), -1) << r.Describe();
  ASSERT_TRUE(r.Has("f1 text")) << r.Describe();
  EXPECT_EQ(r.Get("f1 text"), fieldText) << "F1 gives the help of the control with the keyboard\n" << r.Describe();
  EXPECT_EQ(r.Int("f1 top"), r.Int("field v")) << "at the middle of the field\n" << r.Describe();
  EXPECT_EQ(r.Int("f1 left"), r.Int("field h")) << r.Describe();
  EXPECT_EQ(r.Get("after click"), "") << r.Describe();
}

}  // namespace

}  // namespace ctrl_help_program_test
