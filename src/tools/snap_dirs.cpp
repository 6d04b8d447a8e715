/*
 * Keeps a list of snap directions and a list of guide lines, and locks the cursor's input to the
 * nearest direction. Directions are held in radians folded to 0 to pi and must be sorted before
 * use, since each entry carries the midpoint to its successor that the choice relies on.
 * SnapToDirection picks a reference point, which may exchange the guide directions, then chooses
 * the angle and sets the coordinate lock. EndGuideFeedback returns the reference point and the
 * polar mode saved when the snap began. The lists accept entries only after InitSnapDirLists.
 */
#include "tools/snap_dirs.h"

#include <cmath>
#include <cstring>
#include <new>
#include <vector>

#include "base/number_texts.h"
#include "tools/coord_box_values.h"
#include "base/screen_mapping.h"
#include "geom/angles_arcs.h"
#include "tools/coord_lock.h"
#include "tools/loop_tools.h"

namespace {

constexpr double kAngEps = 0.0001;

// Both lists live in plain vectors (a failed growth adds nothing); the counts are the lists' int16
// counts.
std::vector<SnapDir> gDirList;
// The number of entries in use. The vector may be longer, so its size only tells how much room
// there is.
int16_t gDirCount = 0;
std::vector<GuideLine> gGuideList;
int16_t gGuideCount = 0;
bool gListsReady = false;

// The saved fields have a meaning only while on is set; they hold the input's state from before
// the snap.
struct DirSnapState {
  bool on = false;
  bool fromModelPt = false;
  Coord ref{};
  Coord3D ref3D{};
  double angle = 0;
  uint8_t flag = 0;
  Coord savedLastPt{};
  bool savedRelMode = false;
  double givenAngle = 0;
};
DirSnapState gSnap;

// The pointer is good only until the vector grows, so it has to be fetched again after Reserve.
SnapDir* Dirs() { return gListsReady ? gDirList.data() : nullptr; }
GuideLine* Guides() { return gListsReady ? gGuideList.data() : nullptr; }

// Room for n entries; false (nothing changed) when memory runs out.
template <typename T>
bool Reserve(std::vector<T>* v, size_t n) {
  try {
    if (v->size() < n) v->resize(n);
    return true;
  } catch (const std::bad_alloc&) {
    return false;
  }
}

// The direction of from -> to folded into [0, pi].
double FoldedAngle(Coord from, Coord to) {
  double a = CalcAng(&from, &to);
  // A line has no sense of direction here: 250 degrees and 70 degrees are the same.
  if (a > M_PI) a -= M_PI;
  return a;
}

}  // namespace


bool InitSnapDirLists() {
  DisposeSnapDirLists();
  gListsReady = true;
  return true;
}

bool SnapDirListsReady() { return gListsReady; }

void DisposeSnapDirLists() {
  // Swapping with an empty vector gives the memory back, which clear would not do.
  std::vector<SnapDir>().swap(gDirList);
  std::vector<GuideLine>().swap(gGuideList);
  gListsReady = false;
  gDirCount = 0;
  gGuideCount = 0;
  gSnap = DirSnapState{};
}

int16_t SnapDirCount() { return gDirCount; }
const SnapDir* SnapDirAt(int16_t i) { return i >= 0 && i < gDirCount && Dirs() != nullptr ? Dirs() + i : nullptr; }
int16_t GuideLineCount() { return gGuideCount; }
const GuideLine* GuideLineAt(int16_t i) {
  return i >= 0 && i < gGuideCount && Guides() != nullptr ? Guides() + i : nullptr;
}

void AddSnapDirRaw(int16_t kind, uint8_t flag, double angle) {
  // An angle within 0.0001 of an existing one is dropped whatever its kind, so the first to add it
  // keeps its kind and flag. The new entry's midpoint is not set until SortSnapDirs runs.
  if (!gListsReady || FindSnapDir(angle) >= 0 || gDirCount == INT16_MAX) return;
  if (static_cast<int32_t>(gDirList.size()) < gDirCount + 1 && !Reserve(&gDirList, static_cast<size_t>(gDirCount) + 2)) return;
  SnapDir d{};
  d.angle = angle;
  d.kind = kind;
  d.flag = flag;
  Dirs()[gDirCount++] = d;
}

int16_t FindSnapDir(double angle) {
  const SnapDir* d = Dirs();
  for (int16_t i = 0; d != nullptr && i < gDirCount; ++i) {
    if (std::fabs(d[i].angle - angle) < kAngEps) return i;
  }
  return -1;
}

void AddSnapDir(int16_t kind, uint8_t flag, double angle, bool withPerp, bool sort) {
  // Folds the angle into 0 to pi: -30 degrees becomes 150, and 200 becomes 20. A negative angle
  // within the tolerance stays and is taken as 0 below.
  if (angle < 0 && std::fabs(angle) > kAngEps) {
    while (angle < 0) angle += M_PI;
  }
  if (angle > M_PI) angle -= M_PI;
  // The horizontal is entered at both ends of the range, because a cursor at 175 degrees has to
  // find it at 180. With 0 alone it would be given to the last direction before it.
  if (std::fabs(angle) < kAngEps || std::fabs(angle - M_PI) < kAngEps) {
    AddSnapDirRaw(kind, flag, M_PI);
    AddSnapDirRaw(kind, flag, 0.0);
  } else {
    AddSnapDirRaw(kind, flag, angle);
  }
  // The perpendicular is taken to the side that stays in range: 150 degrees gives 60, and 30 gives
  // 120.
  if (withPerp) AddSnapDirRaw(kind, flag, angle > M_PI / 2 ? angle - M_PI / 2 : angle + M_PI / 2);
  if (sort) SortSnapDirs();
}

void SortSnapDirs() {
  SnapDir* d = Dirs();
  if (d == nullptr) return;
  for (int16_t i = 0; i < gDirCount; ++i) {
    for (int16_t j = static_cast<int16_t>(i + 1); j < gDirCount; ++j) {
      if (d[i].angle > d[j].angle) std::swap(d[i], d[j]);
    }
  }
  // The midpoints are the borders between neighbours: for 0, 90 and 180 degrees they are 45 and
  // 135. The last entry has no successor, and its midpoint is not read.
  for (int16_t i = 0; i + 1 < gDirCount; ++i) d[i].midNext = (d[i].angle + d[i + 1].angle) / 2;
}

void RemoveSnapDirs(int16_t kind, bool sort) {
  SnapDir* d = Dirs();
  if (d == nullptr) return;
  // Closes the gaps in place and keeps the order. Without sort the midpoints still refer to
  // removed neighbours, so the caller must sort before the next snap.
  int16_t n = 0;
  for (int16_t i = 0; i < gDirCount; ++i) {
    if (d[i].kind != kind) d[n++] = d[i];
  }
  gDirCount = n;
  if (sort) SortSnapDirs();
}

void SetupSnapDirs() {
  RemoveSnapDirs(kDirOrtho, false);
  RemoveSnapDirs(kDirUser1, false);
  RemoveSnapDirs(kDirUser2, false);
  // Sorting is left to the last group that is added, as the lists are incomplete before that. If
  // all three are off, the call at the end sorts what remains, such as guide directions.
  const bool last1 = SnapDirPrefs().user1On == 0 && SnapDirPrefs().user2On == 0;
  if (SnapDirPrefs().orthoOn != 0) AddSnapDir(kDirOrtho, 0, 0.0, true, last1);
  if (SnapDirPrefs().user1On != 0) AddSnapDir(kDirUser1, 0, SnapDirPrefs().user1Deg * kDegToRad, true, SnapDirPrefs().user2On == 0);
  if (SnapDirPrefs().user2On != 0) AddSnapDir(kDirUser2, 0, SnapDirPrefs().user2Deg * kDegToRad, true, true);
  if (SnapDirPrefs().orthoOn == 0 && SnapDirPrefs().user1On == 0 && SnapDirPrefs().user2On == 0) SortSnapDirs();
}

void AddGuideLine(Coord p, Coord q, const Coord3D* data1, const Coord3D* data2, bool newEntry, bool pair, uint8_t flag) {
  if (!gListsReady) return;
  if (newEntry) {
    const int16_t add = pair ? 2 : 1;
    if (gGuideCount > INT16_MAX - add || !Reserve(&gGuideList, static_cast<size_t>(gGuideCount + add))) return;
    GuideLine* g = Guides();
    // Reserve does not clear slots that exist already, so old contents must go before pointCount
    // is counted up.
    std::memset(g + gGuideCount, 0, add * sizeof(GuideLine));
    // A pair makes the line usable from both ends: the first entry starts at q and points to p,
    // and the second starts at p and receives q in the common code below.
    if (pair) {
      GuideLine& first = g[gGuideCount];
      first.origin = q;
      first.points[0] = p;
      first.pointFlags[0] = flag;
      first.pointCount = 1;
      if (data1 != nullptr && data2 != nullptr) first.originData = *data2;
      GuideLine& second = g[gGuideCount + 1];
      second.origin = p;
      if (data1 != nullptr) second.originData = *data1;
    } else {
      g[gGuideCount].origin = p;
    }
    gGuideCount = static_cast<int16_t>(gGuideCount + add);
  }
  if (gGuideCount == 0) return;
  // Without newEntry the point joins the guide line added last. An entry holds four points, and
  // further ones are ignored.
  GuideLine& last = Guides()[gGuideCount - 1];
  if (last.pointCount >= 4) return;
  last.points[last.pointCount] = q;
  last.pointFlags[last.pointCount] = flag;
  ++last.pointCount;
}

void AddPerpGuideLine(Coord p, Coord q, bool newEntry) {
  // Turns the vector from p to q by 90 degrees counter-clockwise about p: p = (0,0) and q = (10,0)
  // give (0,10).
  const Coord guide{p.x + (p.y - q.y), p.y - (p.x - q.x)};
  AddGuideLine(p, guide, nullptr, nullptr, newEntry, false, 0);
}

void ClearGuideLines() {
  RemoveSnapDirs(kDirGuide, true);
  EndGuideFeedback();
  gGuideCount = 0;
  gGuideList.clear();
}

void SetDirRef(Coord modelPt, const Coord3D* pt3D, bool fromModel) {
  if (fromModel) {
    gSnap.ref = modelPt;
    if (pt3D != nullptr) gSnap.ref3D = *pt3D;
    return;
  }
  // The guide line whose origin is nearest to the cursor supplies the reference point; at equal
  // distance the earlier one stays.
  if (gGuideCount > 0 && Guides() != nullptr) {
    int16_t best = 0;
    double bestDist = 0;
    for (int16_t i = 0; i < gGuideCount; ++i) {
      const Coord o = Guides()[i].origin;
      const double d = std::hypot(o.x - modelPt.x, o.y - modelPt.y);
      if (i == 0 || d < bestDist) {
        best = i;
        bestDist = d;
      }
    }
    const GuideLine g = Guides()[best];
    gSnap.ref = g.origin;
    gSnap.ref3D = g.originData;
    if (g.pointCount > 0) {
      // Only the chosen guide line's directions take part, so those of the previous one are
      // removed first. Sorting waits for the last point.
      RemoveSnapDirs(kDirGuide, false);
      for (int16_t k = 0; k < g.pointCount && k < 4; ++k) {
        AddSnapDir(kDirGuide, g.pointFlags[k], CalcAng(&g.origin, &g.points[k]), false, k == g.pointCount - 1);
      }
    }
    return;
  }
  gSnap.ref = LoopTools().startPoint;  // the rubber band's fixed point
  gSnap.ref3D = Coord3D{gSnap.ref.x, gSnap.ref.y, 0};
}

void SnapToDirection(const tb::Point* pixelPt, const Coord* modelPt, const Coord3D* pt3D, bool onlyIfIdle,
                     double givenAngle) {
  if (pixelPt == nullptr && modelPt == nullptr) return;
  if (gDirCount == 0 && gGuideCount == 0) return;
  if (onlyIfIdle && gSnap.on) return;
  const bool fromModel = modelPt != nullptr;
  const Coord m = fromModel ? *modelPt : PtToCoord(*pixelPt);
  if (fromModel) gSnap.givenAngle = givenAngle;
  // A snap set from a model point is ended first, so that the state saved for the new snap is the
  // user's and not the old snap's.
  if (gSnap.on && gSnap.fromModelPt) EndGuideFeedback();
  SetDirRef(m, pt3D, fromModel);
  // Tested again because SetDirRef may have added the first directions from a guide line.
  if (gDirCount == 0) return;
  if (fromModel) {
    gSnap.angle = gSnap.givenAngle;
    gSnap.flag = 0;
  } else {
    const double a = FoldedAngle(gSnap.ref, m);
    const SnapDir* d = Dirs();
    // Steps on while the cursor lies beyond the border to the next direction. With 0, 90 and 180
    // degrees, a cursor at 50 passes 45 but not 135 and gets 90.
    int16_t i = 0;
    while (i + 1 < gDirCount && a > d[i].midNext) ++i;
    gSnap.angle = d[i].angle;
    gSnap.flag = d[i].flag;
  }
  CoordLockState& lock = CoordLockVars();
  if (!gSnap.on) {
    // Kept from the start of the snap, given back at its end.
    gSnap.savedLastPt = lock.inputRefCoord;
    gSnap.savedRelMode = lock.relPolarMode != 0;
  }
  // The direction lock works on relative polar input, so that mode is switched on before the
  // reference point is set.
  if (lock.relPolarMode == 0) {
    const Coord3D ref{gSnap.ref.x, gSnap.ref.y, gSnap.ref3D.z};
    ToggleRelPolar(&ref, false);
  }
  SetInputRefPoint(gSnap.ref, nullptr, lock.relXYMode != 0, lock.relPolarMode != 0);
  lock.dirFlag = gSnap.flag;
  SetCoordLockValue(kLockSnapDir, gSnap.angle * kRadToDeg);
  gSnap.on = true;
  gSnap.fromModelPt = fromModel;
}

void EndGuideFeedback() {
  if (!gSnap.on) return;
  CoordLockState& lock = CoordLockVars();
  // A lock of another kind is left as it is.
  if (lock.coordLock == kLockSnapDir) {
    if (lock.input3D) {
      // 0x8F clears the three bits 0x70. With option 0x20 the bit 0x40 is set again and the
      // function leaves early, so the snap stays on and the saved state is kept.
      lock.lock3DState &= 0x8F;
      if ((lock.lock3DOptions & 0x20) != 0) {
        lock.lock3DState |= 0x40;
        return;
      }
    }
    SetCoordLock(kLockNone);
  }
  // The polar mode is on while the saved reference point is put back, and is toggled off
  // afterwards only if it was off when the snap began.
  if (lock.relPolarMode == 0) lock.relPolarMode = 1;
  SetInputRefPoint(gSnap.savedLastPt, nullptr, lock.relXYMode != 0, true);
  if (!gSnap.savedRelMode) {
    const Coord3D ref{gSnap.savedLastPt.x, gSnap.savedLastPt.y, 0};
    ToggleRelPolar(&ref, false);
  }
  gSnap.on = false;
  gSnap.fromModelPt = false;
}

bool IsDirSnapOn() { return gSnap.on; }
double DirSnapAngle() { return gSnap.angle; }
Coord DirSnapRef() { return gSnap.ref; }
