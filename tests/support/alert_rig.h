// The headless screen for code that shows alerts and modal dialogs: they come up on it, are answered
// by the backend (a test queues answers with tb::AnswerModal; a dialog with no answer left ends with
// item 2) and are recorded with their id, kind, ^0 to ^3 and the item that ended them.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/backend/headless.h"

// Starts the screen with the Window and Dialog Managers and clears the dialog layer's state (the
// alert-shown flag, alerts off, the background, the stack); StopAlertRig undoes it. Starting twice is
// harmless.
void StartAlertRig();
void StopAlertRig();
bool IsAlertRigRunning();

// The alerts and modal dialogs shown since the rig started (or ClearShownAlerts).
const std::vector<tb::ModalRecord>& ShownAlerts();
void ClearShownAlerts();
// The ^0 text of the last one shown, empty when none.
std::string LastAlertText();
// Item index of string list listId as the national texts hold it (empty when missing).
std::string ListItemText(int16_t listId, int16_t index);
// Clears the whole dialog layer (contexts, stack, bracket, filter, units, alert state, notifications)
// without touching the screen.
void ResetDialogLayer();
