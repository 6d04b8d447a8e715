/*
 * Forwards add-on requests to the dialog, font menu and model building routines. The two model
 * entries work as a pair on one environment entry: the build fills it from the floor plan window,
 * and the end call releases it and reselects the environment model. A build that is broken off
 * does this release itself.
 */
#include "addons/service_entries.h"

#include "M/model_facades.h"
#include "dialogs/dialog_utils.h"
#include "dialogs/font_menus.h"
#include "primitives/model_build_driver.h"
#include "primitives/model_prims.h"
#include "scripthost/model_build.h"
#include "database/shell_services.h"
#include "windows/section_windows.h"
#include "windows/window_list.h"
#include "windows/window_records.h"
#include "database/window_services.h"
#include "windows/progress_win.h"
#include "shell/main_loop.h"

namespace {

constexpr int16_t kFlagFilteredLayerList = 8;
constexpr int16_t kUserBreakCode = -2222;
constexpr int16_t kRefusedCode = -1111;

}  // namespace

void SvcLayerListInDlg(tb::GrafPtr dialog, int16_t item, int16_t selLayer, void** list) {
  NewLayerListInDlg(dialog, item, kFlagFilteredLayerList, selLayer, list, 0);
}

void SvcFontPopup(tb::MenuHandle menu, int16_t font, int16_t* item) {
  // The result goes through a local variable, so a caller may pass a null item.
  int16_t selected = 0;
  SetupFontPopup(0, font, menu, &selected, nullptr);
  if (item != nullptr) *item = selected;
}

int16_t SvcFontMenuToId(int16_t item) { return FontMenuToId(item); }

int16_t SvcBuildPlanModel(int16_t option) {
  WinRef plan = FindWin(kFloorPlanWinKind);
  if (plan == nullptr) return kRefusedCode;
  ActivateWin(plan, true);
  // Converting into a model entry that could not be selected would fill whatever model is current.
  if (SelectModelEntry(kAddOnModelEntry, true) != 0) return kRefusedCode;
  BuildPlanWinModelPrims(plan, option);
  // Either sign of a break is enough, because a partly converted model must not be reported as
  // built.
  if (IsUserBreak() || GetPrimBuildStats().interrupted) {
    DisposeSectionModel(kAddOnModelEntry);
    ReselectEnvModel();
    return kUserBreakCode;
  }
  EndModelBuild(true, true);
  return 0;
}

int16_t SvcEndPlanModel() {
  StopProgress();
  DisposeSectionModel(kAddOnModelEntry);
  ReselectEnvModel();
  ClearModelForBuild();
  return 0;
}
