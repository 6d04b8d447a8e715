/*
 * Turns a slab record into a single prism for the primitive driver. ConvSlabElem reads the
 * environment setting that decides whether thin slabs are dropped, and ConvSlab copies the record,
 * unpacks its polygon and sends it. The polygon is unpacked before the first driver call, so a
 * slab with a damaged polygon leaves only a report.
 */
#include "primitives/conv_slabs.h"

#include <cstring>

#include "base/layer_checks.h"
#include "base/story_lookups.h"
#include "database/element_tables.h"
#include "database/record_layouts.h"
#include "walls/poly_points_memo.h"
#include "M/store/env_record.h"
#include "primitives/conv_id_text.h"
#include "primitives/model_build_driver.h"
#include "primitives/prim_driver.h"
#include "primitives/model_prims.h"

namespace {

constexpr double kThinSlab = 0.0001;
constexpr int32_t kSlabPrismKind = 5413;
constexpr int16_t kSlabHiddenLayer = 1;

}  // namespace

bool ConvSlab(int32_t index, bool skipThin) {
  const ElemHead* rec = GetPlanElemRec(kCeilType, index, false);
  if (rec == nullptr) return true;
  Ceil slab;
  std::memcpy(&slab, rec, sizeof slab);
  if (slab.head.state != 1 || (GetLayerFlags(slab.head.layer) & kSlabHiddenLayer) != 0) return true;
  // A negative thickness counts as thin too.
  if (skipThin && slab.thick < kThinSlab) return true;
  const ConvIdText id(slab.idText);
  PrimPoints pts;
  int16_t result = 0;
  if (!PolyToPrimPoints(slab.poly.contourCount, slab.poly.arcCount, slab.poly.poly, slab.poly.pointCount, false, &pts,
                        &result)) {
    if (result == kPolyPointsNoMem) {
      ReportPrimMsg(4, 708, id.text, false);
      return false;
    }
    ReportPrimMsg(28, 708, id.text, false);
    return true;
  }
  SendPrimDelAll();
  SendStoryVars(slab.head.story);
  CallPrim(&PrimDriver::PrimComment, id.text);
  CallPrim(&PrimDriver::PrimPen, slab.poly.pen);
  // The prism starts at its underside: story level 3.0, thick 0.25 and elev 0.1 give 2.85, which
  // puts the top at 3.1.
  SendPrimXform(3, GetStoryLevel(slab.head.story) - slab.thick + slab.elev);
  CallPrim(&PrimDriver::PrimElemInfo, 6, index, 0, slab.head.unId);
  CallPrim(&PrimDriver::PrimLayer, slab.head.layer);
  CallPrim(&PrimDriver::PrimBodyOpen);
  if (CurPrimDriver().PrimPrism != nullptr) {
    CurPrimDriver().PrimPrism(slab.material1, slab.material3, slab.material2, slab.thick, 0.0, pts.Count(),
                              pts.x.data(), pts.y.data(), pts.status.data(), nullptr, kSlabPrismKind, id.text);
  }
  CallPrim(&PrimDriver::PrimBodyClose);
  return true;
}

bool ConvSlabElem(int32_t index) {
  EnvSettings env{};
  GetEnvSettings(&env);
  // Thin slabs are dropped when specularOn is zero and kept otherwise.
  return ConvSlab(index, env.specularOn == 0);
}
