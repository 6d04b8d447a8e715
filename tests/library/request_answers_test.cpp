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
#include "library/params_script_run.h"
#include "library/part_eval.h"
#include "library/request_answers.h"
#include "platform/toolbox/types.h"
#include "script/debugger.h"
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
    // The master scripts' lists as at start-up, before any library load ran them.
    ClearMasterValueLists();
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
    RunParamsScriptText(script);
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

// The evaluated-data cache asks a stored result's requests again outside any run: the answer is the
// bytes the run recorded (numbers first, then the texts), so an unchanged plan matches and a changed
// dimension standard does not.
TEST_F(RequestAnswersTest, AnAnswerOutsideTheRunEqualsWhatTheRunRecorded) {
  MakeStories(0, 2);
  CurStoryInfo().current = 1;
  DimStandard standard{};
  standard.entries[kDimUseLinear].norm = 1;
  standard.entries[kDimUseLinear].lenDecimals = 2;
  standard.entries[kDimUseLinear].show0Whole = 1;
  SetCurDimStandard(standard);
  Run("N = REQUEST(\"LINEAR_DIMENSION\", \"\", F)\nN = REQUEST(\"STORY\", \"\", I, S)\n");
  tb::Handle log = nullptr;
  ASSERT_EQ(GetRequestAnswers(&log), 0);
  ASSERT_NE(log, nullptr);
  std::vector<std::string> formats;
  int32_t entries = 0;
  for (int32_t at = 0; at + 280 <= GetHdlSize(log); ++entries) {
    int32_t len = 0, n = 0, id = 0, len1 = 0, len2 = 0;
    std::memcpy(&len, *log + at, 4);
    std::memcpy(&n, *log + at + 4, 4);
    std::memcpy(&id, *log + at + 264, 4);
    std::memcpy(&len1, *log + at + 272, 4);
    std::memcpy(&len2, *log + at + 276, 4);
    tb::Handle answer = nullptr;
    int32_t nb = -1, tbytes = -1;
    ASSERT_EQ(AnswerRequest(id, *log + at + 8, n, 0, 3, &answer, &nb, &tbytes), 0);
    EXPECT_EQ(nb, len1) << id;
    EXPECT_EQ(tbytes, len2) << id;
    ASSERT_NE(answer, nullptr);
    EXPECT_EQ(std::memcmp(*answer, *log + at + 280, static_cast<size_t>(nb + tbytes)), 0) << id;
    if (id == 10) formats.emplace_back(*answer);
    DisposeHdl(answer);
    ASSERT_GT(len, 0);
    at += len;
  }
  EXPECT_EQ(entries, 2);
  ASSERT_EQ(formats.size(), 1u);
  EXPECT_EQ(formats[0], "%.2m");
  // Flag 1 clear: "#" after the percent sign, and the recorded answer no longer matches.
  standard.entries[kDimUseLinear].show0Whole = 0;
  SetCurDimStandard(standard);
  tb::Handle answer = nullptr;
  int32_t nb = 0, tbytes = 0;
  ASSERT_EQ(AnswerRequest(10, "", 1, 0, 3, &answer, &nb, &tbytes), 0);
  EXPECT_STREQ(*answer, "%#.2m");
  DisposeHdl(answer);
  // Names by index: below 1 nothing; nil outs are refused.
  EXPECT_EQ(AnswerRequest(21, "0", 1, 0, 3, &answer, &nb, &tbytes), 0);
  EXPECT_EQ(answer, nullptr);
  EXPECT_EQ(nb + tbytes, 0);
  EXPECT_EQ(AnswerRequest(10, nullptr, 1, 0, 3, &answer, &nb, &tbytes), -1111);
  DisposeHdl(log);
}

// VALUES of a parameter script fill the run's value lists: numbers as their "%g" texts, texts as they
// are, each with its terminator; a name no list has answers none and leaves the table as it was.
TEST_F(RequestAnswersTest, ValuesOfAParameterScriptFillTheRunsValueLists) {
  const std::string script = "VALUES \"w\" 1, 2.5, 10\nVALUES \"finish\" \"oak\", \"pine\"\n";
  tb::Handle h = NewHdl(static_cast<int32_t>(script.size()));
  std::memcpy(*h, script.data(), script.size());
  double letters[52] = {};
  const int16_t ranUI = RunQZLUI(nullptr, h, tb::FourCC("GSYM"), letters, nullptr, 0, false, 0, false, nullptr);
  char err[512] = "";
  GetLastQZLError(nullptr, nullptr, nullptr, err, nullptr);
  ASSERT_EQ(ranUI, 0) << err;
  DisposeHdl(h);
  ASSERT_EQ(CountValueLists(false), 2);
  tb::Handle entry = nullptr, texts = nullptr;
  ASSERT_EQ(GetValueList("W", &entry, &texts), 3);
  ValueListEntry e{};
  std::memcpy(&e, *entry, sizeof e);
  EXPECT_EQ(e.kind, 1);
  EXPECT_EQ(e.textStart, 0);
  EXPECT_EQ(std::string(*texts, static_cast<size_t>(GetHdlSize(texts))), std::string("1\0" "2.5\0" "10\0", 9));
  DisposeHdl(entry);
  DisposeHdl(texts);
  ASSERT_EQ(GetValueList("finish", &entry, &texts), 2);
  std::memcpy(&e, *entry, sizeof e);
  EXPECT_EQ(e.kind, 2);
  EXPECT_EQ(std::string(*texts, static_cast<size_t>(GetHdlSize(texts))), std::string("oak\0pine\0", 9));
  DisposeHdl(entry);
  DisposeHdl(texts);
  EXPECT_EQ(GetValueList("depth", &entry, &texts), 0);
  EXPECT_EQ(entry, nullptr);
  EXPECT_EQ(CountValueLists(false), 2);
  // Texts that are not whole are refused; the master scripts' table takes nothing until it is made.
  const char bad[3] = {'a', 'b', 'c'};
  const int32_t offsets[1] = {0};
  EXPECT_EQ(AddValueList(1, "bad", 1, offsets, nullptr, bad, 3), -1);
  EXPECT_EQ(AddValueList(2, "m", 1, offsets, nullptr, "x", 2), 0);
  EXPECT_EQ(CountValueLists(true), 0);
  ResetValueLists();
  EXPECT_EQ(CountValueLists(false), 0);
}

// The master scripts' table, once started: its lists are found by their exact name (case counts,
// unlike the run's), apart from the run's lists, and a new start empties it.
TEST_F(RequestAnswersTest, TheMasterScriptsListsAreFoundByTheirExactName) {
  ResetMasterValueLists();
  const char woods[] = "oak\0pine";
  const int32_t offsets[2] = {0, 4};
  ASSERT_EQ(AddValueList(2, "finish", 2, offsets, nullptr, woods, sizeof woods), 0);
  const double sizes[2] = {0.5, 0.75};
  ASSERT_EQ(AddValueList(2, "Height", 2, nullptr, sizes, nullptr, 0), 0);
  EXPECT_EQ(CountValueLists(true), 2);
  EXPECT_EQ(CountValueLists(false), 0);
  struct Case {
    const char* name;
    int32_t count;
    std::string texts;
  };
  const Case cases[] = {{"finish", 2, std::string("oak\0pine\0", 9)},
                        {"Height", 2, std::string("0.5\0" "0.75\0", 9)},
                        {"Finish", 0, ""},
                        {"height", 0, ""}};
  for (const Case& c : cases) {
    tb::Handle entry = nullptr, texts = nullptr;
    EXPECT_EQ(GetMasterValueList(c.name, &entry, &texts), c.count) << c.name;
    EXPECT_EQ(texts != nullptr ? std::string(*texts, static_cast<size_t>(GetHdlSize(texts))) : "", c.texts) << c.name;
    EXPECT_EQ(entry != nullptr, c.count > 0) << c.name;
    DisposeHdl(entry);
    DisposeHdl(texts);
    // The run's table holds none of them.
    EXPECT_EQ(GetValueList(c.name, nullptr, nullptr), 0) << c.name;
  }
  ResetMasterValueLists();
  EXPECT_EQ(CountValueLists(true), 0);
  EXPECT_EQ(GetMasterValueList("finish", nullptr, nullptr), 0);
}

}  // namespace

}  // namespace request_answers_test
