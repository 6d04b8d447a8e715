/*
 * Fills and outlines the projecting block of a stepped jamb skin by skin, working inward from the
 * face where the block lies. DrwStepJamb keeps a shrinking rectangle (corners o, n, r, c) and
 * takes an L-shaped band off it for each skin that fits; the first that does not fit takes the
 * remainder. WallGeom() must already hold the wall's direction or arc, its gap list and its skins,
 * and the fills overwrite its point buffer.
 */
#include "walls/wall_step_jambs.h"

#include "geom/geom_tolerances.h"
#include "geom/points_boxes.h"
#include "walls/wall_body.h"
#include "walls/wall_gaps.h"
#include "walls/wall_geom_work.h"
#include "walls/wall_outline.h"
#include "walls/wall_skin_pieces.h"

namespace {

constexpr double kEps = 0.0001;

struct StepWalk {
  bool fromB;     // the nose lies at face B: the skins are walked from the last
  int16_t side;   // 1: the body lies toward the wall's end
  Coord plainA;   // face A's point of the plain line
};

// Toward the other face by d.
Coord Across(const StepWalk& s, Coord p, double d) {
  const WallGeomWork& w = WallGeom();
  // Positive distances run from face A toward face B, so a walk that starts at face B negates
  // them.
  const double signedD = s.fromB ? -d : d;
  if (w.isStraight) {
    Coord u;
    UnitVect(&u, w.refDir.x, w.refDir.y);
    return Coord{p.x - u.y * signedD, p.y + u.x * signedD};
  }
  Coord out;
  ArcFacePoint(&p, true, &out, signedD);
  return out;
}

// Along the wall toward the body piece by d.
Coord TowardBody(const StepWalk& s, Coord p, double d) {
  const WallGeomWork& w = WallGeom();
  const double signedD = s.side == 1 ? d : -d;
  if (w.isStraight) {
    Coord u;
    UnitVect(&u, w.refDir.x, w.refDir.y);
    return Coord{p.x + u.x * signedD, p.y + u.y * signedD};
  }
  Coord out;
  ArcFacePoint(&p, false, &out, signedD * w.invLen);
  return out;
}

void FillQuad(const WallSkin& skin, Coord a, Coord b, Coord c, Coord d, double hatchAng) {
  if (WallNoFillMode()) return;
  std::vector<Coord>& pb = WallGeom().pointBuf;
  // FillPieceWith starts at index 1, so slot 0 is padding and 5 is the index after the last
  // corner.
  pb.assign({Coord{0.0, 0.0}, a, b, c, d});
  FillPieceWith(skin.fillInd, skin.fillPen, skin.skinFlags, 5, hatchAng, false);
}

// The separator pen of skin k on the walk.
int16_t SeparatorPen(const StepWalk& s, const SkinList& list, int16_t k) {
  const WallSkin& skin = list.skins[k];
  // A walk from face B goes to lower indices, so the shared boundary is this skin's start edge
  // (bit 1), not its end edge (bit 2). With the bit clear the neighbour owns the line and lends
  // its pen.
  const int16_t towardNext = s.fromB ? 1 : 2;
  if (list.ownPens == 0 || (skin.lineFlags & towardNext) != 0) return skin.linePen;
  const int16_t next = static_cast<int16_t>(s.fromB ? k - 1 : k + 1);
  if (next < 0 || next >= list.count) return skin.linePen;
  return list.skins[next].linePen;
}

}  // namespace

void DrwStepJamb(int32_t gapInd, const Coord jambPts[6], int16_t mode, int16_t side) {
  const WallGeomWork& w = WallGeom();
  if (gapInd < 1 || gapInd > GapCount() || jambPts == nullptr) return;
  const GapEntry g = w.gapList[static_cast<size_t>(gapInd)];
  const SkinList list = w.skins;
  if (list.count < 1) return;
  const Coord* J = jambPts;
  // This governs the contour pieces only; separators between wrapped skins are drawn without it.
  const bool lines = list.ownPens != 0 && g.jambPen >= 1 && g.noJamb == 0;
  StepWalk s{g.swapped != 0, side, g.swapped != 0 ? J[0] : J[4]};
  Coord o = s.fromB ? J[3] : J[0];
  Coord n = s.fromB ? J[5] : J[4];
  Coord r = s.fromB ? J[2] : J[1];
  Coord c = s.fromB ? J[1] : J[2];
  const Coord foot = s.fromB ? J[0] : J[3];
  double R = g.reveal, H = g.shift, S = 0.0;
  const double downAng = s.fromB ? -1.5707963267948966 : 1.5707963267948966;

  const int16_t count = list.count;
  auto skinAt = [&](int16_t step) { return static_cast<int16_t>(s.fromB ? count - 1 - step : step); };
  // Depth of skin k's boundary away from the nose's face, from face A.
  auto farDepthFromA = [&](int16_t k) {
    const WallSkin& skin = list.skins[k];
    return s.fromB ? skin.endPos - skin.thickness : skin.endPos;
  };
  // How deep skin k reaches from the nose's face, S being the thickness walked up to it included.
  auto reach = [&](int16_t k, double walked) { return s.fromB ? walked : list.skins[k].endPos; };

  int16_t step = 0;
  bool ended = false;
  for (; step < count; ++step) {
    const int16_t k = skinAt(step);
    const WallSkin& skin = list.skins[k];
    const double th = skin.thickness;
    S += th;
    // A skin must be thinner than both the remaining depth R and the remaining shift H. With
    // reveal 0.20, shift 0.15 and skins 0.05, 0.12 and 0.10, the first fits and leaves R 0.15 and
    // H 0.10; the second exceeds H and ends the walk.
    if (th <= R - kEps && th <= H - kEps) {
      const Coord n2 = Across(s, n, th);
      const Coord o2 = TowardBody(s, Across(s, o, th), th);
      const Coord r2 = TowardBody(s, r, th);
      FillQuad(skin, o, n, n2, o2, 0.0);
      FillQuad(skin, o, o2, r2, r, downAng);
      if (lines) {
        AddLineSeg(&r2, &r, skin.contourPen);
        if (mode == 2) AddLineSeg(&n, &n2, skin.contourPen);
      }
      const int16_t sep = SeparatorPen(s, list, k);
      AddLineSeg(&n2, &o2, sep);
      AddLineSeg(&o2, &r2, sep);
      o = o2;
      n = n2;
      r = r2;
      R -= th;
      H -= th;
      continue;
    }
    // This skin fills the rest of the nose and ends the walk.
    FillQuad(skin, o, n, c, r, 0.0);
    if (lines) {
      AddLineSeg(&c, &r, skin.contourPen);
      if (mode == 2) AddLineSeg(&n, &c, skin.contourPen);
    }
    if (th >= R - kEps) {
      // A skin reaching past the reveal also borders the opening beyond the step, so its contour
      // runs on along the plain line to its far edge. Moving c there lets the loop below continue
      // without overlap.
      if (lines && mode == 0 && reach(k, S) > g.reveal + kEps) {
        const Coord p = DepthPoint(s.plainA, farDepthFromA(k));
        AddLineSeg(&p, &c, skin.contourPen);
        c = p;
      }
    } else {
      const Coord p = Across(s, n, th);
      AddLineSeg(&p, &c, SeparatorPen(s, list, k));
    }
    ended = true;
    break;
  }
  if (ended && !lines) return;
  if (ended && mode == 0) {
    for (int16_t st = static_cast<int16_t>(step + 1); st < count; ++st) {
      const int16_t k = skinAt(st);
      S += list.skins[k].thickness;
      // Skins that end within the reveal lie behind the nose and have no edge on the opening.
      if (!(reach(k, S) > g.reveal + kEps)) continue;
      const Coord p = st == count - 1 ? foot : DepthPoint(s.plainA, farDepthFromA(k));
      AddLineSeg(&c, &p, list.skins[k].contourPen);
      c = p;
    }
  }
  if (!lines) return;
  // The outermost skin covers the nose's end, so that edge takes its pen.
  if (s.fromB) AddLineSeg(&J[2], &J[3], list.skins[count - 1].contourPen);
  else AddLineSeg(&J[0], &J[1], list.skins[0].contourPen);
}
