// The wall tool (tool 3): clicks in the floor plan become walls. The Info box's wall method chooses
// the input: 0 a single wall, 1 a chain of walls, 2 a rectangle of four walls, 3 a rotated rectangle,
// 4 a curved wall from its centre, 5 a curved wall through three points, 6 a circle of walls
// touching three points or edges, 7 a chain of straight and curved walls tangent to each other.
// With the tracing key down a click on an element makes walls along its outline instead.
//
// Every wall comes from the wall maker (tools/wall_make.h) with the tool's settings, Wall records or,
// while the Wall2 switch is on, Wall2 records. Each wall is stored and drawn as soon as its second
// point is given, so a chain cancelled after three walls keeps them. All walls of one input form one
// undo step and, for every method but the single wall, one automatic group (a group of a single
// wall is dropped again).
//
// In the Wall2 mode the walls of a chain or rectangle alternate their thickness pair: the 1st, 3rd
// ... wall runs from the begin to the end thickness, the 2nd, 4th ... the other way, so that joined
// walls meet with equal thicknesses. The settings hold their own pair again after the input.
#pragma once

#include <cstdint>

#include "geom/geom_types.h"

// The wall tool's routine: click is the first point; tracing tells that the tracing key was down.
void InputWall(Coord click, bool tracing);

// The curved methods (4 .. 7) from the click. A curved wall that ends where it begins is a full
// circle: it is made of two half-circle walls, grouped.
void InputWallArc(Coord click);

// One curved wall about centre from begin to end, turning counter-clockwise from begin; clockwise
// tells that the user drew it the other way (a Wall2 is then entered backwards) and turns a begin
// equal to the end's angle into a full turn. The new wall's index; 0 when begin and end coincide or
// the wall could not be made. Neither logged nor drawn.
int32_t MakeArcWall(Coord centre, Coord begin, Coord end, bool clockwise);

// The five corners of a rectangle (the first repeated at the end) put in counter-clockwise order:
// the opposite corner (corners[2]) is looked at in the frame of the rectangle's direction dir around
// the first corner; unless it lies up and to the right or down and to the left, the second and fourth
// corners change places.
void OrderWallRectCorners(Coord corners[5], Coord dir);

// Hands the wall tool's routine to the tool dispatcher.
void InstallWallTool();
