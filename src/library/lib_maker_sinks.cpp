/*
 * Records the save request, flags 3 and option 1 as 31, then fails.
 */
#include "library/lib_maker_sinks.h"

#include "base/standin_calls.h"

int16_t SaveSelAsLibPart(int16_t ref, int32_t flags, uint8_t option) {
  (void)ref;
  RecordStandInCall("SaveSelAsLibPart", flags * 10 + option);
  return kLibMakerNotBuilt;
}
