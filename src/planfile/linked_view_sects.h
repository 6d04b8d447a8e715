// What the plan files need of the list of linked views (section 469): reading the section into the
// list, writing the list, emptying it for a new or opened plan, and parking it while another plan is
// read. The list belongs to the Pagemonde writer, built above the plan files, which fills this table
// at start-up. The defaults serve a program without it: the section is stepped over, nothing is
// written, and there is nothing to empty, park or re-key.
#pragma once

#include <cstdint>

struct LinkedViewSectHooks {
  // The section's data (its head read, the plan stream at its first byte): 0 or an error.
  int16_t (*readSect)(int32_t length);
  // Head and data of the section into the plan stream; nothing for an empty list.
  int16_t (*writeSect)();
  void (*clear)();
  void (*park)();
  void (*unpark)();
  void (*dropParked)();
  // The stories of an opened plan got fresh keys: oldKeys[k] is the key story first + k had before.
  void (*rekeyStories)(const int16_t* oldKeys, int32_t count);
};
// Null entries take their defaults.
void SetLinkedViewSectHooks(const LinkedViewSectHooks& hooks);
const LinkedViewSectHooks& GetLinkedViewSectHooks();
