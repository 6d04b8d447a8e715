/*
 * Holds one message in a static buffer, so a pointer fetched earlier shows each later change.
 */
#include "platform/emulation/status_line.h"

#include <cstdio>

namespace emu {

namespace {
char gMessage[256] = {};
}  // namespace

void SetDefStatusMessage(const char* text) { std::snprintf(gMessage, sizeof gMessage, "%s", text != nullptr ? text : ""); }

const char* GetDefStatusMessage() { return gMessage; }

}  // namespace emu
