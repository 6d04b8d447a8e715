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

// Copies a level dimension with its value and sign Notes into new records; *copyInd = levDimInd
// while undo logging is off (the caller updates in place), 0 when no record could be had. remapRefs
// points the copy at the copy of its slab (the piece holding the marker when the slab was split);
// newIds gives the copies new unique ids. The copy's link flag is clear.
void DupLevDim(int32_t levDimInd, int32_t* copyInd, bool remapRefs, bool newIds);
// The associative update of level dimensions: each flagged one is replaced by a copy that takes its
// slab's level (followRefs or elevated) or moves with the edit transformation (without followRefs).
void UpdAssocLevDims(bool followRefs, bool elevated);
// The copy and move passes of the editing commands for the flagged level dimensions up to count:
// copies that measure the copies of their slabs (copy commands), moved dimensions (dimension-only
// moves) and moved copies (dimension-only copies). elevOffset is the copy command's change of
// elevation: when it is not zero a copy on a slab takes the slab's level.
void CopyMarkedLevDims(int32_t count, double elevOffset);
void MoveSelectedLevDims();
void CopySelectedLevDims(int32_t count);
