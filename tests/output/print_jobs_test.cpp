// Print jobs: the fit search for the least scale at which a drawing whose sizes grow with the scale
// fits the page, the plan options kept in the print record's spare word, and the replay of the
// display lists into a page (a record of no size stops it with the bad-record alert and -1002; the
// marks only the screen shows are left out).
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "output/print_dialog.h"
#include "output/print_jobs.h"
#include "plandraw/disp_list.h"
#include "platform/emulation/print_state.h"
#include "platform/toolbox/memory.h"
#include "platform/toolbox/print.h"
#include "shell/run_state.h"
#include "support/alert_rig.h"
#include "support/spooler_stand_ins.h"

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

// Every character 10 pixels wide, blanks and tabs 5: a width of 100 takes ten letters.
struct TenWide {
  int16_t w[256];
  TenWide() {
    for (int16_t& x : w) x = 10;
    w[static_cast<uint8_t>(' ')] = w[static_cast<uint8_t>('\t')] = 5;
  }
};

// The printed lines as texts joined by '|'.
std::string Printed(const std::string& text, int32_t width) {
  static const TenWide k;
  std::string out;
  for (const PrintTextLine& l : LayOutPrintLines(text, width, k.w)) {
    if (!out.empty()) out += '|';
    out += text.substr(static_cast<size_t>(l.start), static_cast<size_t>(l.end - l.start));
  }
  return out;
}

TEST(PrintTextLayout, LinesTooWideBreakBeforeTheWordThatWouldPassTheWidth) {
  const struct {
    const char* text;
    const char* printed;
  } cases[] = {
      {"", ""},                                          // one empty line
      {"short\rlines\r", "short|lines"},                // a final return starts no line
      {"a\r\rb", "a||b"},                               // an empty line between
      {"aaaa bbbb cccc", "aaaa bbbb |cccc"},             // 9 + 0.5 + 4 letters: the third word moves down
      {"aaaaaaaaaaaaaaa", "aaaaaaaaaa|aaaaa"},           // a word wider than the width breaks at it
      {"aaaaaaaaaa          b", "aaaaaaaaaa          |b"},  // blanks may pass the width
      {"aaaa\tbbbbb cc", "aaaa\tbbbbb |cc"},             // a tab is a blank
      {"abcdefghij", "abcdefghij"},                      // exactly the width
  };
  for (const auto& c : cases) EXPECT_EQ(Printed(c.text, 100), c.printed) << c.text;
  // A width below one character still takes a character a line, so the layout ends.
  EXPECT_EQ(Printed("abc", 1), "a|b|c");
  // The offsets are the text's: a line's end leaves its return out.
  static const TenWide k;
  const std::vector<PrintTextLine> lines = LayOutPrintLines("ab\rcd", 100, k.w);
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[0].start, 0);
  EXPECT_EQ(lines[0].end, 2);
  EXPECT_EQ(lines[1].start, 3);
  EXPECT_EQ(lines[1].end, 5);
}

TEST(PicturePlacement, AFittedPictureFillsThePageOneWayAndIsCentredTheOther) {
  struct Case {
    tb::Rect frame, page;
    bool fit;
    tb::Rect want;
  };
  const tb::Rect a4{0, 0, 3356, 2328};  // the printable area of A4 portrait at 300 dpi
  const Case cases[] = {
      // A wide picture fills the width: 96 x 64 becomes 2328 x 1552, centred down the page.
      {{0, 0, 64, 96}, a4, true, {902, 0, 2454, 2328}},
      // A tall one fills the height: 40 x 200 becomes 671 x 3356, centred across.
      {{0, 0, 200, 40}, a4, true, {0, 828, 3356, 1499}},
      // The frame's own origin does not move the picture.
      {{10, 20, 74, 116}, a4, true, {902, 0, 2454, 2328}},
      // A picture larger than the page shrinks to it.
      {{0, 0, 8000, 4000}, a4, true, {0, 325, 3356, 2003}},
      // Unfitted, it keeps its size, centred (on a page that does not start at 0 too).
      {{0, 0, 64, 96}, a4, false, {1646, 1116, 1710, 1212}},
      {{0, 0, 64, 96}, tb::Rect{100, 50, 300, 250}, false, {168, 102, 232, 198}},
      // A frame without width or height fills the page.
      {{0, 0, 0, 0}, a4, true, a4},
      {{5, 5, 5, 90}, a4, false, a4},
      // A sliver keeps at least one pixel across.
      {{0, 0, 1, 30000}, tb::Rect{0, 0, 100, 100}, true, {49, 0, 50, 100}},
  };
  for (const Case& c : cases) {
    const tb::Rect r = PlacePictureOnPage(c.frame, c.page, c.fit);
    EXPECT_EQ(r.top, c.want.top) << c.frame.bottom << "x" << c.frame.right;
    EXPECT_EQ(r.left, c.want.left) << c.frame.bottom << "x" << c.frame.right;
    EXPECT_EQ(r.bottom, c.want.bottom) << c.frame.bottom << "x" << c.frame.right;
    EXPECT_EQ(r.right, c.want.right) << c.frame.bottom << "x" << c.frame.right;
  }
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

// File > Page Setup with the program's print record: a record of unequal resolutions (as the stored
// preferences may hold one) leaves at the highest equal one the printer offers, the dialog cancelled
// or confirmed; with the chosen printer gone the note names it, no dialog comes up and the file
// printer takes its place.
class PageSetupJob : public ::testing::Test {
 protected:
  void SetUp() override {
    StartAlertRig();
    ClearShownAlerts();
    emu::ResetPrintState();
    tb::ResetPrintManager();
    ASSERT_TRUE(NewPrintRecord());
    record_ = reinterpret_cast<tb::THPrint>(PrintRecordHandle());
    tb::PrintDefault(record_);
  }
  void TearDown() override {
    DisposePrintRecord();
    emu::ResetPrintState();
    tb::ResetPrintManager();
  }
  bool Shown(int16_t id) const {
    for (const tb::ModalRecord& m : ShownAlerts()) {
      if (m.id == id) return true;
    }
    return false;
  }
  tb::THPrint record_ = nullptr;
};

TEST_F(PageSetupJob, APrinterAtUnequalResolutionsLeavesAtAnEqualOne) {
  for (int16_t answer : {2, 1}) {
    emu::ResetPrintState();
    tb::PrintDefault(record_);
    ASSERT_EQ((*record_)->prInfo.iHRes, 300);
    (*record_)->prInfo.iVRes = 600;
    (*record_)->prInfoPT.iVRes = 600;
    tb::AnswerModal(kPageSetupDlgId, {tb::ClickItem(answer)});
    DoPageSetup();
    EXPECT_TRUE(Shown(kPageSetupDlgId)) << answer;
    EXPECT_EQ((*record_)->prInfo.iHRes, (*record_)->prInfo.iVRes) << answer;
    EXPECT_EQ((*record_)->prInfo.iHRes, 600) << "the highest the printer offers, " << answer;
    EXPECT_EQ(tb::GetPrOpenCount(), 0) << answer;
  }
}

TEST_F(PageSetupJob, APrinterThatHasGoneIsNamedAndTheFilePrinterTakesItsPlace) {
  SpoolerStandIns spooler("print_jobs_spooler_bin");
  spooler.Put("queues", "lab\n");
  ASSERT_TRUE(emu::SetChosenPrinter("office"));
  DoPageSetup();
  EXPECT_FALSE(Shown(kPageSetupDlgId)) << "the job ends before its dialog";
  EXPECT_NE(LastAlertText().find("\"office\" cannot be used"), std::string::npos) << LastAlertText();
  EXPECT_STREQ(emu::deviceName, emu::kFilePrinter);
  EXPECT_EQ(tb::GetPrOpenCount(), 0) << "the failed open is closed";
  // The next one opens with the file printer.
  ClearShownAlerts();
  tb::AnswerModal(kPageSetupDlgId, {tb::ClickItem(2)});
  DoPageSetup();
  EXPECT_TRUE(Shown(kPageSetupDlgId));
}

}  // namespace

}  // namespace print_jobs_test
