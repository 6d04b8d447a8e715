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

// Moves a level dimension with the edit transformation (its marker turns with a rotation or mirror,
// its texts move or are placed again); with refit and any other transformation its marker keeps its
// place relative to the box of its slab's polygon. Its offset from the slab's box centre is kept.
void XformLevDim(int32_t levDimInd, bool refit);
// The story update of level dimensions: each live level dimension of the story (kNoStory: every
// story; with slabStoryToo also those whose slab lies on it) takes its slab's level (without a slab
// once measured, its story's level), follows the slab when followRefs, and renews its text when the
// level changed or newTexts, or places it again for a drawing scale other than oldScale. With
// followRefs a level dimension whose slab is gone (-1) is dropped. Nothing in window kinds 21, 23, 24.
void UpdStoryLevDims(bool followRefs, bool newTexts, int32_t oldScale, int16_t story, bool slabStoryToo);
