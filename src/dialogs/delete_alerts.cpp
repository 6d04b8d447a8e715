/*
 * Answers the cut plane question from a preset variable, counts the calls and logs note ids in
 * call order, ignoring their text, until ResetDeleteAlerts starts over.
 */
#include "dialogs/delete_alerts.h"

namespace {
int16_t gAnswer = 2;
int32_t gAsked = 0;
std::vector<int16_t> gNotes;
}  // namespace

int16_t AskKeepSectCutPlanes() {
  ++gAsked;
  return gAnswer;
}
void SetAskKeepSectCutPlanesAnswer(int16_t answer) { gAnswer = answer; }
int32_t AskKeepSectCutPlanesCount() { return gAsked; }

void NoteAlertStr(int16_t id, const unsigned char*, bool) { gNotes.push_back(id); }
const std::vector<int16_t>& NoteAlertStrLog() { return gNotes; }

void ResetDeleteAlerts() {
  gAnswer = 2;
  gAsked = 0;
  gNotes.clear();
}
