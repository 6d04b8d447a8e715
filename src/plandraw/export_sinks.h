// The writers that the plan drawers hand their primitives to when the draw target is not a port:
// the DXF/DWG export (target 4), the Pagemonde drawing writer (target 5), the library-part maker
// (target 7), the QZL script writer (target 9) and the plan dump (target 10). The writers belong to the document layer above
// the drawing; drawing reaches them only through these tables, one per target, which the program
// fills at start-up.
//
// Every entry starts at a default that serves drawing without the writers: nothing is written, and
// the export options the drawers test read as off (no element brackets, labels and window
// dimensions drawn as lines and texts).
#pragma once

#include <cstdint>

#include "base/text_measure.h"

#include "database/elem_head.h"
#include "database/record_layouts.h"
#include "geom/geom_types.h"
#include "geom/splines.h"

// The option bytes of the running DXF/DWG export that the drawers test.
struct DxfExportOptsRec {
  uint8_t elementWise;  // the primitives of each fill, column and wall are bracketed
  uint8_t labels;       // labels are handed whole to the label exporter
  uint8_t dimensions;   // window and door dimensions are handed whole to the dimension exporter
};

// Target 4: the DXF/DWG export.
struct DxfSinks {
  // The brackets of one element's primitives.
  void (*begExpElem)(bool flag, bool insertFillBlocks);
  void (*endExpElem)();
  // Entities: a line; an arc (circles pass 0 and 2 pi; with filled a solid sector, or a solid disc
  // when both angles are 0); a polyline; a filled triangle; a hotspot.
  void (*dxfLine)(int16_t pen, Coord beg, Coord end, int16_t lineType);
  void (*dxfArc)(Coord centre, double radius, double begAng, double endAng, bool filled, int16_t pen, int16_t lineType);
  void (*dxfPutPolyline)(int16_t pen, int16_t lineType, int32_t count, const Coord* points);
  void (*dxfSolid)(const Coord corners[3], int16_t pen);
  void (*dxfHotspot)(int16_t pen, Coord pt);
  // Fills: a new anonymous block for the fill's hatch, a polygon as a solid area, and contours with
  // or without their arcs.
  void (*dxfNewFillBlock)();
  void (*dxfSolidPoly)(int16_t fillPen, int32_t nContours, const Coord* coords, const int32_t* ends);
  void (*dxfPolyArcs)(int16_t pen, int16_t lineType, int32_t nContours, const Coord* coords, const int32_t* ends,
                      int32_t nArcs, const PolyArc* arcs);
  void (*dxfPoly)(int16_t pen, int16_t lineType, int32_t nContours, const Coord* coords, const int32_t* ends);
  // One line of text (alignment code 7, or 9 when a raised text follows); a label and a window or
  // door dimension as insertions of their prepared blocks.
  void (*dxfPutText)(const char* text, int16_t pen, Coord origin, int16_t font, double size, double width, double angle,
                     uint8_t face, int16_t anchor, int16_t alignment);
  void (*dxfPutLabel)(int32_t labelIndex);
  // The block of one library-part element (kind: the library-element kind) around its symbol's
  // primitives: false when the export wants no contents drawn (the default draws them, in no block).
  bool (*begExpBlock)(int16_t kind);
  void (*endExpBlock)();
  void (*dxfPutWinDim)(int32_t winDimIndex);
  // The export option that brackets the primitives of each fill, column and wall as one element
  // (non-zero: on), and the option bytes of the running export.
  uint8_t (*dxfElemBracket)();
  DxfExportOptsRec (*dxfExportOpts)();
  // The insert of a library-part element's block (kind: the library-element kind) where the element
  // stands, asked by the symbol drawer: -1 the element has no block here (its contents are drawn), 0
  // the insert stands for the symbol, 1 its attributes follow (the drawer draws the symbol's texts
  // again and ends them with dxfSeqEnd).
  int16_t (*dxfLibPartInsert)(int16_t kind, int32_t ind);
  void (*dxfSeqEnd)();
};

// Target 5: the Pagemonde drawing writer.
struct PagemondeSinks {
  // The group of the element whose primitives follow (rec: its record copy); automatic groups inside it.
  void (*putPQBegGroup)(ElemTypeCode type, const void* rec);
  void (*putPQBegAutoGroup)();
  void (*putPQEndAutoGroup)();
  // Primitives of the drafting elements (records as the element drawers hold them; marker records
  // may be nil).
  void (*putPQLineRec)(const Line* line);
  void (*putPQMarkerLine)(const Line* line, const Arrow* markers);
  void (*putPQArc)(const Arc* arc, const Arrow* markers);
  void (*putPQCircle)(const Arc* circle);
  // A polygon fill (desc: pens, fill and counts; coords from index 1, contour ends from 0) with its
  // contour; also the filled marker shapes with the solid fill.
  void (*pqPutPolyFill)(const PolySubRec* desc, const Coord* coords, const int32_t* ends, const PolyArc* arcs,
                        int32_t flags);
  void (*putPQSpline)(const Spline* spline, const Coord* points, const SplineDir* items, int32_t count);
  void (*putPQHotspot)(const Hot* hot);
  void (*putPQPicture)(const PictObj* pict);
  // A note's text with its raised text; a text block with its layout, characters and line starts.
  void (*putPQNoteText)(const char* text, const Note& note);
  void (*putPQText)(const Word& word, const Coord corners[4], const char* chars, int32_t textLen);
  // The wall drawer's announcement that a door (flag set) or window of a wall on the layer follows,
  // and its end: the writer moves the opening's primitives onto a layer derived from the wall's.
  void (*pqSetDerivedLayer)(int16_t layer, bool flag);
  void (*pqResetLayer)();
};

// Target 7: the plan file of lines being written (the 3D window saved as a plan of lines), which
// receives every line and every polyline segment drawn.
struct LibMakerSinks {
  void (*writeLineToPlanFile)(const Line* line);
};

// Target 9: the QZL 2D script writer.
struct QzlSinks {
  void (*qzlPutLine)(const Line* line);
  // Points from index 0; nothing but the pen and line type for fewer than three points.
  void (*qzlPutPolyline)(int16_t pen, int16_t lineType, int32_t count, const Coord* points, int16_t step);
  // Angles in degrees; an axis ratio above 0 and not 1 writes an elliptic arc.
  void (*qzlPutArc)(int16_t pen, int16_t lineType, double axisRatio, Coord centre, double radius, double begDeg,
                    double endDeg);
  void (*qzlPutCircle)(const Arc* circle);
  void (*qzlPutSpline)(const Spline* spline, const Coord* points, const SplineDir* items, int32_t count);
  // A polygon fill with its contour (pens, contour line type, fill index, the polygon with its arcs:
  // coords from index 1, contour c ending at ends[c]).
  void (*qzlPutPolyFill)(int16_t contourPen, int16_t fillPen, int16_t lineType, int16_t fillInd, int32_t nContours,
                         const Coord* coords, const int32_t* ends, int32_t nArcs, const PolyArc* arcs);
  // A polygon outline (a slab's or roof's contour) in the same form.
  void (*qzlPutPolygon)(int16_t pen, int16_t lineType, int32_t nContours, const Coord* coords, const int32_t* ends,
                        int32_t nArcs, const PolyArc* arcs);
  // A placed picture: its record-heap picture, the angle in [0, 2 pi), the anchor and opposite corner
  // and whether it is mirrored.
  void (*qzlPutPicture)(int32_t pictMemo, double angle, Coord anchor, Coord corner, bool mirrored);
  // A note's text (kind: which text of the note) and a text block with its box and line starts.
  void (*qzlPutNoteText)(int16_t kind, const Note& note, const char* text);
  void (*qzlPutTextBlock)(const Word& word, const TextBoxRec& box, const char* chars, int32_t textLen,
                          const int16_t* lineStarts, int32_t startCount);
  // A placed part (kind 3 object, 4 lamp) whose symbol the writer does not draw: a call of its part.
  void (*qzlPutSymbol)(int16_t kind, int32_t elemInd);
};

// Target 10: the plan dump, which writes a wall's block while its outline is computed and the block
// of every library-part element the drawing reaches (kind 1 door, 2 window, 3 object, 4 lamp, 6 room;
// its placement point and angle in the plan).
struct PlanDumpSinks {
  // corners: the wall's outline corners 1..4.
  void (*dumpWallHead)(int32_t wallInd, const Coord* corners);
  void (*dumpLibPartElem)(int16_t kind, int32_t elemInd, int32_t libInd, Coord pos, double angle);
};

// The tables in use; entries never null. Set installs a table, a null entry taking its default;
// Reset puts the defaults back.
const DxfSinks& GetDxfSinks();
void SetDxfSinks(const DxfSinks& sinks);
void ResetDxfSinks();

const PagemondeSinks& GetPagemondeSinks();
void SetPagemondeSinks(const PagemondeSinks& sinks);
void ResetPagemondeSinks();

const LibMakerSinks& GetLibMakerSinks();
void SetLibMakerSinks(const LibMakerSinks& sinks);
void ResetLibMakerSinks();

const PlanDumpSinks& GetPlanDumpSinks();
void SetPlanDumpSinks(const PlanDumpSinks& sinks);
void ResetPlanDumpSinks();

const QzlSinks& GetQzlSinks();
void SetQzlSinks(const QzlSinks& sinks);
void ResetQzlSinks();
