/*
 * Appends each call's arguments in call order to one file-local list, which grows until it is
 * cleared.
 */
#include "walls/wall_crossings.h"

namespace {
std::vector<WallCrossingCall> gCalls;
}

void FindWallCrossings(int32_t wallInd, int16_t mode) { gCalls.push_back(WallCrossingCall{wallInd, mode}); }

const std::vector<WallCrossingCall>& GetWallCrossingCalls() { return gCalls; }
void ClearWallCrossingCalls() { gCalls.clear(); }
