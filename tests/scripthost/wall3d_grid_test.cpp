// Wall bodies over many sets of openings on a grid (shared jambs, heads and sills, openings at the
// outline and in slanted ends, pieces split apart): straight pieces, square or slanted, and curved
// pieces stay closed outward solids with the volume of their face region times the thickness (on
// curved pieces, times the mean length factor of the thickness).
#include <cmath>
#include <vector>

#include <gtest/gtest.h>

#include "M/store/model_arrays.h"
#include "body_measure.h"
#include "scripthost/body_builder.h"
#include "scripthost/wall3d_holes.h"
#include "wall_areas.h"

namespace wall3d_grid_test {

namespace {

TEST(WallBodiesOnAGrid, StayClosedWithTheVolumeOfTheirRegion) {
  uint32_t seed = 777;
  auto next = [&seed](int n) {
    seed = seed * 1103515245u + 12345u;
    return static_cast<int>((seed >> 16) % static_cast<uint32_t>(n));
  };
  int failures = 0;
  for (int s = 0; s < 180 && failures < 5; s++) {
    Holes holes;
    const int n = 1 + next(4);
    for (int k = 0; k < n; k++) {
      const double x1 = 0.5 * next(10) - 0.5, z1 = 0.5 * next(8) - 0.5;
      holes.push_back({x1, z1, x1 + 0.5 * (1 + next(4)), z1 + 0.5 * (1 + next(4))});
    }
    // Every third piece curved, every third straight with slanted ends, the rest square.
    const int kind = s % 3;
    const double t = 0.3, r = kind == 1 ? 5 : 0, x4 = kind == 2 ? 0.25 : 0, x3 = kind == 2 ? 3.6 : 4;
    std::vector<double> flat;
    for (const auto& h : holes) flat.insert(flat.end(), h.begin(), h.end());
    ResetModel3D();
    BodyBuildState st{};
    BeginBody3D(&st);
    const int16_t res = MakeWallWithHoles(1, 2, 3, 4, 5, 3, 0, 4, x3, x4, t, r, 36, 15, 15, 15, 15,
                                          static_cast<int32_t>(holes.size()), flat.data(), nullptr, 0, nullptr,
                                          nullptr, &st);
    const BodyMeasure m = MeasureBody(ItemsOf(st));
    double want, tol;
    if (kind == 1) {
      want = ElevationArea(holes, 0, 4, 3) * (t - t * t / (2 * r));
      tol = 0.01 * want + 1e-9;
    } else {
      want = StraightPieceVolume(holes, 0, 4, x3, x4, t, 3);
      tol = kind == 2 ? 2e-4 : 1e-9;
    }
    const bool ok = res == 0 && (st.status & kBodyAddFailed) == 0 && m.chained && m.closed && m.linksAgree &&
                    m.normalsAgree && std::fabs(m.volume - want) <= tol;
    if (!ok) {
      ++failures;
      ADD_FAILURE() << "set " << s << " kind " << kind << ": result " << res << " closed " << m.closed << " links "
                    << m.linksAgree << " normals " << m.normalsAgree << " volume " << m.volume << ", want " << want;
    }
    EndBody3D(&st);
  }
  ResetModel3D();
}

}  // namespace

}  // namespace wall3d_grid_test
