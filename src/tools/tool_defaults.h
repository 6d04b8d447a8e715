// The tools' default records: the three tool default records and the tool default list, which
// start-up and a new plan set to the factory settings and the preferences file keeps.
#pragma once

#include <cstdint>

#include "platform/toolbox/types.h"

// The three tool default records (120 bytes, kinds 1, 2 and 3) and the tool default list: a 40-byte
// head (records in use, last slot number) and ten 120-byte records.
struct ToolDefaultRec {
  int16_t kind;
  uint8_t data[118];
};
static_assert(sizeof(ToolDefaultRec) == 120);
struct ToolDefaultListHead {
  int32_t inUse;
  int32_t lastSlot;
  uint8_t reserved[32];
};
static_assert(sizeof(ToolDefaultListHead) == 40);
const ToolDefaultRec* StartToolDefaultRecs();  // three records
// The three records cleared, each keeping only its kind.
void ClearToolDefaultRecs();
const ToolDefaultListHead& ToolDefaultListInfo();
tb::Handle ToolDefaultList();
// Takes a new tool default list (the old one is disposed); the handle holds head.lastSlot + 1 records.
void SetToolDefaultList(tb::Handle list, const ToolDefaultListHead& head);
void DisposeToolDefaultList();
// Factory settings of the tools.
void InitToolDefaults(int16_t kindSet);
