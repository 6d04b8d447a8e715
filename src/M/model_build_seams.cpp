/*
 * Both entries do no more than record their own name.
 */
#include "M/model_build_seams.h"

#include "base/standin_calls.h"

void PrepareModelForMethod() { RecordStandInCall("PrepareModelForMethod"); }
void SetViewChangedFlag() { RecordStandInCall("SetViewChangedFlag"); }
