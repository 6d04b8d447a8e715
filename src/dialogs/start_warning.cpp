#include "dialogs/start_warning.h"

namespace {
std::vector<StartWarningCall> gCalls;
bool gQuit = false;
}  // namespace

bool ShowStartWarningDlg(bool fromMenu, int32_t flags) {
  gCalls.push_back(StartWarningCall{fromMenu, flags});
  return gQuit;
}

const std::vector<StartWarningCall>& GetStartWarningCalls() { return gCalls; }
void ClearStartWarningCalls() { gCalls.clear(); }
void SetStartWarningAnswer(bool quit) { gQuit = quit; }
