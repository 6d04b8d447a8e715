// The plan database check on a damaged database image: the tables and the record heap of the image
// (see db_image.h) become the floor plan's, and the whole check runs on them as after reading a plan
// of the image's version; then the checksums of every table are checked and repaired.
#include <cstring>
#include <string>
#include <vector>

#include "database/db_check.h"
#include "database/record_store.h"
#include "db_image.h"
#include "fuzz_target.h"

MX_FUZZ_TARGET(db_check) {
  mxfuzz::BeginPlanDb();
  mxfuzz::Input in(data, size);
  mxfuzz::DbImageHead head = mxfuzz::LoadDbImage(in);
  uint8_t stop = 0;
  if (CheckPlanDb(false, true, false, nullptr, head.version, head.revision, 0, nullptr, nullptr) == 0) {
    CheckElemCheckSums(&stop, false);
  }
  mxfuzz::EndPlanDb();
  return 0;
}

MX_FUZZ_SEEDS(db_check) {
  mxfuzz::BeginPlanDb();
  mxfuzz::BuildSmallPlan();
  out.Add("seed-small-plan", mxfuzz::SaveDbImage(mxfuzz::DbImageHead{5100, 28, 0}));
  out.Add("seed-small-plan-4160", mxfuzz::SaveDbImage(mxfuzz::DbImageHead{4160, 20, 0}));
  mxfuzz::EndPlanDb();
  mxfuzz::BeginPlanDb();
  out.Add("seed-empty-plan", mxfuzz::SaveDbImage(mxfuzz::DbImageHead{5100, 28, 0}));
  mxfuzz::EndPlanDb();
}
