#include "planfile/plan_header.h"

#include <cstring>

#include "platform/toolbox/files.h"

namespace {

uint32_t Swap32(uint32_t v) { return (v >> 24) | ((v >> 8) & 0xFF00u) | ((v << 8) & 0xFF0000u) | (v << 24); }
uint16_t Swap16(uint16_t v) { return static_cast<uint16_t>((v >> 8) | (v << 8)); }

}  // namespace

int16_t ReadPlanFileHeader(int16_t refNum, PlanFileHeader* header) {
  if (header == nullptr) return -1111;
  if (tb::SetFPos(refNum, tb::fsFromStart, 0) != tb::noErr) return -39;
  uint8_t bytes[kPlanHeaderSize];
  int32_t count = kPlanHeaderSize;
  const tb::OSErr err = tb::FSRead(refNum, &count, bytes);
  if (count < kPlanHeaderSize) return -39;
  if (err != tb::noErr) return err;
  std::memcpy(header, bytes, sizeof *header);
  if (header->byteOrder == kByteOrderMac) {
    header->form = static_cast<int16_t>(Swap16(static_cast<uint16_t>(header->form)));
    header->version = static_cast<int32_t>(Swap32(static_cast<uint32_t>(header->version)));
  } else if (header->byteOrder != kByteOrderWindows && header->byteOrder != kByteOrderOld) {
    return -39;
  }
  return 0;
}

int16_t ReadPlanFileHeader(int16_t refNum, int32_t* version) {
  if (version != nullptr) *version = 0;
  PlanFileHeader h{};
  const int16_t r = ReadPlanFileHeader(refNum, &h);
  if (r == 0 && version != nullptr) *version = h.version;
  return r;
}
