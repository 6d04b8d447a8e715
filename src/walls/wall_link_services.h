// The wall geometry services that deleting and undoing call: the connection lists of Wall2s
// (walls/wall2_links.h) and the joining of wall nodes.
//
// Wall node joining is not built yet: its calls are recorded so that tests can check when they ran.
#pragma once

#include <cstdint>
#include <vector>

#include "walls/wall2_links.h"

void JoinWallNodes(int32_t wall, int16_t a, int16_t b);

struct WallLinkCalls {
  std::vector<int32_t> joinWallNodes;
};
const WallLinkCalls& GetWallLinkCalls();
void ResetWallLinkCalls();
