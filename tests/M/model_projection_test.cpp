// The model projection pass over a small model: what each body's view records hold (deleted bodies,
// bodies without polygons, coordinate-only vertices), bodies past the body mark, a pass the user
// stops, a pass resumed after a generation step, the frame clipping of a perspective, and the facade
// that the 3D window runs.
#include "M/model_projection.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <iterator>
#include <vector>

#include "M/store/body_ranges.h"
#include "M/store/env_record.h"
#include "M/store/model_arrays.h"
#include "M/store/model_extents.h"
#include "M/store/model_store.h"
#include "M/store/view3d_access.h"
#include "M/store/view_arrays.h"
#include "M/view_method_hooks.h"
#include "base/user_break.h"
#include "geom/view_projections.h"
#include "store/cut_test_bodies.h"

namespace model_projection_test {

namespace {

using namespace m3d;
using namespace cut_test_bodies;

int gBreakAfter = -1;  // polls before the user break fires; -1 never

class ModelProjection : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(InitModelStore(nullptr, nullptr, true), 0);
    ASSERT_EQ(Init3DEnv(), 0);
    ResetEnv3D();
    gBreakAfter = -1;
    ModelStoreHooks hooks{};
    hooks.userBreak = [] { return gBreakAfter >= 0 && gBreakAfter-- == 0; };
    SetModelStoreHooks(&hooks);
  }
  void TearDown() override {
    SetModelStoreHooks(nullptr);
    ResetEnv3D();
    ReleaseModelStore();
  }
  static UBodyRec UBody(int32_t i) {
    UBodyRec* u;
    return *GetUBody(&u, i);
  }
  static UVertRec UVert(int32_t i) {
    UVertRec* u;
    return *GetUVert(&u, i);
  }
  static ModelBody Body(int32_t i) {
    ModelBody* b;
    return *GetCurBody(&b, i);
  }
  // Every vertex of the body lies at its projection in uVert.
  static void ExpectProjected(int32_t body) {
    const ModelBody b = Body(body);
    const UBodyRec u = UBody(body);
    for (int32_t v = b.vertFirst; v <= b.vertLast; ++v) {
      ModelVert* mv;
      GetCurVert(&mv, v);
      double x = mv->x, y = mv->y, z = mv->z;
      ProjCoord3DVis(&x, &y, &z);
      const UVertRec p = UVert(v + u.vertOffset);
      EXPECT_DOUBLE_EQ(p.x, x) << body << " " << v;
      EXPECT_DOUBLE_EQ(p.y, y) << body << " " << v;
      EXPECT_DOUBLE_EQ(p.z, z) << body << " " << v;
    }
  }
  // Three boxes, the second deleted; a body of edges only; all of the model proper.
  static void SmallModel() {
    AddMesh(BoxMesh(0, 0, 0, 1, 1, 1));
    Mesh gone = BoxMesh(5, 0, 0, 6, 1, 1);
    gone.status = kBodyDeleted;
    AddMesh(gone);
    AddMesh(BoxMesh(0, 3, 0, 2, 4, 3));
    Mesh lines = BoxMesh(-3, -3, 0, -2, -2, 1);
    lines.faces.clear();
    AddMesh(lines);
  }
};

TEST_F(ModelProjection, EveryBodyGetsItsViewRecords) {
  SmallModel();
  ASSERT_EQ(CurViewProj()->kind, 7);
  ASSERT_EQ(ProcessModel3D(false, false), 0);
  EXPECT_EQ(GetModelSlot(3), kSlotComplete);
  EXPECT_EQ(GetSlotRun(3), 0);
  EXPECT_EQ(GetModelSlot(4), kSlotAbsent) << "a standard view is not clipped";
  EXPECT_FALSE(HasSecondary());
  EXPECT_FALSE(TestModelFlags(kModelProjFailed));
  ASSERT_EQ(GetUBodyNum(), 4);
  // The deleted body keeps a zeroed record and no entries: the view arrays hold the other three.
  const UBodyRec gone = UBody(2);
  EXPECT_EQ(gone.status, 0);
  EXPECT_EQ(gone.pgonOffset, 0);
  EXPECT_EQ(gone.edgeOffset, 0);
  EXPECT_EQ(gone.vertOffset, 0);
  EXPECT_EQ(GetUPgonNum(), 12);
  EXPECT_EQ(GetUEdgeNum(), 36);
  EXPECT_EQ(GetUVertNum(), 24);
  for (int32_t b : {1, 3, 4}) {
    SCOPED_TRACE(b);
    EXPECT_EQ(UBody(b).status & kUBodyNoView, 0);
    EXPECT_EQ(UBody(b).hEdgeFirst, -1);
    EXPECT_EQ(UBody(b).hEdgeLast, -2);
    ExpectProjected(b);
  }
  // The body without polygons: no polygon offset and every edge 0.
  const UBodyRec lines = UBody(4);
  EXPECT_EQ(lines.pgonOffset, 0);
  for (int32_t e = Body(4).edgeFirst; e <= Body(4).edgeLast; ++e) {
    int16_t* w;
    EXPECT_EQ(*GetUEdge(&w, e + lines.edgeOffset), 0);
  }
  // Three faces of each box face away in the default view.
  int away = 0;
  for (int32_t p = 1; p <= GetUPgonNum(); ++p) {
    UPgonRec* r;
    away += (GetUPgon(&r, p)->status & kUPgonBackFace) != 0;
  }
  EXPECT_EQ(away, 6);
  // The model limits are the union of the bodies' boxes.
  double limits[6], box[6];
  GetModelLimits(limits);
  ASSERT_TRUE(GetBodiesBox(box, false, false, 1));
  for (int a = 0; a < 6; ++a) EXPECT_DOUBLE_EQ(limits[a], box[a]) << a;
}

TEST_F(ModelProjection, CoordinateOnlyVerticesTakeTheFirstOrdinaryVertex) {
  for (bool coordOnly : {true, false}) {
    SCOPED_TRACE(coordOnly);
    ReleaseModelStore();
    ASSERT_EQ(InitModelStore(nullptr, nullptr, true), 0);
    // A box with a ninth vertex far away that only sets up the texture axes.
    Mesh m = BoxMesh(0, 0, 0, 1, 1, 1);
    m.verts.push_back(Coord3D{100, 100, 100});
    const int32_t body = AddMesh(m);
    ModelBext* x;
    GetBext(&x, body);
    const int32_t refs[4] = {coordOnly ? -9 : 9, 1, 2, 3};
    for (int k = 0; k < 4; ++k) x->coorRef[k] = refs[k];
    ASSERT_EQ(ProjectModel3D(false, 0, false), 0);
    const UBodyRec u = UBody(body);
    const UVertRec far = UVert(Body(body).vertLast + u.vertOffset);
    const UVertRec first = UVert(Body(body).vertFirst + u.vertOffset);
    if (coordOnly) {
      EXPECT_EQ(std::memcmp(&far, &first, sizeof far), 0) << "the first ordinary vertex's projection";
      EXPECT_LT(u.box[3] - u.box[0], 3.0f) << "the box holds the unit box only";
    } else {
      ExpectProjected(body);
      EXPECT_GT(u.box[3] - u.box[0], 50.0f);
    }
  }
}

TEST_F(ModelProjection, BodiesPastTheMarkGetNoViewDataWhenOnlyTheModelIsAsked) {
  AddMesh(BoxMesh(0, 0, 0, 1, 1, 1));
  MarkBodies();
  SetModelSlot(12, kSlotComplete);  // shadow bodies follow the model proper
  ASSERT_EQ(GetLastBody(), 1);
  Mesh shadow = BoxMesh(0, 0, -1, 1, 1, -0.9);
  shadow.type = kTypeShadow;
  AddMesh(shadow);
  ASSERT_EQ(ProjectBodies(false, true), 0);
  EXPECT_EQ(UBody(1).status & kUBodyNoView, 0);
  EXPECT_EQ(UBody(2).status & kUBodyNoView, kUBodyNoView);
  EXPECT_EQ(GetUVertNum(), 8) << "no entries for the shadow body";
  ASSERT_EQ(ProjectBodies(true, true), 0);
  EXPECT_EQ(UBody(2).status & kUBodyNoView, 0);
  EXPECT_EQ(GetUVertNum(), 16);
  int32_t p = 0, e = 0, v = 0;
  GetProjCounts(&p, &e, &v);
  EXPECT_EQ(v, 8) << "the counts when the first body past the mark came";
  EXPECT_EQ(p, 6);
}

TEST_F(ModelProjection, AStoppedPassStartsOverAtTheFirstBody) {
  SmallModel();
  gBreakAfter = 2;
  EXPECT_EQ(ProjectModel3D(false, 0, false), -2222);
  EXPECT_EQ(GetModelSlot(3), kSlotAbsent);
  EXPECT_EQ(GetSlotRun(3), 2);
  EXPECT_TRUE(TestModelFlags(kModelProjFailed));
  EXPECT_EQ(GetBodyStart(), 1);
  EXPECT_EQ(GetUVertNum(), 0) << "the view data dropped";
  gBreakAfter = -1;
  ASSERT_EQ(ProjectModel3D(false, 0, false), 0);
  EXPECT_EQ(GetUVertNum(), 24);
  ExpectProjected(1);
}

// A generation step adds bodies: the next pass projects only those and leaves the earlier records.
TEST_F(ModelProjection, APassAfterAGenerationStepResumesAtTheStep) {
  SmallModel();
  ASSERT_EQ(ProjectModel3D(false, 0, false), 0);
  const int32_t pgons = GetUPgonNum(), verts = GetUVertNum();
  std::vector<UVertRec> before;
  for (int32_t i = 1; i <= verts; ++i) before.push_back(UVert(i));
  std::vector<UBodyRec> bodies;
  for (int32_t i = 1; i <= 4; ++i) bodies.push_back(UBody(i));
  SetBodyStart(GetBodyNum() + 1);
  AddMesh(BoxMesh(10, 10, 0, 11, 11, 1));
  ASSERT_EQ(ProjectModel3D(false, 0, false), 0);
  EXPECT_EQ(GetUPgonNum(), pgons + 6);
  ASSERT_EQ(GetUVertNum(), verts + 8);
  for (int32_t i = 1; i <= verts; ++i) {
    const UVertRec now = UVert(i);
    EXPECT_EQ(std::memcmp(&now, &before[static_cast<size_t>(i - 1)], sizeof now), 0) << i;
  }
  for (int32_t i = 1; i <= 4; ++i) {
    const UBodyRec now = UBody(i);
    EXPECT_EQ(std::memcmp(&now, &bodies[static_cast<size_t>(i - 1)], sizeof now), 0) << i;
  }
  EXPECT_EQ(UBody(5).vertOffset, verts - Body(5).vertFirst + 1);
  ExpectProjected(5);
  // A stale projection (its stamp older than the model's last change) starts over.
  SetModelStamp(GetModelStamp() + 5);
  SetModelStamp(GetModelStamp() + 1);
  SetBodyStart(5);
  ASSERT_EQ(ProjectModel3D(false, 0, false), 0);
  EXPECT_EQ(GetUVertNum(), verts + 8) << "all bodies projected anew, once";
}

// A perspective clips the model by the view frame into the secondary arrays: nothing behind the eye
// is projected; a parallel view afterwards drops the clipped copy.
TEST_F(ModelProjection, APerspectiveWorksOnTheClippedCopy) {
  AddMesh(BoxMesh(-1, -1, 0, 1, 30, 2));  // reaches behind the eye
  AddMesh(BoxMesh(-1, -20, 0, 1, -15, 2));  // wholly behind
  const Coord3D eye{0, 0, 1}, target{0, 10, 1};
  SetViewProj(kProjPersp, &eye, 0.0f, &target, 0.0f, 60.0, nullptr);
  ASSERT_EQ(ProjectModel3D(false, 0, false), 0);
  EXPECT_EQ(GetModelSlot(4), kSlotComplete);
  EXPECT_TRUE(HasSecondary());
  EXPECT_NE(Body(2).status & kBodyDeleted, 0) << "cut away";
  const ModelBody b = Body(1);
  for (int32_t v = b.vertFirst; v <= b.vertLast; ++v) {
    ModelVert* mv;
    GetCurVert(&mv, v);
    EXPECT_GT(mv->y, 0.0) << "only what lies in front of the eye";
  }
  ExpectProjected(1);
  SetStdViewMatrix(7, CurViewProj(), 270.0);
  SetModelSlot(3, kSlotAbsent);
  ASSERT_EQ(ProjectModel3D(false, 0, false), 0);
  EXPECT_FALSE(HasSecondary());
  EXPECT_EQ(GetModelSlot(4), kSlotAbsent);
  EXPECT_EQ(Body(2).status & kBodyDeleted, 0) << "the primary body again";
}

// Bodies added for a while (the renderer's temporary bodies) and projected go again with their view
// records.
TEST_F(ModelProjection, MarkingAndRestoringTheModelStateGivesBackEveryCount) {
  SmallModel();
  ASSERT_EQ(ProjectModel3D(false, 0, false), 0);
  MarkModelState();
  const int32_t counts[] = {GetBodyNum(), GetPgonNum(), GetPedgNum(), GetEdgeNum(), GetVertNum(), GetVectNum(),
                            GetUBodyNum(), GetUPgonNum(), GetUEdgeNum(), GetUVertNum()};
  const int32_t from = AddMesh(BoxMesh(7, 7, 0, 8, 8, 1));
  AddMesh(BoxMesh(9, 7, 0, 10, 8, 1));
  ASSERT_EQ(ProjectBodyRange(from, from + 1), 0);
  ASSERT_EQ(GetUBodyNum(), 6);
  ASSERT_EQ(RestoreModelState(), 0);
  const int32_t now[] = {GetBodyNum(), GetPgonNum(), GetPedgNum(), GetEdgeNum(), GetVertNum(), GetVectNum(),
                         GetUBodyNum(), GetUPgonNum(), GetUEdgeNum(), GetUVertNum()};
  for (size_t i = 0; i < std::size(counts); ++i) EXPECT_EQ(now[i], counts[i]) << i;
}

// The 3D views' processing makes the seams of penetrating bodies only while the view's seam switch
// is on; the line body then has view records behind the model's, also in a perspective, where it goes
// into the clipped copy first.
TEST_F(ModelProjection, TheSeamSwitchAddsTheProjectedIntersectionLines) {
  SetModelSlot(17, kSlotComplete);  // the bodies carry attribute sets
  SetModelSlot(16, kSlotDue);       // as a build leaves it
  AddMesh(BoxMesh(-5, 9, 0, 5, 10, 3));   // a wall
  AddMesh(BoxMesh(-1, 7, 1, 1, 12, 2));   // a beam through it
  ASSERT_EQ(ProcessModel3D(false, false), 0);
  EXPECT_EQ(GetBodyNum(), 2) << "switch off: no seams";
  EXPECT_EQ(GetModelSlot(16), kSlotDue);

  SetView3DFlags(static_cast<uint16_t>(GetView3DFlags() | kViewGenStep));
  for (const bool persp : {false, true}) {
    SCOPED_TRACE(persp);
    if (persp) {
      const Coord3D eye{0, 0, 1.5}, target{0, 10, 1.5};
      SetViewProj(kProjPersp, &eye, 0.0f, &target, 0.0f, 60.0, nullptr);
      SetModelSlot(3, kSlotAbsent);
      SetModelSlot(16, kSlotDue);
    }
    ASSERT_EQ(ProcessModel3D(false, false), 0);
    EXPECT_EQ(GetModelSlot(16), kSlotComplete);
    EXPECT_EQ(HasSecondary(), persp);
    int32_t line = 0;
    for (int32_t i = 1; i <= GetCurBodyNum(); ++i) {
      if (Body(i).type == kTypeLines && (Body(i).status & kBodyDeleted) == 0) line = i;
    }
    ASSERT_GT(line, 2) << "one live line body behind the model";
    ASSERT_EQ(GetUBodyNum(), GetCurBodyNum());
    EXPECT_EQ(UBody(line).status & kUBodyNoView, 0);
    EXPECT_EQ(Body(line).edgeLast - Body(line).edgeFirst + 1, 8);
    ExpectProjected(line);
    EXPECT_EQ(ProcessModel3D(false, false), 0);
    int lines = 0;
    for (int32_t i = 1; i <= GetCurBodyNum(); ++i) {
      lines += Body(i).type == kTypeLines && (Body(i).status & kBodyDeleted) == 0;
    }
    EXPECT_EQ(lines, 1) << "a second run while the seams are current adds none";
  }
}

// A pass asked to fit the view hands the 3D views the image size and the fitting options once it
// has succeeded; a failed pass and a pass not asked leave the view as it is.
TEST_F(ModelProjection, AFittingPassFitsTheViewOnlyWhenItSucceeded) {
  struct Fit {
    int16_t w, h;
    bool reset, frame, widen;
  };
  static std::vector<Fit> fits;
  fits.clear();
  ViewMethodProcs procs{};
  procs.fitProjView = [](int16_t w, int16_t h, bool reset, bool frame, bool widen) {
    fits.push_back({w, h, reset, frame, widen});
  };
  SetViewMethodProcs(&procs);
  SmallModel();
  SetView3DImageSize(320, 200);
  ASSERT_EQ(ProjectModel3D(false, 0, false), 0);
  EXPECT_TRUE(fits.empty());
  CurView3DState()->flags = static_cast<uint16_t>(CurView3DState()->flags | kViewPerspOpt);
  ASSERT_EQ(ProjectModel3D(true, 1, false), 0);
  ASSERT_EQ(fits.size(), 1u);
  EXPECT_EQ(fits[0].w, 320);
  EXPECT_EQ(fits[0].h, 200);
  EXPECT_TRUE(fits[0].reset);
  EXPECT_TRUE(fits[0].frame) << "the view's perspective option";
  EXPECT_TRUE(fits[0].widen);
  gBreakAfter = 0;
  SetModelSlot(3, kSlotAbsent);
  EXPECT_EQ(ProjectModel3D(true, 0, false), -2222);
  EXPECT_EQ(fits.size(), 1u) << "a stopped pass fits nothing";
  SetViewMethodProcs(nullptr);
}

// Projecting and drawing: the model proper projected, then the view's method handed to the 3D views'
// hidden-line drawing; without that drawing the pass fails and the next one starts over.
TEST_F(ModelProjection, ProjectingAndDrawingHandsTheMethodToTheHiddenLineDrawing) {
  SmallModel();
  SetBodyStart(3);
  EXPECT_EQ(ProjectAndDrawModel(5, false), -1111) << "no hidden-line drawing yet";
  EXPECT_EQ(GetModelSlot(3), kSlotAbsent) << "the processing state reset";
  EXPECT_TRUE(TestModelFlags(kModelProjFailed));
  EXPECT_EQ(GetBodyStart(), 1);

  struct Run {
    int16_t method;
    uint8_t flag;
    bool timed;
  };
  static std::vector<Run> runs;
  static std::vector<int16_t> states;
  runs.clear();
  states.clear();
  ViewMethodProcs procs{};
  procs.runHiddenDriver = [](int16_t method, int16_t, uint8_t flag, int16_t, int16_t, bool timed) -> int16_t {
    runs.push_back({method, flag, timed});
    return 14;
  };
  procs.setProgressState = [](int16_t state) { states.push_back(state); };
  SetViewMethodProcs(&procs);
  CurView3DState()->method = 14;
  EXPECT_EQ(ProjectAndDrawModel(5, true), 14) << "the drawing's result";
  ASSERT_EQ(runs.size(), 1u);
  EXPECT_EQ(runs[0].method, 14);
  EXPECT_EQ(runs[0].flag, 5);
  EXPECT_TRUE(runs[0].timed);
  EXPECT_EQ(states, std::vector<int16_t>{8});
  ExpectProjected(3);

  gBreakAfter = 0;
  EXPECT_EQ(ProjectAndDrawModel(0, false), -2222);
  EXPECT_EQ(runs.size(), 1u) << "a stopped projection draws nothing";
  EXPECT_EQ(GetModelSlot(3), kSlotAbsent);
  EXPECT_EQ(GetSlotRun(3), 2);
  SetViewMethodProcs(nullptr);
}

// The drawing's passes answer -1111 for a failure and for the user's break alike, or end early with
// their partial results: the interrupt state tells the user's break apart, and either way the next
// pass starts over at body 1.
TEST_F(ModelProjection, ADrawingStoppedByTheUserGivesTheInterruptedResult) {
  struct Case {
    bool userStops;
    int16_t drawn;  // what the drawing answers
    int16_t want;
  };
  for (const Case c : {Case{true, -1111, -2222}, Case{true, 14, -2222}, Case{false, -1111, -1111}}) {
    SCOPED_TRACE(testing::Message() << c.userStops << " " << c.drawn);
    SmallModel();
    ClearInterrupted();
    static Case now{};
    now = c;
    ViewMethodProcs procs{};
    procs.runHiddenDriver = [](int16_t, int16_t, uint8_t, int16_t, int16_t, bool) -> int16_t {
      if (now.userStops) SetInterrupted();
      return now.drawn;
    };
    SetViewMethodProcs(&procs);
    SetBodyStart(2);
    EXPECT_EQ(ProjectAndDrawModel(0, false), c.want);
    EXPECT_EQ(GetBodyStart(), 1);
    EXPECT_EQ(GetModelSlot(3), kSlotAbsent);
    EXPECT_TRUE(TestModelFlags(kModelProjFailed));
    ClearInterrupted();
    SetViewMethodProcs(nullptr);
  }
}

TEST_F(ModelProjection, SavingTheViewStateSetsThePlainMethodUntilRestored) {
  CurView3DState()->method = 14;
  const ProjRec proj = CurView3DState()->proj;
  SetModelSlot(3, kSlotComplete);
  SaveViewState(true);
  EXPECT_EQ(CurView3DState()->method, 10);
  const Coord3D eye{0, 0, 1}, target{0, 10, 1};
  SetViewProj(kProjPersp, &eye, 0.0f, &target, 0.0f, 60.0, nullptr);
  SetModelSlot(3, kSlotAbsent);
  SaveViewState(false);
  EXPECT_EQ(CurView3DState()->method, 14);
  EXPECT_EQ(std::memcmp(&CurView3DState()->proj, &proj, sizeof proj), 0);
  EXPECT_EQ(GetModelSlot(3), kSlotComplete);
}

}  // namespace

}  // namespace model_projection_test
