#include "M/model_build_seams.h"

#include "base/standin_calls.h"

void RestoreUncutModel(int16_t which) { RecordStandInCall("RestoreUncutModel", which); }
void CutModelWithPlanes(const ModelCutPlane*, int16_t n, bool) { RecordStandInCall("CutModelWithPlanes", n); }
int16_t SectionCutToPlanes(int16_t entries, const double*, double, double, double, double, const double*, double,
                           double, double, ModelCutPlane*, int16_t) {
  RecordStandInCall("SectionCutToPlanes", entries);
  return 0;
}
void PrepareModelForMethod() { RecordStandInCall("PrepareModelForMethod"); }
void SetViewChangedFlag() { RecordStandInCall("SetViewChangedFlag"); }

