// The block handles of the linked views (alias and layer blocks): block i found by walking, written
// in place with the blocks behind it moved, appended only right after the last block, deleted; a
// handle whose lengths do not hold together yields no block past the damage.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "addons/linked_views.h"
#include "platform/toolbox/memory.h"

namespace linked_views_test {

namespace {

std::string Bytes(tb::Handle h) { return std::string(*h, static_cast<size_t>(tb::GetHandleSize(h))); }

std::string Block(tb::Handle h, int32_t i) {
  int32_t at = 0, length = 0;
  if (!FindLinkBlock(h, i, &at, &length)) return "none";
  return std::string(*h + at, static_cast<size_t>(length));
}

std::string Le32(int32_t v) { return std::string(reinterpret_cast<const char*>(&v), 4); }

class LinkBlocks : public ::testing::Test {
 protected:
  void SetUp() override { h_ = tb::NewHandle(0); }
  void TearDown() override { tb::DisposeHandle(h_); }
  tb::Handle h_ = nullptr;
};

TEST_F(LinkBlocks, BlocksAreAppendedRewrittenInPlaceAndDeleted) {
  ASSERT_EQ(PutLinkBlock(h_, 0, "alpha", 5), 0);
  ASSERT_EQ(PutLinkBlock(h_, 1, "be", 2), 0);
  ASSERT_EQ(PutLinkBlock(h_, 2, "", 0), 0);
  EXPECT_EQ(Bytes(h_), Le32(9) + "alpha" + Le32(6) + "be" + Le32(4));
  // Only the next block may be appended.
  EXPECT_NE(PutLinkBlock(h_, 4, "x", 1), 0);
  EXPECT_EQ(Block(h_, 3), "none");
  // Rewritten longer and shorter, the blocks behind it move.
  ASSERT_EQ(PutLinkBlock(h_, 0, "a much longer one", 17), 0);
  EXPECT_EQ(Block(h_, 1), "be");
  ASSERT_EQ(PutLinkBlock(h_, 1, "b", 1), 0);
  EXPECT_EQ(Bytes(h_), Le32(21) + "a much longer one" + Le32(5) + "b" + Le32(4));
  DeleteLinkBlock(h_, 0);
  EXPECT_EQ(Block(h_, 0), "b");
  EXPECT_EQ(Block(h_, 1), "");
  DeleteLinkBlock(h_, 5);  // no such block: nothing happens
  EXPECT_EQ(Bytes(h_), Le32(5) + "b" + Le32(4));
}

TEST_F(LinkBlocks, LengthsThatDoNotHoldTogetherEndTheWalk) {
  const std::string damaged[] = {
      Le32(9) + "alpha" + Le32(3) + "x",             // a length below its own 4 bytes
      Le32(9) + "alpha" + Le32(60) + "short",         // a length past the handle
      Le32(9) + "alpha" + "\x01\x02",                 // a length field cut off
      Le32(9) + "alpha" + Le32(-8) + std::string(8, 'n'),
  };
  for (const std::string& bytes : damaged) {
    tb::SetHandleSize(h_, static_cast<int32_t>(bytes.size()));
    std::memcpy(*h_, bytes.data(), bytes.size());
    EXPECT_EQ(Block(h_, 0), "alpha");
    EXPECT_EQ(Block(h_, 1), "none") << bytes.size();
    // Nothing is appended behind damage, and deleting the damaged block changes nothing.
    EXPECT_NE(PutLinkBlock(h_, 1, "y", 1), 0);
    DeleteLinkBlock(h_, 1);
    EXPECT_EQ(Bytes(h_), bytes);
  }
}

}  // namespace

}  // namespace linked_views_test
