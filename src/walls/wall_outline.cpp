/*
 * Computes a wall's outline in the shared WallGeom() work area and, depending on the draw target,
 * has the wall drawn from it. CalcWallPoly leads: it loads the wall, gathers the walls meeting it,
 * resolves both ends to face parameters, turns these into four corners, caches them in the record,
 * and then handles drawing, snap points and skin separators. On a face, parameter 0 is the begin
 * and 1 the end, and values beyond them lengthen the face. The helpers that take no wall record
 * read the loaded one, so they are valid only between the load and the next one.
 */
#include "walls/wall_outline.h"

#include <cmath>
#include <cstddef>
#include <cstring>

#include "attributes/attr_layouts.h"
#include "attributes/attr_store.h"
#include "base/memory_blocks.h"
#include "base/screen_mapping.h"
#include "database/element_tables.h"
#include "database/record_store.h"
#include "geom/angles_arcs.h"
#include "geom/points_boxes.h"
#include "geom/wall_geometry.h"
#include "plandraw/draw_target.h"
#include "windows/snap_grid.h"
#include "walls/wall_colu_conns.h"
#include "walls/wall_draw.h"
#include "walls/wall_ends.h"
#include "plandraw/export_sinks.h"

namespace {

// pA and pB arrive by value, so a caller may pass the same variables as outputs. The angle
// difference is not folded to 180 degrees, hence two windows: directions of 10 and 280 degrees
// differ by 270, which is also a right angle, and nothing is reset.
void CheckParams(Coord nodePt, Coord otherPt, const JunctionEntry* partner, double pA, double pB, double* outA,
                 double* outB, bool isOther, double lo, double hi, double reset) {
  if (isOther && partner != nullptr) {
    const double a1 = CalcAng(&nodePt, &otherPt);
    const double a2 = CalcAng(&nodePt, &partner->farPt);
    const double d = std::fabs(a1 - a2) * 57.29577951308232;
    if ((d > 45.0 && d < 135.0) || (d > 225.0 && d < 315.0)) return;
  }
  if (pA < lo || pA > hi) *outA = reset;
  if (pB < lo || pB > hi) *outB = reset;
}

// Index 0 is unused, so it is refused along with anything past the caller's array.
bool InCorners(int32_t index, int32_t cornerCount) { return index >= 1 && index < cornerCount; }

}  // namespace

void InitWallGeomWork() {
  WallGeomWork& w = WallGeom();
  // Only capacity is reserved; the lists stay empty.
  w.gapAList.reserve(20);
  w.gapBList.reserve(20);
  w.skinLines.reserve(20);
  w.segList.reserve(20);
  w.begJunctions.reserve(11);
  w.endJunctions.reserve(11);
}

void FreeWallGeomWork() {
  FreeWallJunctions();
  WallGeomWork& w = WallGeom();
  // Swapping with an empty temporary releases the memory, which clear() would not be sure to do.
  std::vector<double>().swap(w.gapAList);
  std::vector<double>().swap(w.gapBList);
  std::vector<SkinLineRec>().swap(w.skinLines);
  std::vector<LineSegRec>().swap(w.segList);
  std::vector<JunctionEntry>().swap(w.begJunctions);
  std::vector<JunctionEntry>().swap(w.endJunctions);
}

void CheckBegParams(Coord nodePt, Coord otherPt, const JunctionEntry* partner, double pA, double pB, double* outA,
                    double* outB, bool isOther) {
  // The two ranges mirror each other: a begin may reach 4 before parameter 0 and an end 4 beyond
  // parameter 1. A begin of -4.5 becomes 0, an end of 5.5 becomes 1.
  CheckParams(nodePt, otherPt, partner, pA, pB, outA, outB, isOther, -4.0, 1.0, 0.0);
}

void CheckEndParams(Coord nodePt, Coord otherPt, const JunctionEntry* partner, double pA, double pB, double* outA,
                    double* outB, bool isOther) {
  CheckParams(nodePt, otherPt, partner, pA, pB, outA, outB, isOther, 0.0, 5.0, 1.0);
}

void ArcFacePoint(const Coord* facePt, bool radial, Coord* out, double t) {
  const WallGeomWork& w = WallGeom();
  if (radial) OffsetArcPoint(&w.arcCentre, facePt, out, w.arcSign * t, true);
  else OffsetArcPoint(&w.arcCentre, facePt, out, t * w.arcAng, false);
}

void LerpCoord(const Coord* a, const Coord* b, double t, Coord* out) {
  // Both coordinates are computed before out is written, so out may be a or b. t is not clamped.
  const Coord p{a->x + (b->x - a->x) * t, a->y + (b->y - a->y) * t};
  *out = p;
}

Coord FacePoint(bool faceB, double t) {
  const WallGeomWork& w = WallGeom();
  const Coord& from = faceB ? w.faceBBeg : w.faceABeg;
  Coord out;
  // Both faces share refDir, so equal parameters lie the same way along each. With a begin at (10,
  // 0) and refDir (200, 0), t = 0.25 gives (60, 0).
  if (w.isStraight) out = Coord{from.x + w.refDir.x * t, from.y + w.refDir.y * t};
  else ArcFacePoint(&from, false, &out, t);
  return out;
}

void CalcSkinSepPoints(int32_t wallInd, Coord* corners, int32_t cornerCount) {
  const WallGeomWork& w = WallGeom();
  const Wall& wall = w.work;
  // A negative fillInd is a composite's index with the sign turned, so -7 reads attribute 7. The
  // thickness must be positive because it divides below.
  if (wall.fillInd >= 0 || !(wall.thick > 0.0)) return;
  tb::Ptr copy = nullptr;
  if (GetAttr(kAttrComposite, static_cast<int16_t>(-wall.fillInd), &copy) != 0 || copy == nullptr) {
    if (copy != nullptr) DisposeBlock(copy);
    return;
  }
  AttrRecHeader head;
  std::memcpy(&head, copy, sizeof head);
  CompVariation var{};
  int16_t nVar = 0;
  // The length is checked before the first variation is read, so a short record is not read past
  // its end.
  const bool ok = head.length >= static_cast<int32_t>(sizeof(CompositeRec) + sizeof(CompVariation));
  if (ok) {
    std::memcpy(&nVar, copy + offsetof(CompositeRec, nVariation), sizeof nVar);
    std::memcpy(&var, copy + sizeof(CompositeRec), sizeof var);
  }
  // Everything needed has been copied, so the block is released ahead of the remaining returns.
  DisposeBlock(copy);
  if (!ok || nVar < 1 || var.nSkins < 1 || var.nSkins > kMaxSkins) return;

  const bool fromA = wall.skinOrder == 1 || wall.skinOrder == 3;
  // s is the separator's distance from face A. Skins of 10, 15 and 5 in a wall 30 thick give 10
  // and 25 counted from face A, or 20 and 5 counted from face B. The last skin adds no separator.
  double s = fromA ? 0.0 : wall.thick;
  for (int16_t i = 1; i < var.nSkins; ++i) {
    const double t = var.skins[i - 1].fillThick;
    s = fromA ? s + t : s - t;
    const double f = s / wall.thick;
    // Odd entries lie on the line between the begin corners and even ones between the end corners:
    // i = 1 fills 5 and 6, i = 2 fills 7 and 8.
    if (InCorners(3 + 2 * i, cornerCount)) LerpCoord(&corners[1], &corners[4], f, &corners[3 + 2 * i]);
    if (InCorners(4 + 2 * i, cornerCount)) LerpCoord(&corners[2], &corners[3], f, &corners[4 + 2 * i]);
  }

  if (gRecording() == 0) return;
  const bool removing = gRemoving() != 0;
  for (int16_t j = 0; j + 1 < w.skins.count; ++j) {
    const int32_t k = w.skins.skins[j].skinNo;
    for (int32_t c = 2 * k + 3; c <= 2 * k + 4; ++c) {
      // Skin number 1 gives points 5 and 6; the lower bound keeps smaller numbers from registering
      // the wall's own corners here.
      if (!InCorners(c, cornerCount) || c < 5) continue;
      const SnapKey key{3, 0, static_cast<int16_t>(c)};
      if (removing) RemoveSnapPoint(CoordToPt(corners[c]), key, wallInd);
      else AddSnapPoint(CoordToPt(corners[c]), key, wallInd);
    }
  }
}

void RegWallCornerSnaps(int32_t wallInd, Coord begPt, Coord endPt, const Coord* corners) {
  const uint8_t side = WallGeom().work.skinOrder;
  const bool removing = gRemoving() != 0;
  for (int16_t n = 1; n <= 4; ++n) {
    // The key carries n while the position comes from c: for sides 0 and 3, number 1 is corner 4
    // and number 2 is corner 3. Adding and removing must use the same mapping to meet the same
    // point.
    const int16_t c = side == 0 || side == 3 ? static_cast<int16_t>(5 - n) : n;
    if (EqualCoord(&corners[c], &begPt) || EqualCoord(&corners[c], &endPt)) continue;
    const SnapKey key{3, 0, n};
    if (removing) RemoveSnapPoint(CoordToPt(corners[c]), key, wallInd);
    else AddSnapPoint(CoordToPt(corners[c]), key, wallInd);
  }
}

void FitLoadedWallCorners(Coord* corners) {
  WallGeomWork& w = WallGeom();
  auto entry = [](const std::vector<JunctionEntry>& list, int16_t i) -> const JunctionEntry* {
    // Entry 0 is not used as a partner. A null result drops the right-angle exemption, so
    // out-of-range parameters are then reset.
    return i >= 1 && static_cast<size_t>(i) < list.size() ? &list[static_cast<size_t>(i)] : nullptr;
  };
  if (w.begParamA < -4.0 || w.begParamA > 1.0 || w.begParamB < -4.0 || w.begParamB > 1.0) {
    CheckBegParams(w.begPt, w.endPt, entry(w.begJunctions, w.begPartner), w.begParamA, w.begParamB, &w.begParamA,
                   &w.begParamB, w.begPartner != w.begSelf);
  }
  if (w.endParamA < 0.0 || w.endParamA > 5.0 || w.endParamB < 0.0 || w.endParamB > 5.0) {
    CheckEndParams(w.endPt, w.begPt, entry(w.endJunctions, w.endPartner), w.endParamA, w.endParamB, &w.endParamA,
                   &w.endParamB, w.endPartner != w.endSelf);
  }
  corners[0] = Coord{0.0, 0.0};
  corners[1] = FacePoint(false, w.begParamA);
  corners[2] = FacePoint(false, w.endParamA);
  corners[3] = FacePoint(true, w.endParamB);
  corners[4] = FacePoint(true, w.begParamB);
}

void CalcWallPoly(int32_t wallInd, Coord* corners, tb::Handle* coluConnsOut, int32_t* coluConnCountOut,
                  uint8_t liveOnly, int32_t cornerCount) {
  // Cleared before the first return, so a failed call hands out null and 0.
  if (coluConnsOut != nullptr) *coluConnsOut = nullptr;
  if (coluConnCountOut != nullptr) *coluConnCountOut = 0;
  if (corners == nullptr || cornerCount < 5) return;
  // On failure corners stays as the caller filled it, which GetWallPolyCorner uses to detect an
  // outline that was not computed.
  if (!LoadWallWork(wallInd, false, true, liveOnly != 0)) return;
  WallGeomWork& w = WallGeom();

  if (w.pixThick > 2) {
    CollectWallNeighbours(wallInd, true);
  } else {
    AddOwnJunctionEntries(wallInd);
    // A wall at most 2 pixels thick is not fitted to its neighbours; its faces start out at their
    // plain ends.
    w.begParamA = w.begParamB = 0.0;
    w.endParamA = w.endParamB = 1.0;
  }
  double tBegA, tEndA, tBegB, tEndB;
  ResolveWallEnds(&tBegA, &tEndA, &tBegB, &tEndB);
  // Must follow ResolveWallEnds, since it repairs and uses the parameters and partners settled
  // there.
  FitLoadedWallCorners(corners);

  // The corners are cached in the record on every target. The cache is derived data: it is written
  // only when it changed, and without stamping the record's modification time (a redraw is not an
  // edit, and a stamp would make an undone or redone plan differ from the one it gives back).
  for (int i = 0; i < 4; ++i) w.work.polyCorners[i] = corners[i + 1];
  if (wallInd >= 1 && wallInd <= GetElemCount(kWallType, nullptr, false)) {
    char* rec = reinterpret_cast<char*>(GetElemRec(kWallType, wallInd));
    if (rec != nullptr &&
        std::memcmp(rec + offsetof(Wall, polyCorners), w.work.polyCorners, sizeof w.work.polyCorners) != 0) {
      std::memcpy(rec + offsetof(Wall, polyCorners), w.work.polyCorners, sizeof w.work.polyCorners);
      UpdElemCheckSum(rec, false);
    }
  }

  const uint8_t target = gDrawTarget();
  const bool computeOnly = target == kTargetWallOutline || target == kTargetModelPrims;
  if ((!computeOnly && w.pixThick > 2) || coluConnsOut != nullptr) CollectColuConns();
  if (target == kTargetDump) GetPlanDumpSinks().dumpWallHead(wallInd, corners);
  if (!computeOnly) DrwWallBody(wallInd, corners);
  // Model conversion still registers snap points while recording; only the outline target leaves
  // them out.
  if (gRecording() != 0 && target != kTargetWallOutline) RegWallCornerSnaps(wallInd, w.begPt, w.endPt, corners);
  if (w.work.fillInd < 0 && coluConnsOut == nullptr) CalcSkinSepPoints(wallInd, corners, cornerCount);

  if (coluConnsOut != nullptr && coluConnCountOut != nullptr) {
    *coluConnsOut = w.coluConns;
    *coluConnCountOut = w.coluConnCount;
    // The handle now belongs to the caller, so the shared fields are cleared to keep later work on
    // the area from touching it.
    w.coluConns = nullptr;
    w.coluConnCount = 0;
    w.coluConnCapacity = 0;
  }
  FreeWallJunctions();
}
