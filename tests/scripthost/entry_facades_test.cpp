// The entries through which other subsystems reach the model and the stored code of parts.
#include "scripthost/entry_facades.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "M/store/env_record.h"
#include "M/store/model_arrays.h"
#include "M/store/model_store.h"
#include "base/memory_blocks.h"
#include "base/report_lines.h"
#include "base/screen_mapping.h"
#include "scripthost/view_transform_stack.h"
#include "platform/toolbox/resources.h"
#include "script/part_files.h"
#include "support/script_parts.h"

namespace entry_facades_test {

namespace {

// Checks the entry functions against the model store, the part store and the view transform stack
// behind them, comparing what an entry returns with the state it reached. The plain tests work on
// process-wide state, the current model or the stored parts, so they reset it at their start and
// end. The view tests run on a fixture that installs hooks in place of the 3D views: the hooks
// report a fixed image size and keep what they are handed in globals, which the tests then read.
TEST(EntryFacades, ModelCountsAndLimits) {
  ResetModel3D();
  EXPECT_EQ(NullProc3D(), 0);
  NullHook3D();
  EXPECT_EQ(GetModelBodyCount(), 0);
  EXPECT_FALSE(HasModelBodies());
  ModelBody body{};
  ASSERT_GT(AddModelBody(false, &body), 0);
  EXPECT_EQ(GetModelBodyCount(), 1);
  EXPECT_TRUE(HasModelBodies());
  const double limits[6] = {-1, 4, -2, 5, 0, 3};  // xmin, xmax, ymin, ymax, zmin, zmax
  // The limits go in as a min and max pair per axis but come back as two corners: x0 and y0 are
  // the minima -1 and -2, x1 and y1 the maxima 4 and 5. The z range is not returned.
  m3d::SetModelLimits(limits);
  double x0 = 0, y0 = 0, x1 = 0, y1 = 0;
  GetModelLimits3D(&x0, &y0, &x1, &y1);
  EXPECT_EQ(x0, -1);
  EXPECT_EQ(y0, -2);
  EXPECT_EQ(x1, 4);
  EXPECT_EQ(y1, 5);
  ResetModel3D();
}

TEST(EntryFacades, DroppingStoredCodeDropsEveryKind) {
  ClearScriptParts();
  tb::FSSpec part{};
  ASSERT_EQ(AddScriptPart("Shelf", tb::FourCC("GSYM"), &part), 0);
  tb::Handle h = NewHdl(16);
  std::memset(*h, 1, 16);
  int16_t status = 0;
  for (int16_t kind = 1; kind <= 5; ++kind) ASSERT_EQ(PutPartCode(&part, h, 16, 0, kind, &status), 0) << kind;
  DisposeHdl(h);
  ASSERT_EQ(DropStoredCode(&part), 0);
  for (int16_t kind = 1; kind <= 5; ++kind) {
    tb::Handle code = nullptr;
    EXPECT_EQ(GetPartCode(&part, &code, kind), tb::resNotFound) << kind;
    if (code != nullptr) DisposeHdl(code);
  }
  EXPECT_EQ(DropStoredCode(nullptr), -1111);
  tb::FSSpec unknown = part;
  // The name is a Pascal string with its length in byte 0, so writing byte 1 turns "Shelf" into
  // "Qhelf" of the same length, a part that was never added.
  unknown.name[1] = 'Q';
  EXPECT_EQ(DropStoredCode(&unknown), -1111);
  ClearScriptParts();
}


TEST(EntryFacades, ModelClearingMaterialsAndAccess) {
  ResetModel3D();
  const m3d::UmatRec material{};
  ModelBody body{};
  ASSERT_GT(AddModelBody(false, &body), 0);
  ASSERT_GT(m3d::AddUMAT(&material), 0);
  EXPECT_EQ(ResetModelMaterials(), -1111) << "bodies name their materials by number";
  EXPECT_EQ(GetUMATNum(), 1);
  EXPECT_EQ(PrepareBodyAccess(false), 0);
  EXPECT_EQ(FlushModelArrays(), 0);
  ClearModel3D(true);
  EXPECT_EQ(GetBodyNum(), 0);
  EXPECT_EQ(m3d::GetModelSlot(17), m3d::kSlotComplete) << "the attribute sets stay readable";
  // With the bodies cleared nothing refers to a material by number any more, so the reset that was
  // refused above now succeeds.
  ASSERT_GT(m3d::AddUMAT(&material), 0);
  EXPECT_EQ(ResetModelMaterials(), 0);
  EXPECT_EQ(GetUMATNum(), 0);
  // Another model's access is reset without changing the current one; a missing one does nothing.
  ASSERT_EQ(m3d::SelectModel(2, true), 0);
  // Selecting model 2 made it the current one, so model 0 has to be selected again before the test
  // can show that resetting the access of 2 leaves the selection alone.
  ASSERT_EQ(m3d::SelectModel(0, false), 0);
  ResetModelAccess3D(2);
  ResetModelAccess3D(7);
  EXPECT_EQ(m3d::GetCurModelIndex(), 0);
  m3d::DropModel(0);
  ASSERT_EQ(m3d::CurModel(), nullptr);
  EXPECT_EQ(PrepareBodyAccess(false), -1111);
  EXPECT_EQ(ResetModelMaterials(), -1111);
  ResetModel3D();
}

// The 3D views' side, as the test sets it: an image of 100 x 50 pixels.
tb::Point gCorners[2];
int16_t gProjKind = -1;
double gProjValues[11];
int16_t gOutW = 0, gOutH = 0;
void SetRect(tb::Point a, tb::Point b) {
  gCorners[0] = a;
  gCorners[1] = b;
}
void ImageSize(int16_t* w, int16_t* h) {
  *w = 100;
  *h = 50;
}
void OutputSize(int16_t w, int16_t h) {
  gOutW = w;
  gOutH = h;
}
void Projection(int16_t kind, const double values[11]) {
  gProjKind = kind;
  std::memcpy(gProjValues, values, sizeof gProjValues);
}

class ViewMapping : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetModel3D();
    // Static storage keeps the hook table alive after SetUp returns, for as long as the test body
    // uses it.
    static const View3DFacadeHooks hooks{SetRect, ImageSize, OutputSize, Projection, nullptr};
    SetView3DFacadeHooks(&hooks);
    // Points are written v first, then h, so this rectangle is 120 - 20 = 100 wide and 60 - 10 =
    // 50 high, the size that ImageSize reports.
    const tb::Point corners[2] = {{10, 20}, {60, 120}};
    ASSERT_EQ(InitView3DState(corners), 0);
  }
  void TearDown() override {
    SetView3DFacadeHooks(nullptr);
    ResetViewTransformStack();
    ResetScreenMapping();
  }
  static void ExpectRect(double l, double t, double r, double b) {
    double ml = 0, mt = 0, mr = 0, mb = 0;
    GetViewModelRect(&ml, &mt, &mr, &mb);
    EXPECT_NEAR(ml, l, 1e-4);
    EXPECT_NEAR(mt, t, 1e-4);
    EXPECT_NEAR(mr, r, 1e-4);
    EXPECT_NEAR(mb, b, 1e-4);
  }
};

TEST_F(ViewMapping, InitialStateIsTheUnitMappingOverTheImage) {
  EXPECT_EQ(gCorners[0].v, 10);
  EXPECT_EQ(gCorners[1].h, 120);
  EXPECT_FALSE(HasViewMapping());
  EXPECT_EQ(GetViewTransformDepth(), 1);
  // Model y grows upwards while image rows grow downwards, so at scale 1 the 50 rows run from 0
  // down to -50.
  ExpectRect(0, 0, 100, -50);
  double pairs[6][2];
  GetViewCorners(pairs);
  EXPECT_DOUBLE_EQ(pairs[0][1], -25);  // the middle line
  EXPECT_DOUBLE_EQ(pairs[1][0], 100);
  EXPECT_DOUBLE_EQ(pairs[3][1], -50);  // bottom-right
  EXPECT_DOUBLE_EQ(pairs[4][0], 0);    // bottom-left
}

TEST_F(ViewMapping, ScaleAndScrollPushEntriesAndSetTheScreenMapping) {
  ASSERT_TRUE(SetViewScale(2, 10, 20));
  EXPECT_TRUE(HasViewMapping());
  EXPECT_EQ(gOutW, 100);
  EXPECT_EQ(gOutH, 50);
  double sh = 0, sv = 0, ox = 0, oy = 0;
  GetScreenMapping(&sh, &sv, &ox, &oy);
  EXPECT_DOUBLE_EQ(sh, 0.5);
  EXPECT_DOUBLE_EQ(sv, 0.5);
  EXPECT_DOUBLE_EQ(ox, -10);
  EXPECT_DOUBLE_EQ(oy, -20);
  // At scale 2 the 100 x 50 pixels cover 50 x 25 units: left is (0 - 20) / 2 = -10, right (100 -
  // 20) / 2 = 40, and bottom -20 - 25 = -45.
  ExpectRect(-10, -20, 40, -45);
  // The scroll is in pixels and is divided by the scale: 4 and 6 pixels are 2 and 3 units, so left
  // goes from -10 to -12 and top from -20 to -17.
  ASSERT_TRUE(ScrollView3D(4, 6));
  ExpectRect(-12, -17, 38, -42);
  EXPECT_EQ(GetViewTransformDepth(), 3);
  EXPECT_FALSE(SetViewScale(0, 1, 1)) << "no entry of scale 0";
  EXPECT_EQ(GetViewTransformDepth(), 3);
}

// The facades work on the 3D environment's own stack: what they push is the entry the 3D views see on
// top, an entry the views push is the one the facades map through, and a full stack refuses a push.
TEST_F(ViewMapping, TheEntriesAreThoseOfThe3DEnvironmentsStack) {
  ViewXformStack* stack = CurViewXforms();
  ASSERT_NE(stack, nullptr);
  EXPECT_EQ(stack->depth, 0);
  EXPECT_EQ(ViewXformEntries(stack)[0].hScale, 1.0f);
  ASSERT_TRUE(SetViewScale(2, 10, 20));
  // This depth is the index of the top entry, while GetViewTransformDepth counts entries, so 1
  // here is a count of 2.
  ASSERT_EQ(stack->depth, 1);
  const ViewXform top = ViewXformEntries(stack)[1];
  EXPECT_EQ(top.hScale, 2.0f);
  EXPECT_EQ(top.vScale, 2.0f);
  EXPECT_EQ(top.hOffset, 20.0f);
  EXPECT_EQ(top.vOffset, 40.0f);

  // Pushes an entry directly, without the facades. At scale 4 the image covers 100 / 4 = 25 by 50
  // / 4 = 12.5 units.
  ++stack->depth;
  ViewXformEntries(stack)[stack->depth] = ViewXform{4.0f, 4.0f, 0.0f, 0.0f};
  ExpectRect(0, 0, 25, -12.5);
  PopViewTransform();
  PopViewTransform();
  EXPECT_FALSE(HasViewMapping());
  ExpectRect(0, 0, 100, -50);

  while (GetViewTransformDepth() < stack->capacity) ASSERT_TRUE(ScrollView3D(1, 0));
  EXPECT_FALSE(ScrollView3D(1, 0)) << "the stack is full";
  EXPECT_EQ(GetViewTransformDepth(), stack->capacity);
}

TEST_F(ViewMapping, ZoomingInFillsTheImageAndZoomingOutShrinksTheView) {
  // The two candidate scales are 100 / 10 = 10 and 50 / 10 = 5. The smaller one shows the whole
  // rectangle, and the view becomes 100 / 5 = 20 units wide around x = 5.
  ASSERT_TRUE(ZoomView3D(1, 0, 10, 10, 0));
  // 10 x 10 into 100 x 50: the height decides the scale, the rectangle is centred.
  ExpectRect(-5, 10, 15, 0);
  // The current view (-5..15 by 0..10) now goes into its middle half.
  ASSERT_TRUE(ZoomView3D(2, 0, 7.5, 10, 2.5));
  // The 20 x 10 view has to fit into 10 x 5 units, so the scale halves and the new view is 40 x 20
  // around the same centre (5, 5).
  ExpectRect(-15, 15, 25, -5);
  EXPECT_FALSE(ZoomView3D(1, 5, 0, 5, 10)) << "an empty rectangle";
}

TEST_F(ViewMapping, TheProjectionGoesToTheViewsAndTheModelSlotIsCleared) {
  m3d::SetModelSlot(3, m3d::kSlotComplete);
  double values[11];
  for (int k = 0; k < 11; ++k) values[k] = k + 0.5;
  SetProjection3D(4, values);
  EXPECT_EQ(gProjKind, 4);
  EXPECT_DOUBLE_EQ(gProjValues[10], 10.5);
  EXPECT_EQ(m3d::GetModelSlot(3), 0);
}

TEST(EntryFacades, TheModelReportCountsFaultyBodies) {
  ResetModel3D();
  std::vector<std::string> lines;
  // The report procedure is a plain function pointer, so its lambda cannot capture; it reaches the
  // local vector through this static pointer, which is set anew on each run.
  static std::vector<std::string>* sink = nullptr;
  sink = &lines;
  SetReportProcs(nullptr, nullptr, [](const char* t) { sink->push_back(t); }, nullptr);
  ModelBody good{};
  good.pgonFirst = good.pedgFirst = good.edgeFirst = good.vertFirst = good.vectFirst = 0;
  // First 0 with last -1 is an empty range. The report prints it as "0--1", which is a dash
  // followed by -1.
  good.pgonLast = good.pedgLast = good.edgeLast = good.vertLast = good.vectLast = -1;
  ASSERT_GT(AddModelBody(false, &good), 0);
  ModelBody bad = good;
  bad.vertFirst = 1;
  bad.vertLast = 8;  // no vertices in the model
  ASSERT_GT(AddModelBody(false, &bad), 0);
  EXPECT_EQ(ReportModel3D(), 1);
  // The procedures are removed before the vector that the sink points to goes out of scope.
  SetReportProcs(nullptr, nullptr, nullptr, nullptr);
  ASSERT_FALSE(lines.empty());
  EXPECT_EQ(lines[0], "Bodies: 2");
  EXPECT_EQ(lines.back(), "Faulty Body 2: polygons 0--1, edges 0--1, vertices 1-8");
  ResetModel3D();
}

}  // namespace

}  // namespace entry_facades_test
