// The record-heap half of the plan check on a damaged database image: the heap walked and repaired,
// the index rebuilt, the kind table built, every element's references claimed and the blocks nobody
// claimed released.
#include "database/heap_check.h"
#include "database/record_heap.h"
#include "db_image.h"
#include "fuzz_target.h"
#include "platform/toolbox/memory.h"

MX_FUZZ_TARGET(heap_check) {
  mxfuzz::BeginPlanDb();
  mxfuzz::Input in(data, size);
  mxfuzz::LoadDbImage(in);
  if (CheckMemoHeap() == 0) {
    tb::Handle table = nullptr;
    if (BuildMemoKindTable(&table) == 0 && table != nullptr) {
      CheckPolyRefs(table, 1);
      CheckAddParRefs(table);
      CheckVirtSyRefs(table);
      CheckGroupRefs(table);
      CheckLateMemoRefs(table);
      ReleaseUnclaimedMemos(table);
    }
  }
  mxfuzz::EndPlanDb();
  return 0;
}

MX_FUZZ_SEEDS(heap_check) {
  mxfuzz::BeginPlanDb();
  mxfuzz::BuildSmallPlan();
  out.Add("seed-small-plan", mxfuzz::SaveDbImage(mxfuzz::DbImageHead{5100, 28, 0}));
  mxfuzz::EndPlanDb();
}
