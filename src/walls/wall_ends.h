// Resolution of both ends of the loaded wall: where along face A and face B the outline's corner lies
// at each end, and which end lines are drawn. An end rests on another wall's face (T-end), is free,
// meets one other wall at its node, or meets several.
#pragma once

#include <cstdint>

#include "database/record_layouts.h"
#include "geom/geom_types.h"
#include "walls/wall_skins.h"

// Whether a T-link of the loaded wall to wall linkInd (a record copy whose nodes are in the Node
// table) is followed; a link that is not is cleared in the work copy.
using TLinkTest = bool (*)(int32_t linkInd, const Wall& linked);
// The outline's test: the linked wall is live, overlaps the loaded wall vertically and lies on a shown
// layer (any layer while exporting).
bool DrawnTLinkFollowed(int32_t linkInd, const Wall& linked);

// Sets the four face parameters and the partners of the loaded wall. The outputs receive the
// parameters of a T-end (begin on face A, end on face A, begin on face B, end on face B).
void ResolveWallEnds(double* tBegA, double* tEndA, double* tBegB, double* tEndB,
                     TLinkTest followed = DrawnTLinkFollowed);
// The loaded wall's begin (end) rests on the linked wall (a record copy): parameters of the crossings
// of its faces with the linked wall's face, or 0 (1) when the faces do not both cross it.
void TEndAtBegin(const Wall* linked, double* outA, double* outB);
void TEndAtEnd(const Wall* linked, double* outA, double* outB);
// The end line across the wall from face A's corner to face B's (one piece per skin with own pens).
void FreeEndCap(const Coord* pA, const Coord* pB);
// The end lines of a T-end; true when the end does not lie wholly on the linked face.
bool TEndLines(const Wall* linked, bool onA, double tA, double tB, double uA, double uB, Coord faceBeg,
               Coord faceEnd, bool atBegin);
// The end line p1-p2 without the stretches of skins that continue into the linked wall.
void EndLineSkipping(const Coord* p1, const Coord* p2, const SkinList* skins, int16_t pen);
