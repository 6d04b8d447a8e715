// The administration file of a shared project: where the members meet (slots, id ranges, members,
// reservations, the project log), and its hold.
//
// Every change follows one protocol: read with the intent to write, which holds the file; change the
// lists in memory; write the whole file anew into the ".TMP" file beside it; replace the file by it,
// which also ends the hold. The hold is a lock file beside the administration file, made with an
// exclusive create, holding who holds it and why; the header's hold bytes are still written, for the
// other members' messages. The file comes from a folder every member writes: every size, count and
// offset read from it is checked, and a damaged file is refused with nothing changed.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/toolbox/types.h"
#include "shared/cohortix_records.h"

// Block tags.
constexpr int16_t kAdmSlotsBlock = 1;
constexpr int16_t kAdmRangesBlock = 2;
constexpr int16_t kAdmMembersBlock = 3;
constexpr int16_t kAdmReservesBlock = 4;
constexpr int16_t kAdmLogBlock = 5;
constexpr int16_t kAdmEndBlock = -2;

// ReadAdminFile results.
constexpr int16_t kAdmOk = 0;
constexpr int16_t kAdmBadBlock = 1;
constexpr int16_t kAdmNotOpened = 2;
constexpr int16_t kAdmBadHeader = 5;
constexpr int16_t kAdmBadVersion = 6;
constexpr int16_t kAdmHeld = 100;

// The permission that asks for the hold.
constexpr int16_t kAdmHoldPermission = 3;

// The five lists of the file; a nil handle skips its block when reading.
struct AdminLists {
  tb::Handle slots = nullptr;
  tb::Handle ranges = nullptr;
  tb::Handle members = nullptr;
  tb::Handle reserves = nullptr;
  tb::Handle log = nullptr;
};

// Who holds the file, as the lock file tells it.
struct AdminHold {
  std::string member;
  std::string user;
  std::string host;
  std::string bootId;
  int64_t pid = 0;
  int16_t reason = 0;
  int64_t time = 0;
};

// File names beside the project plan, from the project name (a plan-file extension removed); empty
// when the name is not one file-name component of allowed characters.
std::string AdminFileName(const char* projectName);
std::string AdminTempName(const char* projectName);
std::string ReportFileName(const char* projectName);
std::string AdminLockName(const char* projectName);
// The member's settings file (in the settings folder): the project name without its extension, a
// blank and the member's name, cut so that it fits 31 characters with the settings extension, upper-
// cased; empty when either name has a character that no file name may hold (nothing is written then).
std::string MemberSettingsName(const char* projectName, const char* memberName);

// The file's bytes turned into the header and lists (swapped when written in the other byte order,
// the member list unscrambled). The handles are changed only on success. kAdmOk, kAdmBadHeader,
// kAdmBadVersion or kAdmBadBlock.
int16_t ParseAdminImage(const uint8_t* data, size_t size, AdminFileHeader* header, const AdminLists& lists);
// The file's bytes in the own byte order, the member list scrambled (hold bytes cleared). Older-form
// passwords are hashed first, in the handle.
bool BuildAdminImage(const AdminFileHeader& header, const AdminLists& lists, std::vector<uint8_t>* out);

// The operations on the administration file in a folder (a host path). The member name is the one
// that holds the file (written into the hold).
int16_t ReadAdminFileIn(const std::string& folder, const char* projectName, AdminFileHeader* header,
                        const AdminLists& lists, int16_t permission, int16_t reason, const char* member,
                        AdminHold* holder);
// Writes the ".TMP" file (written, flushed to disk and closed); CloseAdmFileIn puts it in the
// administration file's place and ends the hold. A replace that fails keeps the old file, the ".TMP"
// and the hold, so that it can be tried again.
bool WriteAdminFileIn(const std::string& folder, const char* projectName, const AdminFileHeader& header,
                      const AdminLists& lists);
int16_t CloseAdmFileIn(const std::string& folder, const char* projectName);
// Ends the hold without other changes.
int16_t ReleaseAdminFileIn(const std::string& folder, const char* projectName);
// A new administration file for the members (header's backup fields from the caller).
bool CreateAdminFileIn(const std::string& folder, const char* projectName, tb::Handle members,
                       AdminFileHeader* header);

// The same operations on the current project's administration file (the project folder and name of
// the project state; the holder is the current member, without one the user name the preferences
// keep, "???" without that). Without a shared project
// or a project folder the read gives fnfErr (-43) and the others fail.
int16_t ReadAdminFile(AdminFileHeader* header, const AdminLists& lists, int16_t permission, int16_t reason,
                      AdminHold* holder);
bool WriteAdminFile(const AdminFileHeader& header, const AdminLists& lists);
int16_t CloseAdmFile();
int16_t ReleaseAdminFile();
bool CreateAdminFile(const char* projectName, tb::Handle members, AdminFileHeader* header);

// The user name the preferences keep (the last sign-in's), which names the holder while nobody is
// signed in, so that another member is told who is opening the project. Filled at start-up.
void SetHolderNameSource(std::string (*source)());

// The text that tells the other members who holds the file and why (string list 561, the item of
// the reason; reasons outside 1 to 7 count as 1), at most 255 bytes.
std::string HeldFileMessage(const AdminHold& holder);

// Asked when another holder keeps the file: true takes the hold over. Filled by the user interface;
// without it a held file stays held.
using HoldTakeOverAsk = bool (*)(const AdminHold& holder);
void SetHoldTakeOverAsk(HoldTakeOverAsk ask);
