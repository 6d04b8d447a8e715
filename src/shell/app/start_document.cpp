#include "shell/app/start_document.h"

#include "base/handle_utils.h"
#include "base/standin_calls.h"
#include "shell/app/app_main.h"

namespace {
constexpr int32_t kStartChoiceSize = 720;
tb::Handle gChoice = nullptr;
}  // namespace

bool NewStartChoiceRecord() {
  KillHandle(&gChoice);
  return NewHandleClearErr(&gChoice, kStartChoiceSize) == 0;
}

void DisposeStartChoiceRecord() { KillHandle(&gChoice); }
tb::Handle StartChoiceRecord() { return gChoice; }

void OpenStartDocument(int16_t kind, int16_t, const tb::FSSpec*) { RecordStandInCall("OpenStartDocument", kind); }

void UpdMenusAtStart() {
  RecordStandInCall("UpdMenusAtStart");
  SetStartupRunning(false);
}
