// The handlers of the Apple events quit and open application. The handlers of the open-documents and
// print-documents events open plans and belong to the program's start (shell/app/doc_events.h).
#pragma once

#include <cstdint>

#include "platform/toolbox/apple_events.h"

// 0 when every required parameter of the event was read; -1708 when one was missed.
tb::OSErr CheckRequiredParams(const tb::AppleEvent* event);

tb::OSErr AEQuitAppHandler(const tb::AppleEvent* event, tb::AppleEvent* reply, int32_t refcon);
tb::OSErr AEOpenAppHandler(const tb::AppleEvent* event, tb::AppleEvent* reply, int32_t refcon);
// Installs the two handlers; the first error.
tb::OSErr InstallAppleEventHandlers();
