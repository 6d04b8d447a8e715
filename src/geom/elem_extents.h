// The cached extents of elements and their elevations.
//
// Construction elements keep a 3D extent (Box3D) in their records, and rooms, fills and dimensions a
// plan Box; views, hit tests, redraw areas and the 3D model read these caches. Every edit that moves
// or reshapes such an element calls the matching writer here, and the whole-plan passes refresh all
// of them after a plan is opened or converted. Elevations count from the level of the element's
// story in the front view's story list.
//
// The writers for construction elements change the record passed and recompute its checksum without
// a new time stamp; the caller stores it. Rooms and objects given by index post the change through
// their field setters. Records that are not live keep their caches; slabs, single-plane roofs and
// fills must have their state byte exactly 1.
#pragma once

#include <cstdint>

#include "database/record_layouts.h"
#include "geom/geom_types.h"

// With filter: whether an element counts for an extent, that is lies on the current story on a layer
// that is not hidden (a layer without a record counts as shown). Without filter every element does.
bool IsExtentElemShown(const ElemHead& head, bool filter);
// Widen box by one element's outline (the record given, or record ind of its table), when it counts
// under the filter: a wall by its band (both faces, with the bulge of a curved wall), a Wall2 by its
// stored work outline or its band when it has none, a column by its veneer corners, an old roof by
// its points.
void AddWallExtent(const Wall* wall, int32_t ind, Box* box, bool filter);
void AddWall2Extent(const Wall2* wall2, int32_t ind, Box* box, bool filter);
void AddColuExtent(const Colu* colu, int32_t ind, Box* box, bool filter);
void AddOldRoofExtent(int32_t oldRoofInd, Box* box, bool filter);

// Elevations.
double GetWallBotElev(const Wall* wall);
double GetWall2BotElev(const Wall2* wall2);
double GetColuBotElev(const Colu* colu);
// The roof plane's elevation over (x, y); *sideOut (may be null) receives the cross product that
// tells on which side of the pivot line the point lies.
void GetNewRoofElev(const NewRoof* newRoof, double* zOut, double x, double y, double* sideOut);

// Cached extents of construction elements.
void UpdWallExtent(Wall* wall);
void UpdWall2Extent(Wall2* wall2);
void UpdColuExtent(Colu* colu);
void UpdCeilExtent(Ceil* ceil);
void UpdNewRoofExtent(NewRoof* newRoof);
void UpdOldRoofExtent(OldRoof* oldRoof);
// kind 3 Symb, 4 Light, 5 VirtSy, 6 Room. With rec the box goes into rec; with ind > 0 it is also
// set in the table through the field setter (which records the change). Without rec the table's
// record ind is used.
void UpdObjExtent(int32_t ind, void* rec, int16_t kind);
// The room's 3D extent and its plan box, into room (when given) and into the table (when roomInd
// lies in it).
void UpdRoomExtent(int32_t roomInd, Room* room);

// Plan boxes of drafting elements.
void UpdHatchBox(Hatch* hatch);
void UpdDimBox(int32_t dimInd);
void CalcDimBox(Dim* dim);
// The name the settings of dimensions use for CalcDimBox.
inline void CalcDimRecBox(Dim* dim) { CalcDimBox(dim); }
void UpdAngDimBox(AngDim* angDim);
void UpdRadDimBox(RadDim* radDim);

// By index, with the table (and the record heap) locked for the call.
void UpdWallExtentInd(int32_t wallInd);
void UpdWall2ExtentInd(int32_t wall2Ind);
void UpdHatchBoxInd(int32_t hatchInd);

// Whole plan.
void UpdAllExtents();
void UpdAllWallExtents();
void UpdAllColuExtents();
void UpdAllObjExtents(int16_t kind);
void UpdAllCeilExtents();
void UpdAllNewRoofExtents();
void UpdAllOldRoofExtents();
void UpdAllExtentsAndBoxes();
void UpdAllDimBoxes();

// Centres.
void GetPolyBoxCenter(const PolySubRec* poly, Coord* out);
void GetOldRoofCenter(int32_t oldRoofInd, Coord* out);
