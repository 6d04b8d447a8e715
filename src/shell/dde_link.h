// The link server through which partner programs reach the program.
//
// The link is not built yet: starting the server succeeds (tests may set another result) and is
// recorded (see base/standin_calls.h).
#pragma once

#include <cstdint>

// 0 when the server runs.
int16_t InitLinkServer();
void SetLinkServerStartResult(int16_t result);
// The list of changes that partner programs announced while the program was in the background
// (the link does not receive any yet, so the list stays empty), and their reload by kind.
int32_t CountLinkChanges();
void ReloadChangedParts(int16_t kind);
