/*
 * Holds the one table of library callbacks, preset to describe an empty library until
 * SetArchiveLibHooks replaces it as a whole.
 */
#include "planfile/archive_lib_hooks.h"

namespace {

int32_t NoParts() { return 0; }
bool NoPart(int32_t, ArchivePartInfo*) { return false; }
int32_t FindNone(const char*, int16_t) { return 0; }
void LoadNothing() {}

// The callbacks not listed here stay null, so callers test those before use.
ArchiveLibHooks gHooks = {NoParts, NoPart, FindNone, LoadNothing};

}  // namespace

void SetArchiveLibHooks(const ArchiveLibHooks& hooks) { gHooks = hooks; }
const ArchiveLibHooks& GetArchiveLibHooks() { return gHooks; }
