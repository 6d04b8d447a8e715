// Radial dimensions (RadDim): the radius of a circular edge, shown by a line from a point on the arc
// out along the radius to a knee, a leader from the knee in the text direction and a value Note
// ("R=" and the radius, say). The arc comes from the element the one reference names: the curved edge
// of a wall, slab, roof, linked wall or fill, an Arc element or a Circle element. The dimension keeps
// its place on the arc as an angle from the nearer end, so that it stays in place when the arc
// changes; the associative update replaces each changed dimension by a copy.
#pragma once

#include <cstdint>

#include "database/record_layouts.h"
#include "geom/elem_edge.h"

// The arc that the dimension's reference gives, counter-clockwise for an element edge (an Arc element
// keeps its own direction; a Circle runs from angle 0 to 2 pi); false when the reference names no
// live element of a supported kind or its edge is straight.
bool GetRadDimArc(const RadDim* d, ElemEdge* arc);
// Recomputes the point on the arc, the knee, the centre and the radius from the arc. keepRel keeps
// the stored offset along the arc (a mirror exchanges the end it counts from, or reflects the point on
// a circle); without it the offset is taken from the present point. False (and the reference made
// free) when the reference no longer gives an arc; true without change for a reference to no element.
bool RecalcRadDim(RadDim* d, bool keepRel);
// Keeps the offset within the arc (a point beyond either end goes to the middle) and counts it from
// the nearer end.
void NormRadDimPos(RadDim* d, const ElemEdge* arc);
// Places the leader and the value Note by the text position and direction, and stores both records.
void UpdRadDim(int32_t index);
// Rewrites the value Note: the given prefix, or the Note's own text up to its first digit (at most
// eight characters), followed by the radius in the radial format of the dimension standard.
void SetRadDimText(int32_t index, const char* prefix);
// Copies RadDim index with its Note; *newInd = index without undo logging (the caller updates in
// place), 0 when no slot could be had.
void DupRadDim(int32_t index, int32_t* newInd, bool remapRefs, bool newIds);
// The associative update of radial dimensions 1..count whose link flag is set.
void UpdRadDims(bool followRefs, bool makeCopies, int32_t count);
// The story update: every live radial dimension of the story (kNoStory: every story) follows its arc
// (followRefs) and renews its text (newTexts, or a changed radius) and leader (also for a drawing scale
// other than oldScale). A dimension whose arc is gone is dropped.
void UpdStoryRadDims(bool followRefs, bool newTexts, int32_t oldScale, int16_t story);
