// Member and reserve lists: record 0 is the administrator (never a working member), searches by id
// skip the negated owners of members who are signed out, and reservation areas become shapes.
#include "shared/member_names.h"

#include <cstring>
#include <string>
#include <vector>

#include "attributes/attr_store.h"
#include "base/memory_blocks.h"
#include "base/string_lists.h"
#include "shared/cohortix_info.h"
#include "support/attr_store_reset.h"

namespace member_lists_test {
namespace {

// The tests build member and reserve lists in memory, byte by byte as the code under test expects
// them, and check the searches, the fallback names, the conversion to shapes and the reset of the
// project state. MakeMembers and MakeReserve supply the records. A member list is an array of
// fixed-size records, with the one passed first as the administrator, while reserve records vary
// in length and are walked by their own size field. The caller disposes of the handle returned.
// The last test works on the shared project state and attribute store, so it resets them itself.
tb::Handle MakeMembers(std::initializer_list<std::pair<int16_t, const char*>> members, int signedInIndex = -1) {
  std::vector<MemberRec> recs;
  for (const auto& [id, name] : members) {
    MemberRec r{};
    r.memberId = id;
    std::strcpy(r.name, name);
    recs.push_back(r);
  }
  if (signedInIndex >= 0) recs[static_cast<size_t>(signedInIndex)].signedIn = 1;
  tb::Handle h = NewHdl(static_cast<int32_t>(recs.size() * sizeof(MemberRec)));
  std::memcpy(*h, recs.data(), recs.size() * sizeof(MemberRec));
  return h;
}

// A reservation of the owner: an area of the method, and the story list given.
std::vector<char> MakeReserve(int16_t owner, uint8_t method, std::vector<Coord> points, std::vector<int32_t> stories) {
  ReserveRec r{};
  r.tag = kReserveTag;
  r.owner = owner;
  r.hasArea = 1;
  r.method = method;
  r.box = {1, 2, 5, 4};
  // Only the rotated box gets an angle. The box and the 0.5 are repeated in the shape test below,
  // so change them together.
  r.angle = method == kRotBox ? 0.5 : 0.0;
  r.nPoints = static_cast<int32_t>(points.size());
  r.pointsOff = kReserveRecFixed;
  r.nStories = static_cast<int32_t>(stories.size());
  // The lists follow the fixed part: points of 16 bytes, then stories of 4. Three points and two
  // stories put the stories at kReserveRecFixed + 48 and end the record at kReserveRecFixed + 56.
  r.storiesOff = r.pointsOff + 16 * r.nPoints;
  // The three lists that stay empty share one offset, the end of the record, which also becomes
  // its size.
  r.layersOff = r.cutPlanesOff = r.camSetsOff = r.storiesOff + 4 * r.nStories;
  r.size = r.camSetsOff;
  std::vector<char> out(static_cast<size_t>(r.size));
  std::memcpy(out.data(), &r, sizeof r);
  std::memcpy(out.data() + r.pointsOff, points.data(), points.size() * sizeof(Coord));
  std::memcpy(out.data() + r.storiesOff, stories.data(), stories.size() * 4);
  return out;
}

TEST(MemberLists, OnlyTheAdministratorMeansNoWorkingMember) {
  tb::Handle list = MakeMembers({{1, "Admin"}}, 0);
  // The id is in the list, and even signed in, but only in record 0, which the searches for
  // working members skip.
  EXPECT_FALSE(FindMember(list, 1));
  EXPECT_FALSE(IsMemberSignedIn(list, 1));
  EXPECT_EQ(MemberIdAt(list, 1), -1);
  char name[256];
  EXPECT_EQ(GetMemberName(list, 1, name), 0);
  EXPECT_STREQ(name, "Admin") << "the name search starts at record 0";
  DisposeHdl(list);
}

// An id the list does not hold is named by text 13 of the shared project texts ("Member %d") with
// the id put in; a negative id (a signed-out owner) and one of record 0's kind alike.
TEST(MemberLists, AnUnknownIdIsNamedByTheMemberTextWithTheId) {
  tb::Handle list = MakeMembers({{1, "Admin"}, {5, "Anna"}});
  char form[256] = "";
  ASSERT_TRUE(GetIndStr(form, 553, 13));
  const std::string text = form;
  const size_t at = text.find("%d");
  ASSERT_NE(at, std::string::npos) << text;
  // An id that is merely absent, a negated one, and one of five digits, which makes the text
  // longer.
  for (int16_t id : {int16_t{42}, int16_t{-5}, int16_t{32000}}) {
    // The buffer starts with other text, so a failed search that leaves it alone is noticed.
    char name[256] = "left over";
    EXPECT_EQ(GetMemberName(list, id, name), -1) << id;
    std::string want = text;
    want.replace(at, 2, std::to_string(id));
    // Names are cut to 31 characters, and the expected text has to be cut the same way in case the
    // form is long.
    EXPECT_EQ(std::string(name), want.substr(0, 31)) << id;
  }
  char name[256] = "";
  EXPECT_EQ(GetMemberName(list, 5, name), 1);
  EXPECT_STREQ(name, "Anna");
  DisposeHdl(list);
}

TEST(MemberLists, WorkingMembersAndTheirSignIn) {
  // The 2 is an index into the list and not an id: Bo, with id 7, is the one signed in.
  tb::Handle list = MakeMembers({{1, "Admin"}, {5, "Anna"}, {7, "Bo"}}, 2);
  EXPECT_TRUE(FindMember(list, 5));
  EXPECT_FALSE(IsMemberSignedIn(list, 5));
  EXPECT_TRUE(IsMemberSignedIn(list, 7));
  EXPECT_FALSE(FindMember(list, 1));
  char name[256];
  EXPECT_EQ(GetMemberName(list, 7, name), 2);
  EXPECT_STREQ(name, "Bo");
  EXPECT_EQ(MemberIdAt(list, 2), 7);
  DisposeHdl(list);
}

TEST(ReserveLists, FoundBySizeNegativeOwnersHidden) {
  std::vector<char> all;
  // The first record has no points and one story, so it takes kReserveRecFixed + 4 bytes, and that
  // is where the second one starts.
  for (auto rec : {MakeReserve(-5, kHorBox, {}, {kReserveAll}), MakeReserve(7, kPolyBox, {{0, 0}, {4, 0}, {4, 3}}, {1, 2})}) {
    all.insert(all.end(), rec.begin(), rec.end());
  }
  tb::Handle list = NewHdl(static_cast<int32_t>(all.size()));
  std::memcpy(*list, all.data(), all.size());
  EXPECT_EQ(FindReserve(list, 5), -1) << "a signed-out owner is not found by the positive id";
  EXPECT_EQ(FindReserve(list, -5), 0);
  const int32_t at = FindReserve(list, 7);
  EXPECT_EQ(at, kReserveRecFixed + 4);
  tb::Handle copy = CopyReserve(list, 7);
  ASSERT_NE(copy, nullptr);
  // Three points of 16 bytes and two stories of 4 bytes. The copy holds this one record and
  // nothing of its neighbour.
  ASSERT_EQ(GetHdlSize(copy), kReserveRecFixed + 48 + 8);
  EXPECT_EQ(std::memcmp(*copy, *list + at, static_cast<size_t>(GetHdlSize(copy))), 0);
  DisposeHdl(copy);
  // A record claiming more than the list holds ends the walk.
  int32_t huge = 1 << 20;
  // The damage is in the first record. The one of owner 7 behind it is intact, but it can no
  // longer be reached, because its place follows from the size before it.
  std::memcpy(*list + offsetof(ReserveRec, size), &huge, 4);
  EXPECT_EQ(FindReserve(list, 7), -1);
  DisposeHdl(list);
}

TEST(ReserveLists, AreasBecomeShapes) {
  struct Case {
    uint8_t method;
    std::vector<Coord> points;
    Box bounds;
  };
  const double c = std::cos(0.5), s = std::sin(0.5);
  // Turns a point about the origin, not about the middle of the box, so the expected corners also
  // move away from where the box lies.
  auto rot = [&](double x, double y) { return Coord{x * c - y * s, x * s + y * c}; };
  const Coord corners[4] = {rot(1, 2), rot(5, 2), rot(5, 4), rot(1, 4)};
  // Starts inside out, so that the first corner replaces all four values.
  Box rotBox{1e9, 1e9, -1e9, -1e9};
  for (const Coord& p : corners) {
    rotBox.xMin = std::min(rotBox.xMin, p.x);
    rotBox.yMin = std::min(rotBox.yMin, p.y);
    rotBox.xMax = std::max(rotBox.xMax, p.x);
    rotBox.yMax = std::max(rotBox.yMax, p.y);
  }
  const Case cases[] = {
      {kPolyBox, {{0, 0}, {4, 0}, {4, 3}}, {0, 0, 4, 3}},
      {kHorBox, {}, {1, 2, 5, 4}},
      {kRotBox, {}, rotBox},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(static_cast<int>(k.method));
    std::vector<char> rec = MakeReserve(3, k.method, k.points, {});
    // The record carries the box 1, 2, 5, 4 for the polygon too. The bounds expected there are 0,
    // 0, 4, 3, so they have to come from the points.
    AreaShape shape{};
    Box box{};
    ASSERT_TRUE(ReserveToAreaShape(rec.data(), &shape, &box));
    EXPECT_EQ(shape.kind, k.method);
    // A polygon keeps its own three points, while both kinds of box are turned into four corners.
    EXPECT_EQ(shape.count, k.method == kPolyBox ? 3 : 4);
    EXPECT_NEAR(box.xMin, k.bounds.xMin, 1e-9);
    EXPECT_NEAR(box.yMin, k.bounds.yMin, 1e-9);
    EXPECT_NEAR(box.xMax, k.bounds.xMax, 1e-9);
    EXPECT_NEAR(box.yMax, k.bounds.yMax, 1e-9);
    // The points belong to the caller once the shape is made, so they are freed on each pass.
    if (shape.points != nullptr) DisposeHdl(shape.points);
  }
  std::vector<char> none = MakeReserve(3, kHorBox, {}, {1});
  none[offsetof(ReserveRec, hasArea)] = 0;
  AreaShape shape{};
  EXPECT_FALSE(ReserveToAreaShape(none.data(), &shape, nullptr)) << "no area flag, no area";
}

// The reset of the project state takes the client bits and the layers' reservation marks off, with
// each record's checksum still right and its other flags kept.
TEST(ProjectState, ResetClearsClientBitsAndLayerMarks) {
  ResetAttrStore();
  int16_t marked = 0;
  int16_t plain = 0;
  // Of the three flags set here only 0x0002 may remain. The second layer has none of those to be
  // cleared, so its 0x0001 must come through unchanged.
  ASSERT_EQ(AddAttrWith(kAttrLayer, "Marked", kAttrClientFlag | 0x0004 | 0x0002, nullptr, 0, &marked), 0);
  ASSERT_EQ(AddAttrWith(kAttrLayer, "Plain", 0x0001, nullptr, 0, &plain), 0);
  Cohortix().shareMode = kShareMemberCopy;
  Cohortix().curMemberId = 7;
  std::strcpy(Cohortix().projectName, "Tower");
  // With 0 the share mode and the member are cleared but the project name stays; the later call
  // with 1 clears the name as well.
  ResetCohortixInfo(0);
  auto flags = [](int16_t layer) {
    uint16_t f;
    std::memcpy(&f, GetAttrRec(kAttrLayer, layer) + offsetof(AttrRecHeader, flags), 2);
    return f;
  };
  EXPECT_EQ(flags(marked), 0x0002) << "the lock stays";
  EXPECT_EQ(flags(plain), 0x0001);
  EXPECT_TRUE(CheckAttrChecksum(GetAttrRec(kAttrLayer, marked)));
  EXPECT_EQ(Cohortix().shareMode, kShareNone);
  EXPECT_EQ(Cohortix().curMemberId, 0);
  EXPECT_STREQ(Cohortix().projectName, "Tower") << "the project is kept without forget";
  ResetCohortixInfo(1);
  EXPECT_STREQ(Cohortix().projectName, "");
  ResetAttrStore();
}

}  // namespace
}  // namespace member_lists_test
