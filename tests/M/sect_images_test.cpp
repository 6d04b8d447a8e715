// The images of virtual symbols: the option an element's image takes by type and gable, and the
// drawing items of an image counted with and without its reference points, an image whose header
// claims more than its block holds counting as none.
#include "views3d/sections/sect_images.h"
#include "views3d/sections/sect_elem_model.h"

#include <gtest/gtest.h>

#include <cstring>
#include <utility>
#include <vector>

#include "database/element_tables.h"
#include "database/heap_blocks.h"
#include "database/record_heap.h"
#include "database/record_store.h"
#include "database/selection.h"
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
  static int32_t ImageBlock(int32_t lieAboutLines = 0, bool lines = true) {
    EXPECT_EQ(PushOut2DContext(true, false, 0, "image", 0), 0);
    EXPECT_EQ(Out2DHotspot(1, 1, 0, 0), 0);
    if (lines) {
      EXPECT_EQ(Out2DLine(1, 1, 1, 0, 0, 1, 0), 0);
      EXPECT_EQ(Out2DLine(1, 1, 1, 0, 0, 0, 1), 0);
    }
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
  // A live virtual symbol at pos on layer 4 with the image memo.
  static int32_t AddSymbol(int32_t memo, Coord pos) {
    const int32_t ind = NewVirtSyInd();
    VirtSy v{};
    v.head.state = 1;
    v.head.layer = 4;
    v.kind = 5;
    v.vsTypeCode = kWallType;
    v.vsElemInd = 9;
    v.symbImage = memo;
    v.pos = pos;
    PutSymbKindRec(ind, &v, 5);
    return ind;
  }
  // Mark arrays of room for 64 records for the virtual symbols and the lines, the ones there before
  // put back at the end of the test.
  // Mark arrays as the selection makes them: one flag for each record the table holds now.
  void MarkArrays() {
    for (auto [slot, type] : {std::pair{kSfVirtSy, kVirtSyType}, std::pair{kSfLine, kLineType}}) {
      saved_.emplace_back(slot, CurSelFlags().flags[slot]);
      CurSelFlags().flags[slot] = tb::NewHandleClear(GetElemCount(type, nullptr, false) + 1);
    }
  }
  void PutBackMarks() {
    for (auto& [slot, h] : saved_) {
      if (CurSelFlags().flags[slot] != nullptr) tb::DisposeHandle(CurSelFlags().flags[slot]);
      CurSelFlags().flags[slot] = h;
    }
    saved_.clear();
  }
  std::vector<std::pair<int, tb::Handle>> saved_;
};

// Outside a section window nothing is built and no image is made, whatever the elements listed.
TEST_F(SectImages, NoElementModelOrImageOutsideASectionWindow) {
  const int16_t types[] = {kWallType, kCeilType};
  const int32_t indexes[] = {1, 1};
  EXPECT_FALSE(BuildSectElemModel(2, types, indexes));
  EXPECT_FALSE(BuildSectElemModel(0, nullptr, nullptr));
  EXPECT_EQ(MakeSectElemImage(1), nullptr);
  EXPECT_EQ(Out2DDepth(), 0) << "no output context is left open";
}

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
  // Windows and doors: bit 0 of their flag word, whatever its other bits.
  struct Opening {
    ElemTypeCode type;
    int32_t flags;
    bool option;
  };
  for (const Opening& o : {Opening{kWindType, 0, false}, Opening{kWindType, 1, true}, Opening{kDoorType, 4 | 2, false},
                           Opening{kDoorType, 5, true}}) {
    Wind op{};
    op.head.state = 1;
    op.kind = o.type == kDoorType ? 1 : 2;
    op.rsv100 = o.flags;  // the flag word
    EXPECT_EQ(ElemImageOption(&op.head, o.type, 0), o.option) << o.type << " flags " << o.flags;
    const int32_t at = o.type == kDoorType ? NewDoorInd() : NewWindInd();
    ASSERT_GT(at, 0);
    PutWindDoorRec(at, &op, op.kind);
    EXPECT_EQ(ElemImageOption(nullptr, o.type, at), o.option) << "read from the plan's table";
  }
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

// Before a copy: the marked symbol's image becomes two plain lines moved by its position, on its
// layer, marked for the copy, and freed after it; the symbol not marked and the reference point give
// nothing. Symbols whose images hold only reference points explode into nothing: no list, the marks
// cleared all the same.
TEST_F(SectImages, MarkedSymbolsImagesBecomePlainElementsForACopy) {
  const int32_t marked = AddSymbol(ImageBlock(), Coord{10, 5});
  AddSymbol(ImageBlock(), Coord{20, 5});
  const int32_t onlyRefs = AddSymbol(ImageBlock(0, false), Coord{30, 5});
  EXPECT_EQ(CountSelImagePrims(true), 4);
  EXPECT_EQ(CountSelImagePrims(false), 0) << "no mark array";
  MarkArrays();
  SetFlag(CurSelFlags().flags[kSfVirtSy], marked, true);
  EXPECT_EQ(CountSelImagePrims(false), 2);
  const int32_t linesBefore = GetElemCount(kLineType, nullptr, false);
  tb::Handle list = nullptr;
  ExplodeSelVirtSy(&list);
  ASSERT_NE(list, nullptr);
  EXPECT_FALSE(IsFlagSet(CurSelFlags().flags[kSfVirtSy], marked)) << "the symbol marks are cleared";
  std::vector<int32_t> lines;
  for (int32_t i = linesBefore + 1; i <= GetElemCount(kLineType, nullptr, false); ++i) {
    const auto* l = reinterpret_cast<const Line*>(GetLineRec(i));
    if (l == nullptr || l->head.state <= 0) continue;
    lines.push_back(i);
    EXPECT_EQ(l->head.layer, 4);
    EXPECT_DOUBLE_EQ(l->beg.x, 10);
    EXPECT_DOUBLE_EQ(l->beg.y, 5);
    EXPECT_TRUE(IsFlagSet(CurSelFlags().flags[kSfLine], i)) << "marked for the copy";
  }
  EXPECT_EQ(lines.size(), 2u);
  EXPECT_EQ(GetElemCount(kHotType, nullptr, false), 0) << "reference points make no element";
  FreeExplodedElems(&list);
  EXPECT_EQ(list, nullptr);
  for (const int32_t l : lines) EXPECT_LE(GetLineRec(l)->state, 0) << l;

  SetFlag(CurSelFlags().flags[kSfVirtSy], onlyRefs, true);
  ExplodeSelVirtSy(&list);
  EXPECT_EQ(list, nullptr) << "nothing to explode";
  EXPECT_FALSE(IsFlagSet(CurSelFlags().flags[kSfVirtSy], onlyRefs));
  PutBackMarks();
}

}  // namespace

}  // namespace sect_images_test
