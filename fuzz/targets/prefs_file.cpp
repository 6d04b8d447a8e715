// The preferences file: the input is its data fork (header and the eight sections), put under the
// preferences name in a scratch settings folder beside the resource fork and the file type that the
// program's own writer gave it. It is read as start-up reads it; when the header was taken, what was
// read is written back as quitting writes it, and that file must read back whole and write again to
// the same bytes. A header that is refused sets the file aside without deleting it.
#include <sys/stat.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>

#include "addons/addon_startup.h"
#include "attributes/attr_store.h"
#include "base/file_layer.h"
#include "base/folder_lists.h"
#include "base/handle_utils.h"
#include "base/memory_blocks.h"
#include "base/number_texts.h"
#include "fuzz_target.h"
#include "settings/lib_default_recs.h"
#include "M/env_prefs.h"
#include "planfile/prefs_blocks.h"
#include "platform/emulation/print_state.h"
#include "platform/toolbox/memory.h"
#include "platform/toolbox/print.h"
#include "shell/app/app_main.h"
#include "shell/factory_settings.h"
#include "shell/app/prefs_file.h"
#include "database/shell_services.h"
#include "shell/app/start_document.h"
#include "shell/app/start_settings.h"
#include "windows/view_prefs.h"
#include "windows/window_startup.h"

namespace {

// The settings folder of the run, in the scratch folder (made once).
const std::string& ConfigRoot() {
  static std::string root;
  if (root.empty()) {
    root = mxfuzz::ScratchDir() + "/config";
    mkdir(root.c_str(), 0700);
    setenv("XDG_CONFIG_HOME", root.c_str(), 1);
  }
  return root;
}

std::string PrefsFolder() { return ConfigRoot() + "/murvidax"; }

void ResetAttrs() {
  DisposeAttrManager();
  for (AttrKind k = 1; k <= kAttrKindCount; ++k) {
    tb::Handle empty = NewHdl(0);
    InstallAttrBlock(k, 0, &empty);
  }
}

// Every state the file carries, as a fresh start has it before the file is read.
bool BeginPrefs() {
  ConfigRoot();
  if (InitFileRefs() != 0) return false;
  InitNumberTexts();
  ResetParamSettings();
  InitLibDefaultRecs();
  ResetFactorySettings();
  ResetAttrs();
  ResetViewState();
  Reset3DEnvPrefs();
  ResetPlanFilePrefs();
  UnpackAddOnData(nullptr);
  emu::ResetPrintState();
  ResetPrefsFile();
  if (!NewStartChoiceRecord() || !NewWinListRecord() || !NewPrintRecord()) return false;
  // Start-up gives the print record its defaults when the file does not give it.
  tb::PrOpen();
  tb::PrintDefault(reinterpret_cast<tb::THPrint>(PrintRecordHandle()));
  tb::PrClose();
  KillHandle(LibraryFolderListVar());
  *LibraryFolderListVar() = NewDirList();
  InitToolDefaults(128);
  return true;
}

void EndPrefs() {
  ResetPrefsFile();
  DisposeStartRecords();
  KillHandle(LibraryFolderListVar());
  DisposeFileRefs();
  ResetFactorySettings();
  ResetViewState();
  UnpackAddOnData(nullptr);
  SetToolDefaultList(nullptr, ToolDefaultListHead{});
  DisposeAttrManager();
}

// Reads the file as start-up does: the header, then the sections, the forks closed afterwards.
// -1 when the header was refused, else what ReadPrefsFile answered.
int16_t ReadBack() {
  int16_t ref = 0;
  if (!ReadPrefsHeader(&ref)) return -1;
  int32_t flags = 0;
  const int16_t result = ReadPrefsFile(&flags);
  CloseFileRef(ref);
  CloseResFileRef(ref);
  if (flags != 0) SetStartFlag(flags);
  return result;
}

[[noreturn]] void Fault(const char* what) {
  std::fprintf(stderr, "prefs_file: %s\n", what);
  std::abort();
}

}  // namespace

MX_FUZZ_TARGET(prefs_file) {
  if (!BeginPrefs()) Fault("the start-up state cannot be made");
  char name[32];
  GetPrefsFileName(name);
  if (name[0] == '\0') Fault("no preferences name in the resources");
  // Only the file of this input lies in the folder: a file the writer made (its resource fork and
  // type), then the input as its data fork.
  std::error_code ec;
  for (const auto& item : std::filesystem::directory_iterator(PrefsFolder(), ec)) {
    std::filesystem::remove_all(item.path(), ec);
  }
  if (WritePrefsFile(name) != 0) Fault("the fresh state cannot be written");
  const std::string path = PrefsFolder() + "/" + name;
  if (!mxfuzz::WriteHostFile(path, data, size)) Fault("the input cannot be written");

  const int16_t first = ReadBack();
  if (first < 0) {
    // Refused: the input stands aside, whole, and nothing is at the name.
    const std::string aside = PrefsFolder() + "/" + std::string(name).substr(0, 23) + " old";
    if (mxfuzz::ReadHostFile(aside) != std::string(reinterpret_cast<const char*>(data), size)) {
      Fault("a refused file was not set aside whole");
    }
    EndPrefs();
    return 0;
  }
  // What was read (up to a damaged section) is written as quitting writes it.
  if (WritePrefsFile(name) != 0) Fault("what was read cannot be written back");
  const std::string written = mxfuzz::ReadHostFile(path);
  EndPrefs();

  // That file reads back whole into a fresh state and writes again to the same bytes.
  if (!BeginPrefs()) Fault("the start-up state cannot be made");
  if (ReadBack() != 0) Fault("the file written back does not read back");
  if (WritePrefsFile(name) != 0) Fault("the file read back cannot be written");
  if (mxfuzz::ReadHostFile(path) != written) Fault("the file written back reads to other values");
  EndPrefs();
  return 0;
}

MX_FUZZ_SEEDS(prefs_file) {
  // The file of a fresh start, and one with values in every section.
  for (bool filled : {false, true}) {
    if (!BeginPrefs()) return;
    char name[32];
    GetPrefsFileName(name);
    if (filled) {
      SetStartFlag(0x2000);
      std::memset(*StartChoiceRecord(), 0x5A, tb::GetHandleSize(StartChoiceRecord()));
      ParamSettings().undoStepLimit = 37;
      SetTextFontSetting(1, 1024);
      AddDirListItem(*LibraryFolderListVar(), 1, 0, 0, "Library One");
      ToolDefaultListHead head{};
      head.inUse = 3;
      head.lastSlot = 12;
      tb::Handle tools = tb::NewHandleClear(13 * 120);
      for (int i = 0; i < 3 * 120; ++i) (*tools)[i] = static_cast<char>(i);
      SetToolDefaultList(tools, head);
      tb::Handle addOn = tb::NewHandle(5);
      std::memcpy(*addOn, "addon", 5);
      UnpackAddOnData(addOn);
      tb::DisposeHandle(addOn);
      const unsigned char vol[] = "\x07Scratch";
      SetPrefsVolumeName(vol);
    }
    if (WritePrefsFile(name) == 0) {
      out.Add(filled ? "seed-filled" : "seed-fresh", mxfuzz::ReadHostFile(PrefsFolder() + "/" + name));
    }
    EndPrefs();
  }
}
