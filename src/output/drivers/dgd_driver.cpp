/*
 * Builds in a digitizer driver whose single entry obeys the command in the state record: it copies
 * a start or stop text out of the settings, or checks a packet and decodes it into the state.
 */
#include "output/drivers/dgd_driver.h"

#include <cstring>

#include "platform/win32/modules.h"

namespace {

constexpr int kPacketLength = 5;
constexpr int kTextRoom = 40;

// A text of the driver data (zero-terminated inside its 40 bytes, else empty) into the buffer.
void CopyCommandText(const uint8_t* from, char* to) {
  const void* end = std::memchr(from, 0, kTextRoom);
  // At most 39 bytes are copied, so the text and its zero fit in 40.
  const size_t n = end == nullptr ? 0 : static_cast<size_t>(static_cast<const uint8_t*>(end) - from);
  std::memcpy(to, from, n);
  to[n] = 0;
}

}  // namespace

int32_t DgdBin(const DgdtRec* settings, DigitizerState* state, char* buffer) {
  if (settings == nullptr || state == nullptr || buffer == nullptr) return kDgdBadCommand;
  switch (state->command) {
    case kDgStart:
      CopyCommandText(settings->data, buffer);
      return 0;
    case kDgStop:
      CopyCommandText(settings->data + kTextRoom, buffer);
      return 0;
    case kDgDecode: {
      const auto* b = reinterpret_cast<const uint8_t*>(buffer);
      if ((b[0] & 0x80) == 0) return kDgdBadPacket;
      // A byte out of step has bit 7 set; the packet is rejected before the state is touched.
      for (int i = 1; i < kPacketLength; ++i) {
        if ((b[i] & 0x80) != 0) return kDgdBadPacket;
      }
      const int button = b[0] & 0x0F;
      state->button = static_cast<int16_t>(button == 0 ? 0 : '0' + button);
      // With b[1] = 2 and b[2] = 5, x is 2 * 128 + 5 = 261; the largest value is 16383.
      state->x = (b[1] << 7) | b[2];
      state->y = (b[3] << 7) | b[4];
      state->z = 0;
      return 0;
    }
    default:
      return kDgdBadCommand;
  }
}

void RegisterDgdDriver() {
  static const w32::BuiltInProc kProcs[] = {{"dgdbin", reinterpret_cast<w32::FARPROC>(&DgdBin)}};
  w32::RegisterBuiltInLibrary(kDgdDriverName, kProcs, 1);
}
