/*
 * Keeps one table of callbacks in which no entry is ever null, so callers can call through it
 * without testing.
 */
#include "planfile/linked_view_sects.h"

#include "database/plan_stream.h"

namespace {

// A negative length is answered with an error, so the stream is never asked to step backwards.
int16_t SkipSect(int32_t length) { return length >= 0 ? StreamSkip(length) : -1; }
int16_t WriteNoSect() { return 0; }
void NoList() {}
void NoRekey(const int16_t*, int32_t) {}

constexpr LinkedViewSectHooks kLinkDefaults = {SkipSect, WriteNoSect, NoList, NoList, NoList, NoList, NoRekey};
LinkedViewSectHooks gLinkHooks = kLinkDefaults;

}  // namespace

void SetLinkedViewSectHooks(const LinkedViewSectHooks& hooks) {
  // Each entry is set on every call, so a null one goes back to its default rather than keeping a
  // hook installed earlier.
  gLinkHooks.readSect = hooks.readSect != nullptr ? hooks.readSect : kLinkDefaults.readSect;
  gLinkHooks.writeSect = hooks.writeSect != nullptr ? hooks.writeSect : kLinkDefaults.writeSect;
  gLinkHooks.clear = hooks.clear != nullptr ? hooks.clear : kLinkDefaults.clear;
  gLinkHooks.park = hooks.park != nullptr ? hooks.park : kLinkDefaults.park;
  gLinkHooks.unpark = hooks.unpark != nullptr ? hooks.unpark : kLinkDefaults.unpark;
  gLinkHooks.dropParked = hooks.dropParked != nullptr ? hooks.dropParked : kLinkDefaults.dropParked;
  gLinkHooks.rekeyStories = hooks.rekeyStories != nullptr ? hooks.rekeyStories : kLinkDefaults.rekeyStories;
}

const LinkedViewSectHooks& GetLinkedViewSectHooks() { return gLinkHooks; }
