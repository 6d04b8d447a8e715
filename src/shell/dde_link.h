// The link server through which partner programs reach the program.
//
// The link is not built yet: starting the server succeeds (tests may set another result) and is
// recorded (see base/standin_calls.h).
#pragma once

#include <cstdint>

// 0 when the server runs.
int16_t InitLinkServer();
void SetLinkServerStartResult(int16_t result);
