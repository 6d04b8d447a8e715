// The clipboard commands of a plan-type window that the event loop calls: Clear deletes the
// selection; Cut and Copy need the clipboard, which is not built yet: those calls are recorded
// (base/standin_calls.h).
#pragma once

#include <cstdint>

// 5 cut, 6 copy, 8 clear, on the selection of a plan-type window.
void PlanEditCmd(int16_t code);
// Pastes the plan clipboard into the plan in front.
void PasteToPlan();
