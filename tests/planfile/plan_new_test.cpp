// A new plan document, and a plan file opened, in place of the open one.
#include "planfile/plan_new.h"

#include <cstring>
#include <string>

#include "addons/addon_startup.h"
#include "base/byte_order.h"
#include "base/file_layer.h"
#include "base/handle_utils.h"
#include "database/plan_db.h"
#include "database/record_store.h"
#include "database/stories.h"
#include "plan_file_fixture.h"
#include "dialogs/alerts.h"
#include "planfile/plan_format.h"
#include "planfile/plan_header.h"
#include "planfile/plan_open.h"
#include "planfile/plan_save.h"
#include "planfile/plan_services.h"
#include "planfile/settings_sects.h"
#include "platform/backend/framebuffer.h"
#include "platform/backend/headless.h"
#include "platform/toolbox/quickdraw.h"
#include "shell/start_settings.h"
#include "support/alert_rig.h"
#include "support/undo_fixture.h"
#include "windows/doc_titles.h"
#include "windows/section_windows.h"
#include "windows/window_list.h"
#include "windows/window_records.h"

namespace {

class NewPlan : public PlanFileFixtureOn<UndoFixture> {
 protected:
  void SetUp() override {
    PlanFileFixtureOn<UndoFixture>::SetUp();
    ASSERT_TRUE(tb::StartScreen(64, 64));
    tb::InitGraf(nullptr);
    ResetSettingSects();
    InitPlanStream();
    StoryInfo& info = CurStoryInfo();
    KillHandle(&info.entries);
    info = StoryInfo{};
    info.last = 1;
    ASSERT_EQ(NewHandleClearErr(&info.entries, 3 * kStoryEntrySize), 0);
    plan_ = NewPlanWin();
    ASSERT_NE(plan_, nullptr);
  }
  void TearDown() override {
    UnmarkInUse();
    if (plan_ != nullptr) RemoveFromWinList(plan_);
    ResetSettingSects();
    UnpackAddOnData(nullptr);
    KillHandle(&CurStoryInfo().entries);
    CurStoryInfo() = StoryInfo{};
    PlanFileFixtureOn<UndoFixture>::TearDown();
  }
  PlanFileHeader Header(const std::string& name) {
    const int16_t ref = OpenFile(name);
    PlanFileHeader h{};
    EXPECT_EQ(ReadPlanFileHeader(ref, &h), 0);
    CloseFile(ref);
    return h;
  }
  tb::WindowPtr plan_ = nullptr;
};

TEST_F(NewPlan, TheOpenPlanMakesWayForAnEmptyUntitledOneKeepingItsSettings) {
  AddElem(kLineType);
  AddElem(kLineType);
  int16_t number = 0;
  NewWinDocRec(20, plan_, "Home.pln", 7, &number, "Home", nullptr, 0);
  const std::string p = PName("Home.pln");
  ASSERT_TRUE(SavePlanFileIn(plan_, vol_, dir_, P(p), 7, true)) << LastSaveError();
  ASSERT_STRNE(Header("Home.pln").openedBy, "");
  SetDocChanged(plan_, true);
  std::string s324(128, '\0');
  s324[20] = 'k';
  ASSERT_TRUE(PutSettingSect(324, reinterpret_cast<const uint8_t*>(s324.data())));
  const tb::Handle tools = ToolDefaultList();

  NewPlanDoc(false);

  EXPECT_EQ(GetElemCount(kLineType, nullptr, false), 0);
  EXPECT_EQ(CurStoryInfo().first, 0);
  EXPECT_EQ(CurStoryInfo().last, 0);
  // The file of the previous plan is no longer marked as this user's.
  EXPECT_STREQ(Header("Home.pln").openedBy, "");
  EXPECT_EQ(GetInUseRec().folderId, 0);
  // Untitled, without a file, unchanged.
  char fileName[32] = {}, title[32] = {};
  GetWinFileName(plan_, fileName, title);
  EXPECT_STRNE(fileName, "Home.pln");
  EXPECT_NE(std::string(title), "Home");
  int16_t kind = 0;
  EXPECT_FALSE(GetWinDocInfo(plan_, &kind));
  EXPECT_FALSE(IsDocChanged(plan_));
  // Without the defaults the settings and the tool defaults of the previous plan stay.
  std::string img(128, '\0');
  ASSERT_TRUE(GetSettingSect(324, reinterpret_cast<uint8_t*>(img.data())));
  EXPECT_EQ(img[20], 'k');
  EXPECT_EQ(ToolDefaultList(), tools);
  // The empty plan takes new elements.
  EXPECT_EQ(AddElem(kLineType), 1);
}

class OpenPlan : public NewPlan {
 protected:
  void SetUp() override {
    NewPlan::SetUp();
    ASSERT_EQ(InitFileRefs(), 0);
    SetDirRefLoc(kDocFolder, vol_, dir_);
    int16_t v = 0;
    int32_t d = 0;
    GetDirRefLoc(kDocFolder, &v, &d);
    ASSERT_EQ(d, dir_);
    StartAlertRig();
  }
  void TearDown() override {
    StopAlertRig();
    DisposeFileRefs();
    NewPlan::TearDown();
  }
  // A plan of n lines saved as name, then an open plan of two arcs titled "Open".
  std::string SavePlanOf(const std::string& name, int n) {
    for (int i = 0; i < n; ++i) AddElem(kLineType);
    const std::string p = PName(name);
    EXPECT_TRUE(SavePlanFileIn(plan_, vol_, dir_, P(p), 7, true)) << LastSaveError();
    UnmarkInUse();
    ClearInUseMark(vol_, dir_, P(p));
    EXPECT_STREQ(Header(name).openedBy, "");
    const std::string bytes = HostRead(name);
    NewPlanDoc(false);
    AddElem(kArcType);
    AddElem(kArcType);
    SetWinDocTitle(plan_, "Open.pln", "Open");
    return bytes;
  }
  int16_t Open(const std::string& name) {
    const std::string p = PName(name);
    ClearAlertShown();
    ClearShownAlerts();
    return OpenPlanFile(false, P(p), kDocFolder);
  }
  std::string Title() {
    char fileName[32] = {}, title[32] = {};
    GetWinFileName(plan_, fileName, title);
    return title;
  }
  static constexpr int16_t kDocFolder = 7;
};

TEST(PlanVersionText, MajorAndMinorWithTrailingZerosCut) {
  struct Case {
    int32_t version;
    const char* text;
  };
  const Case cases[] = {{5100, " (5.1)"}, {4180, " (4.18)"}, {4100, " (4.1)"}, {4000, " (4.0)"},
                        {4205, " (4.205)"}, {4250, " (4.25)"}, {5200, " (5.2)"}, {0, " (0.0)"}};
  for (const Case& c : cases) {
    char out[32];
    FormatVersionText(c.version, " (", ")", out, sizeof out);
    EXPECT_STREQ(out, c.text) << c.version;
  }
  char small[4];
  FormatVersionText(5100, " (", ")", small, sizeof small);
  EXPECT_EQ(std::strlen(small), 3u);
}

TEST_F(OpenPlan, OnlyTheVersionsOfAReadableFormatPassTheGate) {
  struct Case {
    int16_t headerErr;
    int32_t version;
    bool recovery;
    int16_t result;
  };
  const Case cases[] = {
      {0, 5100, false, 0}, {0, 4100, false, 0}, {0, 4180, false, 0}, {0, 4500, false, 0}, {0, 4900, false, 0},
      {0, 0, false, 0},    {0, 1000, false, 0}, {0, 5101, false, 4}, {0, 5200, false, 4}, {0, 4101, false, 3},
      {0, 4150, false, 3}, {0, 4179, false, 3}, {0, 1001, false, 3}, {0, -1, false, 3},   {0, 4501, false, 2},
      {0, 4700, false, 2}, {0, 4899, false, 2}, {0, 5000, true, 2},  {0, 5100, true, 0},  {-39, 5100, false, 5},
  };
  for (const Case& c : cases) {
    PlanFileHeader h{};
    h.version = c.version;
    ClearAlertShown();
    ClearShownAlerts();
    EXPECT_EQ(CheckPlanVersion(c.headerErr, h, c.recovery), c.result) << c.version;
    // Every refusal tells the user; an open that goes on shows nothing.
    EXPECT_EQ(ShownAlerts().empty(), c.result == 0) << c.version;
  }
  PlanFileHeader h{};
  h.version = 5200;
  ClearAlertShown();
  ClearShownAlerts();
  CheckPlanVersion(0, h, false);
  EXPECT_NE(LastAlertText().find("5.2"), std::string::npos) << LastAlertText();
}

TEST_F(NewPlan, ExtensionsOfAKindAreCutOffTitles) {
  struct Case {
    const char* name;
    const char* title;
    const char* ext;
    int16_t kind;
    bool cut;
    const char* after;
  };
  const Case cases[] = {
      {"Home.bpn", "Home.bpn", nullptr, 9, true, "Home"},  {"Home.BPN", "Home.BPN", nullptr, 9, true, "Home"},
      {"Home.pln", "Home.pln", nullptr, 9, false, "Home.pln"}, {"Home.old", "Home.old", ".OLD", 9, true, "Home"},
      {"", "Home.bpn", nullptr, 9, true, "Home"},          {"Home", "Home", nullptr, 9, false, "Home"},
      {"a.b.bpn", "a.b.bpn", nullptr, 9, true, "a.b"},
  };
  for (const Case& c : cases) {
    const std::string n = PName(c.name);
    char title[64];
    std::strcpy(title, c.title);
    EXPECT_EQ(StripKindExt(P(n), title, c.ext, c.kind), c.cut) << c.name;
    EXPECT_STREQ(title, c.after) << c.name;
  }
}

TEST_F(OpenPlan, APlanFileBecomesThePlanOfThePlanWindow) {
  SavePlanOf("Home.pln", 3);
  ASSERT_EQ(Open("Home.pln"), kPlanOpened);
  EXPECT_EQ(GetElemCount(kLineType, nullptr, false), 3);
  EXPECT_EQ(GetElemCount(kArcType, nullptr, false), 0);
  char fileName[32] = {}, title[32] = {};
  GetWinFileName(plan_, fileName, title);
  EXPECT_STREQ(fileName, "Home.pln");
  EXPECT_EQ(std::string(title).rfind("Home", 0), 0u) << title;
  EXPECT_FALSE(IsDocChanged(plan_));
  // The file carries this user's name while it is open.
  EXPECT_STREQ(Header("Home.pln").openedBy, GetInUseRec().user);
  EXPECT_EQ(GetInUseRec().folderId, dir_);
  EXPECT_TRUE(ShownAlerts().empty());
}

TEST_F(OpenPlan, ARefusedOrDamagedFileLeavesTheOpenPlanAsItWas) {
  const std::string good = SavePlanOf("Home.pln", 3);
  auto withVersion = [&](int32_t v) {
    std::string b = good;
    PutLongAt(b.data() + 4, v);
    return b;
  };
  size_t lineSect = 0;
  for (size_t pos = kPlanHeaderSize; pos + 6 <= good.size();) {
    if (GetShortAt(good.data() + pos) == 505) lineSect = pos;
    pos += 6 + static_cast<size_t>(GetLongAt(good.data() + pos + 2));
  }
  ASSERT_NE(lineSect, 0u);
  struct Case {
    const char* name;
    std::string bytes;
    int16_t result;
  };
  const Case cases[] = {
      {"a newer version", withVersion(5200), kPlanOpenRefused},
      {"an unreadable old version", withVersion(4150), kPlanOpenRefused},
      {"a refused version", withVersion(4700), kPlanOpenRefused},
      {"an older version of another reader", withVersion(4000), kPlanOpenRefused},
      {"not a plan", "XY" + good.substr(2), kPlanOpenRefused},
      {"a short header", good.substr(0, 40), kPlanOpenRefused},
      {"cut inside the tables", good.substr(0, lineSect + 50), kPlanReadFailed},
  };
  for (const Case& c : cases) {
    HostWrite("bad.pln", c.bytes);
    EXPECT_EQ(Open("bad.pln"), c.result) << c.name;
    EXPECT_FALSE(ShownAlerts().empty()) << c.name;
    EXPECT_EQ(GetElemCount(kArcType, nullptr, false), 2) << c.name;
    EXPECT_EQ(GetElemCount(kLineType, nullptr, false), 0) << c.name;
    EXPECT_EQ(Title(), "Open") << c.name;
    // The file is not touched, not even by an in-use mark.
    EXPECT_TRUE(HostRead("bad.pln") == c.bytes) << c.name;
  }
  EXPECT_EQ(Open("missing.pln"), kPlanOpenRefused);
  EXPECT_EQ(GetElemCount(kArcType, nullptr, false), 2);
}

TEST_F(OpenPlan, ABackupOpensUnderItsNameWithoutTheFile) {
  const std::string good = SavePlanOf("Home.pln", 1);
  HostWrite("Home.bpn", good);
  ASSERT_EQ(Open("Home.bpn"), kPlanOpened);
  EXPECT_EQ(GetElemCount(kLineType, nullptr, false), 1);
  EXPECT_EQ(Title().find(".bpn"), std::string::npos) << Title();
  int16_t kind = 0;
  EXPECT_FALSE(GetWinDocInfo(plan_, &kind));
  // Nobody marks a backup as in use.
  EXPECT_STREQ(Header("Home.bpn").openedBy, "");
}

TEST_F(OpenPlan, AStationeryPadOpensAsANewChangedPlan) {
  const std::string good = SavePlanOf("Pad.pln", 2);
  const std::string p = PName("Pad.pln");
  tb::FInfo info{};
  ASSERT_EQ(tb::HGetFInfo(vol_, dir_, P(p), &info), tb::noErr);
  info.fdFlags |= 0x0800;
  ASSERT_EQ(tb::HSetFInfo(vol_, dir_, P(p), &info), tb::noErr);
  ASSERT_EQ(Open("Pad.pln"), kPlanOpened);
  EXPECT_EQ(GetElemCount(kLineType, nullptr, false), 2);
  EXPECT_TRUE(IsDocChanged(plan_));
  EXPECT_NE(Title(), "Pad");
  EXPECT_STREQ(Header("Pad.pln").openedBy, "");
}

}  // namespace
