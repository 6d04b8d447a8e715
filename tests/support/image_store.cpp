/*
 * Makes a folder, the file references if there are none yet, and the temporary file, in that
 * order; the first error skips the later steps and stays in error_. The destructor undoes the
 * steps in reverse.
 */
#include "image_store.h"

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>

#include "base/file_layer.h"
#include "platform/emulation/paths.h"
#include "shell/app/prefs_file.h"
#include "test_output.h"

TempResFileRig::TempResFileRig() {
  static int serial = 0;
  // The process id keeps parallel runs apart, the serial number the rigs of one run.
  folder_ = TestOutputPath("temp-res-" + std::to_string(getpid()) + "-" + std::to_string(++serial));
  std::filesystem::remove_all(folder_);
  mkdir(folder_.c_str(), 0700);
  if (GetDirRefRec(kSysDirRef) == nullptr) {
    error_ = InitFileRefs();
    ownsFileRefs_ = true;
  }
  if (error_ == 0) error_ = PathToRef(emu::HostPathToWin(folder_).c_str(), true, &dirRef_);
  if (error_ == 0) error_ = CreateTempPrefsFile(dirRef_);
}

TempResFileRig::~TempResFileRig() {
  CloseTempPrefsFile();
  if (dirRef_ != 0) FreeDirRef(dirRef_);
  if (ownsFileRefs_) DisposeFileRefs();
  std::filesystem::remove_all(folder_);
}

int16_t TempResFileRig::RefNum() const { return TempPrefsResFile(); }
