// The Stories menu (138), the layer combinations of menu 140 and opening a shared project.
//
// The Stories menu lists the floor plan's stories from the highest down after its four commands and
// a separator: the item of story s is last - s + 6, the current story's item checked. The story list
// comes from a plan file: every loop over it is bounded by the story table (StoryInfo's first and
// last, checked against its entries handle) and names are copied bounded.
#include <cstddef>
#include <cstdio>
#include <cstring>

#include "attributes/attr_store.h"
#include "base/core_hooks.h"
#include "base/layer_states.h"
#include "base/memory_blocks.h"
#include "base/story_lookups.h"
#include "base/string_lists.h"
#include "database/change_notify.h"
#include "database/stories.h"
#include "dialogs/alerts.h"
#include "dialogs/dialog_utils.h"
#include "dialogs/story_dialog.h"
#include "edit/crit_palette.h"
#include "edit/story_settings.h"
#include "plandraw/plan_redraw.h"
#include "plandraw/selection_marks.h"
#include "planfile/plan_new.h"
#include "planfile/story_copy.h"
#include "platform/toolbox/menus.h"
#include "shared/cohortix_info.h"
#include "shared/project_log.h"
#include "shared/project_session.h"
#include "shared/project_setup.h"
#include "shared/share_services.h"
#include "shell/menu_dispatch.h"
#include "shell/app/commands/menu_commands.h"
#include "shell/story_menu_items.h"
#include "windows/activate_seams.h"
#include "windows/control_box.h"
#include "windows/doc_titles.h"
#include "windows/elem_list_palette.h"
#include "windows/palettes.h"
#include "windows/toolbox_pal.h"
#include "windows/window_activate.h"
#include "windows/window_list.h"
#include "windows/window_updates.h"

namespace {

constexpr int16_t kEndAlert = 838;
constexpr int16_t kGoToPromptItem = 8;
constexpr int16_t kFloorPlan = 20;
constexpr int16_t kSection = 22;
constexpr int16_t kRedrawView = 6;

// The plan's stories in a state the menu can list: the story table matches its entries.
bool StoriesSound() {
  const StoryInfo& info = PlanStoryInfo();
  return info.first <= info.last && IsStoryListSound(info);
}

void RedrawPalettes(bool storyLabel) {
  RedrawToolBoxItem();
  if (storyLabel) UpdControlBox();
  UpdElemListPalette();
}

// Story settings through the story settings command: mode 0 the dialog, 1 a new story above the
// current one, -1 one below.
void StorySettings(int16_t mode) {
  DeleteStoryItems();
  StorySettingsCmd(mode);
  BuildStoryMenu();
  RedrawPalettes(mode == 0);
  // The current story or its level may have changed.
  UpdSelCritPalette();
}

// Going past the top or the bottom story offers a new story, unless the shared project's palette is
// open or the plan is a shared project's that may be changed.
void OfferNewStory(int16_t mode) {
  if (FindPaletteWin(kSharedProjectPalette) != nullptr) return;
  if (ShareMode() != 0 && !IsShareReadOnly()) return;
  if (NoteAlertId(kEndAlert) != 2) StorySettings(mode);
}

}  // namespace

void SelectStory(int16_t oldStory, int16_t newStory, bool redraw) {
  StoryInfo& info = PlanStoryInfo();
  if (newStory < info.first || newStory > info.last) return;
  if (tb::MenuHandle menu = tb::GetMenuHandle(kStoryMenuId); menu != nullptr) {
    tb::CheckItem(menu, StoryMenuItem(oldStory), tb::kFalse);
    tb::CheckItem(menu, StoryMenuItem(newStory), tb::kTrue);
  }
  ClearSelMarks();
  info.current = newStory;
  StoryEntry e{};
  SetPlanWinTitle(GetStoryEntry(info, newStory, &e) ? e.key : newStory);
  // The criteria palette names the current story and shows the elevation above it.
  UpdSelCritPalette();
  if (!redraw) return;
  tb::WindowPtr plan = FindWin(kFloorPlan);
  if (plan == nullptr) return;
  if (reinterpret_cast<tb::WindowPtr>(CurWin()) != plan) ActivateWin(plan, false);
  RedrawWindow(kRedrawView, plan);
}

void DoStoryMenu(int16_t item) {
  if (FrontWinKind() != kFloorPlan || !StoriesSound()) return;
  const StoryInfo& info = PlanStoryInfo();
  if (item == 4 && info.last <= info.first) item = 1;
  if (item == 1) return StorySettings(0);
  int16_t target = info.current;
  switch (item) {
    case 2:
      if (info.current >= info.last) return OfferNewStory(1);
      target = static_cast<int16_t>(info.current + 1);
      break;
    case 3:
      if (info.current <= info.first) return OfferNewStory(-1);
      target = static_cast<int16_t>(info.current - 1);
      break;
    case 4: {
      char word[256] = "", prompt[300];
      GetIndStr(word, kStoryTextList, kGoToPromptItem);
      const int16_t low = StoryDispNum(info.first), high = StoryDispNum(info.last);
      std::snprintf(prompt, sizeof prompt, "%s [%d...%d]", word, low, high);
      int16_t shown = StoryDispNum(info.current);
      if (!AskNumberDlg(&shown, low, high, 0, prompt)) return;
      target = StoryFromDispNum(shown);
      break;
    }
    default:
      if (item < kFirstStoryItem) return;
      target = static_cast<int16_t>(info.last - item + kFirstStoryItem);
      if (target < info.first) return;
      break;
  }
  if (target != info.current) SelectStory(info.current, target, true);
  RedrawPalettes(true);
}

void ApplyLayerCombItem(int16_t item) {
  if (item == LayerComboMenuItem()) return;
  tb::MenuHandle menu = LayerComboMenu();
  if (menu == nullptr || item < 1 || item > tb::CountMItems(menu)) return;
  unsigned char ptext[256];
  tb::GetMenuItemText(menu, item, ptext);
  // Attribute names hold at most 31 characters; a longer item text names no combination.
  if (ptext[0] > 31) return;
  char name[32] = "";
  const size_t n = ptext[0];
  std::memcpy(name, ptext + 1, n);
  name[n] = 0;
  int16_t index = 0;
  if (FindAttrByName(kAttrLayerComb, name, &index) != 0) return;
  tb::Ptr copy = nullptr;
  if (GetAttr(kAttrLayerComb, index, &copy) != 0 || copy == nullptr) return;
  RestoreLayerStates(reinterpret_cast<const LayerStates*>(copy));
  DisposeBlock(copy);
  SetCurLayerComb(index);
  RebuildLayerComboMenu();
  UpdControlBox();
  const CoreHooks& hooks = GetCoreHooks();
  hooks.markWinsRebuild(true, false, true);
  hooks.resetPlanViewFlags();
  const int16_t front = FrontWinKind();
  if (front == kFloorPlan || front == kSection) hooks.redrawCurWin();
  UpdateFlags().model3D = 1;
  hooks.markDocChanged();
  hooks.stampDocModDate(front == kFloorPlan);
  hooks.stopChangeLog();
}

int16_t OpenSharedProjectCmd(int16_t option) {
  (void)option;
  const int16_t result = OpenSharedProject(nullptr);
  // A plan that is no project plan was read into the window: a new empty plan takes its place.
  if (result == kOpenProjectNotProject) NewPlanDoc(false);
  return result;
}

namespace {

// A send or receive that failed past the merge leaves a copy that cannot be trusted.
void AfterNewReserve(int16_t result) {
  if (result >= 0) return;
  ResetCohortixInfo(1);
  ResetShareState();
  NewPlanDoc(false);
}

}  // namespace

void DoSharedProjectMenu(int16_t item) {
  const CohortixInfo& info = Cohortix();
  switch (item) {
    case 1: OpenSharedProjectCmd(0); break;
    case 2: AfterNewReserve(DoNewReserve(true, false, false)); break;
    // Chosen with Option held, the receive shows the whole plan instead of the member's own view.
    case 3: AfterNewReserve(DoNewReserve(false, false, OptionVariant() != 0)); break;
    case 4:
      if (info.shareMode == kShareMemberCopy || info.shareMode == kShareViewing) SignOutCommand(false);
      break;
    case 6:
      if (info.shareMode == kShareNone) NewSharedProject();
      else if (info.curMemberIndex == 0) AdministerMembers();
      else ShowMemberList();
      break;
    case 8: PartialCopyCmd(); break;
    case 10: ShowReportCommand(); break;
    case 11: AddReportRemark(); break;
    // Items 5 and 9 are separators; item 7 heads the Members submenu, whose items come to
    // DoMembersMenu.
    default: break;
  }
}

void InstallStoryDialogs() {
  // The dialog writes the records the command reads: one layout.
  static_assert(sizeof(StoryEdit) == sizeof(StoryOp) && offsetof(StoryEdit, kind) == offsetof(StoryOp, code) &&
                offsetof(StoryEdit, story) == offsetof(StoryOp, story) &&
                offsetof(StoryEdit, data) == offsetof(StoryOp, data) &&
                sizeof(StoryEdit{}.data) == sizeof(StoryOp{}.data));
  static_assert(int{kStoryEditRename} == int{kStoryOpRename} && int{kStoryEditClear} == int{kStoryOpClear} &&
                int{kStoryEditInsertAbove} == int{kStoryOpInsertAbove} && int{kStoryEditPaste} == int{kStoryOpCopy});
  StorySettingsProcs procs = GetStorySettingsProcs();
  procs.runStoryDialog = DoStorySettingsDlg;
  // The short form inserts one story above (1) or below (-1) the current one.
  procs.runStoryDialogFor = [](int16_t direction, tb::Handle ops, int16_t* current) {
    return InsertStoryNow(direction, ops, current);
  };
  if (procs.redrawWindow == nullptr) {
    procs.redrawWindow = [](int16_t mode) {
      if (tb::WindowPtr plan = FindWin(kFloorPlan); plan != nullptr) RedrawWindow(mode, plan);
    };
  }
  // Paste of a story's elements onto another story: the kinds chosen in the dialog.
  procs.copyPlan = [](int16_t toStory, int16_t fromStory, const void* settings) {
    TypeSet kinds{};
    std::memcpy(&kinds, settings, sizeof kinds);
    return CopyPlan(toStory, fromStory, kinds);
  };
  if (procs.noteAlertStr == nullptr) procs.noteAlertStr = [](int16_t strId) { NoteAlertStr(strId, 0, true); };
  if (procs.resetDocTitle == nullptr) {
    procs.resetDocTitle = [] {
      StoryEntry e{};
      const StoryInfo& info = PlanStoryInfo();
      if (GetStoryEntry(info, info.current, &e)) SetPlanWinTitle(e.key);
    };
  }
  SetStorySettingsProcs(procs);
}
