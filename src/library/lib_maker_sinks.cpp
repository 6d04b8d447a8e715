#include "library/lib_maker_sinks.h"

#include "base/standin_calls.h"

void LibMakerPutLine(const Line*) { RecordStandInCall("LibMakerPutLine"); }
