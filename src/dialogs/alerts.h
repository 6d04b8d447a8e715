// The program's alerts as the lower layers call them.
//
// For now the alerts show nothing: each call is recorded with its arguments, so that tests can check
// what would have been shown.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// Stop alert with the text of string list listId, item item, an optional extra text and an error
// code. Once an alert with always false has been shown, further alerts with always false are held
// back until ResetAlertSuppression.
void StopAlertInd(int16_t listId, int16_t item, const char* text, int16_t err, bool always);

struct AlertCall {
  int16_t listId;
  int16_t item;
  std::string text;  // the extra text, empty when none was given
  int16_t err;
  bool always;
  bool shown;  // false when the call was held back by the suppression
};

const std::vector<AlertCall>& GetAlertLog();
void ClearAlertLog();          // also resets the suppression
void ResetAlertSuppression();
