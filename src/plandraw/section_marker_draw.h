// Section and elevation lines (CutPlane elements) on the plan: the stepped section line in its line
// type, the markers at its ends (tick, open or filled arrow, circle with arrow, split circle with
// arrow), the depth line, and the reference texts at the markers.
//
// Section lines show on every story. Everything an element draws is keyed -(index + 1000000) in the
// display list; while recording it also leaves one opcode-45 record (the two marker triangles, filled
// by the replay for filled arrows) and its snap points: kind 37 for the vertices (0-based, the last
// vertex 10), the segment middles (10 + the 1-based segment) and the depth line (-1 start, -2 end,
// -3 middle); kind 6 for the segments (0-based) and the depth line (-1).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "database/record_layouts.h"
#include "geom/geom_types.h"

constexpr uint8_t kSnapKindCutPlane = 37;
constexpr uint8_t kSnapKindCutPlaneSeg = 6;

// Marker styles.
enum CutMarkerStyle : uint8_t {
  kCutMarkTick = 0,
  kCutMarkOpenArrow = 1,
  kCutMarkFilledArrow = 2,
  kCutMarkSplitCircle = 3,
  kCutMarkCircle = 4,
};

// The key of everything a section line draws into the display list.
int32_t CutPlaneDrawKey(int32_t index);

// The fields of a section line that the drawing reads beside the named ones of the record.
struct CutPlaneLook {
  bool side;         // the markers point to the left of the first segment
  bool begMarker;    // a marker at the first vertex
  bool endMarker;    // a marker at the last vertex
  bool depthLine;    // the depth line is shown (with the display option)
  uint8_t style;     // CutMarkerStyle
  double textSize;   // paper millimetres
  std::string text;  // the reference text (at most 7 characters)
};
CutPlaneLook GetCutPlaneLook(const CutPlane& rec);

// The marker figure of a section line in model coordinates. M is the marker size times k, the model
// length of one paper millimetre.
struct CutSeg {
  Coord from;
  Coord to;
};
struct CutMarkerFigure {
  std::vector<CutSeg> lines;        // the marker lines (solid)
  std::vector<Coord> circleCentres; // circles of radius circleRadius
  double circleRadius = 0.0;
  Coord triangles[2][3] = {};       // begin, end: base A, base B, apex C
  bool hasTriangle[2] = {false, false};
  bool filled[2] = {false, false};  // filled arrows
  std::vector<Coord> depthLine;     // the depth line's polyline (empty when not shown)
};
// The markers of a section line (at least two points) and, with withDepth, its depth line.
void LayoutCutMarkers(const CutPlane& rec, const CutPlaneLook& look, double k, bool withDepth, CutMarkerFigure* out);

// The note records of the reference texts of the markers whose bytes are set (none for an empty
// text): the element's font, pen and layer, the current story, the text size, upright, placed at the
// markers and turned to read upright; their widths from the note width computation.
void PlaceCutMarkText(const CutPlane& rec, const CutPlaneLook& look, std::vector<Note>* out);

// Section line drawer (1-based index).
void DrwCutPlane(int32_t index);

// Installs the section line drawer.
void InstallCutPlaneDrawer();
