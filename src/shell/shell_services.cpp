/*
 * Polls the keyboard for a user break and holds the parameter settings and temporary folder record
 * for other modules. A break stays set until ClearUserBreak, so it must be cleared before a new
 * operation can test for its own.
 */
#include "shell/shell_services.h"

#include "platform/toolbox/events.h"

namespace {

constexpr int kBreakPollEvents = 10;
constexpr uint8_t kEscapeChar = 0x1B;

bool gUserBreak = false;

constexpr ParamSettingsRec kDefaultSettings = {
    20,     // undo steps
    0,      // autosave by time
    1,      // associative dimensions
    50,     // detail scale 1:50
    100,    // calculation scale 1:100
    100,    // plan scale 1:100
    2.7,    // story height
    0.0,
    0,
    1,      // camera-set state
    0,
    0,
    0,
};
ParamSettingsRec gSettings = kDefaultSettings;
TempFolderRec gTempFolder = {0, 0};

bool IsBreakKey(const tb::EventRecord& e) {
  auto ch = static_cast<uint8_t>(e.message & tb::charCodeMask);
  if (ch == kEscapeChar) return true;
  return ch == '.' && (e.modifiers & tb::cmdKey) != 0;
}

}  // namespace

bool TestUserBreak() {
  if (gUserBreak) return true;
  tb::EventRecord e;
  // Reads at most ten key events per call and stops early when none waits. GetNextEvent takes them
  // off the queue, so keys typed before the break are lost.
  for (int pass = 0; pass < kBreakPollEvents && !gUserBreak; ++pass) {
    if (!tb::GetNextEvent(tb::keyDownMask | tb::autoKeyMask, &e)) break;
    if (IsBreakKey(e)) gUserBreak = true;
  }
  return gUserBreak;
}

bool IsUserBreak() { return gUserBreak; }
void ClearUserBreak() { gUserBreak = false; }

ParamSettingsRec& ParamSettings() { return gSettings; }
// Overwrites the whole record, so references from ParamSettings stay valid and see the defaults.
void ResetParamSettings() { gSettings = kDefaultSettings; }

const TempFolderRec& TempFolder() { return gTempFolder; }
void SetTempFolder(const TempFolderRec& folder) { gTempFolder = folder; }
