/*
 * Turns one polygon of the 3D view output into a fill record of the running capture: the contours
 * are checked, the fill index and an optional colour are settled, and PutPQFill takes the record.
 * The solid fill's index is shared by the polygons of one output, so the receiver table also hands
 * over the reset.
 */
#include "addons/pq_view_fills.h"

#include <algorithm>

#include "M/store/vect_out_opts.h"
#include "addons/pq_capture.h"
#include "attributes/solid_fill.h"
#include "database/record_layouts.h"
#include "views3d/output/vect_out.h"
#include "views3d/output/view_fills.h"

namespace {

constexpr int16_t kFillFail = -1111;

// The solid fill's index for the layout output running; 0 until it is looked up.
int16_t gSolidFillInd = 0;

// Limits the pen before it is narrowed to a byte: 300 gives 255 and -1 gives 0, where a plain cast
// would give 44 and 255.
uint8_t PenByte(int16_t pen) { return static_cast<uint8_t>(std::clamp<int16_t>(pen, 0, 255)); }

}  // namespace

int16_t ViewPolyToLayoutFill(int32_t nContours, const int32_t* ends, int32_t nPoints, const Coord* coords,
                             int16_t pen, int16_t fillPen, int16_t fillInd, int16_t layer, double originX,
                             double originY, const tb::RGBColor* colour) {
  if (!PQCapturing()) return kFillFail;
  if (!SoundViewContours(nContours, ends, coords, nPoints)) return kFillFail;
  int16_t fill = fillInd;
  uint16_t rgb[3] = {0, 0, 0};
  const uint16_t* rgbOut = nullptr;
  if (fillInd == 0) {
    // A failed lookup leaves the index at 0 or below, so the next solid polygon asks again.
    if (gSolidFillInd <= 0) gSolidFillInd = GetSolidFillInd();
    if (gSolidFillInd <= 0) return kFillFail;
    fill = gSolidFillInd;
    if (colour != nullptr) {
      rgb[0] = colour->red;
      rgb[1] = colour->green;
      rgb[2] = colour->blue;
      rgbOut = rgb;
    }
  }
  PolySubRec desc{};
  desc.pen = PenByte(pen);
  desc.pen2 = GetVectOutHatch() ? PenByte(fillPen) : 0;
  desc.fill = fill;
  desc.fillOrComp = fill;
  // The ends are running totals: contours of 5 and 4 points have ends 0, 5, 9, so the last one is
  // the point count.
  desc.pointCount = ends[nContours];
  desc.contourCount = nContours;
  const Coord origin{originX, originY};
  PutPQFill(&desc, layer, coords, ends, nullptr, &origin, 0.0, 0, rgbOut);
  return 0;
}

void ResetViewFillCache() { gSolidFillInd = 0; }

void InstallViewFillReceivers() {
  const ViewFillReceivers receivers{DrawViewPolygon, ViewPolyToLayoutFill, ResetViewFillCache};
  SetViewFillReceivers(&receivers);
}
