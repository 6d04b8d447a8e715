// Use counts of the wall nodes.
#pragma once

#include <cstdint>

// For each of the two node indexes that lies in 1 .. the Node count: delta 1 adds one to the node's
// use count, delta -1 takes one away while it is above 0, other deltas leave it; with a story given
// the node's story is set to it; the node's checksum is recomputed without a time stamp.
void UpdNodesCheckSum(int32_t node1, int32_t node2, int16_t delta, const int16_t* story);
