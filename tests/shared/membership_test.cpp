// The membership check of a member copy against the administration file's tables: the member by id,
// his signed-in byte, the slot that holds him and its serial; where the member or his slot moved,
// the project state follows.
#include "shared/membership.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "base/memory_blocks.h"
#include "shared/cohortix_info.h"
#include "shared/cohortix_records.h"

namespace membership_test {
namespace {

// The tests turn short lists of members and slots into the two tables of the administration file
// and check what the membership code makes of them. Members puts the administrator in record 0, so
// the first member given has index 1, while Slots places a record at the index it names.
// MembershipCode only reports the code and the place found, whereas CheckMembership also corrects
// the shared project state.
struct Member {
  int16_t id;
  bool signedIn;
};
struct Slot {
  int16_t slot;  // the table index the record sits at (1-100)
  int16_t memberId;
  int32_t serial;
};

tb::Handle Members(const std::vector<Member>& members) {
  std::vector<MemberRec> recs(members.size() + 1);
  recs[0].memberId = 1;  // the administrator
  for (size_t i = 0; i < members.size(); ++i) {
    recs[i + 1].memberId = members[i].id;
    recs[i + 1].signedIn = members[i].signedIn ? 1 : 0;
  }
  tb::Handle h = NewHdl(static_cast<int32_t>(recs.size() * sizeof(MemberRec)));
  std::memcpy(*h, recs.data(), recs.size() * sizeof(MemberRec));
  return h;
}

tb::Handle Slots(const std::vector<Slot>& slots, int32_t count = kSlotCount) {
  // The records start zeroed, so a slot that is not listed has no tag and no member. The count has
  // to be larger than the highest slot used, as the index below is not checked.
  std::vector<UserSlotRec> recs(static_cast<size_t>(count));
  for (const Slot& s : slots) {
    UserSlotRec& r = recs[static_cast<size_t>(s.slot)];
    r.tag = kUserSlotTag;
    r.slot = s.slot;
    r.memberId = s.memberId;
    r.signInSerial = s.serial;
  }
  tb::Handle h = NewHdl(static_cast<int32_t>(recs.size() * sizeof(UserSlotRec)));
  std::memcpy(*h, recs.data(), recs.size() * sizeof(UserSlotRec));
  return h;
}

TEST(Membership, CodesOfTheCheck) {
  struct Case {
    const char* what;
    std::vector<Member> members;
    std::vector<Slot> slots;
    int16_t id;
    int32_t serial;
    int16_t code;
    int32_t index;
    int16_t slot;
  };
  // The order of the checks shows in the results. A member who is not signed in is reported as
  // such even where a slot holds him, and the slot stays 0. With another serial the slot is still
  // given, so that case returns index 1 and slot 3.
  const Case cases[] = {
      {"signed in", {{5, true}}, {{3, 5, 40}}, 5, 40, kMemberSignedIn, 1, 3},
      {"unknown id", {{5, true}}, {{3, 5, 40}}, 6, 40, kMemberUnknown, -1, 0},
      {"the administrator's record is no working member", {{5, true}}, {}, 1, 40, kMemberUnknown, -1, 0},
      {"not signed in", {{5, false}}, {{3, 5, 40}}, 5, 40, kMemberNotSignedIn, 1, 0},
      {"no slot holds him", {{5, true}}, {{3, 6, 40}}, 5, 40, kMemberNoSlot, 1, 0},
      {"a free slot with his id does not count", {{5, true}}, {{0, 5, 40}}, 5, 40, kMemberNoSlot, 1, 0},
      {"another serial", {{5, true}}, {{3, 5, 41}}, 5, 40, kMemberOtherSerial, 1, 3},
      {"the 100th slot", {{7, false}, {5, true}}, {{100, 5, 9}}, 5, 9, kMemberSignedIn, 2, 100},
  };
  for (const Case& c : cases) {
    tb::Handle members = Members(c.members);
    tb::Handle slots = Slots(c.slots);
    MemberPlace place;
    EXPECT_EQ(MembershipCode(members, slots, c.id, c.serial, &place), c.code) << c.what;
    EXPECT_EQ(place.memberIndex, c.index) << c.what;
    EXPECT_EQ(place.slot, c.slot) << c.what;
    DisposeHdl(members);
    DisposeHdl(slots);
  }
}

TEST(Membership, ATableCutShortIsReadOnlyAsFarAsItGoes) {
  // A slot table cut short by a damaged file: its records are found, nothing past its end is read.
  tb::Handle members = Members({{5, true}, {6, true}});
  // Three records have the indexes 0 to 2, so the slot asked for is the last one there.
  tb::Handle slots = Slots({{2, 5, 40}}, 3);
  MemberPlace place;
  EXPECT_EQ(MembershipCode(members, slots, 5, 40, &place), kMemberSignedIn);
  EXPECT_EQ(place.slot, 2);
  EXPECT_EQ(MembershipCode(members, slots, 6, 40, nullptr), kMemberNoSlot);
  // A missing slot table counts as one without a match, and a missing member list as one that does
  // not know the id.
  EXPECT_EQ(MembershipCode(members, nullptr, 5, 40, nullptr), kMemberNoSlot);
  EXPECT_EQ(MembershipCode(nullptr, slots, 5, 40, nullptr), kMemberUnknown);
  DisposeHdl(members);
  DisposeHdl(slots);
}

TEST(Membership, AMovedIndexAndSlotAreCorrected) {
  tb::Handle members = Members({{7, false}, {5, true}});
  tb::Handle slots = Slots({{12, 5, 40}});
  CohortixInfo& info = Cohortix();
  // Both values are wrong on purpose: index 1 is the other member, and slot 3 is empty. The check
  // has to move them to 2 and 12.
  info.curMemberIndex = 1;
  info.curSlot = 3;
  EXPECT_EQ(CheckMembership(members, slots, 5, 40), kMemberSignedIn);
  EXPECT_EQ(info.curMemberIndex, 2);
  EXPECT_EQ(info.curSlot, 12);
  // info refers to the state that other tests share, so it is put back before the test ends.
  ResetCohortixInfo(1);
  info.curMemberIndex = 0;
  DisposeHdl(members);
  DisposeHdl(slots);
}

}  // namespace
}  // namespace membership_test
