// The picture a saved plan carries for the Open dialogs' previews (the window image section): the
// plan window's QuickViews preview of its current story when the user made one, otherwise the plan as
// it stands now, its whole extent drawn into a 128 x 128 bitmap picture (none for an empty plan).
#pragma once

#include <cstdint>

#include "platform/toolbox/types.h"
#include "platform/toolbox/windows.h"

constexpr int16_t kPlanPreviewSize = 128;

// A new picture (the caller disposes of it); nil for an empty plan or when none can be made.
tb::Handle MakePlanFilePreview(tb::WindowPtr planWindow, int16_t story);
