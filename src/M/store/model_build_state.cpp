#include "M/store/model_build_state.h"

#include <algorithm>
#include <cstring>

#include "M/store/model_store.h"
#include "base/date_texts.h"

namespace {

uint8_t gState[kModelBuildStateMax] = {};
int32_t gLength = 0;
int64_t gStamp = 0;

}  // namespace

int64_t GetModelBuildState(void* buffer, int32_t* length) {
  int32_t n = length != nullptr ? *length : 0;
  if (n > gLength) n = gLength;
  if (n < 0) n = 0;
  if (buffer != nullptr && n > 0) std::memcpy(buffer, gState, static_cast<size_t>(n));
  if (length != nullptr) *length = n;
  return gStamp;
}

void SetModelBuildState(const void* state, int32_t length, int32_t firstBody) {
  if (length < 0) length = 0;
  if (length > kModelBuildStateMax) length = kModelBuildStateMax;
  std::memset(gState, 0, sizeof gState);
  if (state != nullptr && length > 0) std::memcpy(gState, state, static_cast<size_t>(length));
  gLength = length;
  // Stamps grow strictly: a change logged after an earlier build of the same millisecond (which got
  // that build's stamp plus one) is not taken for one after this build.
  gStamp = std::max(GetMsClock64(), m3d::GetNewestStamp() + 1);
  m3d::SetModelStamp(gStamp);
  m3d::SetBodyStart(firstBody);
}

void ClearModelBuildState() {
  std::memset(gState, 0, sizeof gState);
  gLength = 0;
  gStamp = 0;
}
