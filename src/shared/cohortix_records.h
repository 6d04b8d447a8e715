// The records of a shared project: members, sign-in slots, element-id ranges, reservations, the
// project record a plan file carries, and the administration file's header.
//
// Every record has a fixed layout (integers in the writer's byte order, swapped on reading); the
// static_asserts below hold each field at its place in the files.
#pragma once

#include <cstddef>
#include <cstdint>

#include "base/byte_order_share.h"
#include "geom/geom_types.h"

// Four-character tags, read in Macintosh order.
constexpr uint32_t kUserSlotTag = 0x55534552;  // USER
constexpr uint32_t kUnIdRangeTag = 0x554E4944;  // UNID
constexpr uint32_t kReserveTag = 0x4C4F434B;    // LOCK

// A list whose first entry is this stands for every story, layer, marker or path of the plan.
constexpr int32_t kReserveAll = -32500;

// Slot and range tables: record 0 is never used, slots 1 to 100.
constexpr int32_t kSlotCount = 101;

// One member of the project; record 0 of the member list is the administrator.
struct MemberRec {
  uint32_t unused0;
  int16_t memberId;
  int16_t pwFormat;        // 0: the old reversible form of the password; kPasswordHashed: a hash
  char name[32];           // zero-terminated
  char password[16];       // plain text in memory (old form), or the hash
  uint8_t newMembersJoin;  // record 0 only: new members may join at sign-in
  uint8_t signedIn;
  uint8_t leader;
  uint8_t fullAccess;
  uint32_t signInTime;
  uint32_t signOutTime;
  uint32_t sendTime;
  uint32_t receiveTime;
  int32_t signInSerial;
  int32_t sendCount;
  int16_t addressee;       // record 0: the highest member id handed out
  uint8_t pwSalt[16];      // the salt of a hashed password
  uint8_t unused102[6];
};
static_assert(sizeof(MemberRec) == kMemberRecSize);
static_assert(offsetof(MemberRec, memberId) == 4);
static_assert(offsetof(MemberRec, pwFormat) == 6);
static_assert(offsetof(MemberRec, name) == 8);
static_assert(offsetof(MemberRec, password) == 40);
static_assert(offsetof(MemberRec, newMembersJoin) == 56);
static_assert(offsetof(MemberRec, signedIn) == 57);
static_assert(offsetof(MemberRec, leader) == 58);
static_assert(offsetof(MemberRec, fullAccess) == 59);
static_assert(offsetof(MemberRec, signInTime) == 60);
static_assert(offsetof(MemberRec, signOutTime) == 64);
static_assert(offsetof(MemberRec, sendTime) == 68);
static_assert(offsetof(MemberRec, receiveTime) == 72);
static_assert(offsetof(MemberRec, signInSerial) == 76);
static_assert(offsetof(MemberRec, sendCount) == 80);
static_assert(offsetof(MemberRec, addressee) == 84);
static_assert(offsetof(MemberRec, pwSalt) == 86);

// One sign-in slot.
struct UserSlotRec {
  uint32_t tag;  // kUserSlotTag
  int16_t slot;  // 0 when free
  int16_t unused6;
  int16_t unused8;
  int16_t memberId;
  int32_t signInSerial;
  int32_t sendCount;
  uint32_t signInTime;
  uint32_t sendTime;
  uint8_t unused28[36];
};
static_assert(sizeof(UserSlotRec) == kShareRec64Size);
static_assert(offsetof(UserSlotRec, slot) == 4);
static_assert(offsetof(UserSlotRec, memberId) == 10);
static_assert(offsetof(UserSlotRec, signInSerial) == 12);
static_assert(offsetof(UserSlotRec, sendCount) == 16);
static_assert(offsetof(UserSlotRec, signInTime) == 20);
static_assert(offsetof(UserSlotRec, sendTime) == 24);

// The element unique ids one slot may hand out.
struct UnIdRangeRec {
  uint32_t tag;  // kUnIdRangeTag
  int16_t slot;  // 0 before the range is set up
  int16_t unused6;
  uint32_t lastId;
  uint32_t curFirst;
  uint32_t curLast;
  uint32_t nextFirst;
  uint32_t nextLast;
  uint8_t unused28[4];
};
static_assert(sizeof(UnIdRangeRec) == kShareRec32Size);
static_assert(offsetof(UnIdRangeRec, slot) == 4);
static_assert(offsetof(UnIdRangeRec, lastId) == 8);
static_assert(offsetof(UnIdRangeRec, curFirst) == 12);
static_assert(offsetof(UnIdRangeRec, curLast) == 16);
static_assert(offsetof(UnIdRangeRec, nextFirst) == 20);
static_assert(offsetof(UnIdRangeRec, nextLast) == 24);

// Area methods of a reservation.
constexpr uint8_t kPolyBox = 0;
constexpr uint8_t kHorBox = 1;
constexpr uint8_t kRotBox = 2;

// The fixed part of what one member has reserved; the points and the four lists follow it.
struct ReserveRec {
  uint32_t tag;     // kReserveTag
  int16_t owner;    // negated while the owner is not signed in; -1 while the record is made
  int16_t unused6;
  int32_t size;     // the whole record with its lists
  uint8_t hasArea;
  uint8_t method;   // kPolyBox, kHorBox, kRotBox
  uint8_t flags14;  // all-flags
  uint8_t unused15;
  Box box;
  double angle;
  int32_t nPoints;
  int32_t pointsOff;
  int32_t nStories;
  int32_t storiesOff;
  int32_t nLayers;
  int32_t layersOff;
  int32_t nCutPlanes;
  int32_t cutPlanesOff;
  int32_t nCamSets;
  int32_t camSetsOff;
};
static_assert(sizeof(ReserveRec) == kReserveRecFixed);
static_assert(offsetof(ReserveRec, owner) == 4);
static_assert(offsetof(ReserveRec, size) == 8);
static_assert(offsetof(ReserveRec, hasArea) == 12);
static_assert(offsetof(ReserveRec, method) == 13);
static_assert(offsetof(ReserveRec, flags14) == 14);
static_assert(offsetof(ReserveRec, box) == 16);
static_assert(offsetof(ReserveRec, angle) == 48);
static_assert(offsetof(ReserveRec, nPoints) == 56);
static_assert(offsetof(ReserveRec, pointsOff) == 60);
static_assert(offsetof(ReserveRec, nStories) == 64);
static_assert(offsetof(ReserveRec, storiesOff) == 68);
static_assert(offsetof(ReserveRec, nLayers) == 72);
static_assert(offsetof(ReserveRec, layersOff) == 76);
static_assert(offsetof(ReserveRec, nCutPlanes) == 80);
static_assert(offsetof(ReserveRec, cutPlanesOff) == 84);
static_assert(offsetof(ReserveRec, nCamSets) == 88);
static_assert(offsetof(ReserveRec, camSetsOff) == 92);

// The shared-project record a plan file written in mode 'P' or 'C' carries.
struct ProjectInfoRec {
  char name[32];
  uint32_t projectId;
  int32_t folderId;
  int16_t volume;
  int16_t memberId;
  int32_t signInSerial;
  UnIdRangeRec range;
  int16_t slot;
  int16_t memberIndex;
  int32_t memberListSize;
  uint32_t lastTime;
  int32_t expectedSends;
  uint8_t partialCopy;
  uint8_t membersScrambled;
  uint8_t unused98[46];
};
static_assert(sizeof(ProjectInfoRec) == 144);
static_assert(offsetof(ProjectInfoRec, projectId) == 32);
static_assert(offsetof(ProjectInfoRec, folderId) == 36);
static_assert(offsetof(ProjectInfoRec, volume) == 40);
static_assert(offsetof(ProjectInfoRec, memberId) == 42);
static_assert(offsetof(ProjectInfoRec, signInSerial) == 44);
static_assert(offsetof(ProjectInfoRec, range) == 48);
static_assert(offsetof(ProjectInfoRec, slot) == 80);
static_assert(offsetof(ProjectInfoRec, memberIndex) == 82);
static_assert(offsetof(ProjectInfoRec, memberListSize) == 84);
static_assert(offsetof(ProjectInfoRec, lastTime) == 88);
static_assert(offsetof(ProjectInfoRec, expectedSends) == 92);
static_assert(offsetof(ProjectInfoRec, partialCopy) == 96);
static_assert(offsetof(ProjectInfoRec, membersScrambled) == 97);

// Byte-order words of the writer.
constexpr int16_t kOrderWindows = 0x5757;
constexpr int16_t kOrderMac = 0x4D4D;
constexpr int16_t kAdminFileVersion = 8;

// The administration file's 256-byte header.
struct AdminFileHeader {
  int16_t order;
  int16_t unused2;
  char projectName[32];
  uint32_t projectId;
  uint32_t lastSendTime;
  uint32_t idCounter;
  int16_t version;
  uint8_t backupTrigger;  // 0 none, 1 days, 2 sends
  uint8_t backupPrune;    // 0 none, 1 older than days, 2 keep newest
  int32_t lastSerial;
  int16_t backupInterval;
  int16_t backupKeep;
  uint32_t lastBackupTime;
  char paletteText[16];
  int16_t sendsSinceBackup;
  uint8_t unused82;
  uint8_t holdReason;     // 0 free, else the holder's reason
  char holderName[32];
  uint32_t projectId2;
  int16_t order2;
  uint8_t pwSalt[16];     // the salt of the project's own password hash
  int16_t pwFormat;
  uint8_t unused140[116];
};
static_assert(sizeof(AdminFileHeader) == kPlatformHdrSize);
static_assert(offsetof(AdminFileHeader, projectName) == 4);
static_assert(offsetof(AdminFileHeader, projectId) == 36);
static_assert(offsetof(AdminFileHeader, lastSendTime) == 40);
static_assert(offsetof(AdminFileHeader, idCounter) == 44);
static_assert(offsetof(AdminFileHeader, version) == 48);
static_assert(offsetof(AdminFileHeader, backupTrigger) == 50);
static_assert(offsetof(AdminFileHeader, backupPrune) == 51);
static_assert(offsetof(AdminFileHeader, lastSerial) == 52);
static_assert(offsetof(AdminFileHeader, backupInterval) == 56);
static_assert(offsetof(AdminFileHeader, backupKeep) == 58);
static_assert(offsetof(AdminFileHeader, lastBackupTime) == 60);
static_assert(offsetof(AdminFileHeader, paletteText) == 64);
static_assert(offsetof(AdminFileHeader, sendsSinceBackup) == 80);
static_assert(offsetof(AdminFileHeader, holdReason) == 83);
static_assert(offsetof(AdminFileHeader, holderName) == 84);
static_assert(offsetof(AdminFileHeader, projectId2) == 116);
static_assert(offsetof(AdminFileHeader, order2) == 120);
static_assert(offsetof(AdminFileHeader, pwSalt) == 122);
static_assert(offsetof(AdminFileHeader, pwFormat) == 138);
