#include "base/core_hooks.h"

namespace {

bool NoBreak() { return false; }
int16_t OnlyMember() { return 0; }
bool EveryAreaMine(int16_t) { return true; }
uint8_t NotShared() { return 0; }
void NoNote(int16_t, int16_t, int16_t, int16_t, bool) {}

constexpr CoreHooks kDefaults = {NoBreak, OnlyMember, EveryAreaMine, NotShared, NoNote};
CoreHooks gHooks = kDefaults;

template <typename F>
void Take(F& to, F from, F fallback) {
  to = from != nullptr ? from : fallback;
}

}  // namespace

const CoreHooks& GetCoreHooks() { return gHooks; }

void SetCoreHooks(const CoreHooks& hooks) {
  Take(gHooks.pollUserBreak, hooks.pollUserBreak, kDefaults.pollUserBreak);
  Take(gHooks.curMemberId, hooks.curMemberId, kDefaults.curMemberId);
  Take(gHooks.isAreaMine, hooks.isAreaMine, kDefaults.isAreaMine);
  Take(gHooks.shareMode, hooks.shareMode, kDefaults.shareMode);
  Take(gHooks.noteEditRight, hooks.noteEditRight, kDefaults.noteEditRight);
}

void ResetCoreHooks() { gHooks = kDefaults; }
