// The conversion of a plan into the current 3D model entry.
//
// The primitive conversion is not built yet: each conversion is recorded and runs the procedure the
// caller (a test) set, which may raise the user break as an interrupted conversion does.
#pragma once

#include <cstdint>
#include <vector>

// Converts the plan of the window into the current 3D model entry; sets the user-break flag when
// interrupted.
void ConvertPlanToModel(void* window, int16_t option);

struct PlanConversionCall {
  void* window;
  int16_t option;
};
const std::vector<PlanConversionCall>& GetPlanConversionLog();
using PlanConversionProc = void (*)(void* window, int16_t option);
void SetPlanConversionProc(PlanConversionProc proc);
void ResetPlanConversion();
