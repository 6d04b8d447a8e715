// What a member asks to reserve against the other members' active reservations: the areas' overlap,
// the row conflicts of stories, layers, sections and camera paths, the request's layout, and the
// conflict report's text.
#include "shared/reserve_conflicts.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "base/memory_blocks.h"
#include "shared/cohortix_records.h"

namespace reserve_conflicts_test {
namespace {

// A view with an area and no lists. Inside this function its own name hides the box type, which is
// why the type is written with the leading colons. The angle is in radians.
ReserveView Box(double x0, double y0, double x1, double y1, uint8_t method = kHorBox, double angle = 0) {
  ReserveView v;
  v.head.hasArea = 1;
  v.head.method = method;
  v.head.box = ::Box{x0, y0, x1, y1};
  v.head.angle = angle;
  return v;
}

// A view without an area, which leaves it open to the whole plan. An owner of -1 is used for the
// request, which belongs to no member's record yet.
ReserveView Lists(int16_t owner, std::vector<int32_t> stories, std::vector<int32_t> layers,
                  std::vector<int32_t> cuts = {}, std::vector<int32_t> cams = {}) {
  ReserveView v;
  v.head.owner = owner;
  v.stories = std::move(stories);
  v.layers = std::move(layers);
  v.cutPlanes = std::move(cuts);
  v.camSets = std::move(cams);
  return v;
}

TEST(ReserveConflicts, AreasOverlapWhenAPointLiesInsideOrEdgesCross) {
  // The cases call for both tests: in the cross no corner lies inside the other box, and in the
  // nested boxes no edges cross. A quarter turn takes (x, y) to (-y, x), so the box from (0, 0) to
  // (10, 1) comes to cover x from -1 to 0 and y from 0 to 10. A view without an area is disjoint
  // from nothing.
  struct Case {
    const char* what;
    ReserveView a, b;
    bool disjoint;
  } cases[] = {
      {"a cross: no corner inside the other", Box(0, 4, 10, 6), Box(4, 0, 6, 10), false},
      {"a box inside another", Box(0, 0, 10, 10), Box(2, 2, 3, 3), false},
      {"the same box the other way round", Box(2, 2, 3, 3), Box(0, 0, 10, 10), false},
      {"apart", Box(0, 0, 1, 1), Box(2, 2, 3, 3), true},
      {"touching along an edge only", Box(0, 0, 1, 1), Box(1, 0, 2, 1), true},
      {"one without an area", ReserveView{}, Box(0, 0, 1, 1), false},
      // The other member's box turned a quarter about the origin lies over x < 0.
      {"a turned box by its own angle", Box(-0.8, 4, -0.2, 5), Box(0, 0, 10, 1, kRotBox, M_PI / 2), false},
      {"the same box unturned", Box(-0.8, 4, -0.2, 5), Box(0, 0, 10, 1, kHorBox, M_PI / 2), true},
  };
  for (const Case& c : cases) EXPECT_EQ(AreasDisjoint(c.a, c.b), c.disjoint) << c.what;
  ReserveView poly;
  poly.head.hasArea = 1;
  poly.head.method = kPolyBox;
  // The long side of the triangle is x + y = 4. The corner (1, 1) gives 2 and lies inside; (3, 3)
  // gives 6 and lies outside, although it is within the triangle's bounding box.
  poly.points = {{0, 0}, {4, 0}, {0, 4}};
  EXPECT_FALSE(AreasDisjoint(poly, Box(0.5, 0.5, 1, 1)));
  EXPECT_TRUE(AreasDisjoint(poly, Box(3, 3, 4, 4))) << "beyond the triangle's slope";
}

TEST(ReserveConflicts, RowsCollideWithActiveReservationsOfOthers) {
  // Member 5 holds all stories, but on layer 7 alone, and one section and one path.
  const std::vector<ReserveView> others = {Lists(5, {kReserveAll}, {7}, {300}, {400})};
  ReserveView request = Lists(-1, {0, 1}, {7});
  // The request lists stories 0 and 1, yet rows -1 and 2 conflict too: the row asked about need
  // not be among the request's own stories.
  for (int32_t story : {-1, 0, 1, 2}) EXPECT_TRUE(StoryConflicts(story, request, others)) << "all stories, story " << story;
  EXPECT_TRUE(LayerConflicts(7, request, others));
  EXPECT_FALSE(LayerConflicts(8, request, others));
  // A story collides only through a shared layer, so a request with no layer collides nowhere. The
  // same holds for a layer row without a story.
  request.layers.clear();
  for (int32_t story : {0, 1}) EXPECT_FALSE(StoryConflicts(story, request, others)) << "no layer selected";
  request.layers = {8};
  EXPECT_FALSE(StoryConflicts(0, request, others)) << "another layer";
  request.stories.clear();
  EXPECT_FALSE(LayerConflicts(7, request, others)) << "no story selected";
  // Sections: another member's lock marks the row without any reservation; one's own does not.
  EXPECT_TRUE(SectionConflicts(999, 6, 2, {}));
  EXPECT_FALSE(SectionConflicts(999, 2, 2, {}));
  EXPECT_FALSE(SectionConflicts(999, 0, 2, others));
  EXPECT_TRUE(SectionConflicts(300, 0, 2, others));
  EXPECT_TRUE(CamPathConflicts(400, others));
  EXPECT_FALSE(CamPathConflicts(401, others));
  // Areas that leave each other free do not collide.
  ReserveView inArea = Lists(-1, {0}, {7});
  inArea.head.hasArea = 1;
  inArea.head.method = kHorBox;
  inArea.head.box = ::Box{0, 0, 1, 1};
  std::vector<ReserveView> boxed = others;
  boxed[0].head.hasArea = 1;
  boxed[0].head.method = kHorBox;
  boxed[0].head.box = ::Box{5, 5, 6, 6};
  EXPECT_FALSE(StoryConflicts(0, inArea, boxed));
  // The boxes now share the square from 0.5 to 1, while stories and layers stayed as they were, so
  // the area alone turns the answer.
  boxed[0].head.box = ::Box{0.5, 0.5, 6, 6};
  EXPECT_TRUE(StoryConflicts(0, inArea, boxed));
}

// The list's records as bytes, each laid out by the request's own layout.
tb::Handle ListOf(const std::vector<ReserveView>& views) {
  std::string bytes;
  for (const ReserveView& v : views) {
    // Room for a record without entries is enough to start with, as LayOutRequest enlarges the
    // handle when the lists need more.
    tb::Handle h = NewHdl(RequestRoom(0, 0, 0, 0));
    ReserveRec head = v.head;
    head.tag = kReserveTag;
    std::memcpy(*h, &head, sizeof head);
    EXPECT_TRUE(LayOutRequest(h, v.points, v.stories, v.layers, v.cutPlanes, v.camSets));
    ReserveRec laid;
    std::memcpy(&laid, *h, sizeof laid);
    // The record's own size is used and not the handle's, which may be larger. The walk steps from
    // record to record by that size, so spare bytes in between would throw it off.
    bytes.append(*h, static_cast<size_t>(laid.size));
    DisposeHdl(h);
  }
  tb::Handle list = NewHdl(static_cast<int32_t>(bytes.size()));
  std::memcpy(*list, bytes.data(), bytes.size());
  return list;
}

TEST(ReserveConflicts, TheRequestLaysItsListsOutBehindTheHeadAndPoints) {
  // The room is 4 bytes for each entry plus 103, cut down to a multiple of 8: no entries give 103
  // and so 96, one gives 107 and so 104.
  EXPECT_EQ(RequestRoom(0, 0, 0, 0), 96);
  EXPECT_EQ(RequestRoom(3, 2, 1, 1), 128) << "7 x 4 + 103 = 131, down to 128";
  EXPECT_EQ(RequestRoom(1, 0, 0, 0), 104);
  // The room is asked for the four list entries and leaves out the points, so the layout below has
  // to enlarge the handle.
  tb::Handle h = NewHdl(RequestRoom(2, 1, 1, 0));
  ReserveRec head{};
  head.tag = kReserveTag;
  head.owner = -1;
  std::memcpy(*h, &head, sizeof head);
  ASSERT_TRUE(LayOutRequest(h, {{0, 0}, {1, 0}, {0, 1}}, {-1, 0}, {3}, {77}, {}));
  ReserveRec r;
  std::memcpy(&r, *h, sizeof r);
  EXPECT_EQ(r.pointsOff, 96);
  // Three points of 16 bytes put the stories at 144. Two stories bring the layers to 152, one
  // layer brings the sections to 156, and one section brings the paths to 160.
  EXPECT_EQ(r.storiesOff, 96 + 16 * 3);
  EXPECT_EQ(r.layersOff, r.storiesOff + 8);
  EXPECT_EQ(r.cutPlanesOff, r.layersOff + 4);
  EXPECT_EQ(r.camSetsOff, r.cutPlanesOff + 4);
  EXPECT_EQ(r.nCamSets, 0);
  EXPECT_EQ(r.size, 160) << "156 rounded up to 8";
  EXPECT_GE(GetHdlSize(h), r.size) << "the handle grew to hold the points";
  ReserveView back;
  ASSERT_TRUE(ReadReserveView(*h, GetHdlSize(h), &back));
  EXPECT_EQ(back.stories, (std::vector<int32_t>{-1, 0}));
  EXPECT_EQ(back.cutPlanes, (std::vector<int32_t>{77}));
  EXPECT_EQ(back.points.size(), 3u);
  // A list that runs past the record is refused.
  r.nLayers = 1000;
  std::memcpy(*h, &r, sizeof r);
  EXPECT_FALSE(ReadReserveView(*h, GetHdlSize(h), &back));
  DisposeHdl(h);
}

TEST(ReserveConflicts, OnlyReservationsOfSignedInOwnersCountAndADamagedRecordEndsTheWalk) {
  // The middle record has a negative owner, so its member is not signed in: it is left out, but
  // the walk goes on past it to member 5.
  tb::Handle list = ListOf({Lists(3, {0}, {1}), Lists(-4, {0}, {1}), Lists(5, {1}, {1})});
  std::vector<ReserveView> active = ActiveReserves(list);
  ASSERT_EQ(active.size(), 2u);
  EXPECT_EQ(active[0].head.owner, 3);
  EXPECT_EQ(active[1].head.owner, 5);
  // The second record's size broken: the walk stops before it.
  ReserveRec first;
  std::memcpy(&first, *list, sizeof first);
  const int32_t bad = 7;
  // The record of member 4 starts right after the first one, and its size is overwritten. That
  // size is the step to the next record, so member 5 behind it can no longer be reached and one
  // reservation remains.
  std::memcpy(*list + first.size + 8, &bad, 4);
  EXPECT_EQ(ActiveReserves(list).size(), 1u);
  DisposeHdl(list);
}

std::string ItemName(int32_t kind, int32_t item) {
  const char* kinds[] = {"", "Story ", "Layer ", "Section ", "Path "};
  // Kinds run from 1 to 4, and anything else is written as a question mark instead of reading
  // outside the table.
  return (kind >= 1 && kind <= 4 ? kinds[kind] : "?") + std::to_string(item);
}
std::string MemberName(int16_t id) { return "M" + std::to_string(id); }

TEST(ReserveConflicts, TheReportGroupsMembersUnderEachItemAndSeparatesKinds) {
  // The third text is the suffix for partners whose areas overlap, and ^0 in the last one is
  // replaced by the name of the member who holds the lock.
  const ConflictNames names{ItemName, MemberName, " (area)", "Locked by ^0"};
  ReserveView request = Lists(-1, {1}, {7});
  const std::vector<ReserveView> others = {Lists(3, {1}, {7}, {50}), Lists(4, {1}, {7})};
  std::vector<ConflictRec> list;
  // Members 3 and 4 both share story 1 and layer 7 with the request, so this one row brings in
  // both of them.
  AddStoryConflicts(&list, 1, request, others);
  AddStoryConflicts(&list, 2, request, others);  // not in the request: nothing
  // Section 50 is locked by member 6 and also reserved by member 3, so it gets the lock line first
  // and then the member.
  AddSectionConflicts(&list, 50, 6, 2, others);
  // The item's name is written once, with its members below it and what they share below each
  // member. The dashes appear where the kind changes from story to section. A section has no
  // partner items, so its members stand without an indent.
  EXPECT_EQ(WriteConflictReport(list, names),
            "Story 1\r"
            "    M3\r"
            "        Layer 7\r"
            "    M4\r"
            "        Layer 7\r"
            "--------------------\r"
            "Section 50\r"
            "Locked by M6\r"
            "M3\r");
  EXPECT_EQ(WriteConflictReport({}, names), "") << "an empty list writes nothing";
  // Both with areas that overlap: the partner line carries the area's suffix.
  request.head.hasArea = 1;
  request.head.box = ::Box{0, 0, 2, 2};
  std::vector<ReserveView> boxed = {Lists(3, {1}, {7})};
  boxed[0].head.hasArea = 1;
  boxed[0].head.box = ::Box{1, 1, 3, 3};
  std::vector<ConflictRec> inArea;
  // Asked by layer, the report turns round: the layer is the heading and the shared story becomes
  // the partner line.
  AddLayerConflicts(&inArea, 7, request, boxed);
  ASSERT_EQ(inArea.size(), 1u);
  EXPECT_EQ(ConflictKind(inArea[0]), 2);
  EXPECT_EQ(ConflictMember(inArea[0]), 3);
  EXPECT_EQ(WriteConflictReport(inArea, names), "Layer 7\r    M3\r        Story 1 (area)\r");
}

}  // namespace
}  // namespace reserve_conflicts_test
