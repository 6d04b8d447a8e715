#include "planfile/plan_header.h"

#include <cstring>

#include "platform/toolbox/files.h"

int16_t ReadPlanFileHeader(int16_t refNum, int32_t* version) {
  if (version != nullptr) *version = 0;
  if (tb::SetFPos(refNum, tb::fsFromStart, 0) != tb::noErr) return -39;
  uint8_t header[kPlanHeaderSize];
  int32_t count = kPlanHeaderSize;
  const tb::OSErr err = tb::FSRead(refNum, &count, header);
  if (count < kPlanHeaderSize) return -39;
  if (err != tb::noErr) return err;
  uint16_t order = 0;
  std::memcpy(&order, header, 2);
  uint32_t v = 0;
  std::memcpy(&v, header + 4, 4);
  if (order == 0x4D4D) {
    v = (v >> 24) | ((v >> 8) & 0xFF00u) | ((v << 8) & 0xFF0000u) | (v << 24);
  } else if (order != 0x5757 && order != 0x5555) {
    return -39;
  }
  if (version != nullptr) *version = static_cast<int32_t>(v);
  return 0;
}
