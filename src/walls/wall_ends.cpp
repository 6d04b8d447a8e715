/*
 * Finds where the two faces of the loaded wall stop at each end, as face parameters running from 0
 * at the begin to 1 at the end, and collects the lines that close the ends. ResolveWallEnds first
 * tries the T-link of both ends, then ResolveEnd settles each one as a T-end, a free end, a
 * two-wall junction or a many-wall junction. Everything is read from and written to the shared
 * WallGeom state, so the wall must be loaded and its neighbours collected beforehand. End lines
 * are appended to segList, and the positions around them are kept for each end.
 */
#include "walls/wall_ends.h"

#include <cmath>

#include "base/layer_checks.h"
#include "geom/angles_arcs.h"
#include "geom/points_boxes.h"
#include "geom/wall_geometry.h"
#include "plandraw/draw_target.h"
#include "walls/wall_face_inters.h"
#include "walls/wall_geom_work.h"
#include "walls/wall_junctions.h"
#include "walls/wall_outline.h"
#include "walls/wall_tees.h"

namespace {

// Corners of both faces of the linked wall, with its arc centre; the centre stays at 0,0 when the
// wall counts as straight.
struct LinkedBand {
  Coord aBeg, aEnd, bBeg, bEnd;
  Coord centre;
  double arcAng;
};

bool LinkedCorners(const Wall* linked, LinkedBand* out) {
  Coord lb, le;
  if (!ReadWallNodes(*linked, &lb, &le)) return false;
  out->arcAng = linked->arcAngle;
  out->centre = Coord{0.0, 0.0};
  if (std::fabs(linked->arcAngle) >= kWallArcEps) CalcArcCenter(&lb, &le, linked->arcAngle, &out->centre);
  CalcBandCorners(&lb, &le, &out->aBeg, &out->aEnd, &out->bBeg, &out->bEnd, linked->offset, linked->thick,
                  linked->arcAngle);
  return true;
}

// The T-end of either end: the own faces run from the resting end (at the end: backwards).
void TEnd(const Wall* linked, bool atBegin, double* outA, double* outB) {
  // The results start at the wall's own end, 0 or 1, and keep that value if the linked wall has no
  // readable nodes or either face misses it.
  WallGeomWork& w = WallGeom();
  *outA = *outB = atBegin ? 0.0 : 1.0;
  LinkedBand l;
  if (!LinkedCorners(linked, &l)) return;
  // At the end the faces are walked from end to begin, so the sweep changes sign with them.
  const double ownAng = atBegin ? w.arcAng : -w.arcAng;
  const Coord aFrom = atBegin ? w.faceABeg : w.faceAEnd, aTo = atBegin ? w.faceAEnd : w.faceABeg;
  const Coord bFrom = atBegin ? w.faceBBeg : w.faceBEnd, bTo = atBegin ? w.faceBEnd : w.faceBBeg;
  const bool onA = TWallOnFaceA(l.aBeg, l.aEnd, l.bBeg, l.bEnd, l.centre, l.arcAng, bFrom, bTo, w.arcCentre, ownAng);
  const Coord fBeg = onA ? l.aBeg : l.bBeg, fEnd = onA ? l.aEnd : l.bEnd;

  uint8_t cwF, cwA, cwB;
  Circle bufF, bufA, bufB;
  const Circle *arcF, *arcA, *arcB;
  FaceArc(&l.centre, &fBeg, l.arcAng, &cwF, &bufF, &arcF);
  FaceArc(&w.arcCentre, &aFrom, ownAng, &cwA, &bufA, &arcA);
  FaceArc(&w.arcCentre, &bFrom, ownAng, &cwB, &bufB, &arcB);
  double tA, uA, tB, uB;
  // Each t is measured along the own face from the resting end, each u along the chosen face of
  // the linked wall.
  const int16_t okA = IntersectWallFaces(&aFrom, &aTo, &fBeg, &fEnd, &tA, &uA, arcA, arcF, cwA, cwF, 1);
  const int16_t okB = IntersectWallFaces(&bFrom, &bTo, &fBeg, &fEnd, &tB, &uB, arcB, arcF, cwB, cwF, 1);
  if (okA == 0 || okB == 0) return;
  if (atBegin) {
    // A begin may reach up to four wall lengths outwards: -0.2 is kept and lengthens the face by a
    // fifth, while -6 falls back to 0.
    if (tA < -4.0 || tA > 1.0) tA = 0.0;
    if (tB < -4.0 || tB > 1.0) tB = 0.0;
  } else {
    // This turns the distance from the end into the usual begin-to-end parameter: -0.1 becomes
    // 1.1, a face running a tenth past its end.
    tA = 1.0 - tA;
    tB = 1.0 - tB;
  }
  TEndLines(linked, onA, tA, tB, uA, uB, fBeg, fEnd, atBegin);
  *outA = tA;
  *outB = tB;
}

// A T-link of the work copy that is still to be followed, else cleared in the copy.
bool UsableTLink(int32_t* link, Wall* linked, TLinkTest followed) {
  WallGeomWork& w = WallGeom();
  if (*link <= 0) return false;
  Coord b, e;
  const bool ok = *link != w.wallInd && ReadWallRec(*link, linked) && ReadWallNodes(*linked, &b, &e) &&
                  followed(*link, *linked);
  // ResolveEnd tests this same field, so a cleared link sends the end on to the free-end or
  // junction cases.
  if (!ok) *link = 0;
  return ok;
}

// Taken before and after lines are added, the count marks an end's lines in segList as first up
// to, but not including, last.
int16_t SegCount() { return static_cast<int16_t>(WallGeom().segList.size()); }

void ResolveEnd(bool atBegin, double tA, double tB) {
  WallGeomWork& w = WallGeom();
  const bool tEnd = (atBegin ? w.work.conWall1 : w.work.conWall2) > 0;
  double& pA = atBegin ? w.begParamA : w.endParamA;
  double& pB = atBegin ? w.begParamB : w.endParamB;
  if (tEnd) {
    pA = tA;
    pB = tB;
    return;
  }
  const int16_t count = atBegin ? BegCount() : EndCount();
  const int16_t self = atBegin ? w.begSelf : w.endSelf;
  // The count includes the wall itself, so 1 means that no other wall meets here; the face
  // parameters are then left as they were.
  if (count <= 1) {
    int16_t& first = atBegin ? w.begLinesFirst : w.endLinesFirst;
    int16_t& last = atBegin ? w.begLinesLast : w.endLinesLast;
    first = SegCount();
    if (atBegin) FreeEndCap(&w.faceABeg, &w.faceBBeg);
    else FreeEndCap(&w.faceAEnd, &w.faceBEnd);
    last = SegCount();
  } else if (count == 2) {
    // Entries are numbered from 1, so of two walls the partner is simply the other one: self 1
    // gives 2, self 2 gives 1.
    const int16_t partner = self != 1 ? 1 : 2;
    if (atBegin) {
      w.begPartner = partner;
      TwoWallJunctionBeg(self, partner, &pA, &pB);
    } else {
      w.endPartner = partner;
      TwoWallJunctionEnd(self, partner, &pA, &pB);
    }
  } else if (atBegin) {
    ManyWallJunctionBeg(&pA, &pB);
  } else {
    ManyWallJunctionEnd(&pA, &pB);
  }
}

}  // namespace

void TEndAtBegin(const Wall* linked, double* outA, double* outB) { TEnd(linked, true, outA, outB); }
void TEndAtEnd(const Wall* linked, double* outA, double* outB) { TEnd(linked, false, outA, outB); }

bool DrawnTLinkFollowed(int32_t, const Wall& linked) {
  // For the export target the hidden-layer flag is ignored, but the linked wall must still be live
  // and overlap in height.
  return linked.head.state > 0 && WallsOverlapVert(&linked) &&
         (gDrawTarget() == kTargetExport || (GetLayerFlags(linked.head.layer) & 1) == 0);
}

void ResolveWallEnds(double* tBegA, double* tEndA, double* tBegB, double* tEndB, TLinkTest followed) {
  WallGeomWork& w = WallGeom();
  // A partner equal to self stands for no partner until a two-wall junction sets one.
  w.begPartner = w.begSelf;
  w.endPartner = w.endSelf;
  *tBegA = *tBegB = 0.0;
  *tEndA = *tEndB = 1.0;
  Wall linked;
  if (UsableTLink(&w.work.conWall1, &linked, followed)) {
    w.begLinesFirst = SegCount();
    TEndAtBegin(&linked, tBegA, tBegB);
    // With 4 segments before and 6 after, the range is 4 to 6; when nothing was added, first
    // becomes -1.
    if (SegCount() == w.begLinesFirst) w.begLinesFirst = -1;
    else w.begLinesLast = SegCount();
  }
  if (UsableTLink(&w.work.conWall2, &linked, followed)) {
    w.endLinesFirst = SegCount();
    TEndAtEnd(&linked, tEndA, tEndB);
    if (SegCount() == w.endLinesFirst) w.endLinesFirst = -1;
    else w.endLinesLast = SegCount();
  }
  ResolveEnd(true, *tBegA, *tBegB);
  ResolveEnd(false, *tEndA, *tEndB);
}

void FreeEndCap(const Coord* pA, const Coord* pB) {
  const WallGeomWork& w = WallGeom();
  const SkinList& s = w.skins;
  // A single line is enough when the skins have no pens of their own, and a thickness of 0 must
  // not reach the division below.
  if (s.count <= 1 || s.ownPens == 0 || !(w.work.thick > 0.0)) {
    AddLineSeg(pA, pB, s.count >= 1 ? s.skins[0].contourPen : w.work.contourPen());
    return;
  }
  Coord from = *pA;
  for (int16_t i = 0; i < s.count; ++i) {
    Coord to;
    // With thickness 0.3 and skins ending at 0.1, 0.2 and 0.3, the cap is split at 1/3, 2/3 and 1,
    // each part in its skin's pen.
    LerpCoord(pA, pB, s.skins[i].endPos / w.work.thick, &to);
    AddLineSeg(&from, &to, s.skins[i].contourPen);
    from = to;
  }
}

// Draws the line from p1 to p2 only across runs of skins that do not continue. With three equal
// skins of which the middle one continues, the first third is added, s then jumps to the
// two-thirds point, and the last third is added.
void EndLineSkipping(const Coord* p1, const Coord* p2, const SkinList* skins, int16_t pen) {
  const double thick = WallGeom().work.thick;
  const int16_t n = skins->count;
  Coord s = *p1;
  for (int16_t i = 0; i < n; ++i) {
    const bool cont = (skins->skins[i].lineFlags & kSkinContinues) != 0;
    const bool nextCont = i + 1 < n && (skins->skins[i + 1].lineFlags & kSkinContinues) != 0;
    Coord edge = *p2;
    if (i < n - 1 && thick > 0.0) LerpCoord(p1, p2, skins->skins[i].endPos / thick, &edge);
    if (!cont && (i == n - 1 || nextCont)) AddLineSeg(&s, &edge, pen);
    else if (cont && i + 1 < n && !nextCont) s = edge;
  }
}

bool TEndLines(const Wall* linked, bool onA, double tA, double tB, double uA, double uB, Coord faceBeg,
               Coord faceEnd, bool atBegin) {
  WallGeomWork& w = WallGeom();
  const bool partly = uA < 0.0 || uA > 1.0 || uB < 0.0 || uB > 1.0;
  const bool clear = partly || uA < -0.0001 || uA > 1.0001 || uB < -0.0001 || uB > 1.0001;
  const uint8_t target = gDrawTarget();
  // These targets, and walls under 3 pixels thick, get no end lines; the face parameters are still
  // used by the caller.
  if (target == kTargetWallOutline || target == kTargetModelPrims || w.pixThick < 3) return clear;

  Wall copy = *linked;
  SkinList theirs;
  BuildWallSkins(0, &copy, &theirs, true);
  int16_t core = -1;
  int16_t mode = MatchSkins(&theirs, &w.skins, &core, onA);
  const Coord pa = FacePoint(false, tA), pb = FacePoint(true, tB);
  const int16_t c = theirs.count > 0 ? theirs.skins[onA ? 0 : theirs.count - 1].contourPen : w.work.contourPen();
  const int16_t ownPen = w.work.contourPen();

  if (mode != 0) {
    bool added = false;
    if (partly) {
      const double us[2] = {uA, uB};
      const Coord ps[2] = {pa, pb};
      for (int k = 0; k < 2; ++k) {
        // The face point lies beyond the linked face, so a line joins it to the nearer end of that
        // face: u 1.2 leads to faceEnd.
        if (us[k] < 0.0) {
          AddLineSeg(&ps[k], &faceBeg, ownPen);
          added = true;
        } else if (us[k] > 1.0) {
          AddLineSeg(&ps[k], &faceEnd, ownPen);
          added = true;
        }
      }
    }
    // Apart from modes 2 and 5, a skin match leaves the end open, with no line across it.
    if (added || (mode != 2 && mode != 5)) return partly;
    SkinList mine = w.skins;
    const bool reversed = atBegin != onA;
    if (reversed) {
      ReverseSkins(&mine);
      SetSkinEndPos(&mine, w.work.thick);
      // The core index is mirrored along with the list: in three skins, core 0 becomes 2.
      if (core >= 0) core = static_cast<int16_t>(mine.count - core - 1);
    }
    SkinPairing before{}, after{};
    MarkContinuingSkins(&mode, &theirs, &mine, core, before, after, onA);
    // The mode is passed by address and may come back as 0; the end then gets the plain line
    // below.
    if (mode != 0) {
      // A reversed list starts at face B, so the points are swapped to keep each skin at its own
      // place.
      if (reversed) EndLineSkipping(&pb, &pa, &mine, c);
      else EndLineSkipping(&pa, &pb, &mine, c);
      return partly;
    }
  }
  const int16_t pen = clear ? (w.skins.count > 0 ? w.skins.skins[0].contourPen : ownPen) : c;
  AddLineSeg(&pa, &pb, pen);
  return partly;
}
