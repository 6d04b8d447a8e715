// The element blocks of the plan dump (WALL, COLUMN, SLAB, ROOF, OLDROOF and the library-part blocks
// DOOR, WINDOW, SYMBOL, LIGHT and ROOM), each with its lines in a fixed order, and the dump's
// primitive driver, which writes what the element converters send for walls, columns and roofs.
// Every line goes through the text layer of primitives/plan_dump.h.
#pragma once

#include <cstdint>

#include "database/record_layouts.h"
#include "geom/geom_types.h"
#include "platform/toolbox/types.h"
#include "primitives/prim_driver.h"

// The wall's block head and its defining lines (outline: the outline corners, 1-based); called by the
// wall outline on the dump target. DumpWallBody writes the body lines, the quantities and closes it.
void DumpWallHead(int32_t wallInd, const Coord* outline);
void DumpWallBody(int32_t wallInd);
void DumpColumn(int32_t index, const Colu& colu);
void DumpSlab(int32_t index, const Ceil& slab);
void DumpRoofHead(const NewRoof& roof);
void DumpRoofBody(const NewRoof& roof, int32_t index);
void DumpOldRoofHead(const OldRoof& roof);
void DumpOldRoofBody(const OldRoof& roof, int32_t index);
// The block of a library-part element: kind 1 door, 2 window, 3 object, 4 lamp, 6 room. Nothing
// without a parameter handle.
void DumpLibPartElem(int16_t kind, int32_t libInd, int32_t elemInd, tb::Handle params, Coord pos, double dirX,
                     double dirY);
// The same for an element whose parameters the dump fetches itself (the plan drawing's call on the
// dump target): its A and B sizes and its parameter records.
void DumpLibPartOfElem(int16_t kind, int32_t elemInd, int32_t libInd, Coord pos, double dirX, double dirY);

// The dump's driver table (slots 0 and 1 are the dump's begin and end).
PrimDriver MakePlanDumpDriver();
// The driver's arrays and the dump transformation: made empty (0, or -1111), and freed.
int16_t InitDumpArrays();
void FreeDumpArrays();
