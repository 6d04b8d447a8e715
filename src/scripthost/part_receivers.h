// The receivers of the library part code that 2D script runs and the drawing conversion hand their
// output to: the symbol receivers, which store one 2D record each in the symbol being made, and the
// part-output receivers, which make library parts of a converted drawing.
//
// The script host sits below the library, so it reaches these receivers only through this table,
// which it owns: the library fills it for the symbol it is making, tests fill it with a recorder. An
// empty entry stores nothing and answers 0. Every receiver answers 0 on success and non-zero on a
// failure; the callers turn a failure into -1111.
#pragma once

#include <cstdint>

#include "geom/geom_types.h"
#include "geom/transformations.h"
#include "platform/toolbox/types.h"
#include "script/host_env.h"

// A text of a 2D symbol: the style values of the current text style, the transformed position and
// the rotation of its base line.
struct Text2DSpec {
  int16_t fontId;
  char fontName[kHostTextSize];
  uint8_t face;
  uint8_t anchor;  // 1..9: left, centre, right by bottom, middle, top rows
  double slant;    // radians
  double size;
  Coord pos;
  double angle;    // radians
};

// One point of a 2D spline: its coordinates, the direction of its handles (radians) and the lengths
// of the incoming and outgoing handle.
struct Spline2DPoint {
  Coord pt;
  double angle;
  double lenIn;
  double lenOut;
};

struct PartReceivers {
  // Symbol receivers.
  int16_t (*AddHotspot2D)(int16_t pen, int32_t value, Coord pt);
  int16_t (*AddLine2D)(int16_t pen, int16_t lineType, int32_t value, Coord from, Coord to);
  int16_t (*AddCircle2D)(int16_t pen, int16_t lineType, int16_t fill, Coord centre, double radius);
  // An arc counterclockwise from start to end about centre.
  int16_t (*AddArc2D)(int16_t pen, int16_t lineType, int16_t fill, Coord centre, Coord start, Coord end);
  int16_t (*AddText2D)(int16_t pen, const Text2DSpec* spec, const char* text);
  int16_t (*AddSpline2D)(int16_t pen, int16_t lineType, int32_t n, const Spline2DPoint* points, bool closed);
  // Contours of one fill: n points in contours that end at the indexes of contourEnds (exclusive), each
  // point with the arc angle of the segment that starts at it (nil: straight segments).
  int16_t (*AddPolyFill2D)(int16_t fillPen, int16_t fill, int16_t frameFlags, int32_t n, const Coord* points,
                           const double* arcs, int32_t contours, const int32_t* contourEnds);
  int16_t (*AddFill2D)(int16_t fillPen, int16_t fill, int32_t n, const Coord* points);
  int16_t (*AddFragment2D)(int16_t flag, int16_t fragment, int16_t pen, int16_t lineType, int16_t fill);
  // The picture of the running part (source its file, index the number of its picture) or a picture
  // file (source, index -1), in frame: its anchor the frame's lower left corner, its sides the frame's,
  // turned by angle (radians) about the anchor, mirrored in x about it when asked.
  int16_t (*AddPicture2D)(const QZLSource* source, int16_t index, const Box* frame, bool mirrored, double angle,
                          int16_t mask);

  // Part-output receivers of the drawing conversion.
  int16_t (*BeginPartOutput)();
  int16_t (*EndPartOutput)();
  int16_t (*BeginOutputPart)();
  int16_t (*SaveOutputPart)(const char* name);
  int16_t (*SetOutputDrawingInfo)(const double* spacings, int32_t offsetA, int32_t offsetB);
  int16_t (*SetOutputExtent)(Coord a, Coord b);
  int16_t (*BeginOutputGroup)(const char* name, int32_t value1, int32_t value2);
  int16_t (*EndOutputGroup)();
  int16_t (*PlaceOutputPart)(int16_t pen1, int16_t pen2, const char* name, Coord3D origin, double angle, double sx,
                             double sy, int32_t parCount, tb::Handle params);
  // The attributes of the converted drawing: the index of the solid fill; removing every layer and
  // line type but the first of each; a layer (by name, with its flags) and a line type (by name, with
  // its dash values and scale) found or added, answering its index (0 or less: none).
  int16_t (*GetOutputSolidFill)();
  int16_t (*ClearOutputAttrs)();
  int16_t (*FindOrAddOutputLayer)(const char* name, int32_t flags);
  int16_t (*FindOrAddOutputLineType)(const char* name, int32_t count, const double* values, double scale);
  // Prepares the 2D receivers' lists of the part output before a drawing's 2D pass.
  int16_t (*BeginOutputDrawing)();
};

// Installs a table (copied; nil: all entries empty) and hands back the one it replaces, so that a
// caller making a symbol can put the previous receivers back afterwards.
PartReceivers SetPartReceivers(const PartReceivers* receivers);
const PartReceivers& GetPartReceivers();
