// A record of the evaluated-data cache's 2D store as it is read back from its file: total length, the
// parameter list, the selected globals (at most 416 bytes), the request log (every entry inside it),
// the 32-byte box and the symbol data. The checker must stay inside the bytes, and a record it
// accepts must have its parts where their lengths say.
#include <cstdlib>
#include <cstring>

#include "fuzz_target.h"
#include "library/eval_cache.h"

MX_FUZZ_TARGET(bin2d_record) {
  if (size > (1u << 20)) return 0;
  const auto n = static_cast<int32_t>(size);
  if (CheckBin2DRecord(data, n) == 0) {
    int32_t total = 0;
    std::memcpy(&total, data, 4);
    if (total != n) std::abort();
  }
  return 0;
}
