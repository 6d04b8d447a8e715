// The failure answer of the model store's and the script host's calls: a call that cannot do its
// job (memory short, a refused or unusable value) answers -1111 and leaves what is already stored
// as it was. Included by sources only: a header that included it would clash with a source that
// keeps a copy of its own.
#pragma once

#include <cstdint>

inline constexpr int16_t kFail = -1111;
