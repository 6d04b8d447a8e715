#include "scripthost/model_build.h"

namespace {

int32_t gClears = 0;

}  // namespace

void ClearModelForBuild() { ++gClears; }
int32_t GetModelClearCount() { return gClears; }
void ResetModelClearCount() { gClears = 0; }
