// The program-wide state of the shared project: the mode, the project, the current member and the
// in-memory copies of the administration file's lists. Its one instance is the shared project's
// own; the other subsystems read it through share_services.h and the core's hooks.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "platform/toolbox/types.h"
#include "shared/cohortix_records.h"

// Share modes.
constexpr uint8_t kShareNone = 0;
constexpr uint8_t kShareProjectPlan = 'P';  // the project plan open for administration or being written
constexpr uint8_t kShareMemberCopy = 'C';   // a member copy open, its member signed in
constexpr uint8_t kShareViewing = 'V';      // the project open for viewing only
constexpr uint8_t kShareReading = 'M';      // the project plan being read into memory
constexpr uint8_t kShareSignOut = '!';      // the project plan being read while signing out
constexpr uint8_t kShareOpening = '?';      // a file being opened from the shared-project open command
constexpr uint8_t kShareBadRecord = 'E';    // the plan reader could not read the project record

struct CohortixInfo {
  uint8_t shareMode = kShareNone;
  int16_t projectVolume = 0;
  int32_t projectFolder = 0;
  char projectName[32] = {};
  uint32_t projectId = 0;
  int16_t curMemberId = 0;  // -1 while the project plan is open without a member
  int16_t curMemberIndex = 0;
  int16_t curSlot = 0;
  int32_t signInSerial = 0;
  int32_t expectedSends = 0;
  UnIdRangeRec range = {};
  uint8_t partialCopy = 0;
  uint8_t leader = 0;
  uint8_t fullAccess = 0;
  // The administration file's lists in memory (only the member and the reserve lists stay after an
  // operation).
  tb::Handle slots = nullptr;
  tb::Handle ranges = nullptr;
  tb::Handle members = nullptr;
  tb::Handle reserves = nullptr;
  tb::Handle log = nullptr;
};

CohortixInfo& Cohortix();

// Clears the attributes' client bits and the reservation marks of stories and layers, then the
// mode, member, slot, serial, send count, project id and the leader and full-access flags; forget
// 1 also clears the project folder and name.
void ResetCohortixInfo(int16_t forget);

// The attributes whose client bit (set on what a member made or changed in his copy) was cleared,
// per attribute kind (1 to 10), so that it can be set again.
using ClientBitLists = std::array<std::vector<int16_t>, 11>;
// Clears the client bit of every attribute of the ten kinds (checksums kept right); with lists the
// indexes that had it are recorded per kind.
void ClearClientBits(ClientBitLists* lists);
// Sets the client bit again on the recorded attributes and empties the lists; an attribute that is
// gone is passed over with a developer diagnostic.
void RestoreClientAttrBit(ClientBitLists* lists);
