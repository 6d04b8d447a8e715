// The DXF/DWG primitive collector: while an export runs (draw target 4) the plan drawers hand their
// primitives here and the collector turns them into entity records of the exchange add-on.
//
// Every operation does nothing once the run's sticky result is not 0, and keeps the add-on's answer
// as the new sticky result. Coordinates arrive in model metres and go to the add-on in drawing units
// (metres divided by the run's unit size).
#pragma once

#include <cstdint>
#include <vector>

#include "database/record_layouts.h"
#include "geom/geom_types.h"
#include "geom/transformations.h"

// The exchange add-on's function table (the published add-on header).
struct DXFExchFuncs;

// The run state the export hands the collector.
struct DXFCollectorRun {
  const DXFExchFuncs* funcs = nullptr;
  double unitSize = 1.0;     // metres per drawing unit
  double paperFactor = 0.1;  // model metres per paper millimetre
  int16_t layerMode = 1;     // 1 the plan's layers, 2 one per pen, 3 one per element type
  std::vector<int16_t> layerMap;     // plan layer -> layer entry, -1 none (index 0 unused)
  std::vector<int16_t> lineTypeMap;  // line type -> line type entry, -1 none
  std::vector<int16_t> penColours;   // pen 0..99 -> colour number
  std::vector<int16_t> penLayers;    // pen 0..99 -> layer entry of the pen, -1 none
  std::vector<double> penWidths;     // pen 0..99 -> line width in paper millimetres, 0 thin
};

// Starts and ends the collector's part of a run; the sticky result starts at 0.
void BeginDXFCollector(const DXFCollectorRun& run);
void EndDXFCollector();
// The sticky result of the run (0 while all went well), and setting it from the export's own steps.
int16_t DXFRunResult();
void SetDXFRunResult(int16_t result);
// The layer entry of the element being drawn, and the colour override (-1 the pens' colours, 0 by
// block, else the colour itself).
void SetDXFElemLayer(int16_t entry);
void SetDXFColourOverride(int16_t colour);
// Whether the current pass defines blocks (element primitives go into the element's block).
void SetDXFBlockMode(bool defining);
bool DXFBlockMode();

// Element-level operations.
void BegExpElem(bool attributes, bool insertPending);
void EndExpElem();
void BeginAnonBlock();
// The block of one library-part element that its symbol drawer brackets: in the block pass it opens
// (or nests in) the element block the export set up; elsewhere the contents are drawn as they are.
// Always true: every element's contents are drawn.
bool BegExpBlock(int16_t kind);
void EndExpBlock();
// The kept block record that BegExpElem opens: its name, base point (model metres) and second name
// (nil or empty: none, the add-on repeats the name).
void SetDXFElemBlock(const char* name, Coord base, const char* secondName = nullptr);
// The block number ExchBeginBlock gave the last block BegExpElem opened (0 none).
int32_t LastDXFBlockNumber();

// Primitive operations.
void PutDXFPoint(int16_t pen, Coord pt);
void PutDXFLine(int16_t pen, int16_t lineType, Coord beg, Coord end);
// Angles in radians; a primitive whose angles are both 0 is a full circle.
void PutDXFArc(int16_t pen, int16_t lineType, Coord centre, double radius, double begAng, double endAng, bool filled);
// bulges: one per point or nil.
void PutDXFPolyline(int16_t pen, int16_t lineType, int32_t count, const Coord* points, const double* bulges);
void PutDXFContours(int16_t pen, int16_t lineType, int32_t nContours, const Coord* coords, const int32_t* ends);
void PutDXFPolyArcs(int16_t pen, int16_t lineType, int32_t nContours, const Coord* coords, const int32_t* ends,
                    int32_t nArcs, const PolyArc* arcs);
void PutDXFSolidPoly(int16_t pen, int32_t nContours, const Coord* coords, const int32_t* ends);
void PutDXFSolid(int16_t pen, const Coord* corners, int32_t count);
// anchor 1..9 (rows top, middle, base line), alignment -1 right, 0 left, 1 centre; size and width in
// paper millimetres; angle and slant in radians.
void PutDXFText(int16_t pen, int16_t font, const char* text, const char* tag, const char* value, int16_t anchor,
                int16_t alignment, Coord pos, double size, double width, double angle, double slant, int16_t styleKind);
void PutDXFSeqEnd();
// An insert (kind 50) of a block by the number the add-on gave it, at a point (model metres), scale
// 1 and no rotation; in the block pass it goes into the block open, like every primitive.
void PutDXFInsert(int32_t block, int16_t layer, Coord at, int16_t lineType, int16_t colour);
// An external-reference block of the block pass (flag 4, base point at 0, 0, nothing of its own)
// naming the drawing at path: its number, 0 when the run has a result.
int32_t PutDXFExtRefBlock(const char* name, const char* path);

// The mark that an attribute definition went into the block being defined; cleared by the block
// makers before they draw.
bool DXFBlockHadAttribDefs();
void ClearDXFAttribDefs();
// The number a library-part block maker keeps for the block it just closed: negated when an attribute
// definition went into the block, which tells its insert that attributes follow.
int32_t DXFLibPartBlockNumber();

// The insert of a library-part element's block by the number its maker kept (negative: attributes
// follow), line type -1. ownPen is the element's pen when its own-pen flag is set, else 0: colour by
// layer, or that pen's colour; in layer mode 2 the layer of that pen (entry 0 without one), else the
// layer given. tr places the block's drawing in the plan (nil: the block holds it as placed). True
// when attributes follow: until PutDXFSeqEnd only tagged texts are written, each as an attribute of
// the insert, and every other primitive is left out.
bool PutDXFLibInsert(int32_t block, int16_t layer, int16_t ownPen, const Transf* tr);
bool DXFAttribsPending();

// Shared conversions.
int16_t DXFLayerOf(int16_t layer);
int16_t DXFColorOf(int16_t pen);
int16_t DXFLineTypeOf(int16_t lineType);
void ApplyDXFPenLayer(int16_t pen, int16_t* layer, int16_t* colour);
