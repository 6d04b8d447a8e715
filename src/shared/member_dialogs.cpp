/*
 * Fills and runs two modal dialogs over the member table, one showing a member's sign-in, send and
 * reservation state and one choosing several members. FillMemberList copies each working member's
 * record into a list cell, and MdListDef draws the row from that copy, while the text comes from
 * the member table itself. Rows and records are offset by one, since record 0 gets no row. In the
 * member list, each click on the list leads through MdSelected and ShowMemberInfo to
 * MemberInfoText, which builds the lines afresh. The dialogs keep no state of their own between
 * calls.
 */
#include "shared/member_dialogs.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <vector>

#include "base/story_lookups.h"
#include "dialogs/dialog_bracket.h"
#include "dialogs/dialog_context.h"
#include "dialogs/dialog_filter.h"
#include "dialogs/dialog_items.h"
#include "platform/toolbox/dialogs.h"
#include "platform/toolbox/files.h"
#include "platform/toolbox/memory.h"
#include "platform/toolbox/quickdraw.h"
#include "platform/toolbox/text.h"
#include "shared/cohortix_info.h"
#include "shared/member_names.h"
#include "shared/reserve_conflicts.h"
#include "shared/reserve_dump.h"
#include "shared/share_tables.h"

namespace {

constexpr int16_t kMdListDlg = 1317, kMdChooseDlg = 1324, kMdListDef = 70, kMdRowHeight = 16;
constexpr int16_t kMdChooseList = 5, kMdChooseNote = 6;
constexpr int16_t kMdInfoTexts = 560;
constexpr int16_t kMdOk = 1, kMdCancel = 2, kMdLabel = 5, kMdList = 6, kMdInfo = 9, kMdPath = 11, kMdProject = 12;

// A row: the member's record; the signed-in ones carry a mark before the name.
void MdListDef(int16_t msg, tb::Boolean, tb::Rect* r, tb::Cell, int16_t offset, int16_t len, tb::ListHandle lh) {
  if (lh == nullptr || *lh == nullptr || r == nullptr) return;
  // Highlighting inverts the drawn row, so a second highlight message restores it; no cell data is
  // needed for this.
  if (msg == tb::lHiliteMsg) {
    tb::InvertRect(r);
    return;
  }
  if (msg != tb::lDrawMsg) return;
  tb::EraseRect(r);
  const tb::ListRec& l = **lh;
  const int32_t size = l.cells != nullptr && *l.cells != nullptr ? tb::GetHandleSize(reinterpret_cast<tb::Handle>(l.cells)) : 0;
  // The cell must hold exactly one MemberRec lying wholly within the cell data; otherwise the row
  // stays blank, as it was erased just before.
  if (offset < 0 || len != static_cast<int16_t>(sizeof(MemberRec)) || offset + len > size) return;
  MemberRec m;
  std::memcpy(&m, *l.cells + offset, sizeof m);
  if (m.signedIn != 0) {
    // In a row of 16 pixels the insets of 5 leave a mark 6 high, and left + 4 to left + 10 makes
    // it 6 wide, so it comes out round.
    tb::Rect dot{static_cast<int16_t>(r->top + 5), static_cast<int16_t>(r->left + 4), static_cast<int16_t>(r->bottom - 5),
                 static_cast<int16_t>(r->left + 10)};
    tb::PaintOval(&dot);
  }
  tb::MoveTo(static_cast<int16_t>(r->left + 16), static_cast<int16_t>(r->bottom - 4));
  tb::DrawText(m.name, 0, static_cast<int16_t>(strnlen(m.name, sizeof m.name)));
}

std::string MdText(int16_t index) {
  char t[256] = {};
  tb::getindstring(t, kMdInfoTexts, index);
  return t;
}

// Reads the value as seconds of the system clock's epoch and gives local time; a value that cannot
// be converted gives an empty string.
std::string MdTime(uint32_t t) {
  const std::time_t when = static_cast<std::time_t>(t);
  std::tm parts{};
  char text[64] = {};
  if (localtime_r(&when, &parts) != nullptr) std::strftime(text, sizeof text, "%Y-%m-%d %H:%M", &parts);
  return text;
}

// The member of the list's selected row, or null.
const MemberRec* MdSelected(tb::ListHandle list, tb::Handle members) {
  // The search starts at row 0 and leaves the first selected cell in c. Row 0 stands for record 1,
  // hence c.v + 1.
  tb::Cell c{0, 0};
  return tb::LGetSelect(tb::kTrue, &c, list) ? RecAt<MemberRec>(members, c.v + 1) : nullptr;
}

}  // namespace

void ShowMemberInfo(tb::Handle members, const MemberRec* member, tb::Handle reserves, uint32_t creationTime,
                    int16_t textItem, int16_t labelItem, const std::string& labelText) {
  std::string label, info;
  // Without a member both strings stay empty, which also clears what an earlier selection left in
  // the items.
  if (member != nullptr) {
    label = labelText + std::string(member->name, strnlen(member->name, sizeof member->name));
    info = MemberInfoText(members, *member, reserves, creationTime);
  }
  SetDItemText(labelItem, label.c_str());
  SetDItemText(textItem, info.c_str());
}

void ShowProjectPath(int16_t item) {
  const CohortixInfo& info = Cohortix();
  std::string folder;
  if (tb::DirIDToHostPath(info.projectVolume, info.projectFolder, nullptr, &folder) != tb::noErr) return;
  std::string path = folder + "/" + std::string(info.projectName, strnlen(info.projectName, sizeof info.projectName));
  // Going backwards, an insertion shifts only text already visited, so the index stays right:
  // "/a/b" becomes "/a/ b", then "/ a/ b". A separator at the very end gets no blank.
  for (size_t at = path.size(); at-- > 0 && path.size() < 300;) {
    if (path[at] == '/' && at + 1 < path.size()) path.insert(at + 1, " ");
  }
  char own[256] = {};
  GetDItemText(item, own);
  // The path is appended to whatever the item holds, so a second call in the same dialog would add
  // it twice.
  SetDItemText(item, (std::string(own) + path).c_str());
}

int16_t FillMemberList(int16_t item, tb::ListHandle* out, tb::Handle members, bool single, bool keepMarks) {
  if (out == nullptr) return -50;
  *out = nullptr;
  // The row drawing procedure is registered under its id before the list that names this id is
  // created.
  tb::RegisterListDef(kMdListDef, MdListDef);
  NewDItemList(item, 0, kMdListDef, kMdRowHeight, single, false, false, out);
  if (*out == nullptr) return tb::memFullErr;
  for (int32_t i = 1, n = RecCount(members, sizeof(MemberRec)); i < n; ++i) {
    // The cell gets an altered copy, so ending the name and clearing the mark leave the member
    // table as it was.
    MemberRec m = *RecAt<MemberRec>(members, i);
    m.name[sizeof m.name - 1] = 0;
    if (!keepMarks) m.signedIn = 0;
    // Adding at the lower bound appends the row, which keeps record i in row i - 1. The lookups by
    // selected row depend on this order.
    const int16_t row = tb::LAddRow(1, (**(*out)).dataBounds.bottom, *out);
    if (row < 0) return tb::memFullErr;
    tb::LSetCell(&m, static_cast<int16_t>(sizeof m), tb::Cell{row, 0}, *out);
  }
  return 0;
}

std::string MemberInfoText(tb::Handle members, const MemberRec& m, tb::Handle reserves, uint32_t created) {
  std::string text;
  if (members == nullptr || reserves == nullptr) return text;
  auto line = [&](const std::string& s) { text += s + "\r"; };
  const bool in = m.signedIn != 0;
  // A sign-out counts only when it is later than the project's creation: with created 1000, a
  // signOutTime of 900 or 0 falls through to text 3, and no send line follows.
  const bool out = !in && m.signOutTime > created;
  if (in) line(MdText(1) + " " + MdTime(m.signInTime));
  else if (out) line(MdText(2) + " " + MdTime(m.signOutTime));
  else line(MdText(3));
  if (in || out) {
    if (m.sendTime > created) {
      line(MdText(4) + " " + MdTime(m.sendTime));
      if (m.addressee > 0) {
        char name[256] = {};
        GetMemberName(members, m.addressee, name);
        line(MdText(6) + " " + name);
      }
    } else {
      line(MdText(5));
    }
  }
  // Full access replaces the list of reservations. A member who is not signed in gets neither.
  if (in && m.fullAccess != 0) {
    line(MdText(17));
  } else if (in) {
    DumpMemberReservations(&text, *reserves, tb::GetHandleSize(reserves), m.memberId);
  }
  return text;
}

void MemberListDlg(tb::Handle members, tb::Handle reserves, uint32_t creationTime) {
  if (OpenDlg(kMdListDlg, kPlaceCentred) == nullptr) {
    CloseDlg();
    return;
  }
  for (int16_t item : {kMdPath, int16_t{7}, int16_t{8}, kMdLabel, kMdProject}) SetDItemSmallFont(item);
  const CohortixInfo& info = Cohortix();
  ShowProjectPath(kMdPath);
  char label[256] = {};
  GetDItemText(kMdLabel, label);
  // The label's own text is kept before the first ShowMemberInfo overwrites the item with text and
  // name; reading it back later would pile up names.
  const std::string labelText = label;
  std::string project = "Project: ";
  // Record 0 has no row in the list; its name field supplies the project line.
  if (const MemberRec* p = RecAt<MemberRec>(members, 0); p != nullptr) project += std::string(p->name, strnlen(p->name, sizeof p->name));
  SetDItemText(kMdProject, project.c_str());
  tb::ListHandle list = nullptr;
  if (FillMemberList(kMdList, &list, members, true, true) != 0) {
    CloseDlg();
    return;
  }
  // Index 3 selects row 2. Index 0 or one beyond the table selects nothing, and the information
  // then starts out empty.
  if (info.curMemberIndex > 0 && info.curMemberIndex < RecCount(members, sizeof(MemberRec))) {
    tb::LSetSelect(tb::kTrue, tb::Cell{static_cast<int16_t>(info.curMemberIndex - 1), 0}, list);
  }
  ShowMemberInfo(members, MdSelected(list, members), reserves, creationTime, kMdInfo, kMdLabel, labelText);
  ShowDlg();
  int16_t hit = 0;
  do {
    tb::ModalDialog(GetDlgFilter(), &hit);
    if (hit == kMdList) ShowMemberInfo(members, MdSelected(list, members), reserves, creationTime, kMdInfo, kMdLabel, labelText);
  } while (hit != kMdOk && hit != kMdCancel);
  CloseDlg();
}

bool ChooseMembersDlg(tb::Handle members, std::vector<int16_t>* ids) {
  if (ids == nullptr) return false;
  ids->clear();
  if (OpenDlg(kMdChooseDlg, kPlaceCentred) == nullptr) {
    CloseDlg();
    return false;
  }
  SetDItemSmallFont(kMdChooseNote);
  tb::ListHandle list = nullptr;
  if (FillMemberList(kMdChooseList, &list, members, false, false) != 0) {
    CloseDlg();
    return false;
  }
  ShowDlg();
  int16_t hit = 0;
  do {
    tb::Cell c{0, 0};
    // Set again before each wait for an event, so OK follows every change of the selection,
    // including the last row being deselected.
    GrayDItem(kMdOk, !tb::LGetSelect(tb::kTrue, &c, list));
    tb::ModalDialog(GetDlgFilter(), &hit);
  } while (hit != kMdOk && hit != kMdCancel);
  if (hit == kMdOk && members != nullptr) {
    // The chosen rows in their order, at most one id for each record of the list.
    const int32_t n = RecCount(members, sizeof(MemberRec));
    tb::Cell c{0, 0};
    // LGetSelect moves c to the next chosen row, and the step below it moves past that row;
    // without the step the same row would be found again. With rows 0 and 2 chosen, records 1 and
    // 3 are read.
    while (static_cast<int32_t>(ids->size()) < n && tb::LGetSelect(tb::kTrue, &c, list)) {
      const MemberRec* m = RecAt<MemberRec>(members, c.v + 1);
      if (m != nullptr && m->memberId != 0) ids->push_back(m->memberId);
      ++c.v;
    }
  }
  CloseDlg();
  // OK with no usable id, for instance when the chosen records hold id 0, counts as no choice.
  return hit == kMdOk && !ids->empty();
}
