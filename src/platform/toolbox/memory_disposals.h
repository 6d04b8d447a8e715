// The layer's own count of disposed handles, for caches keyed by a handle: while the count stays the
// same, a handle that is still valid is the very block it was (its address was not given to another).
#pragma once

#include <cstdint>

namespace tb {

uint64_t CountDisposedHandles();

}  // namespace tb
