#include "planfile/plan_new.h"

#include "plandraw/window_redraw.h"
#include "database/element_tables.h"
#include "database/record_heap.h"
#include "database/record_store.h"
#include "database/stories.h"
#include "database/window_services.h"
#include "dimensions/dim_texts.h"
#include "planfile/archive_lib_hooks.h"
#include "planfile/doc_settings.h"
#include "planfile/plan_services.h"
#include "planfile/project_receive.h"
#include "planfile/settings_sects.h"
#include "shell/story_menu_items.h"
#include "platform/toolbox/memory.h"
#include "shell/run_settings.h"
#include "settings/work_prefs.h"
#include "base/number_texts.h"
#include "tools/tool_defaults.h"
#include "windows/doc_titles.h"
#include "windows/open_windows.h"
#include "windows/view_contexts.h"
#include "windows/window_activate.h"
#include "windows/window_create.h"
#include "windows/window_list.h"
#include "windows/window_records.h"
#include "windows/window_updates.h"

namespace {
void (*gNewPlanDefaults)() = nullptr;
}  // namespace

void SetNewPlanDefaultsHook(void (*hook)()) { gNewPlanDefaults = hook; }

tb::WindowPtr BringPlanWin() {
  tb::WindowPtr plan = FindWin(kFloorPlanKind);
  if (plan == nullptr) plan = OpenWinOfKind(nullptr, nullptr, kFloorPlanKind, nullptr);
  if (plan == nullptr) return nullptr;
  // The plan window comes in front (in the window list too, which the layers are sorted by) and
  // becomes the context window before anything reads into or replaces the plan's database: while
  // another window (the 3D window) holds the database reference, the plan's stored context is not
  // refreshed from the live globals, so a plan read then would live only in the globals and the
  // stale stored context would be loaded over it at the next switch.
  tb::ShowWindow(plan);
  ActivateWin(plan, false);
  if (tb::WindowPtr ctx = DbWinRef(); ctx != plan) {
    // The activation was put off (point input runs) or the program is in the background.
    if (ctx != nullptr && GetWinListIndex(ctx) >= 0) StoreWinContext(ctx);
    LoadWinContext(plan, true);
  }
  SetCurWin(plan);
  tb::SelectWindow(plan);
  if (!AreWinsOrdered()) SortWinLayers();
  // The palettes that a closed plan hid show again with the plan (those the user keeps shown).
  ShowPalettesForKind(CurWinKind());
  return plan;
}

void NewPlanDoc(bool withDefaults) {
  // Closing asks to save changed documents; a window kept open keeps the plan as it is.
  if (withDefaults && !CloseAllWins(1)) return;
  tb::WindowPtr plan = BringPlanWin();
  if (plan == nullptr) return;

  // What a member's copy marks on its attributes and layers does not pass into a new plan.
  if (GetProjectShareHooks().beforeCopySave != nullptr) GetProjectShareHooks().beforeCopySave();
  ClearPlanDoc();
  // The elements of the previous plan go: empty tables, an empty record heap and one story.
  DisposeElemTables();
  if (!NewElemTables()) return;
  InitMemoHeap();
  // The previous plan's evaluated part data go with its elements.
  if (GetArchiveLibHooks().resetEvaluatedData != nullptr) GetArchiveLibHooks().resetEvaluatedData();
  StoryInfo& stories = CurStoryInfo();
  if (stories.entries != nullptr) tb::DisposeHandle(stories.entries);
  stories = StoryInfo{};
  stories.entries = tb::NewHandleClear(2 * kStoryEntrySize);
  StoryEntry ground{};
  ground.key = 1;
  StoryEntry end{};
  end.key = kNoStory;
  if (stories.entries == nullptr || !PutStoryEntry(stories, 0, ground) || !PutStoryEntry(stories, 1, end)) return;
  stories.lastKey = 1;
  SetUnIdCounter(1);
  // The new plan's camera path, the current camera set.
  NewCamSet(0);
  // No element names a part yet: parts placed from now on are parts of the loaded library.
  SetPlanLibPartList(nullptr, nullptr);
  SetPlanPartsBound(true);
  BuildStoryMenu();

  if (withDefaults) {
    ResetSettingSects();
    // The exchange dialogs start from their defaults with each new plan.
    if (gNewPlanDefaults != nullptr) gNewPlanDefaults();
    // The tools start from the factory set, but the working units and the dimension standard stay
    // the ones the preferences hold: a new plan works in the units the user chose.
    const UnitPrefs units = GetWorkingUnits();
    const int16_t dimStandard = WorkPrefs().currentDimStd;
    InitToolDefaults(ImperialWorkUnits() ? 129 : 128);
    SetWorkingUnits(units);
    WorkPrefs().currentDimStd = dimStandard;
    UseDimStandardAttr(dimStandard);
    ResetDocDefaults(1);
    ApplyDocSettings(plan);
  }

  UpdWinDocSpec(plan, true);
  SetWinDocTitle(plan, nullptr, nullptr);
  SetDocChanged(plan, false);
  UpdDocTitles(plan);
  UpdPlanWindow();
  // The default materials and room categories may name textures and stamps the library lacks.
  if (withDefaults && GetArchiveLibHooks().checkMissingItems != nullptr) {
    GetArchiveLibHooks().checkMissingItems(true, true);
  }
}
