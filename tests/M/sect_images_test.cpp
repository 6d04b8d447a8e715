// The images of virtual symbols: the option an element's image takes by type and gable, and the
// drawing items of an image counted with and without its reference points, an image whose header
// claims more than its block holds counting as none.
#include "views3d/sections/sect_images.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "database/element_tables.h"
#include "database/heap_blocks.h"
#include "database/record_heap.h"
#include "database/record_store.h"
#include "database/sym2d_layout.h"
#include "library/out2d_collector.h"
#include "platform/toolbox/memory.h"
#include "support/undo_fixture.h"

namespace sect_images_test {

namespace {

class SectImages : public UndoFixture {
 protected:
  void SetUp() override {
    UndoFixture::SetUp();
    ASSERT_EQ(InitOut2DStack(), 0);
  }
  void TearDown() override {
    DisposeOut2DStack();
    UndoFixture::TearDown();
  }
  // An image of one reference point and two lines in a SYIM block; lieAboutLines > 0 writes that
  // many lines into the header's count instead.
  static int32_t ImageBlock(int32_t lieAboutLines = 0) {
    EXPECT_EQ(PushOut2DContext(true, false, 0, "image", 0), 0);
    EXPECT_EQ(Out2DHotspot(1, 1, 0, 0), 0);
    EXPECT_EQ(Out2DLine(1, 1, 1, 0, 0, 1, 0), 0);
    EXPECT_EQ(Out2DLine(1, 1, 1, 0, 0, 0, 1), 0);
    tb::Handle image = TakeOut2DData(false);
    PopOut2DContext();
    EXPECT_NE(image, nullptr);
    if (image == nullptr) return 0;
    if (lieAboutLines > 0) {
      Sym2DHeader head;
      std::memcpy(&head, *image, sizeof head);
      head.counts[kSym2DLine - kSym2DHot] = lieAboutLines;
      std::memcpy(*image, &head, sizeof head);
    }
    // As a stored image: the records and the end record in a block of their own.
    std::vector<char> bytes(*image, *image + tb::GetHandleSize(image));
    tb::DisposeHandle(image);
    const Sym2DEndRec end{kSym2DEndSize, kSym2DEnd, {0, 0, 0}};
    bytes.insert(bytes.end(), reinterpret_cast<const char*>(&end), reinterpret_cast<const char*>(&end) + sizeof end);
    tb::Handle block = tb::NewHandle(static_cast<int32_t>(bytes.size()));
    std::memcpy(*block, bytes.data(), bytes.size());
    const int32_t memo = NewSymbImMemoInd();
    EXPECT_GT(memo, 0);
    EXPECT_TRUE(PutSymbImMemo(memo, &block));
    if (block != nullptr) tb::DisposeHandle(block);
    return memo;
  }
};

TEST_F(SectImages, TheImageOptionByTypeAndGable) {
  // Without a record: a slab takes it without any table being read, an object does not.
  EXPECT_TRUE(ElemImageOption(nullptr, kCeilType, 0));
  EXPECT_FALSE(ElemImageOption(nullptr, kSymbType, 0));
  Wall wall{};
  wall.head.state = 1;
  EXPECT_TRUE(ElemImageOption(&wall.head, kWallType, 0));
  wall.firstGable = 3;
  EXPECT_FALSE(ElemImageOption(&wall.head, kWallType, 0)) << "a wall with a gable";
  // Read from the plan's table.
  const int32_t ind = NewWallInd();
  ASSERT_GT(ind, 0);
  wall.firstGable = 0;
  PutWallRec(ind, &wall);
  EXPECT_TRUE(ElemImageOption(nullptr, kWallType, ind));
  EXPECT_FALSE(ElemImageOption(nullptr, kWallType, ind + 5)) << "no such wall";
}

TEST_F(SectImages, TheImagesItemsAreCountedAndADamagedHeaderCountsNone) {
  VirtSy vs{};
  vs.head.state = 1;
  vs.kind = 5;
  EXPECT_EQ(CountImagePrims(vs, true), 0) << "no image";
  vs.symbImage = ImageBlock();
  EXPECT_EQ(CountImagePrims(vs, false), 2);
  EXPECT_EQ(CountImagePrims(vs, true), 3);
  vs.symbImage = ImageBlock(500);
  EXPECT_EQ(CountImagePrims(vs, true), 0) << "the header claims lines the block does not hold";
}

}  // namespace

}  // namespace sect_images_test
