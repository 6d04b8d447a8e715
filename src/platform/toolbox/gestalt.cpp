/*
 * Answers queries about the system from fixed values, with two exceptions settled at run time:
 * movie support depends on which video compressors are present, and the system volume number comes
 * from a FindFolder lookup. Nothing is kept between calls, and both calls clear the caller's
 * result before filling it.
 */
#include "platform/toolbox/gestalt.h"

#include "platform/toolbox/files.h"
#include "platform/video/compressor.h"

namespace tb {

OSErr Gestalt(OSType selector, int32_t* response) {
  if (response == nullptr) return paramErr;
  *response = 0;
  struct Answer {
    OSType selector;
    int32_t value;
  };
  static constexpr Answer kAnswers[] = {
      {FourCC("evnt"), 0x1},   // bit 0: Apple events
      {FourCC("os  "), 0},     {FourCC("help"), 0}, {FourCC("vm  "), 0},
      {FourCC("qd  "), 0x230}, {FourCC("te  "), 5}, {FourCC("fold"), 1},
  };
  // Movie support: the version 1.10 (high word) while the movie encoders are there.
  if (selector == FourCC("qtim")) {
    // Either encoder missing makes the selector count as unknown, with the response still 0.
    if (!vfw::HaveCompressor(vfw::kFccCvid) || !vfw::HaveCompressor(vfw::kFccMsvc)) return gestaltUndefSelectorErr;
    *response = 0x010A0000;
    return noErr;
  }
  for (const Answer& a : kAnswers) {
    if (a.selector == selector) {
      *response = a.value;
      return noErr;
    }
  }
  return gestaltUndefSelectorErr;
}

OSErr SysEnvirons(int16_t versionRequested, SysEnvRec* theWorld) {
  if (theWorld == nullptr) return paramErr;
  *theWorld = SysEnvRec{};
  // The record is already cleared here, so a refused version hands back zeros.
  if (versionRequested <= 0) return envBadVers;
  // Version 3 is stored as 2 and reported with envVersTooBig at the end.
  theWorld->environsVersion = versionRequested > 2 ? 2 : versionRequested;
  theWorld->machineType = 0;
  theWorld->systemVersion = 0x0755;
  theWorld->processor = 0;
  theWorld->hasFPU = kTrue;
  theWorld->hasColorQD = kTrue;
  theWorld->keyBoardType = 0;
  theWorld->atDrvrVersNum = 0;
  // The system volume: the volume of the system folder.
  int16_t vRefNum = 0;
  int32_t dirID = 0;
  // A failed lookup does not fail the call; sysVRefNum just stays 0.
  if (FindFolder(kOnSystemDisk, kSystemFolderType, kTrue, &vRefNum, &dirID) == noErr) {
    theWorld->sysVRefNum = vRefNum;
  }
  return versionRequested > 2 ? envVersTooBig : noErr;
}

}  // namespace tb
