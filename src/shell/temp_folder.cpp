#include "shell/temp_folder.h"

#include <string>

#include "base/fatal.h"
#include "base/file_layer.h"
#include "base/standin_calls.h"
#include "platform/emulation/paths.h"
#include "platform/emulation/run_folder.h"
#include "shell/shell_services.h"

void ChooseTempFolder() {
  RecordStandInCall("ChooseTempFolder");
  const std::string host = emu::GetRunTempFolderPath();
  int16_t ref = 0;
  const std::string path = host.empty() ? std::string() : emu::HostPathToWin(host);
  if (path.empty() || path.size() >= static_cast<size_t>(emu::kMaxPathText) || PathToRef(path.c_str(), true, &ref) != 0) {
    EndProgram(3);
    return;
  }
  TempFolderRec folder{};
  GetDirRefLoc(ref, &folder.vRefNum, &folder.dirID);
  FreeDirRef(ref);
  SetTempFolder(folder);
}

void DeleteTempFolder(bool allFiles) {
  RecordStandInCall("DeleteTempFolder", allFiles ? 1 : 0);
  emu::DisposeRunTempFolder();
}
