/*
 * Keeps one process-wide byte, 0 at start, behind a getter and setter.
 */
#include "M/store/model_refs.h"

namespace {
uint8_t gModelRefsStale = 0;
}  // namespace

uint8_t ModelRefsStale() { return gModelRefsStale; }
void SetModelRefsStale(uint8_t on) { gModelRefsStale = on; }
