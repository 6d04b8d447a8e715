/*
 * Decides whether the sign-in a member copy was made under still stands in the project's tables,
 * and tells the user when it does not. MembershipCode makes the comparison and shows nothing;
 * CheckMembership adds the alerts and brings the current member index and slot up to date.
 * CheckMemberCopy runs that check on tables freshly read from the administration file, then
 * compares send counts to notice an older copy. The member id, serial and send count it expects
 * come from the state behind Cohortix(), the same state CheckMembership may correct.
 */
#include "shared/membership.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "base/memory_blocks.h"
#include "base/string_lists.h"
#include "dialogs/alerts.h"
#include "platform/toolbox/memory.h"
#include "shared/admin_file.h"
#include "shared/cohortix_info.h"
#include "shared/cohortix_records.h"
#include "shared/share_tables.h"

namespace {

constexpr int16_t kSignInTexts = 554;
constexpr int16_t kUnknownItem = 11;
constexpr int16_t kNotSignedInItem = 12;
constexpr int16_t kOtherSerialItem = 13;
constexpr int16_t kUnreadableItem = 14;
constexpr int16_t kOlderCopyItem = 16;
// The reason a plain look at the tables gives the file's holders.
constexpr int16_t kReasonCheckCopy = 7;


// Index 0 is refused because 0 means "no slot" in MemberPlace. The index is held against the
// records really in the handle as well as the fixed count, so a short table gives false, with out
// left untouched, instead of a read past its end.
bool SlotAt(tb::Handle slots, int32_t i, UserSlotRec* out) {
  if (i < 1 || i >= kSlotCount || i >= RecCount(slots, sizeof(UserSlotRec))) return false;
  std::memcpy(out, *slots + int64_t{i} * sizeof(UserSlotRec), sizeof *out);
  return true;
}

std::string ProjectNameText() {
  // The 33rd byte stays zero, so a name that fills all 32 bytes still ends.
  char name[33] = {};
  std::memcpy(name, Cohortix().projectName, 32);
  // The plan-file extension is not part of what the member calls the project.
  std::string text = name;
  const size_t dot = text.rfind('.');
  // Only the last extension goes: "Plan.v2.abc" becomes "Plan.v2", while ".abc" stays whole
  // because its dot comes first.
  if (dot != std::string::npos && dot > 0) text.resize(dot);
  return text;
}

void ShowCode(int16_t code) {
  int16_t item = 0;
  std::string param;
  switch (code) {
    case kMemberUnknown: item = kUnknownItem; break;
    case kMemberNotSignedIn:
    case kMemberNoSlot:
      item = kNotSignedInItem;
      param = ProjectNameText();
      break;
    case kMemberOtherSerial: item = kOtherSerialItem; break;
    default: return;
  }
  NoteAlertSubst(kSignInTexts, item, param.c_str(), true);
}

}  // namespace

int16_t MembershipCode(tb::Handle members, tb::Handle slots, int16_t memberId, int32_t serial, MemberPlace* place) {
  MemberPlace found;
  const int32_t n = RecCount(members, sizeof(MemberRec));
  MemberRec rec{};
  // The loop ends at the first match, so rec still holds that member's record for the signed-in
  // test below.
  for (int32_t i = 1; i < n && found.memberIndex < 0; ++i) {
    std::memcpy(&rec, *members + int64_t{i} * sizeof rec, sizeof rec);
    if (rec.memberId == memberId) found.memberIndex = i;
  }
  int16_t code = kMemberSignedIn;
  // An id of 0 or less is unknown even if some record carries it.
  if (found.memberIndex < 0 || memberId <= 0) {
    code = kMemberUnknown;
  } else if (rec.signedIn == 0) {
    code = kMemberNotSignedIn;
  } else {
    UserSlotRec slot{};
    for (int16_t s = 1; s < kSlotCount && found.slot == 0; ++s) {
      // slot must keep the matching record after the loop, since the serial is compared from it;
      // an entry whose own slot field is 0 does not count, even with the right member id.
      if (SlotAt(slots, s, &slot) && slot.slot != 0 && slot.memberId == memberId) found.slot = s;
    }
    if (found.slot == 0) code = kMemberNoSlot;
    else if (slot.signInSerial != serial) code = kMemberOtherSerial;
  }
  // Filled for the failing codes too: a member who is not signed in gives his index with slot 0.
  if (place != nullptr) *place = found;
  return code;
}

int16_t CheckMembership(tb::Handle members, tb::Handle slots, int16_t memberId, int32_t serial) {
  MemberPlace place;
  const int16_t code = MembershipCode(members, slots, memberId, serial, &place);
  if (code != kMemberSignedIn) {
    if (code == kMemberNoSlot) std::fprintf(stderr, "??? - not found in userlist\n");
    ShowCode(code);
    return code;
  }
  CohortixInfo& info = Cohortix();
  if (info.curMemberIndex != place.memberIndex) {
    std::fprintf(stderr, "??? - my_membIndex != memb_index\n");
    info.curMemberIndex = static_cast<int16_t>(place.memberIndex);
  }
  if (info.curSlot != place.slot) {
    std::fprintf(stderr, "??? - my_userIndex != user_index\n");
    info.curSlot = place.slot;
  }
  return code;
}

int16_t CheckMemberCopy() {
  tb::Handle slots = tb::NewHandle(0);
  tb::Handle members = tb::NewHandle(0);
  if (slots == nullptr || members == nullptr) {
    if (slots != nullptr) tb::DisposeHandle(slots);
    if (members != nullptr) tb::DisposeHandle(members);
    return -1;
  }
  AdminLists lists;
  lists.slots = slots;
  lists.members = members;
  AdminFileHeader header{};
  AdminHold holder;
  const int16_t read = ReadAdminFile(&header, lists, kAdmHoldPermission, kReasonCheckCopy, &holder);
  // The file is let go before any alert can appear, so the hold does not last while a message
  // waits for its answer.
  if (read == kAdmOk) ReleaseAdminFile();
  int16_t code = -1;
  if (read != kAdmOk) {
    NoteAlertSubst(kSignInTexts, kUnreadableItem, ProjectNameText().c_str(), true);
  } else {
    const CohortixInfo& info = Cohortix();
    code = CheckMembership(members, slots, info.curMemberId, info.signInSerial);
    UserSlotRec slot{};
    // info refers to the live state, so curSlot is the value CheckMembership has just confirmed or
    // corrected. With expectedSends 4, a slot count of 3 passes silently, while 5 brings the
    // message with 5 for ^0 and 3 for ^1.
    if (code == kMemberSignedIn && SlotAt(slots, info.curSlot, &slot) && slot.sendCount >= info.expectedSends) {
      // The project has taken more sends of this sign-in than the copy knows: the copy is older.
      char text[256] = {};
      GetIndStr(text, kSignInTexts, kOlderCopyItem);
      std::string message = text;
      for (const auto& [mark, value] :
           {std::pair<std::string, int32_t>{"^0", slot.sendCount}, {"^1", info.expectedSends - 1}}) {
        const size_t at = message.find(mark);
        if (at != std::string::npos) message.replace(at, mark.size(), std::to_string(value));
      }
      NoteAlertIndPlain(0, 0, message.c_str());
    }
  }
  tb::DisposeHandle(slots);
  tb::DisposeHandle(members);
  return code;
}
