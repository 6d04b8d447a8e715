// The handlers of the four required Apple events: quit, open application, open documents and print
// documents.
//
// Opening and printing documents are not built yet: 'odoc' and 'pdoc' open the start-up document
// state as 'oapp' does.
#pragma once

#include <cstdint>

#include "platform/toolbox/apple_events.h"

// 0 when every required parameter of the event was read; -1708 when one was missed.
tb::OSErr CheckRequiredParams(const tb::AppleEvent* event);

tb::OSErr AEQuitAppHandler(const tb::AppleEvent* event, tb::AppleEvent* reply, int32_t refcon);
tb::OSErr AEOpenAppHandler(const tb::AppleEvent* event, tb::AppleEvent* reply, int32_t refcon);
tb::OSErr AEOpenDocsHandler(const tb::AppleEvent* event, tb::AppleEvent* reply, int32_t refcon);
tb::OSErr AEPrintDocsHandler(const tb::AppleEvent* event, tb::AppleEvent* reply, int32_t refcon);

// Installs the four handlers; the first error.
tb::OSErr InstallAppleEventHandlers();
