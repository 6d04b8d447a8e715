#include "views3d/name_prompts.h"

#include <algorithm>
#include <cstring>

#include "base/string_lists.h"
#include "dialogs/dialog_bracket.h"
#include "dialogs/dialog_context.h"
#include "dialogs/dialog_filter.h"
#include "dialogs/dialog_items.h"
#include "platform/toolbox/dialogs.h"
#include "platform/toolbox/quickdraw.h"

namespace {

constexpr int16_t kNamePromptDlg = 30302;
constexpr int16_t kNewPathDlg = 1204;
constexpr int16_t kTitleList = 1962;
constexpr int16_t kTitleItem = 3, kCopyItem = 7, kNameItem = 6;
// The longest name a new path keeps: the plan's camera-set list shows no more.
constexpr size_t kPathNameRoom = 25;
constexpr size_t kNameRoom = 32;

// The title's entry of list 1962: renaming 4, 5, 6 and new 7, 8, 9 for kinds 0, 11, 10; 0 for others.
int16_t TitleEntry(int16_t kind, bool renaming) {
  const int16_t base = renaming ? 4 : 7;
  switch (kind) {
    case 0: return base;
    case 11: return static_cast<int16_t>(base + 1);
    case 10: return static_cast<int16_t>(base + 2);
    default: return 0;
  }
}

// Runs the open dialog until OK or Cancel; on OK the name item's text, cut to 31 characters.
bool RunNameDialog(char* name) {
  int16_t hit = 0;
  do {
    tb::ModalDialog(GetDlgFilter(), &hit);
  } while (hit != 1 && hit != 2);
  if (hit == 1) {
    char text[256] = {};
    GetDItemText(kNameItem, text);
    const size_t n = std::min(std::strlen(text), kNameRoom - 1);
    std::memcpy(name, text, n);
    name[n] = '\0';
  }
  return hit == 1;
}

void SetName(const char* name) {
  char shown[kNameRoom] = {};
  std::strncpy(shown, name, kNameRoom - 1);
  SetDItemText(kNameItem, shown);
}

// Runs dialog id with the name in item 6 after setUp filled its other items; the port before is the
// port again afterwards. True on OK, with the name typed.
template <typename SetUp, typename OnOK>
bool RunNamePrompt(int16_t id, char* name, SetUp&& setUp, OnOK&& onOK) {
  tb::GrafPtr saved = nullptr;
  tb::GetPort(&saved);
  tb::DialogPtr dialog = OpenDlg(id, kPlaceStored);
  if (dialog == nullptr) {
    CloseDlg();
    return false;
  }
  tb::SetPort(dialog);
  setUp();
  SetName(name);
  ShowDlg();
  const bool ok = RunNameDialog(name);
  if (ok) onOK();
  CloseDlg();
  tb::SetPort(saved);
  return ok;
}

}  // namespace

bool NamePromptDlg(char* name, int16_t kind, bool renaming) {
  return RunNamePrompt(
      kNamePromptDlg, name,
      [&] {
        if (const int16_t entry = TitleEntry(kind, renaming); entry != 0) {
          char title[256] = {};
          if (GetIndStr(title, kTitleList, entry) && title[0] != '\0') SetDItemText(kTitleItem, title);
        }
      },
      [] {});
}

bool CamSetNameDlg(char* name, bool* copy) {
  tb::GrafPtr saved = nullptr;
  tb::GetPort(&saved);
  tb::DialogPtr dialog = OpenDlg(kNewPathDlg, kPlaceStored);
  if (dialog == nullptr) {
    CloseDlg();
    return false;
  }
  tb::SetPort(dialog);
  SetDItemValue(kCopyItem, false, copy != nullptr && *copy ? 1 : 0);
  SetName(name);
  ShowDlg();
  int16_t hit = 0;
  do {
    tb::ModalDialog(GetDlgFilter(), &hit);
  } while (hit != 1 && hit != 2);
  // The name and the copy choice come back after Cancel too; the caller makes nothing then.
  char text[256] = {};
  GetDItemText(kNameItem, text);
  const size_t n = std::min(std::strlen(text), kPathNameRoom);
  std::memcpy(name, text, n);
  name[n] = '\0';
  if (copy != nullptr) *copy = GetDItemValue(kCopyItem) > 0.5;
  CloseDlg();
  tb::SetPort(saved);
  return hit == 1;
}
