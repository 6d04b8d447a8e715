/*
 * Plays numbered sound resources behind one switch kept here, with the system beep as fallback.
 */
#include "base/sounds.h"

#include "platform/toolbox/misc.h"
#include "platform/toolbox/resources.h"
#include "platform/toolbox/sound.h"

namespace {
bool gSoundsOff = false;
constexpr int16_t kFirstSoundId = 1000;
}  // namespace

void EnableSounds(bool on) { gSoundsOff = !on; }
bool SoundsEnabled() { return !gSoundsOff; }

void PlaySnd(int16_t n) {
  if (gSoundsOff) return;
  tb::Handle snd = tb::GetResource(tb::FourCC("snd "), static_cast<int16_t>(kFirstSoundId + n));
  if (snd != nullptr) {
    int32_t volume = 0;
    tb::GetDefaultOutputVolume(&volume);
    // Silence comes before the beep fallback only for a sound that was found; a missing one beeps
    // without the volume being asked.
    if (volume < 1) return;
    if (tb::SndPlay(nullptr, snd, 0) == tb::noErr) return;
  }
  tb::SysBeep(1);
}
