// The model-building facades: what each leaves in the model and the 3D view state (ending a build,
// choosing entries and drawing methods, stamps, the cut by plane records and by a section line, the
// cut taken off again).
#include "M/model_facades.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "M/store/env_record.h"
#include "M/store/model_arrays.h"
#include "M/store/model_store.h"
#include "M/store/view3d_access.h"
#include "store/cut_test_bodies.h"

namespace model_facades_test {

namespace {

using namespace m3d;
using namespace cut_test_bodies;

// Exercises the model-building facades on box meshes and reads their effects back from the store:
// body records, vertex counts, model slots, stamps, the current entry and the drawing method. The
// fixture gives each test a new model store, a set of 3D entries and a reset environment record,
// and takes them down again afterwards. The cutting tests turn plane records or a section line
// into a cut, then check which vertices remain and which bodies carry the deleted flag. Much of
// this state belongs to the current entry, so the tests select an entry before they add meshes or
// set stamps for it.
class ModelFacades : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(InitModelStore(nullptr, nullptr, true), 0);
    ASSERT_EQ(Init3DEnv(), 0);
    ResetEnv3D();
  }
  // The entries are freed while the store still exists; the store itself is released last, the
  // reverse of SetUp.
  void TearDown() override {
    FreeEnvEntries();
    ResetEnv3D();
    ReleaseModelStore();
  }
  // Returns a copy, so a Body taken before a cut does not show the cut's result and has to be
  // fetched again.
  static ModelBody Body(int32_t i) {
    ModelBody* b;
    return *GetBody(&b, i);
  }
  // Builds a plane from a normal and a distance. The part beyond the plane along the normal is
  // removed: (1, 0, 0) with d = 0.5 keeps x up to 0.5.
  static ModelCutPlane PlaneRec(double nx, double ny, double nz, double d) {
    ModelCutPlane p{};
    p.flags = 16;
    p.pen = 3;
    p.material = 0;
    p.nx = nx;
    p.ny = ny;
    p.nz = nz;
    p.d = d;
    return p;
  }
};

TEST_F(ModelFacades, EndModelBuildWithoutFlagsOnlyMergesAndEndsTheStep) {
  AddMesh(BoxMesh(0, 0, 0, 1, 1, 1));
  AddMesh(BoxMesh(2, 0, 0, 3, 1, 1));
  EndModelBuild(false, false);
  EXPECT_EQ(GetModelSlot(16), kSlotDue);
  ModelPgon* p;
  // Each box has six polygons, so the second body's first one is number 7 in the whole model.
  EXPECT_EQ(GetPgon(&p, Body(2).pgonFirst)->gpgonId, 7) << "polygons numbered over the model";
  EXPECT_EQ(Body(2).pgonFirst, 7);
}

TEST_F(ModelFacades, StartEntryModelChoosesTheMethodByViewKind) {
  struct Case {
    int16_t viewKind, method;
  };
  for (const Case c : {Case{1, 14}, Case{2, 18}, Case{7, 10}, Case{0, 10}}) {
    // Method 12 is none of the expected results, so a call that left the method alone would fail
    // every case.
    SetView3DMethod(12);
    ASSERT_EQ(StartEntryModel(3, c.viewKind, 30, true), 0);
    EXPECT_EQ(GetCurModelIndex(), 3);
    EXPECT_EQ(GetView3DMethod(), c.method) << c.viewKind;
  }
}

TEST_F(ModelFacades, StartEntryModelEmptiesOnlyWhenForcedOrNeverStamped) {
  ASSERT_EQ(SelectEnvEntry(3, false), 0);
  AddMesh(BoxMesh(0, 0, 0, 1, 1, 1));
  // The stamp is what protects the model: without force, the next call keeps an entry whose stamp
  // is not zero.
  SetModelStamp(12345);
  ASSERT_EQ(StartEntryModel(3, 7, 0, false), 0);
  EXPECT_EQ(GetBodyNum(), 1) << "a stamped model is kept";
  ASSERT_EQ(StartEntryModel(3, 7, 0, true), 0);
  EXPECT_EQ(GetBodyNum(), 0) << "forced: emptied";
}

TEST_F(ModelFacades, StartSideViewModelKeepsAnUnknownMethodKind) {
  ASSERT_EQ(StartSideViewModel(7, 3, 0), 0);
  EXPECT_EQ(GetCurModelIndex(), 2);
  EXPECT_EQ(GetView3DMethod(), 17);
  // Kind 4 comes straight after kind 3 so that the 17 left by that call can be recognised. Kind 2
  // then shows that a known kind still changes the method.
  ASSERT_EQ(StartSideViewModel(7, 4, 0), 0);
  EXPECT_EQ(GetView3DMethod(), 17) << "the entry's method as it was";
  ASSERT_EQ(StartSideViewModel(7, 2, 0), 0);
  EXPECT_EQ(GetView3DMethod(), 14);
}

TEST_F(ModelFacades, AFailedSelectionRunsNoFurtherStep) {
  AddMesh(BoxMesh(0, 0, 0, 1, 1, 1));
  // Emptying is asked for, yet the body survives: the selection has to succeed before the emptying
  // step may run.
  EXPECT_EQ(SelectModelEntry(-1, true), -1111);
  EXPECT_EQ(GetCurModelIndex(), 0);
  EXPECT_EQ(GetBodyNum(), 1) << "the current model was not emptied";
  EXPECT_EQ(StartEntryModel(-3, 1, 0, true), -1111);
  EXPECT_EQ(GetBodyNum(), 1);
  EXPECT_EQ(SelectModelEntry(0, true), 0);
  EXPECT_EQ(GetBodyNum(), 0);
}

TEST_F(ModelFacades, ResetEntryStampTouchesOnlyAnExistingEntry) {
  SetModelStamp(77);
  ASSERT_EQ(SelectEnvEntry(2, false), 0);
  SetModelStamp(55);
  ASSERT_EQ(SelectEnvEntry(0, false), 0);
  const int16_t entries = GetModelCount();
  // An index equal to the entry count is the first one past the table, so both calls have to do
  // nothing.
  ResetEntryStamp(entries);
  ResetEntryStamp(static_cast<int16_t>(entries + 5));
  EXPECT_EQ(GetModelEntry(2)->stamp, 55);
  EXPECT_EQ(GetModelStamp(), 77);
  ResetEntryStamp(2);
  EXPECT_EQ(GetModelEntry(2)->stamp, 0);
  EXPECT_EQ(GetCurModelIndex(), 0) << "the current model stays current";
  EXPECT_EQ(GetModelStamp(), 77);
  // Index -1 stands for the current model, here entry 0, whose stamp of 77 is cleared.
  ResetEntryStamp(-1);
  EXPECT_EQ(GetModelStamp(), 0);
}

TEST_F(ModelFacades, CutModelByPlanesWithoutPlanesOnlySetsTheFirstBody) {
  AddMesh(BoxMesh(0, 0, 0, 1, 1, 1));
  const int32_t verts = GetVertNum();
  // The first body is stored even though there is nothing to cut. The vertex count and slot 5 show
  // that no cut was run.
  CutModelByPlanes(0, nullptr, 3);
  EXPECT_EQ(GetBodyStart(), 3);
  EXPECT_FALSE(HasSecondary());
  EXPECT_EQ(GetVertNum(), verts);
  EXPECT_EQ(GetModelSlot(5), 0);
}

TEST_F(ModelFacades, CutModelByPlanesFoldsTheCutIntoTheModel) {
  AddMesh(BoxMesh(0, 0, 0, 1, 1, 1));
  AddMesh(BoxMesh(5, 0, 0, 6, 1, 1));
  // Slot 3 is marked complete beforehand, so the 0 expected after the cut proves that it was
  // reset.
  SetModelSlot(3, kSlotComplete);
  // The second record has a NaN normal and has to be passed over without spoiling the cut by the
  // first.
  ModelCutPlane planes[2] = {PlaneRec(1, 0, 0, 0.5), PlaneRec(std::numeric_limits<double>::quiet_NaN(), 0, 0, 1)};
  CutModelByPlanes(2, planes, 1);
  EXPECT_FALSE(HasSecondary()) << "the cut is the model now";
  EXPECT_EQ(GetModelSlot(5), kSlotComplete);
  EXPECT_EQ(GetModelSlot(3), 0) << "the model must be processed again";
  const ModelBody b = Body(1);
  // Without this check an empty vertex range would let the loop below pass without testing
  // anything.
  ASSERT_GT(Count(b.vertFirst, b.vertLast), 0);
  for (int32_t v = b.vertFirst; v <= b.vertLast; ++v) {
    ModelVert* mv;
    EXPECT_LE(GetVert(&mv, v)->x, 0.5 + 1e-6) << v;
  }
  // The second box spans x from 5 to 6, wholly past 0.5. It is flagged as deleted but keeps its
  // index, so Body(2) can still be read.
  EXPECT_NE(Body(2).status & kBodyDeleted, 0) << "wholly beyond the plane";
}

TEST_F(ModelFacades, PlaneRecordsThatAreNotUsableCutNothing) {
  AddMesh(BoxMesh(0, 0, 0, 1, 1, 1));
  const int32_t verts = GetVertNum();
  // A zero normal gives no direction and an infinite one no usable plane. With both passed over,
  // the call has to leave the model as it was.
  ModelCutPlane planes[2] = {PlaneRec(0, 0, 0, 0.5), PlaneRec(std::numeric_limits<double>::infinity(), 0, 0, 1)};
  CutModelByPlanes(2, planes, 1);
  EXPECT_EQ(GetVertNum(), verts);
  EXPECT_EQ(GetModelSlot(5), 0);
}

TEST_F(ModelFacades, ASectionLineCutsAlongItsBaseLine) {
  AddMesh(BoxMesh(0, -1, 0, 4, 1, 1));
  // A base line from (1, 0) along x over 2 m: the part on its left (y > 0) is seen, the rest removed.
  const double lengths[1] = {2}, offsets[1] = {0};
  CutRec recs[8];
  // The line starts at (1, 0), runs along (1, 0) and is 2 long, so the kept stretch is x from 1 to
  // 3 of a box that reaches from 0 to 4.
  const int16_t n = SectionCutToRecs(1, lengths, 1, 0, 1, 0, offsets, -1, 1, -1, recs);
  ASSERT_GT(n, 0);
  CutModelByRecs(n, recs, 1);
  const ModelBody b = Body(1);
  ASSERT_EQ(b.status & kBodyDeleted, 0);
  for (int32_t v = b.vertFirst; v <= b.vertLast; ++v) {
    ModelVert* mv;
    const ModelVert p = *GetVert(&mv, v);
    EXPECT_GE(p.x, 1 - 1e-6) << v;
    EXPECT_LE(p.x, 3 + 1e-6) << v;
  }
}

TEST_F(ModelFacades, ASectionLineDrawnBackwardsCutsTheSameStretch) {
  AddMesh(BoxMesh(-0.3, 4, 0, 6.3, 4.3, 2.7));
  AddMesh(BoxMesh(-0.3, -0.3, 0, 6.3, 0, 2.7));
  // From (4, 2) towards -x over 5 m: x from -1 to 4 stays, on the line's right (y > 2).
  const double lengths[1] = {5}, offsets[1] = {0};
  CutRec recs[8];
  // The direction is (-1, 0), so the stretch runs from x = 4 down to -1. The first box, at y from
  // 4 to 4.3, is kept but trimmed from 6.3 to 4; the second, at y from -0.3 to 0, lies on the
  // removed side.
  const int16_t n = SectionCutToRecs(1, lengths, 4, 2, -1, 0, offsets, -1, 1, -1, recs);
  ASSERT_GT(n, 0);
  CutModelByRecs(n, recs, 1);
  const ModelBody b = Body(1);
  ASSERT_EQ(b.status & kBodyDeleted, 0);
  for (int32_t v = b.vertFirst; v <= b.vertLast; ++v) {
    ModelVert* mv;
    EXPECT_LE(GetVert(&mv, v)->x, 4 + 1e-6) << v;
  }
  // The stored box has to be computed again after the cut; the old one would still reach to 6.3.
  EXPECT_LE(b.box[3], 4 + 1e-6) << "the box follows the cut";
  EXPECT_NE(Body(2).status & kBodyDeleted, 0);
}

TEST_F(ModelFacades, RestoreUncutModelDropsTheWorkingCopyAndAsksForProcessing) {
  AddMesh(BoxMesh(0, 0, 0, 1, 1, 1));
  ASSERT_EQ(BeginSecondary(), 0);
  SetModelSlot(3, kSlotComplete);
  RestoreUncutModel(-1);
  EXPECT_FALSE(HasSecondary());
  EXPECT_TRUE(TestModelFlags(kModelProjFailed));
  EXPECT_EQ(GetModelSlot(3), 0);
}

TEST_F(ModelFacades, CopyModelEntryCopiesTheSourceIntoTheTarget) {
  AddMesh(BoxMesh(0, 0, 0, 1, 1, 1));
  AddMesh(BoxMesh(2, 0, 0, 3, 1, 1));
  // The target comes first and the source second: entry 0 is copied into entry 3.
  ASSERT_EQ(CopyModelEntry(3, 0), 0);
  EXPECT_EQ(GetCurModelIndex(), 0) << "the source is current afterwards";
  EXPECT_EQ(GetBodyNum(), 2) << "the source keeps its bodies";
  ASSERT_EQ(SelectModel(3, false), 0);
  EXPECT_EQ(GetBodyNum(), 2);
}

TEST_F(ModelFacades, DisposeSectionModelReleasesTheEntry) {
  ASSERT_EQ(SelectEnvEntry(0, true), 0);
  // Entry 5 is made current on purpose, so that its release has to move the selection back to
  // entry 0.
  ASSERT_EQ(SelectModelEntry(5, true), 0);
  ASSERT_NE(GetModelEntry(5), nullptr);
  DisposeSectionModel(5);
  EXPECT_EQ(GetModelEntry(5), nullptr);
  EXPECT_EQ(GetCurModelIndex(), 0) << "the default entry takes the current one's place";
  DisposeSectionModel(0);
  EXPECT_NE(GetModelEntry(0), nullptr) << "the plan's model is never released";
}

TEST_F(ModelFacades, RotateModelViewTurnsAMatrixViewAboutTheVerticalAxis) {
  InitProjRec(16, CurView3DState(), 0);  // the unit matrix
  RotateModelView(90);
  const ViewProj& p = CurView3DState()->proj;
  // The point (1, 0, 0) is seen where (0, 1, 0) was before.
  const double* m = p.b1.matrix;
  // The matrix is stored row by row, so elements 0, 3 and 6 form its first column, the image of
  // (1, 0, 0). After 90 degrees that is (0, 1, 0).
  EXPECT_NEAR(m[0], 0, 1e-12);
  EXPECT_NEAR(m[3], 1, 1e-12);
  EXPECT_NEAR(m[6], 0, 1e-12);
  // The inverse stays the inverse.
  const double* inv = p.b2.inverse;
  for (int r = 0; r < 3; ++r) {
    for (int c = 0; c < 3; ++c) {
      double s = 0;
      // Multiplies row r of the matrix by column c of the inverse; the result must be 1 on the
      // diagonal and 0 elsewhere. A rotation applied to the matrix alone would fail here.
      for (int k = 0; k < 3; ++k) s += m[3 * r + k] * inv[3 * k + c];
      EXPECT_NEAR(s, r == c ? 1 : 0, 1e-12) << r << c;
    }
  }
}

}  // namespace

}  // namespace model_facades_test
