// The send dialog (1316): before a member's changes are sent, an optional addressee among the
// project's members (accepted with the addressee's own password or the project's) and a comment for
// the project report.
#pragma once

#include <cstdint>
#include <string>

#include "platform/toolbox/types.h"

// members: the project's member list (record 0 the project's own). ownIndex: the sending member's
// record index (he cannot address himself). On Send, *addressee is 0 without a name, else the chosen
// record's member id; *comment the typed comment with a line end added unless it ends with one (left
// as it was for an empty comment). False on Cancel.
bool SendDlg(tb::Handle members, int16_t ownIndex, int16_t* addressee, std::string* comment);

// The checks of Send for a typed name and password: the chosen record index (0 for the project's own
// name, -1 none named) or a refusal: 1 the member himself, 2 no member has the name, 3 the password
// is neither the addressee's nor the project's.
struct AddresseeCheck {
  int16_t index = -1;
  int16_t refusal = 0;
};
AddresseeCheck CheckAddressee(tb::Handle members, int16_t ownIndex, const char* name, const char* password);
