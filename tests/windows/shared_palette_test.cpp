// The shared-project palette's finishing and closing: the chosen member, the pending reservation
// stored in the reservation list in the order of its owners (a member's earlier one replaced), the
// list refused when damaged, the sign-in reached, and a palette closed early finished as cancelled.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "plandraw/reservation_draw.h"
#include "platform/toolbox/memory.h"
#include "platform/toolbox/misc.h"
#include "shared/member_names.h"
#include "shared/share_services.h"
#include "support/database_fixture.h"
#include "windows/palette_dispatch.h"
#include "windows/shared_palette.h"
#include "windows/window_seams.h"

namespace shared_palette_test {

namespace {

// A reservation record: the head, then `stories` story entries behind it, padded to a multiple of 8
// (or to `room` bytes).
std::vector<char> Record(int16_t owner, int32_t stories, int32_t room = 0, char mark = 0) {
  const int32_t rounded = (kReserveHeadSize + 4 * stories + 7) / 8 * 8;
  std::vector<char> r(static_cast<size_t>(std::max(rounded, room)), 0);
  std::memcpy(r.data(), "LOCK", 4);
  std::memcpy(r.data() + kReserveOwnerAt, &owner, 2);
  std::memcpy(r.data() + kReserveSizeAt, &rounded, 4);
  std::memcpy(r.data() + kReserveStoryCountAt, &stories, 4);
  const int32_t at = kReserveHeadSize;
  std::memcpy(r.data() + kReserveStoryCountAt + 4, &at, 4);
  r[20] = mark;  // inside the box: tells records apart
  return r;
}

tb::Handle HandleOf(const std::vector<char>& bytes) {
  tb::Handle h = tb::NewHandle(static_cast<int32_t>(bytes.size()));
  std::memcpy(*h, bytes.data(), bytes.size());
  return h;
}

// The list's records as "owner/mark" in order; "damaged" where the walk stops early.
std::string Walk() {
  tb::Handle list = ReservationList();
  if (list == nullptr) return "none";
  std::string out;
  int32_t offset = 0;
  const int32_t size = tb::GetHandleSize(list);
  while (offset < size) {
    const int32_t rec = ReservationRecSize(list, offset);
    if (rec == 0) return out + "damaged";
    int16_t owner = 0;
    std::memcpy(&owner, *list + offset + kReserveOwnerAt, 2);
    out += std::to_string(owner) + "/" + std::to_string(static_cast<int>((*list)[offset + 20])) + " ";
    offset += rec;
  }
  return out;
}

std::vector<std::string> gSignIns;

class SharedPaletteTest : public DatabaseFixture {
 protected:
  void SetUp() override {
    DatabaseFixture::SetUp();
    ResetSharedPalette();
    SetReservationList(nullptr);
    saved_ = PaletteSeamTable();
    PaletteSeamTable().memberIdAt = [](int32_t index) -> int16_t { return index >= 1 && index <= 3 ? static_cast<int16_t>(index * 10) : -1; };
    PaletteSeamTable().storePendingReservation = StorePendingReservation;
    PaletteSeamTable().signInSharedProject = [](int16_t member, int16_t access, bool a, bool b) {
      gSignIns.push_back(std::to_string(member) + " " + std::to_string(access) + (a ? " a" : "") + (b ? " b" : ""));
      return static_cast<int16_t>(member > 0 ? 0 : -1);
    };
    gSignIns.clear();
    tb::ResetSysBeepCount();
  }
  void TearDown() override {
    if (tb::Handle list = ReservationList()) tb::DisposeHandle(list);
    SetReservationList(nullptr);
    ResetSharedPalette();
    PaletteSeamTable() = saved_;
    SharedProject() = SharedProjectState{};
    DatabaseFixture::TearDown();
  }
  // The palette as its opening leaves it: a list of n entries, a pending record for the stories.
  static void OpenWith(int32_t chosen, int32_t stories, char mark) {
    SharedPaletteSetup& s = SharedPalette();
    s.listCount = 2;
    s.listData = tb::NewHandle(8);
    s.chosenIndex = chosen;
    s.pendingReserve = HandleOf(Record(-1, stories, kReserveHeadSize + 64, mark));
    SharedProject().active = true;
  }
  PaletteSeams saved_{};
};

TEST_F(SharedPaletteTest, PendingRecordSizeIsItsListsRoundedToEight) {
  struct Case {
    int32_t stories, at, room, want;
  } cases[] = {
      {0, kReserveHeadSize, kReserveHeadSize, 96},
      {1, kReserveHeadSize, 128, 104},        // 100 rounded up
      {2, kReserveHeadSize, 128, 104},
      {9, kReserveHeadSize, 128, 0},          // 132 > the record's room
      {-1, kReserveHeadSize, 128, 0},         // a negative count
      {1, 40, 128, 0},                        // the list inside the head
      {0x40000000, kReserveHeadSize, 128, 0}, // no overflow into a small size
  };
  for (const Case& c : cases) {
    std::vector<char> r = Record(-1, 0, c.room);
    std::memcpy(r.data() + kReserveStoryCountAt, &c.stories, 4);
    std::memcpy(r.data() + kReserveStoryCountAt + 4, &c.at, 4);
    tb::Handle h = HandleOf(r);
    EXPECT_EQ(PendingReserveSize(h), c.want) << c.stories << " at " << c.at;
    tb::DisposeHandle(h);
  }
  // Lists behind the stories (the palette lays the layers, sections and camera paths out after
  // them): the record ends where the last of them ends.
  {
    std::vector<char> r = Record(-1, 0, 160);
    const int32_t fields[] = {1, 96, 2, 100, 1, 108};  // stories, layers, sections: count and offset
    std::memcpy(r.data() + kReserveStoryCountAt, fields, sizeof fields);
    tb::Handle h = HandleOf(r);
    EXPECT_EQ(PendingReserveSize(h), 112) << "the section entry ends at 112";
    const int32_t far[] = {3, 150};  // camera paths past the record's room
    std::memcpy(*h + kReserveStoryCountAt + 24, far, sizeof far);
    EXPECT_EQ(PendingReserveSize(h), 0);
    const int32_t inHead[] = {1, 40};
    std::memcpy(*h + kReserveStoryCountAt + 24, inHead, sizeof inHead);
    EXPECT_EQ(PendingReserveSize(h), 0) << "a list inside the head";
    tb::DisposeHandle(h);
  }
  tb::Handle small = tb::NewHandle(40);
  EXPECT_EQ(PendingReserveSize(small), 0);
  tb::DisposeHandle(small);
  EXPECT_EQ(PendingReserveSize(nullptr), 0);
}

TEST_F(SharedPaletteTest, ReservationsKeepTheirOwnersOrderAndAMemberHasOne) {
  const std::vector<char> a = Record(-1, 1, 0, 1);
  ASSERT_TRUE(StoreReservation(a.data(), 104, 20));
  EXPECT_EQ(Walk(), "20/1 ");
  ASSERT_TRUE(StoreReservation(Record(-1, 0, 0, 2).data(), 96, 10));
  ASSERT_TRUE(StoreReservation(Record(-1, 3, 0, 3).data(), 112, 30));
  EXPECT_EQ(Walk(), "10/2 20/1 30/3 ");
  EXPECT_EQ(tb::GetSysBeepCount(), 0);
  // Member 20 again: the earlier record (signed in) gives way, with a beep.
  ASSERT_TRUE(StoreReservation(Record(-1, 0, 0, 4).data(), 96, 20));
  EXPECT_EQ(Walk(), "10/2 20/4 30/3 ");
  EXPECT_EQ(tb::GetSysBeepCount(), 1);
  // A signed-out owner (negative id) is replaced without one.
  tb::Handle list = ReservationList();
  const int16_t out = -30;
  std::memcpy(*list + 96 + 96 + kReserveOwnerAt, &out, 2);
  ASSERT_TRUE(StoreReservation(Record(-1, 0, 0, 5).data(), 96, 30));
  EXPECT_EQ(Walk(), "10/2 20/4 30/5 ");
  EXPECT_EQ(tb::GetSysBeepCount(), 1);
  // A damaged record before the new one's place: refused, the list as it was.
  const int32_t bad = 5;
  std::memcpy(*ReservationList() + 96 + kReserveSizeAt, &bad, 4);
  const int32_t before = tb::GetHandleSize(ReservationList());
  EXPECT_FALSE(StoreReservation(Record(-1, 0, 0, 6).data(), 96, 40));
  EXPECT_EQ(tb::GetHandleSize(ReservationList()), before);
  // One that goes in before the damage still can.
  EXPECT_TRUE(StoreReservation(Record(-1, 0, 0, 7).data(), 96, 5));
  EXPECT_EQ(Walk(), "5/7 10/2 damaged");
  // Nothing to store.
  EXPECT_FALSE(StoreReservation(nullptr, 96, 5));
  EXPECT_FALSE(StoreReservation(a.data(), 40, 5));
  EXPECT_FALSE(StoreReservation(a.data(), 104, 0));
}

TEST_F(SharedPaletteTest, FinishingChoosesTheMemberStoresTheReservationAndSignsIn) {
  struct Case {
    int16_t item;
    int32_t chosen;
    int16_t access;
    int16_t wantMember;
    const char* wantList;
  } cases[] = {
      {1, 2, 1, 20, "20/9 "},  // OK with member 2 (id 20), access 1: reserved
      {1, 2, 2, 20, "20/9 "},
      {1, 2, 3, 20, "none"},   // access 3: no reservation
      {2, 2, 1, 0, "none"},    // Cancel: no member
      {1, 0, 1, -1, "none"},   // no member chosen
      {1, 7, 1, -1, "none"},   // an index the member list does not hold
  };
  for (const Case& c : cases) {
    OpenWith(c.chosen, 1, 9);
    EXPECT_EQ(FinishCohortixPalette(c.item, c.access, true, false), c.wantMember > 0 ? 0 : -1);
    const SharedPaletteSetup& s = SharedPalette();
    EXPECT_EQ(s.chosenMemberId, c.wantMember) << c.item << "/" << c.chosen << "/" << c.access;
    EXPECT_EQ(Walk(), c.wantList) << c.item << "/" << c.chosen << "/" << c.access;
    EXPECT_EQ(s.pendingReserve, nullptr);
    EXPECT_EQ(s.listData, nullptr);
    EXPECT_EQ(s.listCount, 0);
    ASSERT_EQ(gSignIns.size(), 1u);
    EXPECT_EQ(gSignIns[0], std::to_string(c.wantMember) + " " + std::to_string(c.access) + " a");
    gSignIns.clear();
    if (tb::Handle list = ReservationList()) tb::DisposeHandle(list);
    SetReservationList(nullptr);
  }
  // A pending record whose lists do not fit it cannot be stored: no member then.
  OpenWith(1, 1, 9);
  const int32_t many = 1000;
  std::memcpy(*SharedPalette().pendingReserve + kReserveStoryCountAt, &many, 4);
  FinishCohortixPalette(1, 1, false, false);
  EXPECT_EQ(SharedPalette().chosenMemberId, 0);
  EXPECT_EQ(Walk(), "none");
  EXPECT_EQ(gSignIns, std::vector<std::string>{"0 1"});
}

TEST_F(SharedPaletteTest, ClosingEarlyFinishesAsCancelledAndEndsTheSharedProject) {
  OpenWith(2, 1, 9);
  CloseSharedPalette(nullptr);
  EXPECT_EQ(gSignIns, std::vector<std::string>{"0 0"});
  EXPECT_EQ(Walk(), "none");
  EXPECT_EQ(SharedPalette().pendingReserve, nullptr);
  EXPECT_FALSE(SharedProject().active);
  // A palette that finished on its own (its count back to 0) is not finished again.
  gSignIns.clear();
  SharedProject().active = true;
  CloseSharedPalette(nullptr);
  EXPECT_TRUE(gSignIns.empty());
  EXPECT_FALSE(SharedProject().active);
}

TEST_F(SharedPaletteTest, SignInWithoutAMemberOrAccessClearsTheModeAndAViewerViews) {
  struct Case {
    int16_t member, access;
    uint8_t before, want;
  } cases[] = {
      {0, 1, 'C', 0},     // no member
      {20, 0, 'C', 0},    // access outside 1-4
      {20, 5, 'C', 0},
      {-1, 2, 0, 'V'},    // no member chosen: the project is viewed
      {20, 1, 'C', 0},    // no project is open: the sign-in fails and never leaves mode 'C'
  };
  for (const Case& c : cases) {
    SetShareMode(c.before);
    EXPECT_EQ(SignInSharedProject(c.member, c.access, false, false), -1);
    EXPECT_EQ(ShareMode(), c.want) << c.member << "/" << c.access;
  }
  ResetShareState();
}

TEST_F(SharedPaletteTest, MemberIdsByTheirPlaceInTheTable) {
  // Record 0 is the administrator's; the working members follow it.
  MemberRec recs[3] = {};
  recs[0].memberId = 1;
  recs[1].memberId = 7;
  recs[2].memberId = 12;
  tb::Handle table = tb::NewHandle(sizeof recs);
  std::memcpy(*table, recs, sizeof recs);
  EXPECT_EQ(MemberIdAt(table, 1), 7);
  EXPECT_EQ(MemberIdAt(table, 2), 12);
  EXPECT_EQ(MemberIdAt(table, 0), -1);
  EXPECT_EQ(MemberIdAt(table, 3), -1);
  EXPECT_EQ(MemberIdAt(nullptr, 1), -1);
  tb::DisposeHandle(table);
}

}  // namespace

}  // namespace shared_palette_test
