// The clipboard commands of a plan-type window as the event loop and the Edit menu call them: Cut,
// Copy and Clear of the selection, Paste of the clipboard's plan data (planfile/clip_commands.h).
#pragma once

#include <cstdint>

// 5 cut, 6 copy, 8 clear, on the selection of a plan-type window.
void PlanEditCmd(int16_t code);
// Pastes the plan clipboard into the plan in front.
void PasteToPlan();
