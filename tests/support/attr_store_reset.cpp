#include "attr_store_reset.h"

#include <cstdlib>

#include "attributes/attr_store.h"
#include "base/memory_blocks.h"

namespace {

// The store's blocks live in handles of the memory manager, whose storage goes away with the other
// statics at exit; emptying the store first keeps the leak checker's view of the run clean.
void EmptyAttrStoreAtExit() { DisposeAttrManager(); }

}  // namespace

void ResetAttrStore() {
  static const bool registered = std::atexit(EmptyAttrStoreAtExit) == 0;
  (void)registered;
  DisposeAttrManager();
  for (AttrKind k = 1; k <= kAttrKindCount; ++k) {
    tb::Handle empty = NewHdl(0);
    InstallAttrBlock(k, 0, &empty);
  }
}
