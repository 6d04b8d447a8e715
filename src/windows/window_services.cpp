/*
 * Keeps the database's current window kind and reference, forwards the saving and loading of the
 * plan database globals, builds section titles, and records progress calls. The progress functions
 * draw nothing here: each appends an entry to one log, and a flag set by StartProgress and cleared
 * by StopProgress tells whether progress is running.
 */
#include "windows/window_services.h"

#include <cstdio>
#include <cstring>

#include "database/element_tables.h"
#include "database/plan_db.h"

namespace {

int16_t gDbWinKind = 0;
WinRef gDbWinRef = nullptr;
bool gProgressRunning = false;
std::vector<ProgressCallRec> gProgressLog;

// Arguments a call doesn't have are logged as 0. The log grows until ClearProgressLog empties it.
void Record(ProgressCall call, int32_t a = 0, int32_t b = 0, int32_t c = 0) {
  gProgressLog.push_back(ProgressCallRec{call, a, b, c});
}

}  // namespace

int16_t DbWinKind() { return gDbWinKind; }
void SetDbWinKind(int16_t kind) { gDbWinKind = kind; }

WinRef DbWinRef() { return gDbWinRef; }
void SetDbWinRef(WinRef window) { gDbWinRef = window; }

void StoreDbGlobals() { SavePlanDbGlobals(); }
void LoadDbGlobals() { LoadPlanDbGlobals(); }

// out must have room for 32 bytes. The id is copied bytewise because it sits at a byte offset in
// the record; a null cutPlane gives "Section 0".
void GetNamedWinTitle(const ElemHead* cutPlane, char* out) {
  if (out == nullptr) return;
  int16_t winId = 0;
  if (cutPlane != nullptr) std::memcpy(&winId, reinterpret_cast<const char*>(cutPlane) + kCutPlaneWinIdOffset, 2);
  std::snprintf(out, 32, "Section %d", static_cast<int>(winId));
}

void StartProgress(int16_t titleIndex, int32_t totalSteps, int32_t delayTicks) {
  gProgressRunning = true;
  Record(ProgressCall::kStart, titleIndex, totalSteps, delayTicks);
}
void BeginProgressSub(int16_t textIndex, int32_t steps) { Record(ProgressCall::kBeginSub, textIndex, steps); }
void EndProgressSub() { Record(ProgressCall::kEndSub); }
void NextProgressPhase(int16_t textIndex, int32_t steps) { Record(ProgressCall::kNextPhase, textIndex, steps); }
void StepProgress(int32_t value) { Record(ProgressCall::kStep, value); }
void StepProgressBy(int32_t steps) { Record(ProgressCall::kStepBy, steps); }
void SkipProgress(int32_t n) { Record(ProgressCall::kSkip, n); }
bool IsProgressRunning() { return gProgressRunning; }
void StopProgress() {
  gProgressRunning = false;
  Record(ProgressCall::kStop);
}
void ServeProgressWindow() { Record(ProgressCall::kServe); }

// This is the live log, not a copy, so references to its entries may go stale at the next progress
// call.
const std::vector<ProgressCallRec>& GetProgressLog() { return gProgressLog; }
void ClearProgressLog() {
  gProgressLog.clear();
  // Clearing also ends a running progress, without logging a stop.
  gProgressRunning = false;
}
