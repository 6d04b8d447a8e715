// The alerts that deleting and the updates across databases show: the question asked before cut
// planes with section windows are deleted, and the note alert after a stopped dimension update.
//
// The dialogs are not built yet: the answer to the question is what tests script (delete them, by
// default), and every alert is recorded.
#pragma once

#include <cstdint>
#include <vector>

// Stop alert 836: 1 keep the cut planes that have section windows, 2 delete them.
int16_t AskKeepSectCutPlanes();
void SetAskKeepSectCutPlanesAnswer(int16_t answer);
int32_t AskKeepSectCutPlanesCount();

// A note alert with the text of string resource id.
void NoteAlertStr(int16_t id, const unsigned char* str, bool forced);
const std::vector<int16_t>& NoteAlertStrLog();

void ResetDeleteAlerts();
