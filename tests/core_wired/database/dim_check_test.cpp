// The dimension half of the plan check: chains of dimension elements claimed from their Dim, notes
// claimed by one owner each, window dimensions with all four notes, element references of
// dimensions, and the conversions of old revisions.
#include "database/dim_check.h"

#include <gtest/gtest.h>

#include <vector>

#include "base/memory_blocks.h"
#include "database/db_check.h"
#include "database/elem_links.h"
#include "database/element_tables.h"
#include "database/record_store.h"
#include "db_check_fixture.h"
#include "platform/toolbox/events.h"
#include "settings/plan_settings.h"

namespace dim_check_test {

namespace {

// The helpers link records in the way the check accepts. Tests then break chosen links, run the
// check and look at which records keep state 1, which drop to 0 and which fields were rewritten.
class DimCheckTest : public PlanCheckFixture {
 protected:
  // A note of an owner: owner kind, owner index and story as the claims compare them.
  static int32_t AddNote(uint8_t ownerKind = 0, int32_t owner = 0, int16_t story = 0) {
    const int32_t n = AddLive(kNoteType);
    R<Note>(kNoteType, n)->ownerKind = ownerKind;
    R<Note>(kNoteType, n)->owner = owner;
    GetElemRec(kNoteType, n)->story = story;
    return n;
  }
  // A Dim with its header element and one element per entry of notesPerElem (1 or 2 notes each),
  // linked first to last. Returns the Dim; elems receives the element indexes, header first.
  static int32_t AddDimChain(const std::vector<int>& notesPerElem, std::vector<int32_t>* elems) {
    // The header goes in first and carries no note, so elems[k] is the element for notesPerElem[k
    // - 1]. The entries {1, 2} give three elements and three notes. The fields dim and prevLink
    // are left for the check to fill in.
    const int32_t dim = AddLive(kDimType);
    elems->clear();
    elems->push_back(AddLive(kDimElemType));
    for (int notes : notesPerElem) {
      const int32_t e = AddLive(kDimElemType);
      // Story 2 differs from the story 0 of a new note, so a test can see that a claimed note
      // takes over the story of its element.
      GetElemRec(kDimElemType, e)->story = 2;
      // The note names owner 0 and not e; the claim accepts that and writes the element's index
      // into it.
      R<DimElem>(kDimElemType, e)->note1 = AddNote();
      if (notes == 2) R<DimElem>(kDimElemType, e)->note2 = AddNote();
      R<DimElem>(kDimElemType, elems->back())->nextLink = e;
      elems->push_back(e);
    }
    R<Dim>(kDimType, dim)->firstDimElem = elems->front();
    return dim;
  }
  // A window in a wall with its window dimension, whose four notes name the dimension.
  static int32_t AddDimmedWindow(int32_t wall) {
    const int32_t o = AddOpening(wall, kWindKind);
    const int32_t d = R<Wind>(kWindType, o)->winDim;
    const WinDim* wd = R<WinDim>(kWinDimType, d);
    // A window dimension's claim compares the owner, so all four notes must carry kind 4 and the
    // index of the dimension, not that of the window.
    for (int32_t note : {wd->note1, wd->note2, wd->note3, wd->note4}) {
      R<Note>(kNoteType, note)->ownerKind = 4;
      R<Note>(kNoteType, note)->owner = d;
    }
    return o;
  }
};

TEST_F(DimCheckTest, DimChainIsClaimedWithItsNotes) {
  std::vector<int32_t> e;
  const int32_t dim = AddDimChain({1, 2}, &e);
  // No record points to this note, so it stays unclaimed and its slot is freed at the end of the
  // check.
  const int32_t stray = AddNote();
  ASSERT_EQ(RunCheck(), 0);
  EXPECT_EQ(State(kDimType, dim), 1);
  for (int32_t i : e) {
    EXPECT_EQ(State(kDimElemType, i), 1);
    EXPECT_EQ(R<DimElem>(kDimElemType, i)->dim, dim);
  }
  // The header has no predecessor; its prevLink holds minus the number of elements after it, here
  // two. The others name the element before them.
  EXPECT_EQ(R<DimElem>(kDimElemType, e[0])->prevLink, -2);
  EXPECT_EQ(R<DimElem>(kDimElemType, e[1])->prevLink, e[0]);
  EXPECT_EQ(R<DimElem>(kDimElemType, e[2])->prevLink, e[1]);
  const Note* n2 = R<Note>(kNoteType, R<DimElem>(kDimElemType, e[2])->note2);
  EXPECT_EQ(n2->head.state, 1);
  EXPECT_EQ(n2->ownerKind, 0);
  EXPECT_EQ(n2->owner, e[2]);
  // The sub kind tells which note field of the owner holds the note: 2 for note2.
  EXPECT_EQ(n2->ownerSubKind, 2);
  EXPECT_EQ(n2->head.story, 2);
  EXPECT_EQ(State(kNoteType, stray), 0);
}

TEST_F(DimCheckTest, DimWithoutASecondElementGoes) {
  std::vector<int32_t> e;
  // An empty list leaves the header alone in the chain. A dimension needs at least one element
  // after it, so the Dim and its header both go.
  const int32_t dim = AddDimChain({}, &e);
  ASSERT_EQ(RunCheck(), 0);
  EXPECT_EQ(State(kDimType, dim), 0);
  EXPECT_EQ(State(kDimElemType, e[0]), 0);
}

TEST_F(DimCheckTest, ChainEndsAtALoopOrAnUnclaimableNote) {
  std::vector<int32_t> loop;
  const int32_t d1 = AddDimChain({1, 1, 1}, &loop);
  // The walk reaches elements 1, 2 and 3 and then meets 2 again. The link from 3 is cut to 0, all
  // three stay, and the header counts -3.
  R<DimElem>(kDimElemType, loop[3])->nextLink = loop[2];  // back into the chain
  std::vector<int32_t> cut;
  const int32_t d2 = AddDimChain({1, 1}, &cut);
  // The first Dim gets this note, so the second chain is cut before its last element. That element
  // is freed, the one before it becomes the end, and the count is -1, which is still enough for
  // the Dim to live.
  R<DimElem>(kDimElemType, cut[2])->note1 = R<DimElem>(kDimElemType, loop[1])->note1;  // taken
  ASSERT_EQ(RunCheck(), 0);
  EXPECT_EQ(State(kDimType, d1), 1);
  EXPECT_EQ(R<DimElem>(kDimElemType, loop[3])->nextLink, 0);
  EXPECT_EQ(R<DimElem>(kDimElemType, loop[0])->prevLink, -3);
  EXPECT_EQ(State(kDimType, d2), 1);
  EXPECT_EQ(R<DimElem>(kDimElemType, cut[1])->nextLink, 0);
  EXPECT_EQ(State(kDimElemType, cut[2]), 0);
  EXPECT_EQ(R<DimElem>(kDimElemType, cut[0])->prevLink, -1);
}

TEST_F(DimCheckTest, WindowDimensionNeedsAllFourNotes) {
  const int32_t w = AddWallAt({0, 0}, {5, 0});
  const int32_t a = AddDimmedWindow(w);
  const int32_t b = AddDimmedWindow(w);
  const int32_t aDim = R<Wind>(kWindType, a)->winDim;
  const int32_t bDim = R<Wind>(kWindType, b)->winDim;
  const int32_t lost = R<WinDim>(kWinDimType, bDim)->note3;
  // One failed claim out of four is enough: the window dimension is freed, the window's winDim
  // becomes 0, and the note that named 999 goes as unclaimed.
  R<Note>(kNoteType, lost)->owner = 999;  // names another owner: the claim fails
  ASSERT_EQ(RunCheck(), 0);
  EXPECT_EQ(State(kWinDimType, aDim), 1);
  EXPECT_EQ(R<Wind>(kWindType, a)->winDim, aDim);
  EXPECT_EQ(R<Note>(kNoteType, R<WinDim>(kWinDimType, aDim)->note4)->ownerSubKind, 4);
  EXPECT_EQ(State(kWinDimType, bDim), 0);
  EXPECT_EQ(R<Wind>(kWindType, b)->winDim, 0);
  EXPECT_EQ(State(kNoteType, lost), 0);
}

TEST_F(DimCheckTest, WindowDimensionMustNameItsOpeningBack) {
  const int32_t w = AddWallAt({0, 0}, {5, 0});
  const int32_t a = AddDimmedWindow(w);
  const int32_t b = AddDimmedWindow(w);
  const int32_t c = AddDimmedWindow(w);
  const int32_t bDim = R<Wind>(kWindType, b)->winDim;
  const int32_t cDim = R<Wind>(kWindType, c)->winDim;
  // Now two windows point to one dimension. It names a as its opening, so b loses the link, and
  // b's former dimension is freed because no window points to it.
  R<Wind>(kWindType, b)->winDim = R<Wind>(kWindType, a)->winDim;  // a's, which names a
  // The index still fits, but the kind doesn't: a window can't claim a dimension that says it
  // belongs to a door.
  R<WinDim>(kWinDimType, cDim)->openingKind = 0;                    // a door's
  ASSERT_EQ(RunCheck(), 0);
  EXPECT_NE(R<Wind>(kWindType, a)->winDim, 0);
  EXPECT_EQ(R<Wind>(kWindType, b)->winDim, 0);
  EXPECT_EQ(State(kWinDimType, bDim), 0);
  EXPECT_EQ(R<Wind>(kWindType, c)->winDim, 0);
  EXPECT_EQ(State(kWinDimType, cDim), 0);
}

TEST_F(DimCheckTest, SingleNoteDimensionsNeedTheirOwnNote) {
  const int32_t rad = AddLive(kRadDimType);
  R<RadDim>(kRadDimType, rad)->note = AddNote(6, rad);
  const int32_t ang = AddLive(kAngDimType);
  R<AngDim>(kAngDimType, ang)->noteInd = AddNote(6, ang);  // the owner kind of a radial dimension
  const int32_t lev = AddLive(kLevDimType);
  // Both notes start with owner kind 0 and owner 0; the claim turns these into kind 1 and the
  // index of the level dimension.
  R<LevDim>(kLevDimType, lev)->note1 = AddNote();
  R<LevDim>(kLevDimType, lev)->note2 = AddNote();
  const int32_t hatch = AddLive(kHatchType);
  R<Hatch>(kHatchType, hatch)->poly.poly = AddSquare();
  // The area note is optional. When its claim fails, the Hatch stays and only the field is
  // cleared, whereas the angular dimension above is freed with its only note.
  R<Hatch>(kHatchType, hatch)->areaNote = R<RadDim>(kRadDimType, rad)->note;  // claimed already
  ASSERT_EQ(RunCheck(), 0);
  EXPECT_EQ(State(kRadDimType, rad), 1);
  EXPECT_EQ(State(kAngDimType, ang), 0);
  EXPECT_EQ(State(kLevDimType, lev), 1);
  EXPECT_EQ(R<Note>(kNoteType, R<LevDim>(kLevDimType, lev)->note2)->ownerKind, 1);
  EXPECT_EQ(R<Note>(kNoteType, R<LevDim>(kLevDimType, lev)->note2)->owner, lev);
  EXPECT_EQ(State(kHatchType, hatch), 1);
  EXPECT_EQ(R<Hatch>(kHatchType, hatch)->areaNote, 0);
}

TEST_F(DimCheckTest, ReferencesToMissingElementsLoseTheirKind) {
  const int32_t wall = AddWallAt({0, 0}, {5, 0});
  const int32_t freed = AddLive(kLineType);
  // State 0 marks a free slot and a negative state a deleted record that still holds its place, so
  // only a reference to the former loses its kind.
  SetRecState(kLineType, freed, 0);
  const int32_t removed = AddLive(kHotType);
  SetRecState(kHotType, removed, -1);
  const int32_t ang = AddLive(kAngDimType);
  AngDim* d = R<AngDim>(kAngDimType, ang);
  d->refs[0] = {1, 0, 0, wall};     // kept
  d->refs[1] = {25, 0, 0, freed};   // a free slot
  d->refs[2] = {32, 0, 0, removed}; // deleted, not free: kept
  d->refs[3] = {52, 0, 0, 40};      // past the column table
  const int32_t rad = AddLive(kRadDimType);
  // Index 40 would be out of range here too, but kind 33 isn't looked up, so the reference comes
  // through unchanged.
  R<RadDim>(kRadDimType, rad)->ref = {33, 0, 0, 40};  // a kind the check leaves alone
  // Called by itself, because these dimensions have no notes of their own and the claims of the
  // full check would remove them.
  CheckDimRefs();
  d = R<AngDim>(kAngDimType, ang);
  EXPECT_EQ(d->refs[0].kind, 1);
  EXPECT_EQ(d->refs[1].kind, 0);
  EXPECT_EQ(d->refs[2].kind, 32);
  EXPECT_EQ(d->refs[3].kind, 0);
  EXPECT_EQ(R<RadDim>(kRadDimType, rad)->ref.kind, 33);
  // Clearing a kind changes the record, so its checksum has to be brought up to date as well.
  EXPECT_TRUE(IsElemCheckSumOK(GetAngDimRec(ang)));
}

TEST_F(DimCheckTest, BreakDuringTheClaimsKillsNothing) {
  std::vector<int32_t> e;
  AddDimChain({1}, &e);
  AddDimChain({1}, &e);
  const int32_t stray = AddNote();
  // The Escape key waits in the event queue, so the check finds the break while it is claiming.
  tb::PostEvent(tb::keyDown, 0x1B);
  uint8_t brk = 0;
  CheckDimsAndNotes(5100, 28, &brk);
  EXPECT_EQ(brk, 1);
  // After a break, an unclaimed record may simply not have been reached yet. Freeing by claims
  // would then destroy good records, so even the stray note keeps state 1.
  EXPECT_EQ(State(kNoteType, stray), 1);
  EXPECT_EQ(State(kDimType, 2), 1);
}

TEST_F(DimCheckTest, OldRevisionsConvertNoteFontsAndTextOffsets) {
  std::vector<int32_t> e;
  const int32_t dim = AddDimChain({1, 1}, &e);
  R<Dim>(kDimType, dim)->dir = {-1, 0};
  PlanSettings().noteScale = 0.5;
  for (int k = 1; k <= 2; ++k) {
    DimElem* de = R<DimElem>(kDimElemType, e[k]);
    de->flag193 = 1;
    de->pt = {1, 0};
    Note* n = R<Note>(kNoteType, de->note1);
    // From the point (1, 0) the note lies at (3, 3). The direction (-1, 0) has no vertical part,
    // so only the horizontal 3 counts, and it turns negative.
    n->pos = {4, 3};
    n->width = 2.0f;
    // The value is above 32767, the largest int16_t, hence the cast here and in the comparisons
    // below.
    n->font = static_cast<int16_t>(0xFCCC);
  }
  R<Dim>(kDimType, dim)->dir = {-1, 0};
  // Run as an old revision, unlike the plain RunCheck() further down, which must not convert
  // anything.
  ASSERT_EQ(RunCheck(5100, 0), 0);
  // t = d . (n - p) = -3; the direction points left, so the text width (2 x 0.5) comes off.
  EXPECT_DOUBLE_EQ(R<DimElem>(kDimElemType, e[1])->textOffset[0], -4.0);
  EXPECT_EQ(R<Note>(kNoteType, R<DimElem>(kDimElemType, e[2])->note1)->font, static_cast<int16_t>(0xFE00));
  // Current revisions leave both alone.
  R<Note>(kNoteType, R<DimElem>(kDimElemType, e[2])->note1)->font = static_cast<int16_t>(0xFCCC);
  // Any value other than the computed -4 would do; a second conversion would overwrite it.
  R<DimElem>(kDimElemType, e[1])->textOffset[0] = 9.0;
  ASSERT_EQ(RunCheck(), 0);
  EXPECT_EQ(R<DimElem>(kDimElemType, e[1])->textOffset[0], 9.0);
  EXPECT_EQ(R<Note>(kNoteType, R<DimElem>(kDimElemType, e[2])->note1)->font, static_cast<int16_t>(0xFCCC));
}

}  // namespace

}  // namespace dim_check_test
