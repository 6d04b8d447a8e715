#include "primitives/primitive_services.h"

#include "base/standin_calls.h"

void CheckStoredPoly(tb::Handle, tb::Handle, tb::Handle, int32_t heapIndex, int32_t, int16_t* code) {
  RecordStandInCall("CheckStoredPoly", heapIndex);
  if (code != nullptr) *code = 0;
}

uint8_t* DumpOpts() {
  static uint8_t options[3] = {1, 1, 0};
  return options;
}

int16_t WritePlanDump(const char* name, int16_t ref) {
  (void)name;
  RecordStandInCall("WritePlanDump", ref);
  return kDumpNotBuilt;
}
