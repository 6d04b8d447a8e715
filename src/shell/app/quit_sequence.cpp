#include "shell/app/quit_sequence.h"

#include "base/file_layer.h"
#include "base/standin_calls.h"
#include "plandraw/selection_marks.h"
#include "shell/app/app_main.h"
#include "shell/app/prefs_file.h"
#include "shell/temp_folder.h"
#include "windows/open_windows.h"
#include "windows/palettes.h"

void QuitApplication(bool normal) {
  RecordStandInCall("QuitApplication", normal ? 1 : 0);
  CloseAllWins(true);
  DisposePalettes();
  DisposeSelMarkShapes();
  ClearClosingAllFlag();
  if (normal) {
    char name[32];
    GetPrefsFileName(name);
    WritePrefsFile(name);
  }
  DisposeStartRecords();
  DeleteTempFolder(true);
  DisposeFileRefs();
}
