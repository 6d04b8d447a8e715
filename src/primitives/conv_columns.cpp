/*
 * Turns a column record into one prism for the primitive driver. ConvColumnElem copies the record
 * out of the element table and hands it to ConvColumn, which gathers the outline and the gable
 * planes first and sends afterwards. Everything in the try block comes before the first driver
 * call, so a memory failure stops the pass with no part of this column sent. The cut planes opened
 * ahead of the body are ended after it, one end per plane.
 */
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
#include "platform/toolbox/memory.h"
#include "walls/column_outline.h"
#include "walls/wall_frames.h"

namespace {

constexpr int32_t kColumnPrismKind = 5417;
constexpr double kMinVeneer = 0.0001;
constexpr int16_t kHiddenLayer = 1;

}  // namespace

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
  // The size of the handle caps the loop as well as count: 4 doubles make 32 bytes, so a 96-byte
  // block yields at most 3 planes even if count says 5.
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
    // The planes measure z from the column's bottom, so D grows by bottom times nz: a flat plane
    // with nz 1 and D 3 over a bottom at 2.5 is sent with D 5.5. They go out ahead of the move and
    // turn below because they are in plan coordinates already.
    for (const Plane3D& p : planes) d.PrimCutPlane(colu.contourPen(), colu.material, p.nx, p.ny, p.nz, p.d + bottom * p.nz);
  }
  // A veneer of 0.0001 or less counts as none, and the core's fill pen is taken.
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
  // An index without a record counts as converted, so the pass goes on.
  if (rec == nullptr) return true;
  Colu colu;
  std::memcpy(&colu, rec, sizeof colu);
  return ConvColumn(index, colu);
}
