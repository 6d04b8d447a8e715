// The windows that belong to elements: a section marker's section window (kind 22), found by the
// window number the marker carries.
#pragma once

#include "database/record_layouts.h"
#include "platform/toolbox/windows.h"

// The section window of the marker among the windows owned by owner (any owner when null), its title
// refreshed from the marker's name; null when the marker has no open window.
tb::WindowPtr FindElemWin(const CutPlane* rec, tb::WindowPtr owner);
