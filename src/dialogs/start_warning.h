// The start-up warning dialog (614): the optional parts of the installation that are missing, by
// their start flags.
//
// The dialog is not built yet: each call is recorded with its flags and answers false (the user went
// on).
#pragma once

#include <cstdint>
#include <vector>

// True when the user chose to quit (item 1).
bool ShowStartWarningDlg(bool fromMenu, int32_t flags);

struct StartWarningCall {
  bool fromMenu;
  int32_t flags;
};
const std::vector<StartWarningCall>& GetStartWarningCalls();
void ClearStartWarningCalls();
// The answer of the next calls (false: go on).
void SetStartWarningAnswer(bool quit);
