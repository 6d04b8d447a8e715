#include "views3d/output/view_fills.h"

#include <algorithm>

#include "M/store/vect_out_opts.h"
#include "addons/pq_capture.h"
#include "attributes/solid_fill.h"
#include "database/record_layouts.h"
#include "plandraw/draw_procs.h"
#include "plandraw/line_types.h"
#include "platform/toolbox/color.h"
#include "platform/toolbox/quickdraw.h"
#include "views3d/output/vect_out.h"
#include "views3d/view3d_draw.h"
#include "views3d/view_xforms.h"
#include "windows/view3d_state.h"

namespace {

constexpr int16_t kFillFail = -1111;
constexpr int16_t kLineModeRecords = 3;

// The solid fill's index for the layout output running; 0 until it is looked up.
int16_t gSolidFillInd = 0;

// The contour ends are a polygon of at least one contour whose ends rise from 0 and stay within
// maxPoint (negative: no bound known).
bool SoundContours(int32_t nContours, const int32_t* ends, const Coord* coords, int32_t maxPoint) {
  if (nContours < 1 || ends == nullptr || coords == nullptr || ends[0] != 0) return false;
  for (int32_t k = 1; k <= nContours; ++k) {
    if (ends[k] <= ends[k - 1]) return false;
  }
  return maxPoint < 0 || ends[nContours] <= maxPoint;
}

uint8_t PenByte(int16_t pen) { return static_cast<uint8_t>(std::clamp<int16_t>(pen, 0, 255)); }

// Each contour traced in pixels into the open polygon: closed on its own first point, then back to
// the polygon's first point (the bridge is run both ways, so it adds no area).
void TraceContours(const DrawProcs& procs, int32_t nContours, const int32_t* ends, const Coord* coords) {
  int16_t h0 = 0, v0 = 0;
  ModelToPix(&h0, &v0, coords[1].x, coords[1].y);
  for (int32_t k = 1; k <= nContours; ++k) {
    int16_t fh = 0, fv = 0;
    ModelToPix(&fh, &fv, coords[ends[k - 1] + 1].x, coords[ends[k - 1] + 1].y);
    if (k > 1) procs.line(h0, v0, fh, fv);
    int16_t h = fh, v = fv;
    for (int32_t j = ends[k - 1] + 2; j <= ends[k]; ++j) {
      int16_t nh = 0, nv = 0;
      ModelToPix(&nh, &nv, coords[j].x, coords[j].y);
      procs.line(h, v, nh, nv);
      h = nh;
      v = nv;
    }
    if (h != fh || v != fv) procs.line(h, v, fh, fv);
    if (k > 1) procs.line(fh, fv, h0, v0);
  }
}

// Every edge of every contour, its closing edge included, as a line record in the pass's output line.
void EdgesAsLineRecords(int32_t nContours, const int32_t* ends, const Coord* coords) {
  Line rec = *OutLineRec();
  for (int32_t k = 1; k <= nContours; ++k) {
    const int32_t first = ends[k - 1] + 1, last = ends[k];
    for (int32_t j = first; j <= last; ++j) {
      const Coord& a = coords[j];
      const Coord& b = j < last ? coords[j + 1] : coords[first];
      if (a.x == b.x && a.y == b.y) continue;
      rec.beg = a;
      rec.end = b;
      DrwLineRec(&rec, 0, false, 0);
    }
  }
}

}  // namespace

int16_t DrawViewPolygon(int32_t nContours, const int32_t* ends, const Coord* coords, int16_t hidden,
                        const tb::RGBColor* colour, int16_t shade) {
  if (colour == nullptr || hidden != 0) return 0;
  if (!SoundContours(nContours, ends, coords, -1)) return kFillFail;
  const DrawProcs& procs = GetDrawProcs();
  if (procs.foreColor == nullptr || procs.openPoly == nullptr || procs.line == nullptr || procs.closePoly == nullptr ||
      procs.killPoly == nullptr || procs.paintCurPoly == nullptr || procs.blackCurPoly == nullptr) {
    return kFillFail;
  }
  tb::RGBColor savedColour{};
  tb::GetForeColor(&savedColour);
  tb::PenState savedPen{};
  tb::GetPenState(&savedPen);
  const uint8_t linePen = OutLinePen(OutLineRec());

  procs.foreColor(colour);
  procs.openPoly();
  TraceContours(procs, nContours, ends, coords);
  procs.closePoly();
  if (shade == 0) {
    procs.blackCurPoly();
  } else if (shade >= 1 && shade <= 3) {
    tb::Pattern pat{};
    GetStdPattern(&pat, shade);
    procs.paintCurPoly(&pat);
  } else {
    procs.killPoly();
  }
  if (GetVectOutLineMode() == kLineModeRecords) EdgesAsLineRecords(nContours, ends, coords);

  tb::SetPenState(&savedPen);
  tb::RGBForeColor(&savedColour);
  // The port's colour is no longer the pen's: the next line sets it again.
  SetOutPen(kNoOutPen);
  SetOutPen(linePen);
  return 0;
}

int16_t ViewPolyToLayoutFill(int32_t nContours, const int32_t* ends, int32_t nPoints, const Coord* coords,
                             int16_t pen, int16_t fillPen, int16_t fillInd, int16_t layer, double originX,
                             double originY, const tb::RGBColor* colour) {
  if (!PQCapturing()) return kFillFail;
  if (!SoundContours(nContours, ends, coords, nPoints)) return kFillFail;
  int16_t fill = fillInd;
  uint16_t rgb[3] = {0, 0, 0};
  const uint16_t* rgbOut = nullptr;
  if (fillInd == 0) {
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
