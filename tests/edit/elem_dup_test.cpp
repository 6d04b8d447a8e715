// Copies of elements with their dependants, replacements that keep the undo log's old record, the
// index maps that carry links over, and the unlinking of a wall from its neighbours.

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "base/handle_utils.h"
#include "database/elem_links.h"
#include "database/record_layouts.h"
#include "database/record_store.h"
#include "database/undo_log.h"
#include "database/elem_index_maps.h"
#include "edit/elem_dup.h"
#include "database/heap_blocks.h"
#include "database/record_heap.h"
#include "platform/toolbox/memory.h"
#include "support/undo_fixture.h"

namespace elem_dup_test {

namespace {

// Runs the element-copying calls on small plans built by the fixture and checks the links, ids and
// record states they leave. A copy test builds an original, opens the index maps with
// NewElemIndexMaps, copies, and then walks the new chains while comparing them with the original
// and the old-to-new map. Failure tests trim a table to its exact size and install a memory fault
// hook, so that the next record added there cannot be stored. They then check that the copy is
// undone while the original stays alive. The other tests cover unlinking walls, renewing and
// reverting an opening, turning a circle into an arc, and saving the maps.
class ElemDupTest : public UndoFixture {
 protected:
  void SetUp() override {
    UndoFixture::SetUp();
    // Tests read this flag to tell a complete copy from a failed one, so each must start with it
    // down.
    ClearMemFullFlag();
  }
  // The hook goes first: a test that stops at a failed ASSERT could otherwise leave it installed,
  // and the cleanup below would run with memory calls still failing.
  void TearDown() override {
    tb::SetMemFaultHook(nullptr);
    DisposeElemIndexMaps();
    ClearMemFullFlag();
    UndoFixture::TearDown();
  }
  // The opening chain of a wall in order, with the check that each previous link names the one before.
  template <class W = Wall>
  static std::vector<int32_t> Chain(int32_t wall, int16_t kind, ElemTypeCode wallType = kWallType) {
    // Doors and windows sit in separate tables but share the Wind layout, so the kind picks the
    // table and the record type stays the same.
    const ElemTypeCode type = kind == kWindKind ? kWindType : kDoorType;
    const W* w = R<W>(wallType, wall);
    std::vector<int32_t> out;
    // The first opening holds the negated wall index and each later one the index before it. For
    // wall 4 with doors 7 and 9 the links are -4 and 7.
    int32_t prev = -wall;
    // The limit of 20 ends the walk when a broken chain loops back on itself, so the caller sees a
    // wrong size instead of a hang.
    for (int32_t e = kind == kWindKind ? w->firstWind : w->firstDoor; e > 0 && out.size() < 20;
         e = R<Wind>(type, e)->nextLink) {
      EXPECT_EQ(R<Wind>(type, e)->ownerLink, prev) << "opening " << e;
      out.push_back(e);
      prev = e;
    }
    return out;
  }
};

TEST_F(ElemDupTest, WallCopyTakesItsOpeningsGablesAndNewNodes) {
  const int32_t wall = AddWall();
  // Three doors against two windows: the differing counts show up a copy that mixes the two
  // chains.
  for (int k = 0; k < 3; ++k) AddOpening(wall, kDoorKind);
  for (int k = 0; k < 2; ++k) AddOpening(wall, kWindKind);
  AddGable(wall);
  AddGable(wall);
  const int32_t other = AddWall();
  R<Wall>(kWallType, wall)->conWall1 = other;
  // A recognisable position shows that the copy's begin node is a new record holding the old
  // node's contents, not merely an empty one.
  R<Node>(kNodeType, R<Wall>(kWallType, wall)->begNode)->pos = Coord{1, 2};
  // The copying calls note old and new indices in these maps, so they have to exist before the
  // copy for MappedElemIndex to answer afterwards.
  ASSERT_TRUE(NewElemIndexMaps());
  int32_t copy = 0;
  DupWall(wall, &copy, true);
  ASSERT_GT(copy, 0);
  EXPECT_EQ(MemFullFlag(), 0);
  // Both pointers are fetched after the copy, since adding a wall can grow the table and move its
  // records.
  const Wall* c = R<Wall>(kWallType, copy);
  const Wall* o = R<Wall>(kWallType, wall);
  // The connection to the other wall is not carried over; the copy starts unconnected.
  EXPECT_EQ(c->conWall1, 0);
  EXPECT_NE(c->begNode, o->begNode);
  EXPECT_NE(c->endNode, o->endNode);
  EXPECT_EQ(R<Node>(kNodeType, c->begNode)->pos.x, 1.0);
  EXPECT_EQ(R<Node>(kNodeType, c->begNode)->useCount, 1);
  EXPECT_NE(c->head.unId, o->head.unId);
  EXPECT_EQ(MappedElemIndex(kWallType, wall), copy);
  const std::vector<int32_t> oldDoors = Chain(wall, kDoorKind), newDoors = Chain(copy, kDoorKind);
  const std::vector<int32_t> oldWinds = Chain(wall, kWindKind), newWinds = Chain(copy, kWindKind);
  // The loops below index the old and new chains in step, so a wrong length has to stop the test
  // here.
  ASSERT_EQ(newDoors.size(), 3u);
  ASSERT_EQ(newWinds.size(), 2u);
  for (size_t k = 0; k < newDoors.size(); ++k) {
    EXPECT_NE(newDoors[k], oldDoors[k]);
    EXPECT_EQ(MappedElemIndex(kDoorType, oldDoors[k]), newDoors[k]);
    const Wind* d = R<Wind>(kDoorType, newDoors[k]);
    ASSERT_GT(d->winDim, 0);
    EXPECT_NE(d->winDim, R<Wind>(kDoorType, oldDoors[k])->winDim);
    // Links must agree in both directions: the new door names its dimension and the dimension
    // names the new door. A dimension copied without this fix-up would still point at the original
    // door. The note below the dimension is held to the same rule.
    EXPECT_EQ(R<WinDim>(kWinDimType, d->winDim)->opening, newDoors[k]);
    EXPECT_EQ(R<Note>(kNoteType, R<WinDim>(kWinDimType, d->winDim)->note2)->owner, d->winDim);
    EXPECT_NE(d->label, R<Wind>(kDoorType, oldDoors[k])->label);
    EXPECT_EQ(R<Label>(kLabelType, d->label)->owner, newDoors[k]);
    EXPECT_NE(d->addPar, R<Wind>(kDoorType, oldDoors[k])->addPar);
  }
  for (size_t k = 0; k < newWinds.size(); ++k) EXPECT_EQ(MappedElemIndex(kWindType, oldWinds[k]), newWinds[k]);
  // The old chains are untouched and the gable chain is copied with the copy as its owner.
  EXPECT_EQ(oldDoors.size(), 3u);
  ASSERT_GT(c->firstGable, 0);
  EXPECT_NE(c->firstGable, o->firstGable);
  // Gables follow the openings' convention: the first one's previous link is the negated index of
  // its wall, later ones name the gable before.
  EXPECT_EQ(R<Gable>(kGableType, c->firstGable)->prevLink, -copy);
  const int32_t g2 = R<Gable>(kGableType, c->firstGable)->nextLink;
  ASSERT_GT(g2, 0);
  EXPECT_EQ(R<Gable>(kGableType, g2)->prevLink, c->firstGable);
  EXPECT_EQ(R<Gable>(kGableType, g2)->nextLink, 0);
}

// A Wall2 with an outline, a work outline, a connection list, a label, two doors, a window and a
// gable (the openings and the gable made on a helper wall and handed over to the Wall2).
struct Wall2Parts {
  int32_t wall2, label, doors[2], window, gable;
};
// Builds the openings and the gable on an ordinary wall, then moves the three chain heads to the
// Wall2. The indices are returned so that tests can check the originals after a copy.
Wall2Parts AddFullWall2() {
  Wall2Parts p{};
  p.wall2 = UndoFixture::AddElem(kWall2Type);
  const int32_t helper = UndoFixture::AddWall();
  p.doors[0] = UndoFixture::AddOpening(helper, kDoorKind);
  p.doors[1] = UndoFixture::AddOpening(helper, kDoorKind);
  p.window = UndoFixture::AddOpening(helper, kWindKind);
  p.gable = UndoFixture::AddGable(helper);
  p.label = UndoFixture::AddElem(kLabelType);
  Wall* h = UndoFixture::R<Wall>(kWallType, helper);
  Wall2* w = UndoFixture::R<Wall2>(kWall2Type, p.wall2);
  w->firstDoor = h->firstDoor;
  w->firstWind = h->firstWind;
  w->firstGable = h->firstGable;
  // The helper lets go of its heads, so that each chain has a single owner.
  h->firstDoor = h->firstWind = h->firstGable = 0;
  // Only the first record of a chain names the wall. The second door's link holds the first door's
  // index, which stays right when the chain changes owner.
  UndoFixture::R<Wind>(kDoorType, p.doors[0])->ownerLink = -p.wall2;
  UndoFixture::R<Wind>(kWindType, p.window)->ownerLink = -p.wall2;
  UndoFixture::R<Gable>(kGableType, p.gable)->prevLink = -p.wall2;
  w->label = p.label;
  Label* l = UndoFixture::R<Label>(kLabelType, p.label);
  l->owner = p.wall2;
  l->ownerKind = kWall2Type;
  w->baseOutline.poly = UndoFixture::AddPolyBlock(5, 0, 0);
  w->baseOutline.pointCount = 5;
  w->baseOutline.contourCount = 1;
  // The assignment also copies the block index, so the next line gives the work outline a block of
  // its own; otherwise both outlines would name the same one.
  w->workOutline = w->baseOutline;
  w->workOutline.poly = UndoFixture::AddPolyBlock(5, 0, 0);
  // Any nonzero value serves: it tells the original's kept connection from the cleared list of the
  // copy.
  w->conn[kEndJoins] = 77;
  w->begThick = 0.2;
  w->endThick = 0.4;
  return p;
}

TEST_F(ElemDupTest, Wall2CopyTakesItsOutlineLabelGablesAndOpenings) {
  const Wall2Parts p = AddFullWall2();
  ASSERT_TRUE(NewElemIndexMaps());
  int32_t copy = 0;
  DupWall2(p.wall2, &copy, true);
  ASSERT_GT(copy, 0);
  EXPECT_EQ(MemFullFlag(), 0);
  EXPECT_EQ(MappedElemIndex(kWall2Type, p.wall2), copy);
  const Wall2* o = R<Wall2>(kWall2Type, p.wall2);
  const Wall2* c = R<Wall2>(kWall2Type, copy);
  EXPECT_NE(c->head.unId, o->head.unId);
  EXPECT_EQ(c->endThick, 0.4);
  // Its own outline block with the same points; no work outline and no connections yet.
  ASSERT_GT(c->baseOutline.poly, 0);
  EXPECT_NE(c->baseOutline.poly, o->baseOutline.poly);
  ASSERT_EQ(GetPolyPointCount(c->baseOutline.poly), 5);
  // Polygon points are numbered from 1, so the last one is read at index 5.
  for (int32_t k = 1; k <= 5; ++k) {
    EXPECT_EQ(GetPolyCoords(c->baseOutline.poly)[k].x, GetPolyCoords(o->baseOutline.poly)[k].x) << k;
  }
  EXPECT_EQ(c->workOutline.poly, 0);
  EXPECT_EQ(c->workOutline.pointCount, 0);
  for (int32_t conn : c->conn) EXPECT_EQ(conn, 0);
  EXPECT_EQ(o->conn[kEndJoins], 77) << "the original keeps its connections";
  // The label follows the copy.
  ASSERT_GT(c->label, 0);
  EXPECT_NE(c->label, p.label);
  EXPECT_EQ(R<Label>(kLabelType, c->label)->owner, copy);
  EXPECT_EQ(R<Label>(kLabelType, c->label)->ownerKind, kWall2Type);
  // Openings and gables are the copy's own, in the same order, owned by it.
  const std::vector<int32_t> doors = Chain<Wall2>(copy, kDoorKind, kWall2Type);
  const std::vector<int32_t> winds = Chain<Wall2>(copy, kWindKind, kWall2Type);
  ASSERT_EQ(doors.size(), 2u);
  ASSERT_EQ(winds.size(), 1u);
  // Comparing each mapped index with its place in the new chain proves the order as well as the
  // count.
  EXPECT_EQ(MappedElemIndex(kDoorType, p.doors[0]), doors[0]);
  EXPECT_EQ(MappedElemIndex(kDoorType, p.doors[1]), doors[1]);
  EXPECT_EQ(MappedElemIndex(kWindType, p.window), winds[0]);
  const Wind* d = R<Wind>(kDoorType, doors[0]);
  ASSERT_GT(d->winDim, 0);
  EXPECT_EQ(R<WinDim>(kWinDimType, d->winDim)->opening, doors[0]);
  EXPECT_EQ(R<Label>(kLabelType, d->label)->owner, doors[0]);
  ASSERT_GT(c->firstGable, 0);
  EXPECT_NE(c->firstGable, p.gable);
  EXPECT_EQ(R<Gable>(kGableType, c->firstGable)->prevLink, -copy);
  // The original's chains are untouched.
  EXPECT_EQ((Chain<Wall2>(p.wall2, kDoorKind, kWall2Type)), (std::vector<int32_t>{p.doors[0], p.doors[1]}));
  EXPECT_EQ(o->firstWind, p.window);
  EXPECT_EQ(o->firstGable, p.gable);
  // The copy's links name records made along with it, so its checksum has to match the record as
  // finally stored.
  EXPECT_TRUE(IsElemCheckSumOK(c));
}

// The door table is full and cannot grow: the copy of the doors fails after the copy was stored.
tb::MemFault FailDoorTableGrowth(tb::MemCall call, tb::Size requested) {
  // The hook sees only a requested size, so it knows the door table by its record size. Were
  // another record as large, growth of that table could be refused by mistake.
  static_assert(sizeof(Wind) != sizeof(Gable) && sizeof(Wind) != sizeof(Label));
  const tb::Size doors = GetElemCount(kDoorType, nullptr, false);
  // Tables grow by 50 records at a time. With two doors stored, a request for 52 records' worth of
  // bytes fails and other sizes go through.
  if (call == tb::MemCall::kSetHandleSize && requested == (doors + 50) * static_cast<tb::Size>(sizeof(Wind))) {
    return tb::MemFault::kFail;
  }
  return tb::MemFault::kNone;
}

TEST_F(ElemDupTest, AFailedWall2CopyFreesOnlyWhatWasCopied) {
  const Wall2Parts p = AddFullWall2();
  tb::Handle table = nullptr;
  int32_t count = 0, recSize = 0;
  ASSERT_TRUE(GetElemTableView(kDoorType, &table, &count, &recSize));
  // Cuts off the spare room behind the last door. With slack left, the copied doors would fit
  // without growth and the hook would never act.
  tb::SetHandleSize(table, count * recSize);
  ASSERT_EQ(tb::MemError(), 0);
  ASSERT_TRUE(NewElemIndexMaps());
  // This count includes freed slots, so a copy that was stored and then freed still raises it by
  // one.
  const int32_t wall2s = GetElemCount(kWall2Type, nullptr, false);
  tb::SetMemFaultHook(FailDoorTableGrowth);
  int32_t copy = 0;
  DupWall2(p.wall2, &copy, true);
  tb::SetMemFaultHook(nullptr);
  EXPECT_EQ(copy, 0);
  EXPECT_NE(MemFullFlag(), 0);
  // The stored copy is freed again, but the original's window chain, which the copy still named when
  // it failed, and everything else of the original stay alive.
  ASSERT_EQ(GetElemCount(kWall2Type, nullptr, false), wall2s + 1);
  // State 0 marks a slot freed outright, unlike the negative state of a record removed undoably.
  EXPECT_EQ(State(kWall2Type, wall2s + 1), 0);
  EXPECT_GT(State(kWall2Type, p.wall2), 0);
  EXPECT_GT(State(kWindType, p.window), 0);
  EXPECT_GT(State(kDoorType, p.doors[0]), 0);
  EXPECT_GT(State(kDoorType, p.doors[1]), 0);
  EXPECT_GT(State(kGableType, p.gable), 0);
  EXPECT_GT(State(kLabelType, p.label), 0);
  EXPECT_GT(State(kWinDimType, R<Wind>(kWindType, p.window)->winDim), 0);
}

// The label table is full and cannot grow: every copy that owns a label fails as a whole, even
// when reservations made after the label's (gables, openings) succeed.
tb::MemFault FailLabelTableGrowth(tb::MemCall call, tb::Size requested) {
  const tb::Size labels = GetElemCount(kLabelType, nullptr, false);
  if (call == tb::MemCall::kSetHandleSize && requested == (labels + 50) * static_cast<tb::Size>(sizeof(Label))) {
    return tb::MemFault::kFail;
  }
  return tb::MemFault::kNone;
}

// Counts only records with a positive state. A copy made and freed again leaves this number as it
// was, while GetElemCount would still include its slot.
int32_t Live(ElemTypeCode type) {
  int32_t n = 0;
  for (int32_t i = 1; i <= GetElemCount(type, nullptr, false); ++i) n += GetElemRec(type, i)->state > 0 ? 1 : 0;
  return n;
}

TEST_F(ElemDupTest, ALabelThatCannotBeCopiedFailsTheWholeCopy) {
  const int32_t wall = AddWall();
  const int32_t door = AddOpening(wall, kDoorKind);
  AddGable(wall);
  const Wall2Parts p = AddFullWall2();
  const int32_t colu = AddElem(kColuType);
  const int32_t coluLabel = AddElem(kLabelType);
  R<Colu>(kColuType, colu)->label = coluLabel;
  R<Label>(kLabelType, coluLabel)->owner = colu;
  struct Case {
    const char* what;
    // All cases go through one signature. The lambda for the renewed door ignores the last
    // argument, because RenewOpening takes a kind there instead.
    void (*copy)(int32_t, int32_t*, bool);
    int32_t original;
  };
  const Case cases[] = {
      {"wall whose door has a label", DupWall, wall},
      {"wall2 with its own label", DupWall2, p.wall2},
      {"column with a label and gable reservations after it", DupColu, colu},
      {"door renewed in its chain",
       [](int32_t d, int32_t* out, bool) { RenewOpening(d, out, kDoorKind); }, door},
  };
  for (const Case& c : cases) {
    tb::Handle table = nullptr;
    int32_t count = 0, recSize = 0;
    ASSERT_TRUE(GetElemTableView(kLabelType, &table, &count, &recSize));
    // Trimmed again for every case, so that the first label a copy needs forces the table to grow.
    tb::SetHandleSize(table, count * recSize);
    ASSERT_EQ(tb::MemError(), 0);
    ASSERT_TRUE(NewElemIndexMaps());
    ClearMemFullFlag();
    const int32_t walls = Live(kWallType), wall2s = Live(kWall2Type), colus = Live(kColuType);
    const int32_t doors = Live(kDoorType), gables = Live(kGableType), labels = Live(kLabelType);
    tb::SetMemFaultHook(FailLabelTableGrowth);
    // Starting from -1 shows that the call itself writes 0 on failure, rather than leaving the
    // variable alone.
    int32_t copy = -1;
    c.copy(c.original, &copy, true);
    tb::SetMemFaultHook(nullptr);
    EXPECT_EQ(copy, 0) << c.what;
    EXPECT_NE(MemFullFlag(), 0) << c.what;
    EXPECT_EQ(Live(kWallType), walls) << c.what;
    EXPECT_EQ(Live(kWall2Type), wall2s) << c.what;
    EXPECT_EQ(Live(kColuType), colus) << c.what;
    EXPECT_EQ(Live(kDoorType), doors) << c.what;
    EXPECT_EQ(Live(kGableType), gables) << c.what;
    EXPECT_EQ(Live(kLabelType), labels) << c.what;
    // For the renewed door this proves that the wall's chain head was not left naming the failed
    // copy.
    EXPECT_EQ(R<Wall>(kWallType, wall)->firstDoor, door) << c.what << ": the original chain stays";
    DisposeElemIndexMaps();
  }
}

TEST_F(ElemDupTest, OldRoofCopyTakesItsOwnNetOfPoints) {
  const int32_t roof = AddElem(kOldRoofType);
  // Entry 0 comes before the numbered points, so a point count of 3 needs four coordinates; point
  // 3 is {5, 4}, whose y is checked in the copy.
  const Coord pts[4] = {{0, 0}, {1, 1}, {5, 1}, {5, 4}};
  const int32_t net = NewNetMemoInd();
  // Only the first of the memo's four parts gets data; the others are passed as null with length
  // 0.
  const void* p[4] = {pts, nullptr, nullptr, nullptr};
  const int32_t bytes[4] = {static_cast<int32_t>(sizeof pts), 0, 0, 0};
  const tb::Handle none[4] = {nullptr, nullptr, nullptr, nullptr};
  ASSERT_TRUE(WriteNetMemo(net, none, p, bytes));
  R<OldRoof>(kOldRoofType, roof)->pointBlock = net;
  R<OldRoof>(kOldRoofType, roof)->pointCount = 3;
  ASSERT_TRUE(NewElemIndexMaps());
  int32_t copy = 0;
  DupOldRoof(roof, &copy, true);
  ASSERT_GT(copy, 0);
  EXPECT_EQ(MemFullFlag(), 0);
  const int32_t copied = R<OldRoof>(kOldRoofType, copy)->pointBlock;
  ASSERT_GT(copied, 0);
  EXPECT_NE(copied, net);
  ASSERT_NE(GetNetMemoCoords(copied), nullptr);
  EXPECT_EQ(GetNetMemoCoords(copied)[3].y, 4.0);
  EXPECT_EQ(MappedElemIndex(kOldRoofType, roof), copy);
}

TEST_F(ElemDupTest, DamagedOpeningChainStopsAtABadLink) {
  const int32_t wall = AddWall();
  const int32_t a = AddOpening(wall, kDoorKind);
  R<Wind>(kDoorType, a)->nextLink = 9999;  // outside the table
  ASSERT_TRUE(NewElemIndexMaps());
  int32_t copy = 0;
  DupWall(wall, &copy, false);
  ASSERT_GT(copy, 0);
  const int32_t first = R<Wall>(kWallType, copy)->firstDoor;
  ASSERT_GT(first, 0);
  // The copy holds the one door that could be reached, and its chain ends there: the bad index
  // 9999 is not carried over.
  EXPECT_EQ(R<Wind>(kDoorType, first)->nextLink, 0);
  // Without renewal the copy keeps the unique id.
  EXPECT_EQ(R<Wall>(kWallType, copy)->head.unId, R<Wall>(kWallType, wall)->head.unId);
}

TEST_F(ElemDupTest, LabelCopies) {
  const int32_t label = AddElem(kLabelType);
  Label* l = R<Label>(kLabelType, label);
  l->ownerKind = kWallType;
  l->owner = 3;
  l->angMode = 0;
  l->textMode = 2;
  std::strcpy(l->text, "77");
  // The fields above were written straight into the record, so its checksum is brought up to date
  // before the label is copied.
  UpdElemCheckSum(l, false);
  struct Case {
    const char* what;
    int32_t owner, number;
    bool renew;
    uint8_t ownerKind, textMode, angMode;
    const char* text;
  };
  // An owner of 0 makes a free label: owner kind and modes change, but the text stays "77". With
  // owner 5 the kind and modes are kept, and a nonzero number such as 1234 replaces the text.
  const Case cases[] = {
      {"free label", 0, 0, true, 9, 0, 3, "77"},
      {"follows the owner's new id", 5, 1234, true, kWallType, 2, 0, "1234"},
      {"number 0 keeps the text", 5, 0, false, kWallType, 2, 0, "77"},
  };
  for (const Case& c : cases) {
    const int32_t ind = DupLabel(label, c.owner, c.number, c.renew);
    ASSERT_GT(ind, 0) << c.what;
    const Label* r = R<Label>(kLabelType, ind);
    EXPECT_EQ(r->owner, c.owner) << c.what;
    EXPECT_EQ(r->ownerKind, c.ownerKind) << c.what;
    EXPECT_EQ(r->textMode, c.textMode) << c.what;
    EXPECT_EQ(r->angMode, c.angMode) << c.what;
    EXPECT_STREQ(r->text, c.text) << c.what;
    // The unique id must differ exactly when renewal was asked for, so one comparison covers both
    // settings.
    EXPECT_EQ(r->head.unId != l->head.unId, c.renew) << c.what;
    EXPECT_TRUE(IsElemCheckSumOK(r)) << c.what;
  }
  // Index 0 and an index past the end of the table both give 0, with no label made.
  EXPECT_EQ(DupLabel(0, 1, 0, true), 0);
  EXPECT_EQ(DupLabel(label + 100, 1, 0, true), 0);
}

TEST_F(ElemDupTest, UnlinkWallClearsBothWays) {
  const int32_t a = AddWall(), b = AddWall(), c = AddWall();
  R<Wall>(kWallType, a)->conWall1 = b;
  R<Wall>(kWallType, b)->conWall2 = a;
  R<Wall>(kWallType, c)->conWall1 = a;
  R<Wall>(kWallType, c)->conWall2 = b;
  // Three kinds of link are at stake: a's own link to b, and the links to a held by b and c. Only
  // c's link to b names neither end as a and must survive.
  UnlinkWall(a);
  EXPECT_EQ(R<Wall>(kWallType, a)->conWall1, 0);
  EXPECT_EQ(R<Wall>(kWallType, b)->conWall2, 0);
  EXPECT_EQ(R<Wall>(kWallType, c)->conWall1, 0);
  EXPECT_EQ(R<Wall>(kWallType, c)->conWall2, b);
  EXPECT_TRUE(IsElemCheckSumOK(R<Wall>(kWallType, c)));
}

TEST_F(ElemDupTest, UnlinkWallFindsLinksMadeAfterTheWallIndexWasBuilt) {
  const int32_t a = AddWall(), b = AddWall(), c = AddWall();
  R<Wall>(kWallType, b)->conWall1 = a;
  UnlinkWall(c);  // builds the wall index with b resting on a
  // c links onto a afterwards and b's link goes, both stored in place as the joining code does.
  R<Wall>(kWallType, c)->conWall2 = a;
  UpdElemCheckSum(R<Wall>(kWallType, c), false);
  R<Wall>(kWallType, b)->conWall1 = 0;
  UpdElemCheckSum(R<Wall>(kWallType, b), false);
  R<Wall>(kWallType, b)->conWall2 = c;
  UpdElemCheckSum(R<Wall>(kWallType, b), false);
  // The index built earlier knows b as resting on a, but not c. The call therefore has to find c's
  // newer link, and must not clear b's link to c because of the outdated entry.
  UnlinkWall(a);
  EXPECT_EQ(R<Wall>(kWallType, c)->conWall2, 0);
  EXPECT_EQ(R<Wall>(kWallType, b)->conWall1, 0);
  EXPECT_EQ(R<Wall>(kWallType, b)->conWall2, c) << "a link onto another wall stays";
  EXPECT_TRUE(IsElemCheckSumOK(R<Wall>(kWallType, c)));
}

TEST_F(ElemDupTest, RenewedOpeningTakesItsPlaceInTheChain) {
  const int32_t wall = AddWall();
  const int32_t a = AddOpening(wall, kWindKind);
  const int32_t b = AddOpening(wall, kWindKind);
  const int32_t c = AddOpening(wall, kWindKind);
  ASSERT_TRUE(NewElemIndexMaps());
  int32_t nb = 0;
  RenewOpening(b, &nb, kWindKind);
  ASSERT_GT(nb, 0);
  // The replacement is spliced in from both sides: the opening before names it as next and the one
  // after names it as previous.
  EXPECT_EQ(R<Wind>(kWindType, a)->nextLink, nb);
  EXPECT_EQ(R<Wind>(kWindType, c)->ownerLink, nb);
  // A renewal stands for the same element, so the unique id is kept, unlike in a renewed copy of a
  // wall.
  EXPECT_EQ(R<Wind>(kWindType, nb)->head.unId, R<Wind>(kWindType, b)->head.unId);
  EXPECT_LT(State(kWindType, b), 0);  // removed undoably
  EXPECT_EQ(MappedElemIndex(kWindType, b), nb);
  // The first opening has no predecessor, so here the wall's chain head has to change instead.
  int32_t na = 0;
  RenewOpening(a, &na, kWindKind);
  EXPECT_EQ(R<Wall>(kWallType, wall)->firstWind, na);
}

TEST_F(ElemDupTest, ARevertedRenewalLeavesTheOpeningAsItWasAndNothingOfTheCopy) {
  const int32_t wall = AddWall();
  const int32_t a = AddOpening(wall, kWindKind);
  const int32_t b = AddOpening(wall, kWindKind);
  const int32_t c = AddOpening(wall, kWindKind);
  ASSERT_TRUE(NewElemIndexMaps());
  BegUndoStep(505);
  // Taken inside the open undo step, so that the entries made by the renewals below are what the
  // final comparison would reveal.
  const auto loggedBefore = LoggedChanges();
  const Wind before = *R<Wind>(kWindType, b);
  const int32_t labels = Live(kLabelType), dims = Live(kWinDimType), notes = Live(kNoteType);
  ASSERT_GT(before.label, 0);
  ASSERT_GT(before.winDim, 0);
  ASSERT_GT(before.addPar, 0);
  // The middle opening tests the repair of two neighbours' links; the first one also tests the
  // repair of the wall's chain head.
  for (int32_t opening : {b, a}) {
    // Copies by value: the renewal changes this record in place, and the revert frees the new one
    // whose links are checked afterwards.
    const Wind kept = *R<Wind>(kWindType, opening);
    int32_t renewed = 0;
    RenewOpening(opening, &renewed, kWindKind);
    ASSERT_GT(renewed, 0);
    const Wind copy = *R<Wind>(kWindType, renewed);
    ASSERT_NE(copy.label, kept.label);
    RevertRenewedOpening(opening, renewed, kWindKind);
    // Comparing all bytes covers the state, the links and the checksum together, so a revert that
    // restores only the chain would fail.
    EXPECT_EQ(std::memcmp(R<Wind>(kWindType, opening), &kept, sizeof kept), 0) << opening;
    EXPECT_EQ(State(kWindType, renewed), 0);
    EXPECT_EQ(State(kLabelType, copy.label), 0) << "the copied label is freed with its opening";
    EXPECT_GT(State(kLabelType, kept.label), 0);
    EXPECT_GT(State(kWinDimType, kept.winDim), 0);
    EXPECT_EQ(BlockOwner(kept.addPar), kept.addPar);
    // The map entry is withdrawn too; otherwise later link translation would lead to the freed
    // copy.
    EXPECT_EQ(MappedElemIndex(kWindType, opening), 0);
  }
  EXPECT_EQ(Chain(wall, kWindKind), (std::vector<int32_t>{a, b, c}));
  EXPECT_EQ(Live(kLabelType), labels);
  EXPECT_EQ(Live(kWinDimType), dims);
  EXPECT_EQ(Live(kNoteType), notes);
  EXPECT_EQ(LoggedChanges(), loggedBefore) << "the renewals' entries are dropped";
}

TEST_F(ElemDupTest, CircleBecomesAFullTurnArc) {
  const int32_t circ = AddElem(kCircType);
  Circ* c = R<Circ>(kCircType, circ);
  c->centre = Coord{1, 2};
  c->radius = 3;
  c->elliptic = 1;
  c->axisRatio = 2;
  c->clockwise = 1;
  c->wholeFigure = 1;
  int32_t arc = 0;
  CircToArc(circ, &arc, true);
  ASSERT_GT(arc, 0);
  const Arc* a = R<Arc>(kArcType, arc);
  EXPECT_EQ(a->begAng, 0.0);
  // The end angle stays a full turn and is not reduced to 0, which would make it equal to the
  // begin angle.
  EXPECT_EQ(a->endAng, 6.283185307179586);
  // Both ends lie at angle 0 from the centre (1, 2) with radius 3: x is 1 + 3 = 4 and y stays 2.
  EXPECT_EQ(a->beg.x, 4.0);
  EXPECT_EQ(a->end.y, 2.0);
  // The clockwise flag cleared (an arc runs counter-clockwise from its begin); the figure stays the
  // ellipse it was, now an arc of it rather than the whole figure.
  EXPECT_EQ(a->clockwise, 0);
  EXPECT_EQ(a->wholeFigure, 0);
  EXPECT_EQ(a->elliptic, 1);
  EXPECT_EQ(a->axisRatio, 2.0);
}

TEST_F(ElemDupTest, SavedMapsComeBack) {
  ASSERT_TRUE(NewElemIndexMaps());
  ElemIndexMapSet saved;
  SaveElemIndexMaps(&saved);
  ElemIndexMapSet none{};
  // Restoring an empty set detaches the maps without freeing them; until the second restore only
  // the saved set holds their handles.
  RestoreElemIndexMaps(none);
  EXPECT_EQ(GetElemMarkHdl(kWallType), nullptr);
  MapElemIndex(kWallType, 1, 5);  // no map: nothing happens
  RestoreElemIndexMaps(saved);
  // The very same handle returns, so TearDown can dispose of the maps in the usual way.
  EXPECT_EQ(GetElemMarkHdl(kWallType), saved.maps[0]);
}

}  // namespace

}  // namespace elem_dup_test
