#include "plandraw/draw_startup.h"

#include "base/standin_calls.h"

namespace {
tb::RGBColor gBase1{0xFFFF, 0xFFFF, 0xFFFF};  // the drawing background
tb::RGBColor gBase2{0xC000, 0xC000, 0xC000};  // the grid
}  // namespace

void InitColorLists() { RecordStandInCall("InitColorLists"); }
void InitWinPalettes() { RecordStandInCall("InitWinPalettes"); }
void UpdPenPalette() { RecordStandInCall("UpdPenPalette"); }
void UpdMatPalette() { RecordStandInCall("UpdMatPalette"); }
void UpdModelPalette() { RecordStandInCall("UpdModelPalette"); }
bool UpdModelMaterials(const uint8_t*, int16_t count) {
  RecordStandInCall("UpdModelMaterials", count);
  return false;
}
void SetWinModelPalette(tb::WindowPtr) { RecordStandInCall("SetWinModelPalette"); }
void SetBaseColor1(const tb::RGBColor& colour) { gBase1 = colour; }
void SetBaseColor2(const tb::RGBColor& colour) { gBase2 = colour; }
const tb::RGBColor& GetBaseColor1() { return gBase1; }
const tb::RGBColor& GetBaseColor2() { return gBase2; }
void ApplyColourSettings() { RecordStandInCall("ApplyColourSettings"); }
void ResetPenDefaults() { RecordStandInCall("ResetPenDefaults"); }
