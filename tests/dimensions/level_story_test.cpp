// The story update of level dimensions: levels follow their slabs, markers follow the slab's
// polygon, and the marker turns with the edit transformation.

#include "database/heap_blocks.h"
#include "dim_chain_fixture.h"
#include "dimensions/level_dims.h"

namespace {

class LevelStory : public DimChainFixture {
 protected:
  // A 4 x 2 slab with its lower left corner at (x, 0), top 1.0 above its story.
  int32_t AddSlab(double x) {
    const Coord pts[] = {{0, 0}, {x, 0}, {x + 4, 0}, {x + 4, 2}, {x, 2}, {x, 0}};
    const int32_t ends[] = {0, 5};
    const int32_t poly = NewPolyMemoInd();
    EXPECT_TRUE(WritePolyMemoFromPtrs(poly, pts, ends, nullptr, 5, 1, 0));
    const int32_t s = AddRecord(kCeilType, 1, NextId());
    R<Ceil>(kCeilType, s)->poly.poly = poly;
    R<Ceil>(kCeilType, s)->poly.pointCount = 5;
    R<Ceil>(kCeilType, s)->poly.contourCount = 1;
    R<Ceil>(kCeilType, s)->elev = 1.0;
    return s;
  }
  // A level dimension on the slab showing level 1.0, its marker 1 right of the slab's centre.
  int32_t AddLevel(int32_t slab) {
    const int32_t note = AddRecord(kNoteType, 1, NextId());
    R<Note>(kNoteType, note)->size = 2.5f;
    R<Note>(kNoteType, note)->font = -1;
    std::strcpy(R<Note>(kNoteType, note)->text, "X");
    const int32_t l = AddRecord(kLevDimType, 1, NextId());
    LevDim* d = R<LevDim>(kLevDimType, l);
    d->ceil = slab;
    d->note1 = note;
    d->level = 1.0;
    d->pt = {3, 1};
    d->rsv144 = {1, 0};
    R<Note>(kNoteType, note)->owner = l;
    return l;
  }
  const char* Text(int32_t l) { return R<Note>(kNoteType, R<LevDim>(kLevDimType, l)->note1)->text; }
};

TEST_F(LevelStory, LevelFollowsTheSlabTopAndRewritesItsText) {
  const int32_t slab = AddSlab(0);
  const int32_t l = AddLevel(slab);
  struct Step {
    double top;
    bool rewritten;
  };
  for (const Step& s : {Step{1.0, false}, Step{1.5, true}, Step{1.50005, false}}) {
    std::strcpy(R<Note>(kNoteType, R<LevDim>(kLevDimType, l)->note1)->text, "X");
    R<Ceil>(kCeilType, slab)->elev = s.top;
    UpdStoryLevDims(false, false, CurDrawScale().denom, kNoStory, false);
    EXPECT_DOUBLE_EQ(R<LevDim>(kLevDimType, l)->level, s.top) << s.top;
    EXPECT_EQ(std::string(Text(l)) != "X", s.rewritten) << s.top;
  }
  // New texts are asked for: rewritten whatever the level.
  UpdStoryLevDims(false, true, CurDrawScale().denom, kNoStory, false);
  EXPECT_STRNE(Text(l), "X");
}

TEST_F(LevelStory, MarkerFollowsItsSlabAndGoesWithIt) {
  const int32_t slab = AddSlab(0);
  const int32_t l = AddLevel(slab);
  const int32_t gone = AddLevel(slab);
  R<LevDim>(kLevDimType, gone)->ceil = -1;
  // The slab moved 2 to the right: the marker keeps its offset from the slab's centre.
  const int32_t moved = AddSlab(2);
  R<LevDim>(kLevDimType, l)->ceil = moved;
  UpdStoryLevDims(true, false, CurDrawScale().denom, kNoStory, false);
  EXPECT_COORD(R<LevDim>(kLevDimType, l)->pt, 5, 1);
  EXPECT_EQ(State(kLevDimType, gone), 0);
  // Without following references the marker stays.
  R<Ceil>(kCeilType, moved)->elev = 2.0;
  R<LevDim>(kLevDimType, l)->ceil = slab;
  UpdStoryLevDims(false, false, CurDrawScale().denom, kNoStory, false);
  EXPECT_COORD(R<LevDim>(kLevDimType, l)->pt, 5, 1);
}

TEST_F(LevelStory, MarkerTurnsWithTheEditTransformation) {
  const int32_t l = AddLevel(0);
  R<LevDim>(kLevDimType, l)->angle = 0.5;
  SetMirrorXform({0, 0}, 0.0);
  XformLevDim(l, false);
  EXPECT_NEAR(R<LevDim>(kLevDimType, l)->angle, kPi - 0.5, 1e-12);
  EXPECT_COORD(R<LevDim>(kLevDimType, l)->pt, 3, -1);
  SetRotateXform({0, 0}, 2 * kPi - 0.25);
  XformLevDim(l, false);
  EXPECT_NEAR(R<LevDim>(kLevDimType, l)->angle, kPi - 0.75, 1e-12);
  // A move takes the texts along.
  const Coord notePos = R<Note>(kNoteType, R<LevDim>(kLevDimType, l)->note1)->pos;
  SetMoveXform({1, 2});
  XformLevDim(l, false);
  EXPECT_COORD(R<Note>(kNoteType, R<LevDim>(kLevDimType, l)->note1)->pos, notePos.x + 1, notePos.y + 2);
}

}  // namespace
