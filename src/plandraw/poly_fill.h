// Areas bounded by a polygon with holes and arc edges (fills, rooms, cut fills of walls, columns and
// library-part symbols): drawn for the current draw target as a bitmap pattern or a vector hatch,
// with their contour, recorded as one region record of the display list, registered in the snap
// grid, and handed to the exchange and script writers. Also the polygon services this needs: arcs
// turned into points, holes bridged into one contour, the nearest point of a segment, the hatch
// density test and the unit of hatch spacings for the output at hand.
//
// Polygons are 1-based Coord arrays (entry 0 unused) whose contours repeat their first point, with
// contour ends (entry 0 is 0) and arc edges keyed by their begin index (database/heap_blocks.h).
#pragma once

#include <cstdint>

#include "database/record_layouts.h"
#include "geom/geom_types.h"
#include "platform/toolbox/types.h"

// The fill part of an element, as DrwPolyFill reads it.
struct FillDesc {
  int32_t poly;           // record-heap index of the POLY block (0: none)
  uint8_t contourPen;     // 0: no contour
  uint8_t fillPen;        // 0: no fill; 101: the colour of the program pen 101
  int16_t contourLType;
  int16_t fillInd;        // 255 50% gray, 256 black, else a fill attribute
  int32_t nPoints;
  int32_t nContours;
  int32_t nArcs;
};
// The polygon sub-record read as a fill: pen byte the contour pen, second pen byte the fill pen, the
// int16 at 6 the contour line type, fill at 8.
FillDesc FillDescOf(const PolySubRec& sub);

constexpr int16_t kFillGray = 255;
constexpr int16_t kFillBlack = 256;
constexpr int16_t kSolidFillingInd = 254;
constexpr uint8_t kRGBFillPen = 101;

// Caller kinds (selection item kinds) and the region opcode each records.
constexpr uint8_t kFillKindWall = 3;
constexpr uint8_t kFillKindSymbol = 10;
constexpr uint8_t kFillKindFill = 22;
constexpr uint8_t kFillKindRoom = 47;
constexpr uint8_t kFillKindColumn = 52;
constexpr uint8_t kFillKindWall2 = 56;
uint8_t FillRegionOpcode(uint8_t kind);
// The list of the kind's region records: rooms in gRoomDispList, fills in gFillDispList, the cut fills
// in gMainDispList.
struct DispList;
DispList& FillRegionList(uint8_t kind);

// The display options of fills (set by the display-options dialog).
struct FillDisplayOptions {
  int16_t fillDisplay = 3;     // 2 fills as bitmap patterns, 3 as vector hatches
  uint8_t cutFillMode = 3;     // the same for cut fills of construction elements; 1 leaves column fills out
  uint8_t orientLine = 0;      // show the hatch orientation line
  uint8_t transparentHatch = 0;// vector hatches get no opaque background
};
FillDisplayOptions& GetFillDisplayOptions();
void ResetFillDisplayOptions();

struct PolyFillArgs {
  int32_t elemIndex = 0;          // 0: none (nothing recorded)
  uint8_t kind = kFillKindFill;
  const Coord* hatchOrigin = nullptr;
  double hatchAngle = 0.0;
  bool noOrientLine = false;
  bool noOrientLine2 = false;
  bool constrFill = false;        // a construction element's cut fill
  int16_t contourWidth = 1;       // pixels
  int16_t fillWidth = 1;
  bool invalidate = false;        // only invalidate the area (nothing drawn)
  bool exportFlag = false;        // the DXF/DWG element bracket ends after the hatch
};
// Disposes the pixel-segment and region handles fills keep from fill to fill within a redraw (the
// pen table's scope calls it when the redraw ends).
void DropKeptFillSegs();

// Draws the area as the Part's steps say for the current target and mode flags.
void DrwPolyFill(const FillDesc& desc, const Coord* coords, const int32_t* ends, const PolyArc* arcs,
                 const PolyFillArgs& args);

// Appends n points to a handle of *count points (1-based use is the caller's), growing it by at least
// max(n, 10) points when it is full. A memory error leaves handle and count unchanged.
tb::OSErr AppendCoords(tb::Handle* coords, int32_t* count, const Coord* pts, int32_t n);

// The polygon without arcs: each contour's first point, then every edge's end point, an arc edge as
// the points of the arc (at the screen's metres per pixel) without its first. With startDummy a point
// (0, 0) comes first (the result is 1-based, its ends' entry 0 is 0); with separators (1.1e25, 0)
// follows every contour. nContours 0 takes them all. False (nothing allocated) on a memory failure or
// contour ends, arcs or counts that do not fit the polygon.
bool FlattenPolyArcs(const FillDesc& desc, int32_t nContours, bool startDummy, bool separators, const Coord* coords,
                     const int32_t* ends, const PolyArc* arcs, tb::Handle* outCoords, int32_t* outCount,
                     tb::Handle* outEnds);

// The distance of pt from the segment: to the perpendicular foot when it lies within the segment's box
// (kind 0), else to the nearer end (kind 1 the begin, whose distance counts 0.001 more; kind 2 the end).
double NearestOnSegment(Coord pt, const LineSeg& seg, int16_t* kind, Coord* out);

// One contour of the polygon with holes (the first contour the outline): outline counter-clockwise,
// holes the other way, each hole joined by two bridge edges (flag 13) to the nearest point of the
// contour so far. *outCoords gets the points (1-based, entry 0 unused, the contour closed), *outFlags
// an int16 per point (edgeFlag for the polygon's own edges, 13 for the bridges, 0 at the junction).
// False with the memory alert (outputs nil) on a memory failure, or for contours that do not fit.
constexpr int16_t kBridgeEdgeFlag = 13;
bool BridgePolyHoles(const FillDesc& desc, const Coord* coords, const int32_t* ends, tb::Handle* outCoords,
                     tb::Handle* outFlags, int16_t edgeFlag, int32_t* outCount);

// 0 no hatch, 1 drawable, 255 too dense (a family spacing in paper millimetres below minSpacing).
int16_t TestHatchDensity(int16_t fillInd, double minSpacing);
// The factor that turns paper lengths of a hatch into model lengths on the output at hand.
double HatchUnitFactor(bool modelFlag);
// A 112-byte fill record of one solid family spaced by the contour pen's width (pointer block).
tb::Ptr NewSolidFillingRec(int16_t contourPen);

// Registers the contour vertices and edges in the snap grid; removes them while removing.
// pix, when given, holds CurPixMapper().Pt(coords[i]) for every point i (the fill drawing has them).
void RegisterFillSnaps(const FillDesc& desc, const Coord* coords, const int32_t* ends, const PolyArc* arcs,
                       int32_t elemIndex, uint8_t kind, const tb::Point* pix = nullptr);
