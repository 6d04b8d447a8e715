// The sections of the plan window's stored views: the quick views (314), the view sets (315) and the
// linked views (469; 470 in files that stored them before). Each is checked against its stated
// sizes before it is kept (windows/stored_views.h) and written back as it was read.
#pragma once

#include <cstdint>

#include "platform/toolbox/windows.h"

// Readers of a section body (its head read; the length as stated). 0, -1 for a body whose sizes do
// not add up, or the read error. View sets and linked views of the other byte order are stepped over
// (their layouts belong to windows not built yet); the quick views are swapped field by field.
int16_t ReadQuickViews(int16_t id, int32_t length);
int16_t ReadViewSets(int16_t id, int32_t length);
int16_t ReadLinkedViews(int16_t id, int32_t length);

// Writes the section of the kind kept (nothing when none) to PlanRefNum; the first failing code.
// The quick views from the plan window's view list when it has stored views, else the block kept.
int16_t WriteQuickViewsSect(tb::WindowPtr planWindow);
// After a plan is opened: the plan window's stored views are those of the block read (none without
// one); a block whose entries do not hold stays kept and is written back unchanged.
void ApplyPlanQuickViews(tb::WindowPtr planWindow);
int16_t WriteViewSetsSect();
int16_t WriteLinkedViewsSect();
