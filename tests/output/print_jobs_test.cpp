// Print jobs: the fit search for the least scale at which a drawing whose sizes grow with the scale
// fits the page, the plan options kept in the print record's spare word, and the replay of the
// display lists into a page (a record of no size stops it with the bad-record alert and -1002; the
// marks only the screen shows are left out).
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "output/print_jobs.h"
#include "plandraw/disp_list.h"
#include "platform/toolbox/memory.h"
#include "support/alert_rig.h"

namespace print_jobs_test {

namespace {

// An extent of 10 m plus 2 mm of the paper per unit of scale on a page 0.2 m wide at 1:1: fits from
// 50 / 0.99 = 50.5, so 51 is the least scale that fits.
double Growing(int32_t s, void*) { return (10.0 + 0.002 * s) / (0.2 * s); }
// A drawing that never fits and one that always does.
double Never(int32_t, void*) { return 2.0; }
double Always(int32_t, void*) { return 0.5; }
// A fixed extent that fits exactly at 1:1000.
double Exact(int32_t s, void*) { return 1000.0 / s; }
TEST(PrintScaleSearch, FindsTheLeastFittingScaleOrStopsAtTheBounds) {
  struct Case {
    double (*fn)(int32_t, void*);
    int32_t expected;
  } cases[] = {{Growing, 51}, {Never, 10000}, {Always, 1}, {Exact, 1000}};
  for (const Case& c : cases) {
    EXPECT_EQ(FitPrintScale(c.fn, nullptr), c.expected);
  }
  EXPECT_GT(Growing(50, nullptr), 1.0) << "one less would not fit";
}

TEST(PrintOptionsWord, TheThreePlanOptionsRoundTripThroughTheSpareWord) {
  tb::Handle h = tb::NewHandleClear(sizeof(tb::TPrint));
  ASSERT_NE(h, nullptr);
  auto rec = reinterpret_cast<tb::THPrint>(h);
  (*rec)->printX[0] = 0x100;  // a bit that is not ours stays
  PrintOptions& o = PrintOpts();
  const PrintOptions saved = o;
  LoadPrintOptions(rec);
  EXPECT_TRUE(o.wholeDrawing) << "a zero word gives the defaults";
  EXPECT_FALSE(o.printScaleSizes);
  EXPECT_FALSE(o.kind23Lines);
  o.wholeDrawing = false;
  o.kind23Lines = true;
  StorePrintOptions(rec);
  EXPECT_EQ((*rec)->printX[0], 0x100 | 1 | 4);
  o = PrintOptions{};
  LoadPrintOptions(rec);
  EXPECT_FALSE(o.wholeDrawing);
  EXPECT_FALSE(o.printScaleSizes);
  EXPECT_TRUE(o.kind23Lines);
  o = saved;
  tb::DisposeHandle(h);
}

class PrintReplay : public ::testing::Test {
 protected:
  void SetUp() override {
    StartAlertRig();
    ClearShownAlerts();
    ResetDispListModule();
  }
  void TearDown() override {
    for (DispList* l : {&gFillDispList(), &gRoomDispList(), &gMainDispList(), &gTopDispList()}) {
      if (l->data != nullptr) tb::DisposeHandle(l->data);
      *l = DispList{};
    }
    ResetDispListModule();
    StopAlertRig();
  }
  static void Put(DispList* list, const std::vector<DispRec>& recs) {
    list->data = tb::NewHandleClear(static_cast<tb::Size>(recs.size() * sizeof(DispRec)));
    ASSERT_NE(list->data, nullptr);
    std::memcpy(*list->data, recs.data(), recs.size() * sizeof(DispRec));
    list->used = list->capacity = static_cast<int32_t>(recs.size() * sizeof(DispRec));
  }
};

int gHotspots = 0;
int gCameras = 0;

TEST_F(PrintReplay, ARecordOfNoSizeStopsTheReplayWithTheBadRecordAnswer) {
  DispRec bad{};
  bad.opcode = kDispLine;
  bad.size = 0;
  Put(&gMainDispList(), {bad});
  EXPECT_EQ(PrintDisplayLists(), -1002);
  ASSERT_EQ(ShownAlerts().size(), 1u);
}

TEST_F(PrintReplay, HotspotsAndCamerasAreNotPrintedButTheScreenStillShowsThem) {
  gHotspots = gCameras = 0;
  SetDispReplayHook(kDispHotspot, [](const DispReplayArgs&) { ++gHotspots; });
  SetDispReplayHook(kDispCamera, [](const DispReplayArgs&) { ++gCameras; });
  DispRec hot{};
  hot.opcode = kDispHotspot;
  hot.pen = 1;
  hot.size = 24;
  DispRec cam{};
  cam.opcode = kDispCamera;
  cam.pen = 1;
  cam.size = 16;
  // A 24-byte hotspot record takes two headers' room; the second is its point.
  Put(&gMainDispList(), {hot, DispRec{}, cam});
  gMainDispList().used = 24 + 16;
  std::memmove(*gMainDispList().data + 24, &cam, sizeof cam);
  EXPECT_EQ(PrintDisplayLists(), 0);
  EXPECT_EQ(gHotspots, 0);
  EXPECT_EQ(gCameras, 0);
  EXPECT_TRUE(ShownAlerts().empty());
  EXPECT_EQ(GetDispReplaySkipped(), 0u) << "the screen's replay skips nothing afterwards";
  tb::Handle rgn = nullptr;
  EXPECT_TRUE(DrwDispList(nullptr, &rgn, &gMainDispList()));
  EXPECT_EQ(gHotspots, 1);
  EXPECT_EQ(gCameras, 1);
  if (rgn != nullptr) tb::DisposeHandle(rgn);
}

}  // namespace

}  // namespace print_jobs_test
