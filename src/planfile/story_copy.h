// Copying the elements of chosen kinds from one story onto another story of the same plan (the
// story settings' Paste): the story's elements are extracted into a database of their own, with
// what they need, and appended to the plan with the story offset, as new elements with new unique
// ids in one undo step.
#pragma once

#include <cstdint>

#include "base/tools_typesets.h"

// Selects (CurSelFlags) the live elements of the story whose kinds are in kinds, among the types a
// story copy takes (no openings, labels, dimension points or texts, cut planes, cameras, virtual
// symbols, gables, groups or nodes of their own: those come with their owners), with the other
// members of their groups; with the label kind, the story's free labels and the labels of selected
// elements too.
void MarkStoryElems(int16_t story, const TypeSet& kinds);

// Copies the elements of fromStory whose kinds are in kinds onto toStory. Openings come with their
// walls, labels only with the label kind (otherwise the copies lose their label links); linear
// dimensions or fills in the set update the dimensions of toStory afterwards. 1 when the copies were
// added, 0 otherwise (the plan then as it was).
int16_t CopyPlan(int16_t toStory, int16_t fromStory, const TypeSet& kinds);
