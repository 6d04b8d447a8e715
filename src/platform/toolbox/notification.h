// The Notification Manager: requests that tell a user in another program that this one wants
// attention. A request marks the program (in the menu of programs), shows a small icon and plays a
// sound; it stays until it is removed. On this platform nothing is shown: the installed requests are
// kept in order so that the program's paths (and tests) can see them, and a request's sound of -1
// (the default) sounds the system beep.
#pragma once

#include "platform/toolbox/types.h"

namespace tb {

struct NMRec;
using NMRecPtr = NMRec*;
using NMProcPtr = void (*)(NMRecPtr request);

constexpr int16_t nmType = 8;

struct NMRec {
  NMRecPtr qLink;
  int16_t qType;  // nmType
  int16_t nmFlags;
  intptr_t nmPrivate;
  int16_t nmReserved;
  int16_t nmMark;    // 1: mark the program
  Handle nmIcon;     // a 'SICN' to show, nil none
  Handle nmSound;    // a sound, nil none, -1 the default
  StringPtr nmStr;   // a text to show, nil none
  NMProcPtr nmResp;  // called when the request was shown, nil none
  intptr_t nmRefCon;
};

// A request whose qType is not nmType is refused (-299, nmTypErr); installing one twice does nothing.
OSErr NMInstall(NMRecPtr request);
// -299 when the request is not installed.
OSErr NMRemove(NMRecPtr request);

constexpr OSErr nmTypErr = -299;

// The layer's own: the requests installed now, and forgetting them all.
int32_t CountNotifications();
NMRecPtr GetNotification(int32_t index);  // from 0; nil beyond
void ResetNotifications();

}  // namespace tb
