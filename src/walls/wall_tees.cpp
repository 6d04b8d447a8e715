/*
 * Works out where a wall ending on this one opens its face line and how far that wall's skins run
 * into this one. FaceGapForTWall drives it: it picks the touched face, compares the fills of both
 * skin lists through MatchSkins and MarkContinuingSkins, intersects the other wall's two faces
 * with the touched one, then appends intervals to that face's gap list and records to skinLines.
 * The mode from MatchSkins selects these steps, and MarkContinuingSkins can lower it. WallGeom()
 * must already hold this wall's face corners, arc data and skins.
 */
#include "walls/wall_tees.h"

#include <algorithm>
#include <cmath>

#include "geom/angles_arcs.h"
#include "geom/points_boxes.h"
#include "geom/wall_geometry.h"
#include "walls/wall_face_inters.h"
#include "walls/wall_geom_work.h"

namespace {

// The run of this wall's skin i in the interval t1..t2 of a joint, by the ending wall's skins.
double SkinLo(const SkinList* theirs, int16_t j, double t1, double scale) {
  return j <= 0 ? t1 : t1 + theirs->skins[j - 1].endPos * scale;
}
// The outer skins return t1 and t2 themselves instead of a scaled depth, so rounding cannot leave
// a sliver at the joint's edges.
double SkinHi(const SkinList* theirs, int16_t j, double t1, double t2, double scale) {
  return j >= theirs->count - 1 ? t2 : t1 + theirs->skins[j].endPos * scale;
}

}  // namespace

void AddFaceGap(double t1, double t2, std::vector<double>* list) {
  // The list is flat: each gap is two consecutive values, the lower first, so both must be pushed
  // together.
  if (list == nullptr || std::fabs(t1 - t2) < 0.00001) return;
  list->push_back(std::min(t1, t2));
  list->push_back(std::max(t1, t2));
}

int16_t MatchSkins(const SkinList* mine, const SkinList* theirs, int16_t* out, bool onFaceA) {
  if (mine->count < 1 || theirs->count < 1) return 0;
  if (mine->count == 1) {
    if (theirs->count == 1) return mine->skins[0].fillInd == theirs->skins[0].fillInd ? 1 : 0;
    for (int16_t j = 0; j < theirs->count; ++j) {
      if (theirs->skins[j].fillInd == mine->skins[0].fillInd) return 2;
    }
    return 0;
  }
  if (theirs->count == 1) {
    const int16_t fill = theirs->skins[0].fillInd;
    for (int16_t n = 0; n < mine->count; ++n) {
      const int16_t i = onFaceA ? n : static_cast<int16_t>(mine->count - 1 - n);
      if (mine->skins[i].fillInd != fill) continue;
      // A match in the skin at the touched face has nothing in front of it, so a plain gap is
      // enough; a deeper match needs its index for the skin lines.
      if (n == 0) return 3;
      *out = i;
      return 4;
    }
    return 0;
  }
  // Their core: the thickest skin flagged as core, else the thickest (equals nearer the middle win).
  int16_t core = -1;
  for (int16_t j = 0; j < theirs->count; ++j) {
    if ((theirs->skins[j].skinFlags & kSkinCoreFlag) == 0) continue;
    // Only a strictly thicker skin replaces the choice, so among equal flagged skins the first
    // stays.
    if (core < 0 || theirs->skins[j].thickness > theirs->skins[core].thickness) core = j;
  }
  if (core < 0) {
    core = 0;
    for (int16_t j = 1; j < theirs->count; ++j) {
      const double d = theirs->skins[j].thickness - theirs->skins[core].thickness;
      // Near-equal skins move the choice up to index count / 2: four equal skins give 2, and five
      // also give 2.
      if (d > 0.0001 || (std::fabs(d) <= 0.0001 && j <= theirs->count / 2)) core = j;
    }
  }
  *out = core;
  for (int16_t i = 0; i < mine->count; ++i) {
    for (int16_t j = 0; j < theirs->count; ++j) {
      if (mine->skins[i].fillInd == theirs->skins[j].fillInd) return 5;
    }
  }
  return 0;
}

int16_t MarkContinuingSkins(int16_t* mode, SkinList* mine, SkinList* theirs, int16_t core, SkinPairing before,
                            SkinPairing after, bool onFaceA) {
  auto markFill = [&](int16_t fill) {
    bool any = false;
    for (int16_t j = 0; j < theirs->count; ++j) {
      if (theirs->skins[j].fillInd == fill) {
        theirs->skins[j].lineFlags |= kSkinContinues;
        any = true;
      }
    }
    return any;
  };
  int16_t d = -1;
  int16_t c = 0;
  if (*mode == 5) {
    if (core < 0 || core >= theirs->count) {
      *mode = 0;
      return 0;
    }
    const int16_t fill = theirs->skins[core].fillInd;
    for (int16_t n = 0; n < mine->count && d < 0; ++n) {
      const int16_t i = onFaceA ? n : static_cast<int16_t>(mine->count - 1 - n);
      if (mine->skins[i].fillInd == fill) d = i;
    }
    // Without a skin of this wall to carry their core, no pairing is possible; mode 2 then marks
    // by fill alone, and drops to 0 if that finds nothing.
    if (d < 0) *mode = 2;
    else c = mine->skins[onFaceA ? 0 : mine->count - 1].fillInd;
  }
  if (*mode == 2) {
    if (!markFill(mine->skins[0].fillInd)) *mode = 0;
    return *mode;
  }
  if (*mode != 5) return *mode;

  for (int16_t j = 0; j < theirs->count; ++j) theirs->skins[j].lineFlags &= ~kSkinContinues;
  for (int16_t i = 0; i < mine->count; ++i) mine->skins[i].lineFlags &= (kSkinLineAtStart | kSkinLineAtEnd);
  for (int16_t i = 0; i < kMaxWallSkins; ++i) before[i] = after[i] = 0;
  theirs->skins[core].lineFlags |= kSkinContinues;
  // The complement marks the core pair: it is negative even for core 0, while 0 means unpaired and
  // positive values are their index plus one. With fills 3, 5, 3 in both walls and core 1, before
  // is {1, -2, 0} and after is {0, -2, 3}.
  before[d] = after[d] = static_cast<int16_t>(~core);
  int16_t k = d;
  // Each search resumes beyond the last partner, so pairs keep the same order in both walls. Skins
  // of this wall with another fill are skipped, but a skin of theirs without a partner ends the
  // walk.
  for (int16_t j = static_cast<int16_t>(core - 1); j >= 0; --j) {
    int16_t kk = static_cast<int16_t>(k - 1);
    while (kk >= 0 && mine->skins[kk].fillInd != theirs->skins[j].fillInd) --kk;
    if (kk < 0) break;
    theirs->skins[j].lineFlags |= kSkinContinues;
    before[kk] = static_cast<int16_t>(j + 1);
    k = kk;
  }
  k = d;
  for (int16_t j = static_cast<int16_t>(core + 1); j < theirs->count; ++j) {
    int16_t kk = static_cast<int16_t>(k + 1);
    while (kk < mine->count && mine->skins[kk].fillInd != theirs->skins[j].fillInd) ++kk;
    if (kk >= mine->count) break;
    theirs->skins[j].lineFlags |= kSkinContinues;
    after[kk] = static_cast<int16_t>(j + 1);
    k = kk;
  }
  // Skins of theirs with the fill of this wall's face skin continue too, even where the pairing
  // stopped before reaching them; this affects the gaps, not the pairing arrays.
  markFill(c);
  return *mode;
}

void GapsFromSkins(const Wall* other, const SkinList* theirs, double t1, double t2, std::vector<double>* list) {
  const double thick = std::fabs(other->thick);
  if (!(thick > 0.0)) return;
  const double scale = (t2 - t1) / thick;
  // s holds the start of the current run of continuing skins, and adjacent ones share one gap. For
  // skins 0.1, 0.2 and 0.1 over t 2.0 to 2.4 with only the middle one continuing, the first sets s
  // to 2.1 and the second closes the gap at 2.3.
  double s = t1;
  const int16_t n = theirs->count;
  for (int16_t i = 0; i < n; ++i) {
    const bool cont = (theirs->skins[i].lineFlags & kSkinContinues) != 0;
    const bool nextCont = i + 1 < n && (theirs->skins[i + 1].lineFlags & kSkinContinues) != 0;
    if (cont) {
      if (!nextCont) AddFaceGap(s, i == n - 1 ? t2 : t1 + theirs->skins[i].endPos * scale, list);
    } else if (nextCont) {
      s = t1 + theirs->skins[i].endPos * scale;
    }
  }
}

void AddSkinLine(int16_t skinInd, int16_t kind, double t1, double t2, bool first, bool onFaceA, int16_t pen,
                 bool atBegin, const Wall* other) {
  Coord ob, oe;
  if (!ReadWallNodes(*other, &ob, &oe)) return;
  SkinLineRec rec{};
  rec.tLo = std::min(t1, t2);
  rec.tHi = std::max(t1, t2);
  if (std::fabs(other->arcAngle) < kWallArcEps) {
    UnitVect(&rec.dir, oe.x - ob.x, oe.y - ob.y);
    if (atBegin) rec.dir = Coord{-rec.dir.x, -rec.dir.y};
  } else {
    // An arc's direction changes along its length, so the tangent at the end meeting this wall is
    // used: the radius there turned by a right angle, reversed for a negative arc angle.
    Coord centre, u;
    CalcArcCenter(&ob, &oe, other->arcAngle, &centre);
    const Coord at = atBegin ? ob : oe;
    UnitVect(&u, at.x - centre.x, at.y - centre.y);
    PerpVect(&rec.dir, u);
    if (other->arcAngle < 0.0) rec.dir = Coord{-rec.dir.x, -rec.dir.y};
  }
  rec.basePt = ob;
  rec.skinInd = skinInd;
  rec.kind = kind;
  rec.pen = pen;
  rec.first = first ? 1 : 0;
  rec.onFaceA = onFaceA ? 1 : 0;
  rec.atBegin = atBegin ? 1 : 0;
  WallGeom().skinLines.push_back(rec);
}

// The other wall has a single skin, so its whole width t1..t2 applies to the matched skin and to
// those between it and the touched face. Records go in by rising skin index: with four skins and
// match 2, face A gives 0, 1, 2 and face B gives 2, 3.
void SkinLinesBeside(int16_t matchInd, bool onFaceA, double t1, double t2, bool atBegin, const Wall* other) {
  const SkinList& mine = WallGeom().skins;
  if (matchInd < 0 || matchInd >= mine.count) return;
  if (onFaceA) {
    for (int16_t i = 0; i < matchInd; ++i) AddSkinLine(i, 0, t1, t2, false, true, mine.skins[i].linePen, atBegin, other);
    AddSkinLine(matchInd, 2, t1, t2, true, true, mine.skins[matchInd].linePen, atBegin, other);
  } else {
    AddSkinLine(matchInd, 2, t1, t2, true, false, mine.skins[matchInd].linePen, atBegin, other);
    for (int16_t i = static_cast<int16_t>(matchInd + 1); i < mine.count; ++i) {
      AddSkinLine(i, 0, t1, t2, false, false, mine.skins[i].linePen, atBegin, other);
    }
  }
}

void SkinLinesMatched(const SkinPairing before, const SkinPairing after, double t1, double t2, const SkinList* mine,
                      const SkinList* theirs, bool onFaceA, bool atBegin, const Wall* other) {
  const double thick = std::fabs(other->thick);
  if (!(thick > 0.0)) return;
  const double scale = (t2 - t1) / thick;
  int16_t d = -1;
  for (int16_t i = 0; i < mine->count; ++i) {
    if (before[i] < 0) {
      d = i;
      break;
    }
  }
  if (d < 0) return;
  const int16_t core = static_cast<int16_t>(~before[d]);
  if (core < 0 || core >= theirs->count) return;
  double lo = SkinLo(theirs, core, t1, scale);
  double hi = SkinHi(theirs, core, t1, t2, scale);
  std::vector<SkinLineRec>& lines = WallGeom().skinLines;
  const size_t firstAdded = lines.size();
  AddSkinLine(d, 2, lo, hi, true, onFaceA, mine->skins[d].linePen, atBegin, other);
  // The walk goes from the core's partner out to the touched face. A paired skin moves lo or hi to
  // its partner's edge, and an unpaired one keeps the range of the skin before it. With the 0.1,
  // 0.2, 0.1 skins over 2.0 to 2.4, the core gives 2.1 to 2.3 and a partner at index 0 moves lo to
  // 2.0.
  const int16_t step = onFaceA ? -1 : 1;
  for (int16_t k = static_cast<int16_t>(d + step); k >= 0 && k < mine->count; k = static_cast<int16_t>(k + step)) {
    if (before[k] > 0 && before[k] <= theirs->count) lo = SkinLo(theirs, static_cast<int16_t>(before[k] - 1), t1, scale);
    if (after[k] > 0 && after[k] <= theirs->count) hi = SkinHi(theirs, static_cast<int16_t>(after[k] - 1), t1, t2, scale);
    AddSkinLine(k, 0, lo, hi, false, onFaceA, mine->skins[k].linePen, atBegin, other);
  }
  // Toward face A the walk adds falling skin indices; reversing just the new records restores the
  // rising order that SkinLinesBeside also leaves.
  if (onFaceA) std::reverse(lines.begin() + static_cast<std::ptrdiff_t>(firstAdded), lines.end());
}

void FaceGapForTWall(const Wall* other, bool atBegin) {
  WallGeomWork& w = WallGeom();
  Coord ob, oe;
  if (!ReadWallNodes(*other, &ob, &oe)) return;
  const Coord nearPt = atBegin ? ob : oe, farPt = atBegin ? oe : ob;
  // Taking the nodes from the joined end reverses the direction when that is the wall's end.
  // Negating offset, thickness and angle with it keeps faces A and B on their own sides.
  const double sign = atBegin ? 1.0 : -1.0;
  const double off = other->offset * sign, thick = other->thick * sign, ang = other->arcAngle * sign;
  Coord tCentre{0.0, 0.0};
  if (std::fabs(ang) >= kWallArcEps) CalcArcCenter(&nearPt, &farPt, ang, &tCentre);
  Coord aNear, aFar, bNear, bFar;
  CalcBandCorners(&nearPt, &farPt, &aNear, &aFar, &bNear, &bFar, off, thick, ang);

  const bool onA = TWallOnFaceA(w.faceABeg, w.faceAEnd, w.faceBBeg, w.faceBEnd, w.arcCentre, w.arcAng, bNear, bFar,
                                tCentre, ang);
  const Coord fBeg = onA ? w.faceABeg : w.faceBBeg, fEnd = onA ? w.faceAEnd : w.faceBEnd;
  std::vector<double>* list = onA ? &w.gapAList : &w.gapBList;

  Wall copy = *other;
  SkinList theirs;
  // Index 0 keeps BuildWallSkins from updating the stored wall or the shared outline. The order
  // has to follow rising t on the touched face, because the gap and skin-line steps measure depth
  // from t1; it therefore depends on both the face and the joined end.
  BuildWallSkins(0, &copy, &theirs, onA ? atBegin : !atBegin);
  int16_t out = -1;
  int16_t mode = MatchSkins(&w.skins, &theirs, &out, onA);
  SkinPairing before{}, after{};
  if (mode == 2 || mode == 5) MarkContinuingSkins(&mode, &w.skins, &theirs, out, before, after, onA);
  // No shared fill leaves the face line unbroken across the joint.
  if (mode == 0) return;

  uint8_t cwF, cwA, cwB;
  Circle bufF, bufA, bufB;
  const Circle *arcF, *arcA, *arcB;
  FaceArc(&w.arcCentre, &fBeg, w.arcAng, &cwF, &bufF, &arcF);
  FaceArc(&tCentre, &aNear, ang, &cwA, &bufA, &arcA);
  FaceArc(&tCentre, &bNear, ang, &cwB, &bufB, &arcB);
  double t1, t2, u1, u2;
  // Both faces of the other wall must meet the touched face; with only one crossing the interval
  // has no second end, and nothing is added.
  if (IntersectWallFaces(&fBeg, &fEnd, &bNear, &bFar, &t1, &u1, arcF, arcB, cwF, cwB, 2) == 0) return;
  if (IntersectWallFaces(&fBeg, &fEnd, &aNear, &aFar, &t2, &u2, arcF, arcA, cwF, cwA, 2) == 0) return;
  if (t1 > t2) {
    std::swap(t1, t2);
    std::swap(u1, u2);
  }
  switch (mode) {
    case 1:
    case 3:
      AddFaceGap(t1, t2, list);
      break;
    case 4:
      SkinLinesBeside(out, onA, t1, t2, atBegin, other);
      AddFaceGap(t1, t2, list);
      break;
    case 5:
      SkinLinesMatched(before, after, t1, t2, &w.skins, &theirs, onA, atBegin, other);
      GapsFromSkins(other, &theirs, t1, t2, list);
      break;
    case 2:
      GapsFromSkins(other, &theirs, t1, t2, list);
      break;
    default:
      break;
  }
}
