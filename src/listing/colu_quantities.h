// The quantities of a column for the listings: the surfaces and volumes of its core and of its veneer
// (the layer of constant thickness around the core). A column cut by gables is measured as the prism
// that remains below its cutting planes.
#pragma once

#include <cstdint>
#include <vector>

#include "database/record_layouts.h"

// A vertex of a column prism: its plan point in the column's frame (origin at the column's centre and
// bottom, x along its direction) and the heights of its top and bottom.
struct ColuPrismVertex {
  double x, y, top, bottom;
};
// Vertical prisms, each a closed cycle of vertices.
using ColuPrismSet = std::vector<std::vector<ColuPrismVertex>>;

// Nothing unless every output is given.
void CalcColuQty(const Colu* colu, double* coreSurface, double* coreVolume, double* veneerSurface,
                 double* veneerVolume);
// Keeps the part of every prism where a x + b y + c z <= d. False (the set left empty) when a prism
// would keep fewer than 3 vertices.
bool CutColuPrism(ColuPrismSet* set, double a, double b, double c, double d);
// The surface of the prisms' faces lying on the outer faces of a width x depth box centred at the
// origin, and the prisms' volume.
void CalcColuPrismQty(const ColuPrismSet& set, double* surface, double* volume, double width, double depth);
