#include "platform/toolbox/balloons.h"

namespace tb {
namespace {

int16_t gDialogHelp = -1;
Boolean gBalloonsOn = kFalse;

}  // namespace

OSErr HMSetDialogResID(int16_t resID) {
  gDialogHelp = resID < 0 ? static_cast<int16_t>(-1) : resID;
  return noErr;
}

OSErr HMGetDialogResID(int16_t* resID) {
  if (resID != nullptr) *resID = gDialogHelp;
  return noErr;
}

void ResetBalloonHelp() {
  gDialogHelp = -1;
  gBalloonsOn = kFalse;
}

Boolean HMGetBalloons() { return gBalloonsOn; }

OSErr HMSetBalloons(Boolean flag) {
  gBalloonsOn = flag != 0 ? kTrue : kFalse;
  return noErr;
}

Boolean HMIsBalloon() { return kFalse; }

// No balloon is shown: the Help Manager answers that there is none to remove.
OSErr HMRemoveBalloon() { return -862; }  // hmNoBalloonUp

}  // namespace tb
