// The clipboard commands of a plan-type window as the event loop, the Delete key and the Edit menu
// call them: Cut, Copy and Clear of the selection, Paste of the clipboard's plan data. The program
// fills the procedures at start-up with the clipboard commands (planfile/clip_commands.h); while none
// is set a call does nothing.
#pragma once

#include <cstdint>

struct PlanEditSeams {
  void (*cutCopyClear)(int16_t code);
  void (*pasteClipboard)();
};
void SetPlanEditSeams(const PlanEditSeams& seams);

// 5 cut, 6 copy, 8 clear, on the selection of a plan-type window.
void PlanEditCmd(int16_t code);
// Pastes the plan clipboard into the plan in front.
void PasteToPlan();
