/*
 * Models sound output as three process-wide values: setters preset the volume and the play result,
 * play requests return that result, and a reset restores all three to their starting values.
 */
#include "platform/toolbox/sound.h"

namespace tb {
namespace {

constexpr int32_t kFullVolume = 0x01000100;
constexpr OSErr badFormat = -206;

int32_t gVolume = kFullVolume;
OSErr gPlayResult = noErr;
int32_t gPlayCount = 0;

}  // namespace

OSErr SndPlay(SndChannelPtr, SndListHandle sndHandle, Boolean) {
  // A null or emptied handle is refused before the count rises, whatever result was preset.
  if (sndHandle == nullptr || *sndHandle == nullptr) return badFormat;
  ++gPlayCount;
  return gPlayResult;
}

OSErr GetDefaultOutputVolume(int32_t* level) {
  if (level == nullptr) return paramErr;
  *level = gVolume;
  return noErr;
}

void SetDefaultOutputVolume(int32_t level) { gVolume = level; }
void SetSndPlayResult(OSErr result) { gPlayResult = result; }
int32_t GetSndPlayCount() { return gPlayCount; }

void ResetSoundState() {
  gVolume = kFullVolume;
  gPlayResult = noErr;
  gPlayCount = 0;
}

}  // namespace tb
