#include "primitives/prim_startup.h"

#include "base/standin_calls.h"

int16_t InitPrimConversion() {
  RecordStandInCall("InitPrimConversion");
  return 0;
}
