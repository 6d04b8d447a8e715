// What a reservation lets a member take and what freeing gives back: hotspots inside and outside an
// area, the locks of other members, section markers and camera paths covered by their lists alone,
// the owner spread to a wall's doors, and the unique ids moved above a boundary with every
// reference to them.
#include "shared/reservations.h"

#include <cstring>
#include <vector>

#include "base/memory_blocks.h"
#include "database/element_tables.h"
#include "database/record_layouts.h"
#include "database/stories.h"
#include "shared/cohortix_info.h"
#include "shared/cohortix_records.h"
#include "shared/id_ranges.h"
#include "support/stories_fixture.h"

namespace reservations_test {
namespace {

// A reservation record: an optional area box, then the story, layer, marker and path lists.
struct RecSpec {
  bool area = false;
  Box box{};
  std::vector<int32_t> stories{kReserveAll}, layers{kReserveAll}, cutPlanes, camSets;
};

tb::Handle MakeRec(const RecSpec& s, int16_t owner) {
  ReserveRec r{};
  r.tag = kReserveTag;
  r.owner = owner;
  r.hasArea = s.area ? 1 : 0;
  r.method = kHorBox;
  r.box = s.box;
  int32_t at = kReserveRecFixed;
  r.pointsOff = at;
  r.nStories = static_cast<int32_t>(s.stories.size());
  r.storiesOff = at;
  at += 4 * r.nStories;
  r.nLayers = static_cast<int32_t>(s.layers.size());
  r.layersOff = at;
  at += 4 * r.nLayers;
  r.nCutPlanes = static_cast<int32_t>(s.cutPlanes.size());
  r.cutPlanesOff = at;
  at += 4 * r.nCutPlanes;
  r.nCamSets = static_cast<int32_t>(s.camSets.size());
  r.camSetsOff = at;
  at += 4 * r.nCamSets;
  r.size = at;
  tb::Handle h = NewHdlClear(at);
  std::memcpy(*h, &r, sizeof r);
  int32_t off = kReserveRecFixed;
  for (const std::vector<int32_t>* list : {&s.stories, &s.layers, &s.cutPlanes, &s.camSets}) {
    if (!list->empty()) std::memcpy(*h + off, list->data(), list->size() * 4);
    off += static_cast<int32_t>(list->size()) * 4;
  }
  return h;
}

class Reservations : public StoriesFixture {
 protected:
  void SetUp() override {
    StoriesFixture::SetUp();
    MakeStories(0, 1);
  }
  void TearDown() override {
    for (tb::Handle h : recs_) DisposeHdl(h);
    Cohortix().leader = 0;
    StoriesFixture::TearDown();
  }
  tb::Handle Rec(const RecSpec& s, int16_t owner = 7) {
    recs_.push_back(MakeRec(s, owner));
    return recs_.back();
  }
  static int32_t AddHot(Coord pt, int16_t owner = 0, int16_t lock = 0) {
    const int32_t i = AddElem(kHotType);
    Hot* h = R<Hot>(kHotType, i);
    h->pt = pt;
    h->head.ownerId = owner;
    h->head.shareId = lock;
    return i;
  }
  static int16_t Owner(ElemTypeCode type, int32_t i) { return GetElemRec(type, i)->ownerId; }
  std::vector<tb::Handle> recs_;
};

TEST_F(Reservations, AnAreaTakesTheFreeElementsInsideItThatNobodyElseLocked) {
  const int32_t inside = AddHot({1, 1});
  const int32_t outside = AddHot({5, 5});
  const int32_t othersInside = AddHot({1.5, 1.5}, 3);
  const int32_t lockedBy5 = AddHot({0.5, 0.5}, 0, 5);
  const int32_t lockedByMe = AddHot({0.2, 0.2}, 0, 7);
  RecSpec s;
  s.area = true;
  s.box = {0, 0, 2, 2};
  EXPECT_EQ(TakeReservedElems(7, Rec(s)), 2);
  EXPECT_EQ(Owner(kHotType, inside), 7);
  EXPECT_EQ(Owner(kHotType, outside), 0);
  EXPECT_EQ(Owner(kHotType, othersInside), 3) << "held by another member";
  EXPECT_EQ(Owner(kHotType, lockedBy5), 0) << "locked by member 5, not taken by 7 who is not a leader";
  EXPECT_EQ(Owner(kHotType, lockedByMe), 7);
  // A leader takes what another member locked.
  Cohortix().leader = 1;
  EXPECT_EQ(TakeReservedElems(7, Rec(s)), 1);
  EXPECT_EQ(Owner(kHotType, lockedBy5), 7);
}

TEST_F(Reservations, MarkedStoriesAndLayersAreNotCoveredButMarkersAndPathsGoByTheirListsAlone) {
  const int32_t hot = AddHot({1, 1});
  const int32_t cut = AddElem(kCutPlaneType);
  const int32_t path = AddElem(kCamSetType);
  const int32_t otherPath = AddElem(kCamSetType);
  RecSpec s;
  s.stories = {};  // no story listed: every story is marked
  s.cutPlanes = {GetElemRec(kCutPlaneType, cut)->unId};
  s.camSets = {GetElemRec(kCamSetType, path)->unId};
  tb::Handle rec = Rec(s);
  ApplyReserveMarks(rec, true);
  EXPECT_FALSE(ElemCovered(kHotType, hot, 7, false, rec, nullptr));
  EXPECT_TRUE(ElemCovered(kCutPlaneType, cut, 7, false, rec, nullptr));
  EXPECT_TRUE(ElemCovered(kCamSetType, path, 7, false, rec, nullptr));
  EXPECT_FALSE(ElemCovered(kCamSetType, otherPath, 7, false, rec, nullptr));
  ClearReserveMarks();
  EXPECT_TRUE(ElemCovered(kHotType, hot, 7, false, rec, nullptr)) << "the marks cleared";
  // A listed story is left unmarked; the others are marked.
  RecSpec upper;
  upper.stories = {1};
  tb::Handle onUpper = Rec(upper);
  const int32_t above = AddOn(kHotType, 1);
  ApplyReserveMarks(onUpper, true);
  EXPECT_FALSE(ElemCovered(kHotType, hot, 7, false, onUpper, nullptr));
  EXPECT_TRUE(ElemCovered(kHotType, above, 7, false, onUpper, nullptr));
  ClearReserveMarks();
  // A list starting with "all" marks no story.
  RecSpec all;
  tb::Handle every = Rec(all);
  ApplyReserveMarks(every, false);
  EXPECT_TRUE(ElemCovered(kHotType, hot, 7, false, every, nullptr));
  ClearReserveMarks();
}

TEST_F(Reservations, AnEmptyLayerListMarksEveryLayerButLayerOneWhenKept) {
  const int32_t hot = AddHot({1, 1});
  RecSpec s;
  s.layers = {};
  tb::Handle rec = Rec(s);
  ApplyReserveMarks(rec, true);
  EXPECT_TRUE(ElemCovered(kHotType, hot, 7, false, rec, nullptr)) << "layer 1 kept";
  ApplyReserveMarks(rec, false);
  EXPECT_FALSE(ElemCovered(kHotType, hot, 7, false, rec, nullptr));
  ClearReserveMarks();
}

TEST_F(Reservations, TheOwnerSpreadsToTheDoorsOfATakenWallAndFreeingGivesItBack) {
  const int32_t wall = AddWall();
  const int32_t door = AddOpening(wall, 1);
  const int32_t winDim = R<Wind>(kDoorType, door)->winDim;
  const int32_t theirs = AddHot({9, 9}, 4, 4);
  EXPECT_GE(TakeReservedElems(7, nullptr), 1);
  EXPECT_EQ(Owner(kWallType, wall), 7);
  EXPECT_EQ(Owner(kDoorType, door), 7);
  EXPECT_EQ(Owner(kWinDimType, winDim), 7);
  ReleaseMemberElems(7, false);
  EXPECT_EQ(Owner(kWallType, wall), 0);
  EXPECT_EQ(Owner(kDoorType, door), 0);
  EXPECT_EQ(Owner(kHotType, theirs), 4) << "another member's stays his";
  ReleaseMemberElems(-1, true);
  EXPECT_EQ(Owner(kHotType, theirs), 0);
  EXPECT_EQ(GetElemRec(kHotType, theirs)->shareId, 0);
}

TEST_F(Reservations, KillMyReserveNegatesOnlyTheMembersRecord) {
  tb::Handle a = MakeRec(RecSpec{}, 3);
  tb::Handle b = MakeRec(RecSpec{}, 7);
  const int32_t sa = GetHdlSize(a), sb = GetHdlSize(b);
  tb::Handle list = NewHdl(sa + sb);
  std::memcpy(*list, *a, sa);
  std::memcpy(*list + sa, *b, sb);
  EXPECT_TRUE(Kill_my_reserve(list, 7));
  ReserveRec r;
  std::memcpy(&r, *list + sa, sizeof r);
  EXPECT_EQ(r.owner, -7);
  std::memcpy(&r, *list, sizeof r);
  EXPECT_EQ(r.owner, 3);
  EXPECT_FALSE(Kill_my_reserve(list, 7)) << "no longer found";
  for (tb::Handle h : {a, b, list}) DisposeHdl(h);
}

TEST_F(Reservations, MovedIdsTakeTheirReferencesAlong) {
  const int32_t low = AddHot({0, 0});
  const int32_t high = AddHot({1, 0});
  GetElemRec(kHotType, low)->unId = 105000;
  GetElemRec(kHotType, high)->unId = 105007;
  const int32_t point = AddElem(kDimElemType);
  R<DimElem>(kDimElemType, point)->refValid = 105007;
  const int32_t ang = AddElem(kAngDimType);
  AngDim* a = R<AngDim>(kAngDimType, ang);
  const uint32_t refs[4] = {105007, 105000, 105001, 7};
  std::memcpy(a->refUnIds, refs, sizeof refs);
  GetElemRec(kAngDimType, ang)->unId = 10;
  GetElemRec(kDimElemType, point)->unId = 11;
  EXPECT_EQ(MoveUnIds(105000, 300000), 1);
  EXPECT_EQ(GetElemRec(kHotType, low)->unId, 105000);
  EXPECT_EQ(GetElemRec(kHotType, high)->unId, 405007);
  EXPECT_EQ(R<DimElem>(kDimElemType, point)->refValid, 405007u);
  a = R<AngDim>(kAngDimType, ang);
  EXPECT_EQ(a->refUnIds[0], 405007u);
  EXPECT_EQ(a->refUnIds[1], 105000u);
  EXPECT_EQ(a->refUnIds[2], 405001u);
  EXPECT_EQ(a->refUnIds[3], 7u);
}

}  // namespace
}  // namespace reservations_test
