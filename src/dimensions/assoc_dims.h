// The dimension services the database calls at the end of an undo step: refreshing which
// dimensions still hang on live elements, and rebuilding the detached associative ones.
//
// Dimensions are not built yet: the calls are counted so that tests can check when they ran.
#pragma once

#include <cstdint>

void UpdDimLinkFlags();
void UpdAssocDims(int16_t mode, int16_t option);

struct AssocDimCalls {
  int32_t linkFlags = 0;
  int32_t assocDims = 0;
};
const AssocDimCalls& GetAssocDimCalls();
void ResetAssocDimCalls();
