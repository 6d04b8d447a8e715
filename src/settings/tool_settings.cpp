/*
 * Finds a tool's default layer in its own settings record when ToolRecordLayer returns one and
 * otherwise in a map, where a tool with no entry reads as layer 1.
 */
#include "settings/tool_settings.h"

#include <map>

#include "settings/default_settings.h"

namespace {

std::map<int16_t, int16_t> gLayers;
ToolSettingsProc gProc = nullptr;
std::vector<int16_t> gLog;

}  // namespace

int16_t GetToolDefaultLayer(int16_t tool) {
  if (const int16_t* layer = ToolRecordLayer(tool); layer != nullptr) return *layer;
  const auto it = gLayers.find(tool);
  return it != gLayers.end() ? it->second : 1;
}

void SetToolDefaultLayer(int16_t tool, int16_t layer) {
  if (int16_t* own = ToolRecordLayer(tool); own != nullptr) *own = layer;
  else gLayers[tool] = layer;
}

void DoToolSettings(int16_t tool) {
  // Logged before the procedure runs, so the tool is recorded even when no procedure is set.
  gLog.push_back(tool);
  if (gProc != nullptr) gProc(tool);
}

void SetToolSettingsProc(ToolSettingsProc proc) { gProc = proc; }
const std::vector<int16_t>& GetToolSettingsLog() { return gLog; }

void ResetToolSettings() {
  gLayers.clear();
  for (int16_t tool = 1; tool <= 26; ++tool) {
    if (int16_t* own = ToolRecordLayer(tool); own != nullptr) *own = 1;
  }
  gProc = nullptr;
  gLog.clear();
}
