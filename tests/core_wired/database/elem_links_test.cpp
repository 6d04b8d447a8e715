// Element links: the removal toggles and their dependants, chain unlinking, the removals that need
// logging, and freeing for good.
#include "database/elem_links.h"

#include <gtest/gtest.h>

#include <vector>

#include "database/element_tables.h"
#include "database/record_heap.h"
#include "database/record_store.h"
#include "database/undo_log.h"
#include "support/undo_fixture.h"
#include "windows/snap_grid.h"

namespace elem_links_test {

namespace {

// Adds two views to the undo fixture: a snapshot for comparing a wall and its dependants before
// and after, and the undo log as a vector.
class ElemLinksTest : public UndoFixture {
 protected:
  // Every state and block owner a wall removal touches.
  struct Snapshot {
    // The values carry no type or index, only their position. Two snapshots can be compared only
    // if no record or block was added between them.
    std::vector<int8_t> states;
    std::vector<int32_t> owners;
    bool operator==(const Snapshot&) const = default;
  };
  static Snapshot Take() {
    Snapshot s;
    for (ElemTypeCode type : {kWallType, kWindType, kDoorType, kGableType, kLabelType, kWinDimType, kNoteType}) {
      for (int32_t i = 1; i <= GetElemCount(type, nullptr, false); ++i) s.states.push_back(State(type, i));
    }
    // The owner of a live block is its own number here, and a removal flips the sign, so the
    // owners show deleted blocks as the states show deleted records.
    for (int32_t b = 1; b <= ElemCounts()[kMemoCountWord]; ++b) s.owners.push_back(BlockOwner(b));
    return s;
  }
  static std::vector<UndoEntry> Log() {
    std::vector<UndoEntry> v;
    UndoEntry e;
    // Log entries count from 0, unlike records and blocks, which count from 1; GetUndoEntry
    // returns false past the last one.
    for (int32_t i = 0; GetUndoEntry(i, &e); ++i) v.push_back(e);
    return v;
  }
};

// A removal flips the sign of a state and a second call flips it back, so 1 becomes -1 and 1
// again, and 3 becomes -3 and 3 again. The snapshot shows that each dependant was flipped exactly
// once per call: one flipped twice would look untouched after the first call.
TEST_F(ElemLinksTest, NegatingAWallTwiceRestoresItsDependants) {
  int32_t wall = AddWall();
  int32_t label = AddElem(kLabelType);
  R<Wall>(kWallType, wall)->label = label;
  int32_t doors[2] = {AddOpening(wall, 1), AddOpening(wall, 1)};
  int32_t wind = AddOpening(wall, 2);
  int32_t gables[2] = {AddGable(wall), AddGable(wall)};
  SetRecState(kGableType, gables[1], 3);  // a state other than 1 comes back as it was
  Snapshot before = Take();

  NegateWall(wall);
  EXPECT_EQ(State(kWallType, wall), -1);
  EXPECT_EQ(State(kLabelType, label), -1);
  EXPECT_EQ(State(kGableType, gables[1]), -3);
  for (int32_t d : doors) {
    // Door records are read through the Wind type, since doors and windows share one layout.
    const Wind* o = R<Wind>(kDoorType, d);
    EXPECT_EQ(o->head.state, -1);
    EXPECT_EQ(State(kLabelType, o->label), -1);
    EXPECT_EQ(State(kWinDimType, o->winDim), -1);
    EXPECT_EQ(State(kNoteType, R<WinDim>(kWinDimType, o->winDim)->note4), -1);
    EXPECT_EQ(BlockOwner(o->addPar), -o->addPar);
  }
  EXPECT_EQ(State(kWindType, wind), -1);
  // The chains stay linked, so that the second call finds them.
  EXPECT_EQ(R<Wall>(kWallType, wall)->firstDoor, doors[0]);

  NegateWall(wall);
  EXPECT_EQ(Take(), before);
}

TEST_F(ElemLinksTest, RemovingAnOpeningUnlinksItFromItsChain) {
  int32_t wall = AddWall();
  int32_t d[3] = {AddOpening(wall, 1), AddOpening(wall, 1), AddOpening(wall, 1)};

  // The chain is d[0], d[1], d[2]. Taking out the middle one joins its neighbours in both
  // directions: nextLink goes forward, ownerLink back.
  ASSERT_TRUE(RmveOpening(d[1], kDoorKind));  // the middle one
  EXPECT_EQ(R<Wind>(kDoorType, d[0])->nextLink, d[2]);
  EXPECT_EQ(R<Wind>(kDoorType, d[2])->ownerLink, d[0]);
  EXPECT_EQ(State(kDoorType, d[1]), -1);
  EXPECT_EQ(BlockOwner(R<Wind>(kDoorType, d[1])->addPar), -R<Wind>(kDoorType, d[1])->addPar);
  // The neighbour was rewritten to close the gap, so its checksum must match its new contents.
  EXPECT_TRUE(IsElemCheckSumOK(GetDoorRec(d[0])));

  ASSERT_TRUE(RmveOpening(d[0], kDoorKind));  // the first one: the wall's field moves on
  EXPECT_EQ(R<Wall>(kWallType, wall)->firstDoor, d[2]);
  // The first opening of a chain has no opening before it; its ownerLink holds the wall's index,
  // negated to tell it from an opening's.
  EXPECT_EQ(R<Wind>(kDoorType, d[2])->ownerLink, -wall);

  std::vector<UndoEntry> log = Log();
  ASSERT_EQ(log.size(), 2u);
  EXPECT_EQ(log[0].code, kDoorChange);
  // A removal is logged as the negated index of the record, under the code of its type.
  EXPECT_EQ(log[0].value, -d[1]);

  // An opening that is already deleted: nothing logged, nothing changed.
  EXPECT_FALSE(RmveOpening(d[1], kDoorKind));
  EXPECT_EQ(State(kDoorType, d[1]), -1);
  EXPECT_EQ(Log().size(), 2u);
  EXPECT_FALSE(RmveOpening(99, kDoorKind));

  // Removing the wall now takes only the opening still in its chain.
  RmveWall(wall);
  EXPECT_EQ(State(kDoorType, d[2]), -1);
  EXPECT_EQ(State(kDoorType, d[1]), -1);
  EXPECT_EQ(State(kDoorType, d[0]), -1);
}

TEST_F(ElemLinksTest, RemovingAWallReleasesNodesAndConnectedWalls) {
  int32_t wall = AddWall();
  int32_t other = AddWall();
  int32_t dead = AddWall();
  const Wall* w = R<Wall>(kWallType, wall);
  int32_t beg = w->begNode;
  int32_t end = w->endNode;
  // One node starts with no uses left, to show that the count stops at 0 and doesn't turn
  // negative.
  R<Node>(kNodeType, end)->useCount = 0;
  // Between them, these two walls cover both link fields, and a live as well as a deleted
  // neighbour.
  R<Wall>(kWallType, other)->conWall2 = wall;
  R<Wall>(kWallType, dead)->conWall1 = wall;
  SetRecState(kWallType, dead, -1);
  // Takes the stamp before the removal, so that the connected wall's modTime can be compared with
  // it afterwards.
  UpdStampTime();

  RmveWall(wall);
  EXPECT_EQ(State(kWallType, wall), -1);
  EXPECT_EQ(R<Node>(kNodeType, beg)->useCount, 0);
  EXPECT_EQ(R<Node>(kNodeType, end)->useCount, 0);  // never below 0
  EXPECT_TRUE(IsElemCheckSumOK(GetNodeRec(beg)));
  for (int32_t i = 1; i <= GetElemCount(kWallType, nullptr, false); ++i) {
    const Wall* x = R<Wall>(kWallType, i);
    if (x->head.state > 0) {
      EXPECT_TRUE(x->conWall1 != wall && x->conWall2 != wall) << i;
    }
  }
  EXPECT_TRUE(IsElemCheckSumOK(GetWallRec(other)));
  EXPECT_EQ(R<Wall>(kWallType, other)->head.modTime, GetStampTime());
  EXPECT_EQ(R<Wall>(kWallType, dead)->conWall1, wall);  // a deleted wall is left alone
  // Clearing the links of connected walls adds no entries of its own; the wall's removal is the
  // only one logged.
  ASSERT_EQ(Log().size(), 1u);
  EXPECT_EQ(Log()[0].code, kWallChange);
  EXPECT_EQ(Log()[0].value, -wall);

  // A deleted wall is not removed again: that would bring it back while logging a removal.
  RmveWall(wall);
  EXPECT_EQ(State(kWallType, wall), -1);
  EXPECT_EQ(Log().size(), 1u);
}

TEST_F(ElemLinksTest, SomeRemovalsNeedLogging) {
  int32_t dim = AddElem(kDimType);
  int32_t rad = AddElem(kRadDimType);
  int32_t lev = AddElem(kLevDimType);
  int32_t ang = AddElem(kAngDimType);
  int32_t room = AddElem(kRoomType);
  int32_t hot = AddElem(kHotType);
  int32_t note = AddElem(kNoteType);
  R<ElDim>(kElDimType, AddElem(kElDimType))->note = note;
  // With logging off, dimensions and rooms refuse to go and keep state 1. The hot record and the
  // ElDim with its note are removed all the same, and nothing reaches the log.
  SetUndoLogging(false);
  RmveDim(dim);
  RmveRadDim(rad);
  RmveLevDim(lev);
  RmveAngDim(ang);
  EXPECT_FALSE(RmveRoom(room));
  for (auto [type, ind] : {std::pair{kDimType, dim}, {kRadDimType, rad}, {kLevDimType, lev}, {kAngDimType, ang},
                           {kRoomType, room}}) {
    EXPECT_EQ(State(type, ind), 1) << type;
  }
  RmveHot(hot);
  RmveElDim(1);
  EXPECT_EQ(State(kHotType, hot), -1);
  EXPECT_EQ(State(kElDimType, 1), -1);
  EXPECT_EQ(State(kNoteType, note), -1);
  EXPECT_EQ(CurUndoLog().count, 0);
}

TEST_F(ElemLinksTest, DimensionChainsAndRoomBlocks) {
  int32_t dim = AddElem(kDimType);
  int32_t e[3];
  int32_t notes[3];
  for (int i = 0; i < 3; ++i) {
    e[i] = AddElem(kDimElemType);
    notes[i] = AddElem(kNoteType);
    R<DimElem>(kDimElemType, e[i])->note1 = notes[i];
    if (i > 0) R<DimElem>(kDimElemType, e[i - 1])->nextLink = e[i];
  }
  R<Dim>(kDimType, dim)->firstDimElem = e[0];
  // The removal follows nextLink from the first element and takes each element's note with it.
  RmveDim(dim);
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(State(kDimElemType, e[i]), -1);
    EXPECT_EQ(State(kNoteType, notes[i]), -1);
  }
  int32_t room = AddElem(kRoomType);
  int32_t poly = AddPolyBlock(4, 0, 0);
  int32_t par = AddParBlock();
  R<Room>(kRoomType, room)->poly.poly = poly;
  R<Room>(kRoomType, room)->addPar = par;
  EXPECT_TRUE(RmveRoom(room));
  // The room owns both its polygon and its parameter block, so both are marked deleted together
  // with it.
  EXPECT_EQ(BlockOwner(poly), -poly);
  EXPECT_EQ(BlockOwner(par), -par);
  // Toggling the removed room again brings the record and its polygon block back.
  NegateRoom(room);
  EXPECT_EQ(BlockOwner(poly), poly);
  EXPECT_EQ(State(kRoomType, room), 1);
}

TEST_F(ElemLinksTest, DamagedChainsEndAfterTheirTable) {
  int32_t wall = AddWall();
  int32_t g1 = AddGable(wall);
  int32_t g2 = AddGable(wall);
  // The chain now runs g1, g2, g1 and so on. The walk must stop after flipping each gable once, as
  // another round would undo the removal.
  R<Gable>(kGableType, g2)->nextLink = g1;  // a circle
  NegateWall(wall);
  EXPECT_EQ(State(kGableType, g1), -1);
  EXPECT_EQ(State(kGableType, g2), -1);
  int32_t dim = AddElem(kDimType);
  int32_t de = AddElem(kDimElemType);
  R<Dim>(kDimType, dim)->firstDimElem = de;
  R<DimElem>(kDimElemType, de)->nextLink = de;
  // Freeing for good walks the same chain, so it too must end on an element that links to itself.
  FreeDim(dim);
  EXPECT_EQ(State(kDimElemType, de), 0);
}

// A gable or dimension point linked to itself is toggled once, however many records its table holds
// (a walk that went on along the self link toggled it once per record: back where it was for an
// even count).
TEST_F(ElemLinksTest, ARecordLinkedToItselfIsToggledOnce) {
  const int32_t wall = AddWall();
  const int32_t other = AddWall();
  // Brings the Gable table to two records. Two flips along the self link would take the state from
  // 1 to -1 and back to 1, which a table with a single record could not show.
  AddGable(other);
  const int32_t gable = AddGable(wall);
  R<Wall>(kWallType, wall)->firstGable = gable;
  R<Gable>(kGableType, gable)->nextLink = gable;
  ASSERT_EQ(GetElemCount(kGableType, nullptr, false), 2);
  NegateWall(wall);
  EXPECT_EQ(State(kGableType, gable), -1);

  const int32_t dim = AddElem(kDimType);
  // An unused element, again only there to make the number of records even.
  AddElem(kDimElemType);
  const int32_t de = AddElem(kDimElemType);
  const int32_t note = AddElem(kNoteType);
  R<DimElem>(kDimElemType, de)->nextLink = de;
  R<DimElem>(kDimElemType, de)->note1 = note;
  R<Dim>(kDimType, dim)->firstDimElem = de;
  ASSERT_EQ(GetElemCount(kDimElemType, nullptr, false), 2);
  RmveDim(dim);
  EXPECT_EQ(State(kDimElemType, de), -1);
  EXPECT_EQ(State(kNoteType, note), -1);
}

TEST_F(ElemLinksTest, CamerasLeaveTheirSet) {
  int32_t set = AddElem(kCamSetType);
  int32_t c[3];
  for (int i = 0; i < 3; ++i) {
    c[i] = AddElem(kCameraType);
    R<Camera>(kCameraType, c[i])->camSet = static_cast<int16_t>(set);
    if (i > 0) {
      R<Camera>(kCameraType, c[i - 1])->nextCam = c[i];
      R<Camera>(kCameraType, c[i])->prevCam = c[i - 1];
    }
  }
  // The first camera has none before it, so prevCam holds minus the number of cameras in the set.
  R<Camera>(kCameraType, c[0])->prevCam = -3;  // the first camera's counter
  R<CamSet>(kCamSetType, set)->firstCam = c[0];
  R<CamSet>(kCamSetType, set)->lastCam = c[2];

  RmveCamera(c[2]);  // the last one
  EXPECT_EQ(R<CamSet>(kCamSetType, set)->lastCam, 0);
  EXPECT_EQ(R<Camera>(kCameraType, c[1])->nextCam, 0);
  // Two cameras are left, so the counter in the first one goes from -3 to -2.
  EXPECT_EQ(R<Camera>(kCameraType, c[0])->prevCam, -2);
  // The new first camera gets a counter in place of its link back to c[0], and that counter is
  // already lowered to the one camera that remains.
  RmveCamera(c[0]);  // the first one: the set starts at the next, which takes the counter
  EXPECT_EQ(R<CamSet>(kCamSetType, set)->firstCam, c[1]);
  EXPECT_EQ(R<Camera>(kCameraType, c[1])->prevCam, -1);
  EXPECT_EQ(State(kCameraType, c[0]), -1);

  // Without a check of the state, this toggle would revive a camera that its set no longer links
  // to.
  NegateCamera(c[0]);  // already deleted: nothing happens
  EXPECT_EQ(State(kCameraType, c[0]), -1);
  EXPECT_EQ(R<CamSet>(kCamSetType, set)->firstCam, c[1]);

  // The set takes along the cameras still linked to it, here only c[1].
  RmveCamSet(set);
  EXPECT_EQ(State(kCamSetType, set), -1);
  EXPECT_EQ(State(kCameraType, c[1]), -1);
}

TEST_F(ElemLinksTest, SlabOfTheCurrentStory) {
  // Static, so that the lambdas below can use them without a capture.
  static int32_t slab = 0;
  static int libCalls = 0;
  ElemLinkProcs procs{};
  procs.curStorySlab = [] { return slab; };
  procs.clearCurStorySlab = [] { slab = 0; };
  procs.setLibKindPairs = [](int16_t, int16_t) { ++libCalls; };
  SetElemLinkProcs(procs);
  int32_t ceil = AddElem(kCeilType);
  // Unlike a gable, whose 3 becomes -3, a slab goes to -1 from any live state, so the 5 is lost.
  SetRecState(kCeilType, ceil, 5);
  int32_t poly = AddPolyBlock(4, 0, 0);
  R<Ceil>(kCeilType, ceil)->poly.poly = poly;
  slab = ceil;
  // Zeroed right before the removal, so that only the calls made by RmveCeil are counted.
  libCalls = 0;
  RmveCeil(ceil);
  EXPECT_EQ(State(kCeilType, ceil), -1);  // comes back as 1
  EXPECT_EQ(BlockOwner(poly), -poly);
  // The slab of the current story was the one removed, so the story must no longer point to it.
  EXPECT_EQ(slab, 0);
  EXPECT_EQ(libCalls, 1);
}

TEST_F(ElemLinksTest, SideEffectsOfLineWinDimAndSectionRemovals) {
  int32_t line = AddElem(kLineType);
  int32_t arrow = AddElem(kArrowType);
  R<Line>(kLineType, line)->arrow = arrow;
  // The line's drawn segment sits in the snap grid; its removal takes it out of every cell.
  ASSERT_TRUE(NewSnapGridMap());
  const tb::Rect grid{0, 0, 200, 360};
  ASSERT_TRUE(InitSnapGrid(&grid));
  AddSnapSegment(tb::Point{5, 5}, tb::Point{5, 100}, Coord{5, -5}, Coord{100, -5}, SnapRef{kSnapKindLine, 0, 3, line});
  // Shows that the segment really is in the grid; without this the search for empty cells below
  // would prove nothing.
  ASSERT_EQ(SnapCellSegs(0)[0].index, line);
  RmveLine(line);
  for (int32_t c = 0; c < kSnapCells; ++c) {
    for (int i = 0; i < kSnapCellSlots; ++i) ASSERT_EQ(SnapCellSegs(c)[i].kind, 0) << c;
  }
  // Taken down in the reverse order of setup, the grid before its map.
  DisposeSnapGrid();
  DisposeSnapGridMap();
  EXPECT_EQ(State(kArrowType, arrow), -1);

  int32_t wall = AddWall();
  int32_t wind = AddOpening(wall, 2);
  int32_t winDim = R<Wind>(kWindType, wind)->winDim;
  // Removed on its own, the dimension has to clear the window's link to it, or the window would go
  // on naming a deleted record. Its notes go with it.
  RmveWinDim(winDim);
  EXPECT_EQ(R<Wind>(kWindType, wind)->winDim, 0);
  EXPECT_EQ(State(kWinDimType, winDim), -1);
  EXPECT_EQ(State(kNoteType, R<WinDim>(kWinDimType, winDim)->note3), -1);

  // The flag has to be down beforehand, so that the change after the cut plane's removal can be
  // put down to that removal.
  EXPECT_FALSE(SectionMarkersChanged());
  RmveCutPlane(AddElem(kCutPlaneType));
  EXPECT_TRUE(SectionMarkersChanged());
}

TEST_F(ElemLinksTest, FreeingGivesUpRecordsAndBlocks) {
  int32_t wall = AddWall();
  int32_t door = AddOpening(wall, 1);
  int32_t gable = AddGable(wall);
  // The block and dimension numbers are kept here because they are needed after the door has been
  // freed.
  int32_t par = R<Wind>(kDoorType, door)->addPar;
  int32_t winDim = R<Wind>(kDoorType, door)->winDim;
  // The wall is first only marked deleted, inside an undo step, so that it could still come back.
  // Clearing the log gives up that chance, and the records it held go from -1 to 0 along with
  // their blocks.
  BegUndoStep(1);
  RmveWall(wall);
  EndUndoStep(1);
  ClearUndoLog();
  EXPECT_EQ(State(kWallType, wall), 0);
  EXPECT_EQ(State(kDoorType, door), 0);
  EXPECT_EQ(State(kGableType, gable), 0);
  EXPECT_EQ(State(kWinDimType, winDim), 0);
  EXPECT_EQ(State(kLabelType, R<Wind>(kDoorType, door)->label), 0);
  // A block that was given up has no address any more, whereas a merely deleted one keeps its
  // number with the sign flipped.
  EXPECT_EQ(GetMemoBlockAddr(par), nullptr);

  // Symbols: kind 6 is no symbol kind; kind 3 frees the parameter block and clears the links.
  int32_t symb = AddElem(kSymbType);
  int32_t block = AddParBlock();
  R<Symb>(kSymbType, symb)->addPar = block;
  R<Symb>(kSymbType, symb)->label = AddElem(kLabelType);
  // An unsuitable kind must leave the record and its parameter block exactly as they were.
  FreeSymbKind(symb, 6);
  EXPECT_EQ(State(kSymbType, symb), 1);
  EXPECT_EQ(BlockOwner(block), block);
  FreeSymbKind(symb, 3);
  EXPECT_EQ(State(kSymbType, symb), 0);
  // A free slot may be used again, so it must not keep numbers of blocks or labels that are gone.
  EXPECT_EQ(R<Symb>(kSymbType, symb)->addPar, 0);
  EXPECT_EQ(R<Symb>(kSymbType, symb)->label, 0);
  EXPECT_EQ(GetMemoBlockAddr(block), nullptr);

  // A Hatch whose area Note index lies beyond the Note table leaves the Notes alone.
  int32_t hatch = AddElem(kHatchType);
  int32_t note = AddElem(kNoteType);
  // The table ends at note, so this index is five past its end. The Hatch is freed and its field
  // cleared all the same.
  R<Hatch>(kHatchType, hatch)->areaNote = note + 5;
  FreeHatch(hatch);
  EXPECT_EQ(State(kNoteType, note), 1);
  EXPECT_EQ(State(kHatchType, hatch), 0);
  EXPECT_EQ(R<Hatch>(kHatchType, hatch)->areaNote, 0);
}

}  // namespace

}  // namespace elem_links_test
