// The drawers of linear dimension chains (Dim with its DimElem points) and radial dimensions (RadDim),
// and what every dimension drawer shares: the marker kinds of dimension lines with their line-end
// marker types, and the size quantities of one drawing.
//
// A linear dimension is laid out in a local frame per segment: u along the dimension direction from
// the segment's first projected point, v across it. The layout (LayoutDimChain) lists the pieces of
// dimension line and the witness lines with the markers they carry; the drawer draws them with the
// line and marker drawing and records them in one display-list group (opcode 4; radial: 33).
#pragma once

#include <cstdint>
#include <vector>

#include "database/record_layouts.h"
#include "geom/geom_types.h"

// Snap kinds.
constexpr uint8_t kSnapKindDimChain = 20;  // the chain as a segment, keyed by the Dim
constexpr uint8_t kSnapKindDimMid = 48;    // a segment's pixel midpoint, keyed by its end point
constexpr uint8_t kSnapKindDimPoint = 49;  // every point, keyed by its DimElem
constexpr uint8_t kSnapKindRadDim = 53;    // 0 centre, 1 arc point, 2 elbow

// The line-end marker type of a dimension marker kind (0 for none and kinds outside 0..13).
int16_t DimMarkerType(int16_t kind);
// Kinds 3, 4, 5, 8, 9, 10 and 13: arrows, drawn outside when the segment is too short.
bool IsDimArrowKind(int16_t kind);
// Kinds 1 and 11: ticks, the line stops short of inner points and witness lines leave a gap.
bool IsDimTickKind(int16_t kind);
// Kinds 7 and 12: shifted ticks, the line runs past inner points.
bool IsDimShiftedTickKind(int16_t kind);

// The quantities of one drawing: s = marker size x the model length of a paper millimetre; t = 0.2 s;
// e = overshoot factor x s + t; the view margin 0.75 s.
struct DimSizes {
  double s;
  double t;
  double e;
  double margin;
};
DimSizes CalcDimSizes(double markerSizeMM, int16_t kind);

// (x0 + u cos - v sin, y0 + u sin + v cos).
Coord DimLocalToModel(Coord origin, Coord dir, double u, double v);

// One point of a chain as the drawer reads it.
struct DimChainPoint {
  int32_t index;     // its DimElem
  Coord pt;          // projected on the dimension line
  Coord measured;
  uint8_t witness;   // witness style
  int32_t note1;     // value note
  int32_t note2;     // second note (0: none)
  double noteWidth;  // the value note's width in paper millimetres (0 without a note)
};
// The points of the chain that starts at DimElem first, in order. The walk follows the next links
// through records of the table only and stops after as many steps as the table has records, so a
// damaged chain (a cycle, a link out of the table) ends. Deleted records end the chain.
void ReadDimChain(int32_t first, std::vector<DimChainPoint>* out);

// A piece of a linear dimension in the frame of its segment: a dimension-line piece from (a, 0) to
// (b, 0), or a witness line from (u, a) to (u, b); with the line-end marker types at its begin and
// end (0: none).
struct DimPiece {
  Coord origin;
  bool witness;
  double u;
  double a;
  double b;
  int16_t begType;
  int16_t endType;
};
// Lays out the dimension line, its overshoots and the witness lines of the chain.
void LayoutDimChain(const Dim& dim, const std::vector<DimChainPoint>& pts, std::vector<DimPiece>* out);
// Whether the value text of width w (model) fits a segment of length len; its gap.
bool DimTextFits(double len, double w, const DimSizes& sz, int16_t chainMode, double* gapStart, double* gapEnd);

// A marker record with the pen and the marker types at its begin and end (0: none) at the size in
// paper millimetres; its ends value (state byte) is 0 when neither end has a marker or the pen is
// not above 0.
Arrow DimMarkerRec(int16_t pen, int16_t begType, int16_t endType, double sizeMM);

// Draws one piece of a linear dimension with its markers (line pen, line type 1, the dimension's
// layer; markers in the dimension's pen at length factor x marker size).
void DrwDimSeg(const Dim& dim, const DimPiece& piece);
// The value texts of a chain: every point after the first its value note and its second note.
void DrwDimChainNotes(int32_t first);

void DrwDim(int32_t index);
void DrwRadDim(int32_t index);

// Installs DrwDim and DrwRadDim in the drawer table.
void InstallDimDrawers();
