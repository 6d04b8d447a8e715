// The converters of slabs, pivot-line roofs, stacked-level roofs and columns against a recording
// driver: what each sends (transformations, bodies and their point lists, cutting planes), which
// elements are left out, and the damaged records that are reported instead of read past their ends.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "base/report_lines.h"
#include "database/element_tables.h"
#include "database/heap_blocks.h"
#include "database/record_heap.h"
#include "primitives/conv_columns.h"
#include "primitives/conv_old_roofs.h"
#include "primitives/conv_roofs.h"
#include "primitives/conv_slabs.h"
#include "primitives/model_prims.h"
#include "primitives/prim_driver.h"
#include "primitives/primitive_services.h"
#include "support/alert_rig.h"
#include "support/cur_win_rig.h"
#include "support/stories_fixture.h"
#include "tools/roof_sides.h"
#include "walls/roof_plane.h"

namespace conv_elems_test {

namespace {

// Runs the element converters on records that the fixture's helpers write straight into the
// element tables, and compares what reaches a recording driver. SetUp installs that driver and a
// report hook. Each test then builds a record, calls a converter with its index and reads the
// global gSeen, which the driver's slots and the hook fill. A test that converts several times and
// wants separate results assigns a fresh Seen in between. Two checks bypass the driver, calling
// BuildOldRoofBody and CheckPolyMemo directly, and the last case reaches the converters through
// the whole pass.
constexpr double kDeg = 0.017453292519943295;

// What the recording driver saw.
struct Seen {
  // One line per slot call, in order of arrival. Points, edges, polygons, materials, pens and
  // PrimXform steps add no line here, so an exact comparison of this list says nothing about them.
  std::vector<std::string> calls;
  struct Body {
    std::string kind;  // "prism", "slab", "roof"
    int32_t prismKind = 0;
    int16_t mats[3] = {};
    // For a prism this holds the height argument, for a slab or roof the thickness.
    double thick = 0;
    // Which lists are filled depends on the kind: z comes with slabs, angles with roofs, and a
    // prism has neither.
    std::vector<double> x, y, z, angles;
    std::vector<int16_t> status, edgeMats;
    double plane[4] = {};
    double slope = 0;
  };
  std::vector<Body> bodies;
  // Pairs of step code and value. A PrimAdd is split into codes 1, 2 and 3 for x, y and z, so a
  // move can be checked axis by axis.
  std::vector<std::pair<int16_t, double>> xforms;
  std::vector<int16_t> pens;
  // The edge count also serves as the highest edge number a polygon may refer to.
  int32_t verts = 0, edges = 0;
  std::vector<std::pair<int32_t, int32_t>> pgons;  // edge count, status
  // Edge numbers are kept with their sign, so a reader must take the absolute value before using
  // one as an index.
  std::vector<std::vector<int32_t>> pgonEdges;
  std::vector<int16_t> materials;
  std::vector<std::string> reports;
};
// The recorder's lambdas capture nothing, so a global is how they hand their data to the test.
Seen gSeen;

void Call(const std::string& s) { gSeen.calls.push_back(s); }

// Starts from a value-initialised driver and fills the slots these element kinds need; the others,
// such as the wall slots, stay unset.
PrimDriver Recorder() {
  PrimDriver d{};
  d.PrimBegin = [](int32_t, int32_t) { Call("begin"); };
  d.PrimEnd = [] { Call("end"); };
  d.PrimOpenWindow = [](void*, int32_t) {
    Call("open");
    return true;
  };
  d.PrimElemInfo = [](int16_t kind, int32_t index, int32_t, int32_t) {
    Call("info " + std::to_string(kind) + " " + std::to_string(index));
  };
  d.PrimSlab = [](int16_t a, int16_t b, int16_t c, double thick, int32_t n, const double* x, const double* y,
                  const double* z, const int16_t* st, const char*) {
    Call("slab");
    Seen::Body body;
    body.kind = "slab";
    body.mats[0] = a, body.mats[1] = b, body.mats[2] = c;
    body.thick = thick;
    // The lists are copied in full, because the converter owns the arrays and they need not
    // outlive the call.
    body.x.assign(x, x + n), body.y.assign(y, y + n), body.z.assign(z, z + n), body.status.assign(st, st + n);
    gSeen.bodies.push_back(body);
  };
  d.PrimRoof = [](int16_t a, int16_t b, int16_t c, double thick, int32_t n, const double* x, const double* y,
                  const double* ang, double pa, double pb, double pc, double pd, double, double, double, double,
                  double slope, const int16_t* st, const char*) {
    Call("roof");
    Seen::Body body;
    body.kind = "roof";
    body.mats[0] = a, body.mats[1] = b, body.mats[2] = c;
    body.thick = thick;
    body.x.assign(x, x + n), body.y.assign(y, y + n), body.angles.assign(ang, ang + n), body.status.assign(st, st + n);
    // The four unnamed values between the plane and the slope are dropped; the plane is stored in
    // the order in which GetRoofPlane fills its array, so the two compare index by index.
    body.plane[0] = pa, body.plane[1] = pb, body.plane[2] = pc, body.plane[3] = pd;
    body.slope = slope;
    gSeen.bodies.push_back(body);
  };
  d.PrimPrism = [](int16_t a, int16_t b, int16_t c, double h, double, int32_t n, const double* x, const double* y,
                   const int16_t* st, const int16_t* em, int32_t kind, const char*) {
    Call("prism");
    Seen::Body body;
    body.kind = "prism";
    body.prismKind = kind;
    body.mats[0] = a, body.mats[1] = b, body.mats[2] = c;
    body.thick = h;
    body.x.assign(x, x + n), body.y.assign(y, y + n), body.status.assign(st, st + n);
    // Edge materials are optional: a null pointer leaves the list empty, which a test can tell
    // from a list of zeros.
    if (em != nullptr) body.edgeMats.assign(em, em + n);
    gSeen.bodies.push_back(body);
  };
  d.PrimPgon = [](int32_t n, int32_t, int32_t status, const int32_t* edges) {
    gSeen.pgons.emplace_back(n, status);
    gSeen.pgonEdges.emplace_back(edges, edges + n);
  };
  d.PrimEdge = [](int32_t, int32_t, int32_t, int32_t, int32_t) { ++gSeen.edges; };
  d.PrimVert = [](double, double, double) { ++gSeen.verts; };
  d.PrimVect = [](double, double, double) { Call("vect"); };
  d.PrimMaterial = [](int16_t m) { gSeen.materials.push_back(m); };
  d.PrimPen = [](int16_t p) { gSeen.pens.push_back(p); };
  d.PrimDel = [](int16_t) { Call("del"); };
  d.PrimAdd = [](double x, double y, double z) {
    Call("add");
    gSeen.xforms.emplace_back(1, x);
    gSeen.xforms.emplace_back(2, y);
    gSeen.xforms.emplace_back(3, z);
  };
  d.PrimXform = [](int16_t code, double v) { gSeen.xforms.emplace_back(code, v); };
  d.PrimBodyOpen = [] { Call("bodyOpen"); };
  d.PrimBodyClose = [] { Call("bodyClose"); };
  d.PrimCutPlane = [](int16_t, int16_t, double, double, double, double) { Call("cut"); };
  d.PrimCutEnd = [] { Call("cutEnd"); };
  return d;
}

// Stands in for the report line procedure, so a damaged record shows up as one entry per reported
// line.
void NoteReport(const char* text) { gSeen.reports.emplace_back(text); }

class ConvElems : public StoriesFixture {
 protected:
  void SetUp() override {
    StoriesFixture::SetUp();
    // The slab test places its slab on story 1 and relies on that story's level being 3.0.
    MakeStories(0, 2);
    ResetPrimDriver();
    gSeen = Seen{};
    // The procedures in force are saved before the hook replaces one of them; the other three are
    // passed back unchanged.
    saved_ = GetReportProcs();
    SetReportProcs(saved_.errorMsg, saved_.statusLine, NoteReport, saved_.continueTest);
    InstallPrimDriver(Recorder(), nullptr);
  }
  // Undoes the global state a case may have changed (report procedures, driver, converters, 3D
  // filter, plan window) before the parent fixture tears down, so that one case does not influence
  // the next.
  void TearDown() override {
    SetReportProcs(saved_.errorMsg, saved_.statusLine, saved_.reportLine, saved_.continueTest);
    ResetPrimDriver();
    SetElemConverters(nullptr);
    ResetFilter3D();
    plan_.Drop();
    StoriesFixture::TearDown();
  }
  // The cast is unchecked: T has to be the record type that the table of the given type code
  // holds.
  template <typename T>
  static T* R(ElemTypeCode type, int32_t i) {
    return reinterpret_cast<T*>(GetElemRec(type, i));
  }
  // A POLY block of one rectangle contour (x0, y0)..(x1, y1), counter-clockwise.
  static int32_t RectPoly(double x0, double y0, double x1, double y1) {
    // Entry 0 is a placeholder, since points count from 1. The first corner is repeated as point 5
    // to close the ring, which is why the point count is 5 for four corners.
    const Coord pts[6] = {{0, 0}, {x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}, {x0, y0}};
    // Contour 1 runs from ends[0] + 1 to ends[1], here points 1 to 5.
    const int32_t ends[2] = {0, 5};
    const int32_t block = NewPolyMemoInd();
    // EXPECT rather than ASSERT, because a fatal assertion cannot be used in a function that
    // returns a value.
    EXPECT_TRUE(WritePolyMemoFromPtrs(block, pts, ends, nullptr, 5, 1, 0));
    return block;
  }
  static int32_t Slab(int16_t story, double thick, double elev) {
    const int32_t s = AddOn(kCeilType, story);
    Ceil* c = R<Ceil>(kCeilType, s);
    c->poly.poly = RectPoly(0, 0, 4, 2);
    // Has to agree with the five points written to the block; the damaged slab test breaks exactly
    // this agreement.
    c->poly.pointCount = 5;
    c->poly.contourCount = 1;
    c->poly.pen = 3;
    c->thick = thick;
    c->elev = elev;
    // Three different numbers, so that the order in which they arrive at the driver shows which
    // material goes to which face.
    c->material1 = 11, c->material2 = 12, c->material3 = 13;
    // Seven bytes: six characters and the terminating zero.
    std::memcpy(c->idText, "SLAB-1", 7);
    return s;
  }
  // A 4 x 2 roof with its pivot line along the long side y = 0.
  static int32_t Roof(int16_t edgeKind, double slope = 45) {
    const int32_t r = AddOn(kNewRoofType, 0);
    NewRoof* roof = R<NewRoof>(kNewRoofType, r);
    roof->poly.poly = RectPoly(0, 0, 4, 2);
    roof->poly.pointCount = 5;
    roof->poly.contourCount = 1;
    roof->pivotBeg = {0, 0};
    roof->pivotEnd = {4, 0};
    // With the pivot running along +x, side 1 makes the roof rise to its left, towards y = 2.
    roof->side = 1;
    roof->slopeAngle = slope;
    roof->thick = 0.2;
    // This element selects the kind of body: 0 gives a sloped slab, 1 a roof body with vertical
    // edges, and 3 takes each edge's angle from the roof side block.
    roof->rsv228[0] = edgeKind;
    roof->material1 = 21, roof->material2 = 22, roof->material3 = 23;
    return r;
  }
  static int32_t Column(double along, double across, double veneer) {
    const int32_t c = AddOn(kColuType, 0);
    Colu* colu = R<Colu>(kColuType, c);
    colu->coreSizeX = along;
    colu->coreSizeY = across;
    colu->veneerThick = veneer;
    // A cosine of 1 means no turn, so the column's own axes are parallel to the plan's and differ
    // from them just by the centre (5, 6).
    colu->rotCos = 1.0;
    colu->centre = {5, 6};
    colu->height = 2.5;
    colu->material = 7;
    // The two pens differ so that a test can see which one was chosen: 4 without a veneer, 9 with
    // one.
    colu->coreFillPen = 4;
    colu->veneerFillPen = 9;
    return c;
  }
  // A stacked-level roof over the 4 x 2 rectangle: the base ring and an inner ring 1.5 higher.
  static int32_t OldRoofRec(double eaves) {
    // Entry 0 is again a placeholder; points 1 to 4 are the base ring and 5 to 8 the inner ring,
    // each inner corner four numbers after the base corner it belongs to.
    const std::vector<Coord> pts{{0, 0},     {0, 0},     {4, 0},     {4, 2},    {0, 2},
                                {1, 0.5}, {3, 0.5}, {3, 1.5}, {1, 1.5}};
    // Both lists begin with a dummy zero, so the connections of point v are conns[ends[v - 1] + 1]
    // to conns[ends[v]].
    std::vector<int16_t> ends{0}, conns{0};
    const int n = 4;
    for (int j = 1; j <= 2; ++j)
      for (int k = 1; k <= n; ++k) {
        // v is the point's number and base the number before its ring's first point. For j = 2, k
        // = 1 that gives v = 5 and base = 4, with neighbours 8 and 6 in the ring and 1 below.
        const int v = (j - 1) * n + k, base = (j - 1) * n;
        conns.push_back(static_cast<int16_t>(base + (k == 1 ? n : k - 1)));
        conns.push_back(static_cast<int16_t>(base + (k == n ? 1 : k + 1)));
        if (j < 2) conns.push_back(static_cast<int16_t>(v + n));
        if (j > 1) conns.push_back(static_cast<int16_t>(v - n));
        // Written after the point's connections, as the index of the last one. Every point has
        // three here (two along its ring, one to the other ring), so the ends run 0, 3, 6 up to
        // 24.
        ends.push_back(static_cast<int16_t>(conns.size() - 1));
      }
    const int32_t net = NewNetMemoInd();
    const void* const p[4] = {pts.data(), ends.data(), conns.data(), nullptr};
    // Sizes in bytes, parallel to the pointers above; the fourth part is null with size 0.
    const int32_t bytes[4] = {static_cast<int32_t>(pts.size() * sizeof(Coord)),
                              static_cast<int32_t>(ends.size() * sizeof(int16_t)),
                              static_cast<int32_t>(conns.size() * sizeof(int16_t)), 0};
    EXPECT_TRUE(WriteNetMemo(net, nullptr, p, bytes));
    const int32_t r = AddOn(kOldRoofType, 0);
    OldRoof* roof = R<OldRoof>(kOldRoofType, r);
    roof->pointBlock = net;
    roof->pointCount = 8;
    // The first three values are the contour ends, so ring 1 is points 1 to 4 and ring 2 points 5
    // to 8. Element 6 is the number of levels.
    roof->rsv176[0] = 0, roof->rsv176[1] = 4, roof->rsv176[2] = 8, roof->rsv176[6] = 2;
    // The first height decides whether there are eaves: 0.2 gives four eaves faces and a second
    // set of base points, 0.0 gives neither.
    roof->levelHeights[0] = eaves;
    roof->levelHeights[1] = 1.5;
    roof->material = 31;
    roof->material2 = 32;
    return r;
  }
  // Counts exact matches of the whole line, so an "info" line has to be given with its kind and
  // index.
  int Count(const std::string& call) const {
    int n = 0;
    for (const std::string& c : gSeen.calls) n += c == call;
    return n;
  }
  ReportProcs saved_{};
  CurWinRig plan_;
};

TEST_F(ConvElems, SlabIsAPrismHungFromItsTop) {
  const int32_t s = Slab(1, 0.3, 0.2);
  ASSERT_TRUE(ConvSlab(s, true));
  ASSERT_EQ(gSeen.bodies.size(), 1u);
  const Seen::Body& b = gSeen.bodies[0];
  EXPECT_EQ(b.kind, "prism");
  EXPECT_EQ(b.prismKind, 5413);
  // The four corners carry status 15, while the repeated closing point carries -1.
  EXPECT_EQ(b.status, (std::vector<int16_t>{15, 15, 15, 15, -1}));
  EXPECT_EQ(b.x, (std::vector<double>{0, 4, 4, 0, 0}));
  EXPECT_DOUBLE_EQ(b.thick, 0.3);
  EXPECT_EQ((std::vector<int16_t>{b.mats[0], b.mats[1], b.mats[2]}), (std::vector<int16_t>{11, 13, 12}))
      << "top, bottom, side";
  ASSERT_EQ(gSeen.xforms.size(), 1u);
  EXPECT_EQ(gSeen.xforms[0].first, 3);
  // The prism is placed at its underside: 3.0 - 0.3 + 0.2 = 2.9, from where it rises 0.3 to its
  // top at 3.2.
  EXPECT_NEAR(gSeen.xforms[0].second, 3.0 - 0.3 + 0.2, 1e-12) << "story level - thickness + top offset";
  EXPECT_EQ(gSeen.pens, (std::vector<int16_t>{3}));
  // The move in z and the pen were sent too, but their slots write no line, so they do not appear
  // in this list.
  EXPECT_EQ(gSeen.calls, (std::vector<std::string>{"del", "info 6 " + std::to_string(s), "bodyOpen", "prism",
                                                    "bodyClose"}));
}

TEST_F(ConvElems, SlabsLeftOut) {
  const int32_t lead2 = Slab(0, 0.3, 0);
  R<Ceil>(kCeilType, lead2)->head.state = 2;
  const int32_t thin = Slab(0, 0.00005, 0);
  // Leaving an element out counts as success, so true alone does not prove that a body was sent.
  EXPECT_TRUE(ConvSlab(lead2, false));
  EXPECT_TRUE(ConvSlab(thin, true));
  EXPECT_TRUE(gSeen.bodies.empty()) << "a leading byte of 2, and a thin slab when thin ones are skipped";
  // The same record again with the second argument false, which shows that the skipping comes from
  // the option and not from the record.
  EXPECT_TRUE(ConvSlab(thin, false));
  EXPECT_EQ(gSeen.bodies.size(), 1u) << "thin slabs are converted when the option asks for them";
}

TEST_F(ConvElems, DamagedSlabPolygonIsReportedAndThePassGoesOn) {
  const int32_t s = Slab(0, 0.3, 0);
  R<Ceil>(kCeilType, s)->poly.pointCount = 40;  // more points than the block holds
  // The result stays true and the abort code 0: one unreadable element costs its own body, not the
  // rest of the pass.
  EXPECT_TRUE(ConvSlab(s, true));
  EXPECT_TRUE(gSeen.bodies.empty());
  ASSERT_EQ(gSeen.reports.size(), 1u);
  EXPECT_NE(gSeen.reports[0].find("SLAB-1"), std::string::npos) << gSeen.reports[0];
  EXPECT_EQ(PrimConv().abort, 0);
}

TEST_F(ConvElems, RoofOfEdgeKindZeroIsASlopedSlab) {
  const int32_t r = Roof(0);
  ASSERT_TRUE(ConvNewRoofElem(r));
  ASSERT_EQ(gSeen.bodies.size(), 1u);
  const Seen::Body& b = gSeen.bodies[0];
  ASSERT_EQ(b.kind, "slab");
  ASSERT_EQ(b.z.size(), 5u);
  EXPECT_NEAR(b.z[0], 0.0, 1e-12) << "on the pivot line";
  EXPECT_NEAR(b.z[1], 0.0, 1e-12);
  // The far side lies 2 from the pivot line, and 2 * tan(45) = 2.
  EXPECT_NEAR(b.z[2] - b.z[1], 2.0, 1e-12) << "the far side 2 higher at 45 degrees";
  EXPECT_NEAR(b.z[3], 2.0, 1e-12);
  EXPECT_DOUBLE_EQ(b.thick, 0.2);
  EXPECT_EQ((std::vector<int16_t>{b.mats[0], b.mats[1], b.mats[2]}), (std::vector<int16_t>{21, 23, 22}));
  EXPECT_NE(std::find(gSeen.calls.begin(), gSeen.calls.end(), "info 9 " + std::to_string(r)), gSeen.calls.end());
}

TEST_F(ConvElems, RoofOfEdgeKindOneIsARoofBodyWithVerticalEdges) {
  const int32_t r = Roof(1);
  ASSERT_TRUE(ConvNewRoofElem(r));
  ASSERT_EQ(gSeen.bodies.size(), 1u);
  const Seen::Body& b = gSeen.bodies[0];
  ASSERT_EQ(b.kind, "roof");
  EXPECT_EQ(b.angles, std::vector<double>(5, 0.0));
  double plane[4];
  ASSERT_TRUE(GetRoofPlane(r, plane));
  for (int i = 0; i < 4; ++i) EXPECT_DOUBLE_EQ(b.plane[i], plane[i]) << i;
  // The record's 0.2 is measured vertically; across the slab it is cos(45) * 0.2, about 0.141. The
  // sloped slab body, in contrast, gets the 0.2 unchanged.
  EXPECT_NEAR(b.thick, std::cos(45 * kDeg) * 0.2, 1e-12) << "the thickness across the slab";
  EXPECT_DOUBLE_EQ(b.slope, -45.0) << "negated for a roof rising to the left";
}

TEST_F(ConvElems, RoofSideEntriesGiveEachEdgeItsAngle) {
  const int32_t r = Roof(3);
  // One entry per polygon point including the closing one, so the size has to equal pointCount for
  // the block to be accepted.
  const int32_t memo = NewRoofSideMemo(5);
  ASSERT_GT(memo, 0);
  R<NewRoof>(kNewRoofType, r)->roofSide = memo;
  // Edge 2 (from point 2 to 3) at a custom 30 degrees, edge 3 vertical, the others square.
  std::vector<uint8_t> entries;
  // The entries are read into a vector, edited there and copied back over the block's data, so
  // their total size must stay the same.
  ASSERT_TRUE(ReadRoofSideEntries(memo, 5, &entries));
  SetRoofSideKindIn(&entries, 2, kRoofSideAngled, 30.0, false, 0, 0);
  SetRoofSideKindIn(&entries, 3, 1, 0.0, false, 0, 0);
  std::memcpy(GetRoofSideMemoData(memo), entries.data(), entries.size());
  ASSERT_TRUE(ConvNewRoofElem(r));
  ASSERT_EQ(gSeen.bodies.size(), 1u);
  const Seen::Body& b = gSeen.bodies[0];
  ASSERT_EQ(b.kind, "roof");
  // Entry 2 arrives at index 1, since the driver's list starts at 0. The angle is sent as the
  // deviation from 90 degrees, in radians: 30 - 90 = -60 degrees, about -1.047.
  EXPECT_NEAR(b.angles[1], (30.0 - 90.0) * kDeg, 1e-9);
  EXPECT_EQ(b.angles[2], 0.0);
  EXPECT_NE(b.angles[0], 0.0) << "square to the roof plane";
  EXPECT_EQ(b.angles[4], 0.0) << "the closing entry gets no angle";

  // A block of another size counts as absent: the roof is a sloped slab.
  gSeen = Seen{};
  R<NewRoof>(kNewRoofType, r)->poly.pointCount = 5;
  // Sized for three points while the polygon has five.
  const int32_t small = NewRoofSideMemo(3);
  R<NewRoof>(kNewRoofType, r)->roofSide = small;
  ASSERT_TRUE(ConvNewRoofElem(r));
  ASSERT_EQ(gSeen.bodies.size(), 1u);
  EXPECT_EQ(gSeen.bodies[0].kind, "slab");
}

TEST_F(ConvElems, RoofWithoutPivotOrStandingUprightIsLeftOut) {
  const int32_t r = Roof(1);
  // With both ends in one point, the pivot line has no direction from which a slope could be set
  // up.
  R<NewRoof>(kNewRoofType, r)->pivotEnd = {0, 0};
  EXPECT_TRUE(ConvNewRoofElem(r));
  // At 90 degrees the cosine is 0 and the plane is vertical, so no height can be given over the
  // plan. Both kinds of body are tried, as each is made in its own way.
  const int32_t upright = Roof(1, 90.0);
  EXPECT_TRUE(ConvNewRoofElem(upright));
  const int32_t uprightSlab = Roof(0, 90.0);
  EXPECT_TRUE(ConvNewRoofElem(uprightSlab));
  EXPECT_TRUE(gSeen.bodies.empty());
  // The refusal comes before a body is opened, so the driver is not left with an empty or
  // unfinished one; each of the three roofs yields its own report.
  EXPECT_EQ(Count("bodyOpen"), 0);
  EXPECT_EQ(gSeen.reports.size(), 3u);
}

TEST_F(ConvElems, FreeColumnIsItsRectangleWithThePensOfItsVeneer) {
  const int32_t c = Column(0.5, 0.3, 0.0);
  ASSERT_TRUE(ConvColumnElem(c));
  ASSERT_EQ(gSeen.bodies.size(), 1u);
  const Seen::Body& b = gSeen.bodies[0];
  EXPECT_EQ(b.prismKind, 5417);
  // The outline lies about the column's own origin, at half the core sizes: 0.25 along and 0.15
  // across. The move to (5, 6) is sent separately as transformation steps.
  EXPECT_EQ(b.x, (std::vector<double>{-0.25, 0.25, 0.25, -0.25, -0.25}));
  EXPECT_EQ(b.y, (std::vector<double>{-0.15, -0.15, 0.15, 0.15, -0.15}));
  EXPECT_EQ(b.status, std::vector<int16_t>(5, 15));
  EXPECT_EQ(b.edgeMats, std::vector<int16_t>(5, 7));
  EXPECT_DOUBLE_EQ(b.thick, 2.5);
  EXPECT_EQ(gSeen.pens, (std::vector<int16_t>{4}));
  ASSERT_GE(gSeen.xforms.size(), 3u);
  EXPECT_EQ(gSeen.xforms[0], (std::pair<int16_t, double>{1, 5.0}));
  EXPECT_EQ(gSeen.xforms[1], (std::pair<int16_t, double>{2, 6.0}));

  gSeen = Seen{};
  const int32_t v = Column(0.5, 0.3, 0.02);
  ASSERT_TRUE(ConvColumnElem(v));
  ASSERT_EQ(gSeen.bodies.size(), 1u);
  // The veneer is added on each side: 0.25 + 0.02 = 0.27 and 0.15 + 0.02 = 0.17.
  EXPECT_NEAR(gSeen.bodies[0].x[1], 0.27, 1e-12);
  EXPECT_NEAR(gSeen.bodies[0].y[2], 0.17, 1e-12);
  EXPECT_EQ(gSeen.pens, (std::vector<int16_t>{9})) << "the veneer pen";
}

TEST_F(ConvElems, GablesCutAroundTheColumnsBody) {
  const int32_t c = Column(0.5, 0.5, 0.0);
  // Two linked gables: the first plane is z = 2, the second x = 0.2. A plane holds its normal in
  // elements 0 to 2 and its distance along that normal in element 3.
  const int32_t g1 = AddOn(kGableType, 0), g2 = AddOn(kGableType, 0);
  R<Gable>(kGableType, g1)->nextLink = g2;
  R<Gable>(kGableType, g1)->plane[2] = 1.0;
  R<Gable>(kGableType, g1)->plane[3] = 2.0;
  R<Gable>(kGableType, g2)->plane[0] = 1.0;
  R<Gable>(kGableType, g2)->plane[3] = 0.2;  // x = 0.2 in the column's frame
  R<Colu>(kColuType, c)->firstGable = g1;
  ASSERT_TRUE(ConvColumnElem(c));
  // The cuts are sent before the move to the column's place, so they are in plan coordinates. Each
  // needs its own end after the body closes, or it would go on cutting later bodies.
  EXPECT_EQ(gSeen.calls, (std::vector<std::string>{"del", "cut", "cut", "add", "info 12 " + std::to_string(c),
                                                    "bodyOpen", "prism", "bodyClose", "cutEnd", "cutEnd"}));
  const std::vector<Plane3D> planes = ColumnCutPlanes(*R<Colu>(kColuType, c));
  ASSERT_EQ(planes.size(), 2u);
  // The distance shifts by the centre's component along the normal: 0.2 + 5 * 1 = 5.2.
  EXPECT_NEAR(planes[1].d, 5.2, 1e-12) << "x = 5.2 in the plan";

  // A gable chain that runs back into itself ends the list.
  gSeen = Seen{};
  R<Gable>(kGableType, g2)->nextLink = g1;
  ASSERT_TRUE(ConvColumnElem(c));
  EXPECT_LE(Count("cut"), 2);
  // However the loop is broken off, every plane opened has to be ended.
  EXPECT_EQ(Count("cut"), Count("cutEnd"));
}

TEST_F(ConvElems, StackedRoofWithEavesHasEavesFacesAndATop) {
  const int32_t r = OldRoofRec(0.2);
  ASSERT_TRUE(ConvOldRoofElem(r));
  EXPECT_EQ(gSeen.verts, 12) << "4 base points and 8 level points";
  int eaves = 0, faces = 0, tops = 0;
  // Status 0 marks an eaves face; the remaining polygons are sorted by their number of edges.
  for (const auto& p : gSeen.pgons) {
    if (p.second == 0) ++eaves;
    else if (p.first == 3 || p.first == 4) ++faces;
  }
  tops = static_cast<int>(gSeen.pgons.size()) - eaves - faces;
  EXPECT_EQ(eaves, 4);
  // The top over this ring can have four edges like the sloping faces and then falls into the same
  // count, so the sum is what can be checked.
  EXPECT_EQ(faces + tops, 5) << "four flat quads and the top";
  EXPECT_EQ(gSeen.materials, (std::vector<int16_t>{31, 32}));
  EXPECT_EQ(Count("vect"), 1) << "the top face's normal";
  // Every polygon's edges chain: each edge's end is the next one's start (checked by counts: every
  // edge used by at most two faces).
  std::vector<int> uses(static_cast<size_t>(gSeen.edges) + 1, 0);
  for (const auto& edges : gSeen.pgonEdges)
    for (int32_t e : edges) {
      // Numbers start at 1 and may be negative. These two assertions end the test before a bad
      // number could index outside the vector.
      ASSERT_GE(std::abs(e), 1);
      ASSERT_LE(std::abs(e), gSeen.edges);
      ++uses[static_cast<size_t>(std::abs(e))];
    }
  for (size_t i = 1; i < uses.size(); ++i) EXPECT_LE(uses[i], 2) << i;
}

TEST_F(ConvElems, StackedRoofWithoutEavesHasNoEavesFacesNorBaseVertices) {
  const int32_t r = OldRoofRec(0.0);
  ASSERT_TRUE(ConvOldRoofElem(r));
  // Without eaves the base ring is sent once, so just the eight level points remain.
  EXPECT_EQ(gSeen.verts, 8);
  for (const auto& p : gSeen.pgons) EXPECT_NE(p.second, 0) << "no eaves face";
  EXPECT_EQ(gSeen.pgons.size(), 5u);
}

TEST_F(ConvElems, DamagedStackedRoofsAreReportedNotRead) {
  // Each entry damages one aspect of an otherwise good record through a plain function pointer, so
  // a failure points to the check concerned.
  struct Case {
    const char* what;
    void (*spoil)(OldRoof*);
  } cases[] = {
      {"level count beyond the record", [](OldRoof* r) { r->rsv176[6] = 9; }},
      {"no level", [](OldRoof* r) { r->rsv176[6] = 0; }},
      {"contour end beyond the points", [](OldRoof* r) { r->rsv176[2] = 30; }},
      {"contour ends falling", [](OldRoof* r) { r->rsv176[1] = 6, r->rsv176[2] = 5; }},
      {"more points than the net holds", [](OldRoof* r) { r->pointCount = 40; }},
      {"no net block", [](OldRoof* r) { r->pointBlock = 999; }},
  };
  for (const Case& c : cases) {
    gSeen = Seen{};
    // A new record for every case keeps the damage from adding up.
    const int32_t r = OldRoofRec(0.2);
    c.spoil(R<OldRoof>(kOldRoofType, r));
    EXPECT_TRUE(ConvOldRoofElem(r)) << c.what;
    EXPECT_EQ(Count("bodyOpen"), 0) << c.what;
    EXPECT_EQ(gSeen.reports.size(), 1u) << c.what;
  }
  // A connection pointing past the list of connections.
  OldRoofNet net;
  // Eight points and the placeholder. This net is built in memory and given straight to
  // BuildOldRoofBody, so that the connection check is reached without going through a stored
  // block.
  net.points.assign(9, Coord{0, 0});
  // The first seven points' ends fit the 15 connections, whose last index is 14; the eighth claims
  // to reach 90.
  net.ends = {0, 2, 4, 6, 8, 10, 12, 14, 90};
  net.conns.assign(15, 1);
  OldRoof roof{};
  roof.pointCount = 8;
  roof.rsv176[1] = 4, roof.rsv176[2] = 8, roof.rsv176[6] = 2;
  OldRoofBody body;
  EXPECT_EQ(BuildOldRoofBody(roof, net, &body), kOldRoofBadData);
}

// A stored polygon is checked as a prism's polygon: a contour of two points is refused with an
// alert naming the element; a damaged block cannot be read.
TEST_F(ConvElems, StoredPolygonsAreCheckedAsBodyPolygons) {
  const int32_t good = RectPoly(0, 0, 4, 2);
  // Preset to a value that is neither success nor the expected result, so the 0 below proves that
  // the check wrote it.
  int16_t error = 99;
  EXPECT_EQ(CheckPolyMemo(1, 0, 5, good, "FILL-1", &error), 0);
  EXPECT_EQ(error, 0);
  EXPECT_TRUE(ShownAlerts().empty());
  // After the placeholder come two distinct points and the closing one, which encloses no area.
  const Coord bad[4] = {{0, 0}, {0, 0}, {1, 0}, {0, 0}};
  const int32_t ends[2] = {0, 3};
  const int32_t block = NewPolyMemoInd();
  ASSERT_TRUE(WritePolyMemoFromPtrs(block, bad, ends, nullptr, 3, 1, 0));
  EXPECT_EQ(CheckPolyMemo(1, 0, 3, block, "FILL-1", &error), -1111);
  EXPECT_GT(error, 0);
  ASSERT_EQ(ShownAlerts().size(), 1u);
  EXPECT_NE(LastAlertText().find("FILL-1"), std::string::npos) << LastAlertText();
  ClearShownAlerts();
  // Both failures return -1111, but this one shows no alert. The list was cleared just before so
  // that the difference is visible.
  EXPECT_EQ(CheckPolyMemo(1, 0, 9, block, "FILL-1", &error), -1111) << "more points than the block holds";
  EXPECT_TRUE(ShownAlerts().empty());
}

// The pass hands slabs, columns and both roof kinds to these converters.
TEST_F(ConvElems, ThePassConvertsSlabsColumnsAndRoofs) {
  Slab(0, 0.3, 0);
  Column(0.5, 0.3, 0.0);
  Roof(1);
  OldRoofRec(0.2);
  plan_.Use(20, false);
  // Even with no converters set from outside, the pass has to reach the converters of all four
  // kinds.
  SetElemConverters(nullptr);
  BuildModelPrims(1, kConvFiltered, 0, 0, -1, 0);
  // Slab and column share the prism slot, while the stacked roof is sent as polygons and shows up
  // in the four opened bodies and in its own statistic.
  EXPECT_EQ(Count("prism"), 2) << "the slab and the column";
  EXPECT_EQ(Count("roof"), 1);
  EXPECT_EQ(Count("bodyOpen"), 4);
  EXPECT_EQ(GetPrimBuildStats().slabs, 1);
  EXPECT_EQ(GetPrimBuildStats().columns, 1);
  EXPECT_EQ(GetPrimBuildStats().newRoofs, 1);
  EXPECT_EQ(GetPrimBuildStats().oldRoofs, 1);
}

}  // namespace

}  // namespace conv_elems_test
