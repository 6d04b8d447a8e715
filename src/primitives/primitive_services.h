// The element-primitive services that the database calls.
#pragma once

#include <cstdint>

#include "platform/toolbox/types.h"

// Checks the polygon of the POLY block memo (its owner's contour, arc and point counts) as a prism's
// polygon would be checked by the body builder: flattened into point lists, then the body builder's
// polygon check. A polygon the check refuses shows an alert with the check's problem text (item
// problem + 64 of string list 10028) and the name text in parentheses when given, and *error gets the
// problem code. 0, or -1111 when the polygon is refused or cannot be read.
int16_t CheckPolyMemo(int32_t contourCount, int32_t arcCount, int32_t pointCount, int32_t memo, const char* name,
                      int16_t* error);
// The record heap's check of a stored polygon (copies of its arrays, its heap index): the counts are
// those of the copies; *code gets the problem code (0 = no problem).
void CheckStoredPoly(tb::Handle points, tb::Handle contours, tb::Handle arcs, int32_t heapIndex,
                     int32_t flags, int16_t* code);
