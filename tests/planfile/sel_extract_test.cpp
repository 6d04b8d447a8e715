// Extracting the selection into a database of its own: walls that share a node share it in the
// extraction too, and the record-heap blocks that come along are numbered from 1 in the order of
// their old numbers, every reference following them; the plan comes back exactly.
#include "planfile/sel_extract.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "base/handle_utils.h"
#include "base/memory_blocks.h"
#include "database/element_tables.h"
#include "database/model_images.h"
#include "database/record_heap.h"
#include "database/record_layouts.h"
#include "database/selection.h"
#include "database/stories.h"
#include "database/window_services.h"
#include "support/undo_fixture.h"

namespace sel_extract_test {

namespace {

class SelExtract : public UndoFixture {
 protected:
  void SetUp() override {
    UndoFixture::SetUp();
    SetDbWinKind(20);
    StoryInfo& info = CurStoryInfo();
    KillHandle(&info.entries);
    info = StoryInfo{};
    ASSERT_EQ(NewHandleClearErr(&info.entries, 2 * kStoryEntrySize), 0);
    StoryEntry top{};
    top.level = 3;
    top.key = kNoStory;
    ASSERT_TRUE(PutStoryEntry(info, 1, top));
    info.lastKey = 1;
  }
  void TearDown() override {
    DisposeSelFlags();
    ClearSelList();
    KillHandle(&CurStoryInfo().entries);
    CurStoryInfo() = StoryInfo{};
    UndoFixture::TearDown();
  }
  static void Select(ElemTypeCode t, int32_t ind) {
    ASSERT_EQ(AppendSelElem(t, ind, 0), 0);
    SetElemSelFlag(t, ind, true);
  }
  static int32_t Live(ElemTypeCode t) {
    int32_t n = 0;
    for (int32_t i = 1; i <= GetElemCount(t, nullptr, false); ++i) n += GetElemRec(t, i)->state > 0;
    return n;
  }
  static std::string HeapBytes() {
    tb::Handle h = MemoHeapHdl();
    return h == nullptr || *h == nullptr ? std::string() : std::string(*h, static_cast<size_t>(GetHdlSize(h)));
  }
};

TEST_F(SelExtract, TwoWallsSharingANodeGiveOneNode) {
  const int32_t a = AddWall();
  const int32_t b = AddWall();
  const int32_t left = AddWall();  // not selected: its nodes stay behind
  // b begins where a ends; its own begin node is used by no wall.
  R<Node>(kNodeType, R<Wall>(kWallType, a)->endNode)->useCount = 2;
  R<Node>(kNodeType, R<Wall>(kWallType, b)->begNode)->useCount = 0;
  R<Wall>(kWallType, b)->begNode = R<Wall>(kWallType, a)->endNode;
  UpdAllCheckSums(true);
  ASSERT_EQ(NewSelFlags(), 0);
  Select(kWallType, a);
  Select(kWallType, b);
  (void)left;
  const std::string heapBefore = HeapBytes();

  SelExtraction st;
  ASSERT_TRUE(ExtractSelection(&st, true));
  EXPECT_EQ(Live(kWallType), 2);
  EXPECT_EQ(Live(kNodeType), 3) << "begin of a, the shared node, end of b";
  EXPECT_EQ(R<Wall>(kWallType, 1)->endNode, R<Wall>(kWallType, 2)->begNode) << "one node for both";
  for (int32_t w : {1, 2}) {
    for (int32_t n : {R<Wall>(kWallType, w)->begNode, R<Wall>(kWallType, w)->endNode}) {
      ASSERT_GE(n, 1);
      ASSERT_LE(n, GetElemCount(kNodeType, nullptr, false));
      EXPECT_GT(R<Node>(kNodeType, n)->head.state, 0);
    }
  }
  EndSelExtraction(&st);
  EXPECT_EQ(Live(kWallType), 3) << "the plan comes back";
  EXPECT_EQ(HeapBytes(), heapBefore);
  EXPECT_EQ(CountModelImages(), 0);
}

TEST_F(SelExtract, HeapBlocksAreNumberedFromOneInTheOrderOfTheirOldNumbers) {
  // Five objects, each with its parameter block (blocks 1 to 5); the selected ones name blocks 5, 2
  // and 4, in that table order.
  int32_t objs[5], blocks[5];
  for (int i = 0; i < 5; ++i) {
    objs[i] = AddElem(kSymbType);
    blocks[i] = AddParBlock();
    ASSERT_GT(blocks[i], 0);
  }
  R<Symb>(kSymbType, objs[0])->addPar = blocks[4];
  R<Symb>(kSymbType, objs[1])->addPar = blocks[0];
  R<Symb>(kSymbType, objs[2])->addPar = blocks[1];
  R<Symb>(kSymbType, objs[3])->addPar = blocks[2];
  R<Symb>(kSymbType, objs[4])->addPar = blocks[3];
  ASSERT_LT(blocks[1], blocks[3]);
  ASSERT_LT(blocks[3], blocks[4]);
  UpdAllCheckSums(true);
  ASSERT_EQ(NewSelFlags(), 0);
  Select(kSymbType, objs[0]);  // old block 5
  Select(kSymbType, objs[2]);  // old block 2
  Select(kSymbType, objs[4]);  // old block 4

  SelExtraction st;
  ASSERT_TRUE(ExtractSelection(&st, true));
  ASSERT_EQ(Live(kSymbType), 3);
  EXPECT_EQ(MemoIndCount(), 3);
  EXPECT_EQ(R<Symb>(kSymbType, 1)->addPar, 3) << "the highest old number is the last";
  EXPECT_EQ(R<Symb>(kSymbType, 2)->addPar, 1);
  EXPECT_EQ(R<Symb>(kSymbType, 3)->addPar, 2);
  for (int32_t b = 1; b <= 3; ++b) EXPECT_NE(GetMemoBlockAddr(b), nullptr) << b;
  EndSelExtraction(&st);
  EXPECT_EQ(Live(kSymbType), 5);
  EXPECT_EQ(R<Symb>(kSymbType, objs[0])->addPar, blocks[4]);
}

}  // namespace

}  // namespace sel_extract_test
