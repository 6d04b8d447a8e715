// The wall geometry services that deleting and undoing call: the connection lists of Wall2s
// (walls/wall2_links.h) and the joining of wall nodes (walls/wall_node_join.h).
#pragma once

#include "walls/wall2_links.h"
#include "walls/wall_node_join.h"
