// The program's alerts as the lower layers call them.
//
// The alert texts come from the string resources. The alerts are not drawn yet: each call is recorded
// with its arguments and the text it would show, so that tests can check what the user would see.
// While the messages-off flag is set the alerts stay silent (recorded as not shown).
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
  char kind = 'S';      // 'S' stop alert, 'C' caution alert
  std::string message;  // the text the alert shows
};

// Caution and stop alerts with a given text (not held back by the suppression of StopAlertInd).
void CautionAlertText(const char* text);
void StopAlertText(const char* text);

// The messages-off flag: while set, alerts and report messages stay silent.
uint8_t MessagesOff();
void SetMessagesOff(bool off);

const std::vector<AlertCall>& GetAlertLog();
void ClearAlertLog();          // also resets the suppression
void ResetAlertSuppression();
