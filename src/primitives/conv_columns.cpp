#include "primitives/conv_columns.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>

#include "base/layer_checks.h"
#include "base/memory_blocks.h"
#include "base/story_lookups.h"
#include "database/element_tables.h"
#include "primitives/conv_id_text.h"
#include "primitives/model_build_driver.h"
#include "primitives/prim_driver.h"
#include "primitives/model_prims.h"
#include "geom/elem_extents.h"
#include "platform/toolbox/memory.h"
#include "walls/column_outline.h"
#include "walls/wall_colu_conns.h"
#include "walls/wall_outline.h"
#include "walls/wall_frames.h"

namespace {

constexpr int32_t kColumnPrismKind = 5417;
constexpr double kMinVeneer = 0.0001;
constexpr int16_t kHiddenLayer = 1;

constexpr double kHoleTol = 1e-6;

// Whether p lies inside or on the convex outline of a straight wall (corners 1..4 of CalcWallPoly).
bool InWallQuad(const Coord* corners, Coord p) {
  int sign = 0;
  for (int k = 1; k <= 4; ++k) {
    const Coord a = corners[k], b = corners[k % 4 + 1];
    const double len = std::hypot(b.x - a.x, b.y - a.y);
    if (!(len > kHoleTol)) continue;
    const double cross = ((b.x - a.x) * (p.y - a.y) - (b.y - a.y) * (p.x - a.x)) / len;
    if (std::fabs(cross) <= kHoleTol) continue;
    const int s = cross > 0 ? 1 : -1;
    if (sign != 0 && s != sign) return false;
    sign = s;
  }
  return true;
}

}  // namespace

void KeepColumnToWallHoles(int32_t index, const Colu& colu, ColumnOutline* outline) {
  tb::Handle list = nullptr;
  int16_t n = 0;
  ColuWallConns(index, &list, &n);
  if (list == nullptr) return;
  // Records 1..n; record 0 is unused.
  const int32_t held = GetHdlSize(list) / static_cast<int32_t>(sizeof(ColuConn)) - 1;
  std::vector<int32_t> walls;
  for (int32_t i = 1; i <= std::min<int32_t>(n, held); ++i) {
    ColuConn c{};
    std::memcpy(&c, *list + static_cast<size_t>(i) * sizeof c, sizeof c);
    walls.push_back(c.otherInd);
  }
  DisposeHdl(list);
  const double angle = std::atan2(colu.rotSin, colu.rotCos);
  const double ca = std::cos(angle), sa = std::sin(angle);
  const int32_t wallCount = GetElemCount(kWallType, nullptr, false);
  bool moved = false;
  for (const int32_t w : walls) {
    if (w < 1 || w > wallCount) continue;
    Wall wall;
    std::memcpy(&wall, GetElemRec(kWallType, w), sizeof wall);
    if (std::fabs(wall.arcAngle) >= 0.0001) continue;
    // The wall's hole for the column, as the wall conversion cuts it: the column's extent along the
    // reference line over the height the two share.
    const double bottom = GetColuBotElev(&colu) - GetWallBotTop(&wall, false);
    if (bottom >= wall.height || bottom + colu.height <= 0.0) continue;
    Coord corners[5] = {};
    tb::Handle conns = nullptr;
    int32_t count = 0;
    CalcWallPoly(w, corners, &conns, &count, 1);
    if (conns == nullptr) continue;
    const int32_t inHandle = GetHdlSize(conns) / static_cast<int32_t>(sizeof(ColuConn)) - 1;
    double tMin = 0.0, tMax = -1.0;
    for (int32_t i = 1; i <= std::min(count, inHandle); ++i) {
      ColuConn c{};
      std::memcpy(&c, *conns + static_cast<size_t>(i) * sizeof c, sizeof c);
      if (c.otherInd == index) {
        tMin = c.tMin;
        tMax = c.tMax;
        break;
      }
    }
    DisposeHdl(conns);
    const Coord beg = NodePos(wall.begNode), end = NodePos(wall.endNode);
    const double length = std::hypot(end.x - beg.x, end.y - beg.y);
    if (!(tMax > tMin) || !(length > kHoleTol)) continue;
    const Coord u{(end.x - beg.x) / length, (end.y - beg.y) / length};
    const double s0 = tMin * length, s1 = tMax * length;
    for (int32_t i = 0; i < outline->Count(); ++i) {
      const double x = outline->x[static_cast<size_t>(i)], y = outline->y[static_cast<size_t>(i)];
      const Coord p{colu.centre.x + x * ca - y * sa, colu.centre.y + x * sa + y * ca};
      if (!InWallQuad(corners, p)) continue;
      const double s = (p.x - beg.x) * u.x + (p.y - beg.y) * u.y;
      const double to = std::clamp(s, s0, s1);
      if (std::fabs(to - s) <= kHoleTol) continue;
      // Moved along the wall in the plan, then back into the column's frame.
      const double dx = (to - s) * u.x, dy = (to - s) * u.y;
      outline->x[static_cast<size_t>(i)] = x + dx * ca + dy * sa;
      outline->y[static_cast<size_t>(i)] = y - dx * sa + dy * ca;
      moved = true;
    }
  }
  if (moved) DropDuplicatePoints(outline);
}

std::vector<Plane3D> ColumnCutPlanes(const Colu& colu) {
  std::vector<Plane3D> planes;
  const double angle = std::atan2(colu.rotSin, colu.rotCos);
  int32_t count = 0;
  tb::Handle h = nullptr;
  // From the column's frame to the plan: the normal turned by the column's angle, the plane moved by
  // the centre. A memory failure leaves the column uncut.
  if (GetWallCutPlanes(colu.firstGable, &count, 0.0, &h, true, 0.0, -angle, -colu.centre.x, -colu.centre.y) != 0 ||
      h == nullptr) {
    return planes;
  }
  const int32_t held = GetHdlSize(h) / static_cast<int32_t>(4 * sizeof(double));
  for (int32_t i = 0; i < count && i < held; ++i) {
    double p[4];
    std::memcpy(p, *h + static_cast<size_t>(i) * sizeof p, sizeof p);
    planes.push_back(Plane3D{p[0], p[1], p[2], p[3]});
  }
  DisposeHdl(h);
  return planes;
}

bool ConvColumn(int32_t index, const Colu& colu) {
  if (colu.head.state <= 0 || (GetLayerFlags(colu.head.layer) & kHiddenLayer) != 0) return true;
  const ConvIdText id(colu.idText);
  std::vector<JunctionPoint> pts;
  std::vector<uint8_t> open;
  int32_t junctions = 0;
  ColumnOutline outline;
  std::vector<Plane3D> planes;
  try {
    if (!ColumnJunctionPoints(index, colu, &pts, &open, nullptr, &junctions)) {
      ReportPrimMsg(4, 708, id.text, false);
      PrimConv().abort = 1;
      return false;
    }
    Conv_Columns(colu, pts, static_cast<int32_t>(pts.size()) + 5, open, true, false, &outline);
    KeepColumnToWallHoles(index, colu, &outline);
    planes = ColumnCutPlanes(colu);
  } catch (const std::bad_alloc&) {
    ReportPrimMsg(4, 708, id.text, false);
    PrimConv().abort = 1;
    return false;
  }
  const PrimDriver& d = CurPrimDriver();
  SendPrimDelAll();
  const double angle = std::atan2(colu.rotSin, colu.rotCos);
  const double bottom = GetStoryLevel(colu.head.story) + colu.bottom;
  if (d.PrimCutPlane != nullptr) {
    for (const Plane3D& p : planes) d.PrimCutPlane(colu.contourPen(), colu.material, p.nx, p.ny, p.nz, p.d + bottom * p.nz);
  }
  const int16_t pen = colu.veneerThick > kMinVeneer ? colu.veneerFillPen : colu.coreFillPen;
  SendStoryVars(colu.head.story);
  CallPrim(&PrimDriver::PrimComment, id.text);
  CallPrim(&PrimDriver::PrimPen, pen);
  SendPrimAdd(colu.centre.x, colu.centre.y, bottom);
  SendPrimXform(6, angle);
  CallPrim(&PrimDriver::PrimElemInfo, 12, index, 0, colu.head.unId);
  CallPrim(&PrimDriver::PrimLayer, colu.head.layer);
  CallPrim(&PrimDriver::PrimBodyOpen);
  if (d.PrimPrism != nullptr) {
    d.PrimPrism(colu.material, colu.material, colu.material, colu.height, 0.0, outline.Count(), outline.x.data(),
                outline.y.data(), outline.status.data(), outline.materials.data(), kColumnPrismKind, id.text);
  }
  CallPrim(&PrimDriver::PrimBodyClose);
  if (d.PrimCutEnd != nullptr)
    for (size_t i = 0; i < planes.size(); ++i) d.PrimCutEnd();
  return true;
}

bool ConvColumnElem(int32_t index) {
  const ElemHead* rec = GetPlanElemRec(kColuType, index, false);
  if (rec == nullptr) return true;
  Colu colu;
  std::memcpy(&colu, rec, sizeof colu);
  return ConvColumn(index, colu);
}
