/*
 * Checks plan polygons by the rules for prism polygons. CheckStoredPoly works out the element
 * counts from array sizes and leaves the rest to CheckPolyMemo, which flattens the polygon, checks
 * it and reports a refusal.
 */
#include "primitives/primitive_services.h"

#include "base/memory_blocks.h"
#include "primitives/model_build_driver.h"
#include "scripthost/polygon_check.h"
#include "walls/poly_points_memo.h"

namespace {

constexpr int16_t kPolyProblemTexts = 10028;
constexpr int16_t kPolyProblemItemBase = 64;

}  // namespace

int16_t CheckPolyMemo(int32_t contourCount, int32_t arcCount, int32_t pointCount, int32_t memo, const char* name,
                      int16_t* error) {
  if (error != nullptr) *error = 0;
  PrimPoints pts;
  int16_t result = 0;
  // A polygon that cannot be read also gives -1111, but with *error still 0 and no alert.
  if (!PolyToPrimPoints(contourCount, arcCount, memo, pointCount, false, &pts, &result)) return -1111;
  int32_t n = pts.Count();
  uint8_t reversed = 0;
  int16_t problem = 0;
  // The skip flag is shared, so it is put back before the result is looked at.
  const bool saved = GetPolyDecompSkip();
  SetPolyDecompSkip(false);
  const int16_t r = CheckPolygon(&n, pts.x.data(), pts.y.data(), nullptr, nullptr, nullptr, nullptr, pts.status.data(),
                                 nullptr, 3, 0, 1, 1, 1, &reversed, &problem);
  SetPolyDecompSkip(saved);
  if (r == 0) return 0;
  if (error != nullptr) *error = problem;
  ReportPrimMsg(static_cast<int16_t>(problem + kPolyProblemItemBase), kPolyProblemTexts, name, true);
  return -1111;
}

void CheckStoredPoly(tb::Handle points, tb::Handle contours, tb::Handle arcs, int32_t heapIndex, int32_t,
                     int16_t* code) {
  // Contours and points have one unused entry: 80 bytes of points are 80 / 16 - 1 = 4 points.
  auto count = [](tb::Handle h, int32_t size, int32_t unused) {
    return h == nullptr ? 0 : GetHdlSize(h) / size - unused;
  };
  int16_t problem = 0;
  CheckPolyMemo(count(contours, 4, 1), count(arcs, 16, 0), count(points, 16, 1), heapIndex, nullptr, &problem);
  if (code != nullptr) *code = problem;
}
