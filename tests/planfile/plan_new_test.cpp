// A new plan document in place of the open one.
#include "planfile/plan_new.h"

#include <string>

#include "addons/addon_startup.h"
#include "base/handle_utils.h"
#include "database/plan_db.h"
#include "database/record_store.h"
#include "database/stories.h"
#include "plan_file_fixture.h"
#include "planfile/plan_header.h"
#include "planfile/plan_save.h"
#include "planfile/plan_services.h"
#include "planfile/settings_sects.h"
#include "platform/backend/framebuffer.h"
#include "platform/backend/headless.h"
#include "platform/toolbox/quickdraw.h"
#include "shell/start_settings.h"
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

}  // namespace
