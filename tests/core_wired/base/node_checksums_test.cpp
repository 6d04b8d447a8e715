// Use counts of wall nodes: the deltas, the floor at 0, the story, the checksum and the index range.
#include "base/node_checksums.h"

#include <gtest/gtest.h>

#include "database/record_store.h"
#include "support/undo_fixture.h"

namespace node_checksums_test {

namespace {

class NodeUseCounts : public UndoFixture {
 protected:
  static Node* N(int32_t ind) { return R<Node>(kNodeType, ind); }
};

TEST_F(NodeUseCounts, DeltasChangeTheUseCountOfBothNodes) {
  const int32_t a = AddElem(kNodeType);
  const int32_t b = AddElem(kNodeType);
  N(a)->useCount = 1;
  N(b)->useCount = 0;
  N(a)->head.modTime = 77;

  UpdNodesCheckSum(a, b, 1, nullptr);
  EXPECT_EQ(N(a)->useCount, 2);
  EXPECT_EQ(N(b)->useCount, 1);
  UpdNodesCheckSum(a, b, -1, nullptr);
  UpdNodesCheckSum(a, b, -1, nullptr);
  EXPECT_EQ(N(a)->useCount, 0);
  EXPECT_EQ(N(b)->useCount, 0) << "a count of 0 stays 0";
  UpdNodesCheckSum(a, b, 5, nullptr);
  EXPECT_EQ(N(a)->useCount, 0) << "other deltas leave the count";

  for (int32_t ind : {a, b}) {
    EXPECT_EQ(N(ind)->head.checkSum, CalcElemCheckSum(N(ind))) << "node " << ind;
  }
  EXPECT_EQ(N(a)->head.modTime, 77u) << "no time stamp";
}

TEST_F(NodeUseCounts, StoryIsSetAndIndexesOutsideTheTableAreSkipped) {
  const int32_t a = AddElem(kNodeType);
  const int16_t story = 3;
  UpdNodesCheckSum(a, 99, 1, &story);
  EXPECT_EQ(N(a)->head.story, 3);
  EXPECT_EQ(N(a)->useCount, 1);
  // The stand-in record of bad indexes may hold anything a careless caller left: only the story
  // written here would show a write.
  const int16_t other = 29;
  UpdNodesCheckSum(0, -4, 1, &other);
  EXPECT_NE(DummyElemRec()->story, other) << "nothing is written for an index outside the table";
  EXPECT_EQ(GetElemCount(kNodeType, nullptr, false), 1);
}

}  // namespace

}  // namespace node_checksums_test
