// The system services running alone on the defaults of the core's hooks (no progress window, no
// library, no font module), and the same services passing their calls to an installed table.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <vector>

#include "base/core_hooks.h"
#include "base/layer_checks.h"
#include "base/text_measure.h"
#include "base/tools_typesets.h"
#include "base/user_break.h"
#include "output/font_registry.h"
#include "platform/toolbox/fonts.h"
#include "platform/toolbox/gworld.h"
#include "platform/toolbox/intl.h"
#include "platform/toolbox/quickdraw.h"
#include "platform/toolbox/text.h"
#include "shell/app/service_installs.h"

namespace core_hooks_defaults_test {

namespace {

class CoreHooksDefaultsTest : public ::testing::Test {
 protected:
  void SetUp() override { ResetCoreHooks(); }
  void TearDown() override { InstallCoreHooks(); }  // the rest of the binary runs with the program's
};

// The default tool of every part kind, as a part the library does not hold gets it.
TEST_F(CoreHooksDefaultsTest, PartsWithoutALibraryTakeTheDefaultToolOfTheirKind) {
  struct Case {
    int16_t askKind, kind, tool;
  };
  const Case cases[] = {{1, 1, 6}, {2, 2, 5}, {3, 3, 7}, {4, 4, 8}, {6, 6, 19},
                        {0, 3, 7}, {5, 3, 7}, {7, 3, 7}, {-1, 3, 7}};
  for (const Case& c : cases) {
    int16_t kind = -9, tool = -9;
    DefaultLibPartKind(c.askKind, &kind, &tool);
    EXPECT_EQ(kind, c.kind) << "kind " << c.askKind;
    EXPECT_EQ(tool, c.tool) << "kind " << c.askKind;
    // The core alone asks no library, whatever the part index.
    kind = tool = -9;
    GetCoreHooks().getLibPartKind(12, c.askKind, &kind, &tool);
    EXPECT_EQ(kind, c.kind) << "kind " << c.askKind;
    EXPECT_EQ(tool, c.tool) << "kind " << c.askKind;
  }
  int16_t tool = -9;
  DefaultLibPartKind(2, nullptr, &tool);  // either out may be left out
  EXPECT_EQ(tool, 5);
  int16_t kind = -9;
  DefaultLibPartKind(9, &kind, nullptr);
  EXPECT_EQ(kind, 3);
}

struct ProgressCall {
  char what;
  int32_t a, b;
};
std::vector<ProgressCall> gProgress;
bool gShown = false;

// Without a progress window a long operation runs unseen; with one, every call reaches it, the
// total of phases cut to what the window counts.
TEST_F(CoreHooksDefaultsTest, LongOperationsReportToTheProgressWindowOnlyWhenThereIsOne) {
  LongOpStart(3, 5, 0);
  LongOpSetValue(2);
  EXPECT_FALSE(LongOpIsShown());
  LongOpStop();

  gProgress.clear();
  gShown = true;
  CoreHooks h{};
  h.startProgress = [](int16_t title, int16_t phases, int32_t delay) {
    gProgress.push_back({'S', title, phases});
    (void)delay;
  };
  h.beginProgressSub = [](int16_t text, int32_t steps) { gProgress.push_back({'B', text, steps}); };
  h.endProgressSub = [] { gProgress.push_back({'E', 0, 0}); };
  h.nextProgressPhase = [](int16_t text, int32_t steps) { gProgress.push_back({'N', text, steps}); };
  h.stepProgress = [](int32_t step) { gProgress.push_back({'V', step, 0}); };
  h.stepProgressBy = [](int32_t n) { gProgress.push_back({'A', n, 0}); };
  h.skipProgressPhases = [](int16_t n) { gProgress.push_back({'K', n, 0}); };
  h.isProgressRunning = [] { return gShown; };
  h.stopProgress = [] { gProgress.push_back({'X', 0, 0}); };
  SetCoreHooks(h);

  LongOpStart(7, 100000, 30);
  LongOpStart(7, -4, 30);
  LongOpBeginSub(2, 10);
  LongOpNextPhase(3, 20);
  LongOpSetValue(4);
  LongOpAddValue(5);
  LongOpSkip(2);
  LongOpEndSub();
  EXPECT_TRUE(LongOpIsShown());
  LongOpStop();

  const std::vector<ProgressCall> want = {{'S', 7, 32767}, {'S', 7, 0}, {'B', 2, 10}, {'N', 3, 20}, {'V', 4, 0},
                                          {'A', 5, 0},     {'K', 2, 0}, {'E', 0, 0},  {'X', 0, 0}};
  ASSERT_EQ(gProgress.size(), want.size());
  for (size_t i = 0; i < want.size(); ++i) {
    EXPECT_EQ(gProgress[i].what, want[i].what) << i;
    EXPECT_EQ(gProgress[i].a, want[i].a) << i;
    EXPECT_EQ(gProgress[i].b, want[i].b) << i;
  }
}

// The defaults of the font and plan-file services: nothing installed, nothing listed, the system
// script, and a symbol image of the other byte order refused with its bytes untouched.
TEST_F(CoreHooksDefaultsTest, FontAndPlanFileServicesAloneKnowNoFont) {
  const CoreHooks& h = GetCoreHooks();
  uint8_t charset = 7;
  char face[256] = "stale";
  EXPECT_FALSE(h.getFontLogInfo(3, &charset, face));
  EXPECT_EQ(face[0], 0);
  EXPECT_EQ(h.getVectorFontScript(-5), -1);
  int16_t num = 3;
  EXPECT_FALSE(h.findFontByName(true, "Helvetica", &num));
  EXPECT_FALSE(h.getFontNameById(true, 1, face));
  EXPECT_FALSE(h.getSysFontNameById(1, face));
  EXPECT_EQ(h.getFontCapHeight48(3), 36.0);

  int32_t count = 9;
  tb::Handle ids = reinterpret_cast<tb::Handle>(&count), names = ids;
  EXPECT_NE(h.readPlanFontList(1, &count, &ids, &names), 0);
  EXPECT_EQ(count, 0);
  EXPECT_EQ(ids, nullptr);
  EXPECT_EQ(names, nullptr);
}

// Plan text sizes and widths: alone they take capitals of 36 at 48 points; with the program's hooks
// they are the font registry's, by the measured capital height of the font.
TEST_F(CoreHooksDefaultsTest, TextSizesAndWidthsAreTheFontRegistrysOnceInstalled) {
  constexpr tb::Rect kBounds{0, 0, 40, 40};
  tb::CGrafPtr savedPort = nullptr;
  tb::GDHandle savedDevice = nullptr;
  tb::GetGWorld(&savedPort, &savedDevice);
  tb::GWorldPtr world = nullptr;
  ASSERT_EQ(tb::NewGWorld(&world, 1, &kBounds, nullptr, nullptr, 0), tb::noErr);
  tb::SetGWorld(world, nullptr);
  tb::Str255 name;
  tb::CopyCStringToPascal("DejaVu Sans", name);
  int16_t dejavu = 0;
  tb::GetFNum(name, &dejavu);
  ASSERT_NE(dejavu, 0);
  tb::GrafPtr port = nullptr;
  tb::GetPort(&port);
  constexpr double kUpright = 1.5707963267948966;

  tb::TextFont(dejavu);
  SetRealTextSize(27.0);
  EXPECT_EQ(port->txSize, 36) << "27 x 48 / 36";
  // Widths are measured with fractional widths, switched on for the call while the plan has them
  // off (earlier tests may have left the setting on).
  ResetFractFonts();
  tb::TextSize(48);
  SetFractFonts(true);
  const double at48 = tb::TextWidth("Hall", 0, 4);
  SetFractFonts(false);
  tb::TextSize(36);
  EXPECT_DOUBLE_EQ(MeasureTextWidth(dejavu, 0, kUpright, 9.0, "Hall"), at48 / 36.0 * 9.0);
  EXPECT_EQ(port->txSize, 36) << "the port's size is kept";

  InstallCoreHooks();
  const int16_t cap = GetCapHeight(dejavu);
  ASSERT_GT(cap, 0);
  ASSERT_NE(cap, 36) << "DejaVu Sans's capitals are not 36 high at 48";
  tb::TextFont(dejavu);
  SetRealTextSize(27.0);
  EXPECT_EQ(port->txSize, std::lround(27.0 * 48 / cap));
  EXPECT_EQ(CurrentCapTextSize(), 27.0);
  EXPECT_DOUBLE_EQ(MeasureTextWidth(dejavu, 0, kUpright, 9.0, "Hall"), at48 / cap * 9.0);
  EXPECT_DOUBLE_EQ(MeasureTextWidth(dejavu, 0, kUpright, 9.0, "Hall"),
                   MeasureTextAtCap("Hall", dejavu, tb::normal, 9.0));

  tb::SetGWorld(savedPort, savedDevice);
  tb::DisposeGWorld(world);
}

// Without a user interface a tool cannot place on a layer that is missing: the layer dialog is not
// shown and counts as cancelled. With one, its answer decides.
TEST_F(CoreHooksDefaultsTest, AToolsMissingLayerIsRefusedWithoutAUserInterface) {
  constexpr int16_t kNoSuchLayer = 30000;
  EXPECT_FALSE(CheckToolLayer(kNoSuchLayer, 3));

  static int16_t asked = 0;
  asked = 0;
  CoreHooks h{};
  h.layerProblemDialog = [](const char*, int16_t dialogId) {
    asked = dialogId;
    return int16_t{3};  // show and unlock: not offered for a missing layer, so still refused
  };
  SetCoreHooks(h);
  EXPECT_FALSE(CheckToolLayer(kNoSuchLayer, 3));
  EXPECT_EQ(asked, 1234);  // the dialog of a missing layer
}

}  // namespace

}  // namespace core_hooks_defaults_test
