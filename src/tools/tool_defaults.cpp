/*
 * Keeps the tools' three default records and the default list as module state. InitToolDefaults
 * empties both, allocates a new list, and then loads the parameter resource and resets the
 * attribute and pen defaults.
 */
#include "tools/tool_defaults.h"

#include <cstring>

#include "base/handle_utils.h"
#include "base/standin_calls.h"
#include "plandraw/draw_startup.h"
#include "settings/settings_startup.h"
#include "shell/factory_settings.h"

namespace {

ToolDefaultRec gToolDefaults[3] = {};
ToolDefaultListHead gToolListHead{};
tb::Handle gToolList = nullptr;
uint8_t gToolBlock[24] = {};
uint8_t gConstructionFlag = 0;

}  // namespace

const ToolDefaultRec* StartToolDefaultRecs() { return gToolDefaults; }

void ClearToolDefaultRecs() {
  for (int16_t k = 0; k < 3; ++k) {
    gToolDefaults[k] = ToolDefaultRec{};
    gToolDefaults[k].kind = static_cast<int16_t>(k + 1);
  }
}

const ToolDefaultListHead& ToolDefaultListInfo() { return gToolListHead; }
tb::Handle ToolDefaultList() { return gToolList; }

void SetToolDefaultList(tb::Handle list, const ToolDefaultListHead& head) {
  // Handing back the handle already held replaces just the head; disposing it here would leave
  // gToolList on freed memory.
  if (list != gToolList) KillHandle(&gToolList);
  gToolList = list;
  gToolListHead = head;
}

void DisposeToolDefaultList() { KillHandle(&gToolList); }

void InitToolDefaults(int16_t kindSet) {
  ClearToolDefaultRecs();
  RecordStandInCall("ClearToolDefaultBlocks");
  KillHandle(&gToolList);
  gToolListHead = ToolDefaultListHead{};
  // The last slot becomes 9 once the ten records are allocated; after an error the head stays all
  // zero.
  if (NewHandleClearErr(&gToolList, 10 * static_cast<int32_t>(sizeof(ToolDefaultRec))) == 0) gToolListHead.lastSlot = 9;
  std::memset(gToolBlock, 0, sizeof gToolBlock);
  LoadDefaultParamRes(kindSet);
  ResetToolAttrDefaults();
  ResetPenDefaults();
  gConstructionFlag = 0;
  RecordStandInCall("SetConstructionMethodFlag", gConstructionFlag);
}
