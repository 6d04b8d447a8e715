// Gestalt and SysEnvirons: what the platform says about itself.
//
// The answers are fixed: Apple events are there ('evnt' bit 0); no system-software flags, balloon
// help or virtual memory ('os  ', 'help', 'vm  ' answer 0); Color QuickDraw 2.3 ('qd  ' 0x230),
// TextEdit 5 ('te  '), the Folder Manager ('fold' 1). Power management, QuickTime and every other
// selector are not there (gestaltUndefSelectorErr).
#pragma once

#include "platform/toolbox/types.h"

namespace tb {

constexpr OSErr gestaltUnknownErr = -5550;
constexpr OSErr gestaltUndefSelectorErr = -5551;
constexpr OSErr envNotPresent = -5500;
constexpr OSErr envBadVers = -5501;
constexpr OSErr envVersTooBig = -5502;

// Gestalt answers a 32-bit response; an unknown selector leaves it 0.
OSErr Gestalt(OSType selector, int32_t* response);

struct SysEnvRec {
  int16_t environsVersion;
  int16_t machineType;
  int16_t systemVersion;
  int16_t processor;
  Boolean hasFPU;
  Boolean hasColorQD;
  int16_t keyBoardType;
  int16_t atDrvrVersNum;
  int16_t sysVRefNum;
};
static_assert(sizeof(SysEnvRec) == 16 && offsetof(SysEnvRec, hasColorQD) == 9 &&
              offsetof(SysEnvRec, sysVRefNum) == 14);

// Versions 1 and 2 are filled whole (version 2 answers noErr); 0 or a negative version gives
// envBadVers, a later one is answered as version 2 with envVersTooBig.
OSErr SysEnvirons(int16_t versionRequested, SysEnvRec* theWorld);

}  // namespace tb
