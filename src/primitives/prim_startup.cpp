/*
 * Forwards the program's start to InitPrimDriver and returns its code.
 */
#include "primitives/prim_startup.h"

#include "base/standin_calls.h"
#include "primitives/prim_driver.h"

int16_t InitPrimConversion() {
  RecordStandInCall("InitPrimConversion");
  return InitPrimDriver();
}
