// A dimension point's place in the copy of its dimension: the settings of linear dimensions change a
// dimension by copying it whole, and a selected point is then found again in the copy.
#pragma once

#include <cstdint>

// The point of the copy of point's dimension (the dimension's index map names the copy) at the place
// the point has in its own chain; 0 when the point, its dimension or the copy is not there, or when a
// chain ends first. Chains come from stored data: the walk stops after as many steps as the point
// table has records.
int32_t MapDimElemToCopy(int32_t point);
