#include "base/startup_services.h"

#include "base/file_layer.h"
#include "base/platform_helpers.h"
#include "base/standin_calls.h"
#include "platform/emulation/paths.h"
#include "platform/emulation/prog_registry.h"
#include "platform/toolbox/events.h"
#include "platform/toolbox/intl.h"
#include "platform/toolbox/resources.h"

namespace {

constexpr int16_t kSpecialMenuId = 144;
constexpr uint32_t kSpecialMenuValue = 32001;
constexpr int16_t kSpecialMenuKey = 61;

int16_t gBreakLevel = 0;
int32_t gBreakCounters[4] = {};

}  // namespace

int16_t ResetWorkRefs() { return ResetFolderRefs(); }

void RegisterProgSounds(bool registerThem, int16_t flag) {
  RecordStandInCall(registerThem ? "RegisterProgSounds" : "UnregisterProgSounds", flag);
}

void ResetBreakTest() {
  gBreakLevel = 0;
  for (int32_t& c : gBreakCounters) c = 0;
}

void SetBreakTestLevel(int16_t level) { gBreakLevel = level; }
int16_t GetBreakTestLevel() { return gBreakLevel; }

// The file's path moves to the top of the plans' list (add) or of the other documents' list, the lists
// are kept in the registry and the sub-menu shows them; without a file only the items are rewritten.
void UpdRecentFilesMenu(int16_t fileRef, bool add) {
  if (fileRef == 0) {
    SetRecentFilesItems();
    return;
  }
  int16_t volume = 0;
  int32_t folderId = 0;
  tb::Str255 name{};
  // GetFileRefLoc gives the volume; an unknown reference leaves the name empty.
  GetFileRefLoc(fileRef, &volume, &folderId, name);
  if (name[0] == 0) return;
  char cname[256];
  tb::CopyPascalStringToC(name, cname);
  char path[emu::kMaxPathText];
  if (!GetFilePathC(volume, folderId, cname, path)) return;
  EnterRecentFile(add, path);
}

bool ReadKeyMap(int16_t keyCode) {
  if (keyCode < 0 || keyCode >= 128) return false;
  tb::KeyMap keys{};
  tb::GetKeys(keys);
  return (keys[keyCode >> 3] >> (keyCode & 7) & 1) != 0;
}

tb::MenuHandle GetSpecialMenu() {
  tb::MenuHandle menu = tb::GetMenu(kSpecialMenuId);
  if (menu == nullptr) return nullptr;
  const bool byKey = ReadKeyMap(kSpecialMenuKey);
  if (byKey || emu::GetRegistryDword(nullptr, kSpecialMenuValue, 0, 0) != 0) {
    if (byKey) tb::EnableItem(menu, 1);
    return menu;
  }
  tb::ReleaseResource(reinterpret_cast<tb::Handle>(menu));
  return nullptr;
}
