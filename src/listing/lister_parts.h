// What the per-kind listers of the element listing share: the run's settings flags, texts of the
// listing's string lists, values printed with a column entry's decimals, the element ID filter of a
// pass, and the listers of placed parts run in another kind's list mode.
#pragma once

#include <cstdint>

#include "base/number_texts.h"

// Flag n of the running listing's settings copy (false without a run).
bool ListRunFlag(int16_t item);
// Item of a string list into text (kListTextSize bytes); empty when there is none.
char* ListStrItem(int16_t list, int16_t item, char* text);
// With item 55 (by element ID): whether the element's ID (16 bytes) is the pass's ID, without case.
bool ListIdMatches(const char* idText, const char* id);
// The door, window, object and lamp listers in the list mode of the kind just listed.
void ListPlacedPartsInMode(int16_t story, const char* id, int16_t mode);

// Runs fn with the current decimals set to those of the column entry (width x 10 + decimals).
template <typename Fn>
void WithEntryDecimals(int16_t entry, Fn fn) {
  UnitPrefs u = GetWorkingUnits();
  const int16_t saved = u.lengthDecimals;
  u.lengthDecimals = static_cast<int16_t>(entry % 10);
  SetWorkingUnits(u);
  fn();
  u.lengthDecimals = saved;
  SetWorkingUnits(u);
}
