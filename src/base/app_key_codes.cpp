#include "base/app_key_codes.h"

#include <cstring>

namespace {

// Command, shift, option, control and caps lock in the emulation's key table.
constexpr int16_t kStartCodes[kAppKeyCodeCount] = {55, 56, 58, 59, 57};
int16_t gCodes[kAppKeyCodeCount] = {55, 56, 58, 59, 57};

}  // namespace

const int16_t* AppKeyCodes() { return gCodes; }
void SetAppKeyCodes(const int16_t codes[kAppKeyCodeCount]) { std::memcpy(gCodes, codes, sizeof gCodes); }
void ResetAppKeyCodes() { std::memcpy(gCodes, kStartCodes, sizeof gCodes); }
