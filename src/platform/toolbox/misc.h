// OS utilities: the tick clock, beeps and delays.
//
// TickCount is a monotonic count of sixtieths of a second; callers compare ticks as unsigned 32-bit
// differences so that a wrap of the counter does no harm. Tests switch to a virtual clock that only
// moves when they advance it.
#pragma once

#include "platform/toolbox/types.h"

namespace tb {

uint32_t TickCount();
void Delay(int32_t numTicks, uint32_t* finalTicks);
void SysBeep(int16_t duration);

// The layer's own controls.
void SetVirtualTicks(bool on, uint32_t start = 0);  // on: TickCount only moves by AdvanceTicks
void AdvanceTicks(uint32_t ticks);
bool IsVirtualTicks();
int32_t GetSysBeepCount();
void ResetSysBeepCount();

}  // namespace tb
