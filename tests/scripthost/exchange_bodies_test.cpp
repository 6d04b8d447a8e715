// The faces and arcs of an exchange drawing in the conversion's bodies pass: each entry of the table
// builds its items into the body under construction; solids close and face outwards.
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "M/store/model_arrays.h"
#include "base/memory_blocks.h"
#include "geom/transformations.h"
#include "script/body_build_state.h"
#include "scripthost/body_builder.h"
#include "scripthost/body_measure.h"
#include "script/engine.h"
#include "scripthost/exchange.h"
#include "scripthost/qzl_text_writer.h"
#include "scripthost/run_drivers.h"
#include "support/recording_host.h"

namespace exchange_bodies_test {

namespace {

// Runs the bodies pass's table entries for faces, thick arcs and wide arcs directly, then measures
// the body they leave under construction: item counts, closed edge chains, agreeing normals and
// volume. The fixture fills one table for the bodies pass, and Fresh empties the model and the
// body before each shape, since the entries add to whatever the build state already holds. The
// last test takes the text pass instead: it collects the script written for a shape, runs it
// through the 3D driver and expects at least one body and no warnings or errors.
class ExchangeBodies : public BodyFixture {
 protected:
  void SetUp() override {
    BodyFixture::SetUp();
    FillConvTable(&t_, ConvPass::kBodies, false, ConvSettings{});
  }
  // The model kind is assigned after the reset so that the requested value is the one the entries
  // see. Kind 2 makes a thick arc a closed solid, kind 1 only its side faces.
  void Fresh(int16_t modelKind = 2) {
    ResetModel3D();
    ResetBody3D(&st_);
    st_.modelKind = modelKind;
  }
  QZLConvTable t_{};
};

TEST_F(ExchangeBodies, FacesAreWholeWhenPlaneAndSplitOtherwise) {
  struct Case {
    const char* what;
    int32_t n;
    std::vector<Coord3D> p;
    uint16_t hidden;
    int32_t verts, edges, pgons;
  };
  // Bit k of the hidden mask belongs to the side that starts at point k + 1: 0x2 hides P2 -> P3
  // and 0x8 hides P4 -> P1. The bent quad is split because its first three points lie in the plane
  // z = y while P4 has y = 1 and z = 0; its five edges are the four sides and the diagonal.
  const Case cases[] = {
      {"a triangle", 3, {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}, 0x2, 3, 3, 1},
      {"a plane quad", 4, {{0, 0, 0}, {2, 0, 0}, {2, 0, 1}, {0, 0, 1}}, 0, 4, 4, 1},
      {"a bent quad", 4, {{0, 0, 0}, {2, 0, 0}, {2, 1, 1}, {0, 1, 0}}, 0x8, 4, 5, 2},
      {"a quad whose P4 lies on P3", 4, {{0, 0, 0}, {2, 0, 0}, {2, 1, 0}, {2, 1, 0}}, 0, 3, 3, 1},
      {"a quad whose P3 lies on P1", 4, {{0, 0, 0}, {2, 0, 0}, {0, 0, 0}, {0, 1, 0}}, 0, 0, 0, 0},
      {"a triangle with a side of no length", 3, {{0, 0, 0}, {0, 0, 0}, {0, 1, 0}}, 0, 0, 0, 0},
  };
  Fresh();
  const Coord3D nan[3] = {{0, 0, 0}, {NAN, 0, 0}, {0, 1, 0}};
  // A coordinate that is no number is an error, while a face without area, as in the last two
  // cases, returns 0 and adds nothing. In both situations the body stays empty.
  EXPECT_EQ(t_.ConvTriFace(1, 0, 0, 0, 3, nan, 0, nullptr, &st_), -1111) << "a point that is no number";
  EXPECT_EQ(ItemsOf(st_).Verts(), 0);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Fresh();
    ConvFaceProc entry = c.n == 3 ? t_.ConvTriFace : t_.ConvQuadFace;
    ASSERT_NE(entry, nullptr);
    ASSERT_EQ(entry(1, 0, 0, 0, c.n, c.p.data(), c.hidden, nullptr, &st_), 0);
    const BodyItems b = ItemsOf(st_);
    EXPECT_EQ(b.Verts(), c.verts);
    EXPECT_EQ(b.Edges(), c.edges);
    EXPECT_EQ(b.Pgons(), c.pgons);
    // A face that collapsed left no polygon, so there is nothing to measure or index below.
    if (c.pgons == 0) continue;
    EXPECT_EQ(st_.bodyType, 30900);
    const BodyMeasure m = MeasureBody(b);
    EXPECT_TRUE(m.chained);
    EXPECT_TRUE(m.normalsAgree);
    if (c.hidden == 0x2) { EXPECT_EQ(b.Edge(1).status & 1, 1) << "the second edge is hidden"; }
    // The diagonal takes index 2, after P1 -> P2 and P2 -> P3, which moves the quad's fourth side
    // from index 3 to index 4.
    if (c.pgons == 2) {
      // The diagonal P3 -> P1 borders both triangles; the fourth edge P4 -> P1 is hidden.
      EXPECT_EQ(b.Edge(2).status, 3);
      EXPECT_EQ(b.Edge(2).pgon1, 0);
      EXPECT_EQ(b.Edge(2).pgon2, 1);
      EXPECT_EQ(b.Edge(4).status & 1, 1);
      EXPECT_NE(st_.status & kBodyHasFlag2, 0);
    }
  }
}

TEST_F(ExchangeBodies, AQuadFaceUnderAMirrorStillFacesTheWayItsCornersTurn) {
  Fresh();
  Transf mirror{};
  InitTransf(&mirror);
  mirror.m11 = -1;
  // The status is computed from the matrix entries, so it has to follow the change of m11.
  CalcTransfStatus3D(&mirror);
  const Coord3D quad[4] = {{0, 0, 0}, {2, 0, 0}, {2, 1, 0}, {0, 1, 0}};
  ASSERT_EQ(t_.ConvQuadFace(1, 0, 0, 0, 4, quad, 0, &mirror, &st_), 0);
  const BodyItems b = ItemsOf(st_);
  ASSERT_EQ(b.Pgons(), 1);
  EXPECT_TRUE(MeasureBody(b).normalsAgree);
  // The corners turn counter-clockwise seen from above. With x negated they become (0, 0), (-2,
  // 0), (-2, 1), (0, 1), which turns clockwise, so taking the mirrored points in their given order
  // would yield a normal of -1 in z.
  EXPECT_NEAR(b.Normal(0).z, 1.0, 1e-9) << "a mirror in x keeps the face looking up";
}

TEST_F(ExchangeBodies, AThickArcIsAClosedSectorInSolidModelsAndABandInSurfaceModels) {
  Fresh(2);
  const double quarter = M_PI / 2;
  ASSERT_EQ(t_.ConvThickArc(0, 1, 0, 1, 2, 0.5, 2.0, 0.0, quarter, 36, nullptr, &st_), 0);
  EXPECT_EQ(st_.bodyType, 9 + 300) << "36 segments a turn make 9 in a quarter";
  BodyItems b = ItemsOf(st_);
  EXPECT_EQ(b.Pgons(), 9 + 4) << "sides, both ends, top and bottom";
  const BodyMeasure m = MeasureBody(b);
  ExpectClosedOutward(m);
  // A sector of nine chords: 9 triangles of the chord's angle, times the height.
  const double sector = 9 * 0.5 * 4.0 * std::sin(quarter / 9);
  // The area is that of the chords, not of the true arc: 18 * sin(10 degrees) is about 3.126,
  // against pi for the quarter disc of radius 2. Half a unit of height gives about 1.563.
  EXPECT_NEAR(m.volume, sector * 0.5, 1e-9);
  // Moved to its centre.
  ModelVert v = b.Vert(0);
  // The first vertex lies at angle 0 on the radius of 2, so centre (1, 2) puts it at (1 + 2, 2).
  EXPECT_NEAR(v.x, 3.0, 1e-9);
  EXPECT_NEAR(v.y, 2.0, 1e-9);
  Fresh(1);
  ASSERT_EQ(t_.ConvThickArc(0, 1, 0, 0, 0, -0.5, 2.0, 0.0, quarter, 36, nullptr, &st_), 0);
  b = ItemsOf(st_);
  EXPECT_EQ(b.Pgons(), 9) << "only the sides";
  EXPECT_NEAR(b.Vert(0).z, -0.5, 1e-9) << "a negative height hangs below";
  EXPECT_TRUE(MeasureBody(b).chained);
  Fresh(2);
  // At 36 segments a turn, a sweep of 1e9 radians would need about 5.7e9 segments, more than a
  // 32-bit count holds.
  EXPECT_EQ(t_.ConvThickArc(0, 1, 0, 0, 0, 1, 2.0, 0.0, 1e9, 36, nullptr, &st_), -1111)
      << "a sweep of countless turns is refused";
}

TEST_F(ExchangeBodies, AWideArcIsARingSegmentFlatOrExtruded) {
  const double quarter = M_PI / 2;
  Fresh(2);
  ASSERT_EQ(t_.ConvWideArc(0, 1, 0, 0, 0, 0, 0.3, 2.0, 0.0, quarter, 0.5, 0.5, 36, nullptr, &st_), 0);
  BodyItems b = ItemsOf(st_);
  const BodyMeasure m = MeasureBody(b);
  ExpectClosedOutward(m);
  // The ring segment between radii 1.75 and 2.25 over nine chords, 0.3 high.
  const double ring = 9 * 0.5 * (2.25 * 2.25 - 1.75 * 1.75) * std::sin(quarter / 9);
  EXPECT_NEAR(m.volume, ring * 0.3, 1e-6);
  // A pointed start: the inner edge leaves out the start point.
  Fresh(2);
  // Four segments a turn leave a single chord for the quarter. The width grows from 0 to 1, so the
  // outer and inner edges both start at radius 2 and end at 2.5 and 1.5, which gives a triangle.
  ASSERT_EQ(t_.ConvWideArc(0, 1, 0, 0, 0, 0, 0, 2.0, 0.0, quarter, 0.0, 1.0, 4, nullptr, &st_), 0);
  b = ItemsOf(st_);
  EXPECT_EQ(b.Pgons(), 1) << "flat without a height";
  EXPECT_EQ(b.Refs(0).size(), 3u) << "outer start and end, inner end";
}

// Replaces only the warning and error callbacks, so the other slots keep what they held when the
// driver called this.
void RecordingServices(HostCallbacks* slots, int16_t kind) {
  QZLHostEnv rec;
  MakeRecordingEnv(&rec, kind);
  slots->PutWarning = rec.callbacks.PutWarning;
  slots->PutError = rec.callbacks.PutError;
}

// What the text pass writes for the drawing's arcs and prisms is a script that runs: each makes its
// body without a warning.
TEST_F(ExchangeBodies, TheTextPassWritesArcsAndPrismsAsScriptsThatRun) {
  QZLConvTable text{};
  FillConvTable(&text, ConvPass::kText, false, ConvSettings{});
  ASSERT_NE(text.ConvThickArc, nullptr);
  ASSERT_NE(text.ConvWideArc, nullptr);
  ASSERT_NE(text.ConvPrism, nullptr);
  double x[4] = {0, 1, 1, 0}, y[4] = {0, 0, 1, 1}, flat[4] = {0.5, 0.5, 0.5, 0.5}, tilted[4] = {0, 0, 1, 1};
  struct Case {
    const char* what;
    // A plain function pointer is enough because the lambdas capture nothing; the table and the
    // build state come in as arguments. A null pointer selects the prism call in the loop.
    int (*write)(const QZLConvTable& t, double* x, double* y, double* z, BodyBuildState* st);
    double* z;
  };
  const Case cases[] = {
      {"a thick arc",
       [](const QZLConvTable& t, double*, double*, double*, BodyBuildState* st) -> int {
         return t.ConvThickArc(0, 1, 0, 1, 2, 0.5, 2.0, 0.0, M_PI / 2, 36, nullptr, st);
       },
       nullptr},
      {"a wide arc swept up",
       [](const QZLConvTable& t, double*, double*, double*, BodyBuildState* st) -> int {
         return t.ConvWideArc(0, 1, 0, 0, 1, 2, 0.3, 2.0, 0.0, M_PI / 2, 0.4, 0.8, 36, nullptr, st);
       },
       nullptr},
      {"a flat wide arc",
       [](const QZLConvTable& t, double*, double*, double*, BodyBuildState* st) -> int {
         return t.ConvWideArc(0, 1, 0, 0, 0, 0, 0, 2.0, 0.0, M_PI / 2, 0.0, 0.8, 36, nullptr, st);
       },
       nullptr},
      {"a prism", nullptr, flat},
      {"a prism on a tilted base", nullptr, tilted},
  };
  ASSERT_EQ(StartQZLEngine(HostGetStrfText), 0);
  RunDriverHooks hooks{};
  hooks.FillHostServices = RecordingServices;
  SetRunDriverHooks(&hooks);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ASSERT_EQ(BeginQZLText(), 0);
    ResetQZLText();
    BodyBuildState st{};
    st.modelKind = 2;
    ResetQZLBody(&st);
    st.modelKind = 2;
    if (c.write != nullptr) {
      ASSERT_EQ(c.write(text, x, y, c.z, &st), 0);
    } else {
      ASSERT_EQ(text.ConvPrism(5410, 0, 1, 0, 0, 0, 1, 0, 0, 0, 4, x, y, c.z, nullptr, nullptr, nullptr, 63, 0.75, 0,
                               0, 0.75, 0, nullptr, &st),
                0);
    }
    // The text is taken before the collection is ended, and from here on the handle belongs to the
    // test, which disposes of it after the run.
    tb::Handle written = TakeQZLText();
    EndQZLText();
    ASSERT_NE(written, nullptr);
    // This copy outlives the handle, so the failure messages below can still show the script after
    // it is disposed of.
    const std::string script(*written, std::strlen(*written));
    ResetRecorder();
    // Recorder and model are emptied so that the calls and bodies checked afterwards come from
    // this script alone.
    ResetModel3D();
    double letters[52] = {};
    EXPECT_EQ(RunQZL3D(nullptr, written, tb::FourCC("TEXT"), letters, nullptr, 0, nullptr, 1, 0, false, nullptr, 1,
                       false, ""),
              0)
        << script;
    DisposeHdl(written);
    EXPECT_TRUE(CallsOf("PutWarning").empty()) << CallSequence() << "\n" << script;
    EXPECT_TRUE(CallsOf("PutError").empty()) << CallSequence() << "\n" << script;
    EXPECT_GE(GetBodyNum(), 1) << script;
  }
  SetRunDriverHooks(nullptr);
  StopQZLEngine(1);
}

}  // namespace

}  // namespace exchange_bodies_test
