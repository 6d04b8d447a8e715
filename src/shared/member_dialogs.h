// The member dialogs of a shared project: the member list (dialog 1317) with each member's sign-in,
// send and reservation state, and the member information text it shows.
//
// The member and reserve lists come from the shared administration file: names are read within their
// 32 bytes, reservation records walked with their checks.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/toolbox/lists.h"
#include "platform/toolbox/types.h"
#include "shared/cohortix_records.h"

// A list in the dialog's user item with one row per member (records 1 on; the cell the member's
// record); without keepMarks the signed-in byte of each cell is cleared. 0, or an error code.
int16_t FillMemberList(int16_t item, tb::ListHandle* out, tb::Handle members, bool single, bool keepMarks);
// The member's information: his sign-in or sign-out time (times before the project's creation do
// not count), his last send and its addressee, and his full access or reservation. Lines end in CR.
std::string MemberInfoText(tb::Handle members, const MemberRec& member, tb::Handle reserves, uint32_t creationTime);
// The member's information in the text item and the label's own text followed by his name in the
// label item; both emptied when no member is given (no row selected).
void ShowMemberInfo(tb::Handle members, const MemberRec* member, tb::Handle reserves, uint32_t creationTime,
                    int16_t textItem, int16_t labelItem, const std::string& labelText);
// The item's own text followed by the project plan's full path; a blank after every path separator
// lets the text break into lines (from the end backwards while the text stays below 300 characters).
void ShowProjectPath(int16_t item);
// Dialog 1317 over the lists; the current member (index above 0) is selected and his information shown.
void MemberListDlg(tb::Handle members, tb::Handle reserves, uint32_t creationTime);
// Dialog 1324: members chosen from the list (several rows, no signed-in marks); OK stays dimmed
// until a row is chosen. True on OK with the chosen members' ids in the rows' order.
bool ChooseMembersDlg(tb::Handle members, std::vector<int16_t>* ids);
