// The services the core (system services, geometry, database, attributes) needs from the layers
// above it: the core never includes them, it calls through this table, which the program fills at
// start-up. Every entry starts at a default that serves a core running alone (no user interface, no
// shared project): no user break, the user is the only member and every area is theirs, no notes.
#pragma once

#include <cstdint>

// The sharing mode of a shared project of which the user is a member.
constexpr uint8_t kShareModeMember = 'C';

struct CoreHooks {
  // The event loop: looks at queued input for a user break (command-period or escape) without
  // taking other input; true when the user asked to stop.
  bool (*pollUserBreak)();
  // The shared project: the current member's id, whether a reservation area (by its holder) is the
  // current member's, and the sharing mode ('C' member, 'V' visitor, 0 not shared).
  int16_t (*curMemberId)();
  bool (*isAreaMine)(int16_t holder);
  uint8_t (*shareMode)();
  // The user interface: explains a refused edit right beside the cursor while the mouse button is
  // down (code and the element's layer, owner and area as the check saw them).
  void (*noteEditRight)(int16_t code, int16_t layer, int16_t owner, int16_t share, bool allowLocked);
};

// The table in use; entries never null.
const CoreHooks& GetCoreHooks();
// Installs a table; a null entry takes its default.
void SetCoreHooks(const CoreHooks& hooks);
// The defaults again.
void ResetCoreHooks();
