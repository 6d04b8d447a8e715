/*
 * Keeps one defaults record, which other code reads through a const reference.
 */
#include "edit/edit_startup.h"

#include "base/standin_calls.h"

namespace {
EditDefaultsRec gDefaults{};
}  // namespace

void InitEditDefaults() {
  gDefaults = EditDefaultsRec{};
  RecordStandInCall("InitEditDefaults");
}

const EditDefaultsRec& GetEditDefaults() { return gDefaults; }
