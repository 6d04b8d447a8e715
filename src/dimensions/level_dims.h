// The texts of level dimensions (LevDim: a level marker with its value and, for marker kinds 8 and
// 9, a separate sign text) and elevation dimensions (ElDim: a marker whose text shows the height of
// its point above the user origin), written in the units of the dimension standard and placed by the
// marker kind around the marker.
#pragma once

#include <cstdint>

// Rewrites the value text (and the sign text of marker kinds 8 and 9) of a level dimension, then
// places them. A kind 8 or 9 dimension without a sign text beeps and leaves its texts in place.
void UpdLevDimText(int32_t levDimInd);
// Places the value text and the sign text of a level dimension by its marker kind.
void PlaceLevDimNotes(int32_t levDimInd);
// Rewrites the height text of an elevation dimension: its point's height above the user origin.
void UpdElDimText(int32_t elDimInd);
// Places the height text of an elevation dimension by its marker kind; the text's angle stays.
void UpdElDimGeom(int32_t elDimInd);
