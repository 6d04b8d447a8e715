// Whether an element placed on one story shows on another (its show flags: all stories, one story
// up, one story down), and the view-box tests that let a drawer skip an element lying outside the
// visible model area (the top of the window's zoom history).
#pragma once

#include <cstdint>

#include "database/elem_head.h"
#include "geom/geom_types.h"

// kind 3 Symb, 4 Light, 5 VirtSy, 6 Room. An index outside 1..count gives false.
bool IsLibElemOnStory(int32_t index, int16_t kind, int16_t story);
bool IsCeilOnStory(int32_t index, int16_t story);
bool IsOldRoofOnStory(int32_t index, int16_t story);
bool IsNewRoofOnStory(int32_t index, int16_t story);
// By the element the label is attached to: walls and columns their story, doors and windows the story
// of their wall, library elements, slabs and roofs their own tests, others the label's own story.
bool IsLabelOnStory(int32_t labelIndex, int16_t story);

// True when the boxes do not overlap (touching edges count as overlap).
bool IsBoxOutside(const Box* a, const Box* b);
// The Symb record's cached box meets the box (touching counts).
bool IsSymbBoxInView(const ElemHead* symb, const Box* box);
// The box of a DimElem's point and the point of the last element of its chain, widened by d,
// overlaps the view strictly. The chain is followed at most the table's count of steps.
bool IsDimInView(int32_t dimElemIndex, double d);
bool IsLevDimOutOfView(int32_t levDimIndex);
bool IsElDimOutOfView(int32_t elDimIndex);
bool IsNoteInView(int32_t noteIndex);
bool IsCoordsInView(int32_t count, const Coord* coords);
