// The polygon services of the add-on service table: the program's polygon engine over figures that an
// add-on hands through its own accessor. A figure is copied and checked before the engine sees it (a
// null vertex, a coordinate that is no number, an index range reversed or too long are refused, and
// the accessor is never asked outside first..last); results come back through the add-on's output
// functions; a call from inside an output function is refused; tolerances an add-on sets hold for its
// run only. The triangle service checks the polygon's arrays against each other before it reads on.
#include "addons/figure_services.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "addons/addon_services.h"
#include "base/memory_blocks.h"
#include "geom/poly_ops.h"
#include "murvidax_addon.h"

namespace figure_services_test {

namespace {

const AddOnServices& S() { return *HostAddOnServices(); }

// The figures the accessors hand out, and the indexes asked for.
std::vector<ApiFigVertex> gA, gB;
int32_t gAskedOutside = 0;
bool gNullAt3 = false;

ApiFigVertex V(double x, double y, int16_t flags = 0) {
  ApiFigVertex v;
  std::memset(&v, 0, sizeof v);
  v.x = x, v.y = y, v.flags = flags;
  return v;
}

// Index i (from 1) of a figure.
const ApiFigVertex* From(const std::vector<ApiFigVertex>& f, int32_t i) {
  if (i < 1 || i > static_cast<int32_t>(f.size())) return ++gAskedOutside, nullptr;
  if (gNullAt3 && i == 3) return nullptr;
  return &f[static_cast<size_t>(i) - 1];
}
const ApiFigVertex* AtA(int32_t i) { return From(gA, i); }
const ApiFigVertex* AtB(int32_t i) { return From(gB, i); }

std::vector<ApiFigVertex> Square(double x0, double y0, double s, int16_t firstFlags = 0) {
  return {V(x0, y0, firstFlags), V(x0 + s, y0), V(x0 + s, y0 + s), V(x0, y0 + s, 2)};
}

ApiFigure Desc(const std::vector<ApiFigVertex>& f, int32_t value = 0) {
  ApiFigure d;
  std::memset(&d, 0, sizeof d);
  d.first = 1;
  d.last = static_cast<int32_t>(f.size());
  d.value = value;
  return d;
}

// The results written: vertices kept in order, the figures' records.
std::vector<ApiFigVertex> gOut;
std::vector<ApiFigure> gFigures;
std::function<int16_t()> gInside;  // run from inside the vertex output when set
int16_t gInsideResult = 0;
int16_t KeepVertex(int32_t* slot, const ApiFigVertex* v) {
  if (gInside) gInsideResult = gInside(), gInside = nullptr;
  gOut.push_back(*v);
  *slot = static_cast<int32_t>(gOut.size());
  return 0;
}
int16_t KeepFigure(const ApiFigure* f) { return gFigures.push_back(*f), 0; }
const ApiFigVertex* OutAt(int32_t i) {
  return i >= 1 && i <= static_cast<int32_t>(gOut.size()) ? &gOut[static_cast<size_t>(i) - 1] : nullptr;
}

class FigureServices : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(InitPolyOps(), 0);
    gA = Square(0, 0, 2);
    gB = Square(2, 0, 2);
    gOut.clear();
    gFigures.clear();
    gAskedOutside = 0;
    gNullAt3 = false;
    gInside = nullptr;
  }
  void TearDown() override { InitPolyOps(); }
};

// Figures the host refuses before the engine sees them, for each service; the accessor is not asked
// outside the range.
TEST_F(FigureServices, UnsoundFiguresAreRefused) {
  struct Case {
    const char* what;
    std::function<void(ApiFigure*)> spoil;
  };
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const Case cases[] = {
      {"a reversed range", [](ApiFigure* d) { d->first = 4, d->last = 1; }},
      {"a range past the most vertices", [](ApiFigure* d) { d->first = 1, d->last = MX_FIGURE_MAX_VERTS + 1; }},
      {"a range of the whole int32", [](ApiFigure* d) { d->first = INT32_MIN, d->last = INT32_MAX; }},
      {"a null vertex", [](ApiFigure*) { gNullAt3 = true; }},
      {"a coordinate that is no number", [nan](ApiFigure*) { gA[1].x = nan; }},
      {"an infinite coordinate", [](ApiFigure*) { gA[2].y = std::numeric_limits<double>::infinity(); }},
  };
  for (const Case& c : cases) {
    SetUp();
    ApiFigure a = Desc(gA), b = Desc(gB);
    c.spoil(&a);
    int16_t relation = 99, position = 99;
    double area = 99;
    const ApiCoord p{1, 1};
    EXPECT_EQ(S().IsectFigures1(&a, AtA, KeepVertex, KeepFigure), MX_API_UNSUPPORTED) << c.what;
    EXPECT_EQ(S().IsectFigures2(&a, AtA, &b, AtB, &relation), MX_API_UNSUPPORTED) << c.what;
    EXPECT_EQ(S().IsectFigures4(&a, AtA, &b, AtB, KeepVertex, KeepFigure, &relation), MX_API_UNSUPPORTED) << c.what;
    EXPECT_EQ(S().IsectFigures16(&b, AtB, &a, AtA, KeepVertex, KeepFigure, &relation), MX_API_UNSUPPORTED) << c.what;
    EXPECT_EQ(S().PointInFigure(&a, AtA, &p, 0, &position), MX_API_UNSUPPORTED) << c.what;
    EXPECT_EQ(S().FigureMeasure(&a, AtA, &area), MX_API_UNSUPPORTED) << c.what;
    EXPECT_EQ(area, 99) << c.what;
    EXPECT_EQ(position, 99) << c.what;
    EXPECT_TRUE(gOut.empty() && gFigures.empty()) << c.what;
    EXPECT_EQ(gAskedOutside, 0) << c.what;
  }
  // Null arguments.
  ApiFigure a = Desc(gA);
  int16_t relation = 0;
  double area = 0;
  EXPECT_EQ(S().IsectFigures2(&a, nullptr, &a, AtA, &relation), MX_API_NULL);
  EXPECT_EQ(S().IsectFigures8(&a, AtA, &a, AtA, nullptr, KeepFigure, &relation), MX_API_NULL);
  EXPECT_EQ(S().IsectFigures4(&a, AtA, &a, AtA, KeepVertex, KeepFigure, nullptr), MX_API_NULL);
  EXPECT_EQ(S().FigureMeasure(nullptr, AtA, &area), MX_API_NULL);
  EXPECT_EQ(S().PointInFigure(&a, AtA, nullptr, 0, &relation), MX_API_NULL);
}

// The engine's answers through the add-on's functions: relations, a union without the shared edge,
// a difference with a hole, the area and the point test of the results; the figure's value carried.
TEST_F(FigureServices, TheEnginesResultsComeBackThroughTheAddOnsFunctions) {
  ApiFigure a = Desc(gA, 77), b = Desc(gB);
  int16_t relation = -5;
  ASSERT_EQ(S().IsectFigures2(&a, AtA, &b, AtB, &relation), 0);
  EXPECT_EQ(relation, MX_FIG_SHARED);
  ASSERT_EQ(S().IsectFigures4(&a, AtA, &b, AtB, KeepVertex, KeepFigure, &relation), 0);
  EXPECT_EQ(relation, MX_FIG_SHARED);
  ASSERT_EQ(gFigures.size(), 1u);
  EXPECT_EQ(gFigures[0].value, 77) << "the source's value travels with the result";
  EXPECT_EQ(gFigures[0].first, 1);
  EXPECT_EQ(gFigures[0].last, static_cast<int32_t>(gOut.size()));
  EXPECT_EQ(gOut.size(), 4u) << "the union is one rectangle, the shared edge's ends dropped as collinear";
  EXPECT_DOUBLE_EQ(gFigures[0].box[0], 0.0);
  EXPECT_DOUBLE_EQ(gFigures[0].box[2], 4.0);
  double area = 0;
  ASSERT_EQ(S().FigureMeasure(&gFigures[0], OutAt, &area), 0);
  EXPECT_NEAR(area, 8.0, 1e-9);
  const ApiCoord middle{2, 1}, outside{5, 1}, edge{4, 1};
  int16_t position = -1;
  ASSERT_EQ(S().PointInFigure(&gFigures[0], OutAt, &middle, 0, &position), 0);
  EXPECT_EQ(position, 0);
  ASSERT_EQ(S().PointInFigure(&gFigures[0], OutAt, &outside, 0, &position), 0);
  EXPECT_EQ(position, 1);
  ASSERT_EQ(S().PointInFigure(&gFigures[0], OutAt, &edge, 0, &position), 0);
  EXPECT_EQ(position, 2);

  // A large square minus a small one inside it: one figure with a hole, net area 16 - 1.
  gA = Square(0, 0, 4);
  gB = Square(1, 1, 1);
  gOut.clear(), gFigures.clear();
  a = Desc(gA), b = Desc(gB);
  ASSERT_EQ(S().IsectFigures16(&a, AtA, &b, AtB, KeepVertex, KeepFigure, &relation), 0);
  EXPECT_EQ(relation, MX_FIG_B_IN_A);
  ASSERT_EQ(gFigures.size(), 1u);
  ASSERT_EQ(gOut.size(), 8u);
  EXPECT_EQ(gOut[4].flags & 1, 1) << "the hole's first vertex is marked";
  ASSERT_EQ(S().FigureMeasure(&gFigures[0], OutAt, &area), 0);
  EXPECT_NEAR(area, 15.0, 1e-9);
  // The intersection of squares apart writes nothing and says so.
  gB = Square(10, 10, 1);
  gOut.clear(), gFigures.clear();
  b = Desc(gB);
  ASSERT_EQ(S().IsectFigures8(&a, AtA, &b, AtB, KeepVertex, KeepFigure, &relation), 0);
  EXPECT_EQ(relation, MX_FIG_APART);
  EXPECT_TRUE(gFigures.empty());
  // Normalising a figure-eight: its edges cross.
  gA = {V(0, 0), V(2, 2), V(2, 0), V(0, 2, 2)};
  a = Desc(gA);
  EXPECT_EQ(S().IsectFigures1(&a, AtA, KeepVertex, KeepFigure), 4);
}

// A service called from inside an add-on's output function is refused; the outer call goes on.
TEST_F(FigureServices, ACallFromInsideAnOutputFunctionIsRefused) {
  ApiFigure a = Desc(gA), b = Desc(gB);
  static ApiFigure inner;
  inner = a;
  gInside = [] {
    double area = 0;
    return S().FigureMeasure(&inner, AtA, &area);
  };
  int16_t relation = -1;
  ASSERT_EQ(S().IsectFigures4(&a, AtA, &b, AtB, KeepVertex, KeepFigure, &relation), 0);
  EXPECT_EQ(gInsideResult, MX_API_UNSUPPORTED);
  EXPECT_EQ(gFigures.size(), 1u);
  double area = 0;
  EXPECT_EQ(S().FigureMeasure(&a, AtA, &area), 0) << "afterwards the services serve again";
}

// The tolerances an add-on sets are put back when its run ends.
int16_t TolerancesBegin() { return 0; }
int16_t TolerancesRun(const void*) { return S().SetIsectTolerances(0.5, 0.25, 0.125, 2.0); }
int16_t TolerancesEnd(int16_t r) { return r; }
int16_t TolerancesExported(void* f) {
  auto* funcs = static_cast<ServiceAddOnFuncs*>(f);
  funcs->ServiceBegin = TolerancesBegin;
  funcs->ServiceRun = TolerancesRun;
  funcs->ServiceEnd = TolerancesEnd;
  return 0;
}
int16_t TolerancesImported(const void*) { return 0; }

TEST_F(FigureServices, TolerancesAnAddOnSetsHoldForItsRunOnly) {
  ASSERT_EQ(SetPolyTolerances(0.0001, 0.00001, 0.00001, 50.0), 0);
  ServiceAddOnCall call;
  std::memset(&call, 0, sizeof call);
  call.getExported = TolerancesExported;
  call.setImported = TolerancesImported;
  ResetApiServiceState();
  ASSERT_EQ(CallServiceAddOn(&call, 1), 0);
  EXPECT_EQ(PolyEps(), 0.0001);
  EXPECT_EQ(PolyMinLen(), 0.00001);
  EXPECT_EQ(PolyFineEps(), 0.00001);
  EXPECT_EQ(PolyShortInv(), 50.0);
  // Outside a run a call sets them (the engine's own rule refuses values below 0).
  EXPECT_EQ(S().SetIsectTolerances(0.5, 0.25, 0.125, 2.0), 0);
  EXPECT_EQ(PolyEps(), 0.5);
  EXPECT_EQ(S().SetIsectTolerances(-1, 0, 0, 0), MX_API_UNSUPPORTED);
  EXPECT_EQ(PolyEps(), 0.5);
}

// A polygon with a hole cut into triangles; polygons whose arrays disagree are refused and nothing
// is handed out.
TEST_F(FigureServices, PolygonsAreCutIntoTrianglesAndUnsoundOnesRefused) {
  std::vector<ApiCoord> ring = {{0, 0}, {0, 0}, {4, 0}, {4, 4}, {0, 4}, {0, 0}, {1, 1}, {1, 3}, {3, 3}, {3, 1}, {1, 1}};
  std::vector<int32_t> ends = {0, 5, 10};
  ApiTriangles tris;
  ASSERT_EQ(S().DecompPolygon(2, ends.data(), 10, ring.data(), &tris), 0);
  ASSERT_EQ(tris.count, 8);
  ASSERT_NE(tris.coords, nullptr);
  double area = 0;
  for (int32_t t = 0; t < tris.count; ++t) {
    const ApiCoord* p = tris.coords + 3 * t;
    const double a = ((p[1].x - p[0].x) * (p[2].y - p[0].y) - (p[2].x - p[0].x) * (p[1].y - p[0].y)) / 2.0;
    EXPECT_GT(a, 0.0) << "triangle " << t << " turns counter-clockwise";
    area += a;
  }
  EXPECT_NEAR(area, 12.0, 1e-9);
  DisposeBlock(reinterpret_cast<tb::Ptr>(tris.coords));

  struct Case {
    const char* what;
    int32_t contours;
    std::vector<int32_t> ends;
    int32_t points;
    std::function<void(std::vector<ApiCoord>*)> spoil;
  };
  const Case cases[] = {
      {"no contour", 0, {0}, 10, nullptr},
      {"fewer than 3 points", 1, {0, 2}, 2, nullptr},
      {"the first end not 0", 2, {1, 5, 10}, 10, nullptr},
      {"ends falling", 2, {0, 10, 5}, 10, nullptr},
      {"the last end not the point count", 2, {0, 5, 9}, 10, nullptr},
      {"a contour of two points", 2, {0, 8, 10}, 10, nullptr},
      {"more contours than points", 11, {0, 5, 10}, 10, nullptr},
      {"a point past the most", 1, {0, MX_FIGURE_MAX_VERTS + 1}, MX_FIGURE_MAX_VERTS + 1, nullptr},
      {"a coordinate that is no number", 2, {0, 5, 10}, 10,
       [](std::vector<ApiCoord>* c) { (*c)[3].x = std::numeric_limits<double>::quiet_NaN(); }},
  };
  for (const Case& c : cases) {
    std::vector<ApiCoord> coords = ring;
    if (c.spoil) c.spoil(&coords);
    tris.count = 5;
    tris.coords = reinterpret_cast<ApiCoord*>(&tris);
    EXPECT_EQ(S().DecompPolygon(c.contours, c.ends.data(), c.points, coords.data(), &tris), MX_API_UNSUPPORTED)
        << c.what;
    EXPECT_EQ(tris.count, 0) << c.what;
    EXPECT_EQ(tris.coords, nullptr) << c.what;
  }
  EXPECT_EQ(S().DecompPolygon(2, nullptr, 10, ring.data(), &tris), MX_API_NULL);
  EXPECT_EQ(S().DecompPolygon(2, ends.data(), 10, ring.data(), nullptr), MX_API_NULL);
}

}  // namespace

}  // namespace figure_services_test
