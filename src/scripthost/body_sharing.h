// Repeated bodies of a stored binary model (M/store/bin_model.h) made to share the items of the body
// they repeat, before the model is appended to the current one.
#pragma once

#include <vector>

#include "M/store/bin_model.h"

// A repeat of the last body that shares nothing (equal polygons, polygon edges and edges, neither
// deleted) takes that body's ranges of those three arrays and status bit 0x2000, the body it repeats
// bit 0x1000; the repeat's own items are then removed (RemoveCountedItems) and the ranges of the
// later bodies moved down. The number of bodies that became repeats.
int32_t ShareRepeatedBodies(BinModelData* data);
// Removes the items of the three arrays whose entry in the masks is true and moves every body's ranges
// of those arrays down by the removed items before them. Masks of another length than their array
// change nothing.
void RemoveCountedItems(BinModelData* data, const std::vector<bool>& pgons, const std::vector<bool>& pedgs,
                        const std::vector<bool>& edges);
