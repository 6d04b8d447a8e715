#include "shell/app/start_document.h"

#include "base/handle_utils.h"
#include "base/layer_states.h"
#include "base/standin_calls.h"
#include "platform/toolbox/menus.h"
#include "shell/story_menu_items.h"
#include "shell/app/app_main.h"

namespace {
constexpr int32_t kStartChoiceSize = 720;
constexpr int16_t kLayerCombMenuId = 140;
tb::Handle gChoice = nullptr;
}  // namespace

bool NewStartChoiceRecord() {
  KillHandle(&gChoice);
  return NewHandleClearErr(&gChoice, kStartChoiceSize) == 0;
}

void DisposeStartChoiceRecord() { KillHandle(&gChoice); }
tb::Handle StartChoiceRecord() { return gChoice; }

void OpenStartDocument(int16_t kind, int16_t, const tb::FSSpec*) { RecordStandInCall("OpenStartDocument", kind); }

void UpdMenusAtStart() {
  RecordStandInCall("UpdMenusAtStart");
  // The menus that list the plan's layer combinations and stories.
  SetLayerComboMenu(tb::GetMenuHandle(kLayerCombMenuId));
  RebuildLayerComboMenu();
  BuildStoryMenu();
  SetStartupRunning(false);
}
