// The roof tool's methods 5 and 6: curved roofs made of flat roof planes without the roof plane
// generation. Method 5 covers an arc sector of a circle with the facets of a spherical dome; method
// 6 extrudes a profile, drawn as a chain of lines and arcs (or traced from an element), into one
// plane per profile segment. Neighbouring facets meet at half the angle between them.
#pragma once

#include <cstdint>

#include "geom/geom_types.h"

// 0, or -1 when cancelled or the rise is below 0.0001.
int16_t InputDomeRoof(Coord click);

// The facets of the dome over the arc sector from start to end about centre: sphere radius r, rise
// h, base height, rings per quarter circle and sectors per full turn (each within 1 and the dialog's
// maximum), the eave cut mode of the lowest facets. The number of facets made.
int32_t MakeDomeFacets(Coord centre, Coord start, Coord end, double r, double h, double baseHeight, int16_t rings,
                       int16_t sectors, int16_t eaveCut);

// 0 when every plane was made, -1 otherwise.
int16_t InputProfileRoof(Coord click);

// The planes of a profile of n points extruded from near (e1) to far (e2); profileStart is the
// profile point the extrusion starts from. 0, or -1111 when the profile was refused (beep, alert
// 1261) or a plane could not be made.
int16_t MakeProfileRoofPlanes(int32_t n, const Coord* points, Coord profileStart, Coord e2, Coord e1,
                              double baseHeight, int16_t eaveCut);

// The near extrusion point, the quadrilateral's rubber band following it. True when a point other
// than the profile start was entered.
bool InputProfileDirection(Coord profileStart, Coord profileEnd, Coord* e1);
