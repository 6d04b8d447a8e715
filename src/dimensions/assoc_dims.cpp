#include "dimensions/assoc_dims.h"

namespace {
AssocDimCalls gCalls;
}

void UpdDimLinkFlags() { ++gCalls.linkFlags; }
void UpdAssocDims(int16_t, int16_t) { ++gCalls.assocDims; }

const AssocDimCalls& GetAssocDimCalls() { return gCalls; }
void ResetAssocDimCalls() { gCalls = AssocDimCalls{}; }
