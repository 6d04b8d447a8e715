#include "dialogs/save_questions.h"

#include <cstdio>

#include "base/string_lists.h"
#include "dialogs/dialog_bracket.h"
#include "dialogs/dialog_context.h"
#include "dialogs/dialog_filter.h"
#include "dialogs/dialog_items.h"
#include "platform/toolbox/dialogs.h"
#include "windows/doc_titles.h"
#include "windows/window_list.h"
#include "windows/window_records.h"

namespace {

constexpr int kTextRoom = 256;

// The entry of string list 503 that asks about a window kind's document; 0 for the dialog's own text.
int16_t QuestionEntry(int16_t kind) {
  switch (kind) {
    case 20: case 22: return 1;
    case 50: return 2;
    case 44: return 5;
    case 52: return 6;
    case 30: return 7;
    case 43: return 8;
    case 53: return 9;
    case 54: return 10;
    case 55: return 11;
    case 56: return 14;
    default: return 0;
  }
}

bool AsksNothing(int16_t kind) {
  if (kind <= 15) return true;
  switch (kind) {
    case 21: case 23: case 24: case 27: case 28: case 31: case 51: case 57: return true;
    default: return (kind >= 35 && kind <= 42) || (kind >= 45 && kind <= 49);
  }
}

// Runs the question dialog until item 1, 2 or 3; question (may be nil) replaces item 5's text, with
// ^0 the document's name.
int16_t Ask(int16_t dialogId, tb::WindowPtr window, const char* question) {
  tb::DialogPtr dialog = OpenDlg(dialogId, kPlaceStored);
  if (dialog == nullptr) {
    CloseDlg();
    return 2;
  }
  if (window != nullptr) {
    char name[32] = "", title[32] = "";
    GetWinFileName(window, name, title);
    char text[kTextRoom], shown[kTextRoom];
    if (question != nullptr) snprintf(text, sizeof text, "%s", question);
    else GetDItemText(5, text);
    SubstParamText(text, title[0] != '\0' ? title : name, nullptr, nullptr, nullptr, shown);
    SetDItemText(5, shown);
  }
  ShowDlg();
  int16_t hit = 0;
  while (hit < 1 || hit > 3) {
    tb::ModalDialog(GetDlgFilter(), &hit);
    if (!tb::IsDialog(dialog)) break;
  }
  CloseDlg();
  return hit >= 1 && hit <= 3 ? hit : 2;
}

}  // namespace

int16_t AskSaveWinDlg(tb::WindowPtr window) {
  if (window == nullptr) return 3;
  const int16_t kind = GetWinKind(window);
  if (AsksNothing(kind) || !IsDocChanged(window)) return 3;
  char question[kTextRoom] = "";
  const int16_t entry = QuestionEntry(kind);
  if (entry > 0 && (!GetIndStr(question, 503, entry) || question[0] == '\0')) question[0] = '\0';
  return Ask(698, window, question[0] != '\0' ? question : nullptr);
}

int16_t AskSaveDocDlg(tb::WindowPtr window) { return Ask(700, window, nullptr); }

int16_t AskSaveMarkedPlanDlg() { return IsPlanWinMarked() ? Ask(701, nullptr, nullptr) : 3; }
