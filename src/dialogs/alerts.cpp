#include "dialogs/alerts.h"

#include <cstdio>
#include <cstring>

#include "base/string_lists.h"
#include "platform/toolbox/intl.h"
#include "platform/toolbox/resources.h"

namespace {
std::vector<AlertCall> gLog;
bool gSuppressed = false;
uint8_t gMessagesOff = 0;

// The text of string list listId item item, or of the 'STR ' resource item when listId is 0.
std::string ItemText(int16_t listId, int16_t item) {
  char buf[256];
  if (listId != 0) {
    GetIndStr(buf, listId, item);
    return buf;
  }
  tb::StringHandle s = tb::GetString(item);
  if (s == nullptr || *s == nullptr) {
    std::snprintf(buf, sizeof buf, "STR -%d\n", static_cast<int>(item));
    return buf;
  }
  tb::CopyPascalStringToC(*s, buf);
  return buf;
}
}  // namespace

void StopAlertInd(int16_t listId, int16_t item, const char* text, int16_t err, bool always) {
  bool shown = (always || !gSuppressed) && gMessagesOff == 0;
  if (!always && shown) gSuppressed = true;
  AlertCall call{listId, item, text != nullptr ? text : "", err, always, shown, 'S', ItemText(listId, item)};
  if (!call.text.empty()) call.message += "\n" + call.text;
  if (err != 0) call.message += " (" + std::to_string(err) + ")";
  gLog.push_back(call);
}

void CautionAlertText(const char* text) {
  std::string t = text != nullptr ? text : "";
  AlertCall call{0, 0, t, 0, true, gMessagesOff == 0, 'C', t};
  gLog.push_back(call);
}

void StopAlertText(const char* text) {
  std::string t = text != nullptr ? text : "";
  AlertCall call{0, 0, t, 0, true, gMessagesOff == 0, 'S', t};
  gLog.push_back(call);
}

uint8_t MessagesOff() { return gMessagesOff; }
void SetMessagesOff(bool off) { gMessagesOff = off ? 1 : 0; }

const std::vector<AlertCall>& GetAlertLog() { return gLog; }

void ClearAlertLog() {
  gLog.clear();
  gSuppressed = false;
}

void ResetAlertSuppression() { gSuppressed = false; }
