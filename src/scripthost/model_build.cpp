/*
 * Forgets the running build totals, then pages the model arrays out.
 */
#include "scripthost/model_build.h"

#include "M/store/body_build.h"
#include "M/store/model_store.h"

void ClearModelForBuild() {
  m3d::ResetBuildCounters();
  m3d::PageOutAllArrays();
}
