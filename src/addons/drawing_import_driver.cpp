/*
 * Opens a drawing file as a new plan, with an import add-on doing the reading.
 * ImportDrawingToNewPlan sets up the output level, the 2D context and the import services, then
 * publishes its local Run through gRun and calls the add-on. OpenImportPlan, called back during
 * that call, finds the Run there, replaces the open windows with a new plan and records that in
 * planOpened. Afterwards the set-up is undone in reverse order, and planOpened decides whether
 * there is a window to finish.
 */
#include "addons/drawing_import_driver.h"

#include <algorithm>
#include <cstring>
#include <iterator>
#include <string>

#include "addons/addon_manager.h"
#include "addons/exchange_calls.h"
#include "base/cursors.h"
#include "base/file_layer.h"
#include "database/element_tables.h"
#include "dialogs/alerts.h"
#include "dialogs/error_alerts.h"
#include "library/drawing_import.h"
#include "library/out2d_collector.h"
#include "planfile/plan_new.h"
#include "platform/emulation/work_block.h"
#include "platform/toolbox/windows.h"
#include "scripthost/output_levels.h"
#include "shell/story_menu_items.h"
#include "windows/doc_titles.h"
#include "windows/window_close.h"
#include "windows/window_list.h"
#include "windows/window_records.h"
#include "windows/window_updates.h"
#include "windows/zoom_history.h"

namespace drawing_import_driver {
namespace {

constexpr int16_t kFailed = -1111;
constexpr int16_t kCancelled = -2222;
constexpr int16_t kReadPermission = 1;
constexpr int16_t kImportFolderKind = 3;
constexpr int16_t kHiddenElemsNote = 705;
constexpr WinKind kPlanWinKind = 20;

struct Run {
  char fileName[32] = {};
  bool planOpened = false;
};
// Points to a local of ImportDrawingToNewPlan, so it is set only around the add-on's call; not
// null also means that a second import is refused.
Run* gRun = nullptr;

// Whether the plan holds any live element of the kinds a drawing brings.
bool PlanHoldsElements() {
  for (ElemTypeCode type : {kLineType, kArcType, kCircType, kWordType, kSymbType, kHatchType, kHotType}) {
    const int32_t n = GetElemCount(type, nullptr, false);
    for (int32_t i = 1; i <= n; ++i) {
      const ElemHead* h = GetElemRec(type, i);
      if (h != nullptr && h->state > 0) return true;
    }
  }
  return false;
}

}  // namespace
}  // namespace drawing_import_driver

int16_t OpenImportPlan() {
  drawing_import_driver::Run* run = drawing_import_driver::gRun;
  if (run == nullptr) return drawing_import_driver::kFailed;
  // Nothing has been made yet at this point, so a refusal leaves planOpened false and the caller
  // finishes no window.
  if (!CloseAllWins(1)) return drawing_import_driver::kCancelled;
  NewPlanDoc(true);
  // The plan is named by the file, its title the name without its extension.
  std::string title = run->fileName;
  const size_t dot = title.find_last_of('.');
  // Only the last extension goes: "house.v2.dxf" gives "house.v2", while ".dxf" with its dot at 0
  // stays whole.
  if (dot != std::string::npos && dot > 0) title.resize(dot);
  SetWinDocTitle(FindWin(drawing_import_driver::kPlanWinKind), run->fileName, title.c_str());
  run->planOpened = true;
  return 0;
}

bool ImportDrawingToNewPlan(int16_t fileRef, int16_t addOnCode, int16_t* result) {
  // Set beforehand, so the early returns below report a failure too.
  if (result != nullptr) *result = drawing_import_driver::kFailed;
  if (drawing_import_driver::gRun != nullptr) return false;
  SpinBusyCursor();
  drawing_import_driver::Run run;
  GetFileRefName(fileRef, run.fileName);
  run.fileName[31] = 0;
  int16_t err = PushQZLOutputLevel(kQZLImportOutputMode);
  if (err != 0) return false;
  err = PushOut2DContext(false, true, addOnCode, run.fileName, drawing_import_driver::kImportFolderKind);
  if (err == 0) err = BeginDrawingImport();
  if (err == 0) {
    drawing_import_driver::gRun = &run;
    if (emu::NewPlatformWorkBlock()) {
      err = OpenFileRef(fileRef, drawing_import_driver::kReadPermission);
      if (err == 0) {
        err = CallAddOnByType(addOnCode, fileRef, kExchOpen);
        CloseFileRef(fileRef);
      }
      emu::DisposePlatformWorkBlock();
    } else {
      // Without a work block the add-on is not called, but the run still passes through the same
      // unwinding below.
      err = -108;
    }
    if (err == 0) {
      ApplyImportGrid();
      StoreImportViews();
    }
    // Cleared before run goes out of scope, or OpenImportPlan would write through a dangling
    // pointer.
    drawing_import_driver::gRun = nullptr;
  }
  EndDrawingImport();
  if (Out2DDepth() > 0) PopOut2DContext();
  PopQZLOutputLevel();
  // Depends on planOpened and not on err: a plan opened before a later failure stays open, and its
  // window, menu and zoom still need finishing.
  if (run.planOpened) {
    if (err == 0) MarkDocChanged();
    if (drawing_import_driver::PlanHoldsElements()) SetWinChanged(FindWin(drawing_import_driver::kPlanWinKind), true);
    BuildStoryMenu();
    ZoomToFitIfNeeded(true, true);
    if (AnyElemOnHiddenLayer()) NoteAlertStr(drawing_import_driver::kHiddenElemsNote, 0, false);
  }
  // The add-on reports a file it cannot read itself; a cancel needs no report.
  constexpr int16_t kReportedByAddOn[] = {-5060, -5061, -2222};
  // A failure the add-on log told in its stop alert is not told twice.
  if (err != 0 && !AddOnLogToldFailure() &&
      std::find(std::begin(kReportedByAddOn), std::end(kReportedByAddOn), err) == std::end(kReportedByAddOn))
    ErrorAlertFile(709, 3, err, run.fileName);
  if (result != nullptr) *result = err;
  return run.planOpened;
}
