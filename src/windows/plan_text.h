// The text of the plan's text window (kept in the plan file's section 270): the window shows and
// edits it, the plan file reads and writes it.
#pragma once

#include "platform/toolbox/types.h"

// Nil when there is none.
tb::Handle GetPlanText();
// Takes the handle (the one held before is disposed unless it is the same).
void SetPlanText(tb::Handle text);
