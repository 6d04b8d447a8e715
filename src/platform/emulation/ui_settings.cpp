/*
 * Holds settings as plain globals that other code can change directly, beside private state
 * reached through functions. The key table is filled during static initialisation, and
 * ResetUiSettings fills it again. Two keyboards are involved: SetKeyDown and GetKey share the map
 * kept here, while ReadKeyMap asks the toolbox, so a key set here does not by itself show there.
 */
#include "platform/emulation/ui_settings.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "platform/toolbox/events.h"

namespace emu {

int16_t FontSizeNumET_9 = 9;
int16_t FontSize_9 = 9;
int16_t FontSize_12 = 12;
int16_t ListSize_12 = 12;
int16_t ListSize_16 = 16;
uint8_t vKeyTable[128] = {};
uint8_t allColorsToBlack = 0;

namespace {

bool gNewShell = true;
uint8_t gKeys[16] = {};
bool gInhibited = false;

void FillKeyTable() {
  for (int i = 0; i < 128; ++i) vKeyTable[i] = static_cast<uint8_t>(i);
}

// The table holds its codes from the start, before any call.
[[maybe_unused]] const bool gTableFilled = (FillKeyTable(), true);

}  // namespace

tb::Boolean IsNewShell() { return gNewShell ? tb::kTrue : tb::kFalse; }
void SetNewShell(bool on) { gNewShell = on; }

void GetDefaultWindowsFont(char* name, int16_t room) {
  if (name == nullptr || room <= 0) return;
  std::snprintf(name, static_cast<size_t>(room), "%s", "MS Sans Serif");
}

void GetKey(KeyMap keys) {
  // The size comes from gKeys because the parameter is only a pointer; the caller must supply 16
  // bytes.
  std::memcpy(keys, gKeys, sizeof gKeys);
}

void SetKeyDown(int16_t position, bool down) {
  if (position < 0 || position >= 128) return;
  // Position 58 is byte 7, bit 2, so the mask is 4.
  const uint8_t mask = static_cast<uint8_t>(1u << (position & 7));
  if (down) gKeys[position >> 3] |= mask;
  else gKeys[position >> 3] &= static_cast<uint8_t>(~mask);
}

bool ReadKeyMap(int16_t position) {
  if (position < 0 || position >= 128) return false;
  tb::KeyMap keys;
  tb::GetKey(keys);
  return (keys[position >> 3] & (1u << (position & 7))) != 0;
}

tb::Boolean NeedAllColorsToBlack() { return allColorsToBlack != 0 ? tb::kTrue : tb::kFalse; }

// A flag, not a count: a single call with 0 clears it, however many calls set it.
void InhibitCursor(int16_t on) { gInhibited = on != 0; }
bool IsCursorInhibited() { return gInhibited; }

void ResetUiSettings() {
  FontSizeNumET_9 = 9;
  FontSize_9 = 9;
  FontSize_12 = 12;
  ListSize_12 = 12;
  ListSize_16 = 16;
  FillKeyTable();
  allColorsToBlack = 0;
  gNewShell = true;
  std::memset(gKeys, 0, sizeof gKeys);
  gInhibited = false;
}

}  // namespace emu
