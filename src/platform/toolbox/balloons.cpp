#include "platform/toolbox/balloons.h"

namespace tb {
namespace {

int16_t gDialogHelp = -1;

}  // namespace

OSErr HMSetDialogResID(int16_t resID) {
  gDialogHelp = resID < 0 ? static_cast<int16_t>(-1) : resID;
  return noErr;
}

OSErr HMGetDialogResID(int16_t* resID) {
  if (resID != nullptr) *resID = gDialogHelp;
  return noErr;
}

void ResetBalloonHelp() { gDialogHelp = -1; }

}  // namespace tb
