// The QuickViews palette through the real program: Options > Palettes > Stored Views opens it beside the plan
// window with the plan's current and base views as its first two rows; a click on a row selects
// its view, a double click on the base view's row zooms the plan back to its base view and selects
// the current view; the views pop-up stores the current view under its default name.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <string>

#include "platform/backend/headless.h"
#include "platform/toolbox/menus.h"
#include "platform/toolbox/windows.h"
#include "program/program_rig.h"
#include "shell/menu_state.h"
#include "database/stories.h"
#include "dialogs/settings/palette_options_dlg.h"
#include "windows/palettes.h"
#include "windows/quick_views_palette.h"
#include "windows/quick_views_previews.h"
#include "windows/view_lists.h"
#include "windows/window_list.h"
#include "windows/window_updates.h"
#include "windows/window_create.h"
#include "windows/zoom_display.h"
#include "platform/toolbox/controls.h"

namespace quick_views_program_test {

namespace {

using e2e::Finding;
using e2e::Then;

constexpr int16_t kOptionsMenu = 131;
constexpr int16_t kPalettesItem = 16;
constexpr int16_t kPaletteMenu = 135;
constexpr int16_t kQuickViewsItem = 7;
constexpr int16_t kViewMenu = 133;
constexpr int16_t kZoomInItem = 6;
constexpr uint32_t kLongPause = 120;
constexpr int16_t kNameDlg = 817;

tb::Point RowPoint(int32_t entry) {
  const tb::Rect r = QuickViewsRowRect(entry);
  const tb::Point local{static_cast<int16_t>((r.top + r.bottom) / 2), static_cast<int16_t>(r.left + 20)};
  return e2e::GlobalOf(FindWin(14), local);
}

bool SameBox(const Box& a, const Box& b) {
  return std::fabs(a.xMin - b.xMin) < 1e-6 && std::fabs(a.yMin - b.yMin) < 1e-6 &&
         std::fabs(a.xMax - b.xMax) < 1e-6 && std::fabs(a.yMax - b.yMax) < 1e-6;
}

void NoteCurrentIsBase(const std::string& key) {
  Box current{}, base{};
  GetViewEntry(0, &current, nullptr, 0);
  GetViewEntry(1, &base, nullptr, 0);
  Finding(key, SameBox(current, base) ? 1 : 0);
}

void DoubleClickBaseRow() {
  const tb::Point p = RowPoint(1);
  e2e::ClickAt(p);
  e2e::ClickAt(p);
  e2e::Pause(kLongPause);
  Then([] {
    Finding("selected after double click", GetSelectedView());
    NoteCurrentIsBase("current is base after double click");
    Finding("plan in front", CurWinKind());
    e2e::QuitByMenu();
  });
}

void OpenPaletteAndClickRows() {
  Then([] {
    Finding("palette before", FindWin(14) != nullptr ? 1 : 0);
    if (!e2e::ScriptSubmenuChoice(kOptionsMenu, kPalettesItem, kPaletteMenu, kQuickViewsItem)) Finding("no palette item", "");
    Then([] {
      tb::WindowPtr w = FindWin(14);
      Finding("palette open", w != nullptr ? 1 : 0);
      if (w == nullptr) return e2e::QuitByMenu();
      Finding("palette visible", reinterpret_cast<tb::WindowPeek>(w)->visible ? 1 : 0);
      Finding("entries", CurViewCount());
      // View > Zoom In with two corners makes the current view differ from the base view.
      if (!e2e::ScriptMenuChoice(kViewMenu, kZoomInItem)) Finding("no zoom item", "");
      Then([] {
        tb::Point a{}, b{};
        if (!e2e::PlanPoint(Coord{-4.0, -3.0}, &a) || !e2e::PlanPoint(Coord{0.0, 0.5}, &b)) return e2e::QuitByMenu();
        e2e::ClickAt(a);
        e2e::Pause(kLongPause);
        e2e::MoveTo(b);
        e2e::Pause(2);
        Then([b] {
        e2e::ClickAt(b);
        e2e::Pause(kLongPause);
        Then([] {
          NoteCurrentIsBase("current is base after zoom");
          Finding("rows ink", e2e::InkInWindow(FindWin(14), QuickViewsRowRect(0)));
          Finding("palette visible after zoom", reinterpret_cast<tb::WindowPeek>(FindWin(14))->visible ? 1 : 0);
          e2e::ClickAt(RowPoint(1));
          e2e::Pause(kLongPause);
          Then([] {
            Finding("selected after click", GetSelectedView());
            DoubleClickBaseRow();
          });
        });
        });
      });
    });
  });
}

// A press on the palette's top bar, which opens the views pop-up at the press, then the release on
// an item of the pop-up (from the press down: kMenuItemHeight per item, kMenuSeparatorHeight for the
// separators, items 3 and 5).
void ChoosePopupItem(int16_t item) {
  const tb::Rect bar = QuickViewsTopBar();
  const tb::Point press = e2e::GlobalOf(FindWin(14), tb::Point{static_cast<int16_t>((bar.top + bar.bottom) / 2),
                                                                static_cast<int16_t>(bar.left + 20)});
  auto hold = [] {
    for (int i = 0; i < 12; ++i) tb::ScriptWait(1);
  };
  int16_t down = tb::kMenuItemHeight / 2;
  for (int16_t i = 1; i < item; ++i) down = static_cast<int16_t>(down + (i == 3 || i == 5 ? tb::kMenuSeparatorHeight : tb::kMenuItemHeight));
  tb::ScriptMouseMove(press);
  tb::ScriptMouseDown();
  hold();
  tb::ScriptMouseMove(tb::Point{static_cast<int16_t>(press.v + down), static_cast<int16_t>(press.h + 30)});
  hold();
  tb::ScriptMouseUp();
  e2e::Pause(kLongPause);
}

void NoteViews(const std::string& key) {
  Finding(key + " count", CurViewCount());
  Finding(key + " selected", GetSelectedView());
  char name[256] = {};
  GetViewEntry(CurViewCount() - 1, nullptr, name, sizeof name);
  Finding(key + " last name", name);
}

void StoreTwiceThenDelete() {
  Then([] {
    if (!e2e::ScriptSubmenuChoice(kOptionsMenu, kPalettesItem, kPaletteMenu, kQuickViewsItem)) Finding("no palette item", "");
    Then([] {
      if (FindWin(14) == nullptr) return e2e::QuitByMenu();
      // The name dialog offers the default name: OK keeps it, a typed name replaces it, Cancel
      // stores nothing.
      tb::AnswerModal(kNameDlg, {tb::ClickItem(1)});
      ChoosePopupItem(1);
      e2e::AfterModal(kNameDlg, 0, [] {
        NoteViews("first store");
        tb::AnswerModal(kNameDlg, {tb::TypeIntoItem(4, "Kitchen"), tb::ClickItem(1)});
        ChoosePopupItem(1);
        e2e::AfterModal(kNameDlg, 1, [] {
          NoteViews("second store");
          tb::AnswerModal(kNameDlg, {tb::ClickItem(2)});
          ChoosePopupItem(1);
          e2e::AfterModal(kNameDlg, 2, [] {
          NoteViews("cancelled store");
          ChoosePopupItem(2);
          Then([] {
            NoteViews("delete");
            Finding("stored row ink", e2e::InkInWindow(FindWin(14), QuickViewsRowRect(2)));
            e2e::QuitByMenu();
          });
          });
        });
      });
    });
  });
}

// The plan window's views button: the control in its slot 3, beside the scroll bars.
tb::Point ViewsButtonPoint() {
  tb::WindowPtr plan = FindWin(20);
  tb::ControlHandle button = plan != nullptr ? GetWinControl(plan, kBarExtraSlot) : nullptr;
  if (button == nullptr) return tb::Point{-1, -1};
  const tb::Rect r = (*button)->contrlRect;
  return e2e::GlobalOf(plan, tb::Point{static_cast<int16_t>((r.top + r.bottom) / 2), static_cast<int16_t>((r.left + r.right) / 2)});
}

// A click on the views button opens the palette; a view stored from its pop-up; the palette hidden from
// the Palettes menu and the button shows it again.
void ViewsButtonShowsThePalette() {
  Then([] {
    Finding("palette before", FindWin(14) != nullptr ? 1 : 0);
    const tb::Point p = ViewsButtonPoint();
    if (p.h < 0) return e2e::QuitByMenu();
    e2e::ClickAt(p);
    e2e::Pause(kLongPause);
    Then([] {
      tb::WindowPtr w = FindWin(14);
      Finding("palette after click", w != nullptr && reinterpret_cast<tb::WindowPeek>(w)->visible ? 1 : 0);
      if (w == nullptr) return e2e::QuitByMenu();
      Finding("entries", CurViewCount());
      tb::AnswerModal(kNameDlg, {tb::TypeIntoItem(4, "Entrance"), tb::ClickItem(1)});
      ChoosePopupItem(1);
      e2e::AfterModal(kNameDlg, 0, [] {
        NoteViews("stored");
        if (!e2e::ScriptSubmenuChoice(kOptionsMenu, kPalettesItem, kPaletteMenu, kQuickViewsItem)) Finding("no palette item", "");
        Then([] {
          Finding("visible after menu", reinterpret_cast<tb::WindowPeek>(FindWin(14))->visible ? 1 : 0);
          e2e::ClickAt(ViewsButtonPoint());
          e2e::Pause(kLongPause);
          Then([] {
            Finding("visible after second click", reinterpret_cast<tb::WindowPeek>(FindWin(14))->visible ? 1 : 0);
            Finding("count after second click", CurViewCount());
            Finding("plan in front", CurWinKind());
            e2e::QuitByMenu();
          });
        });
      });
    });
  });
}

constexpr int16_t kStoryMenu = 138;
constexpr int16_t kStoriesItem = 3;
constexpr int16_t kNewStoryAlert = 838;
constexpr int16_t kStoryDlg = 1217;
constexpr int16_t kStoryDeleteItem = 16;
constexpr int16_t kDeleteStoryAlert = 1228;
constexpr const char* kPreviewPlan = "Previews Plan";

// The previews kept with the plan window and what the palette shows of the current one.
void NotePreviews(const std::string& key) {
  Finding(key + " previews", PreviewCount());
  tb::WindowPtr plan = FindWin(20);
  const int32_t index = FindPreview(plan, 0, PlanStoryInfo().current);
  PreviewValues v;
  tb::PicHandle pic = nullptr;
  if (index > 0 && GetPreview(index, &v, &pic)) {
    Finding(key + " preview story", v.story);
    Finding(key + " preview frame", std::to_string((**pic).picFrame.right - (**pic).picFrame.left) + "x" +
                                        std::to_string((**pic).picFrame.bottom - (**pic).picFrame.top));
    ReleasePreviewPicture(pic);
  }
  // The preview area inside its frame: the picture and the view rectangle drawn over it.
  tb::Rect inner = QuickViewsPreviewRect();
  tb::InsetRect(&inner, 2, 2);
  Finding(key + " preview ink", e2e::InkInWindow(FindWin(14), inner));
}

// Story 1 made by Go Up, a view stored and the story's preview made from the palette's pop-up, the
// plan saved; then story 0's preview made, the stored view deleted, and the saved plan opened again;
// then story 1 deleted in the story settings.
void PreviewSaveOpenDeleteStory() {
  Then([] {
    tb::AnswerModal(kNewStoryAlert, {tb::ClickItem(1)});
    if (!e2e::ScriptSubmenuChoice(kViewMenu, kStoriesItem, kStoryMenu, 2)) Finding("no go up item", "");
    e2e::AfterModal(kNewStoryAlert, 0, [] {
      Finding("story after go up", PlanStoryInfo().current);
      if (!e2e::ScriptSubmenuChoice(kOptionsMenu, kPalettesItem, kPaletteMenu, kQuickViewsItem)) Finding("no palette item", "");
      Then([] {
        if (FindWin(14) == nullptr) return e2e::QuitByMenu();
        NotePreviews("before");
        tb::AnswerModal(kNameDlg, {tb::ClickItem(1)});
        ChoosePopupItem(1);
        e2e::AfterModal(kNameDlg, 0, [] {
          NoteViews("stored");
          ChoosePopupItem(4);
          Then([] {
            NotePreviews("made");
            e2e::SavePlanAs(kPreviewPlan, [] {
              if (!e2e::ScriptSubmenuChoice(kViewMenu, kStoriesItem, kStoryMenu, 3)) Finding("no go down item", "");
              Then([] {
                ChoosePopupItem(4);
                Then([] {
                  NotePreviews("second");
                  e2e::ClickAt(RowPoint(2));
                  e2e::Pause(kLongPause);
                  Then([] {
                    ChoosePopupItem(2);
                    Then([] {
                      NoteViews("unsaved delete");
                      e2e::OpenPlanFile(std::string(kPreviewPlan) + ".mvp", [] {
                        Finding("story after open", PlanStoryInfo().current);
                        NoteViews("opened");
                        NotePreviews("opened");
                        // Story settings: the current story (1) deleted.
                        tb::AnswerModal(kStoryDlg, {tb::ClickItem(kStoryDeleteItem), tb::ClickItem(1)});
                        // The question whether the story's elements may go: OK.
                        tb::AnswerModal(kDeleteStoryAlert, {tb::ClickItem(1)});
                        if (!e2e::ScriptSubmenuChoice(kViewMenu, kStoriesItem, kStoryMenu, 1)) Finding("no settings item", "");
                        e2e::AfterModal(kDeleteStoryAlert, 0, [] {
                          Then([] {
                            Finding("last story after delete", PlanStoryInfo().last);
                            Finding("deleted previews", PreviewCount());
                            e2e::QuitByMenu();
                          });
                        });
                      });
                    });
                  });
                });
              });
            });
          });
        });
      });
    });
  });
}

// The palette's state at start: made, visible (the plan window in front suits it) and the Palettes
// menu's item text for it.
void NotePaletteAtStart(const std::string& key) {
  tb::WindowPtr w = FindWin(14);
  Finding(key + " made", w != nullptr ? 1 : 0);
  Finding(key + " visible", w != nullptr && reinterpret_cast<tb::WindowPeek>(w)->visible ? 1 : 0);
  char text[256] = {};
  tb::getmenuitemtext(FindMenuById(kPaletteMenu), kQuickViewsItem, text);
  Finding(key + " item", text);
}

// Options > Palettes > QuickViews toggles the palette; the program quits with it as it then is.
void ToggleThePaletteAndQuit() {
  Then([] {
    NotePaletteAtStart("start");
    if (!e2e::ScriptSubmenuChoice(kOptionsMenu, kPalettesItem, kPaletteMenu, kQuickViewsItem)) Finding("no palette item", "");
    Then([] {
      tb::WindowPtr w = FindWin(14);
      Finding("visible after toggle", w != nullptr && reinterpret_cast<tb::WindowPeek>(w)->visible ? 1 : 0);
      e2e::QuitByMenu();
    });
  });
}

// Layout 1 (the preview only) chosen in the palette options; the palette opened, a view stored, then
// the views chosen from the pop-up, where they follow the commands from item 6 on.
void PreviewOnlyLayoutListsTheViewsInThePopup() {
  tb::AnswerModal(kPaletteOptionsDlg, {tb::ClickItem(kPalViewsPreview), tb::ClickItem(1)});
  if (!e2e::ScriptSubmenuChoice(kOptionsMenu, kPalettesItem, kPaletteMenu, 1)) Finding("no options item", "");
  e2e::AfterModal(kPaletteOptionsDlg, 0, [] {
    Finding("layout", GetPaletteSettings().viewsB);
    if (!e2e::ScriptSubmenuChoice(kOptionsMenu, kPalettesItem, kPaletteMenu, kQuickViewsItem)) Finding("no palette item", "");
    Then([] {
      if (FindWin(14) == nullptr) return e2e::QuitByMenu();
      tb::AnswerModal(kNameDlg, {tb::ClickItem(1)});
      ChoosePopupItem(1);
      e2e::AfterModal(kNameDlg, 0, [] {
        NoteViews("stored");
        ChoosePopupItem(6 + 1);  // the base view: shown, then the current view selected
        Then([] {
          NoteViews("base chosen");
          ChoosePopupItem(6 + 2);  // the stored view
          Then([] {
            NoteViews("stored chosen");
            e2e::QuitByMenu();
          });
        });
      });
    });
  });
}

class QuickViewsProgram : public e2e::ProgramTest {};

TEST_F(QuickViewsProgram, InThePreviewOnlyLayoutThePopupListsTheViewsFromItemSix) {
  const e2e::RunResult r = Run(PreviewOnlyLayoutListsTheViewsInThePopup);
  EXPECT_TRUE(r.exited && r.exitStatus == 0) << r.Describe();
  ASSERT_EQ(r.Int("layout"), 1) << r.Describe();
  ASSERT_EQ(r.Int("stored count"), 3) << r.Describe();
  EXPECT_EQ(r.Int("stored selected"), 2) << r.Describe();
  EXPECT_EQ(r.Int("base chosen selected"), 0) << "entry 1 shows the base view, then the current view is selected\n"
                                              << r.Describe();
  EXPECT_EQ(r.Int("stored chosen selected"), 2) << r.Describe();
  EXPECT_EQ(r.Int("stored chosen count"), 3) << r.Describe();
}

TEST_F(QuickViewsProgram, APaletteLeftOpenAtQuitComesBackAtTheNextStartAndAHiddenOneDoesNot) {
  // A first start has no palette: it is opened from the menu and left open.
  const e2e::RunResult first = Run(ToggleThePaletteAndQuit);
  ASSERT_TRUE(first.exited && first.exitStatus == 0) << first.Describe();
  EXPECT_EQ(first.Int("start made"), 0) << first.Describe();
  ASSERT_EQ(first.Int("visible after toggle"), 1) << first.Describe();
  // The next start opens it with the plan window; the menu offers to hide it. Hidden, then quit.
  e2e::RunOptions again;
  again.home = first.home;
  const e2e::RunResult second = Run(ToggleThePaletteAndQuit, again);
  ASSERT_TRUE(second.exited && second.exitStatus == 0) << second.Describe();
  EXPECT_EQ(second.Int("start made"), 1) << second.Describe();
  EXPECT_EQ(second.Int("start visible"), 1) << second.Describe();
  EXPECT_NE(second.Get("start item"), first.Get("start item")) << "the item says hide, not show\n" << second.Describe();
  EXPECT_EQ(second.Int("visible after toggle"), 0) << "the menu item hides it\n" << second.Describe();
  // Hidden at quit: not there at the start after.
  const e2e::RunResult third = Run(ToggleThePaletteAndQuit, again);
  ASSERT_TRUE(third.exited && third.exitStatus == 0) << third.Describe();
  EXPECT_EQ(third.Int("start visible"), 0) << third.Describe();
  EXPECT_EQ(third.Get("start item"), first.Get("start item")) << third.Describe();
}

TEST_F(QuickViewsProgram, PaletteMenuOpensThePaletteAndItsRowsSelectAndShowViews) {
  const e2e::RunResult r = Run(OpenPaletteAndClickRows);
  EXPECT_TRUE(r.exited && r.exitStatus == 0) << r.Describe();
  EXPECT_FALSE(r.Has("no palette item")) << r.Describe();
  EXPECT_EQ(r.Int("palette before"), 0) << r.Describe();
  ASSERT_EQ(r.Int("palette open"), 1) << r.Describe();
  EXPECT_EQ(r.Int("palette visible"), 1) << r.Describe();
  EXPECT_EQ(r.Int("entries"), 2) << r.Describe();
  EXPECT_GT(r.Int("rows ink"), 0) << r.Describe();
  EXPECT_EQ(r.Int("current is base after zoom"), 0) << r.Describe();
  EXPECT_EQ(r.Int("selected after click"), 1) << r.Describe();
  EXPECT_EQ(r.Int("selected after double click"), 0) << r.Describe();
  EXPECT_EQ(r.Int("current is base after double click"), 1) << r.Describe();
  EXPECT_EQ(r.Int("plan in front"), 20) << r.Describe();
}

TEST_F(QuickViewsProgram, PopupStoresViewsUnderNumberedNamesAndDeletesTheSelectedOne) {
  const e2e::RunResult r = Run(StoreTwiceThenDelete);
  EXPECT_TRUE(r.exited && r.exitStatus == 0) << r.Describe();
  EXPECT_EQ(r.Int("first store count"), 3) << r.Describe();
  EXPECT_EQ(r.Int("first store selected"), 2) << r.Describe();
  EXPECT_EQ(r.Get("first store last name"), "#0 View") << r.Describe();
  EXPECT_EQ(r.Int("second store count"), 4) << r.Describe();
  EXPECT_EQ(r.Int("second store selected"), 3) << r.Describe();
  EXPECT_EQ(r.Get("second store last name"), "Kitchen") << r.Describe();
  EXPECT_EQ(r.Int("cancelled store count"), 4) << "Cancel in the name dialog stores nothing\n" << r.Describe();
  // Deleting the selected view selects the current view.
  EXPECT_EQ(r.Int("delete count"), 3) << r.Describe();
  EXPECT_EQ(r.Int("delete selected"), 0) << r.Describe();
  EXPECT_EQ(r.Get("delete last name"), "#0 View") << r.Describe();
  EXPECT_GT(r.Int("stored row ink"), 0) << r.Describe();
}

TEST_F(QuickViewsProgram, ThePlanWindowsViewsButtonShowsThePalette) {
  const e2e::RunResult r = Run(ViewsButtonShowsThePalette);
  EXPECT_TRUE(r.exited && r.exitStatus == 0) << r.Describe();
  EXPECT_EQ(r.Int("palette before"), 0) << r.Describe();
  ASSERT_EQ(r.Int("palette after click"), 1) << r.Describe();
  EXPECT_EQ(r.Int("entries"), 2) << "the current and the base view\n" << r.Describe();
  EXPECT_EQ(r.Int("stored count"), 3) << r.Describe();
  EXPECT_EQ(r.Get("stored last name"), "Entrance") << r.Describe();
  EXPECT_FALSE(r.Has("no palette item")) << r.Describe();
  EXPECT_EQ(r.Int("visible after menu"), 0) << "the Palettes menu item hides the shown palette\n" << r.Describe();
  EXPECT_EQ(r.Int("visible after second click"), 1) << r.Describe();
  EXPECT_EQ(r.Int("count after second click"), 3) << r.Describe();
  EXPECT_EQ(r.Int("plan in front"), 20) << r.Describe();
}

TEST_F(QuickViewsProgram, StoredViewsAndPreviewsGoWithThePlanFileAndPreviewsWithTheirStory) {
  const e2e::RunResult r = Run(PreviewSaveOpenDeleteStory);
  EXPECT_TRUE(r.exited && r.exitStatus == 0) << r.Describe();
  EXPECT_EQ(r.Int("story after go up"), 1) << r.Describe();
  EXPECT_EQ(r.Int("before previews"), 0) << r.Describe();
  EXPECT_EQ(r.Int("before preview ink"), 0) << "an empty preview area before any preview\n" << r.Describe();
  // Pop-up item 4 makes the plan window's preview of story 1, shown in the palette.
  EXPECT_EQ(r.Int("made previews"), 1) << r.Describe();
  EXPECT_EQ(r.Int("made preview story"), 1) << r.Describe();
  EXPECT_GT(r.Int("made preview ink"), 0) << r.Describe();
  EXPECT_EQ(r.Int("second previews"), 2) << "story 0 gets its own preview\n" << r.Describe();
  // The stored view is saved with the plan: deleted after the save, it comes back with the file.
  EXPECT_EQ(r.Int("stored count"), 3) << r.Describe();
  EXPECT_EQ(r.Int("unsaved delete count"), 2) << r.Describe();
  EXPECT_EQ(r.Int("opened count"), 3) << r.Describe();
  EXPECT_EQ(r.Get("opened last name"), "#0 View") << r.Describe();
  // The saved plan brings back the one preview it was saved with, and no other.
  EXPECT_EQ(r.Int("story after open"), 1) << r.Describe();
  EXPECT_EQ(r.Int("opened previews"), 1) << r.Describe();
  EXPECT_EQ(r.Int("opened preview story"), 1) << r.Describe();
  EXPECT_EQ(r.Get("opened preview frame"), r.Get("made preview frame")) << r.Describe();
  EXPECT_GT(r.Int("opened preview ink"), 0) << r.Describe();
  // Deleting story 1 takes its preview.
  EXPECT_EQ(r.Int("last story after delete"), 0) << r.Describe();
  EXPECT_EQ(r.Int("deleted previews"), 0) << r.Describe();
}

}  // namespace

}  // namespace quick_views_program_test
