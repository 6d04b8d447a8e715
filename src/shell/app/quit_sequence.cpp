#include "shell/app/quit_sequence.h"

#include "dialogs/dialog_bracket.h"
#include "output/digitizer.h"
#include "output/font_registry.h"
#include "edit/select_criteria.h"
#include "windows/crit_win.h"
#include "base/file_layer.h"
#include "database/db_temp_files.h"
#include "database/shell_services.h"
#include "M/engine_start.h"
#include "geom/poly_ops.h"
#include "library/eval_cache.h"
#include "library/room_sym2d.h"
#include "output/plot_run.h"
#include "plandraw/selection_marks.h"
#include "platform/toolbox/files.h"
#include "render/movie_writers.h"
#include "render/jpeg_files.h"
#include "platform/toolbox/memory.h"
#include "platform/toolbox/resources.h"
#include "platform/win32/win_help.h"
#include "shell/app/app_main.h"
#include "shell/app/prefs_file.h"
#include "shell/dde_link.h"
#include "shell/scratch_prefs.h"
#include "shell/temp_folder.h"
#include "windows/activate_seams.h"
#include "windows/open_windows.h"
#include "windows/palettes.h"
#include "windows/window_menu.h"
#include "M/store/env_record.h"
#include "views3d/cam_path.h"

namespace {

// Removes every resource of the type from the current resource file, first to last.
void RemoveAllOfType(tb::ResType type) {
  // Bounded by the count at the start: a file that refuses a removal cannot hold the loop.
  for (int16_t left = tb::Count1Resources(type); left > 0; --left) {
    tb::Handle h = tb::Get1IndResource(type, 1);
    if (h == nullptr || tb::ResError() != tb::noErr) break;
    tb::RemoveResource(h);
    if (tb::ResError() != tb::noErr) break;
    tb::DisposeHandle(h);
  }
}

}  // namespace

void DeleteRunTempFiles() {
  // The files of an interrupted run's plan stay until it was opened again.
  if (RecoveryPending()) return;
  DeleteTempFiles("@Sg");
  const TempFolderRec& folder = TempFolder();
  if (folder.dirID == 0) return;
  tb::Str255 name;
  GetGlobalTempName(name);
  tb::HDelete(folder.vRefNum, folder.dirID, name);
  tb::FlushVol(nullptr, folder.vRefNum);
}

void RemoveTempResources() {
  const int16_t file = TempPrefsResFile();
  if (file <= 0) return;
  const int16_t saved = tb::CurResFile();
  tb::UseResFile(file);
  if (tb::ResError() == tb::noErr && tb::CurResFile() == file) {
    RemoveAllOfType(tb::FourCC("PICT"));
    RemoveAllOfType(tb::FourCC("cicn"));
    tb::UpdateResFile(file);
  }
  tb::UseResFile(saved);
}

void DisposeWorkRecords() {
  DisposeSelMarkShapes();
  DisposeFindCriteria();
  DisposeCritEntryClipboard();
  DisposeStartRecords();
  EndLinkServer();
  // The dialogs' queue of pending items goes with the rest of the program's memory.
  ResetDlgBracket();
  // The Window menu's table and its submenus: its windows are closed.
  DisposeWinMenu();
}

void QuitApplication(bool saveState) {
  // The windows are closed by the quit request; any that are left go without questions.
  CloseAllWins(true);
  DisposePalettes();
  ClearClosingAllFlag();
  if (saveState) {
    ResetCohortixInfo();
    DeleteRunTempFiles();
    RemoveTempResources();
    char name[32];
    GetPrefsFileName(name);
    WritePrefsFile(name);
  }
  DisposeWorkRecords();
  // The digitizer is switched off and its calibration kept in the current-digitizer file; a plot
  // still open ends (its output dropped) and the plotter's buffers go.
  ExitDigitizer();
  ExitPlotter();
  DisposeFonts();
  FreeCamPathFrames();
  // The 3D environment's entries and their models go, then the record.
  FreeEnvEntries();
  Dispose3DEnv();
  QuitMovieWriters();
  // The 3D engine ends before the temporary folder goes: the scratch files of paged models and of the
  // temporary arrays live in it.
  EndEngineBuffers();
  EndEngine();
  FreePolyOps();
  FreeJPEGLib();
  CloseBinCache();
  DisposeRoomSym2D();
  DeleteTempFolder(true);
  DisposeFileRefs();
  // The help engine ends with the program (a help popup still up goes).
  w32::WinHelpA(w32::GetFrameWindow(), "", w32::HELP_QUIT, 0);
}
