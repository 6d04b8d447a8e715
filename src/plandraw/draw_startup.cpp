/*
 * Records each call by name and changes no settings; the materials call reports the model as
 * unchanged.
 */
#include "plandraw/draw_startup.h"

#include "base/standin_calls.h"

bool UpdModelMaterials(const uint8_t*, int16_t count) {
  RecordStandInCall("UpdModelMaterials", count);
  return false;
}
void ApplyColourSettings() { RecordStandInCall("ApplyColourSettings"); }
void ResetPenDefaults() { RecordStandInCall("ResetPenDefaults"); }
