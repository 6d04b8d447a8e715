// The stop alerts of a start that cannot go on: an alert by its resource id, or the text of a 'STR '
// resource. Each is shown by the alert layer (dialogs/alerts.h) and its text also goes to standard
// error, so that a run without a screen still says why it ended.
#pragma once

#include <cstdint>

// The text of the alert's item list (its first static text; empty when there is none).
void GetAlertItemText(int16_t alertId, char* text, int32_t room);
void StopStartAlert(int16_t alertId);
// Stop alert with the text of 'STR ' resource strId.
void StopStartAlertStr(int16_t strId);
