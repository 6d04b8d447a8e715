// The add-on service entries: their slots, the layer pop-up, font menu items, and building and ending
// the floor plan's model for an add-on, interrupted or not.
#include "addons/service_entries.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "M/store/env_record.h"
#include "platform/toolbox/events.h"
#include "addons/addon_services.h"
#include "murvidax_addon.h"
#include "attributes/attr_store.h"
#include "base/user_break.h"
#include "support/attr_store_reset.h"
#include "dialogs/dialog_utils.h"
#include "dialogs/font_menus.h"
#include "database/element_tables.h"
#include "database/record_layouts.h"
#include "primitives/model_prims.h"
#include "M/store/body_build.h"
#include "M/store/model_store.h"
#include "scripthost/model_build.h"
#include "database/shell_services.h"
#include "support/database_fixture.h"
#include "windows/section_windows.h"
#include "windows/window_list.h"
#include "windows/window_records.h"
#include "database/window_services.h"
#include "windows/progress_win.h"
#include "shell/main_loop.h"

namespace service_entries_test {

namespace {

// A fresh model holding one stored body, which the build's body memory then names.
void StoreOneModelBody() {
  m3d::InitModelStore(nullptr, nullptr, true);
  m3d::BodyCtx ctx{};
  m3d::InitBodyCtx(&ctx);
  m3d::AddPrimVert(&ctx, 0, 0, 0);
  m3d::StoreBody(&ctx, nullptr);
}


class ServiceEntries : public DatabaseFixture {
 protected:
  void SetUp() override {
    DatabaseFixture::SetUp();
    ResetAll();
    // The main loop clears a user break and the interrupt mark after every command; these tests run
    // no loop, so a break one test made is cleared here as the loop would.
    ClearUserBreak();
    ClearInterrupted();
  }
  void TearDown() override {
    ResetAll();
    // The one-body model the reset stores is this suite's: no model is left to the next test.
    m3d::ReleaseModelStore();
    DatabaseFixture::TearDown();
  }
  // A wall of the plan, from (0, 0) to (5, 0).
  static void AddPlanWall() {
    const int32_t a = AddRecord(kNodeType, 1), b = AddRecord(kNodeType, 1);
    reinterpret_cast<Node*>(GetElemRec(kNodeType, a))->pos = Coord{0, 0};
    reinterpret_cast<Node*>(GetElemRec(kNodeType, b))->pos = Coord{5, 0};
    const int32_t w = AddRecord(kWallType, 1);
    Wall* wall = reinterpret_cast<Wall*>(GetElemRec(kWallType, w));
    wall->begNode = a;
    wall->endNode = b;
    wall->thick = 0.3;
    wall->height = 3.0;
    wall->dirX = 1.0;
  }
  static void ResetAll() {
    ResetWinList();
    m3d::ReleaseModelStore();
    Dispose3DEnv();
    Init3DEnv();
    StoreOneModelBody();
    ResetPrimPass();
    ResetProgress();
    ClearUserBreak();
    ResetDialogUtils();
    RebuildFontList();
    ResetAttrStore();
    SetFontMenuFonts(nullptr, 0);
  }
};

TEST_F(ServiceEntries, ServedThroughTheirSlotsOfTheServiceTable) {
  const AddOnServices* t = HostAddOnServices();
  // An add-on calls a slot through the entry's own type: slot 17 is the font of a font menu item.
  const int16_t fonts[] = {22, 4};
  SetFontMenuFonts(fonts, 2);
  EXPECT_EQ(t->FontMenuToId(5), 4);
  EXPECT_EQ(t->FontMenuToId(4), 22);
  // No floor plan window: the plan's model is not built for the add-on.
  EXPECT_EQ(t->BuildPlanModel(0), -1111);
  EXPECT_EQ(t->EndPlanModel(), 0);
}

TEST_F(ServiceEntries, FontMenuItems) {
  const int16_t fonts[] = {22, 4, 9};
  SetFontMenuFonts(fonts, 3);
  struct Case {
    int16_t item, id;
  };
  const Case cases[] = {{1, -1}, {2, static_cast<int16_t>(0xFE00)}, {3, 0}, {4, 22}, {6, 9}, {7, 0}, {0, 0}, {-2, 0}};
  for (const Case& c : cases) EXPECT_EQ(SvcFontMenuToId(c.item), c.id) << "item " << c.item;
}

TEST_F(ServiceEntries, LayerListAndFontPopupPassTheirArguments) {
  // The layer list needs its dialog to be the current one: otherwise no list and the error flag.
  tb::CGrafPort dialog{};
  void* list = reinterpret_cast<void*>(1);
  SvcLayerListInDlg(&dialog, 7, 3, &list);
  EXPECT_EQ(list, nullptr);
  EXPECT_TRUE(LayerListError());

  // The pop-up of slot 17 is the font pop-up: three fixed items, then the fonts.
  const int16_t fonts[] = {1024, 1025};
  SetFontMenuFonts(fonts, 2);
  const unsigned char title[] = {1, 'F'};
  tb::MenuHandle menu = tb::NewMenu(300, title);
  const unsigned char fixed[] = {5, 'a', ';', 'b', ';', 'c'};
  tb::AppendMenu(menu, fixed);
  int16_t item = -1;
  SvcFontPopup(menu, 1025, &item);
  EXPECT_EQ(tb::CountMItems(menu), 5);
  EXPECT_EQ(item, 5);
  unsigned char text[256];
  tb::GetMenuItemText(menu, 4, text);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(text + 1), text[0]), "Arial");
  tb::DisposeMenu(menu);
}

TEST_F(ServiceEntries, BuildsThePlanModelIntoEntryFour) {
  WinRef plan = NewPlanWin();
  AddPlanWall();
  EXPECT_EQ(SvcBuildPlanModel(3), 0);
  EXPECT_EQ(FrontWin(), plan);
  EXPECT_EQ(m3d::GetCurModelIndex(), kAddOnModelEntry) << "the model of entry 4 stays current for the add-on";
  EXPECT_EQ(m3d::GetModelSlot(16), m3d::kSlotDue) << "the build step was ended";
  EXPECT_EQ(GetPrimOutputWindow(), plan) << "the plan was converted into its own model";
  EXPECT_EQ(GetPrimBuildStats().walls, 1);
}

TEST_F(ServiceEntries, InterruptedBuildReleasesTheModel) {
  NewPlanWin();
  AddPlanWall();
  tb::PostEventRecord(tb::EventRecord{tb::keyDown, '.', 0, {0, 0}, tb::cmdKey});
  TestUserBreak();
  EXPECT_EQ(SvcBuildPlanModel(0), -2222);
  EXPECT_EQ(m3d::GetModelEntry(kAddOnModelEntry), nullptr) << "the interrupted model is released";
  EXPECT_EQ(m3d::GetCurModelIndex(), 0) << "the environment's entry is current again";
}

TEST_F(ServiceEntries, NoBuildWithoutAPlanWindowOrAModelEntry) {
  EXPECT_EQ(SvcBuildPlanModel(0), -1111);
  EXPECT_EQ(m3d::GetModelEntry(kAddOnModelEntry), nullptr);
  NewPlanWin();
  // Without a started model store no entry can be selected.
  m3d::ReleaseModelStore();
  EXPECT_EQ(SvcBuildPlanModel(0), -1111);
  EXPECT_EQ(GetPrimOutputWindow(), nullptr) << "nothing is converted into a model not selected";
}

TEST_F(ServiceEntries, EndPlanModelStopsProgressAndReleasesTheModel) {
  ASSERT_EQ(SelectEnvEntry(kAddOnModelEntry, false), 0);
  StartProgress(1, 10, 0);
  EXPECT_EQ(SvcEndPlanModel(), 0);
  EXPECT_FALSE(IsProgressRunning());
  EXPECT_EQ(m3d::GetModelEntry(kAddOnModelEntry), nullptr);
  EXPECT_EQ(m3d::GetCurModelIndex(), 0);
  EXPECT_EQ(m3d::GetPrevBody(), 0) << "the body memory of the build is reset";
}

}  // namespace

}  // namespace service_entries_test
