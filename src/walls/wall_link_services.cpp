/*
 * Records the wall index of each JoinWallNodes call until reset; it joins nothing.
 */
#include "walls/wall_link_services.h"

namespace {
WallLinkCalls gCalls;
}

void JoinWallNodes(int32_t wall, int16_t, int16_t) { gCalls.joinWallNodes.push_back(wall); }
const WallLinkCalls& GetWallLinkCalls() { return gCalls; }
void ResetWallLinkCalls() { gCalls = WallLinkCalls{}; }
