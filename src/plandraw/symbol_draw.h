// Drawing of library-part symbols: doors and windows (from their wall's drawing), objects, lamps,
// virtual symbols and room stamps, placed by the element's position, rotation, mirroring and size;
// the element drawers of objects, lamps, virtual symbols and rooms; the hotspots and the placed box
// corners of a symbol.
//
// A symbol is the 2D symbol data of plandraw/symbol_data.h: a copy of the part's stored symbol, what
// the part's 2D script draws for the instance, or a virtual symbol's image from the record heap.
//
// Element kinds (LibElemKind): 1 door, 2 window, 3 object, 4 lamp, 5 virtual symbol, 6 room. The pen
// handed to the record drawing is the element's pen when its pen-use byte is set and the negated pen
// when it is 0: a positive pen draws every record in that pen and width, a negative one lets each
// record use its own.
#pragma once

#include <cstdint>

#include "geom/geom_types.h"
#include "geom/transformations.h"
#include "platform/toolbox/quickdraw_types.h"
#include "platform/toolbox/types.h"
#include "windows/snap_grid.h"

enum LibElemKind : int16_t {
  kLibElemDoor = 1,
  kLibElemWind = 2,
  kLibElemSymb = 3,
  kLibElemLight = 4,
  kLibElemVirtSy = 5,
  kLibElemRoom = 6,
};
// The snap item kind of a placed symbol of the kind (0 for other kinds).
uint8_t LibElemSnapKind(int16_t kind);

// The symbol of a placed element and its placement. wallInd outside the wall table makes a door or
// window take its own wall. True when a transform was built and a symbol obtained; a parametric part
// whose script may not run (mayRunScript clear) gives true without a symbol. Each out may be null
// but symbolOut, whose handle the caller disposes.
bool GetLibElemSymbol(int16_t kind, int32_t ind, int32_t wallInd, Transf* transfOut, int32_t* libIndOut,
                      int16_t* layerOut, int16_t* penOut, uint8_t* boxSnapsOut, tb::Handle* symbolOut,
                      bool mayRunScript);

// Where the element's symbol is placed: its part, its placement point and angle in the plan (a door
// or window along its wall, wallInd 0 or not its wall: the wall it is chained into). False for an
// index outside the table or an opening without its wall.
bool GetLibElemPlace(int16_t kind, int32_t ind, int32_t wallInd, int32_t* libIndOut, Coord* posOut, double* angleOut);

// Draws the symbol of one element to the current target, or with collect set only puts its hotspots
// into the handle (model Coords; countOut their number, secondOut the number of box points put
// first). boxSnaps asks for the symbol box's points as snap points (as does the part). A DXF/DWG
// export inserts the element's block instead where the export made one (and, when its attributes
// follow, draws the symbol's texts again and ends them); an element without a block is drawn.
void DrwLibPartSymbol(int16_t kind, int32_t ind, int32_t wallInd, int16_t collect, int16_t boxSnaps,
                      int32_t* countOut, int32_t* secondOut, tb::Handle hotspots);

// The hotspots of a symbol under the transform (untransformed on target 6), appended to points as
// Coords: with boxFirst and a kind 3..6 the five box points first; then the hotspot records (at most
// the header's count); without hotspots kinds 3..6 get the box points, others the placement point.
void GetLibElemHotspots(tb::Handle symbol, const Transf* transf, int16_t kind, int32_t* countOut,
                        int32_t* secondOut, tb::Handle points, bool boxFirst);

// The four model corners of the placed symbol box: (xMin, yMin), (xMax, yMin), (xMax, yMax),
// (xMin, yMax). With useCached and a rotation within 0.0001 of a right angle, the cached box.
bool GetLibElemCorners(int32_t ind, const void* rec, int16_t kind, bool useCached, Coord corners[4]);

// Draws the records of a symbol: its fills first, then hotspots (as snap points while recording),
// lines, arcs, texts, splines and pictures. usePenWidths takes a positive pen's pixel width for every
// record; boxSnapsFirst registers the box points before the records, otherwise they follow when no
// hotspot was met (objects, lamps, virtual symbols and room stamps only). flag 1 draws the texts
// alone, 0 everything.
void DrwSymbolRecs(tb::GrafPtr port, tb::Handle symbol, const Transf* transf, SnapRef ref, int16_t pen,
                   int16_t layer, bool usePenWidths, bool boxSnapsFirst, int16_t kind, int16_t flag);
// The count of symbol arcs the drawer could not draw (a radius that is negative or not a number
// after the placement): counted only while it is 0 or more, -1 (the start) counts nothing. The
// library catalogue sets it to 0 before each part it places and to -1 when it ends.
void SetSymbolArcErrors(int32_t count);
int32_t SymbolArcErrors();
// A symbol untransformed in its own pens.
void DrwSymbolPlain(tb::Handle symbol, tb::GrafPtr port);
// The 10-pixel oval at the transform's origin that marks a missing part (opcode 53 while recording).
void DrwMissingPartMark(int16_t pen, const Transf* transf, int32_t key);

// Element drawers: objects, lamps and virtual symbols (kind 3, 4, 5), and rooms (their polygon fill
// and their stamp, each when asked).
void DrwSymb(int32_t ind, int16_t kind);
void DrwSymbCallback(int32_t ind);
void DrwLightCallback(int32_t ind);
void DrwRoom(int32_t room, int16_t drawPolygon, int16_t drawStamp);
// The placed box rectangle of an object, lamp or room stamp (kind 3, 4, 6) in the element's pen
// (miniatures).
void DrwLibElemFrame(int32_t ind, const void* rec, int16_t kind);
// Enters the object, lamp, virtual symbol and room drawers in the drawer table.
void InstallSymbolDrawers();
