/*
 * Creates, opens and closes the run's one scratch resource file and keeps the preferences' volume
 * name; a reference of 0 means no file is open.
 */
#include "shell/scratch_prefs.h"

#include <cstddef>
#include <cstring>

#include "base/file_layer.h"

namespace {

int16_t gTempRef = 0;  // the scratch resource file in the temporary folder
unsigned char gVolName[32] = {};

}  // namespace

tb::ResType PrefsFileType() { return tb::FourCC("MXPR"); }

int16_t CreateTempPrefsFile(int16_t dirRef) {
  CloseTempPrefsFile();
  tb::Str255 p;
  GetTempBaseName(p);
  char name[32];
  PStrToCName31(name, p);
  const int32_t type = static_cast<int32_t>(PrefsFileType());
  int16_t ref = 0;
  int16_t err = CreateFileRef(dirRef, name, type, type, &ref);
  if (err == 0) err = CreateResFileRef(ref);
  if (err == 0) err = OpenResFileRef(ref, tb::fsRdWrPerm);
  if (err != 0) {
    // A file reference made before the failing step is deleted again, and gTempRef is set only
    // after full success.
    if (ref != 0) DeleteFileRef(&ref);
    return err;
  }
  gTempRef = ref;
  return 0;
}

int16_t TempPrefsResFile() {
  int16_t res = 0;
  if (gTempRef != 0) GetFileRefResRefNum(gTempRef, &res);
  return res;
}

void CloseTempPrefsFile() {
  if (gTempRef == 0) return;
  // The resource file is closed before the file reference it was opened through.
  CloseResFileRef(gTempRef);
  CloseFileRef(gTempRef);
  FreeFileRef(&gTempRef);
}

const unsigned char* PrefsVolumeName() { return gVolName; }

void SetPrefsVolumeName(const unsigned char* name) {
  std::memset(gVolName, 0, sizeof gVolName);
  if (name == nullptr) return;
  // A length byte of 40 is stored as 31, which with the length byte fills the 32-byte buffer.
  const size_t n = name[0] > 31 ? 31 : name[0];
  gVolName[0] = static_cast<unsigned char>(n);
  std::memcpy(gVolName + 1, name + 1, n);
}
