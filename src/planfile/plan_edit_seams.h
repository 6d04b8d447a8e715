// The clipboard commands of a plan-type window that the event loop calls. Not built yet: each call
// is recorded (base/standin_calls.h).
#pragma once

#include <cstdint>

// 5 cut, 6 copy, 8 clear, on the selection of a plan-type window.
void PlanEditCmd(int16_t code);
