// The add-on side of element changes: the start of the change log that tells add-ons of changes.
//
// The add-on manager is not built yet: each start is counted so that tests can check it.
#pragma once

#include <cstdint>

// Starts the element change log that notifies add-ons (once per change).
void StartChangeLog();
int32_t GetChangeLogStarts();
void ResetChangeLogStarts();
