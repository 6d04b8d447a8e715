// The hatching of cut faces in the vector output of the hidden-line views: every cut face (polygon
// status 0x1000) of an element's body that faces the view is split along the boundaries of the
// element's layers (M/elem_cut_info.h) in the image plane, and each piece goes to the 3D fill output
// with the layer's fill and pens. All faces of one wall share one fill origin, taken from the
// projected box of the wall's first body met in the pass, so that their hatches line up.
#pragma once

#include <cstdint>

#include "geom/geom_types.h"

// Polygon status bit of a face made by a cut.
constexpr uint16_t kPgonCutFace = 0x1000;
// Body status bits that keep a body out of the hatching (beside deleted, 0x8000).
constexpr uint16_t kBodyNoHatch = 0x4000;

// One filled polygon of the 3D fill output, in image-plane coordinates.
struct FillPgonPens {
  int16_t fillPen;
  int16_t bgPen;
  int16_t linePen;  // the outline's pen
  int16_t contourPen;  // the element's cut pen (pen1 when given): the cut face's own outline
};
struct FillPgon {
  FillPgonPens pens;
  int16_t fill;
  double origin[4];      // the fill's origin x, y and its axis x, y
  int16_t outlineFlags;  // 1 the near boundary, 2 the far boundary of a layer is outlined
  const int32_t* contourEnds;  // [0] 0, [k] the last point of contour k (1-based points)
  int32_t contours;
  const Coord* points;         // [1..pointCount]; each contour repeats its first point
  int32_t pointCount;
  int32_t body;                // the model body whose cut face this is
  // A skin's strip of a composite's face lies between two of the layers' boundaries, the image-plane
  // lines layerA x + layerB y = layerC[0] (its near side) and = layerC[1] (its far side). Its edges on
  // them take layerPens[0] and [1] (0: no line: the neighbouring strip draws it), its other edges the
  // contour pen. layerA = layerB = 0 for a piece that is no strip (the whole face).
  double layerA, layerB, layerC[2];
  int16_t layerPens[2];
  int16_t layerOuter;  // 1 the near side, 2 the far side lies on the face's outline
};

// The receiver of the 3D fill output. Until the vector output takes it, the default notes each call
// (base/standin_calls.h, "OutputFillPgon" with the fill) and answers 0.
using FillPgonSink = int16_t (*)(const FillPgon& pgon);
void SetFillPgonSink(FillPgonSink sink);  // nil: the default
FillPgonSink GetFillPgonSink();
int16_t OutputFillPgon(const FillPgon& pgon);

// Hatches the cut faces of every body of the model proper (bodies of the plan's elements, not the
// derived ones) that face direction; a positive pen1 replaces the layers' fill, background and
// outline pens, a positive pen2 then their fill pens, unless the element keeps its own pens. Stops
// at a user break. Always 0.
int16_t HatchModelPgons(const double direction[3], int16_t pen1, int16_t pen2);
// The cut faces of one body (needs its view records).
void HatchBodyPgons(int32_t body, const double direction[3], int16_t pen1, int16_t pen2);
