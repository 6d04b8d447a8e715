#include "dialogs/save_questions.h"

#include <cstdio>

#include "base/string_lists.h"
#include "dialogs/dialog_bracket.h"
#include "dialogs/dialog_context.h"
#include "dialogs/dialog_filter.h"
#include "dialogs/dialog_items.h"
#include "platform/toolbox/dialogs.h"
#include "platform/toolbox/events.h"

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

// The common filter, and the command key with "D" for the button that does not save.
tb::Boolean QuestionFilter(tb::DialogPtr dialog, tb::EventRecord* event, int16_t* itemHit) {
  if ((event->what == tb::keyDown || event->what == tb::autoKey) && (event->modifiers & tb::cmdKey) != 0) {
    const auto c = static_cast<char>(event->message & tb::charCodeMask);
    if (c == 'd' || c == 'D') {
      *itemHit = 3;
      return tb::kTrue;
    }
  }
  return GetDlgFilter()(dialog, event, itemHit);
}

// Runs the question dialog until item 1, 2 or 3; question (may be nil) replaces item 5's text, with
// ^0 the document's name.
int16_t Ask(int16_t dialogId, const char* docName, const char* question) {
  tb::DialogPtr dialog = OpenDlg(dialogId, kPlaceStored);
  if (dialog == nullptr) {
    CloseDlg();
    return 2;
  }
  if (docName != nullptr) {
    char text[kTextRoom], shown[kTextRoom];
    if (question != nullptr) snprintf(text, sizeof text, "%s", question);
    else GetDItemText(5, text);
    SubstParamText(text, docName, nullptr, nullptr, nullptr, shown);
    SetDItemText(5, shown);
  }
  ShowDlg();
  int16_t hit = 0;
  while (hit < 1 || hit > 3) {
    tb::ModalDialog(QuestionFilter, &hit);
    if (!tb::IsDialog(dialog)) break;
  }
  CloseDlg();
  return hit >= 1 && hit <= 3 ? hit : 2;
}

}  // namespace

int16_t AskSaveWinDlg(int16_t kind, bool changed, const char* docName) {
  if (AsksNothing(kind) || !changed) return 3;
  char question[kTextRoom] = "";
  const int16_t entry = QuestionEntry(kind);
  if (entry > 0 && (!GetIndStr(question, 503, entry) || question[0] == '\0')) question[0] = '\0';
  return Ask(698, docName != nullptr ? docName : "", question[0] != '\0' ? question : nullptr);
}

int16_t AskSaveDocDlg(const char* docName) { return Ask(700, docName != nullptr ? docName : "", nullptr); }

int16_t AskSaveMarkedPlanDlg(bool planMarked) { return planMarked ? Ask(701, nullptr, nullptr) : 3; }
