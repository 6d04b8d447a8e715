// The drawers of angle dimensions (AngDim), level dimensions (LevDim), elevation dimensions (ElDim)
// and the automatic dimensions of windows and doors (WinDim), with the marker kinds and size
// quantities of the linear dimensions (plandraw/dim_draw.h).
//
// While recording, an angle dimension leaves one display-list group (opcode 34), the others one
// marker record each (opcodes 32, 35, 36), and their snap points: angle kind 46 (1, 2 the legs, 3 the
// arc point) and its arc as element kind 19; level kind 35; elevation kind 50; window and door
// dimensions kind 5 (window) or 8 (door) with sub-indices 7 and 8, keyed by the opening.
#pragma once

#include <cstdint>
#include <vector>

#include "database/record_layouts.h"
#include "geom/geom_types.h"

constexpr uint8_t kSnapKindAngDim = 46;
constexpr uint8_t kSnapKindAngDimArc = 19;
constexpr uint8_t kSnapKindLevDim = 35;
constexpr uint8_t kSnapKindElDim = 50;
constexpr uint8_t kSnapKindWindow = 5;
constexpr uint8_t kSnapKindDoor = 8;

// One arc piece of an angle dimension: counter-clockwise from angle `from` to angle `to` about the
// vertex at the arc radius, with a marker at its begin and/or end.
struct AngArcPiece {
  double from;
  double to;
  bool begMarker;
  bool endMarker;
};
// The arc pieces of an angle dimension whose note has the text size (paper millimetres) and text
// width (paper millimetres): between the legs, with the text's gap, with the overshoots past the legs
// or, when the arc point lies outside the legs, the two outside pieces and the plain middle.
void LayoutAngDimArcs(const AngDim& dim, double textSize, double textWidth, std::vector<AngArcPiece>* out);

// One witness line of an angle dimension's leg: from (C + u1 v) to (C + u2 v).
struct AngWitness {
  Coord from;
  Coord to;
};
// The witness lines of both legs by the record's witness style and length (tick kinds leave out the
// part from -t to t).
void LayoutAngDimLegs(const AngDim& dim, std::vector<AngWitness>* out);

// The lines and circles of a level dimension's marker, by its style (model coordinates).
struct LevDimFigure {
  std::vector<AngWitness> lines;
  std::vector<double> circles;  // radii of whole circles about its point
  bool halfCircle;              // style 1: the half circle of radius s/2
  std::vector<double> quarters; // start angles of the filled quarters
  Coord frame[4];               // the first note's frame corners
};
// e, f and the frame come from the point, angle and marker size of the record and from its first
// note (anchor, angle, size and width; a null note gives a frame at the point).
void LayoutLevDim(const LevDim& dim, const Note* note, LevDimFigure* out);

// The lines of an elevation dimension's marker and its filled triangle (model coordinates).
struct ElDimFigure {
  std::vector<AngWitness> lines;
  Coord fill[3];
  double h;      // half width of the triangle
  double S;      // its height, negative when flipped
  double shelf;  // style 3: where the shelf starts (2h), else 0
  double reach;  // style 3: 2S, style 4: 4S, else 0
  double text;   // style 3: 0.2 s + u, style 4: 0.5 s + u, else 0
};
void LayoutElDim(const ElDim& dim, double noteWidth, ElDimFigure* out);

void DrwAngDim(int32_t index);
void DrwLevDim(int32_t index);
void DrwElDim(int32_t index);
void DrwWinDim(int32_t index);

// Installs the four drawers in the drawer table.
void InstallOtherDimDrawers();
