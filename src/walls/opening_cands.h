// The walls a new window or door may go into. When an opening is placed by a click at or near a wall,
// the window/door tool collects candidate walls: the clicked wall and, when the click was at a wall
// end, the other walls that begin or end at that node and the wall that end rests on. For each
// candidate these routines compute where the click falls along the wall and append the entry to the
// placement's candidate list; the tool and the placement services take it from there.
#pragma once

#include <cstdint>

#include "tools/opening_place.h"

// Appends wall wallInd as a candidate for the placement's click point (its refPt). nodeInd is the
// node at which the candidate was found, 0 when the click was not at a wall end (or for the wall a
// T-end rests on). Nothing is added (false) without a placement, for a wall or node that is not in
// its table or not live, or when the list cannot grow; the candidates already there stay.
bool AddOpeningCandidate(int32_t wallInd, int32_t nodeInd, OpeningPlacement* place);

// Appends the candidates at the node of the first candidate: the wall that the first candidate's
// wall rests on at that node, then every other wall of its story that begins or ends there, in table
// order; walls without a pen and walls on a layer hidden or closed to walls are left out. The number
// of candidates appended; 0 when the first candidate was not found at a node.
int32_t AddNodeCandidates(OpeningPlacement* place);
