// Level dimensions: the story update (levels follow their slabs, markers follow the slab's polygon and
// turn with the edit transformation) and the associative passes that replace, copy and move them.

#include "database/heap_blocks.h"
#include "database/split_log.h"
#include "dim_chain_fixture.h"
#include "dimensions/level_dims.h"
#include "database/selection.h"
#include "database/elem_index_maps.h"

namespace level_story_test {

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

// The associative passes of level dimensions: replaced, copied and moved with their slabs.
class LevelUpdate : public LevelStory {
 protected:
  void TearDown() override {
    DisposeSelFlags();
    LevelStory::TearDown();
  }
  // Selected flags and index maps for the records made so far.
  void NewMaps() {
    DisposeSelFlags();
    DisposeElemIndexMaps();
    ASSERT_EQ(NewSelFlags(), 0);
    ASSERT_TRUE(NewElemIndexMaps());
  }
  static int32_t MapOf(ElemTypeCode type, int32_t i) { return IndexMapEntry(type, i); }
  const LevDim* L(int32_t i) { return R<LevDim>(kLevDimType, i); }
};

TEST_F(LevelUpdate, RaisedSlabReplacesItsLevelDimensionWithTheNewLevel) {
  for (bool logging : {true, false}) {
    SCOPED_TRACE(logging ? "undo logging" : "in place");
    const int32_t slab = AddSlab(0);
    const int32_t l = AddLevel(slab);
    const int32_t other = AddLevel(AddSlab(10));  // its slab is not edited
    NewMaps();
    SetUndoLogging(logging);
    SetElemSelFlag(kCeilType, slab, true);
    UpdDimLinkFlags();
    ASSERT_NE(L(l)->linkChanged, 0);
    EXPECT_EQ(L(other)->linkChanged, 0);
    R<Ceil>(kCeilType, slab)->elev = 1.5;
    UpdAssocDims(true, false);
    const int32_t now = logging ? MapOf(kLevDimType, l) : l;
    ASSERT_GT(now, 0);
    if (logging) {
      EXPECT_NE(now, l);
      EXPECT_LT(State(kLevDimType, l), 0);  // removed undoably
      EXPECT_NE(L(now)->note1, L(l)->note1);
    } else {
      EXPECT_EQ(MapOf(kLevDimType, l), 0);
    }
    EXPECT_DOUBLE_EQ(L(now)->level, 1.5);
    EXPECT_EQ(L(now)->ceil, slab);
    EXPECT_EQ(L(now)->linkChanged, 0);
    EXPECT_STRNE(Text(now), "X");
    EXPECT_EQ(R<Note>(kNoteType, L(now)->note1)->owner, now);
    EXPECT_STREQ(Text(other), "X");
    EXPECT_GT(State(kLevDimType, other), 0);
    SetElemSelFlag(kCeilType, slab, false);
  }
}

TEST_F(LevelUpdate, CopiesMeasureTheCopiesOfTheirSlabs) {
  const int32_t slab = AddSlab(0);
  const int32_t l = AddLevel(slab);
  const int32_t levCount = GetElemCount(kLevDimType, nullptr, false);
  struct Case {
    const char* what;
    int32_t mapEntry;  // the Ceil map entry of the slab: its copy, or a split-list entry (negated + 1)
    int32_t expectSlab;
  };
  const int32_t copied = AddSlab(5);
  const int32_t farPiece = AddSlab(20), nearPiece = AddSlab(1);  // the marker (3, 1) lies in the second
  ASSERT_TRUE(NewSplitLog());
  AddSplitLogRec(kCeilChange, 0, farPiece, nearPiece);
  NewMaps();
  for (const Case& c : {Case{"copied slab", copied, copied}, Case{"split slab", -1, nearPiece}}) {
    SCOPED_TRACE(c.what);
    SetIndexMapEntry(kCeilType, slab, c.mapEntry);
    SetElemSelFlag(kLevDimType, l, true);
    SetElemSelFlag(kCeilType, slab, true);
    SetDimCopyFlags();
    ASSERT_NE(L(l)->linkChanged, 0);
    SetMoveXform({5, 0});
    CopyMarkedDims(0, levCount, 0, 0, 0);
    const int32_t copy = MapOf(kLevDimType, l);
    ASSERT_GT(copy, levCount);
    EXPECT_EQ(L(copy)->ceil, c.expectSlab);
    EXPECT_EQ(L(copy)->word140, static_cast<uint32_t>(GetCeilRec(c.expectSlab)->unId));
    EXPECT_COORD(L(copy)->pt, 8, 1);
    EXPECT_NE(L(copy)->head.unId, L(l)->head.unId);
    EXPECT_NE(R<Note>(kNoteType, L(copy)->note1)->head.unId, R<Note>(kNoteType, L(l)->note1)->head.unId);
    EXPECT_GT(State(kLevDimType, l), 0);  // the original stays
    EXPECT_COORD(L(l)->pt, 3, 1);
    ClearEditXform();
  }
}

TEST_F(LevelUpdate, MovedAndCopiedAloneFollowTheTransformation) {
  const int32_t l = AddLevel(0);
  R<LevDim>(kLevDimType, l)->angle = 0.5;
  NewMaps();
  SetElemSelFlag(kLevDimType, l, true);
  SetDimSelFlags();
  SetMirrorXform({0, 0}, 0.0);
  MoveSelectedDims();
  const int32_t moved = MapOf(kLevDimType, l);
  ASSERT_GT(moved, 0);
  EXPECT_LT(State(kLevDimType, l), 0);
  EXPECT_NEAR(L(moved)->angle, kPi - 0.5, 1e-12);
  EXPECT_COORD(L(moved)->pt, 3, -1);

  // A copy alone: the original stays, the copy moves with its Note.
  const int32_t count = GetElemCount(kLevDimType, nullptr, false);
  NewMaps();
  SetElemSelFlag(kLevDimType, moved, true);
  SetDimSelFlags();
  SetMoveXform({0, 2});
  const Coord notePos = R<Note>(kNoteType, L(moved)->note1)->pos;
  CopySelectedDims(0, count, 0, 0);
  const int32_t copy = MapOf(kLevDimType, moved);
  ASSERT_GT(copy, count);
  EXPECT_COORD(L(copy)->pt, 3, 1);
  EXPECT_COORD(L(moved)->pt, 3, -1);
  const Coord copiedPos = R<Note>(kNoteType, L(copy)->note1)->pos;
  EXPECT_COORD(copiedPos, notePos.x, notePos.y + 2);
}

}  // namespace

}  // namespace level_story_test
