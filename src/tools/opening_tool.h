// The window tool (5), the door tool (6) and the library-part tools based on them: a click on a wall,
// on a wall end or on a window or door of a wall puts a new Wind or Door into a wall. The walls it may
// go into are collected (the clicked wall, and at a wall end the other walls meeting there); with
// several places to choose from the user points at the wall and the side, and, when the part asks for
// it, at the direction the opening faces. An opening that does not fit its wall is placed only when
// the user agrees. The new opening is linked into its wall's window or door chain, gets its automatic
// window dimension and label when those are on, and is recorded as one undo step.
#pragma once

#include <cstdint>

#include "database/record_layouts.h"
#include "geom/geom_types.h"

// The tool's routine: click is the (snapped) model point of the click, toolCode the current tool.
void InputWindDoor(Coord click, int16_t toolCode);

// With reset, clears the side-flip byte of the opening being placed (and stores it); without, tells
// whether that byte differs from what the library default asks (its settings word 2: flipped). False
// while no placement runs or for an opening kind other than door (1) and window (2).
bool IsSideFlipOff(bool reset);

// Ends the running placement. Not chosen: the opening leaves its wall and its record is freed.
// Chosen: the record is filled from the defaults again, labelled when openings are labelled
// automatically, turned towards point (the last point the user gave; the model origin when nobody
// was asked) and its centre shifted for the part's side sizes. *chosen is cleared when the opening
// has gone meanwhile.
void FinishOpening(bool asked, bool* chosen, const Coord* point);

// The centre shift of an opening placed by its edge: when the placement's mode is not the centre mode
// and the part's two side sizes a and b differ by 0.0001 or more, the centre moves by half of (b - a)
// when the two orientation bytes are equal, by half of (a - b) when they differ.
void ShiftOpeningCentre(Wind* rec);

// The window and door dimension settings switch the automatic dimension on with their seventh byte.
bool AutoWinDimOn(bool window);

// Hands the tool's routine to the tool dispatcher.
void InstallOpeningTool();
