// The store's copy callback: the script host hands each body it stores to the callback installed with
// the store, with the body's index and its ranges; without a callback storing goes on as before.
#include <gtest/gtest.h>

#include <vector>

#include "M/store/body_build.h"
#include "M/store/model_store.h"
#include "body_measure.h"
#include "scripthost/basic_bodies.h"
#include "scripthost/body_builder.h"

namespace copy_proc_test {

namespace {

struct Seen {
  int32_t index;
  int32_t verts;
  int32_t pgons;
};
std::vector<Seen> gSeen;

int16_t NoteCopy(int32_t index, m3d::BodyCtx* ctx) {
  gSeen.push_back(Seen{index, m3d::RangeCount(ctx->vert), m3d::RangeCount(ctx->pgon)});
  return 0;
}

class CopyProcTest : public ::testing::Test {
 protected:
  void TearDown() override {
    EndBody3D(&st_);
    ResetModel3D();
  }
  void Start(m3d::ModelCopyProc proc) {
    gSeen.clear();
    ASSERT_EQ(m3d::InitModelStore(nullptr, proc, true), 0);
    BeginBody3D(&st_);
  }
  void Block(double size) {
    st_.modelKind = 2;
    ASSERT_EQ(MakeBlock(0, 1, 1, size, size, size, nullptr, &st_), 0);
    st_.forceFlush = 1;
    FlushBody3D(&st_, 0);
  }
  BodyBuildState st_{};
};

TEST_F(CopyProcTest, EachStoredBodyReachesTheCallbackWithItsIndexAndRanges) {
  Start(NoteCopy);
  Block(1);
  Block(2);
  ASSERT_EQ(GetBodyNum(), 2);
  ASSERT_EQ(gSeen.size(), 2u);
  for (int32_t i = 0; i < 2; i++) {
    EXPECT_EQ(gSeen[static_cast<size_t>(i)].index, i + 1);
    EXPECT_EQ(gSeen[static_cast<size_t>(i)].verts, 8);
    EXPECT_EQ(gSeen[static_cast<size_t>(i)].pgons, 6);
  }
}

TEST_F(CopyProcTest, WithoutACallbackBodiesAreStoredAsBefore) {
  Start(nullptr);
  Block(1);
  EXPECT_EQ(GetBodyNum(), 1);
  EXPECT_TRUE(gSeen.empty());
  m3d::BodyCtx ctx{};
  EXPECT_EQ(m3d::CallCopyProc(1, &ctx), 0);
}

}  // namespace

}  // namespace copy_proc_test
