// Locking elements: an element's lock field (ElemHead::lock) holds the member id of whoever
// locked it, or 1 when it was locked outside a shared project; a locked element is refused by the
// edit-right check, even to the member who locked it, unless the lock member set of the running
// command holds the locking member.
//
// Locking and unlocking the selection replace every selected element by a copy that carries the
// new lock (the doors and windows of a wall, their window dimensions and the notes of dimensions
// take the lock with their element), all inside one undo step, so that Undo gives the old locks
// back. Unlocking by member clears the locks of the set in place in the plan and every section
// window, with the undo log cleared.
#pragma once

#include <cstdint>
#include <vector>

// The lock member set: 0 none (every locked element is refused), -1 every member, -2 the members of
// the list, otherwise one member id.
constexpr int16_t kLockSetNone = 0;
constexpr int16_t kLockSetAll = -1;
constexpr int16_t kLockSetList = -2;

// False for 0 (an unlocked element is never "in the set"); true when the set is -1 or the id, and for
// -2 when the list holds the id.
bool InLockSet(int16_t member);
int16_t LockMemberSet();
// The set (and for -2 the member ids; the list is ignored for other sets).
void SetLockMemberSet(int16_t set, const std::vector<int16_t>& members = {});

// The selection locked with the member id value, or unlocked with 0. Refused elements (another
// member's, a locked layer, a lock of another member) keep what they have.
void LockSelection(int16_t value);
// The lock value the lock command gives: the current member in a member copy, 1 elsewhere.
int16_t OwnLockValue();

// Unlocks every element of the plan and of every section window whose lock is in the set (-1 all,
// -2 the members, otherwise one member), after the confirmation; the undo log is cleared. The count
// of elements unlocked, -1 when the user cancelled.
int32_t UnlockMembers(int16_t set, const std::vector<int16_t>& members = {});
// The members' choice of the member-choice dialog (set -2); without the dialog (it belongs to the
// shared-project palette) the command beeps and unlocks nothing. The dialog fills the ids; false on
// Cancel.
using ChooseMembersDlgProc = bool (*)(std::vector<int16_t>* members);
void SetChooseMembersDlg(ChooseMembersDlgProc dlg);
int32_t UnlockChosenMembers();
// The same without asking, in the database in use only: the member administration removes a removed
// member's locks from the project plan through it, so no member's edit rights apply (the project
// plan is open for administration, where every element would count as another member's). The count
// of elements unlocked.
int32_t UnlockInCurrentDb();
