// What a reservation lets a member take and what freeing gives back: hotspots inside and outside an
// area, the locks of other members, section markers and camera paths covered by their lists alone,
// the owner spread to a wall's doors, and the unique ids moved above a boundary with every
// reference to them.
#include "shared/reservations.h"

#include <cstring>
#include <string>
#include <vector>

#include "attributes/attr_store.h"
#include "base/memory_blocks.h"
#include "shared/member_names.h"
#include "shared/reserve_dump.h"
#include "support/alert_rig.h"
#include "database/element_tables.h"
#include "database/heap_blocks.h"
#include "database/record_heap.h"
#include "tools/camera_tool.h"
#include "database/record_layouts.h"
#include "base/story_lookups.h"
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
  // By default a record covers all stories and all layers but no marker and no path. An empty list
  // means none, which is different from a list holding kReserveAll.
  std::vector<int32_t> stories{kReserveAll}, layers{kReserveAll}, cutPlanes, camSets;
};

// Builds the record as the fixed part followed by the four lists of 4-byte numbers, back to back.
// With the default lists the stories start at kReserveRecFixed, the layers 4 bytes later, and the
// markers and paths both at 8 with a count of 0, so the size is the fixed part plus 8. The caller
// owns the handle.
tb::Handle MakeRec(const RecSpec& s, int16_t owner) {
  ReserveRec r{};
  r.tag = kReserveTag;
  r.owner = owner;
  r.hasArea = s.area ? 1 : 0;
  r.method = kHorBox;
  r.box = s.box;
  int32_t at = kReserveRecFixed;
  // No points are written, so the points and the stories share one offset.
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
  // The lists must be copied in the order in which the offsets were given out above, because this
  // loop works out each position again from the list sizes instead of reading the offsets back.
  for (const std::vector<int32_t>* list : {&s.stories, &s.layers, &s.cutPlanes, &s.camSets}) {
    // The data pointer of an empty vector may be null, which memcpy does not allow even for a
    // length of zero.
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
    // The leader flag lives in shared state outside the fixture, so it is set back here; otherwise
    // a later test would run with a leader's rights.
    Cohortix().leader = 0;
    StoriesFixture::TearDown();
  }
  // The fixture owns the handle and disposes of it in TearDown, so a test must not do so itself.
  // Member 7 is the default because the tests mostly act as him.
  tb::Handle Rec(const RecSpec& s, int16_t owner = 7) {
    recs_.push_back(MakeRec(s, owner));
    return recs_.back();
  }
  // Owner 0 is a free element and lock 0 an unlocked one; any other number is the member who holds
  // it.
  static int32_t AddHot(Coord pt, int16_t owner = 0, int16_t lock = 0) {
    const int32_t i = AddElem(kHotType);
    Hot* h = R<Hot>(kHotType, i);
    h->pt = pt;
    h->head.ownerId = owner;
    h->head.lock = lock;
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
  // Two are taken: the free hotspot at (1, 1) and the one at (0.2, 0.2), whose lock is the
  // member's own and so does not stop him. The others fail by place, by owner and by lock in turn.
  EXPECT_EQ(TakeReservedElems(7, Rec(s)), 2);
  EXPECT_EQ(Owner(kHotType, inside), 7);
  EXPECT_EQ(Owner(kHotType, outside), 0);
  EXPECT_EQ(Owner(kHotType, othersInside), 3) << "held by another member";
  EXPECT_EQ(Owner(kHotType, lockedBy5), 0) << "locked by member 5, not taken by 7 who is not a leader";
  EXPECT_EQ(Owner(kHotType, lockedByMe), 7);
  // A leader takes what another member locked.
  Cohortix().leader = 1;
  // The count covers newly taken elements: the two that member 7 holds already are not counted
  // again, which leaves the one locked by 5.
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
  // Marker and path lists hold unique ids, not table indexes, so the ids are read from the
  // elements just added.
  s.cutPlanes = {GetElemRec(kCutPlaneType, cut)->unId};
  s.camSets = {GetElemRec(kCamSetType, path)->unId};
  tb::Handle rec = Rec(s);
  // The marks are state kept outside the record, and ElemCovered goes by them for stories and
  // layers. They must be applied before it is asked and cleared afterwards, or they would carry
  // over into the next check.
  ApplyReserveMarks(rec, true);
  EXPECT_FALSE(ElemCovered(kHotType, hot, 7, false, rec, nullptr));
  EXPECT_TRUE(ElemCovered(kCutPlaneType, cut, 7, false, rec, nullptr));
  EXPECT_TRUE(ElemCovered(kCamSetType, path, 7, false, rec, nullptr));
  EXPECT_FALSE(ElemCovered(kCamSetType, otherPath, 7, false, rec, nullptr));
  ClearReserveMarks();
  // The record still lists no story, yet the hotspot is covered now: the answer comes from the
  // marks, not from the record's story list.
  EXPECT_TRUE(ElemCovered(kHotType, hot, 7, false, rec, nullptr)) << "the marks cleared";
  // A listed story is left unmarked; the others are marked.
  RecSpec upper;
  upper.stories = {1};
  tb::Handle onUpper = Rec(upper);
  const int32_t above = AddOn(kHotType, 1);
  ApplyReserveMarks(onUpper, true);
  // The first hotspot is not on story 1 and so falls on a marked story, while the one placed on
  // story 1 is covered.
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
  // Nothing is cleared between the two calls. The same record now gives the opposite answer
  // because the flag that keeps layer 1 is off.
  ApplyReserveMarks(rec, false);
  EXPECT_FALSE(ElemCovered(kHotType, hot, 7, false, rec, nullptr));
  ClearReserveMarks();
}

TEST_F(Reservations, TheOwnerSpreadsToTheDoorsOfATakenWallAndFreeingGivesItBack) {
  const int32_t wall = AddWall();
  const int32_t door = AddOpening(wall, 1);
  // The door refers to its window dimension by index, and the owner has to reach that element as
  // well.
  const int32_t winDim = R<Wind>(kDoorType, door)->winDim;
  // Both owned and locked by member 4, so the take by member 7 passes it over.
  const int32_t theirs = AddHot({9, 9}, 4, 4);
  // Without a record neither an area nor a list limits the take. The test asks for at least one
  // because the share of the door and its dimension in the count is not fixed here.
  EXPECT_GE(TakeReservedElems(7, nullptr), 1);
  EXPECT_EQ(Owner(kWallType, wall), 7);
  EXPECT_EQ(Owner(kDoorType, door), 7);
  EXPECT_EQ(Owner(kWinDimType, winDim), 7);
  ReleaseMemberElems(7, false);
  EXPECT_EQ(Owner(kWallType, wall), 0);
  EXPECT_EQ(Owner(kDoorType, door), 0);
  EXPECT_EQ(Owner(kHotType, theirs), 4) << "another member's stays his";
  // Called with -1 and the flag set, it frees the hotspot of member 4 that the call for member 7
  // left alone, and its lock goes to 0 as well.
  ReleaseMemberElems(-1, true);
  EXPECT_EQ(Owner(kHotType, theirs), 0);
  EXPECT_EQ(GetElemRec(kHotType, theirs)->lock, 0);
}

TEST_F(Reservations, KillMyReserveNegatesOnlyTheMembersRecord) {
  tb::Handle a = MakeRec(RecSpec{}, 3);
  tb::Handle b = MakeRec(RecSpec{}, 7);
  const int32_t sa = GetHdlSize(a), sb = GetHdlSize(b);
  tb::Handle list = NewHdl(sa + sb);
  // The two records lie one directly behind the other, so the second starts at the size of the
  // first.
  std::memcpy(*list, *a, sa);
  std::memcpy(*list + sa, *b, sb);
  EXPECT_TRUE(Kill_my_reserve(list, 7));
  ReserveRec r;
  // The record is copied out before it is read, since its bytes inside a handle need not be
  // aligned for the struct.
  std::memcpy(&r, *list + sa, sizeof r);
  // A negative owner stands for a member who is not signed in. The record keeps its place and his
  // number, and a search for 7 no longer finds it.
  EXPECT_EQ(r.owner, -7);
  std::memcpy(&r, *list, sizeof r);
  EXPECT_EQ(r.owner, 3);
  EXPECT_FALSE(Kill_my_reserve(list, 7)) << "no longer found";
  // These handles were made without Rec, so the fixture does not know them and the test disposes
  // of them.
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
  // One reference above the boundary to an element that exists, one exactly at it, one above it
  // that this test gives to no element, and one far below.
  const uint32_t refs[4] = {105007, 105000, 105001, 7};
  std::memcpy(a->refUnIds, refs, sizeof refs);
  // The dimensions get ids below the boundary, so their own ids stay put and only their references
  // can change.
  GetElemRec(kAngDimType, ang)->unId = 10;
  GetElemRec(kDimElemType, point)->unId = 11;
  // The boundary itself does not move: 105000 stays and 105007 becomes 105007 + 300000 = 405007.
  // The result counts moved elements, so the rewritten references add nothing to the 1.
  EXPECT_EQ(MoveUnIds(105000, 300000), 1);
  EXPECT_EQ(GetElemRec(kHotType, low)->unId, 105000);
  EXPECT_EQ(GetElemRec(kHotType, high)->unId, 405007);
  EXPECT_EQ(R<DimElem>(kDimElemType, point)->refValid, 405007u);
  // The pointer is fetched again after the call, so the check does not depend on the record having
  // stayed where it was.
  a = R<AngDim>(kAngDimType, ang);
  EXPECT_EQ(a->refUnIds[0], 405007u);
  EXPECT_EQ(a->refUnIds[1], 105000u);
  // The reference to 105001 moves as well: references are shifted by their value, whether or not
  // an element with that id is found.
  EXPECT_EQ(a->refUnIds[2], 405001u);
  EXPECT_EQ(a->refUnIds[3], 7u);
}

// Labels that show their element's id (text kind 2) and the links of a network camera set follow a
// move of the ids they name; other labels' texts are texts.
TEST_F(Reservations, MovedIdsRewriteShownIdsAndCameraLinks) {
  struct LabelCase {
    uint8_t kind;
    const char* text;
    const char* after;
  };
  const LabelCase labels[] = {
      {2, "105007", "405007"},  // above the boundary
      {2, "105000", "105000"},  // at it
      {0, "105009", "105009"},  // a label of its own text
      {2, "12a", "12a"},        // not an id
      {2, "4294967295", "4294967295"} , // the shift would leave the id range: kept as it is
  };
  std::vector<int32_t> made;
  for (const LabelCase& c : labels) {
    const int32_t i = AddElem(kLabelType);
    Label* l = R<Label>(kLabelType, i);
    // This byte selects the kind of text; the rewriting goes by it and not by whether the text
    // looks like a number.
    l->byte171 = c.kind;
    // The field is cleared first because the copy below brings no closing zero along.
    std::memset(l->text, 0, sizeof l->text);
    std::memcpy(l->text, c.text, std::strlen(c.text));
    // The labels get the ids 20 to 24, below the boundary, so any change seen later is in the
    // text.
    GetElemRec(kLabelType, i)->unId = 20 + static_cast<int32_t>(made.size());
    made.push_back(i);
  }
  // The first entry has one camera above the boundary and one at it; the second has a free place,
  // written as 0, next to a camera above the boundary.
  const CamLinkEntry links[2] = {{1, 1, 0, 105007, 105000, {0, 0}}, {1, 1, 0, 0, 105002, {1, 1}}};
  const int32_t link = NewLinkMemoInd();
  tb::Handle h = NewHdl(sizeof links);
  std::memcpy(*h, links, sizeof links);
  ASSERT_TRUE(PutLinkMemo(link, 0, 2, &h));
  const int32_t set = AddElem(kCamSetType);
  R<CamSet>(kCamSetType, set)->kind = kCamSetNetwork;
  R<CamSet>(kCamSetType, set)->link = link;
  GetElemRec(kCamSetType, set)->unId = 30;

  MoveUnIds(105000, 300000);
  for (size_t k = 0; k < made.size(); ++k) {
    const Label* l = R<Label>(kLabelType, made[k]);
    // strnlen bounds the read to the field in case the text fills it without a closing zero.
    EXPECT_EQ(std::string(l->text, strnlen(l->text, sizeof l->text)), labels[k].after) << labels[k].text;
  }
  int32_t value = 0, n = 0;
  const char* data = GetLinkMemoData(link, &value, &n);
  ASSERT_NE(data, nullptr);
  // The count must be checked before the copy, which reads two whole entries from the block.
  ASSERT_EQ(n, 2);
  CamLinkEntry after[2];
  std::memcpy(after, data, sizeof after);
  EXPECT_EQ(after[0].camA, 405007);
  EXPECT_EQ(after[0].camB, 105000);
  EXPECT_EQ(after[1].camA, 0) << "a free entry stays free";
  EXPECT_EQ(after[1].camB, 405002);
  EXPECT_EQ(CheckMemoCheckSums(), 0) << "the block's check word follows";
}


// The lists of a record handle, and whether its layout still holds together.
std::vector<int32_t> ListOf(tb::Handle rec, int which) {
  ReserveRec r;
  std::memcpy(&r, *rec, sizeof r);
  // The index picks the list: 0 stories, 1 layers, 2 section markers, 3 camera paths. Both arrays
  // must keep this order.
  const int32_t counts[4] = {r.nStories, r.nLayers, r.nCutPlanes, r.nCamSets};
  const int32_t offs[4] = {r.storiesOff, r.layersOff, r.cutPlanesOff, r.camSetsOff};
  std::vector<int32_t> out(static_cast<size_t>(counts[which]));
  if (!out.empty()) std::memcpy(out.data(), *rec + offs[which], out.size() * 4);
  return out;
}

TEST_F(Reservations, TheRecordTakesTheMembersNewLayersAndWhatHeHoldsAtTheEndOfItsLists) {
  int16_t mine = 0, others = 0;
  ASSERT_EQ(AddAttrWith(kAttrLayer, "Mine", kAttrClientFlag, nullptr, 0, &mine), 0);
  ASSERT_EQ(AddAttrWith(kAttrLayer, "Theirs", 0, nullptr, 0, &others), 0);
  const int32_t cut = AddElem(kCutPlaneType);
  const int32_t otherCut = AddElem(kCutPlaneType);
  const int32_t path = AddElem(kCamSetType);
  const int32_t listedPath = AddElem(kCamSetType);
  // One marker belongs to member 7 and the other to member 5, so the second must stay out of the
  // record.
  for (int32_t i : {cut, otherCut}) GetElemRec(kCutPlaneType, i)->ownerId = i == cut ? 7 : 5;
  for (int32_t i : {path, listedPath}) GetElemRec(kCamSetType, i)->ownerId = 7;
  const int32_t cutId = GetElemRec(kCutPlaneType, cut)->unId;
  const int32_t pathId = GetElemRec(kCamSetType, path)->unId;
  const int32_t listedId = GetElemRec(kCamSetType, listedPath)->unId;
  RecSpec s;
  s.stories = {1, 2};
  s.layers = {1};
  // This path is both held by the member and listed already, which is the case for a duplicate.
  s.camSets = {listedId};
  tb::Handle rec = Rec(s);
  const int32_t before = GetHdlSize(rec);
  // Three entries are new: the layer, the marker and one path. At 4 bytes each they make the
  // record 12 bytes longer.
  EXPECT_EQ(AddOwnedToReserve(7, rec), 3);
  ASSERT_TRUE(ReserveRecIsSound(*rec, GetHdlSize(rec)));
  EXPECT_EQ(GetHdlSize(rec), before + 12);
  EXPECT_EQ(ListOf(rec, 0), (std::vector<int32_t>{1, 2})) << "the lists before stay";
  EXPECT_EQ(ListOf(rec, 1), (std::vector<int32_t>{1, mine})) << "only the layer with the client bit";
  EXPECT_EQ(ListOf(rec, 2), (std::vector<int32_t>{cutId})) << "only the marker he holds";
  EXPECT_EQ(ListOf(rec, 3), (std::vector<int32_t>{listedId, pathId})) << "a listed path is not added twice";
  EXPECT_EQ(AddOwnedToReserve(7, rec), 0) << "nothing new the second time";

  // A layer list of "all" lists the new layer already.
  RecSpec all;
  tb::Handle allRec = Rec(all);
  // Member 9 holds no marker or path here, so the new layer is the one thing that could be added,
  // and "all" covers it.
  EXPECT_EQ(AddOwnedToReserve(9, allRec), 0);
  // A damaged record is refused.
  tb::Handle bad = Rec(s);
  ReserveRec r;
  std::memcpy(&r, *bad, sizeof r);
  // The layer list no longer starts where the story list ends, which breaks the layout. The
  // refusal is -1, so it can be told from 0 for nothing to add.
  r.layersOff += 4;
  std::memcpy(*bad, &r, sizeof r);
  EXPECT_EQ(AddOwnedToReserve(7, bad), -1);
}

TEST_F(Reservations, TheExtendedRecordReplacesTheMembersOwnInTheListAndLeavesTheOthers) {
  int16_t mine = 0;
  ASSERT_EQ(AddAttrWith(kAttrLayer, "Mine", kAttrClientFlag, nullptr, 0, &mine), 0);
  RecSpec s;
  s.layers = {1};
  // The record to be extended lies in the middle on purpose: when it grows, the one of member 9
  // behind it has to move along undamaged.
  tb::Handle a = Rec(s, 5), b = Rec(s, 7), c = Rec(s, 9);
  std::vector<char> bytes;
  for (tb::Handle h : {a, b, c}) bytes.insert(bytes.end(), *h, *h + GetHdlSize(h));
  tb::Handle list = NewHdl(static_cast<int32_t>(bytes.size()));
  std::memcpy(*list, bytes.data(), bytes.size());
  // The list is handed to the fixture too, so TearDown disposes of it even when an assertion ends
  // the test early.
  recs_.push_back(list);
  // The layers alone, from the layer settings.
  EXPECT_TRUE(AddClientLayersToReserve(7, list));
  EXPECT_FALSE(AddClientLayersToReserve(7, list)) << "unchanged the second time";
  EXPECT_FALSE(AddClientLayersToReserve(8, list)) << "no record of his";
  for (int16_t owner : {int16_t{5}, int16_t{7}, int16_t{9}}) {
    const int32_t at = FindReserve(list, owner);
    ASSERT_GE(at, 0) << owner;
    // CopyReserve gives back a separate handle that the caller must dispose of.
    tb::Handle one = CopyReserve(list, owner);
    ASSERT_NE(one, nullptr);
    EXPECT_EQ(ListOf(one, 1), owner == 7 ? (std::vector<int32_t>{1, mine}) : (std::vector<int32_t>{1})) << owner;
    DisposeHdl(one);
  }
  // A send's replace: the member without a record in the list gets his appended.
  tb::Handle d = Rec(s, 11);
  EXPECT_TRUE(ReplaceMyReserve(11, d, list));
  tb::Handle appended = CopyReserve(list, 11);
  ASSERT_NE(appended, nullptr);
  // The record passed in listed layer 1 alone, so the second entry shows that the replace also
  // adds the layers with the client bit.
  EXPECT_EQ(ListOf(appended, 1), (std::vector<int32_t>{1, mine}));
  DisposeHdl(appended);
}


TEST_F(Reservations, TheDumpNamesEveryListEntryAndWritesAllAndNoneForTheirLists) {
  const int32_t cut = AddElem(kCutPlaneType);
  std::strcpy(R<CutPlane>(kCutPlaneType, cut)->text, "A-A");
  auto item = [](int16_t i) { return ListItemText(560, i); };
  // Checked first because the expected strings are built from the same texts and would prove
  // little if these were not loaded.
  ASSERT_EQ(item(15), "All") << "the national texts are at hand";
  const std::string tab = "     ", tabs = "          ";
  struct Case {
    const char* what;
    RecSpec spec;
    int16_t owner;
    std::string expect;
  };
  RecSpec allNone;
  allNone.layers = {};
  // No marker has the second id here. It still gets its line, with the indent and nothing behind
  // it.
  allNone.cutPlanes = {GetElemRec(kCutPlaneType, cut)->unId, 123456};
  RecSpec named;
  named.area = true;
  named.stories = {0};
  named.layers = {1, 99};
  // "All" for paths is written as item 15 and an empty list as item 16, so the two cases between
  // them show both words for these lists.
  named.camSets = {kReserveAll};
  char story0[256] = {};
  GetStoryName(0, story0, nullptr);
  char layer1[256] = {};
  GetAttrName(kAttrLayer, 1, layer1);
  // Headings are indented by five blanks and entries by ten. The stories come first, then the
  // layers, the area, the markers and the paths. Under the area heading stands item 12 for a
  // record without one and item 11 for a record with one.
  const Case cases[] = {
      {"all stories, no layers, a marker by its text and one that is gone", allNone, 7,
       item(7) + "\r" + tab + item(8) + "\r" + tabs + item(15) + "\r" + tab + item(9) + "\r" + tabs + item(16) + "\r" + tab +
           item(10) + "\r" + tabs + item(12) + "\r" + tab + item(13) + "\r" + tabs + "A-A\r" + tabs + "\r" + tab + item(14) +
           "\r" + tabs + item(16) + "\r"},
      {"a story and layers by name, a layer that does not exist, an area", named, 7,
       item(7) + "\r" + tab + item(8) + "\r" + tabs + story0 + "\r" + tab + item(9) + "\r" + tabs + layer1 + "\r" + tabs +
           item(19) + "\r" + tab + item(10) + "\r" + tabs + item(11) + "\r" + tab + item(13) + "\r" + tabs + item(16) + "\r" +
           tab + item(14) + "\r" + tabs + item(15) + "\r"},
      {"a member who is not signed in", named, -7, ""},
  };
  for (const Case& c : cases) {
    tb::Handle rec = Rec(c.spec, c.owner);
    std::string text;
    DumpReservation(&text, *rec, GetHdlSize(rec));
    EXPECT_EQ(text, c.expect) << c.what;
  }
  // A record cut short writes nothing; the list walk takes only the member's records.
  tb::Handle rec = Rec(named, 7);
  std::string text;
  // The path list comes last in the record and holds one entry of 4 bytes, so the shorter length
  // cuts off exactly that entry.
  DumpReservation(&text, *rec, GetHdlSize(rec) - 4);
  EXPECT_EQ(text, "");
  tb::Handle other = Rec(allNone, 5);
  std::vector<char> list(*other, *other + GetHdlSize(other));
  list.insert(list.end(), *rec, *rec + GetHdlSize(rec));
  // The record of member 5 lies in front, so the walk has to step over it to reach the one of
  // member 7. The text is still empty here, so the comparison sees this call's output alone.
  DumpMemberReservations(&text, list.data(), static_cast<int32_t>(list.size()), 7);
  EXPECT_EQ(text, cases[1].expect);
}

}  // namespace
}  // namespace reservations_test
