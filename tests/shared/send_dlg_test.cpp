// The send dialog's checks of an addressee: the name looked up among the members (or the project's
// own name), the sender himself refused, and the password that must be the addressee's or the
// project's.
#include "shared/send_dlg.h"

#include <gtest/gtest.h>

#include <cstring>

#include "base/memory_blocks.h"
#include "shared/cohortix_records.h"
#include "shared/passwords.h"

namespace send_dlg_test {
namespace {

// Record 0 the project "Tower" (password "proj"), then Ann (id 2, "annpw"), Ben (id 3, no password)
// and Cleo (id 4, an older-form password "cleo").
tb::Handle Members() {
  MemberRec recs[4] = {};
  recs[0].memberId = 1;
  std::strcpy(recs[0].name, "Tower");
  EXPECT_TRUE(SetPassword("proj", recs[0].password, recs[0].pwSalt, &recs[0].pwFormat));
  recs[1].memberId = 2;
  std::strcpy(recs[1].name, "Ann");
  EXPECT_TRUE(SetPassword("annpw", recs[1].password, recs[1].pwSalt, &recs[1].pwFormat));
  recs[2].memberId = 3;
  std::strcpy(recs[2].name, "Ben");
  recs[3].memberId = 4;
  std::strcpy(recs[3].name, "Cleo");
  std::strcpy(recs[3].password, "cleo");
  tb::Handle h = NewHdl(sizeof recs);
  std::memcpy(*h, recs, sizeof recs);
  return h;
}

TEST(SendDialog, AddresseeChecks) {
  struct Case {
    const char* what;
    const char* name;
    const char* password;
    int16_t index;
    int16_t refusal;
  };
  // Ben (record 2) sends.
  const Case cases[] = {
      {"no name: nobody, no password asked", "", "whatever", -1, 0},
      {"the addressee's own password", "ann", "annpw", 1, 0},
      {"the project's password for any addressee", "Ann", "proj", 1, 0},
      {"a wrong password", "Ann", "annpw2", -1, 3},
      {"a password differing in case", "Ann", "ANNPW", -1, 3},
      {"an older-form password", "Cleo", "cleo", 3, 0},
      {"an older-form password, wrong", "Cleo", "clee", -1, 3},
      {"himself", "BEN", "", -1, 1},
      {"a name nobody has", "Dora", "proj", -1, 2},
      {"the project's own name", "tower", "proj", 0, 0},
      {"the project's own name, wrong password", "Tower", "annpw", -1, 3},
  };
  tb::Handle members = Members();
  for (const Case& c : cases) {
    const AddresseeCheck check = CheckAddressee(members, 2, c.name, c.password);
    EXPECT_EQ(check.index, c.index) << c.what;
    EXPECT_EQ(check.refusal, c.refusal) << c.what;
  }
  // Ann sending to Ben, who has no password: the empty password is his.
  EXPECT_EQ(CheckAddressee(members, 1, "Ben", "").index, 2);
  EXPECT_EQ(CheckAddressee(members, 1, "Ben", "x").refusal, 3);
  DisposeHdl(members);
}

}  // namespace
}  // namespace send_dlg_test
