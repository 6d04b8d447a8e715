/*
 * Records each folder question with its mode, then returns the installed procedure's answer, or 1
 * when there is none; name and list go unused.
 */
#include "library/lib_folder_choice.h"

#include "base/standin_calls.h"

namespace {
LibFolderChoiceProc gProc = nullptr;
}

int16_t ChooseLibFolder(int16_t mode, const char* name) {
  (void)name;
  RecordStandInCall("ChooseLibFolder", mode);
  return gProc != nullptr ? gProc(true, mode) : 1;
}

int16_t ChooseLibFolders(int16_t mode, tb::Handle list) {
  (void)list;
  RecordStandInCall("ChooseLibFolders", mode);
  return gProc != nullptr ? gProc(false, mode) : 1;
}

void SetLibFolderChoiceProc(LibFolderChoiceProc proc) { gProc = proc; }
