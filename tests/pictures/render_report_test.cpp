// The rendering report: what each report level writes before and after a run, the elapsed time's
// two forms, kilobytes rounded at 512 bytes and the haze line with and without its class.
#include "render/render_report.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "M/store/env_record.h"
#include "M/store/view3d_access.h"
#include "base/date_texts.h"
#include "pictures/render_rig.h"

namespace render_report_test {

namespace {

using render_rig::Out;

// Expected as the last line when a single rendering starts; a series is expected to go without it.
const char kSeparator[] = "========================================";

class RenderReport : public render_rig::RenderFolder {
 protected:
  // Compares whole lines, so the leading spaces of the option and haze lines count, and a line
  // with more text after the expected part does not match.
  static bool Has(const std::string& line) {
    const auto& l = Out().lines;
    return std::find(l.begin(), l.end(), line) != l.end();
  }
};

// The 234 KB are 300 x 200 pixels of 4 bytes: 240000 / 1024 = 234.4, rounded.
TEST_F(RenderReport, LevelZeroWritesTheHeaderSizeAndRegionOnly) {
  SetEnvOption(0);
  RenderSettings& r = CurEnv3D()->render;
  // With first row 2 and first column 3 both region lines are expected; the next case starts at
  // row 1 and column 1 and expects neither.
  r.firstCol = 3;
  ReportRenderStart(300, 200, 2, 200, 1, 0, false);
  EXPECT_EQ(Out().lines, (std::vector<std::string>{"Photo rendering", "Picture 300 x 200 pixels, 234 KB",
                                                   "Rows 2 to 200", "Columns 3 to 300", kSeparator}));
  // The captured lines pile up over calls, so they are emptied before each comparison of the whole
  // list.
  Out().lines.clear();
  r.firstCol = 1;
  r.bandLines = 4;
  ReportRenderStart(300, 200, 1, 200, 5, 9, true);
  EXPECT_EQ(Out().lines, (std::vector<std::string>{"Photo rendering, frame 5 of 9",
                                                   "Picture 300 x 200 pixels, 234 KB, 4 lines a band"}))
      << "a series: item 46, no separator";
  Out().lines.clear();
  // A frame total of 0 falls back to the frame's own number, hence 5 of 5.
  ReportRenderStart(300, 200, 1, 200, 5, 0, true);
  EXPECT_EQ(Out().lines.front(), "Photo rendering, frame 5 of 5");
  Out().lines.clear();
  // Level 0 leaves out the 125 s between the two times even though the last argument asks for
  // timing.
  EXPECT_EQ(ReportRenderEndAt(1000, 1125, "Shot", true), 0);
  EXPECT_EQ(Out().lines, (std::vector<std::string>{"Rendering finished: Shot"}));
}

TEST_F(RenderReport, TheElapsedTimeAndTheKilobytes) {
  SetEnvOption(1);
  // 1125 - 1000 = 125 s, that is 2 x 60 + 5; the 59 s below stay under a minute and lose the
  // minutes part.
  ReportRenderEndAt(1000, 1125, "", true);
  EXPECT_TRUE(Has("Rendering time: 2 min 5 s")) << ::testing::PrintToString(Out().lines);
  Out().lines.clear();
  ReportRenderEndAt(1000, 1059, "", true);
  EXPECT_TRUE(Has("Rendering time: 59 s")) << ::testing::PrintToString(Out().lines);
  Out().lines.clear();
  ReportRenderEndAt(1000, 1059, "", false);
  EXPECT_FALSE(Has("Rendering time: 59 s")) << "not timed";
  struct {
    int64_t bytes;
    int32_t kb;
  } const kb[] = {{0, 0}, {511, 0}, {512, 1}, {1535, 1}, {1536, 2}, {int64_t{3} << 30, 3 << 20}};
  // A half rounds up: 1535 is 1024 + 511 and gives 1, 1536 is 1024 + 512 and gives 2. The last row
  // needs a 64-bit byte count, as 3 x 2^30 does not fit in 32 signed bits.
  for (const auto& k : kb) EXPECT_EQ(ReportKB(k.bytes), k.kb) << k.bytes;
  Out().lines.clear();
  SetEnvOption(3);
  // The three sizes use the same rounding: 512 gives 1 KB, 511 gives 0 and 2048 gives 2.
  ReportRenderStats(GetTime(), false, 0, 100, 512, 511, 2048, 0, 0, 0);
  EXPECT_TRUE(Has("Memory used 1 KB, estimated 0 KB, output 2 KB")) << ::testing::PrintToString(Out().lines);
}

TEST_F(RenderReport, TheHazeLineNamesItsClassOnlyFromClassOne) {
  SetEnvOption(3);
  RenderSettings& r = CurEnv3D()->render;
  const uint16_t haze[3] = {10, 20, 30};
  std::memcpy(CurView3DState()->thirdColor, haze, sizeof haze);
  struct {
    float density;
    const char* line;
  } const cases[] = {{0.1f, "         haze colour 10, 20, 30"},
                     {0.3f, "         haze colour 10, 20, 30 (light)"},
                     {1.0f, "         haze colour 10, 20, 30 (medium)"},
                     {9.0f, "         haze colour 10, 20, 30 (dense)"}};
  for (const auto& c : cases) {
    r.hazeDensity = c.density;
    Out().lines.clear();
    ReportRenderStart(300, 200, 1, 200, 1, 0, false);
    EXPECT_TRUE(Has(c.line)) << c.density << "\n" << ::testing::PrintToString(Out().lines);
  }
  // The options in force, one a line, and the light colours.
  EXPECT_TRUE(Has("         transparency"));
  EXPECT_TRUE(Has("         textures"));
  EXPECT_TRUE(Has("Colour reuse 1, oversampling 2"));
  EXPECT_FALSE(Has("Lamps: 0")) << "lamps are off";
  r.hazeOn = 0;
  Out().lines.clear();
  ReportRenderStart(300, 200, 1, 200, 1, 0, false);
  // Searches for a part of the line here, so that either form of the haze line would be caught.
  for (const std::string& l : Out().lines) EXPECT_EQ(l.find("haze"), std::string::npos) << l;
}

}  // namespace

}  // namespace render_report_test
