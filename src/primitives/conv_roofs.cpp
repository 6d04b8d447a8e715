/*
 * Turns a pivot-line roof into a roof body with an angle for each edge face, or into a slab with a
 * height for each point. Conv_NewRoofs unpacks the polygon first, then chooses by rsv228[0]: kind
 * 1, or kind 3 with readable side entries, gives the roof body, and the rest gives the slab. The
 * body branch needs the roof's plane and the angles from EdgeAngles, the slab branch only the
 * heights. All of this is ready before the first driver call, so a roof that is left out sends
 * nothing but its report.
 */
#include "primitives/conv_roofs.h"

#include <cmath>
#include <cstring>
#include <new>
#include <vector>

#include "base/layer_checks.h"
#include "base/story_lookups.h"
#include "database/element_tables.h"
#include "database/record_store.h"
#include "geom/elem_extents.h"
#include "walls/poly_points_memo.h"
#include "primitives/conv_id_text.h"
#include "primitives/model_build_driver.h"
#include "primitives/prim_driver.h"
#include "primitives/model_prims.h"
#include "tools/roof_sides.h"
#include "walls/roof_plane.h"

namespace {

constexpr double kDegToRad = 0.017453292519943295;
constexpr double kMinPivot = 0.0001;
constexpr double kMinCos = 0.0001;
constexpr int16_t kHiddenLayer = 1;
constexpr int16_t kEdgeKindPerEdge = 3;

// The edge-face angle of every entry of the point lists (radians), polygon edge by polygon edge.
// pointCount: the stored polygon's points; sides: the roof-side entries (empty: none).
bool EdgeAngles(const NewRoof& roof, const PrimPoints& pts, int32_t pointCount, const std::vector<uint8_t>& sides,
                const double plane[4], std::vector<double>* angles) {
  const int32_t n = pts.Count();
  // Entries that start no edge, such as a contour's closing point, keep this 0.
  angles->assign(static_cast<size_t>(n), 0.0);
  double len = std::sqrt(plane[0] * plane[0] + plane[1] * plane[1] + plane[2] * plane[2]);
  // A zero or NaN length falls back to 1, so the divisions below are never by zero.
  if (!(len > 0.0)) len = 1.0;
  const Coord3D normal{plane[0] / len, plane[1] / len, plane[2] / len};
  bool hole = false;
  bool orient = false;
  int32_t contourStart = -1;  // entry where the current contour began, -1 before its first edge
  // Stored points are counted from 1, and map gives the list entry of each. Edge k runs from point
  // k to k + 1 and may cover several entries: map values 3 and 7 give entries 3 to 6 the same kind
  // and custom angle.
  for (int32_t k = 1; k < pointCount; ++k) {
    const int32_t from = pts.map[static_cast<size_t>(k)], to = pts.map[static_cast<size_t>(k + 1)];
    if (from < 0 || from >= n) continue;
    if (pts.status[static_cast<size_t>(from)] == kPrimPtClose) {
      // A contour's closing point: the next entry starts a new contour, a hole.
      contourStart = -1;
      hole = true;
      continue;
    }
    if (contourStart < 0) {
      contourStart = from;
      // The contour's orientation from its entries up to its closing entry.
      double sum = 0.0;
      int32_t e = from;
      while (e + 1 < n && pts.status[static_cast<size_t>(e)] != kPrimPtClose) {
        sum += (pts.x[static_cast<size_t>(e + 1)] - pts.x[static_cast<size_t>(e)]) *
               (pts.y[static_cast<size_t>(e + 1)] + pts.y[static_cast<size_t>(e)]);
        ++e;
      }
      // A positive sum means clockwise. The result serves all edges until the next contour starts.
      orient = sum > 0.0;
    }
    int16_t kind = roof.rsv228[0];
    double custom = 0.0;
    // Side entries, looked up by stored edge, replace the one kind given for the whole roof.
    if (!sides.empty()) {
      kind = RoofSideKindAt(sides, k);
      custom = RoofSideAngleAt(sides, k);
    }
    bool degenerate = false;
    for (int32_t e = from; e < to && e + 1 < n; ++e) {
      const double dx = pts.x[static_cast<size_t>(e + 1)] - pts.x[static_cast<size_t>(e)];
      const double dy = pts.y[static_cast<size_t>(e + 1)] - pts.y[static_cast<size_t>(e)];
      // The edge lies in the roof plane, so its rise follows from the normal being at right angles
      // to it: with the normal (-1, 0, 1) and dx = 2 the rise is 2. Conv_NewRoofs has already
      // refused a plane whose third component is near zero, which this division relies on.
      const double dz = -(dy * plane[1] + dx * plane[0]) / plane[2];
      (*angles)[static_cast<size_t>(e)] =
          RoofEdgeAngle(Coord3D{dx, dy, dz}, normal, custom, kind, orient, hole, &degenerate);
    }
  }
  return true;
}

}  // namespace

bool Conv_NewRoofs(const NewRoof& roof, int32_t index) {
  if (roof.head.state <= 0 || (GetLayerFlags(roof.head.layer) & kHiddenLayer) != 0) return true;
  const ConvIdText id(roof.idText);
  PrimPoints pts;
  int16_t result = 0;
  if (!PolyToPrimPoints(roof.poly.contourCount, roof.poly.arcCount, roof.poly.poly, roof.poly.pointCount, true, &pts,
                        &result)) {
    // Running out of memory stops the pass; another failure leaves out this roof alone.
    if (result == kPolyPointsNoMem) {
      ReportPrimMsg(4, 708, id.text, false);
      PrimConv().abort = 1;
      return false;
    }
    ReportPrimMsg(28, 708, id.text, false);
    return true;
  }
  const int16_t edgeKind = roof.rsv228[0];
  std::vector<uint8_t> sides;
  bool roofBody = edgeKind == 1;
  try {
    // If the entries of kind 3 cannot be read, roofBody stays false and the roof is sent as a
    // slab.
    if (edgeKind == kEdgeKindPerEdge && ReadRoofSideEntries(roof.roofSide, roof.poly.pointCount, &sides))
      roofBody = true;
  } catch (const std::bad_alloc&) {
    ReportPrimMsg(4, 708, id.text, false);
    PrimConv().abort = 1;
    return false;
  }
  const double storyLevel = GetStoryLevel(roof.head.story);
  const double slope = roof.slopeAngle * kDegToRad;
  const int32_t n = pts.Count();
  std::vector<double> z, angles;
  double plane[4] = {0, 0, 1, 0};
  try {
    if (roofBody) {
      if (!GetRoofPlaneOf(roof, storyLevel, plane)) {
        WriteDebugMsg("Error, Conv_NewRoofs problem : refline == 0");
        ReportPrimMsg(26, 708, id.text, false);
        return true;
      }
      // A plane standing vertical has no height over the plan: left out like a roof without a pivot.
      if (!(std::fabs(plane[2]) >= kMinCos)) {
        ReportPrimMsg(26, 708, id.text, false);
        return true;
      }
      EdgeAngles(roof, pts, roof.poly.pointCount, sides, plane, &angles);
    } else {
      // The negated comparison refuses NaN as well, as it does for the plane above.
      if (!(std::fabs(std::cos(slope)) >= kMinCos)) {
        ReportPrimMsg(26, 708, id.text, false);
        return true;
      }
      z.resize(static_cast<size_t>(n));
      for (int32_t i = 0; i < n; ++i) {
        // The stored convention of the roof's elevation over a plan point (its bottom surface).
        GetNewRoofElev(&roof, &z[static_cast<size_t>(i)], pts.x[static_cast<size_t>(i)], pts.y[static_cast<size_t>(i)],
                       nullptr);
      }
    }
  } catch (const std::bad_alloc&) {
    ReportPrimMsg(4, 708, id.text, false);
    PrimConv().abort = 1;
    return false;
  }

  SendPrimDelAll();
  SendStoryVars(roof.head.story);
  CallPrim(&PrimDriver::PrimComment, id.text);
  CallPrim(&PrimDriver::PrimPen, roof.poly.pen);
  CallPrim(&PrimDriver::PrimElemInfo, 9, index, 0, roof.head.unId);
  CallPrim(&PrimDriver::PrimLayer, roof.head.layer);
  CallPrim(&PrimDriver::PrimBodyOpen);
  const PrimDriver& d = CurPrimDriver();
  if (roofBody) {
    if (d.PrimRoof != nullptr) {
      // Sent in degrees, unlike slope, which is in radians; the sign is turned when side is 1 or
      // more.
      const double slopeSent = roof.side >= 1 ? -roof.slopeAngle : roof.slopeAngle;
      // The thickness is scaled by the cosine of the slope, so 0.3 at 60 degrees is sent as 0.15.
      // The slab branch sends it unscaled.
      d.PrimRoof(roof.material1, roof.material3, roof.material2, std::cos(slope) * roof.thick, n, pts.x.data(),
                 pts.y.data(), angles.data(), plane[0], plane[1], plane[2], plane[3], roof.pivotBeg.x, roof.pivotEnd.x,
                 roof.pivotBeg.y, roof.pivotEnd.y, slopeSent, pts.status.data(), id.text);
    }
  } else if (d.PrimSlab != nullptr) {
    d.PrimSlab(roof.material1, roof.material3, roof.material2, roof.thick, n, pts.x.data(), pts.y.data(), z.data(),
               pts.status.data(), id.text);
  }
  CallPrim(&PrimDriver::PrimBodyClose);
  return true;
}

bool ConvNewRoofElem(int32_t index) {
  const ElemHead* rec = GetPlanElemRec(kNewRoofType, index, false);
  if (rec == nullptr) return true;
  NewRoof roof;
  std::memcpy(&roof, rec, sizeof roof);
  return Conv_NewRoofs(roof, index);
}
