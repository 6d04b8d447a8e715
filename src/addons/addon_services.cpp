#include "addons/addon_services.h"

namespace {

int32_t gStarts = 0;

}  // namespace

void StartChangeLog() { ++gStarts; }
int32_t GetChangeLogStarts() { return gStarts; }
void ResetChangeLogStarts() { gStarts = 0; }
