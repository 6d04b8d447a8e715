// The key codes the application's start-up stores for the keys it watches while tracking (five
// 16-bit codes of the emulation's key table).
#pragma once

#include <cstdint>

constexpr int kAppKeyCodeCount = 5;

const int16_t* AppKeyCodes();
void SetAppKeyCodes(const int16_t codes[kAppKeyCodeCount]);
void ResetAppKeyCodes();  // the start-up values
