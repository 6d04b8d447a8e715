#include "primitives/primitive_services.h"

#include "base/standin_calls.h"

void CheckStoredPoly(tb::Handle, tb::Handle, tb::Handle, int32_t heapIndex, int32_t, int16_t* code) {
  RecordStandInCall("CheckStoredPoly", heapIndex);
  if (code != nullptr) *code = 0;
}
