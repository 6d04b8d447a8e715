// Cutting the model for a view: the cut of the step's bodies by a plane set into the working copy
// (nothing when nothing is cut, everything removed when everything lies outside or the user breaks
// off, bodies after the body mark), the light view's image size and the pass report's level.
#include "M/view_cut.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "M/store/cut_records.h"
#include "M/store/env_record.h"
#include "M/store/model_arrays.h"
#include "M/store/model_store.h"
#include "M/store/view3d_access.h"
#include "M/store/view_arrays.h"
#include "base/report_lines.h"
#include "base/string_lists.h"
#include "geom/view_projections.h"
#include "store/cut_test_bodies.h"

namespace view_cut_test {

namespace {

using namespace m3d;
using namespace cut_test_bodies;

int gBreakAfter = -1;
std::vector<std::string> gLines;
struct FitCall {
  int16_t w, h;
};
std::vector<FitCall> gFits;

class ViewCut : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(InitModelStore(nullptr, nullptr, true), 0);
    ASSERT_EQ(Init3DEnv(), 0);
    ResetEnv3D();
    gBreakAfter = -1;
    gLines.clear();
    gFits.clear();
    ModelStoreHooks hooks{};
    hooks.userBreak = [] { return gBreakAfter >= 0 && gBreakAfter-- == 0; };
    SetModelStoreHooks(&hooks);
    ModelViewProcs procs{};
    procs.setUpModelView = [](int16_t w, int16_t h, bool, bool, bool) {
      gFits.push_back({w, h});
      return true;
    };
    SetModelViewProcs(&procs);
    SetReportProcs(nullptr, nullptr, [](const char* t) { gLines.emplace_back(t); }, nullptr);
    // A view that keeps model coordinates: the model limits are the bodies' extent.
    InitProjRec(16, CurView3DState(), 0);
  }
  void TearDown() override {
    SetReportProcs(nullptr, nullptr, nullptr, nullptr);
    SetModelViewProcs(nullptr);
    SetModelStoreHooks(nullptr);
    ResetEnv3D();
    ReleaseModelStore();
  }
  static ModelBody Cur(int32_t i) {
    ModelBody* b;
    return *GetCurBody(&b, i);
  }
  // Every vertex of current body i lies where a x + b y + c z <= d (within 1e-6).
  static void ExpectKeptSide(int32_t i, const CutRec& r) {
    const ModelBody b = Cur(i);
    ASSERT_GT(Count(b.vertFirst, b.vertLast), 0) << i;
    for (int32_t v = b.vertFirst; v <= b.vertLast; ++v) {
      ModelVert* mv;
      const ModelVert p = *GetCurVert(&mv, v);
      EXPECT_LE(r.a * p.x + r.b * p.y + r.c * p.z, r.d + 1e-6) << i << " " << v;
    }
  }
  static CutRec Plane(double a, double b, double c, double d) {
    CutRec r;
    InitCutRec(&r, a, b, c, d);
    SetCutRecAttrs(&r, true, 1, 1, 1);
    return r;
  }
};

TEST_F(ViewCut, PlanesThatCutNothingLeaveTheModelAsItWas) {
  AddMesh(BoxMesh(0, 0, 0, 1, 1, 1));
  AddMesh(BoxMesh(2, 0, 0, 3, 1, 1));
  const int32_t verts = GetVertNum(), pgons = GetPgonNum();
  CutRec r = Plane(1, 0, 0, 10);  // removes x > 10
  EXPECT_EQ(BuildSection(1, 1, 0, &r, true, false), 0);
  EXPECT_FALSE(HasSecondary()) << "no working copy was made";
  EXPECT_EQ(GetCurVertNum(), verts);
  EXPECT_EQ(GetCurPgonNum(), pgons);
  EXPECT_EQ(Cur(1).status & kBodyDeleted, 0);
  // No planes at all: nothing either.
  EXPECT_EQ(BuildSection(0, 0, 0, &r, true, false), 0);
  EXPECT_FALSE(HasSecondary());
}

TEST_F(ViewCut, EveryBodyOutsideRemovesEveryBodyOfTheStep) {
  AddMesh(BoxMesh(0, 0, 0, 1, 1, 1));
  AddMesh(BoxMesh(2, 0, 0, 3, 1, 1));
  CutRec r = Plane(1, 0, 0, -5);  // removes x > -5: everything
  EXPECT_EQ(BuildSection(1, 1, 0, &r, true, false), 0);
  ASSERT_TRUE(HasSecondary());
  ASSERT_EQ(GetCurBodyNum(), 2);
  for (int32_t i = 1; i <= 2; ++i) {
    EXPECT_NE(Cur(i).status & kBodyDeleted, 0) << i;
    EXPECT_EQ(Count(Cur(i).vertFirst, Cur(i).vertLast), 0) << i;
  }
  // The primary model keeps its bodies.
  ModelBody* b;
  EXPECT_EQ(GetBody(&b, 1)->status & kBodyDeleted, 0);
}

TEST_F(ViewCut, ABodyAcrossThePlaneKeepsItsSideAndBodiesPastTheMarkGoUnlessCut) {
  AddMesh(BoxMesh(0, 0, 0, 1, 1, 1));
  AddMesh(BoxMesh(5, 0, 0, 6, 1, 1));
  // A generation step has added a third body behind the body mark.
  SetModelSlot(12, kSlotComplete);
  MarkBodies();
  AddMesh(BoxMesh(0, 2, 0, 1, 3, 1));
  ASSERT_EQ(GetLastBody(), 2);
  CutRec r = Plane(1, 0, 0, 0.5);  // removes x > 0.5
  EXPECT_EQ(BuildSection(1, 1, 0, &r, false, false), 0);
  ASSERT_TRUE(HasSecondary());
  ExpectKeptSide(1, r);
  EXPECT_NE(Cur(2).status & kBodyDeleted, 0) << "wholly on the removed side";
  EXPECT_NE(Cur(3).status & kBodyDeleted, 0) << "past the mark, new bodies not cut: removed";
  int32_t counts[5];
  GetSavedArrCounts(counts);
  EXPECT_GT(counts[3], 0) << "the counts at the first body past the mark were kept";

  // With cutNew the third body is cut like the others.
  DisposeSecondary(false);
  EXPECT_EQ(BuildSection(1, 1, 0, &r, true, false), 0);
  ExpectKeptSide(3, r);
  EXPECT_EQ(Cur(3).status & kBodyDeleted, 0);
}

TEST_F(ViewCut, AUserBreakRemovesEveryBodyOfTheStep) {
  AddMesh(BoxMesh(0, 0, 0, 1, 1, 1));
  AddMesh(BoxMesh(0, 2, 0, 1, 3, 1));
  CutRec r = Plane(1, 0, 0, 0.5);
  gBreakAfter = 1;  // the second body's poll breaks off
  EXPECT_EQ(BuildSection(1, 1, 0, &r, true, false), 0);
  ASSERT_EQ(GetCurBodyNum(), 2);
  EXPECT_NE(Cur(1).status & kBodyDeleted, 0);
  EXPECT_NE(Cur(2).status & kBodyDeleted, 0);
}

Box gPane{0, 0, 0, 0};

TEST_F(ViewCut, ThePaneViewCutsTheModelToThePanesBoxAndProcessesIt) {
  AddMesh(BoxMesh(0, 0, 0, 1, 1, 1));
  AddMesh(BoxMesh(5, 0, 0, 6, 1, 1));
  ModelViewProcs procs{};
  procs.getPaneModelBox = [](Box* box) { *box = gPane; };
  SetModelViewProcs(&procs);
  gPane = Box{-1, -1, 3, 2};  // in the view's plane, which keeps model x and y
  ASSERT_EQ(ViewCutPass(false), 0);
  ASSERT_TRUE(HasSecondary());
  EXPECT_EQ(Cur(1).status & kBodyDeleted, 0) << "inside the pane";
  EXPECT_NE(Cur(2).status & kBodyDeleted, 0) << "beyond the pane's right side";
  EXPECT_GE(GetUBodyNum(), 2) << "the bodies were processed";
  // The whole view: the working copy dropped, every body processed again.
  ASSERT_EQ(ViewCutPass(true), 0);
  EXPECT_FALSE(HasSecondary());
  EXPECT_EQ(Cur(2).status & kBodyDeleted, 0);
}

TEST_F(ViewCut, ALightViewOfAWideModelIsFittedToAbout200000Pixels) {
  AddMesh(BoxMesh(0, 0, 0, 100, 1, 1));
  int16_t w = -1, h = -1;
  ASSERT_EQ(LightViewPass(1, &w, &h), 0);
  double limits[6];
  GetModelLimits(limits);
  ASSERT_NEAR(limits[3] - limits[0], 100, 1e-9);
  ASSERT_NEAR(limits[4] - limits[1], 1, 1e-9);
  EXPECT_EQ(w, 4472);
  EXPECT_EQ(h, 44);
  ASSERT_EQ(gFits.size(), 1u);
  EXPECT_EQ(gFits[0].w, 4472);
  EXPECT_EQ(gFits[0].h, 44);
}

TEST_F(ViewCut, ALightViewOfAThinModelHasNoImage) {
  AddMesh(BoxMesh(0, 0, 0, 1e-7, 1e-7, 1));
  int16_t w = -1, h = -1;
  ASSERT_EQ(LightViewPass(1, &w, &h), 0);
  EXPECT_EQ(w, 0);
  EXPECT_TRUE(gFits.empty()) << "no view set up";
  EXPECT_FALSE(HasSecondary());
}

TEST_F(ViewCut, TheReportWritesNothingBelowLevelOneForAShortPass) {
  CurEnv3D()->reportOption = 0;
  ReportViewPass(1000, 1059);
  EXPECT_TRUE(gLines.empty());
  ReportViewPass(1000, 1061);
  EXPECT_FALSE(gLines.empty()) << "a long pass is reported at any level";
  gLines.clear();
  CurEnv3D()->reportOption = 1;
  ReportViewPass(1000, 1001);
  EXPECT_FALSE(gLines.empty());
}

bool gReportClosed = false;
bool gAllQuiet = true;

// The level is one less while the user has the report window closed: the default level then writes
// nothing for a short pass, a higher level or a long pass still does; the lines never signal.
TEST_F(ViewCut, TheReportIsOneLevelLowerWhileTheReportWindowIsClosed) {
  SetReportWinClosedProc([] { return gReportClosed; });
  SetReportProcs(nullptr, nullptr,
                 [](const char* t) {
                   gLines.emplace_back(t);
                   gAllQuiet = gAllQuiet && ReportIsQuiet();
                 },
                 nullptr);
  char title[256] = "", name[256] = "";
  GetIndStr(title, 2017, 1);
  GetIndStr(name, 2020, CurViewProj()->kind);
  struct Case {
    bool closed;
    int16_t level;
    int32_t took;
    bool written;
  } cases[] = {
      {false, 1, 1, true}, {true, 1, 1, false}, {true, 2, 1, true}, {true, 1, 61, true}, {true, 0, 1, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << "closed " << c.closed << " level " << c.level << " took " << c.took);
    gLines.clear();
    gAllQuiet = true;
    gReportClosed = c.closed;
    CurEnv3D()->reportOption = c.level;
    ReportViewPass(1000, 1000 + c.took);
    EXPECT_EQ(!gLines.empty(), c.written);
    if (c.written) {
      EXPECT_EQ(gLines[0], std::string(title) + name) << "the projection's line first";
      EXPECT_TRUE(gAllQuiet) << "every line written quietly";
    }
    EXPECT_FALSE(ReportIsQuiet()) << "quiet only while the pass writes";
  }
  SetReportWinClosedProc(nullptr);
}

}  // namespace

}  // namespace view_cut_test
