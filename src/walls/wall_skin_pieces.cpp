#include "walls/wall_skin_pieces.h"

#include <cmath>
#include <vector>

#include "plandraw/plot_sinks.h"
#include "plandraw/draw_target.h"
#include "plandraw/plan_primitives.h"
#include "geom/points_boxes.h"
#include "geom/wall_geometry.h"
#include "walls/wall_body.h"
#include "walls/wall_gaps.h"
#include "walls/wall_outline.h"
#include "walls/wall_geom_work.h"

namespace {

constexpr double kEps = 0.0001;
constexpr double kParamEps = 0.00001;

bool Near(const Coord& a, const Coord& b) { return std::fabs(a.x - b.x) < kEps && std::fabs(a.y - b.y) < kEps; }
bool NearIncl(const Coord& a, const Coord& b) { return std::fabs(a.x - b.x) <= kEps && std::fabs(a.y - b.y) <= kEps; }

}  // namespace

void FillPieceWith(int16_t fill, int16_t fillPen, int16_t flags, int32_t n, double hatchAng, bool asTriangle) {
  WallGeomWork& w = WallGeom();
  std::vector<Coord>& pts = w.pointBuf;
  if (n < 4 || static_cast<int32_t>(pts.size()) < n) return;
  if (gPlotPass() != 0 && !GetPlotSinks().activePen(fillPen, 0.0) && !GetPlotSinks().activePen(124, 0.0)) return;
  int32_t m;
  if (asTriangle) {
    if (Near(pts[1], pts[2]) || Near(pts[2], pts[3]) || Near(pts[1], pts[3])) return;
    m = 3;
  } else {
    if (Near(pts[static_cast<size_t>(n) - 1], pts[1])) return;
    if (NearIncl(pts[1], pts[2]) && NearIncl(pts[static_cast<size_t>(n) - 1], pts[static_cast<size_t>(n) - 2])) return;
    m = n - 1;
  }
  WallFillState& f = w.fill;
  f.fillInd = fill;
  if (fillPen != f.fillPen) {
    f.fillPen = fillPen;
    f.fillPenWidth = GetPenPixWidth(fillPen);
  }
  FillWallPoly(pts.data(), m, (flags & 1) != 0, hatchAng);
}

int32_t FindSkinLine(int16_t k, int32_t after, double t0, double t1) {
  const std::vector<SkinLineRec>& lines = WallGeom().skinLines;
  for (int32_t i = after + 1; i < static_cast<int32_t>(lines.size()); ++i) {
    const SkinLineRec& r = lines[static_cast<size_t>(i)];
    if (r.skinInd == k && r.tLo > t0 && r.tLo < t1 && r.tHi > t0) return i;
  }
  return -1;
}

void AddPolySegs(int32_t from, int32_t n, int16_t pen) {
  const std::vector<Coord>& pts = WallGeom().pointBuf;
  for (int32_t i = from + 1; i <= n - 1 && i < static_cast<int32_t>(pts.size()); ++i) {
    AddLineSeg(&pts[static_cast<size_t>(i) - 1], &pts[static_cast<size_t>(i)], pen);
  }
}

namespace {

// The walk of one skin's part along the skin-line records of walls joining this one.
struct SkinPart {
  int16_t k = 0;
  WallSkin skin{};
  bool towardPrev = false, towardNext = false;
  double fNear = 0.0, fFar = 1.0;  // the part's boundaries as fractions of the thickness from face A
  Coord E{}, G{};                  // running left ends on the boundaries toward face A and face B
};

void SaveHatch(WallFillState* out) { *out = WallGeom().fill; }
void RestoreHatch(const WallFillState& saved) {
  WallFillState& f = WallGeom().fill;
  f.hatchAngle = saved.hatchAngle;
  f.hatchOrigin = saved.hatchOrigin;
  f.hasOrigin = saved.hasOrigin;
}

// The record's hatch: the joining wall's direction from the origin when the record's pen word asks
// for it, else unturned.
void SetHatchFromSkinLine(const SkinLineRec& rec, Coord origin) {
  WallFillState& f = WallGeom().fill;
  if ((rec.pen & 1) != 0) {
    const Coord d = rec.atBegin != 0 ? Coord{-rec.dir.x, -rec.dir.y} : rec.dir;
    f.hatchAngle = std::atan2(d.y, d.x);
    f.hatchOrigin = origin;
    f.hasOrigin = true;
  } else {
    f.hatchAngle = 0.0;
    f.hasOrigin = false;
  }
}

// The boundary of the part from q to p: an arc about the wall's centre on a curved wall, else straight.
void SkinBoundaryLine(Coord q, Coord p, int16_t pen) {
  const WallGeomWork& w = WallGeom();
  if (!w.isStraight) {
    const double sweep = CalcArcSweep(&w.arcCentre, &q, &p, w.arcAng < 0.0);
    if (std::fabs(sweep) > kEps && std::fabs(sweep) <= std::fabs(w.arcAng) + kEps) {
      std::vector<Coord> pts;
      ArcChordPoints(q, sweep, &pts);
      for (size_t i = 1; i < pts.size(); ++i) AddLineSeg(&pts[i - 1], &pts[i], pen);
      return;
    }
  }
  AddLineSeg(&q, &p, pen);
}

// Fills the local piece from the running left ends to p2 (toward face A) and p3 (toward face B) and
// collects its boundaries, leaving out the one toward face A (skipA) or face B (skipB).
void FillLocal(const SkinPart& s, Coord p2, Coord p3, bool skipA, bool skipB) {
  const WallGeomWork& w = WallGeom();
  Coord piece[4] = {s.E, p2, p3, s.G};
  if (!w.isStraight) FixArcPieceRadii(piece, s.fNear, s.fFar);
  int32_t count = 1;
  const int32_t n = BuildPiecePoly(piece, &count, false);
  if (n <= 1) return;
  if (!WallNoFillMode()) FillPieceWith(s.skin.fillInd, s.skin.fillPen, s.skin.skinFlags, n, 0.0, false);
  if (s.towardPrev && !skipA) AddPolySegs(1, count, s.skin.linePen);
  if (s.towardNext && !skipB) AddPolySegs(count, n, s.skin.linePen);
}

// A quad (or the triangle of its first three points) filled with the skin's fill under the record's
// hatch.
void FillRecordPart(const SkinPart& s, const SkinLineRec& rec, Coord a, Coord b, Coord c, Coord d, bool asTriangle) {
  if (WallNoFillMode()) return;
  WallFillState saved;
  SaveHatch(&saved);
  SetHatchFromSkinLine(rec, rec.basePt);
  WallGeom().pointBuf.assign({Coord{0.0, 0.0}, a, b, c, d});
  FillPieceWith(s.skin.fillInd, s.skin.fillPen, rec.pen, 5, 0.0, asTriangle);
  RestoreHatch(saved);
}

// Whether the records beyond from (forward on face A, backward on face B), up to one marked first,
// change their start (useLo) or end parameter from one to the next.
bool MoreSkinLines(int32_t from, int32_t n, bool atFaceA, bool useLo) {
  const std::vector<SkinLineRec>& lines = WallGeom().skinLines;
  const int32_t size = static_cast<int32_t>(lines.size());
  auto val = [&](int32_t i) { return useLo ? lines[static_cast<size_t>(i)].tLo : lines[static_cast<size_t>(i)].tHi; };
  if (atFaceA) {
    for (int32_t i = from + n; i >= 0 && i < size; ++i) {
      if (lines[static_cast<size_t>(i)].first != 0) break;
      if (i + 1 < size && std::fabs(val(i) - val(i + 1)) > kParamEps) return true;
    }
  } else {
    for (int32_t i = from - n; i >= 0 && i < size; --i) {
      if (lines[static_cast<size_t>(i)].first != 0) break;
      if (i >= 1 && std::fabs(val(i) - val(i - 1)) > kParamEps) return true;
    }
  }
  return false;
}

// The point on the record's face at parameter t (face A's point moved across on face B).
Coord RecordFacePoint(const SkinLineRec& rec, double t) {
  const Coord a = FaceParamPoint(WallGeom().faceABeg, t);
  return rec.onFaceA != 0 ? a : DepthPoint(a, WallGeom().work.thick);
}

}  // namespace

void FillSkinPiece(int16_t k, int32_t count, int32_t n, double t0, double t1) {
  WallGeomWork& w = WallGeom();
  const SkinList& list = w.skins;
  if (k < 0 || k >= list.count || n < 2 || count < 1 || count >= n || n > static_cast<int32_t>(w.pointBuf.size())) {
    return;
  }
  SkinPart s;
  s.k = k;
  s.skin = list.skins[k];
  s.towardPrev = k > 0 && (s.skin.lineFlags & 1) != 0;
  s.towardNext = k < list.count - 1 && (s.skin.lineFlags & 2) != 0;
  const double thick = w.work.thick;
  s.fNear = k > 0 && thick > 0.0 ? list.skins[k - 1].endPos / thick : 0.0;
  s.fFar = k + 1 < list.count && thick > 0.0 ? s.skin.endPos / thick : 1.0;

  int32_t r = FindSkinLine(k, -1, t0, t1);
  if (r < 0) {
    if (!WallNoFillMode()) FillPieceWith(s.skin.fillInd, s.skin.fillPen, s.skin.skinFlags, n, 0.0, false);
    if (s.towardPrev) AddPolySegs(1, count, s.skin.linePen);
    if (s.towardNext) AddPolySegs(count, n, s.skin.linePen);
    return;
  }

  // The part is cut along the records.
  const std::vector<Coord>& pb = w.pointBuf;
  s.E = pb[1];
  s.G = pb[static_cast<size_t>(n) - 1];
  const Coord rightA = pb[static_cast<size_t>(count) - 1], rightB = pb[static_cast<size_t>(count)];
  const int16_t last = static_cast<int16_t>(list.count - 1);
  const double prevEnd = k > 0 ? list.skins[k - 1].endPos : 0.0;
  const double ownEnd = k == last ? thick : s.skin.endPos;
  while (r >= 0) {
    const SkinLineRec rec = w.skinLines[static_cast<size_t>(r)];
    const bool onA = rec.onFaceA != 0;
    double x = rec.tHi;
    // Depth w inside the wall from the record's face along the joining wall's direction.
    const Coord aPt = FaceParamPoint(w.faceABeg, rec.tLo);
    const Coord across = DepthPoint(aPt, 1.0);
    Coord inward;
    UnitVect(&inward, across.x - aPt.x, across.y - aPt.y);
    if (!onA) inward = Coord{-inward.x, -inward.y};
    const double c = rec.dir.x * inward.x + rec.dir.y * inward.y;
    if (std::fabs(c) < kParamEps) {
      r = FindSkinLine(k, r, rec.tLo, t1);
      continue;
    }
    auto X = [&](Coord p, double d) { return Coord{p.x + rec.dir.x * (d / c), p.y + rec.dir.y * (d / c)}; };
    const Coord Pl = RecordFacePoint(rec, rec.tLo), Ph = RecordFacePoint(rec, rec.tHi);
    const double wA = onA ? prevEnd : thick - prevEnd;
    const double wB = onA ? ownEnd : (k == last ? 0.0 : thick - ownEnd);
    int16_t xp = s.skin.linePen;
    if (onA && k > 0 && !s.towardPrev) xp = list.skins[k - 1].linePen;
    if (!onA && k < last && !s.towardNext) xp = list.skins[k + 1].linePen;
    const double wN = onA ? wA : wB, wF = onA ? wB : wA;

    if (rec.first != 0) {
      // The joining wall's skin continues through the skins between the face and this one.
      FillRecordPart(s, rec, Pl, Ph, X(Ph, wN), X(Pl, wN), false);
      FillLocal(s, X(Ph, wA), X(Ph, wB), onA, !onA);
      if (onA && s.towardPrev) SkinBoundaryLine(s.E, X(Pl, wN), s.skin.linePen);
      if (!onA && s.towardNext) SkinBoundaryLine(s.G, X(Pl, wN), s.skin.linePen);
      const Coord l1 = X(Pl, wN), l2 = X(Ph, wN);
      AddLineSeg(&Pl, &l1, xp);
      AddLineSeg(&Ph, &l2, xp);
      s.E = X(Ph, wA);
      s.G = X(Ph, wB);
    } else {
      // A skin beside the continuing one: its neighbour record decides the slanted parts.
      const int32_t nbInd = onA ? r + 1 : r - 1;
      const bool haveNb = nbInd >= 0 && nbInd < static_cast<int32_t>(w.skinLines.size());
      const SkinLineRec nb = haveNb ? w.skinLines[static_cast<size_t>(nbInd)] : rec;
      const bool flagLo = haveNb && std::fabs(rec.tLo - nb.tLo) > kParamEps;
      const bool flagHi = haveNb && std::fabs(rec.tHi - nb.tHi) > kParamEps;
      const Coord nbPl = RecordFacePoint(rec, nb.tLo), nbPh = RecordFacePoint(rec, nb.tHi);
      const bool triangle = (onA && k == 0) || (!onA && k == last);
      Coord p2 = X(Pl, wA), p3 = X(Pl, wB);
      if (flagLo) {
        if (onA) p3 = X(nbPl, wB);
        else p2 = X(nbPl, wA);
      }
      FillLocal(s, p2, p3, false, false);
      if (flagLo) {
        FillRecordPart(s, rec, Pl, nbPl, X(nbPl, wF), X(Pl, wN), triangle);
        if (MoreSkinLines(r, 1, onA, true)) {
          const Coord q = X(nbPl, wF);
          AddLineSeg(&nbPl, &q, xp);
        }
      } else if (MoreSkinLines(r, 0, onA, true)) {
        AddLineSeg(&p2, &p3, xp);
      }
      s.E = X(Ph, wA);
      s.G = X(Ph, wB);
      if (flagHi) {
        if (onA) s.G = X(nbPh, wB);
        else s.E = X(nbPh, wA);
        FillRecordPart(s, rec, Ph, nbPh, X(nbPh, wF), X(Ph, wN), triangle);
        if (MoreSkinLines(r, 1, onA, false)) {
          const Coord q = X(nbPh, wF);
          AddLineSeg(&nbPh, &q, xp);
        }
      } else if (MoreSkinLines(r, 0, onA, false)) {
        AddLineSeg(&s.E, &s.G, xp);
      }
    }
    r = FindSkinLine(k, r, x, t1);
  }
  FillLocal(s, rightA, rightB, false, false);
}
