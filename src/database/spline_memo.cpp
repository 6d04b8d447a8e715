/*
 * Answers two questions about a stored spline, the handle point beside one of its points and the
 * nearest point to a given one. Both load the block into two temporary handles, pass these to the
 * spline geometry and dispose of them before returning.
 */
#include "database/spline_memo.h"

#include <cstdlib>
#include <cstring>

#include "base/memory_blocks.h"
#include "database/heap_blocks.h"
#include "geom/splines.h"
#include "platform/toolbox/memory.h"

namespace {

// Reads the points and directions of a BEZI block into two new handles; false when unreadable.
bool ReadBezier(int32_t memoInd, tb::Handle* points, tb::Handle* dirs) {
  *points = nullptr;
  *dirs = nullptr;
  // INT32_MIN has no positive counterpart, so std::abs of it would be undefined.
  if (memoInd == INT32_MIN) return false;
  if (!GetBezierMemo(std::abs(memoInd), points, dirs) || *points == nullptr || *dirs == nullptr) {
    DisposeHdl(*points);
    DisposeHdl(*dirs);
    *points = nullptr;
    *dirs = nullptr;
    return false;
  }
  // From here the caller owns both handles and must dispose of them. After a false return there is
  // nothing to dispose of.
  return true;
}

}  // namespace

void GetBezierHandlePt(int32_t bezierMemo, int32_t i, bool nextSide, Coord* out) {
  *out = Coord{0.0, 0.0};
  tb::Handle points, dirs;
  if (!ReadBezier(bezierMemo, &points, &dirs)) return;
  int32_t n = GetSplinePointCount(reinterpret_cast<Coord**>(points), reinterpret_cast<SplineDir**>(dirs));
  if (i >= 0 && i < n) {
    Coord pt;
    SplineDir dir;
    std::memcpy(&pt, *points + static_cast<size_t>(i) * sizeof(Coord), sizeof pt);
    std::memcpy(&dir, *dirs + static_cast<size_t>(i) * sizeof(SplineDir), sizeof dir);
    Coord prev, next;
    GetSplineHandles(&pt, &dir, &prev, &next);
    *out = nextSide ? next : prev;
  }
  DisposeHdl(points);
  DisposeHdl(dirs);
}

double NearestOnSpline(int32_t memoInd, const Coord* pt, Coord* outPt, Coord* outTangent) {
  tb::Handle points, dirs;
  if (!ReadBezier(memoInd, &points, &dirs)) return 0.0;
  // The sign of memoInd carries the closed flag: -12 means block 12, closed.
  double t = NearestOnSplineHdl(reinterpret_cast<Coord**>(points), reinterpret_cast<SplineDir**>(dirs),
                                memoInd < 0, pt, outPt, outTangent);
  DisposeHdl(points);
  DisposeHdl(dirs);
  return t;
}
