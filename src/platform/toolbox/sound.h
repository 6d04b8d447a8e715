// The Sound Manager stand-in: sounds are not played on this platform. `SndPlay` counts the sounds it
// was asked to play and answers as the layer is told, so that callers' paths can be tested.
#pragma once

#include "platform/toolbox/types.h"

namespace tb {

using SndChannelPtr = void*;
using SndListHandle = Handle;

OSErr SndPlay(SndChannelPtr chan, SndListHandle sndHandle, Boolean async);
// The default output volume: left in the low word, right in the high word, 0x0100 for full.
OSErr GetDefaultOutputVolume(int32_t* level);

// The layer's own controls.
void SetDefaultOutputVolume(int32_t level);
void SetSndPlayResult(OSErr result);  // the answer of later SndPlay calls (0 by default)
int32_t GetSndPlayCount();
void ResetSoundState();  // count 0, full volume, SndPlay answers 0
}  // namespace tb
