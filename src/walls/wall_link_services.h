// The wall geometry services that deleting and undoing call: the connection lists of Wall2s and the
// joining of wall nodes.
//
// Wall junctions are not built yet: the calls are recorded so that tests can check when they ran.
#pragma once

#include <cstdint>
#include <vector>

void UnlinkWall2(int32_t wall2);
void UpdWall2Links(int32_t wall2, int16_t from, int16_t a, int16_t b);
void JoinWallNodes(int32_t wall, int16_t a, int16_t b);

struct WallLinkCalls {
  std::vector<int32_t> unlinkWall2;
  std::vector<int32_t> updWall2Links;
  std::vector<int32_t> joinWallNodes;
};
const WallLinkCalls& GetWallLinkCalls();
void ResetWallLinkCalls();
