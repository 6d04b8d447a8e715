/*
 * Holds one shared receiver table, empty at the start, that callers swap and later put back.
 */
#include "scripthost/part_receivers.h"

namespace {

PartReceivers gReceivers{};

}  // namespace

PartReceivers SetPartReceivers(const PartReceivers* receivers) {
  const PartReceivers previous = gReceivers;
  gReceivers = receivers != nullptr ? *receivers : PartReceivers{};
  return previous;
}

const PartReceivers& GetPartReceivers() { return gReceivers; }
