// The record heap of a damaged database image: every index is looked up through the index and the
// heap view, block sizes and kinds read, check words checked and renewed, then a new index and block
// are allocated (growing index and heap), the heap compacted and the index rebuilt from the blocks.
#include "database/record_heap.h"
#include "db_image.h"
#include "fuzz_target.h"

MX_FUZZ_TARGET(record_heap) {
  mxfuzz::BeginPlanDb();
  mxfuzz::Input in(data, size);
  mxfuzz::DbImageHead head = mxfuzz::LoadDbImage(in);
  int32_t count = MemoIndCount();
  MemoHeapView view = CurMemoHeapView();
  for (int32_t ind = -1; ind <= count + 1 && ind <= 512; ++ind) {
    GetMemoBlockAddr(ind);
    GetMemoPayloadSize(ind);
    GetMemoData(ind, 1);
    MemoBlockOffset(view, ind);
  }
  CheckMemoCheckSums();
  CountBadMemoCheckSumsSwapped();
  UpdMemoCheckSums();
  int32_t ind = NewPolyMemoInd();
  int32_t offset = -1;
  if (ind != 0) AllocMemoBlock(MemoHeapHdl(), 8 + 64, ind, &offset);
  ExtendMemoIndex(3);
  CompactMemoHeap(MemoHeapHdl());
  RebuildMemoIndex(MemoHeapHdl());
  (void)head;
  mxfuzz::EndPlanDb();
  return 0;
}

MX_FUZZ_SEEDS(record_heap) {
  mxfuzz::BeginPlanDb();
  mxfuzz::BuildSmallPlan();
  out.Add("seed-small-plan", mxfuzz::SaveDbImage(mxfuzz::DbImageHead{5100, 28, 0}));
  mxfuzz::EndPlanDb();
  mxfuzz::BeginPlanDb();
  out.Add("seed-empty-heap", mxfuzz::SaveDbImage(mxfuzz::DbImageHead{5100, 28, 0}));
  mxfuzz::EndPlanDb();
}
