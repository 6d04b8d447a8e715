// A part's script asking for the plan's dimension formats and its story through the host services
// the library installs for every run: the formats follow the plan's dimension standard (the zero
// flag drops the "#"), and the story request answers the current story's index and name.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "base/memory_blocks.h"
#include "base/report_lines.h"
#include "attributes/attr_layouts.h"
#include "attributes/attr_store.h"
#include "dimensions/dim_texts.h"
#include "library/part_eval.h"
#include "library/request_answers.h"
#include "platform/toolbox/types.h"
#include "script/engine.h"
#include "scripthost/run_drivers.h"
#include "support/stories_fixture.h"

namespace request_answers_test {

namespace {

std::vector<std::string> gLines;
void CaptureLine(const char* text) { gLines.push_back(text != nullptr ? text : ""); }

class RequestAnswersTest : public StoriesFixture {
 protected:
  void SetUp() override {
    StoriesFixture::SetUp();
    gLines.clear();
    GetCurDimStandard(&saved_);
    ASSERT_EQ(StartQZLEngine(HostGetStrfText), 0);
    SetReportProcs(nullptr, nullptr, CaptureLine, nullptr);
    InstallLibRequestAnswers();
  }
  void TearDown() override {
    SetCurRoomCategory(0);
    SetRunDriverHooks(nullptr);
    SetReportProcs(nullptr, nullptr, nullptr, nullptr);
    StopQZLEngine(1);
    SetCurDimStandard(saved_);
    StoriesFixture::TearDown();
  }

  // The lines the script printed.
  std::vector<std::string> Run(const std::string& script) {
    gLines.clear();
    tb::Handle h = NewHdl(static_cast<int32_t>(script.size()));
    std::memcpy(*h, script.data(), script.size());
    double letters[52] = {};
    EXPECT_EQ(RunQZLParams(nullptr, h, nullptr, tb::FourCC("GSYM"), letters, nullptr, 0, nullptr, 1, 0, 1, false,
                           nullptr),
              0);
    DisposeHdl(h);
    return gLines;
  }

  DimStandard saved_{};
};

TEST_F(RequestAnswersTest, DimensionFormatsFollowThePlansStandard) {
  struct Case {
    int16_t use;
    int16_t norm;
    int16_t decimals;
    uint8_t zeroFlag;
    const char* request;
    const char* format;
  };
  const Case cases[] = {
      {kDimUseLinear, 1, 2, 1, "LINEAR_DIMENSION", "%.2m"},
      {kDimUseLinear, 1, 2, 0, "LINEAR_DIMENSION", "%#.2m"},
      {kDimUseArea, 9, 1, 1, "AREA_DIMENSION", "%.1sqf"},
      {kDimUseOpeningSill, 3, 0, 1, "SILL_HEIGHT_DIMENSION", "%.0mm"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.format);
    DimStandard standard{};
    standard.entries[c.use].norm = c.norm;
    standard.entries[c.use].lenDecimals = c.decimals;
    standard.entries[c.use].show0Whole = c.zeroFlag;
    SetCurDimStandard(standard);
    const std::vector<std::string> lines = Run(std::string("N = REQUEST(\"") + c.request + "\", \"\", F)\nPRINT F\n");
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_NE(lines[0].find(c.format), std::string::npos) << lines[0];
  }
  // Angles: the angle record, always without "#".
  DimStandard standard{};
  standard.angle.angleFormat = 3;
  standard.angle.angleDecimals = 4;
  SetCurDimStandard(standard);
  const std::vector<std::string> lines = Run("N = REQUEST(\"ANGULAR_DIMENSION\", \"\", F)\nPRINT F\n");
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_NE(lines[0].find("%.4rad"), std::string::npos) << lines[0];
}

TEST_F(RequestAnswersTest, TheStoryRequestAnswersTheCurrentStory) {
  MakeStories(0, 3);
  CurStoryInfo().current = 2;
  char name[256] = "";
  int16_t index = -1;
  ASSERT_EQ(GetScriptStoryName(&index, name), 0);
  EXPECT_EQ(index, 2);
  const std::vector<std::string> lines = Run("N = REQUEST(\"STORY\", \"\", I, S)\nPRINT N, I\nPRINT S\n");
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[0], " 2  2 ");
  EXPECT_NE(lines[1].find(name), std::string::npos) << lines[1];
}

// A room stamp asks for the category of the room being evaluated: its name and code, nothing when no
// room (or a category that does not exist) is recorded.
TEST_F(RequestAnswersTest, TheZoneCategoryIsTheEvaluatedRoomsCategory) {
  RoomCatRec body{};
  std::strcpy(body.catCode, "K-01");
  int16_t kitchen = 0;
  ASSERT_EQ(AddAttrWith(kAttrRoomCat, "Kitchen", 0, reinterpret_cast<const char*>(&body) + kAttrHeadSize,
                        static_cast<int32_t>(sizeof body) - kAttrHeadSize, &kitchen),
            0);
  const std::string script = "N = REQUEST(\"ZONE_CATEGORY\", \"\", C, D)\nPRINT \"[\", C, \"|\", D, \"]\"\n";
  struct Case {
    int16_t category;
    bool found;
    const char* printed;
  };
  const Case cases[] = {
      {kitchen, true, "Kitchen"}, {0, false, "[|]"}, {static_cast<int16_t>(kitchen + 40), false, "[|]"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.category);
    SetCurRoomCategory(c.category);
    char name[256] = "x", code[256] = "y";
    EXPECT_EQ(GetCurRoomCategory(name, code), c.found);
    EXPECT_STREQ(name, c.found ? "Kitchen" : "");
    EXPECT_STREQ(code, c.found ? "K-01" : "");
    const std::vector<std::string> lines = Run(script);
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_NE(lines[0].find(c.printed), std::string::npos) << lines[0];
    if (c.found) {
      EXPECT_NE(lines[0].find("K-01"), std::string::npos) << lines[0];
    }
  }
}

}  // namespace

}  // namespace request_answers_test
