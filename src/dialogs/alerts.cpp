#include "dialogs/alerts.h"

namespace {
std::vector<AlertCall> gLog;
bool gSuppressed = false;
}  // namespace

void StopAlertInd(int16_t listId, int16_t item, const char* text, int16_t err, bool always) {
  bool shown = always || !gSuppressed;
  if (!always && shown) gSuppressed = true;
  gLog.push_back(AlertCall{listId, item, text != nullptr ? text : "", err, always, shown});
}

const std::vector<AlertCall>& GetAlertLog() { return gLog; }

void ClearAlertLog() {
  gLog.clear();
  gSuppressed = false;
}

void ResetAlertSuppression() { gSuppressed = false; }
