/*
 * Holds one text handle and owns it; storing the same handle again must not dispose it.
 */
#include "windows/plan_text.h"

#include "platform/toolbox/memory.h"

namespace {
tb::Handle gPlanText = nullptr;
}  // namespace

tb::Handle GetPlanText() { return gPlanText; }

void SetPlanText(tb::Handle text) {
  if (gPlanText != nullptr && gPlanText != text) tb::DisposeHandle(gPlanText);
  gPlanText = text;
}
