#include "walls/wall_link_services.h"

namespace {
WallLinkCalls gCalls;
}

void UnlinkWall2(int32_t wall2) { gCalls.unlinkWall2.push_back(wall2); }
void UpdWall2Links(int32_t wall2, int16_t, int16_t, int16_t) { gCalls.updWall2Links.push_back(wall2); }
void JoinWallNodes(int32_t wall, int16_t, int16_t) { gCalls.joinWallNodes.push_back(wall); }
const WallLinkCalls& GetWallLinkCalls() { return gCalls; }
void ResetWallLinkCalls() { gCalls = WallLinkCalls{}; }
